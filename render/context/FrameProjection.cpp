/*
 * Derives a frame's camera from the viewport and hands it to GL. setUpProjection works in
 * dependent steps: the target and axes, the matrices built from them, the eye, the near and far
 * distances, then the projection and the frustum. A flat map gets a perspective projection, the
 * globe a parallel one. The other methods read the stored results, so setUpProjection has to run
 * before them.
 */
#include "render/context/FrameProjection.h"

#include <algorithm>
#include <cmath>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"
#include "graphics/display/gl/GLFunctionTable.h"
#include "render/view/MapViewport.h"

namespace render {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::int32_t kQuarterTurn = 0x40000000;
constexpr float kWorldUnit = 0x1p-16f;

std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(v); }

// Adds 2^31 with wraparound, a whole turn at 2^30 units to pi. The wrap serves both directions:
// 0x50000000 (225 degrees) becomes -0x30000000 (-135 degrees).
std::int32_t turnedOnce(std::int32_t a) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + 0x80000000u);
}

// Shifts as unsigned, so negative values keep their bit pattern and bits pushed off the top are
// simply dropped.
std::int64_t shiftedLeft(std::int64_t v, int bits) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(v) << bits);
}

// tan of the smallest field of view, and the same times 2^30, worked out
// once for the process.
struct MinFovTangent {
    float tan;
    float tanTimes2to30;
};

const MinFovTangent& minFovTangent() {
    static const MinFovTangent t = [] {
        const float tan = static_cast<float>(std::tan(FramePerspective::kMinFov * kPi / 180.0));
        return MinFovTangent{tan, tan * 0x1p30f};
    }();
    return t;
}

// The far distance of a tilted view seen with the field of view whose
// tangent is given.
float farForFov(float tanF, float tanTimes2to30, std::int32_t sT, std::int32_t cT, float distF) {
    return (static_cast<float>(cT) * tanF + static_cast<float>(sT)) / tanTimes2to30 * static_cast<float>(cT) *
           distF;
}

}  // namespace

