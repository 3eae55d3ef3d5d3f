#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/testing/LookPng.h"
#include "graphics/testing/RecordingPainter.h"
#include "render/context/DrawingSeams.h"
#include "render/draw/Skin.h"
#include "render/testing/SkinnedFrame.h"

namespace render {
namespace {

using graphics::PainterCall;
using graphics::testing::RecordedCall;
using graphics::testing::RecordingPainter;
using testing::SkinDataBuilder;
using testing::SkinnedFrame;

// Line types of the skin below, by their pens.
constexpr std::uint16_t kSolidOnly = 40;   // pen 1 solid 5 px, no pen 2
constexpr std::uint16_t kTwoSolid = 41;    // pen 1 solid 9 px, pen 2 solid 3 px
constexpr std::uint16_t kDashedOver = 42;  // pen 1 long dashes, pen 2 solid 2 px
constexpr std::uint16_t kNoPen = 43;       // pen 1 of style none
constexpr std::uint16_t kZeroPixels = 44;  // pen 1 solid, 0 px at this scale
constexpr std::uint16_t kTwoDashed = 45;   // pen 1 solid 4 px, pen 2 short dashes

graphics::PolylineStyle penRecord(std::uint16_t type, std::int16_t style1, std::uint8_t px1, std::uint32_t c1,
                                  std::int16_t style2, std::uint8_t px2, std::uint32_t c2) {
    graphics::PolylineStyle r = testing::lineRecord(type, type, 30, c1, px1);
    r.pen = style1;
    r.outlinePen = style2;
    r.outlineColour = c2;
    r.outline = graphics::WidthPair{px2, 0, 1};
    return r;
}

SkinDataBuilder penSkin() {
    SkinDataBuilder data;
    data.add(penRecord(kSolidOnly, 0, 5, 0xFF0000FFu, 5, 0, 0))
        .add(penRecord(kTwoSolid, 0, 9, 0xFF00FF00u, 0, 3, 0xFFFF0000u))
        .add(penRecord(kDashedOver, 1, 6, 0xFF404040u, 0, 2, 0xFF00FFFFu))
        .add(penRecord(kNoPen, 5, 6, 0xFF404040u, 0, 2, 0xFF00FFFFu))
        .add(penRecord(kZeroPixels, 0, 0, 0xFF404040u, 5, 0, 0))
        .add(penRecord(kTwoDashed, 0, 4, 0xFF808000u, 2, 1, 0xFF008080u));
    return data;
}

class StyledPolylines : public ::testing::Test {
protected:
    StyledPolylines() : data_(penSkin()), frame_(data_) {}

    void open(bool tilted) {
        MapViewport view = SkinnedFrame::halfView();
        if (tilted) view.setTilt(SkinnedFrame::kSize, 25);
        frame_.open(nullptr, view);
        ASSERT_EQ(frame_.ctx.view().tiltInUse, tilted ? 25 : 90);
    }
    // A line across the middle of the screen, in map points.
    std::vector<os::Point> across() const {
        return {frame_.mapPoint(40, 60), frame_.mapPoint(120, 70), frame_.mapPoint(200, 60)};
    }
    // The pens' calls of drawing one line of the type, mode calls left out.
    std::vector<RecordedCall> draw(std::uint16_t type, const std::vector<os::Point>& points) {
        RecordingPainter recording(frame_.painter);
        frame_.skin->drawPolylineStyled(frame_.ctx, points.data(), static_cast<std::uint32_t>(points.size()),
                                        type, 0);
        std::vector<RecordedCall> calls;
        for (const RecordedCall& call : recording.calls)
            if (call.kind != PainterCall::Mode) calls.push_back(call);
        return calls;
    }
    const LineStyleBand& band(std::uint16_t type) {
        const LineStyleBand* b = frame_.skin->objectStyle(frame_.ctx.view(), type, 0);
        EXPECT_NE(b, nullptr);
        return *b;
    }

