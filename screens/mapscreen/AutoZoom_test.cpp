/*
 * Checks the change damping, each candidate level and the final choice, with fakes in place of the
 * vehicle, the warnings and the route. Expected fits are not written as numbers: fittingLevel asks
 * the same viewport for the level of the points a test believes the planner used. That comparison
 * holds as long as the planner has no road widths, so the common compute() helper passes no skin.
 * The fixture resets the settings and the process-wide route level around each test, since both
 * would otherwise carry over.
 */
#include "screens/mapscreen/AutoZoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include "app/core/Application.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/QuietRouteManager.h"
#include "base/system/Geo.h"
#include "render/draw/Skin.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using render::MapViewport;
using render::testing::degrees;
using render::testing::FixedUnits;
using render::testing::kScreen;

// --- Fakes ---------------------------------------------------------------------

class AutoZoomFakeSources final : public AutoZoomSources {
public:
    // The three answers read plain members, so a test changes the vehicle's state by assignment
    // between two calls on the same planner.
    bool gpsOn() override { return gps; }
    float speed() override { return kmh; }
    app::RouteManagerSeam* routeManager() override { return routes; }

    bool gps = true;
    float kmh = 0;
    // Borrowed: a test that points this at a local route has to keep that route alive for as long
    // as it asks for levels.
    app::RouteManagerSeam* routes = nullptr;
};

class AutoZoomFakeWarnings final : public UpcomingWarnings {
public:
    // The span looks into list_ and is good only until the next publish() replaces the list.
    std::span<const os::RefPtr<UpcomingWarning>> warnings() const override { return list_; }
    void addListener(UpcomingWarningsListener* listener) override { listeners_.push_back(listener); }
    void removeListener(UpcomingWarningsListener* listener) override {
        // remove only shifts the remaining pointers forward; erase then cuts the tail, and
        // removing a listener that is not there changes nothing.
        listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
    }

    // Publishes a new list, as the warnings subsystem does when it changes.
    void publish(std::vector<os::RefPtr<UpcomingWarning>> list) {
        // The list is replaced before the listeners are called, because they read it back through
        // warnings().
        list_ = std::move(list);
        // Runs the listeners within the call, so the planner already holds the new warning when
        // publish() returns.
        for (UpcomingWarningsListener* listener : listeners_) listener->warningsPublished(*this);
    }

private:
    std::vector<os::RefPtr<UpcomingWarning>> list_;
    std::vector<UpcomingWarningsListener*> listeners_;
};

// The point and the distance are independent values here. Tests use that to give a warning a
// distance that does not match its place on the map.
os::RefPtr<UpcomingWarning> warningAt(std::int32_t kind, os::Point point, float distance) {
    auto warning = os::RefPtr<UpcomingWarning>::adopt(new UpcomingWarning);
    warning->kind = kind;
    warning->point = point;
    warning->distance = distance;
    return warning;
}

// A route given as its elements ahead and its points ahead.
class AutoZoomFakeRoute final : public app::testing::QuietRouteManager {
public:
    // In state 5 the route is denied even if elements are present, so a level returned in that
    // state cannot come from a new fit.
    bool hasRoute() override { return routed && state != 5; }
    std::int32_t getState() override { return state; }
    std::unique_ptr<app::RouteElementIterator> getElementsAhead() override {
        // The iterator gets its own copy, so a test may change elements without disturbing an
        // iteration, and each call starts again at the first element.
        return std::make_unique<Elements>(elements);
    }
    std::unique_ptr<app::RouteIterator> getPointsAhead() override { return std::make_unique<Points>(points); }
    float lookAheadDistance() override { return lookAhead; }

    // Has to be the first element added to make a polyline route, as levelForRoute looks at that
    // flag on the first element only.
    void addPolyline() {
        app::RouteElementAhead element;
        element.polyline = true;
        elements.push_back(element);
    }
    void addShape(std::initializer_list<os::Point> shape) {
        app::RouteElementAhead element;
        // Sets neither the polyline nor the point flag; the non-empty shape alone makes
        // levelForRoute take these points.
        for (const os::Point& p : shape) element.shape.pushBack(p);
        elements.push_back(element);
    }
    void addPointElement(os::Point position) {
        app::RouteElementAhead element;
        element.pointElement = true;
        element.position = position;
        elements.push_back(element);
    }
    // Has a position but no shape and no point flag, so levelForRoute has to pass over it.
    void addBareElement(os::Point position) {
        app::RouteElementAhead element;
        element.position = position;
        elements.push_back(element);
    }
    // Feeds getPointsAhead(), which levelForRoute uses only for a polyline route; for other routes
    // these points have no effect.
    void addPoint(os::Point p) {
        app::RoutePointRecord point;
        point.x = p.x;
        point.y = p.y;
        points.push_back(point);
    }

