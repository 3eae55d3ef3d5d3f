/*
 * Checks the bitmap reader, writer and file helpers against files built byte by byte, against each
 * other and against ImageMagick. A builder lays out a BMP with freely chosen fields, small helpers
 * decode it into a new painter or collect what the writer emits, and the tests compare native
 * pixels or raw bytes. Damaged input comes from patching or cutting a good file, or from a stream
 * that fails on purpose. Tests that need real files share a fixture with a temporary folder.
 */
#include "graphics/codecs/BitmapFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/testing/Programs.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::makePainter;
using testing::nativeAt;
using testing::pixelsOf;

// Writes low byte first, as BMP fields are stored. The vector must already reach past the
// position; neither helper grows it.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}
// The top byte is widened to unsigned before its shift, since a value of 0x80 or more moved up by
// 24 would not fit an int.
std::uint32_t get32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// Builds BMP files byte by byte: every field can be set, including to
// values no well-made file has.
struct BmpBuilder {
    // The defaults describe a valid 1 x 1 file of 24 bits with the long header, so a test sets
    // only what it is about.
    std::uint32_t bits = 24;
    std::int32_t width = 1;
    std::int32_t height = 1;        // positive: rows stored bottom-up
    std::uint32_t headerSize = 40;  // 12: the short form
    std::uint32_t planes = 1;
    std::uint32_t compression = 0;
    std::uint32_t masks[3] = {0, 0, 0};  // written when compression is 3
    // Left at 0 for an 8-bit file, build fills in the palette's own size when that is below 256;
    // any other value is written as given.
    std::uint32_t coloursUsed = 0;
    std::vector<Color> palette;  // entries written (colours used decides what is read)
    // File pixel values in image order, top row first; missing ones are 0.
    std::vector<std::uint32_t> pixels;

    // Works out the padding apart from the reader, with the side widened to 64 bits before its
    // sign is dropped. Three 24-bit pixels give (72 + 31) / 32 * 4 = 12 bytes.
    std::uint32_t stride() const {
        const std::uint64_t w = width < 0 ? -std::int64_t{width} : width;
        return static_cast<std::uint32_t>((bits * w + 31) / 32 * 4);
    }
    std::uint32_t rows() const {
        return static_cast<std::uint32_t>(height < 0 ? -std::int64_t{height} : height);
    }

    // Lays out the file header, info header, masks or palette, then rows. The sizes in the headers
    // match the bytes produced, so damage is left to the tests that patch the result.
    Bytes build() const {
        const bool shortForm = headerSize == 12;
        // The reader takes 40 bytes of any long header, however short it
        // says it is.
        std::size_t infoBytes = shortForm ? 12 : std::max<std::uint32_t>(headerSize, 40);
        // Masks follow the first 40 bytes of the info header; a longer header
        // holds them itself.
        if (!shortForm && compression == 3 && infoBytes < 52) infoBytes = 52;
        const std::size_t entryBytes = shortForm ? 3 : 4;
        // For 8-bit files the palette goes where the reader seeks it, right behind the declared
        // header size: byte 26 for the short form, 54 for 40 bytes and 122 for 108.
        const std::size_t paletteAt = 14 + (shortForm || bits == 8 ? headerSize : infoBytes);
        // Rows start behind whichever ends last, the header or the palette. A full palette behind
        // the 40-byte header gives 54 + 1024 = 1078, behind the short one 26 + 768 = 794.
        const std::size_t dataOffset = std::max(14 + infoBytes, paletteAt + palette.size() * entryBytes);
        const std::size_t total = dataOffset + std::size_t{stride()} * rows();
        // The buffer has at least 54 bytes, so the header fields below have room even when the
        // image itself is tiny. The zero fill supplies row padding and the fields not written.
        Bytes b(std::max<std::size_t>(total, 14 + std::max<std::size_t>(infoBytes, 40)), 0);
        b.resize(std::max(b.size(), total));
        b[0] = 'B';
        b[1] = 'M';
        put32(b, 2, static_cast<std::uint32_t>(total));
        put32(b, 10, static_cast<std::uint32_t>(dataOffset));
        put32(b, 14, headerSize);
        if (shortForm) {
            // Only the low 16 bits fit here, so a negative height cannot be expressed in the short
            // form.
            put16(b, 18, static_cast<std::uint32_t>(width));
            put16(b, 20, static_cast<std::uint32_t>(height));
            put16(b, 22, planes);
            put16(b, 24, bits);
        } else {
            put32(b, 18, static_cast<std::uint32_t>(width));
            put32(b, 22, static_cast<std::uint32_t>(height));
            put16(b, 26, planes);
            put16(b, 28, bits);
            put32(b, 30, compression);
            put32(b, 34, stride() * rows());
            // A palette of fewer than 256 entries says how many it has.
            const std::uint32_t used = coloursUsed != 0 || bits != 8 || palette.size() >= 256
                                           ? coloursUsed
                                           : static_cast<std::uint32_t>(palette.size());
            // An explicit count wins over the palette's size, which lets a file carry three
            // entries and declare two.
            put32(b, 46, used);
            if (compression == 3)
                for (int i = 0; i < 3; ++i) put32(b, 54 + 4 * i, masks[i]);
        }
        // Entries are blue, green, red. In the long form the fourth byte stays 0, which the reader
        // must not take as transparency.
        std::size_t at = paletteAt;
        for (Color c : palette) {
            b[at] = static_cast<std::uint8_t>(color::blue(c));
            b[at + 1] = static_cast<std::uint8_t>(color::green(c));
            b[at + 2] = static_cast<std::uint8_t>(color::red(c));
            at += entryBytes;
        }
        // The number of pixels a padded row can hold; together with the width it keeps the loop
        // below from writing past the row.
        const std::uint32_t w = stride() * 8 / bits;
        const std::int64_t absWidth = width < 0 ? -std::int64_t{width} : width;
        for (std::uint32_t y = 0; y < rows(); ++y) {
            // Pixels are listed from the top, so with a positive height image row 0 lands in the
            // last file row.
            const std::uint32_t fileRow = height > 0 ? rows() - 1 - y : y;
            for (std::int64_t x = 0; x < absWidth && x < w; ++x) {
                const std::size_t i = y * absWidth + x;
                const std::uint32_t v = i < pixels.size() ? pixels[i] : 0;
                const std::size_t p = dataOffset + std::size_t{fileRow} * stride() + x * (bits / 8);
                // The low byte goes first: 0x102030 in a 24-bit file becomes 30 20 10, that is
                // blue, green, red.
                for (std::uint32_t k = 0; k < bits / 8; ++k)
                    b[p + k] = static_cast<std::uint8_t>(v >> (8 * k));
            }
        }
        return b;
    }
};

