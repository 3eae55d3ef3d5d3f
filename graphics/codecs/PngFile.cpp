// PNG decoding into surfaces.  The profile is narrow on purpose: every image
// becomes 8-bit RGBA rows before it is stored, checksums are not compared,
// interlaced files are read as if they were not, and chunks other than
// IHDR, PLTE, tRNS, IDAT and IEND are skipped.  Only one image row (and the
// row before it, for the filters) and an 8 KiB input buffer are held at a
// time, never the whole compressed or inflated image.
//
// Files come from skins and from downloads alike, so everything is treated
// as hostile: a stream that ends early, damaged compressed data, a palette
// that does not fit, or dimensions past the caps give null.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/memory/Memory.h"
#include "base/streams/Stream.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::uint32_t kInputSize = 8192;

// Caps that keep every buffer small enough to compute in plain integers and
// to allocate without draining the heap: 16384 pixels a side, as for JPEG
// files, and 16 million pixels in all (a 64 MiB Argb32 surface at most; a
// row buffer stays below 128 KiB).  A damaged file whose compressed data
// ends early still gets all its rows, so the caps are what bound the work a
// small file can cause.
constexpr std::uint32_t kMaxSide = 16384;
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 24;

enum ColorType : std::uint8_t {
    kGray = 0,
    kRgb = 2,
    kPalette = 3,
    kGrayAlpha = 4,
    kRgba = 6,
};
constexpr std::uint8_t kColorBit = 2;
constexpr std::uint8_t kAlphaBit = 4;

// Ends decoding with a null result; the stream's own exceptions pass as
// they are.
struct Refused {};

std::uint8_t channelsOf(std::uint8_t colorType) {
    switch (colorType) {
    case kGray:
        return 1;
    case kRgb:
        return 3;
    case kPalette:
        return 1;
    case kGrayAlpha:
        return 2;
    case kRgba:
        return 4;
    default:
        return 0;
    }
}

// Depths the PNG format allows for each colour type.  Other combinations
// would reach the row steps with samples none of them was made for.
bool depthAllowed(std::uint8_t colorType, std::uint8_t depth) {
    switch (colorType) {
    case kGray:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPalette:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGrayAlpha:
    case kRgba:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint32_t bigEndian16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }

// Reads until count bytes have come or the stream has nothing more.
std::uint32_t readUpTo(os::InputStream& stream, void* buffer, std::uint32_t count) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint32_t n = stream.read(p + done, count - done);
        if (n == 0) break;
        done += n;
    }
    return done;
}

// Colours scaled by alpha + 1 over 256; red and blue share one
// multiplication.  Opaque pixels come back as they are, transparent ones
// as 0.
inline std::uint32_t premultiplyPixel(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    const std::uint32_t m = a + 1;
    const std::uint32_t rb = (((p & 0x00FF00FFu) * m) >> 8) & 0x00FF00FFu;
    const std::uint32_t g = (((p & 0x0000FF00u) * m) >> 8) & 0x0000FF00u;
    return rb | g | (p & 0xFF000000u);
}

inline std::uint16_t to565(std::uint32_t p) {
    return static_cast<std::uint16_t>(((p & 0xF8) << 8) | ((p >> 5) & 0x07E0) | ((p >> 19) & 0x1F));
}

inline std::uint16_t to555(std::uint32_t p) {
    return static_cast<std::uint16_t>(((p & 0xF8) << 7) | ((p >> 6) & 0x03E0) | ((p >> 19) & 0x1F));
}

struct FreeWithMemory {
    void operator()(void* p) const { os::Memory::free(p); }
};
using Block = std::unique_ptr<std::uint8_t, FreeWithMemory>;

Block allocateZeroed(std::size_t bytes) {
    Block b(static_cast<std::uint8_t*>(os::Memory::allocate(bytes)));
    std::memset(b.get(), 0, bytes);
    return b;
}

// What a row holds after the steps done so far.
struct RowInfo {
    std::uint32_t width = 0;
    std::size_t bytes = 0;
    std::uint8_t colorType = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t channels = 0;
    std::uint8_t pixelDepth = 0;

