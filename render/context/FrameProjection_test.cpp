#include "render/context/FrameProjection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/geometry/FixedTrig.h"
#include "base/system/IntMath.h"
#include "graphics/testing/RecordingGL.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

using testing::calibratedView;
using testing::degrees;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FixedUnits;
using testing::kScreen;
using testing::ProjectionScope;
using testing::RecordedScene;

const os::Rect kWindow{0, 0, 480, 272};

FramePerspective frameOf(const MapViewport& view, std::optional<std::uint32_t> flags = std::nullopt,
                         const os::Rect& window = kWindow, std::int32_t logPixel = 1) {
    FramePerspective f;
    ProjectionInput in;
    in.view = &view;
    in.drawRect = window;
    in.logPixel = logPixel;
    in.floorHeight = 300;
    in.drawStateFlags = flags;
    f.setUpProjection(in);
    return f;
}

// Where the frame's matrices put a map point on the window: clip
// coordinates from the Q16 model-view-projection product and a point
// relative to the eye in world units (map units / 65536), then the
// viewport transform with y down.
struct Placed {
    double x;
    double y;
    double depth;
};

Placed place(const FramePerspective& f, const os::Point3& p) {
    const double v[4] = {(static_cast<double>(p.x) - f.eye.x) / 65536,
                         (static_cast<double>(p.y) - f.eye.y) / 65536,
                         (static_cast<double>(p.z) - f.eye.z) / 65536, 1.0};
    double clip[4];
    for (int r = 0; r < 4; ++r) {
        clip[r] = 0;
        for (int k = 0; k < 4; ++k) clip[r] += f.modelViewProjection[4 * k + r] / 65536.0 * v[k];
    }
    const double w = f.drawRect.x1 - f.drawRect.x0;
    const double h = f.drawRect.y1 - f.drawRect.y0;
    return Placed{(clip[0] / clip[3] + 1) / 2 * w, (1 - clip[1] / clip[3]) / 2 * h, clip[2] / clip[3]};
}

os::Point screenOf(const MapViewport& view, const os::Point& p) {
    os::Point out;
    view.mapToScreenQ16(p.x, p.y, out);
    return out;
}

class FrameProjection : public ::testing::Test {
protected:
    RecordedScene scene;
    FixedUnits metric{0};
};

TEST_F(FrameProjection, TopDownNorthUpHasTheMapAxesAndNoRamp) {
    // On the equator the longitude is not compressed and the axes stay as
    // they are built.
    MapViewport view = calibratedView();
    view.setCenter(nullptr, os::Point{0, 0});
    for (const std::optional<std::uint32_t> flags :
         {std::optional<std::uint32_t>{}, std::optional<std::uint32_t>{0}}) {
        const FramePerspective f = frameOf(view, flags);
        EXPECT_EQ(f.axisForward, (FixedVec3{0, 0, -0x10000}));
        EXPECT_EQ(f.axisRight, (FixedVec3{0x10000, 0, 0}));
        EXPECT_EQ(f.axisUp, (FixedVec3{0, 0x10000, 0}));
        EXPECT_EQ(f.xScale, 0x10000);
        EXPECT_EQ(f.invXScale, 0x10000);
        EXPECT_EQ(f.isGlobeProjection, 0);
        EXPECT_EQ(f.target, (os::Point3{0, 0, 0}));
        EXPECT_EQ(f.eye, (os::Point3{0, 0, f.cameraDistance}));
        EXPECT_EQ(f.groundNormal, (FixedVec3{0, 0, 0x10000}));
        EXPECT_EQ(f.groundPlaneOffset, 0);
        EXPECT_THAT(f.modelView,
                    ElementsAre(0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000));
        EXPECT_THAT(f.rampMatrix,
                    ElementsAre(0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000));
    }
}

