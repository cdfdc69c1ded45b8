/* The host's own addresses: every address of an interface that is up and is
 * not a loopback interface, in the kernel's order. */
#ifndef SCENARA_PORT_HOSTADDR_H
#define SCENARA_PORT_HOSTADDR_H

#include <netinet/in.h>
#include <stdint.h>

#include <vector>

// IPv4 addresses in network byte order.
std::vector<uint32_t> GetHostIPv4List();
std::vector<struct in6_addr> GetHostIPv6List();

#endif
