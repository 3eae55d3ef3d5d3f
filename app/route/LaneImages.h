// The pictures of the lanes before a junction, as the lanes gauge shows them:
// the skin picture of a lane's directions, alone or with the direction the
// route takes, and how far the vehicle has come towards the junction.
#pragma once

#include <cstdint>

#include "app/route/RouteRecords.h"

namespace graphics {
struct ImageSpec;
}

namespace app {

// "mb_lanes_", the name part of each direction of the mask from the leftmost
// ("utl", "left", "kl", "straight", "kr", "right", "utr"), then "_noroute"
// without an active route, or with the route's variant "_our" and the part
// of the route's direction, ".png": "mb_lanes_leftstraight_ourstraight.png".
os::String laneImageName(const LaneDescriptor& lane, bool withRoute);
// The reverse, as the skin's index reads its file names: false for a name
// that is not a lane picture (not "mb_lanes", the gauge's "bg" and
// "progress" pictures, no direction, "_our" without one).
bool parseLaneImageName(const os::String& name, LaneDescriptor& out);
// The picture's place in the skin's block of lane pictures: 1024 + mask
// without an active route; else eight places per mask, the plain picture
// first and the route's variants after it.
std::int32_t laneImageId(const LaneDescriptor& lane, bool withRoute);
// The picture's number among the skin's images; -1 before the skin's blocks
// are laid out.
std::int32_t laneImageNumber(const LaneDescriptor& lane, bool withRoute);
// The skin picture of that number; an empty descriptor when it has none.
graphics::ImageSpec laneImage(const LaneDescriptor& lane, bool withRoute);
// (total - remaining) / total x 100 within 0..100; 0 when total is 0.
float laneProgress(float totalDistance, float remainingDistance);
float laneProgress(const RouteLanes& lanes);

}  // namespace app
