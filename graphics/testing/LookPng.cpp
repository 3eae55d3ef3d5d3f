#include "graphics/testing/LookPng.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/PngWriter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace testing {

std::string saveForLooking(const Surface& surface, const std::string& name) {
    if (surface.width <= 0 || surface.height <= 0) return {};
    PngPicture picture;
    picture.width = static_cast<std::uint32_t>(surface.width);
    picture.height = static_cast<std::uint32_t>(surface.height);
    picture.colorType = 2;
    for (std::int32_t y = 0; y < surface.height; ++y) {
        std::vector<std::uint8_t> row;
        row.reserve(static_cast<std::size_t>(surface.width) * 3);
        for (std::int32_t x = 0; x < surface.width; ++x) {
            const Color c = color::fromNative(surface.format, nativeAt(surface, x, y));
            row.push_back(static_cast<std::uint8_t>(color::red(c)));
            row.push_back(static_cast<std::uint8_t>(color::green(c)));
            row.push_back(static_cast<std::uint8_t>(color::blue(c)));
        }
        picture.rows.push_back(std::move(row));
    }
    const char* dir = std::getenv("ORVALIS_LOOK_DIR");
    const std::filesystem::path folder = dir != nullptr && *dir != 0 ? std::filesystem::path(dir)
                                                                      : std::filesystem::path("look");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path path = folder / (name + ".png");
    const std::vector<std::uint8_t> bytes = writePng(picture);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? path.string() : std::string();
}

std::string saveForLooking(const Painter& painter, const std::string& name) {
    return painter.target != nullptr ? saveForLooking(*painter.target, name) : std::string();
}

}  // namespace testing

}  // namespace graphics
