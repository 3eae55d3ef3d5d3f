// The drawing style of one line object as the road drawing, the skin's road
// rows and the skin's styled lines hand it to the polyline drawers: a thin,
// dashed, filled or textured band with its outline, caps, one-way arrow
// colours and height offset.  A plain record, copied freely.
#pragma once

#include <cstdint>

#include "graphics/raster/core/PixelFormat.h"

namespace graphics {
class Painter;
}

namespace render {

struct PolylineStyle {
    // Values of width and outlineWidth besides pixel widths.
    static constexpr std::int32_t kThin = 1;
    static constexpr std::int32_t kDashed = -1;

    // Cap codes (startCap, endCap).  Any other value leaves a flat end;
    // textured bands know only round and square (anything not round).
    static constexpr std::uint8_t kCapExtendedButt = 0;
    static constexpr std::uint8_t kCapWrapped = 1;
    static constexpr std::uint8_t kCapArrowHead = 2;
    static constexpr std::uint8_t kCapRound = 3;

    // Band width in pixels; kThin a one-pixel line, kDashed a dashed line.
    std::int32_t width = kThin;
    // Colours are ARGB words (alpha in the top byte), as the painter takes
    // them.
    graphics::Color color = 0;
    // Greater than 0 enables the outline pass; kDashed a dashed outline in
    // the road drawing's flat lines.
    std::int32_t outlineWidth = 0;
    graphics::Color outlineColor = 0;
    // The painter's line pattern and its colour (0: none); only the road
    // drawing's flat lines read them.
    std::int32_t stipple = 0;
    graphics::Color stippleColor = 0;
    // Added to the height of every point that has one.
    std::int32_t heightOffset = 0;
    // One-way arrows and chevron strips; alpha 0 means none.
    graphics::Color arrowColor = 0;
    graphics::Color arrowOutlineColor = 0;
    // Null: a filled band; else the image laid along a textured band (the
    // skin owns it).
    const graphics::Painter* texture = nullptr;
    std::uint8_t startCap = kCapRound;
    std::uint8_t endCap = kCapRound;
    // Non-zero: the band lies on one side of the centre line.
    std::uint8_t oneSided = 0;
};

}  // namespace render
