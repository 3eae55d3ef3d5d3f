// The lanes of a junction from the roads each lane leads into: directions
// measured against the junction's straight road, keep-left and keep-right
// settled, the descriptors with the route's lane, and the approach.
#include "guidance/route/LaneInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/system/Geo.h"

namespace guidance {
namespace {

using app::LaneDescriptor;
constexpr std::uint8_t kLaneUtl = LaneDescriptor::kUTurnLeft;
constexpr std::uint8_t kLaneL = LaneDescriptor::kLeft;
constexpr std::uint8_t kLaneKl = LaneDescriptor::kKeepLeft;
constexpr std::uint8_t kLaneS = LaneDescriptor::kStraight;
constexpr std::uint8_t kLaneKr = LaneDescriptor::kKeepRight;
constexpr std::uint8_t kLaneR = LaneDescriptor::kRight;
constexpr std::uint8_t kLaneUtr = LaneDescriptor::kUTurnRight;

// Pins the numeric turn codes as well as the mapping, since the table is indexed by plain numbers
// rather than by the enumerators.
TEST(LaneDirections, TurnCodesAndAnglesGiveTheirLaneBits) {
    // Entries 5 and 6 repeat the bits of 3 and 4, because sharp turns have no lane bit of their
    // own. The last two entries are codes without a direction.
    const std::uint8_t byCode[] = {kLaneS, kLaneKl, kLaneKr,  kLaneL,   kLaneR, kLaneL, kLaneR,
                                   kLaneS, kLaneS,  kLaneUtr, kLaneUtl, 0,      0};
    for (std::int32_t code = 0; code <= 12; ++code) EXPECT_EQ(laneBitOfTurnCode(code), byCode[code]) << code;
    // One past the table and one below it, both of which take the default case.
    EXPECT_EQ(laneBitOfTurnCode(13), 0);
    EXPECT_EQ(laneBitOfTurnCode(-1), 0);
    struct Case {
        float degrees;
        std::uint8_t bit;
    };
    // Truncated to whole degrees before the classification.
    const Case cases[] = {
        {5.9f, kLaneS},   {6.0f, kLaneKr},    {-5.9f, kLaneS},
        {-6.0f, kLaneKl}, {45.9f, kLaneKr},   {46.0f, kLaneR},
        {-46.0f, kLaneL}, {110.5f, kLaneR},   {111.0f, kLaneR},
        {150.9f, kLaneR}, {151.0f, kLaneUtr}, {-151.0f, kLaneUtl},
        {1e9f, kLaneUtr}, {-1e9f, kLaneUtl},  {std::numeric_limits<float>::quiet_NaN(), kLaneS}};
    // Truncation is towards zero, so -5.9 becomes -5 and stays straight, where rounding down would
    // give -6 and a keep-left. 110.5 and 111 fall under different turn codes but share the right
    // bit. 1e9 is held to 1000, which still counts as a U-turn.
    for (const Case& c : cases) EXPECT_EQ(laneBitOfAngle(c.degrees), c.bit) << c.degrees;
}

// Each road alone in a lane of its own, so that the lanes show the roads'
// directions after the straight reference.
TEST(LaneInfo, RoadsAreMeasuredAgainstTheOneRoadCloseToStraight) {
    // The after list holds the stored angles once compute() has run, and masks holds the direction
    // expected for each road in the same order.
    struct Case {
        const char* what;
        std::vector<float> angles;
        std::vector<float> after;
        std::vector<std::uint8_t> masks;
    };
    // In the sharp left case the 5 is the reference, so -148 - 5 = -153 passes the U-turn limit of
    // -150, while 90 - 5 = 85 remains a right turn. The 9.5 pair differs by 0 in magnitude, so
    // neither is chosen.
    const Case cases[] = {
        {"3 and 7 are too close to choose", {3, 7}, {3, 7}, {kLaneS, kLaneKr}},
        {"3 becomes straight, 40 is 37", {3, 40}, {0, 37}, {kLaneS, kLaneKr}},
        {"8 becomes straight, 50 falls to keep right", {8, 50}, {0, 42}, {kLaneS, kLaneKr}},
        {"the other side", {-8, -50}, {0, -42}, {kLaneS, kLaneKl}},
        {"nothing below 10 degrees", {12, 60}, {12, 60}, {kLaneKr, kLaneR}},
        {"equally close on both sides", {9.5f, -9.5f}, {9.5f, -9.5f}, {kLaneKr, kLaneKl}},
        {"a sharp left becomes a U-turn", {5, -148, 90}, {0, -153, 85}, {kLaneS, kLaneUtl, kLaneR}},
        {"one road", {-9}, {0}, {kLaneS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaneInfo info;
        for (std::uint32_t i = 0; i < c.angles.size(); ++i)
            ASSERT_TRUE(info.addLaneRoad(static_cast<std::int32_t>(i), 100 + i, c.angles[i]));
        // addLaneRoad() does not count lanes; with laneCount left at 0, compute() would straighten
        // the roads but build no mask.
        info.laneCount = static_cast<std::uint8_t>(c.angles.size());
        info.compute(false);
        for (std::uint32_t i = 0; i < c.angles.size(); ++i) {
            SCOPED_TRACE(i);
            const LaneRoad* road = info.roads.find(100 + i);
            ASSERT_NE(road, nullptr);
            EXPECT_FLOAT_EQ(road->angle, c.after[i]);
            EXPECT_EQ(road->directions, c.masks[i]);
            // The second field is 0 because no road was marked and noRoute is false.
            EXPECT_EQ(info.lanes[i], (LaneDescriptor{c.masks[i], 0}));
        }
    }
}

// Roads of a junction.  Its two straight roads (0 and 2 degrees) are too
// close to be a reference together, and either alone moves no direction.
enum LaneRoadKey : std::uint32_t {
    // Starts at 1 and must stay in step with the angles table in addJunctionRoad(), which uses the
    // key as its index.
    kJunctionStraight0 = 1,
    kJunctionStraight2,
    kJunctionKeepLeft20,
    kJunctionKeepRight20,
    kJunctionLeft90,
    kJunctionRight90
};

// An ASSERT in a helper leaves only the helper, so the calling test would carry on after a failure
// here.
void addJunctionRoad(LaneInfo& info, std::int32_t lane, LaneRoadKey key) {
    // The leading 0 fills index 0, which no key uses.
    const float angles[] = {0, 0, 2, -20, 20, -90, 90};
    ASSERT_TRUE(info.addLaneRoad(lane, key, angles[key]));
}

TEST(LaneInfo, KeepLeftAndRightBecomeTurnsOrStraightOnLanesThatLeadBothWays) {
    struct Case {
        const char* what;
        std::vector<LaneRoadKey> roads;
        std::uint8_t mask;
    };
    // Keep-left and right without a straight road: the keep turns into straight on, giving
    // straight and right. Once a straight road is present the keep becomes a full left instead,
    // giving all three. With keeps on both sides and nothing straight, both roads become straight
    // and the mask shrinks to one bit.
    const Case cases[] = {
        {"keep left and right: straight on", {kJunctionKeepLeft20, kJunctionRight90}, kLaneS | kLaneR},
        {"keep left, straight and right: left",
         {kJunctionKeepLeft20, kJunctionRight90, kJunctionStraight0},
         kLaneL | kLaneS | kLaneR},
        {"keep right and left: straight on", {kJunctionKeepRight20, kJunctionLeft90}, kLaneL | kLaneS},
        {"keep right, straight and left: right",
         {kJunctionLeft90, kJunctionStraight2, kJunctionKeepRight20},
         kLaneL | kLaneS | kLaneR},
        {"both keeps: straight on", {kJunctionKeepLeft20, kJunctionKeepRight20}, kLaneS},
        {"one side only stays", {kJunctionKeepLeft20, kJunctionLeft90}, kLaneL | kLaneKl},
        {"keep right with straight alone stays",
         {kJunctionStraight0, kJunctionKeepRight20},
         kLaneS | kLaneKr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaneInfo info;
        // The straight road comes last in one case and in the middle in another, so the result
        // must not depend on having met it before the keep.
        for (LaneRoadKey key : c.roads) addJunctionRoad(info, 0, key);
        info.laneCount = 1;
        info.compute(false);
        EXPECT_EQ(info.lanes[0].mask, c.mask);
    }

    // The change is made in the road, so a lane that reaches the same road
    // sees it too, before or after the lane that changed it.
    LaneInfo shared;
    // Lane 0 has nothing to settle by itself; lane 1 then turns the shared keep-left into straight
    // on. Lane 0 shows straight only because masks are built after all lanes are settled.
    addJunctionRoad(shared, 0, kJunctionKeepLeft20);
    addJunctionRoad(shared, 1, kJunctionKeepLeft20);
    addJunctionRoad(shared, 1, kJunctionRight90);
    addJunctionRoad(shared, 2, kJunctionKeepLeft20);
    shared.laneCount = 3;
    shared.compute(false);
    // Four entries but two distinct keys.
    EXPECT_EQ(shared.roads.count(), 2u);
    EXPECT_EQ(shared.lanes[0], (LaneDescriptor{kLaneS, 0}));
    EXPECT_EQ(shared.lanes[1], (LaneDescriptor{kLaneS | kLaneR, 0}));
    EXPECT_EQ(shared.lanes[2], (LaneDescriptor{kLaneS, 0}));
}

// Lane 0 leads into two marked roads and shows the later one, straight on. In lane 1 the unmarked
// road comes last and must not wipe out the marked one before it.
TEST(LaneInfo, DescriptorsCarryTheRouteRoadAndTheNoRouteMark) {
    LaneInfo info;
    addJunctionRoad(info, 0, kJunctionLeft90);
    addJunctionRoad(info, 0, kJunctionStraight0);
    addJunctionRoad(info, 1, kJunctionStraight0);
    addJunctionRoad(info, 1, kJunctionStraight2);
    addJunctionRoad(info, 2, kJunctionRight90);
    addJunctionRoad(info, 3, kJunctionLeft90);
    addJunctionRoad(info, 3, kJunctionRight90);
    info.laneCount = 4;
    info.markRouteRoad(kJunctionLeft90);
    info.markRouteRoad(kJunctionStraight0);
    info.markRouteRoad(kJunctionRight90);
    info.markRouteRoad(999);  // not one of the junction's roads
    info.compute(false);
    // Seven entries share four keys, and marking 999 must not create a fifth road.
    EXPECT_EQ(info.roads.count(), 4u);
    EXPECT_EQ(info.lanes[0], (LaneDescriptor{kLaneL | kLaneS, kLaneS}))
        << "the last of its roads on the route";
    EXPECT_EQ(info.lanes[1], (LaneDescriptor{kLaneS, kLaneS}));
    EXPECT_EQ(info.lanes[2], (LaneDescriptor{kLaneR, kLaneR}));
    EXPECT_EQ(info.lanes[3], (LaneDescriptor{kLaneL | kLaneR, kLaneR}));
    EXPECT_EQ(info.lanes[4], LaneDescriptor()) << "past the lane count";

    LaneInfo off;
    addJunctionRoad(off, 0, kJunctionLeft90);
    addJunctionRoad(off, 1, kJunctionStraight0);
    off.laneCount = 2;
    off.compute(true);
    // With no road marked, the no-route mark stands alone in the second field.
    EXPECT_EQ(off.lanes[0], (LaneDescriptor{kLaneL, LaneDescriptor::kNoRoute}));
    EXPECT_EQ(off.lanes[1], (LaneDescriptor{kLaneS, LaneDescriptor::kNoRoute}));
}

// The same key goes into all eight lanes, so a single road serves them all. A count of 200 must be
// cut before the loops, as they index arrays of eight.
TEST(LaneInfo, AMapClaimingMoreLanesThanShownIsHeldToEight) {
    LaneInfo info;
    for (std::int32_t lane = 0; lane < 8; ++lane) EXPECT_TRUE(info.addLaneRoad(lane, 7, 0.0f));
    EXPECT_FALSE(info.addLaneRoad(8, 7, 0.0f));
    EXPECT_FALSE(info.addLaneRoad(-1, 7, 0.0f));
    info.laneCount = 200;
    info.compute(false);
    EXPECT_EQ(info.laneCount, 8);
    for (const LaneDescriptor& lane : info.lanes) EXPECT_EQ(lane, (LaneDescriptor{kLaneS, 0}));
}

// Path points carry their own remaining distances of 200, 120 and 0. The test takes these as given
// and does not derive them from the coordinates.
TEST(LaneInfo, TheApproachGivesTheRemainingDistanceAndProgress) {
    const os::Point a{1000000, 2000000};
    const os::Point b{1000000, 2010000};
    const os::Point c{1005000, 2010000};
    os::Vector<LanePathPoint> path;
    path.pushBack({a.x, a.y, 200});
    path.pushBack({b.x, b.y, 120});
    path.pushBack({c.x, c.y, 0});
    LaneInfo info;
    ASSERT_TRUE(info.setPath(path));
    EXPECT_EQ(info.path.size(), 3u);
    EXPECT_FLOAT_EQ(info.totalDistance, 200);
    EXPECT_FLOAT_EQ(info.remainingDistance, 200);
    EXPECT_FLOAT_EQ(info.progressPercent(), 0);

    const os::Point onFirst{1000000, 2006000};
    info.updateRemaining(onFirst, b);
    // Worked out with the same distance function as the code, so the check concerns the choice of
    // path point and the added 120, not the geometry.
    const float expected = os::geo::distance(onFirst, b) + 120;
    EXPECT_FLOAT_EQ(info.remainingDistance, expected);
    EXPECT_GT(info.progressPercent(), 0);
    EXPECT_LT(info.progressPercent(), 100);

    struct Case {
        const char* what;
        os::Point end;
    };
    for (const Case& k : {Case{"the first point is not searched", a}, Case{"an end not on the path", {1, 2}},
                          Case{"one unit off", {c.x + 1, c.y}}}) {
        SCOPED_TRACE(k.what);
        // A non-zero start shows that the 0 is written by the call and not left over.
        info.remainingDistance = 50;
        info.updateRemaining(onFirst, k.end);
        EXPECT_EQ(info.remainingDistance, 0);
    }

    info.totalDistance = 200;
    info.remainingDistance = 50;
    // (200 - 50) / 200 is 75 percent.
    EXPECT_FLOAT_EQ(info.progressPercent(), 75);
    // More left than the total would be -25 percent; it is held at 0.
    info.remainingDistance = 250;
    EXPECT_FLOAT_EQ(info.progressPercent(), 0);

    os::Vector<LanePathPoint> one;
    one.pushBack({b.x, b.y, 30});
    ASSERT_TRUE(info.setPath(one));
    EXPECT_FLOAT_EQ(info.totalDistance, 30);
    info.updateRemaining(onFirst, b);
    EXPECT_EQ(info.remainingDistance, 0) << "a single point is no approach";
    // An empty path succeeds, and its total of 0 must give 0 percent rather than a division by
    // zero.
    ASSERT_TRUE(info.setPath(os::Vector<LanePathPoint>()));
    EXPECT_EQ(info.totalDistance, 0);
    EXPECT_EQ(info.progressPercent(), 0);
}

TEST(LaneInfo, ClearForgetsTheJunction) {
    LaneInfo info;
    addJunctionRoad(info, 0, kJunctionKeepLeft20);
    addJunctionRoad(info, 1, kJunctionRight90);
    info.laneCount = 2;
    info.markRouteRoad(kJunctionRight90);
    os::Vector<LanePathPoint> path;
    path.pushBack({0, 0, 80});
    path.pushBack({0, 100, 0});
    ASSERT_TRUE(info.setPath(path));
    // Fills the descriptors, so that clear() has something to reset in them.
    info.compute(false);
    info.clear();
    EXPECT_EQ(info.laneCount, 0);
    EXPECT_EQ(info.totalDistance, 0);
    EXPECT_EQ(info.remainingDistance, 0);
    EXPECT_TRUE(info.path.isEmpty());
    EXPECT_EQ(info.roads.count(), 0u);
    for (std::int32_t i = 0; i < LaneInfo::kMaxLanes; ++i) {
        EXPECT_TRUE(info.laneRoads[i].isEmpty());
        EXPECT_EQ(info.lanes[i], LaneDescriptor());
    }
    // The next junction's roads start afresh: new angles, no route mark.
    ASSERT_TRUE(info.addLaneRoad(0, kJunctionRight90, -90));
    info.laneCount = 1;
    info.compute(false);
    // This key was entered earlier with +90 and marked. Had the old road survived, addLaneRoad()
    // would have kept its angle and mark, and the lane would show a right turn on the route.
    EXPECT_EQ(info.lanes[0], (LaneDescriptor{kLaneL, 0}));
}

}  // namespace
}  // namespace guidance
