// What a test saves for looking must be the picture it drew.
#include "graphics/testing/LookPng.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {
namespace {

// Reads the file back through libpng itself, so the check does not lean on the project's own PNG
// code. On failure the result is empty and width and height keep the caller's values, which the
// test sets to 0 so that its size checks fail.
std::vector<std::uint8_t> readRgb(const std::string& path, std::uint32_t& width, std::uint32_t& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
    image.format = PNG_FORMAT_RGB;  // the alpha byte is not what this test is about
    // The size macro depends on the format, so the format has to be set first: 3 x 2 pixels of RGB
    // need 18 bytes.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return {};
    width = image.width;
    height = image.height;
    return pixels;
}

TEST(LookPng, SavesTheDrawnPixelsOfEveryFormat) {
    // The variable has to be set before the first save, because saveForLooking reads it at every
    // call.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orvalis-look-test";
    ::setenv("ORVALIS_LOOK_DIR", dir.c_str(), 1);
    struct Case {
        const char* name;
        std::int32_t format;
    };
    for (const Case& c : {Case{"argb", Argb32}, Case{"rgb565", Rgb565}}) {
        Painter painter = testing::makePainter(c.format, 3, 2, color::toNative(c.format, 0xFFFFFFFFu));
        painter.target->setPixelColor(1, 0, color::make(255, 0, 0));
        painter.target->setPixelColor(2, 1, color::make(0, 0, 255));
        const std::string path = testing::saveForLooking(painter, c.name);
        ASSERT_FALSE(path.empty()) << c.name;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        const std::vector<std::uint8_t> rgb = readRgb(path, width, height);
        ASSERT_EQ(width, 3u);
        ASSERT_EQ(height, 2u);
        std::vector<std::uint8_t> expected;
        const Color white = 0xFFFFFFFFu;
        // Row by row from the top left: the red pixel at (1, 0) is entry 1 and the blue one at (2,
        // 1) is entry 1 * 3 + 2 = 5.
        for (const Color drawn :
             {white, color::make(255, 0, 0), white, white, white, color::make(0, 0, 255)}) {
            // As the format stores it: a 16-bit format loses the low bits.
            const Color kept = color::fromNative(c.format, color::toNative(c.format, drawn));
            expected.insert(expected.end(), {static_cast<std::uint8_t>(color::red(kept)),
                                             static_cast<std::uint8_t>(color::green(kept)),
                                             static_cast<std::uint8_t>(color::blue(kept))});
        }
        EXPECT_EQ(rgb, expected) << c.name;
    }
    ::unsetenv("ORVALIS_LOOK_DIR");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace graphics
