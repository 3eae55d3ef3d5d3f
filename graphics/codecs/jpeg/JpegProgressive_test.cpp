#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/Heap.h"
#include "graphics/codecs/jpeg/JpegDecoder.h"
#include "graphics/testing/JpegBuilder.h"
#include "graphics/testing/LibjpegProgressive.h"
#include "graphics/testing/PhotoLikeImage.h"

namespace graphics {

namespace {

using testing::BitSink;
using testing::Builder;
using testing::decode;
using testing::Decoded;
using testing::EncodeOptions;
using testing::ScanSpec;

// --- Hand-built progressive files ------------------------------------------------
//
// Tables where every symbol 0 to 254 has the 8-bit code equal to itself, so
// that the entropy data reads as the symbols written.

struct FlatTable {
    std::uint8_t bits[16] = {0, 0, 0, 0, 0, 0, 0, 255};
    std::uint8_t values[255];
    FlatTable() {
        for (int i = 0; i < 255; ++i) values[i] = static_cast<std::uint8_t>(i);
    }
};
const FlatTable kFlat;

Builder& flatTables(Builder& b) {
    return b.dht(0, 0, kFlat.bits, kFlat.values).dht(1, 0, kFlat.bits, kFlat.values);
}

Builder grayProgressive(int width, int height, int quant) {
    Builder b;
    b.soi().dqt(0, 0, quant).sof(0xC2, width, height, {{1, 1, 1, 0}});
    flatTables(b);
    return b;
}

void symbol(BitSink& sink, int s) { sink.put(static_cast<std::uint32_t>(s), 8); }

// A DC difference: category, then its bits.
void dcDiff(BitSink& sink, int diff) {
    int s;
    std::uint32_t bits;
    testing::magnitude(diff, &s, &bits);
    symbol(sink, s);
    sink.put(bits, s);
}

// An AC value after `run` zeros.
void acValue(BitSink& sink, int run, int value) {
    int s;
    std::uint32_t bits;
    testing::magnitude(value, &s, &bits);
    symbol(sink, (run << 4) | s);
    sink.put(bits, s);
}

// Entropy data written by the callback, padded with 1-bits.
template <typename F>
Builder& data(Builder& b, F write) {
    BitSink sink(b.bytes);
    write(sink);
    sink.finish();
    return b;
}

// The baseline file of the same quantized coefficients (typical tables):
// per block in MCU order its DC difference and 63 AC values in zig-zag order.
struct BaselineBlock {
    int dcDiff;
    std::vector<int> ac;  // up to 63 values, the rest 0
};

std::vector<std::uint8_t> baselineFile(int width, int height, int quant,
                                       std::initializer_list<testing::FrameComponent> comps,
                                       const std::vector<BaselineBlock>& blocks) {
    Builder b;
    b.soi().dqt(0, 0, quant).sof(0xC0, width, height, comps).standardTables();
    if (comps.size() == 1) {
        b.sos({{1, 0, 0}});
    } else {
        b.sos({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    }
    BitSink sink(b.bytes);
    for (const BaselineBlock& block : blocks) {
        std::vector<int> ac = block.ac;
        ac.resize(63, 0);
        testing::encodeBlock(sink, block.dcDiff, ac.data());
    }
    sink.finish();
    b.eoi();
    return b.bytes;
}

// DC first with Al = 1, then DC refinement: the refinement bits land in
// bit 0, and a refinement whose data is missing leaves the first scan's
// values (no made-up bits set them).
TEST(JpegProgressive, DcFirstAndRefinement) {
    // Block values 21 and -14 (quant 8: samples 128 + value).
    const auto firstScan = [](Builder& b) -> Builder& {
        b.sos({{1, 0, 0}}, 0, 0, 0x01);
        return data(b, [](BitSink& s) {
            dcDiff(s, 10);
            dcDiff(s, -17);
        });
    };
    struct Case {
        const char* name;
        Builder bytes;
        int left, right;
    };
    std::vector<Case> cases;
    {
        Builder b = grayProgressive(16, 8, 8);
        firstScan(b).sos({{1, 0, 0}}, 0, 0, 0x10);
        data(b, [](BitSink& s) {
            s.put(1, 1);
            s.put(0, 1);
        }).eoi();
        cases.push_back({"refined", b, 149, 114});
    }
    {
        Builder b = grayProgressive(16, 8, 8);
        firstScan(b).eoi();
        cases.push_back({"first scan only", b, 148, 114});
    }
    {
        Builder b = grayProgressive(16, 8, 8);
        firstScan(b).sos({{1, 0, 0}}, 0, 0, 0x10).eoi();
        cases.push_back({"refinement without data", b, 148, 114});
    }
    {
        Builder b = grayProgressive(16, 8, 8);
        firstScan(b).sos({{1, 0, 0}}, 0, 0, 0x10);
        cases.push_back({"stream ends at the refinement data", b, 148, 114});
    }
    {
        // Restart interval 1: the prediction starts from 0 in every
        // interval, and each interval's bits are padded on their own.
        Builder b = grayProgressive(16, 8, 8);
        b.dri(1).sos({{1, 0, 0}}, 0, 0, 0x01);
        data(b, [](BitSink& s) { dcDiff(s, 10); }).marker(0xD0);
        data(b, [](BitSink& s) { dcDiff(s, -7); });
        b.sos({{1, 0, 0}}, 0, 0, 0x10);
        data(b, [](BitSink& s) { s.put(1, 1); }).marker(0xD0);
        data(b, [](BitSink& s) { s.put(0, 1); }).eoi();
        cases.push_back({"restarts", b, 149, 114});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.bytes.bytes);
        ASSERT_EQ(d.status, 0);
        ASSERT_EQ(d.pixels.size(), 128u);
        // DC only: every sample of a block equal.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(d.pixels[y * 16 + x], x < 8 ? c.left : c.right);
    }
}

// Spectral bands with their own successive approximation, end-of-band runs
// with extra bits, zero runs, and the refinement procedure (new values
// placed after skipped zeros, correction bits of the coefficients passed
// on the way and in end-of-band runs) give the same coefficients as the
// baseline file that holds them directly.
TEST(JpegProgressive, AcBandsAndRefinementMatchBaseline) {
    Builder b = grayProgressive(24, 8, 4);
    b.sos({{1, 0, 0}}, 0, 0, 0x00);
    data(b, [](BitSink& s) {
        dcDiff(s, 5);
        dcDiff(s, 3);
        dcDiff(s, -10);
    });
    // Band 1-5, Al = 1: the values halved.
    b.sos({{1, 0, 0}}, 1, 5, 0x01);
    data(b, [](BitSink& s) {
        acValue(s, 0, 3);   // k1 = 7 later
        acValue(s, 1, -1);  // k3 = -3 later
        symbol(s, 0x00);
        acValue(s, 1, 2);  // block 1: k2 = 5 later
        symbol(s, 0x00);
        acValue(s, 4, -1);  // block 2: k5 = -2
        symbol(s, 0x00);
    });
    // Band 6-63 in full: a zero run of 16, then a run of end-of-bands that
    // takes blocks 1 and 2 along (2 + 1 extra bit 1 - 1 = 2 more blocks).
    b.sos({{1, 0, 0}}, 6, 63, 0x00);
    data(b, [](BitSink& s) {
        acValue(s, 0, 7);
        symbol(s, 0xF0);
        acValue(s, 2, -5);  // k25
        symbol(s, 0x10);
        s.put(1, 1);
    });
    // Refinement of band 1-5 (Ah = 1, Al = 0).
    b.sos({{1, 0, 0}}, 1, 5, 0x10);
    data(b, [](BitSink& s) {
        // Block 0: a new +1 after one zero (k4), with the correction bits
        // of k1 and k3 passed on the way; then a new -1 at k5.
        symbol(s, 0x11);
        s.put(1, 1);
        s.put(1, 1);
        s.put(1, 1);
        symbol(s, 0x01);
        s.put(0, 1);
        // Blocks 1 and 2 in one end-of-band run of 2: correction 1 for
        // block 1's k2, 0 for block 2's k5.
        symbol(s, 0x10);
        s.put(0, 1);
        s.put(1, 1);
        s.put(0, 1);
    });
    b.eoi();

    std::vector<int> block0(63, 0);
    block0[0] = 7;
    block0[2] = -3;
    block0[3] = 1;
    block0[4] = -1;
    block0[5] = 7;
    block0[24] = -5;
    const std::vector<std::uint8_t> baseline =
        baselineFile(24, 8, 4, {{1, 1, 1, 0}}, {{5, block0}, {3, {0, 5}}, {-10, {0, 0, 0, 0, -2}}});
    const Decoded expected = decode(baseline);
    ASSERT_EQ(expected.status, 0);
    const Decoded d = decode(b.bytes);
    ASSERT_EQ(d.status, 0);
    EXPECT_EQ(d.pixels, expected.pixels);
    // Not flat: the AC values showed.
    EXPECT_NE(d.pixels[0], d.pixels[7]);
}

// An end-of-band run of 2^14 + 16383 - 1 more blocks: after block 0 the
// next 32766 blocks end without a bit, and the last block of the image
// (block 32767) reads the data that follows.
TEST(JpegProgressive, LongestEndOfBandRun) {
    const int width = 16384, height = 128;  // 2048 x 16 = 32768 blocks
    Builder b = grayProgressive(width, height, 1);
    b.sos({{1, 0, 0}}, 1, 63, 0x00);
    data(b, [](BitSink& s) {
        acValue(s, 0, 40);
        symbol(s, 0xE0);
        s.put(0x3FFF, 14);
        acValue(s, 0, -40);
        symbol(s, 0x00);
    });
    b.eoi();
    const Decoded d = decode(b.bytes);
    ASSERT_EQ(d.status, 0);
    ASSERT_EQ(d.pixels.size(), static_cast<std::size_t>(width) * height);

    const Decoded plus = decode(baselineFile(8, 8, 1, {{1, 1, 1, 0}}, {{0, {40}}}));
    const Decoded minus = decode(baselineFile(8, 8, 1, {{1, 1, 1, 0}}, {{0, {-40}}}));
    ASSERT_EQ(plus.status, 0);
    ASSERT_EQ(minus.status, 0);
    ASSERT_NE(plus.pixels, minus.pixels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = d.pixels[static_cast<std::size_t>(y) * width + x];
            if (x < 8 && y < 8) {
                ASSERT_EQ(v, plus.pixels[y * 8 + x]) << x << "," << y;
            } else if (x >= width - 8 && y >= height - 8) {
                ASSERT_EQ(v, minus.pixels[(y - (height - 8)) * 8 + x - (width - 8)]) << x << "," << y;
            } else {
                ASSERT_EQ(v, 128) << x << "," << y;
            }
        }
}

// Colour frames of every luma sampling, 20x20 pixels: interleaved DC scans
// walk the MCUs, single-component AC scans walk each component's own
// blocks row by row (the luma's partial MCU column and row have no blocks
// there), and row assembly puts every block where the baseline file of
// the same coefficients has it.
TEST(JpegProgressive, ScanOrdersMatchBaselineForEverySampling) {
    struct Sampling {
        int h, v;
    } samplings[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    const int width = 20, height = 20;
    for (const Sampling& sampling : samplings) {
        SCOPED_TRACE(std::to_string(sampling.h) + "x" + std::to_string(sampling.v));
        const int mcusAcross = (width + 8 * sampling.h - 1) / (8 * sampling.h);
        const int mcusDown = (height + 8 * sampling.v - 1) / (8 * sampling.v);
        // Blocks a single-component scan of the luma covers.
        const int lumaAcross = (width + 7) / 8, lumaDown = (height + 7) / 8;
        const int chromaAcross = ((width + sampling.h - 1) / sampling.h + 7) / 8;
        const int chromaDown = ((height + sampling.v - 1) / sampling.v + 7) / 8;
        const auto lumaDc = [](int x, int y) { return 8 * x - 12 * y + 3; };
        const auto lumaAc = [](int x, int y) { return 1 + x + 4 * y; };
        const auto cbDc = [](int x, int y) { return 5 * x - 7 * y; };
        const auto cbAc = [](int x, int y) { return -(2 + x + 3 * y); };

        Builder p;
        p.soi().dqt(0, 0, 2).sof(0xC2, width, height,
                                 {{1, sampling.h, sampling.v, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}});
        flatTables(p);
        p.sos({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0, 0, 0x00);
        std::vector<BaselineBlock> blocks;
        data(p, [&](BitSink& s) {
            int last[3] = {};
            for (int my = 0; my < mcusDown; ++my)
                for (int mx = 0; mx < mcusAcross; ++mx) {
                    for (int yo = 0; yo < sampling.v; ++yo)
                        for (int xo = 0; xo < sampling.h; ++xo) {
                            const int x = mx * sampling.h + xo, y = my * sampling.v + yo;
                            const int dc = lumaDc(x, y);
                            dcDiff(s, dc - last[0]);
                            std::vector<int> ac;
                            if (x < lumaAcross && y < lumaDown) ac = {lumaAc(x, y), 0, 0, 0, 3};
                            blocks.push_back({dc - last[0], ac});
                            last[0] = dc;
                        }
                    const int cb = cbDc(mx, my);
                    dcDiff(s, cb - last[1]);
                    std::vector<int> ac;
                    if (mx < chromaAcross && my < chromaDown) ac = {cbAc(mx, my)};
                    blocks.push_back({cb - last[1], ac});
                    last[1] = cb;
                    dcDiff(s, 0);
                    blocks.push_back({0, {}});
                }
        });
        // Luma band 1-5 in its own block order.
        p.sos({{1, 0, 0}}, 1, 5, 0x00);
        data(p, [&](BitSink& s) {
            for (int y = 0; y < lumaDown; ++y)
                for (int x = 0; x < lumaAcross; ++x) {
                    acValue(s, 0, lumaAc(x, y));
                    acValue(s, 3, 3);
                }
        });
        p.sos({{2, 0, 0}}, 1, 63, 0x00);
        data(p, [&](BitSink& s) {
            for (int y = 0; y < chromaDown; ++y)
                for (int x = 0; x < chromaAcross; ++x) {
                    acValue(s, 0, cbAc(x, y));
                    symbol(s, 0x00);
                }
        });
        p.eoi();

        Builder base;
        base.soi().dqt(0, 0, 2).sof(0xC0, width, height,
                                    {{1, sampling.h, sampling.v, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}});
        base.standardTables().sos({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
        data(base, [&](BitSink& s) {
            for (const BaselineBlock& block : blocks) {
                std::vector<int> ac = block.ac;
                ac.resize(63, 0);
                testing::encodeBlock(s, block.dcDiff, ac.data());
            }
        });
        base.eoi();

        const Decoded expected = decode(base.bytes);
        ASSERT_EQ(expected.status, 0);
        const Decoded d = decode(p.bytes);
        ASSERT_EQ(d.status, 0);
        ASSERT_EQ(d.pixels.size(), static_cast<std::size_t>(width) * height * 4);
        EXPECT_EQ(d.pixels, expected.pixels);
    }
}

// --- Malformed files --------------------------------------------------------------

struct StatusCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int32_t status;
};

std::vector<StatusCase> statusCases() {
    std::vector<StatusCase> cases;
    const auto add = [&](const char* name, const Builder& b, std::int32_t status) {
        cases.push_back({name, b.bytes, status});
    };
    const auto gray = [] { return grayProgressive(16, 8, 1); };
    const auto colour = [] {
        Builder b;
        b.soi().dqt(0, 0, 1).sof(0xC2, 16, 8, {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}});
        return flatTables(b);
    };
    const auto zeroDc = [](Builder b) {
        b.sos({{1, 0, 0}}, 0, 0, 0x00);
        return data(b, [](BitSink& s) {
            dcDiff(s, 0);
            dcDiff(s, 0);
        });
    };

    add("dc_scan_with_se_1", gray().sos({{1, 0, 0}}, 0, 1, 0x00), -227);
    add("ss_above_se", gray().sos({{1, 0, 0}}, 5, 2, 0x00), -227);
    add("se_64", gray().sos({{1, 0, 0}}, 1, 64, 0x00), -227);
    add("ac_scan_with_two_components", colour().sos({{1, 0, 0}, {2, 0, 0}}, 1, 5, 0x00), -227);
    add("dc_refinement_al_is_ah_minus_2", zeroDc(gray()).sos({{1, 0, 0}}, 0, 0, 0x20), -226);
    add("ac_refinement_al_above_ah", gray().sos({{1, 0, 0}}, 1, 63, 0x12), -226);
    add("ac_refinement_al_equal_ah", gray().sos({{1, 0, 0}}, 1, 63, 0x11), -226);
    {
        Builder b = gray().sos({{1, 0, 0}}, 1, 63, 0x00);
        add("ac_run_past_block_end",
            data(b,
                 [](BitSink& s) {
                     for (int i = 0; i < 4; ++i) acValue(s, 15, 1);
                 }),
            -230);
        Builder z = gray().sos({{1, 0, 0}}, 1, 63, 0x00);
        add("zero_runs_past_block_end",
            data(z,
                 [](BitSink& s) {
                     for (int i = 0; i < 4; ++i) symbol(s, 0xF0);
                 }),
            -230);
        Builder r = gray().sos({{1, 0, 0}}, 1, 63, 0x10);
        add("refinement_symbol_of_size_2", data(r, [](BitSink& s) { acValue(s, 0, 2); }), -230);
    }
    add("ac_table_undefined", gray().sos({{1, 0, 3}}, 1, 63, 0x00), -234);
    add("dc_table_undefined", gray().sos({{1, 2, 0}}, 0, 0, 0x00), -234);
    {
        Builder b = gray().dri(1).sos({{1, 0, 0}}, 0, 0, 0x00);
        data(b, [](BitSink& s) { dcDiff(s, 3); }).marker(0xD1);
        data(b, [](BitSink& s) { dcDiff(s, 3); }).eoi();
        add("restart_out_of_sequence", b, -229);
    }
    add("frame_header_between_scans", zeroDc(gray()).sof(0xC0, 16, 8, {{1, 1, 1, 0}}), -240);
    return cases;
}

TEST(JpegProgressive, MalformedScansGiveTheirStatus) {
    for (const StatusCase& c : statusCases()) {
        SCOPED_TRACE(c.name);
        testing::MemoryReader reader(c.bytes);
        JpegDecoder decoder;
        decoder.begin(&reader);
        ASSERT_EQ(decoder.status(), 0);
        EXPECT_TRUE(decoder.isProgressive());
        // Every scan is decoded before the first row: startDecoding fails.
        EXPECT_EQ(decoder.startDecoding(), -1);
        EXPECT_EQ(decoder.status(), c.status);
        const void* row = nullptr;
        std::uint32_t bytes = 0;
        EXPECT_EQ(decoder.decodeScanline(&row, &bytes), -1);
        decoder.release();
    }
}

// Accepted edge cases: a refinement whose Al is Ah - 1 at the highest bit,
// a component no scan names (and whose table was never defined), a frame
// with no scan at all, and an end-of-band run longer than the blocks left.
TEST(JpegProgressive, AcceptedOddities) {
    {
        // 3 << 4 = 48, refined to 56 and then 60: (60 + 4) >> 3 = 8.
        Builder b = grayProgressive(8, 8, 1);
        b.sos({{1, 0, 0}}, 0, 0, 0x04);
        data(b, [](BitSink& s) { dcDiff(s, 3); });
        b.sos({{1, 0, 0}}, 0, 0, 0x43);
        data(b, [](BitSink& s) { s.put(1, 1); });
        b.sos({{1, 0, 0}}, 0, 0, 0x32);
        data(b, [](BitSink& s) { s.put(1, 1); });
        const Decoded d = decode(b.eoi().bytes);
        ASSERT_EQ(d.status, 0);
        EXPECT_EQ(d.pixels, std::vector<std::uint8_t>(64, 136));
        // The highest bits there are.
        Builder top = grayProgressive(8, 8, 1);
        top.sos({{1, 0, 0}}, 0, 0, 0x0F);
        data(top, [](BitSink& s) { dcDiff(s, 1); });
        top.sos({{1, 0, 0}}, 0, 0, 0xFE);
        data(top, [](BitSink& s) { s.put(1, 1); });
        top.sos({{1, 0, 0}}, 1, 63, 0xFE);
        data(top, [](BitSink& s) { symbol(s, 0x00); });
        EXPECT_EQ(decode(top.eoi().bytes).status, 0);
    }
    {
        Builder b;
        b.soi().dqt(0, 0, 8).sof(0xC2, 8, 8, {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 9}});
        flatTables(b).sos({{1, 0, 0}, {2, 0, 0}}, 0, 0, 0x00);
        data(b, [](BitSink& s) {
            dcDiff(s, 40);
            dcDiff(s, 0);
        });
        const Decoded d = decode(b.eoi().bytes);
        ASSERT_EQ(d.status, 0);
        ASSERT_EQ(d.pixels.size(), 64u * 4);
        for (std::size_t i = 0; i < d.pixels.size(); i += 4) {
            EXPECT_EQ(d.pixels[i], 168);
            EXPECT_EQ(d.pixels[i + 1], 168);
            EXPECT_EQ(d.pixels[i + 2], 168);
        }
    }
    {
        Builder b = grayProgressive(8, 16, 1);
        const Decoded d = decode(b.eoi().bytes);
        ASSERT_EQ(d.status, 0);
        EXPECT_EQ(d.pixels, std::vector<std::uint8_t>(8 * 16, 128));
    }
    {
        // The run outlasts the scan; the next scan starts without it.
        Builder b = grayProgressive(16, 8, 1);
        b.sos({{1, 0, 0}}, 1, 63, 0x00);
        data(b, [](BitSink& s) {
            symbol(s, 0xE0);
            s.put(0x3FFF, 14);
        });
        b.sos({{1, 0, 0}}, 1, 1, 0x00);
        data(b, [](BitSink& s) {
            acValue(s, 0, 16);
            acValue(s, 0, 16);
        });
        const Decoded d = decode(b.eoi().bytes);
        ASSERT_EQ(d.status, 0);
        const Decoded one = decode(baselineFile(8, 8, 1, {{1, 1, 1, 0}}, {{0, {16}}}));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(d.pixels[y * 16 + x], one.pixels[y * 8 + x % 8]);
    }
}

// --- Real peer: libjpeg-turbo's progressive files -----------------------------------

std::vector<std::uint8_t> picture(int width, int height, bool grayPicture) {
    std::vector<std::uint8_t> rgb = testing::photoLikeImage(width, height, 3);
    if (!grayPicture) return rgb;
    std::vector<std::uint8_t> g(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < g.size(); ++i) g[i] = rgb[3 * i + 1];
    return g;
}

// Successive approximation down to three bits, bands split at odd places,
// separate DC scans of each component and interleaved DC refinements.
std::vector<ScanSpec> deepColourScript() {
    return {{{0}, 0, 0, 0, 2},  {{1}, 0, 0, 0, 2},       {{2}, 0, 0, 0, 2},  {{0}, 1, 5, 0, 3},
            {{0}, 6, 63, 0, 3}, {{1}, 1, 63, 0, 1},      {{2}, 1, 9, 0, 0},  {{2}, 10, 63, 0, 0},
            {{0}, 1, 63, 3, 2}, {{0, 1, 2}, 0, 0, 2, 1}, {{0}, 1, 63, 2, 1}, {{1}, 1, 63, 1, 0},
            {{0}, 0, 0, 1, 0},  {{1, 2}, 0, 0, 1, 0},    {{0}, 1, 63, 1, 0}};
}

std::vector<ScanSpec> deepGrayScript() {
    return {{{0}, 0, 0, 0, 3},  {{0}, 1, 2, 0, 2}, {{0}, 3, 63, 0, 2}, {{0}, 0, 0, 3, 2},
            {{0}, 1, 63, 2, 1}, {{0}, 0, 0, 2, 1}, {{0}, 1, 63, 1, 0}, {{0}, 0, 0, 1, 0}};
}

struct PeerCase {
    const char* name;
    int width, height;
    EncodeOptions options;
    bool fancy;         // the reference's chroma smoothing (2x2 only)
    int maxDifference;  // per sample against the reference
    double maxMean;     // mean absolute difference per sample
};

class JpegProgressivePeer : public ::testing::TestWithParam<PeerCase> {};

EncodeOptions options(bool grayImage, int quality, int h, int v, int restart,
                      std::vector<ScanSpec> scans = {}) {
    EncodeOptions o;
    o.gray = grayImage;
    o.quality = quality;
    o.lumaH = h;
    o.lumaV = v;
    o.restartBlocks = restart;
    o.scans = std::move(scans);
    return o;
}

// Within the reference decoder's rounding (its transform passes run in the
// other order) of libjpeg-turbo's own decoding of the same file.
TEST_P(JpegProgressivePeer, DecodesLikeTheReferenceDecoder) {
    const PeerCase& c = GetParam();
    const std::vector<std::uint8_t> file =
        testing::encodeLibjpeg(picture(c.width, c.height, c.options.gray), c.width, c.height, c.options);
    ASSERT_FALSE(file.empty());
    const testing::LibjpegImage reference = testing::decodeLibjpeg(file, c.fancy);
    ASSERT_TRUE(reference.ok) << reference.error;
    const int channels = c.options.gray ? 1 : 3;

    for (int chunk : {1 << 30, 5}) {
        const Decoded d = decode(file, chunk);
        ASSERT_EQ(d.status, 0);
        ASSERT_EQ(d.width, c.width);
        ASSERT_EQ(d.height, c.height);
        ASSERT_EQ(d.pixels.size(), static_cast<std::size_t>(c.width) * c.height * (channels == 1 ? 1 : 4));
        int worst = 0;
        long total = 0;
        for (int i = 0; i < c.width * c.height; ++i)
            for (int ch = 0; ch < channels; ++ch) {
                const int ours = d.pixels[static_cast<std::size_t>(i) * (channels == 1 ? 1 : 4) + ch];
                const int theirs = reference.pixels[static_cast<std::size_t>(i) * channels + ch];
                const int diff = ours > theirs ? ours - theirs : theirs - ours;
                worst = diff > worst ? diff : worst;
                total += diff;
            }
        EXPECT_LE(worst, c.maxDifference) << "chunk " << chunk;
        EXPECT_LE(double(total) / (double(c.width) * c.height * channels), c.maxMean);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Libjpeg, JpegProgressivePeer,
    ::testing::Values(PeerCase{"gray", 61, 45, options(true, 85, 1, 1, 0), false, 1, 0.05},
                      PeerCase{"gray_deep_restart_every_block", 40, 27,
                               options(true, 92, 1, 1, 1, deepGrayScript()), false, 1, 0.05},
                      PeerCase{"gray_16bit_tables", 33, 17, options(true, 2, 1, 1, 0), false, 1, 0.05},
                      PeerCase{"ycc444_restarts", 53, 37, options(false, 90, 1, 1, 2), false, 3, 0.1},
                      PeerCase{"ycc444_deep", 35, 29, options(false, 95, 1, 1, 0, deepColourScript()), false,
                               3, 0.1},
                      PeerCase{"ycc422", 67, 35, options(false, 80, 2, 1, 0), false, 3, 0.1},
                      PeerCase{"ycc440_deep_restarts", 45, 70,
                               options(false, 88, 1, 2, 3, deepColourScript()), false, 3, 0.1},
                      PeerCase{"ycc420", 97, 83, options(false, 90, 2, 2, 0), true, 40, 1.5},
                      PeerCase{"ycc420_deep_restarts", 130, 66,
                               options(false, 75, 2, 2, 5, deepColourScript()), true, 40, 1.5},
                      PeerCase{"ycc420_16bit_tables", 48, 48, options(false, 3, 2, 2, 0), true, 80, 2.0}),
    [](const ::testing::TestParamInfo<PeerCase>& info) { return std::string(info.param.name); });

// The same coefficients written progressively (the standard progression
// and the deep scripts, with and without restarts) decode to exactly the
// pixels of the baseline file, for every sampling.
TEST(JpegProgressive, SameCoefficientsAsBaselineGiveTheSamePixels) {
    struct Case {
        const char* name;
        int width, height;
        bool gray;
        int h, v;
    } cases[] = {{"gray", 59, 41, true, 1, 1},
                 {"ycc444", 37, 30, false, 1, 1},
                 {"ycc422", 50, 21, false, 2, 1},
                 {"ycc440", 23, 50, false, 1, 2},
                 {"ycc420", 77, 53, false, 2, 2}};
    for (const Case& c : cases) {
        EncodeOptions o = options(c.gray, 83, c.h, c.v, 0);
        o.progressive = false;
        o.optimize = true;
        const std::vector<std::uint8_t> baseline =
            testing::encodeLibjpeg(picture(c.width, c.height, c.gray), c.width, c.height, o);
        ASSERT_FALSE(baseline.empty()) << c.name;
        const Decoded expected = decode(baseline);
        ASSERT_EQ(expected.status, 0) << c.name;
        for (int restart : {0, 1, 4}) {
            for (bool deep : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " restart " + std::to_string(restart) +
                             (deep ? " deep" : " standard"));
                const std::vector<ScanSpec> script =
                    deep ? (c.gray ? deepGrayScript() : deepColourScript()) : std::vector<ScanSpec>{};
                const std::vector<std::uint8_t> progressive =
                    testing::transcodeLibjpeg(baseline, script, restart);
                ASSERT_FALSE(progressive.empty());
                const Decoded d = decode(progressive);
                ASSERT_EQ(d.status, 0);
                ASSERT_EQ(d.pixels, expected.pixels);
            }
        }
    }
}

// A file cut inside its last scan (an AC refinement): every block shows
// either the whole file's refined coefficients or those before that scan,
// never something decoded from the made-up bits after the data, and the
// refined part grows with the cut.
TEST(JpegProgressive, CutRefinementLeavesEarlierCoefficients) {
    const int width = 64, height = 48;
    std::vector<ScanSpec> script = deepGrayScript();
    std::swap(script[6], script[7]);  // the AC refinement last
    EncodeOptions o = options(true, 90, 1, 1, 0, script);
    const std::vector<std::uint8_t> file =
        testing::encodeLibjpeg(picture(width, height, true), width, height, o);
    ASSERT_FALSE(file.empty());
    std::size_t lastScan = file.size() - 2;
    while (lastScan > 0 && !(file[lastScan] == 0xFF && file[lastScan + 1] == 0xDA)) --lastScan;
    const std::size_t dataStart = lastScan + 2 + 8;  // SOS segment of one component
    ASSERT_LT(dataStart + 20, file.size());
    std::vector<std::uint8_t> before(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(lastScan));
    before.push_back(0xFF);
    before.push_back(0xD9);
    const Decoded refined = decode(file);
    const Decoded earlier = decode(before);
    ASSERT_EQ(refined.status, 0);
    ASSERT_EQ(earlier.status, 0);

    const auto sameBlock = [&](const Decoded& a, const Decoded& b, int bx, int by) {
        for (int y = 8 * by; y < 8 * by + 8; ++y)
            for (int x = 8 * bx; x < 8 * bx + 8; ++x)
                if (a.pixels[y * width + x] != b.pixels[y * width + x]) return false;
        return true;
    };
    int lastRefined = -1, differing = 0;
    for (std::size_t cut = dataStart; cut < file.size() - 2; cut += 3) {
        SCOPED_TRACE(cut);
        const Decoded d =
            decode(std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
        ASSERT_EQ(d.status, 0);
        int refinedBlocks = 0;
        for (int by = 0; by < height / 8; ++by)
            for (int bx = 0; bx < width / 8; ++bx) {
                const bool isRefined = sameBlock(d, refined, bx, by);
                ASSERT_TRUE(isRefined || sameBlock(d, earlier, bx, by)) << bx << "," << by;
                refinedBlocks += isRefined;
                differing += !isRefined;
            }
        EXPECT_GE(refinedBlocks, lastRefined);
        lastRefined = refinedBlocks;
    }
    EXPECT_GT(differing, 0);
}

// --- Hostile files ----------------------------------------------------------------------

// Cut short anywhere or with bytes changed, a progressive file gives a
// status or rows of the size it declares, never a read or write outside the
// decoder's buffers (AddressSanitizer).
TEST(JpegProgressive, HostileFilesGiveAStatusOrRows) {
    const std::vector<std::uint8_t> good =
        testing::encodeLibjpeg(picture(40, 24, false), 40, 24,
                               options(false, 80, 2, 2, 2, deepColourScript()));
    ASSERT_FALSE(good.empty());
    const Decoded whole = decode(good);
    ASSERT_EQ(whole.status, 0);

    const auto check = [](const Decoded& d) {
        if (d.status == 0 && d.beginStatus == 0 && d.width > 0) {
            EXPECT_EQ(d.pixels.size(),
                      static_cast<std::size_t>(d.width) * d.height * (d.components == 1 ? 1 : 4));
        } else {
            EXPECT_LT(d.status, 0);
            EXPECT_GE(d.status, -256);
        }
    };
    for (std::size_t n = 0; n < good.size(); ++n)
        check(decode(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n))));

    std::mt19937 rng(1152);
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<std::uint8_t> bad = good;
        const int changes = 1 + trial % 4;
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = rng() % bad.size();
            bad[at] = trial % 3 == 0 ? static_cast<std::uint8_t>(bad[at] ^ (1u << (rng() % 8)))
                                     : static_cast<std::uint8_t>(rng());
        }
        check(decode(bad));
    }

