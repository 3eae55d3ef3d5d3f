// A test fixture with the default skin installed the way the application
// installs its skin: the skin services, the toolkit's image cache and skin
// provider, and the frame services; all of them are taken down again after
// the test.  The package is the one the build made; each test program names
// it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/memory/RefObject.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"
#include "skin/testing/DefaultSkinServices.h"
#include "ui/core/WidgetFrames.h"

namespace graphics {
class Painter;
}

namespace skin::testing {

// Pixels of the rectangle of page that differ from colour.
std::int32_t pixelsOtherThan(const graphics::Painter& page, const graphics::Rect& r, graphics::Color colour);

class DefaultSkinLook : public ::testing::Test {
protected:
    DefaultSkinLook(std::string packagePath, std::int32_t width, std::int32_t height)
        : packagePath_(std::move(packagePath)), width_(width), height_(height) {}

    void SetUp() override;
    void TearDown() override;

    static std::int32_t pixelsOtherThan(const graphics::Painter& page, const graphics::Rect& r,
                                        graphics::Color colour) {
        return testing::pixelsOtherThan(page, r, colour);
    }

    os::testing::TempDeviceRoot root_;
    // Set before SetUp: the night skin in place of the day one.
    bool night_ = false;
    os::RefPtr<DefaultSkinServices> skin_;
    std::unique_ptr<ui::WidgetFrames> frames_;

private:
    std::string packagePath_;
    std::int32_t width_;
    std::int32_t height_;
};

}  // namespace skin::testing
