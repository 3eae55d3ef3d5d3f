/*
 * Checks JpegDecoder from outside, through begin, startDecoding, decodeScanline, release and the
 * status and size getters. Input comes either from the cjpeg program, with djpeg or the uncut file
 * as the yardstick, or from a Builder and a BitSink that put segments and Huffman codes together
 * byte by byte, so the expected samples can be worked out by hand. The decode helper runs a whole
 * file and returns status, sizes and pixels; tests that care about single calls drive a decoder
 * over a MemoryReader themselves. The tests share no state, and the pictures and random changes
 * come from fixed seeds, so a failure repeats. Many expected values rest on one rule: with
 * quantizer 1, a block holding only DC value d has samples 128 + d / 8, rounded.
 */
#include "graphics/codecs/jpeg/JpegDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/testing/Programs.h"
#include "base/testing/TempFolder.h"
#include "graphics/testing/JpegBuilder.h"

namespace graphics {

namespace {

using testing::Builder;
using testing::decode;
using testing::Decoded;
using testing::grayHeader;

// --- Real peer: files written by cjpeg, decoded by djpeg and by us ------------

std::vector<std::uint8_t> readFile(const std::string& path) {
    // Binary mode keeps line-end bytes in the image data unchanged. A file that can't be opened
    // reads as empty.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stream closes when the function returns, so the bytes are on disk before a test starts cjpeg
// on the file.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A photo-like picture: smooth gradients, a ripple, hard-edged shapes and
// some deterministic grain.
std::vector<std::uint8_t> photo(int width, int height, int channels, unsigned seed) {
    // Samples are stored row by row with the channels interleaved, the order PGM and PPM files
    // use.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * channels);
    // The generator state is unsigned, so its multiplications wrap modulo 2^32 by definition, and
    // the same seed gives the same picture on each platform with a 32-bit unsigned.
    unsigned state = seed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            // Takes the bits from 16 up, because the low bits of such a generator repeat after
            // short periods. The remainder 0 to 16 less 8 gives grain from -8 to 8, the same for
            // all channels of a pixel.
            const int grain = static_cast<int>((state >> 16) % 17) - 8;
            // Compares squared distances, so no root is needed. At 96 x 64 the centre is (32, 32)
            // and the squared radius 384, a disc about 39 pixels wide.
            const bool disc = (x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2) <
                              (width * height) / 16;
            // Four columns wide: at width 96 these are columns 65 to 68. Such a narrow edge gives
            // the blocks it crosses strong high frequencies.
            const bool bar = x > (2 * width) / 3 && x < (2 * width) / 3 + 5;
            for (int c = 0; c < channels; ++c) {
                // One gradient across and one down, weighted differently per channel so that a
                // colour picture also has varying chroma.
                int v = (x * 255 / (width + 1)) * (c + 1) / 3 + (y * 200 / (height + 1)) / (c + 1);
                // The remainder runs from 0 to 36, so the ripple adds 0 to 19 levels.
                v += static_cast<int>(20 * ((x * (c + 2) + y * 3) % 37) / 37);
                if (disc) v = 230 - 60 * c;
                // Comes after the disc, so the bar wins where the two overlap.
                if (bar) v = 20 + 100 * c;
                v += grain;
                // The clamp is needed at both ends: grain can take a dark corner down to -8, and
                // both gradients with ripple and grain can pass 255 in the first channel.
                px[(static_cast<std::size_t>(y) * width + x) * channels + c] =
                    static_cast<std::uint8_t>(v < 0     ? 0
                                              : v > 255 ? 255
                                                        : v);
            }
        }
    return px;
}

// Wraps raw samples in the header cjpeg reads: P5 for gray, P6 for RGB. A 96 x 64 colour picture
// starts with "P6", then "96 64", then "255", each on its own line.
std::vector<std::uint8_t> netpbm(int width, int height, int channels, const std::vector<std::uint8_t>& px) {
    const std::string header = std::string(channels == 1 ? "P5\n" : "P6\n") + std::to_string(width) + " " +
                               std::to_string(height) + "\n255\n";
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), px.begin(), px.end());
    return out;
}

// The pixel bytes of a binary PGM or PPM with maxval 255.
std::vector<std::uint8_t> netpbmPixels(const std::vector<std::uint8_t>& file, int* width, int* height) {
    // Starts behind the two magic bytes, then reads width, height and maxval as decimal numbers
    // separated by white space. The header must hold no comment lines.
    std::size_t pos = 2;
    int fields[3] = {};
    for (int& field : fields) {
        while (pos < file.size() && std::isspace(file[pos])) ++pos;
        while (pos < file.size() && std::isdigit(file[pos])) field = field * 10 + (file[pos++] - '0');
    }
    // Exactly one white-space byte stands between maxval and the pixels. Skipping white space in a
    // loop here would also swallow leading samples whose values happen to be 10 or 32.
    ++pos;
    *width = fields[0];
    *height = fields[1];
    return std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(pos), file.end());
}

// One encoder setting with the tolerance its decoded picture must meet. The name becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores.
struct PeerCase {
    const char* name;
    int channels;
    int width, height;
    // Both argument strings go into a shell command unquoted, so one string can carry several
    // options.
    const char* cjpegArgs;
    const char* djpegArgs;
    int maxDifference;  // per sample against djpeg
    double maxMean;     // mean absolute difference per sample
    double maxOver6;    // share of samples more than 6 levels off
};

class JpegPeer : public ::testing::TestWithParam<PeerCase> {};

