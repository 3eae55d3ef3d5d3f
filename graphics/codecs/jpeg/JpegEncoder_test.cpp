#include "graphics/codecs/jpeg/JpegEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "base/testing/RefusingHeap.h"
#include "graphics/testing/JpegBuilder.h"
#include "graphics/testing/LibjpegJudge.h"
#include "graphics/testing/PhotoLikeImage.h"

namespace graphics {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps what the encoder writes and how it was handed over; refuses every
// put from number failAt (counted from 0) on when that is set.
class MemoryOutput : public JpegOutput {
public:
    bool put(const std::uint8_t* data, std::int32_t length) override {
        puts.push_back(length);
        if (failAt >= 0 && static_cast<std::int32_t>(puts.size()) > failAt) return false;
        bytes.insert(bytes.end(), data, data + length);
        return true;
    }

    Bytes bytes;
    std::vector<std::int32_t> puts;
    std::int32_t failAt = -1;
};

struct Picture {
    std::int32_t width;
    std::int32_t height;
    std::int32_t bytesPerPixel;
    Bytes pixels;

    const std::uint8_t* row(std::int32_t y) const {
        return pixels.data() + static_cast<std::size_t>(y) * width * bytesPerPixel;
    }
};

JpegEncoderParams params(std::int32_t quality, std::int32_t subsampling, bool twoPass = false,
                         bool noChromaDiscrimination = false) {
    JpegEncoderParams p;
    p.quality = quality;
    p.subsampling = subsampling;
    p.twoPass = twoPass ? 1 : 0;
    p.noChromaDiscrimination = noChromaDiscrimination ? 1 : 0;
    return p;
}

// The whole file, every row fed once or twice as the parameters ask.
Bytes encode(const Picture& picture, const JpegEncoderParams& p) {
    MemoryOutput out;
    JpegEncoder encoder;
    EXPECT_TRUE(encoder.init(&out, picture.width, picture.height, picture.bytesPerPixel, p));
    for (std::int32_t pass = 0; pass < (p.twoPass ? 2 : 1); ++pass) {
        for (std::int32_t y = 0; y < picture.height; ++y)
            EXPECT_TRUE(encoder.processScanline(picture.row(y)));
        EXPECT_TRUE(encoder.processScanline(nullptr));
    }
    EXPECT_FALSE(encoder.processScanline(nullptr)) << "a finished file takes nothing more";
    return out.bytes;
}

Picture photo(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel) {
    if (bytesPerPixel != 1)
        return {width, height, bytesPerPixel, testing::photoLikeImage(width, height, bytesPerPixel)};
    const Bytes rgb = testing::photoLikeImage(width, height, 3);
    Bytes gray(rgb.size() / 3);
    for (std::size_t i = 0; i < gray.size(); ++i)
        gray[i] = static_cast<std::uint8_t>((rgb[3 * i] + 2 * rgb[3 * i + 1] + rgb[3 * i + 2]) / 4);
    return {width, height, 1, gray};
}

// The marker segments of a file up to the scan, and the entropy-coded bytes
// between the scan header and the end-of-image marker.
struct Segment {
    std::uint8_t marker;
    Bytes body;  // after the length field
};

struct ParsedFile {
    bool ok = false;
    std::vector<Segment> segments;
    Bytes entropy;

    const Segment* find(std::uint8_t marker, std::int32_t nth = 0) const {
        for (const Segment& s : segments)
            if (s.marker == marker && nth-- == 0) return &s;
        return nullptr;
    }
    std::int32_t count(std::uint8_t marker) const {
        std::int32_t n = 0;
        for (const Segment& s : segments) n += s.marker == marker;
        return n;
    }
};

ParsedFile parse(const Bytes& f) {
    ParsedFile out;
    if (f.size() < 4 || f[0] != 0xFF || f[1] != 0xD8) return out;
    std::size_t i = 2;
    while (i + 4 <= f.size()) {
        if (f[i] != 0xFF) return out;
        const std::uint8_t marker = f[i + 1];
        const std::size_t length = (std::size_t{f[i + 2]} << 8) | f[i + 3];
        if (length < 2 || i + 2 + length > f.size()) return out;
        out.segments.push_back({marker, Bytes(f.begin() + i + 4, f.begin() + i + 2 + length)});
        i += 2 + length;
        if (marker == 0xDA) break;
    }
    if (f.size() < i + 2 || f[f.size() - 2] != 0xFF || f.back() != 0xD9) return out;
    out.entropy.assign(f.begin() + i, f.end() - 2);
    out.ok = true;
    return out;
}

// Bits written as '0' and '1' (other characters ignored) packed the way the
// file holds them: padded with ones, 0x00 after every 0xFF.
Bytes packBits(const std::string& text) {
    std::string bits;
    for (char c : text)
        if (c == '0' || c == '1') bits += c;
    while (bits.size() % 8 != 0) bits += '1';
    Bytes out;
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        const auto byte = static_cast<std::uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2));
        out.push_back(byte);
        if (byte == 0xFF) out.push_back(0);
    }
    return out;
}

std::uint32_t be16(const Bytes& b, std::size_t at) { return (std::uint32_t{b[at]} << 8) | b[at + 1]; }

// --- Quantization tables --------------------------------------------------

