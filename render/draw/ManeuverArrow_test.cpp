#include "render/draw/ManeuverArrow.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/RecordingPainter.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "render/draw/PolylineStyle.h"
#include "render/testing/SkinnedFrame.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render {
namespace {

using graphics::PainterCall;
using graphics::testing::RecordedCall;
using graphics::testing::RecordingPainter;

constexpr graphics::Color kGrey = 0xFF808080u;
constexpr graphics::Color kWhite = 0xFFFFFFFFu;
constexpr graphics::Color kRed = 0xFF0000FFu;

double pixelsBetween(const os::Point& a, const os::Point& b) {
    return std::hypot((a.x - b.x) / 256.0, (a.y - b.y) / 256.0);
}

// The calibrated view: 1000 map units east are 21 pixels, and its centre
// is at (240, 204).  Lines run east from 2000 units west of the centre.
class ArrowTest : public ::testing::Test {
protected:
    ArrowTest() {
        style.width = 10;
        style.outlineWidth = 3;
        style.color = kWhite;
        style.outlineColor = kRed;
        style.startCap = PolylineStyle::kCapWrapped;
        style.endCap = PolylineStyle::kCapArrowHead;
    }

    os::Point3 point(std::int32_t east, std::int32_t north, std::int32_t z = 0) const {
        return os::Point3{view.projectedCenter.x + east, view.projectedCenter.y + north, z};
    }
    os::Point screen(const os::Point3& p) const {
        os::Point out;
        view.projectedPoint3ToScreenQ8(p, out);
        return out;
    }
    bool covered(std::int32_t x, std::int32_t y) const { return painter.levelAt(os::Point{x, y}); }

    MapViewport view = testing::calibratedView();
    graphics::Painter painter = graphics::testing::makePainter(graphics::Argb32, 480, 272, kGrey);
    PolylineStyle style;
};

TEST_F(ArrowTest, AStyleOfWidthZeroDrawsNothing) {
    const os::Point3 line[2] = {point(-2000, 0), point(2000, 0)};
    style.width = 0;
    RecordingPainter recording(painter);
    ManeuverArrow::draw(view, painter, line, 2, style);
    EXPECT_TRUE(recording.calls.empty());
}

TEST_F(ArrowTest, TwoPointsGiveOnePieceAndAHeadInEachPass) {
    const os::Point3 line[2] = {point(-2000, 0), point(2000, 0)};
    RecordingPainter recording(painter);
    ManeuverArrow::draw(view, painter, line, 2, style);
    const auto calls = recording.of(PainterCall::FillStyled);
    ASSERT_EQ(calls.size(), 4u);
    const os::Point start = screen(line[0]);
    const os::Point end = screen(line[1]);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].colour, i < 2 ? kRed : kWhite) << i;
        EXPECT_EQ(calls[i].a, graphics::FillSolid) << i;
        EXPECT_EQ(calls[i].points.size(), i % 2 == 0 ? 4u : 5u) << i;
    }
    const std::vector<os::Point>& outlinePiece = calls[0].points;
    const std::vector<os::Point>& outlineHead = calls[1].points;
    const std::vector<os::Point>& fillPiece = calls[2].points;
    const std::vector<os::Point>& fillHead = calls[3].points;
    // The outline's tip is the last point; the fill's 2.4 outline widths
    // (7.2 pixels) before it.
    EXPECT_EQ(outlineHead[2], end);
    EXPECT_NEAR(pixelsBetween(fillHead[2], end), 7.2, 0.1);
    // The outline wraps 1.5 outline widths around the start, and both passes
    // start another pixel (half a step) back.
    EXPECT_NEAR((start.x - outlinePiece[1].x) / 256.0, 5.5, 0.1);
    EXPECT_NEAR((start.x - fillPiece[1].x) / 256.0, 1.0, 0.1);
    // The heads are twice as wide as their bands, and the pieces reach half a
    // step into them.
    for (const auto* pass : {&calls[0], &calls[2]}) {
        const std::vector<os::Point>& piece = pass[0].points;
        const std::vector<os::Point>& head = pass[1].points;
        EXPECT_NEAR(pixelsBetween(head[1], head[3]), 2 * pixelsBetween(piece[1], piece[2]), 0.1);
        EXPECT_NEAR((piece[3].x - head[0].x) / 256.0, 1.0, 0.1);
    }
    // Band widths: 10 + 1.5 pixels for the outline, 10 - 2 x 3 for the fill.
    EXPECT_NEAR(pixelsBetween(outlinePiece[1], outlinePiece[2]), 11.5, 0.1);
    EXPECT_NEAR(pixelsBetween(fillPiece[1], fillPiece[2]), 4.0, 0.1);

    // Without the wrapped cap the outline starts a pixel back, as the fill.
    style.startCap = PolylineStyle::kCapRound;
    RecordingPainter plain(painter);
    ManeuverArrow::drawPass(view, painter, line, 2, style, true);
    EXPECT_NEAR((start.x - plain.of(PainterCall::FillStyled)[0].points[1].x) / 256.0, 1.0, 0.1);
}

