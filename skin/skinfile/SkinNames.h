// The predefined item names of a skin file with the table index each one
// fills: fonts, colours, route styles ("pens"), the colours every file may
// name without defining them, and the pen style words.  The parser enters
// them in its dictionaries; the skin-text writer writes every one of them, so
// a generated file can never lack one.
#pragma once

#include <cstdint>

namespace skin {

struct IndexedName {
    std::int32_t index;
    const char16_t* name;
};
struct NamedColour {
    const char16_t* name;
    std::uint32_t rgba;  // bytes R, G, B, A (red in the low byte)
};
struct PenStyleName {
    const char16_t* name;
    std::int16_t style;
};

// Fonts 1-101 and 110-123; index 0 is the nameless default record.
inline constexpr std::uint32_t kFontNameCount = 115;
inline constexpr std::uint32_t kFontTableSize = 124;
extern const IndexedName kFontNames[kFontNameCount];

// Colours 0-8 and 11-70; the table has 73 entries before the named colours.
inline constexpr std::uint32_t kColourNameCount = 69;
inline constexpr std::uint32_t kColourTableSize = 73;
extern const IndexedName kColourNames[kColourNameCount];

inline constexpr std::uint32_t kRouteStyleNameCount = 16;
extern const IndexedName kRouteStyleNames[kRouteStyleNameCount];

// Indices 73-90 of the colour table, in this order.
inline constexpr std::uint32_t kNamedColourCount = 18;
extern const NamedColour kNamedColours[kNamedColourCount];

inline constexpr std::uint32_t kPenStyleCount = 4;
inline constexpr std::int16_t kPenSolid = 0;
inline constexpr std::int16_t kPenDash = 1;
inline constexpr std::int16_t kPenDot = 2;
inline constexpr std::int16_t kPenNone = 5;
extern const PenStyleName kPenStyles[kPenStyleCount];

}  // namespace skin