    void set(std::uint8_t type, std::uint8_t depth) {
        colorType = type;
        bitDepth = depth;
        channels = channelsOf(type);
        pixelDepth = static_cast<std::uint8_t>(channels * depth);
        bytes = pixelDepth >= 8 ? std::size_t{width} * (pixelDepth / 8)
                                : (std::size_t{width} * pixelDepth + 7) / 8;
    }
};

class PngDecoder {
public:
    explicit PngDecoder(os::InputStream& stream) : stream_(stream) {}
    ~PngDecoder() {
        if (zlibReady_) inflateEnd(&zs_);
    }
    PngDecoder(const PngDecoder&) = delete;
    PngDecoder& operator=(const PngDecoder&) = delete;

    // Everything up to the first image data chunk; refuses (throws Refused)
    // an image that cannot be turned into 8-bit RGBA or is past the caps.
    void readHeader();
    // The rows, stored into a new surface, then the chunks up to IEND.
    Surface* decode(const Rect* region, int alphaMode, std::int32_t format);

private:
    void readExact(void* buffer, std::uint32_t count) {
        if (readUpTo(stream_, buffer, count) != count) throw Refused{};
    }
    std::uint32_t readLength() {
        std::uint8_t b[4];
        readExact(b, 4);
        return bigEndian32(b);
    }
    void readChecksum() {
        std::uint8_t b[4];
        readExact(b, 4);
    }
    void readInfo();
    // One chunk other than the image data; false at IDAT while still
    // reading the header chunks.
    bool handleChunk(std::uint32_t length, const std::uint8_t* type);
    void readImageHeader();
    void readPalette(std::uint32_t length);
    void readTransparency(std::uint32_t length);
    void skip(std::uint32_t count);
    void skipChunk(std::uint32_t length) {
        skip(length);
        readChecksum();
    }
    bool planOutput() const;

    void readRow();
    void refill();
    void unfilter();
    void transform();
    void expandPalette();
    void expandTransparency();
    void grayToRgb();
    void strip16();
    void unpackSamples();
    void addOpaqueAlpha();
    void storeRow(Surface& surface, std::int32_t y, const Rect& area, int alphaMode);
    void finishRow();
    void readEnd();

    static voidpf zalloc(voidpf, uInt items, uInt size);
    static void zfree(voidpf, voidpf block) { os::Memory::free(block); }

    os::InputStream& stream_;
    bool headerSeen_ = false;
    bool dataBegun_ = false;
    bool endSeen_ = false;
    bool streamEnded_ = false;
    bool transparencyTaken_ = false;
    bool zlibReady_ = false;
    z_stream zs_{};
    Block input_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t row_ = 0;
    std::size_t rowBytes_ = 0;
    // The filter byte sits at work_[3], so that the pixels start at work_[4]
    // and finished rows can be read as aligned 32-bit words.
    Block work_;
    Block previous_;
    RowInfo info_;
    std::uint32_t dataLeft_ = 0;
    std::uint8_t palette_[256 * 3] = {};
    std::uint16_t paletteCount_ = 0;
    std::uint16_t transparencyCount_ = 0;
    std::uint8_t transparency_[256] = {};
    std::uint16_t transparentRed_ = 0;
    std::uint16_t transparentGreen_ = 0;
    std::uint16_t transparentBlue_ = 0;
    std::uint16_t transparentGray_ = 0;
    std::uint8_t colorType_ = 0;
    std::uint8_t bitDepth_ = 0;
    std::uint8_t compression_ = 0;
    std::uint8_t filterMethod_ = 0;
    std::uint8_t interlace_ = 0;  // kept; the rows are read as not interlaced
    std::uint8_t channels_ = 0;
    std::uint8_t pixelDepth_ = 0;
};

voidpf PngDecoder::zalloc(voidpf, uInt items, uInt size) {
    const std::size_t bytes = std::size_t{items} * size;
    // One attempt: zlib reports a refusal as Z_MEM_ERROR, which ends the
    // decoding with null.
    void* p = os::Memory::allocate(bytes, true);
    if (p != nullptr) std::memset(p, 0, bytes);
    return p;
}