    bool routed = true;
    // 0 stands for a route at rest in these tests; 4 and 5 make levelForRoute answer from the
    // cached level.
    std::int32_t state = 0;
    float lookAhead = 0;
    std::vector<app::RouteElementAhead> elements;
    std::vector<app::RoutePointRecord> points;

private:
    class Elements final : public app::RouteElementIterator {
    public:
        explicit Elements(std::vector<app::RouteElementAhead> items) : items_(std::move(items)) {}
        bool isValid() const override { return at_ < items_.size(); }
        // Like the real loops, callers have to ask isValid() first: the index is not checked here.
        const app::RouteElementAhead& current() const override { return items_[at_]; }
        void advance() override { ++at_; }

    private:
        std::vector<app::RouteElementAhead> items_;
        std::size_t at_ = 0;
    };
    class Points final : public app::RouteIterator {
    public:
        explicit Points(std::vector<app::RoutePointRecord> items) : items_(std::move(items)) {}
        bool isValid() const override { return at_ < items_.size(); }
        const app::RoutePointRecord& current() const override { return items_[at_]; }
        void advance() override { ++at_; }

    private:
        std::vector<app::RoutePointRecord> items_;
        std::size_t at_ = 0;
    };
};

// --- Geometry ------------------------------------------------------------------

const os::Point kHere = degrees(37.6, 55.75);

// A point that many metres north of kHere.
os::Point northOfHere(double metres) { return degrees(37.6, 55.75 + metres / 111320.0); }

// The calibrated 480 x 272 view centred on kHere at a level.
MapViewport viewAtLevel(std::uint32_t level) {
    MapViewport view = render::testing::calibratedView();
    // The centre is the same point the tests pass as the vehicle's position, so the view follows
    // the vehicle as computeLevel expects.
    view.setCenter(nullptr, kHere);
    view.setScale(kScreen, FixedUnits(), nullptr, static_cast<float>(level));
    return view;
}

// Where a point lies on the screen of the view moved to kHere at a level.
os::Point screenPointAt(const MapViewport& view, std::uint32_t level, os::Point p) {
    // Works on a copy, so a test can try several levels against one view.
    MapViewport copy = view;
    copy.setCenter(nullptr, kHere);
    copy.setScale(kScreen, FixedUnits(), nullptr, static_cast<float>(level));
    os::Point out;
    copy.mapToScreenInt(p.x, p.y, out);
    return out;
}

// The right and bottom limits are outside: on a screen 480 wide, x = 479 is on it and x = 480 is
// not.
bool onScreen(os::Point p) { return p.x >= 0 && p.y >= 0 && p.x < kScreen.x && p.y < kScreen.y; }

// The view's own fitting level of the points seen from kHere, no margins.
std::int32_t fittingLevel(const MapViewport& view, std::vector<os::Point> points) {
    // Passes no control rectangles and no road widths, which are also the planner's inputs when it
    // has no skin and the test gives no rectangles.
    return static_cast<std::int32_t>(view.levelToFitPoints(kScreen, FixedUnits(), points.data(),
                                                           static_cast<std::uint32_t>(points.size()), nullptr,
                                                           0, &kHere, {}));
}

// --- Fixture --------------------------------------------------------------------

class AutoZoomPlannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        settings::Settings& s = settings::Settings::instance();
        s.AutoZoom.set(true);
        s.KeepVisible.set(true);
        // Gives a middle level of 5 + (10 * 50 + 50) / 100 = 10, which the speed and average
        // checks below rely on.
        setRange(5, 15, 50);
        // The cached level is shared by the whole process, so a fit from an earlier test would
        // otherwise show up as this test's route candidate.
        AutoZoomPlanner::clearCachedRouteLevel();
        auto warnings = std::make_unique<AutoZoomFakeWarnings>();
        // Taken before the move, which leaves the local pointer null. The planner owns the fake
        // from then on, and warnings_ is only good while planner_ lives.
        warnings_ = warnings.get();
        planner_ = std::make_unique<AutoZoomPlanner>(sources_, s, std::move(warnings));
    }
    void TearDown() override {
        // Destroys the planner and, with it, the fake that warnings_ points to; after this line
        // warnings_ must not be used.
        planner_.reset();
        AutoZoomPlanner::clearCachedRouteLevel();
        app::testing::freshSettings();
    }

    static void setRange(std::int32_t lowest, std::int32_t highest, std::int32_t average) {
        settings::Settings& s = settings::Settings::instance();
        s.AutoZoomMin.set(lowest);
        s.AutoZoomMax.set(highest);
        s.AutoZoomAverage.set(average);
    }

    bool compute(const MapViewport& view, std::int32_t& level, bool useRoute = false, bool useSpeed = false,
                 std::span<const os::Rect> rects = {}) {
        // The null skin keeps levelWidths_ empty, so results can be compared with fittingLevel.
        return planner_->computeLevel(nullptr, units_, view, kHere, rects, useRoute, useSpeed, level);
    }

    FixedUnits units_;
    AutoZoomFakeSources sources_;
    AutoZoomFakeWarnings* warnings_ = nullptr;
    std::unique_ptr<AutoZoomPlanner> planner_;
};