    testing::SkinDataBuilder data_;
    SkinnedFrame frame_;
};

// The screen points of a line, 24.8 or whole pixels, as the view gives them.
std::vector<os::Point> projected(const MapViewport& view, const std::vector<os::Point>& points, bool q8) {
    std::vector<os::Point> out(2 * points.size());
    const std::uint32_t n =
        q8 ? view.mapPointsToQ8ClippedPublic(points.data(), static_cast<std::uint32_t>(points.size()),
                                             out.data(), static_cast<std::uint32_t>(out.size()), false)
           : view.mapPointsToScreenClippedPublic(points.data(), static_cast<std::uint32_t>(points.size()),
                                                 out.data(), static_cast<std::uint32_t>(out.size()), false);
    out.resize(n);
    return out;
}

TEST_F(StyledPolylines, PensWithoutWidthOrStyleDrawNothing) {
    for (const bool tilted : {false, true}) {
        SCOPED_TRACE(tilted ? "tilted" : "top-down");
        testing::RecordedScene scene;
        open(tilted);
        ASSERT_EQ(band(kZeroPixels).pen1.width, 0);
        EXPECT_TRUE(draw(kZeroPixels, across()).empty());
        EXPECT_TRUE(draw(kNoPen, across()).empty());
        // A type without a style, and a line of one point.
        EXPECT_TRUE(draw(99, across()).empty());
        EXPECT_TRUE(draw(kSolidOnly, {across()[0]}).empty());
        frame_.close();
    }
}

TEST_F(StyledPolylines, TopDownPensByTheirStyles) {
    open(false);
    const std::vector<os::Point> line = across();
    const std::vector<os::Point> q8 = projected(frame_.ctx.view(), line, true);
    const std::vector<os::Point> pixels = projected(frame_.ctx.view(), line, false);
    ASSERT_EQ(q8.size(), 3u);
    ASSERT_EQ(pixels.size(), 3u);
    ASSERT_NE(q8, pixels);
    struct Expected {
        PainterCall::Kind kind;
        bool q8;
        graphics::Color colour;
        std::int32_t a;
    };
    struct Case {
        std::uint16_t type;
        std::vector<Expected> calls;
    };
    const LineStyleBand& solid = band(kSolidOnly);
    const LineStyleBand& two = band(kTwoSolid);
    const LineStyleBand& dashed = band(kDashedOver);
    const LineStyleBand& dots = band(kTwoDashed);
    ASSERT_EQ(two.pen1.width, 9);
    ASSERT_EQ(two.pen2.width, 3);
    const std::vector<Case> cases{
        // One solid pen: a solid 24.8 line of its width.
        {kSolidOnly, {{PainterCall::Polyline, true, solid.pen1.color, 5 * 256}}},
        // Two solid pens: the double line in whole pixels, outer then inner.
        {kTwoSolid,
         {{PainterCall::Polyline, false, two.pen1.color, 9},
          {PainterCall::Polyline, false, two.pen2.color, 3}}},
        // A dashed pen 1: each pen in its own style, 24.8.
        {kDashedOver,
         {{PainterCall::DashedPolyline, true, dashed.pen1.color, 63},
          {PainterCall::Polyline, true, dashed.pen2.color, 2 * 256 + 128}}},
        // A dotted pen 2 over a solid pen 1 is no double line either.
        {kTwoDashed,
         {{PainterCall::Polyline, true, dots.pen1.color, 4 * 256 + 128},
          {PainterCall::DashedPolyline, true, dots.pen2.color, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::vector<RecordedCall> calls = draw(c.type, line);
        ASSERT_EQ(calls.size(), c.calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].kind, c.calls[i].kind) << i;
            EXPECT_EQ(calls[i].points, c.calls[i].q8 ? q8 : pixels) << i;
            EXPECT_EQ(calls[i].colour, c.calls[i].colour) << i;
            EXPECT_EQ(calls[i].a, c.calls[i].a) << i;
        }
    }
}

TEST_F(StyledPolylines, TiltedViewLaysSolidPensOnTheGroundAndStrokesTheRest) {
    testing::RecordedScene scene;
    open(true);
    const std::vector<os::Point> line = across();
    const std::vector<os::Point> q8 = projected(frame_.ctx.view(), line, true);
    ASSERT_GE(q8.size(), 2u);
    // The general path: both pens stroked over the clipped 24.8 points.
    const LineStyleBand& dashed = band(kDashedOver);
    const std::vector<RecordedCall> general = draw(kDashedOver, line);
    ASSERT_EQ(general.size(), 2u);
    EXPECT_EQ(general[0].kind, PainterCall::DashedPolyline);
    EXPECT_EQ(general[0].colour, dashed.pen1.color);
    EXPECT_EQ(general[1].kind, PainterCall::Polyline);
    EXPECT_EQ(general[1].colour, dashed.pen2.color);
    EXPECT_EQ(general[0].points, q8);
    EXPECT_EQ(general[1].points, q8);
    // Solid pens are a band on the ground: polygons, no screen polyline of a
    // pen.
    for (const std::uint16_t type : {kSolidOnly, kTwoSolid}) {
        std::size_t polygons = 0;
        for (const RecordedCall& call : draw(type, line)) {
            EXPECT_TRUE(call.kind != PainterCall::Polyline && call.kind != PainterCall::DashedPolyline)
                << type;
            polygons += call.kind == PainterCall::BatchPolygon || call.kind == PainterCall::FillPolygon;
        }
        EXPECT_GT(polygons, 0u) << type;
    }
    // Far behind the viewer nothing is left of the line on the screen.
    const os::Point c = frame_.ctx.view().center;
    const std::int32_t side = std::abs(frame_.mapPoint(0, 0).y - frame_.mapPoint(0, 136).y);
    const std::vector<os::Point> behind{{c.x - side, c.y - 40 * side}, {c.x + side, c.y - 41 * side}};
    ASSERT_LT(projected(frame_.ctx.view(), behind, true).size(), 2u);
    EXPECT_TRUE(draw(kDashedOver, behind).empty());
}

TEST_F(StyledPolylines, TheSkinDrawsTheContextsStyledLinesOnceInstalled) {
    // From a process state without the factory (an earlier test may have
    // installed it).
    SkinObjectFactory::uninstall();
    StyledPolylineDrawer* before = StyledPolylineDrawer::installed();
    SkinObjectFactory::install();
    StyledPolylineDrawer* drawer = StyledPolylineDrawer::installed();
    ASSERT_NE(drawer, nullptr);
    EXPECT_NE(drawer, before);
    open(false);
    // A horizontal double line through row 68: the inner pen on the centre
    // line, the outer pen at its edge, the background beyond.
    const std::vector<os::Point> line{frame_.mapPoint(30, 68), frame_.mapPoint(210, 68)};
    const std::uint32_t background = frame_.pixel(120, 40);
    frame_.ctx.drawSkinPolyline(kTwoSolid, 0, line.data(), 2);
    graphics::testing::saveForLooking(frame_.painter, "styled_polyline_double");
    const LineStyleBand& two = band(kTwoSolid);
    EXPECT_EQ(frame_.pixel(120, 68), two.pen2.color | 0xFF000000u);
    EXPECT_EQ(frame_.pixel(120, 71), two.pen1.color | 0xFF000000u);
    EXPECT_EQ(frame_.pixel(120, 65), two.pen1.color | 0xFF000000u);
    EXPECT_EQ(frame_.pixel(120, 78), background);
    SkinObjectFactory::uninstall();
    EXPECT_EQ(StyledPolylineDrawer::installed(), before);
}

}  // namespace
}  // namespace render
