// Whole frames of the demo town, labels and the routing map's roads
// included, drawn again and again in one view, settle into a steady state
// that allocates nothing: the maps' decoded rows, the frame's point and
// polyline pools, meshes and batches, the label tiles, the road walk's
// lists and the row sort's buffer keep what they grew to.  This test
// program counts every allocation of the process.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/system/Clock.h"
#include "base/testing/CountedAllocations.h"
#include "graphics/testing/LookPng.h"
#include "render/context/RenderCounters.h"
#include "render/draw/Skin.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "render/testing/DemoTownFrame.h"
#include "render/testing/ViewFixtures.h"

namespace render {
namespace {

using testing::DemoTownFrame;

class DemoTownFrameAllocations : public testing::DefaultMapSkinLook {
protected:
    DemoTownFrameAllocations()
        : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, DemoTownFrame::kWidth, DemoTownFrame::kHeight) {}
};

TEST_F(DemoTownFrameAllocations, TheThirdFrameOfAViewAllocatesNothing) {
    os::testing::CountingHeapScope heap;
    // The label tiles are laid out within a time budget per frame: with the
    // clock standing still no frame runs out of it, however slowly this runs.
    os::ManualTickSource clock(1000);
    const os::ScopedTickSource stopped(clock);
    testing::RecordedScene scene;
    DemoTownFrame town{os::RefPtr<Skin>(skin_->skin())};
    struct Case {
        float level;
        std::int32_t tilt;
    };
    for (const Case& c : {Case{DemoTownFrame::kTownLevel, 90}, Case{DemoTownFrame::kStreetLevel, 90},
                          Case{DemoTownFrame::kStreetLevel, 25}}) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << " tilt " << c.tilt);
        const MapViewport view = town.view(c.level, c.tilt);
        // The first frame decodes the maps and lays out the label tiles, the
        // second places what the first left over: with it the view is
        // complete.
        town.frame(view);
        EXPECT_TRUE(town.frame(view));
        std::uint64_t counted = 0;
        {
            os::testing::CountingScope scope;
            town.frame(view);
            counted = scope.count();
        }
        EXPECT_EQ(counted, 0u);
    }
}

// The tilted street view in GL mode: the buildings as walls and roofs
// through GL and the GL scene laid over the page add nothing to the steady
// state.  The page goes to look/.
TEST_F(DemoTownFrameAllocations, TheThirdTiltedFrameInGLAllocatesNothing) {
    os::testing::CountingHeapScope heap;
    os::ManualTickSource clock(1000);
    const os::ScopedTickSource stopped(clock);
    DemoTownFrame town{os::RefPtr<Skin>(skin_->skin())};
    ASSERT_TRUE(town.useGL()) << "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";
    const MapViewport view = town.view(DemoTownFrame::kStreetLevel, 25);
    town.frame(view);
    town.frame(view);
    std::uint64_t counted = 0;
    {
        os::testing::CountingScope scope;
        town.frame(view);
        counted = scope.count();
    }
    EXPECT_GT(RenderCounters::at(RenderCounters::k3DRenderingTrianglesCount), 0u);
    EXPECT_EQ(counted, 0u);
    // The street view as the map screen shows it, labels over the buildings.
    graphics::testing::saveForLooking(town.page(), "demo_town_streets_tilted_gl");
}

}  // namespace
}  // namespace render
