// The horizontal progress display of long operations: a frame, a filled
// segment and a text with an optional percentage.  The free functions are
// shared by every widget that shows progress (a bar of several coloured
// segments calls them too); ProgressBar is the plain widget built on them.
//
// The text functions take an optional text layout so that a caller (or a
// test) can choose the drawer; null draws with the plain single-line one.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "graphics/raster/core/GeometryNames.h"
#include "ui/core/Widget.h"

namespace graphics {
class Canvas;
class TextLayoutBase;
struct ImageSpec;
}  // namespace graphics

namespace ui {

// The skin font of progress texts ("ProgressBarFont").
constexpr std::int32_t kProgressBarFont = 67;

// The bar frame over rect.
void drawProgressFrame(graphics::Canvas& canvas, const graphics::Rect& rect);
// The segment from fraction start to start + length of the frame's inner width, in
// fillImage: stretched when the image stretches horizontally, otherwise whole copies side
// by side.  start is clamped into [0, 1] and length into [0, 1 - start].
void drawProgressFill(graphics::Canvas& canvas, double start, double length, const graphics::Rect& rect,
                      const graphics::ImageSpec& fillImage);
// The text alone, centred in the frame's text area and shortened with "..." to fit.
void drawProgressText(graphics::Canvas& canvas, const os::String& text, const graphics::Rect& rect,
                      graphics::TextLayoutBase* layout = nullptr);
// The text and " N%" at the right of the text area, the text never running under it.
void drawProgressTextPercent(graphics::Canvas& canvas, double fraction, const os::String& text,
                             const graphics::Rect& rect, graphics::TextLayoutBase* layout = nullptr);
// Frame, fill from 0 to fraction, text and percentage; nothing for an empty rect.
void drawProgressBar(graphics::Canvas& canvas, double fraction, const os::String& text,
                     const graphics::Rect& rect, graphics::TextLayoutBase* layout = nullptr);
// The height a bar wants: the frame around the taller of the fill image and the font.
std::int32_t progressBarHeight();

class ProgressBar : public Widget {
public:
    explicit ProgressBar(Widget* parent);

    // Never lower than progressBarHeight().
    void setSize(const Size& size) override;
    void paint(graphics::Canvas& canvas) override;

    // The owner writes these and asks for a redraw.
    os::String text;
    std::int32_t value = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 100;
};

}  // namespace ui