// Decodes bytes into a new painter of the format; the painter has no
// pixels when the reader refused.
struct Decoded {
    bool ok;
    Painter painter;
};
Decoded decode(const Bytes& bytes, std::int32_t format, std::int32_t shift = 0, bool keepPalette = false) {
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // The painter has a format but no pixels, which the reader requires before it decodes
    // anything.
    Decoded d{false, Painter(format)};
    d.ok = BitmapFile::read(stream, d.painter, shift, keepPalette);
    return d;
}

// Collects a written file in memory. A refusal by the writer passes through as its exception.
Bytes written(const Painter& p) {
    os::CBufferOutputStream out(64);
    BitmapFile::write(out, p);
    return Bytes(out.bytes().begin(), out.bytes().begin() + out.bytes().size());
}

// Expected values go through the colour conversion of the pixel format code rather than the
// reader's own packing, so a slip in that packing shows up. 16-bit values are widened to compare
// with pixelsOf.
std::vector<std::uint32_t> toFormat(const std::vector<Color>& colours, std::int32_t format) {
    std::vector<std::uint32_t> v;
    for (Color c : colours) v.push_back(color::toNative(format, c));
    return v;
}

// Alpha is 255 because decoded pixels are opaque whatever the file holds.
constexpr Color rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return color::make(r, g, b, 255); }

// --- Decoding ---------------------------------------------------------------

struct DepthCase {
    const char* name;
    BmpBuilder file;
    std::vector<Color> expected;  // image order, top row first
};

// Each case gives one file and its colours from the top row down. The expected values are plain
// colours, so one case serves all three surface formats.
std::vector<DepthCase> depthCases() {
    std::vector<DepthCase> cases;
    {
        BmpBuilder f;
        f.bits = 24;
        f.width = 3;  // rows of 9 bytes padded to 12
        f.height = 2;
        // Pixel values read as red, green, blue from the top byte down. The last three use
        // different values in each channel, so swapped channels or a shifted row cannot go
        // unnoticed.
        f.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030, 0x808182, 0x01FEFD};
        cases.push_back({"24-bit",
                         f,
                         {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(0x10, 0x20, 0x30),
                          rgb(0x80, 0x81, 0x82), rgb(0x01, 0xFE, 0xFD)}});
    }
    {
        BmpBuilder f;
        f.bits = 32;
        f.width = 2;
        f.height = 2;
        // The top byte is never read as alpha.
        f.pixels = {0x00123456, 0xFF654321, 0x80FFFFFF, 0x01000000};
        cases.push_back(
            {"32-bit", f, {rgb(0x12, 0x34, 0x56), rgb(0x65, 0x43, 0x21), rgb(255, 255, 255), rgb(0, 0, 0)}});
    }
    {
        BmpBuilder f;
        f.bits = 16;
        f.width = 3;
        f.height = 1;
        // 5-5-5 unless colours used is exactly 65536.
        f.pixels = {0x1234, 0x7FFF, 0x8000};
        // The same three values are decoded under both layouts. 0x1234 has fields 4, 17, 20 in
        // 5-5-5, giving 0x20, 0x88, 0xA0; in 5-6-5 they are 2, 17, 20, giving 0x10, 0x44, 0xA0.
        // 0x8000 is an unused bit in the first and red 16 in the second.
        f.coloursUsed = 65535;
        cases.push_back({"16-bit 555", f, {rgb(0x20, 0x88, 0xA0), rgb(0xF8, 0xF8, 0xF8), rgb(0, 0, 0)}});
        f.coloursUsed = 65536;
        cases.push_back({"16-bit 565 by colours used",
                         f,
                         {rgb(0x10, 0x44, 0xA0), rgb(0x78, 0xFC, 0xF8), rgb(0x80, 0, 0)}});
    }
    {
        BmpBuilder f;
        f.bits = 16;
        f.width = 2;
        f.height = 1;
        f.compression = 3;
        f.masks[0] = 0x0F00;  // 4-4-4: fields narrower than a byte move up
        f.masks[1] = 0x00F0;
        f.masks[2] = 0x000F;
        // 0x0F5A gives 0xF0, 0x50, 0xA0, one nibble each. In 0xF123 the top nibble lies outside
        // the masks and must leave no trace in the colour.
        f.pixels = {0x0F5A, 0xF123};
        cases.push_back({"16-bit bit fields 444", f, {rgb(0xF0, 0x50, 0xA0), rgb(0x10, 0x20, 0x30)}});
    }
    {
        BmpBuilder f;
        f.bits = 32;
        f.width = 2;
        f.height = 1;
        f.compression = 3;
        f.masks[0] = 0x3FF00000;  // 10-10-10: only the top 8 bits of a field stay
        f.masks[1] = 0x000FFC00;
        f.masks[2] = 0x000003FF;
        // Green 0x200 loses its two low bits and becomes 0x80, and blue 0x0FF becomes 0x3F. The
        // second pixel sets the two bits above the masks, which must be ignored, and its red of 3
        // falls to 0.
        f.pixels = {(0x3FFu << 20) | (0x200u << 10) | 0x0FF, 0xC0000000u | (0x003u << 20) | 0x3FC};
        cases.push_back({"32-bit bit fields 10-10-10", f, {rgb(0xFF, 0x80, 0x3F), rgb(0x00, 0x00, 0xFF)}});
    }
    {
        BmpBuilder f;
        f.bits = 24;
        f.width = 2;
        f.height = 1;
        f.compression = 3;
        f.masks[0] = 0x0000FF;  // swapped channels
        f.masks[1] = 0x00FF00;
        f.masks[2] = 0xFF0000;
        // With red in the lowest byte, 0x112233 decodes to red 0x33, green 0x22, blue 0x11. This
        // shows that the masks are honoured for 24 bits too.
        f.pixels = {0x112233, 0xA0B0C0};
        cases.push_back({"24-bit bit fields", f, {rgb(0x33, 0x22, 0x11), rgb(0xC0, 0xB0, 0xA0)}});
    }
    {
        BmpBuilder f;
        f.bits = 8;
        f.width = 5;  // rows of 5 bytes padded to 8
        f.height = 2;
        f.palette = {rgb(1, 2, 3), rgb(200, 100, 50), rgb(255, 255, 255)};
        f.coloursUsed = 2;  // entries beyond the second are not read and give 0
        // The indices 2 and 255 lie beyond the two declared colours. They must decode to 0, even
        // though the file holds a third entry in the place for index 2.
        f.pixels = {0, 1, 2, 255, 1, 1, 0, 0, 1, 0};
        cases.push_back({"8-bit, two colours",
                         f,
                         {rgb(1, 2, 3), rgb(200, 100, 50), 0, 0, rgb(200, 100, 50), rgb(200, 100, 50),
                          rgb(1, 2, 3), rgb(1, 2, 3), rgb(200, 100, 50), rgb(1, 2, 3)}});
    }
    {
        BmpBuilder f;
        f.bits = 8;
        f.width = 2;
        f.height = 1;
        // With 256 entries and no explicit count, build writes 0 as colours used. Only indices 7
        // and 255 have a colour, so a table cut short would lose the second one.
        f.palette.assign(256, 0);
        f.palette[7] = rgb(9, 8, 7);
        f.palette[255] = rgb(0xF0, 0x0F, 0x80);
        f.pixels = {255, 7};
        cases.push_back({"8-bit, colours used 0 means 256", f, {rgb(0xF0, 0x0F, 0x80), rgb(9, 8, 7)}});
        f.headerSize = 12;  // short header: 3-byte palette entries
        cases.push_back({"8-bit, short header", f, {rgb(0xF0, 0x0F, 0x80), rgb(9, 8, 7)}});
        // The palette now starts at byte 122. A reader that looked right behind the 40 bytes it
        // had read would pick up zeros from the rest of the header.
        f.headerSize = 108;  // a longer header is read through its first 40 bytes
        cases.push_back({"8-bit, 108-byte header", f, {rgb(0xF0, 0x0F, 0x80), rgb(9, 8, 7)}});
    }
    {
        BmpBuilder f;
        f.headerSize = 12;
        f.bits = 24;
        f.width = 1;  // a 1 x 1 24-bit file has 4-byte rows
        f.height = 1;
        f.pixels = {0xABCDEF};
        cases.push_back({"24-bit, short header", f, {rgb(0xAB, 0xCD, 0xEF)}});
    }
    {
        BmpBuilder f;
        f.headerSize = 16;  // any size of 12 or more but 12 is read as 40
        f.bits = 32;
        f.width = 1;
        f.height = 1;
        f.pixels = {0x0A0B0C};
        cases.push_back({"32-bit, 16-byte header", f, {rgb(0x0A, 0x0B, 0x0C)}});
    }
    return cases;
}

