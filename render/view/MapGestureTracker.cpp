/*
 * Turns the movement of two fingers into a target rotation, scale and centre for the map. prepare
 * stores the anchor and the density-based limits and has to come before beginPinch, which freezes
 * the starting view and finger positions. updatePinch then filters each new position, decides
 * between zoom, turn and shift, and lets applyToView work out the centre. Results are computed
 * from the frozen start view, not from the previous step, so rounding does not pile up.
 */
#include "render/view/MapGestureTracker.h"

#include <algorithm>
#include <cstdint>

#include "base/geometry/FixedTrig.h"
#include "base/system/ApplicationSeam.h"
#include "base/system/Geo.h"
#include "base/system/IntMath.h"

namespace render {

namespace {

// floor(sqrt(dx^2 + dy^2)) of a finger pair; a sum beyond the 32-bit range
// (fingers thousands of pixels apart) counts as no distance.
std::int32_t fingerDistance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    const std::int64_t dx = std::int64_t{x1} - x2;
    const std::int64_t dy = std::int64_t{y1} - y2;
    const std::int64_t sum = dx * dx + dy * dy;
    if (sum > INT32_MAX) return 0;
    return static_cast<std::int32_t>(os::isqrt(static_cast<std::uint32_t>(sum)));
}

std::int32_t midpoint(std::int32_t a, std::int32_t b) {
    // The sum is taken in 64 bits because map coordinates can fill the 32-bit range. Halves are
    // cut towards zero: -3 and 0 give -1.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(a) + b) / 2);
}

std::int32_t clampToInt32(std::int64_t v) { return MapViewport::clampToInt32(v); }

std::int32_t absDiff(std::int32_t a, std::int32_t b) {
    const std::int64_t d = static_cast<std::int64_t>(a) - b;
    return static_cast<std::int32_t>(std::min<std::int64_t>(d < 0 ? -d : d, INT32_MAX));
}

}  // namespace

MapGestureTracker::MapGestureTracker() = default;

void MapGestureTracker::prepare(const MapViewport& view, const os::Point& screenAnchor,
                                const Screen& screen) {
    view.screenToMap(screenAnchor.x, screenAnchor.y, anchorMap);
    targetCenter = anchorMap;
    screenSize[0] = screen.width;
    screenSize[1] = screen.height;
    dpi = screen.dpi;
    anchorScreen[0] = screenAnchor.x;
    anchorScreen[1] = screenAnchor.y;
    // In 64 bits, so that a density the screen reports wrongly cannot
    // overflow; every real one gives what 32-bit arithmetic gives.
    zoomThreshold =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{dpi} * 60 / 254, 60, 150));
    // At 160 dpi the slack is 31 pixels. The zoom limit above would be 37 there and is raised to
    // 60; at 400 dpi it is 94.
    lineSlack = static_cast<std::int32_t>(std::int64_t{dpi} * 50 / 254);
}

// Moves a pixel to coordinates with the anchor as origin and y upwards: with the anchor at (240,
// 200), pixel (250, 180) becomes (10, 20). For a tilted view it then undoes the perspective, so
// that distances and angles between fingers are measured on the ground.
void MapGestureTracker::toViewCoords(const MapViewport& view, std::int32_t& x, std::int32_t& y) const {
    x = clampToInt32(std::int64_t{x} - anchorScreen[0]);
    y = clampToInt32(std::int64_t{anchorScreen[1]} - y);
    if (view.tiltInUse == MapViewport::topDownTilt()) return;
    const std::int32_t f = view.horizonPx;
    const std::int32_t d = view.cameraDistPx;
    // Rows at or above the sky row show no ground: they count as lying on it.
    const std::int32_t sky = clampToInt32(std::int64_t{anchorScreen[1]} - view.skyRow);
    const std::int32_t row = y < sky ? y : sky;
    // Ground stretches as the row nears f. With f 100, d 200 and row 50 the depth is 50, so x 10
    // becomes 20 and y becomes 200.
    const std::int32_t depth = absDiff(f, row);
    x = os::mulDiv(x, f, depth);
    y = os::mulDiv(row, d, depth);
}