void PngDecoder::readHeader() {
    input_ = allocateZeroed(kInputSize);
    zs_.zalloc = &PngDecoder::zalloc;
    zs_.zfree = &PngDecoder::zfree;
    zs_.opaque = this;
    if (inflateInit(&zs_) != Z_OK) throw Refused{};
    zlibReady_ = true;

    readInfo();

    if (!headerSeen_ || !planOutput() || !depthAllowed(colorType_, bitDepth_)) throw Refused{};
    if (colorType_ == kPalette && paletteCount_ == 0) throw Refused{};
    if (width_ == 0 || height_ == 0 || width_ > kMaxSide || height_ > kMaxSide ||
        std::uint64_t{width_} * height_ > kMaxPixels)
        throw Refused{};

    rowBytes_ = pixelDepth_ >= 8 ? std::size_t{width_} * (pixelDepth_ / 8)
                                 : (std::size_t{width_} * pixelDepth_ + 7) / 8;
    // Room for the widest form a row takes on its way to RGBA: 16-bit
    // samples with an alpha channel (their own or from tRNS) reach 8 bytes a
    // pixel, other 16-bit images 6, everything else 4.
    const bool alpha = (colorType_ & kAlphaBit) != 0 || transparencyCount_ != 0;
    const std::size_t widest = bitDepth_ == 16 ? (alpha ? 8 : 6) : 4;
    const std::size_t paddedWidth = (std::size_t{width_} + 7) & ~std::size_t{7};
    work_ = allocateZeroed(4 + paddedWidth * widest);
    previous_ = allocateZeroed(rowBytes_ + 1);
}

void PngDecoder::readInfo() {
    for (;;) {
        const std::uint32_t length = readLength();
        std::uint8_t type[4];
        readExact(type, 4);
        if (!handleChunk(length, type)) return;
    }
}

bool PngDecoder::handleChunk(std::uint32_t length, const std::uint8_t* type) {
    if (std::memcmp(type, "IHDR", 4) == 0) {
        readImageHeader();
    } else if (std::memcmp(type, "IEND", 4) == 0) {
        endSeen_ = true;
        skipChunk(length);
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
        readPalette(length);
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
        if (dataBegun_) {
            skipChunk(length);
        } else {
            dataLeft_ = length;
            dataBegun_ = true;
            return false;
        }
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
        readTransparency(length);
    } else {
        skipChunk(length);
    }
    return true;
}

void PngDecoder::readImageHeader() {
    // Thirteen bytes whatever the length says.
    std::uint8_t h[13];
    readExact(h, sizeof h);
    readChecksum();
    if (dataBegun_) return;  // a second header after the rows changes nothing
    width_ = bigEndian32(h);
    height_ = bigEndian32(h + 4);
    bitDepth_ = h[8];
    colorType_ = h[9];
    compression_ = h[10];
    filterMethod_ = h[11];
    interlace_ = h[12];
    channels_ = channelsOf(colorType_);
    pixelDepth_ = static_cast<std::uint8_t>(channels_ * bitDepth_);
    headerSeen_ = true;
}

void PngDecoder::readPalette(std::uint32_t length) {
    if ((headerSeen_ && dataBegun_) || colorType_ != kPalette) {
        skipChunk(length);
        return;
    }
    // At most 256 whole entries fit the table.
    if (length > sizeof palette_ || length % 3 != 0) throw Refused{};
    std::uint8_t entries[sizeof palette_];
    readExact(entries, length);
    readChecksum();
    std::memset(palette_, 0, sizeof palette_);
    std::memcpy(palette_, entries, length);
    paletteCount_ = static_cast<std::uint16_t>(length / 3);
}