// Encodes one picture with cjpeg, decodes the result with djpeg and with our decoder, and bounds
// the differences. Comparing with djpeg and not with the source picture leaves the loss of the
// encoder out of the tolerances.
TEST_P(JpegPeer, DecodesLikeTheReferenceDecoder) {
    // A machine without the programs fails the test; it isn't skipped.
    ASSERT_TRUE(os::testing::programInstalled("cjpeg"));
    ASSERT_TRUE(os::testing::programInstalled("djpeg"));
    const PeerCase& c = GetParam();
    const os::testing::TempFolder dir("jpegdec");
    ASSERT_FALSE(dir.path().empty());
    const std::string input = dir.path() + (c.channels == 1 ? "/in.pgm" : "/in.ppm");
    const std::string jpeg = dir.path() + "/out.jpg";
    const std::string reference = dir.path() + "/ref.pnm";
    // Adding the width to the seed gives pictures of different widths different grain.
    writeFile(input,
              netpbm(c.width, c.height, c.channels, photo(c.width, c.height, c.channels, 1234u + c.width)));
    ASSERT_EQ(
        0, std::system(
               ("cjpeg " + std::string(c.cjpegArgs) + " -outfile '" + jpeg + "' '" + input + "'").c_str()));
    // With -pnm, djpeg writes a PGM for a gray file and a PPM for a colour one; netpbmPixels reads
    // both.
    ASSERT_EQ(0, std::system(("djpeg -pnm " + std::string(c.djpegArgs) + " -outfile '" + reference + "' '" +
                              jpeg + "'")
                                 .c_str()));

    const std::vector<std::uint8_t> file = readFile(jpeg);
    int refWidth = 0, refHeight = 0;
    const std::vector<std::uint8_t> expected = netpbmPixels(readFile(reference), &refWidth, &refHeight);
    ASSERT_EQ(refWidth, c.width);
    ASSERT_EQ(refHeight, c.height);

    // Whole buffers, and a reader that hands out a few bytes at a time.
    for (int chunk : {1 << 30, 7}) {
        const Decoded d = decode(file, chunk);
        ASSERT_EQ(d.status, 0) << c.name;
        ASSERT_EQ(d.width, c.width);
        ASSERT_EQ(d.height, c.height);
        ASSERT_EQ(d.components, c.channels);
        ASSERT_EQ(d.bytesPerPixel, c.channels == 1 ? 1 : 4);
        // Must hold before the loops below, which index the pixels by the case's width and height
        // without further checks.
        ASSERT_EQ(d.pixels.size(), static_cast<std::size_t>(c.width) * c.height * d.bytesPerPixel);
        int worst = 0;
        long total = 0, over6 = 0;
        for (int i = 0; i < c.width * c.height; ++i)
            for (int ch = 0; ch < c.channels; ++ch) {
                // The strides differ for colour: our pixels take 4 bytes and the reference's 3, so
                // pixel 10's green is byte 41 here and byte 31 there.
                const int ours = d.pixels[static_cast<std::size_t>(i) * d.bytesPerPixel + ch];
                const int theirs = expected[static_cast<std::size_t>(i) * c.channels + ch];
                const int diff = ours > theirs ? ours - theirs : theirs - ours;
                if (diff > worst) worst = diff;
                total += diff;
                over6 += diff > 6;
            }
        if (c.channels == 3) {
            // The fourth byte has no counterpart in the reference, so it is checked on its own.
            for (int i = 0; i < c.width * c.height; ++i) ASSERT_EQ(d.pixels[i * 4 + 3], 255);
        }
        const double samples = static_cast<double>(c.width) * c.height * c.channels;
        // The three limits catch different faults: the worst sample shows a single wrong block,
        // the mean a small shift over the whole picture, and the share how widespread larger
        // errors are. For the 61 x 45 gray case a mean of 0.05 allows about 137 of the 2745
        // samples to be one level off.
        EXPECT_LE(worst, c.maxDifference) << c.name << " chunk " << chunk;
        EXPECT_LE(static_cast<double>(total) / samples, c.maxMean) << c.name;
        EXPECT_LE(static_cast<double>(over6) / samples, c.maxOver6) << c.name;
    }
}

// The reference's integer transform runs its two passes in the other order,
// so samples may round one level apart, and colour conversion can carry
// that to two or three.  Without its smoothing (-nosmooth) the reference
// replicates 2x1 and 1x2 chroma as we do; 2x2 chroma is upsampled in the DCT
// domain here and interpolated there: close on average, apart at hard edges.
INSTANTIATE_TEST_SUITE_P(
    Cjpeg, JpegPeer,
    ::testing::Values(
        PeerCase{"gray", 1, 61, 45, "-quality 85", "-dct int", 1, 0.05, 0},
        PeerCase{"gray_restart_every_block", 1, 40, 24, "-quality 95 -restart 1B", "-dct int", 1, 0.05, 0},
        PeerCase{"gray_16bit_tables", 1, 33, 17, "-quality 2", "-dct int", 1, 0.05, 0},
        PeerCase{"ycc444_restarts", 3, 53, 37, "-quality 90 -sample 1x1 -restart 2B", "-dct int", 3, 0.1, 0},
        PeerCase{"ycc444_16bit_tables", 3, 40, 27, "-quality 4 -sample 1x1", "-dct int", 3, 0.1, 0},
        PeerCase{"ycc422_optimized", 3, 67, 35, "-quality 80 -sample 2x1 -optimize", "-dct int -nosmooth", 3,
                 0.1, 0},
        PeerCase{"ycc440_restart_rows", 3, 45, 70, "-quality 88 -sample 1x2 -restart 1", "-dct int -nosmooth",
                 3, 0.1, 0},
        PeerCase{"ycc420", 3, 97, 83, "-quality 90 -sample 2x2", "-dct int", 40, 1.5, 0.05},
        PeerCase{"ycc420_restarts", 3, 130, 66, "-quality 75 -sample 2x2 -restart 3B", "-dct int", 40, 1.5,
                 0.05},
        PeerCase{"ycc420_16bit_tables", 3, 48, 48, "-quality 3 -sample 2x2", "-dct int", 80, 2.0, 0.1}),
    [](const ::testing::TestParamInfo<PeerCase>& info) { return std::string(info.param.name); });

