// The geometry of area labels (a name at the area center of one of the
// area's rings) and of centered labels (a name standing centered on one map
// point), apart from the label tile that places them.  Boxes are pixel
// rectangles: x1 and y1 exclusive.  Halves truncate toward zero.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"

namespace render {

class AreaRing;

// A parallelogram given by three of its corners p0, p1, p2 (p1 between the
// other two) is completed by p2 + p0 - p1.  Coordinates wrap as 32-bit
// integers.
os::Point parallelogramCorner(const os::Point& p0, const os::Point& p1, const os::Point& p2);

// The box of an area label's text centered on center: from cx - w/2 over w
// pixels and from cy - h/2 over h pixels.
os::Rect areaTextBox(const os::Point& center, std::int32_t width, std::int32_t height);

// Where a spot for an area label is tried: the label tile, which knows its
// pixels and its grid.
class AreaSpotTarget {
public:
    virtual ~AreaSpotTarget() = default;
    // A map point in the tile's pixels.
    virtual os::Point toTilePixel(const os::Point& mapPoint) = 0;
    // Takes the box for the label when it lies inside the tile and its cells
    // are free.
    virtual bool claim(const os::Rect& box) = 0;
};

// Tries the area centers of rings, given smallest first, from the largest
// ring down; rings of fewer than 3 points or without an area center are
// passed over.  True at the first ring whose centered text box the target
// takes, with that center in tile pixels in outPixel.
bool chooseAreaSpot(const os::Vector<AreaRing*>& rings, std::int32_t textWidth, std::int32_t textHeight,
                    AreaSpotTarget& target, os::Point& outPixel);

// A centered label's box in the tile: standing on the point, from px - w/2
// to px + w/2 and from py - h to py.
os::Rect centeredTileBox(const os::Point& pixel, std::int32_t width, std::int32_t height);

// A centered label's box on the screen: from sx - w/2 to sx + w/2 and from
// sy + descender - h to sy + descender, the font's descender being a
// negative number of pixels.
os::Rect centeredScreenBox(const os::Point& screen, std::int32_t width, std::int32_t height,
                           std::int32_t descender);

// Where a centered label's text starts, in pixels: at the box's left edge,
// or at its right edge for text running right to left, and at
// sy + descender + (capHeight - h) / 2.
os::Point centeredTextOrigin(const os::Point& screen, std::int32_t width, std::int32_t height,
                             std::int32_t descender, std::int32_t capHeight, bool rightToLeft);

// The position of the entry served i-th among count entries when the first
// shown of them were drawn in the previous frame: those first, in their
// order, then the rest from the last position back.  shown beyond count
// counts as count.
std::uint32_t centeredServePosition(std::uint32_t i, std::uint32_t count, std::uint32_t shown);

}  // namespace render