void PngDecoder::readTransparency(std::uint32_t length) {
    if (headerSeen_ && (dataBegun_ || transparencyTaken_)) {
        skipChunk(length);
        return;
    }
    std::uint8_t b[256];
    if (colorType_ == kGray && length == 2) {
        readExact(b, 2);
        transparentGray_ = static_cast<std::uint16_t>(bigEndian16(b));
        transparencyCount_ = 1;
    } else if (colorType_ == kRgb && length == 6) {
        readExact(b, 6);
        transparentRed_ = static_cast<std::uint16_t>(bigEndian16(b));
        transparentGreen_ = static_cast<std::uint16_t>(bigEndian16(b + 2));
        transparentBlue_ = static_cast<std::uint16_t>(bigEndian16(b + 4));
        transparencyCount_ = 1;
    } else if (colorType_ == kPalette && length <= paletteCount_ && length <= 256) {
        if (length == 0) {
            readChecksum();
            return;
        }
        readExact(b, length);
        std::memcpy(transparency_, b, length);
        transparencyCount_ = static_cast<std::uint16_t>(length);
    } else {
        skipChunk(length);
        return;
    }
    readChecksum();
    transparencyTaken_ = true;
}

void PngDecoder::skip(std::uint32_t count) {
    while (count > 0) {
        const std::uint32_t n = std::min(count, kInputSize);
        readExact(input_.get(), n);
        count -= n;
    }
}

// The row steps end in 8-bit RGBA for exactly the colour types 0, 2, 3, 4
// and 6 at depths up to 8 or of 16.
bool PngDecoder::planOutput() const {
    std::uint8_t type = colorType_;
    std::uint8_t depth = bitDepth_;
    if (type == kPalette) {
        type = transparencyCount_ != 0 ? kRgba : kRgb;
        depth = 8;
    } else {
        if (transparencyCount_ != 0) type |= kAlphaBit;
        if (depth < 8) depth = 8;
    }
    if (depth == 16) depth = 8;
    type |= kColorBit;
    if (type == kRgb) type = kRgba;
    return depth == 8 && type == kRgba;
}

Surface* PngDecoder::decode(const Rect* region, int alphaMode, std::int32_t format) {
    Rect area(0, 0, static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_));
    if (region != nullptr) area = Rect::intersection(area, *region);
    const Point size{std::max(0, area.x1 - area.x0), std::max(0, area.y1 - area.y0)};
    std::unique_ptr<Surface> surface(new Surface(format, size, -1));
    if (size.x > 0 && size.y > 0 && surface->pixels == nullptr) throw Refused{};

    const bool storesNothing = size.x <= 0 || size.y <= 0;
    for (row_ = 0; row_ < height_;) {
        // Once the compressed stream has ended no later row can fail, and rows
        // below the region are dropped: a short file declaring a huge image
        // must not cost the work of decoding rows nobody keeps.
        if (streamEnded_ && (storesNothing || static_cast<std::int64_t>(row_) >= area.y1)) break;
        readRow();
        if (size.x > 0 && static_cast<std::int64_t>(row_) >= area.y0 &&
            static_cast<std::int64_t>(row_) < area.y1)
            storeRow(*surface, static_cast<std::int32_t>(row_) - area.y0, area, alphaMode);
        finishRow();
    }
    readEnd();
    return surface.release();
}

void PngDecoder::readRow() {
    if (!streamEnded_) {
        zs_.next_out = work_.get() + 3;
        zs_.avail_out = static_cast<uInt>(rowBytes_ + 1);
        do {
            if (zs_.avail_in == 0) refill();
            const int result = inflate(&zs_, Z_PARTIAL_FLUSH);
            if (result == Z_STREAM_END) {
                // Rows the data did not reach keep what the row before left.
                streamEnded_ = true;
                break;
            }
            if (result != Z_OK) throw Refused{};
        } while (zs_.avail_out > 0);
    }
    unfilter();
    std::memcpy(previous_.get(), work_.get() + 3, rowBytes_ + 1);
    transform();
}

void PngDecoder::refill() {
    // Once image data has begun, every following chunk is taken as more of
    // the compressed stream, whatever its type.
    while (dataLeft_ == 0) {
        readChecksum();
        dataLeft_ = readLength();
        std::uint8_t type[4];
        readExact(type, 4);
    }
    const std::uint32_t n = std::min(dataLeft_, kInputSize);
    readExact(input_.get(), n);
    dataLeft_ -= n;
    zs_.next_in = input_.get();
    zs_.avail_in = n;
}

