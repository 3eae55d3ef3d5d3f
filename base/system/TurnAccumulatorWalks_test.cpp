#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/geometry/MapUnits.h"
#include "base/system/Geo.h"

namespace os {
namespace {

using geo::TurnAccumulator;

// A point so many metres east and north of the origin, on the equator.
os::Point turnWalkAt(double east, double north) {
    return os::Point{static_cast<std::int32_t>(std::lround(east / geo::metresPerUnit)),
                     static_cast<std::int32_t>(std::lround(north / geo::metresPerUnit))};
}

// Feeds the points until the walk wants no more; how many it took.
std::size_t turnWalkFeed(TurnAccumulator& walk, const std::vector<os::Point>& points) {
    std::size_t taken = 0;
    for (const os::Point& p : points) {
        ++taken;
        if (!walk.addPoint(p)) break;
    }
    return taken;
}

TEST(TurnAccumulatorWalks, ShortStepsOnlyAddTheirLength) {
    TurnAccumulator walk(50.0f, false, true);
    EXPECT_EQ(walk.result(), 0.0f);
    EXPECT_TRUE(walk.addPoint(turnWalkAt(0, 0)));
    EXPECT_TRUE(walk.addPoint(turnWalkAt(1, 0)));
    EXPECT_TRUE(walk.addPoint(turnWalkAt(1, 1.5)));
    EXPECT_FALSE(walk.started);
    EXPECT_EQ(walk.result(), 0.0f);
    EXPECT_NEAR(walk.distance, 2.5f, 0.05f);
}

TEST(TurnAccumulatorWalks, MeasuresTurnsAgainstTheFirstDirection) {
    struct Case {
        const char* name;
        std::vector<os::Point> points;
        float turn;
    };
    const Case cases[] = {
        {"straight on", {turnWalkAt(0, 0), turnWalkAt(0, 10), turnWalkAt(0, 20)}, 0.0f},
        {"right angle right", {turnWalkAt(0, 0), turnWalkAt(0, 10), turnWalkAt(10, 10)}, 90.0f},
        {"right angle left", {turnWalkAt(0, 0), turnWalkAt(0, 10), turnWalkAt(-10, 10)}, -90.0f},
        {"two bends right",
         {turnWalkAt(0, 0), turnWalkAt(0, 10), turnWalkAt(10, 20), turnWalkAt(20, 20)},
         90.0f},
        {"half right", {turnWalkAt(0, 0), turnWalkAt(0, 10), turnWalkAt(10, 20)}, 45.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurnAccumulator walk(100.0f, false, true);
        turnWalkFeed(walk, c.points);
        EXPECT_NEAR(walk.result(), c.turn, 0.5f);
    }
}

TEST(TurnAccumulatorWalks, StopsAtTheLimitOrAfterTheFirstStepInSingleStepMode) {
    const std::vector<os::Point> road = {turnWalkAt(0, 0), turnWalkAt(0, 10), turnWalkAt(0, 20),
                                         turnWalkAt(0, 30), turnWalkAt(0, 40)};
    TurnAccumulator limited(25.0f, false, true);
    EXPECT_EQ(turnWalkFeed(limited, road), 4u) << "the walk ends once 25 m are reached";
    EXPECT_GE(limited.distance, 25.0f);

    // Begun with the approach, a single-step walk ends on its first long step.
    TurnAccumulator single(100.0f, false, false);
    single.start(turnWalkAt(0, -10), turnWalkAt(0, 0));
    const std::vector<os::Point> right = {turnWalkAt(0, 0), turnWalkAt(0.5, 0), turnWalkAt(10, 0),
                                          turnWalkAt(20, 0)};
    EXPECT_EQ(turnWalkFeed(single, right), 3u);
    EXPECT_NEAR(single.result(), 90.0f, 0.5f);
    EXPECT_NEAR(single.finalHeading(), 90.0f, 0.5f);
    // Without the approach the first long step only gives the direction.
    TurnAccumulator unseeded(100.0f, false, false);
    EXPECT_EQ(turnWalkFeed(unseeded, right), 3u);
    EXPECT_EQ(unseeded.result(), 0.0f);
}

TEST(TurnAccumulatorWalks, AWalkBackToTheApproachIsAUTurnOfTheDrivingSide) {
    for (const bool positive : {true, false}) {
        SCOPED_TRACE(positive);
        TurnAccumulator walk(100.0f, positive, false);
        walk.start(turnWalkAt(0, 0), turnWalkAt(0, 10));
        walk.addPoint(turnWalkAt(0, 10));
        walk.addPoint(turnWalkAt(0, 0));
        EXPECT_EQ(walk.turn, positive ? 180.0f : -180.0f);
        // The reversal itself measures -180; the U-turn keeps the side's sign.
        EXPECT_EQ(walk.result(), positive ? 180.0f : -180.0f);
    }
}

TEST(TurnAccumulatorWalks, ACallersReferenceReplacesTheFirstDirection) {
    TurnAccumulator walk(100.0f, false, true);
    turnWalkFeed(walk, {turnWalkAt(0, 0), turnWalkAt(0, 10), turnWalkAt(10, 10)});
    walk.referenceOverride = 90.0f;
    walk.hasReferenceOverride = true;
    // Heading east against east, with the turn's sign: +0.
    EXPECT_NEAR(walk.result(), 0.0f, 0.5f);
}

}  // namespace
}  // namespace os