// A photo cut inside its entropy data, as a partial download leaves it: the
// MCUs whose data arrived come out as in the whole file, and every block
// after the cut decodes from 1-bits (no DC change, end of block), so all
// MCUs past the one the cut falls into are one flat colour.  A real marker
// right after the cut gives the same picture.
TEST(JpegDecoder, FileCutInsideItsEntropyDataShowsWhatArrived) {
    ASSERT_TRUE(os::testing::programInstalled("cjpeg"));
    // Both sides are multiples of 8 and of 16, so no MCU is cropped: 12 x 8 MCUs at 1x1 and 6 x 4
    // at 2x2.
    const int width = 96, height = 64;
    const struct {
        const char* sample;
        int mcuSize;
    } samplings[] = {{"1x1", 8}, {"2x2", 16}};
    for (const auto& sampling : samplings) {
        const char* const sample = sampling.sample;
        const int mcuSize = sampling.mcuSize;
        SCOPED_TRACE(sample);
        const os::testing::TempFolder dir("jpegcut");
        ASSERT_FALSE(dir.path().empty());
        writeFile(dir.path() + "/in.ppm", netpbm(width, height, 3, photo(width, height, 3, 77u)));
        ASSERT_EQ(0, std::system(("cjpeg -quality 85 -sample " + std::string(sample) + " -outfile '" +
                                  dir.path() + "/out.jpg' '" + dir.path() + "/in.ppm'")
                                     .c_str()));
        const std::vector<std::uint8_t> file = readFile(dir.path() + "/out.jpg");
        const Decoded whole = decode(file);
        ASSERT_EQ(whole.status, 0);

        // The entropy data runs from behind the scan header to the EOI.
        std::size_t sos = 2;
        while (sos + 3 < file.size() && !(file[sos] == 0xFF && file[sos + 1] == 0xDA)) ++sos;
        // The search stops here at the end of the file if it found no scan header, so this also
        // guards the two length bytes read next.
        ASSERT_LT(sos + 3, file.size());
        // The segment length counts its own two bytes but not the marker. For three components it
        // is 12, so the data starts 14 bytes after the marker's 0xFF.
        const std::size_t dataStart = sos + 2 + (std::size_t{file[sos + 2]} << 8 | file[sos + 3]);
        ASSERT_EQ(file[file.size() - 2], 0xFF);
        ASSERT_EQ(file[file.size() - 1], 0xD9);
        const std::size_t dataEnd = file.size() - 2;

        const int mcusAcross = width / mcuSize, mcusDown = height / mcuSize;
        const auto pixel = [&](const Decoded& d, int x, int y) {
            // Copies the four bytes of a pixel into one integer, so that a single comparison
            // covers all of them.
            std::uint32_t v;
            std::memcpy(&v, &d.pixels[(static_cast<std::size_t>(y) * width + x) * 4], 4);
            return v;
        };
        // Two uses: with flat null, MCU number mcu of a is compared with the same MCU of b;
        // otherwise each of its pixels must equal *flat and b is not looked at.
        const auto sameMcu = [&](const Decoded& a, const Decoded& b, int mcu, const std::uint32_t* flat) {
            // MCUs are numbered along the rows. At 2x2 there are 6 across, so MCU 8 starts at x =
            // 8 % 6 * 16 = 32 and y = 8 / 6 * 16 = 16.
            const int x0 = mcu % mcusAcross * mcuSize, y0 = mcu / mcusAcross * mcuSize;
            bool same = true;
            for (int y = y0; y < y0 + mcuSize; ++y)
                for (int x = x0; x < x0 + mcuSize; ++x) {
                    if (flat != nullptr && pixel(a, x, y) != *flat) return false;
                    if (flat == nullptr && pixel(a, x, y) != pixel(b, x, y)) same = false;
                }
            return same;
        };

        // The count reached at the previous, shorter cut. It restarts from 0 for each sampling, so
        // even the first cut must show at least one whole MCU.
        int arrivedBefore = 0;
        for (int eighths : {1, 3, 5, 7}) {
            // The cuts lie one, three, five and seven eighths into the data, so some data is
            // present and some is missing each time.
            const std::size_t cut = dataStart + (dataEnd - dataStart) * eighths / 8;
            SCOPED_TRACE(cut);
            const std::vector<std::uint8_t> part(file.begin(),
                                                 file.begin() + static_cast<std::ptrdiff_t>(cut));
            for (int chunk : {1 << 30, 5}) {
                const Decoded d = decode(part, chunk);
                ASSERT_EQ(d.status, 0) << "chunk " << chunk;
                ASSERT_EQ(d.pixels.size(), whole.pixels.size());
                // Counts MCUs from the start until the first that differs from the whole file.
                // That one is taken as the MCU the cut falls into.
                int arrived = 0;
                while (arrived < mcusAcross * mcusDown && sameMcu(d, whole, arrived, nullptr)) ++arrived;
                EXPECT_GT(arrived, arrivedBefore);
                EXPECT_LT(arrived, mcusAcross * mcusDown);
                // The last pixel lies in the last MCU, which is past the cut, so its colour is
                // what the other missing MCUs must show.
                const std::uint32_t last = pixel(d, width - 1, height - 1);
                // Starts one past the first differing MCU, because that one may mix decoded blocks
                // with made-up ones and need not be flat.
                for (int mcu = arrived + 1; mcu < mcusAcross * mcusDown; ++mcu)
                    EXPECT_TRUE(sameMcu(d, whole, mcu, &last)) << "MCU " << mcu << " not flat";

                std::vector<std::uint8_t> marked = part;
                marked.insert(marked.end(), {0xFF, 0xD9});
                EXPECT_EQ(decode(marked, chunk).pixels, d.pixels);
                // Updated only after the second chunk size. Both sizes see the same cut and so the
                // same count; an update after the first would make the strict comparison above
                // fail for the second.
                if (chunk == 5) arrivedBefore = arrived;
            }
        }
    }
}

// --- Files built byte by byte ---------------------------------------------------

using testing::BitSink;
using testing::putSymbol;

// Gray 8x8 blocks, DC only.
std::vector<std::uint8_t> grayFile(int width, int height, std::initializer_list<int> diffs) {
    // Takes DC differences, one per block, not levels: a first difference of 16 gives samples of
    // 130, and a following 0 would repeat that level.
    Builder b = grayHeader(width, height);
    b.sos({{1, 0, 0}}).dcBlocks(diffs).eoi();
    return b.bytes;
}

const std::uint8_t kOneCodeBits[16] = {1};  // one code of length 1
const std::uint8_t kSymbolZero[1] = {0};

// A malformed file and the status expected at two points: after begin, and after reading rows
// until a call returns something other than 0. A beginStatus of 0 with a negative finalStatus
// means the headers up to the frame are accepted and the error shows up later.
struct StatusCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int32_t beginStatus;
    std::int32_t finalStatus;
};

