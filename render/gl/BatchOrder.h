// The order in which the 3D batches of a frame are drawn: the batch kinds
// in a fixed sequence, and within the area kinds the buffers by style, so
// that each style is set up once and the layers of a style are drawn from
// the ground up.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"

namespace render {

// The batch kinds in drawing order; the see-through pass follows them.
inline constexpr std::int32_t kBatchDrawOrder[13] = {0, 1, 7, 6, 2, 8, 3, 9, 10, 4, 5, 11, 12};

// What the buffer order reads of a buffer.
struct BatchOrderKey {
    // A map::PackedStyle16 value.
    std::uint16_t style = 0;
    std::uint16_t type = 0;
    bool transparent = false;
    os::Point3 origin;
    // The buffer's position in the frame's list.
    std::uint16_t index = 0;
};

// Full-form styles (kind 3) of index 7 or 9: routes, drawn in the order
// they were added rather than by type.
bool isRouteLikeStyle(std::uint16_t style);
// The layer of a full-form style (bits 11 to 13); 0 for other styles.
std::uint32_t styleLayer(std::uint16_t style);

// A rank of the style that orders as the draw-order comparison of styles
// (compareDrawOrder) does, but as a plain number, so that it is an order
// for every mix of style kinds.
std::uint64_t styleOrderRank(std::uint16_t style);

// A strict weak order of buffers: by style rank, then style value (equal
// styles stay together), then opaque before transparent, then (except for
// route-like styles) larger types first, then origin x, y and z, then
// index.
bool batchOrderLess(const BatchOrderKey& a, const BatchOrderKey& b);

}  // namespace render