TEST(JpegEncoderQuant, TablesWrittenByQualityInZigZagOrder) {
    Bytes luma50(64), chroma50(64);
    for (int k = 0; k < 64; ++k) {
        luma50[k] = JpegEncoder::kLumaQuant[JpegEncoder::kZigZag[k]];
        chroma50[k] = JpegEncoder::kChromaQuant[JpegEncoder::kZigZag[k]];
    }
    // The first zig-zag entries of the standard tables as printed.
    EXPECT_EQ(Bytes(luma50.begin(), luma50.begin() + 10), (Bytes{16, 11, 12, 14, 12, 10, 16, 14, 13, 14}));
    EXPECT_EQ(Bytes(chroma50.begin(), chroma50.begin() + 6), (Bytes{17, 18, 18, 24, 21, 24}));

    struct Case {
        int quality;
        Bytes luma;    // the first entries in the file
        Bytes chroma;  // the first entries; the rest of a table of 99s in the last
    };
    const Case cases[] = {
        {100, Bytes(64, 1), Bytes(64, 1)},
        {1, Bytes(64, 255), Bytes(64, 255)},
        {50, luma50, chroma50},
        // Scale 50: (16 x 50 + 50) / 100 = 8 and so on.
        {75, {8, 6, 6, 7, 6, 5, 8, 7}, {9, 9, 9, 12, 11, 12}},
        // Scale 250 (below 50: 5000 / q): 99 gives 248; scale 263 passes 255.
        {20, {40, 28, 30, 35, 30, 25, 40, 35}, {43, 45, 45, 60, 53, 60}},
        {19, {42, 29, 32, 37, 32, 26, 42, 37}, {45, 47, 47, 63, 55, 63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        const Bytes file = encode({8, 8, 3, Bytes(8 * 8 * 3, 90)}, params(c.quality, 1));
        const ParsedFile f = parse(file);
        ASSERT_TRUE(f.ok);
        ASSERT_EQ(f.count(0xDB), 2);
        const Segment* luma = f.find(0xDB, 0);
        const Segment* chroma = f.find(0xDB, 1);
        ASSERT_EQ(luma->body.size(), 65u);
        ASSERT_EQ(chroma->body.size(), 65u);
        EXPECT_EQ(luma->body[0], 0);
        EXPECT_EQ(chroma->body[0], 1);
        EXPECT_EQ(Bytes(luma->body.begin() + 1, luma->body.begin() + 1 + c.luma.size()), c.luma);
        EXPECT_EQ(Bytes(chroma->body.begin() + 1, chroma->body.begin() + 1 + c.chroma.size()), c.chroma);
    }
    // The last chroma entry: base 99.
    EXPECT_EQ(parse(encode({8, 8, 3, Bytes(192, 9)}, params(20, 1))).find(0xDB, 1)->body[64], 248);
    EXPECT_EQ(parse(encode({8, 8, 3, Bytes(192, 9)}, params(19, 1))).find(0xDB, 1)->body[64], 255);
}

// libjpeg scales the same standard tables by the same rule and writes the
// same standard Huffman tables when it does not optimize.
TEST(JpegEncoderQuant, TablesEqualLibjpegsAtEveryQuality) {
    const Bytes rgb(16 * 16 * 3, 100);
    for (int quality = 1; quality <= 100; ++quality) {
        SCOPED_TRACE(quality);
        const ParsedFile ours = parse(encode({16, 16, 3, rgb}, params(quality, 3)));
        const ParsedFile peer = parse(testing::encodeWithLibjpeg(rgb, 16, 16, false, quality));
        ASSERT_TRUE(ours.ok && peer.ok);
        ASSERT_EQ(peer.count(0xDB), 2);
        EXPECT_EQ(ours.find(0xDB, 0)->body, peer.find(0xDB, 0)->body);
        EXPECT_EQ(ours.find(0xDB, 1)->body, peer.find(0xDB, 1)->body);
        if (quality != 50) continue;
        ASSERT_EQ(peer.count(0xC4), 4);
        for (int i = 0; i < 4; ++i) {
            // Any order in the peer's file: match by class and number.
            const Segment* mine = ours.find(0xC4, i);
            bool found = false;
            for (int j = 0; j < 4; ++j) {
                const Segment* theirs = peer.find(0xC4, j);
                if (theirs->body[0] != mine->body[0]) continue;
                found = true;
                EXPECT_EQ(mine->body, theirs->body) << "table " << int(mine->body[0]);
            }
            EXPECT_TRUE(found);
        }
    }
}

TEST(JpegEncoderQuant, NoChromaDiscriminationUsesTheLumaTableForBoth) {
    const ParsedFile f = parse(encode({8, 8, 3, Bytes(192, 9)}, params(50, 3, false, true)));
    ASSERT_TRUE(f.ok);
    Bytes luma = f.find(0xDB, 0)->body, chroma = f.find(0xDB, 1)->body;
    EXPECT_EQ(chroma[0], 1);
    EXPECT_EQ(Bytes(luma.begin() + 1, luma.end()), Bytes(chroma.begin() + 1, chroma.end()));
    EXPECT_EQ(luma[1], 16);
}

// --- Parameters and headers ----------------------------------------------

TEST(JpegEncoderInit, RefusesBadArgumentsWithoutWriting) {
    struct Case {
        const char* what;
        bool nullOutput;
        std::int32_t width, height, bytesPerPixel, quality, subsampling;
    };
    const Case cases[] = {
        {"null output", true, 8, 8, 3, 85, 3},
        {"width 0", false, 0, 8, 3, 85, 3},
        {"height 0", false, 8, 0, 3, 85, 3},
        {"negative width", false, -5, 8, 3, 85, 3},
        {"width past 16 bits", false, 65536, 8, 3, 85, 3},
        {"height past 16 bits", false, 8, 65536, 3, 85, 3},
        {"2 bytes a pixel", false, 8, 8, 2, 85, 3},
        {"5 bytes a pixel", false, 8, 8, 5, 85, 3},
        {"quality 0", false, 8, 8, 3, 0, 3},
        {"quality 101", false, 8, 8, 3, 101, 3},
        {"subsampling 4", false, 8, 8, 3, 85, 4},
        {"subsampling -1", false, 8, 8, 3, 85, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryOutput out;
        JpegEncoder encoder;
        EXPECT_FALSE(encoder.init(c.nullOutput ? nullptr : &out, c.width, c.height, c.bytesPerPixel,
                                  params(c.quality, c.subsampling)));
        EXPECT_TRUE(out.puts.empty());
        const std::uint8_t row[8 * 4] = {};
        EXPECT_FALSE(encoder.processScanline(row));
        EXPECT_FALSE(encoder.processScanline(nullptr));
    }
    // The largest sides are taken.
    MemoryOutput out;
    JpegEncoder encoder;
    EXPECT_TRUE(encoder.init(&out, 65535, 1, 1, params(50, 0)));
    EXPECT_TRUE(encoder.init(&out, 1, 65535, 1, params(50, 0)));
}

TEST(JpegEncoderInit, RefusedRowBufferFailsInitWithoutWriting) {
    MemoryOutput out;
    JpegEncoder encoder;
    {
        // 16 rows of 65536 x 3 bytes.
        os::testing::RefusingHeap heap;
        heap.refuseAbove(1 << 20);
        EXPECT_FALSE(encoder.init(&out, 65535, 20, 3, params(85, 3)));
        EXPECT_TRUE(out.puts.empty());
        const std::uint8_t row[1] = {};
        EXPECT_FALSE(encoder.processScanline(nullptr));
        EXPECT_FALSE(encoder.processScanline(row));
        // A small picture still fits.
        EXPECT_TRUE(encoder.init(&out, 100, 20, 3, params(85, 3)));
    }
    encoder.deinit();
}

TEST(JpegEncoderInit, NothingIsTakenBeforeInitOrAfterDeinit) {
    MemoryOutput out;
    JpegEncoder encoder;
    const std::uint8_t row[16 * 3] = {};
    EXPECT_FALSE(encoder.processScanline(row));
    EXPECT_FALSE(encoder.processScanline(nullptr));
    ASSERT_TRUE(encoder.init(&out, 16, 16, 3, params(85, 3)));
    EXPECT_TRUE(encoder.processScanline(row));
    encoder.deinit();
    EXPECT_FALSE(encoder.processScanline(row));
    EXPECT_FALSE(encoder.processScanline(nullptr));
}

TEST(JpegEncoderHeaders, MarkersInOrderWithExactFieldsForEveryLayout) {
    struct Case {
        std::int32_t subsampling;
        std::int32_t bytesPerPixel;
        Bytes frameComponents;  // SOF0 after the count
        Bytes scanComponents;   // SOS after the count
    };
    const Case cases[] = {
        {0, 4, {1, 0x11, 0}, {1, 0x00}},
        {0, 1, {1, 0x11, 0}, {1, 0x00}},
        {1, 3, {1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1}, {1, 0x00, 2, 0x11, 3, 0x11}},
        {2, 4, {1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1}, {1, 0x00, 2, 0x11, 3, 0x11}},
        {3, 3, {1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}, {1, 0x00, 2, 0x11, 3, 0x11}},
        {3, 1, {1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}, {1, 0x00, 2, 0x11, 3, 0x11}},
    };
    const Bytes jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46,
                        0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subsampling * 10 + c.bytesPerPixel);
        const Picture picture = photo(300, 260, c.bytesPerPixel);
        const Bytes file = encode(picture, params(85, c.subsampling));
        ASSERT_GT(file.size(), jfif.size());
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 20), jfif);
        const ParsedFile f = parse(file);
        ASSERT_TRUE(f.ok);
        const bool gray = c.subsampling == 0;
        std::string order;
        for (const Segment& s : f.segments) order += std::to_string(s.marker) + " ";
        // APP0, DQT x1|2, SOF0, DHT x2|4, SOS.
        EXPECT_EQ(order, gray ? "224 219 192 196 196 218 " : "224 219 219 192 196 196 196 196 218 ");

        const Segment* sof = f.find(0xC0);
        const Bytes expectedFrame = [&] {
            Bytes b = {8, 0x01, 0x04, 0x01, 0x2C, static_cast<std::uint8_t>(gray ? 1 : 3)};
            b.insert(b.end(), c.frameComponents.begin(), c.frameComponents.end());
            return b;
        }();
        EXPECT_EQ(sof->body, expectedFrame);

        // The standard tables in the order luma DC, luma AC, chroma DC, chroma AC.
        const Segment* dht = f.find(0xC4, 0);
        EXPECT_EQ(dht->body.size(), 17u + 12u);
        EXPECT_EQ(dht->body[0], 0x00);
        EXPECT_EQ(f.find(0xC4, 1)->body.size(), 17u + 162u);
        EXPECT_EQ(f.find(0xC4, 1)->body[0], 0x10);
        if (!gray) {
            EXPECT_EQ(f.find(0xC4, 2)->body[0], 0x01);
            EXPECT_EQ(f.find(0xC4, 3)->body[0], 0x11);
            EXPECT_EQ((Bytes(f.find(0xC4, 3)->body.begin() + 17, f.find(0xC4, 3)->body.begin() + 21)),
                      (Bytes{0x00, 0x01, 0x02, 0x03}));
        }
        EXPECT_EQ((Bytes(dht->body.begin() + 1, dht->body.begin() + 17)),
                  (Bytes{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));

        const Segment* sos = f.find(0xDA);
        Bytes expectedScan = {static_cast<std::uint8_t>(gray ? 1 : 3)};
        expectedScan.insert(expectedScan.end(), c.scanComponents.begin(), c.scanComponents.end());
        expectedScan.insert(expectedScan.end(), {0, 63, 0});
        EXPECT_EQ(sos->body, expectedScan);
    }
}

