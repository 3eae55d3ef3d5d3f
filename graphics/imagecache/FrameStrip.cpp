/*
 * Divides one bitmap into equal frames from top to bottom, tells where each lies and draws one at
 * its own size. The methods share frameHeight(), so the rectangle, the reported size and the drawn
 * area agree.
 */
#include "graphics/imagecache/FrameStrip.h"

#include "graphics/raster/core/Painter.h"

namespace graphics {

void FrameStrip::clear() {
    bitmap_.release();
    frameCount_ = 0;
}

void FrameStrip::assign(const os::RefPtr<Bitmap>& bitmap, std::uint32_t frameCount) {
    bitmap_ = bitmap;
    frameCount_ = frameCount;
}

std::int32_t FrameStrip::frameHeight() const {
    if (!bitmap_ || frameCount_ == 0) return 0;
    // The division is unsigned as the count is; a negative height gives no frame.
    const std::int32_t height = bitmap_->height();
    return height > 0 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(height) / frameCount_) : 0;
}

Rect FrameStrip::frameRect(std::uint32_t index) const {
    if (!bitmap_ || frameCount_ == 0) return Rect{0, 0, 0, 0};
    // Held in 64 bits so that index * h and (index + 1) * h cannot wrap before the cast. With
    // height 100 and 3 frames h is 33, and frame 2 covers rows 66 to 99.
    const std::int64_t h = frameHeight();
    return Rect{0, static_cast<std::int32_t>(index * h), bitmap_->width(),
                static_cast<std::int32_t>((index + 1) * h)};
}

Point FrameStrip::frameSize() const {
    if (!bitmap_ || frameCount_ == 0) return Point{0, 0};
    return Point{bitmap_->width(), frameHeight()};
}

void FrameStrip::drawFrame(std::uint32_t index, Painter& target, const Rect& destination, std::uint8_t alpha,
                           bool perPixelAlpha) const {
    if (!bitmap_) return;
    const Rect source = frameRect(index);
    const std::int32_t width = source.x1 - source.x0;
    const std::int32_t height = source.y1 - source.y0;
    // Starts empty at the destination's corner and grows only by a positive frame size, so a strip
    // without frames leaves it empty.
    Rect to{destination.x0, destination.y0, destination.x0, destination.y0};
    if (width > 0) to.x1 = destination.x0 + width;
    if (height > 0) to.y1 = destination.y0 + height;
    Painter::blitAlpha(*bitmap_, target, to, Point{source.x0, source.y0}, alpha, perPixelAlpha);
}

std::uint32_t FrameStrip::bytes() const {
    if (!bitmap_ || !bitmap_->target) return 0;
    const Surface& s = *bitmap_->target;
    // Both factors are positive past this check, so the casts to unsigned keep their values.
    if (s.height <= 0 || s.stride <= 0) return 0;
    return static_cast<std::uint32_t>(s.stride) * static_cast<std::uint32_t>(s.height);
}

}  // namespace graphics
