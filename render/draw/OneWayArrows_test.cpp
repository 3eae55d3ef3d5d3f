/*
 * Draws arrows for short roads onto a small raster surface and checks the recorded painter calls
 * for their number, place and size. Screen pixels go through at() to become projected map points,
 * the drawers take those, and a RecordingPainter set up on the same painter hands back the
 * FillOutlined calls. Recorded points are in 1/256 pixel, so expected pixel values are multiplied
 * by 256. The points depend on the view as it stands when they are made, so a test that tilts the
 * view does so before it builds its road.
 */
#include "render/draw/OneWayArrows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/memory/MemoryPressure.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/RecordingPainter.h"
#include "render/draw/PooledPolyline.h"
#include "render/testing/SkinnedFrame.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render {
namespace {

using graphics::PainterCall;
using graphics::testing::RecordedCall;
using os::Point;
using os::Point3;

constexpr graphics::Color kArrowFill = 0xFFFFFFFFu;
constexpr graphics::Color kArrowOutline = 0xFF202020u;
constexpr os::Point kArrowSurface = testing::SkinnedFrame::kSize;

// Arrows on a 240 x 136 surface in the calibrated view at half size, with
// a skin whose LogPixel is 1 unless a test says otherwise.
class OneWayArrowsTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, skin first, so the skin is in place when
    // the body sets LogPixel. The value 1 makes the arrow spacing a plain 140 pixels, which the
    // tests count on.
    OneWayArrowsTest()
        : painter(graphics::Argb32, kArrowSurface.x, kArrowSurface.y),
          view(testing::SkinnedFrame::halfView()) {
        skin.skin().setLogPixel(1);
        painter.fillRect(os::Rect(0, 0, kArrowSurface.x, kArrowSurface.y), 0xFF9FB4C8u);
    }

    // The projected map point under a screen pixel.
    Point at(std::int32_t x, std::int32_t y) const {
        // Goes back from the pixel to the map and projects again, because the drawers expect
        // points that are already projected.
        Point m;
        view.screenToMap(x, y, m);
        return view.projectPoint(m);
    }
    // A line of screen points, projected.
    std::vector<Point> line(std::initializer_list<Point> screen) const {
        std::vector<Point> out;
        for (const Point& p : screen) out.push_back(at(p.x, p.y));
        return out;
    }
    // Points every step pixels along the row y from x0 to x1.
    std::vector<Point> row(std::int32_t x0, std::int32_t x1, std::int32_t step, std::int32_t y) const {
        std::vector<Point> out;
        // x1 itself is included only when whole steps reach it: 0 to 60 by 10 gives 7 points, 74
        // to 116 by 14 gives 4. step has to be above 0 for the loop to end.
        for (std::int32_t x = x0; x <= x1; x += step) out.push_back(at(x, y));
        return out;
    }

    // Runs the flat drawer once and returns the heads in drawing order. The recorder has to exist
    // before the draw call to see it.
    std::vector<RecordedCall> heads(const std::vector<Point>& points, std::uint32_t halfWidth = 3,
                                    std::int32_t factor = 0, graphics::Color fill = kArrowFill) {
        graphics::testing::RecordingPainter recorder(painter);
        OneWayArrows::draw(view, painter, points.data(), static_cast<std::uint32_t>(points.size()), fill,
                           kArrowOutline, halfWidth, factor);
        std::vector<RecordedCall> out;
        // A head is told from a shaft by its three points: two at the base, then the tip at index
        // 2.
        for (const RecordedCall& c : recorder.of(PainterCall::FillOutlined))
            if (c.points.size() == 3) out.push_back(c);
        EXPECT_EQ(recorder.of(PainterCall::FillOutlined).size(), 2 * out.size()) << "a shaft with every head";
        return out;
    }

    // The whole pixel column of a head's tip.
    static std::int32_t tipColumn(const RecordedCall& head) { return head.points[2].x >> 8; }

    graphics::testing::ScopedSkin skin;
    graphics::Painter painter;
    MapViewport view;
};

