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

TEST(MapRenderContextDecoding, HiddenObjectsBySortedAddress) {
    DecodingFrame f;
    EXPECT_FALSE(f.ctx.isObjectHidden(0));
    for (const std::uint32_t address : {0x08000040u, 0x40u, 0xF8001000u, 0x40u, 0x1000u})
        EXPECT_TRUE(f.ctx.hideObject(address));
    for (const std::uint32_t address : {0x40u, 0x1000u, 0x08000040u, 0xF8001000u})
        EXPECT_TRUE(f.ctx.isObjectHidden(address)) << address;
    for (const std::uint32_t address : {0u, 0x41u, 0x10000040u, 0xF8000FFFu, 0xFFFFFFFFu})
        EXPECT_FALSE(f.ctx.isObjectHidden(address)) << address;
    f.ctx.showAllObjects();
    EXPECT_FALSE(f.ctx.isObjectHidden(0x40u));
}

}  // namespace

}  // namespace render
