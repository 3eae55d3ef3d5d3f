// Areas of the object tree in the default skin's area styles, in the
// calibrated view at half size: a park filled with its brush and outlined,
// a lake and a block of buildings outlined, a sports ground over the park.
// Compared pixel for pixel with its golden.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "render/testing/ShapeMaps.h"
#include "render/testing/SkinnedFrame.h"
#include "render/testing/ViewFixtures.h"

namespace render {
namespace {

constexpr std::uint16_t kPark = 0x14;
constexpr std::uint16_t kLake = 0x3C;
constexpr std::uint16_t kSports = 0x19;
constexpr std::uint16_t kBuilding = 0x13;
constexpr std::int32_t kAreaPass = 2;

class DefaultSkinAreas : public testing::DefaultMapSkinLook {
protected:
    // The package's screen is the program's; the page is the half view's.
    DefaultSkinAreas() : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}

    // Map points under screen points of the view.
    testing::Vertex at(std::int32_t x, std::int32_t y) const {
        os::Point m;
        view_.screenToMap(x, y, m);
        return {m.x, m.y, 0};
    }
    std::uint32_t pixel(std::int32_t x, std::int32_t y) const {
        return graphics::testing::nativeAt(page_, x, y) | 0xFF000000u;
    }

    MapViewport view_ = testing::SkinnedFrame::halfView();
    testing::FixedUnits units_;
    graphics::Painter page_{graphics::Argb32, testing::SkinnedFrame::kSize.x, testing::SkinnedFrame::kSize.y};
};

TEST_F(DefaultSkinAreas, OutlinedAreasAndABrushPattern) {
    const os::RefPtr<Skin> skin(skin_->skin());
    ASSERT_NE(skin, nullptr);
    // The park's band at this scale has a brush and an outline, the lake's
    // and the buildings' an outline.
    const PolygonStyleBand* park = skin->polygonBandForView(view_, kPark);
    ASSERT_NE(park, nullptr);
    ASSERT_GE(park->pattern, 0);
    ASSERT_NE(park->outlineColor >> 24, 0u);
    ASSERT_NE(skin->polygonOutlineColor(view_, kLake) >> 24, 0u);
    ASSERT_NE(skin->polygonOutlineColor(view_, kBuilding) >> 24, 0u);

    testing::TreeMap map;
    map.area(testing::fanArea(kPark, {at(12, 14), at(120, 8), at(132, 70), at(70, 122), at(8, 90)}));
    map.area(testing::stripQuad(kLake, {at(150, 16), at(230, 26), at(222, 74), at(146, 64)}));
    map.area(testing::stripQuad(kSports, {at(40, 40), at(90, 40), at(90, 70), at(40, 70)}));
    map.area(testing::fanArea(kBuilding, {at(190, 120), at(150, 120), at(150, 98), at(226, 98), at(226, 128),
                                          at(190, 128)}));
    map.open();

    const FrameScreen screen{testing::SkinnedFrame::kSize.x, testing::SkinnedFrame::kSize.y, 0};
    MapRenderContext ctx(screen, nullptr, &units_, nullptr, false);
    ctx.begin(&page_, os::Rect(0, 0, screen.width, screen.height), view_, skin, screen, nullptr, false,
              false);
    ctx.beginDraw();
    ctx.fillSurface(ctx.backgroundColour());
    ctx.setStage(kAreaPass);
    map.draw(ctx);
    ctx.flushPolygonBatches();
    const std::uint32_t background = ctx.backgroundColour() | 0xFF000000u;
    ctx.endFrame();

    graphics::testing::saveForLooking(page_, "default_skin_areas");
    EXPECT_EQ(graphics::testing::compareWithGolden(page_, __FILE__, "default_skin_areas"), "");
    // The brush shows two colours inside the park, away from the sports
    // ground; the outline runs along its bottom left edge.
    std::set<std::uint32_t> parkColours;
    for (std::int32_t y = 90; y < 98; ++y)
        for (std::int32_t x = 40; x < 48; ++x) parkColours.insert(pixel(x, y));
    EXPECT_GE(parkColours.size(), 2u);
    EXPECT_EQ(pixel(175, 45), skin->polygonColor(view_, kLake) | 0xFF000000u);
    EXPECT_EQ(pixel(65, 55), skin->polygonColor(view_, kSports) | 0xFF000000u);
    EXPECT_EQ(pixel(3, 3), background);
    EXPECT_EQ(pixel(120, 131), background);
}

}  // namespace
}  // namespace render
