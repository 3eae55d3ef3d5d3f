// What the map decoders test object boxes and points against before they
// read an object: the region a frame shows (its render context's clip
// rectangle, dual clip or visible quadrilateral), or a plain rectangle for a
// search around a point.  A frame's region also carries the view frustum
// as normalised planes, with the corner rays of the perspective view and
// the ground frame of the flat one, for the 3D drawing code.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "map/formats/MapDrawParams.h"
#include "render/context/FixedVectors.h"

namespace render {

class MapRenderContext;
class MapViewport;
struct FramePerspective;

// The middle of a box: the halves of each pair's sum, signed division.
void boxMiddle(const map::ObjectBox& box, os::Point3& out);

// A plane a x + b y + c z + d = 0 in Q16 with a unit normal (a, b, c); a
// point is on its inner side when the sum is >= 0.
struct FramePlane {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t d = 0;

    FixedVec3 normal() const { return FixedVec3{a, b, c}; }
};

// The visible ground of a flat (top-down) frame: origin at the ground point
// under the screen's top left corner; the matrix {m00, m01, m10, m11} (Q16)
// turns a ground offset from the origin into the frame, x along the top
// edge up to length, y down to -farExtent along the left edge.
struct GroundFrame {
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::int32_t length = 0;
    std::int32_t farExtent = 0;
    std::int32_t m00 = 0;
    std::int32_t m01 = 0;
    std::int32_t m10 = 0;
    std::int32_t m11 = 0;
};

// Per-kind choices of the decoders: 16 bytes of which 1 to 15 are used.
class ChoiceTable16 {
public:
    // The byte for 0 < i < 16, else 0.
    std::uint8_t get(std::int32_t i) const { return i > 0 && i < 16 ? bytes_[i] : 0; }
    // Stores only for 0 < i < 16.
    void set(std::int32_t i, std::uint8_t v) {
        if (i > 0 && i < 16) bytes_[i] = v;
    }
    // Every byte 1.
    void fill() {
        for (std::uint8_t& b : bytes_) b = 1;
    }

private:
    std::uint8_t bytes_[16] = {};
};

// How a map rectangle lies against the convex quadrilateral quad (in the
// winding the render context gives its visible quadrilateral): 0 outside
// (all four corners outside one edge), 1 inside every edge, 2 otherwise.
std::int32_t quadClassify(const os::Point quad[4], const os::Rect& rect);

// The map decoders test their boxes and points against it as a map region.
struct DrawRegion final : map::MapRegion {
    // The planes in their order; far and near apply only in perspective.
    enum PlaneIndex : std::uint8_t { kFar, kBottom, kLeft, kRight, kTop, kNear, kPlaneCount };

    FramePlane planes[kPlaneCount];
    // The planes that apply: [planesBegin, planesEnd) in kFar..kNear.
    std::uint8_t planesBegin = kBottom;
    std::uint8_t planesEnd = kNear;
    // The camera of the frame (map units), or the point of a point region.
    os::Point3 eye;
    // z units per height step: the frame's object height unit, 0 for point
    // regions.
    std::int32_t heightUnit = 0;
    std::uint8_t perspective = 0;
    GroundFrame ground;
    // The frame's context; null for a rectangle region.
    const MapRenderContext* context = nullptr;
    // The rectangle of a rectangle region (inclusive).
    os::Rect rect;
    // Perspective: the directions of the frustum's edges through the
    // screen corners top left, top right, bottom right, bottom left.
    FixedVec3 rays[4];

    // The frame's region from its projection and model-view matrices and
    // its camera; the context (may be null) answers the box and point tests.
    static void fromFrame(DrawRegion& region, const FramePerspective& frame, const MapViewport& view,
                          const MapRenderContext* context);
    // The rectangle of the half-sizes around a point.
    static void fromPoint(DrawRegion& region, const os::Point3& point, std::int32_t halfWidth,
                          std::int32_t halfHeight);
    bool testPoint(const os::Point& point) const override;
    // kOutside, kInside or kPartly; heights are not tested.
    std::int32_t testBox(const map::ObjectBox& box) const override;
    // Scales the plane to a unit normal.
    static void normalisePlane(FramePlane& plane);
    // The applying planes and, in perspective, the corner rays; in the flat
    // case the ground frame.
    static void deriveGround(DrawRegion& region);
    static void cornerRays(DrawRegion& region);
};

}  // namespace render
