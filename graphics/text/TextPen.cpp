// The pen that text is drawn with: colour, target painter and the angle of
// the glyphs, plus the few painter operations the text drawing needs.
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/text/TextDraw.h"

namespace graphics {

namespace {

constexpr std::int32_t kSteps = 22;  // of 8 degrees: 0 to 168

}  // namespace

TextPen TextPen::fromCanvas(Canvas& canvas) {
    TextPen pen;
    // A direct canvas has no painter of its own to draw the glyphs into.
    if (!canvas.isDirect()) pen.painter = &canvas.painter();
    return pen;
}

TextPen& TextPen::defaultPen() {
    static TextPen pen{0, &Painter::current(), 0, 0};
    return pen;
}

void TextPen::setAngle(std::int32_t degrees) {
    flipped = degrees < 0 ? 1 : 0;
    if (degrees < 0) {
        // A label tilted down by a few degrees is drawn level rather than
        // upside down.
        if (degrees >= -4) {
            rotationStep = 0;
            flipped = 0;
            return;
        }
        degrees += 180;
    }
    if (degrees == 180) {
        rotationStep = 0;
        flipped = 1;
        return;
    }
    const auto angle = static_cast<std::uint32_t>(degrees);
    std::uint32_t steps = angle >> 3;
    const bool roundedUp = angle % 8 >= 5;
    if (roundedUp) ++steps;
    if (steps < kSteps) {
        rotationStep = static_cast<std::int32_t>(steps);
        return;
    }
    // Past the last step the glyphs are simply turned over: a half turn
    // more when the angle was rounded up into it, upside down otherwise.
    rotationStep = 0;
    flipped = roundedUp ? (flipped ? 0 : 1) : 1;
}

void TextPen::setClip(const Rect& r) {
    if (painter) painter->setClip(r);
}

Rect TextPen::getClip() const { return painter ? painter->clip : Rect(0, 0, 0, 0); }

void TextPen::drawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Color c) {
    if (painter) painter->drawLineWidth(x0, y0, x1, y1, c, 1);
}

void TextPen::fillRect(const Rect& r, Color c, bool fixed) {
    if (!painter) return;
    if (fixed)
        painter->fillRectFixed(r, c);
    else
        painter->fillRect(r, c);
}

void TextPen::frameRect(const Rect& r, Color c, bool fixed) {
    if (!painter) return;
    if (fixed)
        painter->fillRectFrame(r, 1, c);
    else
        painter->drawFrame(r, c, 0);
}

void fillHighlightBox(TextPen& pen, const Rect& r, Color fill, Color frame, bool fixed) {
    if (fill != 0) pen.fillRect(r, fill, fixed);
    if (frame != 0) pen.frameRect(r, frame, fixed);
}

}  // namespace graphics
