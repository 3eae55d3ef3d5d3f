// The polyline entries: which form a style chooses and the painter modes
// around the band passes; thin lines in their blended colour and dashed
// lines with their pattern, segment by segment, through a recording
// painter.
#include "render/draw/MapPolyline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "base/memory/RefObject.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/RecordingPainter.h"
#include "graphics/testing/SurfaceBuilder.h"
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
using graphics::testing::RecordedCall;
using graphics::testing::RecordingPainter;
using os::Point;
using os::Point3;
using K = PainterCall;

constexpr graphics::Color kFill = 0x80102030u;
constexpr graphics::Color kOutline = 0xFFF0E0D0u;

Point px(std::int32_t x, std::int32_t y) { return Point{x << 16, y << 16}; }

PolylineStyle lineStyle(std::int32_t width, std::int32_t outlineWidth) {
    PolylineStyle s;
    s.width = width;
    s.color = kFill;
    s.outlineWidth = outlineWidth;
    s.outlineColor = kOutline;
    return s;
}

std::vector<PainterCall::Kind> kindsOf(const RecordingPainter& seen) {
    std::vector<PainterCall::Kind> out;
    for (const RecordedCall& call : seen.calls) out.push_back(call.kind);
    return out;
}

// A skin with the given LogPixel, current while it lives.
class CurrentSkin {
public:
    explicit CurrentSkin(std::uint32_t logPixel) {
        data_.general(Skin::kLogPixel, logPixel);
        skin_ = os::RefPtr<Skin>::adopt(new Skin(package_, data_.data()));
        graphics::SkinServices::setCurrent(skin_.get());
    }
    ~CurrentSkin() { graphics::SkinServices::setCurrent(nullptr); }
    CurrentSkin(const CurrentSkin&) = delete;
    CurrentSkin& operator=(const CurrentSkin&) = delete;

private:
    testing::FontPackage package_;
    testing::SkinDataBuilder data_;
    os::RefPtr<Skin> skin_;
};

class PolylineDispatch : public ::testing::Test {
protected:
    MapViewport view = testing::SkinnedFrame::halfView();
    graphics::Painter painter{graphics::Argb32, 240, 136};
    RecordingPainter seen{painter};
};

// --- Dispatch --------------------------------------------------------------------------

TEST_F(PolylineDispatch, TheStyleChoosesTheFormAndTheModesAroundBands) {
    struct Case {
        const char* what;
        std::int32_t width;
        std::int32_t outlineWidth;
        std::vector<PainterCall::Kind> calls;
    };
    const Case cases[] = {
        // One blended line, no outline and no mode change.
        {"thin with outline", 1, 2, {K::Segment}},
        {"thin", 1, 0, {K::Segment}},
        {"dashed with outline", -1, 2, {K::Segment, K::DashedPolyline}},
        {"dashed", -1, 0, {K::DashedPolyline}},
        // Without an outline only the fill pass, still in mode 4.
        {"band", 6, 0, {K::Mode, K::BatchBegin, K::BatchPolygon, K::BatchEnd, K::Mode}},
        {"band, negative outline", 6, -3, {K::Mode, K::BatchBegin, K::BatchPolygon, K::BatchEnd, K::Mode}},
        {"band with outline",
         6,
         1,
         {K::Mode, K::BatchBegin, K::BatchPolygon, K::BatchEnd, K::Mode, K::BatchBegin, K::BatchPolygon,
          K::BatchEnd, K::Mode}},
    };
    const Point points[2] = {px(10, 20), px(50, 20)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolylineStyle style = lineStyle(c.width, c.outlineWidth);
        style.startCap = style.endCap = 9;
        seen.calls.clear();
        MapPolyline::drawScreen(view, painter, points, 2, style);
        EXPECT_EQ(kindsOf(seen), c.calls);
        std::vector<std::int32_t> modes;
        for (const RecordedCall& call : seen.of(K::Mode)) modes.push_back(call.a);
        if (c.width > 1) {
            EXPECT_EQ(modes, c.outlineWidth > 0 ? (std::vector<std::int32_t>{3, 4, 1})
                                                : (std::vector<std::int32_t>{4, 1}));
        } else
            EXPECT_TRUE(modes.empty());
    }
}

// --- Thin lines ------------------------------------------------------------------------