// Runs each case through both row orders and all three formats. The trace names the combination,
// since a failure inside the loops would otherwise not say which file it was.
TEST(BitmapFileRead, EveryDepthAndHeaderInBothRowOrdersAndEveryFormat) {
    for (const DepthCase& c : depthCases()) {
        for (int order = 0; order < 2; ++order) {
            BmpBuilder file = c.file;
            if (order == 1) {
                // The same image stored top-down; the short header has no sign.
                if (file.headerSize == 12) continue;
                // Only the storage order changes: pixels are listed in image order, so the
                // expected colours stay the same for both signs.
                file.height = -file.height;
            }
            const Bytes bytes = file.build();
            for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
                SCOPED_TRACE(std::string(c.name) + (order ? " top-down" : " bottom-up") + " format " +
                             std::to_string(format));
                Decoded d = decode(bytes, format);
                // Stops here on a refusal, because the checks below need a sized painter.
                ASSERT_TRUE(d.ok);
                EXPECT_EQ(d.painter.width(), std::abs(file.width));
                EXPECT_EQ(d.painter.height(), static_cast<std::int32_t>(file.rows()));
                EXPECT_EQ(d.painter.target->palette, nullptr);
                EXPECT_EQ(pixelsOf(d.painter), toFormat(c.expected, format));
                // The painter can be drawn on at once: its clip covers it.
                EXPECT_EQ(d.painter.clip, Rect(0, 0, d.painter.width(), d.painter.height()));
            }
        }
    }
}

TEST(BitmapFileRead, RowStrideRoundsUpToFourBytes) {
    BmpBuilder f;
    f.bits = 24;
    f.width = 3;
    f.height = 2;
    EXPECT_EQ(f.stride(), 12u);
    const Bytes bytes = f.build();
    EXPECT_EQ(bytes.size(), 54u + 24u);
    // One byte fewer than the rows need: refused.
    Bytes cut(bytes.begin(), bytes.end() - 1);
    // The size field is lowered along with the data, so the file agrees with itself; what remains
    // are 23 bytes for two rows of 12.
    put32(cut, 2, static_cast<std::uint32_t>(cut.size()));
    EXPECT_FALSE(decode(cut, Argb32).ok);
}

TEST(BitmapFileRead, DownscaleTakesTheNearestSample) {
    // 4 x 4, every pixel distinct: value 0x10 * y + x in each channel.
    BmpBuilder f;
    f.bits = 24;
    f.width = 4;
    f.height = 4;
    // Multiplying by 0x10101 repeats a byte in all three channels: at x 3, y 2 the value is 0x23
    // and the pixel 0x232323. A wrong sample therefore tells which position it came from.
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) f.pixels.push_back(0x10101 * (0x10 * y + x));
    const auto at = [](std::uint32_t x, std::uint32_t y) {
        const std::uint32_t v = 0x10 * y + x;
        return rgb(v, v, v);
    };
    for (std::int32_t sign : {1, -1}) {
        BmpBuilder file = f;
        file.height *= sign;
        // Samples are taken in file order: file rows 0 and 2, which are the
        // image's rows 3 and 1 when the file is stored bottom-up.
        const auto fileAt = [&](std::uint32_t x, std::uint32_t fileRow) {
            return at(x, sign > 0 ? 3 - fileRow : fileRow);
        };
        const Bytes bytes = file.build();
        Decoded half = decode(bytes, Argb32, 1);
        ASSERT_TRUE(half.ok);
        EXPECT_EQ(half.painter.width(), 2);
        EXPECT_EQ(half.painter.height(), 2);
        std::vector<std::uint32_t> samples = {fileAt(0, 0), fileAt(2, 0), fileAt(0, 2), fileAt(2, 2)};
        // The list above is in file order. In a bottom-up file the first row read belongs at the
        // bottom of the result, so the two pairs change places.
        if (sign > 0) std::swap_ranges(samples.begin(), samples.begin() + 2, samples.begin() + 2);
        EXPECT_EQ(pixelsOf(half.painter), samples);
        Decoded quarter = decode(bytes, Rgb565, 2);
        ASSERT_TRUE(quarter.ok);
        // Four divides both sides, which leaves a single pixel: the first one of the first file
        // row.
        EXPECT_EQ(pixelsOf(quarter.painter), (std::vector<std::uint32_t>{color::toRgb565(fileAt(0, 0))}));
        // 4 is no multiple of 8: read at full size; so is a negative exponent.
        for (std::int32_t shift : {3, -1, 40, INT_MIN}) {
            // An exponent of 40 is above the reader's limit of 16 and is dropped before it can be
            // used in a shift.
            Decoded full = decode(bytes, Argb32, shift);
            ASSERT_TRUE(full.ok);
            EXPECT_EQ(full.painter.width(), 4);
            EXPECT_EQ(nativeAt(full.painter, 3, 2), at(3, 2));
        }
    }
    // An odd side drops the downscale.
    BmpBuilder odd;
    // The height of 4 could be halved but the width of 5 could not; the scale applies to both
    // sides or to neither.
    odd.bits = 8;
    odd.width = 5;
    odd.height = 4;
    odd.palette = {rgb(1, 1, 1), rgb(2, 2, 2)};
    odd.pixels.assign(20, 1);
    Decoded d = decode(odd.build(), Argb32, 1);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.painter.width(), 5);
    EXPECT_EQ(d.painter.height(), 4);
}

