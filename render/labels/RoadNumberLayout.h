// The geometry of a road-number label: how far it reaches either side of its
// anchor for a given number of shields, and the row of items (prefix,
// shields, suffix) it is drawn as.  Kept apart from the tile so that the
// placement and the drawing read one definition of the widths.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace render {

struct RoadNumberLabel;

// The words of the skin's map style record that colour a shield of a kind:
// kinds 1 and 4 (and any unknown kind) use 22 and 23, kinds 2 and 5 use 24
// and 25, kinds 3 and 6 use 26 and 27.
struct ShieldColourWords {
    std::int32_t text;
    std::int32_t fill;
};
ShieldColourWords shieldColourWords(std::int32_t kind);

// Every shield is framed in opaque black.
inline constexpr std::uint32_t kShieldFrameColour = 0xFF000000u;

// Pixels to the left and to the right of the anchor x.
struct RoadNumberExtents {
    std::int32_t left = 0;
    std::int32_t right = 0;
};

// The reach of the label showing its first `shown` numbers (1 or 2), with
// the prefix and suffix beside them when `affixes` is set.  halfCell is half
// the tile's fine cell.
RoadNumberExtents roadNumberExtents(const RoadNumberLabel& label, std::int32_t shown, bool affixes,
                                    std::int32_t halfCell);

// One piece of a drawn road-number label, laid left to right from the left
// end of its box: a shield holding a number, or the prefix or suffix as
// plain text.  The text starts halfCell from the item's left edge.
struct RoadNumberItem {
    const os::String* text = nullptr;
    bool shield = false;
    // 1 to 6; 0 for a number slot whose text was empty.
    std::int32_t shieldKind = 0;
    // Offset of the item's left edge from the box's left edge, and its
    // width, in pixels.
    std::int32_t offset = 0;
    std::int32_t width = 0;
};

inline constexpr std::uint32_t kMaxRoadNumberItems = 4;

// The items of the label as it was placed (its shown count and whether its
// prefix and suffix are shown); answers how many were written to out.
std::uint32_t roadNumberItems(const RoadNumberLabel& label, std::int32_t halfCell,
                              RoadNumberItem (&out)[kMaxRoadNumberItems]);

}  // namespace render
