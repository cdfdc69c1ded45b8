/* Whether any TCP or UDP socket on the machine (this network namespace) has
 * a local port: the kernel's socket tables in /proc/net. */
#ifndef SCENARA_PORT_NETTABLES_H
#define SCENARA_PORT_NETTABLES_H

#include <stdint.h>

// A table that cannot be read counts as not holding the port.
bool IsLocalPortInUse(uint16_t wPort);

#endif
