// Route point icons, flags, vector images by index and the tool bar background.
#include "graphics/pictures/SymbolImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/imagecache/ImageProducers.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SkinFileServer.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {
namespace {

using testing::nativeAt;

// The image cache as these builders see it: every descriptor asked for is produced and
// wrapped, and remembered.
class ProducingGetter : public BitmapSource {
public:
    // Passes itself to the producers as their BitmapSource. Bitmaps requested this way bypass the
    // getter and are not recorded in asked.
    os::RefPtr<Bitmap> getBitmap(const ImageSpec& descriptor) override {
        return producers_.make(descriptor, *this, nullptr);
    }
    PictureList& pictures() override { return pictures_; }
    ImageGetter getter() {
        // The lambda keeps a pointer to this object, so the getter must not outlive it.
        return [this](const ImageSpec& descriptor) -> os::RefPtr<SharedImage> {
            // Recorded before production, so a descriptor that yields no bitmap counts as asked
            // too.
            asked.push_back(descriptor);
            os::RefPtr<Bitmap> bitmap = getBitmap(descriptor);
            if (!bitmap) return nullptr;
            return os::RefPtr<SharedImage>::adopt(new BitmapImage(bitmap));
        };
    }
    std::vector<ImageSpec> asked;

private:
    ImageProducers producers_;
    PictureList pictures_;
};

// Frame -1 and height 1 are the constants vectorOfWidth passes for every flag and indexed image;
// only id and width vary.
void expectVectorOfWidth(const ImageSpec& d, std::int32_t id, std::int32_t width) {
    EXPECT_EQ(d.kind, 12);
    EXPECT_EQ(d.vector.frameId, -1);
    EXPECT_EQ(d.vector.contentId, id);
    EXPECT_EQ(d.vector.width, width);
    EXPECT_EQ(d.vector.height, 1);
}

TEST(SymbolImages, FlagsByCountryWithTheDefaultBehind) {
    const std::int32_t flags = skinImageBlockFirst(SkinImageBlock::Flag);
    testing::SkinFileServer skin;
    skin.putFlag(u"de", 3);
    expectVectorOfWidth(SymbolImages::flag(u"de", 24, &skin), flags + 3, 24);
    // Unknown country, no default: nothing.
    EXPECT_EQ(SymbolImages::flag(u"xx", 24, &skin).kind, 0);
    EXPECT_EQ(SymbolImages::flag(u"de", 24, nullptr).kind, 0);
    skin.putFlag(u"default", 0);
    // The default flag sits at index 0, so the expected id is the block's first id itself. This
    // also shows that index 0 counts as found.
    expectVectorOfWidth(SymbolImages::flag(u"xx", 30, &skin), flags, 30);

    // Width 0: the skin font's height.
    testing::ScopedSkin look;
    testing::FakeFont::Shape shape;
    shape.lineHeight = 17;
    testing::FakeFont font(shape);
    look.skin().setFont(0, &font);
    // The width of 0 is replaced by the line height of font 0, here 17.
    expectVectorOfWidth(SymbolImages::flag(u"de", 0, &skin), flags + 3, 17);
    expectVectorOfWidth(SymbolImages::vectorByIndex(1, 0), img::kVig01Vgpb.named.id, 17);
}

TEST(SymbolImages, VectorImagesByIndex) {
    expectVectorOfWidth(SymbolImages::vectorByIndex(0, 20), img::kVigDefaultVgpb.named.id, 20);
    expectVectorOfWidth(SymbolImages::vectorByIndex(1, 20), img::kVig01Vgpb.named.id, 20);
    // An index without a picture of its own gets the default image, just as 0 does.
    expectVectorOfWidth(SymbolImages::vectorByIndex(7, 20), img::kVigDefaultVgpb.named.id, 20);
}

TEST(RoutePointIcon, SymbolOfAViaPoint) {
    testing::SkinFileServer skin;
    skin.putFlag(u"fr", 5);
    RoutePointIconData flagged;
    flagged.kind = 3;
    flagged.pictureType = 11;
    flagged.country = u"fr";
    flagged.vectorImageIndex = 1;  // the flag comes first
    ImageSpec out;
    RoutePointIcon::symbolDescriptor(32, flagged, &skin, out);
    expectVectorOfWidth(out, skinImageBlockFirst(SkinImageBlock::Flag) + 5, 32);

    // The kind stays 0 here: symbolDescriptor does not look at it, only image does.
    RoutePointIconData indexed;
    indexed.pictureType = 2;
    indexed.vectorImageIndex = 1;
    // The same out is reused, which works because each branch assigns the whole descriptor.
    RoutePointIcon::symbolDescriptor(32, indexed, &skin, out);
    expectVectorOfWidth(out, img::kVig01Vgpb.named.id, 32);

    // Neither: the maneuver's guidance picture in the skin's route colours.
    testing::ScopedSkin look;
    RouteStyleColours colours;
    // Four different values, so that two colours passed in the wrong order would fail the checks
    // below.
    colours.road = 0xFF010203u;
    colours.outline = 0xFF040506u;
    colours.route = 0xFF070809u;
    colours.fourth = 0xFF0A0B0Cu;
    look.skin().setRouteStyle(colours);
    // vectorImageIndex keeps its default of 255, which together with a picture type other than 11
    // leads to the guidance branch.
    RoutePointIconData turning;
    turning.pictureType = 2;
    turning.turnAngle = -90;
    turning.trafficOnLeft = 1;
    turning.exitWord = 0xFFFF2D5Au;
    RoutePointIcon::symbolDescriptor(40, turning, &skin, out);
    EXPECT_EQ(out.kind, 5);
    const ImageSpec::Guidance& g = out.guidance;
    // The single size of 40 serves as both width and height.
    EXPECT_EQ(g.width, 40);
    EXPECT_EQ(g.height, 40);
    EXPECT_EQ(g.turnAngle, -90);
    EXPECT_EQ(g.pictureType, 2);
    EXPECT_EQ(g.flag, 1);
    EXPECT_EQ(g.exitWord, 0xFFFF2D5Au);
    EXPECT_EQ(g.road, colours.road);
    EXPECT_EQ(g.outline, colours.outline);
    EXPECT_EQ(g.route, colours.route);
    EXPECT_EQ(g.fourth, colours.fourth);
}

TEST(RoutePointIcon, IconsByKind) {
    testing::SkinFileServer skin;
    ProducingGetter cache;
    const ImageGetter get = cache.getter();
    RoutePointIconData point;
    const ImageSpec* pins[] = {&img::kRpGreen, &img::kRpYellow, &img::kRpRed};
    // Each pin must cost exactly one request, so after kind 0, 1 and 2 the list holds 1, 2 and 3
    // entries. The size is asserted before back() is read.
    for (std::int32_t kind = 0; kind < 3; ++kind) {
        point.kind = kind;
        EXPECT_TRUE(RoutePointIcon::image(40, 40, point, &skin, get)) << kind;
        ASSERT_EQ(cache.asked.size(), static_cast<std::size_t>(kind + 1));
        EXPECT_TRUE(ImageSpec::equals(cache.asked.back(), *pins[kind])) << kind;
    }
    // A via point whose flag the skin lacks has no icon, and nothing is asked of the cache.
    point.kind = 3;
    point.pictureType = 11;
    point.country = u"zz";
    EXPECT_FALSE(RoutePointIcon::image(40, 40, point, &skin, get));
    // Still the three requests of the pins: the empty descriptor was turned away before the
    // getter.
    EXPECT_EQ(cache.asked.size(), 3u);
    // With a maneuver instead: its picture at the icon's size.
    point.pictureType = 1;
    point.turnAngle = 45;
    // The kind is still 3 and the vector index still 255, so changing the picture type alone moves
    // the point from the flag to the guidance branch. No skin is installed here, so default route
    // colours are used.
    const os::RefPtr<SharedImage> icon = RoutePointIcon::image(40, 40, point, &skin, get);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), (Point{40, 40}));
    EXPECT_EQ(cache.asked.back().kind, 5);
    // Other kinds have none.
    point.kind = 4;
    EXPECT_FALSE(RoutePointIcon::image(40, 40, point, &skin, get));
    point.kind = -1;
    EXPECT_FALSE(RoutePointIcon::image(40, 40, point, &skin, get));
}