// Builds one file per error. Each is valid up to the fault it is named for, so that no earlier
// check can answer first, and many stop right behind the fault.
std::vector<StatusCase> statusCases() {
    std::vector<StatusCase> cases;
    // Copies the bytes, so the builder passed in may be a temporary or be extended afterwards.
    const auto add = [&](const char* name, const Builder& b, std::int32_t atBegin, std::int32_t atEnd) {
        cases.push_back({name, b.bytes, atBegin, atEnd});
    };
    // Start of image and quantization table 0 filled with 1, the beginning that most cases share.
    const auto header = [] { return Builder().soi().dqt(0, 0, 1); };
    const auto frame = [](Builder b) { return b.sof(0xC0, 8, 8, {{1, 1, 1, 0}}); };

    // The counts alone fail: no values need to follow.
    add("dht_counts_sum_256",
        header().marker(0xC4).u16(2 + 17 + 256).u8(0).raw({0, 0, 0, 0, 0, 0, 0, 255, 1, 0, 0, 0, 0, 0, 0, 0}),
        -256, -256);
    // AC tables occupy the slots from 4 on, so AC table 4 maps to slot 8, the first past the eight
    // the decoder keeps.
    add("dht_slot_8", header().dht(1, 4, kOneCodeBits, kSymbolZero), -255, -255);
    {
        // Three codes of length 1, where only the codes 0 and 1 exist.
        const std::uint8_t bits[16] = {3};
        const std::uint8_t values[3] = {0, 1, 2};
        add("dht_overfull_lengths", header().dht(0, 0, bits, values), -254, -254);
        // Complete up to 15 bits, then one 16-bit code too many.
        const std::uint8_t deep[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3};
        std::uint8_t many[18] = {};
        // The counts add up to 15 + 3 = 18 symbols. One code at each length from 1 to 15 leaves
        // room for two 16-bit codes, so the third is the one too many.
        for (int i = 0; i < 18; ++i) many[i] = static_cast<std::uint8_t>(i);
        add("dht_overfull_at_16_bits", header().dht(0, 0, deep, many).raw({0xFF, 0xD9}), -254, -254);
    }
    // A segment length includes its own two bytes, so 1 is impossible. The DQT and APP cases below
    // use the same fault.
    add("dht_length_below_2", header().marker(0xC4).u16(1), -254, -254);
    // The counts announce one symbol, and a byte for it does follow, but the declared length of 19
    // ends right after the counts. The symbol must not be taken from beyond the segment.
    add("dht_table_past_segment",
        header().marker(0xC4).u16(2 + 17).u8(0).raw({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        -254, -254);
    add("dqt_length_below_2", Builder().soi().marker(0xDB).u16(1), -253, -253);
    add("dqt_table_4", Builder().soi().dqt(4, 0, 1), -252, -252);
    {
        // 0x10 selects 16-bit entries for table 0, which take 128 bytes after this one; the
        // segment has only 64 left.
        Builder b = Builder().soi().marker(0xDB).u16(2 + 65).u8(0x10);
        for (int i = 0; i < 64; ++i) b.u8(1);
        add("dqt_16bit_table_in_65_bytes", b, -237, -237);
    }
    add("sof_precision_12", header().marker(0xC0).u16(11).u8(12).u16(8).u16(8).u8(1).raw({1, 0x11, 0}), -251,
        -251);
    // 16384 is the largest side accepted, so 0 and 16385 are the nearest refused values on either
    // side of the range.
    add("height_0", header().sof(0xC0, 8, 0, {{1, 1, 1, 0}}), -250, -250);
    add("height_16385", header().sof(0xC0, 8, 16385, {{1, 1, 1, 0}}), -250, -250);
    add("width_0", header().sof(0xC0, 0, 8, {{1, 1, 1, 0}}), -249, -249);
    add("width_16385", header().sof(0xC0, 16385, 8, {{1, 1, 1, 0}}), -249, -249);
    add("five_components",
        header().sof(0xC0, 8, 8, {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}, {4, 1, 1, 0}, {5, 1, 1, 0}}),
        -248, -248);
    // A frame header is 8 + 3 x components long, 11 for one component; 12 disagrees with the
    // component count.
    add("sof_length_mismatch", header().marker(0xC0).u16(12).u8(8).u16(8).u16(8).u8(1).raw({1, 0x11, 0, 0}),
        -247, -247);
    add("app_length_1", header().marker(0xE1).u16(1), -246, -246);
    add("dri_length_5", header().marker(0xDD).u16(5).u16(1), -245, -245);
    add("sof3_lossless", header().sof(0xC3, 8, 8, {{1, 1, 1, 0}}), -238, -238);
    add("sof10_arithmetic_progressive", header().sof(0xCA, 8, 8, {{1, 1, 1, 0}}), -238, -238);
    add("sof13_differential", header().sof(0xCD, 8, 8, {{1, 1, 1, 0}}), -238, -238);
    add("sos_before_frame", header().sos({{1, 0, 0}}), -238, -238);
    add("eoi_before_frame", header().eoi(), -238, -238);
    // Sequential arithmetic coding and the DAC segment have a status of their own, while the
    // progressive arithmetic frame above counts as an unsupported marker.
    add("sof9_arithmetic", header().sof(0xC9, 8, 8, {{1, 1, 1, 0}}), -241, -241);
    add("dac_segment", header().marker(0xCC).u16(4).u16(0), -241, -241);
    // Restart markers and TEM have no length field, so among segments they can't be skipped as an
    // unknown segment could.
    add("rst_among_segments", header().marker(0xD3), -240, -240);
    add("tem_among_segments", header().marker(0x01), -240, -240);
    add("no_soi", Builder().raw({0x12, 0x34}).dqt(0, 0, 1), -239, -239);
    // An end-of-image marker stops the search, even though a start-of-image marker follows it.
    add("eoi_while_searching_soi", Builder().raw({0, 0, 0xFF, 0xD9}).soi().dqt(0, 0, 1), -239, -239);
    // A start of image found by searching counts only if 0xFF comes right behind it; here 0x00
    // does. At the very start of a stream this isn't required, as AcceptedLimitsAndSkippedBytes
    // shows.
    add("searched_soi_not_followed_by_marker", Builder().raw({0, 0}).soi().raw({0x00, 0xFF, 0xDB}), -239,
        -239);
    add("empty_stream", Builder(), -239, -239);

    // Accepted by begin, refused by startDecoding.
    add("four_components",
        header().sof(0xC0, 8, 8, {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}, {4, 1, 1, 0}}).standardTables(),
        0, -232);
    add("two_components", header().sof(0xC0, 8, 8, {{1, 1, 1, 0}, {2, 1, 1, 0}}).standardTables(), 0, -232);
    // The first chroma component has 1x2 sampling; the accepted layouts have both chroma
    // components at 1x1.
    add("chroma_1x2_with_luma_2x2",
        header().sof(0xC0, 16, 16, {{1, 2, 2, 0}, {2, 1, 2, 0}, {3, 1, 1, 0}}).standardTables(), 0, -231);
    add("gray_2x1", header().sof(0xC0, 16, 8, {{1, 2, 1, 0}}).standardTables(), 0, -231);
    add("luma_3x1", header().sof(0xC0, 24, 8, {{1, 3, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}}).standardTables(), 0,
        -231);
    add("no_scan", frame(header()).standardTables().eoi(), 0, -240);
    add("frame_marker_instead_of_scan", frame(header()).standardTables().sof(0xC0, 8, 8, {{1, 1, 1, 0}}), 0,
        -240);
    // Length 16 is right for five components (6 + 2 x 5), so it is the count itself that is
    // refused.
    add("sos_five_components", frame(header()).standardTables().marker(0xDA).u16(16).u8(5), 0, -244);
    add("sos_length_mismatch",
        frame(header()).standardTables().marker(0xDA).u16(9).u8(1).raw({1, 0, 0, 63, 0}), 0, -244);
    add("sos_unknown_component", frame(header()).standardTables().sos({{7, 0, 0}}), 0, -243);
    add("sos_component_twice",
        header()
            .sof(0xC0, 8, 8, {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}})
            .standardTables()
            .sos({{1, 0, 0}, {1, 0, 0}, {3, 0, 0}}),
        0, -244);
    // A single-component scan is fine in a progressive frame, but a sequential scan must carry all
    // components of the frame.
    add("sequential_scan_without_every_component",
        header()
            .sof(0xC0, 8, 8, {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}})
            .standardTables()
            .sos({{1, 0, 0}}),
        0, -244);
    // Each entry of a scan names component, DC table and AC table; DC table 2 was never sent.
    add("undefined_dc_table", frame(header()).standardTables().sos({{1, 2, 0}}), 0, -234);
    add("undefined_ac_table",
        frame(header()).dht(0, 0, testing::kDcBits, testing::kDcValues).sos({{1, 0, 0}}), 0, -234);
    add("undefined_quant_table",
        Builder().soi().dqt(0, 0, 1).sof(0xC0, 8, 8, {{1, 1, 1, 2}}).standardTables().sos({{1, 0, 0}}), 0,
        -235);
    // Selector 9 has no place in the four-entry table array; it must give the same status as an
    // unsent table and never be used as an index.
    add("quant_selector_beyond_3",
        Builder().soi().dqt(0, 0, 1).sof(0xC0, 8, 8, {{1, 1, 1, 9}}).standardTables().sos({{1, 0, 0}}), 0,
        -235);
    {
        // Runs that reach past the end of a block.
        Builder b = frame(header()).standardTables().sos({{1, 0, 0}});
        BitSink sink(b.bytes);
        putSymbol(sink, testing::dcCodes(), 0);
        // 0xF1 skips 15 coefficients and sets the next, so from position 1 the values land at 16,
        // 32, 48 and then 64, one past the last position, 63.
        for (int i = 0; i < 4; ++i) {
            putSymbol(sink, testing::acCodes(), 0xF1);
            sink.put(1, 1);
        }
        sink.finish();
        add("ac_run_past_block_end", b.eoi(), 0, -230);
        Builder z = frame(header()).standardTables().sos({{1, 0, 0}});
        BitSink zeros(z.bytes);
        putSymbol(zeros, testing::dcCodes(), 0);
        // 0xF0 skips 16 positions: from 1, three of them reach 49 and the fourth 65, past the end
        // of the block with no coefficient stored.
        for (int i = 0; i < 4; ++i) putSymbol(zeros, testing::acCodes(), 0xF0);
        zeros.finish();
        add("zero_runs_past_block_end", z.eoi(), 0, -230);
    }
    {
        Builder b = grayHeader(16, 8);
        // Restart numbers begin at 0, so with one MCU per interval the first marker due is 0xD0,
        // not 0xD1.
        b.dri(1).sos({{1, 0, 0}}).dcBlocks({80}).marker(0xD1).dcBlocks({80}).eoi();
        add("restart_out_of_sequence", b, 0, -229);
        Builder far = grayHeader(16, 8);
        far.dri(1).sos({{1, 0, 0}}).dcBlocks({80});
        // The marker that follows is the right one, but 1600 bytes lie before it. The 1000 bytes
        // in RestartsResetThePredictionOnlyWhenDue are still within the search window.
        for (int i = 0; i < 1600; ++i) far.u8(0);
        far.marker(0xD0).dcBlocks({80}).eoi();
        add("restart_beyond_search_window", far, 0, -229);
        Builder cut = grayHeader(16, 8);
        // The data ends where the marker is due. The made-up end-of-image markers don't stand in
        // for a restart marker, so this fails where a file without restarts would go on.
        cut.dri(1).sos({{1, 0, 0}}).dcBlocks({80});
        add("restart_missing_at_end_of_data", cut, 0, -229);
    }
    {
        // A DAC segment after the image data fails the call of the last row.
        Builder b = grayHeader(8, 8);
        b.sos({{1, 0, 0}}).dcBlocks({0}).marker(0xCC).u16(4).u16(0);
        add("dac_after_image_data", b, 0, -241);
    }
    return cases;
}

