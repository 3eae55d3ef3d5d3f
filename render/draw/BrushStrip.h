// The skin's brush patterns: one image holding a row of equally wide
// frames, side by side.  The image stays an undecoded stream until it is
// first used; patterned area fills then take their frames from it.
#pragma once

#include <cstdint>
#include <memory>

namespace os {
class InputStream;
}

namespace graphics {
class Painter;
}

namespace render {

class BrushStrip {
public:
    // Takes the stream over (it may be null).  A frame width of 0 or less
    // makes square frames, as wide as the image is high.  Unless lazy, the
    // image is decoded at once.
    BrushStrip(os::InputStream* stream, std::int32_t requestedFrameWidth, bool lazy);
    BrushStrip(const BrushStrip&) = delete;
    BrushStrip& operator=(const BrushStrip&) = delete;
    ~BrushStrip();

    // Decodes the image on the first call only; a missing or empty stream
    // leaves the strip without one.
    void ensureLoaded();
    // True until decoding has been tried; afterwards only when it gave an
    // image.  The owner drops a strip that is not valid.
    bool isValid() const;
    std::int32_t height();
    std::int32_t frameWidth();
    // Draws frame index at (x, y) of target with the image's own alpha,
    // scaled by alpha: the rectangle {x, y, x + frame width, y + height}
    // from source x = index * frame width.  -1 when there is no image, else
    // 0.
    std::int32_t drawFrame(graphics::Painter& target, std::int32_t x, std::int32_t y, std::int32_t index,
                           std::uint8_t alpha);

private:
    std::unique_ptr<graphics::Painter> painter_;
    std::int32_t frameWidth_ = 0;
    std::int32_t height_ = 0;
    bool loaded_ = false;
    std::unique_ptr<os::InputStream> source_;
    std::int32_t requestedFrameWidth_ = 0;
};

}  // namespace render
