// The outline strips of the 3D area pass (the outlines of 3D buildings),
// collected while a frame draws and drawn once at its end through GL: line
// loops around roofs and separate segments along wall edges, each strip in
// one colour.  Its arrays keep their capacity between frames.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {
struct GLFunctionTable;
}

namespace render {

class StripBuilder {
public:
    // GL draws indices of 16 bits: the builder holds at most this many
    // points, and stops taking geometry for the frame once it would pass.
    static constexpr std::uint32_t kMaxPoints = 0xFFFE;

    struct Head {
        graphics::Color colour = 0;
        // A point strip's first point, a segment strip's first index.
        std::int32_t first = 0;
        std::int32_t count = 0;
        // 1: a point strip (a line loop), 0: a segment strip (lines).
        std::uint8_t kind = 0;
    };

    // A point strip always opens a new strip; a segment strip goes on with
    // the last strip when that is a segment strip of the same colour.
    void beginStrip(graphics::Color colour, bool pointStrip);
    // Into the last strip, a segment strip.
    void addSegment(const os::Point3& p, const os::Point3& q);
    // Into the last strip, a point strip.
    void addPoints(const os::Point3* points, std::uint32_t n);
    // Drops the last strip when it stayed empty.
    void endStrip();
    // Empties the strips, keeping the capacity, and takes geometry again.
    void clear();
    // One GL call a strip, with the points as the vertex array; the strips'
    // counts go to the strip-segment counter.
    void draw(const graphics::GLFunctionTable& gl) const;

    bool hasPoints() const { return !points_.isEmpty(); }
    bool overflowed() const { return overflow_ != 0; }
    const os::Vector<Head>& heads() const { return heads_; }
    const os::Vector<os::Point3>& points() const { return points_; }
    const os::Vector<std::uint16_t>& indices() const { return indices_; }

private:
    os::Vector<Head> heads_;
    os::Vector<os::Point3> points_;
    os::Vector<std::uint16_t> indices_;
    std::uint8_t overflow_ = 0;
};

}  // namespace render
