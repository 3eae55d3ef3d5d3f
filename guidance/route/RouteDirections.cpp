#include "guidance/route/RouteDirections.h"

#include <cmath>

namespace guidance {

void RouteDirections::add(std::uint32_t& directions, float degrees) {
    if (!std::isfinite(degrees)) return;
    // Reduced before the conversion, so a huge angle stays defined.
    const double whole = std::fmod(std::trunc(static_cast<double>(degrees)), 360.0);
    std::int32_t normalised = static_cast<std::int32_t>(whole);
    if (normalised < 0) normalised += 360;
    const std::uint8_t halved = static_cast<std::uint8_t>(normalised / 2);
    // Straight back is where the route came from.
    if (halved == 90) return;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint8_t held = slot(directions, i);
        if (held == halved) return;
        if (held == kEmptySlot) {
            directions = (directions & ~(0xFFu << (8 * i))) | (std::uint32_t{halved} << (8 * i));
            return;
        }
    }
}

}  // namespace guidance
