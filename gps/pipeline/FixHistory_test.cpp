#include "gps/pipeline/FixHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "app/fixdispatch/GpsFix.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Clock.h"
#include "base/system/Geo.h"
#include "settings/Settings.h"

namespace gps {
namespace {

using app::GpsFix;

// Publishes a position from the start, since the history gives no present position without one. A
// test takes it away by clearing the flags of fix.
class HistoryProcessor final : public app::FixProcessorAccess {
public:
    HistoryProcessor() { fix.flags = GpsFix::FIX_POSITION; }
    bool lastFixPosition(std::int32_t&, std::int32_t&) override { return false; }
    void publishedFix(GpsFix& out) override { out = fix; }
    GpsFix fix;
};

// A route of made-up elements: the candidate, the elements that follow, and
// the tracker's last match.
class HistoryRoute final : public RouteFollowing {
public:
    bool mapOpen() override { return open; }
    // Empty until a test sets a candidate, so the tests that set none see the position without any
    // road. The stored candidate can be changed in place between two requests to play a new match.
    bool findRouteCandidate(RouteCandidate& out) override {
        if (!candidate) return false;
        out = *candidate;
        return true;
    }
    // The map is keyed by the element being left and holds the id and data of the one that
    // follows. A missing key is the end of the route: with next[1] = {2, ...}, asking after 1
    // gives 2, and asking after 2 gives false.
    bool nextRoadElement(std::int32_t elementId, std::int32_t& nextId, RoadElementData& out) override {
        const auto found = next.find(elementId);
        if (found == next.end()) return false;
        nextId = found->second.first;
        out = found->second.second;
        return true;
    }
    bool lastMatchTick(std::uint32_t& tick) override {
        tick = matchTick;
        return hasMatch;
    }
    // A fixed value that no fix or road in these tests has, so a route heading of 33 can only have
    // come from here.
    bool headingAlongRoute(float& degrees) override {
        degrees = 33;
        return true;
    }

    bool open = true;
    std::optional<RouteCandidate> candidate;
    std::map<std::int32_t, std::pair<std::int32_t, RoadElementData>> next;
    bool hasMatch = true;
    std::uint32_t matchTick = 0;
};

// Near the equator, where a unit east is a unit north.
constexpr float kHistoryLatitude = 0.001f;

// The second sets the fix's own time and nothing else; the tick clock has to be advanced
// separately. Most callers pass 36 km/h, which is 10 m a second and keeps the expected distances
// easy to work out.
GpsFix historyFix(float northMetres, float speed, float heading, int second) {
    GpsFix fix;
    fix.flags =
        GpsFix::FIX_POSITION | GpsFix::FIX_SPEED | GpsFix::FIX_HEADING | GpsFix::FIX_TIME | GpsFix::FIX_MODE;
    fix.fixMode = GpsFix::kMode3D;
    // 111320 is the metres in a degree of latitude. So close to zero a float steps by about a
    // ten-billionth of a degree, so single metres survive the addition; at 48 degrees one step
    // would already be some 0.4 m.
    fix.latitude = kHistoryLatitude + northMetres / 111320.0f;
    fix.longitude = 0.002f;
    fix.speed = speed;
    fix.heading = heading;
    fix.time = os::DateTime::fromFields(2026, 3, 1, 8, 0, second, 0, true);
    return fix;
}

// Gives a fix's position as whole map units, so expected positions can be compared exactly.
os::Point historyUnits(const GpsFix& fix) {
    return os::Point{os::geo::degreesToUnits(fix.longitude), os::geo::degreesToUnits(fix.latitude)};
}

class FixHistoryTest : public ::testing::Test {
protected:
    // Runs after the members are built, so history was constructed under whatever settings stood
    // before. A test of something read at construction, such as the speed multiplier, has to make
    // a history of its own.
    void SetUp() override {
        settings::Settings& s = settings::Settings::instance();
        // The values are matched to the fields of saved_ by position, so both lists must keep the
        // same order.
        saved_ = {s.GpsEnableExtrapolation.get(), s.KeepVisible.get(), s.LockOnRoad.get(), s.GpsSource.get(),
                  s.GpsDemoSpeed.get()};
        s.GpsEnableExtrapolation.set(true);
        s.KeepVisible.set(false);
        // Zero switches the lock to the road off. Tests of the match raise it to 50 themselves.
        s.LockOnRoad.set(0);
        s.GpsSource.set(1);
        s.GpsDemoSpeed.set(0);
    }
    void TearDown() override {
        settings::Settings& s = settings::Settings::instance();
        s.GpsEnableExtrapolation.set(saved_.extrapolation);
        s.KeepVisible.set(saved_.keepVisible);
        s.LockOnRoad.set(saved_.lockOnRoad);
        s.GpsSource.set(saved_.source);
        s.GpsDemoSpeed.set(saved_.demoSpeed);
    }

