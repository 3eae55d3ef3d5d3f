// Fixed values of map drawing that more than one drawing file reads.
#pragma once

#include <cstdint>

namespace render {

// The text colour of a point label when the skin gives the point no label
// style: light grey, opaque (bytes red, green, blue, alpha in memory).
inline constexpr std::uint32_t kDefaultPointLabelColour = 0xFFC0C0C0u;

}  // namespace render
