/*
 * Gathers pointers to the field coders in a map's level record and shared tables, together with a
 * few values unpacked from its header words, into the set the group decoder reads with. The coders
 * are referenced, not copied, so data must outlive the set.
 */
#include "map/decode/GroupCodes.h"

#include "map/formats/decoding/TinsData.h"

namespace map {

GroupCodeSet groupCodesOf(TinsDataBlock& data, std::uint8_t styleFamily) {
    TinsLevelRecord& level = data.levelRecord(kGroupCodeLevel);
    GroupCodeSet codes;
    GeometryCoders& g = codes.geometry;
    g.firstAbsolute = &level.w33;
    g.firstRelative = &level.w34;
    g.delta = &level.w35;
    g.pointCount = &level.w48;
    g.stripLength = &level.w36;
    g.width = &level.w49;
    g.indexDelta = &level.w38;
    g.refinementEdge = &level.w56;
    g.refinementCount = &level.w58;
    g.refinementSplit = &level.w59;
    for (std::uint32_t i = 0; i < g.trailer.size(); ++i) g.trailer[i] = data.table(i + 1);
    const auto w3 = static_cast<std::uint32_t>(data.header().w3);
    // Holds the field as read, 0 to 63: a w3 of 0x0500 gives 5.
    g.trailerValueWidth = static_cast<std::uint8_t>((w3 >> kGroupTrailerWidthShift) & kGroupTrailerWidthMask);
    codes.objectCount = &level.w60;
    codes.typeWord = &level.w44;
    codes.detail = &level.w46;
    codes.styleIndex = &level.w61;
    codes.height = &level.w37;
    codes.partCount = &level.w50;
    codes.ringCount = &level.w39;
    // Wider name references than 32 bits are damage the decoder refuses.
    const std::uint32_t width = data.textWidth();
    // Widths up to 40 become 1 to 41. Anything wider turns into the marker 255 before the
    // narrowing to 8 bits, where 255 + 1 would otherwise wrap to 0.
    codes.nameWidth = static_cast<std::uint8_t>(width > 40 ? 255 : width + 1);
    codes.multipleNames = (data.flagsWord() & 0x20u) != 0;
    codes.styleIndexFlag = (w3 & kGroupStyleIndexBit) != 0;
    // Keeps the low five bits: 0x25 becomes 5.
    codes.styleFamily = static_cast<std::uint8_t>(styleFamily & 31u);
    return codes;
}

}  // namespace map