// --- The sample -------------------------------------------------------------------

struct SampleStep {
    std::int32_t proposed;
    std::int32_t current;
    std::uint32_t now;
    // What filter() must leave in its first argument: the proposed level if taken, the current one
    // if refused.
    std::int32_t expected;
};

struct SampleCase {
    const char* name;
    std::vector<SampleStep> steps;
};

// Each case works on the edges of the two time limits. A step is measured from the last accepted
// change, not from the step before: in the refusal case the zoom-out at t + 6001 passes because it
// is 6001 ms after the first step, though only 3001 ms after the refused one.
TEST(AutoZoomSample, TakesFollowUpsAndLongCalmsAndRefusesQuickReversals) {
    // Well above kCalmMs, so the first step of a case that starts here is always accepted, as a
    // new sample counts from time 0.
    constexpr std::uint32_t t = 100000;
    const std::vector<SampleCase> cases = {
        {"two zoom-ins 300 ms apart", {{6, 5, t, 6}, {7, 6, t + 300, 7}}},
        {"zoom-out 2 s after a zoom-in", {{6, 5, t, 6}, {5, 6, t + 2000, 6}}},
        {"zoom-out 6 s after a zoom-in", {{6, 5, t, 6}, {5, 6, t + 6000, 5}}},
        {"reversal at exactly 5999 ms", {{6, 5, t, 6}, {5, 6, t + 5999, 6}}},
        {"same direction at 500 ms and 501 ms", {{6, 5, t, 6}, {7, 6, t + 500, 7}, {8, 7, t + 1001, 7}}},
        {"same direction 2 s later", {{4, 5, t, 4}, {3, 4, t + 2000, 4}}},
        // A refused change records nothing: the time still counts from the
        // last accepted one.
        {"refusal keeps the accepted time", {{6, 5, t, 6}, {5, 6, t + 3000, 6}, {5, 6, t + 6001, 5}}},
        // An unchanged level is no change: the follow-up window stays.
        {"equal levels", {{6, 5, t, 6}, {6, 6, t + 200, 6}, {7, 6, t + 400, 7}}},
        {"first change at start", {{9, 5, 10, 9}}},
        {"tick counter wraps", {{6, 5, 0xFFFFFF00u, 6}, {7, 6, 0x00000010u, 7}}},
    };
    for (const SampleCase& c : cases) {
        // A new sample per case, while the steps within a case share it and depend on their order.
        AutoZoomSample sample;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const SampleStep& s = c.steps[i];
            // A copy, because filter() writes its verdict into this argument.
            std::int32_t level = s.proposed;
            sample.filter(level, s.current, s.now);
            EXPECT_EQ(level, s.expected) << c.name << ", step " << i;
        }
    }
}

TEST(AutoZoomSample, ClearForgetsTheLastChange) {
    AutoZoomSample sample;
    std::int32_t level = 6;
    sample.filter(level, 5, 100000);
    // Without an accepted first change there would be nothing for clear() to forget, so the test
    // stops here if it was refused.
    ASSERT_EQ(level, 6);
    sample.clear();
    // As at start: the time counts from 0 and no direction is remembered,
    // so a zoom-out right away is taken.
    level = 5;
    // Only 500 ms after a change the other way, this would be refused if the sample still
    // remembered it. After clear() the gap counts as 100500 ms, and the change passes.
    sample.filter(level, 6, 100500);
    EXPECT_EQ(level, 5);
}

// --- Speed level ---------------------------------------------------------------------

struct SpeedCase {
    std::int32_t lowest, highest, average;
    // The view's level, which matters only if it is above the level the speed asks for.
    std::uint32_t current;
    float speed;
    std::int32_t expected;
};

