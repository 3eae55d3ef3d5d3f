// The map position picker other screens call: the "Select position" dialog
// on a small live map, without a card and without moving the main map.
//
// Application thread only.
#pragma once

#include "base/geometry/Geometry.h"

namespace screens::mapcontrol {

// The scale level the picker opens at.
inline constexpr int kSelectPositionScaleLevel = 4;

// Runs "Select position" starting at point; true with the point the user
// confirmed, false with point as it was when the user cancelled.
bool selectMapPosition(os::Point& point);

}  // namespace screens::mapcontrol
