#include "graphics/testing/GoldenPng.h"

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

bool goldenChannelsWithin(std::uint32_t a, std::uint32_t b, std::uint32_t tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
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
    if (drawn.format != Argb32 || drawn.pixels == nullptr) return "the drawing is no Argb32 picture";
    const std::filesystem::path path =
        std::filesystem::path(sourceFile).parent_path() / "testdata" / (name + ".png");
    const char* update = std::getenv("UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(path.parent_path());
        if (!saveSurfacePng(drawn, path.string().c_str())) return "could not write " + path.string();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return "no golden " + path.string() + " (UPDATE_GOLDENS=1 writes it)";
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const std::unique_ptr<Surface> golden(PngFile::read(stream, nullptr, 0, Argb32));
    if (golden == nullptr || golden->pixels == nullptr) return "unreadable golden " + path.string();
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
            if (differing++ == 0) {
                first << " first at (" << x << ", " << y << "): drawn 0x" << std::hex << a << ", golden 0x"
                      << b;
            }
        }
    }
    if (differing <= budget) return "";
    std::ostringstream out;
    out << differing << " pixels differ from " << path.string() << ";" << first.str();
    return out.str();
}

}  // namespace testing

}  // namespace graphics