TEST(ToolBarBackground, FilledOrFadedFromTheSecondColourToTheFirst) {
    ProducingGetter cache;
    const ImageGetter get = cache.getter();
    Bitmap target(60, 30);
    // Black marks the pixels that painting has not touched.
    target.fillRect(Rect{0, 0, 60, 30}, 0xFF000000u);
    PainterCanvas canvas(&target);

    // Without a skin nothing is drawn.
    ToolBarBackground::paint(canvas, Rect{0, 0, 60, 30}, get);
    EXPECT_EQ(nativeAt(target, 30, 15), 0xFF000000u);

    testing::ScopedSkin look;
    // Equal colours take the plain fill path, which is why asked must still be empty afterwards.
    look.skin().setToolBarStyle(ToolBarStyle{0xFF3060A0u, 0xFF3060A0u});
    ToolBarBackground::paint(canvas, Rect{5, 5, 20, 25}, get);
    EXPECT_EQ(nativeAt(target, 5, 5), 0xFF3060A0u);
    EXPECT_EQ(nativeAt(target, 19, 24), 0xFF3060A0u);
    // The right edge is exclusive: with x1 = 20, column 19 is painted and column 20 stays black.
    EXPECT_EQ(nativeAt(target, 20, 24), 0xFF000000u);
    EXPECT_TRUE(cache.asked.empty());

    const Color first = 0xFFF0F0F0u, second = 0xFF202080u;
    look.skin().setToolBarStyle(ToolBarStyle{first, second});
    ToolBarBackground::paint(canvas, Rect{0, 10, 60, 30}, get);
    ASSERT_EQ(cache.asked.size(), 1u);
    EXPECT_EQ(cache.asked[0].kind, 7);
    EXPECT_EQ(cache.asked[0].fade.width, 60);
    // The height is the rectangle's, 30 - 10 = 20, not the target's 30.
    EXPECT_EQ(cache.asked[0].fade.height, 20);
    EXPECT_EQ(cache.asked[0].fade.colourA, second);
    EXPECT_EQ(cache.asked[0].fade.colourB, first);
    EXPECT_EQ(nativeAt(target, 30, 5), 0xFF000000u);  // above the rectangle
    // Compares the four bytes of two colours separately, each allowed to differ by up to steps.
    // The bytes are cast to int first so that a difference can be negative instead of wrapping.
    const auto near = [](Color a, Color b, int steps) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            if (d > steps || d < -steps) return false;
        }
        return true;
    };
    // Red runs from 0x20 to 0xF0, 208 steps. An even fade over 60 columns would already be about
    // 35 steps along at x = 10, so a tolerance of 4 requires the second colour to hold near the
    // left edge.
    EXPECT_TRUE(near(nativeAt(target, 10, 20), second, 4));
    EXPECT_TRUE(near(nativeAt(target, 59, 20), first, 12));
    testing::saveForLooking(target, "producer_toolbar_background");

    // An inverted rectangle asks for an image without area.
    ToolBarBackground::paint(canvas, Rect{40, 10, 30, 5}, get);
    ASSERT_EQ(cache.asked.size(), 2u);
    EXPECT_EQ(cache.asked[1].fade.width, 0);
    EXPECT_EQ(cache.asked[1].fade.height, 0);
}

}  // namespace
}  // namespace graphics