TEST(JpegDecoder, MalformedFilesGiveTheirStatus) {
    for (const StatusCase& c : statusCases()) {
        SCOPED_TRACE(c.name);
        testing::MemoryReader reader(c.bytes);
        JpegDecoder decoder;
        decoder.begin(&reader);
        EXPECT_EQ(decoder.status(), c.beginStatus);
        const std::int32_t started = decoder.startDecoding();
        // A file that fails may do so here or only at a later row, so no fixed result is asked of
        // it; the status after the row loop decides.
        EXPECT_EQ(started, c.beginStatus == 0 && c.finalStatus == 0 ? 0 : started);
        const void* row = nullptr;
        std::uint32_t bytes = 0;
        int rows = 0;
        std::int32_t result = 0;
        while ((result = decoder.decodeScanline(&row, &bytes)) == 0) ++rows;
        EXPECT_EQ(decoder.status(), c.finalStatus);
        if (c.finalStatus != 0) {
            // Once failed, every call refuses.
            EXPECT_EQ(result, -1);
            EXPECT_EQ(decoder.startDecoding(), -1);
            EXPECT_EQ(decoder.decodeScanline(&row, &bytes), -1);
        }
        // Called after failures too: the decoder has then freed its pool already, and release must
        // cope with that.
        decoder.release();
    }
}

TEST(JpegDecoder, AcceptedLimitsAndSkippedBytes) {
    // The largest frame passes the header checks.
    for (auto [w, h] : {std::pair{16384, 1}, std::pair{1, 16384}, std::pair{16384, 16384}}) {
        // The headers end at the frame and only begin runs, so neither tables nor a scan are
        // needed, even for 16384 x 16384.
        Builder b = Builder().soi().dqt(0, 0, 1).sof(0xC0, w, h, {{1, 1, 1, 0}});
        testing::MemoryReader reader(b.bytes);
        JpegDecoder decoder;
        decoder.begin(&reader);
        EXPECT_EQ(decoder.status(), 0);
        EXPECT_EQ(decoder.width(), w);
        EXPECT_EQ(decoder.height(), h);
        decoder.release();
    }
    // Up to 4095 bytes before the SOI are skipped; one more is too many.
    for (int garbage : {1, 4095, 4096}) {
        // The filler is not 0xFF, so the search meets no marker before the real start of image.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(garbage), 0x5A);
        const std::vector<std::uint8_t> image = grayFile(8, 8, {16});
        bytes.insert(bytes.end(), image.begin(), image.end());
        const Decoded d = decode(bytes);
        EXPECT_EQ(d.status, garbage <= 4095 ? 0 : -239) << garbage;
        if (d.status == 0) {
            ASSERT_EQ(d.pixels.size(), 64u);
            // DC 16 over 8 is 2, and 128 + 2 = 130: the image behind the garbage was decoded, not
            // just accepted.
            EXPECT_EQ(d.pixels[0], 130);
        }
    }
    // A stream that starts with SOI may have anything after it.
    {
        std::vector<std::uint8_t> bytes = grayFile(8, 8, {16});
        // Puts two stray bytes right behind the start-of-image marker, which fills the first two
        // bytes.
        bytes.insert(bytes.begin() + 2, {0x00, 0x42});
        EXPECT_EQ(decode(bytes).status, 0);
    }
}

TEST(JpegDecoder, SixteenBitQuantizationTable) {
    Builder b;
    // The frame is 0xC1, extended sequential, because baseline allows only 8-bit quantization
    // tables. The entry 0x0102 tells wrong reads apart: with its bytes swapped it would be 513 and
    // give 192, and its low byte alone would give 128.
    b.soi().dqt(0, 1, 0x0102).sof(0xC1, 8, 8, {{1, 1, 1, 0}}).standardTables();
    b.sos({{1, 0, 0}}).dcBlocks({1}).eoi();  // 1 x 258 -> (262 >> 3) + 128 = 160
    const Decoded d = decode(b.bytes);
    ASSERT_EQ(d.status, 0);
    ASSERT_EQ(d.pixels.size(), 64u);
    for (std::uint8_t v : d.pixels) EXPECT_EQ(v, 160);
}

