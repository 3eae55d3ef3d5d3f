// A frame in steady state allocates nothing: every buffer the context and
// the polyline pool fill keeps its capacity from one frame to the next.
// This test program counts every allocation of the process.
#include <gtest/gtest.h>

#include <cstdint>

#include "mapwriter/GroupSectionWriter.h"

#include "base/testing/CountedAllocations.h"
#include "graphics/raster/core/Painter.h"
#include "map/formats/MapRenderContextSeam.h"
#include "render/context/LabelLayout.h"
#include "render/context/MapDrawState.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/labels/TiledLabelLayout.h"
#include "render/testing/ShapeMaps.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"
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

// A frame of the view over the decoded object cache's rows — tree leaves and
// group objects, each map's passes finished and its areas filled — asks
// nothing of the heap once a first frame has filled the rows and the
// context's buffers.
TEST(MapRenderContextAllocations, AFrameOverCachedRowsAllocatesNothing) {
    os::testing::CountingHeapScope heap;
    testing::SkinDataBuilder data;
    data.colour(Skin::kColorBackground, 0xFFE6F0F5u);
    data.add(testing::areaRecord(20, 20, 30, 0xFF50AF4Cu));
    data.add(testing::areaRecord(60, 60, 30, 0xFFF39621u));
    data.add(testing::areaRecord(40, 40, 30, 0xFF4A5E79u));
    testing::SkinnedFrame f(data);
    MapViewport view = testing::SkinnedFrame::halfView();
    view.setCenter(nullptr, os::Point{1 << 14, 1 << 13});
    f.open(nullptr, view);
    const auto at = [&](std::int32_t x, std::int32_t y) {
        const os::Point m = f.mapPoint(x, y);
        return testing::Vertex{m.x, m.y, 0};
    };
    const auto point = [&](std::int32_t x, std::int32_t y) {
        const os::Point m = f.mapPoint(x, y);
        return map::writer::GeometryPoint{m.x, m.y, 0};
    };
    testing::TreeMap tree;
    tree.area(testing::fanArea(20, {at(15, 15), at(95, 8), at(112, 58), at(62, 98), at(8, 72)}));
    tree.area(testing::stripQuad(60, {at(124, 18), at(228, 26), at(220, 84), at(130, 76)}));
    tree.plain({at(140, 100), at(232, 100), at(186, 130)});
    tree.open();
    map::writer::GroupCell cell;
    map::writer::GroupObject blob =
        testing::groupArea(60, {point(25, 25), point(95, 25), point(95, 105), point(25, 105)});
    blob.parts[0].refinements = {testing::refinement(1, {point(108, 65)}),
                                 testing::refinement(0, {point(60, 8)})};
    cell.objects = {blob, testing::thickSegment(40, point(20, 120), point(220, 120), 200),
                    testing::groupArea(20, {point(130, 80), point(228, 90), point(150, 128)})};
    testing::GroupMap group({cell}, true);
    ASSERT_TRUE(group.loaded());

    const auto frame = [&] {
        f.open(nullptr, view);
        f.ctx.setStage(2);
        tree.draw(f.ctx);
        group.draw(f.ctx);
        f.ctx.finishMapPasses();
        f.close();
    };
    f.close();
    frame();
    ASSERT_EQ(tree.rows(), 3u);
    ASSERT_EQ(group.rows(), 3u);
    const std::uint32_t drawn = f.pixel(60, 60);
    std::uint64_t counted = 0;
    {
        CountingScope scope;
        frame();
        frame();
        counted = scope.count();
    }
    EXPECT_EQ(counted, 0u);
    EXPECT_EQ(f.pixel(60, 60), drawn);
    EXPECT_NE(drawn, 0xFFE6F0F5u) << "the frames drew";
}

