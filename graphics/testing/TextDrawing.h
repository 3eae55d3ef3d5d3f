// Small helpers that the text tests share: a white page to draw on, a pen
// over it, a range over a test string, style runs by font or colour, and the
// comparison of a drawing with its reference.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextTypes.h"

namespace graphics {

class Font;

namespace testing {

inline constexpr Color kPageWhite = 0xFFFFFFFF;

// A w x h Argb32 painter filled with white.
Painter white(std::int32_t w = 160, std::int32_t h = 60);

// An upright pen of colour 0 drawing on painter.
TextPen penOn(Painter& painter);

TextRange rangeOf(const std::u16string& text);

// A run whose value is the font to draw [start, end) in.
StyleRun fontRun(Font& font, std::uint16_t start, std::uint16_t end);
// A run whose value is the colour of [start, end).
StyleRun colourRun(Color colour, std::uint16_t start, std::uint16_t end);
// The record of a font of that size, weight, smoothing and outline.
FontDescriptor fontOf(std::uint32_t size, std::uint8_t bold = 0, std::uint8_t antialias = 1,
                      std::uint32_t outline = 1);

// Both white pages hold the same pixels and the reference drew something;
// the drawing is saved for a look under name, spaces and commas as dashes.
void expectSameDrawing(const Painter& drawn, const Painter& reference, const std::string& name);

}  // namespace testing

}  // namespace graphics
