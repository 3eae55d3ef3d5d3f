// A test fixture with the default skin installed the way the program
// installs it: the map's skin object built by the installed holder and
// factory from the package, the toolkit's image cache and skin provider, and
// the frame services; all of them are taken down again after the test.  The
// package is the one the build made; each test program names it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/testing/TempDeviceRoot.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"
#include "render/testing/DefaultSkinObjects.h"

namespace graphics {
class Painter;
}

namespace render::testing {

class DefaultMapSkinLook : public ::testing::Test {
protected:
    DefaultMapSkinLook(std::string packagePath, std::int32_t width, std::int32_t height)
        : packagePath_(std::move(packagePath)), width_(width), height_(height) {}

    void SetUp() override;
    void TearDown() override { skin_.reset(); }

    // Pixels of the rectangle that differ from colour.
    static std::int32_t pixelsOtherThan(const graphics::Painter& page, const graphics::Rect& r,
                                        graphics::Color colour);

    os::testing::TempDeviceRoot root_;
    std::optional<DefaultSkinObjects> skin_;

private:
    std::string packagePath_;
    std::int32_t width_;
    std::int32_t height_;
};

}  // namespace render::testing
