// The default skin's waypoint icons, one per waypoint type 0 to 222 in the
// skin's numbered images "wp1.png" to "wp223.png" (type + 1), which the map
// draws on each waypoint's point and the waypoint screens list by symbol.
// Most are the symbol's glyph in white on a rounded tile of its group's
// colour (sea, services, food, outdoors, danger, transport, places, air,
// people); the symbols that are a coloured shape (diamonds, squares,
// circles, ovals, rectangles, triangles, blocks, flags, pins) are that shape
// in that colour, the navigation aids buoys of their colours, and the
// lettered and numbered symbols their character, traced from the bold text
// face, on a tile of their colour.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace skin::maker {

class IconFont;

inline constexpr int kWaypointIconCount = 223;
inline constexpr int kWaypointIconSide = 24;

// "wp<type + 1>.png".
std::string waypointIconName(int type);

enum class WaypointIconKind : std::uint8_t {
    Glyph,      // the glyph on a tile of the face colour
    Character,  // the character on a tile of the face colour
    Diamond,
    Square,
    Circle,
    Oval,
    Rectangle,
    Triangle,
    Block,
    Dot,
    Buoy,  // the face colour left, the second colour right
};

struct WaypointIconLook {
    WaypointIconKind kind;
    // The icon font's glyph (Glyph), or the character ("A", "7").
    const char* glyph;
    std::uint32_t face;    // 0xAARRGGBB
    std::uint32_t second;  // a buoy's right half; 0 for one colour
};

// Throws std::out_of_range past the types.
const WaypointIconLook& waypointIconLook(int type);

// The icon as an SVG document on a 24-unit square.
std::string waypointIconSvg(const IconFont& icons, const IconFont& characters, int type);

// The bold text face's capital letters and digits as an icon font whose
// glyphs are named by the character itself; its list is written into folder.
std::unique_ptr<IconFont> openSymbolCharacterFont(const std::string& fontFile, const std::string& folder);

}  // namespace skin::maker