    os::Point present() {
        os::Point p;
        float heading = 0, speed = 0;
        bool speedValid = false, headingValid = false;
        EXPECT_TRUE(history.getCurrent(p, heading, speed, speedValid, headingValid));
        return p;
    }
    // Checks that the heading is valid but not that a position is held, which present does.
    float presentHeading() {
        os::Point p;
        float heading = 0, speed = 0;
        bool speedValid = false, headingValid = false;
        history.getCurrent(p, heading, speed, speedValid, headingValid);
        EXPECT_TRUE(headingValid);
        return heading;
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the manual clock is installed, and the processor and route exist, for the whole
    // life of the history that points to them.
    os::ManualTickSource ticks{5000};
    os::ScopedTickSource installedTicks{ticks};
    HistoryProcessor processor;
    HistoryRoute route;
    FixHistory history{{nullptr, &route, &processor}};

private:
    // Filled by a plain brace list in SetUp, so a new field must be added at the same place in
    // both.
    struct {
        bool extrapolation;
        bool keepVisible;
        std::uint32_t lockOnRoad;
        std::uint32_t source;
        std::uint32_t demoSpeed;
    } saved_{};
};

// 36 km/h is 10 m/s, so half a second gives 5 m. The heading is 0, due north, which leaves x
// untouched.
TEST_F(FixHistoryTest, FiveMetresNorthHalfASecondAfterAFixAt36KmH) {
    const GpsFix fix = historyFix(0, 36, 0, 0);
    history.onFix(fix);
    ticks.advance(500);
    const os::Point p = present();
    EXPECT_EQ(p.x, historyUnits(fix).x);
    EXPECT_EQ(p.y, historyUnits(fix).y + os::geo::metresToUnits(5.0f));

    // Without extrapolation the fix stays where it was.
    settings::Settings::instance().GpsEnableExtrapolation.set(false);
    // The clock still stands 500 ms after the fix, so it is the setting and not the time that
    // brings the position back.
    EXPECT_EQ(present().y, historyUnits(fix).y);
}

TEST_F(FixHistoryTest, ANewFixDoesNotJumpAndItsCorrectionDecaysToAThirdInASecond) {
    history.onFix(historyFix(0, 36, 0, 0));
    ticks.advance(1000);
    const os::Point before = present();  // 10 m on
    const GpsFix second = historyFix(5, 36, 0, 1);
    history.onFix(second);
    const os::Point after = present();
    EXPECT_EQ(after.y, before.y) << "no jump";
    // The history had reached 10 m when a fix at 5 m came in, so the correction is about 5 m
    // north. The check on its size makes sure that the decay below is large against the tolerance
    // of 1.5 units.
    const std::int32_t correction = before.y - historyUnits(second).y;
    ASSERT_GT(correction, 200);

    ticks.advance(1000);
    // One second after the second fix the plain extrapolation stands 10 m beyond it. What exceeds
    // that is the rest of the correction, which fades as e to the minus seconds: 0.3679 of it
    // after one.
    const std::int32_t left = present().y - historyUnits(second).y - os::geo::metresToUnits(10.0f);
    EXPECT_NEAR(left, correction * 0.3679, 1.5);

    // Beyond 10 s without an extrapolation the correction is dropped.
    ticks.advance(11000);
    // Twelve seconds have passed since the second fix, 1 and then 11, so at 10 m/s the position is
    // 120 m beyond it with nothing added.
    EXPECT_EQ(present().y, historyUnits(second).y + os::geo::metresToUnits(120.0f));
}

TEST_F(FixHistoryTest, TheHeadingTurnsAtThePreviousFixesRate) {
    history.onFix(historyFix(0, 36, 80, 0));
    ticks.advance(1000);
    history.onFix(historyFix(10, 36, 90, 1));
    ticks.advance(500);
    // The shown heading starts from the previous fix's and turns at the rate between the two: 10
    // degrees in 1 s, so 80 + 5 after half a second.
    EXPECT_NEAR(presentHeading(), 85.0f, 1e-3);

    // Across north: 350 then 10 turns through 0, not back through 180.
    history.reset();
    history.onFix(historyFix(0, 36, 350, 10));
    ticks.advance(1000);
    history.onFix(historyFix(10, 36, 10, 11));
    ticks.advance(250);
    // The short way from 350 to 10 is +20 degrees in a second, so a quarter of a second gives 355.
    // The plain difference of -340 would give 265.
    EXPECT_NEAR(presentHeading(), 355.0f, 1e-3);
}

TEST_F(FixHistoryTest, WalkingPaceKeepsTheHeadingAndStopsTheExtrapolation) {
    const GpsFix moving = historyFix(0, 36, 45, 0);
    history.onFix(moving);
    // Exactly kMovingKmh, which still counts as standing: the heading of 90 is ignored and the 45
    // of the moving fix stays.
    GpsFix slow = historyFix(0, 2.0f, 90, 1);
    // Moving the fix east gives the correction an x part and no y part. No time passes between the
    // two fixes, so the correction is the plain difference of their positions.
    slow.longitude = 0.0021f;
    history.onFix(slow);
    ticks.advance(2000);
    // Nothing extrapolated: only what is left of the correction.
    const os::Point p = present();
    EXPECT_EQ(p.y, historyUnits(slow).y);
    // Two seconds leave e to the minus 2, about 0.135, of the way back to the first fix. Any
    // extrapolation at 2 km/h would show as an extra metre or so.
    EXPECT_EQ(p.x, historyUnits(slow).x +
                       std::lround((historyUnits(moving).x - historyUnits(slow).x) * std::exp(-2.0)));
    EXPECT_FLOAT_EQ(presentHeading(), 45.0f);
}

TEST_F(FixHistoryTest, WithoutThePublishedPositionThereIsNoPresentPosition) {
    history.onFix(historyFix(0, 36, 0, 0));
    // The history still holds its own position; the processor no longer publishing one is enough
    // to refuse the answer.
    processor.fix.flags = 0;
    os::Point p;
    float heading = 0, speed = 0;
    bool speedValid = false, headingValid = false;
    EXPECT_FALSE(history.getCurrent(p, heading, speed, speedValid, headingValid));
    const MatchedPosition record = history.getMatchedPosition(MatchedPosition::kAll);
    EXPECT_EQ(record.flags & MatchedPosition::kPosition, 0u);
    // The heading along the route comes from the tracker and does not depend on a present
    // position, so it is still filled.
    EXPECT_EQ(record.flags & MatchedPosition::kRouteHeading, MatchedPosition::kRouteHeading);
    EXPECT_FLOAT_EQ(record.routeHeading, 33.0f) << "the tracker's heading along the route";
}

TEST_F(FixHistoryTest, APositionAtZeroZeroIsAPosition) {
    settings::Settings::instance().GpsEnableExtrapolation.set(false);
    GpsFix fix = historyFix(0, 36, 0, 0);
    fix.latitude = 0;
    fix.longitude = 0;
    history.onFix(fix);
    // Starting from -1 shows that the zeros were written. Whether a position is held must not be
    // judged by its coordinates, since 0, 0 is a real place.
    std::int32_t x = -1, y = -1;
    ASSERT_TRUE(history.matchedPosition(x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// Makes a road due north along x = 0 with both ends included. The route value is a tenth of y, so
// a follower's y can be checked against its value: 15000 gives 1500.
RoadElementData historyRoad(std::int32_t fromY, std::int32_t toY, std::int32_t step, std::uint16_t word = 0) {
    RoadElementData data;
    data.firstWord = word;
    for (std::int32_t y = fromY; y <= toY; y += step) data.polyline.push_back({0, y, y / 10});
    return data;
}

// The segment index must leave a point after it, as the segment runs from that point to the next.
// The element id is 1, the key a test uses in next for the element that follows.
RouteCandidate historyCandidate(const RoadElementData& data, std::size_t segment, std::int32_t y,
                                float distance) {
    RouteCandidate c;
    c.elementId = 1;
    c.segmentStart = os::Point{data.polyline[segment].x, data.polyline[segment].y};
    c.segmentEnd = os::Point{data.polyline[segment + 1].x, data.polyline[segment + 1].y};
    c.projection = os::Point{0, y};
    c.distance = distance;
    c.hasData = true;
    c.data = data;
    return c;
}

TEST(FixHistoryRouteValue, TheLargerDifferenceDecidesInWholeNumbers) {
    const struct {
        RoutePolylinePoint a, b;
        os::Point p;
        std::int32_t value;
    } cases[] = {
        {{1000, 3000, 300}, {1200, 5000, 500}, {1100, 4001}, 400},  // 200 x 1001 / 2000 = 100.1
        {{0, 0, 10}, {1000, 10, 20}, {999, 0}, 19},                 // by x, truncated
        {{0, 0, 10}, {-1000, 10, -10}, {-500, 5}, 0},
        {{0, 0, 7}, {50, 50, 7}, {25, 25}, 7},
        {{5, 5, 1}, {5, 5, 9}, {5, 5}, 1},  // no length to divide by
        // Beyond 64 bits in the product: (2^32 - 1) x (2^32 - 2) / (2^32 - 1).
        {{0, INT32_MIN, INT32_MIN}, {0, INT32_MAX, INT32_MAX}, {0, INT32_MAX - 1}, INT32_MAX - 1},
    };
    // In the second case x differs by 1000 and y by 10, so x decides: 10 x 999 / 1000 = 9.99, cut
    // to 9, gives 19. Going by y would give 10. In the last case the coordinate difference alone,
    // 2^32 - 1, is already too large for 32 bits.
    for (const auto& c : cases)
        EXPECT_EQ(interpolateRouteValue(c.a, c.b, c.p), c.value) << c.p.x << "," << c.p.y;
}

TEST_F(FixHistoryTest, SnappingPutsThePositionOnTheCandidatesRoad) {
    settings::Settings& s = settings::Settings::instance();
    s.GpsEnableExtrapolation.set(false);
    s.LockOnRoad.set(50);
    RoadElementData road;
    road.firstWord = RoadElementData::kMatchedRoadWord;
    road.speeds[0] = 50;
    road.polyline = {{1000, 1000, 100}, {1000, 3000, 300}, {1200, 5000, 500}};
    RouteCandidate candidate = historyCandidate(road, 1, 4001, 5.0f);
    // The helper puts the projection at x = 0, off this slanted segment, so it is replaced by a
    // point on it.
    candidate.projection = os::Point{1100, 4001};
    candidate.elementId = 7;
    route.candidate = candidate;
    history.onFix(historyFix(0, 36, 0, 0));

    MatchedPosition record = history.getMatchedPosition(MatchedPosition::kAll);
    EXPECT_TRUE(record.onMatchedRoad);
    EXPECT_TRUE(history.matchFlag());
    EXPECT_EQ(record.flags, MatchedPosition::kAll);
    EXPECT_EQ(record.position.x, 1100);
    EXPECT_EQ(record.position.y, 4001);
    // Interpolated on the second segment, where y has the larger difference: 300 + 200 x 1001 /
    // 2000, cut to 400.
    EXPECT_EQ(record.routeValue, 400);
    EXPECT_EQ(record.elementId, 7);
    EXPECT_FLOAT_EQ(record.speed, 50.0f) << "the road's speed";
    // The fix heads due north at 0, so this bearing can only come from the segment. The route
    // heading follows the road as well, not the tracker's 33.
    EXPECT_FLOAT_EQ(record.heading, os::geo::bearing({1000, 3000}, {1200, 5000}));
    EXPECT_FLOAT_EQ(record.routeHeading, record.heading);

    // The next element leaves the matched road: no route value.
    route.next[7] = {8, RoadElementData()};
    EXPECT_EQ(history.getMatchedPosition(MatchedPosition::kRouteValue).routeValue, 0);

    // Too far from the road, or no lock at all: the position as it is.
    const struct {
        // A distance equal to the lock is already too far: 50 against 50 leaves the position
        // unsnapped. In the second row the road is near, but a lock of 0 turns snapping off.
        float distance;
        std::uint32_t lock;
    } unsnapped[] = {{50.0f, 50}, {5.0f, 0}};
    for (const auto& u : unsnapped) {
        route.candidate->distance = u.distance;
        s.LockOnRoad.set(u.lock);
        record = history.getMatchedPosition(MatchedPosition::kAll);
        EXPECT_EQ(record.position.y, historyUnits(historyFix(0, 36, 0, 0)).y) << u.distance;
        EXPECT_EQ(record.flags & MatchedPosition::kMapChecked, 0u) << u.distance;
        EXPECT_FALSE(record.onMatchedRoad) << u.distance;
    }
}

TEST_F(FixHistoryTest, OnAMatchedRoadOnlyThreeDimensionalFixesMoveThePosition) {
    settings::Settings::instance().GpsEnableExtrapolation.set(false);
    settings::Settings::instance().LockOnRoad.set(50);
    route.candidate =
        historyCandidate(historyRoad(0, 20000, 10000, RoadElementData::kMatchedRoadWord), 0, 5000, 3);
    const GpsFix first = historyFix(0, 36, 0, 0);
    history.onFix(first);
    // Working out the match is what sets the flag, so it has to be asked for before the fixes
    // whose fate depends on it.
    history.getMatchedPosition(MatchedPosition::kMapChecked);
    ASSERT_TRUE(history.matchFlag());
    const struct {
        std::int32_t mode;
        bool moves;
    } cases[] = {{GpsFix::kMode2D, false},
                 {GpsFix::kMode2DDiff, false},
                 {GpsFix::kMode3DDiff, true},
                 {GpsFix::kMode3D, true}};
    float north = 0;
    for (const auto& c : cases) {
        // Each fix lies 20 m beyond the one before, so an ignored fix shows as a position that
        // differs from its own.
        north += 20;
        GpsFix fix = historyFix(north, 36, 0, static_cast<int>(north));
        fix.fixMode = c.mode;
        history.onFix(fix);
        EXPECT_EQ(present().y == historyUnits(fix).y, c.moves) << "mode " << c.mode;
    }
}

TEST_F(FixHistoryTest, TheFollowerWalksAlongTheRouteAndOntoTheNextElement) {
    settings::Settings::instance().LockOnRoad.set(50);
    const RoadElementData road = historyRoad(10000, 30000, 10000);
    route.candidate = historyCandidate(road, 0, 15000, 3);
    // The match is dated now, so the follower starts at the projection with no way walked yet.
    route.matchTick = ticks.ticks();
    // The next element begins at 30000, where the first ends. The shared point is taken once,
    // which makes 3 + 2 = 4 + 1 points become 4 in the polyline.
    route.next[1] = {2, historyRoad(30000, 40000, 10000)};
    // Two fixes at the same speed: no speed trend.
    history.onFix(historyFix(0, 36, 0, 0));
    history.onFix(historyFix(1, 36, 0, 1));

    MatchedPosition record = history.getMatchedPosition(MatchedPosition::kAll);
    EXPECT_EQ(record.position.y, 15000);
    EXPECT_EQ(record.routeValue, 1500);
    EXPECT_FLOAT_EQ(record.speed, 36.0f);
    EXPECT_FLOAT_EQ(record.heading, 0.0f);
    EXPECT_EQ(history.followerPoints().size(), 3u);

    ticks.advance(1000);
    record = history.getMatchedPosition(MatchedPosition::kAll);
    // The map units in ten metres, scaled from the measured length of 15000 units: what the
    // follower should cover each second at 36 km/h.
    const double tenMetres = 10.0 * 15000 / os::geo::distance({0, 0}, {0, 15000});
    EXPECT_NEAR(record.position.y, 15000 + tenMetres, 2.0);
    EXPECT_NEAR(record.routeValue, (15000 + tenMetres) / 10, 1.0);

    // 310 m on: past the first element's end onto the next one.
    ticks.advance(30000);
    record = history.getMatchedPosition(MatchedPosition::kAll);
    EXPECT_EQ(record.elementId, 2);
    EXPECT_EQ(history.followerPoints().size(), 4u) << "the next element without its first point";
    EXPECT_NEAR(record.position.y, 15000 + 31 * tenMetres, 4.0);
    EXPECT_FLOAT_EQ(record.speed, 36.0f);

    // Past the end of the route: standing at its last point.
    ticks.advance(60000);
    record = history.getMatchedPosition(MatchedPosition::kAll);
    EXPECT_EQ(record.position.y, 40000);
    EXPECT_FLOAT_EQ(record.speed, 0.0f);
}

// A new match further along than the follower went: the shown position
// goes on from where it was, and the correction draws it onto the match.
TEST_F(FixHistoryTest, AMatchAheadOfTheFollowerIsTakenWithoutAJump) {
    settings::Settings::instance().LockOnRoad.set(50);
    route.candidate = historyCandidate(historyRoad(10000, 30000, 10000), 0, 15000, 3);
    route.matchTick = ticks.ticks();
    history.onFix(historyFix(0, 36, 0, 0));
    history.onFix(historyFix(1, 36, 0, 1));
    history.getMatchedPosition(MatchedPosition::kAll);

    ticks.advance(1000);
    const double tenMetres = 10.0 * 15000 / os::geo::distance({0, 0}, {0, 15000});
    route.candidate->projection = os::Point{0, 17000};
    // The new tick is what marks this as a fresh match. Its projection at 17000 lies ahead of the
    // follower, which has walked 10 m from 15000.
    route.matchTick = ticks.ticks();
    const MatchedPosition record = history.getMatchedPosition(MatchedPosition::kAll);
    EXPECT_NEAR(record.position.y, 15000 + tenMetres, 2.0) << "walked back from the new match";
    // Negative because the shown position is behind the match: it is added to the walk from 17000
    // and pulls it back to where the follower was.
    EXPECT_LT(history.followerCorrection(), 0.0f);

    // The correction fades: 3 s later the shown position is past where the
    // follower alone would be, and nearer the match's own prediction.
    ticks.advance(3000);
    // Where the match would be after 3 s with no correction. The shown position stays below it as
    // long as part of the negative correction is left.
    const double ownPrediction = 17000 + 3 * tenMetres;
    const double y = history.getMatchedPosition(MatchedPosition::kAll).position.y;
    EXPECT_GT(y, 15000 + 4 * tenMetres);
    EXPECT_LT(y, ownPrediction);
}

TEST_F(FixHistoryTest, TheFollowersSpeedFollowsTheAngleToTheRoad) {
    settings::Settings::instance().LockOnRoad.set(50);
    const struct {
        float heading;
        float speed;
    } cases[] = {{5, 36},
                 {45, 36 * 0.70710678f},
                 {315, 36 * 0.70710678f},
                 {95, 0},
                 {180, 0},
                 {std::numeric_limits<float>::infinity(), 0}};
    int second = 0;
    for (const auto& c : cases) {
        // A new history for each row, so no earlier fix or follower speed carries over into the
        // next angle.
        FixHistory fresh({nullptr, &route, &processor});
        route.candidate = historyCandidate(historyRoad(10000, 30000, 10000), 0, 15000, 3);
        route.matchTick = ticks.ticks();
        fresh.onFix(historyFix(0, 36, c.heading, second++));
        fresh.getMatchedPosition(MatchedPosition::kPosition);
        // The road runs due north, so the heading is the angle to it. At 5 degrees the full 36 is
        // kept, where the cosine would give 35.86; at 45 and 315 the cosine gives 25.46. Beyond a
        // right angle the speed is 0 rather than negative, and an infinite heading also gives 0.
        EXPECT_NEAR(fresh.followerSpeed(), c.speed, 1e-3) << c.heading;
    }
}

TEST_F(FixHistoryTest, TheDemoTrackSpeedsTheFollowerUp) {
    settings::Settings& s = settings::Settings::instance();
    const struct {
        std::uint32_t source;
        std::uint32_t exponent;
        std::int32_t multiplier;
    } cases[] = {{3, 0, 1}, {3, 2, 4}, {3, 32, 0}, {1, 2, 1}};
    // With source 3 the multiplier is 2 to the power of the setting, so 2 gives 4. An exponent of
    // 32 gives 0, and with source 1 the setting has no effect.
    for (const auto& c : cases) {
        s.GpsSource.set(c.source);
        s.GpsDemoSpeed.set(c.exponent);
        // Built after the settings are written, because the multiplier is already worked out when
        // the constructor ends.
        FixHistory fresh({nullptr, &route, &processor});
        EXPECT_EQ(fresh.speedMultiplier(), c.multiplier) << c.source << " " << c.exponent;
    }
}

TEST_F(FixHistoryTest, AFrameSeesOneMatchedPosition) {
    settings::Settings::instance().GpsEnableExtrapolation.set(false);
    history.onFix(historyFix(0, 36, 0, 0));
    history.holdSnapshot(true);
    const std::int32_t held = history.getMatchedPosition(MatchedPosition::kAll).position.y;
    // The fix is taken in while the snapshot is held, but the answers keep the snapshot's
    // position. Releasing it below shows the new one without a further fix.
    history.onFix(historyFix(100, 36, 0, 1));
    std::int32_t x = 0, y = 0;
    ASSERT_TRUE(history.matchedPosition(x, y));
    EXPECT_EQ(y, held);
    history.holdSnapshot(false);
    ASSERT_TRUE(history.matchedPosition(x, y));
    EXPECT_EQ(y, historyUnits(historyFix(100, 36, 0, 1)).y);

    // A fix without information forgets everything.
    history.onFix(GpsFix());
    EXPECT_FALSE(history.matchedPosition(x, y));
}

}  // namespace
}  // namespace gps
