// A presenter that keeps what it was given: the header and a copy of the
// rows, so tests can check what would have reached the screen.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/display/Screen.h"

namespace graphics {

namespace testing {

class RecordingPresenter : public Presenter {
public:
    // What present answers; by default the number of rows, as a device that
    // copied them all would.
    explicit RecordingPresenter(std::int32_t result = -1) : result_(result) {}

    std::int32_t present(const BitmapInfo& header, const void* pixels) override {
        info = header;
        ++calls;
        const std::int32_t rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
        stride = dibStride(header.biWidth, header.biBitCount);
        bytes.assign(static_cast<std::size_t>(stride * rows), 0);
        if (pixels && !bytes.empty()) std::memcpy(bytes.data(), pixels, bytes.size());
        return result_ < 0 ? rows : result_;
    }

    // The pixel at (x, y) of the recorded top-down rows, 16 or 32 bits.
    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* p = bytes.data() + y * stride;
        if (info.biBitCount == 32) {
            std::uint32_t v;
            std::memcpy(&v, p + 4 * x, 4);
            return v;
        }
        std::uint16_t v;
        std::memcpy(&v, p + 2 * x, 2);
        return v;
    }

    BitmapInfo info{};
    std::int64_t stride = 0;
    std::vector<std::uint8_t> bytes;
    std::int32_t calls = 0;

private:
    std::int32_t result_;
};

}  // namespace testing

}  // namespace graphics