void MapGestureTracker::beginPinch(const MapViewport& view, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                   std::int32_t y2) {
    startView = view;
    os::Point second;
    view.screenToMap(x1, y1, startFingerMap);
    view.screenToMap(x2, y2, second);
    pinchCenterMap = os::Point{midpoint(startFingerMap.x, second.x), midpoint(startFingerMap.y, second.y)};

    const std::int32_t d = fingerDistance(x1, y1, x2, y2);
    lastFingers = Fingers{{x1, y1, x2, y2}};
    // The sine has 15 fractional bits, hence the shift below. The limit is half the finger
    // distance times sin 10 degrees, at least 10: 200 pixels apart gives 17, 100 apart gives 8 and
    // so 10.
    static const std::int32_t kSin10 = os::fixedSin(os::geo::degreesToUnits(10.0));
    rotationThreshold =
        std::max<std::int32_t>(10,
                               static_cast<std::int32_t>((static_cast<std::int64_t>(d) * kSin10 / 2) >> 15));
    startDistance = d;

    std::int32_t a1 = x1, b1 = y1, a2 = x2, b2 = y2;
    toViewCoords(view, a1, b1);
    toViewCoords(view, a2, b2);
    pinchCenterView[0] = midpoint(a1, a2);
    pinchCenterView[1] = midpoint(b1, b2);
    startFingerView[0] = a1;
    startFingerView[1] = b1;
    startVector[0] = static_cast<float>(static_cast<std::int64_t>(a2) - a1);
    startVector[1] = static_cast<float>(static_cast<std::int64_t>(b2) - b1);
    // At least 1, because zoomFactor divides by it and both fingers may fall on one point.
    startViewDistance = std::max(1, fingerDistance(a1, b1, a2, b2));

    targetScale = view.scale;
    // Base and target start equal, so the first difference updatePinch sees is just the angle the
    // fingers have turned.
    rotationBase = targetRotation = view.rotation;

    os::fixedSinCos(os::fixedBearingEstimate(clampToInt32(std::int64_t{b2} - b1),
                                             clampToInt32(std::int64_t{a2} - a1)),
                    startSin, startCos);

    rotating = zooming = scaleGrew = moved = false;
    active = true;
    clearSamples();
}

// Holds a pinch back until the fingers have clearly moved, then stays open until reset. The
// squares of all four coordinate changes are summed: at 254 dpi the limit is 100, so one finger
// moving 80 pixels (6400) is not enough, while both moving 80 (12800) are.
bool MapGestureTracker::passedThreshold(const Fingers& fingers) {
    if (thresholdPassed) return true;
    const std::int64_t l = dpi * 100 / 254;
    std::int64_t sum = 0;
    for (int i = 0; i < 4; ++i) {
        const std::int64_t d = static_cast<std::int64_t>(fingers.v[i]) - lastFingers.v[i];
        sum += d * d;
    }
    if (sum < l * l) return false;
    thresholdPassed = true;
    return true;
}

// Returns true when the fingers are only trembling: the ring is full and each sample in it lies
// within kJitterPixels of the last applied position. Comparing with the applied position, not the
// previous sample, lets a slow drift add up until it counts.
bool MapGestureTracker::addSample(const Fingers& fingers) {
    samples[sampleCursor] = Sample{fingers, true};
    sampleCursor = (sampleCursor + 1) % kSampleCount;
    if (!lastApplied.used) return false;
    for (const Sample& sample : samples) {
        if (!sample.used) return false;
        for (int i = 0; i < 4; ++i)
            if (absDiff(sample.fingers.v[i], lastApplied.fingers.v[i]) > kJitterPixels) return false;
    }
    return true;
}

// True as soon as either finger is further than the slack from the line through the pinch centre
// in the start direction. Fingers that only spread or close along that line do not start a
// rotation.
bool MapGestureTracker::fingersLeftLine(std::int32_t a1, std::int32_t b1, std::int32_t a2,
                                        std::int32_t b2) const {
    const auto slack = static_cast<float>(lineSlack);
    return !(os::geom::isPointNearLine(pinchCenterView[0], pinchCenterView[1], startVector[0], startVector[1],
                                       a1, b1, slack) &&
             os::geom::isPointNearLine(pinchCenterView[0], pinchCenterView[1], startVector[0], startVector[1],
                                       a2, b2, slack));
}

// Spreading is damped to nine tenths, closing is not: 100 to 200 gives 1.9, 200 to 100 gives 0.5.
// startDistance must not be 0.
float MapGestureTracker::zoomFactor(std::int32_t endDistance, std::int32_t startDistance) {
    const auto e = static_cast<float>(endDistance);
    const auto s = static_cast<float>(startDistance);
    if (endDistance > startDistance) return 1.0f + (e - s) / s * 0.9f;
    if (endDistance < startDistance) return e / s;
    return 1.0f;
}

