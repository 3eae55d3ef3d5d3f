/*
 * Checks the chevron walk by recording the polygons and lines it hands to the painter and
 * measuring their points, with one picture comparison at the end. Roads are written in whole
 * screen pixels, turned into projected points through the fixture's view, drawn, and read back as
 * polygon points in 1/256 pixel, hence the factors of 256. Expected places follow from one length
 * L and from a walk that starts at -3 L plus the phase's share of the spacing. Painter, view and
 * scratch are shared by the draws of a test, so a changed view holds for those after it.
 */
#include "render/draw/ChevronStrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/RecordingPainter.h"
#include "render/testing/SkinnedFrame.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render {
namespace {

using graphics::PainterCall;
using graphics::testing::RecordedCall;
using os::Point;
using os::Point3;

constexpr graphics::Color kChevronFill = 0xFFF8F8F8u;
constexpr graphics::Color kChevronOutline = 0xFF303030u;
constexpr os::Point kChevronSurface = testing::SkinnedFrame::kSize;
// Half width 8: L = s, the view's map length of 8 pixels (a little under 8
// pixels on the screen); heads s wide, chevrons 3 L long and 4 L apart,
// moving L a phase step.
constexpr std::uint32_t kChevronHalfWidth = 8;
// Period, width, length and spacing, in that order; 256 is a scale of one. With width and length
// equal, a head is as wide at a distance d from its tip as d itself, which the corner test relies
// on.
constexpr ChevronParams kChevronPlain{4, 256, 256, 256};

class ChevronStripTest : public ::testing::Test {
protected:
    ChevronStripTest()
        : painter(graphics::Argb32, kChevronSurface.x, kChevronSurface.y),
          view(testing::SkinnedFrame::halfView()) {
        painter.fillRect(os::Rect(0, 0, kChevronSurface.x, kChevronSurface.y), 0xFF6A7B8Cu);
    }

    // The strip takes projected points, so a screen position goes to the map first and is then
    // projected. The result depends on the view at the time of the call: set tilt or projection
    // before building a road that must lie at given pixels.
    Point at(std::int32_t x, std::int32_t y) const {
        Point m;
        view.screenToMap(x, y, m);
        return view.projectPoint(m);
    }
    std::vector<Point> line(std::initializer_list<Point> screen) const {
        std::vector<Point> out;
        for (const Point& p : screen) out.push_back(at(p.x, p.y));
        return out;
    }

    std::vector<RecordedCall> strip(const std::vector<Point>& points, std::uint32_t phase,
                                    const ChevronParams& params = kChevronPlain,
                                    graphics::Color fill = kChevronFill) {
        // The recorder is attached to the fixture's painter before the strip draws on it, and its
        // calls are copied out before it goes.
        graphics::testing::RecordingPainter recorder(painter);
        ChevronStrip::draw(view, painter, points.data(), static_cast<std::uint32_t>(points.size()), fill,
                           kChevronOutline, kChevronHalfWidth, params, phase, scratch);
        return recorder.calls;
    }

    // The pieces with that many points.
    static std::vector<RecordedCall> pieces(const std::vector<RecordedCall>& calls, std::uint32_t n) {
        // The count tells the shapes apart: a head that reaches its tip inside the segment has
        // three points, with the tip last, while a head cut at the segment's end has four, as has
        // a shaft that was not clipped.
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : calls)
            if (c.kind == PainterCall::FillOutlined && c.points.size() == n) out.push_back(c);
        return out;
    }

    // L in screen pixels.
    double unitPixels() const {
        // Projected units per screen pixel, averaged over 200 pixels so that the rounding of
        // single points hardly counts.
        const double perPixel = (at(200, 60).x - at(0, 60).x) / 200.0;
        return view.pixelsToMap(kChevronHalfWidth, 0) / perPixel;
    }

    static std::int64_t distance(const Point& a, const Point& b) {
        return std::llround(std::hypot(double(a.x) - b.x, double(a.y) - b.y));
    }

    graphics::Painter painter;
    MapViewport view;
    ChevronScratch scratch;
};

