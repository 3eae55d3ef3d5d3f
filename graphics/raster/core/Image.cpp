/*
 * Draws an image by blitting its bitmap onto the painter behind a canvas. An image builds its
 * drawable on first request and deletes it in its own destructor. The drawable holds a plain
 * reference back to the image and asks for the bitmap anew at every draw, so it follows a change
 * of bitmap but must not outlive the image. An off-screen target falls back to the shared default
 * bitmap, while a counted image may have no bitmap and then draws nothing.
 */
#include "graphics/raster/core/Image.h"

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

Image::~Image() = default;

SharedImage::~SharedImage() = default;

ImageDrawable::~ImageDrawable() = default;

// --- BitmapDrawable ---------------------------------------------------------

BitmapDrawable::BitmapDrawable(RenderTarget& owner) : owner_(owner) {}

// The cast holds because the public constructor takes a RenderTarget; a subclass built over
// another kind of Image must override this. The result here is never null, so the null checks in
// the draw methods serve such overrides.
Painter* BitmapDrawable::bitmap() const { return &static_cast<RenderTarget&>(owner_).painter(); }

std::int32_t BitmapDrawable::drawRegion(Canvas& canvas, const Rect& dest, const Point& source,
                                        std::uint8_t opacity, std::uint8_t perPixelAlpha) {
    const Painter* b = bitmap();
    if (!b) return 0;
    return Painter::blitAlpha(*b, canvas.painter(), dest, source, opacity, perPixelAlpha != 0);
}

std::int32_t BitmapDrawable::draw(Canvas& canvas, const Point& at, std::uint8_t opacity,
                                  std::uint8_t perPixelAlpha) {
    const Painter* b = bitmap();
    if (!b) return 0;
    return Painter::blit(*b, canvas.painter(), at, opacity, perPixelAlpha != 0);
}

std::int32_t BitmapDrawable::drawAt(Canvas& canvas, const Point& fixedPosition) {
    const Painter* b = bitmap();
    if (!b) return 0;
    return Painter::blitTo(*b, canvas.painter(), fixedPosition, false) ? 1 : 0;
}

// --- RenderTarget -----------------------------------------------------------

RenderTarget::~RenderTarget() {
    delete own_;
    delete drawable_;
}

Painter& RenderTarget::painter() const {
    if (own_) return *own_;
    return Painter::current();
}

Painter& RenderTarget::ensureSize(const Point& size, bool clear) {
    // An empty target always gets a bitmap of its own, even at the default
    // bitmap's 1 x 1: the default bitmap is shared by every detached canvas
    // and empty target and must not become one target's pixels.
    if (!own_ || own_->width() != size.x || own_->height() != size.y) {
        // Built before the old bitmap is deleted, so a throwing allocation leaves own_ intact. A
        // size change, say 3 x 2 to 5 x 4, invalidates every reference returned earlier.
        Bitmap* fresh = new Bitmap(size);
        delete own_;
        own_ = fresh;
    }
    if (clear) own_->fillRect(Rect(0, 0, own_->width(), own_->height()), 0);
    return *own_;
}

void RenderTarget::release() {
    delete own_;
    // painter() and isEmpty() go by this pointer, and the destructor deletes it again.
    own_ = nullptr;
}

Point RenderTarget::size() const {
    const Painter& p = painter();
    return Point{p.width(), p.height()};
}

ImageDrawable* RenderTarget::drawable() {
    if (!drawable_) drawable_ = new BitmapDrawable(*this);
    return drawable_;
}

// --- BitmapImage ------------------------------------------------------------

class BitmapImage::Drawable : public BitmapDrawable {
public:
    explicit Drawable(BitmapImage& owner) : BitmapDrawable(owner) {}

    Painter* bitmap() const override { return static_cast<BitmapImage&>(owner_).bitmap(); }
    virtual std::int32_t query(std::int32_t /*argument*/, SharedImage& /*image*/) { return 0; }
};

BitmapImage::BitmapImage(os::RefPtr<Bitmap>& bitmap) {
    // The image takes its share before the caller's is dropped, so the count cannot reach zero in
    // between.
    bitmap_.copy(bitmap.get());
    bitmap.release();
}

BitmapImage::~BitmapImage() {
    delete drawable_;
    bitmap_.release();
}

Point BitmapImage::size() const {
    if (!bitmap_) return Point{0, 0};
    return Point{bitmap_->width(), bitmap_->height()};
}

ImageDrawable* BitmapImage::drawable() {
    if (!drawable_) drawable_ = new Drawable(*this);
    return drawable_;
}

std::int32_t BitmapImage::drawableQuery(std::int32_t argument) {
    // A query does not create the drawable; before the first drawable() call the answer is simply
    // 0.
    return drawable_ ? drawable_->query(argument, *this) : 0;
}

}  // namespace graphics