TEST(JpegDecoder, RestartsResetThePredictionOnlyWhenDue) {
    // Two blocks with DC difference 80 each (sample 128 + 10 per 80).
    Builder plain = grayHeader(16, 8);
    // Without restarts the second difference adds to the first: DC 160, so the right half is 128 +
    // 20 = 148.
    plain.sos({{1, 0, 0}}).dcBlocks({80, 80}).eoi();
    Builder restarted = grayHeader(16, 8);
    // The restart sets the prediction back to 0, so the same difference of 80 gives 138 again.
    restarted.dri(1).sos({{1, 0, 0}}).dcBlocks({80}).marker(0xD0).dcBlocks({80}).eoi();
    Builder garbage = grayHeader(16, 8);
    garbage.dri(1).sos({{1, 0, 0}}).dcBlocks({80});
    // The filler holds no 0xFF, so the decoder has to pass over it to find the restart marker.
    for (int i = 0; i < 1000; ++i) garbage.u8(0x11);
    garbage.marker(0xD0).dcBlocks({80}).eoi();
    struct Case {
        const char* name;
        // Refers to the builders' vectors without copying them, so the builders must outlive this
        // array.
        const std::vector<std::uint8_t>& bytes;
        int right;
    } cases[] = {{"no restarts", plain.bytes, 148},
                 {"restart", restarted.bytes, 138},
                 {"garbage before restart", garbage.bytes, 138}};
    for (const Case& c : cases) {
        const Decoded d = decode(c.bytes);
        ASSERT_EQ(d.status, 0) << c.name;
        ASSERT_EQ(d.pixels.size(), 128u);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(d.pixels[y * 16 + x], x < 8 ? 138 : c.right) << c.name;
    }
}

