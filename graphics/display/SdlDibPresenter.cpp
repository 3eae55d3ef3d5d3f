/*
 * Checks a bitmap header, turns it into a frame description for the platform window and returns
 * that window's result; a header it rejects gives 0 and nothing reaches the window.
 */
#include "graphics/display/SdlDibPresenter.h"

#include <cstdint>

namespace graphics {

std::int32_t SdlDibPresenter::present(const BitmapInfo& info, const void* pixels) {
    // INT32_MIN has no positive counterpart, so negating it below would overflow.
    if (!pixels || info.biWidth <= 0 || info.biHeight == 0 || info.biHeight == INT32_MIN) return 0;
    if (info.biPlanes != 1) return 0;
    platform::FrameDescription frame;
    frame.width = info.biWidth;
    frame.height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
    frame.bitCount = info.biBitCount;
    if (info.biCompression != kBitFields) return 0;
    frame.redMask = info.redMask;
    frame.greenMask = info.greenMask;
    frame.blueMask = info.blueMask;
    const std::int64_t stride = dibStride(frame.width, frame.bitCount);
    frame.stride = stride;
    frame.pixels = pixels;
    if (info.biHeight > 0) {
        // Bottom-up: the top row is the last one in memory.
        frame.pixels = static_cast<const std::uint8_t*>(pixels) + (frame.height - 1) * stride;
        // With height 3 and stride 64, rows are read at offsets 128, 64 and 0.
        frame.stride = -stride;
    }
    return window_.present(frame);
}

}  // namespace graphics