// At 45 km/h in the range 5 to 15 the formula gives (45 - 20) / 10 + 5 = 7.5, so 7; in the range 3
// to 11 at 41 % the middle is 6, a step is 50 / 3 km/h and the result 4.5 becomes 4. The huge
// speeds and the NaN check that clamping comes before the conversion to an integer.
TEST_F(AutoZoomPlannerTest, SpeedLevelRunsThroughTwoBands) {
    const SpeedCase cases[] = {
        // Range 5..15, middle 5 levels up: 20..70 km/h over 5..10, 70..120 over 10..15.
        {5, 15, 50, 5, 45.0f, 7},
        {5, 15, 50, 5, 95.0f, 12},
        {5, 15, 50, 5, 20.0f, 5},
        {5, 15, 50, 5, 0.0f, 5},
        {5, 15, 50, 5, 69.9f, 9},
        {5, 15, 50, 5, 70.0f, 10},
        {5, 15, 50, 5, 120.0f, 15},
        {5, 15, 50, 5, 1.0e30f, 15},
        {5, 15, 50, 5, -1.0e30f, 5},
        // Not below 70: the upper band, at its first level.
        {5, 15, 50, 5, std::numeric_limits<float>::quiet_NaN(), 10},
        // The default range 3..11 at 41 %: middle 3 levels up.
        {3, 11, 41, 3, 45.0f, 4},
        {3, 11, 41, 3, 95.0f, 8},
        // A middle of 0: the lower band is one level, the upper one steps 5 km/h.
        {5, 15, 0, 5, 45.0f, 5},
        {5, 15, 0, 5, 95.0f, 10},
        // Zooming in: the current level stays until the speed is below the
        // middle of the new level's span.
        {5, 15, 50, 9, 45.0f, 9},
        {5, 15, 50, 9, 44.9f, 7},
        {5, 15, 50, 15, 95.0f, 15},
        {5, 15, 50, 15, 94.0f, 12},
        // Zooming out is taken at once.
        {5, 15, 50, 3, 95.0f, 12},
    };
    for (const SpeedCase& c : cases) {
        // levelForSpeed reads the range on each call, so one planner serves all rows.
        setRange(c.lowest, c.highest, c.average);
        EXPECT_EQ(planner_->levelForSpeed(c.speed, c.current), c.expected)
            << c.lowest << ".." << c.highest << " at " << c.average << " %, view " << c.current << ", "
            << c.speed << " km/h";
    }
}

TEST_F(AutoZoomPlannerTest, EqualBoundsGiveThatLevelWhateverTheSpeed) {
    // The span is 0, so the middle level is also 8 and both bands are a single level; without the
    // early return the step would be a division by zero.
    setRange(8, 8, 50);
    const MapViewport view = viewAtLevel(3);
    for (float speed : {0.0f, 45.0f, 70.0f, 95.0f, 300.0f}) {
        EXPECT_EQ(planner_->levelForSpeed(speed, 3), 8) << speed;
        sources_.kmh = speed;
        std::int32_t level = -1;
        // This also marks the planner as having had a candidate, so it could no longer show the
        // average level.
        ASSERT_TRUE(compute(view, level, false, true)) << speed;
        EXPECT_EQ(level, 8) << speed;
    }
    // Without a candidate too.
    AutoZoomPlanner fresh(sources_, settings::Settings::instance(), std::make_unique<AutoZoomFakeWarnings>());
    std::int32_t level = -1;
    // A planner that never had a candidate takes the average path: 8 + 0, then clamped to 8.
    ASSERT_TRUE(fresh.computeLevel(nullptr, units_, view, kHere, {}, false, false, level));
    EXPECT_EQ(level, 8);
}

// --- The whole choice -----------------------------------------------------------------

TEST_F(AutoZoomPlannerTest, DoesNotApplyWithAutoZoomOrKeepVisibleOrGpsOff) {
    const MapViewport view = viewAtLevel(5);
    settings::Settings& s = settings::Settings::instance();
    struct Case {
        bool autoZoom, keepVisible, gps;
    };
    // Exactly one of the three conditions is off in each case, so each has to be enough by itself.
    for (const Case c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false}}) {
        s.AutoZoom.set(c.autoZoom);
        s.KeepVisible.set(c.keepVisible);
        sources_.gps = c.gps;
        // With all three on, this speed would give level 12, so a false result is due to the
        // switch and not to a lack of candidates.
        sources_.kmh = 95.0f;
        std::int32_t level = -7;
        EXPECT_FALSE(compute(view, level, true, true)) << c.autoZoom << c.keepVisible << c.gps;
        // The starting value must survive, since a caller's level is not written when the answer
        // is false.
        EXPECT_EQ(level, -7);
    }
}

