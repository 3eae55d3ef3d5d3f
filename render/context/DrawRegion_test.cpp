#include "render/context/DrawRegion.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "base/system/Clock.h"
#include "graphics/raster/core/Painter.h"
#include "render/context/FrameProjection.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

using testing::calibratedView;
using testing::FixedUnits;
using testing::kScreen;
using testing::ProjectionScope;
using testing::RecordedScene;

TEST(DrawRegion, PointRegionHoldsItsEdges) {
    DrawRegion region;
    DrawRegion::fromPoint(region, os::Point3{1000, -2000, 55}, 10, 20);
    EXPECT_EQ(region.rect, (os::Rect{990, -2020, 1010, -1980}));
    EXPECT_EQ(region.eye, (os::Point3{1000, -2000, 55}));
    EXPECT_EQ(region.heightUnit, 0);
    EXPECT_EQ(region.perspective, 0);
    EXPECT_EQ(region.context, nullptr);

    const struct {
        os::Point p;
        bool inside;
    } points[] = {
        {{1000, -2000}, true}, {{990, -2020}, true},   {{1010, -1980}, true},  {{990, -1980}, true},
        {{989, -2000}, false}, {{1011, -2000}, false}, {{1000, -2021}, false}, {{1000, -1979}, false},
    };
    for (const auto& c : points) EXPECT_EQ(region.testPoint(c.p), c.inside) << c.p.x << " " << c.p.y;

    const struct {
        map::ObjectBox box;
        std::int32_t answer;
    } boxes[] = {
        // Heights play no part.
        {{995, -2010, -9999, 1005, -1990, 9999}, DrawRegion::kInside},
        {{990, -2020, 0, 1010, -1980, 0}, DrawRegion::kInside},
        {{980, -2010, 0, 995, -1990, 0}, DrawRegion::kPartly},
        {{900, -3000, 0, 1100, -1000, 0}, DrawRegion::kPartly},
        // Sharing only the edge still overlaps.
        {{1010, -1980, 0, 1020, -1970, 0}, DrawRegion::kPartly},
        {{1011, -2000, 0, 1020, -1990, 0}, DrawRegion::kOutside},
        {{995, -1979, 0, 1005, -1900, 0}, DrawRegion::kOutside},
        // A box not learned yet may hold anything.
        {map::ObjectBox{}, DrawRegion::kPartly},
    };
    // The map decoders see the region only through its base.
    const map::MapRegion& asMapRegion = region;
    for (const auto& c : boxes)
        EXPECT_EQ(asMapRegion.testBox(c.box), c.answer) << c.box.x0 << " " << c.box.y0;
}

TEST(DrawRegion, PointRegionAtTheEndsOfTheRange) {
    DrawRegion region;
    DrawRegion::fromPoint(region, os::Point3{INT_MAX - 5, INT_MIN + 5, 0}, 10, 10);
    // The rectangle stops at the ends of the coordinate range rather than
    // wrapping into a rectangle that holds nothing.
    EXPECT_EQ(region.rect, (os::Rect{INT_MAX - 15, INT_MIN, INT_MAX, INT_MIN + 15}));
    EXPECT_TRUE(region.testPoint(os::Point{INT_MAX, INT_MIN}));
}