TEST_F(FrameProjection, CalibratedViewProjectionAndCrossCheck) {
    const MapViewport view = calibratedView();
    const FramePerspective f = frameOf(view);
    // 272 rows of map units and a tenth more.
    EXPECT_EQ(f.cameraDistance, os::mulDiv(view.pixelsToMap(272, 0), 11, 10));
    EXPECT_EQ(f.xScale, 2 * os::fixedCos(view.center.y));
    EXPECT_NEAR(f.xScale / 65536.0, std::cos(55.75 * M_PI / 180), 1e-4);
    EXPECT_FLOAT_EQ(f.nearDistance, f.cameraDistance / 65536.0f / 3.0f);
    EXPECT_FLOAT_EQ(f.farDistance, 1.1f * (f.cameraDistance / 65536.0f) + 1024 / 65536.0f);
    // The focal factor 2.2, the window's aspect, the anchor (240, 204).
    EXPECT_EQ(f.projection[5], 0x23333);
    EXPECT_EQ(f.projection[0], 272 * 0x23333 / 480);
    EXPECT_EQ(f.projection[8], 0);
    EXPECT_EQ(f.projection[9], ((2 * 204 - 272) << 16) / 272);
    EXPECT_EQ(f.projection[11], -0x10000);
    for (const int zero : {1, 2, 3, 4, 6, 7, 12, 13, 15}) EXPECT_EQ(f.projection[zero], 0) << zero;
    EXPECT_THAT(f.projectionCopy, ElementsAreArray(f.projection));

    // The matrices put map points where the view draws them, up to the
    // whole map units of the camera distance (8015 at this scale).
    const os::Point c = view.center;
    for (const os::Point d : {os::Point{0, 0}, os::Point{1000, 0}, os::Point{0, 1000},
                              os::Point{-3000, -2500}, os::Point{9000, 3000}, os::Point{-11000, 5000}}) {
        const os::Point p{c.x + d.x, c.y + d.y};
        const Placed got = place(f, os::Point3{p.x, p.y, 0});
        const os::Point want = screenOf(view, p);
        EXPECT_NEAR(got.x, want.x / 65536.0, 0.15) << d.x << " " << d.y;
        EXPECT_NEAR(got.y, want.y / 65536.0, 0.15) << d.x << " " << d.y;
        // The ground lies between the near and the far plane.
        EXPECT_GT(got.depth, -1.0);
        EXPECT_LT(got.depth, 1.0);
    }
    // The near plane is a third of the way to the ground.
    const Placed nearPoint = place(f, os::Point3{c.x, c.y, f.eye.z - f.cameraDistance / 3});
    EXPECT_NEAR(nearPoint.depth, -1.0, 1e-3);
}

TEST_F(FrameProjection, TiltedCalibratedViewAgreesWithTheViewNearTheAnchor) {
    MapViewport view = calibratedView();
    view.setTilt(kScreen, 25);
    ASSERT_EQ(view.tiltInUse, 25);
    const FramePerspective f = frameOf(view);
    const os::Point c = view.center;
    // The camera looks north and down at 65 degrees from the vertical.
    EXPECT_EQ(f.axisForward.x, 0);
    EXPECT_NEAR(f.axisForward.y / 65536.0, std::sin(65 * M_PI / 180), 1e-4);
    EXPECT_NEAR(f.axisForward.z / 65536.0, -std::cos(65 * M_PI / 180), 1e-4);
    EXPECT_GT(f.eye.z, 0);
    EXPECT_LT(f.eye.y, c.y);
    const Placed anchor = place(f, os::Point3{c.x, c.y, 0});
    EXPECT_NEAR(anchor.x, 240, 0.05);
    EXPECT_NEAR(anchor.y, 204, 0.05);
    for (const os::Point d :
         {os::Point{0, 1000}, os::Point{0, 5000}, os::Point{0, -5000}, os::Point{2000, 20000}}) {
        const os::Point p{c.x + d.x, c.y + d.y};
        const Placed got = place(f, os::Point3{p.x, p.y, 0});
        const os::Point want = screenOf(view, p);
        EXPECT_NEAR(got.x, want.x / 65536.0, 1.5) << d.x << " " << d.y;
        EXPECT_NEAR(got.y, want.y / 65536.0, 1.5) << d.x << " " << d.y;
    }
}

