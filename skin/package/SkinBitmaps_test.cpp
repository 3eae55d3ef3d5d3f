// The bitmaps the skin hands out by group number and by POI icon description,
// through a real image cache over a package: which image each one is, and
// what a description with and without widths, frames and contents becomes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinData.h"
#include "graphics/testing/PngWriter.h"
#include "skin/package/SkinResources.h"
#include "skin/testing/FakeSkinHolder.h"
#include "skin/testing/SkinPackageBuilder.h"

namespace skin {
namespace {

using graphics::Bitmap;
using graphics::IconDescription;
using graphics::ImageSpec;
using graphics::SkinImageBlock;
using testing::SkinPackageBuilder;

// An opaque picture of that size whose red channel says which file it came from.
std::string png(std::uint32_t width, std::uint32_t height, std::uint8_t red) {
    graphics::testing::PngPicture picture;
    picture.width = width;
    picture.height = height;
    std::vector<std::uint8_t> row;
    for (std::uint32_t x = 0; x < width; ++x) row.insert(row.end(), {red, 0, 0, 255});
    picture.rows.assign(height, row);
    const std::vector<std::uint8_t> bytes = graphics::testing::writePng(picture);
    return std::string(bytes.begin(), bytes.end());
}

std::string svg(int width, int height) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
           std::to_string(height) + "\"><rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) +
           "\" height=\"" + std::to_string(height) +
           "\" fill=\"#ff0000\"/><rect id=\"NIA\" x=\"4\" y=\"2\" width=\"12\" height=\"6\"/></svg>";
}

std::uint8_t redOf(const Bitmap& b) { return static_cast<std::uint8_t>(*b.target->pixel32(0, 0) & 0xFF); }

IconDescription icon(std::int16_t b, std::int16_t a, std::uint16_t widthB, std::uint16_t widthA,
                     std::uint8_t set = 1) {
    IconDescription d;
    d.iconB = b;
    d.iconA = a;
    d.widthB = widthB;
    d.widthA = widthA;
    d.set = set;
    d.layer = 2;
    return d;
}

// The window layer's frames: every picture has content margins 2, 3, 4, 5.
class MarginFrames final : public graphics::FrameServices {
public:
    os::RefPtr<Bitmap> renderScaled(graphics::PictureList&, const ImageSpec&) override { return nullptr; }
    os::RefPtr<graphics::SharedImage> makeScaledImage(const ImageSpec&, graphics::Point, float, float,
                                                      std::int32_t) override {
        return nullptr;
    }
    void resolvePicture(graphics::PictureList&, graphics::Picture& picture, const ImageSpec& d) override {
        picture = graphics::Picture(d.scaled.width, d.scaled.height);
        picture.left = 2, picture.top = 3, picture.right = 4, picture.bottom = 5;
        picture.naturalWidth = d.scaled.width;
        picture.naturalHeight = d.scaled.height;
        picture.stretch = 3;
        picture.stateMode = 1;
        picture.stateCount = 1;
    }
    void setImage(graphics::Picture&, const ImageSpec&, std::int32_t, std::int32_t) override {}
    void drawBox(graphics::Canvas&, const graphics::Rect&, const ImageSpec&) override {}
    void drawContent(graphics::Canvas&, const graphics::Rect&, const graphics::Picture&, const ImageSpec&,
                     std::int32_t) override {}
};

class SkinBitmaps : public ::testing::Test {
protected:
    void SetUp() override {
        root_.makeFolder("Program");
        root_.makeFolder("Cache");
        SkinPackageBuilder b;
        b.resolution("800x480x32")
            .registeredImages("800x480x32", testing::RegisteredImages::Required)
            .images("800x480x32", SkinPackageBuilder::requiredTextures());
        b.file("800x480x32", "wp1.png", png(5, 6, 11)).file("800x480x32", "wp3.png", png(7, 8, 13));
        b.file("800x480x32", "tex3.png", png(9, 10, 23))
            .file("800x480x32", "map_elements1.png", png(11, 12, 31));
        b.file("800x480x32", "default_flag.png", png(24, 16, 41));
        // POI numbers 12 and 30: icon 0 is a vector image, icon 1 a picture.
        b.file("svg", "poi12.vgpb", svg(20, 10)).file("800x480x32", "poi30.png", png(16, 14, 53));
        b.resolution("svg");
        testing::writeDeviceFile(u"\\Program\\Orvalis.ys2", b.bytes());
        resources_.setCacheFolder(u"\\Cache");
        ASSERT_EQ(resources_.switchSkin(u"\\Program\\Orvalis.ys2", graphics::ScreenTriple{800, 480, 32},
                                        false),
                  2);
        resources_.setImageCache(&cache_);
    }

