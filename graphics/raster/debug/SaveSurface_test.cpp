/*
 * Saves small surfaces to a temporary folder, reads the files back and compares them with colours
 * worked out by hand. PNG files go through decodePng, a small strict reader built on zlib, while
 * BMP fields are checked at their fixed offsets. The table kCases drives both format tests through
 * makeSurface; palettes and refused input have tests of their own.
 */
#include "graphics/raster/debug/SaveSurface.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/testing/TempFolder.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

namespace {

// A file that cannot be opened gives an empty vector, just as an empty file does; the refusal test
// relies on this for a file that was never made.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Each byte is widened before the shift, since a byte promoted to int could overflow when shifted
// left by 24.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::uint32_t le16(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }

// Pixels run row by row from the top, so the one at (x, y) is at index y * width + x.
struct DecodedPng {
    std::uint32_t width = 0, height = 0;
    std::vector<Color> pixels;  // 0xAABBGGRR
};

// Reads back what saveSurfacePng wrote: chunk CRCs checked, IDAT inflated,
// every row of filter type 0.
bool decodePng(const std::vector<std::uint8_t>& file, DecodedPng& out) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return false;
    std::vector<std::uint8_t> idat;
    bool ended = false;
    for (std::size_t at = 8; at < file.size() && !ended;) {
        // Length, type and CRC take 12 bytes even when a chunk has no data.
        if (file.size() - at < 12) return false;
        const std::uint32_t length = be32(&file[at]);
        // Compared by subtraction, which the check above keeps from going below zero; adding a
        // huge length to the position could wrap instead.
        if (file.size() - at - 12 < length) return false;
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const std::uint8_t* data = &file[at + 8];
        // The CRC starts at the type, hence the 4 extra bytes, and its stored value follows the
        // data.
        const uLong crc = crc32(crc32(0, Z_NULL, 0), &file[at + 4], length + 4);
        if (crc != be32(data + length)) return false;
        if (type == "IHDR") {
            if (length != 13) return false;
            out.width = be32(data);
            out.height = be32(data + 4);
            if (data[8] != 8 || data[9] != 6 || data[10] || data[11] || data[12]) return false;
        } else if (type == "IDAT") {
            // Image data may be split over several chunks, so the pieces are joined before
            // inflating. Types not named here are skipped once their CRC matches.
            idat.insert(idat.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (!ended) return false;
    const std::size_t rowBytes = 1 + out.width * 4;
    std::vector<std::uint8_t> raw(rowBytes * out.height);
    uLongf size = raw.size();
    // Data that inflates to more than the expected size makes uncompress fail, and less shows in
    // the returned size. A 3 x 2 image must give exactly 26 bytes.
    if (uncompress(raw.data(), &size, idat.data(), idat.size()) != Z_OK || size != raw.size()) return false;
    for (std::uint32_t y = 0; y < out.height; ++y) {
        const std::uint8_t* row = &raw[y * rowBytes];
        if (row[0] != 0) return false;
        for (std::uint32_t x = 0; x < out.width; ++x) {
            const std::uint8_t* px = row + 1 + 4 * x;
            out.pixels.push_back(color::make(px[0], px[1], px[2], px[3]));
        }
    }
    return true;
}

class SaveSurfaceTest : public ::testing::Test {
protected:
    std::string path(const char* name) const { return folder_.hostOf(name); }

    // Must stay declared before dir_, because members are initialised in declaration order and
    // dir_ asks this one for its path.
    os::testing::TempFolder folder_{"save-surface"};
    std::string dir_ = folder_.path();
};

struct FormatCase {
    std::int32_t format;
    std::vector<std::uint32_t> native;  // 3 x 2 pixels
    std::vector<Color> colours;         // what the file holds
};

// The 16-bit channels are widened by shifting, with zeros in the low bits. Full red in Rgb565 is
// 31, which becomes 31 * 8 = 248 = 0xF8, and full green is 63 * 4 = 252 = 0xFC. The grey 0x8410
// holds 16, 32, 16, so each channel becomes 128 = 0x80. Argb32 values pass through unchanged,
// alpha included.
const FormatCase kCases[] = {
    {Argb32,
     {0xFF0000FF, 0x8000FF00, 0x00000000, 0xFFFF0000, 0x40102030, 0xFFFFFFFF},
     {0xFF0000FF, 0x8000FF00, 0x00000000, 0xFFFF0000, 0x40102030, 0xFFFFFFFF}},
    {Rgb565,
     {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410},
     {0xFF0000F8, 0xFF00FC00, 0xFFF80000, 0xFFF8FCF8, 0xFF000000, 0xFF808080}},
    {Rgb555,
     {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0000, 0x4210},
     {0xFF0000F8, 0xFF00F800, 0xFFF80000, 0xFFF8F8F8, 0xFF000000, 0xFF808080}},
};

// Fills the surface row by row: index 4 lands at x = 1, y = 1.
Painter makeSurface(const FormatCase& c) {
    Painter p(c.format, 3, 2);
    for (std::int32_t i = 0; i < 6; ++i) p.target->storePixel(i % 3, i / 3, c.native[i]);
    return p;
}

TEST_F(SaveSurfaceTest, PngHoldsEveryFormatAsRgba) {
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(c.format);
        Painter p = makeSurface(c);
        const std::string file = path(("f" + std::to_string(c.format) + ".png").c_str());
        ASSERT_TRUE(saveSurfacePng(*p.target, file.c_str()));
        DecodedPng png;
        ASSERT_TRUE(decodePng(readFile(file), png));
        EXPECT_EQ(png.width, 3u);
        EXPECT_EQ(png.height, 2u);
        EXPECT_EQ(png.pixels, c.colours);
    }
}

TEST_F(SaveSurfaceTest, BmpIsA32BitBottomUpFile) {
    for (const FormatCase& c : kCases) {
        SCOPED_TRACE(c.format);
        Painter p = makeSurface(c);
        const std::string file = path(("f" + std::to_string(c.format) + ".bmp").c_str());
        ASSERT_TRUE(saveSurfaceBmp(*p.target, file.c_str()));
        const std::vector<std::uint8_t> b = readFile(file);
        // 24 is 3 x 2 pixels of 4 bytes. The assertion ends the test on a wrong size, so the fixed
        // offsets below stay inside the buffer.
        ASSERT_EQ(b.size(), 54u + 24u);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(le32(&b[2]), 78u);   // file size
        EXPECT_EQ(le32(&b[10]), 54u);  // data offset
        EXPECT_EQ(le32(&b[14]), 40u);  // info header size
        EXPECT_EQ(le32(&b[18]), 3u);   // width
        EXPECT_EQ(le32(&b[22]), 2u);   // height, positive: bottom-up
        EXPECT_EQ(le16(&b[26]), 1u);   // planes
        EXPECT_EQ(le16(&b[28]), 32u);  // bits per pixel
        EXPECT_EQ(le32(&b[30]), 0u);   // no compression
        EXPECT_EQ(le32(&b[34]), 24u);  // image size
        // The file's first row is the surface's last, in B, G, R, A order.
        for (std::int32_t i = 0; i < 6; ++i) {
            const std::int32_t x = i % 3, y = i / 3;
            // With two rows, 1 - y flips them. Pixel 0 at (0, 0) is at 54 + 3 * 4 = 66, and pixel
            // 3 at (0, 1) is at 54, the first in the file.
            const std::uint8_t* px = &b[54 + ((1 - y) * 3 + x) * 4];
            EXPECT_EQ(color::make(px[2], px[1], px[0], px[3]), c.colours[i]) << i;
        }
    }
}

TEST_F(SaveSurfaceTest, PaletteSurfacesWriteTheirColours) {
    Painter p(Rgb565, 3, 1);
    std::uint32_t palette[256] = {};
    palette[1] = 0xF800;
    palette[2] = 0x001F;
    p.target->setPalette(palette);
    // With a palette set, the row holds one index byte per pixel, so the indices are written
    // straight into it.
    std::uint8_t* row = p.target->row(0);
    row[0] = 2;
    row[1] = 1;
    row[2] = 0;
    const std::string file = path("palette.png");
    ASSERT_TRUE(saveSurfacePng(*p.target, file.c_str()));
    DecodedPng png;
    ASSERT_TRUE(decodePng(readFile(file), png));
    // Indices 2, 1, 0 select 0x001F, 0xF800 and 0, which are blue, red and black. Alpha is 255
    // throughout, because the entries are 16-bit colours.
    EXPECT_EQ(png.pixels, (std::vector<Color>{0xFFF80000, 0xFF0000F8, 0xFF000000}));
}

TEST_F(SaveSurfaceTest, RefusesWhatCannotBeWritten) {
    Painter noPixels(Argb32);
    EXPECT_FALSE(saveSurfacePng(*noPixels.target, path("none.png").c_str()));
    Painter undrawable(9, 2, 2);
    EXPECT_FALSE(saveSurfaceBmp(*undrawable.target, path("none.bmp").c_str()));
    Painter fine(Argb32, 2, 2);
    // Opening a file for writing does not create its folder, so this surface passes the checks and
    // fails only in writeFile.
    EXPECT_FALSE(saveSurfacePng(*fine.target, (dir_ + "/missing/x.png").c_str()));
    EXPECT_FALSE(saveSurfacePng(*fine.target, nullptr));
    // The surface without pixels was turned down before any file was opened, so nothing is left to
    // read.
    EXPECT_TRUE(readFile(dir_ + "/none.png").empty());
}

}  // namespace

}  // namespace graphics