TEST_F(PolylineDispatch, ThinLinesBlendFiveSeventhsFillWithTwoSeventhsOutline) {
    const Point points[3] = {px(10, 20), px(50, 20), px(50, 60)};
    MapPolyline::drawScreen(view, painter, points, 3, lineStyle(1, 2));
    const auto segments = seen.of(K::Segment);
    ASSERT_EQ(segments.size(), 2u);
    // (5 x 0x30 + 2 x 0xD0) / 7 = 0x5D, 0x56 and 0x50 the same way; opaque.
    for (const RecordedCall& s : segments) EXPECT_EQ(s.colour, 0xFF50565Du);
    EXPECT_EQ(segments[0].points, (std::vector<Point>{{2560, 5120}, {12800, 5120}}));
    EXPECT_EQ(segments[1].points, (std::vector<Point>{{12800, 5120}, {12800, 15360}}));

    // Without an outline the fill colour as it is, alpha included.
    seen.calls.clear();
    MapPolyline::drawScreen(view, painter, points, 3, lineStyle(1, 0));
    for (const RecordedCall& s : seen.of(K::Segment)) EXPECT_EQ(s.colour, kFill);
}

// A segment that shrinks to one point draws nothing; the line goes on.
TEST_F(PolylineDispatch, ThinLinesSkipSegmentsOfOnePoint) {
    const Point c = view.projectedCenter;
    const Point points[4] = {{c.x, c.y}, {c.x, c.y}, {c.x + 2000, c.y}, {c.x + 2000, c.y + 2000}};
    MapPolyline::drawFlat(view, painter, points, 4, lineStyle(1, 0));
    const auto segments = seen.of(K::Segment);
    ASSERT_EQ(segments.size(), 2u);
    Point expected[3];
    view.projectedPointsToQ8Public(points + 1, 3, expected);
    EXPECT_EQ(segments[0].points, (std::vector<Point>{expected[0], expected[1]}));
    EXPECT_EQ(segments[1].points, (std::vector<Point>{expected[1], expected[2]}));
}

// Plain map points take the view's whole map-to-screen transform.
TEST_F(PolylineDispatch, ThinUnprojectedPointsGoThroughTheMapTransform) {
    const Point c = view.center;
    const Point points[2] = {{c.x - 3000, c.y + 1000}, {c.x + 2500, c.y - 1500}};
    MapPolyline::drawUnprojected(view, painter, points, 2, lineStyle(1, 0));
    const auto segments = seen.of(K::Segment);
    ASSERT_EQ(segments.size(), 1u);
    Point a, b;
    view.mapToScreenQ8(points[0].x, points[0].y, a);
    view.mapToScreenQ8(points[1].x, points[1].y, b);
    EXPECT_EQ(segments[0].points, (std::vector<Point>{a, b}));
}

// --- Dashed lines ----------------------------------------------------------------------

TEST_F(PolylineDispatch, DashedLinesRestartTheirPatternEverySegment) {
    struct Case {
        std::uint32_t logPixel;
        std::int32_t outlineWidth;
        std::int32_t pattern;
        std::int32_t period;
    };
    const Case cases[] = {{1, 0, 7, 6}, {1, 2, 7, 6}, {2, 0, 63, 12}, {2, 3, 63, 12}};
    const Point points[3] = {px(10, 20), px(14, 20), px(14, 40)};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "LogPixel " << c.logPixel << " outline " << c.outlineWidth);
        CurrentSkin skin(c.logPixel);
        seen.calls.clear();
        MapPolyline::drawScreen(view, painter, points, 3, lineStyle(-1, c.outlineWidth));
        // Each segment on its own: a solid outline-coloured line under the
        // dashes when the style has an outline.
        std::vector<PainterCall::Kind> expected;
        for (int i = 0; i < 2; ++i) {
            if (c.outlineWidth > 0) expected.push_back(K::Segment);
            expected.push_back(K::DashedPolyline);
        }
        EXPECT_EQ(kindsOf(seen), expected);
        const auto dashes = seen.of(K::DashedPolyline);
        ASSERT_EQ(dashes.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(dashes[i].colour, kFill);
            EXPECT_EQ(dashes[i].a, c.pattern);
            EXPECT_EQ(dashes[i].b, c.period);
            EXPECT_EQ(dashes[i].points, (std::vector<Point>{{points[i].x >> 8, points[i].y >> 8},
                                                            {points[i + 1].x >> 8, points[i + 1].y >> 8}}));
        }
        for (const RecordedCall& s : seen.of(K::Segment)) EXPECT_EQ(s.colour, kOutline);
    }
}