    os::testing::TempDeviceRoot root_;
    testing::ScopedSkinHolder holder_;
    SkinResources resources_;
    graphics::ImageCache cache_{graphics::Point{800, 480}, &resources_};
};

TEST_F(SkinBitmaps, GroupBitmapsAreTheFilesOfTheirNumbers) {
    struct Case {
        const char* what;
        os::RefPtr<Bitmap> bitmap;
        std::int32_t width, height;
        std::uint8_t red;
    };
    const Case cases[] = {
        {"waypoint 0 is wp1", resources_.waypointBitmap(0), 5, 6, 11},
        {"waypoint 2 is wp3", resources_.waypointBitmap(2), 7, 8, 13},
        {"texture 2 is tex3", resources_.textureBitmap(2), 9, 10, 23},
        {"map element 0 is map_elements1", resources_.mapElementBitmap(0), 11, 12, 31},
        {"a waypoint without a file is the 1x1 stand-in", resources_.waypointBitmap(1), 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.bitmap);
        EXPECT_EQ(c.bitmap->width(), c.width);
        EXPECT_EQ(c.bitmap->height(), c.height);
        if (c.width > 1) {
            EXPECT_EQ(redOf(*c.bitmap), c.red);
        }
    }
    // Through the cache: asked again, the same bitmap.
    EXPECT_EQ(resources_.waypointBitmap(0).get(), cases[0].bitmap.get());
    EXPECT_FALSE(resources_.waypointBitmap(-1));
    // Past its group a number would name the next group's image.
    EXPECT_FALSE(resources_.waypointBitmap(graphics::skinImageBlockSize(SkinImageBlock::Wp)));
    EXPECT_FALSE(resources_.mapElementBitmap(INT32_MAX));
    EXPECT_EQ(resources_.defaultFlagSize(), (graphics::Point{24, 16}));

    SkinResources alone;
    EXPECT_FALSE(alone.textureBitmap(2)) << "no image cache, no bitmap";
    EXPECT_EQ(alone.defaultFlagSize(), (graphics::Point{0, 0}));
}

TEST_F(SkinBitmaps, IconDescriptionsChooseTheirImage) {
    const std::int32_t poi = graphics::skinImageBlockFirst(SkinImageBlock::Poi);
    os::Rect out;

    // No icon at all.
    ImageSpec none = resources_.iconSpec(icon(-1, -1, 20, 20), &out);
    EXPECT_EQ(none.kind, 0);
    EXPECT_EQ(resources_.iconSize(icon(-1, -1, 20, 20)), (graphics::Point{0, 0}));
    EXPECT_FALSE(resources_.iconBitmap(icon(-1, -1, 20, 20), out));

    // A width: the composite vector image of both icons, sized by the frame's header, the
    // content rectangle its inner area (x 4, y 2, 12 x 6 of 20 x 10) at twice the size.
    ImageSpec composite = resources_.iconSpec(icon(0, 1, 40, 0, 0), &out);
    ASSERT_EQ(composite.kind, 12);
    EXPECT_EQ(composite.vector.frameId, poi + 0);
    EXPECT_EQ(composite.vector.contentId, poi + 1);
    EXPECT_EQ(composite.vector.width, 40);
    EXPECT_EQ(composite.vector.height, 1);
    EXPECT_EQ(composite.vector.fitWithFrame, 0);
    EXPECT_EQ(composite.vector.fitWithoutFrame, 2);
    EXPECT_EQ(resources_.iconSize(icon(0, 1, 40, 0, 0)), (graphics::Point{40, 20}));
    EXPECT_EQ(out, (os::Rect{8, 4, 32, 16}));
    EXPECT_EQ(resources_.iconSpec(icon(0, 1, 40, 0, 1), nullptr).vector.fitWithFrame, 1) << "the set flag";
    // A position past the POI block has no image: icon A stands alone.
    const ImageSpec pastTheBlock = resources_.iconSpec(icon(5000, 1, 0, 0), nullptr);
    EXPECT_EQ(pastTheBlock.kind, 1);
    EXPECT_EQ(pastTheBlock.named.id, poi + 1);
    // Icon A's width counts only without icon B.
    EXPECT_EQ(resources_.iconSpec(icon(-1, 0, 99, 30), nullptr).vector.width, 30);

    // No width, icon B alone: B's picture scaled to its own size, the whole of it the content.
    ImageSpec scaled = resources_.iconSpec(icon(1, -1, 0, 0), &out);
    ASSERT_EQ(scaled.kind, 6);
    EXPECT_EQ(scaled.scaled.base.id, poi + 1);
    EXPECT_EQ(scaled.scaled.width, 16);
    EXPECT_EQ(scaled.scaled.height, 14);
    EXPECT_EQ(scaled.scaled.xScale, -1.0f);
    EXPECT_EQ(out, (os::Rect{0, 0, 16, 14}));
    EXPECT_EQ(resources_.iconSize(icon(1, -1, 0, 0)), (graphics::Point{16, 14}));

    // Both: A framed in B.
    ImageSpec framed = resources_.iconSpec(icon(1, 0, 0, 0), nullptr);
    ASSERT_EQ(framed.kind, 9);
    EXPECT_EQ(framed.scaled.base.id, poi + 1);
    EXPECT_EQ(framed.scaled.contentId, poi + 0);

    // Icon A alone: its own picture.
    ImageSpec plain = resources_.iconSpec(icon(-1, 1, 0, 0), &out);
    ASSERT_EQ(plain.kind, 1);
    EXPECT_EQ(plain.named.id, poi + 1);
    EXPECT_EQ(out, (os::Rect{0, 0, 16, 14}));
    const os::RefPtr<Bitmap> picture = resources_.iconBitmap(icon(-1, 1, 0, 0), out);
    ASSERT_TRUE(picture);
    EXPECT_EQ(redOf(*picture), 53);
}

TEST_F(SkinBitmaps, TheContentOfAFramingIconIsInsideItsMarkers) {
    MarginFrames frames;
    graphics::FrameServices::setCurrent(&frames);
    os::Rect out;
    EXPECT_EQ(resources_.iconSpec(icon(1, 0, 0, 0), &out).kind, 9);
    graphics::FrameServices::setCurrent(nullptr);
    EXPECT_EQ(out, (os::Rect{2, 3, 16 - 4, 14 - 5}));
}

}  // namespace
}  // namespace skin