TEST_F(OneWayArrowsTest, ArrowsComeEvery140PixelsOfRoadAt140TimesLogPixel) {
    // 23 segments of 30 pixels winding down the screen (the shaft needs 27
    // at half width 3): the fifth (or tenth) completes the spacing.
    std::vector<Point> screen;
    // Three rows of 7 segments joined by two 30-pixel drops give 7 + 1 + 7 + 1 + 7 = 23 segments,
    // hence 24 points.
    for (std::int32_t k = 0; k <= 7; ++k) screen.push_back(Point{5 + 30 * k, 10});
    for (std::int32_t k = 0; k <= 7; ++k) screen.push_back(Point{215 - 30 * k, 40});
    for (std::int32_t k = 0; k <= 7; ++k) screen.push_back(Point{5 + 30 * k, 70});
    ASSERT_EQ(screen.size(), 24u);
    std::vector<Point> road;
    for (const Point& p : screen) road.push_back(at(p.x, p.y));
    // The segment a head's tip lies on.
    const auto segmentsOf = [&](const std::vector<RecordedCall>& got) {
        std::vector<std::int32_t> out;
        for (const RecordedCall& h : got) {
            const Point tip = geo::q8Round(h.points[2]);
            for (std::uint32_t i = 0; i + 1 < screen.size(); ++i) {
                // The box is the segment grown by one pixel to take up rounding. The first match
                // ends the search, so a tip near a shared corner counts for the earlier segment; a
                // tip in no box leaves the list too short.
                const os::Rect box = os::Rect(std::min(screen[i].x, screen[i + 1].x) - 1,
                                              std::min(screen[i].y, screen[i + 1].y) - 1,
                                              std::max(screen[i].x, screen[i + 1].x) + 1,
                                              std::max(screen[i].y, screen[i + 1].y) + 1);
                if (box.containsPoint(tip)) {
                    out.push_back(static_cast<std::int32_t>(i));
                    break;
                }
            }
        }
        return out;
    };
    // Five segments make 150 pixels, the first sum to reach 140, so the arrow falls on index 4 and
    // the count starts again from zero. Were the spare 10 pixels carried on, the last arrow would
    // come on index 18 rather than 19.
    EXPECT_EQ(segmentsOf(heads(road)), (std::vector<std::int32_t>{4, 9, 14, 19}));
    skin.skin().setLogPixel(2);
    // LogPixel 2 doubles the spacing to 280, which takes ten segments (300 pixels) each time.
    EXPECT_EQ(segmentsOf(heads(road)), (std::vector<std::int32_t>{9, 19}));
}

TEST_F(OneWayArrowsTest, ATwoPointRoadGetsItsArrowAtOnceALongerOneWaits) {
    // 40 pixels are far below the spacing, yet a road of just two points does not have to reach
    // it. With a third point the 80 pixels are measured against 140 and fall short.
    EXPECT_EQ(heads(line({{20, 60}, {60, 60}})).size(), 1u);
    EXPECT_EQ(heads(line({{20, 60}, {60, 60}, {100, 60}})).size(), 0u);
}

TEST_F(OneWayArrowsTest, AtMostOneArrowPerSegment) {
    // 1300 pixels would hold nine spacings, but a single segment still gets a single arrow.
    EXPECT_EQ(heads(line({{-500, 60}, {800, 60}})).size(), 1u);
    // 150 pixels complete the spacing on the first segment, the long second
    // one carries one more.
    const std::vector<RecordedCall> got = heads(line({{-100, 40}, {50, 40}, {50, 900}}));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_LT(tipColumn(got[0]), 50);
    // The second segment runs straight down at column 50, so the tip's x has to be within one
    // pixel (256) of it.
    EXPECT_NEAR(got[1].points[2].x, 50 * 256, 256);
}

TEST_F(OneWayArrowsTest, ShortSegmentsCarryNoArrowButCountTowardsTheSpacing) {
    // With half width 3 an arrow needs 15 pixels of segment; the head alone
    // needs 13.5, which the 14-pixel segments have.
    std::vector<Point> road = row(0, 60, 10, 80);
    // Steps from 60 to 74, 88, 102 and 116 add four segments of 14 pixels, which brings the road
    // to 116 pixels.
    for (const Point& p : row(74, 116, 14, 80)) road.push_back(p);
    EXPECT_EQ(heads(road).size(), 0u);
    road.push_back(at(156, 80));  // 60 + 56 + 40 >= 140
    const std::vector<RecordedCall> got = heads(road);
    ASSERT_EQ(got.size(), 1u);
    // Beyond column 116 means on the new 40-pixel segment, the only one long enough.
    EXPECT_GT(tipColumn(got[0]), 116);
    // The same last segment after only 56 pixels of road stays bare, since 56 + 40 = 96. This
    // shows that the 60 pixels of 10-pixel segments did count above.
    EXPECT_EQ(heads(line({{60, 80}, {116, 80}, {156, 80}})).size(), 0u);
}

