/*
 * Draws a horizontal progress display in layers and works out how tall it must be. The frame
 * picture, looked up at the size of the target rectangle, supplies the inner area that both the
 * fill and the text are placed in, so one picture decides the whole geometry. Fractions from
 * callers may lie outside 0 to 1 or be NaN; the fill and percentage functions clamp them
 * separately. Without an image cache no frame or fill is drawn, and without the skin font no text.
 * The widget at the end turns its value and range into a fraction and hands it on.
 */
#include "ui/controls/ProgressBar.h"

#include <algorithm>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/TextTypes.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"

namespace ui {

using graphics::ImageSpec;
using graphics::Picture;

namespace {

// Centred both ways; right-aligned and centred vertically.
constexpr std::uint32_t kCentred = 5;
constexpr std::uint32_t kRightCentred = 6;
// Measures on one line whatever the width.
constexpr std::uint32_t kSingleLine = 0x20;

Picture pictureFor(const ImageSpec& image, std::int32_t width, std::int32_t height) {
    // Sizes below 1 are raised to 1, so an empty or inverted rectangle still yields a picture to
    // ask for measurements. Without a cache the picture comes back as constructed.
    Picture picture(std::max(width, 1), std::max(height, 1));
    if (graphics::ImageCache* cache = Toolkit::imageCache()) setPictureImage(*cache, picture, image);
    return picture;
}

graphics::Rect frameInner(const graphics::Rect& rect) {
    const Picture picture = pictureFor(graphics::img::kNpProgressLine, rect.width(), rect.height());
    return Frame::innerRect(picture, rect, 0);
}

// A fraction of a width, rounded half up.
std::int32_t part(std::int32_t width, double fraction) {
    // The cast truncates toward zero, so adding 0.5 rounds half up only for products that are not
    // negative; the fill clamps its fractions first. 195 * 0.25 = 48.75 gives 49.
    return static_cast<std::int32_t>(static_cast<double>(width) * fraction + 0.5);
}

// What the text functions share: the font, the frame's colours and the text area.
struct TextSetup {
    graphics::Font* font = nullptr;
    Picture frame;
    graphics::Rect area{0, 0, 0, 0};
};

// On false the font is null and the frame and area are unset, so callers must stop there. A font
// that is not null implies a skin, which is why the skin is used below without another check.
bool setUpText(const graphics::Rect& rect, TextSetup& out) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    out.font = skin ? skin->font(kProgressBarFont) : nullptr;
    if (!out.font) return false;
    out.frame = pictureFor(graphics::img::kNpProgressLine, rect.width(), rect.height());
    const std::int32_t margin = skin->logPixel();
    out.area = Frame::innerRect(out.frame, rect, 0);
    out.area.x0 += margin;
    out.area.x1 -= margin;
    return true;
}

// Measuring on one line gives the full width of the text, which the fitting and centring sums
// below depend on.
std::int32_t widthOf(graphics::TextLayoutBase& drawer, graphics::Font& font, const os::String& text) {
    graphics::TextSize size;
    drawer.measureString(text, font, size, kSingleLine);
    return size.width;
}

// The text as it fits into room: whole, or its longest prefix that fits with "..." after it.
os::String shortened(graphics::TextLayoutBase& drawer, graphics::Font& font, const os::String& text,
                     std::int32_t room) {
    if (widthOf(drawer, font, text) <= room) return text;
    const os::String dots(u"...");
    // Widths grow with the prefix, so the longest one that fits is found by halving.
    std::uint32_t fits = 0, tooLong = text.length();
    // The prefix of length fits is known to fit with its dots, or is 0; tooLong is known not to.
    // With 8-pixel characters, 40 of them and a room of 164, mid runs 20, 10, 15, 17, 18 and ends
    // with 17, as 20 characters take 160.
    while (tooLong - fits > 1) {
        const std::uint32_t mid = fits + (tooLong - fits) / 2;
        if (widthOf(drawer, font, os::String(text.c_str(), mid) + dots) <= room)
            fits = mid;
        else
            tooLong = mid;
    }
    // When not even one character fits beside the dots, fits is still 0 and the dots are returned
    // alone, even if they are wider than room.
    return os::String(text.c_str(), fits) + dots;
}

// Dereferences the font, so it may run only after setUpText returned true.
void drawLine(graphics::TextLayoutBase& drawer, graphics::Canvas& canvas, const TextSetup& setup,
              const graphics::Rect& rect, const os::String& text, std::uint32_t flags) {
    if (text.length() == 0) return;
    drawer.drawOnCanvas(canvas, rect, *setup.font, setup.frame.colours[0], setup.frame.colours[2],
                        setup.frame.colours[1], graphics::TextRange(text), flags);
}

}  // namespace

void drawProgressFrame(graphics::Canvas& canvas, const graphics::Rect& rect) {
    if (graphics::ImageCache* cache = Toolkit::imageCache())
        Frame::drawBox(*cache, canvas, rect, graphics::img::kNpProgressLine);
}