TEST(BitmapFileRead, LargeDownscaleStepsAcrossTheWholeRow) {
    // 32-bit with 2^6: a sample step of 256 bytes, which must not wrap to 0.
    BmpBuilder f;
    f.bits = 32;
    f.width = 128;
    // A negative height stores the rows top-down, so pixel 64 of the list lies in the first file
    // row, the only one that is sampled. The samples are at x 0 and 64, that is bytes 0 and 256.
    f.height = -64;
    f.pixels.assign(128 * 64, 0x111111);
    f.pixels[64] = 0xABCDEF;
    Decoded d = decode(f.build(), Argb32, 6);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(pixelsOf(d.painter),
              (std::vector<std::uint32_t>{rgb(0x11, 0x11, 0x11), rgb(0xAB, 0xCD, 0xEF)}));
    // 8-bit with 2^8: a step of 256 indices.
    BmpBuilder g;
    // The same step of 256 bytes on the palette path, which has its own loop. The result is 512 /
    // 256 by 256 / 256, or 2 x 1.
    g.bits = 8;
    g.width = 512;
    g.height = -256;
    g.palette = {rgb(1, 1, 1), rgb(2, 2, 2)};
    g.pixels.assign(512 * 256, 0);
    g.pixels[256] = 1;
    Decoded e = decode(g.build(), Argb32, 8);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(pixelsOf(e.painter), (std::vector<std::uint32_t>{rgb(1, 1, 1), rgb(2, 2, 2)}));
}

TEST(BitmapFileRead, KeepPaletteLeavesIndicesAndANativePalette) {
    BmpBuilder f;
    f.bits = 8;
    f.width = 5;
    f.height = 2;
    f.palette = {rgb(0xF8, 0, 0), rgb(0, 0xFC, 0), rgb(0x12, 0x34, 0x56)};
    f.pixels = {0, 1, 2, 1, 0, 2, 2, 2, 1, 1};
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        SCOPED_TRACE(format);
        Decoded d = decode(f.build(), format, 0, true);
        ASSERT_TRUE(d.ok);
        const Surface& s = *d.painter.target;
        ASSERT_NE(s.palette, nullptr);
        // Five indices are padded to eight, the length the reader asks for so that the rows match
        // those of a file.
        EXPECT_EQ(s.stride, 8);
        EXPECT_EQ(s.width, 5);
        // The palette is kept in the surface's format, not as file colours, so the expected
        // entries are converted for each format in turn.
        for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(s.palette[i], color::toNative(format, f.palette[i]));
        // The builder declares three colours, so the fourth entry must be cleared rather than
        // filled with bytes that follow the palette.
        EXPECT_EQ(s.palette[3], 0u);
        for (std::int32_t y = 0; y < 2; ++y)
            for (std::int32_t x = 0; x < 5; ++x) EXPECT_EQ(s.row(y)[x], f.pixels[y * 5 + x]);
    }
    // Other depths are converted whatever the flag.
    BmpBuilder g;
    // One default 24-bit pixel: with no indices in the file to keep, the flag has no effect and no
    // palette is attached.
    g.pixels = {0x102030};
    Decoded d = decode(g.build(), Rgb565, 0, true);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.painter.target->palette, nullptr);
    EXPECT_EQ(nativeAt(d.painter, 0, 0), color::toRgb565(rgb(0x10, 0x20, 0x30)));
}

TEST(BitmapFileRead, APainterWithPixelsOrAPaletteIsLeftAlone) {
    BmpBuilder f;
    f.width = 2;
    f.height = 2;
    f.pixels = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    const Bytes bytes = f.build();
    // Blocks narrower than the image, of the same width and wider are all refused: having pixels
    // is what counts, not whether the image would fit.
    for (std::int32_t size : {1, 2, 3}) {
        Painter p = makePainter(Argb32, size, 1, 0x55);
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        EXPECT_FALSE(BitmapFile::read(stream, p, 0, false));
        EXPECT_EQ(p.width(), size);
        EXPECT_EQ(p.height(), 1);
        EXPECT_EQ(pixelsOf(p), std::vector<std::uint32_t>(size, 0x55));
        // The refusal comes before the first read, so a caller can hand the same stream to
        // something else from the same position.
        EXPECT_EQ(stream.tell(), 0);
    }
    // A one-byte-a-pixel surface cannot take converted rows.
    Painter p(Rgb565);
    const std::uint32_t palette[256] = {};
    // This surface has a palette but no pixels yet, so it passes the first check and is refused by
    // the later one, still without being sized.
    p.target->setPalette(palette);
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_FALSE(BitmapFile::read(stream, p, 0, false));
    EXPECT_FALSE(p.target->hasPixels());
}

TEST(BitmapFileRead, OffsetsCountFromWhereTheFileStarts) {
    BmpBuilder f;
    f.bits = 8;
    f.width = 2;
    f.height = 1;
    f.palette = {rgb(1, 2, 3), rgb(4, 5, 6)};
    f.pixels = {1, 0};
    const Bytes file = f.build();
    // The seven leading bytes shift the palette and the rows alike. Both seeks must add the
    // starting position, or the wrong entries or indices would be read.
    Bytes bytes(7, 0xEE);
    bytes.insert(bytes.end(), file.begin(), file.end());
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    stream.seek(7, os::kSeekBegin);
    Painter p(Argb32);
    ASSERT_TRUE(BitmapFile::read(stream, p, 0, false));
    EXPECT_EQ(pixelsOf(p), (std::vector<std::uint32_t>{rgb(4, 5, 6), rgb(1, 2, 3)}));
}

// --- Hostile files --------------------------------------------------------------

