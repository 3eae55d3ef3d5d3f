/*
 * Compares the decoder with the libjpeg command-line tools on pictures computed in memory. A
 * picture goes out as a PGM or PPM file, cjpeg compresses it, and the JPEG is then decoded by
 * djpeg into a reference file and by decode into memory. The two sets of samples must agree within
 * limits given per case, from one level for gray to wider ones for 2x2 chroma. Work files live in
 * a directory that goes away with the test, and a machine without the tools skips the cases.
 */
#include "graphics/images/jpeg/JpegDecoder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/testing/JpegBuilder.h"

namespace {

using jpegtest::Builder;
using jpegtest::decode;
using jpegtest::Decoded;
using jpegtest::grayHeader;

// --- Real peer: files written by cjpeg, decoded by djpeg and by us ------------

bool haveTool(const char* name) {
    // The shell's own lookup ends with status 0 when the tool is found; its output is discarded,
    // as the status alone counts.
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Owns a fresh directory for one test and removes it with its contents, also when an ASSERT
// returns early. An empty path means that creation failed; the destructor then runs no command.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/jpegdec_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~TempDir() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
};

// A file that cannot be opened reads as empty.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A photo-like picture: smooth gradients, a ripple, hard-edged shapes and
// some deterministic grain.
std::vector<std::uint8_t> photo(int width, int height, int channels, unsigned seed) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * channels);
    unsigned state = seed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps by definition, so a seed gives the same grain on each run.
            // The upper bits are used because the low bits of such a generator repeat quickly;
            // modulo 17 less 8 gives -8 to 8, one value shared by the pixel's channels.
            state = state * 1103515245u + 12345u;
            const int grain = static_cast<int>((state >> 16) % 17) - 8;
            // The squared radius is a sixteenth of the area: 97x83 gives 8051 / 16 = 503, a radius
            // of about 22 pixels.
            const bool disc = (x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2) <
                              (width * height) / 16;
            // Four columns wide: width 97 gives x 65 to 68.
            const bool bar = x > (2 * width) / 3 && x < (2 * width) / 3 + 5;
            for (int c = 0; c < channels; ++c) {
                int v = (x * 255 / (width + 1)) * (c + 1) / 3 + (y * 200 / (height + 1)) / (c + 1);
                v += static_cast<int>(20 * ((x * (c + 2) + y * 3) % 37) / 37);
                // The disc replaces the gradient and the bar replaces both; grain is added last,
                // and the clamp keeps the sum within a byte.
                if (disc) v = 230 - 60 * c;
                if (bar) v = 20 + 100 * c;
                v += grain;
                px[(static_cast<std::size_t>(y) * width + x) * channels + c] =
                    static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    return px;
}

std::vector<std::uint8_t> netpbm(int width, int height, int channels,
                                 const std::vector<std::uint8_t>& px) {
    const std::string header = std::string(channels == 1 ? "P5\n" : "P6\n") +
                               std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), px.begin(), px.end());
    return out;
}

// The pixel bytes of a binary PGM or PPM with maxval 255.
std::vector<std::uint8_t> netpbmPixels(const std::vector<std::uint8_t>& file, int* width,
                                       int* height) {
    // Skips the two magic characters, then reads width, height and maxval. The header must be
    // complete and free of comment lines.
    std::size_t pos = 2;
    int fields[3] = {};
    for (int& field : fields) {
        while (pos < file.size() && std::isspace(file[pos])) ++pos;
        while (pos < file.size() && std::isdigit(file[pos])) field = field * 10 + (file[pos++] - '0');
    }
    // Exactly one whitespace byte ends the header. A skipping loop here would also swallow leading
    // samples of value 10 or 32.
    ++pos;
    *width = fields[0];
    *height = fields[1];
    return std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(pos), file.end());
}

// One encoder setting with its tolerances. The channel count also selects the file type and the
// expected pixel size, 1 byte for gray and 4 for colour. The name becomes the test's suffix, so it
// must be unique and made of letters, digits and underscores.
struct PeerCase {
    const char* name;
    int channels;
    int width, height;
    const char* cjpegArgs;
    const char* djpegArgs;
    int maxDifference;  // per sample against djpeg
    double maxMean;     // mean absolute difference per sample
    double maxOver6;    // share of samples more than 6 levels off
};

class JpegPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(JpegPeer, DecodesLikeTheReferenceDecoder) {
    if (!haveTool("cjpeg") || !haveTool("djpeg")) GTEST_SKIP() << "cjpeg or djpeg missing";
    const PeerCase& c = GetParam();
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string input = dir.path + (c.channels == 1 ? "/in.pgm" : "/in.ppm");
    const std::string jpeg = dir.path + "/out.jpg";
    const std::string reference = dir.path + "/ref.pnm";
    writeFile(input, netpbm(c.width, c.height, c.channels,
                            photo(c.width, c.height, c.channels, 1234u + c.width)));
    ASSERT_EQ(0, std::system(("cjpeg " + std::string(c.cjpegArgs) + " -outfile '" + jpeg + "' '" +
                              input + "'").c_str()));
    ASSERT_EQ(0, std::system(("djpeg -pnm " + std::string(c.djpegArgs) + " -outfile '" +
                              reference + "' '" + jpeg + "'").c_str()));

    const std::vector<std::uint8_t> file = readFile(jpeg);
    int refWidth = 0, refHeight = 0;
    const std::vector<std::uint8_t> expected = netpbmPixels(readFile(reference), &refWidth, &refHeight);
    ASSERT_EQ(refWidth, c.width);
    ASSERT_EQ(refHeight, c.height);

    // Whole buffers, and a reader that hands out a few bytes at a time.
    for (int chunk : {1 << 30, 7}) {
        // With 7 bytes per read, longer pieces such as a 64-entry quantisation table are split
        // across several reads.
        const Decoded d = decode(file, chunk);
        // These checks end the test on failure because the loops below index the pixels by the
        // expected size.
        ASSERT_EQ(d.status, 0) << c.name;
        ASSERT_EQ(d.width, c.width);
        ASSERT_EQ(d.height, c.height);
        ASSERT_EQ(d.components, c.channels);
        ASSERT_EQ(d.bytesPerPixel, c.channels == 1 ? 1 : 4);
        ASSERT_EQ(d.pixels.size(),
                  static_cast<std::size_t>(c.width) * c.height * d.bytesPerPixel);
        int worst = 0;
        long total = 0, over6 = 0;
        for (int i = 0; i < c.width * c.height; ++i)
            for (int ch = 0; ch < c.channels; ++ch) {
                // The strides differ: our colour pixels take 4 bytes, the reference's 3.
                const int ours = d.pixels[static_cast<std::size_t>(i) * d.bytesPerPixel + ch];
                const int theirs = expected[static_cast<std::size_t>(i) * c.channels + ch];
                const int diff = ours > theirs ? ours - theirs : theirs - ours;
                if (diff > worst) worst = diff;
                total += diff;
                over6 += diff > 6;
            }
        if (c.channels == 3) {
            for (int i = 0; i < c.width * c.height; ++i) ASSERT_EQ(d.pixels[i * 4 + 3], 255);
        }
        // Gray 61x45 has 2745 samples, so a mean of 0.05 allows a total difference of 137. Colour
        // 97x83 has 24153, so a share of 0.05 allows 1207 of them to be more than 6 levels off.
        const double samples = static_cast<double>(c.width) * c.height * c.channels;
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
        PeerCase{"gray_restart_every_block", 1, 40, 24, "-quality 95 -restart 1B", "-dct int", 1,
                 0.05, 0},
        PeerCase{"gray_16bit_tables", 1, 33, 17, "-quality 2", "-dct int", 1, 0.05, 0},
        PeerCase{"ycc444_restarts", 3, 53, 37, "-quality 90 -sample 1x1 -restart 2B", "-dct int", 3,
                 0.1, 0},
        PeerCase{"ycc444_16bit_tables", 3, 40, 27, "-quality 4 -sample 1x1", "-dct int", 3, 0.1, 0},
        PeerCase{"ycc422_optimized", 3, 67, 35, "-quality 80 -sample 2x1 -optimize",
                 "-dct int -nosmooth", 3, 0.1, 0},
        PeerCase{"ycc440_restart_rows", 3, 45, 70, "-quality 88 -sample 1x2 -restart 1",
                 "-dct int -nosmooth", 3, 0.1, 0},
        PeerCase{"ycc420", 3, 97, 83, "-quality 90 -sample 2x2", "-dct int", 40, 1.5, 0.05},
        PeerCase{"ycc420_restarts", 3, 130, 66, "-quality 75 -sample 2x2 -restart 3B", "-dct int",
                 40, 1.5, 0.05},
        PeerCase{"ycc420_16bit_tables", 3, 48, 48, "-quality 3 -sample 2x2", "-dct int", 80, 2.0,
                 0.1}),
    [](const ::testing::TestParamInfo<PeerCase>& info) { return std::string(info.param.name); });

}  // namespace