TEST_F(ChevronStripTest, ThePhaseRepeatsEveryPeriodAndEachStepMovesBySpacingOverPeriod) {
    const std::vector<Point> road = line({{10, 60}, {230, 60}});
    const std::vector<RecordedCall> first = strip(road, 1);
    ASSERT_FALSE(first.empty());
    // All of these leave 1 when divided by the period of 4; the last one is above the signed
    // 32-bit range, so it also holds the phase to unsigned arithmetic.
    for (const std::uint32_t later : {5u, 9u, 4000000001u}) {
        const std::vector<RecordedCall> again = strip(road, later);
        ASSERT_EQ(again.size(), first.size());
        for (std::uint32_t i = 0; i < first.size(); ++i) EXPECT_EQ(again[i].points, first[i].points) << i;
    }
    // Each step moves every head on by L; heads stay 4 L apart.
    const double unit = unitPixels() * 256;
    const std::vector<RecordedCall> heads1 = pieces(first, 3), heads2 = pieces(strip(road, 2), 3);
    ASSERT_GE(heads1.size(), 5u);
    std::uint32_t matched = 0;
    for (std::uint32_t i = 1; i < heads1.size(); ++i) {
        const std::int32_t tip = heads1[i].points[2].x;
        EXPECT_NEAR(tip - heads1[i - 1].points[2].x, 4 * unit, 8);
        // Heads near the ends are left out: one step on, a head may cross the road's last point
        // and turn into a four-point piece that has no partner in heads2.
        if (tip < 40 * 256 || tip > 200 * 256) continue;
        for (const RecordedCall& moved : heads2)
            if (std::abs(moved.points[2].x - tip - unit) < 8) ++matched;
    }
    EXPECT_GE(matched, 4u);
}

TEST_F(ChevronStripTest, PolylinesShorterThanThreePointThreeUnitsDrawNothing) {
    // The strip is dropped when 33 L exceeds 10 times the summed length. The sum runs over all
    // segments, so the bend point at 110, only 10 pixels in, must not matter. The margins of 1 and
    // 2 pixels keep rounding from deciding the result.
    const std::int32_t limit = static_cast<std::int32_t>(3.3 * unitPixels());
    EXPECT_TRUE(strip(line({{100, 60}, {110, 60}, {100 + limit - 1, 60}}), 2).empty());
    EXPECT_FALSE(strip(line({{100, 60}, {110, 60}, {100 + limit + 2, 60}}), 2).empty());
}

TEST_F(ChevronStripTest, AChevronOverAVertexIsCutInTwoOfTheSameWidthThere) {
    // Phase 0: chevrons start at L, 5 L, 9 L ... pixels; the one at 5 L has
    // its head from 7 L to 8 L and the corner at 60 pixels cuts it
    // (8 L - 60) wide.
    const double unit = unitPixels();
    ASSERT_GT(7 * unit, 50);
    ASSERT_LT(7 * unit, 60);
    const double wide = (8 * unit - 60) * 256;
    const std::vector<RecordedCall> calls = strip(line({{40, 20}, {100, 20}, {100, 120}}), 0);
    std::vector<RecordedCall> cutHeads;
    // A head cut at the segment's end lists its base first and then its two points at the corner,
    // so points 2 and 3 must both lie at x = 100.
    for (const RecordedCall& c : pieces(calls, 4))
        if (std::abs(c.points[2].x - 100 * 256) < 64 && std::abs(c.points[3].x - 100 * 256) < 64 &&
            c.points[0].x < 99 * 256)
            cutHeads.push_back(c);
    ASSERT_EQ(cutHeads.size(), 1u);
    const RecordedCall& before = cutHeads[0];
    EXPECT_NEAR(before.points[0].x, (40 + 7 * unit) * 256, 24) << "the head's base 2 L past its start";
    EXPECT_NEAR(distance(before.points[0], before.points[1]), unit * 256, 24);
    EXPECT_NEAR(distance(before.points[2], before.points[3]), wide, 24);
    // The two cut points lie evenly on either side of the road at y = 20, so their sum is twice
    // that.
    EXPECT_NEAR(before.points[2].y + before.points[3].y, 2 * 20 * 256, 16);

    // The tip goes on down the second segment, as wide at the corner.
    const RecordedCall* after = nullptr;
    const std::vector<RecordedCall> tips = pieces(calls, 3);
    for (const RecordedCall& c : tips)
        if (std::abs(c.points[0].y - 20 * 256) < 64 && std::abs(c.points[1].y - 20 * 256) < 64) after = &c;
    ASSERT_NE(after, nullptr);
    EXPECT_NEAR(distance(after->points[0], after->points[1]), wide, 24);
    EXPECT_NEAR(after->points[2].x, 100 * 256, 16);
    // The first segment hands on 5 L - 60 as the start, so the tip, 3 L further, lies 8 L - 60
    // past the corner. With L at 7.75 pixels that is 62 - 60 = 2 pixels, equal to the width left
    // there.
    EXPECT_NEAR(after->points[2].y, 20 * 256 + wide, 24);
}

