#include "render/labels/PainterLabelTarget.h"

#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinProvider.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "render/draw/Skin.h"
#include "render/labels/StreetPaths.h"

namespace render {

namespace {

std::int32_t pixelOf(std::int32_t v16) { return v16 >> 16; }

os::Rect pixelBox(const os::Rect& box) {
    return os::Rect(pixelOf(box.x0), pixelOf(box.y0), pixelOf(box.x1), pixelOf(box.y1));
}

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
    if (box.x0 == box.x1 && box.y0 == box.y1) {
        // A point, not a box: the alignment places the text around it
        // (with 0x108 its baseline on the point, unclipped).
        graphics::drawTextShadowedAt(*f, pen, text.c_str(), count, box.x0 >> 16, box.y0 >> 16, flags,
                                     look.colour, transparent(look.shadow) ? 0 : look.shadow, 0, 0);
        return;
    }
    if (transparent(look.shadow))
        graphics::drawTextPlain(*f, pen, text.c_str(), count, pixelBox(box), flags, look.colour);
    else
        graphics::drawTextShadowedInBox(*f, pen, text.c_str(), count, pixelBox(box), flags, look.colour,
                                        look.shadow);
}

void PainterLabelTarget::drawTextAlong(const os::String& text, const LabelTextLook& look,
                                       const os::Point* points, std::int32_t count) {
    graphics::Font* f = fontOf(look.font);
    if (f == nullptr || !ready() || text.isEmpty() || points == nullptr || count < 2) return;
    graphics::TextPen pen;
    pen.painter = painter_;
    pen.colour = look.colour;
    const char16_t* chars = text.c_str();
    // Segment by segment: each takes the glyphs that fit, the last all that
    // are left; the next starts where they ended, off a sharp left turn.
    drawGlyphsAlongPath(points, count, static_cast<std::int32_t>(text.length()),
                        [&](const os::Point& start, const os::Point& end, std::int32_t first,
                            std::int32_t left, bool mayOverrun, os::Point& glyphEnd) {
                            std::int32_t drawn = 0;
                            const os::Point ended =
                                graphics::drawTextAlongLine(*f, pen, chars + first, left, &drawn, start, end,
                                                            look.colour, look.shadow,
                                                            !transparent(look.shadow), mayOverrun);
                            if (drawn > 0) glyphEnd = ended;
                            return drawn;
                        });
}

void PainterLabelTarget::textMetrics(std::int32_t font, std::int32_t& descender, std::int32_t& capHeight) {
    graphics::Font* f = fontOf(font);
    const graphics::FontMetrics* m = f ? f->metrics() : nullptr;
    descender = m ? m->descender : 0;
    capHeight = m ? m->capHeight : 0;
}

void PainterLabelTarget::fillBox(const os::Rect& box, std::uint32_t fill, std::uint32_t frame) {
    if (!ready()) return;
    graphics::TextPen pen;
    pen.painter = painter_;
    const os::Rect r = pixelBox(box);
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
    graphics::Painter::blitTo(image, *painter_, at, false);
}

}  // namespace render