// A frame whose label tiles are all cached places and draws its labels
// without asking the heap: tiles, icon list, collision sets and placed
// rectangles keep their storage from one frame to the next.
TEST(MapRenderContextAllocations, ALabelFrameOverCachedTilesAllocatesNothing) {
    os::testing::CountingHeapScope heap;
    testing::SkinDataBuilder data;
    data.colour(Skin::kColorBackground, 0xFFE6F0F5u);
    graphics::PointStyle cafe = testing::pointRecord(0x2F01, 0x2F01, 30, 1);
    cafe.c1 = 0xFF202020u;
    cafe.c2 = 0xFFFFFFFFu;
    data.add(cafe);
    testing::SkinnedFrame f(data);
    const MapViewport view = testing::SkinnedFrame::halfView();
    LabelLayout* labels = f.ctx.labelLayout();
    ASSERT_NE(labels, nullptr);
    std::int32_t passes = 0;
    const auto frame = [&] {
        f.open(nullptr, view);
        f.ctx.beginLabelFrame();
        while (f.ctx.hasMissingTiles() && f.ctx.prepareLabelPass(false, false) != 0 && passes < 16) {
            ++passes;
            labels->beginCollect();
            for (std::int32_t i = 0; i < 4; ++i) {
                map::PointLabelRequest poi;
                poi.typeCode = 0x2F01;
                poi.labelText = u"Cafe";
                poi.showText = 1;
                poi.point = f.mapPoint(40 + 50 * i, 60);
                f.ctx.drawPointLabel(poi);
            }
            labels->endCollect(false);
        }
        f.ctx.updateLabelVisibility();
        f.ctx.drawLabels();
        f.close();
    };
    frame();
    ASSERT_GT(passes, 0);
    const std::int32_t firstPasses = passes;
    std::uint64_t counted = 0;
    {
        CountingScope scope;
        frame();
        frame();
        counted = scope.count();
    }
    EXPECT_EQ(passes, firstPasses) << "the tiles stayed cached";
    EXPECT_EQ(counted, 0u);
    // The frames placed the labels: each has its place in the draw order.
    auto* tiled = static_cast<TiledLabelLayout*>(labels);
    LabelTile* tile = tiled->tileAt(f.mapPoint(40, 60));
    ASSERT_NE(tile, nullptr);
    ASSERT_FALSE(tile->labels().isEmpty());
    for (const MapLabel* label : tile->labels()) EXPECT_GE(label->drawIndex, 0);
}

// The frame keeps a copy of each line it is asked to among its point lines;
// the copies of a frame become the storage of the next one's.
TEST(MapRenderContextAllocations, PointLinesKeptEveryFrameAllocateNothingAfterTheFirst) {
    os::testing::CountingHeapScope heap;
    {
        testing::FixedUnits units;
        graphics::Bitmap page(480, 272);
        const FrameScreen screen{480, 272, 0};
        MapRenderContext ctx(screen, nullptr, &units, nullptr, false);
        const MapViewport view = testing::calibratedView();
        const auto frame = [&] {
            ctx.begin(&page, screenRectOf(screen), view, nullptr, screen, nullptr, true, true);
            ctx.beginDraw();
            PolylineRecordPool& pool = PolylineRecordPool::instance();
            for (std::uint32_t n : {2u, 40u, 7u}) {
                const std::int32_t record = pool.allocate();
                const std::int32_t first = PointBuffer::append(n);
                pool.record(record).points3d = first;
                pool.record(record).count = static_cast<std::int32_t>(n);
                ctx.keepPolylinePoints(record);
            }
            ctx.endFrame();
        };
        frame();
        frame();
        std::uint64_t counted = 0;
        {
            CountingScope scope;
            frame();
            frame();
            counted = scope.count();
        }
        EXPECT_EQ(counted, 0u);
        frame();
        ASSERT_EQ(ctx.pointLists().count(), 3u);
        EXPECT_EQ(ctx.pointLists()[1]->size(), 40u);
    }
}

}  // namespace

}  // namespace render