TEST_F(ChevronStripTest, SegmentsOutOfViewNeitherDrawNorMoveTheStrip) {
    const std::vector<RecordedCall> alone = strip(line({{-20, 60}, {200, 60}}), 3);
    // A segment outside the visible rectangle is passed over before the walk position changes.
    // Phase 3 starts the walk at -3 L + 3 L = 0, and that 0 must still hold on reaching (-20, 60),
    // whatever lies before it.
    ASSERT_FALSE(alone.empty());
    // 600 and about 370 pixels before it, all left of the screen.
    const std::vector<RecordedCall> away = strip(line({{-900, 300}, {-300, 300}, {-20, 60}, {200, 60}}), 3);
    ASSERT_EQ(away.size(), alone.size());
    for (std::uint32_t i = 0; i < alone.size(); ++i) EXPECT_EQ(away[i].points, alone[i].points) << i;
}

TEST_F(ChevronStripTest, NothingWithATransparentColourWhileZoomingOrOnTheGlobeSeenFromAbove) {
    const std::vector<Point> road = line({{10, 60}, {230, 60}});
    EXPECT_TRUE(strip(road, 1, kChevronPlain, 0x00F8F8F8u).empty());
    const MapViewport kept = view;
    view.scale = 2.25f;
    EXPECT_TRUE(strip(road, 1).empty());
    // Put back first, so that the fractional scale cannot be what stops the drawing on the globe.
    view = kept;
    testing::ProjectionScope globe(ProjectionMode::kGlobe);
    EXPECT_TRUE(strip(road, 1).empty());
}

TEST_F(ChevronStripTest, DegenerateParametersDrawNothingAndNeverLoop) {
    const std::vector<Point> road = line({{10, 60}, {230, 60}});
    // A length scale of 0 makes L 0, which passes the minimum length test as 0 is not above any
    // total; the later check on L and spacing has to stop it, before the walk divides by the
    // spacing or steps by it.
    EXPECT_TRUE(strip(road, 1, ChevronParams{4, 256, 0, 256}).empty()) << "no length";
    EXPECT_TRUE(strip(road, 1, ChevronParams{4, 256, 256, 0}).empty()) << "no spacing";
    // A period of 0 or less keeps the chevrons still.
    const std::vector<RecordedCall> still = strip(road, 0);
    // Without a positive period the phase is ignored and the walk starts at -3 L, just as with
    // phase 0.
    for (const std::int32_t period : {0, -5}) {
        const std::vector<RecordedCall> got = strip(road, 7, ChevronParams{period, 256, 256, 256});
        ASSERT_EQ(got.size(), still.size());
        for (std::uint32_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].points, still[i].points);
    }
    // A point repeated is a segment without length.
    EXPECT_EQ(strip(line({{10, 60}, {10, 60}, {230, 60}}), 1).size(), strip(road, 1).size());
}

TEST_F(ChevronStripTest, AVeryLongSegmentOnlyWalksTheChevronsInView) {
    // Millions of chevrons long, a handful of them on the screen.
    const Point a = at(0, 60), b = at(200, 60);
    // The step of 2,000,000,000 still fits a signed 32-bit difference; a longer one would be
    // passed over as a segment without length.
    const std::vector<Point> road = {Point{-1000000000, a.y}, Point{1000000000, b.y}};
    const std::vector<RecordedCall> got = strip(road, 1);
    ASSERT_FALSE(got.empty());
    // The walk jumps ahead by whole spacings to the first chevron near the view, which keeps the 4
    // L rhythm and the number of calls small.
    EXPECT_LT(got.size(), 80u);
    // The chevrons on the screen are those of the plain walk: 4 L apart.
    const std::vector<RecordedCall> heads = pieces(got, 3);
    ASSERT_GE(heads.size(), 3u);
    for (std::uint32_t i = 1; i < heads.size(); ++i)
        EXPECT_NEAR(heads[i].points[2].x - heads[i - 1].points[2].x, 4 * unitPixels() * 256, 8);
}

