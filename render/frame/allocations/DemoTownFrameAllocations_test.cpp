// Whole frames of the demo town, drawn again and again in one view, settle
// into a steady state that allocates nothing: the maps' decoded rows, the
// frame's point and polyline pools, meshes and batches keep what they grew
// to.  The frames leave out the labels and the routing map's roads, whose
// queuing (point label texts, the road walk's edge lists, the row sort's
// buffer) still asks the heap in every frame.  This test program counts
// every allocation of the process.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/testing/CountedAllocations.h"
#include "render/draw/Skin.h"
#include "render/testing/DefaultSkinLook.h"
#include "render/testing/DemoTownFrame.h"
#include "render/testing/ViewFixtures.h"

namespace render {
namespace {

using testing::DemoTownFrame;

class DemoTownFrameAllocations : public testing::DefaultSkinLook {
protected:
    DemoTownFrameAllocations()
        : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, DemoTownFrame::kWidth, DemoTownFrame::kHeight) {}
};

TEST_F(DemoTownFrameAllocations, TheThirdFrameOfAViewAllocatesNothing) {
    os::testing::CountingHeapScope heap;
    testing::RecordedScene scene;
    DemoTownFrame town{os::RefPtr<Skin>(skin_->skin()), 1, false, false};
    struct Case {
        float level;
        std::int32_t tilt;
    };
    for (const Case& c : {Case{DemoTownFrame::kTownLevel, 90}, Case{DemoTownFrame::kStreetLevel, 90},
                          Case{DemoTownFrame::kStreetLevel, 25}}) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << " tilt " << c.tilt);
        const MapViewport view = town.view(c.level, c.tilt);
        // The first frame decodes the maps and the label tiles, the second
        // places what the first left over.
        town.frame(view);
        town.frame(view);
        std::uint64_t counted = 0;
        {
            os::testing::CountingScope scope;
            town.frame(view);
            counted = scope.count();
        }
        EXPECT_EQ(counted, 0u);
    }
}

}  // namespace
}  // namespace render
