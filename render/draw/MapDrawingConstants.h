// Fixed values of map drawing that more than one drawing file reads.
//
// The values that need a computation are computed once per source file by
// its static initialisation, before any other static object the file builds
// after including this header; each file's copy is the same.  The string
// pool and the memory-holder registry are built first, so that statics of
// the drawing code that hold strings or register with it outlive neither.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/system/IntMath.h"
#include "base/system/StaticInit.h"
#include "map/atlas/AtlasConstants.h"
#include "map/formats/PackedStyle16.h"

namespace render {

namespace detail {

[[maybe_unused]] const bool kDrawingServicesReady = (os::ensureBaseServices(), true);

// v in 16.16 fixed point, truncated toward zero; values above 32767.5 give
// the largest int32, values at or below -32768 the smallest.
constexpr std::int32_t toFixed16Saturated(double v) {
    if (v > 32767.5) return std::numeric_limits<std::int32_t>::max();
    if (v <= -32768.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v * 65536.0);
}

constexpr map::PackedStyle16 defaultObjectStyle() {
    map::PackedStyle16 style;
    style.set(26, 0, 0, 2);
    return style;
}

}  // namespace detail

// The text colour of a point label when the skin gives the point no label
// style: light grey, opaque (bytes red, green, blue, alpha in memory).
inline constexpr std::uint32_t kDefaultPointLabelColour = 0xFFC0C0C0u;

// Metres per map unit along the equator (2^31 units to the full turn).
using map::kMetresPerMapUnit;

// The style of objects that bring none of their own: code 26, index 0, flag
// 0, level 2.
inline constexpr map::PackedStyle16 kDefaultObjectStyle = detail::defaultObjectStyle();

// 65536 minus the cosine of one degree (16.16): 10.  A turn whose cosine lies
// closer to 1.0 than this goes straight on.
const std::int32_t kOneMinusCos1Q16 = 65536 - os::cosDegrees(1);

// 7.5e-5 in 16.16: 4.
inline constexpr std::int32_t kSmallFixed16 = detail::toFixed16Saturated(7.5e-5);

// cos 60 degrees in Q15: 16384.  Street pieces turning more sharply than this
// are split, and pieces meeting more sharply are not joined.
const std::int32_t kCos60Q15 =
    static_cast<std::int32_t>(static_cast<float>(std::cos(3.141592653589793 / 3.0)) * 32768.0f + 0.5f);

}  // namespace render
