/*
 * Checks the bitmap bytes, the joined texture map and the painted cube texture. A small image with
 * repeated colours is written in both depths, and header fields are read back at their byte
 * offsets with u16 and u32. Rows are then compared byte by byte, which pins down row order,
 * channel order and padding together.
 */
#include "mapwriter/RasterTextureWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace map::writer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads little-endian, and at() throws if the file is too short. The top byte is cast before the
// shift because, as an int, a value of 0x80 or more would reach the sign bit.
std::uint32_t u32(const Bytes& b, std::size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
std::uint32_t u16(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }

// Three pixels a row: 9 bytes padded to 12 at 24 bits, 3 padded to 4 at 8.
TextureImage twoRows() {
    TextureImage image;
    image.width = 3;
    image.height = 2;
    // Six pixels but four colours: the first recurs within its row and the second in the next row,
    // so the palette must reuse entries.
    image.pixels = {0x112233, 0x445566, 0x112233, 0x778899, 0xAABBCC, 0x445566};
    return image;
}

TEST(RasterTextureWriter, TwentyFourBitRowsAreBottomUpBlueFirstAndPadded) {
    const Bytes b = writeBitmap(twoRows(), BitmapDepth::Bits24);
    ASSERT_EQ(b.size(), 14u + 40u + 24u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // The size field covers the whole file, both headers included.
    EXPECT_EQ(u32(b, 2), b.size());
    EXPECT_EQ(u32(b, 10), 54u);
    EXPECT_EQ(u32(b, 14), 40u);
    EXPECT_EQ(u32(b, 18), 3u);
    EXPECT_EQ(u32(b, 22), 2u);
    EXPECT_EQ(u16(b, 26), 1u);
    EXPECT_EQ(u16(b, 28), 24u);
    EXPECT_EQ(u32(b, 30), 0u);
    EXPECT_EQ(u32(b, 34), 24u);
    // The file's first row is the image's last.
    const Bytes firstRow(b.begin() + 54, b.begin() + 66);
    // 0x778899 comes out as 99 88 77, and three zeros take the 9 bytes to 12.
    EXPECT_EQ(firstRow, (Bytes{0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA, 0x66, 0x55, 0x44, 0, 0, 0}));
    const Bytes secondRow(b.begin() + 66, b.end());
    EXPECT_EQ(secondRow, (Bytes{0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0, 0, 0}));
}

TEST(RasterTextureWriter, PaletteFormListsColoursInOrderOfFirstUse) {
    const Bytes b = writeBitmap(twoRows(), BitmapDepth::Palette8);
    const std::uint32_t pixels = 14 + 40 + 1024;
    ASSERT_EQ(b.size(), pixels + 8u);
    EXPECT_EQ(u32(b, 10), pixels);
    EXPECT_EQ(u16(b, 28), 8u);
    EXPECT_EQ(u32(b, 46), 256u);
    // Entries blue, green, red, 0.
    EXPECT_EQ(u32(b, 54), 0x112233u);
    EXPECT_EQ(u32(b, 58), 0x445566u);
    EXPECT_EQ(u32(b, 62), 0x778899u);
    EXPECT_EQ(u32(b, 66), 0xAABBCCu);
    // The fifth entry is the first unused one.
    EXPECT_EQ(u32(b, 70), 0u);
    // The bottom row has indices 2, 3, 1 and the top row 0, 1, 0, each with one byte of padding.
    EXPECT_EQ(Bytes(b.begin() + pixels, b.end()), (Bytes{2, 3, 1, 0, 0, 1, 0, 0}));

    TextureImage many;
    many.width = 257;
    many.height = 1;
    // All 257 pixels differ, one colour more than the palette holds.
    for (std::uint32_t i = 0; i < 257; ++i) many.pixels.push_back(i);
    EXPECT_THROW(writeBitmap(many, BitmapDepth::Palette8), std::invalid_argument);
}

TEST(RasterTextureWriter, TextureMapIsTheHeaderThenTheImageWithTheFileSize) {
    const Bytes image = writeBitmap(twoRows(), BitmapDepth::Bits24);
    MapHeader header = rasterTextureHeader();
    header.stamp = 0xCAFE;
    const Bytes file = writeRasterTextureMap(header, image);
    ASSERT_EQ(file.size(), 208u + image.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'G', 'Y', 'R', 'x'}));
    EXPECT_EQ(u32(file, 4), 1u);
    // The data size was left at 0, so the writer filled in the file's size.
    EXPECT_EQ(u32(file, 8), file.size());
    EXPECT_EQ(u32(file, 12), 0xCAFEu);
    EXPECT_EQ(u32(file, 92), 0u);
    EXPECT_EQ(Bytes(file.begin() + 208, file.end()), image);
}

TEST(RasterTextureWriter, CubeTextureHasSixFacesWithAMarkedCornerEach) {
    const TextureImage t = cubeTexture(4);
    ASSERT_EQ(t.width, 12);
    ASSERT_EQ(t.height, 8);
    for (int face = 0; face < 6; ++face) {
        // Faces are numbered along the upper row and then the lower, so face 4 starts at column 4,
        // row 4.
        const int x0 = (face % 3) * 4;
        const int y0 = (face / 3) * 4;
        EXPECT_EQ(t.at(x0, y0), 0xFFFFFFu) << face;
        // Cells of one pixel: a checker of the colour and its darker half.
        EXPECT_EQ(t.at(x0 + 1, y0), (kCubeFaceColours[face] >> 1) & 0x7F7F7F) << face;
        EXPECT_EQ(t.at(x0 + 2, y0), kCubeFaceColours[face]) << face;
        EXPECT_EQ(t.at(x0 + 3, y0 + 3), kCubeFaceColours[face]) << face;
    }
    const TextureImage wide = cubeTexture(4, false);
    // Three faces of 4 pixels and the one extra column.
    EXPECT_EQ(wide.width, 13);
    EXPECT_EQ(wide.height, 8);
}

}  // namespace
}  // namespace map::writer