void PngDecoder::unfilter() {
    std::uint8_t* cur = work_.get() + 4;
    const std::uint8_t* prior = previous_.get() + 1;
    const std::size_t n = rowBytes_;
    const std::size_t bpp = (pixelDepth_ + 7u) / 8u;
    switch (work_.get()[3]) {
    case 0:
        break;
    case 1:
        for (std::size_t i = bpp; i < n; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + cur[i - bpp]);
        break;
    case 2:
        for (std::size_t i = 0; i < n; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + prior[i]);
        break;
    case 3:
        for (std::size_t i = 0; i < bpp && i < n; ++i)
            cur[i] = static_cast<std::uint8_t>(cur[i] + (prior[i] >> 1));
        for (std::size_t i = bpp; i < n; ++i)
            cur[i] = static_cast<std::uint8_t>(cur[i] + ((cur[i - bpp] + prior[i]) >> 1));
        break;
    case 4:
        // With nothing to the left the predictor is the byte above.
        for (std::size_t i = 0; i < bpp && i < n; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + prior[i]);
        for (std::size_t i = bpp; i < n; ++i) {
            const int a = cur[i - bpp];
            const int b = prior[i];
            const int c = prior[i - bpp];
            const int pa = b > c ? b - c : c - b;                                // |p - a|
            const int pb = a > c ? a - c : c - a;                                // |p - b|
            const int pc = (a + b - 2 * c) < 0 ? 2 * c - a - b : a + b - 2 * c;  // |p - c|
            const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            cur[i] = static_cast<std::uint8_t>(cur[i] + pred);
        }
        break;
    default:
        // An unknown filter leaves the row as it came, first byte cleared.
        cur[0] = 0;
        break;
    }
}

void PngDecoder::transform() {
    info_.width = width_;
    info_.set(colorType_, bitDepth_);
    if (info_.colorType == kPalette) expandPalette();
    if (info_.colorType == kGray || info_.colorType == kRgb) expandTransparency();
    if ((info_.colorType & kColorBit) == 0) grayToRgb();
    if (info_.bitDepth == 16) strip16();
    if (info_.bitDepth < 8) unpackSamples();
    if (info_.colorType == kRgb) addOpaqueAlpha();
}

void PngDecoder::expandPalette() {
    std::uint8_t* row = work_.get() + 4;
    const std::uint32_t w = info_.width;
    const unsigned depth = info_.bitDepth;
    const bool alpha = transparencyCount_ != 0;
    const std::size_t step = alpha ? 4 : 3;
    const unsigned perByte = 8 / depth;
    const unsigned mask = (1u << depth) - 1;
    // From the last pixel back: the widened row grows over its own input.
    for (std::uint32_t i = w; i-- > 0;) {
        unsigned index;
        if (depth == 8) {
            index = row[i];
        } else {
            const unsigned shift = 8 - depth * (i % perByte + 1);
            index = (row[i / perByte] >> shift) & mask;
        }
        std::uint8_t* d = row + std::size_t{i} * step;
        if (alpha) d[3] = index < transparencyCount_ ? transparency_[index] : 255;
        d[0] = palette_[index * 3];
        d[1] = palette_[index * 3 + 1];
        d[2] = palette_[index * 3 + 2];
    }
    info_.set(alpha ? kRgba : kRgb, 8);
}

