/*
 * Places points along and beside a segment, measures it and turns it about its start. The
 * side-point methods share moveBeside, which scales the direction by a length that is either
 * measured by length() or handed in by the caller. A length of 0 means that there is no usable
 * direction, and the point then stays at its base.
 */
#include "graphics/raster/lines/Segment.h"

#include <cstdlib>

#include "base/system/IntMath.h"
#include "graphics/raster/lines/PolylineOffset.h"

namespace graphics {

namespace {

// Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
std::int32_t rounded(float v) { return os::floatToInt(v + 0.5f); }

// Widened before subtracting, since the difference of two int32 values can need 33 bits.
float dxOf(const Segment& s) { return static_cast<float>(std::int64_t{s.x1} - s.x0); }
float dyOf(const Segment& s) { return static_cast<float>(std::int64_t{s.y1} - s.y0); }

void moveBeside(const Segment& s, os::Point& out, float fromX, float fromY, float along, float side,
                float length) {
    // Also reached for segments too long for length(), which reports 0 for them.
    if (length == 0.0f) {
        out = {rounded(fromX), rounded(fromY)};
        return;
    }
    const float dx = dxOf(s), dy = dyOf(s);
    // For (0, 0) to (10, 0) with along 4, side 3 and length 10 this gives (4, -3).
    out.x = rounded(fromX + dx * along / length + dy * side / length);
    out.y = rounded(fromY + dy * along / length - dx * side / length);
}

}  // namespace

void Segment::pointAt(const Segment& s, os::Point& out, float a, float b) {
    const float f = a / b;
    // The offset is rounded alone and added as unsigned, so the start keeps its full precision and
    // the sum wraps instead of overflowing.
    out.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(rounded(dxOf(s) * f)) +
                                      static_cast<std::uint32_t>(s.x0));
    out.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(rounded(dyOf(s) * f)) +
                                      static_cast<std::uint32_t>(s.y0));
}

float Segment::length(const Segment& s) {
    const std::int64_t dx = std::llabs(std::int64_t{s.x1} - s.x0);
    const std::int64_t dy = std::llabs(std::int64_t{s.y1} - s.y0);
    if (dx <= 50 && dy <= 50)
        return shortVectorLength(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy));
    // Callers pass screen-sized segments; a longer one has no length here.
    if (dx > 0xFFFF || dy > 0xFFFF) return 0.0f;
    // The limit above keeps these squares within 64 bits. Along an axis the longest measurable
    // segment is 46340.
    const std::int64_t squared = dx * dx + dy * dy;
    if (squared > INT32_MAX) return 0.0f;
    return static_cast<float>(os::isqrt(static_cast<std::uint32_t>(squared)));
}

void Segment::sidePoint(const Segment& s, os::Point& out, float side, float along) {
    // The order of side and along differs between the two methods; both are floats, so a swap
    // would compile.
    sidePointWithLength(s, out, along, side, length(s));
}

void Segment::sidePointWithLength(const Segment& s, os::Point& out, float along, float side, float length) {
    moveBeside(s, out, static_cast<float>(s.x0), static_cast<float>(s.y0), along, side, length);
}

void Segment::midSidePoint(const Segment& s, os::Point& out, float side) {
    const auto mx = static_cast<std::int32_t>((std::int64_t{s.x0} + s.x1) / 2);
    const auto my = static_cast<std::int32_t>((std::int64_t{s.y0} + s.y1) / 2);
    moveBeside(s, out, static_cast<float>(mx), static_cast<float>(my), 0.0f, side, length(s));
}

void Segment::rotated(const Segment& s, Segment& out, float angle) {
    rotatedBy(s, out, os::fastSin(angle), os::fastCos(angle));
}

void Segment::rotatedBy(const Segment& s, Segment& out, float sine, float cosine) {
    const float dx = dxOf(s), dy = dyOf(s);
    // Copied before the first write, so out may be s itself.
    const Segment in = s;
    out.x0 = in.x0;
    out.y0 = in.y0;
    // A sine of 1 turns (10, 0) into (0, -10).
    out.x1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(in.x0) +
                                       static_cast<std::uint32_t>(rounded(dx * cosine + dy * sine)));
    out.y1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(in.y0) +
                                       static_cast<std::uint32_t>(rounded(dy * cosine - dx * sine)));
}

}  // namespace graphics