// --- Blocks and bits ------------------------------------------------------

TEST(JpegEncoderBits, OnePixelPadsToOneMcuAndEndsWithOneBits) {
    // Y 18, Cb 135, Cr 122 repeated over a 16 x 16 MCU: four luma blocks
    // whose DC differences are -880, 0, 0, 0, chroma DCs 56 and -48, every
    // AC coefficient 0, with the standard tables at quality 100.
    const Bytes file = encode({1, 1, 3, {10, 20, 30}}, params(100, 3));
    const ParsedFile f = parse(file);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(Bytes(f.find(0xC0)->body.begin(), f.find(0xC0)->body.begin() + 5), (Bytes{8, 0, 1, 0, 1}));
    const Bytes expected = packBits(
        "11111110 0010001111 1010"   // Y: DC category 10, -880 as -881's low bits, end of block
        "00 1010  00 1010  00 1010"  // three more Y blocks, DC unchanged
        "111110 111000 00"           // Cb: chroma DC category 6, 56, end of block
        "111110 001111 00");         // Cr: -48 as -49's low bits
    EXPECT_EQ(f.entropy, expected);
    EXPECT_EQ(expected.back() & 0x0F, 0x0F) << "four padding ones";

    const auto decoded = testing::decodeWithLibjpeg(file);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.width, 1);
    EXPECT_EQ(decoded.height, 1);
}