TEST_F(AutoZoomPlannerTest, WithoutACandidateTheAverageLevelComesFirstThenTheLevelStays) {
    const MapViewport view = viewAtLevel(5);
    std::int32_t level = -1;
    // Never a candidate yet: the average level of the range, every time.
    ASSERT_TRUE(compute(view, level));
    // The middle of the range, 5 + 5. The second call gives it again because the average does not
    // count as a candidate.
    EXPECT_EQ(level, 10);
    ASSERT_TRUE(compute(view, level));
    EXPECT_EQ(level, 10);

    sources_.kmh = 45.0f;
    ASSERT_TRUE(compute(view, level, false, true));
    // (45 - 20) / 10 + 5 is 7.5, cut to 7. That is coarser than the view's 5, so it is not held
    // back, and it sets hadCandidate_ for the check that follows.
    EXPECT_EQ(level, 7);
    // Once a candidate was found, none means the level stays.
    level = -1;
    EXPECT_FALSE(compute(view, level, false, false));
    EXPECT_EQ(level, -1);
}

TEST_F(AutoZoomPlannerTest, TheAverageLevelRoundsToTheNearest) {
    setRange(3, 11, 41);  // 3 + (8 * 41 + 50) / 100 = 6
    std::int32_t level = -1;
    ASSERT_TRUE(compute(viewAtLevel(5), level));
    EXPECT_EQ(level, 6);
}

TEST_F(AutoZoomPlannerTest, TheMostDetailedCandidateWinsWithinTheRange) {
    // A warning 1800 m ahead fits a finer level than 95 km/h asks for.
    const MapViewport view = viewAtLevel(5);
    const os::Point ahead = northOfHere(1800);
    const std::int32_t fit = fittingLevel(view, {ahead, kHere});
    // These two limits keep the case meaningful: the fit must lie above the minimum, so that
    // clamping cannot hide it, and below the 12 that 95 km/h gives, so that it wins.
    ASSERT_GT(fit, 5);
    ASSERT_LT(fit, 12);
    warnings_->publish({warningAt(3, ahead, 1800)});
    sources_.kmh = 95.0f;
    std::int32_t level = -1;
    ASSERT_TRUE(compute(view, level, false, true));
    EXPECT_EQ(level, fit);

    // A warning right here fits a level finer than the range: clamped up.
    warnings_->publish({warningAt(5, northOfHere(5), 5)});
    // Proves the fit really falls below the minimum; otherwise the 5 expected next could be the
    // fit itself.
    ASSERT_LT(fittingLevel(view, {northOfHere(5), kHere}), 5);
    ASSERT_TRUE(compute(view, level, false, true));
    EXPECT_EQ(level, 5);

    // A zoom-in held back at a level beyond the range: clamped down.
    warnings_->publish({warningAt(3, ahead, 3000)});
    // The warning's distance of 3000 is out of reach, leaving only the speed. It asks for 12, but
    // 95 km/h is not below the limit of 95, so levelForSpeed returns the view's 20, and the
    // maximum brings that down to 15.
    ASSERT_TRUE(compute(viewAtLevel(20), level, false, true));
    EXPECT_EQ(level, 15);
}

// --- Warning level ----------------------------------------------------------------------

TEST_F(AutoZoomPlannerTest, OnlyAWarningWithinReachIsACandidate) {
    const MapViewport view = viewAtLevel(5);
    const os::Point ahead = northOfHere(2000);
    const std::int32_t none = AutoZoomPlanner::noCandidate();

    // The point lies 2000 m ahead but the distance says 3000: the reach is tested against the
    // warning's own distance, not the one on the map.
    warnings_->publish({warningAt(3, ahead, 3000)});
    EXPECT_EQ(planner_->levelForWarning(units_, view, kHere, {}), none);

    warnings_->publish({warningAt(3, ahead, 2000)});
    const std::int32_t level = planner_->levelForWarning(units_, view, kHere, {});
    ASSERT_LT(level, none);
    // Both the warning and the position are on the screen at that level,
    // and not at the next finer one.
    const auto at = static_cast<std::uint32_t>(level);
    EXPECT_TRUE(onScreen(screenPointAt(view, at, ahead)));
    EXPECT_TRUE(onScreen(screenPointAt(view, at, kHere)));
    // Guards the subtraction below, which on an unsigned 0 would wrap to a huge level.
    ASSERT_GT(at, 0u);
    // One level finer loses the warning, so the planner's answer is the finest level that shows
    // both points.
    EXPECT_FALSE(onScreen(screenPointAt(view, at - 1, ahead)));

    // Exactly at the reach still counts.
    warnings_->publish({warningAt(5, ahead, 2500)});
    // The comparison with kWarningReach includes the limit itself, so 2500 m is a candidate.
    EXPECT_LT(planner_->levelForWarning(units_, view, kHere, {}), none);
}