TEST_F(FrameProjection, RotationTurnsTheCameraAndWrapsToHalfATurn) {
    MapViewport view = calibratedView();
    view.setCenter(nullptr, os::Point{0, 0});
    // Rotation -90: screen up is west, screen right is north.
    view.rotation = -90;
    const FramePerspective west = frameOf(view);
    EXPECT_EQ(west.axisRight, (FixedVec3{0, 0x10000, 0}));
    EXPECT_EQ(west.axisUp, (FixedVec3{-0x10000, 0, 0}));
    EXPECT_EQ(west.axisForward, (FixedVec3{0, 0, -0x10000}));
    // 270 degrees is the same camera, tilted or not.
    for (const std::int32_t tilt : {90, 25}) {
        view.setTilt(kScreen, tilt);
        view.rotation = -90;
        const FramePerspective a = frameOf(view, 0u);
        view.rotation = 270;
        const FramePerspective b = frameOf(view, 0u);
        EXPECT_EQ(a.axisRight, b.axisRight) << tilt;
        EXPECT_EQ(a.axisUp, b.axisUp) << tilt;
        EXPECT_EQ(a.axisForward, b.axisForward) << tilt;
        EXPECT_EQ(a.eye, b.eye) << tilt;
        EXPECT_THAT(a.modelView, ElementsAreArray(b.modelView)) << tilt;
        EXPECT_THAT(a.rampMatrix, ElementsAreArray(b.rampMatrix)) << tilt;
    }

    // A rotated view away from the equator still draws where the view does.
    MapViewport rotated = calibratedView();
    rotated.setRotation(30);
    const FramePerspective f = frameOf(rotated);
    const os::Point c = rotated.center;
    for (const os::Point d :
         {os::Point{1000, 0}, os::Point{0, 1000}, os::Point{-4000, 2500}, os::Point{6000, -3000}}) {
        const os::Point p{c.x + d.x, c.y + d.y};
        const Placed got = place(f, os::Point3{p.x, p.y, 0});
        const os::Point want = screenOf(rotated, p);
        // The view turns with Q10 sines, the camera with Q15 ones.
        EXPECT_NEAR(got.x, want.x / 65536.0, 0.3) << d.x << " " << d.y;
        EXPECT_NEAR(got.y, want.y / 65536.0, 0.3) << d.x << " " << d.y;
    }
}

TEST_F(FrameProjection, FarDistanceOfTiltedViewsAndTheMinimumFieldOfView) {
    MapViewport view = calibratedView();
    view.setTilt(kScreen, 25);
    ASSERT_GE(view.skyLine(), 0);
    FramePerspective f = frameOf(view);
    const float distF = f.cameraDistance / 65536.0f;
    // Seen with the default 10.9 degrees, and beyond the target.
    EXPECT_FLOAT_EQ(f.farDistance, f.farByFov);
    EXPECT_FLOAT_EQ(f.farByMinFov, f.farByFov);
    EXPECT_GT(f.farDistance, distF);
    const float kept = f.farByMinFov;

    // A narrower field of view reaches further; the minimum one does not
    // follow it.  A wider one is taken as it is.
    view.perspectiveAngle = 8.0f;
    f = frameOf(view);
    EXPECT_GT(f.farByFov, kept);
    EXPECT_FLOAT_EQ(f.farByMinFov, kept);
    view.perspectiveAngle = 20.0f;
    f = frameOf(view);
    EXPECT_LT(f.farByFov, kept);
    EXPECT_FLOAT_EQ(f.farByMinFov, f.farByFov);

    // Looking steeply down shows no sky: the far distance comes from the
    // window's top row, and the minimum-view distance of the earlier frame
    // stays.
    view.perspectiveAngle = 10.9f;
    f = frameOf(view);
    MapViewport steep = view;
    steep.setTilt(kScreen, 60);
    ASSERT_NE(steep.tiltInUse, 90);
    ASSERT_LT(steep.skyLine(), 0);
    ProjectionInput in;
    in.view = &steep;
    in.drawRect = kWindow;
    f.setUpProjection(in);
    EXPECT_FLOAT_EQ(f.farByMinFov, kept);
    EXPECT_NE(f.farDistance, f.farByFov);
    // The far plane passes through the ground seen in the window's top row.
    std::int32_t north = 0;
    while (north < 400000 && place(f, os::Point3{f.target.x, f.target.y + north + 100, 0}).y > 0)
        north += 100;
    const Placed top = place(f, os::Point3{f.target.x, f.target.y + north, 0});
    EXPECT_NEAR(top.y, 0.0, 1.0);
    EXPECT_NEAR(top.depth, 1.0, 0.01);
    EXPECT_LT(place(f, os::Point3{f.target.x, f.target.y + north / 2, 0}).depth, 1.0);
}

