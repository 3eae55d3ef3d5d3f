#include "skin/testing/DefaultSkinLook.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "base/system/Exception.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/SkinServices.h"
#include "skin/testing/SkinPackageBuilder.h"
#include "ui/core/Toolkit.h"

namespace skin::testing {

namespace {

std::string hostFile(const std::string& path) {
    // In one piece: read a character at a time, the 5 MB package cost every
    // test a second and a half under the sanitizers.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

void DefaultSkinLook::SetUp() {
    const std::string bytes = hostFile(packagePath_);
    ASSERT_FALSE(bytes.empty()) << "no package at " << packagePath_;
    root_.makeFolder("Program");
    // Through the program's own writer, so that no package an earlier test
    // wrote under the same name is still in the file block cache.
    writeDeviceFile(u"\\Program\\Orvalis.ys2", bytes);
    try {
        skin_ = os::RefPtr<DefaultSkinServices>::adopt(
            new DefaultSkinServices(u"\\Program\\Orvalis.ys2", {width_, height_, 32}));
    } catch (const os::Exception& e) {
        const std::u16string message(e.message());
        FAIL() << "the default skin did not load: " << std::string(message.begin(), message.end());
    }
    graphics::SkinServices::setCurrent(skin_.get());
    ui::Toolkit::setImageCache(&skin_->imageCache());
    ui::Toolkit::setSkinProvider(&skin_->resources());
    frames_ = std::make_unique<ui::WidgetFrames>(skin_->imageCache());
    graphics::FrameServices::setCurrent(frames_.get());
}

void DefaultSkinLook::TearDown() {
    graphics::FrameServices::setCurrent(nullptr);
    ui::Toolkit::setSkinProvider(nullptr);
    ui::Toolkit::setImageCache(nullptr);
    graphics::SkinServices::setCurrent(nullptr);
}

std::int32_t pixelsOtherThan(const graphics::Painter& page, const graphics::Rect& r, graphics::Color colour) {
    std::int32_t n = 0;
    for (std::int32_t y = r.y0; y < r.y1; ++y)
        for (std::int32_t x = r.x0; x < r.x1; ++x) n += *page.target->pixel32(x, y) != colour;
    return n;
}

}  // namespace skin::testing
