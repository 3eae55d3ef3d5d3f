// The drawable image of an animation: a strip of frames shown one frame at a
// time.  The image cache keeps one per animation and moves its current frame
// to the frame each request asks for.
#pragma once

#include <cstdint>

#include "graphics/imagecache/FrameStrip.h"
#include "graphics/raster/core/Image.h"

namespace graphics {

class StripImage : public SharedImage {
public:
    // The strip of frameCount frames in the bitmap (which may be null: nothing to draw).
    StripImage(const os::RefPtr<Bitmap>& bitmap, std::uint32_t frameCount);
    ~StripImage() override;

    // One frame's size.
    Point size() const override;
    // Draws the current frame.
    ImageDrawable* drawable() override;
    // The bytes of the strip's bitmap, whatever the argument.
    std::int32_t drawableQuery(std::int32_t argument) override;

    void setCurrentFrame(std::uint32_t frame) { currentFrame_ = frame; }
    std::uint32_t currentFrame() const { return currentFrame_; }
    const FrameStrip& strip() const { return strip_; }

private:
    class Drawable;

    FrameStrip strip_;
    std::uint32_t currentFrame_ = 0;
    Drawable* drawable_ = nullptr;
};

}  // namespace graphics