TEST_F(AutoZoomPlannerTest, TheWarningKeepsClearOfTheControls) {
    const MapViewport view = viewAtLevel(5);
    const os::Point ahead = northOfHere(2000);
    warnings_->publish({warningAt(3, ahead, 2000)});
    // The level with no controls is measured first; it also tells where on the screen the warning
    // would be drawn.
    const std::int32_t free = planner_->levelForWarning(units_, view, kHere, {});
    ASSERT_LT(free, AutoZoomPlanner::noCandidate());

    // A control over the spot where the warning would be drawn.
    const os::Point spot = screenPointAt(view, static_cast<std::uint32_t>(free), ahead);
    // A square of 40 pixels a side, centred on the warning's place at the free level. That level
    // is now ruled out, and the fit has to go to a coarser one.
    const os::Rect control(spot.x - 20, spot.y - 20, spot.x + 20, spot.y + 20);
    EXPECT_GT(planner_->levelForWarning(units_, view, kHere, std::span(&control, 1)), free);
}

TEST_F(AutoZoomPlannerTest, TheNextWarningIsTheFirstOfAFittedKindAndStaysUntilReplaced) {
    const MapViewport view = viewAtLevel(5);
    const std::int32_t none = AutoZoomPlanner::noCandidate();
    const os::Point near = northOfHere(800);
    const os::Point far = northOfHere(2400);

    // Kinds other than 3 and 5 are not looked at.
    warnings_->publish({warningAt(1, near, 800), warningAt(4, near, 800)});
    EXPECT_EQ(planner_->levelForWarning(units_, view, kHere, {}), none);

    // The first of kind 3 or 5 is taken, not the nearest of all.
    warnings_->publish({warningAt(2, near, 800), warningAt(5, far, 2400), warningAt(3, near, 800)});
    // The list holds a kind 2 first, then a kind 5 at 2400 m and a kind 3 at 800 m. The kind 5 is
    // taken, although the kind 3 after it is nearer.
    const std::int32_t farLevel = planner_->levelForWarning(units_, view, kHere, {});
    EXPECT_EQ(farLevel, fittingLevel(view, {far, kHere}));
    // If both distances fitted the same level, the check above could not tell which warning was
    // chosen.
    ASSERT_NE(farLevel, fittingLevel(view, {near, kHere}));

    // A list without one keeps the previous warning.
    warnings_->publish({warningAt(1, near, 100)});
    EXPECT_EQ(planner_->levelForWarning(units_, view, kHere, {}), farLevel);
    warnings_->publish({});
    // Even an empty list does not clear the held warning; only another one of a fitted kind takes
    // its place.
    EXPECT_EQ(planner_->levelForWarning(units_, view, kHere, {}), farLevel);

    // The warning is held itself: as the source updates its distance, the
    // planner sees it.
    os::RefPtr<UpcomingWarning> moving = warningAt(3, far, 3500);
    warnings_->publish({moving});
    EXPECT_EQ(planner_->levelForWarning(units_, view, kHere, {}), none);
    // Changed without a new publish(), so the planner can only see it through the object it shares
    // with this test.
    moving->distance = 2400;
    EXPECT_EQ(planner_->levelForWarning(units_, view, kHere, {}), farLevel);
}

// --- Route level -------------------------------------------------------------------------

class AutoZoomRouteTest : public AutoZoomPlannerTest {
protected:
    void SetUp() override {
        // The base part has to run first, as it makes the planner and clears the cached route
        // level.
        AutoZoomPlannerTest::SetUp();
        sources_.routes = &route_;
    }
    // Asks for the route's candidate directly, so the result is not clamped to the range and
    // hadCandidate_ is not touched.
    std::int32_t routeLevel() { return planner_->levelForRoute(units_, view_, kHere, {}); }

    AutoZoomFakeRoute route_;
    MapViewport view_ = viewAtLevel(5);
};