TEST(DrawRegion, QuadrilateralClassification) {
    // Clockwise with y up, as the render context leaves its visible area:
    // a trapezoid wider at the top, as a tilted view sees the ground.
    const os::Point quad[4] = {{-100, 0}, {-300, 400}, {300, 400}, {100, 0}};
    const struct {
        os::Rect rect;
        std::int32_t answer;
    } cases[] = {
        {{-50, 50, 50, 350}, DrawRegion::kInside},
        {{-100, 0, 100, 400}, DrawRegion::kPartly},  // corners on the edges count as outside
        {{-99, 1, 99, 399}, DrawRegion::kInside},
        {{-50, 350, 50, 450}, DrawRegion::kPartly},         // across the far edge
        {{-50, 401, 50, 450}, DrawRegion::kOutside},        // beyond the far edge
        {{-50, -50, 50, -1}, DrawRegion::kOutside},         // before the near edge
        {{-300, 0, -250, 50}, DrawRegion::kOutside},        // beside a slanted edge
        {{-1000, -1000, 1000, 1000}, DrawRegion::kPartly},  // around it
        {{270, 370, 280, 390}, DrawRegion::kInside},
        {{280, 380, 290, 390}, DrawRegion::kPartly},  // a corner on the slanted edge
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quadClassify(quad, c.rect), c.answer) << c.rect.x0 << " " << c.rect.y0;
    }
    // Map coordinates near the ends of the range need the 64-bit products.
    const os::Point wide[4] = {{INT_MIN + 1, INT_MIN + 1},
                               {INT_MIN + 1, INT_MAX},
                               {INT_MAX, INT_MAX},
                               {INT_MAX, INT_MIN + 1}};
    EXPECT_EQ(quadClassify(wide, os::Rect{-5, -5, 5, 5}), DrawRegion::kInside);
}

TEST(DrawRegion, ChoiceTableUsesOnlyIndicesOneToFifteen) {
    ChoiceTable16 t;
    for (std::int32_t i = -1; i <= 16; ++i) EXPECT_EQ(t.get(i), 0) << i;
    t.set(0, 7);
    t.set(16, 7);
    t.set(-3, 7);
    EXPECT_EQ(t.get(0), 0);
    EXPECT_EQ(t.get(16), 0);
    t.set(1, 9);
    t.set(15, 4);
    EXPECT_EQ(t.get(1), 9);
    EXPECT_EQ(t.get(15), 4);
    t.fill();
    for (std::int32_t i = 1; i < 16; ++i) EXPECT_EQ(t.get(i), 1) << i;
    EXPECT_EQ(t.get(0), 0);
    EXPECT_EQ(t.get(16), 0);
}

TEST(DrawRegion, BoxMiddleDividesTowardZero) {
    const struct {
        map::ObjectBox box;
        os::Point3 middle;
    } cases[] = {
        {{0, 0, 0, 10, 20, 30}, {5, 10, 15}},
        {{-3, -5, 1, 0, 2, 2}, {-1, -1, 1}},
        {{INT_MAX, INT_MIN, INT_MAX - 1, INT_MAX, INT_MIN, INT_MAX}, {INT_MAX, INT_MIN, INT_MAX - 1}},
    };
    for (const auto& c : cases) {
        os::Point3 out;
        boxMiddle(c.box, out);
        EXPECT_EQ(out, c.middle) << c.box.x0;
    }
}

TEST(DrawRegion, NormalisedPlanesHaveUnitNormals) {
    FramePlane p{3 << 16, 0, -(4 << 16), 10 << 16};
    DrawRegion::normalisePlane(p);
    EXPECT_NEAR(p.a, 0.6 * 65536, 1);
    EXPECT_EQ(p.b, 0);
    EXPECT_NEAR(p.c, -0.8 * 65536, 1);
    EXPECT_NEAR(p.d, 2.0 * 65536, 1);
    // Without a normal there is nothing to scale by.
    FramePlane flat{0, 0, 0, 5};
    DrawRegion::normalisePlane(flat);
    EXPECT_EQ(flat.d, 5);
}

// The frame's camera for a view over the calibrated 480 x 272 window.
FramePerspective frameOf(const MapViewport& view) {
    FramePerspective f;
    ProjectionInput in;
    in.view = &view;
    in.drawRect = os::Rect{0, 0, 480, 272};
    f.setUpProjection(in);
    return f;
}

// Which side of a frame plane a map point lies on: the planes are taken
// relative to the eye, in map units.
std::int64_t sideOf(const FramePlane& p, const os::Point3& eye, const os::Point3& q) {
    const std::int64_t x = std::int64_t{q.x} - eye.x;
    const std::int64_t y = std::int64_t{q.y} - eye.y;
    const std::int64_t z = std::int64_t{q.z} - eye.z;
    return ((p.a * x + p.b * y + p.c * z) >> 16) + p.d;
}