TEST_F(ChevronStripTest, AShaftWithoutWidthIsAOnePixelLineOnTheRoad) {
    // Heads 1/256 of s wide: the shafts have no width left and project to
    // two points.
    const std::vector<RecordedCall> calls =
        strip(line({{10, 60}, {230, 60}}), 1, ChevronParams{4, 1, 256, 256});
    std::uint32_t lines = 0;
    for (const RecordedCall& c : calls) {
        if (c.kind != PainterCall::Polyline) continue;
        ++lines;
        EXPECT_EQ(c.colour, kChevronOutline);
        EXPECT_EQ(c.a, 1);
        ASSERT_EQ(c.points.size(), 2u);
        // Whole pixels along the road.
        for (const Point& p : c.points) {
            // Line ends are rounded to whole pixels before they are drawn, so there is no factor
            // of 256 here.
            EXPECT_NEAR(p.y, 60, 1);
            EXPECT_GE(p.x, 9);
            EXPECT_LE(p.x, 231);
        }
    }
    EXPECT_GE(lines, 5u);
}

TEST_F(ChevronStripTest, PointsWithHeightGiveTheFlatShapesSeenFromAboveAndScratchIsKept) {
    const std::vector<Point> road = line({{10, 60}, {120, 90}, {230, 60}});
    std::vector<Point3> lifted;
    for (const Point& p : road) lifted.push_back(Point3{p.x, p.y, 0});
    const std::vector<RecordedCall> flat = strip(road, 3);
    // The flat and the height variant fill separate arrays of the scratch, so drawing with height
    // must leave this storage alone.
    const Point* kept = scratch.points.data();
    graphics::testing::RecordingPainter recorder(painter);
    ChevronStrip::drawWithHeight(view, painter, lifted.data(), 3, kChevronFill, kChevronOutline,
                                 kChevronHalfWidth, kChevronPlain, 3, scratch);
    ASSERT_EQ(recorder.calls.size(), flat.size());
    for (std::uint32_t i = 0; i < flat.size(); ++i) EXPECT_EQ(recorder.calls[i].points, flat[i].points);
    // Drawing again needs no new storage.
    strip(road, 4);
    EXPECT_EQ(scratch.points.data(), kept);
    EXPECT_EQ(scratch.segments.size(), 2u);
    EXPECT_EQ(scratch.points3.size(), 3u);
}

TEST_F(ChevronStripTest, TiltedStripsRiseWithTheRoad) {
    testing::RecordedScene scene;
    view.setTilt(kChevronSurface, 25);
    ASSERT_NE(view.tilt(), view.topDownTilt());
    const Point a = at(40, 110), b = at(200, 110);
    const Point3 ground[2] = {{a.x, a.y, 0}, {b.x, b.y, 0}};
    const Point3 ramp[2] = {{a.x, a.y, 0}, {b.x, b.y, 2048}};
    graphics::testing::RecordingPainter recorder(painter);
    ChevronStrip::drawWithHeight(view, painter, ground, 2, kChevronFill, kChevronOutline, kChevronHalfWidth,
                                 kChevronPlain, 1, scratch);
    const std::vector<RecordedCall> flat = recorder.calls;
    // Both strips go to the same recorder, so the flat calls are copied and cleared before the
    // ramp is drawn.
    recorder.calls.clear();
    ChevronStrip::drawWithHeight(view, painter, ramp, 2, kChevronFill, kChevronOutline, kChevronHalfWidth,
                                 kChevronPlain, 1, scratch);
    ASSERT_FALSE(flat.empty());
    ASSERT_FALSE(recorder.calls.empty());
    // The far end of the ramp stands higher on the screen.
    EXPECT_LT(recorder.calls.back().points[0].y, flat.back().points[0].y);
}

// The strip of a main road at phase p and p + period: the same pixels, so
// both compare with one golden.
TEST_F(ChevronStripTest, Picture) {
    const std::vector<Point> road = line({{-20, 110}, {70, 100}, {120, 40}, {200, 60}, {260, 20}});
    // Period 8000, so phases 1234 and 9234 both shift the chevrons by 1234/8000 of the spacing,
    // about 0.62 L.
    const ChevronParams main = roadTypeScales(256);
    for (const std::uint32_t phase : {1234u, 1234u + 8000u}) {
        // Painted over each time, or the second comparison would also see the first strip.
        painter.fillRect(os::Rect(0, 0, kChevronSurface.x, kChevronSurface.y), 0xFF707070u);
        ChevronStrip::draw(view, painter, road.data(), 5, 0xFF40D0FFu, 0xFF004060u, 6, main, phase, scratch);
        graphics::testing::saveForLooking(painter, "chevron_strip");
        EXPECT_EQ(graphics::testing::compareWithGolden(painter, __FILE__, "chevron_strip"), "") << phase;
    }
}

}  // namespace
}  // namespace render
