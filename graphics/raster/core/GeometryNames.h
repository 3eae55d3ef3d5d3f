// The drawing code works in the base library's integer geometry and calls its
// types by their short names.
#pragma once

#include "base/geometry/Geometry.h"

namespace graphics {

using os::Point;
using os::Point3;
using os::Rect;
namespace geom = os::geom;

}  // namespace graphics
