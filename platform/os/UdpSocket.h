#pragma once
// The host's own network addresses, as the LAN connect screen lists them.
#include <cstdint>
#include <string>
#include <vector>

struct LocalAddress {
    std::string text;
    bool isIpv6 = false;
};

// One address of one network interface, as the system reports it.
struct InterfaceAddress {
    bool up = false;
    bool loopback = false;
    bool ipv6 = false;
    std::uint8_t bytes[16] = {};  // 4 used for IPv4
};

// The addresses of interfaces that are up and not loopback, in the given order; IPv6
// link-local addresses (fe80::/10) are left out.
std::vector<LocalAddress> SelectLocalAddresses(const std::vector<InterfaceAddress>& addresses);
// The same over the system's interfaces; empty when they cannot be read.
std::vector<LocalAddress> ListLocalAddresses();
