// Where two segments of a drawn line meet: how sharp the turn is against
// the pen, and the arc points that round the outside of the corner.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace render {

// How a join with the offset vector v (the corner's cut) looks at pen
// radius r, from the squared lengths L = |v|^2 and r^2:
//   -1  r^2 > 20 L: the corner hides under the pen
//    0  r^2 > 2 L, or L exactly 4 r^2
//    3  L >= 2 r^2 otherwise: a long cut
//    1  anything between
std::int32_t joinKind(const os::Point& v, std::int32_t r);

// The arc point of a round join: base moved r along the direction from
// center to the middle of p and q.
void roundJoinPoint(os::Point& out, const os::Point& center, const os::Point& base, const os::Point& p,
                    const os::Point& q, std::int32_t r);
// Three arc points: out[1] as roundJoinPoint, out[0] and out[2] leaning from
// it toward q and p respectively, both at the distance of out[2] scaled to r.
void roundJoinPoints(const os::Point& center, const os::Point& base, const os::Point& p, const os::Point& q,
                     os::Point out[3], std::int32_t r);

}  // namespace render
