// Filled bands pinned as the exact 24.8 polygons they hand the painter's
// batch.  Most cases use screen points (16.16 pixels), whose way to the
// screen is a shift, so that every corner can be worked out by hand; the
// map point kinds are checked against the view's own projection of corners
// built in map units.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <vector>

#include "base/geometry/Geometry.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/RecordingPainter.h"
#include "render/draw/MapPolyline.h"
#include "render/draw/PolylineStyle.h"
#include "render/draw/Skin.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace os {
inline void PrintTo(const Point& p, std::ostream* out) { *out << "{" << p.x << ", " << p.y << "}"; }
}  // namespace os

namespace render {

namespace {

using graphics::PainterCall;
using graphics::testing::RecordingPainter;
using os::Point;
using os::Point3;
using Polygons = std::vector<std::vector<Point>>;

constexpr graphics::Color kFill = 0xFF3060C0u;
constexpr graphics::Color kOutline = 0xFF202020u;
constexpr std::uint8_t kFlat = 9;  // a cap code that draws nothing

Point px(std::int32_t x, std::int32_t y) { return Point{x << 16, y << 16}; }

PolylineStyle bandStyle(std::int32_t width, std::int32_t outlineWidth, std::uint8_t startCap,
                        std::uint8_t endCap, std::uint8_t oneSided = 0) {
    PolylineStyle s;
    s.width = width;
    s.color = kFill;
    s.outlineWidth = outlineWidth;
    s.outlineColor = kOutline;
    s.startCap = startCap;
    s.endCap = endCap;
    s.oneSided = oneSided;
    return s;
}

Polygons batchPolygons(const RecordingPainter& seen) {
    Polygons out;
    for (const auto& call : seen.of(PainterCall::BatchPolygon)) out.push_back(call.points);
    return out;
}

// One pass of a screen band, its polygons.
Polygons screenPass(const std::vector<Point>& pixels, const PolylineStyle& style, bool outline) {
    graphics::Painter painter(graphics::Argb32, 240, 136);
    RecordingPainter seen(painter);
    std::vector<Point> points;
    for (const Point& p : pixels) points.push_back(px(p.x, p.y));
    const MapViewport view = testing::SkinnedFrame::halfView();
    MapPolyline::drawBandScreen(view, painter, points.data(), static_cast<std::uint32_t>(points.size()),
                                style, outline);
    // One batch a pass, every polygon in the pass's colour.
    EXPECT_EQ(seen.of(PainterCall::BatchBegin).size(), 1u);
    EXPECT_EQ(seen.of(PainterCall::BatchEnd).size(), 1u);
    for (const auto& call : seen.of(PainterCall::BatchPolygon)) {
        EXPECT_EQ(call.colour, outline ? kOutline : kFill);
        EXPECT_EQ(call.a, graphics::FillSolid);
    }
    return batchPolygons(seen);
}

// --- Straight bands and the widths of the passes ---------------------------------------

// Width 8 with an outline of 2: the outline pass is 8 + 2 / 2 pixels wide,
// the fill pass 8 - 2 x 2, each in its own batch and painter mode.
TEST(FilledBands, StraightBandOutlineAndFillPasses) {
    graphics::Painter painter(graphics::Argb32, 240, 136);
    RecordingPainter seen(painter);
    const Point points[2] = {px(10, 20), px(50, 20)};
    MapPolyline::drawScreen(testing::SkinnedFrame::halfView(), painter, points, 2,
                            bandStyle(8, 2, kFlat, kFlat));

    std::vector<PainterCall::Kind> kinds;
    for (const auto& call : seen.calls) kinds.push_back(call.kind);
    using K = PainterCall;
    EXPECT_EQ(kinds,
              (std::vector<PainterCall::Kind>{K::Mode, K::BatchBegin, K::BatchPolygon, K::BatchEnd, K::Mode,
                                              K::BatchBegin, K::BatchPolygon, K::BatchEnd, K::Mode}));
    const auto modes = seen.of(PainterCall::Mode);
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[0].a, 3);
    EXPECT_EQ(modes[1].a, 4);
    EXPECT_EQ(modes[2].a, 1);
    const auto polygons = seen.of(PainterCall::BatchPolygon);
    ASSERT_EQ(polygons.size(), 2u);
    // 4.5 pixels either side of y = 20, then 2.
    EXPECT_EQ(polygons[0].colour, kOutline);
    EXPECT_EQ(polygons[0].points,
              (std::vector<Point>{{12800, 3968}, {2560, 3968}, {2560, 6272}, {12800, 6272}}));
    EXPECT_EQ(polygons[1].colour, kFill);
    EXPECT_EQ(polygons[1].points,
              (std::vector<Point>{{12800, 4608}, {2560, 4608}, {2560, 5632}, {12800, 5632}}));
}

// --- Caps ------------------------------------------------------------------------------

TEST(FilledBands, CapsAtBothEndsByCodeAndPass) {
    const Polygons body = {{{12800, 4096}, {2560, 4096}, {2560, 6144}, {12800, 6144}}};
    const std::vector<Point> roundStart = {
        {2560, 4096}, {1843, 4352}, {1536, 5120}, {1843, 5888}, {2560, 6144}};
    const std::vector<Point> roundEnd = {
        {12800, 6144}, {13516, 5888}, {13824, 5120}, {13516, 4352}, {12800, 4096}};
    const std::vector<Point> squareStart = {{2560, 4096}, {2048, 4096}, {2048, 6144}, {2560, 6144}};
    const std::vector<Point> squareEnd = {{12800, 6144}, {13312, 6144}, {13312, 4096}, {12800, 4096}};
    struct Case {
        std::uint8_t start;
        std::uint8_t end;
        bool outline;
        Polygons expected;
    };
    const Case cases[] = {
        // Round caps: a half disc on the band's own base at either end, in
        // both passes.
        {3, 3, false, {roundStart, body[0], roundEnd}},
        {3, 3, true, {roundStart, body[0], roundEnd}},
        // Extended butt: two pixels past the end in the fill pass only.
        {0, 0, false, {squareStart, body[0], squareEnd}},
        {0, 0, true, body},
        {3, 0, false, {roundStart, body[0], squareEnd}},
        {3, 0, true, {roundStart, body[0]}},
        // Wrapped start, arrow head and unknown codes leave the ends flat.
        {1, 2, false, body},
        {7, 255, false, body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "caps " << int(c.start) << ", " << int(c.end) << " outline " << c.outline);
        EXPECT_EQ(screenPass({{10, 20}, {50, 20}}, bandStyle(8, 0, c.start, c.end), c.outline), c.expected);
    }
}

// --- Joins -----------------------------------------------------------------------------

// Width 10 from (10, 60) to (60, 60), then on to the points after.
TEST(FilledBands, JoinsMiterInsideAndBevelOutside) {
    struct Case {
        const char* what;
        std::vector<Point> next;
        Polygons expected;
    };
    const Case cases[] = {
        // A turn of under 13 degrees: the outer corner of the first piece
        // moves onto the second piece's (the gap is below r / sqrt 20), the
        // inner edges end at their crossing, no bevel.
        {"gentle turn down",
         {{110, 65}},
         {{{15487, 14086}, {2560, 14080}, {2560, 16640}, {15296, 16640}},
          {{28287, 15366}, {15487, 14086}, {15296, 16640}, {28032, 17913}}}},
        {"gentle turn up",
         {{110, 55}},
         {{{15296, 14080}, {2560, 14080}, {2560, 16640}, {15487, 16633}},
          {{28032, 12806}, {15296, 14080}, {15487, 16633}, {28287, 15353}}}},
        // 45 degrees: the first piece carries the bevel as a fifth point.
        {"45 degrees down",
         {{100, 100}},
         {{{15360, 14080}, {2560, 14080}, {2560, 16640}, {14830, 16640}, {16265, 14455}},
          {{26505, 24695}, {16265, 14455}, {14830, 16640}, {24695, 26505}}}},
        {"45 degrees up",
         {{100, 20}},
         {{{14830, 14080}, {2560, 14080}, {2560, 16640}, {15360, 16640}, {16265, 16265}},
          {{24695, 4215}, {14830, 14080}, {16265, 16265}, {26505, 6025}}}},
        // A hairpin: the inner crossing lies outside the first segment, so
        // its inner edge ends at V + o1 and the next starts at V + o2; the
        // two pieces overlap near the inner corner.
        {"hairpin",
         {{20, 66}},
         {{{15360, 14080}, {2560, 14080}, {2560, 16640}, {15360, 16640}, {15549, 16625}},
          {{5309, 18161}, {15549, 16625}, {15170, 14094}, {4930, 15630}}}},
        {"hairpin up",
         {{20, 54}},
         {{{15360, 14080}, {2560, 14080}, {2560, 16640}, {15360, 16640}, {15549, 14094}},
          {{4930, 15089}, {15170, 16625}, {15549, 14094}, {5309, 12558}}}},
        // The edges cross within the first segment, but beyond the end of
        // the short second one: no miter there either.
        {"short segment back",
         {{52, 64}},
         {{{15360, 14080}, {2560, 14080}, {2560, 16640}, {15360, 16640}, {15932, 16504}},
          {{13884, 17528}, {15932, 16504}, {14787, 14215}, {12739, 15239}}}},
        // The short middle piece's minus edge would run backwards, from the
        // first join's outer corner to past its own start: the quadrilateral
        // is untwisted by swapping that edge's ends.
        {"folded middle piece",
         {{54, 68}, {54, 84}},
         {{{15360, 14080}, {2560, 14080}, {2560, 16640}, {12800, 16640}, {16384, 16128}},
          {{16384, 16128}, {15104, 17834}, {12800, 16640}, {12800, 16640}, {12544, 17408}},
          {{15104, 21504}, {15104, 17834}, {12544, 17408}, {12544, 21504}}}},
        // Collinear: two pieces sharing their edge at the middle point.
        {"straight on",
         {{110, 60}},
         {{{15360, 14080}, {2560, 14080}, {2560, 16640}, {15360, 16640}},
          {{28160, 14080}, {15360, 14080}, {15360, 16640}, {28160, 16640}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Point> points = {{10, 60}, {60, 60}};
        points.insert(points.end(), c.next.begin(), c.next.end());
        EXPECT_EQ(screenPass(points, bandStyle(10, 0, kFlat, kFlat), false), c.expected);
    }
}

// A repeated point has no direction and so no offset: its piece shrinks to
// the vertex and covers nothing, and the band goes on from the vertex's own
// offsets.
TEST(FilledBands, ZeroLengthSegmentsCoverNothing) {
    const Polygons polygons =
        screenPass({{10, 60}, {60, 60}, {60, 60}, {110, 60}}, bandStyle(10, 0, kFlat, kFlat), false);
    ASSERT_EQ(polygons.size(), 3u);
    EXPECT_EQ(polygons[0],
              (std::vector<Point>{{15360, 14080}, {2560, 14080}, {2560, 16640}, {15360, 16640}}));
    EXPECT_EQ(polygons[1], (std::vector<Point>(4, Point{15360, 15360})));
    EXPECT_EQ(polygons[2],
              (std::vector<Point>{{28160, 14080}, {15360, 14080}, {15360, 16640}, {28160, 16640}}));
}

// --- One-sided bands -------------------------------------------------------------------

TEST(FilledBands, OneSidedBandsLieOnTheMinusSide) {
    struct Case {
        const char* what;
        std::vector<Point> points;
        std::uint8_t caps;
        Polygons expected;
    };
    const Case cases[] = {
        // The full width on one side, the centre line as the plus edge;
        // round caps centred on the line with the full width as radius.
        {"straight, round caps",
         {{10, 20}, {50, 20}},
         3,
         {{{2560, 3072}, {1126, 3584}, {512, 5120}, {1126, 6656}, {2560, 7168}},
          {{12800, 3072}, {2560, 3072}, {2560, 5120}, {12800, 5120}},
          {{12800, 7168}, {14233, 6656}, {14848, 5120}, {14233, 3584}, {12800, 3072}}}},
        // Turning towards the plus side, the minus edge is the outer one:
        // it meets the next minus edge at their crossing, past the vertex.
        {"turn to the plus side",
         {{10, 60}, {60, 60}, {70, 80}},
         kFlat,
         {{{16942, 12800}, {2560, 12800}, {2560, 15360}, {15360, 15360}},
          {{20209, 19335}, {16942, 12800}, {15360, 15360}, {17920, 20480}}}},
        // Turning the other way, the inner crossing within the segment.
        {"turn to the minus side",
         {{10, 60}, {60, 60}, {70, 40}},
         kFlat,
         {{{13777, 12800}, {2560, 12800}, {2560, 15360}, {15360, 15360}},
          {{15630, 9095}, {13777, 12800}, {15360, 15360}, {17920, 10240}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t width = c.points.size() == 2 ? 8 : 10;
        EXPECT_EQ(screenPass(c.points, bandStyle(width, 0, c.caps, c.caps, 1), false), c.expected);
    }
}

// --- Map points ------------------------------------------------------------------------

// Flat points: the offsets are built in map units from the pixel width at
// the view's scale, and each corner goes to the screen through the view.
TEST(FilledBands, FlatPointsAreOffsetInMapUnits) {
    const MapViewport view = testing::SkinnedFrame::halfView();
    const Point c = view.projectedCenter;
    const Point points[2] = {{c.x - 1000, c.y}, {c.x + 1000, c.y}};
    graphics::Painter painter(graphics::Argb32, 240, 136);
    RecordingPainter seen(painter);
    MapPolyline::drawBand(view, painter, points, 2, bandStyle(8, 0, 3, kFlat), false);

    const std::int32_t half = view.pixelsToMap(8, 0) / 2;
    ASSERT_GT(half, 100);
    const Point body[4] = {{c.x + 1000, c.y - half},
                           {c.x - 1000, c.y - half},
                           {c.x - 1000, c.y + half},
                           {c.x + 1000, c.y + half}};
    const Point cap[5] = {{c.x - 1000, c.y - half},
                          {c.x - 1000 - 7 * half / 10, c.y - half + half / 4},
                          {c.x - 1000 - half, c.y},
                          {c.x - 1000 - 7 * half / 10, c.y + half - half / 4},
                          {c.x - 1000, c.y + half}};
    std::vector<Point> bodyScreen(4), capScreen(5);
    view.projectedPointsToQ8Public(body, 4, bodyScreen.data());
    view.projectedPointsToQ8Public(cap, 5, capScreen.data());
    EXPECT_EQ(batchPolygons(seen), (Polygons{capScreen, bodyScreen}));
}

// Unprojected points are projected point by point and then drawn as flat
// ones.
TEST(FilledBands, UnprojectedPointsDrawAsTheirProjections) {
    const MapViewport view = testing::SkinnedFrame::halfView();
    const Point c = view.center;
    const Point map[3] = {{c.x - 3000, c.y + 500}, {c.x, c.y - 800}, {c.x + 2500, c.y + 2000}};
    Point projected[3];
    for (int i = 0; i < 3; ++i) projected[i] = view.projectPoint(map[i]);
    const PolylineStyle style = bandStyle(9, 2, 3, 0);

    graphics::Painter a(graphics::Argb32, 240, 136);
    RecordingPainter seenA(a);
    MapPolyline::drawUnprojected(view, a, map, 3, style);
    graphics::Painter b(graphics::Argb32, 240, 136);
    RecordingPainter seenB(b);
    MapPolyline::drawFlat(view, b, projected, 3, style);
    ASSERT_EQ(seenA.calls.size(), seenB.calls.size());
    EXPECT_GT(batchPolygons(seenA).size(), 4u);
    EXPECT_EQ(batchPolygons(seenA), batchPolygons(seenB));
}

// Points with a height: the higher end of a ramp is rounded whatever the
// style says, the other end follows the style.
TEST(FilledBands, TheHigherEndOfARampIsRound) {
    const MapViewport view = testing::SkinnedFrame::halfView();
    const Point c = view.projectedCenter;
    struct Case {
        std::int32_t z0;
        std::int32_t z1;
        std::uint8_t startCap;
        std::uint8_t endCap;
        std::vector<std::uint32_t> sizes;  // points of each polygon
    };
    const Case cases[] = {
        {0, 1024, kFlat, kFlat, {4, 5}}, {1024, 0, kFlat, kFlat, {5, 4}}, {0, 1024, 0, kFlat, {4, 4, 5}},
        {512, 512, kFlat, kFlat, {4}},   {512, 512, 3, 0, {5, 4, 4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "z " << k.z0 << " to " << k.z1);
        const Point3 points[2] = {{c.x - 1000, c.y, k.z0}, {c.x + 1000, c.y, k.z1}};
        graphics::Painter painter(graphics::Argb32, 240, 136);
        RecordingPainter seen(painter);
        MapPolyline::drawBand(view, painter, points, 2, bandStyle(8, 0, k.startCap, k.endCap), false);
        std::vector<std::uint32_t> sizes;
        for (const auto& polygon : batchPolygons(seen))
            sizes.push_back(static_cast<std::uint32_t>(polygon.size()));
        EXPECT_EQ(sizes, k.sizes);
    }
}

// In the tilted view a segment wholly behind the near depth limit adds
// nothing, and the band goes on with the next segment.
TEST(FilledBands, ASegmentBehindTheNearLimitAddsNothing) {
    testing::RecordedScene scene;
    MapViewport view = testing::calibratedView();
    view.setTilt(testing::kScreen, 25);
    ASSERT_EQ(view.tiltInUse, 25);
    const Point c = view.projectedCenter;
    // Depth grows with y in the unrotated view; the near limit is at
    // cameraDist / -2.
    const std::int32_t behind = view.cameraDist / -2 - 3000;
    const Point points[3] = {{c.x - 800, c.y + behind - 2000},
                             {c.x - 400, c.y + behind},
                             {c.x + 400, c.y + 2000}};
    graphics::Painter painter(graphics::Argb32, 480, 272);
    RecordingPainter seen(painter);
    MapPolyline::drawBand(view, painter, points, 3, bandStyle(8, 0, kFlat, kFlat), false);
    const Polygons polygons = batchPolygons(seen);
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].size(), 4u);
}

// Map data is untrusted: coordinates, heights and widths at the ends of
// their range wrap or saturate but never overflow (the sanitizers watch).
TEST(FilledBands, ExtremeValuesDrawWithoutOverflow) {
    constexpr std::int32_t lo = INT32_MIN;
    constexpr std::int32_t hi = INT32_MAX;
    const Point points[5] = {{lo, lo}, {hi, hi}, {lo, hi}, {hi, lo}, {0, 1}};
    const Point3 points3[4] = {{lo, lo, hi}, {hi, hi, lo}, {lo, hi, hi}, {hi, 0, 0}};
    const MapViewport view = testing::SkinnedFrame::halfView();
    graphics::Painter painter(graphics::Argb32, 240, 136);
    for (const std::int32_t width : {1, -1, 3, 40000, hi}) {
        for (const std::uint8_t oneSided : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "width " << width << " one-sided " << int(oneSided));
            PolylineStyle style = bandStyle(width, width == hi ? hi : 2, 3, 0, oneSided);
            style.heightOffset = hi;
            RecordingPainter seen(painter);
            MapPolyline::drawScreen(view, painter, points, 5, style);
            MapPolyline::drawFlat(view, painter, points, 5, style);
            MapPolyline::drawWithHeight(view, painter, points3, 4, style);
            EXPECT_FALSE(seen.calls.empty());
        }
    }
}

// --- The picture ------------------------------------------------------------------------

// Thin, dashed and outlined lines in the calibrated view at half size:
// every cap, a one-sided band with a turn, and a gentle and a sharp join.
TEST(FilledBands, Picture) {
    constexpr graphics::Color kBackground = 0xFFE6F0F5u;
    testing::SkinDataBuilder data;
    data.colour(Skin::kColorBackground, kBackground);
    data.add(testing::areaRecord(75, 75, 30, kBackground));
    testing::SkinnedFrame frame(data);
    graphics::SkinServices::setCurrent(frame.skin.get());
    frame.open();
    const MapViewport& view = frame.ctx.view();
    const auto draw = [&](const std::vector<Point>& pixels, const PolylineStyle& style) {
        std::vector<Point> points;
        for (const Point& p : pixels) points.push_back(view.projectPoint(frame.mapPoint(p.x, p.y)));
        MapPolyline::drawFlat(view, frame.painter, points.data(), static_cast<std::uint32_t>(points.size()),
                              style);
    };
    const auto road = [](std::uint8_t startCap, std::uint8_t endCap, std::uint8_t oneSided = 0) {
        PolylineStyle s = bandStyle(10, 2, startCap, endCap, oneSided);
        s.color = 0xFF40C0F0u;  // red in the low byte, as the painter takes it
        s.outlineColor = 0xFF205080u;
        return s;
    };

    PolylineStyle thin = bandStyle(1, 0, 3, 3);
    draw({{10, 12}, {60, 18}, {110, 8}}, thin);
    thin.outlineWidth = 2;
    draw({{120, 12}, {230, 16}}, thin);
    PolylineStyle dashed = bandStyle(-1, 0, 3, 3);
    draw({{10, 28}, {70, 28}, {110, 36}}, dashed);
    dashed.outlineWidth = 2;
    draw({{120, 28}, {230, 34}}, dashed);

    draw({{20, 55}, {100, 55}}, road(3, 3));
    draw({{140, 55}, {220, 55}}, road(0, 0));
    draw({{20, 80}, {100, 80}}, road(1, 2));
    draw({{140, 72}, {185, 72}, {225, 82}}, road(kFlat, kFlat, 1));
    draw({{15, 105}, {60, 105}, {110, 112}}, road(3, 3));
    draw({{140, 100}, {180, 125}, {225, 98}}, road(0, 3));

    frame.close();
    graphics::SkinServices::setCurrent(nullptr);
    graphics::testing::saveForLooking(frame.painter, "polyline_bands");
    EXPECT_EQ(graphics::testing::compareWithGolden(frame.painter, __FILE__, "polyline_bands"), "");
}

}  // namespace

}  // namespace render