// The second segment starts "on" though the first ended four pixels into
// its period, in the gap.
TEST_F(PolylineDispatch, EverySegmentStartsWithADash) {
    CurrentSkin skin(1);
    graphics::Painter page(graphics::Argb32, 24, 24);
    page.fillRect(os::Rect(0, 0, 24, 24), 0xFFFFFFFFu);
    PolylineStyle style = lineStyle(-1, 0);
    style.color = 0xFF000000u;
    const Point points[3] = {px(2, 4), px(6, 4), px(6, 20)};
    MapPolyline::drawScreen(view, page, points, 3, style);
    // Pixels 1 and 2 of the second segment lie in the first dash.
    EXPECT_NE(graphics::testing::nativeAt(page, 6, 5), 0xFFFFFFFFu);
    EXPECT_NE(graphics::testing::nativeAt(page, 6, 6), 0xFFFFFFFFu);
    // Pixels 4 of both segments lie in the gap.
    EXPECT_EQ(graphics::testing::nativeAt(page, 6, 8), 0xFFFFFFFFu);
}

// --- Points with a height and the near limit ---------------------------------------------

class TiltedDispatch : public ::testing::Test {
protected:
    TiltedDispatch() {
        view.setTilt(testing::kScreen, 25);
        EXPECT_EQ(view.tiltInUse, 25);
    }

    testing::RecordedScene scene;
    MapViewport view = testing::calibratedView();
    graphics::Painter painter{graphics::Argb32, 480, 272};
    RecordingPainter seen{painter};
};

// A segment wholly behind the near depth limit draws nothing; the one after
// it still draws.
TEST_F(TiltedDispatch, ASegmentBehindTheNearLimitDoesNotBreakTheLine) {
    const Point c = view.projectedCenter;
    const std::int32_t behind = view.cameraDist / -2 - 3000;
    const Point points[3] = {{c.x - 800, c.y + behind - 2000},
                             {c.x - 400, c.y + behind},
                             {c.x + 400, c.y + 2000}};
    for (const std::int32_t width : {1, -1}) {
        SCOPED_TRACE(width);
        CurrentSkin skin(1);
        seen.calls.clear();
        MapPolyline::drawFlat(view, painter, points, 3, lineStyle(width, 0));
        const auto drawn = seen.of(width == 1 ? K::Segment : K::DashedPolyline);
        ASSERT_EQ(drawn.size(), 1u);
        // The far end is the third point's.
        Point far;
        view.projectedPointsToQ8Public(points + 2, 1, &far);
        EXPECT_EQ(drawn[0].points[1], far);
    }
}

// The style's height offset is added to every height before projection.
TEST_F(TiltedDispatch, HeightOffsetRaisesEveryPoint) {
    const Point c = view.projectedCenter;
    const Point3 raised[2] = {{c.x - 900, c.y + 300, 700}, {c.x + 900, c.y - 300, 700}};
    const Point3 ground[2] = {{c.x - 900, c.y + 300, 200}, {c.x + 900, c.y - 300, 200}};
    for (const std::int32_t width : {1, 7}) {
        SCOPED_TRACE(width);
        PolylineStyle style = lineStyle(width, 0);
        seen.calls.clear();
        MapPolyline::drawWithHeight(view, painter, raised, 2, style);
        const auto expected = seen.calls;
        style.heightOffset = 500;
        seen.calls.clear();
        MapPolyline::drawWithHeight(view, painter, ground, 2, style);
        ASSERT_EQ(seen.calls.size(), expected.size());
        ASSERT_FALSE(expected.empty());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(seen.calls[i].points, expected[i].points);
        // And it does move the line.
        style.heightOffset = 0;
        seen.calls.clear();
        MapPolyline::drawWithHeight(view, painter, ground, 2, style);
        bool moved = false;
        for (std::size_t i = 0; i < expected.size(); ++i) moved |= seen.calls[i].points != expected[i].points;
        EXPECT_TRUE(moved);
    }
}

}  // namespace

}  // namespace render
