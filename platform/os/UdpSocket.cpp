/*
 * Lists the machine's own IP addresses as text. ListLocalAddresses copies what the system reports
 * into plain records, and SelectLocalAddresses filters and formats them, keeping their order. A
 * failed query gives an empty list.
 */
#include "platform/os/UdpSocket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

std::vector<LocalAddress> SelectLocalAddresses(const std::vector<InterfaceAddress>& addresses)
{
    std::vector<LocalAddress> out;
    for (const InterfaceAddress& a : addresses) {
        if (!a.up || a.loopback)
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (a.ipv6) {
            // Skips link-local fe80::/10, whose top ten bits are fixed: FE 9A matches because 9A &
            // C0 is 80, FE C0 does not. Such addresses need an interface scope that this text
            // lacks.
            if (a.bytes[0] == 0xFE && (a.bytes[1] & 0xC0) == 0x80)
                continue;
            if (!inet_ntop(AF_INET6, a.bytes, text, sizeof text))
                continue;
        } else if (!inet_ntop(AF_INET, a.bytes, text, sizeof text)) {
            continue;
        }
        out.push_back({text, a.ipv6});
    }
    return out;
}

std::vector<LocalAddress> ListLocalAddresses()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    std::vector<InterfaceAddress> found;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface can be reported without an address.
        if (!i->ifa_addr)
            continue;
        InterfaceAddress a;
        a.up = (i->ifa_flags & IFF_UP) != 0;
        a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        if (i->ifa_addr->sa_family == AF_INET) {
            std::memcpy(a.bytes, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, 4);
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            a.ipv6 = true;
            std::memcpy(a.bytes, &reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr, 16);
        } else {
            continue;
        }
        found.push_back(a);
    }
    // The address bytes were copied into `found`, so the system's list can go first.
    freeifaddrs(list);
    return SelectLocalAddresses(found);
}