// The edge pixels repeat to the MCU boundary: a picture already extended
// that way codes to the very same bits.
TEST(JpegEncoderBits, PaddingRepeatsTheLastColumnAndRow) {
    struct Case {
        std::int32_t subsampling, width, height, paddedWidth, paddedHeight;
    };
    const Case cases[] = {
        {0, 13, 5, 16, 8}, {1, 9, 10, 16, 16}, {2, 17, 3, 32, 8}, {3, 1, 1, 16, 16}, {3, 21, 18, 32, 32},
    };
    for (const Case& c : cases) {
        for (const bool twoPass : {false, true}) {
            SCOPED_TRACE(c.subsampling * 1000 + c.width + (twoPass ? 100 : 0));
            const Picture small = photo(c.width, c.height, 3);
            Picture padded{c.paddedWidth, c.paddedHeight, 3, {}};
            for (std::int32_t y = 0; y < c.paddedHeight; ++y) {
                for (std::int32_t x = 0; x < c.paddedWidth; ++x) {
                    const std::uint8_t* p =
                        small.row(std::min(y, c.height - 1)) + 3 * std::min(x, c.width - 1);
                    padded.pixels.insert(padded.pixels.end(), p, p + 3);
                }
            }
            const ParsedFile a = parse(encode(small, params(90, c.subsampling, twoPass)));
            const ParsedFile b = parse(encode(padded, params(90, c.subsampling, twoPass)));
            ASSERT_TRUE(a.ok && b.ok);
            EXPECT_EQ(a.entropy, b.entropy);
            EXPECT_EQ(be16(a.find(0xC0)->body, 1), static_cast<std::uint32_t>(c.height));
            EXPECT_EQ(be16(a.find(0xC0)->body, 3), static_cast<std::uint32_t>(c.width));
        }
    }
}

TEST(JpegEncoderBits, EveryFFIsStuffedAndOutputGoesOutIn2048ByteWrites) {
    const Picture picture = photo(320, 240, 3);
    MemoryOutput out;
    JpegEncoder encoder;
    ASSERT_TRUE(encoder.init(&out, picture.width, picture.height, 3, params(100, 1)));
    const std::size_t headerPuts = out.puts.size();
    const Bytes headers = out.bytes;
    for (std::int32_t y = 0; y < picture.height; ++y) ASSERT_TRUE(encoder.processScanline(picture.row(y)));
    ASSERT_TRUE(encoder.processScanline(nullptr));

    // Markers go byte by byte; the coded data in full buffers, the rest, EOI.
    EXPECT_EQ(headerPuts, headers.size());
    for (std::size_t i = 0; i < headerPuts; ++i) EXPECT_EQ(out.puts[i], 1);
    ASSERT_GT(out.puts.size(), headerPuts + 4);
    for (std::size_t i = headerPuts; i + 3 < out.puts.size(); ++i) EXPECT_EQ(out.puts[i], 2048);
    EXPECT_GT(out.puts[out.puts.size() - 3], 0);
    EXPECT_LE(out.puts[out.puts.size() - 3], 2048);
    EXPECT_EQ(out.puts[out.puts.size() - 2], 1);
    EXPECT_EQ(out.puts.back(), 1);

    const ParsedFile f = parse(out.bytes);
    ASSERT_TRUE(f.ok);
    std::int32_t ffs = 0;
    for (std::size_t i = 0; i < f.entropy.size(); ++i) {
        if (f.entropy[i] != 0xFF) continue;
        ++ffs;
        ASSERT_LT(i + 1, f.entropy.size());
        EXPECT_EQ(f.entropy[i + 1], 0x00) << "at " << i;
        ++i;
    }
    EXPECT_GT(ffs, 0) << "a picture this size has 0xFF bytes to stuff";
}

