/*
 * Turns the stored Internet choice into a permission code. Choices 2 and 3 stand only while the
 * connection status confirms their conditions; otherwise they end like choice 0, with 0 when
 * connected and 4 when not.
 */
#include "program/InternetPolicy.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "settings/Settings.h"

namespace program {

bool SystemConnectionStatus::connected() {
    std::ifstream table(routeTable_);
    std::string line;
    // The first line names the columns.
    if (!std::getline(table, line)) return false;
    // A table that cannot be opened has already failed at the first getline, so it counts as not
    // connected.
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string interface, destination, gateway, flags;
        if (!(fields >> interface >> destination >> gateway >> flags)) continue;
        // A default route (destination 0) that is up (flag 1) and not the
        // loopback's.
        char* end = nullptr;
        // The flags are hexadecimal: "0003" gives 3, whose lowest bit is set.
        const unsigned long bits = std::strtoul(flags.c_str(), &end, 16);
        if (end == flags.c_str() || *end != '\0') continue;
        if (destination == "00000000" && (bits & 1u) != 0 && interface != "lo") return true;
    }
    return false;
}

std::int32_t InternetPolicy::fallback() { return status_.connected() ? 0 : 4; }

std::int32_t InternetPolicy::permission() {
    const std::uint32_t chosen = settings::Settings::instance().InetPermission.get();
    switch (chosen) {
    case 0:
        return fallback();
    case 2:
        return status_.managerState() == 1 ? 2 : fallback();
    case 3:
        return status_.deviceChecksPass() && status_.managerState() == 1 ? 3 : fallback();
    default:
        // Every other stored value, 1 included, gives 1 without asking the status.
        return 1;
    }
}

}  // namespace program
