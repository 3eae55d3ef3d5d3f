#include "render/draw/BrushStrip.h"

#include <cstdint>

#include "base/streams/Stream.h"
#include "graphics/raster/core/Painter.h"

namespace render {

namespace {

// A frame drawn near the end of the coordinate range is cut there.
std::int32_t saturatedSum(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(sum);
}

}  // namespace

BrushStrip::BrushStrip(os::InputStream* stream, std::int32_t requestedFrameWidth, bool lazy)
    : source_(stream), requestedFrameWidth_(requestedFrameWidth) {
    if (!lazy) ensureLoaded();
}

BrushStrip::~BrushStrip() = default;

void BrushStrip::ensureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    if (source_ == nullptr || source_->size() == 0) return;
    source_->seek(0, os::kSeekBegin);
    // The decoding painter deletes the stream, also when decoding throws.
    painter_ = std::make_unique<graphics::Painter>(source_.release(), 0, graphics::Argb32, 0);
    height_ = painter_->height();
    frameWidth_ = requestedFrameWidth_ > 0 ? requestedFrameWidth_ : height_;
}

bool BrushStrip::isValid() const { return !loaded_ || (painter_ != nullptr && painter_->isValid()); }

std::int32_t BrushStrip::height() {
    ensureLoaded();
    return height_;
}

std::int32_t BrushStrip::frameWidth() {
    ensureLoaded();
    return frameWidth_;
}

std::int32_t BrushStrip::drawFrame(graphics::Painter& target, std::int32_t x, std::int32_t y,
                                   std::int32_t index, std::uint8_t alpha) {
    ensureLoaded();
    // A stream that held no image it could read leaves a painter without
    // pixels: no image either.
    if (painter_ == nullptr || !painter_->isValid()) return -1;
    // Frames far along the strip lie beyond any image; the offset is taken
    // in 64 bits so that it cannot wrap back into it.
    const std::int64_t sourceX = static_cast<std::int64_t>(index) * frameWidth_;
    if (sourceX < 0 || sourceX >= painter_->width()) return 0;
    const os::Rect rect{x, y, saturatedSum(x, frameWidth_), saturatedSum(y, height_)};
    graphics::Painter::blitAlpha(*painter_, target, rect, os::Point{static_cast<std::int32_t>(sourceX), 0},
                                 alpha, true);
    return 0;
}

}  // namespace render