// In two-pass mode the fitted AC table holds exactly the symbols that the
// blocks used, which shows the run and end-of-block coding.
TEST(JpegEncoderBits, ZeroRunsAndEndOfBlockSymbols) {
    // Only the highest frequency in both directions: 62 zeros before the
    // last coefficient give three runs of 16, then run 14, and no end of
    // block.
    Picture checker{8, 8, 1, Bytes(64)};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const double v = std::cos((2 * x + 1) * 7 * std::numbers::pi / 16) *
                             std::cos((2 * y + 1) * 7 * std::numbers::pi / 16);
            checker.pixels[y * 8 + x] = static_cast<std::uint8_t>(std::lround(128 + 100 * v));
        }
    }
    ParsedFile f = parse(encode(checker, params(10, 0, true)));
    ASSERT_TRUE(f.ok);
    const Segment* ac = f.find(0xC4, 1);
    ASSERT_EQ(ac->body[0], 0x10);
    ASSERT_EQ(ac->body.size(), 17u + 2u);
    EXPECT_EQ(ac->body[17], 0xF0) << "three runs of 16 come first (highest count)";
    EXPECT_EQ(ac->body[18] & 0xF0, 0xE0) << "then run 14 with the coefficient";
    EXPECT_NE(ac->body[18] & 0x0F, 0);

    // A flat block: just the end of block.
    f = parse(encode({8, 8, 1, Bytes(64, 77)}, params(10, 0, true)));
    ASSERT_TRUE(f.ok);
    const Bytes& flat = f.find(0xC4, 1)->body;
    ASSERT_EQ(flat.size(), 18u);
    EXPECT_EQ(flat[1], 1) << "one code of length 1";
    EXPECT_EQ(flat[17], 0x00);
}

// Colour conversion, read back exactly: one pixel at quality 100 4:4:4 is
// three flat blocks that libjpeg returns unchanged as Y, Cb and Cr.
TEST(JpegEncoderColour, YCbCrOfOnePixelWithRoundingAndClamping) {
    struct Case {
        std::uint8_t rgb[3];
        std::uint8_t ycc[3];
    };
    const Case cases[] = {
        {{255, 0, 0}, {76, 85, 255}},   // Cr 256 clamped
        {{0, 0, 255}, {29, 255, 107}},  // Cb 256 clamped
        {{0, 255, 0}, {150, 44, 21}},   // arithmetic shifts of negatives
        {{0, 255, 255}, {179, 171, 1}},     {{10, 20, 30}, {18, 135, 122}}, {{1, 2, 3}, {2, 129, 127}},
        {{0, 0, 1}, {0, 129, 128}},  // Cb exactly 65536 before the shift
        {{255, 255, 255}, {255, 128, 128}}, {{0, 0, 0}, {0, 128, 128}},     {{37, 201, 90}, {139, 100, 55}},
        {{178, 178, 121}, {172, 100, 133}},  // Y and Cb sums on a multiple of 65536
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.rgb[0]) * 65536 + c.rgb[1] * 256 + c.rgb[2]);
        for (const std::int32_t bytesPerPixel : {3, 4}) {
            Bytes pixel(c.rgb, c.rgb + 3);
            if (bytesPerPixel == 4) pixel.push_back(0x5A);
            const auto decoded =
                testing::decodeWithLibjpeg(encode({1, 1, bytesPerPixel, pixel}, params(100, 1)), JCS_YCbCr);
            ASSERT_TRUE(decoded.ok) << decoded.error;
            EXPECT_EQ(decoded.pixels, Bytes(c.ycc, c.ycc + 3));
            // Gray output keeps Y alone.
            const auto gray = testing::decodeWithLibjpeg(encode({1, 1, bytesPerPixel, pixel}, params(100, 0)),
                                                         JCS_GRAYSCALE);
            ASSERT_TRUE(gray.ok) << gray.error;
            EXPECT_EQ(gray.pixels, Bytes{c.ycc[0]});
        }
    }
    // One byte a pixel with three components: the byte is Y, chroma 128.
    const auto decoded = testing::decodeWithLibjpeg(encode({1, 1, 1, {201}}, params(100, 1)), JCS_YCbCr);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.pixels, (Bytes{201, 128, 128}));
}

// Chroma averages: pixels A (Cb 128) and B (Cb 129), both Cr 128, laid out
// so that the averages come out flat only with the exact rounding; a flat
// chroma plane leaves the end of block as the one chroma AC symbol of the
// fitted tables.
TEST(JpegEncoderBits, ChromaAveragesRoundAsSpecified) {
    const std::uint8_t a[3] = {100, 100, 100};
    const std::uint8_t b[3] = {100, 100, 101};
    auto chromaAcValues = [](const Picture& p, std::int32_t subsampling) {
        const ParsedFile f = parse(encode(p, params(100, subsampling, true)));
        EXPECT_TRUE(f.ok);
        const Segment* ac = f.find(0xC4, 3);
        EXPECT_EQ(ac->body[0], 0x11);
        return Bytes(ac->body.begin() + 17, ac->body.end());
    };
    // 4:2:0: bias 0 where row + column of the chroma sample is even, 2 where
    // odd.  Even sums 4 x 128 + 2 must drop the 2, odd sums 4 x 128 must not
    // reach 129.
    Picture quads{16, 16, 3, {}};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool even = ((y / 2 + x / 2) & 1) == 0;
            const std::uint8_t* p = even && (x & 1) ? b : a;
            quads.pixels.insert(quads.pixels.end(), p, p + 3);
        }
    }
    EXPECT_EQ(chromaAcValues(quads, 3), Bytes{0x00});
    // The same picture shifted by one chroma column breaks the pattern.
    Picture shifted{16, 16, 3, {}};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool even = ((y / 2 + x / 2) & 1) == 1;
            const std::uint8_t* p = even && (x & 1) ? b : a;
            shifted.pixels.insert(shifted.pixels.end(), p, p + 3);
        }
    }
    EXPECT_NE(chromaAcValues(shifted, 3), Bytes{0x00});

    // 4:2:2: pairs halve without rounding, so A B and A A both give 128.
    Picture pairs{16, 8, 3, {}};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t* p = ((x / 2 + y) & 1) && (x & 1) ? b : a;
            pairs.pixels.insert(pairs.pixels.end(), p, p + 3);
        }
    }
    EXPECT_EQ(chromaAcValues(pairs, 2), Bytes{0x00});
}