void FramePerspective::setUpProjection(const ProjectionInput& in) {
    const MapViewport& view = *in.view;
    const os::Rect& r = in.drawRect;
    // The subtraction is done in 64 bits and clamped, so an inverted rectangle counts as empty.
    const std::int32_t w = std::max(low32(std::int64_t{r.x1} - r.x0), 0);
    const std::int32_t h = std::max(low32(std::int64_t{r.y1} - r.y0), 0);
    // An empty window has nothing to show; dividing by its size would
    // trap.  The terms come out degenerate but finite.
    const std::int32_t wd = std::max(w, 1);
    const std::int32_t hd = std::max(h, 1);
    drawRect = r;

    const std::int32_t displayScale = in.logPixel & 0xFF;
    objectHeightUnit = os::mulDiv(view.pixelsToMap(displayScale * 320, 0), 99, 100);

    const bool topDown = view.tiltInUse == MapViewport::topDownTilt();
    std::int32_t sT = 0;
    std::int32_t cT = 0;
    // Taken from 90 degrees minus the tilt: a tilt of 90 gives sT = 0 and a forward axis pointing
    // straight down.
    os::fixedSinCos(os::geo::degreesToUnits(static_cast<double>(90.0f - view.tiltInUseF)), sT, cT);

    // The rotation as a map angle within half a turn either way.
    std::int32_t angle = os::geo::degreesToUnits(static_cast<double>(view.rotation));
    if (angle > kQuarterTurn || angle < -kQuarterTurn) angle = turnedOnce(angle);
    std::int32_t sR = 0;
    std::int32_t cR = 0;
    os::fixedSinCos(angle, sR, cR);

    const bool globe = view.isGlobe();
    if (!globe) {
        globeShift = 0;
        cameraDistance = os::mulDiv(view.pixelsToMap(h, 0), 11, 10);
        // Twice a Q15 cosine is the cosine in Q16. At latitude 60 xScale is 0x8000 and invXScale
        // 0x20000; a zero cosine gets the largest value instead of a division.
        xScale = 2 * os::fixedCos(view.center.y);
        invXScale = xScale != 0 ? low32(((std::int64_t{1} << 48) / xScale) >> 16) : 0x7FFFFFFF;
        isGlobeProjection = 0;
        target = os::Point3{view.center.x, view.center.y, 0};
        groundNormal = FixedVec3{0, 0, 0x10000};
        // The products are Q15, and normalize brings them to Q16.
        axisForward = FixedVec3::normalize(
            FixedVec3{low32((std::int64_t{sR} * sT) >> 15), low32((std::int64_t{cR} * sT) >> 15), -cT});
        // Crossed with the horizontal heading rather than the vertical, because a camera looking
        // straight down is parallel to the vertical and that product would vanish.
        axisRight = FixedVec3::normalize(FixedVec3::cross(axisForward, FixedVec3{sR, cR, 0}));
        axisUp = FixedVec3::normalize(FixedVec3::cross(axisRight, axisForward));
    } else {
        isGlobeProjection = 1;
        // Shrinks the sphere by a power of two at low zoom. At zoom 12 the shift is 10, so half
        // the circumference is 2^20 units and the radius about 333772.
        globeShift = std::clamp(22 - view.currentLevelZoom(), 0, 30);
        globeRadius = static_cast<double>((std::int32_t{1} << 30) >> globeShift) / kPi;
        cameraDistance = roundToMapUnits(globeRadius / 2);
        // Globe points are already Cartesian, so x needs no compression by latitude.
        xScale = 0x10000;
        invXScale = 0x10000;

        const DoubleVec3 p = DoubleVec3::fromGlobe(view.center, globeRadius);
        target = os::Point3{roundToMapUnits(p.x), roundToMapUnits(p.y), roundToMapUnits(p.z)};
        const double lifted = globeRadius + static_cast<double>(shiftedLeft(cameraDistance, globeShift));
        // Two points on the same radius differ along the outward normal.
        const DoubleVec3 up = DoubleVec3::normalize(DoubleVec3::fromGlobe(view.center, lifted) - p);
        groundNormal = DoubleVec3::toQ16(up);

        // The camera looks straight down at the centre; the tilt does not enter the globe's axes.
        const DoubleVec3 d = up * -1.0;
        // A point slightly further north gives the north direction by difference. The step grows
        // with globeShift to offset the smaller sphere, keeping the chord near 100 units.
        const os::Point north{view.center.x,
                              static_cast<std::int32_t>(static_cast<std::uint32_t>(view.center.y) +
                                                        (100u << globeShift))};
        DoubleVec3 n = DoubleVec3::normalize(DoubleVec3::fromGlobe(north, globeRadius) - p);
        DoubleVec3 e = DoubleVec3::normalize(DoubleVec3::cross(d, n));
        if (view.rotation != 0) {
            const double rad = view.rotation * kPi / 180.0;
            // Turns north towards east by the rotation, then rebuilds east from the turned vector
            // so the two stay perpendicular.
            n = DoubleVec3::normalize(n * std::cos(rad) + e * std::sin(rad));
            e = DoubleVec3::normalize(DoubleVec3::cross(d, n));
        }
        axisRight = DoubleVec3::toQ16(e);
        // Recomputed from east and down, because the chord to the northern point dips slightly
        // below the tangent plane.
        axisUp = DoubleVec3::toQ16(DoubleVec3::normalize(DoubleVec3::cross(e, d)));
        axisForward = DoubleVec3::toQ16(d);
    }

    const float distF = static_cast<float>(cameraDistance) * kWorldUnit;
    nearDistance = distF / 3.0f;

    const std::int64_t offset = std::int64_t{groundNormal.x} * target.x +
                                std::int64_t{groundNormal.y} * target.y +
                                std::int64_t{groundNormal.z} * target.z;
    // A point p lies on the ground plane when groundNormal · p plus this offset is 0. It is 0 on
    // the flat map and about minus the radius on the globe.
    groundPlaneOffset = low32((-offset) >> 16);

    // The model-view: the camera axes as rows, x of the map compressed by
    // the latitude's cosine in the first column.
    const auto scaled = [this](std::int32_t v) { return low32((std::int64_t{xScale} * v) >> 16); };
    // Forward is negated because GL looks along negative z. The plain matrix differs in this first
    // column, which leaves x uncompressed.
    const std::int32_t plainColumn0[4] = {axisRight.x, axisUp.x, -axisForward.x, 0};
    const std::int32_t columns[3][4] = {{scaled(axisRight.x), scaled(axisUp.x), scaled(-axisForward.x), 0},
                                        {axisRight.y, axisUp.y, -axisForward.y, 0},
                                        {axisRight.z, axisUp.z, -axisForward.z, 0}};
    for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < 4; ++row) {
            modelView[4 * c + row] = columns[c][row];
            modelViewPlain[4 * c + row] = c == 0 ? plainColumn0[row] : columns[c][row];
        }
    }
    // There is no translation, so the matrices expect coordinates relative to the eye.
    for (int row = 0; row < 4; ++row) {
        modelView[12 + row] = row == 3 ? 0x10000 : 0;
        modelViewPlain[12 + row] = modelView[12 + row];
    }

    // The axes from here on in map units, x not compressed.
    if (xScale != 0) {
        // Has to follow the matrices, which need the unstretched axes. At latitude 60 a unit of
        // ground length spans two map units in x, so 0x10000 becomes 0x20000.
        axisRight.x = low32(shiftedLeft(axisRight.x, 16) / xScale);
        axisUp.x = low32(shiftedLeft(axisUp.x, 16) / xScale);
        const std::int32_t f = low32(shiftedLeft(axisForward.x, 16) / xScale);
        eye = os::Point3{low32(target.x - ((std::int64_t{cameraDistance} * f) >> 16)),
                         low32(target.y - ((std::int64_t{cameraDistance} * axisForward.y) >> 16)),
                         low32(target.z - ((std::int64_t{cameraDistance} * axisForward.z) >> 16))};
        // Forward ends up multiplied by xScale where right and up were divided, so its dot product
        // with a map-unit offset gives a depth. At latitude 60, 0x8000 becomes 0x4000.
        axisForward.x = low32((std::int64_t{xScale} * ((std::int64_t{xScale} * f) >> 16)) >> 16);
    } else {
        // With a zero scale x cannot be divided, so the eye keeps the target's x.
        eye = os::Point3{target.x, low32(target.y - ((std::int64_t{cameraDistance} * axisForward.y) >> 16)),
                         low32(target.z - ((std::int64_t{cameraDistance} * axisForward.z) >> 16))};
    }

    os::Point anchor;
    view.screenAnchor(anchor);
    const std::int32_t ax = anchor.x;
    const std::int32_t ay = anchor.y;

    if (topDown) {
        // On the globe the far plane passes through the sphere's centre, which clips the
        // hemisphere facing away. On the flat map the ground lies at the single depth distF, and
        // the rest is margin.
        farDistance = globe ? static_cast<float>(globeRadius * 0x1p-16) + distF
                            : 1.1f * distF + 2.0f * kRowHeight * kWorldUnit;
    } else {
        const float fov = view.perspectiveAngle;
        const float tanF = static_cast<float>(std::tan(fov * kPi / 180.0));
        farByFov = farForFov(tanF, tanF * 0x1p30f, sT, cT, distF);
        if (view.skyLine() < 0) {
            // The depth at which the ray through the window's top edge meets the ground, the
            // camera being 1.1 window heights away. With ay = 0.55 hd and sT = cT it is distF / (1
            // - 0.5), twice distF. The formula needs a positive denominator; the other branch uses
            // the field of view instead.
            farDistance = distF / (1.0f - (static_cast<float>(ay) / (1.1f * static_cast<float>(hd))) *
                                              static_cast<float>(sT) / static_cast<float>(cT));
        } else {
            farDistance = farByFov;
            const MinFovTangent& t = minFovTangent();
            // In effect the far distance for the larger of fov and kMinFov, which keeps a tiny
            // tangent from blowing it up.
            farByMinFov = fov > kMinFov ? farByFov : farForFov(t.tan, t.tanTimes2to30, sT, cT, distF);
        }
    }

    Matrix4x::identity(rampMatrix);
    const bool flatRamp = in.drawStateFlags && (*in.drawStateFlags & kFlatRampFlags) == kFlatRampFlags;
    // The sT test also protects the division by 2 * sT below.
    if (in.drawStateFlags && !flatRamp && !globe && sT != 0) {
        const std::int64_t c2 = std::int64_t{2} * cT;
        // The distances are map units times 2^-16, so converting them to Q16 gives map units
        // again.
        const std::int64_t nearQ = toQ16Saturated(nearDistance);
        const std::int64_t farQ = toQ16Saturated(farDistance);
        const std::int64_t u = os::geo::metresToUnits(static_cast<float>(in.floorHeight) * 0.01f);
        // The depth where the ramp starts: the near distance plus nine times the projected floor
        // height.
        const std::int64_t k = ((2 * u * c2) >> 16) * 9 + nearQ;
        // A far plane at the ramp's start has no ramp: keep the identity.
        if (farQ != k) {
            const std::int64_t a = shiftedLeft(sT, 17) / (farQ - k);
            const std::int64_t c =
                shiftedLeft(((((std::int64_t{cameraDistance} * c2) >> 16) * c2) >> 16) - k, 16) / (2 * sT);
            std::fill(rampMatrix, rampMatrix + 16, 0);
            // For a ground point relative to the eye, the second output coordinate becomes (depth
            // - k) / (farQ - k). With k = 100 and farQ = 500, a depth of 300 gives 0.5. The z
            // column stays zero, so height does not move a point along the ramp.
            rampMatrix[1] = low32((std::int64_t{2} * sR * ((std::int64_t{xScale} * a) >> 16)) >> 16);
            rampMatrix[5] = low32((std::int64_t{2} * cR * a) >> 16);
            rampMatrix[13] = low32((c * a) >> 16);
            rampMatrix[15] = 0x10000;
        }
    }

    std::fill(projection, projection + 16, 0);
    const float far = farDistance;
    const float near = nearDistance;
    if (!globe) {
        projection[5] = kFocal;
        projection[0] = low32(std::int64_t{h} * kFocal / wd);
        // Moves the target to the anchor. The perspective divide is by -z, which flips the sign:
        // ay at three quarters of the height gives 0.5 here and -0.5 on screen.
        projection[9] = low32(shiftedLeft(std::int64_t{2} * ay - h, 16) / hd);
        projection[8] = ax < 1 ? 0 : low32(shiftedLeft(std::int64_t{w} - 2 * std::int64_t{ax}, 16) / wd);
        projection[10] = toQ16Saturated(-(far + near) / (far - near));
        projection[11] = -0x10000;
        projection[14] = toQ16Saturated(-2.0f * far * near / (far - near));
    } else {
        const float worldW = static_cast<float>(view.pixelsToMap(w, globeShift)) * kWorldUnit;
        const float worldH = static_cast<float>(view.pixelsToMap(h, globeShift)) * kWorldUnit;
        projection[0] = toQ16Saturated(2.0f / worldW + 0x1p-17f);
        projection[5] = toQ16Saturated(2.0f / worldH + 0x1p-17f);
        projection[10] = toQ16Saturated(-2.0f / (far - near));
        // A parallel projection has no divide by depth, so the anchor offset is a plain
        // translation with the opposite sign to the perspective terms.
        projection[12] = ax < 1 ? 0 : low32(shiftedLeft(2 * std::int64_t{ax} - w, 16) / wd);
        projection[13] = low32(shiftedLeft(std::int64_t{h} - 2 * std::int64_t{ay}, 16) / hd);
        projection[14] = toQ16Saturated(-(far + near) / (far - near));
        projection[15] = 0x10000;
    }

    DrawRegion::fromFrame(frustum, *this, view, in.context);
    // Set after fromFrame, so this value replaces whatever the call leaves there.
    frustum.heightUnit = objectHeightUnit;
    Matrix4x::multiply(modelView, projection, modelViewProjection);
    std::copy(projection, projection + 16, projectionCopy);
}