os::Point groundAt(const MapViewport& view, std::int32_t sx, std::int32_t sy) {
    os::Point out;
    view.screenToMap(sx, sy, out);
    return out;
}

// A ground point in the ground frame's coordinates.
os::Point inGroundFrame(const GroundFrame& g, const os::Point& p) {
    const std::int64_t dx = std::int64_t{p.x} - g.originX;
    const std::int64_t dy = std::int64_t{p.y} - g.originY;
    return os::Point{static_cast<std::int32_t>((g.m00 * dx + g.m01 * dy) >> 16),
                     static_cast<std::int32_t>((g.m10 * dx + g.m11 * dy) >> 16)};
}

class FrameRegion : public ::testing::Test {
protected:
    RecordedScene scene;
    FixedUnits metric{0};
};

TEST_F(FrameRegion, TopDownViewGetsFourPlanesAndTheVisibleGround) {
    for (const std::int32_t rotation : {0, 30, 200}) {
        MapViewport view = calibratedView();
        view.setRotation(rotation);
        const FramePerspective f = frameOf(view);
        const DrawRegion& r = f.frustum;
        EXPECT_EQ(r.perspective, 0);
        EXPECT_EQ(r.planesBegin, DrawRegion::kBottom);
        EXPECT_EQ(r.planesEnd, DrawRegion::kNear);
        EXPECT_EQ(r.eye, f.eye);
        EXPECT_EQ(r.heightUnit, f.objectHeightUnit);
        for (int i = DrawRegion::kBottom; i < DrawRegion::kNear; ++i) {
            const FramePlane& p = r.planes[i];
            EXPECT_NEAR(std::sqrt(double{1} * p.a * p.a + double{1} * p.b * p.b + double{1} * p.c * p.c),
                        65536, 8)
                << i;
            // The frame's target is inside every side.
            EXPECT_GT(sideOf(p, r.eye, f.target), 0) << i;
        }

        // The ground under the window's corners, in the frame: the top left
        // is the origin, the top edge runs along x for length, the left edge
        // down y for the far extent, and the fourth corner closes the
        // parallelogram.  A pixel is 27 units of latitude here.
        const GroundFrame& g = r.ground;
        const os::Point tl = groundAt(view, 0, 0);
        EXPECT_NEAR(g.originX, tl.x, 60) << rotation;
        EXPECT_NEAR(g.originY, tl.y, 60) << rotation;
        const struct {
            os::Point screen;
            os::Point frame;
        } corners[] = {
            {{480, 0}, {g.length, 0}},
            {{0, 272}, {0, -g.farExtent}},
            {{480, 272}, {g.length, -g.farExtent}},
            {{240, 136}, {g.length / 2, -g.farExtent / 2}},
        };
        for (const auto& c : corners) {
            const os::Point got = inGroundFrame(g, groundAt(view, c.screen.x, c.screen.y));
            EXPECT_NEAR(got.x, c.frame.x, 60) << rotation << " " << c.screen.x << " " << c.screen.y;
            EXPECT_NEAR(got.y, c.frame.y, 60) << rotation << " " << c.screen.x << " " << c.screen.y;
        }
        // North up, the far extent is the window's 272 rows of map.
        if (rotation == 0) {
            EXPECT_NEAR(g.farExtent, view.pixelsToMap(272, 0), 30);
        }
    }
}

