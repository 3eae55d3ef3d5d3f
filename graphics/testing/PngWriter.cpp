/*
 * Builds PNG files in memory for tests, with checksums that can be spoiled on request. The rows
 * are filtered one by one and compressed into a single zlib stream, which is then cut into data
 * chunks between the header and the end chunk. Every chunk gets its length and checksum in the
 * same helper. Header values are written as given, so a picture may also describe something a
 * decoder has to refuse.
 */
#include "graphics/testing/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace graphics {

namespace testing {

namespace {

// Most significant byte first, as PNG stores its integers: 258 becomes 0, 0, 1, 2.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Samples per pixel. Gray and palette pictures have one, and so does any colour type not listed.
int channels(std::uint8_t colorType) {
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// Picks the neighbour nearest to a + b - c. Ties go to a, then b, and a decoder must break them
// the same way. With a = 10, b = 20, c = 15 the estimate is 15, the distances are 5, 5 and 0, and
// c is returned.
std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

}  // namespace

void appendChunk(std::vector<std::uint8_t>& out, const std::string& type,
                 const std::vector<std::uint8_t>& data, bool badChecksum) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so it starts here.
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    if (badChecksum) crc ^= 0xFFFFFFFFu;
    put32(out, static_cast<std::uint32_t>(crc));
}

std::vector<std::uint8_t> pngHead(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                                  std::uint8_t colorType, std::uint8_t interlace) {
    std::vector<std::uint8_t> out = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, width);
    put32(ihdr, height);
    // The two zeros are the compression and filter methods; with them the header data is 13 bytes.
    ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, interlace});
    appendChunk(out, "IHDR", ihdr);
    return out;
}

std::vector<std::uint8_t> writePng(const PngPicture& picture) {
    const std::size_t bitsPerPixel = std::size_t{picture.bitDepth} * channels(picture.colorType);
    // Filters work on bytes, so the left neighbour is at least one byte away: 1 for 1-bit gray, 6
    // for 16-bit RGB.
    const std::size_t bpp = std::max<std::size_t>(1, bitsPerPixel / 8);
    // Rounded up to whole bytes: ten 1-bit pixels take 2 bytes.
    const std::size_t rowBytes = (picture.width * bitsPerPixel + 7) / 8;

    std::vector<std::uint8_t> raw;
    // The row above the first one counts as zeros.
    std::vector<std::uint8_t> prior(rowBytes, 0);
    for (std::size_t y = 0; y < picture.rows.size(); ++y) {
        const std::vector<std::uint8_t>& row = picture.rows[y];
        if (row.size() != rowBytes) throw std::invalid_argument("row size");
        // The filter list repeats down the picture, and an empty list means no filtering. A number
        // above 4 is still written, with the row bytes left as they are.
        const std::uint8_t f = picture.filters.empty() ? 0 : picture.filters[y % picture.filters.size()];
        raw.push_back(f);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = prior[i];
            const int c = i >= bpp ? prior[i - bpp] : 0;
            int pred = 0;
            switch (f) {
            case 1:
                pred = a;
                break;
            case 2:
                pred = b;
                break;
            case 3:
                pred = (a + b) >> 1;
                break;
            case 4:
                pred = paeth(a, b, c);
                break;
            default:
                break;
            }
            // The difference wraps modulo 256, and the decoder's addition undoes it: 5 - 10 is
            // stored as 251.
            raw.push_back(static_cast<std::uint8_t>(row[i] - pred));
        }
        prior = row;
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        throw std::runtime_error("compress");
    packed.resize(packedSize);

    std::vector<std::uint8_t> out =
        pngHead(picture.width, picture.height, picture.bitDepth, picture.colorType, picture.interlace);
    // pngHead takes no checksum flag, so the first checksum byte is changed in place, after the
    // 8-byte signature, 8 bytes of length and type and 13 of data.
    if (picture.badChecksums) {
        // Rewrite the header chunk with a damaged checksum.
        out[8 + 8 + 13] ^= 0x5A;
    }
    // PNG wants the palette before the transparency, and both before the image data.
    if (!picture.palette.empty()) appendChunk(out, "PLTE", picture.palette, picture.badChecksums);
    if (picture.hasTransparency) appendChunk(out, "tRNS", picture.transparency, picture.badChecksums);
    for (const PngChunk& c : picture.beforeData) appendChunk(out, c.type, c.data, picture.badChecksums);
    // Never 0, since even empty input compresses to a few bytes, so the loop advances. With pieces
    // of 10, 25 bytes become chunks of 10, 10 and 5.
    const std::size_t piece = picture.dataPiece == 0 ? packed.size() : picture.dataPiece;
    for (std::size_t at = 0; at < packed.size(); at += piece) {
        const std::size_t n = std::min(piece, packed.size() - at);
        appendChunk(out, "IDAT",
                    std::vector<std::uint8_t>(packed.begin() + static_cast<std::ptrdiff_t>(at),
                                              packed.begin() + static_cast<std::ptrdiff_t>(at + n)),
                    picture.badChecksums);
    }
    for (const PngChunk& c : picture.afterData) appendChunk(out, c.type, c.data, picture.badChecksums);
    appendChunk(out, "IEND", {}, picture.badChecksums);
    return out;
}

}  // namespace testing

}  // namespace graphics
