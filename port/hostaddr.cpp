/*
 * Walks the getifaddrs list once per call and copies out the addresses of one family; a failed
 * query gives an empty list.
 */
#include "hostaddr.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <string.h>

namespace {
template <typename F>
void ForEachHostAddr(F fnEach)
{
    struct ifaddrs *ptList = nullptr;
    if (getifaddrs(&ptList) != 0) {
        return;
    }
    for (const struct ifaddrs *p = ptList; p != nullptr; p = p->ifa_next) {
        // An interface without an address has a null ifa_addr, so this is tested before fnEach
        // reads sa_family.
        if (p->ifa_addr == nullptr || !(p->ifa_flags & IFF_UP) || (p->ifa_flags & IFF_LOOPBACK)) {
            continue;
        }
        // The address belongs to the list freed below, so fnEach must copy what it keeps.
        fnEach(p->ifa_addr);
    }
    freeifaddrs(ptList);
}
}  // namespace

std::vector<uint32_t> GetHostIPv4List()
{
    std::vector<uint32_t> vec;
    ForEachHostAddr([&vec](const struct sockaddr *ptAddr) {
        if (ptAddr->sa_family == AF_INET) {
            vec.push_back(reinterpret_cast<const struct sockaddr_in *>(ptAddr)->sin_addr.s_addr);
        }
    });
    return vec;
}

std::vector<struct in6_addr> GetHostIPv6List()
{
    std::vector<struct in6_addr> vec;
    ForEachHostAddr([&vec](const struct sockaddr *ptAddr) {
        if (ptAddr->sa_family == AF_INET6) {
            vec.push_back(reinterpret_cast<const struct sockaddr_in6 *>(ptAddr)->sin6_addr);
        }
    });
    return vec;
}
