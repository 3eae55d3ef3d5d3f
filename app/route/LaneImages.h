// The pictures of the lanes before a junction, as the lanes gauge shows them:
// the skin picture of a lane's arrows, alone or with the arrows the route
// takes, and how far the vehicle has come towards the lanes.
#pragma once

#include <cstdint>

#include "app/route/RouteManager.h"

namespace graphics {
struct ImageSpec;
}

namespace app {

// "mb_lanes_", one part per arrow bit from bit 0 ("uturn_left",
// "sharp_left", "left", "slight_left", "straight", "slight_right", "right",
// "sharp_right"), then "_our" with the route part or "_noroute" without,
// ".png": "mb_lanes_left_straight_our.png".
os::String laneImageName(const RouteLanes::Lane& lane, bool withRoute);
// The reverse: the arrows and the variant a lane picture's file name stands
// for; false for a name that is not one ("mb_lanes_" and at least one known
// arrow part, each at most once and in bit order, "_our" or "_noroute",
// ".png").
bool parseLaneImageName(const os::String& name, std::uint8_t& arrows, bool& withRoute);
// The place of a lane picture in the skin's block of lane pictures: two per
// arrow mask, the route's variant second.
std::int32_t laneImageSlot(std::uint8_t arrows, bool withRoute);
// The picture's number in the skin's block of lane pictures; -1 before the
// skin's blocks are laid out.
std::int32_t laneImageNumber(const RouteLanes::Lane& lane, bool withRoute);
// The skin picture of that number; an empty descriptor when it has none.
graphics::ImageSpec laneImage(const RouteLanes::Lane& lane, bool withRoute);
// (d - r) / d x 100 of the announcement distance d and the remaining
// distance r, within 0..100; 0 when d is 0.
float laneProgress(const RouteLanes& lanes);

}  // namespace app
