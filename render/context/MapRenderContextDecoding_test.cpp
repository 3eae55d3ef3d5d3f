/*
 * Drives the render context through the seam the map decoder uses and checks what arrives on the
 * other side: pixels, batches, road records, and calls on a recording draw state or filter. Tests
 * that need no styles use a bare context over a bitmap; the others open a frame with a small skin
 * built here. Fills are batched first, so pixel checks come after a flush, while batch checks come
 * before one. Several tests close and reopen the frame to see which state lasts only as long as
 * the frame.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "map/decode/RoadLines.h"
#include "render/context/MapObjectFilter.h"
#include "render/context/MapRenderContext.h"
#include "render/testing/RecordingFrameParts.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/PolylineStore.h"

namespace render {

namespace {

constexpr FrameScreen kScreen{480, 272, 0};

// The calibrated view's context, its frame begun with or without a draw
// state, as the map decoding sees it.
class DecodingFrame {
public:
    // The page has the size of kScreen, so the frame's screen rectangle covers all of it.
    DecodingFrame() : page(480, 272), ctx(kScreen, nullptr, &units, nullptr, false) {}
    // A test may leave its last frame open; it is ended here, while the page it draws on still
    // exists.
    ~DecodingFrame() {
        if (ctx.isDrawing()) ctx.endFrame();
    }
    void open(MapDrawState* state) {
        ctx.begin(&page, screenRectOf(kScreen), testing::calibratedView(), nullptr, kScreen, state, false,
                  false);
        ctx.beginDraw();
    }

    // The context is handed pointers to units and, in open(), to page. Both are declared before
    // it, so they are built earlier and destroyed later.
    testing::FixedUnits units;
    graphics::Bitmap page;
    MapRenderContext ctx;
};

TEST(MapRenderContextDecoding, DrawStateOptionsOnlyWhileTheFrameHasOne) {
    // Declared before the frame, so the state is still alive when the frame's destructor ends the
    // drawing.
    testing::RecordingDrawState state;
    DecodingFrame f;
    const map::MapRenderContextSeam& asMap = f.ctx;
    f.open(nullptr);
    EXPECT_FALSE(asMap.hasDrawState());
    EXPECT_EQ(asMap.drawStateFlags(), 0u);
    // The first frame has to end before another can be begun with a different draw state.
    f.ctx.endFrame();

    state.flagWord = MapDrawState::kFlatOnly | 0x40;
    f.open(&state);
    EXPECT_TRUE(asMap.hasDrawState());
    EXPECT_EQ(asMap.drawStateFlags(), MapDrawState::kFlatOnly | 0x40);
}

TEST(MapRenderContextDecoding, HiddenObjectsBySortedAddress) {
    DecodingFrame f;
    // A search in a list that never had an entry.
    EXPECT_FALSE(f.ctx.isObjectHidden(0));
    // The order makes the insertion work at each place: 0x40 goes in front, 0xF8001000 to the end,
    // 0x1000 in the middle. The second 0x40 is already there and still reports success.
    for (const std::uint32_t address : {0x08000040u, 0x40u, 0xF8001000u, 0x40u, 0x1000u})
        EXPECT_TRUE(f.ctx.hideObject(address));
    for (const std::uint32_t address : {0x40u, 0x1000u, 0x08000040u, 0xF8001000u})
        EXPECT_TRUE(f.ctx.isObjectHidden(address)) << address;
    // Misses below the first entry, between entries, one short of an entry and past the last one;
    // for the last the search ends at the end of the list.
    for (const std::uint32_t address : {0u, 0x41u, 0x10000040u, 0xF8000FFFu, 0xFFFFFFFFu})
        EXPECT_FALSE(f.ctx.isObjectHidden(address)) << address;
    f.ctx.showAllObjects();
    EXPECT_FALSE(f.ctx.isObjectHidden(0x40u));
}

constexpr std::uint16_t kPark = 20;
constexpr std::uint16_t kWater = 60;
constexpr std::uint16_t kRoad = 4;
constexpr std::uint32_t kParkColour = 0xFF50AF4Cu;
constexpr std::uint32_t kWaterColour = 0xFFF39621u;
constexpr std::uint32_t kBackground = 0xFFE6F0F5u;

// The fills have different colours, so a pixel tells which call painted it. The road line is 5
// wide, the value lineStyleWidth has to return, and kRoad + 1 has no record at all.
testing::SkinDataBuilder areaSkin() {
    testing::SkinDataBuilder data;
    data.colour(Skin::kColorBackground, kBackground);
    data.add(testing::areaRecord(75, 75, 30, kBackground));
    data.add(testing::areaRecord(kPark, kPark, 30, kParkColour));
    data.add(testing::areaRecord(kWater, kWater, 30, kWaterColour));
    data.add(testing::lineRecord(kRoad, kRoad, 30, 0xFF202020u, 5));
    return data;
}

TEST(MapRenderContextDecoding, MeshesFillTheirTrianglesOrTheirRings) {
    testing::SkinDataBuilder data = areaSkin();
    testing::SkinnedFrame f(data);
    f.open();
    map::MapRenderContextSeam& asMap = f.ctx;

    // A square as two triangles; a third triangle names a vertex past the
    // points and is left out, so the point it would reach stays clear.
    std::vector<os::Point> square = f.box(10, 10, 60, 60);
    square.push_back(f.mapPoint(200, 120));
    // The count passed below is 5, so index 9 is out of range and only the first two triangles
    // remain. The fifth point, index 4, is named by none of them.
    const std::uint16_t triangles[] = {0, 1, 2, 0, 2, 3, 0, 1, 9};
    asMap.fillMesh(kPark, square.data(), 5, triangles, 9, nullptr);
    // Without indices the parts are rings; a part that runs past the points
    // ends the list.
    const std::vector<os::Point> ring = f.box(100, 10, 150, 60);
    const std::uint16_t parts[] = {4, 0};
    asMap.fillMesh(kWater, ring.data(), 4, nullptr, 0, parts);
    const std::vector<os::Point> cut = f.box(100, 70, 150, 120);
    // The first 4 uses up all four points; the second finds none left and ends the list, so the
    // box is still filled once.
    const std::uint16_t longParts[] = {4, 4, 0};
    asMap.fillMesh(kPark, cut.data(), 4, nullptr, 0, longParts);
    // Too few points, and neither triangles nor parts: nothing.
    asMap.fillMesh(kWater, square.data(), 2, triangles, 3, parts);
    asMap.fillMesh(kWater, square.data(), 4, nullptr, 0, nullptr);
    // Until the flush the meshes are only entries in the batches, and the pixel checks below would
    // find background.
    f.ctx.flushPolygonBatches();
    graphics::testing::saveForLooking(f.painter, "mesh_fills");

    EXPECT_EQ(f.pixel(35, 35), kParkColour);
    EXPECT_EQ(f.pixel(12, 58), kParkColour) << "both triangles";
    EXPECT_EQ(f.pixel(125, 35), kWaterColour);
    EXPECT_EQ(f.pixel(125, 95), kParkColour);
    // Neither point may be painted: (180, 100) lies towards the unused fifth point, (70, 35) in
    // the gap between the first two boxes.
    EXPECT_EQ(f.pixel(180, 100), kBackground);
    EXPECT_EQ(f.pixel(70, 35), kBackground);
}

TEST(MapRenderContextDecoding, MeshesAreBatchedUnderTheStyleVariant) {
    testing::RecordingDrawState state;
    testing::SkinDataBuilder data = areaSkin();
    testing::SkinnedFrame f(data);
    f.open();
    map::MapRenderContextSeam& asMap = f.ctx;
    const std::vector<os::Point> a = f.box(10, 10, 60, 60);
    const std::uint16_t parts[] = {4, 0};
    EXPECT_EQ(asMap.styleVariant(), 0);
    // With no variant and no draw state the key stays 0, so this mesh goes to batch 0.
    asMap.fillMesh(kPark, a.data(), 4, nullptr, 0, parts);
    // A kind-2 key (a kind-3 one would be batched by its code alone).
    asMap.setStyleVariant(0x0106);
    EXPECT_EQ(asMap.styleVariant(), 0x0106);
    asMap.fillMesh(kWater, a.data(), 4, nullptr, 0, parts);
    asMap.fillMesh(kPark, a.data(), 4, nullptr, 0, parts);

    const PolygonBatchTree& batches = f.ctx.polygonBatches();
    // Three meshes make two batches, because the key alone selects the batch; the area type is
    // kept with each item.
    ASSERT_EQ(batches.count(), 2u);
    const PolygonBatchTree::Node* plain = batches.find(0);
    const PolygonBatchTree::Node* styled = batches.find(0x0106);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(styled, nullptr);
    ASSERT_EQ(plain->items.size(), 1u);
    EXPECT_EQ(plain->items[0].value, kPark);
    ASSERT_EQ(styled->items.size(), 2u);
    // Items stay in the order of the calls, water before park.
    EXPECT_EQ(styled->items[0].value, kWater);
    EXPECT_EQ(styled->items[1].value, kPark);

    // Without a variant the draw state's key holds.
    f.close();
    state.key = 0x0212;
    f.open(&state);
    // A variant of any kind but 0 would win over the state's key, so it is cleared before the
    // fill.
    asMap.setStyleVariant(0);
    asMap.fillMesh(kPark, a.data(), 4, nullptr, 0, parts);
    EXPECT_NE(f.ctx.polygonBatches().find(0x0212), nullptr);
    // A single batch also shows that the two of the previous frame are gone.
    EXPECT_EQ(f.ctx.polygonBatches().count(), 1u);
}

TEST(MapRenderContextDecoding, LinesAndTheViewsScale) {
    testing::SkinDataBuilder data = areaSkin();
    testing::SkinnedFrame f(data);
    f.open();
    const map::MapRenderContextSeam& asMap = f.ctx;
    EXPECT_EQ(asMap.lineStyleWidth(kRoad, 0), 5);
    // Type 5 has no record in the skin, and the missing band gives width 0.
    EXPECT_EQ(asMap.lineStyleWidth(kRoad + 1, 0), 0) << "no style";
    // Pixels to map units keep their sign.
    const std::int32_t ten = asMap.pixelsToMap(10);
    EXPECT_GT(ten, 0);
    EXPECT_EQ(asMap.pixelsToMap(-10), -ten);
    EXPECT_EQ(asMap.pixelsToMap(0), 0);
    // As far as ten pixels down the screen reach.
    EXPECT_NEAR(ten, std::abs(f.mapPoint(0, 10).y - f.mapPoint(0, 0).y), 2);
    // Outside the globe the local plane is the map's own.
    const os::Point p = f.mapPoint(30, 40);
    EXPECT_EQ(asMap.toLocalPlane(p), p);
    EXPECT_EQ(asMap.fromLocalPlane(p), p);
    {
        // On the globe it is the flat offset from the view's centre, and
        // back (x through the cosine of the latitude, within its rounding).
        testing::ProjectionScope globe(ProjectionMode::kGlobe);
        const MapViewport& view = f.ctx.view();
        const os::Point local = asMap.toLocalPlane(p);
        EXPECT_EQ(local, view.flatOffset(p));
        EXPECT_EQ(asMap.toLocalPlane(view.center), (os::Point{0, 0}));
        EXPECT_EQ(asMap.fromLocalPlane(os::Point{0, 0}), view.center);
        const os::Point back = asMap.fromLocalPlane(local);
        // Only x is scaled by the cosine and back in whole numbers, which may cost a unit or two.
        // On the way back y is just added to the centre, so it must match exactly.
        EXPECT_NEAR(back.x, p.x, 2);
        EXPECT_EQ(back.y, p.y);
    }
    // Visible and large enough, or larger than the clip rectangle.
    const os::Rect clip = f.ctx.frameClipRect();
    // The clip rectangle passes even with a huge size asked for, through the second of the two
    // conditions.
    EXPECT_TRUE(asMap.isRectVisibleWithMargin(clip, 1 << 20));
    // Its sides are ten pixels long in map units, enough for the limit of 4 but not for 400.
    os::Rect small(clip.x0 + 10, clip.y0 + 10, clip.x0 + 10 + ten, clip.y0 + 10 + ten);
    EXPECT_TRUE(asMap.isRectVisibleWithMargin(small, 4));
    EXPECT_FALSE(asMap.isRectVisibleWithMargin(small, 400));
    // Starts ten pixels' worth beyond the clip's right edge, so it fails on visibility even with a
    // limit of 0.
    os::Rect away(clip.x1 + ten, clip.y0, clip.x1 + 2 * ten, clip.y1);
    EXPECT_FALSE(asMap.isRectVisibleWithMargin(away, 0));
}

TEST(MapRenderContextDecoding, RoadPointRunsLastTheFrame) {
    testing::SkinDataBuilder data = areaSkin();
    testing::SkinnedFrame f(data);
    f.open();
    map::MapRenderContextSeam& asMap = f.ctx;
    const std::int32_t a = asMap.allocateRoadPoints(8);
    const std::int32_t b = asMap.allocateRoadPoints(8);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    os::Point* run = asMap.roadPoints(a);
    ASSERT_NE(run, nullptr);
    run[0] = os::Point{1, 2};
    // Giving back five of b's eight points must not move a's run, whose pointer is compared next.
    asMap.shrinkRoadPoints(b, 8, 3);
    EXPECT_EQ(asMap.roadPoints(a), run);
    // A negative index names no run and gives null instead of an address in front of the pool.
    EXPECT_EQ(asMap.roadPoints(-1), nullptr);
    // The next frame starts with an empty pool.
    f.close();
    f.open();
    // Getting the same index as the first run of the last frame shows that the pool starts over.
    EXPECT_EQ(asMap.allocateRoadPoints(8), a);
}

TEST(MapRenderContextDecoding, RoadsAreRegisteredByRowAndSideLinesDeferred) {
    testing::SkinDataBuilder data = areaSkin();
    testing::SkinnedFrame f(data);
    f.open();
    map::MapRenderContextSeam& asMap = f.ctx;
    map::QueuedLine road;
    road.first = asMap.allocateRoadPoints(3);
    road.count = 3;
    road.typeCode = kRoad;
    road.zRow = 2;
    // This one flag is expected in two places of the queued record: as one-way marks in drawFlags
    // and as kept end caps in secondFlags.
    road.flags = map::QueuedLine::kOneWayOrSide;
    ASSERT_GE(road.first, 0);
    // Only the first of the three points is written, so the checks below read no other.
    asMap.roadPoints(road.first)[0] = os::Point{11, 12};
    asMap.queueRoadLine(road);
    asMap.queueSideLine(road, os::Point{1, 2}, os::Point{0, 0});
    // The decoder's run is left as it was: the side lines are offset from it.
    EXPECT_EQ(asMap.roadPoints(road.first)[0], (os::Point{11, 12}));

    RoadFrameState& roads = f.ctx.roadState();
    // Row 2 goes to list 14 - 2.
    ASSERT_EQ(roads.rowLists[12].size(), 1u);
    const PolylineRecord& queued = PolylineRecordPool::instance().record(roads.rowLists[12][0].record);
    EXPECT_EQ(queued.roadType, kRoad);
    EXPECT_EQ(queued.row, 2);
    EXPECT_EQ(queued.count, 3);
    EXPECT_EQ(queued.drawFlags & PolylineRecord::kOneWayMarks, PolylineRecord::kOneWayMarks);
    EXPECT_EQ(queued.secondFlags & PolylineRecord::kKeepEndCaps, PolylineRecord::kKeepEndCaps);
    ASSERT_GE(queued.points2d, 0);
    // points2d is an index into the shared flat point buffer; the 12 there is the y of the
    // decoder's first point.
    EXPECT_EQ(FlatPointBuffer::data()[queued.points2d].y, 12);

    ASSERT_EQ(roads.deferredPolylines.size(), 1u);
    EXPECT_EQ(roads.deferredPolylines[0].start, (os::Point{1, 2}));
    EXPECT_EQ(roads.deferredPolylines[0].end, (os::Point{0, 0}));
    // The side line has a record of its own, separate from that of the road.
    EXPECT_NE(roads.deferredPolylines[0].ref.record, roads.rowLists[12][0].record);

    // A record without a run in the pool is dropped.
    map::QueuedLine loose;
    asMap.queueRoadLine(loose);
    asMap.queueSideLine(loose, os::Point{1, 2}, os::Point{3, 4});
    // Counts over all the row lists, so a loose record would be noticed in whichever row it
    // landed.
    std::uint32_t registered = 0;
    for (const auto& list : roads.rowLists) registered += list.size();
    EXPECT_EQ(registered, 1u);
    EXPECT_EQ(roads.deferredPolylines.size(), 1u);
    // The next frame starts without the lines of this one.
    f.close();
    f.open();
    // The road state is asked for again after the frame was reopened, and both kinds of list must
    // be empty.
    EXPECT_EQ(f.ctx.roadState().deferredPolylines.size(), 0u);
    EXPECT_EQ(f.ctx.roadState().rowLists[12].size(), 0u);
}

// Keeps what the object filter is asked and told.
class RecordingFilter final : public MapObjectFilter {
public:
    bool hasObject(std::uint32_t object) const override { return object == 7; }
    bool hasKey(std::uint32_t key) const override { return key == 9; }
    void addObject(std::uint32_t object) override { added.push_back(object); }
    void addMap(std::int32_t) override {}
    void selectMap(std::int32_t) override {}
    std::vector<std::uint32_t> added;
};

TEST(MapRenderContextDecoding, TreeWalkQuestionsForwardOrAnswerNothing) {
    testing::RecordingDrawState state;
    testing::SkinDataBuilder data = areaSkin();
    testing::SkinnedFrame f(data);
    f.open();
    map::MapRenderContextSeam& asMap = f.ctx;
    // Without a filter or a draw state.
    EXPECT_FALSE(asMap.objectFilterHolds(7));
    EXPECT_FALSE(asMap.objectFilterHoldsKey(9));
    asMap.objectFilterRecord(7);
    // A recognisable value, to show that a refused drawOrderKey leaves its argument untouched.
    std::uint16_t key = 0xAAAA;
    EXPECT_FALSE(asMap.drawOrderKey(key));
    EXPECT_EQ(key, 0xAAAA);
    // Without a draw state there is nowhere to put the key; the call must simply do nothing.
    asMap.setDrawOrderKey(5);
    EXPECT_EQ(asMap.governorLevel(), RenderQualityGovernor::kFullDetail);
    EXPECT_FALSE(asMap.labelPassPointsOnly());
    // A label pass for missing tiles collects every kind of label; the pass
    // that re-collects dirty tiles refreshes their points alone.
    {
        LabelModeScope scope(f.ctx, false);
        EXPECT_TRUE(asMap.labelMode());
        EXPECT_FALSE(asMap.labelPassPointsOnly());
    }
    {
        LabelModeScope scope(f.ctx, true);
        EXPECT_TRUE(asMap.labelPassPointsOnly());
    }
    // Label mode ends with the scope that switched it on.
    EXPECT_FALSE(asMap.labelMode());
    EXPECT_EQ(asMap.xScale(), f.ctx.perspective().xScale);
    EXPECT_EQ(asMap.cameraPosition(), f.ctx.perspective().eye);
    EXPECT_EQ(asMap.globeShift(), 0);
    f.close();

    RecordingFilter filter;
    // The filter is set between frames, and the frame opened next has to see it.
    f.ctx.setObjectFilter(&filter);
    state.key = 0x1234;
    f.open(&state);
    EXPECT_TRUE(asMap.objectFilterHolds(7));
    EXPECT_FALSE(asMap.objectFilterHolds(8));
    EXPECT_TRUE(asMap.objectFilterHoldsKey(9));
    asMap.objectFilterRecord(11);
    // Only 11 is there: the 7 recorded earlier, when no filter was set, was dropped and not kept
    // for later.
    EXPECT_EQ(filter.added, (std::vector<std::uint32_t>{11}));
    ASSERT_TRUE(asMap.drawOrderKey(key));
    EXPECT_EQ(key, 0x1234);
    asMap.setDrawOrderKey(0x0042);
    // Setting the key writes through to the draw state, replacing 0x1234.
    EXPECT_EQ(state.key, 0x0042u);
    f.close();
    // The filter is a local declared after the frame and is destroyed before it, so the context
    // must let go of the pointer first.
    f.ctx.setObjectFilter(nullptr);
}

TEST(MapRenderContextDecoding, RaisedAreasGoToTheBatchesInTheFlatView) {
    testing::SkinDataBuilder data = areaSkin();
    testing::SkinnedFrame f(data);
    f.open();
    map::MapRenderContextSeam& asMap = f.ctx;
    const std::vector<os::Point> block = f.box(20, 20, 70, 70);
    const std::uint16_t rings[] = {4, 0};
    os::Rect bounds;
    bounds.extendPoints(block.data(), 4);
    // One ring of four points, no roof triangles and three floors. In the flat view the area is
    // expected as an ordinary fill, batched under the very key passed in, with nothing among the
    // tilted polygons.
    asMap.addRaisedArea(kWater, 3, block.data(), rings, nullptr, bounds, 0x0022);
    ASSERT_NE(f.ctx.polygonBatches().find(0x0022), nullptr);
    EXPECT_TRUE(f.ctx.tiltedPolygons().isEmpty());
    f.ctx.flushPolygonBatches();
    EXPECT_EQ(f.pixel(45, 45), kWaterColour);
}

}  // namespace

}  // namespace render
