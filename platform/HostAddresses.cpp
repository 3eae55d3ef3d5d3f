/*
 * Asks getaddrinfo for the IPv4 addresses of a name and copies them out, dropping repeats but
 * keeping the order; a failed lookup and an empty name both give an empty list.
 */
#include "platform/HostAddresses.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace platform {

std::vector<IPv4Address> resolveIPv4(const std::string& host) {
    std::vector<IPv4Address> addresses;
    if (host.empty()) return addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo may list an address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return addresses;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        IPv4Address address;
        // The bytes are in network order already, so they are copied unswapped.
        std::memcpy(address.data(), &in->sin_addr.s_addr, 4);
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    freeaddrinfo(list);
    return addresses;
}

}  // namespace platform
