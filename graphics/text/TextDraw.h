// Drawing runs of glyphs: the pen, single glyphs, runs in a box or at an
// anchor, along a line, with outlines and shadows, and the layout-only forms
// that give each character's position.
#pragma once

#include <cstdint>

#include "graphics/text/TextTypes.h"

namespace graphics {
class Canvas;
class Font;
class Painter;
struct Glyph;
struct GlyphBitmap;

// Plain drawing state that the functions below take by reference. It holds the painter as a bare
// pointer and never frees it, so the painter must outlive the pen's use. Code that fills a pen as
// {0, &painter, 0, 0} depends on the order of these fields.
struct TextPen {
    Color colour = 0;
    Painter* painter = nullptr;     // null: draws nothing
    std::int32_t rotationStep = 0;  // 0..21
    std::uint8_t flipped = 0;
    static TextPen fromCanvas(Canvas& canvas);
    // Hands out a reference: `TextPen& pen` works on the object itself, while `TextPen pen` takes
    // a private copy.
    static TextPen& defaultPen();  // over Painter::current(), colour 0
    // Angles count anticlockwise as seen on screen: 45 suits a line rising to the right, -90 one
    // going straight down.
    void setAngle(std::int32_t degrees);
    void setClip(const Rect& r);
    Rect getClip() const;
    void drawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Color c);
    // One pixel is 256 in a fixed rectangle, but 65536 in the fixed positions that drawGlyph
    // takes, so the two need a shift between them.
    void fillRect(const Rect& r, Color c, bool fixed = false);  // fixed: r in 24.8
    void frameRect(const Rect& r, Color c, bool fixed = false);
};

void fillHighlightBox(TextPen& pen, const Rect& r, Color fill, Color frame, bool fixed = false);
void blitGlyphBitmap(const GlyphBitmap& bitmap, Painter& painter, const Point& position, Color c,
                     bool flipped, bool fixed);
void drawGlyph(TextPen& pen, Glyph& glyph, const Point& position, bool outlinePass, bool fixed);
// The origin is the pen's start on the baseline; a right-to-left run grows leftwards from it. A
// count of -1 reads up to the terminator. Non-null positions switch the call to layout, and then
// nothing is drawn, not even outlines or lines. A scale of 0x10000 is full size.
void drawGlyphRun(Font& font, TextPen& pen, const char16_t* contextStart, const char16_t* text,
                  std::int32_t count, const Point& origin, Color textColour, Color outlineColour,
                  bool outlined, CharBox* positions, std::int32_t extraWidth, std::int32_t scale, bool fixed,
                  const StyleRun* colourRuns, std::int32_t runCount, bool underline, bool strikeThrough);
// The caller provides at least count records. With a count above zero they are set to -1 first, so
// a record still at -1 was not laid out.
void layoutGlyphs(Font& font, const char16_t* contextStart, const char16_t* text, std::int32_t count,
                  CharBox* positions);
// Narrows the painter's clip while it draws and puts it back afterwards. Text wider than the box
// starts at its leading edge whatever the alignment, unless kTextNoClip is set.
void drawTextInBox(Font& font, TextPen& pen, const char16_t* text, std::int32_t count, const Rect& box,
                   std::uint32_t flags, Color textColour, Color outlineColour, bool outlined,
                   CharBox* positions, std::int32_t scale, const StyleRun* colourRuns, std::int32_t runCount);
void layoutGlyphsInBox(Font& font, const Rect& box, std::uint32_t flags, const char16_t* text,
                       std::int32_t count, CharBox* positions);
// Points in 16.16.  Returns the end point ({-1, -1} for nothing to draw).
Point drawTextAlongLine(Font& font, TextPen& pen, const char16_t* text, std::int32_t count,
                        std::int32_t* drawnCount, const Point& start, const Point& end, Color textColour,
                        Color outlineColour, bool outlined, bool overflowAllowed);

void drawTextPlain(Font& font, TextPen& pen, const char16_t* text, std::int32_t count, const Rect& box,
                   std::uint32_t flags, Color colour, const StyleRun* colourRuns = nullptr,
                   std::int32_t runCount = 0);
void drawTextPlainConverted(Font& font, Canvas& canvas, const char16_t* text, std::int32_t count,
                            const Rect& box, std::uint32_t flags, Color colour,
                            const StyleRun* colourRuns = nullptr, std::int32_t runCount = 0);
void drawTextOutlined(Font& font, TextPen& pen, const char16_t* text, std::int32_t count, const Rect& box,
                      std::uint32_t flags, Color colour, Color outlineColour,
                      const StyleRun* colourRuns = nullptr, std::int32_t runCount = 0);
// The point is the run's start on the baseline, with no anchor flags applied.
void drawTextOutlinedAt(Font& font, TextPen& pen, const char16_t* text, std::int32_t count,
                        const Point& point, Color colour, Color outlineColour, bool fixed);
// Without flags the point is the top left corner of the text. With fixed, x and y are both 16.16.
void drawTextAt(Font& font, TextPen& pen, const char16_t* text, std::int32_t count, std::int32_t x,
                std::int32_t y, std::uint32_t flags, Color colour, Color outlineColour, bool outlined,
                bool fixed);
void drawTextAtConverted(Font& font, Canvas& canvas, const char16_t* text, std::int32_t count, std::int32_t x,
                         std::int32_t y, std::uint32_t flags, Color colour, Color outlineColour,
                         bool outlined, bool fixed);
// The shadow is a copy moved right and down by a seventh of the capital height; colour runs apply
// to the text but not to the shadow.
void drawTextShadowedInBox(Font& font, TextPen& pen, const char16_t* text, std::int32_t count,
                           const Rect& box, std::uint32_t flags, Color colour, Color shadowColour,
                           const StyleRun* colourRuns = nullptr, std::int32_t runCount = 0);
// An offset of zero or less falls back to a seventh of the capital height. The angle tells where
// the light is, so the shadow falls on the opposite side.
void drawTextShadowedAt(Font& font, TextPen& pen, const char16_t* text, std::int32_t count, std::int32_t x,
                        std::int32_t y, std::uint32_t flags, Color colour, Color shadowColour,
                        std::int32_t shadowAngle, std::int32_t shadowOffset);
void drawTextShadowedAtConverted(Font& font, Canvas& canvas, const char16_t* text, std::int32_t count,
                                 std::int32_t x, std::int32_t y, std::uint32_t flags, Color colour,
                                 Color shadowColour, std::int32_t shadowAngle, std::int32_t shadowOffset);
// A colour of 0 means absent: a shadow colour wins over an outline colour, and with neither the
// text is plain.
void drawTextWithColours(Font& font, TextPen& pen, const char16_t* text, std::int32_t count, const Rect& box,
                         std::uint32_t flags, Color colour, Color shadowColour, Color outlineColour,
                         const StyleRun* colourRuns = nullptr, std::int32_t runCount = 0);
void drawTextWithColoursConverted(Font& font, Canvas& canvas, const char16_t* text, std::int32_t count,
                                  const Rect& box, std::uint32_t flags, Color colour, Color shadowColour,
                                  Color outlineColour, const StyleRun* colourRuns = nullptr,
                                  std::int32_t runCount = 0);
// Takes the pen before the font, unlike its neighbours, and puts the baseline at y.
void drawTextAtPoint(TextPen& pen, Font& font, const char16_t* text, std::int32_t count, std::int32_t x,
                     std::int32_t y, Color textColour, Color shadowColour, Color outlineColour);

}  // namespace graphics
