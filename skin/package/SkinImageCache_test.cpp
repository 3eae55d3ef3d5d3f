// The image cache over a real skin package: named images come from the
// package's folder for the screen, stay kept across a change of screen or
// variant until the cache is flushed, and come from the new files after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/PngWriter.h"
#include "skin/package/SkinResources.h"
#include "skin/testing/FakeSkinHolder.h"
#include "skin/testing/SkinPackageBuilder.h"

namespace skin {
namespace {

using graphics::ScreenTriple;
using testing::RegisteredImages;
using testing::SkinPackageBuilder;

// An opaque PNG of one colour (red, green, blue bytes).
std::string plainPng(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g,
                     std::uint8_t b) {
    graphics::testing::PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colorType = 6;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row;
        for (std::uint32_t x = 0; x < width; ++x) row.insert(row.end(), {r, g, b, 255});
        picture.rows.push_back(row);
    }
    const std::vector<std::uint8_t> bytes = graphics::testing::writePng(picture);
    return std::string(bytes.begin(), bytes.end());
}

graphics::ImageSpec registered(const char16_t* name) {
    const std::u16string n(name);
    const std::int32_t at =
        graphics::ImageSpec::findRegistered(n.data(), static_cast<std::uint32_t>(n.size()));
    EXPECT_GE(at, 0);
    return *graphics::ImageSpec::ms_registeredImages[static_cast<std::uint32_t>(at)];
}

graphics::Color pixelAt(const graphics::Painter& p, std::int32_t x, std::int32_t y) {
    graphics::Color c = 0;
    p.getPixel(c, x, y);
    return c;
}

TEST(SkinImageCache, AFlushTakesImagesFromTheNewScreensOrVariantsFiles) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("Program");
    root.makeFolder("Cache");
    SkinPackageBuilder package;
    for (const char* folder : {"800x480x32", "320x240x32"}) {
        package.resolution(folder, true)
            .registeredImages(folder, RegisteredImages::Required)
            .images(folder, SkinPackageBuilder::requiredTextures());
    }
    package.file("800x480x32", "ds_warning.png", plainPng(6, 4, 255, 0, 0))
        .file("800x480x32/night", "ds_warning.png", plainPng(5, 5, 0, 128, 0))
        .file("320x240x32", "ds_warning.png", plainPng(3, 2, 0, 0, 255));
    testing::writeDeviceFile(u"\\Program\\Orvalis.ys2", package.bytes());

    testing::ScopedSkinHolder holder;
    SkinResources resources;
    resources.setCacheFolder(u"\\Cache");
    ASSERT_EQ(resources.switchSkin(u"\\Program\\Orvalis.ys2", ScreenTriple{800, 480, 32}, false), 2);

    graphics::ImageCache cache(graphics::Point{800, 480}, &resources);
    const graphics::ImageSpec warning = registered(u"ds_warning.png");
    const os::RefPtr<graphics::Bitmap> wide = cache.getBitmap(warning);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width(), 6);
    EXPECT_EQ(wide->height(), 4);
    EXPECT_EQ(pixelAt(*wide, 2, 2), 0xFF0000FFu);
    graphics::testing::saveForLooking(*wide, "skin_image_cache_wide_day");

    // A new screen: what is kept stays until the cache is flushed.
    ASSERT_EQ(resources.reloadForScreen(ScreenTriple{320, 240, 32}), 2);
    EXPECT_EQ(cache.getBitmap(warning).get(), wide.get());
    cache.setScreenSize(graphics::Point{320, 240});
    cache.flush();
    const os::RefPtr<graphics::Bitmap> small = cache.getBitmap(warning);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width(), 3);
    EXPECT_EQ(pixelAt(*small, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(cache.byteBudget(), 2500000u);

    // Back to the wide screen at night: the night file.
    ASSERT_EQ(resources.reloadForScreen(ScreenTriple{800, 480, 32}), 2);
    holder.holder().setNight(true);
    cache.flush();
    const os::RefPtr<graphics::Bitmap> night = cache.getBitmap(warning);
    ASSERT_TRUE(night);
    EXPECT_EQ(night->width(), 5);
    EXPECT_EQ(pixelAt(*night, 2, 2), 0xFF008000u);
    graphics::testing::saveForLooking(*night, "skin_image_cache_wide_night");

    // An optional image the package does not have is a one-pixel stand-in, not a failure.
    const os::RefPtr<graphics::Bitmap> standIn = cache.getBitmap(registered(u"np_bk_dlg.png"));
    ASSERT_TRUE(standIn);
    EXPECT_EQ(standIn->width(), 1);
    EXPECT_EQ(standIn->height(), 1);
}

}  // namespace
}  // namespace skin