TEST_F(FrameProjection, GroundRampOnlyForATiltedFlatViewWithADrawState) {
    MapViewport flat = calibratedView();
    MapViewport tilted = calibratedView();
    tilted.setTilt(kScreen, 25);
    MapViewport turned = tilted;
    turned.setRotation(90);
    const auto isIdentity = [](const FramePerspective& f) {
        for (int i = 0; i < 16; ++i) {
            if (f.rampMatrix[i] != (i % 5 == 0 ? 0x10000 : 0)) return false;
        }
        return true;
    };
    const struct {
        const MapViewport* view;
        std::optional<std::uint32_t> flags;
        bool identity;
    } cases[] = {
        {&tilted, std::nullopt, true}, {&tilted, 0x22u, true}, {&tilted, 0xFFu, true},  {&flat, 0u, true},
        {&tilted, 0u, false},          {&tilted, 0x2u, false}, {&tilted, 0x20u, false},
    };
    for (const auto& c : cases) {
        const FramePerspective f = frameOf(*c.view, c.flags);
        EXPECT_EQ(isIdentity(f), c.identity) << (c.flags ? *c.flags : 0xDEAD) << " " << c.view->tiltInUse;
    }
    // Facing north the ramp runs along y (element 5); facing east along x
    // (element 1, with the longitude compression).
    const FramePerspective north = frameOf(tilted, 0u);
    const FramePerspective east = frameOf(turned, 0u);
    EXPECT_GT(north.rampMatrix[5], 0);
    EXPECT_EQ(north.rampMatrix[1], 0);
    EXPECT_EQ(north.rampMatrix[15], 0x10000);
    EXPECT_EQ(east.rampMatrix[5], 0);
    EXPECT_NEAR(east.rampMatrix[1], north.rampMatrix[5] * (east.xScale / 65536.0), 2);
    EXPECT_EQ(east.rampMatrix[13], north.rampMatrix[13]);
    for (const int zero : {0, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 14}) {
        EXPECT_EQ(north.rampMatrix[zero], 0) << zero;
        EXPECT_EQ(east.rampMatrix[zero], 0) << zero;
    }
}

TEST_F(FrameProjection, HeightPointsAndTheObjectHeightUnit) {
    const MapViewport view = calibratedView();
    const FramePerspective f = frameOf(view);
    const struct {
        os::Point3 in;
        os::Point3 out;
    } cases[] = {{{10, 20, 5}, {10, 20, 2}}, {{10, 20, -5}, {10, 20, -2}}, {{-7, 3, 0}, {-7, 3, 0}}};
    for (const auto& c : cases) {
        os::Point3 out;
        f.projectHeightPoint(c.in, out);
        EXPECT_EQ(out, c.out) << c.in.z;
    }

    // 320 pixels of map, less a hundredth, times the display scale in the
    // low byte of the skin's value.
    EXPECT_EQ(f.objectHeightUnit, os::mulDiv(view.pixelsToMap(320, 0), 99, 100));
    EXPECT_EQ(f.frustum.heightUnit, f.objectHeightUnit);
    const FramePerspective doubled = frameOf(view, std::nullopt, kWindow, 0x302);
    EXPECT_EQ(doubled.objectHeightUnit, os::mulDiv(view.pixelsToMap(640, 0), 99, 100));
}

