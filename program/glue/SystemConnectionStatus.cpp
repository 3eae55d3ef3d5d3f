#include "program/glue/SystemConnectionStatus.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace program {

namespace {

// The route flags the kernel writes in hex: up, and a route that rejects.
constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;

bool parseFlags(const std::string& text, unsigned long& bits) {
    char* end = nullptr;
    bits = std::strtoul(text.c_str(), &end, 16);
    return end != text.c_str() && *end == '\0';
}

}  // namespace

bool SystemConnectionStatus::networkUsable() { return hasIpv4DefaultRoute() || hasIpv6DefaultRoute(); }

bool SystemConnectionStatus::hasIpv4DefaultRoute() const {
    std::ifstream table(netFolder_ + "/route");
    std::string line;
    // The first line names the columns.
    if (!std::getline(table, line)) return false;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string interface, destination, gateway, flags;
        if (!(fields >> interface >> destination >> gateway >> flags)) continue;
        // A default route (destination 0) that is up, not one that only
        // rejects (an "unreachable" default is listed as up, on no
        // interface), and not the loopback's.
        unsigned long bits = 0;
        if (!parseFlags(flags, bits)) continue;
        if (destination == "00000000" && (bits & kRouteUp) != 0 && (bits & kRouteReject) == 0 &&
            interface != "lo")
            return true;
    }
    return false;
}

bool SystemConnectionStatus::hasIpv6DefaultRoute() const {
    // No header; each line: destination, its prefix length, source, its
    // prefix length, next hop, metric, references, use, flags, interface.
    std::ifstream table(netFolder_ + "/ipv6_route");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, references, use, flags,
            interface;
        if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> references >>
              use >> flags >> interface))
            continue;
        // ::/0 that is up, not a route that only rejects (the kernel keeps
        // such "unreachable" defaults without any connection), and not the
        // loopback's.
        unsigned long bits = 0;
        if (!parseFlags(flags, bits)) continue;
        if (destination == std::string(32, '0') && prefix == "00" && (bits & kRouteUp) != 0 &&
            (bits & kRouteReject) == 0 && interface != "lo")
            return true;
    }
    return false;
}

}  // namespace program