void FramePerspective::loadGLMatrices(const graphics::GLFunctionTable& gl) const {
    // The projection first, so that GL is left in model-view mode, where
    // the 3D drawing expects it.
    gl.glMatrixMode(graphics::gl::kProjection);
    // glLoadMatrixx takes 16.16 values in column order, so the arrays go in unconverted.
    gl.glLoadMatrixx(projection);
    gl.glMatrixMode(graphics::gl::kModelview);
    gl.glLoadMatrixx(modelView);
    gl.glDisable(graphics::gl::kBlend);
    gl.glDisable(graphics::gl::kCullFace);
    gl.glDisable(graphics::gl::kLighting);
    gl.glEnable(graphics::gl::kColorMaterial);
    gl.glEnable(graphics::gl::kDepthTest);
    gl.glDepthFunc(graphics::gl::kLess);
}

void FramePerspective::projectHeightPoint(const os::Point3& in, os::Point3& out) const {
    if (isGlobeProjection != 0) {
        globeToSpace(in, out);
        return;
    }
    out = os::Point3{in.x, in.y, in.z / 2};
}

void FramePerspective::globeToSpace(const os::Point3& in, os::Point3& out) const {
    // Halves the height as on the flat map and shrinks it with the sphere: z = 4096 at globeShift
    // 3 lifts by 256.
    const std::int32_t lift = in.z != 0 ? in.z >> std::min(globeShift + 1, 31) : 0;
    const DoubleVec3 p = DoubleVec3::fromGlobe(in.xy(), globeRadius + lift);
    out = os::Point3{roundToMapUnits(p.x), roundToMapUnits(p.y), roundToMapUnits(p.z)};
}

}  // namespace render