TEST_F(FrameProjection, GlobeIsSeenStraightDownThroughAnOrthographicProjection) {
    const ProjectionScope globe(ProjectionMode::kGlobe);
    MapViewport view = calibratedView();
    view.setScale(kScreen, metric, nullptr, 24.0f);
    view.setCenter(nullptr, degrees(37.6, 55.75));
    ASSERT_TRUE(view.isGlobe());
    const FramePerspective f = frameOf(view);
    EXPECT_EQ(f.isGlobeProjection, 1);
    EXPECT_EQ(f.globeShift, 22 - view.currentLevelZoom());
    EXPECT_DOUBLE_EQ(f.globeRadius, ((1 << 30) >> f.globeShift) / M_PI);
    EXPECT_EQ(f.xScale, 0x10000);
    EXPECT_EQ(f.invXScale, 0x10000);
    EXPECT_EQ(f.cameraDistance, static_cast<std::int32_t>(f.globeRadius / 2));

    // The target lies on the sphere; the camera looks at it along the
    // inward normal from half a radius above.
    const DoubleVec3 t{static_cast<double>(f.target.x), static_cast<double>(f.target.y),
                       static_cast<double>(f.target.z)};
    EXPECT_NEAR(std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z), f.globeRadius, 1.0);
    EXPECT_NEAR(f.axisForward.x, -f.groundNormal.x, 1);
    EXPECT_NEAR(f.axisForward.y, -f.groundNormal.y, 1);
    EXPECT_NEAR(f.axisForward.z, -f.groundNormal.z, 1);
    const DoubleVec3 n = DoubleVec3::normalize(t);
    EXPECT_NEAR(f.groundNormal.x / 65536.0, n.x, 1e-4);
    EXPECT_NEAR(f.groundNormal.z / 65536.0, n.z, 1e-4);
    // Right is east, up is north.
    const double lon = 37.6 * M_PI / 180;
    EXPECT_NEAR(f.axisRight.x / 65536.0, -std::sin(lon), 1e-4);
    EXPECT_NEAR(f.axisRight.y / 65536.0, std::cos(lon), 1e-4);
    EXPECT_NEAR(f.axisRight.z / 65536.0, 0, 1e-4);
    EXPECT_GT(f.axisUp.z, 0);
    const double eyeLength = std::sqrt(double{1} * f.eye.x * f.eye.x + double{1} * f.eye.y * f.eye.y +
                                       double{1} * f.eye.z * f.eye.z);
    EXPECT_NEAR(eyeLength, f.globeRadius + f.cameraDistance, 2.0);
    EXPECT_FLOAT_EQ(f.farDistance, static_cast<float>(f.globeRadius / 65536) + f.cameraDistance / 65536.0f);

    // Orthographic: no perspective column, the anchor offset in the last
    // column.
    EXPECT_EQ(f.projection[15], 0x10000);
    EXPECT_EQ(f.projection[11], 0);
    EXPECT_EQ(f.projection[8], 0);
    EXPECT_EQ(f.projection[9], 0);
    const os::Point a = view.screenAnchor();
    EXPECT_EQ(f.projection[12], ((2 * a.x - 480) << 16) / 480);
    EXPECT_EQ(f.projection[13], ((272 - 2 * a.y) << 16) / 272);
    const Placed anchor = place(f, f.target);
    EXPECT_NEAR(anchor.x, a.x, 0.05);
    EXPECT_NEAR(anchor.y, a.y, 0.05);
    EXPECT_GT(anchor.depth, -1.0);
    EXPECT_LT(anchor.depth, 1.0);
    // Points on the sphere land where the view puts them (up to 190 pixels
    // away from the anchor here).
    for (const os::Point d :
         {os::Point{0x3000000, 0}, os::Point{0, 0x3000000}, os::Point{-0x6000000, -0x2000000}}) {
        const os::Point p{view.center.x + d.x, view.center.y + d.y};
        os::Point3 onGlobe;
        f.projectHeightPoint(os::Point3{p.x, p.y, 0}, onGlobe);
        const Placed got = place(f, onGlobe);
        os::Point want;
        view.mapToScreenInt(p.x, p.y, want);
        EXPECT_NEAR(got.x, want.x, 1.0) << d.x << " " << d.y;
        EXPECT_NEAR(got.y, want.y, 1.0) << d.x << " " << d.y;
    }
}