// Returns true only when new targets were set; on false the caller has nothing to redraw for this
// position.
bool MapGestureTracker::updatePinch(const MapViewport& view, std::int32_t x1, std::int32_t y1,
                                    std::int32_t x2, std::int32_t y2) {
    if (!active) return false;
    const Fingers fingers{{x1, y1, x2, y2}};
    if (!passedThreshold(fingers)) return false;
    if (addSample(fingers)) return false;

    std::int32_t a1 = x1, b1 = y1, a2 = x2, b2 = y2;
    toViewCoords(view, a1, b1);
    toViewCoords(view, a2, b2);
    // The fingers in the frame of the start direction: along it and across.
    const auto inStartFrame = [this](std::int32_t a, std::int32_t b, std::int64_t& across,
                                     std::int64_t& along) {
        const std::int64_t ex = static_cast<std::int64_t>(a) - startFingerView[0];
        const std::int64_t ey = static_cast<std::int64_t>(b) - startFingerView[1];
        // Turns the offset back by the start direction. With a start direction along x (sine 0),
        // an offset of (30, 4) is 30 along and 4 across.
        across = (ey * startCos - ex * startSin) >> 15;
        along = (ex * startCos + ey * startSin) >> 15;
    };
    std::int64_t across1, along1, across2, along2;
    inStartFrame(a1, b1, across1, along1);
    inStartFrame(a2, b2, across2, along2);
    // In this frame the starting pair points straight along, so the bearing from first to second
    // finger is the turn since the start.
    const std::int32_t angle = os::fixedBearingEstimate(static_cast<std::int32_t>(across2 - across1),
                                                        static_cast<std::int32_t>(along2 - along1));
    // 1 << 30 stands for half a turn, so 1 << 29 gives 90. Fractions of a degree are dropped.
    const auto degrees =
        static_cast<std::int32_t>(static_cast<std::int64_t>(angle) * 180 / (std::int64_t{1} << 30));

    // Zooming starts by raw screen distance and then stays on, so fingers returning to their first
    // distance still set the scale.
    if (!zooming) zooming = absDiff(startDistance, fingerDistance(x1, y1, x2, y2)) > zoomThreshold;
    float scale = targetScale;
    if (zooming) {
        const float factor = zoomFactor(fingerDistance(a1, b1, a2, b2), startViewDistance);
        // The factor covers the whole pinch, so it is applied to the start view's scale and not to
        // the last target.
        scale = startView.scaleForZoomFactor(factor, os::ApplicationSeam::units());
    }

    bool rotationStep = false;
    if (rotating || fingersLeftLine(a1, b1, a2, b2)) {
        const std::int64_t change = static_cast<std::int64_t>(targetRotation) - rotationBase - degrees;
        if ((change < 0 ? -change : change) > kRotationDeadBand) {
            // Rotation starting now: the angle the fingers already turned
            // goes into the base, so the map does not jump.
            if (!rotating) rotationBase -= degrees;
            rotating = true;
            // Starting at 30 with the fingers turned by 12, the base drops to 18 and the target
            // stays 30; when they reach 20, the target is 38.
            targetRotation = degrees + rotationBase;
            rotationStep = true;
        }
    }
    if (!rotationStep) {
        // The mean sideways shift of the pair: both fingers 20 across give 20, while a turn that
        // moves them 20 and -20 cancels to 0.
        const std::int64_t side = (across1 + across2) / 2;
        const std::int64_t g = side < 0 ? -side : side;
        if (!moved && g < rotationThreshold && !zooming) return false;
        if (g >= rotationThreshold) moved = true;
    }
    if (moved) {
        // The line fingersLeftLine tests against moves along with the pair; otherwise a plain
        // shift would soon look like a turn.
        pinchCenterView[0] = midpoint(a1, a2);
        pinchCenterView[1] = midpoint(b1, b2);
    }

    lastApplied = Sample{fingers, true};
    // Must be worked out before targetScale is overwritten. An unchanged scale keeps the earlier
    // answer, a smaller one clears it.
    scaleGrew = scale > targetScale || (scaleGrew && scale == targetScale);
    targetScale = scale;
    applyToView(x1, y1, x2, y2);
    return true;
}

void MapGestureTracker::applyToView(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    MapViewport view = startView;
    view.setRotation(targetRotation);
    view.setCenter(nullptr, pinchCenterMap);
    view.setScale(Point{screenSize[0], screenSize[1]}, os::ApplicationSeam::units(), nullptr, targetScale);
    os::Point under;
    // Rotation, centre and scale have to be set by now, as this asks which map point they put
    // under the first finger. The centre then moves by the difference: centre 1000, touched point
    // 900 and point found 880 give 1020.
    view.screenToMap(x1, y1, under);
    // The map point first touched stays under the first finger.
    // (In 64 bits, then modulo the full turn, which setCenter wraps.)
    targetCenter =
        os::Point{static_cast<std::int32_t>(std::int64_t{pinchCenterMap.x} + startFingerMap.x - under.x),
                  static_cast<std::int32_t>(std::int64_t{pinchCenterMap.y} + startFingerMap.y - under.y)};
    lastFingers = Fingers{{x1, y1, x2, y2}};
}

// Also clears thresholdPassed, which beginPinch leaves alone, so the next pinch has to pass the
// starting distance afresh. The targets keep their last values.
void MapGestureTracker::reset() { active = thresholdPassed = rotating = zooming = moved = false; }

void MapGestureTracker::clearSamples() {
    for (Sample& sample : samples) sample = Sample{};
    // Without an applied sample addSample cannot report trembling, so the first position of a new
    // pinch is not swallowed.
    lastApplied = Sample{};
    sampleCursor = 0;
}

}  // namespace render