struct HostileCase {
    const char* name;
    // Counted from the start of the file: the info header's fields begin at 14, the width is at 18
    // and the bit count at 28.
    std::size_t offset;  // where the 32-bit (or 16-bit when narrow) value goes
    std::uint32_t value;
    // Planes and bit count are 16-bit neighbours, so a 32-bit write to one of them would overwrite
    // the field behind it and test something else.
    bool narrow;
};

TEST(BitmapFileRead, HostileHeadersAreRefusedWithoutSizingThePainter) {
    BmpBuilder f;
    f.bits = 8;
    f.width = 4;
    f.height = 2;
    f.palette = {rgb(1, 2, 3)};
    f.pixels.assign(8, 0);
    const Bytes good = f.build();
    // The unpatched file has to decode, otherwise the refusals below would prove nothing about the
    // patched field.
    ASSERT_TRUE(decode(good, Argb32).ok);
    // One palette entry puts the rows at 54 + 4 = 58. The two rows take 8 bytes, so a file size of
    // 58 + 7 is one byte short.
    const std::uint32_t dataOffset = get32(good, 10);
    const HostileCase cases[] = {
        {"wrong magic", 0, 'B' | ('N' << 8), true},
        {"file size equal to the data offset", 2, dataOffset, false},
        {"file size too small for the rows", 2, dataOffset + 7, false},
        {"header size below 12", 14, 11, false},
        {"data offset inside the header", 10, 14 + 39, false},
        {"data offset beyond the stream", 10, 0x7FFFFFF0, false},
        {"two planes", 26, 2, true},
        {"4 bits", 28, 4, true},
        {"15 bits", 28, 15, true},
        {"run-length compression", 30, 1, false},
        {"compression 4", 30, 4, false},
        {"257 colours", 46, 257, false},
        {"colours used 0xFFFFFFFF", 46, 0xFFFFFFFF, false},
        {"width 0", 18, 0, false},
        {"height 0", 22, 0, false},
        {"huge width", 18, 0x7FFFFFFF, false},
        {"most negative width", 18, 0x80000000, false},
        {"most negative height", 22, 0x80000000, false},
        {"width beyond the cap", 18, 65536, false},
        {"height just beyond what is there", 22, 3, false},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new copy of the good file, so exactly one field is wrong at a
        // time.
        Bytes bad = good;
        if (c.narrow)
            put16(bad, c.offset, c.value);
        else
            put32(bad, c.offset, c.value);
        // Both ways are tried because only the index path attaches a palette; a refusal that came
        // too late there would leave it on the surface.
        for (bool keep : {false, true}) {
            Decoded d = decode(bad, Argb32, 0, keep);
            EXPECT_FALSE(d.ok);
            EXPECT_FALSE(d.painter.target->hasPixels());
            EXPECT_EQ(d.painter.target->palette, nullptr);
        }
    }
    // A header whose sizes agree with each other but not with the few bytes
    // really there: no allocation of the claimed size.
    Bytes claim = good;
    put32(claim, 2, 0xFFFFFFFF);
    put32(claim, 18, 60000);
    put32(claim, 22, 60000);
    put16(claim, 28, 32);
    EXPECT_FALSE(decode(claim, Argb32).ok);
    Bytes far = good;
    put32(far, 2, 0xFFFFFFFF);
    // File size minus data offset leaves 255 bytes, enough for the 8 that the rows need. The
    // header check therefore passes, and the bytes really in the stream decide.
    put32(far, 10, 0xFFFFFF00);
    EXPECT_FALSE(decode(far, Argb32).ok);
}

TEST(BitmapFileRead, EveryTruncationIsRefused) {
    for (std::uint32_t bits : {8u, 16u, 24u, 32u}) {
        BmpBuilder f;
        f.bits = bits;
        f.width = 3;
        f.height = -3;
        if (bits == 8) f.palette.assign(4, rgb(9, 9, 9));
        // The 16-bit file carries masks, so that some cuts fall inside them; the 8-bit one has a
        // palette for the same reason.
        if (bits == 16) {
            f.compression = 3;
            f.masks[0] = 0xF800;
            f.masks[1] = 0x07E0;
            f.masks[2] = 0x001F;
        }
        const Bytes good = f.build();
        // Goes from the empty file to one that lacks a single byte. The size field still claims
        // the full length, so the reader has to rely on what the stream holds.
        for (std::size_t n = 0; n < good.size(); ++n) {
            SCOPED_TRACE(std::to_string(bits) + " bits cut at " + std::to_string(n));
            const Bytes cut(good.begin(), good.begin() + n);
            Decoded d = decode(cut, Argb32);
            EXPECT_FALSE(d.ok);
            EXPECT_FALSE(d.painter.target->hasPixels());
        }
    }
}

// A memory stream that claims more bytes than it has, or fails from a given
// position on.
class FaultyStream : public os::CMemoryInputStream {
public:
    FaultyStream(const Bytes& bytes, std::uint64_t claimedSize, std::int64_t failFrom, std::int32_t code = 7)
        : CMemoryInputStream(bytes.data(), static_cast<std::uint32_t>(bytes.size())),
          claimedSize_(claimedSize),
          failFrom_(failFrom),
          code_(code) {}
    // Claiming more than there is gets a short file past the reader's size check, so its data can
    // end in the middle of the rows.
    std::uint64_t size() override { return claimedSize_; }
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        // Fails when the requested range passes the limit, judged by the count asked for and not
        // by the smaller piece handed out. A negative limit turns the failures off.
        if (failFrom_ >= 0 && tell() + count > failFrom_) {
            ++failures;
            // The message tells the first failure from later ones, so a test can see which of them
            // reached the caller.
            throw os::IOException(failures == 1 ? u"disk gone" : u"still gone", code_);
        }
        // A stream may hand out less than asked: at most 5 bytes at a time.
        return CMemoryInputStream::read(buffer, count < 5 ? count : 5);
    }
    int failures = 0;

private:
    std::uint64_t claimedSize_;
    std::int64_t failFrom_;
    std::int32_t code_;
};