TEST_F(AutoZoomRouteTest, APolylineRouteFitsItsPointsUpToTheLookAhead) {
    // Added nearest first, the order in which collectPointsAhead sums the distances from the
    // vehicle.
    for (double metres : {500.0, 1000.0, 1500.0, 2000.0, 4000.0}) route_.addPoint(northOfHere(metres));
    route_.addPolyline();
    route_.addPointElement(northOfHere(9000));  // not looked at for a polyline route

    const std::int32_t upTo1500 = fittingLevel(view_, {northOfHere(1500), kHere});
    const std::int32_t upTo4000 = fittingLevel(view_, {northOfHere(4000), kHere});
    // The two fits must differ, or a look-ahead that took too many points would go unnoticed.
    ASSERT_NE(upTo1500, upTo4000);

    // 1200 m are reached at the point 1500 m ahead, which is the last taken.
    route_.lookAhead = 1200;
    // After 500 and 1000 m the sum is still below 1200, so the 1500 m point is added as well; that
    // ends the walk.
    EXPECT_EQ(routeLevel(), upTo1500);
    route_.lookAhead = 1400;
    EXPECT_EQ(routeLevel(), upTo1500);
    route_.lookAhead = 50000;
    // The points run out at 4000 m, long before the look-ahead does, and all of them are fitted.
    EXPECT_EQ(routeLevel(), upTo4000);
    // No look-ahead takes no point.
    route_.lookAhead = 0;
    // 0 < 0 is false, so the loop never starts. The empty list gives no candidate, and not the
    // level cached by the fit just before.
    EXPECT_EQ(routeLevel(), AutoZoomPlanner::noCandidate());
}

TEST_F(AutoZoomRouteTest, OtherRoutesFitTheShapesAndPointElementsAhead) {
    const os::Point shapeEnd = northOfHere(3000);
    const os::Point lone = degrees(37.64, 55.75);  // east of here
    route_.addShape({northOfHere(1000), shapeEnd});
    route_.addBareElement(degrees(37.9, 55.75));  // neither shape nor point: nothing
    route_.addPointElement(lone);
    // The shape's point at 1000 m is left out on purpose: it lies between the vehicle and the 3000
    // m end, so it cannot change the fit.
    EXPECT_EQ(routeLevel(), fittingLevel(view_, {shapeEnd, lone, kHere}));
    // Shows that the bare element would have led to another level, so the check above proves it
    // was skipped.
    ASSERT_NE(routeLevel(), fittingLevel(view_, {degrees(37.9, 55.75), shapeEnd, lone, kHere}));

    AutoZoomFakeRoute bare;
    bare.addBareElement(lone);
    sources_.routes = &bare;
    // The route exists and has an element, yet yields no points, which must count as no candidate.
    EXPECT_EQ(routeLevel(), AutoZoomPlanner::noCandidate());
}

TEST_F(AutoZoomRouteTest, NoRouteNoCandidate) {
    route_.addPointElement(northOfHere(2000));
    route_.routed = false;
    // The element is still there and the state is 0, so it is hasRoute() alone that stops the fit.
    EXPECT_EQ(routeLevel(), AutoZoomPlanner::noCandidate());
    sources_.routes = nullptr;
    EXPECT_EQ(routeLevel(), AutoZoomPlanner::noCandidate());
    // The seam's own answers are "no route data".
    app::testing::QuietRouteManager quiet;
    sources_.routes = &quiet;
    EXPECT_EQ(routeLevel(), AutoZoomPlanner::noCandidate());
}

TEST_F(AutoZoomRouteTest, WhileTheRouteIsCalculatedTheLastRouteLevelStands) {
    // Nothing fitted yet: no candidate while recalculating.
    route_.state = 4;
    // SetUp cleared the cached level to -1, which becomes noCandidate() and is not passed on as a
    // level.
    EXPECT_EQ(routeLevel(), AutoZoomPlanner::noCandidate());

    route_.state = 0;
    route_.addPointElement(northOfHere(2000));
    const std::int32_t fitted = routeLevel();
    // A real fit is needed here, as the rest of the test tells the cached level from no candidate.
    ASSERT_LT(fitted, AutoZoomPlanner::noCandidate());
    EXPECT_EQ(AutoZoomPlanner::cachedRouteLevel(), fitted);

    // The route goes while it is calculated again; its level is kept, for
    // every planner.
    route_.elements.clear();
    // This planner has never fitted a route, so the level it returns below can only come from the
    // shared value.
    AutoZoomPlanner other(sources_, settings::Settings::instance(), std::make_unique<AutoZoomFakeWarnings>());
    for (std::int32_t state : {4, 5}) {
        route_.state = state;
        EXPECT_EQ(routeLevel(), fitted) << state;
        EXPECT_EQ(other.levelForRoute(units_, view_, kHere, {}), fitted) << state;
    }

    // The level goes into the choice like any candidate.
    route_.state = 5;
    std::int32_t level = -1;
    // computeLevel does not tell a cached level from a new fit, so this call also sets
    // hadCandidate_, which the last check depends on.
    ASSERT_TRUE(compute(view_, level, true, false));
    EXPECT_EQ(level, std::clamp(fitted, 5, 15));
    // Not asked for the route: no candidate, and the level stays.
    EXPECT_FALSE(compute(view_, level, false, false));
}

// --- Road widths --------------------------------------------------------------------------

