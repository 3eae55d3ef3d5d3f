// The globe: a cube map of the whole earth (three columns and two rows of
// square faces in one image) painted as a disc onto the frame, pixel by
// pixel, in integer arithmetic only.  Depths on the sphere come from nested
// midpoint-circle walks (no square roots), the turn into earth coordinates
// from the view's fixed-point sines and cosines, the face from one unsigned
// division and two 32 x 32 -> 64-bit products.  Each pixel of the disc gets
// exactly one texel, copied byte for byte.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"

namespace graphics {
struct GlobeViewValues;
class Painter;
}  // namespace graphics

namespace map {

// One entry of a circle's span list: a row offset with its half-width, or a
// column offset with its depth.
struct CircleSpan {
    std::int32_t offset;
    std::int32_t value;
    friend bool operator==(const CircleSpan& a, const CircleSpan& b) {
        return a.offset == b.offset && a.value == b.value;
    }
};

// The span list of a radius, walked without storing it: each entry goes to
// emit(offset, value) in list order.  Offsets 0, 1, 2, ... up to the radius
// come each exactly once; once an offset passes limit the walk stops (the
// entries it would still give lie beyond the limit).  A negative radius
// gives nothing; radius 0 gives (0, -1).  Always inlined: the globe painter
// nests two walks, and only as one loop nest keeps its values in registers.
template <class Emit>
[[gnu::always_inline]] inline void forEachCircleSpan(std::int32_t radius, std::int32_t limit, Emit&& emit) {
    // Midpoint circle walk from x = -1, y = r.
    std::int32_t x = -1;
    std::int32_t y = radius;
    std::int32_t decision = -radius;
    std::int32_t xStep = -1;
    std::int32_t yStep = -2 * radius;
    std::int32_t last = radius;
    for (;;) {
        if (decision >= 0) {
            --y;
            yStep += 2;
            decision += yStep;
        }
        ++x;
        xStep += 2;
        decision += xStep;
        if (y < x || x > limit) break;
        emit(x, y);
        // The mirrored octant: the offset that the walk left behind when y
        // dropped, with the depth of the column before this one.
        if (x != y && y != last) {
            emit(last, x - 1);
            last = y;
        }
    }
    if (last != x - 1) emit(last, x - 1);
}

// The span list as a vector (cleared first, its storage reused).
void circleSpans(std::int32_t radius, std::int32_t limit, std::vector<CircleSpan>& out);

// A globe texture's layout: the cube map of faces F x F, F = 2^faceExponent.
struct GlobeTextureShape {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t faceExponent = 0;

    // The exponent of an image height: the bit length of height / 2 - 1.
    static std::int32_t faceExponentOf(std::int32_t height);
    // Exactly 3F x 2F with F a power of two of at least 2: the layout the
    // face formulas address.  Any other image would put texels outside it.
    static bool acceptable(std::int32_t width, std::int32_t height);
};

// The faces of the cube.
enum class GlobeFace : std::uint8_t { East, West, North, South, Front, Back };

struct GlobeTexel {
    std::int32_t u;
    std::int32_t v;
    GlobeFace face;
};

// The texel of the earth point under the pixel at (dx, dy) from the anchor
// with depth z on a sphere of the view's globe factor; u and v are clamped
// into the image.  k must not be 0.
GlobeTexel globeTexel(const graphics::GlobeViewValues& view, const GlobeTextureShape& shape, std::int32_t dx,
                      std::int32_t dy, std::int32_t z);

// Copies texel (u, v) of the texture into pixel (x, y) of the target; neither
// is tested against its surface.
void copyTexel(graphics::Painter& target, std::int32_t x, std::int32_t y, const graphics::Painter& texture,
               std::int32_t u, std::int32_t v);

struct GlobeDrawParams {
    const graphics::GlobeViewValues* view = nullptr;
    GlobeTextureShape shape;
    const graphics::Painter* texture = nullptr;
    graphics::Painter* target = nullptr;
};

// Paints the disc of radius R around the anchor; pixels off the target are
// skipped.  Nothing is painted when the globe factor is 0, when the texture
// does not have the cube layout, or when its pixels cannot be copied into
// the target as they are (a direct-colour texture of another format than
// the target's, or into a palette target).  Allocates nothing.
void drawGlobeTexture(const GlobeDrawParams& params, std::int32_t radius, const os::Point& anchor);

}  // namespace map