TEST_F(ArrowTest, ATurnIsJoinedLikeAFilledBand) {
    // A right angle: a bevel closes the outer gap in both passes.
    const os::Point3 line[3] = {point(-2000, 0), point(0, 0), point(0, -2000)};
    RecordingPainter recording(painter);
    ManeuverArrow::draw(view, painter, line, 3, style);
    const auto calls = recording.of(PainterCall::FillStyled);
    ASSERT_EQ(calls.size(), 6u);
    for (std::size_t first : {0u, 3u}) {
        EXPECT_EQ(calls[first].points.size(), 5u);
        EXPECT_EQ(calls[first + 1].points.size(), 4u);
        EXPECT_EQ(calls[first + 2].points.size(), 5u);
        // The bevel's last point is the next piece's outer start corner,
        // from where that piece starts a pixel back.
        EXPECT_NEAR(pixelsBetween(calls[first].points[4], calls[first + 1].points[2]), 1.0, 0.1);
    }
}

TEST_F(ArrowTest, InTheRowsTheGroundRowCoversOthersDarken) {
    const os::Point3 line[2] = {point(-2000, 0), point(2000, 0)};
    painter.resizeLevelMap();
    {
        RecordingPainter recording(painter);
        ManeuverArrow::drawInRow(view, painter, line, 2, style, true);
        ASSERT_EQ(recording.calls.size(), 2u);  // piece and head
        for (const RecordedCall& call : recording.calls) {
            EXPECT_EQ(call.kind, PainterCall::CoverPolygon);
            EXPECT_EQ(call.a, 1);
        }
        // No start wrap: a pixel back from the first point.
        EXPECT_NEAR((screen(line[0]).x - recording.calls[0].points[1].x) / 256.0, 1.0, 0.1);
    }
    EXPECT_TRUE(covered(240, 204));
    EXPECT_FALSE(covered(240, 212));
    EXPECT_EQ(graphics::testing::nativeAt(painter, 240, 204), kGrey);

    graphics::Painter other = graphics::testing::makePainter(graphics::Argb32, 480, 272, kGrey);
    PolylineStyle raised = style;
    raised.heightOffset = 1;
    RecordingPainter recording(other);
    ManeuverArrow::drawInRow(view, other, line, 2, raised, false);
    const auto batched = recording.of(PainterCall::BatchPolygon);
    ASSERT_EQ(batched.size(), 2u);  // the footprint: band to the head's base, head
    EXPECT_EQ(batched[0].a, graphics::FillNone);
    EXPECT_EQ(batched[1].points.size(), 5u);
    EXPECT_EQ(batched[1].points[2], screen(line[1]));
    const auto resolved = recording.of(PainterCall::ResolveCoverage);
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(resolved[0].a, 0);
    EXPECT_EQ(graphics::testing::nativeAt(other, 240, 204), 0xFF404040u);  // halved
    EXPECT_EQ(graphics::testing::nativeAt(other, 240, 214), kGrey);
}

// Footprints of raised lines in the coverage layer: a band of 10 pixels
// along y 204 from x 198 to 282.
struct FootprintCase {
    std::int32_t firstZ, lastZ, heightOffset;
    bool startCovered, endCovered;              // 3 pixels beyond each end
    bool startInsideCovered, endInsideCovered;  // 5 pixels inside
};

TEST_F(ArrowTest, FootprintEndsOnTheGroundAreShortenedRaisedEndsRounded) {
    style.startCap = style.endCap = PolylineStyle::kCapRound;
    const FootprintCase cases[] = {
        {0, 0, 0, false, false, false, false},    // on the ground: both ends 10 pixels short
        {512, 512, 0, true, true, true, true},    // raised: round caps
        {512, 0, 0, true, false, true, false},    // a ramp down: a cap at the start only
        {0, 0, 512, false, false, false, false},  // grounded by the points' own heights
    };
    for (const FootprintCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.firstZ << " " << c.lastZ << " " << c.heightOffset);
        painter.resizeLevelMap();
        style.heightOffset = c.heightOffset;
        const os::Point3 line[3] = {point(-2000, 0, c.firstZ), point(0, 0, c.firstZ),
                                    point(2000, 0, c.lastZ)};
        RecordingPainter recording(painter);
        PolylineFootprint::drawInRow(view, painter, line, 3, style);
        ASSERT_EQ(recording.of(PainterCall::ResolveCoverage).size(), 1u);
        EXPECT_EQ(recording.of(PainterCall::ResolveCoverage)[0].a, 1);
        const os::Point start = MapViewport::q8ToPixel(screen(line[0]));
        const os::Point end = MapViewport::q8ToPixel(screen(line[2]));
        EXPECT_TRUE(covered(240, 204));
        EXPECT_TRUE(covered(start.x + 15, 204));
        EXPECT_TRUE(covered(end.x - 15, 204));
        EXPECT_FALSE(covered(240, 212));
        EXPECT_EQ(covered(start.x - 3, 204), c.startCovered);
        EXPECT_EQ(covered(end.x + 3, 204), c.endCovered);
        EXPECT_EQ(covered(start.x + 5, 204), c.startInsideCovered);
        EXPECT_EQ(covered(end.x - 5, 204), c.endInsideCovered);
        EXPECT_EQ(graphics::testing::nativeAt(painter, 240, 204), kGrey);
    }
}