// Colour blocks of every luma sampling: each luma block its own level, chroma
// neutral, so every pixel shows which block it came from.
TEST(JpegDecoder, ColourBlocksLandWhereTheSamplingPutsThem) {
    struct Case {
        int h, v;
    } cases[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    for (const Case& c : cases) {
        const int width = 8 * c.h, height = 8 * c.v, lumaBlocks = c.h * c.v;
        Builder b;
        // The picture is exactly one MCU, so the order of blocks within an MCU is all that decides
        // where a level appears.
        b.soi().dqt(0, 0, 1).sof(0xC0, width, height, {{1, c.h, c.v, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}});
        b.standardTables().sos({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
        BitSink sink(b.bytes);
        int previous = 0;
        for (int i = 0; i < lumaBlocks; ++i) {
            // Turns a level into the DC value that yields it: block 0 has level 100 and DC -224,
            // block 1 level 120 and DC -64.
            const int c0 = (100 + 20 * i - 128) * 8;
            // DC is coded as the difference from the previous block of the same component, here
            // 160 from block 0 to block 1.
            testing::encodeBlock(sink, c0 - previous, nullptr);
            previous = c0;
        }
        // One zero block each for Cb and Cr. Neutral chroma makes R, G and B equal to the luma
        // level.
        testing::encodeBlock(sink, 0, nullptr);
        testing::encodeBlock(sink, 0, nullptr);
        sink.finish();
        b.eoi();
        const Decoded d = decode(b.bytes);
        ASSERT_EQ(d.status, 0) << c.h << "x" << c.v;
        ASSERT_EQ(d.bytesPerPixel, 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Luma blocks run left to right, then down. At 2x2, pixel (9, 10) is in block 1 *
                // 2 + 1 = 3, so its level is 160.
                const int block = (y / 8) * c.h + x / 8;
                const std::uint8_t* p = &d.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                const int level = 100 + 20 * block;
                ASSERT_EQ(p[0], level) << c.h << "x" << c.v << " at " << x << "," << y;
                ASSERT_EQ(p[1], level);
                ASSERT_EQ(p[2], level);
                ASSERT_EQ(p[3], 255);
            }
    }
}

// Y 175, Cb 0, Cr 255 converts to (255, 128, 0) with clamping on both ends.
TEST(JpegDecoder, ColourConversionClampsAndRounds) {
    for (int lumaH : {1, 2}) {
        for (int lumaV : {1, 2}) {
            Builder b;
            // 5 x 3 is smaller than one MCU in all four samplings, so the output must also be
            // cropped.
            b.soi().dqt(0, 0, 1).sof(0xC0, 5, 3, {{1, lumaH, lumaV, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}});
            b.standardTables().sos({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
            BitSink sink(b.bytes);
            // 376 is (175 - 128) x 8. Later luma blocks have difference 0 and so keep that level.
            for (int i = 0; i < lumaH * lumaV; ++i) testing::encodeBlock(sink, i == 0 ? 376 : 0, nullptr);
            // -1024 and the 1016 below are (0 - 128) x 8 and (255 - 128) x 8, the two ends of the
            // 8-bit chroma range.
            testing::encodeBlock(sink, -1024, nullptr);
            testing::encodeBlock(sink, 1016, nullptr);
            sink.finish();
            b.eoi();
            const Decoded d = decode(b.bytes);
            ASSERT_EQ(d.status, 0);
            ASSERT_EQ(d.pixels.size(), 5u * 3u * 4u);
            for (std::size_t i = 0; i < d.pixels.size(); i += 4) {
                EXPECT_EQ(d.pixels[i], 255);
                // Here the rounding shows: (22554 * 128 - 46802 * 127 + 32768) / 65536 is about
                // -46.1, which the shift takes down to -47, and 175 - 47 = 128. Rounding toward
                // zero would give 129.
                EXPECT_EQ(d.pixels[i + 1], 128);
                EXPECT_EQ(d.pixels[i + 2], 0);
                EXPECT_EQ(d.pixels[i + 3], 255);
            }
        }
    }
}

// A valid prefix code whose codes past 8 bits start off a window boundary
// needs 520 tree entries: accepted, and its shortest and longest codes both
// decode.
TEST(JpegDecoder, DeepValidCodesNeedingMoreThan512TreeEntriesDecode) {
    // Entry i counts the codes of length i + 1. Codes are handed out in order and doubled at each
    // longer length: 0, then (0 + 1) * 2 = 2, then (2 + 1) * 2 = 6, and 253 codes from 6 end at
    // 258 = 0x102.
    std::uint8_t bits[16] = {};
    bits[13] = 1;    // one 14-bit code: 0
    bits[14] = 1;    // one 15-bit code: 2
    bits[15] = 253;  // 16-bit codes 6 to 0x102
    std::uint8_t values[255];
    for (int i = 0; i < 255; ++i) values[i] = static_cast<std::uint8_t>(i);
    // A DC symbol is the number of magnitude bits that follow. Swapping places the two needed
    // symbols on the first and last code while the 255 values stay distinct.
    std::swap(values[0], values[3]);    // category 3 on the 14-bit code
    std::swap(values[254], values[5]);  // category 5 on the last 16-bit code
    Builder b;
    b.soi().dqt(0, 0, 1).sof(0xC0, 16, 8, {{1, 1, 1, 0}});
    b.dht(0, 0, bits, values).dht(1, 0, testing::kAcBits, testing::kAcValues).sos({{1, 0, 0}});
    BitSink sink(b.bytes);
    sink.put(0, 14);  // DC difference 5
    // Three bits holding 5: the top bit is set, so the value is positive and taken as it is. The
    // 20 in five bits below works the same way.
    sink.put(5, 3);
    putSymbol(sink, testing::acCodes(), 0);
    sink.put(0x102, 16);  // DC difference 20: DC 25
    sink.put(20, 5);
    putSymbol(sink, testing::acCodes(), 0);
    sink.finish();
    b.eoi();
    const Decoded d = decode(b.bytes);
    ASSERT_EQ(d.status, 0);
    ASSERT_EQ(d.pixels.size(), 128u);
    // DC 5 gives (5 + 4) >> 3 = 1 and DC 25 gives (25 + 4) >> 3 = 3, hence 129 and 131.
    for (int i = 0; i < 128; ++i) ASSERT_EQ(d.pixels[i], i % 16 < 8 ? 129 : 131) << i;
}

// Every entry of the four colour tables, through each row conversion: MCU i
// holds Y, Cb and Cr levels of its own (DC-only blocks, so every pixel of the
// MCU has them), Cb taking every value once.
TEST(JpegDecoder, ColourTablesAreExactForEverySampling) {
    const auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    // The factors 91 and 173 are odd, so modulo 256 Y and Cr also take each value once over the
    // 256 MCUs, in a different order from Cb.
    const auto levels = [](int i) { return std::tuple{(i * 91 + 7) & 255, i, (i * 173 + 50) & 255}; };
    for (auto [h, v] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 2}, std::pair{2, 2}}) {
        const int across = 64, down = 4, width = across * 8 * h, height = down * 8 * v;
        Builder b;
        b.soi().dqt(0, 0, 1).sof(0xC0, width, height, {{1, h, v, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}});
        b.standardTables().sos({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
        BitSink sink(b.bytes);
        int last[3] = {};
        for (int i = 0; i < across * down; ++i) {
            const auto [y, cb, cr] = levels(i);
            // Multiples of 8 come through the transform without rounding, so the levels reach the
            // colour conversion exactly.
            const int dc[3] = {(y - 128) * 8, (cb - 128) * 8, (cr - 128) * 8};
            for (int c = 0; c < 3; ++c)
                for (int n = 0; n < (c == 0 ? h * v : 1); ++n) {
                    // Only the first block of a component in an MCU carries a change. Since last
                    // is updated at once, its other luma blocks code 0 and repeat the level.
                    testing::encodeBlock(sink, dc[c] - last[c], nullptr);
                    last[c] = dc[c];
                }
        }
        sink.finish();
        b.eoi();
        const Decoded d = decode(b.bytes);
        ASSERT_EQ(d.status, 0) << h << "x" << v;
        ASSERT_EQ(d.pixels.size(), static_cast<std::size_t>(width) * height * 4);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                // Finds the MCU a pixel lies in and recomputes its levels. At 2x1 an MCU is 16 x
                // 8, so pixel (40, 9) is in MCU 1 * 64 + 2 = 66.
                const auto [y, cb, cr] = levels((py / (8 * v)) * across + px / (8 * h));
                // The factors are 1.402, 0.34414, 0.71414 and 1.772 in units of 1/65536, and 32768
                // adds one half before the shift. The comparison below is exact, so a change in a
                // factor or in the rounding shows up.
                const int red = clamp(y + ((91881 * (cr - 128) + 32768) >> 16));
                // Both chroma terms are summed before the one rounding; rounding each alone could
                // differ by a level.
                const int green = clamp(y + ((-22554 * (cb - 128) + 32768 + -46802 * (cr - 128)) >> 16));
                const int blue = clamp(y + ((116130 * (cb - 128) + 32768) >> 16));
                const std::uint8_t* p = &d.pixels[(static_cast<std::size_t>(py) * width + px) * 4];
                ASSERT_EQ(p[0], red) << h << "x" << v << " at " << px << "," << py;
                ASSERT_EQ(p[1], green) << h << "x" << v << " at " << px << "," << py;
                ASSERT_EQ(p[2], blue) << h << "x" << v << " at " << px << "," << py;
                ASSERT_EQ(p[3], 255);
            }
    }
}

TEST(JpegDecoder, RowSizesAndCallOrder) {
    // Gray of width 1: rows of one byte.
    {
        // One 8 x 8 block covers the 1 x 3 picture, and DC 8 makes its samples 129.
        const std::vector<std::uint8_t> bytes = grayFile(1, 3, {8});
        testing::MemoryReader reader(bytes);
        JpegDecoder decoder;
        const void* row = nullptr;
        std::uint32_t n = 0;
        // No reader is known yet, so the call must refuse before touching any input.
        EXPECT_EQ(decoder.decodeScanline(&row, &n), -1);  // before begin
        decoder.begin(&reader);
        EXPECT_EQ(decoder.decodeScanline(&row, &n), -1);  // before startDecoding
        EXPECT_EQ(decoder.startDecoding(), 0);
        // The repeated call must not use up a row or start over: the loop still gets its three
        // rows, and then the end.
        EXPECT_EQ(decoder.startDecoding(), 0);
        for (int y = 0; y < 3; ++y) {
            ASSERT_EQ(decoder.decodeScanline(&row, &n), 0);
            EXPECT_EQ(n, 1u);
            EXPECT_EQ(*static_cast<const std::uint8_t*>(row), 129);
        }
        // The end is not an error: further calls keep returning 1 and the status stays 0.
        EXPECT_EQ(decoder.decodeScanline(&row, &n), 1);
        EXPECT_EQ(decoder.decodeScanline(&row, &n), 1);
        EXPECT_EQ(decoder.status(), 0);
        decoder.release();
    }
    // Colour of width 17 with luma 2x1: rows of 68 bytes; luma 1x2 with an
    // odd height hands out every row.
    for (auto [h, v, width, height, blocks] : {std::tuple{2, 1, 17, 5, 8}, std::tuple{1, 2, 9, 17, 16}}) {
        Builder b;
        b.soi().dqt(0, 0, 1).sof(0xC0, width, height, {{1, h, v, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}});
        b.standardTables().sos({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
        BitSink sink(b.bytes);
        // Four blocks per MCU in both layouts: 17 x 5 at 2x1 needs 2 x 1 MCUs, so 8 blocks, and 9
        // x 17 at 1x2 needs 2 x 2, so 16.
        for (int i = 0; i < blocks; ++i) testing::encodeBlock(sink, 0, nullptr);
        sink.finish();
        // No EOI: the end of the data ends the image.
        const Decoded d = decode(b.bytes);
        ASSERT_EQ(d.status, 0);
        EXPECT_EQ(d.pixels.size(), static_cast<std::size_t>(width) * height * 4);
        for (std::size_t i = 0; i < d.pixels.size(); ++i) ASSERT_EQ(d.pixels[i], i % 4 == 3 ? 255 : 128);
    }
}

TEST(JpegDecoder, ReaderFailureIsStatus225) {
    // At the first read, and at a refill in the middle of the headers.
    Builder big;
    // The APP1 segment alone is longer than the decoder's 8192-byte input buffer, so the first
    // refill comes while it is being skipped, before the frame header is seen.
    big.soi().marker(0xE1).u16(9000);
    for (int i = 0; i < 8998; ++i) big.u8(0x20);
    big.dqt(0, 0, 1).sof(0xC0, 8, 8, {{1, 1, 1, 0}}).standardTables();
    big.sos({{1, 0, 0}}).dcBlocks({0}).eoi();
    // 0 makes the first read fail; 8192 lets one full buffer through and fails the next.
    for (long failAfter : {0L, 8192L}) {
        testing::MemoryReader reader(big.bytes, 1 << 30, failAfter);
        JpegDecoder decoder;
        decoder.begin(&reader);
        EXPECT_EQ(decoder.status(), -225) << failAfter;
        EXPECT_EQ(decoder.startDecoding(), -1);
        decoder.release();
    }
    // In the entropy data.
    Builder wide = grayHeader(2048, 64);
    wide.sos({{1, 0, 0}});
    BitSink sink(wide.bytes);
    std::vector<int> ac(63, 0);
    // The count is 2048 / 8 = 256 blocks across times 8 down. The coefficients are not cleared
    // between blocks, so from the 63rd block on all 63 are set and the data soon outgrows one
    // input buffer.
    for (int i = 0; i < 2048 / 8 * 8; ++i) {
        ac[i % 63] = 5;
        testing::encodeBlock(sink, 3, ac.data());
    }
    sink.finish();
    // If the file fitted into the first 8192 bytes, no later read would be needed and the failure
    // might not occur.
    ASSERT_GT(wide.bytes.size(), 9000u);
    testing::MemoryReader reader(wide.bytes, 1 << 30, 8192);
    JpegDecoder decoder;
    decoder.begin(&reader);
    // The headers lie within the first buffer, so starting succeeds and the failure has to come
    // out of decodeScanline.
    ASSERT_EQ(decoder.startDecoding(), 0);
    const void* row;
    std::uint32_t n;
    std::int32_t result;
    while ((result = decoder.decodeScanline(&row, &n)) == 0) {
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(decoder.status(), -225);
    decoder.release();
}

// A 4:2:0 colour file with AC coefficients and restarts, for mutation.
std::vector<std::uint8_t> busyColourFile() {
    Builder b;
    // At 2x2 the 40 x 24 picture takes 3 x 2 MCUs of 16 x 16, with the right column and bottom row
    // cropped.
    b.soi().dqt(0, 0, 3).sof(0xC0, 40, 24, {{1, 2, 2, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}});
    b.standardTables().dri(2).sos({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    std::vector<int> ac(63, 0);
    // Six MCUs in three restart intervals; each interval starts from DC 0.
    for (int interval = 0; interval < 3; ++interval) {
        // The marker stands between intervals: 0xD0 before the second and 0xD1 before the third.
        if (interval > 0) b.marker(0xD0 + interval - 1);
        // A new sink for each interval, since the bits of the previous one were finished before
        // the marker was written.
        BitSink sink(b.bytes);
        for (int mcu = 2 * interval; mcu < 2 * interval + 2; ++mcu)
            for (int block = 0; block < 6; ++block) {
                // Sets about one coefficient in eleven, to values from -2 to 2, at positions that
                // shift with the block and the MCU, so runs of many lengths occur.
                for (int k = 0; k < 63; ++k) ac[k] = (k * 7 + block + mcu) % 11 == 0 ? (k % 5) - 2 : 0;
                testing::encodeBlock(sink, block == 0 ? 40 : -5, ac.data());
            }
        sink.finish();
    }
    b.eoi();
    return b.bytes;
}

// Cut short or with bytes changed, a file gives a status or rows of the
// size it declares, never a read outside the decoder's buffers (ASan).
TEST(JpegDecoder, HostileFilesGiveAStatusOrRows) {
    const std::vector<std::uint8_t> good = busyColourFile();
    const Decoded whole = decode(good);
    ASSERT_EQ(whole.status, 0);
    ASSERT_EQ(whole.pixels.size(), 40u * 24u * 4u);

    const auto check = [](const Decoded& d) {
        // Uses the size the decoder reports, not that of the intact file, because a changed byte
        // may lie in the frame header and declare another picture.
        if (d.status == 0 && d.beginStatus == 0 && d.width > 0) {
            EXPECT_EQ(d.pixels.size(),
                      static_cast<std::size_t>(d.width) * d.height * (d.components == 1 ? 1 : 4));
        } else {
            EXPECT_LT(d.status, 0);
            EXPECT_GE(d.status, -256);
        }
    };
    // Tries each shorter prefix, from the empty file to the one missing just its last byte, so the
    // end falls inside each segment, code and marker once.
    for (std::size_t n = 0; n < good.size(); ++n)
        check(decode(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n))));

    // A fixed seed, and a generator whose sequence the C++ standard defines, so a failing trial
    // can be repeated.
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<std::uint8_t> bad = good;
        const int changes = 1 + trial % 4;
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = rng() % bad.size();
            // Every third trial flips a single bit, which keeps the byte near its old value; the
            // others overwrite it with a random one.
            bad[at] = trial % 3 == 0 ? static_cast<std::uint8_t>(bad[at] ^ (1u << (rng() % 8)))
                                     : static_cast<std::uint8_t>(rng());
        }
        check(decode(bad));
    }

    // A huge frame over a few bytes of data: the made-up end markers
    // finish it.
    Builder huge = Builder().soi().dqt(0, 0, 1).sof(0xC0, 16384, 16, {{1, 1, 1, 0}}).standardTables();
    // The frame has 2048 x 2 blocks, and data for only two of them follows.
    huge.sos({{1, 0, 0}}).dcBlocks({5, 5});
    const Decoded d = decode(huge.bytes);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.pixels.size(), 16384u * 16u);

    // Tables whose 16-bit codes chain as deep as codes can: every entry of
    // the slot in codes of 16 bits but one.
    std::uint8_t bits[16] = {};
    // The 1-bit code is 0, so the 254 long codes run from 0x8000 to 0x80FD. They all share the
    // first eight bits 0x80, so one lookup entry leads to the whole tree.
    bits[0] = 1;
    bits[15] = 254;
    std::uint8_t values[255];
    for (int i = 0; i < 255; ++i) values[i] = static_cast<std::uint8_t>(i);
    Builder deep = Builder().soi().dqt(0, 0, 1).sof(0xC0, 16, 16, {{1, 1, 1, 0}});
    deep.dht(0, 0, bits, values).dht(1, 0, bits, values).sos({{1, 0, 0}});
    // Clearing the lowest bit keeps 0xFF out of the data, so no marker can end it early and the
    // random bits reach the deep tables.
    for (int i = 0; i < 200; ++i) deep.u8(static_cast<std::uint8_t>(rng() & 0xFE));
    check(decode(deep.bytes));
}

}  // namespace

}  // namespace graphics
