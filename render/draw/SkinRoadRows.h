// The skin's part of the road rows of a frame: the junction pieces the road
// chains leave for the rows (overlay segments, 13 lists indexed like the
// rows), the hook that draws the position cursor between the rows of its
// height, the probe that tells whether raised roads cover the cursor, and
// the textures of road types, cached for as long as the skin lives.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"

namespace graphics {
class Painter;
}

namespace render {

class MapRenderContext;

// A junction piece: an outer and an inner shape covering the joint of two
// road pieces, in the frame's point buffers (flat points when the joint is
// on the ground, else points with the joint's height).
struct OverlaySegment {
    std::int32_t outlineFlat = -1;
    std::int32_t outlineHeight = -1;
    std::int32_t outlineCount = 0;
    std::int32_t fillFlat = -1;
    std::int32_t fillHeight = -1;
    std::int32_t fillCount = 0;
    std::uint16_t firstType = 0;
    std::uint16_t secondType = 0;
    // 4, 7 or 9.
    std::uint8_t pointsPerShape = 4;
    std::uint16_t junctionSeq = 0;
    std::uint8_t flip = 0;
    std::uint8_t row = 0;
    // The subtype the band of the first type is looked up with.
    std::uint8_t subtype = 0;
};

// Draws the position cursor and tells the pixels it covered.
class CursorHook {
public:
    virtual ~CursorHook() = default;
    virtual void drawCursor(graphics::Painter& painter, MapRenderContext& ctx, os::Rect& covered) = 0;
};

// The state behind Skin's road-row operations.
struct SkinRoadRowState;

}  // namespace render
