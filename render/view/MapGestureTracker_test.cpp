#include "render/view/MapGestureTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "base/geometry/FixedTrig.h"
#include "base/system/ApplicationSeam.h"
#include "base/system/Geo.h"
#include "render/testing/ViewFixtures.h"

namespace render {

namespace {

using os::geo::degreesToUnits;

const Point kSize{480, 272};
const Point kAnchor{240, 204};
const Point kMoscow{degreesToUnits(37.6), degreesToUnits(55.75)};

// The calibrated view: 480 x 272 with the anchor at (240, 204), scale 3.0,
// metric, density 1, on a 254-dpi screen (100 pixels to the centimetre).
class GestureTest : public ::testing::Test {
protected:
    GestureTest() : previousUnits_(os::ApplicationSeam::setUnits(&units_)) {
        view_.setScreenRect(kSize, 2);
        view_.setScale(kSize, units_, nullptr, 3.0f);
        view_.setCenter(nullptr, kMoscow);
    }
    ~GestureTest() override { os::ApplicationSeam::setUnits(previousUnits_); }

    MapGestureTracker prepared(std::int32_t dpi = 254) {
        MapGestureTracker tracker;
        tracker.prepare(view_, kAnchor, MapGestureTracker::Screen{kSize.x, kSize.y, dpi});
        return tracker;
    }
    // The live view with the tracker's targets applied, as the holder does.
    MapViewport applied(const MapGestureTracker& tracker) const {
        MapViewport view = view_;
        view.setRotation(tracker.targetRotation);
        view.setScale(kSize, units_, nullptr, tracker.targetScale);
        view.setCenter(nullptr, tracker.targetCenter);
        return view;
    }