void PngDecoder::expandTransparency() {
    std::uint8_t* row = work_.get() + 4;
    const std::uint32_t w = info_.width;
    std::uint32_t gray = transparentGray_;
    if (info_.colorType == kGray && info_.bitDepth < 8) {
        const unsigned depth = info_.bitDepth;
        const unsigned scale = depth == 1 ? 255 : depth == 2 ? 85 : 17;
        const unsigned perByte = 8 / depth;
        const unsigned mask = (1u << depth) - 1;
        for (std::uint32_t i = w; i-- > 0;) {
            const unsigned shift = 8 - depth * (i % perByte + 1);
            row[i] = static_cast<std::uint8_t>(((row[i / perByte] >> shift) & mask) * scale);
        }
        gray *= scale;
        info_.set(kGray, 8);
    }
    if (transparencyCount_ == 0) return;
    if (info_.colorType == kGray) {
        if (info_.bitDepth == 8) {
            for (std::uint32_t i = w; i-- > 0;) {
                const std::uint8_t v = row[i];
                row[2 * i] = v;
                row[2 * i + 1] = v == gray ? 0 : 255;
            }
        } else {
            for (std::uint32_t i = w; i-- > 0;) {
                const std::uint8_t hi = row[2 * i];
                const std::uint8_t lo = row[2 * i + 1];
                const std::uint8_t a = ((std::uint32_t{hi} << 8) | lo) == gray ? 0 : 255;
                row[4 * i] = hi;
                row[4 * i + 1] = lo;
                row[4 * i + 2] = a;
                row[4 * i + 3] = a;
            }
        }
        info_.set(kGrayAlpha, info_.bitDepth);
    } else {
        const std::uint32_t r = transparentRed_;
        const std::uint32_t g = transparentGreen_;
        const std::uint32_t b = transparentBlue_;
        if (info_.bitDepth == 8) {
            for (std::uint32_t i = w; i-- > 0;) {
                const std::uint8_t* s = row + std::size_t{i} * 3;
                const std::uint8_t sr = s[0], sg = s[1], sb = s[2];
                std::uint8_t* d = row + std::size_t{i} * 4;
                d[3] = (sr == r && sg == g && sb == b) ? 0 : 255;
                d[2] = sb;
                d[1] = sg;
                d[0] = sr;
            }
        } else {
            for (std::uint32_t i = w; i-- > 0;) {
                const std::uint8_t* s = row + std::size_t{i} * 6;
                std::uint8_t v[6];
                std::memcpy(v, s, 6);
                const bool clear = bigEndian16(v) == r && bigEndian16(v + 2) == g && bigEndian16(v + 4) == b;
                std::uint8_t* d = row + std::size_t{i} * 8;
                d[6] = d[7] = clear ? 0 : 255;
                std::memcpy(d, v, 6);
            }
        }
        info_.set(kRgba, info_.bitDepth);
    }
}

void PngDecoder::grayToRgb() {
    std::uint8_t* row = work_.get() + 4;
    const std::uint32_t w = info_.width;
    const bool alpha = (info_.colorType & kAlphaBit) != 0;
    if (info_.bitDepth == 8) {
        if (alpha) {
            for (std::uint32_t i = w; i-- > 0;) {
                const std::uint8_t v = row[2 * i];
                const std::uint8_t a = row[2 * i + 1];
                std::uint8_t* d = row + std::size_t{i} * 4;
                d[3] = a;
                d[0] = d[1] = d[2] = v;
            }
        } else {
            for (std::uint32_t i = w; i-- > 0;) {
                const std::uint8_t v = row[i];
                std::uint8_t* d = row + std::size_t{i} * 3;
                d[0] = d[1] = d[2] = v;
            }
        }
    } else {
        const std::size_t in = alpha ? 4 : 2;
        const std::size_t out = alpha ? 8 : 6;
        for (std::uint32_t i = w; i-- > 0;) {
            std::uint8_t s[4];
            std::memcpy(s, row + std::size_t{i} * in, in);
            std::uint8_t* d = row + std::size_t{i} * out;
            if (alpha) {
                d[6] = s[2];
                d[7] = s[3];
            }
            d[0] = d[2] = d[4] = s[0];
            d[1] = d[3] = d[5] = s[1];
        }
    }
    info_.set(static_cast<std::uint8_t>(info_.colorType | kColorBit), info_.bitDepth);
}

void PngDecoder::strip16() {
    std::uint8_t* row = work_.get() + 4;
    const std::size_t samples = std::size_t{info_.width} * info_.channels;
    // Forwards: each sample shrinks onto bytes already read.  The high byte
    // is rounded up when the low byte lies more than 128 above it.
    for (std::size_t i = 0; i < samples; ++i) {
        const int hi = row[2 * i];
        const int lo = row[2 * i + 1];
        row[i] = static_cast<std::uint8_t>(lo - hi > 128 ? hi + 1 : hi);
    }
    info_.set(info_.colorType, 8);
}

