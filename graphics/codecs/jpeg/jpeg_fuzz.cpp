// JPEG files come from skins, downloads and friends' avatars: any bytes must
// give rows, a status or a null surface, never a read or write out of bounds,
// a hang or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/streams/MemoryStreams.h"
#include "graphics/codecs/JpegFile.h"
#include "graphics/codecs/jpeg/JpegDecoder.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

using namespace graphics;

namespace {

class BlockReader : public JpegStreamReader {
public:
    BlockReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::int32_t read(std::uint8_t* buffer, std::int32_t maxBytes, bool* end) override {
        std::size_t n = size_ - pos_;
        // Small, uneven pieces so that refills fall everywhere.
        if (n > 1000) n = 1000;
        if (n > static_cast<std::size_t>(maxBytes)) n = static_cast<std::size_t>(maxBytes);
        if (n != 0) std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        if (pos_ == size_) *end = true;
        return static_cast<std::int32_t>(n);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Frames up to this many pixels are decoded whole; larger ones only to their
// headers, to keep each input fast (the limits themselves are tested).
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    BlockReader reader(data, size);
    JpegDecoder decoder;
    decoder.begin(&reader);
    bool small = false;
    if (decoder.status() == 0) {
        small = static_cast<std::int64_t>(decoder.width()) * decoder.height() <= kMaxPixels;
        if (small && decoder.startDecoding() == 0) {
            const void* row = nullptr;
            std::uint32_t bytes = 0;
            std::uint32_t sum = 0;
            while (decoder.decodeScanline(&row, &bytes) == 0) {
                // Read the whole row so that a short one shows.
                const auto* p = static_cast<const std::uint8_t*>(row);
                sum += p[0] + p[bytes - 1];
            }
            volatile std::uint32_t keep = sum;
            (void)keep;
        }
    }
    decoder.release();
    if (small) {
        os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
        std::unique_ptr<Surface> s(JpegFile::read(stream, nullptr, Rgb565));
        if (s && s->pixels && s->width > 0 && s->height > 0) {
            volatile std::uint8_t last = s->row(s->height - 1)[s->width * s->bytesPerPixel - 1];
            (void)last;
        }
    }
    return 0;
}