    testing::RecordedScene scene_;
    testing::FixedUnits units_;
    os::UnitPreferences* previousUnits_;
    MapViewport view_;
};

TEST_F(GestureTest, PrepareTakesTheAnchorPointAndTheDensityThresholds) {
    const MapGestureTracker fresh;
    EXPECT_FALSE(fresh.active);
    EXPECT_EQ(fresh.targetScale, 1.0f);
    EXPECT_EQ(fresh.rotationThreshold, 10);
    EXPECT_EQ(fresh.startCos, 0x8000);

    const struct {
        std::int32_t dpi;
        std::int32_t zoomThreshold;
        std::int32_t lineSlack;
    } cases[] = {
        {254, 60, 50},
        {96, 60, 18},
        {160, 60, 31},
        {320, 75, 62},
        {400, 94, 78},
        {600, 141, 118},
        {635, 150, 125},
        // 151 and 165 are lowered to the most.
        {640, 150, 125},
        {700, 150, 137},
        {800, 150, 157},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        const MapGestureTracker tracker = prepared(c.dpi);
        EXPECT_EQ(tracker.zoomThreshold, c.zoomThreshold);
        EXPECT_EQ(tracker.lineSlack, c.lineSlack);
        EXPECT_EQ(tracker.dpi, c.dpi);
        EXPECT_EQ(tracker.anchorMap, kMoscow);
        EXPECT_EQ(tracker.targetCenter, kMoscow);
        EXPECT_EQ(tracker.anchorScreen[0], 240);
        EXPECT_EQ(tracker.anchorScreen[1], 204);
    }
}

TEST_F(GestureTest, PrepareCentersOnTheMapPointUnderTheGivenAnchor) {
    MapViewport turned = view_;
    turned.setRotation(30);
    Point viewAnchor;
    turned.screenAnchor(viewAnchor);
    const Point offAnchor{100, 50};
    for (const Point& anchor : {viewAnchor, offAnchor}) {
        SCOPED_TRACE(anchor.x);
        Point under;
        turned.screenToMap(anchor.x, anchor.y, under);
        MapGestureTracker tracker;
        tracker.prepare(turned, anchor, MapGestureTracker::Screen{kSize.x, kSize.y, 254});
        EXPECT_EQ(tracker.anchorMap, under);
        EXPECT_EQ(tracker.targetCenter, under);
        EXPECT_EQ(tracker.anchorScreen[0], anchor.x);
        EXPECT_EQ(tracker.anchorScreen[1], anchor.y);
        EXPECT_EQ(tracker.screenSize[0], kSize.x);
        EXPECT_EQ(tracker.screenSize[1], kSize.y);
    }
    // A gesture that ends without moving leaves the view where it was.
    MapGestureTracker still;
    still.prepare(turned, viewAnchor, MapGestureTracker::Screen{kSize.x, kSize.y, 254});
    EXPECT_EQ(still.targetCenter, turned.center);
    EXPECT_NE(still.targetCenter, (Point{0, 0}));
}

TEST_F(GestureTest, NothingHappensBeforeTheFingersMoveOneCentimetre) {
    MapGestureTracker tracker = prepared();
    EXPECT_FALSE(tracker.updatePinch(view_, 120, 200, 360, 200));
    tracker.beginPinch(view_, 200, 200, 280, 200);
    // At 254 dpi the four coordinates must move 10000 squared pixels.
    using Fingers = MapGestureTracker::Fingers;
    EXPECT_FALSE(tracker.passedThreshold(Fingers{{101, 200, 280, 200}}));
    EXPECT_FALSE(tracker.passedThreshold(Fingers{{200, 170, 280, 105}}));
    EXPECT_FALSE(tracker.updatePinch(view_, 130, 200, 350, 200));
    EXPECT_FALSE(tracker.thresholdPassed);
    EXPECT_TRUE(tracker.passedThreshold(Fingers{{200, 200, 280 + 60, 200 - 80}}));
    // Latched: back at the start it still counts as moved.
    EXPECT_TRUE(tracker.passedThreshold(Fingers{{200, 200, 280, 200}}));
}

TEST(GestureZoomFactor, SpreadingZoomsBy90PercentAndPinchingFollowsTheFingers) {
    const struct {
        std::int32_t end;
        std::int32_t start;
        float factor;
    } cases[] = {
        {160, 80, 1.9f}, {240, 80, 2.8f}, {40, 80, 0.5f}, {80, 80, 1.0f}, {81, 80, 1.01125f}, {0, 80, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        EXPECT_NEAR(MapGestureTracker::zoomFactor(c.end, c.start), c.factor, 1e-5f);
    }
}

TEST_F(GestureTest, SpreadingToThreeTimesTheDistanceZoomsInByFactor2Point8) {
    MapGestureTracker tracker = prepared();
    tracker.beginPinch(view_, 200, 200, 280, 200);
    EXPECT_EQ(tracker.startDistance, 80);
    EXPECT_EQ(tracker.targetScale, 3.0f);
    const Point firstTouched = tracker.startFingerMap;

    ASSERT_TRUE(tracker.updatePinch(view_, 120, 200, 360, 200));
    EXPECT_TRUE(tracker.zooming);
    EXPECT_FALSE(tracker.rotating);
    EXPECT_FALSE(tracker.scaleGrew);
    EXPECT_EQ(tracker.targetRotation, 0);
    // Between levels 0 and 1.
    EXPECT_NEAR(tracker.targetScale, 0.714f, 0.0005f);

    // The map point first touched stays under the first finger.
    const MapViewport after = applied(tracker);
    Point under;
    after.screenToMap(120, 200, under);
    EXPECT_NEAR(under.x, firstTouched.x, 20);
    EXPECT_NEAR(under.y, firstTouched.y, 10);
}

TEST_F(GestureTest, PinchingToHalfTheDistanceZoomsOut) {
    MapGestureTracker tracker = prepared();
    tracker.beginPinch(view_, 90, 200, 390, 200);
    ASSERT_TRUE(tracker.updatePinch(view_, 165, 200, 315, 200));
    // Factor 0.5 doubles the pixel: half way from level 4 to level 5.
    EXPECT_NEAR(tracker.targetScale, 4.5f, 0.001f);
    EXPECT_TRUE(tracker.scaleGrew);
    // The same scale again keeps the direction; a finer one drops it.
    ASSERT_TRUE(tracker.updatePinch(view_, 165, 220, 315, 220));
    EXPECT_NEAR(tracker.targetScale, 4.5f, 0.001f);
    EXPECT_TRUE(tracker.scaleGrew);
    ASSERT_TRUE(tracker.updatePinch(view_, 140, 220, 340, 220));
    EXPECT_FALSE(tracker.scaleGrew);

    tracker.reset();
    EXPECT_FALSE(tracker.active);
    EXPECT_FALSE(tracker.thresholdPassed);
    EXPECT_FALSE(tracker.zooming);
    EXPECT_FALSE(tracker.updatePinch(view_, 100, 220, 380, 220));
    tracker.scaleGrew = true;
    tracker.reset();
    EXPECT_TRUE(tracker.scaleGrew);
}

// The second finger's place 200 pixels from the first at the finger angle
// (in whole degrees, as the tracker measures it) wanted; the first finger
// rests at (200, 200) and the pair started level.
Point secondFingerAt(std::int32_t degrees) {
    for (std::int32_t across = 0; across <= 200; ++across) {
        const auto along = static_cast<std::int32_t>(std::lround(std::sqrt(40000.0 - across * across)));
        const std::int64_t angle = os::fixedBearingEstimate(across, along);
        if (angle * 180 / (std::int64_t{1} << 30) == degrees) return Point{200 + along, 200 - across};
    }
    ADD_FAILURE() << "no place for " << degrees << " degrees";
    return Point{};
}

TEST_F(GestureTest, RotationStartsWithoutAJumpAndIgnoresTwoDegrees) {
    MapGestureTracker tracker = prepared();
    tracker.beginPinch(view_, 200, 200, 400, 200);
    EXPECT_EQ(tracker.rotationThreshold, 17);
    const Point firstTouched = tracker.startFingerMap;

    // 40 degrees puts the second finger 120 pixels off the start line.
    Point second = secondFingerAt(40);
    ASSERT_TRUE(tracker.updatePinch(view_, 200, 200, second.x, second.y));
    EXPECT_TRUE(tracker.rotating);
    EXPECT_FALSE(tracker.zooming);
    EXPECT_EQ(tracker.targetRotation, 0);
    EXPECT_EQ(tracker.rotationBase, -40);

    // Finger angle in degrees, then the rotation it leaves: changes of 2
    // degrees or less from the last target are ignored.
    const struct { std::int32_t degrees, rotation; } steps[] = {{42, 0}, {43, 3}, {41, 3}, {30, -10}};
    for (const auto& step : steps) {
        second = secondFingerAt(step.degrees);
        EXPECT_TRUE(tracker.updatePinch(view_, 200, 200, second.x, second.y)) << step.degrees;
        EXPECT_EQ(tracker.targetRotation, step.rotation) << step.degrees;
    }

    // The view turns about the resting first finger.
    const MapViewport after = applied(tracker);
    EXPECT_EQ(after.rotation, 350);
    Point under;
    after.screenToMap(200, 200, under);
    EXPECT_NEAR(under.x, firstTouched.x, 60);
    EXPECT_NEAR(under.y, firstTouched.y, 30);
}

TEST_F(GestureTest, FingersNearTheStartLineDoNotRotate) {
    MapGestureTracker tracker = prepared();
    tracker.beginPinch(view_, 200, 200, 400, 200);
    // Both fingers 40 pixels off the start line (slack 50), the pair turned
    // by 26 degrees and moved 60 pixels along: no rotation, no zoom, and
    // the pinch center did not move sideways, so nothing to do.
    EXPECT_FALSE(tracker.updatePinch(view_, 260, 240, 460, 160));
    EXPECT_FALSE(tracker.rotating);
    EXPECT_FALSE(tracker.moved);
    // 60 pixels off: the rotation starts, without a jump.
    EXPECT_TRUE(tracker.updatePinch(view_, 260, 240, 460, 140));
    EXPECT_TRUE(tracker.rotating);
    EXPECT_EQ(tracker.targetRotation, 0);
    EXPECT_EQ(tracker.rotationBase, -30);
}

TEST_F(GestureTest, RestingFingersStopUpdatingAfterEighteenSamples) {
    MapGestureTracker tracker = prepared();
    tracker.beginPinch(view_, 200, 200, 280, 200);
    ASSERT_TRUE(tracker.updatePinch(view_, 120, 200, 360, 200));
    // Jitter of 4 pixels: the ring is not full for sixteen more samples,
    // and each of them still zooms a little.
    for (int i = 1; i <= 16; ++i) {
        const std::int32_t j = (i % 2 == 0) ? 4 : -4;
        EXPECT_TRUE(tracker.updatePinch(view_, 120 + j, 200 - j, 360 - j, 200 + j)) << i;
    }
    const float scale = tracker.targetScale;
    for (int i = 17; i <= 40; ++i) {
        const std::int32_t j = (i % 2 == 0) ? 4 : -4;
        EXPECT_FALSE(tracker.updatePinch(view_, 120 + j, 200 - j, 360 - j, 200 + j)) << i;
    }
    EXPECT_EQ(tracker.targetScale, scale);
    // More than 10 pixels is a move again.
    EXPECT_TRUE(tracker.updatePinch(view_, 120, 200, 375, 200));
}

TEST_F(GestureTest, ARepeatNeedsEveryRingSlotNearTheLastAppliedPositions) {
    MapGestureTracker tracker = prepared();
    using Fingers = MapGestureTracker::Fingers;
    const Fingers rest{{100, 100, 200, 100}};
    // Nothing applied yet: never a repeat.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(tracker.addSample(rest));
    tracker.lastApplied = MapGestureTracker::Sample{rest, true};
    EXPECT_TRUE(tracker.addSample(Fingers{{110, 90, 200, 100}}));
    // One slot 11 pixels away breaks it until the ring has moved past it.
    EXPECT_FALSE(tracker.addSample(Fingers{{100, 100, 211, 100}}));
    for (int i = 0; i < 17; ++i) EXPECT_FALSE(tracker.addSample(rest)) << i;
    EXPECT_TRUE(tracker.addSample(rest));
}

TEST_F(GestureTest, ViewCoordinatesUndoTheTilt) {
    MapGestureTracker flat = prepared();
    std::int32_t x = 300;
    std::int32_t y = 100;
    flat.toViewCoords(view_, x, y);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 104);

    MapViewport tilted = view_;
    tilted.setTilt(kSize, 25);
    ASSERT_EQ(tilted.skyRow, 129);
    MapGestureTracker tracker = prepared();
    // At the anchor nothing changes but the scale of the rows: F / |F|.
    x = 300;
    y = 204;
    tracker.toViewCoords(tilted, x, y);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 0);
    // Rows at or above the sky row count as the sky row.
    std::int32_t skyX = 300, skyY = 129, highX = 300, highY = 20;
    tracker.toViewCoords(tilted, skyX, skyY);
    tracker.toViewCoords(tilted, highX, highY);
    EXPECT_EQ(highX, skyX);
    EXPECT_EQ(highY, skyY);
    // 75 pixels up of the 139 to the horizon: x grows by 139 / 64, y by
    // 329 / 64.
    EXPECT_EQ(skyX, 60 * 139 / 64);
    EXPECT_EQ(skyY, 75 * 329 / 64);
}

}  // namespace

}  // namespace render