void drawProgressFill(graphics::Canvas& canvas, double start, double length, const graphics::Rect& rect,
                      const ImageSpec& fillImage) {
    graphics::ImageCache* cache = Toolkit::imageCache();
    if (!cache) return;
    // Written so that NaN ends up as 0 too.
    start = start > 0.0 ? std::min(start, 1.0) : 0.0;
    // Relies on start being clamped already: the length is cut to what remains to the right of it,
    // so 0.5 and 0.7 become 0.5 and 0.5.
    length = length > 0.0 ? std::min(length, 1.0 - start) : 0.0;

    graphics::Rect segment = frameInner(rect);
    const std::int32_t width = segment.width();
    segment.x0 += part(width, start);
    segment.x1 = segment.x0 + part(width, length);
    // A fraction of 0, or one too small to round up to a pixel, ends here.
    if (segment.isEmpty()) return;

    const Picture fill = pictureFor(fillImage, segment.width(), segment.height());
    if (fill.stretch & 1) {
        Frame::drawBox(*cache, canvas, segment, fillImage);
        return;
    }
    const std::int32_t tile = fill.naturalWidth;
    // The loop below advances by tile, so a width of 0 would never end it.
    if (tile <= 0) return;
    // Only the height is fitted to the segment; the width stays the natural one, so the copies lie
    // exactly tile pixels apart.
    ImageSpec scaled =
        ImageSpec::scaledImage(graphics::Point{tile, segment.height()}, fillImage, -1.0f, -1.0f);
    scaled.effect = fillImage.effect;
    const os::RefPtr<graphics::SharedImage> image = cache->get(scaled, 1);
    if (!image) return;
    // Only whole copies: a cut one would look like a different picture.
    for (std::int32_t x = segment.x0; x + tile <= segment.x1; x += tile)
        canvas.drawImage(*image, graphics::Point{x, segment.y0}, 255, 1);
}

void drawProgressText(graphics::Canvas& canvas, const os::String& text, const graphics::Rect& rect,
                      graphics::TextLayoutBase* layout) {
    TextSetup setup;
    if (text.length() == 0 || !setUpText(rect, setup)) return;
    graphics::TextLayoutBase plain;
    graphics::TextLayoutBase& drawer = layout ? *layout : plain;
    drawLine(drawer, canvas, setup, setup.area, shortened(drawer, *setup.font, text, setup.area.width()),
             kCentred);
}

void drawProgressTextPercent(graphics::Canvas& canvas, double fraction, const os::String& text,
                             const graphics::Rect& rect, graphics::TextLayoutBase* layout) {
    TextSetup setup;
    if (!setUpText(rect, setup)) return;
    graphics::TextLayoutBase plain;
    graphics::TextLayoutBase& drawer = layout ? *layout : plain;

    // A value below the minimum or past the maximum must not print a wrapped-around number.
    const double shown = fraction > 0.0 ? std::min(fraction, 1.0) : 0.0;
    // The cast truncates, so 0.999 shows 99% and 100% appears only at a full fraction. The leading
    // space is measured with the number and keeps a gap to the text.
    const os::String percent = os::String::format(u" %u%%", static_cast<std::uint32_t>(shown * 100.0));
    const std::int32_t percentWidth = widthOf(drawer, *setup.font, percent);
    const std::int32_t areaWidth = setup.area.width();

    if (text.length() != 0) {
        const std::int32_t textWidth = widthOf(drawer, *setup.font, text);
        graphics::Rect textArea = setup.area;
        os::String drawn = text;
        // Centred text ends at (area + text) / 2, which stays clear of the percentage while text +
        // 2 * percent <= area. With an area of 196 and a percentage of 32, a text of 24 is centred
        // in the whole area, 160 is centred in the 164 beside the percentage, and 320 is shortened
        // to those 164 first.
        if (areaWidth < textWidth + percentWidth) {
            drawn = shortened(drawer, *setup.font, text, areaWidth - percentWidth);
            textArea.x1 -= percentWidth;
        } else if (textWidth + 2 * percentWidth > areaWidth) {
            // Centred in the whole area it would reach under the percentage.
            textArea.x1 -= percentWidth;
        }
        drawLine(drawer, canvas, setup, textArea, drawn, kCentred);
    }
    // Uses the full area, not the narrowed textArea, so the number keeps its place at the right
    // edge whatever the text does.
    drawLine(drawer, canvas, setup, setup.area, percent, kRightCentred);
}

void drawProgressBar(graphics::Canvas& canvas, double fraction, const os::String& text,
                     const graphics::Rect& rect, graphics::TextLayoutBase* layout) {
    if (rect.isEmpty()) return;
    // Later calls paint over earlier ones: the fill lies on the frame and the text on both.
    drawProgressFrame(canvas, rect);
    drawProgressFill(canvas, 0.0, fraction, rect, graphics::img::kNpProgressLoad);
    drawProgressTextPercent(canvas, fraction, text, rect, layout);
}

std::int32_t progressBarHeight() {
    std::int32_t height = pictureFor(graphics::img::kNpProgressLoad, 1, 1).naturalHeight;
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (graphics::Font* font = skin ? skin->font(kProgressBarFont) : nullptr)
        height = std::max(height, font->lineHeight());
    const Picture frame = pictureFor(graphics::img::kNpProgressLine, 1, 1);
    // Only the height is wanted, so the width goes in as 0. A fill 6 tall, a font line of 12 and a
    // frame adding 2 above and below give 16.
    return Frame::outerSize(frame, graphics::Point{0, height}, 0).y;
}

ProgressBar::ProgressBar(Widget* parent) : Widget(parent, kFillWidth) {}

void ProgressBar::setSize(const Size& size) {
    Widget::setSize(Size{size.width, std::max(size.height, progressBarHeight())});
}

void ProgressBar::paint(graphics::Canvas& canvas) {
    // An empty range has nothing to show rather than a division by zero.
    const double range = static_cast<double>(maximum) - static_cast<double>(minimum);
    // The operands are doubles before they are subtracted, so a range wider than int32 does not
    // overflow. 15 in 10..20 gives 0.5; values outside the range pass through and are clamped
    // while drawing.
    const double fraction = range != 0.0 ? (static_cast<double>(value) - minimum) / range : 0.0;
    drawProgressBar(canvas, fraction, text, bounds());
}

}  // namespace ui