    // Random entropy data behind every kind of scan header, also with the
    // highest Al and end-of-band runs that reach past the band.
    for (int trial = 0; trial < 400; ++trial) {
        Builder b;
        b.soi().dqt(0, 0, 1 + trial % 7).sof(0xC2, 24, 24, {{1, 2, 2, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}});
        flatTables(b);
        for (int scan = 0; scan < 4; ++scan) {
            const int ss = scan == 0 ? 0 : 1 + static_cast<int>(rng() % 63);
            const int se = scan == 0 ? 0 : ss + static_cast<int>(rng() % (64 - ss));
            const int ah = static_cast<int>(rng() % 3) == 0 ? 0 : 1 + static_cast<int>(rng() % 15);
            const int al = ah == 0 ? static_cast<int>(rng() % 16) : ah - 1;
            if (scan == 0) {
                b.sos({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, ss, se, (ah << 4) | al);
            } else {
                b.sos({{1 + static_cast<int>(rng() % 3), 0, 0}}, ss, se, (ah << 4) | al);
            }
            const int bytes = static_cast<int>(rng() % 40);
            for (int i = 0; i < bytes; ++i) b.u8(static_cast<int>(rng() & 0xFE));
        }
        check(decode(b.bytes));
    }

    // A huge frame over a few bytes: the scans end with the data, the rows
    // are all there.
    Builder huge = grayProgressive(16384, 16, 1);
    huge.sos({{1, 0, 0}}, 0, 0, 0x00);
    data(huge, [](BitSink& s) { dcDiff(s, 8); });
    const Decoded d = decode(huge.bytes);
    EXPECT_EQ(d.status, 0);
    ASSERT_EQ(d.pixels.size(), 16384u * 16u);
    EXPECT_EQ(d.pixels[0], 129);
    EXPECT_EQ(d.pixels[100], 128);
}

// Passes every request on to the heap it stands in front of and keeps the
// largest one asked for while installed.
class LargestRequestHeap final : public os::Heap {
public:
    LargestRequestHeap() : backing_(&os::Heap::current()) { os::Heap::install(this); }
    ~LargestRequestHeap() { os::Heap::install(backing_); }
    LargestRequestHeap(const LargestRequestHeap&) = delete;
    LargestRequestHeap& operator=(const LargestRequestHeap&) = delete;

