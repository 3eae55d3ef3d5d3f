// A PNG writer for tests: whole files from unfiltered rows, with the
// filter of every row, the split of the compressed data into chunks,
// extra chunks and damaged checksums chosen by the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace graphics {

namespace testing {

struct PngChunk {
    std::string type;  // four letters
    std::vector<std::uint8_t> data;
};

struct PngPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 8;
    std::uint8_t colorType = 6;
    std::uint8_t interlace = 0;
    // Unfiltered rows as stored: samples packed, 16-bit samples big-endian.
    std::vector<std::vector<std::uint8_t>> rows;
    // The filter type of row y is filters[y % size]; empty means 0.  Types
    // above 4 store the row as it is behind that type byte.
    std::vector<std::uint8_t> filters;
    std::vector<std::uint8_t> palette;  // PLTE bytes; no chunk when empty
    bool hasTransparency = false;
    std::vector<std::uint8_t> transparency;  // tRNS bytes
    // The compressed data goes into IDAT chunks of this many bytes (0: one).
    std::size_t dataPiece = 0;
    std::vector<PngChunk> beforeData;  // after IHDR, PLTE and tRNS
    std::vector<PngChunk> afterData;   // before IEND
    bool badChecksums = false;
};

// Packs filter byte + bytes of every row, compresses them (zlib) and writes
// the chunks with their CRC-32.
std::vector<std::uint8_t> writePng(const PngPicture& picture);
// One chunk: length, type, data, CRC-32 (inverted when bad).
void appendChunk(std::vector<std::uint8_t>& out, const std::string& type,
                 const std::vector<std::uint8_t>& data, bool badChecksum = false);
// The signature and an IHDR chunk.
std::vector<std::uint8_t> pngHead(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                                  std::uint8_t colorType, std::uint8_t interlace = 0);

}  // namespace testing

}  // namespace graphics
