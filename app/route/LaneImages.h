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
// The picture's number in the skin's block of lane pictures; -1 before the
// skin's blocks are laid out.
std::int32_t laneImageNumber(const RouteLanes::Lane& lane, bool withRoute);
// The skin picture of that number; an empty descriptor when it has none.
graphics::ImageSpec laneImage(const RouteLanes::Lane& lane, bool withRoute);
// (d - r) / d x 100 of the announcement distance d and the remaining
// distance r, within 0..100; 0 when d is 0.
float laneProgress(const RouteLanes& lanes);

}  // namespace app