    std::size_t largest() const { return largest_; }

    void* allocate(std::size_t size) override {
        note(size);
        return backing_->allocate(size);
    }
    void free(void* p) override { backing_->free(p); }
    void* reallocate(void* p, std::size_t size) override {
        note(size);
        return backing_->reallocate(p, size);
    }
    void trim(std::size_t pad) override { backing_->trim(pad); }
    os::HeapStatistics statistics() const override { return backing_->statistics(); }

private:
    void note(std::size_t size) {
        if (size > largest_) largest_ = size;
    }
    os::Heap* backing_;
    std::size_t largest_ = 0;
};

// The whole image is opened as coefficients before any scan data is read:
// a frame whose coefficients (130 bytes a block) would pass the bound fails
// as memory the pool refuses, without asking the heap for them; frames up
// to the bound are opened.  No scan follows the header, so what is decoded
// is the header's promise alone.
TEST(JpegProgressive, CoefficientMemoryIsBounded) {
    constexpr std::int64_t kBlockBytes = 130;
    struct Case {
        const char* name;
        int width, height;
        int lumaH, lumaV;  // 0: gray
        bool opened;
    };
    const Case cases[] = {
        {"gray 16384 x 16384", 16384, 16384, 0, 0, false},
        {"4:4:4 16384 x 16384", 16384, 16384, 1, 1, false},
        {"4:2:0 16384 x 16384", 16384, 16384, 2, 2, false},
        {"4:4:4 8192 x 8192", 8192, 8192, 1, 1, false},
        // 1009 x 2048 blocks just pass the bound; 1008 x 2048 stay below.
        {"gray one column of blocks past the bound", 8 * 1009, 16384, 0, 0, false},
        {"gray at the bound", 8 * 1008, 16384, 0, 0, true},
        {"4:2:0 8192 x 8192", 8192, 8192, 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        b.soi().dqt(0, 0, 1);
        if (c.lumaH == 0) {
            b.sof(0xC2, c.width, c.height, {{1, 1, 1, 0}});
        } else {
            b.sof(0xC2, c.width, c.height, {{1, c.lumaH, c.lumaV, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}});
        }
        flatTables(b).eoi();
        // What the frame asks for, from its MCU grid.
        const std::int64_t mcuW = 8 * (c.lumaH == 0 ? 1 : c.lumaH);
        const std::int64_t mcuH = 8 * (c.lumaV == 0 ? 1 : c.lumaV);
        const std::int64_t mcus = (c.width + mcuW - 1) / mcuW * ((c.height + mcuH - 1) / mcuH);
        const std::int64_t blocksPerMcu = c.lumaH == 0 ? 1 : c.lumaH * c.lumaV + 2;
        ASSERT_EQ(mcus * blocksPerMcu * kBlockBytes <= JpegDecoder::kMaxCoefficientBytes, c.opened);

        testing::MemoryReader reader(b.bytes);
        JpegDecoder decoder;
        std::size_t largest = 0;
        {
            LargestRequestHeap heap;
            decoder.begin(&reader);
            ASSERT_EQ(decoder.status(), 0);
            EXPECT_EQ(decoder.startDecoding(), c.opened ? 0 : -1);
            largest = heap.largest();
        }
        if (c.opened) {
            EXPECT_EQ(decoder.status(), 0);
            const void* row = nullptr;
            std::uint32_t bytes = 0;
            ASSERT_EQ(decoder.decodeScanline(&row, &bytes), 0);
            EXPECT_EQ(bytes, static_cast<std::uint32_t>(c.width) * (c.lumaH == 0 ? 1 : 4));
            EXPECT_EQ(static_cast<const std::uint8_t*>(row)[0], 128);
        } else {
            EXPECT_EQ(decoder.status(), JpegDecoder::kNotEnoughMemory);
            // Nothing near the coefficients was asked for: the output rows
            // and the sample buffer of one MCU row are all there is.
            EXPECT_LT(largest, std::size_t{4} << 20);
        }
        decoder.release();
    }
}

// The number of scans and the blocks they walk together are bounded: a
// file at either bound decodes (the last scan's values shown), one more
// scan header is refused as a marker where only the end of the image may
// stand.
TEST(JpegProgressive, ScanWorkIsBounded) {
    const auto file = [](int scans) {
        Builder b = grayProgressive(16, 8, 8);
        for (int i = 1; i <= scans; ++i) {
            b.sos({{1, 0, 0}}, 0, 0, 0x00);
            // Every scan sets both blocks anew; the last one leaves 5 and -9.
            data(b, [&](BitSink& s) {
                dcDiff(s, i == scans ? 5 : i % 7);
                dcDiff(s, i == scans ? -14 : -(i % 5));
            });
        }
        return b.eoi().bytes;
    };
    const int cap = JpegDecoder::kMaxProgressiveScans;
    const Decoded atCap = decode(file(cap));
    ASSERT_EQ(atCap.status, 0);
    ASSERT_EQ(atCap.pixels.size(), 128u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(atCap.pixels[y * 16 + x], x < 8 ? 133 : 119);

    const Decoded over = decode(file(cap + 1));
    EXPECT_EQ(over.beginStatus, 0);
    EXPECT_EQ(over.status, JpegDecoder::kUnexpectedMarker);
    EXPECT_TRUE(over.pixels.empty());

    // Scan headers without data count the same.
    Builder empty = grayProgressive(8, 8, 8);
    for (int i = 0; i <= cap; ++i) empty.sos({{1, 0, 0}}, 0, 0, 0x00);
    EXPECT_EQ(decode(empty.eoi().bytes).status, JpegDecoder::kUnexpectedMarker);

    // Luma AC scans of an 8192 x 8192 picture with 2 x 2 chroma walk 2^20
    // blocks each (no data: they end at once, the walk is what they declare).
    const std::int64_t lumaBlocks = std::int64_t{1024} * 1024;
    const int passes = static_cast<int>(JpegDecoder::kMaxProgressiveScanBlocks / lumaBlocks);
    ASSERT_EQ(passes * lumaBlocks, JpegDecoder::kMaxProgressiveScanBlocks);
    for (const int scans : {passes, passes + 1}) {
        SCOPED_TRACE(scans);
        Builder big;
        big.soi().dqt(0, 0, 1).sof(0xC2, 8192, 8192, {{1, 2, 2, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}});
        flatTables(big);
        for (int i = 0; i < scans; ++i) big.sos({{1, 0, 0}}, 1, 63, 0x00);
        big.eoi();
        testing::MemoryReader reader(big.bytes);
        JpegDecoder decoder;
        decoder.begin(&reader);
        ASSERT_EQ(decoder.status(), 0);
        EXPECT_EQ(decoder.startDecoding(), scans == passes ? 0 : -1);
        EXPECT_EQ(decoder.status(), scans == passes ? 0 : JpegDecoder::kUnexpectedMarker);
        decoder.release();
    }
}

}  // namespace

}  // namespace graphics