TEST_F(FrameRegion, TiltedViewGetsSixPlanesAndCornerRays) {
    MapViewport view = calibratedView();
    view.setTilt(kScreen, 25);
    const FramePerspective f = frameOf(view);
    const DrawRegion& r = f.frustum;
    EXPECT_EQ(r.perspective, 1);
    EXPECT_EQ(r.planesBegin, DrawRegion::kFar);
    EXPECT_EQ(r.planesEnd, DrawRegion::kPlaneCount);
    for (int i = DrawRegion::kFar; i < DrawRegion::kPlaneCount; ++i) {
        EXPECT_GT(sideOf(r.planes[i], r.eye, f.target), 0) << i;
    }
    const os::Point3 behind{f.eye.x, f.eye.y - 1000, f.eye.z + 100};
    EXPECT_LT(sideOf(r.planes[DrawRegion::kNear], r.eye, behind), 0);
    const os::Point3 beyond{f.target.x, f.target.y + 20 * f.cameraDistance, 0};
    EXPECT_LT(sideOf(r.planes[DrawRegion::kFar], r.eye, beyond), 0);
    const os::Point3 west{f.target.x - 20 * f.cameraDistance, f.target.y, 0};
    EXPECT_LT(sideOf(r.planes[DrawRegion::kLeft], r.eye, west), 0);
    EXPECT_GT(sideOf(r.planes[DrawRegion::kRight], r.eye, west), 0);

    // The rays of the bottom corners run from the eye to the ground the view
    // shows in those corners (x in longitude units, as the planes are).
    const struct {
        int ray;
        os::Point screen;
    } rays[] = {{2, {480, 272}}, {3, {0, 272}}};
    for (const auto& c : rays) {
        const os::Point g = groundAt(view, c.screen.x, c.screen.y);
        const double to[3] = {double{1} * g.x - f.eye.x, double{1} * g.y - f.eye.y, -double{1} * f.eye.z};
        const FixedVec3& v = r.rays[c.ray];
        const double dot = to[0] * v.x + to[1] * v.y + to[2] * v.z;
        const double lengths =
            std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]) *
            std::sqrt(double{1} * v.x * v.x + double{1} * v.y * v.y + double{1} * v.z * v.z);
        EXPECT_NEAR(std::fabs(dot / lengths), 1.0, 2e-3) << c.ray;
    }
}

TEST_F(FrameRegion, GlobeAndDegenerateCamerasAreInPerspective) {
    {
        const ProjectionScope globe(ProjectionMode::kGlobe);
        MapViewport view = calibratedView();
        view.setScale(kScreen, metric, nullptr, 24.0f);
        ASSERT_TRUE(view.isGlobe());
        const FramePerspective f = frameOf(view);
        EXPECT_EQ(f.frustum.perspective, 1);
        EXPECT_EQ(f.frustum.planesBegin, DrawRegion::kFar);
        for (int i = DrawRegion::kFar; i < DrawRegion::kPlaneCount; ++i) {
            EXPECT_GE(sideOf(f.frustum.planes[i], f.frustum.eye, f.target), 0) << i;
        }
    }
    // A window without height puts the eye on the ground.
    const MapViewport view = calibratedView();
    FramePerspective f;
    ProjectionInput in;
    in.view = &view;
    in.drawRect = os::Rect{0, 0, 480, 0};
    f.setUpProjection(in);
    EXPECT_EQ(f.eye.z, 0);
    EXPECT_EQ(f.frustum.perspective, 1);
}

class AnchoredLow : public FrameListener {
public:
    void frameStarting() override {}
    bool anchorsLow() const override { return true; }
};

// A render context over the calibrated window with its frame begun: the
// frame's region defers its tests to it.
class ContextRegion : public ::testing::Test {
protected:
    static constexpr FrameScreen kFrame{480, 272, 0};

    ContextRegion() : ticks_(clock_), page_(480, 272), ctx_(kFrame, &listener_, &metric_, nullptr, false) {}
    ~ContextRegion() override {
        if (ctx_.isDrawing()) ctx_.endFrame();
    }

    const DrawRegion& open(const MapViewport& view) {
        ctx_.begin(&page_, screenRectOf(kFrame), view, nullptr, kFrame, nullptr, false, false);
        ctx_.beginDraw();
        return ctx_.perspective().frustum;
    }
    static map::ObjectBox boxOf(const os::Rect& r) { return map::ObjectBox{r.x0, r.y0, 0, r.x1, r.y1, 40}; }