TEST_F(ArrowTest, FootprintShapes) {
    // One-sided: the band lies on the minus side only (south: down the
    // screen); an arrow head ends at the last point.
    painter.resizeLevelMap();
    style.oneSided = 1;
    const os::Point3 line[2] = {point(-2000, 0, 512), point(2000, 0, 512)};
    PolylineFootprint::drawInRow(view, painter, line, 2, style);
    EXPECT_TRUE(covered(240, 208));
    EXPECT_FALSE(covered(240, 200));

    style.oneSided = 0;
    style.heightOffset = 1;
    RecordingPainter recording(painter);
    PolylineFootprint::add(view, painter, line, 2, style, false);
    const auto batched = recording.of(PainterCall::BatchPolygon);
    ASSERT_EQ(batched.size(), 2u);
    EXPECT_EQ(batched[1].points[2], screen(line[1]));
    // Its base lies 8/5 of the width (16 pixels) before the tip.
    EXPECT_NEAR(pixelsBetween(batched[1].points[0], batched[1].points[4]), 10.0, 0.1);
    EXPECT_NEAR((screen(line[1]).x - batched[1].points[0].x) / 256.0, 16.0, 0.1);
}

TEST_F(ArrowTest, ThinFootprintsAreCoverageLines) {
    const os::Point3 line[3] = {point(-2000, 0), point(0, 0), point(0, 2000)};
    for (std::int32_t width : {PolylineStyle::kThin, PolylineStyle::kDashed}) {
        style.width = width;
        painter.resizeLevelMap();
        RecordingPainter recording(painter);
        PolylineFootprint::drawInRow(view, painter, line, 3, style);
        const auto lines = recording.of(PainterCall::CoverLine);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].a, 1);
        EXPECT_EQ(lines[0].points, (std::vector<os::Point>{screen(line[0]), screen(line[1])}));
        EXPECT_TRUE(covered(220, 204));
        EXPECT_TRUE(recording.of(PainterCall::BatchPolygon).empty());
    }
    // In a raised row the arrow's thin footprint darkens.
    graphics::Painter other = graphics::testing::makePainter(graphics::Argb32, 480, 272, kGrey);
    RecordingPainter recording(other);
    ManeuverArrow::drawInRow(view, other, line, 3, style, false);
    const auto lines = recording.of(PainterCall::CoverLine);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].a, 0);
    EXPECT_NE(graphics::testing::nativeAt(other, 220, 204), kGrey);
}

TEST_F(ArrowTest, DamagedCoordinatesNeverOverflow) {
    // Points from damaged map data: the arithmetic wraps or widens instead of
    // overflowing (the sanitizers watch), and each row entry resolves its
    // batch once.
    const std::int32_t lo = INT32_MIN;
    const std::int32_t hi = INT32_MAX;
    const os::Point3 line[5] = {{lo, lo, hi}, {hi, hi, lo}, {lo, hi, 0}, {0, 0, hi}, {hi, lo, 0}};
    painter.resizeLevelMap();
    style.heightOffset = hi;
    for (std::uint8_t oneSided : {0, 1}) {
        style.oneSided = oneSided;
        RecordingPainter recording(painter);
        ManeuverArrow::draw(view, painter, line, 5, style);
        ManeuverArrow::drawInRow(view, painter, line, 5, style, true);
        ManeuverArrow::drawInRow(view, painter, line, 5, style, false);
        PolylineFootprint::drawInRow(view, painter, line, 5, style);
        EXPECT_EQ(recording.of(PainterCall::ResolveCoverage).size(), 2u);
    }
}

TEST(ManeuverArrowPicture, TheRouteManeuverArrow) {
    // The type-304 arrow as the skin's route maneuver pens give it: a white
    // band of 10 pixels with a red outline of 3, wrapped at the start, with a
    // head at the end; here a left turn in the half-size calibrated view
    // (centre at (120, 102); 1000 units are 21 pixels east, 37 north).
    const MapViewport view = testing::SkinnedFrame::halfView();
    graphics::Painter picture = graphics::testing::makePainter(graphics::Argb32, 240, 136, 0xFFC8D8C0u);
    PolylineStyle style;
    style.width = 10;
    style.outlineWidth = 3;
    style.color = kWhite;
    style.outlineColor = kRed;
    style.startCap = PolylineStyle::kCapWrapped;
    style.endCap = PolylineStyle::kCapArrowHead;
    const os::Point c = view.projectedCenter;
    const os::Point3 line[4] = {{c.x - 3000, c.y - 700, 0},
                                {c.x - 500, c.y - 400, 0},
                                {c.x + 800, c.y + 300, 0},
                                {c.x - 800, c.y + 2200, 0}};
    ManeuverArrow::draw(view, picture, line, 4, style);
    graphics::testing::saveForLooking(picture, "maneuver_arrow");
    EXPECT_EQ(graphics::testing::compareWithGolden(picture, __FILE__, "maneuver_arrow"), "");
}

}  // namespace
}  // namespace render
