#include "render/view/PositionMarker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/testing/FakeVehiclePosition.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/FlatViewport.h"
#include "graphics/testing/LookPng.h"
#include "map/formats/MapRenderContextSeam.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/testing/ViewFixtures.h"

namespace render {

namespace {

using graphics::Color;
using os::Point;
using os::Rect;

constexpr Color kPaper = 0xFFF0F0F0u;
constexpr Color kGoodFill = 0xFFC08040u;     // steel blue
constexpr Color kMissingFill = 0xFF8080FFu;  // pink
constexpr Color kOutline1 = 0xFF202020u;
constexpr Color kOutline2 = 0xFFFFFFFFu;
constexpr std::uint32_t kGoodFix = 0x103;

// The matched fix at (x, y) and the height, pointing along the heading.
app::MatchedFix fixAt(std::int32_t x, std::int32_t y, std::int32_t height, float heading,
                      std::uint32_t flags) {
    app::MatchedFix fix;
    fix.position = Point{x, y};
    fix.height = height;
    fix.heading = heading;
    fix.routeHeading = heading;
    fix.flags = flags;
    return fix;
}

class FakeFrame : public map::MapRenderContextSeam {
public:
    explicit FakeFrame(const graphics::MapViewportSeam& view) : view_(view) {}
    std::int32_t stage() const override { return 0; }
    void setStage(std::int32_t) override {}
    void drawQueuedObjects() override {}
    bool dualClip() const override { return false; }
    void setDualClip(bool) override {}
    std::uint32_t backgroundColour() const override { return 0; }
    void fillSurface(std::uint32_t) override {}
    void fillPolygon(const Point*, std::uint32_t, std::uint32_t) override {}
    const graphics::MapViewportSeam& viewport() const override { return view_; }
    bool isPointVisible(const Point&) const override { return pointVisible; }
    bool isRectVisible(const Rect& r) const override {
        askedRect = r;
        return rectVisible;
    }

    bool pointVisible = true;
    bool rectVisible = true;
    mutable Rect askedRect;

private:
    const graphics::MapViewportSeam& view_;
};

std::int32_t countChanged(const graphics::Painter& p, const Rect& inside, bool wantInside) {
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < p.height(); ++y) {
        for (std::int32_t x = 0; x < p.width(); ++x) {
            Color c = 0;
            p.getPixel(c, x, y);
            if (c != kPaper && inside.containsPixel(x, y) == wantInside) ++n;
        }
    }
    return n;
}

std::int32_t countColour(const graphics::Painter& p, Color colour) {
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < p.height(); ++y) {
        for (std::int32_t x = 0; x < p.width(); ++x) {
            Color c = 0;
            p.getPixel(c, x, y);
            n += c == colour;
        }
    }
    return n;
}

// A 200 x 200 page with the map origin at its middle, one pixel per map
// unit, a skin with a 20-pixel marker and a fix at the origin.
class PositionMarkerTest : public ::testing::Test {
protected:
    PositionMarkerTest() : page_(200, 200), frame_(view_) {
        page_.fillRect(Rect(0, 0, 200, 200), kPaper);
        graphics::testing::FakeSkin& skin = skin_.skin();
        skin.setMarker(graphics::MarkerStyle{kGoodFill, 20, 0, 1});
        graphics::RouteStyleColours route;
        route.markerOutline1 = kOutline1;
        route.markerOutline2 = kOutline2;
        route.missingFixFill = kMissingFill;
        skin.setRouteStyle(route);
        source().fix = fixAt(0, 0, 0, 0.0f, app::MatchedFix::kPosition | app::MatchedFix::kRouteHeading);
        source().currentFlags = kGoodFix;
    }

    app::testing::FakeVehiclePosition& source() { return position_; }
    Rect draw() {
        Rect dirty(-5, -5, -5, -5);
        PositionMarker::draw(page_, frame_, source(), dirty);
        return dirty;
    }

    graphics::testing::ScopedSkin skin_;
    app::testing::FakeVehiclePosition position_;
    graphics::testing::FlatViewport view_;
    graphics::Bitmap page_;
    FakeFrame frame_;
};