void PngDecoder::unpackSamples() {
    // The palette and gray steps above already widen every sample the
    // accepted images have; this keeps any other sample below 8 bits whole,
    // one unscaled byte each.
    std::uint8_t* row = work_.get() + 4;
    const unsigned depth = info_.bitDepth;
    const unsigned perByte = 8 / depth;
    const unsigned mask = (1u << depth) - 1;
    const std::size_t samples = std::size_t{info_.width} * info_.channels;
    for (std::size_t i = samples; i-- > 0;) {
        const unsigned shift = 8 - depth * (i % perByte + 1);
        row[i] = static_cast<std::uint8_t>((row[i / perByte] >> shift) & mask);
    }
    info_.set(info_.colorType, 8);
}

void PngDecoder::addOpaqueAlpha() {
    std::uint8_t* row = work_.get() + 4;
    for (std::uint32_t i = info_.width; i-- > 0;) {
        const std::uint8_t* s = row + std::size_t{i} * 3;
        const std::uint8_t r = s[0], g = s[1], b = s[2];
        std::uint8_t* d = row + std::size_t{i} * 4;
        d[0] = r;
        d[1] = g;
        d[2] = b;
        d[3] = 255;
    }
    info_.set(kRgba, 8);
}

void PngDecoder::storeRow(Surface& surface, std::int32_t y, const Rect& area, int alphaMode) {
    const std::uint32_t* src = reinterpret_cast<const std::uint32_t*>(work_.get() + 4) + area.x0;
    const std::int32_t n = area.x1 - area.x0;
    const bool premultiply = alphaMode != 0;
    if (surface.format == Argb32) {
        std::uint32_t* d = surface.pixel32(0, y);
        if (premultiply) {
            for (std::int32_t i = 0; i < n; ++i) d[i] = premultiplyPixel(src[i]);
        } else {
            for (std::int32_t i = 0; i < n; ++i) d[i] = src[i] & 0x00FFFFFFu;
        }
        return;
    }
    // 16-bit rows keep no alpha: premultiplied colours are the image over
    // black, the same pixels that a premultiplied Argb32 decoding converted
    // to this format would give.
    std::uint16_t* d = surface.pixel16(0, y);
    const bool r565 = surface.format == Rgb565;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint32_t p = premultiply ? premultiplyPixel(src[i]) : src[i];
        d[i] = r565 ? to565(p) : to555(p);
    }
}

void PngDecoder::finishRow() {
    ++row_;
    if (row_ < height_) return;
    if (!streamEnded_) {
        // Takes the compressed stream to its end, or until one byte more
        // than the rows needed has come out.
        std::uint8_t surplus;
        zs_.next_out = &surplus;
        zs_.avail_out = 1;
        do {
            if (zs_.avail_in == 0) refill();
            const int result = inflate(&zs_, Z_PARTIAL_FLUSH);
            if (result == Z_STREAM_END) break;
            if (result != Z_OK) throw Refused{};
        } while (zs_.avail_out > 0);
        streamEnded_ = true;
    }
    inflateReset(&zs_);
}

void PngDecoder::readEnd() {
    // Compressed bytes past the end of the stream are passed over, so that
    // the next chunk is read from its start.
    skip(dataLeft_);
    dataLeft_ = 0;
    readChecksum();
    while (!endSeen_) {
        const std::uint32_t length = readLength();
        std::uint8_t type[4];
        readExact(type, 4);
        handleChunk(length, type);
    }
}

}  // namespace

Surface* PngFile::read(os::InputStream& stream, const Rect* region, int alphaMode, std::int32_t format) {
    std::uint8_t signature[8];
    if (readUpTo(stream, signature, 8) != 8 || std::memcmp(signature, kSignature, 8) != 0) return nullptr;
    if (format != Argb32 && format != Rgb565 && format != Rgb555) return nullptr;
    try {
        PngDecoder decoder(stream);
        decoder.readHeader();
        return decoder.decode(region, alphaMode, format);
    } catch (const Refused&) {
        return nullptr;
    }
}

}  // namespace graphics