TEST_F(OneWayArrowsTest, NothingWithATransparentColourWhileZoomingOrOnTheGlobeSeenFromAbove) {
    const std::vector<Point> road = line({{20, 60}, {100, 60}});
    EXPECT_EQ(heads(road, 3, 0, 0x00FFFFFFu).size(), 0u);

    // The copy puts the scale back, so that the globe case below is decided by the projection
    // alone.
    const MapViewport kept = view;
    view.scale = 3.5f;
    EXPECT_EQ(heads(road).size(), 0u);
    view = kept;

    testing::ProjectionScope globe(ProjectionMode::kGlobe);
    // Makes sure the projection mode has reached the view; otherwise the empty recording below
    // would say nothing about the globe.
    ASSERT_FALSE(view.isPlainTopDown());
    graphics::testing::RecordingPainter recorder(painter);
    OneWayArrows::draw(view, painter, road.data(), 2, kArrowFill, kArrowOutline, 3, 0);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(OneWayArrowsTest, TiltedViewsDrawArrowsWithHeights) {
    testing::RecordedScene scene;
    // The tilt has to be set before line() runs, as the road's points are projected with it.
    view.setTilt(kArrowSurface, 25);
    ASSERT_NE(view.tilt(), view.topDownTilt());
    std::vector<Point3> road;
    for (const Point& p : line({{60, 110}, {180, 110}})) road.push_back(Point3{p.x, p.y, 0});
    graphics::testing::RecordingPainter recorder(painter);
    OneWayArrows::drawWithHeight(view, painter, road.data(), 2, kArrowFill, kArrowOutline, 4, 0);
    const std::vector<RecordedCall> fills = recorder.of(PainterCall::FillOutlined);
    // One shaft, then one head: index 1 is the head, painted after the shaft.
    ASSERT_EQ(fills.size(), 2u);
    // On the screen where the road is, the tip ahead of the base.
    EXPECT_NEAR(fills[1].points[2].y, 110 * 256, 4 * 256);
    EXPECT_GT(fills[1].points[2].x, fills[1].points[0].x);
}

TEST_F(OneWayArrowsTest, HeadsUnderHalfAPixelAcrossAreLeftOut) {
    testing::RecordedScene scene;
    view.setTilt(kArrowSurface, 25);
    // A road across the far ground: 12 rows below the sky its head is just
    // over half a pixel wide, two rows higher just under.
    const auto across = [&](std::int32_t y) {
        const Point a = at(0, view.skyRow + y), b = at(239, view.skyRow + y);
        const Point3 road[2] = {{a.x, a.y, 0}, {b.x, b.y, 0}};
        graphics::testing::RecordingPainter recorder(painter);
        OneWayArrows::drawWithHeight(view, painter, road, 2, kArrowFill, kArrowOutline, 3, 0);
        return recorder.of(PainterCall::FillOutlined);
    };
    // At 14 rows below the sky row the arrow is still drawn; at 12 neither shaft nor head is.
    const std::vector<RecordedCall> drawn = across(14);
    ASSERT_EQ(drawn.size(), 2u);
    const Point base0 = drawn[1].points[0], base1 = drawn[1].points[1];
    // 128 is half a pixel in 1/256 units. Reaching it along one axis is enough.
    EXPECT_TRUE(std::abs(base0.x - base1.x) >= 128 || std::abs(base0.y - base1.y) >= 128);
    EXPECT_TRUE(across(12).empty());
}

TEST_F(OneWayArrowsTest, FactorOneMovesTheArrowBackByThreeQuartersOfItsSize) {
    // Half width 8: s is 8 pixels, moved back by 6.
    const std::vector<Point> road = line({{20, 60}, {140, 60}});
    const std::vector<RecordedCall> plain = heads(road, 8, 0);
    const std::vector<RecordedCall> minor = heads(road, 8, 1);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(minor.size(), 1u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Back means towards the road's start, here to smaller x: three quarters of 8 is 6 pixels,
        // 1536 in 1/256 units, with 1/16 pixel allowed for rounding.
        EXPECT_NEAR(plain[0].points[i].x - minor[0].points[i].x, 6 * 256, 16);
        EXPECT_NEAR(plain[0].points[i].y, minor[0].points[i].y, 4);
    }
    // The head is 1.5 s long and s wide either way.
    for (const RecordedCall* h : {&plain[0], &minor[0]}) {
        EXPECT_NEAR(h->points[2].x - h->points[0].x, 12 * 256, 16);
        EXPECT_NEAR(std::abs(h->points[1].y - h->points[0].y), 8 * 256, 16);
    }
}

TEST_F(OneWayArrowsTest, PooledPolylinesDrawTheirPointsWithHeightsFirst) {
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    pool.beginFrame();
    const std::vector<Point> road = line({{20, 60}, {100, 60}});
    PolylineRecord r;
    r.count = 2;
    r.points2d = FlatPointBuffer::append(2);
    // The record holds an index, not a pointer, so data() is asked for after the append, which may
    // have moved the buffer.
    FlatPointBuffer::data()[r.points2d] = road[0];
    FlatPointBuffer::data()[r.points2d + 1] = road[1];
    {
        graphics::testing::RecordingPainter recorder(painter);
        // points3d still has its default here, so the flat run is drawn; a two-point road gets its
        // shaft and head at once.
        PooledPolyline::drawOneWayArrows(r, view, painter, kArrowFill, kArrowOutline, 3, 0);
        EXPECT_EQ(recorder.of(PainterCall::FillOutlined).size(), 2u);
    }
    // Heights lift the arrow only in a tilted view; here the same shapes
    // come from the other buffer, which the record names first.
    r.points3d = PointBuffer::append(2);
    // Both points are road[0], a road without length. An empty recording proves that the height
    // run was taken, as the flat run still in the record would have drawn an arrow.
    PointBuffer::data()[r.points3d] = Point3{road[0].x, road[0].y, 0};
    PointBuffer::data()[r.points3d + 1] = Point3{road[0].x, road[0].y, 0};
    {
        graphics::testing::RecordingPainter recorder(painter);
        PooledPolyline::drawOneWayArrows(r, view, painter, kArrowFill, kArrowOutline, 3, 0);
        EXPECT_TRUE(recorder.calls.empty()) << "the points with height are one point twice";
    }
    PolylineRecord none;
    graphics::testing::RecordingPainter recorder(painter);
    PooledPolyline::drawOneWayArrows(none, view, painter, kArrowFill, kArrowOutline, 3, 0);
    EXPECT_TRUE(recorder.calls.empty());
    pool.endFrame();
}

TEST_F(OneWayArrowsTest, Picture) {
    painter.fillRect(os::Rect(0, 0, kArrowSurface.x, kArrowSurface.y), 0xFFD8D8D8u);
    // Five segments of 52 pixels: the third passes 140, and the two after it add only 104, so this
    // road shows one arrow.
    const std::vector<Point> straight = row(-10, 250, 52, 22);
    OneWayArrows::draw(view, painter, straight.data(), static_cast<std::uint32_t>(straight.size()),
                       kArrowFill, kArrowOutline, 5, 0);
    // The segments are about 100, 81 and 86 pixels long, so the arrow sits on the second one,
    // where the sum reaches 181.
    const std::vector<Point> bent = line({{10, 120}, {90, 60}, {160, 100}, {230, 50}});
    OneWayArrows::draw(view, painter, bent.data(), 4, 0xFF40C0F0u, 0xFF003060u, 7, 0);
    // Two points, so the arrow comes at once. It points up the screen, and factor 1 shifts it down
    // towards the start at row 130.
    const std::vector<Point> minor = line({{215, 130}, {215, 70}});
    OneWayArrows::draw(view, painter, minor.data(), 2, kArrowFill, kArrowOutline, 4, 1);
    graphics::testing::saveForLooking(painter, "one_way_arrows");
    EXPECT_EQ(graphics::testing::compareWithGolden(painter, __FILE__, "one_way_arrows"), "");
}

}  // namespace
}  // namespace render