TEST(JpegEncoderDct, ConstantBlockGivesOnlyItsDc) {
    for (const std::int32_t c : {-128, -1, 0, 1, 37, 127}) {
        std::int32_t block[64];
        for (std::int32_t& v : block) v = c;
        JpegEncoder::fdct(block);
        EXPECT_EQ(block[0], 8 * c);
        for (int k = 1; k < 64; ++k) EXPECT_EQ(block[k], 0) << c << " at " << k;
    }
}

// The exact integer results for a block of mixed ramps and for the
// strongest checkerboard.
TEST(JpegEncoderDct, ExactIntegerResults) {
    std::int32_t ramps[64];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ramps[y * 8 + x] = (x * 37 + y * 91 + x * y * 13) % 256 - 128;
    JpegEncoder::fdct(ramps);
    const std::int32_t expectedRamps[64] = {
        58, -73, -108, 1,   0,   7,   -94, -140, -99,  5,   -32,  -2,  -87,  71,   19,   43,
        24, -64, -27,  18,  -59, 4,   0,   -20,  -116, -57, -33,  24,  57,   71,   2,    104,
        0,  -82, -24,  -29, -64, 19,  -59, 16,   -110, -61, -132, 135, -109, 62,   -78,  79,
        59, 61,  0,    120, 24,  -41, 155, -91,  -23,  -21, 72,   138, 42,   -213, -134, 71,
    };
    EXPECT_EQ(std::vector<std::int32_t>(ramps, ramps + 64),
              std::vector<std::int32_t>(expectedRamps, expectedRamps + 64));

    std::int32_t checker[64];
    for (int k = 0; k < 64; ++k) checker[k] = ((k / 8 + k % 8) & 1) ? 127 : -128;
    JpegEncoder::fdct(checker);
    // Only odd frequencies in both directions, and the DC of the mean -0.5.
    const std::int32_t expectedOddRows[4][4] = {{-33, -39, -58, -167},
                                                {-39, -46, -69, -196},
                                                {-58, -69, -103, -294},
                                                {-167, -196, -294, -837}};
    EXPECT_EQ(checker[0], -4);
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            if (v == 0 && u == 0) continue;
            const std::int32_t expected = (u & 1) && (v & 1) ? expectedOddRows[v / 2][u / 2] : 0;
            EXPECT_EQ(checker[v * 8 + u], expected) << u << "," << v;
        }
    }
}

TEST(JpegEncoderDct, MatchesTheExactTransformWithinOne) {
    std::uint32_t seed = 99;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::int32_t>(seed >> 24) - 128;
    };
    double c[8][8];
    for (int u = 0; u < 8; ++u)
        for (int x = 0; x < 8; ++x)
            c[u][x] = (u == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * x + 1) * u * std::numbers::pi / 16);
    for (int trial = 0; trial < 300; ++trial) {
        std::int32_t block[64];
        for (int k = 0; k < 64; ++k) {
            // Random blocks, extremes and smooth ramps.
            block[k] = trial % 3 == 0   ? next()
                       : trial % 3 == 1 ? (next() < 0 ? -128 : 127)
                                        : (k % 8) * 16 + (k / 8) * 15 - 120;
        }
        std::int32_t samples[64];
        std::copy(block, block + 64, samples);
        JpegEncoder::fdct(block);
        for (int v = 0; v < 8; ++v) {
            for (int u = 0; u < 8; ++u) {
                double sum = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) sum += samples[y * 8 + x] * c[u][x] * c[v][y];
                ASSERT_NEAR(block[v * 8 + u], sum / 4, 1.0) << "trial " << trial << " u " << u << " v " << v;
            }
        }
    }
}

// Quantization rounds halves away from zero, the same on both sides: flat
// gray blocks at quality 50 (DC step 16) decode through libjpeg to 128 plus
// twice the rounded quotient.
TEST(JpegEncoderQuant, DcRoundsHalvesAwayFromZero) {
    struct Case {
        std::uint8_t value;  // DC = 8 x (value - 128)
        std::uint8_t decoded;
    };
    const Case cases[] = {
        {128, 128}, {129, 130}, {127, 126}, {130, 130}, {126, 126},
        {131, 132}, {125, 124}, {0, 0},     {255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.value));
        const Bytes file = encode({8, 8, 1, Bytes(64, c.value)}, params(50, 0));
        const auto decoded = testing::decodeWithLibjpeg(file, JCS_GRAYSCALE);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.pixels, Bytes(64, c.decoded));
    }
}

// --- Fitted Huffman tables --------------------------------------------------

struct TableResult {
    Bytes bits;    // lengths 1 to 16
    Bytes values;  // as many as the bits count
};

TableResult fitted(const std::vector<std::uint32_t>& counts) {
    std::uint8_t bits[17];
    std::uint8_t values[256];
    JpegEncoder::optimizeHuffmanTable(counts.data(), static_cast<std::int32_t>(counts.size()), bits, values);
    EXPECT_EQ(bits[0], 0);
    TableResult r{Bytes(bits + 1, bits + 17), {}};
    std::int32_t n = 0;
    for (int l = 1; l <= 16; ++l) n += bits[l];
    r.values.assign(values, values + n);
    return r;
}

