#include "platform/NetworkInterfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstring>
#include <fstream>

namespace platform {

namespace {

bool isRoutable(const sockaddr* address) {
    if (address == nullptr) return false;
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        const std::uint32_t host = ntohl(in->sin_addr.s_addr);
        return (host >> 16) != 0xA9FE && host != 0;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        const unsigned char* bytes = in6->sin6_addr.s6_addr;
        static const unsigned char kZero[16] = {};
        const bool linkLocal = bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80;
        return !linkLocal && std::memcmp(bytes, kZero, sizeof kZero) != 0;
    }
    return false;
}

bool hasWwanDeviceType(const std::string& name) {
    // Names come from the kernel, but must not walk out of the folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
    std::ifstream uevent("/sys/class/net/" + name + "/uevent");
    std::string line;
    while (std::getline(uevent, line)) {
        if (line == "DEVTYPE=wwan") return true;
    }
    return false;
}

}  // namespace

std::vector<NetworkInterface> networkInterfaces() {
    std::vector<NetworkInterface> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return result;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr) continue;
        const std::string name(entry->ifa_name);
        NetworkInterface* known = nullptr;
        for (NetworkInterface& item : result) {
            if (item.name == name) known = &item;
        }
        if (known == nullptr) {
            result.push_back({});
            known = &result.back();
            known->name = name;
            known->wwan = name.rfind("ww", 0) == 0 || hasWwanDeviceType(name);
        }
        known->up = known->up || (entry->ifa_flags & IFF_UP) != 0;
        known->running = known->running || (entry->ifa_flags & IFF_RUNNING) != 0;
        known->loopback = known->loopback || (entry->ifa_flags & IFF_LOOPBACK) != 0;
        known->routableAddress = known->routableAddress || isRoutable(entry->ifa_addr);
    }
    freeifaddrs(list);
    return result;
}

}  // namespace platform
