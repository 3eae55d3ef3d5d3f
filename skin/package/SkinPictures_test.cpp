// The image producers over the default skin package: named skin pictures
// decoded from its sized folders and vector pictures (speed signs, the indexed
// vector images) rendered from its svg folder, sized by their headers, with a
// montage of them to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "graphics/imagecache/ImageProducers.h"
#include "graphics/pictures/SpeedSignImages.h"
#include "graphics/pictures/SymbolImages.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "skin/package/SkinResources.h"
#include "skin/testing/FakeSkinHolder.h"

namespace skin {
namespace {

using graphics::Bitmap;
using graphics::ImageSpec;
using graphics::Point;

// A file that cannot be opened gives an empty string, which SetUp() turns into a failure naming
// the path.
std::string hostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The cache side: frames and other images produced on demand.
class Producing : public graphics::BitmapSource {
public:
    // Keeps references and a plain pointer, so the producers and the skin must outlive it. In the
    // tests both are fixture members, and this object is a local.
    Producing(graphics::ImageProducers& producers, graphics::SkinProvider* skin)
        : producers_(producers), skin_(skin) {}
    os::RefPtr<Bitmap> getBitmap(const ImageSpec& descriptor) override {
        // Passes itself on as the source, so a producer that needs another image while making this
        // one can ask for it here. Nothing is kept: asking twice makes the picture twice.
        return producers_.make(descriptor, *this, skin_);
    }
    graphics::PictureList& pictures() override { return pictures_; }

private:
    graphics::ImageProducers& producers_;
    graphics::SkinProvider* skin_;
    graphics::PictureList pictures_;
};

// Counts pixels whose alpha, the top byte, is not zero, so half-transparent edges count as well:
// 0x01FFFFFF adds one, 0x00FFFFFF adds none.
std::int32_t opaquePixels(const Bitmap& b) {
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < b.height(); ++y)
        for (std::int32_t x = 0; x < b.width(); ++x) n += (*b.target->pixel32(x, y) >> 24) != 0;
    return n;
}

class SkinPictures : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string bytes = hostFile(ORVALIS_DEFAULT_SKIN);
        ASSERT_FALSE(bytes.empty()) << "no package at " << ORVALIS_DEFAULT_SKIN;
        root_.makeFolder("Program");
        root_.makeFolder("Cache");
        root_.writeFile("Program/Orvalis.ys2", bytes);
        // Must come before switchSkin(): a full load succeeds only if the current holder's reload
        // returns true.
        holder_.holder().setReload([](graphics::SkinProvider&) { return true; });
        resources_.setCacheFolder(u"\\Cache");
        // 2 means newly loaded. The 1 for a package already in use would be wrong here, as
        // resources_ is new for each test.
        ASSERT_EQ(resources_.switchSkin(u"\\Program\\Orvalis.ys2", graphics::ScreenTriple{800, 480, 32},
                                        false),
                  2);
    }

    // Lays the pictures side by side on a grey sheet.
    void saveMontage(const std::vector<os::RefPtr<Bitmap>>& pictures, const std::string& name) {
        // Each picture takes its width plus a gap of 4, after a first margin of 4: two pictures 48
        // wide give a sheet of 108, with the second at x = 56. The height leaves 4 above and below
        // the tallest.
        std::int32_t width = 4, height = 0;
        for (const auto& p : pictures) {
            width += p->width() + 4;
            height = std::max(height, p->height());
        }
        Bitmap sheet(width, height + 8);
        sheet.fillRect(graphics::Rect{0, 0, width, height + 8}, 0xFF808080u);
        std::int32_t x = 4;
        for (const auto& p : pictures) {
            Bitmap::blitAlpha(*p, sheet, graphics::Rect{x, 4, x + p->width(), 4 + p->height()}, Point{0, 0},
                              255, true);
            x += p->width() + 4;
        }
        graphics::testing::saveForLooking(sheet, name);
    }

    // Members are destroyed in reverse order, so resources_ goes while the holder it releases and
    // the folder with its open package still exist.
    os::testing::TempDeviceRoot root_;
    testing::ScopedSkinHolder holder_;
    SkinResources resources_;
    graphics::ImageProducers producers_;
};

TEST_F(SkinPictures, NamedImagesDecodeFromThePackage) {
    Producing cache(producers_, &resources_);
    std::vector<os::RefPtr<Bitmap>> made;
    for (const ImageSpec* named :
         {&graphics::img::kRpGreen, &graphics::img::kRpYellow, &graphics::img::kRpRed,
          &graphics::img::kMbFlagRu, &graphics::img::kMbFlagUs}) {
        os::RefPtr<Bitmap> b = producers_.make(*named, cache, &resources_);
        ASSERT_TRUE(b);
        // A real picture, not the 1x1 stand-in of a missing file, with something to see.
        EXPECT_GT(b->width(), 1) << named->named.id;
        EXPECT_GT(b->height(), 1) << named->named.id;
        // More than a quarter of the area must show: a 32 by 32 picture needs at least 257 visible
        // pixels.
        EXPECT_GT(opaquePixels(*b), b->width() * b->height() / 4) << named->named.id;
        made.push_back(b);
    }
    // The empty name has no file.
    const os::RefPtr<Bitmap> none = producers_.make(ImageSpec::noImage(), cache, &resources_);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->width(), 1);
    saveMontage(made, "skin_pictures_named");
}

TEST_F(SkinPictures, VectorImagesRenderAtTheirMeasuredSizes) {
    Producing cache(producers_, &resources_);
    std::vector<ImageSpec> wanted;
    // Four speeds in two looks give eight signs, and the two symbols below make ten pictures.
    for (float speed : {30.0f, 58.0f, 90.0f, 130.0f})
        for (std::int32_t look : {0, 1}) {
            const ImageSpec& sign = graphics::SpeedSignImages::forSpeed(speed, look);
            // Compared by address: getting noImage() itself back would mean there is no sign for
            // this speed and look.
            ASSERT_NE(&sign, &ImageSpec::noImage());
            wanted.push_back(
                ImageSpec::vectorImageOfSize(static_cast<std::int16_t>(sign.named.id), Point{48, 1}));
        }
    wanted.push_back(graphics::SymbolImages::vectorByIndex(0, 40));
    wanted.push_back(graphics::SymbolImages::vectorByIndex(1, 40));
    std::vector<os::RefPtr<Bitmap>> made;
    for (const ImageSpec& d : wanted) {
        // Measured before rendering, then compared with the finished bitmap, so the two ways of
        // finding the size cannot drift apart unnoticed.
        const Point size = producers_.vectorImageSize(d, &resources_);
        os::RefPtr<Bitmap> b = producers_.make(d, cache, &resources_);
        ASSERT_TRUE(b);
        // The width must be the one asked for, while the height must exceed 1, so the 1 in
        // Point{48, 1} cannot pass through as the height of a sign.
        EXPECT_EQ(b->width(), d.vector.width) << d.vector.contentId;
        EXPECT_GT(b->height(), 1) << d.vector.contentId;
        EXPECT_EQ((Point{b->width(), b->height()}), size) << d.vector.contentId;
        EXPECT_GT(opaquePixels(*b), 0) << d.vector.contentId;
        made.push_back(b);
    }
    saveMontage(made, "skin_pictures_vector");
}

}  // namespace
}  // namespace skin
