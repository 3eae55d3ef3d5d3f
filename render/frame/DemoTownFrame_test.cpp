// The demo town as the map screen draws it at 800 x 480: the town's maps
// opened as the program opens them and whole frames drawn by the frame
// driver in the default skin, top-down and tilted by 25 degrees, the whole
// town and a few of its streets.  The pictures go to look/ (they hold text:
// no golden); the frames must draw the maps without an error and cover the
// page with more than the land.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "render/context/RenderCounters.h"
#include "render/draw/Skin.h"
#include "render/frame/FrameSeams.h"
#include "render/testing/DefaultSkinLook.h"
#include "render/testing/DemoTownFrame.h"
#include "render/testing/ViewFixtures.h"

namespace render {
namespace {

using testing::DemoTownFrame;

// The plain host, noting every message drawn on the map.
class NotingHost final : public MapScreenHost {
public:
    NotingHost() { MapScreenHost::install(this); }
    ~NotingHost() override { MapScreenHost::install(nullptr); }
    void drawError(MapRenderContext& ctx, const os::String& message) override {
        errors.push_back(std::u16string(message.c_str(), message.length()));
        MapScreenHost::drawError(ctx, message);
    }
    std::vector<std::u16string> errors;
};

// The pixels in another colour than the page's commonest one (the land).
std::int32_t pixelsOffTheLand(const graphics::Painter& page) {
    std::map<std::uint32_t, std::int32_t> counts;
    for (std::int32_t y = 0; y < DemoTownFrame::kHeight; ++y)
        for (std::int32_t x = 0; x < DemoTownFrame::kWidth; ++x)
            ++counts[graphics::testing::nativeAt(page, x, y) | 0xFF000000u];
    std::int32_t land = 0;
    for (const auto& [colour, n] : counts) land = std::max(land, n);
    return DemoTownFrame::kWidth * DemoTownFrame::kHeight - land;
}

class DemoTownFrames : public testing::DefaultSkinLook {
protected:
    DemoTownFrames() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, DemoTownFrame::kWidth, DemoTownFrame::kHeight) {}
};

TEST_F(DemoTownFrames, TheTownTopDownAndTiltedWithItsStreets) {
    testing::RecordedScene scene;
    NotingHost host;
    DemoTownFrame town{os::RefPtr<Skin>(skin_->skin())};
    struct Case {
        float level;
        std::int32_t tilt;
        const char* name;
    };
    for (const Case& c : {Case{DemoTownFrame::kTownLevel, 90, "demo_town_top_down"},
                          Case{DemoTownFrame::kTownLevel, 25, "demo_town_tilted"},
                          Case{DemoTownFrame::kStreetLevel, 90, "demo_town_streets_top_down"},
                          Case{DemoTownFrame::kStreetLevel, 25, "demo_town_streets_tilted"}}) {
        SCOPED_TRACE(c.name);
        const MapViewport view = town.view(c.level, c.tilt);
        EXPECT_NE(view.tiltInUse == 90, c.tilt != 90);
        // The label passes of the first frames decode the tiles; a frame
        // drawn from them all is complete.
        bool complete = false;
        for (int i = 0; i < 8 && !complete; ++i) complete = town.frame(view);
        EXPECT_TRUE(complete);
        graphics::testing::saveForLooking(town.page(), c.name);
        EXPECT_TRUE(host.errors.empty())
            << std::string(host.errors.front().begin(), host.errors.front().end());
        EXPECT_GT(RenderCounters::at(RenderCounters::kPolygonsRendered), 0u);
        // Roads at every level: the drawing map's coarse levels hold them
        // where the routing map draws none.
        EXPECT_GT(RenderCounters::at(RenderCounters::kPolylinesRendered), 0u);
        EXPECT_GT(pixelsOffTheLand(town.page()), DemoTownFrame::kWidth * DemoTownFrame::kHeight / 20);
    }
}

// The streets of the top-down street view: the middle of every road
// segment on the page shows the road, not what lies under it.  Each probe
// is compared with the same frame drawn without the routing map's roads
// (the roads are white over a nearly white land: the picture alone is easily
// misread).
TEST_F(DemoTownFrames, TheTopDownStreetViewShowsItsRoads) {
    NotingHost host;
    // One town at a time: each is the current map while it lives.
    std::vector<std::uint32_t> under;
    {
        DemoTownFrame withoutRoads{os::RefPtr<Skin>(skin_->skin()), 1, false, false};
        withoutRoads.frame(withoutRoads.view(DemoTownFrame::kStreetLevel, 90));
        under = graphics::testing::pixelsOf(withoutRoads.page());
    }
    DemoTownFrame withRoads{os::RefPtr<Skin>(skin_->skin()), 1, false, true};
    const MapViewport view = withRoads.view(DemoTownFrame::kStreetLevel, 90);
    ASSERT_EQ(view.tiltInUse, view.topDownTilt());
    withRoads.frame(view);
    EXPECT_TRUE(host.errors.empty());
    graphics::testing::saveForLooking(withRoads.page(), "demo_town_streets_top_down_no_labels");

    const map::demo::Model& model = withRoads.model();
    constexpr std::int32_t kMargin = 12;
    std::int32_t probes = 0, onRoads = 0;
    std::map<std::uint32_t, std::int32_t> roadColours;
    for (const map::demo::Road& road : model.roads) {
        for (std::size_t i = 0; i + 1 < road.nodes.size(); ++i) {
            const map::demo::Node& a = model.nodes.at(road.nodes[i]);
            const map::demo::Node& b = model.nodes.at(road.nodes[i + 1]);
            os::Point at{0, 0};
            view.mapToScreenInt(static_cast<std::int32_t>((std::int64_t{a.x} + b.x) / 2),
                                static_cast<std::int32_t>((std::int64_t{a.y} + b.y) / 2), at);
            if (at.x < kMargin || at.y < kMargin || at.x >= DemoTownFrame::kWidth - kMargin ||
                at.y >= DemoTownFrame::kHeight - kMargin)
                continue;
            ++probes;
            const std::uint32_t drawn = graphics::testing::nativeAt(withRoads.page(), at.x, at.y);
            if (drawn != under.at(static_cast<std::size_t>(at.y) * DemoTownFrame::kWidth + at.x)) {
                ++onRoads;
                ++roadColours[drawn];
            }
        }
    }
    // Without labels nothing lies over the roads: every probe shows the
    // road's fill, one colour.
    ASSERT_GE(probes, 10);
    EXPECT_EQ(onRoads, probes);
    EXPECT_EQ(roadColours.size(), 1u);
}

}  // namespace
}  // namespace render
