/*
 * Carries label drawing requests, whose boxes come in 16.16 tile or screen units, over to painter
 * calls in whole pixels, with fonts and icons looked up in the skin. Measuring and icon lookup
 * need only a skin; without one they yield a zero size, a zero height or an empty reference.
 * Drawing also needs a valid painter and otherwise quietly does nothing, so callers may issue the
 * same calls either way. setFrame swaps both borrowed pointers, and later calls work on the new
 * pair.
 */
#include "render/labels/PainterLabelTarget.h"

#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinProvider.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "render/draw/Skin.h"

namespace render {

namespace {

// The shift rounds down, below zero too: 1.5 becomes 1 and -0.5 becomes -1, so pixels keep an even
// grid across the origin.
std::int32_t pixelOf(std::int32_t v16) { return v16 >> 16; }

// Each edge is rounded down by itself, so the pixel width can differ from the fixed-point one:
// 0.25 to 0.75 becomes an empty box.
os::Rect pixelBox(const os::Rect& box) {
    return os::Rect(pixelOf(box.x0), pixelOf(box.y0), pixelOf(box.x1), pixelOf(box.y1));
}

// Looks at the alpha byte alone: 0x00FFFFFF counts as transparent, 0x01000000 does not.
bool transparent(std::uint32_t colour) { return (colour >> 24) == 0; }

}  // namespace

PainterLabelTarget::PainterLabelTarget(graphics::Painter* painter, Skin* skin)
    : painter_(painter), skin_(skin) {}

void PainterLabelTarget::setFrame(graphics::Painter* painter, Skin* skin) {
    painter_ = painter;
    skin_ = skin;
}

bool PainterLabelTarget::ready() const {
    return painter_ != nullptr && skin_ != nullptr && painter_->isValid();
}

graphics::Font* PainterLabelTarget::fontOf(std::int32_t font) {
    // An empty font list has no entry to clamp to, hence the count test first.
    if (skin_ == nullptr || skin_->fontCount() == 0) return nullptr;
    return skin_->fontClamped(font < 0 ? 0 : font);
}

os::Point PainterLabelTarget::measureText(const os::String& text, std::int32_t font) {
    graphics::Font* f = text.isEmpty() ? nullptr : fontOf(font);
    if (f == nullptr) return os::Point{0, 0};
    const graphics::TextSize size = f->measureRun(text.c_str(), static_cast<std::int32_t>(text.length()));
    return os::Point{size.width, size.height};
}

std::int32_t PainterLabelTarget::lineHeight(std::int32_t font) {
    graphics::Font* f = fontOf(font);
    return f ? f->lineHeight() : 0;
}

void PainterLabelTarget::drawText(const os::String& text, const LabelTextLook& look, const os::Rect& box,
                                  std::int32_t alignment) {
    graphics::Font* f = fontOf(look.font);
    if (f == nullptr || !ready() || text.isEmpty()) return;
    graphics::TextPen pen;
    pen.painter = painter_;
    pen.colour = look.colour;
    const auto count = static_cast<std::int32_t>(text.length());
    const auto flags = static_cast<std::uint32_t>(alignment);
    if (transparent(look.shadow))
        graphics::drawTextPlain(*f, pen, text.c_str(), count, pixelBox(box), flags, look.colour);
    else
        graphics::drawTextShadowedInBox(*f, pen, text.c_str(), count, pixelBox(box), flags, look.colour,
                                        look.shadow);
}

void PainterLabelTarget::drawTextAlong(const os::String& text, const LabelTextLook& look,
                                       const os::Point* points, std::int32_t count) {
    graphics::Font* f = fontOf(look.font);
    // A single point makes no segment to write along.
    if (f == nullptr || !ready() || text.isEmpty() || points == nullptr || count < 2) return;
    graphics::TextPen pen;
    pen.painter = painter_;
    pen.colour = look.colour;
    const char16_t* rest = text.c_str();
    auto left = static_cast<std::int32_t>(text.length());
    // Glyph by glyph along each segment; what a segment cannot take goes
    // on to the next one.
    for (std::int32_t i = 0; i + 1 < count && left > 0; ++i) {
        // Starts at zero so that a segment taking no glyph leaves rest and left as they are for
        // the next one.
        std::int32_t drawn = 0;
        // With three points the segments are 0 and 1, and i = 1 is the last.
        const bool last = i + 2 == count;
        graphics::drawTextAlongLine(*f, pen, rest, left, &drawn, points[i], points[i + 1], look.colour,
                                    look.shadow, !transparent(look.shadow), last);
        if (drawn <= 0) continue;
        rest += drawn;
        left -= drawn;
    }
}

void PainterLabelTarget::fillBox(const os::Rect& box, std::uint32_t fill, std::uint32_t frame) {
    if (!ready()) return;
    graphics::TextPen pen;
    pen.painter = painter_;
    const os::Rect r = pixelBox(box);
    // The frame goes on after the fill, which would otherwise cover it.
    pen.fillRect(r, fill);
    pen.frameRect(r, frame);
}

os::RefPtr<graphics::Bitmap> PainterLabelTarget::iconImage(const graphics::IconDescription& icon) {
    if (skin_ == nullptr) return {};
    graphics::Rect content{0, 0, 0, 0};
    return skin_->provider().iconBitmap(icon, content);
}

void PainterLabelTarget::drawImage(const graphics::Bitmap& image, const os::Point& at) {
    if (!ready()) return;
    // Unlike the boxes, the position is handed on without the 16.16 shift.
    graphics::Painter::blitTo(image, *painter_, at, false);
}

}  // namespace render
