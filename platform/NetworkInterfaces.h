// The machine's network interfaces as the kernel lists them: which are up,
// which carry a link, which have an address the outside can reach.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct NetworkInterface {
    std::string name;
    bool up = false;       // switched on
    bool running = false;  // the link is there (a cable, an associated radio)
    bool loopback = false;
    // An IPv4 address outside 169.254/16 or an IPv6 address outside
    // fe80::/10: one that is more than the link's own.
    bool routableAddress = false;
    // A cellular (wireless wide-area) modem: the kernel names such links
    // "ww..." or gives them the device type "wwan".
    bool wwan = false;
};

// One entry per interface name; empty when the list cannot be read.
std::vector<NetworkInterface> networkInterfaces();

}  // namespace platform