TEST_F(AutoZoomPlannerTest, RoadWidthsAreTheSkinsRoadPlusTwiceItsScale) {
    using render::testing::lineRecord;
    struct Case {
        std::uint32_t logPixel;
        // The widths expected below level 8 and from level 8 on, with the margin already added.
        std::int32_t nearWidth, farWidth;
    };
    for (const Case c : {Case{1, 5, 9}, Case{2, 7, 11}}) {
        render::testing::FontPackage package;
        render::testing::SkinDataBuilder builder;
        // Two records for road type 272 with widths 3 and 7. At a scale factor of 1 the margin is
        // 2, giving 5 and 9; at 2 it is 4, giving 7 and 11.
        builder.add(lineRecord(272, 272, 8, 0x272, 3)).add(lineRecord(272, 272, 30, 0x273, 7));
        builder.general(render::Skin::kLogPixel, c.logPixel);
        render::Skin skin(package, builder.data());

        // The view's level 12 does not matter, as every level is set in turn on a copy. The same
        // planner serves both cases because the old widths are dropped first.
        planner_->fillLevelWidths(skin, units_, viewAtLevel(12));
        const std::span<const std::int32_t> widths = planner_->levelWidths();
        // Stops before the loop if the count is wrong, since the index of a width is its level.
        ASSERT_EQ(widths.size(), MapViewport::maxScaleLevel() + 1) << c.logPixel;
        for (std::uint32_t at = 0; at < widths.size(); ++at)
            EXPECT_EQ(widths[at], at < 8 ? c.nearWidth : c.farWidth) << c.logPixel << ", level " << at;
    }
}

TEST_F(AutoZoomPlannerTest, TheFirstComputationTakesTheWidthsAndFitsWithThem) {
    using render::testing::lineRecord;
    render::testing::FontPackage package;
    render::testing::SkinDataBuilder builder;
    builder.add(lineRecord(272, 272, 30, 0x272, 60));
    render::Skin skin(package, builder.data());

    const MapViewport view = viewAtLevel(5);
    const os::Point ahead = northOfHere(2000);
    warnings_->publish({warningAt(3, ahead, 2000)});
    // Measured while the planner has no widths, so it is the level without margins. Once
    // computeLevel has been given the skin, this call would use them.
    const std::int32_t bare = planner_->levelForWarning(units_, view, kHere, {});
    // Keeps the range out of the result: if the bare level were below the minimum of 5, clamping
    // alone could make the final level larger.
    ASSERT_GE(bare, 5);

    std::int32_t level = -1;
    // Neither the route nor the speed is asked for, so the level comes from the warning alone.
    // This is also the first call with a skin, the one that fills the widths.
    ASSERT_TRUE(planner_->computeLevel(&skin, units_, view, kHere, {}, false, false, level));
    ASSERT_EQ(planner_->levelWidths().size(), MapViewport::maxScaleLevel() + 1);
    // The record's 60 plus twice a scale factor of 1.
    EXPECT_EQ(planner_->levelWidths()[0], 62);
    // Wide roads keep the points further from the edges: a coarser level.
    EXPECT_GT(level, bare);
}

// --- Defaults ------------------------------------------------------------------------------

TEST(AutoZoomDefaults, WithoutTheApplicationAndTheWarningsSubsystemThereIsNothingToGoBy) {
    // The rest holds only in a process without an application, so the test stops at once if there
    // is one.
    ASSERT_EQ(app::Application::instance(), nullptr);
    AutoZoomSources& sources = AutoZoomSources::application();
    // Each of the three readings has its own null check on the application, so each is tried
    // separately.
    EXPECT_FALSE(sources.gpsOn());
    EXPECT_EQ(sources.speed(), 0.0f);
    EXPECT_EQ(sources.routeManager(), nullptr);

    EXPECT_TRUE(UpcomingWarnings::make()->warnings().empty());
    // Static, so that the lambda can set it without capturing anything.
    static AutoZoomFakeWarnings* made = nullptr;
    UpcomingWarnings::install([]() -> std::unique_ptr<UpcomingWarnings> {
        auto source = std::make_unique<AutoZoomFakeWarnings>();
        // The plain pointer is noted before ownership passes to the caller, to recognise the
        // object later.
        made = source.get();
        return source;
    });
    std::unique_ptr<UpcomingWarnings> installed = UpcomingWarnings::make();
    EXPECT_EQ(installed.get(), made);
    // The factory is global, so it is taken out again or later tests would get fakes from it.
    UpcomingWarnings::install(nullptr);
    // The first fake is still owned by installed, so its address cannot have been given to a new
    // object and the comparison means what it says.
    EXPECT_NE(UpcomingWarnings::make().get(), made);
}

}  // namespace
}  // namespace screens
