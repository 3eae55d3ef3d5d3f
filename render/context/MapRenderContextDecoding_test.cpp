#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "render/context/MapRenderContext.h"
#include "render/testing/RecordingFrameParts.h"
#include "render/testing/ViewFixtures.h"

namespace render {

namespace {

constexpr FrameScreen kScreen{480, 272, 0};

// The calibrated view's context, its frame begun with or without a draw
// state, as the map decoding sees it.
class DecodingFrame {
public:
    DecodingFrame() : page(480, 272), ctx(kScreen, nullptr, &units, nullptr, false) {}
    ~DecodingFrame() {
        if (ctx.isDrawing()) ctx.endFrame();
    }
    void open(MapDrawState* state) {
        ctx.begin(&page, screenRectOf(kScreen), testing::calibratedView(), nullptr, kScreen, state, false,
                  false);
        ctx.beginDraw();
    }

    testing::FixedUnits units;
    graphics::Bitmap page;
    MapRenderContext ctx;
};

TEST(MapRenderContextDecoding, DrawStateOptionsOnlyWhileTheFrameHasOne) {
    testing::RecordingDrawState state;
    DecodingFrame f;
    const map::MapRenderContext& asMap = f.ctx;
    f.open(nullptr);
    EXPECT_FALSE(asMap.hasDrawState());
    EXPECT_EQ(asMap.drawStateFlags(), 0u);
    f.ctx.endFrame();

    state.flagWord = MapDrawState::kFlatOnly | 0x40;
    f.open(&state);
    EXPECT_TRUE(asMap.hasDrawState());
    EXPECT_EQ(asMap.drawStateFlags(), MapDrawState::kFlatOnly | 0x40);
}

}  // namespace

}  // namespace render
