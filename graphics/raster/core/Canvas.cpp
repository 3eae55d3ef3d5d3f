/*
 * Forwards drawing calls to a painter that the canvas points to but does not own. While no painter
 * is attached, the painter-backed calls do nothing and the size and clip queries return zeros.
 * Images take the other route: their drawable is handed this canvas and does the drawing itself.
 */
#include "graphics/raster/core/Canvas.h"

#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

Canvas::~Canvas() = default;

bool Canvas::isDirect() const { return false; }

// The painter's address is taken once, on the first call. If Painter::current() later yields
// another painter, this canvas stays on the first one until attach changes it.
Canvas& Canvas::defaultCanvas() {
    // Built after the default bitmap, so it is destroyed (and detached)
    // before it.
    static PainterCanvas canvas(&Painter::current());
    return canvas;
}

PainterCanvas::~PainterCanvas() { detach(); }

// Only the pointer is replaced, so the painter must outlive its use here or be detached first.
// Passing null has the same effect as detach.
Canvas& PainterCanvas::attach(Painter* painter) {
    painter_ = painter;
    return *this;
}

void PainterCanvas::detach() { painter_ = nullptr; }

std::int32_t PainterCanvas::width() const { return painter_ ? painter_->width() : 0; }

std::int32_t PainterCanvas::height() const { return painter_ ? painter_->height() : 0; }

Point PainterCanvas::getSize() const {
    if (!painter_) return Point{0, 0};
    return Point{painter_->width(), painter_->height()};
}

Rect PainterCanvas::getBounds() const {
    if (!painter_) return Rect(0, 0, 0, 0);
    return Rect(0, 0, painter_->width(), painter_->height());
}

void PainterCanvas::drawFrame(const Rect& r, Color c, std::int32_t thickness) {
    if (painter_) painter_->drawFrame(r, c, thickness);
}

void PainterCanvas::fillRect(const Rect& r, Color c) {
    if (painter_) painter_->fillRect(r, c);
}

void PainterCanvas::fillRectBordered(const Rect& r, Color fill, Color border) {
    if (painter_) painter_->fillRectOutlined(r.x0, r.y0, r.x1, r.y1, fill, border);
}

void PainterCanvas::fillRectArgb(const Rect& r, Color c) {
    if (painter_) painter_->fillRectArgb(r, c);
}

void PainterCanvas::drawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Color c,
                             std::int32_t width) {
    if (painter_) painter_->drawLineWidth(x0, y0, x1, y1, c, width);
}

void PainterCanvas::fillGradient(const Rect& r, Color top, Color bottom) {
    // No noise and the plain ramp over the whole height.
    if (painter_) painter_->fillGradientVertical(r, top, bottom, 0, 0, -1);
}

void PainterCanvas::darkenRect(const Rect& r) {
    if (painter_) painter_->darkenRect(r);
}

// The run functions take a colour already in the painter's pixel format, hence the conversion
// here; fillRect and drawLine pass the Color on unconverted.
void PainterCanvas::drawVLine(std::int32_t yFrom, std::int32_t yTo, std::int32_t x, Color c) {
    if (painter_) painter_->drawVRun(yFrom, yTo, x, painter_->nativeColor(c));
}

void PainterCanvas::drawHLine(std::int32_t xFrom, std::int32_t xTo, std::int32_t y, Color c) {
    if (painter_) painter_->drawHRun(xFrom, xTo, y, painter_->nativeColor(c));
}

void PainterCanvas::setAntialias(std::uint8_t a, std::uint8_t b) {
    if (painter_) painter_->setAntialias(a, b);
}

void PainterCanvas::getAntialias(std::uint8_t& a, std::uint8_t& b) const {
    if (painter_) {
        painter_->getAntialias(a, b);
    } else {
        a = 0;
        b = 0;
    }
}

// With no painter the other painter keeps its settings. Going through this class's getAntialias
// instead would overwrite them with zeros.
void PainterCanvas::copyAntialiasTo(Painter& other) const {
    if (!painter_) return;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    painter_->getAntialias(a, b);
    other.setAntialias(a, b);
}

// Falls back to the current painter, so drawing through this reference still has a target on a
// detached canvas, where fillRect would do nothing.
Painter& PainterCanvas::painter() const { return painter_ ? *painter_ : Painter::current(); }

// An image without a drawable is skipped. painter_ is not tested, so the drawable is called even
// on a detached canvas.
void PainterCanvas::drawImageRegion(Image& image, const Rect& dest, const Point& source, std::uint8_t opacity,
                                    std::uint8_t perPixelAlpha) {
    if (ImageDrawable* d = image.drawable()) d->drawRegion(*this, dest, source, opacity, perPixelAlpha);
}

void PainterCanvas::drawImage(Image& image, const Point& at, std::uint8_t opacity,
                              std::uint8_t perPixelAlpha) {
    if (ImageDrawable* d = image.drawable()) d->draw(*this, at, opacity, perPixelAlpha);
}

void PainterCanvas::drawImageAt(Image& image, const Point& fixedPosition) {
    if (ImageDrawable* d = image.drawable()) d->drawAt(*this, fixedPosition);
}

void PainterCanvas::noOp() {}

void PainterCanvas::setClip(const Rect& r) {
    if (painter_) painter_->setClip(r);
}

// Returns a copy, so changing it leaves the painter's clip alone until it goes back through
// setClip.
Rect PainterCanvas::getClip() const {
    if (!painter_) return Rect(0, 0, 0, 0);
    return painter_->clip;
}

void PainterCanvas::resetClip() {
    if (painter_) painter_->resetClip();
}

}  // namespace graphics
