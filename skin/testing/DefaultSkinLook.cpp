/*
 * Installs a freshly loaded default skin in the process-wide service pointers before each test and
 * clears them afterwards. The pointers refer to objects the fixture holds, so TearDown must run
 * before skin_ and frames_ are destroyed; googletest calls it even when SetUp fails half way.
 */
#include "skin/testing/DefaultSkinLook.h"

#include "base/system/Exception.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/SkinServices.h"
#include "skin/testing/DefaultPackage.h"
#include "ui/core/Toolkit.h"

namespace skin::testing {

void DefaultSkinLook::SetUp() {
    root_.makeFolder("Program");
    const graphics::ScreenTriple screen{width_, height_, 32};
    ASSERT_TRUE(writeDefaultPackage(packagePath_, screen)) << "no package at " << packagePath_;
    try {
        skin_ = os::RefPtr<DefaultSkinServices>::adopt(
            new DefaultSkinServices(kDefaultPackageDevicePath, screen, night_));
    } catch (const os::Exception& e) {
        const std::u16string message(e.message());
        FAIL() << "the default skin did not load: " << std::string(message.begin(), message.end());
    }
    // Reached only after a successful load, so a cache left by a failed one is never kept.
    keepDefaultPackageIndex(packagePath_, screen);
    graphics::SkinServices::setCurrent(skin_.get());
    ui::Toolkit::setImageCache(&skin_->imageCache());
    ui::Toolkit::setSkinProvider(&skin_->resources());
    // The frames use the skin's image cache; being declared after skin_, frames_ is destroyed
    // before it.
    frames_ = std::make_unique<ui::WidgetFrames>(skin_->imageCache());
    graphics::FrameServices::setCurrent(frames_.get());
}

void DefaultSkinLook::TearDown() {
    graphics::FrameServices::setCurrent(nullptr);
    ui::Toolkit::setSkinProvider(nullptr);
    ui::Toolkit::setImageCache(nullptr);
    graphics::SkinServices::setCurrent(nullptr);
}

// The right and bottom edges are excluded: a rectangle from (0, 0) to (3, 2) compares six pixels.
std::int32_t pixelsOtherThan(const graphics::Painter& page, const graphics::Rect& r, graphics::Color colour) {
    std::int32_t n = 0;
    for (std::int32_t y = r.y0; y < r.y1; ++y)
        for (std::int32_t x = r.x0; x < r.x1; ++x) n += *page.target->pixel32(x, y) != colour;
    return n;
}

}  // namespace skin::testing
