/*
 * Compares an Argb32 drawing with a PNG kept in a testdata directory beside the given source file,
 * and returns an empty string on a match or a message otherwise. compareWithGoldenWithin() does
 * the comparison. compareScreenWithGolden() first shrinks the drawing through
 * screenGoldenPicture(), which averages source pixels by the overlaps that boxSpans() computes.
 * With UPDATE_GOLDENS=1 the golden is written before it is read and compared. Alpha is left out of
 * the comparison.
 */
#include "graphics/testing/GoldenPng.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/raster/debug/SaveSurface.h"

namespace graphics {

namespace testing {

std::string compareWithGolden(const Painter& painter, const std::string& sourceFile,
                              const std::string& name) {
    return compareWithGoldenWithin(painter, sourceFile, name, 0, 0);
}

namespace {

// Tests the three low bytes one by one, so differences do not add up: with tolerance 2, 0x102030
// matches 0x122230 but not 0x132030.
bool goldenChannelsWithin(std::uint32_t a, std::uint32_t b, std::uint32_t tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        // Signed, because an unsigned difference would wrap when b's channel is the larger.
        const std::int32_t d =
            static_cast<std::int32_t>((a >> shift) & 0xFF) - static_cast<std::int32_t>((b >> shift) & 0xFF);
        if (static_cast<std::uint32_t>(d < 0 ? -d : d) > tolerance) return false;
    }
    return true;
}

}  // namespace

std::string compareWithGoldenWithin(const Painter& painter, const std::string& sourceFile,
                                    const std::string& name, std::uint32_t tolerance, std::uint32_t budget) {
    const Surface& drawn = *painter.target;
    // Must precede the pixel loop, which reads the rows as 32-bit values.
    if (drawn.format != Argb32 || drawn.pixels == nullptr) return "the drawing is no Argb32 picture";
    // For dir/BoxTest.cpp and the name "box" this is dir/testdata/box.png.
    const std::filesystem::path path =
        std::filesystem::path(sourceFile).parent_path() / "testdata" / (name + ".png");
    const char* update = std::getenv("UPDATE_GOLDENS");
    // Only the exact value 1 writes. The code then goes on to read the new file back, so an update
    // run also checks that the PNG decodes to the drawn colours.
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(path.parent_path());
        if (!saveSurfacePng(drawn, path.string().c_str())) return "could not write " + path.string();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return "no golden " + path.string() + " (UPDATE_GOLDENS=1 writes it)";
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const std::unique_ptr<Surface> golden(PngFile::read(stream, nullptr, 0, Argb32));
    if (golden == nullptr || golden->pixels == nullptr) return "unreadable golden " + path.string();
    // The loop below indexes the golden with the drawing's coordinates, so the sizes must agree
    // first.
    if (golden->width != drawn.width || golden->height != drawn.height) {
        std::ostringstream out;
        out << "golden " << golden->width << "x" << golden->height << ", drawing " << drawn.width << "x"
            << drawn.height;
        return out.str();
    }
    std::uint32_t differing = 0;
    std::ostringstream first;
    for (std::int32_t y = 0; y < drawn.height; ++y) {
        for (std::int32_t x = 0; x < drawn.width; ++x) {
            const std::uint32_t a = reinterpret_cast<const std::uint32_t*>(drawn.row(y))[x] & 0xFFFFFF;
            const std::uint32_t b = *golden->pixel32(x, y) & 0xFFFFFF;
            if (a == b || goldenChannelsWithin(a, b, tolerance)) continue;
            // Counts every differing pixel but describes only the first. The position is written
            // before std::hex, so it stays decimal.
            if (differing++ == 0) {
                first << " first at (" << x << ", " << y << "): drawn 0x" << std::hex << a << ", golden 0x"
                      << b;
            }
        }
    }
    // The budget is inclusive: with 3, three differing pixels pass and a fourth fails.
    if (differing <= budget) return "";
    std::ostringstream out;
    out << differing << " pixels differ from " << path.string() << ";" << first.str();
    return out.str();
}

namespace {

// The share of each source pixel along one axis in each target pixel, in
// units where a source pixel is target long and a target pixel source long.
struct Span {
    // The first source pixel touched; weights[k] belongs to source pixel first + k.
    std::int32_t first = 0;
    std::vector<std::uint32_t> weights;
};

// Scaling both axes by the other's length keeps all borders whole numbers. For source 5 and target
// 2, the first target pixel covers 0 to 5 and gets weights 2, 2, 1; the second covers 5 to 10,
// starts at source pixel 2 and gets 1, 2, 2. Each set adds up to the source length. The target
// must be positive, as it is a divisor.
std::vector<Span> boxSpans(std::int32_t source, std::int32_t target) {
    std::vector<Span> spans(static_cast<std::size_t>(target));
    for (std::int32_t d = 0; d < target; ++d) {
        const std::int64_t begin = static_cast<std::int64_t>(d) * source;
        const std::int64_t end = begin + source;
        Span& span = spans[static_cast<std::size_t>(d)];
        span.first = static_cast<std::int32_t>(begin / target);
        // The strict comparison leaves out a source pixel that merely touches the end, so no
        // weight is zero.
        for (std::int64_t s = span.first; s * target < end && s < source; ++s) {
            const std::int64_t from = std::max<std::int64_t>(s * target, begin);
            const std::int64_t to = std::min<std::int64_t>((s + 1) * target, end);
            span.weights.push_back(static_cast<std::uint32_t>(to - from));
        }
    }
    return spans;
}

}  // namespace

// Expects an Argb32 drawing with pixels; compareScreenWithGolden() checks that before calling.
std::unique_ptr<Painter> screenGoldenPicture(const Painter& painter) {
    const Surface& drawn = *painter.target;
    // The width alone picks the factor, for both axes, so the proportions hold: 800 x 480 becomes
    // 320 x 192 and 640 x 480 becomes 320 x 240.
    const std::int32_t width = drawn.width > 640 ? drawn.width * 2 / 5 : drawn.width / 2;
    const std::int32_t height = drawn.width > 640 ? drawn.height * 2 / 5 : drawn.height / 2;
    auto small = std::make_unique<Painter>(Argb32, width, height);
    const std::vector<Span> columns = boxSpans(drawn.width, width);
    const std::vector<Span> rows = boxSpans(drawn.height, height);
    const std::uint64_t area =
        static_cast<std::uint64_t>(drawn.width) * static_cast<std::uint64_t>(drawn.height);
    for (std::int32_t y = 0; y < height; ++y) {
        const Span& row = rows[static_cast<std::size_t>(y)];
        for (std::int32_t x = 0; x < width; ++x) {
            const Span& column = columns[static_cast<std::size_t>(x)];
            std::uint64_t sums[3] = {0, 0, 0};
            for (std::size_t j = 0; j < row.weights.size(); ++j) {
                const auto* line = reinterpret_cast<const std::uint32_t*>(
                    drawn.row(row.first + static_cast<std::int32_t>(j)));
                for (std::size_t i = 0; i < column.weights.size(); ++i) {
                    const std::uint32_t pixel = line[column.first + static_cast<std::int32_t>(i)];
                    const std::uint64_t weight =
                        static_cast<std::uint64_t>(row.weights[j]) * column.weights[i];
                    // Each channel is summed on its own in 64 bits, as the weights add up to the
                    // full source area.
                    for (int c = 0; c < 3; ++c) sums[c] += weight * ((pixel >> (8 * c)) & 0xFF);
                }
            }
            // The weights of one target pixel add up to the source's area.
            std::uint32_t out = 0xFF000000u;
            // Adding half the area rounds to nearest: a sum of 510 over area 4 gives 512 / 4 =
            // 128. An average cannot exceed 255, so no channel spills into the next.
            for (int c = 0; c < 3; ++c)
                out |= static_cast<std::uint32_t>((sums[c] + area / 2) / area) << (8 * c);
            *small->target->pixel32(x, y) = out;
        }
    }
    return small;
}

std::string compareScreenWithGolden(const Painter& painter, const std::string& sourceFile,
                                    const std::string& name, std::uint32_t tolerance, std::uint32_t budget) {
    const Surface& drawn = *painter.target;
    // Checked here as well because the shrunken picture is always Argb32, so the later check would
    // not notice a wrong source format.
    if (drawn.format != Argb32 || drawn.pixels == nullptr) return "the drawing is no Argb32 picture";
    // Tolerance and budget count pixels of the shrunken picture, not of the screen.
    return compareWithGoldenWithin(*screenGoldenPicture(painter), sourceFile, name, tolerance, budget);
}

}  // namespace testing

}  // namespace graphics