TEST_F(FrameProjection, GlobePointsRiseByTheirHeightAtTheLevel) {
    const ProjectionScope globe(ProjectionMode::kGlobe);
    MapViewport view = calibratedView();
    view.setScale(kScreen, metric, nullptr, 24.0f);
    const FramePerspective f = frameOf(view);
    const auto radiusOf = [&f](std::int32_t z) {
        os::Point3 out;
        f.globeToSpace(os::Point3{0x12345678, 0x0ABCDEF0, z}, out);
        return std::sqrt(double{1} * out.x * out.x + double{1} * out.y * out.y + double{1} * out.z * out.z);
    };
    // Each coordinate is rounded to a whole unit.
    EXPECT_NEAR(radiusOf(0), f.globeRadius, 2.0);
    // The height is shifted down by the level's shift and one more.
    EXPECT_NEAR(radiusOf(1000 << (f.globeShift + 1)), f.globeRadius + 1000, 2.0);
    EXPECT_NEAR(radiusOf(-(1000 << (f.globeShift + 1))), f.globeRadius - 1000, 2.0);
    os::Point3 a;
    os::Point3 b;
    f.globeToSpace(os::Point3{5, 6, 77}, a);
    f.projectHeightPoint(os::Point3{5, 6, 77}, b);
    EXPECT_EQ(a, b);
}

TEST(FrameProjectionGL, MatricesGoToGLWithTheDepthTestedUnlitState) {
    graphics::RecordingGL gl;
    const graphics::GLSceneContext scene(gl);
    MapViewport view = calibratedView();
    view.setTilt(kScreen, 25);
    const FramePerspective f = frameOf(view);
    gl.clearCalls();
    graphics::GLFunctionTable table;
    ASSERT_TRUE(graphics::GLLoader::loadEntryPoints(table, gl));
    std::vector<std::vector<std::int32_t>> loaded;
    gl.onCall("glLoadMatrixx", [&loaded](const graphics::GLCall& call) {
        const auto* m = static_cast<const std::int32_t*>(call.pointer(0));
        loaded.emplace_back(m, m + 16);
        return 0;
    });
    f.loadGLMatrices(table);
    EXPECT_THAT(gl.trace(),
                ElementsAre("glMatrixMode(5889)", "glLoadMatrixx(ptr)", "glMatrixMode(5888)",
                            "glLoadMatrixx(ptr)", "glDisable(3042)", "glDisable(2884)", "glDisable(2896)",
                            "glEnable(2903)", "glEnable(2929)", "glDepthFunc(513)"));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_THAT(loaded[0], ElementsAreArray(f.projection));
    EXPECT_THAT(loaded[1], ElementsAreArray(f.modelView));
}

TEST_F(FrameProjection, AnEmptyWindowGivesFiniteTermsInsteadOfATrap) {
    const MapViewport view = calibratedView();
    for (const os::Rect window : {os::Rect{0, 0, 0, 0}, os::Rect{10, 10, 5, 5}, os::Rect{0, 0, 480, 0}}) {
        const FramePerspective f = frameOf(view, std::nullopt, window);
        EXPECT_EQ(f.drawRect, window);
        EXPECT_EQ(f.projection[5], 0x23333);
        EXPECT_EQ(f.projection[11], -0x10000);
    }
}

}  // namespace

}  // namespace render
