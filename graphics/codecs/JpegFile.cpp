// JPEG files into surfaces: the decoder's input comes from the stream, its
// rows are converted to the surface's format.
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "graphics/codecs/JpegFile.h"
#include "graphics/codecs/jpeg/JpegDecoder.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

class InputStreamJpegReader final : public JpegStreamReader {
public:
    explicit InputStreamJpegReader(os::InputStream& stream) : stream_(stream) {}

    std::int32_t read(std::uint8_t* buffer, std::int32_t maxBytes, bool* endOfStream) override {
        try {
            if (stream_.atEnd()) {
                *endOfStream = true;
                return 0;
            }
            std::int32_t total = 0;
            while (total < maxBytes) {
                const std::uint32_t got =
                    stream_.read(buffer + total, static_cast<std::uint32_t>(maxBytes - total));
                if (got == 0) break;
                total += static_cast<std::int32_t>(got);
            }
            if (total < maxBytes) *endOfStream = true;
            return total;
        } catch (const os::IOException& e) {
            message_ = e.messageText();
            return -1;
        }
    }

    const os::String& message() const { return message_; }

private:
    os::InputStream& stream_;
    os::String message_;
};

// A frame is weighed before its surface is allocated and its data decoded,
// since the decoder makes rows for any frame its header declares (a file cut
// short shows what arrived), and a few hundred bytes of header may declare
// 16384 x 16384 pixels: a gigabyte of surface and seconds of decoding.
//
// The bytes behind it: every 8 x 8 block of a frame costs at least one bit
// of entropy data (its DC code; a sequential scan adds an end-of-block code,
// only progressive AC scans can skip blocks), so a whole file holds at least
// one byte per 512 pixels.  Photos take 1 to 4 bits per pixel and flat
// drawings a few bits per block, hundreds of times more; what this refuses
// is a header with nothing behind it, or a picture of which a tiny part
// arrived.
constexpr std::uint64_t kPixelsPerByte = 512;
// And a ceiling of its own: 16384 x 12288 pixels (768 MiB as Argb32) takes
// the largest camera photos, 200 megapixels of phone sensors (16320 x 12240)
// and 150 of medium format (14204 x 10652).
constexpr std::uint64_t kMaxPixels = std::uint64_t{16384} * 12288;

bool withinBudget(std::int32_t width, std::int32_t height, std::uint64_t fileBytes) {
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (pixels > kMaxPixels) return false;
    return fileBytes >= kMaxPixels / kPixelsPerByte || pixels <= fileBytes * kPixelsPerByte;
}

// The bytes from the stream's position to its end.
std::uint64_t bytesAhead(os::InputStream& stream) {
    const std::uint64_t size = stream.size();
    const std::int64_t position = stream.tell();
    const std::uint64_t start = position > 0 ? static_cast<std::uint64_t>(position) : 0;
    return size > start ? size - start : 0;
}

// The decoder is released on every way out, exceptions included.
struct DecoderRelease {
    JpegDecoder& decoder;
    ~DecoderRelease() { decoder.release(); }
};

inline std::uint16_t to565(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

inline std::uint16_t to555(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// Decoder rows are gray bytes, or R, G, B and a byte not read here.
void convertRow(const std::uint8_t* in, bool gray, std::int32_t width, std::int32_t format,
                std::uint8_t* out) {
    if (format == Argb32) {
        auto* o = reinterpret_cast<std::uint32_t*>(out);
        if (gray) {
            for (std::int32_t x = 0; x < width; ++x) o[x] = 0xFF000000u | in[x] * 0x010101u;
        } else {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            // R, G, B, x in memory already reads as the pixel without its
            // alpha: whole words, which the compiler takes many at a time.
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint32_t word;
                std::memcpy(&word, in + 4 * x, 4);
                o[x] = 0xFF000000u | word;
            }
#else
            for (std::int32_t x = 0; x < width; ++x, in += 4)
                o[x] = 0xFF000000u | in[0] | (std::uint32_t{in[1]} << 8) | (std::uint32_t{in[2]} << 16);
#endif
        }
        return;
    }
    auto* o = reinterpret_cast<std::uint16_t*>(out);
    const bool is565 = format == Rgb565;
    if (gray) {
        for (std::int32_t x = 0; x < width; ++x)
            o[x] = is565 ? to565(in[x], in[x], in[x]) : to555(in[x], in[x], in[x]);
    } else {
        for (std::int32_t x = 0; x < width; ++x, in += 4)
            o[x] = is565 ? to565(in[0], in[1], in[2]) : to555(in[0], in[1], in[2]);
    }
}

}  // namespace

Surface* JpegFile::read(os::InputStream& stream, const Rect*, int format) {
    const std::uint64_t fileBytes = bytesAhead(stream);
    InputStreamJpegReader reader(stream);
    JpegDecoder decoder;
    const DecoderRelease release{decoder};

    decoder.begin(&reader);
    if (decoder.status() == JpegDecoder::kOk && !withinBudget(decoder.width(), decoder.height(), fileBytes))
        return nullptr;
    if (decoder.status() == JpegDecoder::kOk) decoder.startDecoding();
    if (decoder.status() == JpegDecoder::kStreamReadError) throw os::IOException(reader.message(), -1);
    if (decoder.status() != JpegDecoder::kOk) return nullptr;

    const std::int32_t components = decoder.componentCount();
    if (components != 1 && components != 3) return nullptr;
    if (format != Argb32 && format != Rgb565 && format != Rgb555) return nullptr;

    // The block comes without the allocator's retries: a file that claims
    // more pixels than memory holds is an image that cannot be read.
    std::unique_ptr<Surface> surface(new Surface(format));
    surface->allocate(decoder.width(), decoder.height(), -1, true);
    if (!surface->hasPixels()) return nullptr;

    const bool gray = components == 1;
    for (std::int32_t y = 0; y < decoder.height(); ++y) {
        const void* row = nullptr;
        std::uint32_t bytes = 0;
        if (decoder.status() != JpegDecoder::kOk || decoder.decodeScanline(&row, &bytes) != 0) continue;
        convertRow(static_cast<const std::uint8_t*>(row), gray, decoder.width(), format, surface->row(y));
    }
    if (decoder.status() == JpegDecoder::kStreamReadError) throw os::IOException(reader.message(), -1);
    if (decoder.status() != JpegDecoder::kOk) return nullptr;
    return surface.release();
}

}  // namespace graphics
