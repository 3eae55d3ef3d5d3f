// The demo town's tilted street view in GL mode through the system's Mesa
// (llvmpipe, headless): its raised areas stand as lit walls and roofs over
// the page, and nothing of the GL scene's key colour reaches the page.  The
// pictures go to look/; the small one without labels is a golden.  The
// setup script installs Mesa; without it this fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "graphics/display/gl/GLSceneHost.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "render/context/RenderCounters.h"
#include "render/draw/Skin.h"
#include "render/frame/FrameSeams.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "render/testing/DemoTownFrame.h"

namespace render {
namespace {

using testing::DemoTownFrame;

constexpr const char* kTownMissingMesa = "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";
constexpr os::Point kGoldenSize{320, 240};
constexpr std::int32_t kTownTilt = 25;
constexpr std::uint32_t kTownChannelTolerance = 2;
constexpr std::uint32_t kTownMismatchBudget = 40;

// The plain host, counting the messages drawn on the map.
class CountingHost final : public MapScreenHost {
public:
    CountingHost() { MapScreenHost::install(this); }
    ~CountingHost() override { MapScreenHost::install(nullptr); }
    void drawError(MapRenderContext& ctx, const os::String& message) override {
        ++errors;
        MapScreenHost::drawError(ctx, message);
    }
    std::int32_t errors = 0;
};

std::int32_t keyColouredPixels(const graphics::Painter& page) {
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < page.height(); ++y)
        for (std::int32_t x = 0; x < page.width(); ++x)
            if ((graphics::testing::nativeAt(page, x, y) | 0xFF000000u) == graphics::GLSceneHost::kKeyColour)
                ++n;
    return n;
}

class DemoTownFramesGL : public testing::DefaultMapSkinLook {
protected:
    DemoTownFramesGL()
        : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, DemoTownFrame::kWidth, DemoTownFrame::kHeight) {}
};

// The street view drawn once without GL and once with it: the GL frame
// covers part of the page with the buildings' walls in more than one shade
// of the light, and neither the key colour nor anything purple is left.
TEST_F(DemoTownFramesGL, TheTownsBuildingsStandInTheTiltedStreetView) {
    CountingHost host;
    DemoTownFrame town{os::RefPtr<Skin>(skin_->skin()), 1, false, true, kGoldenSize};
    const MapViewport view = town.view(DemoTownFrame::kStreetLevel, kTownTilt);
    town.frame(view);
    const std::vector<std::uint32_t> flat = graphics::testing::pixelsOf(town.page());
    ASSERT_TRUE(town.useGL()) << kTownMissingMesa;
    town.frame(view);
    graphics::testing::saveForLooking(town.page(), "demo_town_buildings_gl");
    EXPECT_EQ(host.errors, 0);
    EXPECT_GT(RenderCounters::at(RenderCounters::k3DRenderingTrianglesCount), 0u);
    EXPECT_EQ(keyColouredPixels(town.page()), 0);

    // What GL changed: a good part of the page, in several colours.
    std::map<std::uint32_t, std::int32_t> changed;
    std::int32_t changedPixels = 0;
    for (std::int32_t y = 0; y < kGoldenSize.y; ++y)
        for (std::int32_t x = 0; x < kGoldenSize.x; ++x) {
            const std::uint32_t drawn = graphics::testing::nativeAt(town.page(), x, y);
            if (drawn == flat.at(static_cast<std::size_t>(y) * kGoldenSize.x + x)) continue;
            ++changedPixels;
            ++changed[drawn | 0xFF000000u];
        }
    EXPECT_GT(changedPixels, kGoldenSize.x * kGoldenSize.y / 50);
    std::int32_t shades = 0;
    for (const auto& [colour, n] : changed)
        if (n >= 50) ++shades;
    EXPECT_GE(shades, 3);

    EXPECT_EQ(graphics::testing::compareWithGoldenWithin(town.page(), __FILE__, "demo_town_buildings_gl",
                                                         kTownChannelTolerance, kTownMismatchBudget),
              "");
}

}  // namespace
}  // namespace render