TEST_F(PositionMarkerTest, NoPositionDrawsNothing) {
    source().fix.flags = app::MatchedFix::kRouteHeading;  // not valid
    source().lastKnown = Point{0, 0};
    EXPECT_FALSE(PositionMarker::hasPosition(source()));
    EXPECT_EQ(draw(), Rect(1, 1, 0, 0));
    EXPECT_EQ(countChanged(page_, Rect(0, 0, 0, 0), false), 0);
    Point screen{7, 7};
    EXPECT_FALSE(PositionMarker::screenPoint(frame_, source(), screen));
    os::Point3 at{1, 2, 3};
    std::int32_t heading = 0;
    bool hasHeading = false;
    EXPECT_FALSE(PositionMarker::viewPosition(view_, source(), at, heading, hasHeading));

    // The last known position stands in for a missing fix.
    source().lastKnown = Point{5, 0};
    EXPECT_TRUE(PositionMarker::hasPosition(source()));
}

TEST_F(PositionMarkerTest, SizeModes) {
    view_.scale256 = 512;  // two pixels per map unit
    struct Case {
        std::uint8_t pixels, mapLength, mode;
        std::int32_t size;
    };
    const Case cases[] = {
        {10, 8, 1, 10}, {10, 8, 2, 16}, {10, 8, 3, 16}, {20, 8, 3, 20},
        {10, 8, 0, 1},  {10, 8, 4, 1},  {10, 0, 2, 1},  // no length: one pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(PositionMarker::markerSize(view_, graphics::MarkerStyle{0, c.pixels, c.mapLength, c.mode}),
                  c.size);
    }
}

TEST_F(PositionMarkerTest, HeadingAlongTheViewRotationPointsStraightUp) {
    const Point q{25600, 25600};
    for (float rotation : {0.0f, 30.0f, -75.0f}) {
        SCOPED_TRACE(rotation);
        view_.rotationDegrees = rotation;
        const PositionMarker::Arrow arrow =
            PositionMarker::arrowGeometry(view_, q, 20, rotation, kGoodFill, kOutline1, kOutline1);
        // T = 5 * 20 / 4 = 25 pixels to the tip; the rear corners 20 pixels
        // back and aside; the notch 0.4 T behind the apex.
        EXPECT_EQ(arrow.outline[3], (Point{25600, 25600 - 25 * 256}));
        EXPECT_EQ(arrow.outline[0], (Point{25600 + 5120, 25600 + 5120}));
        EXPECT_EQ(arrow.outline[2], (Point{25600 - 5120, 25600 + 5120}));
        EXPECT_EQ(arrow.outline[1], (Point{25600, 25600 + 2560}));
        EXPECT_EQ(arrow.outline[4], arrow.outline[0]);
        EXPECT_EQ(arrow.apex, q);
        EXPECT_FALSE(arrow.hasShadow);
    }
    // Relative to the view: a heading 90 degrees past the rotation points right.
    view_.rotationDegrees = 10;
    const PositionMarker::Arrow right =
        PositionMarker::arrowGeometry(view_, q, 20, 100, kGoodFill, kOutline1, kOutline1);
    EXPECT_NEAR(right.outline[3].x, 25600 + 25 * 256, 1);
    EXPECT_NEAR(right.outline[3].y, 25600, 1);
}

TEST_F(PositionMarkerTest, TiltedViewLiftsTheApex) {
    // The position on the anchor's row, where the test view's tilt leaves
    // points unmoved.
    const Point q{25600, 25600};
    const PositionMarker::Arrow flat =
        PositionMarker::arrowGeometry(view_, q, 20, 0, kGoodFill, kOutline1, kOutline2);
    EXPECT_EQ(flat.apex, q);
    view_.tiltDegrees = 40;
    const PositionMarker::Arrow tilted =
        PositionMarker::arrowGeometry(view_, q, 20, 0, kGoodFill, kOutline1, kOutline2);
    // 0.15 T pixels: 38.4 * 25 = 960 in 24.8.
    EXPECT_EQ(tilted.apex, (Point{25600, 25600 - 960}));
    // The outline went through the view's transform: the tip comes closer.
    EXPECT_GT(tilted.outline[3].y, flat.outline[3].y);
    EXPECT_GT(tilted.shadow[3].y, flat.shadow[3].y);
}

