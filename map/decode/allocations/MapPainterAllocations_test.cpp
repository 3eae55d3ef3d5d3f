// A frame drawn again over the same view allocates nothing: the nodes stay
// cached in the data's tree, lines and areas are drawn from the object
// cache's rows, and the painter's own room was made by the first frame.
// This test program counts every allocation of the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "base/testing/CountedAllocations.h"
#include "map/decode/MapPainter.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/DrawingData.h"
#include "map/testing/PlainRenderContext.h"

namespace map {
namespace {

// A frame over the whole sample that draws each pass in turn.
class PassFrame final : public testing::PlainRenderContext {
public:
    PassFrame() {
        view.visible = os::Rect(0, 0, testing::DrawingData::kBox[3], testing::DrawingData::kBox[4]);
    }
    std::int32_t stage() const override { return pass; }
    bool isDrawing() const override { return true; }
    os::Rect clipRect() const override { return view.visible; }
    void prepareDrawParams(MapDrawParams& params) override {
        params.level = 12;
        params.frustum = &region;
    }

    std::int32_t pass = 2;
    RectRegion region{os::Rect(0, 0, testing::DrawingData::kBox[3], testing::DrawingData::kBox[4])};
};

TEST(MapPainterAllocationsTest, ASecondFrameOfTheSameViewAllocatesNothing) {
    os::testing::CountingHeapScope heap;
    std::uint64_t counted = 0;
    std::uint32_t rows = 0;
    {
        std::unique_ptr<TinsDataBlock> data = testing::openDrawingData(testing::sampleDrawing().tins);
        MapPainter painter;
        PassFrame frame;
        const auto drawFrame = [&] {
            for (std::int32_t pass : {2, 1, 0}) {
                frame.pass = pass;
                painter.drawInContext(frame, *data);
            }
        };
        drawFrame();
        rows = painter.cache().rowCount();
        os::testing::CountingScope scope;
        drawFrame();
        counted = scope.count();
        EXPECT_EQ(painter.cache().rowCount(), rows);
    }
    // The first frame cached the lines and areas it decoded.
    EXPECT_GT(rows, 0u);
    EXPECT_EQ(counted, 0u);
}

}  // namespace
}  // namespace map
