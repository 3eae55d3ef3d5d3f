/*
 * Builds PNG files as byte vectors in memory, runs them through PngFile::read and compares the
 * surfaces it returns pixel by pixel. Most tests follow one path: image() describes a picture,
 * writePng or pngHead with appendChunk turns it into bytes, decode() reads it, and pixels32
 * flattens the result for comparison. Expected values are worked out by hand, taken from a plainer
 * encoding of the same picture, or computed by premultiplied() from unpremultiplied colours. Later
 * tests damage or cut the bytes, make the stream throw, load through Painter, and check files from
 * a Python writer against libpng. Random input comes from fixed seeds, so a failure can be
 * repeated.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/Programs.h"
#include "base/testing/TempFolder.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/PngWriter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::appendChunk;
using testing::pngHead;
using testing::PngPicture;
using testing::writePng;
using Bytes = std::vector<std::uint8_t>;

// Wraps the bytes in a fresh stream, so each call starts at position 0, and takes ownership of the
// returned surface. A refused file shows up as a null pointer. The defaults ask for the whole
// image, premultiplied, as Argb32.
std::unique_ptr<Surface> decode(const Bytes& file, int alphaMode = 1, int format = Argb32,
                                const Rect* region = nullptr) {
    os::CMemoryInputStream stream(file.data(), static_cast<std::uint32_t>(file.size()));
    return std::unique_ptr<Surface>(PngFile::read(stream, region, alphaMode, format));
}

// For 32-bit surfaces only. Rows are reached through row(y) and just width pixels are taken from
// each, so bytes between the end of a row and the next are not compared. Pixel (x, y) lands at
// index y * width + x, with red in the lowest byte.
std::vector<std::uint32_t> pixels32(const Surface& s) {
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < s.height; ++y)
        for (std::int32_t x = 0; x < s.width; ++x)
            out.push_back(reinterpret_cast<const std::uint32_t*>(s.row(y))[x]);
    return out;
}

// c x (A + 1) / 256 per colour; opaque pixels as they are, clear ones 0.
std::uint32_t premultiplied(std::uint32_t rgba) {
    // The rounding is always down: colour 200 with alpha 128 gives 200 * 129 = 25800, and 25800 >>
    // 8 = 100. The two early returns agree with the formula, since c * 256 >> 8 is c and c * 1 >>
    // 8 is 0 for any byte. Alpha itself is carried over unchanged.
    const std::uint32_t a = rgba >> 24;
    if (a == 255) return rgba;
    if (a == 0) return 0;
    std::uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) out |= ((((rgba >> shift) & 0xFF) * (a + 1)) >> 8) << shift;
    return out;
}

// A w x h image of one colour type and depth whose rows are given as bytes.
PngPicture image(std::uint32_t w, std::uint8_t depth, std::uint8_t colorType, std::vector<Bytes> rows) {
    // The height comes from the number of rows, so it must be taken before rows is moved from. The
    // width is given in pixels and has to fit the byte length of the rows: a 4-pixel row of depth
    // 2 is one byte.
    PngPicture s;
    s.width = w;
    s.height = static_cast<std::uint32_t>(rows.size());
    s.bitDepth = depth;
    s.colorType = colorType;
    s.rows = std::move(rows);
    return s;
}

// PNG stores 16-bit samples and gray or RGB tRNS values high byte first, so 0x12FF becomes 0x12,
// 0xFF on any machine.
Bytes bytes16(std::initializer_list<std::uint16_t> values) {
    Bytes out;
    for (std::uint16_t v : values) {
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// The 7-byte prefix and the empty file check that a short signature is refused, not just a wrong
// one.
TEST(PngFile, SignatureMustBeCompleteAndExact) {
    const Bytes good = writePng(image(1, 8, 0, {{7}}));
    ASSERT_NE(decode(good), nullptr);
    EXPECT_EQ(decode(Bytes(good.begin(), good.begin() + 7)), nullptr);
    EXPECT_EQ(decode(Bytes{}), nullptr);
    Bytes wrong = good;
    // The second signature byte is the letter P, 80; 81 changes that one byte and leaves the rest
    // of the file valid.
    wrong[1] = 81;
    EXPECT_EQ(decode(wrong), nullptr);
}

// Every colour type and depth, stored as RGBA: alpha mode 0 keeps the
// colours with alpha byte 0, mode 1 premultiplies them.
TEST(PngFile, EveryColourTypeAndDepthBecomesRgba) {
    // Each case states its pixels before premultiplication, with their real alpha. The loop below
    // derives the expected result of both alpha modes from that single list.
    struct Case {
        const char* name;
        PngPicture picture;
        std::vector<std::uint32_t> rgba;  // 0xAABBGGRR
    };
    // 0x1B is 00 01 10 11 in bits, leftmost pixel in the high bits. Depth 2 samples are widened by
    // 85, giving 0x00, 0x55, 0xAA and 0xFF. The tRNS value 2 is compared with the raw sample, not
    // with the widened 0xAA.
    PngPicture gray2 = image(4, 2, 0, {{0x1B}});  // samples 0 1 2 3
    gray2.hasTransparency = true;
    gray2.transparency = {0, 2};
    PngPicture gray8 = image(2, 8, 0, {{0x40, 0x41}});
    gray8.hasTransparency = true;
    gray8.transparency = {0, 0x41};
    // Shows how 16 bits become 8: the high byte, plus 1 when the low byte exceeds it by more than
    // 128. For 0x12FF the difference is 255 - 18 = 237, giving 0x13; for 0x1290 it is 144 - 18 =
    // 126, giving 0x12.
    PngPicture gray16 = image(3, 16, 0, {bytes16({0x12FF, 0x1290, 0xABCD})});
    gray16.hasTransparency = true;
    gray16.transparency = bytes16({0xABCD});
    PngPicture gray16Near = image(1, 16, 0, {bytes16({0xABCC})});  // same high byte, not the value
    gray16Near.hasTransparency = true;
    gray16Near.transparency = bytes16({0xABCD});
    PngPicture rgb8 = image(2, 8, 2, {{10, 20, 30, 40, 50, 60}});
    rgb8.hasTransparency = true;
    rgb8.transparency = bytes16({40, 50, 60});
    // The two pixels differ only in the last low byte, 0xBC against 0xBD, and both reduce to the
    // same 8-bit colour. Only the second may become transparent, so the key has to be compared
    // before the samples are reduced.
    PngPicture rgb16 = image(2, 16, 2, {bytes16({0x1234, 0x5678, 0x9ABC, 0x1234, 0x5678, 0x9ABD})});
    rgb16.hasTransparency = true;
    rgb16.transparency = bytes16({0x1234, 0x5678, 0x9ABD});
    // Three entries and one transparency byte; index 7 has no entry.
    const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    PngPicture pal1 = image(3, 1, 3, {{0x40}});  // 0 1 0
    pal1.palette = palette;
    PngPicture pal2 = image(4, 2, 3, {{0x24}});  // 0 2 1 0
    pal2.palette = palette;
    // The tRNS chunk has one byte for three entries: entry 0 gets alpha 128 and the entries past
    // its end stay opaque.
    pal2.hasTransparency = true;
    pal2.transparency = {128};
    // Three 4-bit pixels fill one and a half bytes, so the last half byte is padding. Index 7 lies
    // past the three entries and is expected as opaque black, not as a refusal.
    PngPicture pal4 = image(3, 4, 3, {{0x71, 0x20}});  // 7 1 2
    pal4.palette = palette;
    pal4.hasTransparency = true;
    pal4.transparency = {0};
    PngPicture pal8 = image(4, 8, 3, {{0, 1, 2, 7}});
    pal8.palette = palette;
    pal8.hasTransparency = true;
    pal8.transparency = {60};

    // The values read alpha, blue, green, red from the high byte down, so the RGB bytes 10, 20, 30
    // appear as 0xFF1E140A. In the 16-bit alpha cases the alpha sample is reduced by the same rule
    // as the colours.
    const std::vector<Case> cases = {
        {"gray 1", image(3, 1, 0, {{0x40}}), {0xFF000000, 0xFFFFFFFF, 0xFF000000}},
        {"gray 2 + tRNS 2", gray2, {0xFF000000, 0xFF555555, 0x00AAAAAA, 0xFFFFFFFF}},
        {"gray 4", image(2, 4, 0, {{0x3F}}), {0xFF333333, 0xFFFFFFFF}},
        {"gray 8 + tRNS", gray8, {0xFF404040, 0x00414141}},
        {"gray 16 + tRNS", gray16, {0xFF131313, 0xFF121212, 0x00ABABAB}},
        {"gray 16 tRNS compares 16 bits", gray16Near, {0xFFABABAB}},
        {"gray alpha 8", image(2, 8, 4, {{200, 128, 9, 0}}), {0x80C8C8C8, 0x00090909}},
        {"gray alpha 16", image(1, 16, 4, {bytes16({0x12FF, 0x1290})}), {0x12131313}},
        {"rgb 8 + tRNS", rgb8, {0xFF1E140A, 0x003C3228}},
        {"rgb 16 + tRNS", rgb16, {0xFF9A5612, 0x009A5612}},
        {"rgba 8", image(2, 8, 6, {{200, 100, 50, 128, 1, 2, 3, 255}}), {0x803264C8, 0xFF030201}},
        {"rgba 16", image(1, 16, 6, {bytes16({0x12FF, 0x1290, 0xFF00, 0x8080})}), {0x80FF1213}},
        {"palette 1", pal1, {0xFF0000FF, 0xFF00FF00, 0xFF0000FF}},
        {"palette 2 + tRNS", pal2, {0x800000FF, 0xFFFF0000, 0xFF00FF00, 0x800000FF}},
        {"palette 4, index 7", pal4, {0xFF000000, 0xFF00FF00, 0xFFFF0000}},
        {"palette 8 + tRNS", pal8, {0x3C0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = writePng(c.picture);
        // Mode 0 keeps the colours of fully transparent pixels too: the gray 2 pixel with alpha 0
        // must still come back as 0xAAAAAA, whereas mode 1 turns it into 0.
        const auto kept = decode(file, 0);
        ASSERT_NE(kept, nullptr);
        ASSERT_EQ(kept->width, static_cast<std::int32_t>(c.picture.width));
        ASSERT_EQ(kept->height, 1);
        const auto premul = decode(file, 1);
        ASSERT_NE(premul, nullptr);
        for (std::size_t x = 0; x < c.rgba.size(); ++x) {
            SCOPED_TRACE(x);
            EXPECT_EQ(pixels32(*kept)[x], c.rgba[x] & 0x00FFFFFF);
            EXPECT_EQ(pixels32(*premul)[x], premultiplied(c.rgba[x]));
        }
    }
}

TEST(PngFile, PremultiplicationValues) {
    // 200 x 129 / 256 = 100; alpha 255 as it is; alpha 0 gives 0 whatever
    // the colour.
    const Bytes file = writePng(image(3, 8, 6, {{200, 100, 50, 128, 7, 8, 9, 255, 250, 250, 250, 0}}));
    const auto s = decode(file, 1);
    ASSERT_NE(s, nullptr);
    // The first pixel has alpha 0x80, blue 50 * 129 >> 8 = 25 (0x19), green 100 * 129 >> 8 = 50
    // (0x32) and red 100 (0x64). These literals are independent of the premultiplied() helper,
    // which the other tests rely on.
    EXPECT_EQ(pixels32(*s), (std::vector<std::uint32_t>{0x80193264, 0xFF090807, 0}));
}

// The file has one opaque pixel and one half transparent pixel, so the two alpha modes must agree
// on the first and differ on the second.
TEST(PngFile, SixteenBitSurfaces) {
    const Bytes file = writePng(image(2, 8, 6, {{0xFF, 0x80, 0x08, 0xFF, 200, 100, 50, 128}}));
    for (int format : {Rgb565, Rgb555}) {
        SCOPED_TRACE(format);
        const auto plain = decode(file, 0, format);
        const auto premul = decode(file, 1, format);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(premul, nullptr);
        // Mode 0: the colours, alpha ignored.  Mode 1: the premultiplied
        // colours (100, 50, 25), the image over black.
        const bool r565 = format == Rgb565;
        // Colour FF 80 08 in 5-6-5 is 31 << 11 | 32 << 5 | 1 = 0xFC01; in 5-5-5 it is 31 << 10 |
        // 16 << 5 | 1 = 0x7E01. The low bits are cut off, not rounded.
        const std::uint16_t first = r565 ? 0xFC01 : 0x7E01;
        EXPECT_EQ(*plain->pixel16(0, 0), first);
        EXPECT_EQ(*plain->pixel16(1, 0), r565 ? ((200 >> 3) << 11 | (100 >> 2) << 5 | 50 >> 3)
                                              : ((200 >> 3) << 10 | (100 >> 3) << 5 | 50 >> 3));
        EXPECT_EQ(*premul->pixel16(0, 0), first);
        // Premultiplying comes before the cut to 5 or 6 bits: red 200 becomes 100 and then 100 >>
        // 3 = 12. Cutting first would start from 25 and could give another value.
        EXPECT_EQ(*premul->pixel16(1, 0), r565 ? ((100 >> 3) << 11 | (50 >> 2) << 5 | 25 >> 3)
                                               : ((100 >> 3) << 10 | (50 >> 3) << 5 | 25 >> 3));
    }
    // A format that is none of the three supported ones gives null even though the file itself is
    // good.
    EXPECT_EQ(decode(file, 0, PixelFormatNone), nullptr);
}

// A 20 x 20 gray image whose pixel (x, y) is 10 y + x.
Bytes numberedImage() {
    // The largest value is 10 * 19 + 19 = 209, so nothing wraps in a byte. Moving one pixel
    // sideways changes the value by 1 and one row by 10, which makes a region that is off by one
    // visible.
    std::vector<Bytes> rows;
    for (int y = 0; y < 20; ++y) {
        Bytes row;
        for (int x = 0; x < 20; ++x) row.push_back(static_cast<std::uint8_t>(10 * y + x));
        rows.push_back(row);
    }
    PngPicture s = image(20, 8, 0, rows);
    // Mixing filter types means the rows below a region's top edge can be rebuilt only if the rows
    // above it were unfiltered as well.
    s.filters = {4, 1, 2, 3, 0};
    return writePng(s);
}

// Regions are half open: {3, 4, 7, 6} covers x 3 to 6 and y 4 to 5, a 4 x 2 surface. A region that
// misses the image gives a surface with a zero side, not null, so callers must be ready for an
// empty surface.
TEST(PngFile, RegionIsIntersectedWithTheImage) {
    const Bytes file = numberedImage();
    struct Case {
        // The expected origin in the image and the size after clipping. For {-10, -10, 5, 5} the
        // origin moves to 0, 0 and 5 x 5 remains. The INT32_MIN to INT32_MAX case has a width that
        // does not fit 32 bits, so clipping must come before any subtraction. {5, 5, 2, 2} is
        // inverted and counts as empty.
        Rect region;
        std::int32_t x0, y0, w, h;
    } cases[] = {
        {{-10, -10, 5, 5}, 0, 0, 5, 5},     {{3, 4, 7, 6}, 3, 4, 4, 2},
        {{15, 18, 100, 100}, 15, 18, 5, 2}, {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0, 0, 20, 20},
        {{30, 0, 40, 5}, 0, 0, 0, 5},       {{0, 25, 5, 40}, 0, 0, 5, 0},
        {{5, 5, 2, 2}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.region.x0 << "," << c.region.y0 << "," << c.region.x1 << "," << c.region.y1);
        const auto s = decode(file, 0, Argb32, &c.region);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->width, c.w);
        ASSERT_EQ(s->height, c.h);
        // Surface coordinates start at the clipped origin, not at the region's own corner.
        // Multiplying by 0x010101 copies the gray value into red, green and blue with alpha 0:
        // pixel (0, 0) of region {3, 4, 7, 6} is 43, so 0x2B2B2B. Empty surfaces run no
        // iterations.
        for (std::int32_t y = 0; y < c.h; ++y)
            for (std::int32_t x = 0; x < c.w; ++x)
                EXPECT_EQ(*s->pixel32(x, y),
                          0x010101u * static_cast<std::uint8_t>(10 * (c.y0 + y) + c.x0 + x));
    }
}

// Rows of changing bytes at each pixel distance of the filters: 1 byte
// (packed and 8-bit gray), 2, 3, 4, 6 and 8.
TEST(PngFile, AllFiltersGiveTheSameImage) {
    // Filters predict from the byte one whole pixel to the left, with a distance of at least 1.
    // The list covers each distance that the PNG types and depths can produce, from packed 1-bit
    // gray up to 16-bit RGBA.
    const struct {
        std::uint8_t depth, colorType;
    } kinds[] = {{1, 0}, {4, 0}, {8, 0}, {8, 4}, {8, 2}, {8, 6}, {16, 2}, {16, 6}, {8, 3}};
    std::mt19937 random(11);
    for (const auto& k : kinds) {
        SCOPED_TRACE(::testing::Message() << int(k.depth) << "/" << int(k.colorType));
        const int channels = k.colorType == 2 ? 3 : k.colorType == 4 ? 2 : k.colorType == 6 ? 4 : 1;
        const std::uint32_t w = 13;
        // Rounds up to whole bytes: 13 pixels of 1-bit gray need (13 + 7) / 8 = 2 bytes, 13 pixels
        // of 16-bit RGBA need 832 / 8 = 104.
        const std::size_t rowBytes = (w * k.depth * channels + 7) / 8;
        std::vector<Bytes> rows;
        for (int y = 0; y < 12; ++y) {
            Bytes row(rowBytes);
            // Smooth with noise, so that every predictor sees carries.
            for (std::size_t i = 0; i < rowBytes; ++i)
                row[i] = static_cast<std::uint8_t>(17 * y + 9 * i + random() % 40);
            rows.push_back(row);
        }
        PngPicture plain = image(w, k.depth, k.colorType, rows);
        // 256 entries make each possible index byte valid, and since red equals the index, two
        // different indices never give the same colour.
        if (k.colorType == 3) {
            for (int i = 0; i < 256; ++i)
                plain.palette.insert(plain.palette.end(),
                                     {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
        }
        // The picture without chosen filters is the reference, so the test checks that filtering
        // is undone, whatever the colours come out as. Mode 0 keeps alpha from hiding differences
        // in the colours of transparent pixels.
        const auto expected = decode(writePng(plain), 0);
        ASSERT_NE(expected, nullptr);
        // Types 1 to 4 are Sub, Up, Average and Paeth. Using one type from the first row on also
        // covers the top row, whose row above counts as zeros.
        for (std::uint8_t f = 1; f <= 4; ++f) {
            PngPicture filtered = plain;
            filtered.filters = {f};
            const auto got = decode(writePng(filtered), 0);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(pixels32(*got), pixels32(*expected)) << "filter " << int(f);
        }
        PngPicture mixed = plain;
        // Changes type from row to row, so each filter has to work on a previous row that another
        // filter produced.
        mixed.filters = {3, 0, 4, 1, 2, 4, 4, 3};
        const auto got = decode(writePng(mixed), 0);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(pixels32(*got), pixels32(*expected)) << "mixed";
    }
}

TEST(PngFile, UnknownFilterKeepsTheRowWithItsFirstByteCleared) {
    // Row 1 has filter type 7: stored as it came, its first byte 0; the
    // next row (Up) predicts from those bytes.
    PngPicture s = image(2, 8, 2, {{1, 2, 3, 4, 5, 6}, {10, 20, 30, 40, 50, 60}, {1, 1, 1, 1, 1, 1}});
    // None, then the undefined type 7, then Up. The third row is what shows which bytes the
    // decoder kept as the previous row.
    s.filters = {0, 7, 2};
    // The writer stores type 7 rows unfiltered; row 2 was written as Up from
    // row 1's true bytes, so it decodes against the cleared byte: 1 - 10.
    const auto got = decode(writePng(s), 0);
    ASSERT_NE(got, nullptr);
    // Row 1 starts with red 0 where the file had 10, hence 0x1E1400. In row 2 the stored
    // difference is 1 - 10 = 247 modulo 256, and adding it to the cleared 0 leaves 0xF7. The other
    // bytes come back as 1.
    EXPECT_EQ(pixels32(*got),
              (std::vector<std::uint32_t>{0x030201, 0x060504, 0x1E1400, 0x3C3228, 0x0101F7, 0x010101}));
}

// Each variant wraps the same image data differently and must decode to the same pixels. The
// reference is decoded once from the plain file.
TEST(PngFile, SplitDataChecksumsAndOtherChunksChangeNothing) {
    std::vector<Bytes> rows;
    for (int y = 0; y < 9; ++y) {
        Bytes row;
        for (int i = 0; i < 11 * 4; ++i) row.push_back(static_cast<std::uint8_t>(y * 31 + i * 5));
        rows.push_back(row);
    }
    PngPicture base = image(11, 8, 6, rows);
    base.filters = {0, 1, 2, 3, 4};
    const auto expected = decode(writePng(base), 1);
    ASSERT_NE(expected, nullptr);

    std::vector<std::pair<const char*, PngPicture>> variants;
    // A piece of 1 byte puts each byte of the compressed stream in its own chunk, even splitting
    // the two-byte zlib header. At 8192 the whole stream fits in one chunk, as the raw rows are
    // only 9 * 45 = 405 bytes.
    for (std::size_t piece : {1, 7, 45, 8192}) {
        PngPicture s = base;
        s.dataPiece = piece;  // 7 and 45 bytes end inside rows
        variants.emplace_back("split", s);
    }
    {
        PngPicture s = base;
        // Chunk checksums are not a reason to refuse a file. The checksum inside the zlib stream
        // is treated differently: DamagedCompressedDataGivesNull expects null when it is wrong.
        s.badChecksums = true;
        s.dataPiece = 13;
        variants.emplace_back("bad checksums", s);
    }
    {
        PngPicture s = base;
        // By PNG's naming rule the capital first letter of ZZZZ marks a chunk that a reader must
        // understand, yet it is passed over like the others. The set also covers a long body and
        // an empty one.
        s.beforeData = {{"tEXt", {'a', 0, 'b'}},
                        {"ZZZZ", Bytes(9000, 1)},
                        {"zzzz", {}},
                        {"IEND", {}}};  // an early end chunk does not stop the header loop
        variants.emplace_back("other chunks", s);
    }
    {
        PngPicture s = base;
        // Once the data has ended, later chunks must not touch the result: the short palette, the
        // stray IDAT and the second IHDR full of 0xFF would each do harm if they were acted on.
        s.afterData = {
            {"PLTE", {1, 2, 3}}, {"tRNS", {0}}, {"IDAT", {1, 2, 3}}, {"IHDR", Bytes(13, 0xFF)}, {"abcd", {}}};
        variants.emplace_back("chunks after the data", s);
    }
    {
        PngPicture s = base;
        s.interlace = 1;  // read as if not interlaced
        variants.emplace_back("interlace flag", s);
    }
    for (const auto& [name, picture] : variants) {
        SCOPED_TRACE(name);
        const auto got = decode(writePng(picture), 1);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(pixels32(*got), pixels32(*expected));
    }

    // Zero-length data chunks between the pieces are passed over.
    Bytes file = pngHead(11, 9, 8, 6);
    // The chunks are laid out by hand from here on, reusing the compressed stream that writePng
    // made so that only the chunk borders differ.
    const Bytes whole = writePng(base);
    // The single IDAT of the whole file starts after signature and IHDR.
    const std::size_t at = 8 + 25;
    // A chunk starts with its length, high byte first, then four letters of type. The data
    // therefore begins 8 bytes after the start of the chunk.
    const std::uint32_t len =
        (whole[at] << 24) | (whole[at + 1] << 16) | (whole[at + 2] << 8) | whole[at + 3];
    const Bytes data(whole.begin() + at + 8, whole.begin() + at + 8 + len);
    // An empty chunk comes first and two more sit in the middle. The decoder must go on to the
    // next chunk when one has no bytes, and not take that for the end of the data.
    appendChunk(file, "IDAT", {});
    appendChunk(file, "IDAT", Bytes(data.begin(), data.begin() + 20));
    appendChunk(file, "IDAT", {});
    appendChunk(file, "IDAT", {});
    appendChunk(file, "IDAT", Bytes(data.begin() + 20, data.end()));
    appendChunk(file, "IEND", {});
    const auto got = decode(file, 1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(pixels32(*got), pixels32(*expected));

    // The header chunk is read as 13 bytes and its checksum whatever its
    // length field says.
    for (std::uint8_t length : {0, 12, 14, 200}) {
        Bytes odd = whole;
        // Changes the low byte of the IHDR length, which is 13 in a good file. If the decoder used
        // this field, it would look for the next chunk in the wrong place.
        odd[8 + 3] = length;
        const auto s = decode(odd, 1);
        ASSERT_NE(s, nullptr) << int(length);
        EXPECT_EQ(pixels32(*s), pixels32(*expected)) << int(length);
    }
}

// Chunks that do not fit the image are ignored and the image still loads. The exception is a
// missing or malformed palette for a palette image, which ImagesItCannotConvertAreRefused covers.
TEST(PngFile, PaletteAndTransparencyChunkRules) {
    const Bytes palette = {10, 20, 30, 40, 50, 60};
    PngPicture base = image(2, 8, 3, {{0, 1}});
    base.palette = palette;
    // A transparency chunk longer than the palette is skipped.
    PngPicture longTrns = base;
    longTrns.hasTransparency = true;
    // Three alpha bytes for two entries: the whole chunk is dropped, not cut to two, so both
    // pixels stay opaque and keep their full colours under mode 1.
    longTrns.transparency = {1, 2, 3};
    auto s = decode(writePng(longTrns), 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(pixels32(*s), (std::vector<std::uint32_t>{0xFF1E140A, 0xFF3C3228}));
    // Gray and RGB transparency of the wrong length are skipped too.
    PngPicture gray = image(1, 8, 0, {{5}});
    gray.hasTransparency = true;
    // The first two bytes read as 5, the value of the pixel. Taking them in spite of the extra
    // byte would make the pixel transparent and give 0 in place of 0xFF050505.
    gray.transparency = {0, 5, 0};
    s = decode(writePng(gray), 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(pixels32(*s)[0], 0xFF050505u);
    // Only the first transparency chunk counts.
    PngPicture twice = base;
    twice.hasTransparency = true;
    twice.transparency = {0};
    // If this second chunk won, the pixels would have alpha 7 and 9. The expected result has entry
    // 0 clear and entry 1 opaque, which comes from the one-byte chunk.
    twice.beforeData = {{"tRNS", {7, 9}}};
    s = decode(writePng(twice), 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(pixels32(*s), (std::vector<std::uint32_t>{0, 0xFF3C3228}));
    // A palette for a non-palette image is ignored.
    PngPicture rgbWithPalette = image(1, 8, 2, {{1, 2, 3}});
    rgbWithPalette.palette = {9, 9, 9};
    s = decode(writePng(rgbWithPalette), 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(pixels32(*s)[0], 0xFF030201u);
}

// The base picture is shown to decode first, so a null in the loop comes from the one change a
// case makes.
TEST(PngFile, ImagesItCannotConvertAreRefused) {
    PngPicture base = image(2, 8, 3, {{0, 1}});
    base.palette = {1, 2, 3, 4, 5, 6};
    ASSERT_NE(decode(writePng(base)), nullptr);
    std::vector<std::pair<const char*, PngPicture>> cases;
    // Copies the base before changing it, so cases do not build on each other.
    auto add = [&](const char* name, auto change) {
        PngPicture s = base;
        change(s);
        cases.emplace_back(name, s);
    };
    add("colour type 5", [](PngPicture& s) { s.colorType = 5; });
    add("colour type 1", [](PngPicture& s) { s.colorType = 1; });
    add("colour type 7", [](PngPicture& s) { s.colorType = 7; });
    add("palette depth 16", [](PngPicture& s) { s.bitDepth = 16; });
    add("palette depth 3", [](PngPicture& s) { s.bitDepth = 3; });
    add("rgb depth 4", [](PngPicture& s) { s.colorType = 2, s.bitDepth = 4; });
    add("gray depth 9", [](PngPicture& s) { s.colorType = 0, s.bitDepth = 9; });
    add("no palette", [](PngPicture& s) { s.palette.clear(); });
    // This case and the two after it put the PLTE chunk in as raw bytes through beforeData, with
    // the palette field left empty, to get palette sizes of their own choosing: 0 bytes, 771 = 3 *
    // 257 bytes, and 10 bytes, which is no multiple of 3.
    add("empty palette", [](PngPicture& s) { s.palette.clear(), s.beforeData = {{"PLTE", {}}}; });
    add("palette of 257 entries", [](PngPicture& s) {
        s.palette.clear(), s.beforeData = {{"PLTE", Bytes(771, 1)}};
    });
    add("palette of 10 bytes", [](PngPicture& s) {
        s.palette.clear(), s.beforeData = {{"PLTE", Bytes(10, 1)}};
    });
    for (const auto& [name, picture] : cases) {
        SCOPED_TRACE(name);
        // Rows of the size the header gives: only the header is at fault.
        PngPicture s = picture;
        const int channels = s.colorType == 2 ? 3 : s.colorType == 4 ? 2 : s.colorType == 6 ? 4 : 1;
        // For example, palette depth 3 gives (2 * 3 + 7) / 8 = 1 byte a row and depth 16 gives 4.
        // Colour types 1, 5 and 7 count as one channel.
        s.rows.assign(2, Bytes((s.width * s.bitDepth * channels + 7) / 8, 0));
        s.height = 2;
        EXPECT_EQ(decode(writePng(s)), nullptr);
    }
    // A 256-entry palette is the most that is taken.
    PngPicture full = base;
    // 768 bytes are 256 entries of 3, the number an 8-bit index can address.
    full.palette = Bytes(768, 3);
    EXPECT_NE(decode(writePng(full)), nullptr);
}

// Two limits apply together: no side above 16384, and no more than 4096 * 4096 = 16777216 pixels.
// 4097 x 4096 passes the first and fails the second. 65536 x 65536 is exactly 2^32, which would
// wrap to 0 in 32-bit arithmetic, and 0x80000000 is negative as a signed 32-bit number.
TEST(PngFile, DimensionsPastTheCapsAreRefused) {
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{0, 1},           {1, 0},
                                                             {0x80000000u, 1}, {0xFFFFFFFFu, 0xFFFFFFFFu},
                                                             {16385, 1},       {1, 16385},
                                                             {4097, 4096},     {65536, 65536}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        Bytes file = pngHead(w, h, 16, 6);
        appendChunk(file, "IDAT", Bytes(100, 0));
        appendChunk(file, "IEND", {});
        EXPECT_EQ(decode(file), nullptr);
    }
    // At the caps: a 16384-pixel row and a 4096 x 4096 image.
    for (const auto& [w, h] : {std::pair<std::uint32_t, std::uint32_t>{16384, 1}, {4096, 4096}}) {
        // Each row is one filter byte and 4 bytes a pixel, 65537 bytes for the widest row. Raw
        // data of zeros gives filter type 0 throughout and compresses to a small file.
        const std::size_t rowBytes = std::size_t{w} * 4 + 1;
        const Bytes raw(rowBytes * h, 0);
        // compressBound gives the largest size the output can need. compress then replaces n with
        // the size it used, so the vector must be cut to n before it goes into the chunk.
        uLongf n = compressBound(raw.size());
        Bytes packed(n);
        ASSERT_EQ(compress(packed.data(), &n, raw.data(), raw.size()), Z_OK);
        packed.resize(n);
        Bytes file = pngHead(w, h, 8, 6);
        appendChunk(file, "IDAT", packed);
        appendChunk(file, "IEND", {});
        // At 16 bits a pixel the 4096 x 4096 surface takes 32 MB of pixels, half of what Argb32
        // would need.
        const auto s = decode(file, 1, Rgb565);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->width, static_cast<std::int32_t>(w));
        EXPECT_EQ(s->height, static_cast<std::int32_t>(h));
    }
}

TEST(PngFile, TruncatedFilesGiveNull) {
    PngPicture s = image(5, 8, 2, {Bytes(15, 1), Bytes(15, 2), Bytes(15, 3)});
    // The extra chunk adds cuts between the image data and IEND, where all pixels are already
    // decoded.
    s.afterData = {{"tEXt", {'x'}}};
    const Bytes file = writePng(s);
    ASSERT_NE(decode(file), nullptr);
    // Every cut, including those inside the checksum of IEND.
    for (std::size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(decode(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n))), nullptr);
    }
}

// The chunk layout stays intact and only bytes of the zlib stream change, so each refusal comes
// from the decompression side.
TEST(PngFile, DamagedCompressedDataGivesNull) {
    std::vector<Bytes> rows(6, Bytes(24));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t i = 0; i < 24; ++i) rows[y][i] = static_cast<std::uint8_t>(y * i);
    const Bytes good = writePng(image(6, 8, 6, rows));
    ASSERT_NE(decode(good), nullptr);
    const std::size_t data = 8 + 25 + 8;  // first byte of the zlib stream
    const std::uint32_t len =
        (good[data - 8] << 24) | (good[data - 7] << 16) | (good[data - 6] << 8) | good[data - 5];
    // Header with a preset dictionary, a wrong header check, and a wrong
    // Adler-32 at the end of the stream.
    Bytes dict = good;
    // Sets the preset dictionary bit, keeps the two level bits and clears the five check bits,
    // which the next line fills in again.
    const int flags = (dict[data + 1] & 0xC0) | 0x20;
    // The two header bytes read as one number must be a multiple of 31. With 0x78 and flags 0xA0
    // the number is 30880, the remainder is 4, and adding 27 gives 30907 = 31 * 997. The outer %
    // 31 turns 31 into 0 when nothing has to be added. The dictionary bit is then the header's
    // only fault.
    dict[data + 1] = static_cast<std::uint8_t>(flags + (31 - (dict[data] * 256 + flags) % 31) % 31);
    Bytes check = good;
    // Changes the header number by 1, so it is no longer a multiple of 31.
    check[data + 1] ^= 1;
    Bytes adler = good;
    // The Adler-32 is the last four bytes of the stream, after all the rows. The file is refused
    // although each pixel could be decoded.
    adler[data + len - 1] ^= 0xFF;
    Bytes blockType = good;
    // Byte 2 is the first after the zlib header. Its bit 0 marks the last block and bits 1 and 2
    // hold the block type, so 0x06 sets the type to 3.
    blockType[data + 2] |= 0x06;  // reserved block type 3
    for (const Bytes* f : {&dict, &check, &adler, &blockType}) EXPECT_EQ(decode(*f), nullptr);
}

// Unlike a truncated file, the stream here is complete, with a proper end and checksum. It merely
// holds fewer bytes than the header promises, and that is accepted.
TEST(PngFile, CompressedStreamEndingEarlyRepeatsTheBytesLeft) {
    // Two rows declared, one row of data: the second row unfilters what the
    // first left in the row buffer, its RGBA form: bytes 10, 10 (gray).
    Bytes file = pngHead(2, 2, 8, 0);
    const Bytes raw = {0, 10, 20};
    uLongf n = compressBound(raw.size());
    Bytes packed(n);
    ASSERT_EQ(compress(packed.data(), &n, raw.data(), raw.size()), Z_OK);
    packed.resize(n);
    appendChunk(file, "IDAT", packed);
    appendChunk(file, "IEND", {});
    const auto s = decode(file, 1);
    ASSERT_NE(s, nullptr);
    // Row 0 turned into RGBA starts 10, 10, 10, 255. Read again as two gray samples, its first two
    // bytes are 10 and 10, which gives two pixels of 0x0A in row 1 where the 20 no longer appears.
    EXPECT_EQ(pixels32(*s), (std::vector<std::uint32_t>{0xFF0A0A0A, 0xFF141414, 0xFF0A0A0A, 0xFF0A0A0A}));
}

// Guards against a shortcut that skips converting the rows outside the region: such rows would
// leave other bytes in the row buffer, and the rows after them would change.
TEST(PngFile, RegionsOfAnEarlyEndedStreamMatchTheWholeImage) {
    // One row of data for eight declared rows, filtered "Up": every later row
    // adds the row before to what the first left, so each row depends on all
    // rows above it.  A region must see the same rows as the whole image,
    // however little of the image it keeps.
    Bytes file = pngHead(3, 8, 8, 0);
    // Filter type 2, then the three gray samples. With no row above, the first row is 7, 50, 200
    // as it stands.
    const Bytes raw = {2, 7, 50, 200};
    uLongf n = compressBound(raw.size());
    Bytes packed(n);
    ASSERT_EQ(compress(packed.data(), &n, raw.data(), raw.size()), Z_OK);
    packed.resize(n);
    appendChunk(file, "IDAT", packed);
    appendChunk(file, "IEND", {});
    const auto whole = decode(file);
    ASSERT_NE(whole, nullptr);
    const std::vector<std::uint32_t> all = pixels32(*whole);
    for (const Rect& region : {Rect(0, 0, 3, 1), Rect(0, 2, 3, 5), Rect(1, 6, 3, 8), Rect(0, 7, 3, 40)}) {
        const auto part = decode(file, 1, Argb32, &region);
        ASSERT_NE(part, nullptr);
        std::vector<std::uint32_t> expected;
        // The last region reaches down to 40, so the expected rows stop at the image height of 8,
        // as clipping does. The four regions keep the top row, the middle, a corner without the
        // first column, and the bottom row.
        for (std::int32_t y = region.y0; y < std::min(region.y1, 8); ++y)
            for (std::int32_t x = region.x0; x < region.x1; ++x) expected.push_back(all[y * 3 + x]);
        EXPECT_EQ(pixels32(*part), expected) << region.y0 << ".." << region.y1;
    }
}

TEST(PngFile, CompressedDataPastTheLastRowIsPassedOver) {
    // Two rows declared, the stream holds them and 12000 bytes more, all in
    // one data chunk longer than the input buffer: the chunks after it are
    // still found where they start.
    Bytes raw = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,  // filter 0, four RGB pixels
                 0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  1,  2};
    std::mt19937 random(5);
    // Random bytes hardly compress, which keeps the chunk large. The assertion on the packed size
    // makes sure that the stream does not fit in a single 8192-byte read.
    for (int i = 0; i < 12000; ++i) raw.push_back(static_cast<std::uint8_t>(random()));
    uLongf n = compressBound(raw.size());
    Bytes packed(n);
    ASSERT_EQ(compress(packed.data(), &n, raw.data(), raw.size()), Z_OK);
    packed.resize(n);
    ASSERT_GT(packed.size(), 8192u + 100u);
    Bytes file = pngHead(4, 2, 8, 2);
    appendChunk(file, "IDAT", packed);
    // Finding this chunk and IEND depends on skipping exactly the unread rest of the IDAT chunk
    // and its checksum. Being off by some bytes would make random data look like a chunk header.
    appendChunk(file, "tEXt", {'k', 0, 'v'});
    appendChunk(file, "IEND", {});
    const auto s = decode(file, 0);
    ASSERT_NE(s, nullptr);
    const std::vector<std::uint32_t> expected = {0x030201, 0x060504, 0x090807, 0x0C0B0A,
                                                 0x070809, 0x040506, 0x010203, 0x020100};
    EXPECT_EQ(pixels32(*s), expected);
}

// Fails with an I/O error once limit bytes have been read.
class FailingStream : public os::CMemoryInputStream {
public:
    FailingStream(const Bytes& data, std::uint32_t limit)
        : CMemoryInputStream(data.data(), static_cast<std::uint32_t>(data.size())), limit_(limit) {}
    // The test is made before anything is read: a request that would end past the limit throws as
    // a whole and leaves the position where it was. A large buffered request can therefore throw
    // while the position is still well below the limit.
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        if (tell() + count > limit_) throw os::IOException(u"read failed");
        return CMemoryInputStream::read(buffer, count);
    }

private:
    // The furthest position, counted from the start of the data, at which a read may end.
    std::uint32_t limit_;
};

TEST(PngFile, StreamErrorsPassThrough) {
    const Bytes file = numberedImage();
    // Limit 20 falls inside the IHDR chunk, which takes bytes 8 to 32, and the last one inside the
    // checksum of IEND. An I/O error must reach the caller as the exception and not be turned into
    // the null that means an unreadable file.
    for (std::uint32_t limit : {20u, 40u, 60u, static_cast<std::uint32_t>(file.size()) - 2}) {
        FailingStream stream(file, limit);
        EXPECT_THROW(PngFile::read(stream, nullptr, 1, Argb32), os::IOException) << limit;
    }
}

TEST(PngFile, MutatedFilesNeverFault) {
    // Under the sanitizers: no read or write out of bounds, whatever the
    // bytes, and every surface that comes back has the size it says.
    PngPicture pal = image(9, 4, 3, std::vector<Bytes>(7, Bytes{0x12, 0x34, 0x56, 0x78, 0x9A}));
    pal.palette = Bytes(30, 77);
    pal.hasTransparency = true;
    pal.transparency = {1, 2, 3};
    pal.filters = {0, 1, 2, 3, 4};
    PngPicture deep = image(5, 16, 6, std::vector<Bytes>(6, Bytes(40, 0x9C)));
    deep.filters = {4, 3};
    std::mt19937 random(2026);
    for (const Bytes& base : {writePng(pal), writePng(deep), numberedImage()}) {
        for (int round = 0; round < 1500; ++round) {
            Bytes f = base;
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                // Positions start at 8, so the signature survives and each file gets past the
                // first check. Lengths, types, header fields and compressed data can all be hit.
                const std::size_t at = 8 + random() % (f.size() - 8);
                f[at] = static_cast<std::uint8_t>(random());
            }
            // The alpha mode follows round modulo 2 and the format round modulo 3, so all four
            // combinations come up. Null is an acceptable answer here.
            const auto s = decode(f, static_cast<int>(round & 1), round % 3 == 0 ? Rgb565 : Argb32);
            if (s != nullptr && s->width > 0 && s->height > 0) {
                ASSERT_NE(s->pixels, nullptr);
                // Compared in 64 bits, so that a damaged size cannot wrap in the product and pass
                // unnoticed.
                ASSERT_GE(static_cast<std::int64_t>(s->capacity),
                          static_cast<std::int64_t>(s->stride) * s->height);
            }
        }
    }
}

TEST(PngFile, PainterLoadsPngIntoEveryFormat) {
    const Bytes file = writePng(image(2, 8, 6, {{200, 100, 50, 128, 1, 2, 3, 255}}));
    {
        Painter p(Argb32);
        os::CMemoryInputStream stream(file.data(), static_cast<std::uint32_t>(file.size()));
        // loadImage gives the premultiplied pixels, the same as alpha mode 1 of PngFile::read.
        // Each block makes a new stream because reading moves the position.
        p.loadImage(stream, nullptr, 0, 0);
        ASSERT_TRUE(p.isValid());
        EXPECT_EQ(testing::pixelsOf(p), (std::vector<std::uint32_t>{0x80193264, 0xFF030201}));
    }
    {
        Painter p(Argb32);
        os::CMemoryInputStream stream(file.data(), static_cast<std::uint32_t>(file.size()));
        // The flag of loadPng runs the other way from alphaMode: 1 gives the plain colours with
        // alpha 0, and 0 gives the premultiplied ones.
        ASSERT_TRUE(p.loadPng(stream, nullptr, 1));
        EXPECT_EQ(testing::pixelsOf(p), (std::vector<std::uint32_t>{0x3264C8, 0x030201}));
    }
    // A 16-bit painter asking for premultiplied colours gets every row
    // written: the image over black.
    for (std::uint8_t flag : {0, 1}) {
        Painter p(Rgb565);
        os::CMemoryInputStream stream(file.data(), static_cast<std::uint32_t>(file.size()));
        ASSERT_TRUE(p.loadPng(stream, nullptr, flag));
        // With flag 0 the first pixel is halved by its alpha of 128, from 200, 100, 50 to 100, 50,
        // 25. The second pixel is opaque, and its values 1, 2, 3 vanish when cut to 5 or 6 bits,
        // so it is 0 either way.
        const std::uint32_t r = flag ? 200 : 100, g = flag ? 100 : 50, b = flag ? 50 : 25;
        EXPECT_EQ(testing::pixelsOf(p),
                  (std::vector<std::uint32_t>{(r >> 3) << 11 | (g >> 2) << 5 | b >> 3,
                                              (1u >> 3) << 11 | (2u >> 2) << 5 | 3u >> 3}));
    }
}

// --- Files written by another program, decoded by libpng as the judge -------

// Writes PNG files of every colour type and depth the decoder takes, with
// random filters, tRNS chunks and data split over several chunks.
const char kPythonWriter[] = R"PY(
import random, struct, sys, zlib

def chunk(t, d):
    c = struct.pack('>I', len(d)) + t + d
    return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)

def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)

def write(path, w, h, depth, ctype, rows, plte=None, trns=None, rnd=None):
    ch = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    bpp = max(1, depth * ch // 8)
    raw = b''
    prior = bytes(len(rows[0]))
    for row in rows:
        f = rnd.randrange(5)
        out = bytearray([f])
        for i, x in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = prior[i]
            c = prior[i - bpp] if i >= bpp else 0
            pred = [0, a, b, (a + b) // 2, paeth(a, b, c)][f]
            out.append((x - pred) & 255)
        raw += bytes(out)
        prior = row
    data = zlib.compress(raw, rnd.choice([1, 6, 9]))
    head = struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, 0)
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head)
    if plte is not None: png += chunk(b'PLTE', plte)
    if trns is not None: png += chunk(b'tRNS', trns)
    at = 0
    while at < len(data):
        n = rnd.randrange(1, 400)
        png += chunk(b'IDAT', data[at:at + n])
        at += n
    png += chunk(b'IEND', b'')
    open(path, 'wb').write(png)

def pack(samples, depth):
    if depth == 8: return bytes(samples)
    if depth == 16: return b''.join(struct.pack('>H', s) for s in samples)
    out = bytearray()
    per = 8 // depth
    for i in range(0, len(samples), per):
        v = 0
        for j in range(per):
            s = samples[i + j] if i + j < len(samples) else 0
            v = (v << depth) | s
        out.append(v)
    return bytes(out)

out = sys.argv[1]
rnd = random.Random(1234)
combos = [(0, d) for d in (1, 2, 4, 8, 16)] + [(3, d) for d in (1, 2, 4, 8)] + \
         [(c, d) for c in (2, 4, 6) for d in (8, 16)]
for ctype, depth in combos:
    for variant in range(3):
        w, h = rnd.randrange(1, 40), rnd.randrange(1, 30)
        ch = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
        top = (1 << depth) - 1
        plte = trns = None
        if ctype == 3:
            n = rnd.randrange(1, min(256, top + 1) + 1)
            top = n - 1
            plte = bytes(rnd.randrange(256) for _ in range(3 * n))
            if variant > 0:
                trns = bytes(rnd.randrange(256) for _ in range(rnd.randrange(0, n + 1)))
        samples = [[rnd.randrange(top + 1) for _ in range(w * ch)] for _ in range(h)]
        if variant > 0 and ctype in (0, 2):
            key = samples[rnd.randrange(h)][:ch] if ch == 1 else samples[rnd.randrange(h)][0:3]
            for row in samples:  # make the key colour appear often
                for x in range(0, w, 3): row[x * ch:x * ch + ch] = key
            trns = b''.join(struct.pack('>H', v) for v in key)
        rows = [pack(r, depth) for r in samples]
        write('%s/c%d_d%d_v%d.png' % (out, ctype, depth, variant), w, h, depth, ctype, rows,
              plte, trns, rnd)
)PY";

// Holds width * height pixels row by row, 8 bits a channel and not premultiplied, so the expected
// values of both alpha modes can be derived from it.
struct LibpngImage {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> rgba;  // 0xAABBGGRR
};

// libpng's own RGBA: palette and transparency expanded, gray copied to RGB,
// opaque alpha added.  16-bit samples come out of libpng whole and are
// reduced here by the program's rule (high byte, plus 1 when the low byte is
// more than 128 above it), which libpng's exact scaling does not follow: it
// also rounds down, 0xFE38 to 0xFD.
bool decodeWithLibpng(const Bytes& file, LibpngImage& out) {
    // Warnings (an empty palette transparency chunk) are not failures here.
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    // Stands in for a file: libpng hands the pointer back to the callback, which copies from
    // position at and moves on. The reader has to live as long as libpng reads.
    struct Reader {
        const Bytes* data;
        std::size_t at;
    } reader{&file, 0};
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep d, png_size_t n) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        // png_error does not return. It jumps to the setjmp below, so the copy is never reached
        // with too few bytes left.
        if (r->at + n > r->data->size()) png_error(p, "short");
        std::memcpy(d, r->data->data() + r->at, n);
        r->at += n;
    });
    // Must come before the first call that reads, since libpng reports errors by jumping back
    // here. The second return frees both structures and reports failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_read_info(png, info);
    // Taken before the conversions are requested, from the header as stored. Depths below 8 are
    // expanded to one byte a sample, while 16-bit samples keep two.
    const bool deep = png_get_bit_depth(png, info) == 16;
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    // Applies to images that have no alpha after the expansion. 0xFFFF is opaque at both sample
    // sizes.
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    // Needed after the requests above and before the row size is asked for: it updates info to
    // describe the converted rows.
    png_read_update_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    const std::size_t sampleBytes = deep ? 2 : 1;
    // The loop below indexes four samples a pixel, so any other row layout has to stop here before
    // the row buffer is sized and filled.
    if (png_get_rowbytes(png, info) != out.width * 4 * sampleBytes) png_error(png, "not RGBA");
    out.rgba.assign(std::size_t{out.width} * out.height, 0);
    Bytes row(out.width * 4 * sampleBytes);
    for (std::uint32_t y = 0; y < out.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (std::uint32_t x = 0; x < out.width; ++x) {
            std::uint32_t p = 0;
            for (std::uint32_t c = 0; c < 4; ++c) {
                const std::uint8_t* s = row.data() + (x * 4 + c) * sampleBytes;
                const int hi = s[0];
                // 0x12FF gives 0x13 and 0x1290 gives 0x12. The sum stays within a byte: the low
                // byte is at most 255, so a difference above 128 needs a high byte of at most 126.
                // The rule applies to alpha as well.
                const int v = deep && s[1] - hi > 128 ? hi + 1 : hi;
                p |= static_cast<std::uint32_t>(v) << (8 * c);
            }
            out.rgba[std::size_t{y} * out.width + x] = p;
        }
    }
    // Reads on through IEND, so a fault after the last row also counts as a failure.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The Python script writes the files, libpng gives the expected RGBA, and the decoder has to match
// it exactly in both alpha modes.
TEST(PngFile, FilesFromAnotherWriterMatchLibpng) {
    ASSERT_TRUE(os::testing::programInstalled("python3"));
    const os::testing::TempFolder folder("png-peer");
    const std::filesystem::path dir = folder.path();
    {
        // The block closes the stream at its end, so the script is completely on disk before
        // python3 is started.
        std::ofstream script(dir / "writer.py");
        script << kPythonWriter;
    }
    // The quotes keep a folder path with spaces together as one shell argument. The second
    // argument is the folder the pictures are written to.
    const std::string command = "python3 '" + (dir / "writer.py").string() + "' '" + dir.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "python3 is needed to write the files";

    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // The script lies in the same folder as the pictures and is skipped here.
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first argument make this a variable; without them the
        // line would declare a function.
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LibpngImage judge;
        ASSERT_TRUE(decodeWithLibpng(file, judge));
        const auto kept = decode(file, 0);
        const auto premul = decode(file, 1);
        ASSERT_NE(kept, nullptr);
        ASSERT_NE(premul, nullptr);
        ASSERT_EQ(kept->width, static_cast<std::int32_t>(judge.width));
        ASSERT_EQ(kept->height, static_cast<std::int32_t>(judge.height));
        std::vector<std::uint32_t> colours, premultipliedColours;
        for (std::uint32_t p : judge.rgba) {
            colours.push_back(p & 0x00FFFFFF);
            // Premultiplies after the reduction to 8 bits, the order in which the decoder's 16-bit
            // results are expected too.
            premultipliedColours.push_back(premultiplied(p));
        }
        EXPECT_EQ(pixels32(*kept), colours);
        EXPECT_EQ(pixels32(*premul), premultipliedColours);
        ++files;
    }
    // Five gray depths, four palette depths and two depths for each of three other colour types
    // make 15 combinations, with three variants each. The count keeps the test from passing when
    // the loop found no files or too few.
    EXPECT_EQ(files, 3 * 15);
}

}  // namespace

}  // namespace graphics
