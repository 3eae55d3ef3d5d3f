/*
 * Turns a road number's measured text widths into pixels: placement asks how far a layout reaches
 * either side of the anchor, and drawing then asks for the row of items, using the shown count and
 * flags that placement stored.
 */
#include "render/labels/RoadNumberLayout.h"

#include "render/labels/LabelRecords.h"

namespace render {

ShieldColourWords shieldColourWords(std::int32_t kind) {
    switch (kind) {
    case 2:
    case 5:
        return {24, 25};
    case 3:
    case 6:
        return {26, 27};
    default:
        return {22, 23};
    }
}

RoadNumberExtents roadNumberExtents(const RoadNumberLabel& label, std::int32_t shown, bool affixes,
                                    std::int32_t halfCell) {
    RoadNumberExtents e;
    const std::int32_t firstHalf = label.numberWidths[0] / 2;
    e.left = halfCell + firstHalf;
    e.right = halfCell + firstHalf + halfCell;
    if (affixes) {
        e.left += label.prefixWidth;
        e.right += label.suffixWidth;
    }
    // Another shield adds its text, a halfCell inside either edge and one more as a gap. With
    // halfCell 4 and widths 20 and 30, right grows from 18 to 60, while left stays 14.
    for (std::int32_t j = 1; j < shown && j < 2; ++j) e.right += 3 * halfCell + label.numberWidths[j];
    return e;
}

std::uint32_t roadNumberItems(const RoadNumberLabel& label, std::int32_t halfCell,
                              RoadNumberItem (&out)[kMaxRoadNumberItems]) {
    std::uint32_t n = 0;
    std::int32_t x = 0;
    const bool affixes = (label.flags & RoadNumberLabel::kAffixesShown) != 0;
    if (affixes && label.prefixWidth != 0) {
        out[n++] = {&label.prefix, false, 0, x, label.prefixWidth + halfCell};
        x += label.prefixWidth + halfCell;
    }
    // At most two shields, so with the prefix and suffix the four slots of out are enough.
    const std::int32_t shown = label.shownCount < 2 ? label.shownCount : 2;
    for (std::int32_t i = 0; i < shown; ++i) {
        const std::int32_t w = label.numberWidths[i] + 2 * halfCell;
        out[n++] = {&label.numbers[i], true, label.shieldKinds[i], x, w};
        x += w + halfCell;
    }
    if (affixes && label.suffixWidth != 0)
        out[n++] = {&label.suffix, false, 0, x, label.suffixWidth + halfCell};
    return n;
}

}  // namespace render