TEST(JpegEncoderHuffman, CodeLengthsOnHandCases) {
    // One symbol: it and the reserved entry share length 1, the reserved
    // code goes.
    std::vector<std::uint32_t> counts(12, 0);
    counts[5] = 10;
    TableResult r = fitted(counts);
    EXPECT_EQ(r.bits, (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.values, (Bytes{5}));

    // Nothing counted: an empty table.
    r = fitted(std::vector<std::uint32_t>(12, 0));
    EXPECT_EQ(r.bits, Bytes(16, 0));
    EXPECT_TRUE(r.values.empty());

    // Four equal counts with the reserved entry (1): weights 1 4 4 4 4 give
    // lengths 3 3 2 2 2; the longer code goes to the lowest symbol.
    r = fitted({4, 4, 4, 4});
    EXPECT_EQ(r.bits, (Bytes{0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.values, (Bytes{3, 2, 1, 0}));

    // Decreasing count, whatever the symbol order.
    r = fitted({1, 0, 50, 7, 0, 20});
    EXPECT_EQ(r.values, (Bytes{2, 5, 3, 0}));
    // Weights 1 1 7 20 50: lengths 4 4 3 2 1; the reserved one goes from 4.
    EXPECT_EQ(r.bits, (Bytes{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(JpegEncoderHuffman, LengthsPast16AreFoldedWithTheKraftFix) {
    // Fibonacci counts make the most lopsided tree: with the reserved entry
    // 20 leaves at lengths 1, 2, ..., 18, 19, 19.  Folding 17 to 19 into 16
    // gives 5 codes at 16 and a Kraft sum 3 too big; three steps move codes
    // from 15, 14 and 15 again, leaving 1 x 1..13, 0 x 14, 1 x 15, 6 x 16;
    // then the reserved code leaves 16.
    std::vector<std::uint32_t> counts(19);
    std::uint32_t a = 1, b = 2;
    for (std::uint32_t& c : counts) {
        c = a;
        const std::uint32_t s = a + b;
        a = b;
        b = s;
    }
    const TableResult r = fitted(counts);
    EXPECT_EQ(r.bits, (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 5}));
    Bytes expectedValues;
    for (int s = 18; s >= 0; --s) expectedValues.push_back(static_cast<std::uint8_t>(s));
    EXPECT_EQ(r.values, expectedValues);
}

TEST(JpegEncoderHuffman, FittedTablesAreValidPrefixCodesWithoutTheAllOnesCode) {
    std::uint32_t seed = 7;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int trial = 0; trial < 200; ++trial) {
        const std::int32_t n = trial % 2 ? 256 : 12;
        std::vector<std::uint32_t> counts(n);
        for (std::uint32_t& c : counts) {
            const std::uint32_t kind = next() % 4;
            // Zeros, small counts, huge counts (several radix passes) and
            // exponential spreads that force long codes.
            c = kind == 0 ? 0 : kind == 1 ? next() % 10 : kind == 2 ? next() : 1u << (next() % 31);
        }
        const TableResult r = fitted(counts);
        std::int32_t used = 0;
        for (std::uint32_t c : counts) used += c != 0;
        ASSERT_EQ(static_cast<std::int32_t>(r.values.size()), used) << trial;
        std::uint64_t kraft = 0;
        for (int l = 1; l <= 16; ++l) kraft += std::uint64_t{r.bits[l - 1]} << (16 - l);
        // Complete but for one leaf at least as long as every code left: the
        // all-ones code.
        int longest = 0;
        for (int l = 1; l <= 16; ++l)
            if (r.bits[l - 1] != 0) longest = l;
        const std::uint64_t missing = 65536 - kraft;
        ASSERT_LE(kraft, 65535u) << trial;
        EXPECT_TRUE(std::has_single_bit(missing)) << trial;
        if (longest > 0) {
            EXPECT_LE(missing, std::uint64_t{1} << (16 - longest)) << trial;
        }
        for (std::size_t i = 1; i < r.values.size(); ++i) {
            const std::uint32_t before = counts[r.values[i - 1]], now = counts[r.values[i]];
            ASSERT_TRUE(before > now || (before == now && r.values[i - 1] > r.values[i])) << trial;
        }
    }
}

// --- Output failures ----------------------------------------------------

TEST(JpegEncoderOutput, AFailedWriteStopsEverything) {
    const Picture picture = photo(64, 48, 4);
    {
        // One pass: the headers are written by init.
        MemoryOutput out;
        out.failAt = 0;
        JpegEncoder encoder;
        EXPECT_FALSE(encoder.init(&out, 64, 48, 4, params(85, 3)));
        EXPECT_EQ(out.puts.size(), 1u) << "nothing is tried after the first refusal";
        EXPECT_FALSE(encoder.processScanline(picture.row(0)));
        EXPECT_FALSE(encoder.processScanline(nullptr));
        EXPECT_EQ(out.puts.size(), 1u);
    }
    {
        // Two passes: nothing goes out before the first null row.
        MemoryOutput out;
        out.failAt = 0;
        JpegEncoder encoder;
        EXPECT_TRUE(encoder.init(&out, 64, 48, 4, params(85, 3, true)));
        for (std::int32_t y = 0; y < 48; ++y) EXPECT_TRUE(encoder.processScanline(picture.row(y)));
        EXPECT_TRUE(out.puts.empty());
        EXPECT_FALSE(encoder.processScanline(nullptr));
        EXPECT_FALSE(encoder.processScanline(picture.row(0)));
        EXPECT_EQ(out.puts.size(), 1u);
    }
    {
        // A refused buffer of coded data in the middle of the rows.
        const Picture big = photo(400, 300, 3);
        MemoryOutput out;
        JpegEncoder encoder;
        ASSERT_TRUE(encoder.init(&out, 400, 300, 3, params(100, 1)));
        out.failAt = static_cast<std::int32_t>(out.puts.size()) + 1;
        std::int32_t failedAt = -1;
        for (std::int32_t y = 0; y < 300 && failedAt < 0; ++y)
            if (!encoder.processScanline(big.row(y))) failedAt = y;
        EXPECT_GT(failedAt, 0);
        const std::size_t puts = out.puts.size();
        EXPECT_FALSE(encoder.processScanline(big.row(0)));
        EXPECT_FALSE(encoder.processScanline(nullptr));
        EXPECT_EQ(out.puts.size(), puts);
    }
}

// --- Real peer ------------------------------------------------------------

TEST(JpegEncoderPeer, LibjpegDecodesEveryLayoutAbove40DbAtQuality100) {
    struct Case {
        std::int32_t subsampling;
        std::int32_t bytesPerPixel;
        bool twoPass;
    };
    const Case cases[] = {
        {0, 1, false}, {0, 3, true},  {0, 4, false}, {1, 3, false}, {1, 4, true},
        {2, 3, true},  {2, 4, false}, {3, 3, false}, {3, 4, true},  {3, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subsampling * 100 + c.bytesPerPixel * 10 + c.twoPass);
        const Picture picture = photo(203, 141, c.bytesPerPixel);
        const Bytes file = encode(picture, params(100, c.subsampling, c.twoPass));
        const bool gray = c.subsampling == 0 || c.bytesPerPixel == 1;
        const auto decoded = testing::decodeWithLibjpeg(file, gray ? JCS_GRAYSCALE : JCS_RGB);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        ASSERT_EQ(decoded.width, 203);
        ASSERT_EQ(decoded.height, 141);
        EXPECT_EQ(decoded.components, c.subsampling == 0 ? 1 : 3);

        // The reference: the picture itself, or its luma for gray output.
        Bytes reference;
        for (std::size_t i = 0; i < picture.pixels.size(); i += c.bytesPerPixel) {
            const std::uint8_t* p = picture.pixels.data() + i;
            if (!gray)
                reference.insert(reference.end(), p, p + 3);
            else if (c.bytesPerPixel == 1)
                reference.push_back(p[0]);
            else
                reference.push_back(
                    static_cast<std::uint8_t>((p[0] * 19595 + p[1] * 38470 + p[2] * 7471 + 32768) >> 16));
        }
        const double db = testing::psnr(reference, decoded.pixels);
        EXPECT_GT(db, 40.0);
        RecordProperty("psnr_" + std::to_string(c.subsampling * 100 + c.bytesPerPixel * 10 + c.twoPass),
                       std::to_string(db));
    }
}

TEST(JpegEncoderPeer, FittedTablesMakeSmallerFilesOfTheSamePicture) {
    const Picture picture = photo(203, 141, 3);
    for (const std::int32_t quality : {30, 85, 100}) {
        SCOPED_TRACE(quality);
        const Bytes one = encode(picture, params(quality, 3));
        const Bytes two = encode(picture, params(quality, 3, true));
        EXPECT_LT(two.size(), one.size());
        const auto a = testing::decodeWithLibjpeg(one);
        const auto b = testing::decodeWithLibjpeg(two);
        ASSERT_TRUE(a.ok && b.ok);
        EXPECT_EQ(a.pixels, b.pixels) << "only the entropy coding differs";
    }
}

// Our own decoder reads our own files back: gray and every chroma layout,
// one and two passes, within a PSNR bound that tightens with the quality.
TEST(JpegEncoderRoundTrip, OurDecoderReadsOurFiles) {
    struct Case {
        std::int32_t subsampling;
        std::int32_t quality;
        bool twoPass;
        double minDb;
    };
    const Case cases[] = {
        {0, 100, false, 45}, {0, 75, true, 33}, {1, 100, true, 45}, {1, 50, false, 30},
        {2, 100, false, 42}, {2, 90, true, 36}, {3, 100, true, 40}, {3, 85, false, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subsampling * 1000 + c.quality * 2 + c.twoPass);
        const Picture picture = photo(117, 83, 3);
        const Bytes file = encode(picture, params(c.quality, c.subsampling, c.twoPass));
        const testing::Decoded d = testing::decode(file);
        ASSERT_EQ(d.beginStatus, 0);
        ASSERT_EQ(d.status, 0);
        ASSERT_EQ(d.width, 117);
        ASSERT_EQ(d.height, 83);
        const bool gray = c.subsampling == 0;
        ASSERT_EQ(d.components, gray ? 1 : 3);
        ASSERT_EQ(d.bytesPerPixel, gray ? 1 : 4);
        ASSERT_EQ(d.pixels.size(), std::size_t{117} * 83 * d.bytesPerPixel);

        Bytes reference, decoded;
        for (std::size_t i = 0; i < std::size_t{117} * 83; ++i) {
            const std::uint8_t* p = picture.pixels.data() + 3 * i;
            if (gray) {
                reference.push_back(
                    static_cast<std::uint8_t>((p[0] * 19595 + p[1] * 38470 + p[2] * 7471 + 32768) >> 16));
                decoded.push_back(d.pixels[i]);
            } else {
                reference.insert(reference.end(), p, p + 3);
                decoded.insert(decoded.end(), d.pixels.begin() + 4 * i, d.pixels.begin() + 4 * i + 3);
                EXPECT_EQ(d.pixels[4 * i + 3], 255);
            }
        }
        EXPECT_GT(testing::psnr(reference, decoded), c.minDb);

        // And it agrees with libjpeg on the same file within a level or two.
        const auto peer = testing::decodeWithLibjpeg(file, gray ? JCS_GRAYSCALE : JCS_RGB);
        ASSERT_TRUE(peer.ok) << peer.error;
        EXPECT_GT(testing::psnr(peer.pixels, decoded), 40.0);
    }
}

}  // namespace

}  // namespace graphics
