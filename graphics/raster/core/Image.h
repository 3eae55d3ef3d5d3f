// Pictures that a Canvas can draw.  An Image reports its size and hands out
// a drawable that puts it on a canvas.  Two kinds are here: RenderTarget, an
// off-screen bitmap that its owner draws into once and shows many times, and
// BitmapImage, the counted image that the image cache hands out for decoded
// pictures.  Both draw by blitting their bitmap onto the canvas's painter.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"
#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

class Canvas;
class Painter;
class Bitmap;
class ImageDrawable;

class Image {
public:
    virtual ~Image();
    // {width, height}.
    virtual Point size() const = 0;
    // Made on first request and owned by the image.
    virtual ImageDrawable* drawable() = 0;

    std::uint8_t flag = 0;

protected:
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
};

// An image shared through os::RefPtr: the creator holds the first reference.
class SharedImage : public Image, public os::RefObject {
public:
    ~SharedImage() override;
    virtual std::int32_t drawableQuery(std::int32_t argument) = 0;
};

// Puts an image on a canvas, into Canvas::painter (the default bitmap while
// the canvas is detached).  Results are those of the blits; 0 when there is
// nothing to draw.
class ImageDrawable {
public:
    virtual ~ImageDrawable();
    // The bitmap from the source point into the destination rectangle, with
    // a constant opacity and, when perPixelAlpha is set, the bitmap's alpha.
    virtual std::int32_t drawRegion(Canvas& canvas, const Rect& dest, const Point& source,
                                    std::uint8_t opacity, std::uint8_t perPixelAlpha) = 0;
    // The whole bitmap with its top-left corner at the point.
    virtual std::int32_t draw(Canvas& canvas, const Point& at, std::uint8_t opacity,
                              std::uint8_t perPixelAlpha) = 0;
    // The whole bitmap at a 24.8 position, spread bilinearly and composited
    // as premultiplied colour; only Argb32 bitmaps are drawn this way.
    virtual std::int32_t drawAt(Canvas& canvas, const Point& fixedPosition) = 0;

protected:
    ImageDrawable() = default;
    ImageDrawable(const ImageDrawable&) = delete;
    ImageDrawable& operator=(const ImageDrawable&) = delete;
};

class RenderTarget;

// The drawable of both image kinds: it blits its owner's bitmap.
class BitmapDrawable : public ImageDrawable {
public:
    explicit BitmapDrawable(RenderTarget& owner);

    std::int32_t drawRegion(Canvas& canvas, const Rect& dest, const Point& source, std::uint8_t opacity,
                            std::uint8_t perPixelAlpha) override;
    std::int32_t draw(Canvas& canvas, const Point& at, std::uint8_t opacity,
                      std::uint8_t perPixelAlpha) override;
    std::int32_t drawAt(Canvas& canvas, const Point& fixedPosition) override;
    // The owner's bitmap; null when it has none.
    virtual Painter* bitmap() const;

protected:
    explicit BitmapDrawable(Image& owner) : owner_(owner) {}

    Image& owner_;
};

// An off-screen buffer owned alone (no count).  Without a bitmap of its own
// it stands on the default bitmap (Painter::current), which is never freed
// nor drawn into by the target.
class RenderTarget : public Image {
public:
    RenderTarget() = default;
    ~RenderTarget() override;

    // A bitmap of the size (Argb32), replaced only when the size changes;
    // with clear, filled with 0 also when it was kept.
    Painter& ensureSize(const Point& size, bool clear);
    // Back to the default bitmap.
    void release();
    bool isEmpty() const { return own_ == nullptr; }
    // The bitmap drawn into and shown: its own or the default one.
    Painter& painter() const;

    Point size() const override;
    ImageDrawable* drawable() override;

private:
    BitmapDrawable* drawable_ = nullptr;
    Bitmap* own_ = nullptr;
};

// A counted image over a counted bitmap (or none).
class BitmapImage : public SharedImage {
public:
    // Takes over the caller's reference: bitmap is left empty.
    explicit BitmapImage(os::RefPtr<Bitmap>& bitmap);
    ~BitmapImage() override;

    // {0, 0} without a bitmap.
    Point size() const override;
    ImageDrawable* drawable() override;
    // 0: bitmap images answer no query.
    std::int32_t drawableQuery(std::int32_t argument) override;

    Bitmap* bitmap() const { return bitmap_.get(); }

private:
    os::RefPtr<Bitmap> bitmap_;
    class Drawable;
    Drawable* drawable_ = nullptr;
};

}  // namespace graphics
