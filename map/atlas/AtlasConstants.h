// Numbers that the atlas code shares: the size of the earth in map units,
// the search score that means "no limit", the style word that objects
// without a style of their own are drawn with, and the turn below which a
// line counts as straight.
#pragma once

#include <cstdint>

#include "base/geometry/MapUnits.h"

namespace map {

// Metres from the equator's one end to the other, half way round.
inline constexpr float kHalfEquator = 20037508.0f;
// 2^30 map units are half a turn.
inline constexpr float kMetresPerMapUnit = os::geo::metresPerUnit;
// A name search without a distance limit scores every result below this.
inline constexpr float kUnlimitedSearchScore = kHalfEquator * 2.0f;
// Style kind 3, code 26, index 0, flag 0, level 2: kind in bits 0-1, code in
// bits 2-6, level in bits 11-13.
inline constexpr std::uint16_t kDefaultStyleWord = 3u | (26u << 2) | (2u << 11);

// 65536 minus the fixed-point cosine of one degree: a turn whose cosine
// lies closer to 1.0 than this goes straight on.
std::int32_t straightnessThreshold();

}  // namespace map
