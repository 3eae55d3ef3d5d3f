// Where a map keeps the codes of its group sections.  Group objects share
// the field coders of level 1 of the drawing data with the tree's leaves
// (set 0 when the data has one level): each field sits in the descriptor
// word whose coder has its shape.  The trailer's six codes are the data's
// shared tables 1 to 6; W is the map's name reference width plus one, the
// multiple-names flag is bit 5 of the flags word, and the style-index flag
// (bit 0) and the trailer value width (bits 8 to 13, plus one) sit in the
// header's word W3.  The style family is the walk's style byte.
#pragma once

#include <cstdint>

#include "map/decode/ObjectDecoder.h"

namespace map {

class TinsDataBlock;

// The level whose coders group sections use.
inline constexpr std::uint32_t kGroupCodeLevel = 1;
// Bits of the header word W3.
inline constexpr std::uint32_t kGroupStyleIndexBit = 1u << 0;
inline constexpr std::uint32_t kGroupTrailerWidthShift = 8;
inline constexpr std::uint32_t kGroupTrailerWidthMask = 63u;
// Descriptor words of the group fields.
namespace group_words {
inline constexpr int kFirstAbsolute = 33;
inline constexpr int kFirstRelative = 34;
inline constexpr int kDelta = 35;
inline constexpr int kStripLength = 36;
inline constexpr int kHeight = 37;
inline constexpr int kIndexDelta = 38;
inline constexpr int kRingCount = 39;
inline constexpr int kTypeWord = 44;
inline constexpr int kDetail = 46;
inline constexpr int kPointCount = 48;
inline constexpr int kWidth = 49;
inline constexpr int kPartCount = 50;
inline constexpr int kRefinementEdge = 56;
inline constexpr int kRefinementCount = 58;
inline constexpr int kRefinementSplit = 59;
inline constexpr int kObjectCount = 60;
inline constexpr int kStyleIndex = 61;
}  // namespace group_words

// The code set of the data's group sections; valid while the data keeps its
// level records and tables.  A field the level does not store stays a coder
// that refuses to decode.
GroupCodeSet groupCodesOf(TinsDataBlock& data, std::uint8_t styleFamily);

}  // namespace map