    RecordedScene scene_;
    os::ManualTickSource clock_{1000};
    os::ScopedTickSource ticks_;
    FixedUnits metric_{0};
    AnchoredLow listener_;
    graphics::Bitmap page_;
    MapRenderContext ctx_;
};

TEST_F(ContextRegion, TopDownBoxesAgainstTheClipRectangle) {
    const DrawRegion& region = open(calibratedView());
    ASSERT_EQ(region.context, &ctx_);
    const os::Rect clip = ctx_.frameClipRect();
    const struct {
        const char* what;
        os::Rect r;
        std::int32_t answer;
    } cases[] = {
        {"inside", {clip.x0 + 10, clip.y0 + 10, clip.x0 + 100, clip.y0 + 100}, DrawRegion::kInside},
        {"the clip itself", clip, DrawRegion::kInside},
        {"across the left edge",
         {clip.x0 - 50, clip.y0 + 10, clip.x0 + 50, clip.y0 + 100},
         DrawRegion::kPartly},
        {"around it", {clip.x0 - 1, clip.y0 - 1, clip.x1 + 1, clip.y1 + 1}, DrawRegion::kPartly},
        {"touching the right edge", {clip.x1, clip.y0, clip.x1 + 50, clip.y0 + 10}, DrawRegion::kPartly},
        {"right of it", {clip.x1 + 1, clip.y0, clip.x1 + 50, clip.y0 + 10}, DrawRegion::kOutside},
        {"below it", {clip.x0, clip.y0 - 90, clip.x1, clip.y0 - 1}, DrawRegion::kOutside},
    };
    for (const auto& c : cases) EXPECT_EQ(region.testBox(boxOf(c.r)), c.answer) << c.what;

    // Points are the context's to judge, the clip edges included.
    for (const os::Point p : {os::Point{clip.x0, clip.y0}, os::Point{clip.x1, clip.y1},
                              os::Point{clip.x0 - 1, clip.y0}, os::Point{clip.x1 + 1, clip.y1}}) {
        EXPECT_EQ(region.testPoint(p), ctx_.isPointVisible(p, false)) << p.x << " " << p.y;
    }
    EXPECT_TRUE(region.testPoint(os::Point{clip.x0, clip.y0}));
    EXPECT_FALSE(region.testPoint(os::Point{clip.x0 - 1, clip.y0}));
}