TEST(BitmapFileRead, StreamFailuresInRowsAreThrownOnceAtTheEnd) {
    BmpBuilder f;
    f.bits = 32;
    f.width = 2;
    f.height = 3;
    f.pixels = {0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606};
    const Bytes bytes = f.build();
    {
        // Short reads are pieced together.
        FaultyStream stream(bytes, bytes.size(), -1);
        Painter p(Argb32);
        ASSERT_TRUE(BitmapFile::read(stream, p, 0, false));
        // The last pixel listed is at the bottom right. It is in the first file row, which arrives
        // in pieces of 5 and 3 bytes.
        EXPECT_EQ(nativeAt(p, 1, 2), rgb(6, 6, 6));
    }
    {
        // The second file row (image row 1) fails: one exception with the
        // first message and code -1, after the painter was sized; rows not
        // read are cleared.
        FaultyStream stream(bytes, bytes.size(), 54 + 8 + 1);
        Painter p(Argb32);
        try {
            BitmapFile::read(stream, p, 0, false);
            ADD_FAILURE() << "no exception";
        } catch (const os::IOException& e) {
            EXPECT_EQ(os::String(e.message()), os::String(u"disk gone"));
            EXPECT_EQ(e.errorCode(), -1);
        }
        // Reading stops at the first failure. Going on with the next row would fail again and
        // raise the count.
        EXPECT_EQ(stream.failures, 1);
        ASSERT_TRUE(p.isValid());
        // The file is bottom-up, so the one row that arrived is the image's last; the two above it
        // are cleared to 0.
        EXPECT_EQ(pixelsOf(p), (std::vector<std::uint32_t>{0, 0, 0, 0, rgb(5, 5, 5), rgb(6, 6, 6)}));
    }
    {
        // A failure in the headers reaches the caller as it is.
        FaultyStream stream(bytes, bytes.size(), 20, 5);
        Painter p(Argb32);
        try {
            BitmapFile::read(stream, p, 0, false);
            ADD_FAILURE() << "no exception";
        } catch (const os::IOException& e) {
            EXPECT_EQ(e.errorCode(), 5);
        }
        EXPECT_FALSE(p.target->hasPixels());
    }
    {
        // A stream that ends before its claimed size: false, rows not read
        // cleared.
        const Bytes cut(bytes.begin(), bytes.end() - 12);
        FaultyStream stream(cut, bytes.size(), -1);
        Painter p(Argb32);
        EXPECT_FALSE(BitmapFile::read(stream, p, 0, false));
        ASSERT_TRUE(p.isValid());
        EXPECT_EQ(pixelsOf(p), (std::vector<std::uint32_t>{0, 0, 0, 0, rgb(5, 5, 5), rgb(6, 6, 6)}));
    }
}

// --- Writing ----------------------------------------------------------------------

