// A frame in steady state allocates nothing: every buffer the context and
// the polyline pool fill keeps its capacity from one frame to the next.
// This test program counts every allocation of the process.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/testing/CountedAllocations.h"
#include "graphics/raster/core/Painter.h"
#include "render/context/MapDrawState.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/testing/ViewFixtures.h"

namespace render {

namespace {

// A draw state that only counts the frames it sees.
class FrameCountingState final : public MapDrawState {
public:
    void clearBatches() override {}
    void beginFrame(MapRenderContext&) override { ++frames; }
    void detachContext() override {}
    std::uint32_t currentKey() const override { return 0; }
    void selectKey(std::uint32_t) override {}
    bool hasActiveScene() const override { return false; }
    void setupScene() override {}
    std::int32_t drawBatches(std::int32_t) override { return 0; }
    void endFrame(std::int32_t) override {}
    std::uint32_t flags() const override { return 0; }
    std::int32_t frames = 0;
};

using os::testing::CountingScope;

TEST(MapRenderContextAllocations, AnEmptyFrameAfterTheFirstAllocatesNothing) {
    os::testing::CountingHeapScope heap;
    {
        testing::FixedUnits units;
        graphics::Bitmap page(480, 272);
        const FrameScreen screen{480, 272, 0};
        FrameCountingState state;
        MapRenderContext ctx(screen, nullptr, &units, nullptr, false);
        const MapViewport view = testing::calibratedView();

        const auto frame = [&] {
            ctx.begin(&page, screenRectOf(screen), view, nullptr, screen, &state, true, true);
            ctx.beginDraw();
            ctx.endFrame();
        };
        frame();
        std::uint64_t counted = 0;
        {
            CountingScope scope;
            frame();
            frame();
            counted = scope.count();
        }
        EXPECT_EQ(counted, 0u);
        EXPECT_EQ(state.frames, 3);

        // The counter sees what a frame would allocate.
        {
            CountingScope scope;
            os::Vector<os::Point> grown;
            grown.resize(10);
            counted = scope.count();
        }
        EXPECT_GT(counted, 0u);
    }
}

}  // namespace

}  // namespace render
