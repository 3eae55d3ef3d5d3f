#include "graphics/imagecache/StripImage.h"

#include <limits>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

// Frame coordinates are those of the current frame: the drawable adds the frame's top.
class StripImage::Drawable : public ImageDrawable {
public:
    explicit Drawable(StripImage& owner) : owner_(owner) {}

    std::int32_t drawRegion(Canvas& canvas, const Rect& dest, const Point& source, std::uint8_t opacity,
                            std::uint8_t perPixelAlpha) override {
        const Bitmap* bitmap = owner_.strip_.bitmap();
        if (!bitmap) return 0;
        const Rect frame = owner_.strip_.frameRect(owner_.currentFrame_);
        // Only the frame is visible: the region is cut at the frame's bottom, so that it
        // never shows a row of the next frame.
        Rect to = dest;
        const std::int64_t rowsLeft = static_cast<std::int64_t>(frame.y1) - frame.y0 - source.y;
        if (rowsLeft <= 0) return 0;
        if (static_cast<std::int64_t>(to.y1) - to.y0 > rowsLeft)
            to.y1 = static_cast<std::int32_t>(to.y0 + rowsLeft);
        return Painter::blitAlpha(*bitmap, canvas.painter(), to, Point{source.x, frame.y0 + source.y},
                                  opacity, perPixelAlpha != 0);
    }

    std::int32_t draw(Canvas& canvas, const Point& at, std::uint8_t opacity,
                      std::uint8_t perPixelAlpha) override {
        const Bitmap* bitmap = owner_.strip_.bitmap();
        if (!bitmap) return 0;
        const Rect frame = owner_.strip_.frameRect(owner_.currentFrame_);
        const Rect to{at.x, at.y, at.x + (frame.x1 - frame.x0), at.y + (frame.y1 - frame.y0)};
        return Painter::blitAlpha(*bitmap, canvas.painter(), to, Point{frame.x0, frame.y0}, opacity,
                                  perPixelAlpha != 0);
    }

    // A frame has no bitmap of its own for the bilinear placement: it is drawn at the
    // nearest whole pixel, with its alpha.
    std::int32_t drawAt(Canvas& canvas, const Point& fixedPosition) override {
        const Point at{(fixedPosition.x + 128) >> 8, (fixedPosition.y + 128) >> 8};
        return draw(canvas, at, 255, 1);
    }

private:
    StripImage& owner_;
};

StripImage::StripImage(const os::RefPtr<Bitmap>& bitmap, std::uint32_t frameCount)
    : strip_(bitmap, frameCount) {}

StripImage::~StripImage() { delete drawable_; }

Point StripImage::size() const { return strip_.frameSize(); }

ImageDrawable* StripImage::drawable() {
    if (!drawable_) drawable_ = new Drawable(*this);
    return drawable_;
}

std::int32_t StripImage::drawableQuery(std::int32_t /*argument*/) {
    const std::uint32_t bytes = strip_.bytes();
    constexpr std::uint32_t kMax = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(bytes > kMax ? kMax : bytes);
}

}  // namespace graphics