TEST(BitmapFileWrite, TwoByTwoRgb565GivesSeventyBytesAndReadsBack) {
    // Red, green, blue and a grey with three different bit patterns. The file has 54 header bytes
    // and four pixels of 4 bytes, 70 in all.
    Painter p = makePainter(Rgb565, 2, 2, 0, {0xF800, 0x07E0, 0x001F, 0x8C51});
    const Bytes b = written(p);
    ASSERT_EQ(b.size(), 70u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(get32(b, 2), 70u);   // file size
    EXPECT_EQ(get32(b, 6), 0u);    // reserved
    EXPECT_EQ(get32(b, 10), 54u);  // data offset
    EXPECT_EQ(get32(b, 14), 40u);
    EXPECT_EQ(get32(b, 18), 2u);
    EXPECT_EQ(static_cast<std::int32_t>(get32(b, 22)), -2);  // top-down
    // One 32-bit read covers two 16-bit fields: planes in the low half and the bit count in the
    // high half.
    EXPECT_EQ(get32(b, 26), 1u | (32u << 16));               // planes, bit count
    EXPECT_EQ(get32(b, 30), 0u);
    EXPECT_EQ(get32(b, 34), 16u);  // image size
    EXPECT_EQ(get32(b, 38), 3780u);
    EXPECT_EQ(get32(b, 42), 3780u);
    EXPECT_EQ(get32(b, 46), 0u);
    EXPECT_EQ(get32(b, 50), 0u);
    // Blue, green, red, 0, each field at the top of its byte.
    const Bytes pixels(b.begin() + 54, b.end());
    // The last pixel, 0x8C51, has fields 17, 34 and 17. At the top of their bytes these are all
    // 0x88.
    EXPECT_EQ(pixels, (Bytes{0, 0, 0xF8, 0, 0, 0xFC, 0, 0, 0xF8, 0, 0, 0, 0x88, 0x88, 0x88, 0}));
    Decoded d = decode(b, Rgb565);
    ASSERT_TRUE(d.ok);
    // The trip is exact because widening puts each field at the top of its byte and packing takes
    // it from there again.
    EXPECT_EQ(pixelsOf(d.painter), pixelsOf(p));
}

TEST(BitmapFileWrite, ThirtyTwoBitFilesRoundTripInEveryFormat) {
    struct Case {
        std::int32_t format;
        // The 16-bit rows include the largest value and one with only low field bits set, where a
        // wrong shift would lose data.
        std::vector<std::uint32_t> pixels;
        std::vector<std::uint32_t> back;  // read back into the same format
    };
    const Case cases[] = {
        // The alpha byte is not stored: it reads back as 255.
        {Argb32, {0x00112233, 0x80FFFFFF, 0xFF010203}, {0xFF112233, 0xFFFFFFFF, 0xFF010203}},
        {Rgb565, {0xFFFF, 0x0001, 0x1234}, {0xFFFF, 0x0001, 0x1234}},
        {Rgb555, {0x7FFF, 0x0421, 0x1234}, {0x7FFF, 0x0421, 0x1234}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Painter p = makePainter(c.format, 3, 1, 0, {c.pixels[0], c.pixels[1], c.pixels[2]});
        const Bytes b = written(p);
        EXPECT_EQ(b.size(), 54u + 12u);
        // The first pixel starts at 54, so 57 is its fourth byte. It stays 0 even for Argb32,
        // where the alpha of the surface is dropped.
        EXPECT_EQ(b[57], 0);  // the fourth byte of every pixel
        Decoded d = decode(b, c.format);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(pixelsOf(d.painter), c.back);
    }
}

TEST(BitmapFileWrite, PaletteSurfacesBecomeEightBitFiles) {
    BmpBuilder f;
    f.bits = 8;
    f.width = 5;
    f.height = 2;
    f.palette = {rgb(0xF8, 0, 0x08), rgb(0, 0xFC, 0), rgb(0x12, 0x34, 0x56)};
    f.pixels = {0, 1, 2, 1, 0, 2, 2, 2, 1, 1};
    for (std::int32_t format : {Argb32, Rgb565, Rgb555}) {
        SCOPED_TRACE(format);
        // Reading with the palette kept is the short way to a palette surface; its 8-byte rows
        // have the file's length, so the writer sends the block in one piece.
        Decoded d = decode(f.build(), format, 0, true);
        ASSERT_TRUE(d.ok);
        const Bytes b = written(d.painter);
        // The rows follow 54 header bytes and 256 entries of 4 bytes, at 1078. All 256 entries are
        // written although the source file had three.
        ASSERT_EQ(b.size(), 1078u + 8u * 2u);
        EXPECT_EQ(get32(b, 2), 1078u + 16u);
        EXPECT_EQ(get32(b, 10), 1078u);
        EXPECT_EQ(get32(b, 26), 1u | (8u << 16));
        EXPECT_EQ(get32(b, 34), 16u);
        // Entry 2 as blue, green, red and the colour's alpha.
        const Color c = color::fromNative(format, color::toNative(format, f.palette[2]));
        // The expected colour has gone through the surface's format and back, since a 16-bit
        // palette no longer holds the low bits of 0x12, 0x34 and 0x56.
        EXPECT_EQ(get32(b, 54 + 8), (color::blue(c)) | (color::green(c) << 8) | (color::red(c) << 16) |
                                        (color::alpha(c) << 24));
        // The index rows go out as they are, top-down.
        EXPECT_EQ(Bytes(b.begin() + 1078, b.begin() + 1083), (Bytes{0, 1, 2, 1, 0}));
        Decoded back = decode(b, Argb32);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(nativeAt(back.painter, 2, 0), c);
        // Pixel (4, 1) is the tenth index in the list, a 1. Checking the last row as well proves
        // that the second file row starts at the padded length.
        EXPECT_EQ(nativeAt(back.painter, 4, 1),
                  color::fromNative(format, color::toNative(format, f.palette[1])));
    }
}

TEST(BitmapFileWrite, PaletteRowsOfAnotherStrideArePaddedToTheFileRows) {
    // Rows of exactly the width (5 bytes): the file rows take 8, the last row
    // is not read past its end.
    Painter p(Rgb565);
    std::uint32_t palette[256] = {};
    palette[1] = color::toRgb565(rgb(0xF8, 0, 0));
    palette[2] = color::toRgb565(rgb(0, 0, 0xF8));
    // The palette goes on first, before the resize, so that the surface is sized as one byte a
    // pixel with the stride of 5 asked for.
    p.target->setPalette(palette);
    p.resize(Point{5, 2}, 5);
    ASSERT_EQ(p.target->stride, 5);
    const std::uint8_t indices[10] = {1, 2, 1, 2, 1, 2, 2, 2, 1, 1};
    std::memcpy(p.target->pixels, indices, sizeof indices);
    const Bytes b = written(p);
    ASSERT_EQ(b.size(), 1078u + 16u);
    // Each row of five indices is followed by three zeros. Sending the block as it is would have
    // let the second row start in the first row's padding.
    EXPECT_EQ(Bytes(b.begin() + 1078, b.end()), (Bytes{1, 2, 1, 2, 1, 0, 0, 0, 2, 2, 2, 1, 1, 0, 0, 0}));
    Decoded d = decode(b, Rgb565, 0, true);
    ASSERT_TRUE(d.ok);
    // The fourth index of the second row is the ninth of the list, a 1, so the padding was skipped
    // again on the way back.
    EXPECT_EQ(d.painter.target->row(1)[3], 1);
    EXPECT_EQ(d.painter.target->palette[2], palette[2]);
}

TEST(BitmapFileWrite, UnwritableSurfacesThrowBeforeAnyByte) {
    // Format 4 is none of the three that can be written; it must be refused with and without a
    // size.
    Painter none(4);
    Painter sized(4, 2, 2);
    // Rows claimed with no block to read them from.
    Painter hollow(Argb32);
    hollow.target->width = 2;
    hollow.target->height = 2;
    for (const Painter* p : {&none, &sized, &hollow}) {
        os::CBufferOutputStream out(16);
        try {
            BitmapFile::write(out, *p);
            ADD_FAILURE() << "no exception";
        } catch (const os::UnrecognizedBitmapFormatException& e) {
            EXPECT_EQ(os::String(e.message()), os::String(u"Unabled to write image for this Bitmap format"));
        }
        // An empty output shows that the checks run before the headers go out.
        EXPECT_EQ(out.bytes().size(), 0u);
    }
    // The made-up size is taken back, so that the surface no longer claims rows without a block
    // when the painter goes away.
    hollow.target->width = 0;
    hollow.target->height = 0;
}

TEST(BitmapFileWrite, ASurfaceWithoutAreaGivesTheHeadersAlone) {
    Painter empty(Argb32);
    const Bytes b = written(empty);
    // A zero area needs no pixel block, so this painter is accepted where the hollow one was
    // refused. With no rows, the file size equals the data offset, which the reader does not
    // accept.
    ASSERT_EQ(b.size(), 54u);
    EXPECT_EQ(get32(b, 2), 54u);   // file size
    EXPECT_EQ(get32(b, 10), 54u);  // data offset
    EXPECT_EQ(get32(b, 18), 0u);
    EXPECT_EQ(get32(b, 22), 0u);
    EXPECT_EQ(get32(b, 26), 1u | (32u << 16));
    EXPECT_EQ(get32(b, 34), 0u);  // image size
    // No reader takes an image of no pixels.
    EXPECT_FALSE(decode(b, Argb32).ok);
}

// --- Files ---------------------------------------------------------------------

class BitmapFileFolder : public ::testing::Test {
protected:
    // Creates or overwrites a file in the test folder. The length comes from the string, so binary
    // text with zero bytes is written whole. A failed assertion here ends only this helper, not
    // the calling test.
    void touch(const std::string& name, const std::string& text = "x") {
        std::FILE* f = std::fopen((folder_ + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // A missing file gives an empty result. The character is kept as an int so that a 0xFF byte is
    // not mistaken for the end of the file.
    Bytes contents(const std::string& name) {
        Bytes b;
        std::FILE* f = std::fopen((folder_ + "/" + name).c_str(), "rb");
        if (!f) return b;
        int c;
        while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<std::uint8_t>(c));
        std::fclose(f);
        return b;
    }
    bool present(const std::string& name) { return access((folder_ + "/" + name).c_str(), F_OK) == 0; }

    // Must stay ahead of folder_, which is initialised from it: members are set up in the order of
    // their declaration.
    os::testing::TempDeviceRoot root_;
    std::string folder_ = root_.hostPath();
};

TEST_F(BitmapFileFolder, SaveReplacesTheFileOnlyWhenComplete) {
    touch("shot.bmp", "old");
    Painter p = makePainter(Argb32, 2, 1, 0, {0xFF0000FF, 0xFF00FF00});
    BitmapFile::save(os::Path(u"\\shot.bmp"), p);
    // Comparing with the writer's own bytes shows both that the old text is gone and that saving
    // adds nothing to the file.
    EXPECT_EQ(contents("shot.bmp"), written(p));
    EXPECT_FALSE(present("shot.bmp.tmp"));

    // A refused surface leaves the old file whole and no temporary behind.
    Painter bad(4, 2, 2);
    EXPECT_THROW(BitmapFile::save(os::Path(u"\\shot.bmp"), bad), os::UnrecognizedBitmapFormatException);
    // The file still holds the first picture, so the failed save did not replace it.
    EXPECT_EQ(contents("shot.bmp"), written(p));
    EXPECT_FALSE(present("shot.bmp.tmp"));

    // A folder that is not there: the open fails with the I/O error (without
    // the pause the writer makes before reporting a missing path).
    const auto previous = os::FileWriter::setOpenFailurePause([](std::uint32_t) {});
    EXPECT_THROW(BitmapFile::save(os::Path(u"\\missing\\shot.bmp"), p), os::IOException);
    // The hook outlives this test, so the earlier one is put back for whatever runs next in the
    // same process.
    os::FileWriter::setOpenFailurePause(previous);
}

TEST_F(BitmapFileFolder, ScreenshotsTakeTheLowestFreeNumber) {
    EXPECT_EQ(BitmapFile::screenshotPath(os::Path(u"\\")).text(), os::String(u"\\Screenshot0.bmp"));
    touch("Screenshot0.bmp");
    // Leaves a gap at 1. The search counts up from 0 and takes the first free number, not one past
    // the highest.
    touch("Screenshot2.bmp");
    EXPECT_EQ(BitmapFile::screenshotPath(os::Path(u"\\")).text(), os::String(u"\\Screenshot1.bmp"));
    touch("Screenshot1.bmp");
    // With the gap filled, the search has to pass the existing 2 as well.
    EXPECT_EQ(BitmapFile::screenshotPath(os::Path(u"\\")).text(), os::String(u"\\Screenshot3.bmp"));
}

// --- A peer's files ---------------------------------------------------------------

TEST_F(BitmapFileFolder, FilesWrittenByImageMagickDecodeToItsPixels) {
    // A machine without the program fails the test rather than skipping it.
    ASSERT_TRUE(os::testing::programInstalled("convert"));
    // 7 x 5, so that 24-bit rows need padding; a pattern with every channel
    // value different.
    const int w = 7, h = 5;
    // A binary PPM is this short text header followed by red, green and blue bytes, which makes it
    // easy to produce without an image library.
    std::string ppm = "P6\n7 5\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The sum reaches 6 * 37 + 4 * 11 = 266 and wraps when cast to a byte; that only
            // varies the pattern.
            ppm += static_cast<char>(x * 37 + y * 11);
            ppm += static_cast<char>(255 - x * 29 - y * 3);
            ppm += static_cast<char>((x * y * 53) & 0xFF);
        }
    touch("in.ppm", ppm);
    struct Variant {
        // Each string ends with the output format prefix, because the quoted file name is appended
        // directly behind it.
        const char* args;
        const char* file;
    };
    const Variant variants[] = {
        {"-type TrueColor BMP3:", "t24.bmp"},
        {"-alpha on -define bmp3:alpha=true BMP3:", "t32.bmp"},
        {"-type Palette -compress None BMP3:", "t8.bmp"},
        {"-define bmp:subtype=RGB565 BMP:", "t565.bmp"},
        {"-define bmp:subtype=RGB555 BMP:", "t555.bmp"},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.file);
        const std::string in = folder_ + "/in.ppm";
        const std::string out = folder_ + "/" + v.file;
        ASSERT_EQ(std::system(("convert '" + in + "' " + v.args + "'" + out + "'").c_str()), 0);
        // What ImageMagick itself reads from its file.
        ASSERT_EQ(std::system(("convert '" + out + "' -depth 8 'rgb:" + out + ".rgb'").c_str()), 0);
        const Bytes file = contents(v.file);
        const Bytes reference = contents(std::string(v.file) + ".rgb");
        // 7 x 5 pixels of three bytes are 105. Checking this first keeps the indexing below inside
        // the data, since a missing file would read as empty.
        ASSERT_EQ(reference.size(), static_cast<std::size_t>(w * h * 3));
        Decoded d = decode(file, Argb32);
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(d.painter.width(), w);
        ASSERT_EQ(d.painter.height(), h);
        // ImageMagick widens 5- and 6-bit fields by repeating their top bits;
        // the reader fills the low bits with zeros.
        const bool sixteen = std::string(v.file).find("t5") == 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* r = &reference[(y * w + x) * 3];
                Color want = rgb(r[0], r[1], r[2]);
                // The reference is cut to the bits a 16-bit file stores and widened the reader's
                // way, so both sides have zeros in the low bits.
                if (sixteen) want = color::fromNative(Rgb565, color::toRgb565(want));
                // Starts again from the full reference colour: going through 5-6-5 first is right
                // only for the other 16-bit file.
                if (std::string(v.file) == "t555.bmp")
                    want = color::fromNative(Rgb555, color::toRgb555(rgb(r[0], r[1], r[2])));
                EXPECT_EQ(nativeAt(d.painter, x, y), want) << x << "," << y;
            }
    }
    // ImageMagick's default for palette files is run-length coding, which
    // the reader does not take.
    const std::string rle = folder_ + "/rle.bmp";
    ASSERT_EQ(std::system(("convert '" + folder_ + "/in.ppm' -type Palette BMP3:'" + rle + "'").c_str()), 0);
    const Bytes file = contents("rle.bmp");
    ASSERT_GT(file.size(), 34u);
    // Byte 30 is the low byte of the compression field. Checking it shows that the refusal below
    // concerns a file that really is run-length coded.
    ASSERT_EQ(file[30], 1);  // BI_RLE8
    EXPECT_FALSE(decode(file, Argb32).ok);
}

TEST_F(BitmapFileFolder, ImageMagickReadsOurFiles) {
    ASSERT_TRUE(os::testing::programInstalled("convert"));
    // Two different rows of three pixels: a reader that ignored the negative height would return
    // them in the opposite order, and swapped channels would show in the first row.
    Painter p = makePainter(Argb32, 3, 2, 0,
                            {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(1, 2, 3),
                             rgb(0x80, 0x81, 0x82), rgb(250, 251, 252)});
    BitmapFile::save(os::Path(u"\\ours.bmp"), p);
    const std::string path = folder_ + "/ours.bmp";
    ASSERT_EQ(std::system(("convert '" + path + "' -depth 8 'rgb:" + path + ".rgb'").c_str()), 0);
    // The converted output is red, green, blue from the top row down, so it can be compared with
    // the colours above in the order they were given.
    EXPECT_EQ(contents("ours.bmp.rgb"),
              (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 0x80, 0x81, 0x82, 250, 251, 252}));
}

}  // namespace

}  // namespace graphics
