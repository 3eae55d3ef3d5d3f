/*
 * Turns a surface into a complete PNG or BMP image in memory and then writes it to disk in one go.
 * Both savers first pass the surface through convertible, because colorAt reads pixels with no
 * bounds checks of its own. They then fetch each pixel through colorAt, which hides the palette
 * and the 16-bit formats from them. The PNG path deflates its rows with zlib and frames them with
 * chunk, while the BMP path stores them plain.
 */
#include "graphics/raster/debug/SaveSurface.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

// Keeps the byte counts of a whole image far inside 32 bits.
constexpr std::int32_t kMaxSide = 16384;

// A drawable format whose rows lie inside the pixel block.
bool convertible(const Surface& s) {
    if (!s.pixels || s.width <= 0 || s.height <= 0 || s.width > kMaxSide || s.height > kMaxSide) return false;
    if (s.format != Argb32 && s.format != Rgb565 && s.format != Rgb555) return false;
    // With a palette each pixel is a one-byte index, and the format describes the palette entries
    // instead of the row data.
    const std::int32_t pixelBytes = s.palette ? 1 : s.bytesPerPixel;
    // The product is widened to 64 bits because stride has no upper limit here. A 3 x 2 surface
    // with 2 bytes per pixel needs a stride of at least 6; with a stride of 8 it needs a capacity
    // of 16.
    return s.stride >= s.width * pixelBytes && static_cast<std::int64_t>(s.stride) * s.height <= s.capacity;
}

// The pixel at (x, y) as a colour (0xAABBGGRR).
Color colorAt(const Surface& s, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = s.row(y);
    std::uint32_t v;
    if (s.palette) {
        v = s.palette[row[x]];
        // Palette entries are 32 bits wide, and a 16-bit format uses just the low half.
        if (s.format != Argb32) v &= 0xFFFF;
    } else if (s.format == Argb32) {
        // Copied bytewise because a byte pointer gives no promise of alignment for a wider read.
        std::memcpy(&v, row + 4 * x, 4);
    } else {
        std::uint16_t h;
        std::memcpy(&h, row + 2 * x, 2);
        v = h;
    }
    return color::fromNative(s.format, v);
}

// Most significant byte first, as PNG stores its integers: 13 becomes 00 00 00 0D.
void put32be(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Least significant byte first, as BMP stores its integers: 78 becomes 4E 00 00 00.
void put32le(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 24));
}

void put16le(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Appends one PNG chunk: length, four-letter type, data, CRC. The length counts the data alone,
// but the CRC covers type and data, so start is taken after the length is written. An empty chunk
// such as IEND may pass null data and takes 12 bytes.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
    put32be(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + start, static_cast<uInt>(out.size() - start));
    put32be(out, static_cast<std::uint32_t>(crc));
}

bool writeFile(const char* path, const std::vector<std::uint8_t>& bytes) {
    if (!path) return false;
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a full disk can show up here. The
    // close is a statement of its own so that it also happens after a short write.
    const bool closed = std::fclose(f) == 0;
    if (written && closed) return true;
    std::remove(path);
    return false;
}

}  // namespace

bool saveSurfacePng(const Surface& s, const char* utf8Path) {
    if (!convertible(s) || !utf8Path) return false;

    // Each row: filter type 0, then R, G, B, A per pixel.
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(s.width) * 4;
    // A 3 x 2 surface gives rows of 1 + 12 = 13 bytes, 26 in all.
    std::vector<std::uint8_t> raw(rowBytes * static_cast<std::size_t>(s.height));
    for (std::int32_t y = 0; y < s.height; ++y) {
        std::uint8_t* out = raw.data() + rowBytes * static_cast<std::size_t>(y);
        *out++ = 0;
        for (std::int32_t x = 0; x < s.width; ++x) {
            const Color c = colorAt(s, x, y);
            *out++ = static_cast<std::uint8_t>(color::red(c));
            *out++ = static_cast<std::uint8_t>(color::green(c));
            *out++ = static_cast<std::uint8_t>(color::blue(c));
            *out++ = static_cast<std::uint8_t>(color::alpha(c));
        }
    }
    // Goes in as the room available, the worst case for this input, and comes back from compress2
    // as the length really used.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;

    std::vector<std::uint8_t> file;
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    file.insert(file.end(), kSignature, kSignature + 8);
    std::vector<std::uint8_t> header;
    put32be(header, static_cast<std::uint32_t>(s.width));
    put32be(header, static_cast<std::uint32_t>(s.height));
    header.push_back(8);  // bits per channel
    header.push_back(6);  // RGBA
    header.push_back(0);  // deflate
    header.push_back(0);  // adaptive filtering (every row uses none)
    header.push_back(0);  // not interlaced
    chunk(file, "IHDR", header.data(), header.size());
    // packed keeps its worst-case size, so the chunk must take packedSize and not packed.size().
    chunk(file, "IDAT", packed.data(), packedSize);
    chunk(file, "IEND", nullptr, 0);
    return writeFile(utf8Path, file);
}

bool saveSurfaceBmp(const Surface& s, const char* utf8Path) {
    if (!convertible(s) || !utf8Path) return false;

    // At the largest side this is 16384 * 16384 * 4 = 2^30, so it still fits in 32 bits with the
    // headers added.
    const std::uint32_t imageSize =
        static_cast<std::uint32_t>(s.width) * 4u * static_cast<std::uint32_t>(s.height);
    std::vector<std::uint8_t> file;
    file.reserve(54 + imageSize);
    file.push_back('B');
    file.push_back('M');
    // The 54 bytes are a 14-byte file header and a 40-byte info header; a 3 x 2 image makes a file
    // of 54 + 24 = 78.
    put32le(file, 54 + imageSize);  // file size
    put32le(file, 0);               // reserved
    put32le(file, 54);              // pixel data offset
    put32le(file, 40);              // info header size
    put32le(file, static_cast<std::uint32_t>(s.width));
    put32le(file, static_cast<std::uint32_t>(s.height));  // bottom-up rows
    put16le(file, 1);                                     // planes
    put16le(file, 32);                                    // bits per pixel
    put32le(file, 0);                                     // no compression
    put32le(file, imageSize);
    put32le(file, 2835);  // 72 dots per inch
    put32le(file, 2835);
    put32le(file, 0);  // colours used
    put32le(file, 0);  // important colours
    // The positive height above promises the bottom row first, hence the downward count. Pixels of
    // 4 bytes keep each row a multiple of 4, so no row padding is needed.
    for (std::int32_t y = s.height - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < s.width; ++x) {
            const Color c = colorAt(s, x, y);
            file.push_back(static_cast<std::uint8_t>(color::blue(c)));
            file.push_back(static_cast<std::uint8_t>(color::green(c)));
            file.push_back(static_cast<std::uint8_t>(color::red(c)));
            file.push_back(static_cast<std::uint8_t>(color::alpha(c)));
        }
    }
    return writeFile(utf8Path, file);
}

}  // namespace graphics
