// One bitmap holding several equal frames stacked from top to bottom: the
// states of a control or the steps of an animation drawn from one skin image.
// A frame is as wide as the bitmap and bitmap height / frames high; rows left
// over at the bottom by that division belong to no frame.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"
#include "graphics/raster/core/BitmapCounting.h"
#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

class Bitmap;
class Painter;

class FrameStrip {
public:
    FrameStrip() = default;
    FrameStrip(const os::RefPtr<Bitmap>& bitmap, std::uint32_t frameCount) { assign(bitmap, frameCount); }

    // Empty: no bitmap, no frames.
    void clear();
    // Holds the bitmap (one more reference; the one held before is let go).
    void assign(const os::RefPtr<Bitmap>& bitmap, std::uint32_t frameCount);

    // {0, i*h, width, (i+1)*h}; all zero without a bitmap or without frames.
    Rect frameRect(std::uint32_t index) const;
    // {width, h}; {0, 0} without a bitmap or without frames.
    Point frameSize() const;
    // Frame index at the destination's top-left corner, the frame's size whatever the
    // destination's own extent, through Painter::blitAlpha with alpha and per-pixel flag.
    // Nothing without a bitmap.
    void drawFrame(std::uint32_t index, Painter& target, const Rect& destination, std::uint8_t alpha,
                   bool perPixelAlpha) const;
    // Row length times height of the bitmap; 0 without one.
    std::uint32_t bytes() const;

    Bitmap* bitmap() const { return bitmap_.get(); }
    std::uint32_t frameCount() const { return frameCount_; }

private:
    std::int32_t frameHeight() const;

    os::RefPtr<Bitmap> bitmap_;
    std::uint32_t frameCount_ = 0;
};

}  // namespace graphics