TEST_F(PositionMarkerTest, FacetLightingWorkedByHand) {
    // Heading up, S = 20, apex (100, 100) px, light 50 px right and below.
    // Cosines at the apex toward A0..A3: 255, 181, 0, 0.  Facet normals:
    // left front 0, right front 91, right back 80, left back 242.  Facet
    // values: max(normal, mean of its corners): 0, 127, 218, 242.
    const PositionMarker::Arrow arrow =
        PositionMarker::arrowGeometry(view_, Point{25600, 25600}, 20, 0, kGoodFill, kOutline1, kOutline1);
    // g = 0: 92/256; g = 127: 219/256; 218 and 242 leave the colour.
    EXPECT_EQ(arrow.facets[0], 0xFF452E17u);
    EXPECT_EQ(arrow.facets[1], 0xFFA46D36u);
    EXPECT_EQ(arrow.facets[2], kGoodFill);
    EXPECT_EQ(arrow.facets[3], kGoodFill);
}

TEST_F(PositionMarkerTest, ArrowDrawsItsFacetsAndReportsItsArea) {
    struct Case {
        Color outline2;
        std::uint32_t currentFlags;
        Color fill;
        Rect dirty;
    };
    const Case cases[] = {
        // The shadow reaches S + 3 aside and back, T + 3 ahead.
        {kOutline2, kGoodFix, kGoodFill, Rect(77, 72, 123, 123)},
        // No shadow with equal outlines; without a good fix the other fill.
        {kOutline1, 0x003, kMissingFill, Rect(80, 75, 120, 120)},
        {kOutline1, 0x102, kMissingFill, Rect(80, 75, 120, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fill);
        page_.fillRect(Rect(0, 0, 200, 200), kPaper);
        graphics::RouteStyleColours route = skin_.skin().routeStyle();
        route.markerOutline2 = c.outline2;
        skin_.skin().setRouteStyle(route);
        source().currentFlags = c.currentFlags;
        // The arrow draws in mode 0 and gives the painter its mode back.
        page_.setMode(3);
        EXPECT_EQ(draw(), c.dirty);
        EXPECT_EQ(page_.mode, 3);
        page_.setMode(0);
        // Inside the right back facet (lit: the fill itself).
        Color inside = 0;
        page_.getPixel(inside, 106, 110);
        EXPECT_EQ(inside, c.fill);
        EXPECT_EQ(countColour(page_, kOutline2) > 0, c.outline2 == kOutline2);
        EXPECT_GT(countColour(page_, kOutline1), 0);
    }
}

TEST_F(PositionMarkerTest, NothingDrawnOutsideTheFrame) {
    struct Case {
        bool heading;
        std::int32_t half;  // k * S: 1.25 * 20 or 2/3 * 20
    };
    for (const Case& c : {Case{true, 25}, Case{false, 13}}) {
        source().fix.flags = app::MatchedFix::kPosition | (c.heading ? app::MatchedFix::kRouteHeading : 0);
        source().fix.position.x = 40;
        source().fix.position.y = -30;
        frame_.rectVisible = false;
        EXPECT_EQ(draw(), Rect(1, 1, 0, 0));
        EXPECT_EQ(frame_.askedRect, Rect(40 - c.half, -30 - c.half, 40 + c.half, -30 + c.half));
        EXPECT_EQ(countChanged(page_, Rect(0, 0, 0, 0), false), 0);
        frame_.rectVisible = true;
        EXPECT_NE(draw(), Rect(1, 1, 0, 0));
        EXPECT_GT(countChanged(page_, Rect(0, 0, 0, 0), false), 0);
        page_.fillRect(Rect(0, 0, 200, 200), kPaper);
    }
}

TEST_F(PositionMarkerTest, DiscWithoutHeading) {
    source().fix.flags = app::MatchedFix::kPosition;
    // d = 2 * 20 / 3 = 13 around (100, 100).
    const Rect dirty = draw();
    EXPECT_EQ(dirty, Rect(87, 87, 114, 114));
    Color middle = 0;
    page_.getPixel(middle, 100, 100);
    EXPECT_EQ(middle, kGoodFill);
    // The outer ring in outline 2 lies one pixel beyond the dirty rectangle.
    EXPECT_GT(countChanged(page_, Rect(86, 86, 115, 115), true), 0);
    EXPECT_GT(countColour(page_, kOutline2), 0);
    EXPECT_EQ(countChanged(page_, Rect(86, 86, 116, 116), false), 0);

    // Equal outlines: no ring outside the disc's own rectangle.
    page_.fillRect(Rect(0, 0, 200, 200), kPaper);
    graphics::RouteStyleColours route = skin_.skin().routeStyle();
    route.markerOutline2 = kOutline1;
    skin_.skin().setRouteStyle(route);
    EXPECT_EQ(draw(), Rect(87, 87, 114, 114));
    EXPECT_EQ(countChanged(page_, dirty, false), 0);

    // Tilted: the vertical reach shrinks with the view's transform.
    page_.fillRect(Rect(0, 0, 200, 200), kPaper);
    view_.tiltDegrees = 30;
    EXPECT_EQ(draw(), Rect(87, 94, 114, 107));
}

TEST_F(PositionMarkerTest, OverrideReplacesThePositionUnlessTheProcessorRunsInMode1) {
    view_.overrideAt = Point{-50, 60};
    struct Case {
        bool on;
        std::int32_t mode;
        Point result;
    };
    const Case cases[] = {{false, 0, {3, 4}}, {true, 0, {-50, 60}}, {true, 2, {-50, 60}}, {true, 1, {3, 4}}};
    for (const Case& c : cases) {
        view_.overrideOn = c.on;
        source().mode = c.mode;
        std::int32_t x = 3, y = 4;
        PositionMarker::applyOverride(x, y, view_, source());
        EXPECT_EQ((Point{x, y}), c.result) << c.on << " " << c.mode;
    }
    // Drawing follows the override: the disc lands at (50, 40) on the page.
    source().fix.flags = app::MatchedFix::kPosition;
    view_.overrideOn = true;
    source().mode = 0;
    EXPECT_EQ(draw(), Rect(37, 27, 64, 54));
}

TEST_F(PositionMarkerTest, ScreenPointHandsOverTheAltitudeWithAHeading) {
    source().fix = fixAt(10, 20, 7, 45.0f, app::MatchedFix::kPosition | app::MatchedFix::kRouteHeading);
    view_.altitudeLifts = true;
    Point screen;
    ASSERT_TRUE(PositionMarker::screenPoint(frame_, source(), screen));
    EXPECT_TRUE(view_.lastAltitudeGiven);
    EXPECT_EQ(screen, (Point{110, 73}));
    source().fix.flags = app::MatchedFix::kPosition;
    ASSERT_TRUE(PositionMarker::screenPoint(frame_, source(), screen));
    EXPECT_FALSE(view_.lastAltitudeGiven);
    EXPECT_EQ(screen, (Point{110, 80}));
    // The last known position when the fix is not valid.
    source().fix.flags = 0;
    source().lastKnown = Point{-30, 0};
    ASSERT_TRUE(PositionMarker::screenPoint(frame_, source(), screen));
    EXPECT_EQ(screen, (Point{70, 100}));
    frame_.pointVisible = false;
    EXPECT_FALSE(PositionMarker::screenPoint(frame_, source(), screen));
}

TEST_F(PositionMarkerTest, ViewPositionWithHeading) {
    struct Case {
        std::uint32_t flags;
        Point lastKnown;
        bool result;
        os::Point3 at;
        std::int32_t heading;
        bool hasHeading;
    };
    view_.rotationDegrees = 12.7f;
    const Case cases[] = {
        // The fix's three words and its heading, truncated.
        {app::MatchedFix::kPosition | app::MatchedFix::kRouteHeading, {0, 0}, true, {10, 20, 7}, 45, true},
        // Without a valid heading: the view's rotation + 90.
        {app::MatchedFix::kPosition, {0, 0}, true, {10, 20, 7}, 102, false},
        // The last known position keeps z as it was.
        {0, {-30, 5}, true, {-30, 5, 99}, 102, false},
        {0, {0, 0}, false, {1, 2, 99}, -1, false},
        // Outside the visible map rectangle (x -100..99, y -99..100).
        {0, {150, 5}, false, {1, 2, 99}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        source().fix = fixAt(10, 20, 7, 45.9f, c.flags);
        source().lastKnown = c.lastKnown;
        os::Point3 at{1, 2, 99};
        std::int32_t heading = -1;
        bool hasHeading = false;
        EXPECT_EQ(PositionMarker::viewPosition(view_, source(), at, heading, hasHeading), c.result);
        EXPECT_EQ(at, c.at);
        EXPECT_EQ(heading, c.heading);
        EXPECT_EQ(hasHeading, c.hasHeading);
    }
}

TEST_F(PositionMarkerTest, MarkersForLooking) {
    graphics::Bitmap sheet(400, 240);
    sheet.fillRect(Rect(0, 0, 400, 240), 0xFF60A060u);
    skin_.skin().setMarker(graphics::MarkerStyle{kGoodFill, 16, 0, 1});
    graphics::testing::FlatViewport view;
    FakeFrame frame(view);
    const float headings[] = {0, 45, 135, 250, 300};
    for (std::int32_t row = 0; row < 2; ++row) {
        view.tiltDegrees = row == 0 ? 90 : 35;
        for (std::int32_t i = 0; i < 5; ++i) {
            view.anchor = Point{40 + i * 80, 50 + row * 90};
            source().fix =
                fixAt(0, 0, 0, headings[i], app::MatchedFix::kPosition | app::MatchedFix::kRouteHeading);
            Rect dirty;
            PositionMarker::draw(sheet, frame, source(), dirty);
            EXPECT_FALSE(dirty.isNull());
        }
    }
    source().fix.flags = app::MatchedFix::kPosition;
    for (std::int32_t i = 0; i < 2; ++i) {
        view.tiltDegrees = i == 0 ? 90 : 35;
        view.anchor = Point{40 + i * 80, 210};
        source().currentFlags = i == 0 ? kGoodFix : 0;
        Rect dirty;
        PositionMarker::draw(sheet, frame, source(), dirty);
        EXPECT_FALSE(dirty.isNull());
    }
    graphics::testing::saveForLooking(sheet, "position_marker_arrows_flat_tilted_discs");
}

// The map view's own render context is the frame the marker reads: the
// calibrated view puts its centre at (240, 204).
TEST_F(PositionMarkerTest, DrawsThroughTheMapViewsRenderContext) {
    const FrameScreen screen{480, 272, 0};
    graphics::Bitmap sheet(480, 272);
    sheet.fillRect(Rect(0, 0, 480, 272), kPaper);
    testing::FixedUnits units;
    MapRenderContext ctx(screen, nullptr, &units, nullptr, false);
    const MapViewport view = testing::calibratedView();
    ctx.begin(&sheet, screenRectOf(screen), view, nullptr, screen, nullptr, false, false);
    ctx.beginDraw();

    source().fix = fixAt(view.center.x, view.center.y, 0, 0.0f, app::MatchedFix::kPosition);
    Point at{0, 0};
    ASSERT_TRUE(PositionMarker::screenPoint(ctx, source(), at));
    EXPECT_EQ(at, (Point{240, 204}));
    Rect dirty;
    PositionMarker::draw(sheet, ctx, source(), dirty);
    EXPECT_TRUE(dirty.contains(Point{240, 204}));
    EXPECT_GT(countChanged(sheet, dirty, true), 0);
    // The outer ring lies one pixel beyond the dirty rectangle.
    EXPECT_EQ(countChanged(sheet, Rect(dirty.x0 - 1, dirty.y0 - 1, dirty.x1 + 1, dirty.y1 + 1), false), 0);
    graphics::testing::saveForLooking(sheet, "position_marker_render_context");

    // A fix the frame does not show draws nothing.
    const Rect clip = ctx.frameClipRect();
    source().fix.position.x = clip.x1 + (clip.x1 - clip.x0);
    EXPECT_FALSE(PositionMarker::screenPoint(ctx, source(), at));
    PositionMarker::draw(sheet, ctx, source(), dirty);
    EXPECT_EQ(dirty, Rect(1, 1, 0, 0));
    ctx.endFrame();
}

}  // namespace

}  // namespace render