TEST_F(ContextRegion, TiltedBoxesAgainstTheVisibleQuadrilateral) {
    MapViewport view = calibratedView();
    view.setTilt(kScreen, 25);
    // Turned, the trapezoid's far edge runs across its bounding rectangle,
    // which then holds ground beyond it.
    view.setRotation(30);
    const DrawRegion& region = open(view);
    const os::Rect clip = ctx_.frameClipRect();
    const os::Point* quad = ctx_.visibleQuad();
    // The far edge is the trapezoid's longest.
    int far = 0;
    double farLength = 0;
    for (int i = 0; i < 4; ++i) {
        const os::Point& p = quad[i];
        const os::Point& q = quad[(i + 1) % 4];
        const double length = std::hypot(double{1} * q.x - p.x, double{1} * q.y - p.y);
        if (length > farLength) {
            far = i;
            farLength = length;
        }
    }
    const os::Point& p = quad[far];
    const os::Point& q = quad[(far + 1) % 4];
    const auto beyondFarEdge = [&p, &q](const os::Point& c) {
        return (double{1} * c.x - p.x) * (double{1} * q.y - p.y) <
               (double{1} * c.y - p.y) * (double{1} * q.x - p.x);
    };
    int cornersBeyond = 0;
    for (const os::Point corner : {os::Point{clip.x0, clip.y0}, os::Point{clip.x1, clip.y0},
                                   os::Point{clip.x0, clip.y1}, os::Point{clip.x1, clip.y1}}) {
        if (!beyondFarEdge(corner)) continue;
        ++cornersBeyond;
        // A small box in that corner of the clip rectangle, beyond the far
        // edge: the rectangle test alone would let it through.
        const std::int32_t sx = corner.x == clip.x0 ? 1 : -1;
        const std::int32_t sy = corner.y == clip.y0 ? 1 : -1;
        os::Rect r;
        r.extendByPoint(os::Point{corner.x + sx, corner.y + sy});
        r.extendByPoint(os::Point{corner.x + 20 * sx, corner.y + 20 * sy});
        ASSERT_TRUE(clip.containsRect(r));
        ASSERT_TRUE(beyondFarEdge(os::Point{r.x0, r.y0}) && beyondFarEdge(os::Point{r.x1, r.y1}));
        EXPECT_EQ(region.testBox(boxOf(r)), DrawRegion::kOutside) << corner.x << " " << corner.y;
    }
    EXPECT_GE(cornersBeyond, 1);

    // Around the middle of the quadrilateral, and across one of its corners.
    std::int64_t mx = 0;
    std::int64_t my = 0;
    for (int i = 0; i < 4; ++i) {
        mx += quad[i].x;
        my += quad[i].y;
    }
    const os::Point m{static_cast<std::int32_t>(mx / 4), static_cast<std::int32_t>(my / 4)};
    EXPECT_EQ(region.testBox(boxOf(os::Rect{m.x - 20, m.y - 20, m.x + 20, m.y + 20})), DrawRegion::kInside);
    EXPECT_EQ(region.testBox(boxOf(os::Rect{quad[2].x - 20, quad[2].y - 20, quad[2].x + 20, quad[2].y + 20})),
              DrawRegion::kPartly);
}

TEST_F(ContextRegion, DualClipAnswersPartlyNeverInside) {
    const DrawRegion& region = open(calibratedView());
    const os::Rect clip = ctx_.frameClipRect();
    const std::int32_t w = clip.width() / 4;
    const os::Rect a(clip.x0, clip.y0, clip.x0 + w, clip.y1);
    const os::Rect b(clip.x1 - w, clip.y0, clip.x1, clip.y1);
    ctx_.setDualClipRects(a, b);
    const struct {
        const char* what;
        os::Rect r;
        std::int32_t answer;
    } cases[] = {
        {"inside the second only", {b.x0 + 5, b.y0 + 5, b.x0 + 50, b.y0 + 50}, DrawRegion::kPartly},
        {"touching the second only", {b.x0 - 40, b.y0 + 5, b.x0, b.y0 + 50}, DrawRegion::kPartly},
        {"inside the first", {a.x0 + 5, a.y0 + 5, a.x0 + 50, a.y0 + 50}, DrawRegion::kPartly},
        {"in the gap", {a.x1 + 1, a.y0 + 5, b.x0 - 1, a.y0 + 50}, DrawRegion::kOutside},
    };
    for (const auto& c : cases) EXPECT_EQ(region.testBox(boxOf(c.r)), c.answer) << c.what;
}

TEST_F(ContextRegion, BoxesAcrossTheDateLineAreWrappedNextToTheClip) {
    MapViewport view = calibratedView();
    view.setCenter(nullptr, testing::degrees(179.999, 10.0));
    const DrawRegion& region = open(view);
    const os::Rect clip = ctx_.frameClipRect();
    ASSERT_GT(clip.x1, 0x40000000) << "the clip reaches past 180 degrees east";
    // Just east of the date line, given as a western longitude.
    const std::int32_t west = -0x40000000 + 10;
    const map::ObjectBox box{west, view.center.y - 10, 0, west + 20, view.center.y + 10, 0};
    EXPECT_EQ(region.testBox(box), DrawRegion::kInside);
    EXPECT_TRUE(region.testPoint(os::Point{west, view.center.y}));
}

}  // namespace

}  // namespace render
