/*
 * Exercises a map render context from polygon batches to label entry points, building outlines and
 * per-map parameters, mostly by drawing on a 240 x 136 painter and probing single pixels. Frame
 * owns the skin, painter and context; a test opens it, turns screen rectangles into map points
 * with box, hands those to the context and reads the outcome back through pixel or the context's
 * own containers. LabelFrame puts a recording label layout behind such a frame, so label tests
 * check what was handed over instead of pixels. Render counters, reserved label names and the
 * installed polyline drawer are static state shared between tests, so counters are mostly compared
 * as differences and the other two are reset after use.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/RefObject.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLSceneHost.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/PngWriter.h"
#include "graphics/testing/RecordingGL.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/PackedStyle16.h"
#include "render/context/DrawingSeams.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RenderCounters.h"
#include "render/context/StripBuilder.h"
#include "render/draw/Skin.h"
#include "render/testing/RecordingFrameParts.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/ViewFixtures.h"

namespace render {

using map::PackedStyle16;

namespace {

using testing::areaRecord;
using testing::lineRecord;

// The one size behind the painter, the viewport, the clip rectangle and the loops over pixels.
// kScreen repeats the same two numbers and has to change with it, and the probe coordinates in the
// tests are picked to fit inside it.
constexpr os::Point kHalf{240, 136};
constexpr FrameScreen kScreen{240, 136, 0};

// Area types of the tests' skin and their fills.
constexpr std::uint16_t kPark = 20;
constexpr std::uint16_t kWater = 60;
constexpr std::uint16_t kBuilding = 19;
constexpr std::uint16_t kPlain = 21;
constexpr std::uint16_t kBackgroundType = 75;
// Painter colours: red in the low byte.
constexpr std::uint32_t kParkColour = 0xFF50AF4Cu;
constexpr std::uint32_t kWaterColour = 0xFFF39621u;
constexpr std::uint32_t kWaterOutline = 0xFFA1470Du;
constexpr std::uint32_t kBuildingColour = 0xFF9E9E9Eu;
constexpr std::uint32_t kPlainColour = 0xFF0098FFu;
// Differs from the fills above, so a probe that reads this colour shows that no area was drawn
// there.
constexpr std::uint32_t kBackground = 0xFFE6F0F5u;

// The calibrated view at half size: 240 x 136, anchor mode 2, scale 3.0 in
// metres, centred on 37.6 E 55.75 N, top-down.
MapViewport halfView() {
    // Returned by value, so a test can tilt its own copy before passing it to Frame::open.
    MapViewport view;
    const testing::FixedUnits metric;
    view.setScreenRect(kHalf, 2);
    view.setScale(kHalf, metric, nullptr, 3.0f);
    view.setCenter(nullptr, testing::degrees(37.6, 55.75));
    return view;
}

// Packs code, index and level with the third argument of set fixed at 0. Batching by code ignores
// index and level: keys made from (7, 3, 1) and (7, 9, 4) end up in the same node, stored as (7,
// 0, 2).
std::uint16_t kind3Key(std::uint32_t code, std::uint32_t index, std::uint32_t level) {
    PackedStyle16 key;
    key.set(code, index, 0, level);
    return key.value();
}

// A brush strip of one 8 x 8 frame: dark diagonal stripes on light grey.
std::string stripedBrush() {
    graphics::testing::PngPicture picture;
    picture.width = 8;
    picture.height = 8;
    for (std::uint32_t y = 0; y < 8; ++y) {
        std::vector<std::uint8_t> row;
        for (std::uint32_t x = 0; x < 8; ++x) {
            // The sum is taken modulo the frame size, so stripes run on unbroken when the frame
            // repeats: x 7, y 1 gives 8 & 7 = 0 and is dark, just like x 0, y 0. Two of eight
            // pixels in a row are dark.
            const bool stripe = ((x + y) & 7) < 2;
            const std::uint8_t v = stripe ? 0x60 : 0xC8;
            // The third channel is ten higher, which still fits a byte: 0xC8 is 200, so the
            // largest value is 210.
            row.insert(row.end(), {v, v, static_cast<std::uint8_t>(v + 10), 0xFF});
        }
        picture.rows.push_back(std::move(row));
    }
    const std::vector<std::uint8_t> bytes = graphics::testing::writePng(picture);
    // Built from a pair of iterators, so zero bytes inside the PNG data are kept and do not end
    // the string.
    return std::string(bytes.begin(), bytes.end());
}

// One frame of the context on a 240 x 136 surface with a skin built in code.
class Frame {
public:
    Frame() : painter(graphics::Argb32, kHalf.x, kHalf.y) {
        testing::SkinDataBuilder data = skinData();
        build(data);
    }
    // Takes a skin description that the test has extended, usually one from skinData with more
    // records or settings added. The frame is not open yet, so a test can still change the
    // context, for example by giving it a label layout.
    explicit Frame(testing::SkinDataBuilder& data) : painter(graphics::Argb32, kHalf.x, kHalf.y) {
        build(data);
    }
    // Ends the frame only if open() began one. The body of a destructor runs before the members
    // are destroyed, so the painter and skin are still there when endFrame is called.
    ~Frame() {
        if (open_) ctx.endFrame();
    }

    // Static, so that a test can fetch the common records, add its own and only then construct a
    // Frame from the result.
    static testing::SkinDataBuilder skinData() {
        testing::SkinDataBuilder data;
        data.colour(Skin::kColorBackground, kBackground);
        data.add(areaRecord(kBackgroundType, kBackgroundType, 30, kBackground));
        data.add(areaRecord(kPark, kPark, 30, kParkColour));
        graphics::PolygonStyle water = areaRecord(kWater, kWater, 30, kWaterColour);
        // Only the water gets its own outline colours here. Its outline red, 0x0D, is lower than
        // the red of its fill, 0x21, and the tilted-view test counts outline pixels by that
        // difference.
        water.c2 = kWaterOutline;
        water.c3 = kWaterOutline;
        data.add(water);
        data.add(areaRecord(kBuilding, kBuilding, 30, kBuildingColour, 0));
        data.add(areaRecord(kPlain, kPlain, 30, kPlainColour));
        return data;
    }

    // Begins the frame and its drawing, then paints the whole surface in the context's background
    // colour. Probes can therefore tell untouched places from drawn ones. box reads the context's
    // view, so it is called after this.
    void open(const MapViewport& view = halfView()) {
        ctx.begin(&painter, os::Rect(0, 0, kHalf.x, kHalf.y), view, skin, kScreen, nullptr, false, false);
        ctx.beginDraw();
        open_ = true;
        painter.fillRect(os::Rect(0, 0, kHalf.x, kHalf.y), ctx.backgroundColour());
    }

    // The map points under the corners of a screen rectangle, clockwise.
    std::vector<os::Point> box(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const {
        const MapViewport& view = ctx.view();
        std::vector<os::Point> out;
        // The corner order matters to tests that pass only part of the result: the first two
        // points are the top edge, the first three add the lower right corner.
        for (const os::Point& s :
             {os::Point{x0, y0}, os::Point{x1, y0}, os::Point{x1, y1}, os::Point{x0, y1}}) {
            os::Point m;
            view.screenToMap(s.x, s.y, m);
            out.push_back(m);
        }
        return out;
    }

    // Forces the alpha byte to 0xFF, so the result compares equal to the opaque colour constants
    // whatever alpha the surface holds.
    std::uint32_t pixel(std::int32_t x, std::int32_t y) const {
        return graphics::testing::nativeAt(painter, x, y) | 0xFF000000u;
    }

    // Declaration order matters: the context is given the address of units, so units has to come
    // before it. Destruction runs in reverse, so the context goes first, while the units, painter,
    // skin and package it worked with still exist.
    testing::FontPackage package;
    os::RefPtr<Skin> skin;
    graphics::Painter painter;
    testing::FixedUnits units;
    MapRenderContext ctx{kScreen, nullptr, &units, nullptr, false};

private:
    void build(testing::SkinDataBuilder& data) {
        package.brushes(stripedBrush());
        // The brush strip is put into the package before the skin is constructed from it. adopt
        // takes over the reference that comes with the new object, so the pointer member alone
        // keeps the skin alive.
        skin = os::RefPtr<Skin>::adopt(new Skin(package, data.data()));
    }

    bool open_ = false;
};

// The counter keeps growing over the tests of one run, so callers read it before and after a step
// and compare the difference.
std::uint32_t polygonsRendered() { return RenderCounters::at(RenderCounters::kPolygonsRendered); }

// A ring list is a row of point counts ended by 0; the points of the rings lie one after another
// in a separate array. This one describes a single ring of four points.
const std::uint16_t kOneRing[] = {4, 0};

// --- Rings into batch storage --------------------------------------------------------

TEST(AppendRings, OnlyThisCallsRingsDecide) {
    Frame f;
    f.open();
    const std::vector<os::Point> square = f.box(10, 10, 40, 40);
    os::Vector<os::Point> points;
    os::Vector<std::uint16_t> counts;
    ASSERT_TRUE(f.ctx.appendRings(square.data(), kOneRing, points, counts));
    ASSERT_EQ(counts.size(), 2u);
    // The stored count has to describe the points that were appended, so it is checked against the
    // size of the point vector. counts[1] is the terminator that closes this polygon's list.
    EXPECT_EQ(counts[0], points.size());
    EXPECT_EQ(counts[1], 0);

    // A ring whose points fall on one spot projects to fewer than three
    // points: with an earlier polygon in the vectors the call still answers
    // false and appends nothing, not even a terminator.
    const os::Point spot[4] = {square[0], square[0], square[0], square[0]};
    const std::uint32_t pointsBefore = points.size();
    EXPECT_FALSE(f.ctx.appendRings(spot, kOneRing, points, counts));
    EXPECT_EQ(points.size(), pointsBefore);
    EXPECT_EQ(counts.size(), 2u);

    // Of two rings the unusable one is dropped, the other kept.
    std::vector<os::Point> two = square;
    two.insert(two.end(), spot, spot + 4);
    const std::uint16_t twoRings[] = {4, 4, 0};
    // The call adds two entries, the kept ring's count and a terminator, so counts grows from 2 to
    // 4. The dropped ring leaves no count of 0 behind, which a reader would take for the end of
    // the list.
    ASSERT_TRUE(f.ctx.appendRings(two.data(), twoRings, points, counts));
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[2], points.size() - pointsBefore);
    EXPECT_EQ(counts[3], 0);

    // Fewer than three points in all, or no ring, add nothing.
    const std::uint16_t shortRing[] = {2, 0};
    const std::uint16_t noRing[] = {0};
    EXPECT_FALSE(f.ctx.appendRings(square.data(), shortRing, points, counts));
    EXPECT_FALSE(f.ctx.appendRings(square.data(), noRing, points, counts));
    EXPECT_EQ(counts.size(), 4u);
}

// --- Batches ---------------------------------------------------------------------------

TEST(PolygonBatches, SameKeySharesANodeInArrivalOrderAndEmptyPolygonsMakeNoItem) {
    Frame f;
    f.open();
    const std::vector<os::Point> a = f.box(10, 10, 40, 40);
    const std::vector<os::Point> b = f.box(50, 10, 80, 40);
    const std::vector<os::Point> c = f.box(90, 10, 120, 40);
    const os::Point spot[4] = {a[0], a[0], a[0], a[0]};
    const std::uint32_t before = polygonsRendered();

    // Kind-3 keys of one code batch together whatever their index and level.
    EXPECT_TRUE(f.ctx.addPolygonToBatch(kPark, a.data(), kOneRing, PackedStyle16(kind3Key(7, 3, 1))));
    EXPECT_TRUE(f.ctx.addPolygonToBatch(kWater, b.data(), kOneRing, PackedStyle16(kind3Key(5, 0, 0))));
    EXPECT_TRUE(f.ctx.addPolygonToBatch(kPlain, c.data(), kOneRing, PackedStyle16(kind3Key(7, 9, 4))));
    // A refused polygon must not create a node either: code 9 is used nowhere else in this test,
    // and the tree below still has just two nodes.
    EXPECT_FALSE(f.ctx.addPolygonToBatch(kPlain, spot, kOneRing, PackedStyle16(kind3Key(9, 0, 0))));
    EXPECT_EQ(polygonsRendered() - before, 3u);

    const PolygonBatchTree& tree = f.ctx.polygonBatches();
    ASSERT_EQ(tree.count(), 2u);
    const PolygonBatchTree::Node* first = tree.first();
    ASSERT_NE(first, nullptr);
    // The tree is walked in key order, not arrival order: code 5 comes before code 7 although a
    // polygon of code 7 was added first. The stored key has index 0 and level 2 in place of the
    // values passed in.
    EXPECT_EQ(first->key, kind3Key(5, 0, 2));
    const PolygonBatchTree::Node* second = PolygonBatchTree::next(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->key, kind3Key(7, 0, 2));
    ASSERT_EQ(second->items.size(), 2u);
    EXPECT_EQ(second->items[0].value, kPark);
    EXPECT_EQ(second->items[1].value, kPlain);
    // Items refer to the shared storage by offset. The park was added first, so both its offsets
    // are 0 even though its node comes second in the tree.
    EXPECT_EQ(second->items[0].firstPoint, 0);
    EXPECT_EQ(second->items[0].firstCount, 0);
    // The water's ring list follows the park's {4, 0}.
    EXPECT_EQ(first->items[0].firstCount, 2);
    EXPECT_EQ(second->items[1].firstCount, 4);
    // Three accepted polygons leave a ring count and a terminator each, 3 x 2 = 6 entries. The
    // refused one leaves nothing.
    EXPECT_EQ(f.ctx.batchCounts().size(), 6u);

    // The tree, the points and the counts are emptied together, because an item's offsets mean
    // nothing without the storage they point into.
    f.ctx.resetPolygonBatches();
    EXPECT_EQ(f.ctx.polygonBatches().count(), 0u);
    EXPECT_EQ(f.ctx.batchPoints().size(), 0u);
    EXPECT_EQ(f.ctx.batchCounts().size(), 0u);
}

// Items A1, B1, A2, B2 of one key, B1 overlapping A2: the fill pass draws
// A1 and A2 together, then B1 and B2, so B1 lies over A2; drawn in arrival
// order A2 would lie over B1.
TEST(PolygonBatches, EqualFillsOfANodeAreDrawnTogether) {
    Frame f;
    f.open();
    const std::vector<os::Point> a1 = f.box(10, 10, 40, 40);
    const std::vector<os::Point> b1 = f.box(60, 10, 110, 60);
    const std::vector<os::Point> a2 = f.box(90, 40, 140, 90);
    const std::vector<os::Point> b2 = f.box(160, 10, 190, 40);
    const PackedStyle16 key(kind3Key(3, 0, 2));
    // Adds the four squares in the order A1, B1, A2, B2 under one key, so they share a node.
    // Comparing addresses picks the fill: park for the two A squares, plain for the two B squares.
    for (const auto* item : {&a1, &b1, &a2, &b2})
        ASSERT_TRUE(f.ctx.addPolygonToBatch(item == &a1 || item == &a2 ? kPark : kPlain, item->data(),
                                            kOneRing, key));
    // Read after the adds, since an accepted add raises this counter as well. The drawing then
    // raises it once more for each of the four items.
    const std::uint32_t before = polygonsRendered();
    f.ctx.drawPolygonBatches();
    EXPECT_EQ(polygonsRendered() - before, 4u);
    // drawPolygonBatches marks the items as drawn but leaves them in the tree, which is why they
    // can still be inspected here. flushPolygonBatches empties the tree.
    for (const PolygonBatchItem& item : f.ctx.polygonBatches().first()->items) EXPECT_EQ(item.drawn, 1);
    graphics::testing::saveForLooking(f.painter, "batches_fill_order");

    EXPECT_EQ(f.pixel(25, 25), kParkColour);
    // The point lies in both B1, 60 to 110 across and 10 to 60 down, and A2, 90 to 140 across and
    // 40 to 90 down, so its colour shows which fill came last.
    EXPECT_EQ(f.pixel(100, 50), kPlainColour);  // B1 over A2
    EXPECT_EQ(f.pixel(120, 75), kParkColour);
    EXPECT_EQ(f.pixel(175, 25), kPlainColour);
    EXPECT_EQ(f.pixel(50, 100), kBackground);
}

TEST(PolygonBatches, KeysAreDrawnInDrawOrderAndOutlinedInTheTopDownView) {
    Frame f;
    f.open();
    const std::vector<os::Point> high = f.box(20, 20, 100, 100);
    const std::vector<os::Point> low = f.box(60, 60, 140, 120);
    // Arrives first, drawn last: its key sorts after the water's.
    f.ctx.addPolygon(kPark, 0, high.data(), kOneRing, nullptr, os::Rect(), PackedStyle16(kind3Key(9, 0, 0)));
    f.ctx.addPolygon(kWater, 0, low.data(), kOneRing, nullptr, os::Rect(), PackedStyle16(kind3Key(2, 0, 0)));
    f.ctx.flushPolygonBatches();
    graphics::testing::saveForLooking(f.painter, "batches_key_order");
    // The point (80, 80) is inside both squares. The park wins because code 9 is drawn after code
    // 2, although the water was added later; (120, 110) is inside the water alone.
    EXPECT_EQ(f.pixel(80, 80), kParkColour);
    EXPECT_EQ(f.pixel(120, 110), kWaterColour);
    // The water's outline lies under the fills: it shows only where no fill
    // covers it, on the water's outer half-pixel.
    EXPECT_EQ(f.ctx.polygonBatches().count(), 0u);

    // While moving at the lowest quality level no outline is drawn.
    Frame moving;
    moving.open();
    moving.ctx.setInteractive(true);
    // Repeated updates of 1000 push the quality level down step by step. The assertion that
    // follows stops the test if eight of them no longer reach level 0, since the picture
    // comparison would then mean nothing.
    for (int i = 0; i < 8; ++i) moving.ctx.quality().update(1000);
    ASSERT_EQ(moving.ctx.quality().level(), 0);
    // These map points are used for both frames. That works because both were opened with the same
    // default view, so the water covers the same pixels in each.
    const std::vector<os::Point> water = moving.box(60, 60, 140, 120);
    moving.ctx.addPolygon(kWater, 0, water.data(), kOneRing, nullptr, os::Rect(),
                          PackedStyle16(kind3Key(2, 0, 0)));
    Frame still;
    still.open();
    still.ctx.addPolygon(kWater, 0, water.data(), kOneRing, nullptr, os::Rect(),
                         PackedStyle16(kind3Key(2, 0, 0)));
    moving.ctx.flushPolygonBatches();
    still.ctx.flushPolygonBatches();
    std::uint32_t outlined = 0;
    for (std::int32_t y = 0; y < kHalf.y; ++y)
        for (std::int32_t x = 0; x < kHalf.x; ++x) {
            // The two frames differ only in movement and quality level, so a pixel that differs
            // comes from the outline. The rectangle is 80 x 60 with a perimeter of 280 pixels, and
            // asking for more than 100 leaves room for how edges are rounded and blended.
            if (still.pixel(x, y) != moving.pixel(x, y)) ++outlined;
        }
    EXPECT_GT(outlined, 100u);
}

TEST(PolygonBatches, HolesStayOpenAndTheStorageIsGivenBack) {
    Frame f;
    f.open();
    std::vector<os::Point> rings = f.box(20, 20, 120, 120);
    const std::vector<os::Point> hole = f.box(50, 50, 90, 90);
    rings.insert(rings.end(), hole.begin(), hole.end());
    const std::uint16_t twoRings[] = {4, 4, 0};
    const std::uint32_t before = polygonsRendered();
    // Takes no batch key and draws at once. It still counts as one polygon, whatever the number of
    // rings, and the batch vectors are back at size 0 afterwards.
    f.ctx.fillRingsNow(kPark, rings.data(), twoRings);
    EXPECT_EQ(polygonsRendered() - before, 1u);
    EXPECT_EQ(f.ctx.batchPoints().size(), 0u);
    EXPECT_EQ(f.ctx.batchCounts().size(), 0u);
    EXPECT_EQ(f.pixel(30, 30), kParkColour);
    // (70, 70) lies in the inner ring, 50 to 90 both ways, so the background has to show through
    // there.
    EXPECT_EQ(f.pixel(70, 70), kBackground);

    // Nothing usable: nothing drawn or counted.
    const os::Point spot[4] = {rings[0], rings[0], rings[0], rings[0]};
    f.ctx.fillRingsNow(kPark, spot, kOneRing);
    EXPECT_EQ(polygonsRendered() - before, 1u);
}

// In a tilted view areas with floors wait for the 3D pass and are then
// filled flat once each, with all their rings: a hole stays a hole.
TEST(PolygonBatches, TiltedAreasAreFilledOnceWithTheirWholeRingList) {
    testing::RecordedScene scene;
    Frame f;
    MapViewport view = halfView();
    // The tilt is set on the copy before the frame is opened with it. A tiltInUse of 90 is the
    // flat view, so the assertion below makes sure that the tilted path is really the one under
    // test.
    view.setTilt(kHalf, 25);
    ASSERT_NE(view.tiltInUse, 90);
    f.open(view);
    std::vector<os::Point> rings = f.box(40, 90, 200, 130);
    const std::vector<os::Point> hole = f.box(100, 100, 140, 120);
    rings.insert(rings.end(), hole.begin(), hole.end());
    const std::uint16_t twoRings[] = {4, 4, 0};
    os::Rect bounds;
    // Only the four points of the outer ring are needed, since the hole lies inside it and cannot
    // widen the bounds.
    bounds.extendPoints(rings.data(), 4);
    f.ctx.addPolygon(kPark, 3, rings.data(), twoRings, nullptr, bounds, PackedStyle16(kind3Key(2, 0, 0)));
    ASSERT_EQ(f.ctx.tiltedPolygons().size(), 1u);
    EXPECT_EQ(f.ctx.polygonBatches().count(), 0u);
    EXPECT_EQ(f.ctx.tiltedPolygons()[0].floors, 3);
    // The sum is formed in 64 bits because two map coordinates can add up to more than 32 bits
    // hold: 1,500,000,000 twice is 3,000,000,000, above the limit of 2,147,483,647. The halved
    // value fits again.
    const os::Point middle{static_cast<std::int32_t>((std::int64_t{bounds.x0} + bounds.x1) / 2),
                           static_cast<std::int32_t>((std::int64_t{bounds.y0} + bounds.y1) / 2)};
    // The key that orders tilted polygons by depth is taken at the middle of the bounds passed in,
    // not at one of the polygon's points.
    EXPECT_EQ(f.ctx.tiltedPolygons()[0].depthKey, viewDepthKey(f.ctx.view(), middle));

    // A polygon wholly behind the viewer is clipped away: no item, no count.
    const os::Point c = f.ctx.view().center;
    const os::Point behind[4] = {{c.x - 20000, c.y - 900000},
                                 {c.x + 20000, c.y - 900000},
                                 {c.x + 20000, c.y - 940000},
                                 {c.x - 20000, c.y - 940000}};
    const std::uint32_t beforeBehind = polygonsRendered();
    EXPECT_FALSE(f.ctx.addPolygonToBatch(kPark, behind, kOneRing, PackedStyle16(kind3Key(2, 0, 0))));
    EXPECT_EQ(f.ctx.polygonBatches().count(), 0u);
    EXPECT_EQ(f.ctx.batchPoints().size(), 0u);
    EXPECT_EQ(polygonsRendered(), beforeBehind);

    // No floors: batched as in the flat view.
    f.ctx.addPolygon(kWater, 0, f.box(10, 100, 30, 120).data(), kOneRing, nullptr, bounds,
                     PackedStyle16(kind3Key(2, 0, 0)));
    EXPECT_EQ(f.ctx.polygonBatches().count(), 1u);

    const std::uint32_t before = polygonsRendered();
    f.ctx.drawPolygonBatches();
    graphics::testing::saveForLooking(f.painter, "batches_tilted_hole");
    EXPECT_EQ(polygonsRendered() - before, 2u);  // the water and the tilted park, once
    EXPECT_TRUE(f.ctx.tiltedPolygons().isEmpty());
    // box converts through the tilted view, so the shapes keep their screen coordinates: the hole
    // spans 100 to 140 across and 100 to 120 down. The next two probes lie in the park to the left
    // and right of it.
    EXPECT_EQ(f.pixel(120, 110), kBackground);
    EXPECT_EQ(f.pixel(70, 110), kParkColour);
    EXPECT_EQ(f.pixel(170, 110), kParkColour);
    EXPECT_EQ(f.pixel(20, 110), kWaterColour);
    // The tilted view outlines areas two pixels wide, under the fill: only
    // the outline (red 0x0D) makes pixels less red than both the water (0x21)
    // and the background, a ring of them around the square.
    std::uint32_t outline = 0;
    // The window is the water square, 10 to 30 by 100 to 120, with six pixels of margin. It ends
    // before x 36 and so stays clear of the park, which starts at 40. The square's sides add up to
    // 80 pixels, against which the limit of 60 is set.
    for (std::int32_t y = 94; y < 126; ++y)
        for (std::int32_t x = 4; x < 36; ++x) outline += (f.pixel(x, y) & 0xFF) < 0x21 ? 1 : 0;
    EXPECT_GT(outline, 60u);
}

TEST(PolygonBatches, NothingInLabelMode) {
    Frame f;
    f.open();
    f.ctx.addPolygonToBatch(kPark, f.box(10, 10, 40, 40).data(), kOneRing, PackedStyle16(kind3Key(2, 0, 0)));
    {
        // Label mode lasts as long as this object, so the inner braces end it before the checks.
        // The drawing call leaves the item unmarked as well as unpainted.
        LabelModeScope labels(f.ctx, false);
        f.ctx.drawPolygonBatches();
    }
    EXPECT_EQ(f.pixel(25, 25), kBackground);
    EXPECT_EQ(f.ctx.polygonBatches().first()->items[0].drawn, 0);
}

// --- Area fills -----------------------------------------------------------------------

TEST(FillPolygon, CoverageCellsAndTooFewPoints) {
    Frame f;
    f.open();
    // Set to values that the end of the test looks for again: a coverage fill has to leave the
    // painter's antialias setting as it found it.
    f.painter.setAntialias(1, 1);
    const std::uint32_t before = polygonsRendered();
    // Two of three points in one 32-pixel cell: two points are left.
    const std::vector<os::Point> thin = f.box(2, 2, 6, 100);
    const os::Point collapsed[3] = {thin[0], thin[1], thin[2]};
    f.ctx.fillPolygon(collapsed, 3, 0xFF000000u);
    f.ctx.fillPolygon(thin.data(), 2, 0xFF000000u);
    EXPECT_EQ(polygonsRendered(), before);

    // Cells of 32 pixels: the screen's (64..128, 0..96) is cells (2..4, 0..3).
    f.painter.fillRect(os::Rect(0, 0, kHalf.x, kHalf.y), 0xFFFFFFFFu);
    const std::vector<os::Point> cells = f.box(64, 0, 128, 96);
    f.ctx.fillPolygon(cells.data(), 4, 0xFF102030u);
    EXPECT_EQ(polygonsRendered() - before, 1u);
    // One cell becomes one pixel, so the polygon shrinks into the top left corner of the surface:
    // 64 / 32 = 2 and 96 / 32 = 3. Pixel (2, 1) is inside that small shape, while (0, 0) and (20,
    // 20) are outside.
    EXPECT_EQ(f.pixel(2, 1), 0xFF102030u);
    EXPECT_EQ(f.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(f.pixel(20, 20), 0xFFFFFFFFu);
    std::uint8_t on = 0;
    std::uint8_t param = 0;
    f.painter.getAntialias(on, param);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(param, 1);
}

TEST(EraseArea, FillsWithTheBackgroundAndRestoresThePainter) {
    Frame f;
    f.open();
    // Blackens the surface first. open() has already painted it in the background colour, and an
    // erased area could not be seen against that.
    f.painter.fillRect(os::Rect(0, 0, kHalf.x, kHalf.y), 0xFF000000u);
    f.painter.setAntialias(1, 0);
    const std::uint32_t before = polygonsRendered();
    const std::vector<os::Point> square = f.box(20, 20, 60, 60);
    f.ctx.eraseArea(square.data(), 4);
    EXPECT_EQ(polygonsRendered() - before, 1u);
    EXPECT_EQ(f.pixel(40, 40), kBackground);
    EXPECT_EQ(f.pixel(80, 40), 0xFF000000u);
    EXPECT_EQ(f.painter.mode, 0);
    std::uint8_t on = 0;
    // Starts at 9 so that the 0 expected below must have been written by getAntialias and cannot
    // be a leftover initial value.
    std::uint8_t param = 9;
    f.painter.getAntialias(on, param);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(param, 0);
    f.ctx.eraseArea(square.data(), 2);
    EXPECT_EQ(polygonsRendered() - before, 1u);
}

// --- Styled polylines -------------------------------------------------------------------

class RecordingPolylines final : public StyledPolylineDrawer {
public:
    // Notes the painter's mode and mask at the moment of the call. drawSkinPolyline puts both back
    // before it returns, so they could not be checked afterwards.
    void drawPolylineStyled(MapRenderContext& ctx, const os::Point*, std::uint32_t count, std::uint16_t type,
                            std::uint16_t subtype) override {
        calls.push_back({count, type, subtype, ctx.framePainter()->mode, ctx.framePainter()->maskActive});
    }
    struct Call {
        std::uint32_t count;
        std::uint16_t type, subtype;
        std::int32_t mode;
        std::uint8_t caps;
    };
    std::vector<Call> calls;
};

TEST(DrawSkinPolyline, DrawsOnceWithCapsThenPutsThePainterBack) {
    Frame f;
    f.open();
    RecordingPolylines drawer;
    const std::vector<os::Point> line = f.box(10, 10, 50, 50);
    // Read before the first of three calls. The final difference of 1 therefore also shows that
    // neither the call without a drawer nor the one with a single point was counted.
    const std::uint32_t before = RenderCounters::at(RenderCounters::kPolylinesRendered);
    f.ctx.drawSkinPolyline(5, 1, line.data(), 4);  // nobody draws styled lines yet
    StyledPolylineDrawer::install(&drawer);
    f.ctx.drawSkinPolyline(5, 1, line.data(), 1);
    f.ctx.drawSkinPolyline(5, 1, line.data(), 3);
    // The drawer is a local object, so it is uninstalled before it goes out of scope. This comes
    // ahead of the ASSERT, which would leave the function early on failure and skip it.
    StyledPolylineDrawer::install(nullptr);
    ASSERT_EQ(drawer.calls.size(), 1u);
    EXPECT_EQ(drawer.calls[0].count, 3u);
    EXPECT_EQ(drawer.calls[0].type, 5);
    EXPECT_EQ(drawer.calls[0].subtype, 1);
    EXPECT_EQ(drawer.calls[0].mode, graphics::DrawModeOnce);
    EXPECT_EQ(drawer.calls[0].caps, 1);
    EXPECT_EQ(f.painter.mode, 0);
    EXPECT_EQ(f.painter.maskActive, 0);
    EXPECT_EQ(RenderCounters::at(RenderCounters::kPolylinesRendered) - before, 1u);
}

// --- Which types a frame draws ---------------------------------------------------------------

TEST(IsTypeHidden, TiltSimplifiedViewQualityAndStyle) {
    testing::SkinDataBuilder data = Frame::skinData();
    // Gives types 0 to 72 a line style, which leaves 90 with none. Types from this range that come
    // out hidden are therefore hidden by tilt, simplification or quality, not by a missing style.
    data.add(lineRecord(0, 72, 30, 0xFF000000u, 3));
    data.add(lineRecord(80, 80, 30, 0xFF000000u, 0));  // resolves to no width
    testing::RecordedScene scene;
    Frame f(data);
    f.open();
    struct Case {
        const char* what;
        std::uint16_t type;
        bool tilted, simplified, moving;
        std::int32_t quality;
        bool hidden;
    };
    const Case cases[] = {
        {"styled, flat", 35, false, false, false, 2, false},
        {"32-37 tilted, even with a style", 35, true, false, false, 2, true},
        {"38 tilted", 38, true, false, false, 2, false},
        {"simplified type", 7, false, true, false, 2, true},
        {"not a simplified type", 40, false, true, false, 2, false},
        {"61 moving at level 0", 61, false, false, true, 0, true},
        {"61 moving at level 1", 61, false, false, true, 1, false},
        {"61 still at level 0", 61, false, false, false, 0, false},
        {"60 moving at level 0", 60, false, false, true, 0, false},
        {"no style", 90, false, false, false, 2, true},
        {"a pen of no width", 80, false, false, false, 2, true},
    };
    for (const Case& c : cases) {
        // Writes the view's tilt directly instead of going through setTilt, since only the flat
        // value 90 against another value matters here.
        f.ctx.view().tiltInUse = c.tilted ? 40 : 90;
        f.ctx.setSimplifiedTypes(c.simplified);
        f.ctx.setInteractive(c.moving);
        // Starts each case with a new governor, which begins at level 2, because the updates below
        // only bring the level down.
        f.ctx.quality() = RenderQualityGovernor();
        // Lowers the level one step at a time and stops updating as soon as it has changed. For
        // quality 0 the outer loop runs with step 2 and then step 1; for quality 2 it does not run
        // at all. Eight is the limit of updates per step.
        for (std::int32_t step = 2; step > c.quality; --step)
            for (int i = 0; i < 8 && f.ctx.quality().level() == step; ++i) f.ctx.quality().update(1000);
        ASSERT_EQ(f.ctx.quality().level(), c.quality) << c.what;
        EXPECT_EQ(f.ctx.isTypeHidden(c.type, 0), c.hidden) << c.what;
    }
}

// --- Labels ------------------------------------------------------------------------------------

// Keeps what the label entry points hand over.
class LabelRecorder final : public testing::RecordingLabelLayout {
public:
    void addLineObstacle(const os::Point*, std::uint32_t count, std::int32_t width,
                         std::int32_t flags) override {
        obstacles.push_back({count, width, flags});
    }
    void queueAreaLabel(MapRenderContext&, std::uint16_t type, const os::String&, std::int32_t nameId,
                        const os::Point* points, std::uint32_t count, bool flag) override {
        // The middle of the outline's bounds is where the label goes.
        os::Rect bounds;
        bounds.extendPoints(points, count);
        const os::Point at{static_cast<std::int32_t>((std::int64_t{bounds.x0} + bounds.x1) / 2),
                           static_cast<std::int32_t>((std::int64_t{bounds.y0} + bounds.y1) / 2)};
        areas.push_back({type, nameId, at, flag});
    }
    void queueLineLabel(MapRenderContext&, std::uint16_t type, std::int32_t, const os::String&, std::int32_t,
                        const os::Point*, std::uint32_t count, std::int32_t priority, std::int32_t wordA,
                        std::int32_t) override {
        lines.push_back({type, count, priority, wordA});
    }
    void queuePointLabel(MapRenderContext&, std::uint16_t rank, const LabelStyle& style,
                         const map::PointLabelRequest& label) override {
        points.push_back({label.typeCode, rank, style.font});
    }
    // Sets pinned on the caller's own label, so a test can see through the context that the label
    // got here. The rectangle is copied as it stands at the time of the call; nothing is ever
    // taken out of this list.
    void addPinned(PinnedLabel& label) override {
        label.pinned = true;
        pinned.push_back(label.rect);
    }

    struct Obstacle {
        std::uint32_t count;
        std::int32_t width, flags;
    };
    struct Area {
        std::uint16_t type;
        std::int32_t nameId;
        os::Point at;
        bool flag;
    };
    struct Line {
        std::uint16_t type;
        std::uint32_t count;
        std::int32_t priority, wordA;
    };
    struct Point {
        std::uint16_t type, rank;
        std::int32_t font;
    };
    std::vector<Obstacle> obstacles;
    std::vector<Area> areas;
    std::vector<Line> lines;
    std::vector<Point> points;
    std::vector<os::Rect> pinned;
};

class LabelFrame {
public:
    LabelFrame() {
        testing::SkinDataBuilder data = Frame::skinData();
        // Types 0 to 73 get a line style. The line label cases rely on 73 having one and on 80
        // having none.
        data.add(lineRecord(0, 73, 30, 0xFF000000u, 3));
        graphics::PointStyle point = testing::pointRecord(0x2F01, 0x2F01, 30, 1);
        point.font = 5;
        data.add(point);
        frame = std::make_unique<Frame>(data);
        auto owned = std::make_unique<LabelRecorder>();
        // The plain pointer is taken before ownership moves to the context. It is borrowed and
        // stays usable as long as the frame keeps this layout.
        labels = owned.get();
        frame->ctx.setLabelLayout(std::move(owned));
        frame->open();
    }
    MapRenderContext& ctx() { return frame->ctx; }

    std::unique_ptr<Frame> frame;
    LabelRecorder* labels = nullptr;
};

std::uint32_t counter(RenderCounters::Counter c) { return RenderCounters::at(c); }

TEST(LabelEntryPoints, AreaLabelsNeedATextAndAStyle) {
    LabelFrame f;
    const std::vector<os::Point> box = f.frame->box(20, 20, 60, 40);
    const std::uint32_t before = counter(RenderCounters::kLabelsInPolygonsRendered);
    f.ctx().queueAreaLabel(kPark, u"", 1, box.data(), 4, false);
    f.ctx().queueAreaLabel(99, u"Nowhere", 1, box.data(), 4, false);  // no area style
    f.ctx().queueAreaLabel(kPark, u"Gorky Park", 7, box.data(), 4, true);
    f.ctx().queueAreaLabelAt(os::Point3{1, 2, 3}, u"Pond", kWater);
    // Two of the four calls pass: the park with a text and the pond. Only the park's outline lands
    // in areas; the pond is placed by a point, which takes another layout call and shows up in
    // calls.
    EXPECT_EQ(counter(RenderCounters::kLabelsInPolygonsRendered) - before, 2u);
    ASSERT_EQ(f.labels->areas.size(), 1u);
    os::Rect bounds;
    bounds.extendPoints(box.data(), 4);
    EXPECT_EQ(f.labels->areas[0].at, (os::Point{(bounds.x0 + bounds.x1) / 2, (bounds.y0 + bounds.y1) / 2}));
    EXPECT_EQ(f.labels->areas[0].nameId, 7);
    EXPECT_TRUE(f.labels->areas[0].flag);
    EXPECT_EQ(f.labels->calls, std::vector<std::string>{"queueAreaPointLabel"});
}

TEST(LabelEntryPoints, MapsHandAreaLabelsThroughTheMapInterface) {
    LabelFrame f;
    const std::vector<os::Point> box = f.frame->box(20, 20, 60, 40);
    // Calls through the interface that maps use. Its addAreaLabel has no flag argument, and the
    // layout receives false for it.
    map::MapRenderContextSeam& asMap = f.ctx();
    asMap.addAreaLabel(kPark, os::String(u""), 1, box.data(), 4);
    asMap.addAreaLabel(99, os::String(u"Nowhere"), 2, box.data(), 4);  // no area style
    asMap.addAreaLabel(kPark, os::String(u"Gorky Park"), 7, box.data(), 4);
    ASSERT_EQ(f.labels->areas.size(), 1u);
    EXPECT_EQ(f.labels->areas[0].type, kPark);
    EXPECT_EQ(f.labels->areas[0].nameId, 7);
    EXPECT_FALSE(f.labels->areas[0].flag);
}

TEST(LabelEntryPoints, MapsHandLineLabelsWithTheLeafOffset) {
    LabelFrame f;
    const std::vector<os::Point> line = f.frame->box(20, 20, 60, 40);
    map::MapRenderContextSeam& asMap = f.ctx();
    // The last argument of this overload reaches the layout as wordA. The caller gives no
    // priority.
    asMap.queueLineLabel(4, 0, os::String(u"Main Street"), 3, line.data(), 2, 0x12345u);
    ASSERT_EQ(f.labels->lines.size(), 1u);
    EXPECT_EQ(f.labels->lines[0].type, 4);
    EXPECT_EQ(f.labels->lines[0].count, 2u);
    EXPECT_EQ(f.labels->lines[0].wordA, 0x12345);
}

TEST(LabelEntryPoints, LineLabelsRankByRoadTypeUnlessTheirNameIsReserved) {
    LabelFrame f;
    const std::vector<os::Point> line = f.frame->box(20, 20, 60, 40);
    // first and second are the reserved names. A text equal to either gets priority 0, provided
    // that the first name is set; otherwise the priority follows from the road type, for example 5
    // for type 4 and 13 for type 73.
    struct Case {
        const char16_t* first;
        const char16_t* second;
        const char16_t* text;
        std::uint16_t type;
        std::uint32_t count;
        std::int32_t priority;  // -1: not queued
    };
    const Case cases[] = {
        {u"", u"", u"Main Street", 4, 2, 5},
        {u"", u"", u"Main Street", 73, 2, 13},
        {u"", u"", u"Lane", 40, 3, 19},
        {u"Ring Road", u"Main Street", u"Main Street", 4, 2, 0},
        {u"Ring Road", u"Main Street", u"Ring Road", 1, 2, 0},
        {u"", u"Main Street", u"Main Street", 4, 2, 5},  // the first name must be set
        {u"", u"", u"", 4, 2, -1},
        {u"", u"", u"Main Street", 4, 1, -1},
        {u"", u"", u"Main Street", 80, 2, -1},  // no line style
    };
    for (const Case& c : cases) {
        ReservedLabelNames::set(os::String(c.first), os::String(c.second));
        f.labels->lines.clear();
        const std::uint32_t before = counter(RenderCounters::kLabelsInPolylinesRendered);
        // The longer overload: 77 is the value that has to arrive as wordA. The priority is worked
        // out by the context from the type and text.
        f.ctx().queueLineLabel(c.type, 0, os::String(c.text), 3, line.data(), c.count, 77, 0);
        const bool queued = c.priority >= 0;
        EXPECT_EQ(counter(RenderCounters::kLabelsInPolylinesRendered) - before, queued ? 1u : 0u) << c.type;
        ASSERT_EQ(f.labels->lines.size(), queued ? 1u : 0u) << c.type;
        if (queued) {
            EXPECT_EQ(f.labels->lines[0].priority, c.priority) << c.type;
            EXPECT_EQ(f.labels->lines[0].wordA, 77);
        }
    }
    // The reserved names are static and would otherwise still be set for the tests that follow.
    ReservedLabelNames::set(os::String(), os::String());
}

TEST(LabelEntryPoints, PointLabelsCarryTheirTypesRank) {
    LabelFrame f;
    map::PointLabelRequest request;
    request.typeCode = 0x2F01;
    const std::uint32_t before = counter(RenderCounters::kLabelsInPointsRendered);
    f.ctx().drawPointLabel(request);
    request.typeCode = 0x2F18;  // neither ranked nor styled: the skin's default label style
    f.ctx().drawPointLabel(request);
    EXPECT_EQ(counter(RenderCounters::kLabelsInPointsRendered) - before, 2u);
    ASSERT_EQ(f.labels->points.size(), 2u);
    // The rank comes from the type code and the font from the skin's point style. A type without a
    // rank gets 0xFFFF but is still handed to the layout and counted.
    EXPECT_EQ(f.labels->points[0].rank, 18);
    EXPECT_EQ(f.labels->points[0].font, 5);
    EXPECT_EQ(f.labels->points[1].rank, 0xFFFF);
    EXPECT_EQ(f.labels->points[1].font, static_cast<std::int32_t>(Skin::kDefaultFontId));
}

// A map hands its point labels over in every line stage it is drawn in,
// and a frame draws the maps in its drawing pass before its label pass,
// whose tiles are not decoded yet: within a frame only the label pass's
// reach the layout (twice, a label would be laid out beside itself).  The
// frame driver's own labels go straight to drawPointLabel.
TEST(LabelEntryPoints, AMapsPointLabelsReachTheLayoutOnlyInTheLabelPass) {
    LabelFrame f;
    map::PointLabelRequest request;
    request.typeCode = 0x2F01;
    map::MapRenderContextSeam& asMaps = f.ctx();
    asMaps.addPointLabel(request);
    EXPECT_TRUE(f.labels->points.empty());
    {
        LabelModeScope scope(f.ctx(), false);
        asMaps.addPointLabel(request);
    }
    EXPECT_EQ(f.labels->points.size(), 1u);
    // Label mode has ended with the braces above, yet this label gets through: the restriction
    // belongs to addPointLabel, not to drawPointLabel.
    f.ctx().drawPointLabel(request);
    EXPECT_EQ(f.labels->points.size(), 2u);
}

TEST(LabelEntryPoints, DrawLabelsForgetsThePlacedRectanglesFirst) {
    LabelFrame f;
    f.ctx().placedLabels().pushBack(PlacedLabel{os::Point{5, 5}, os::Rect(0, 0, 10, 10), 3, 0});
    f.ctx().drawLabels();
    EXPECT_TRUE(f.ctx().placedLabels().isEmpty());
    EXPECT_EQ(f.labels->calls.back(), "draw");
}

// A frame that only finishes its labels draws no icon of its own: the ones
// an earlier frame placed (here or after a pan elsewhere) are not found.
TEST(LabelEntryPoints, FinishingTheLabelsForgetsTheIconsOfEarlierFrames) {
    LabelFrame f;
    f.ctx().placedLabels().pushBack(PlacedLabel{os::Point{5, 5}, os::Rect(0, 0, 10, 10), 3, 0});
    std::uint16_t type = 0;
    os::Point at{0, 0};
    std::uint8_t id = 0;
    // Shows that the icon can be found before finishLabels runs, so the miss further down is
    // caused by that call.
    ASSERT_TRUE(f.ctx().iconAt(os::Point{5, 5}, type, at, id));
    f.ctx().finishLabels();
    EXPECT_TRUE(f.ctx().placedLabels().isEmpty());
    EXPECT_FALSE(f.ctx().iconAt(os::Point{5, 5}, type, at, id));
    EXPECT_EQ(f.labels->calls.back(), "drawPending");
}

TEST(LabelEntryPoints, PinnedLabelsTakeThePlacedRectangleOfTheirPoint) {
    LabelFrame f;
    f.ctx().placedLabels().pushBack(PlacedLabel{os::Point{5, 5}, os::Rect(0, 0, 10, 10), 3, 0});
    f.ctx().placedLabels().pushBack(PlacedLabel{os::Point{40, 50}, os::Rect(30, 40, 60, 55), 4, 1});
    // The rectangle is looked up by the exact point: (40, 50) matches the second placed label. One
    // unit off, at (41, 50), nothing matches and the rectangle stays empty, but that label is
    // handed to the layout all the same.
    f.ctx().setPendingLabel(7, u"Cafe", os::Point{40, 50}, nullptr, 1, 0);
    EXPECT_EQ(f.ctx().pendingLabel().rect, os::Rect(30, 40, 60, 55));
    EXPECT_EQ(f.ctx().pendingLabel().point, (os::Point{40, 50}));
    EXPECT_TRUE(f.ctx().pendingLabel().pinned);
    PinnedLabel elsewhere;
    // Fills a label owned by the caller, whereas setPendingLabel fills the one kept by the
    // context.
    f.ctx().pinLabel(elsewhere, 7, u"Kiosk", os::Point{41, 50}, nullptr, 0, 0);
    EXPECT_TRUE(elsewhere.rect.isEmpty());
    EXPECT_EQ(elsewhere.point, (os::Point{41, 50}));
    ASSERT_EQ(f.labels->pinned.size(), 2u);

    f.ctx().clearPendingLabel();
    EXPECT_EQ(f.labels->calls.back(), "removePinned");
    EXPECT_FALSE(f.ctx().pendingLabel().pinned);
    EXPECT_TRUE(f.ctx().pendingLabel().text.isEmpty());
}

// The balloons select the object they stand on: one pinned label at a time,
// hit and measured only while it is selected, forgotten when it is cleared.
TEST(LabelEntryPoints, TheSelectionIsOnePinnedLabelShownWhereTheLayoutDrewIt) {
    LabelFrame f;
    // Counts the removals instead of looking at the last call, so a removal too many is noticed as
    // well as a missing one.
    const auto removals = [&] {
        return std::count(f.labels->calls.begin(), f.labels->calls.end(), std::string("removePinned"));
    };
    EXPECT_FALSE(f.ctx().clearSelection()) << "nothing was selected";
    EXPECT_EQ(removals(), 0);

    // Stands for the place where the layout drew the pinned label. selectionRect and selectionHit
    // answer from it, not from the selected point.
    f.labels->pinnedRect = os::Rect(30, 40, 60, 55);
    f.ctx().selectObject(7, u"Cafe", os::Point{40, 50}, 4);
    EXPECT_TRUE(f.ctx().hasSelection());
    EXPECT_EQ(f.ctx().pendingLabel().type, 7);
    EXPECT_EQ(f.ctx().pendingLabel().text, os::String(u"Cafe"));
    EXPECT_EQ(f.ctx().pendingLabel().flagA, 4) << "the rating picks the icon";
    os::Rect shown;
    ASSERT_TRUE(f.ctx().selectionRect(shown));
    EXPECT_EQ(shown, os::Rect(30, 40, 60, 55));
    EXPECT_TRUE(f.ctx().selectionHit(os::Point{45, 47}));
    EXPECT_FALSE(f.ctx().selectionHit(os::Point{100, 100}));

    // A new selection takes the place of the old one.
    f.ctx().selectObject(8, u"Inn", os::Point{90, 90}, 255);
    // Selecting again removes the earlier label once and adds the new one. pinned holds two
    // entries because the recorder keeps a history, not the present state.
    EXPECT_EQ(removals(), 1);
    EXPECT_EQ(f.labels->pinned.size(), 2u);
    EXPECT_EQ(f.ctx().pendingLabel().text, os::String(u"Inn"));

    EXPECT_TRUE(f.ctx().clearSelection());
    EXPECT_EQ(removals(), 2);
    EXPECT_FALSE(f.ctx().hasSelection());
    // pinnedRect is still set in the recorder, so the answer has to depend on whether anything is
    // selected.
    EXPECT_FALSE(f.ctx().selectionRect(shown)) << "the layout still shows a pinned label, not the selection";
    EXPECT_FALSE(f.ctx().selectionHit(os::Point{45, 47}));
    EXPECT_FALSE(f.ctx().clearSelection());
}

// The frame's weather places are what the layout finds among its labels,
// afresh each time.
TEST(LabelEntryPoints, WeatherPlacesComeFromTheLayoutEachTime) {
    LabelFrame f;
    f.labels->places = {WeatherPlace{10, 20, 2, 8}, WeatherPlace{30, 40, 1, 3}};
    f.ctx().collectWeatherPlaces();
    ASSERT_EQ(f.ctx().weatherPlaces().size(), 2u);
    EXPECT_EQ(f.ctx().weatherPlaces()[1].x, 30);
    EXPECT_EQ(f.ctx().weatherPlaces()[1].rank, 3);
    f.labels->places.clear();
    // An empty answer from the layout has to leave an empty list: each collection replaces the
    // places of the one before and does not add to them.
    f.ctx().collectWeatherPlaces();
    EXPECT_TRUE(f.ctx().weatherPlaces().isEmpty());
}

TEST(LabelEntryPoints, LineObstaclesOfTwoOrMoreProjectedPoints) {
    LabelFrame f;
    const std::vector<os::Point> line = f.frame->box(20, 20, 60, 40);
    std::vector<os::Point3> points;
    for (const os::Point& p : line) points.push_back(os::Point3{p.x, p.y, 0});
    // A single point makes no line and is dropped; the call with four points is the only one
    // recorded.
    f.ctx().addLineObstacle(points.data(), 1, 6);
    f.ctx().addLineObstacle(points.data(), 4, 6);
    ASSERT_EQ(f.labels->obstacles.size(), 1u);
    EXPECT_EQ(f.labels->obstacles[0].count, 4u);
    EXPECT_EQ(f.labels->obstacles[0].width, 6);
    EXPECT_EQ(f.labels->obstacles[0].flags, 0);
}

// --- Outlines of 3D buildings ----------------------------------------------------------------------

// A segment strip of one wall edge in the context's own strip builder.
void addOutlineSegment(MapRenderContext& ctx) {
    StripBuilder* strips = ctx.meshStrips();
    // On failure this returns from the helper only, so the calling test carries on. ASSERT macros
    // also need a function that returns void.
    ASSERT_NE(strips, nullptr);
    strips->beginStrip(0xFF112233u, false);
    strips->addSegment(os::Point3{1, 2, 3}, os::Point3{1, 2, -3});
    strips->endStrip();
}

TEST(BuildingOutlines, DrawnOverTheWallsAndOnlyWhenThereAreStrips) {
    graphics::RecordingGL gl;
    graphics::GLSceneContext scene(gl);
    // The width is a 16.16 fixed-point number: 0x18000 is 98304, and 98304 / 65536 = 1.5. With 0
    // the drawing makes no line width call at all.
    for (const std::int32_t width : {0, 0x18000}) {
        testing::SkinDataBuilder data = Frame::skinData();
        data.general(Skin::kOutlineWidth, static_cast<std::uint32_t>(width));
        Frame f(data);
        f.open();
        addOutlineSegment(f.ctx);
        const std::size_t before = gl.calls().size();
        const std::uint32_t outlineTime = RenderCounters::at(RenderCounters::k3DBuildingsOutlineTime);
        f.ctx.drawBuildingOutlines();
        std::vector<std::string> calls;
        for (std::size_t i = before; i < gl.calls().size(); ++i) {
            const std::string name = gl.calls()[i].name();
            // Keeps the calls that decide how the outline is drawn and ignores other GL traffic.
            // For enable and disable only 0x8037 counts, which is the 32823 in the expected texts.
            if (name == "glLineWidthx" || name == "glPolygonOffsetx" || name == "glDrawElements" ||
                ((name == "glEnable" || name == "glDisable") && gl.calls()[i].integer(0) == 0x8037))
                calls.push_back(gl.calls()[i].text());
        }
        std::vector<std::string> expected;
        if (width != 0) expected.push_back("glLineWidthx(98304)");
        // The order is part of the check: the offset is set and enabled before the strip is drawn,
        // then zeroed and disabled, so that it does not affect later drawing.
        expected.insert(expected.end(),
                        {"glPolygonOffsetx(-65536, -250)", "glEnable(32823)",
                         "glDrawElements(1, 2, 5123, ptr)", "glPolygonOffsetx(0, 0)", "glDisable(32823)"});
        EXPECT_EQ(calls, expected) << width;
        EXPECT_FALSE(f.ctx.meshStrips()->hasPoints()) << "cleared once drawn";
        // Only asks that the time has not gone down, because drawing one segment may be too quick
        // to register.
        EXPECT_GE(RenderCounters::at(RenderCounters::k3DBuildingsOutlineTime), outlineTime);

        // Nothing more to draw: no GL at all.
        const std::size_t after = gl.calls().size();
        f.ctx.drawBuildingOutlines();
        EXPECT_EQ(gl.calls().size(), after);
    }
}

TEST(BuildingOutlines, ToTheSurfaceOnlyAfterA3DPassDrewTriangles) {
    graphics::RecordingGL gl;
    graphics::GLSceneContext scene(gl);
    Frame f;
    f.open();
    addOutlineSegment(f.ctx);
    // at() gives a reference, so the test can set the count itself. With 0 triangles the call
    // makes no GL call and keeps the strips.
    RenderCounters::at(RenderCounters::k3DRenderingTrianglesCount) = 0;
    const std::size_t before = gl.calls().size();
    f.ctx.drawBuildingOutlinesToSurface();
    EXPECT_EQ(gl.calls().size(), before);
    EXPECT_TRUE(f.ctx.meshStrips()->hasPoints());

    // Triangles drawn, but no scene bound beside the page: binding one now
    // would start a GL context without what the frame drew, so nothing
    // happens.
    RenderCounters::at(RenderCounters::k3DRenderingTrianglesCount) = 4;
    f.ctx.drawBuildingOutlinesToSurface();
    EXPECT_EQ(gl.calls().size(), before);
    EXPECT_TRUE(f.ctx.meshStrips()->hasPoints());
    EXPECT_FALSE(scene.host()->isBound());
}

// --- Per-map drawing parameters ---------------------------------------------------------------

TEST(MapDrawParams, FromTheContextOrNothing) {
    using map::MapDrawParams;
    MapDrawParams none;
    const map::RectRegion elsewhere(os::Rect(0, 0, 1, 1));
    // Both fields get values other than the defaults first, so the test can tell what init clears
    // from what it leaves alone.
    none.frustum = &elsewhere;
    none.level = 9;
    MapDrawParams::init(none, nullptr);
    EXPECT_EQ(none.ctx, nullptr);
    EXPECT_EQ(none.frustum, nullptr);
    EXPECT_EQ(none.level, 9);  // the rest is left as it was

    for (const std::uint32_t logPixel : {1u, 2u}) {
        testing::SkinDataBuilder data = Frame::skinData();
        data.general(Skin::kLogPixel, logPixel);
        data.general(4, 300);  // a storey of 3 m, in centimetres
        Frame f(data);
        auto owned = std::make_unique<testing::RecordingLabelLayout>();
        // An area unlike the frame's clip rectangle, so the last checks show which of the two a
        // label pass uses.
        owned->area = os::Rect(100, 200, 300, 400);
        f.ctx.setLabelLayout(std::move(owned));
        f.open();
        MapDrawParams params;
        MapDrawParams::init(params, &f.ctx);
        EXPECT_EQ(params.ctx, &f.ctx);
        EXPECT_EQ(params.frustum, &f.ctx.perspective().frustum);
        EXPECT_EQ(params.level, f.ctx.view().currentLevelZoom());
        // Two pixels of margin for each logical pixel: 2 for the first round and 4 for the second.
        EXPECT_EQ(params.iconMargin, static_cast<std::int32_t>(2 * logPixel));
        // A height step is the skin's storey in map units, whatever the
        // scale; the view's own measure stays apart.
        EXPECT_EQ(params.heightUnit, 161);
        EXPECT_EQ(params.heightUnit, f.ctx.heightUnit());
        EXPECT_EQ(f.ctx.objectHeightUnit(), f.ctx.perspective().objectHeightUnit);
        const os::Rect clip = f.ctx.frameClipRect();
        EXPECT_EQ(params.clipRect, clip);
        // The map distance covered by one logical pixel. The search rectangle is the clip
        // rectangle grown by it on all four sides, and m has to be above 0 for that growth to
        // show.
        const std::int32_t m = f.ctx.view().pixelsToMapX(static_cast<std::int32_t>(logPixel));
        EXPECT_GT(m, 0);
        EXPECT_EQ(params.searchRect, os::Rect(clip.x0 - m, clip.y0 - m, clip.x1 + m, clip.y1 + m));

        // A label pass decodes the layout's area.
        LabelModeScope labels(f.ctx, false);
        MapDrawParams::init(params, &f.ctx);
        EXPECT_EQ(params.clipRect, os::Rect(100, 200, 300, 400));
        EXPECT_EQ(params.searchRect, os::Rect(100 - m, 200 - m, 300 + m, 400 + m));
    }
}

// --- The first picture -----------------------------------------------------------------------

// The map's background, then a park, a lake with its outline and an island,
// a block of buildings with a brush pattern and a row of small plots, all
// through the frame's batches.
TEST(FirstPicture, BackgroundAndBatchedAreas) {
    Frame f;
    f.open();
    const std::uint32_t background = f.ctx.backgroundColour();
    EXPECT_EQ(background | 0xFF000000u, kBackground);
    f.ctx.fillSurface(background);

    // The codes set the drawing order: ground 1, water 2, built 4. The lake is therefore drawn
    // over the park where they overlap, from x 70 to 110.
    const PackedStyle16 ground(kind3Key(1, 0, 0));
    const PackedStyle16 water(kind3Key(2, 0, 0));
    const PackedStyle16 built(kind3Key(4, 0, 0));
    const std::vector<os::Point> park = f.box(12, 14, 110, 120);
    f.ctx.addPolygon(kPark, 0, park.data(), kOneRing, nullptr, os::Rect(), ground);

    // The lake: an irregular ring with an island as its hole.
    const os::Point lakeScreen[] = {{70, 40},   {120, 22},  {170, 34}, {188, 70},
                                    {160, 104}, {110, 110}, {80, 86}};
    std::vector<os::Point> lake;
    for (const os::Point& s : lakeScreen) {
        os::Point m;
        f.ctx.view().screenToMap(s.x, s.y, m);
        lake.push_back(m);
    }
    const std::vector<os::Point> island = f.box(118, 56, 142, 76);
    lake.insert(lake.end(), island.begin(), island.end());
    // Seven shore points and then four island points, in the order in which they lie in the lake
    // vector. The second ring cuts the hole.
    const std::uint16_t lakeRings[] = {7, 4, 0};
    f.ctx.addPolygon(kWater, 0, lake.data(), lakeRings, nullptr, os::Rect(), water);

    const std::vector<os::Point> block = f.box(150, 96, 228, 128);
    f.ctx.addPolygon(kBuilding, 0, block.data(), kOneRing, nullptr, os::Rect(), built);
    // Lays out two rows of two plots, each 14 pixels square and 18 apart. For i = 1 the corners
    // are (214, 8) and (228, 22). Odd numbers form the right column and are plain, even ones are
    // buildings; they share one key with the block.
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::vector<os::Point> plot =
            f.box(196 + (i % 2) * 18, 8 + (i / 2) * 18, 210 + (i % 2) * 18, 22 + (i / 2) * 18);
        f.ctx.addPolygon(i % 2 ? kPlain : kBuilding, 0, plot.data(), kOneRing, nullptr, os::Rect(), built);
    }
    f.ctx.flushPolygonBatches();

    graphics::testing::saveForLooking(f.painter, "first_picture");
    // The comparison returns an empty text when the picture matches; otherwise EXPECT_EQ prints
    // what it returned.
    EXPECT_EQ(graphics::testing::compareWithGolden(f.painter, __FILE__, "first_picture"), "");
    // Probes: each fill inside its area, the background outside, the hole
    // open.
    EXPECT_EQ(f.pixel(30, 100), kParkColour);
    EXPECT_EQ(f.pixel(150, 50), kWaterColour);
    EXPECT_EQ(f.pixel(130, 66), kBackground);  // the island
    EXPECT_EQ(f.pixel(200, 130), kBackground);
    // Inside the upper right plot, 214 to 228 across and 8 to 22 down, which is a plain one.
    EXPECT_EQ(f.pixel(221, 15), kPlainColour);
}

}  // namespace

}  // namespace render
