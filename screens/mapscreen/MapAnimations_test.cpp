// The map view animations on a fake timer and a manual clock: the fling's
// 0.94 decay in 10 ms steps and its end, the smooth zoom's steps towards the
// target, a move that has nothing to do, the hand-over from a running fling,
// the zoom that keeps its focus point on the screen, and a move finished at
// once.
#include "screens/mapscreen/MapAnimations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/system/Clock.h"
#include "render/testing/ViewFixtures.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using render::MapViewport;
using render::testing::calibratedView;
using render::testing::kScreen;

class FakeTimers final : public AnimationTimers {
public:
    std::int32_t start(std::uint32_t periodMs, os::Functor* target) override {
        periods.push_back(periodMs);
        running.push_back({next, target});
        return next++;
    }
    void kill(std::int32_t& id) override {
        if (id == -1) return;
        killed.push_back(id);
        std::erase_if(running, [id](const Running& r) { return r.id == id; });
        id = -1;
    }
    // Fires every running timer once, in start order.
    void fire() {
        const std::vector<Running> now = running;
        for (const Running& r : now) r.target->invoke(r.id, 0);
    }
    bool isRunning(std::int32_t id) const {
        for (const Running& r : running)
            if (r.id == id) return true;
        return false;
    }

    struct Running {
        std::int32_t id;
        os::Functor* target;
    };
    std::vector<Running> running;
    std::vector<std::uint32_t> periods;
    std::vector<std::int32_t> killed;
    std::int32_t next = 7;
};

class FakeArea final : public AnimationArea {
public:
    os::Point size() const override { return kScreen; }
    const os::UnitPreferences& units() const override { return units_; }
    void setViewMoved() override { ++moved; }
    render::MapViewportListener* positionStore() override { return &store; }

    struct Store final : render::MapViewportListener {
        void scaleChanged(std::int32_t) override {}
        void centerChanged(std::int32_t x, std::int32_t y) override { last = {x, y}, ++calls; }
        os::Point last{0, 0};
        int calls = 0;
    } store;
    int moved = 0;

private:
    render::testing::FixedUnits units_;
};

struct Steps final : AnimationListener {
    void animationStepped(ViewAnimation& animation, bool finished) override {
        seen.push_back(&animation);
        results.push_back(finished);
    }
    std::vector<ViewAnimation*> seen;
    std::vector<bool> results;
};

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override { app::testing::freshSettings(); }
    void TearDown() override { app::testing::freshSettings(); }

    os::Point screenOf(const os::Point& map) const {
        os::Point out;
        view.mapToScreenInt(map.x, map.y, out);
        return out;
    }

    os::ManualTickSource clock{1000};
    os::ScopedTickSource ticks{clock};
    MapViewport view = calibratedView();
    FakeTimers timers;
    FakeArea area;
    Steps steps;
};

TEST_F(AnimationTest, AFlingSlowsByTheDecayEveryTenMillisecondsAndMovesTheMapWithIt) {
    const os::Point start{240, 200};
    os::Point under;
    view.screenToMap(start.x, start.y, under);
    FlingAnimation fling(view, &steps, area, 1.0f, -0.5f, start.x, start.y, &timers);
    fling.restart();
    ASSERT_EQ(timers.periods, (std::vector<std::uint32_t>{16}));
    ASSERT_TRUE(fling.running());

    // Two 10 ms steps: the speed keeps 0.94 of itself each, ten times the
    // speed is added to the distance, whole pixels move the map.
    clock.advance(20);
    timers.fire();
    float expected = 1.0f;
    for (int i = 0; i < 2; ++i) expected = expected * 0.94f;
    EXPECT_FLOAT_EQ(fling.momentum().speedX(), expected);
    EXPECT_FLOAT_EQ(fling.momentum().speedY(), expected * 0.5f);
    // 9.4 + 8.836 pixels right, half of it up.
    const os::Point moved = screenOf(under);
    EXPECT_NEAR(moved.x, start.x + 18, 1);
    EXPECT_NEAR(moved.y, start.y - 9, 1);
    EXPECT_EQ(area.moved, 1);
    EXPECT_GE(area.store.calls, 1) << "the new center is stored";
    ASSERT_EQ(steps.results, (std::vector<bool>{false}));

    // A late timer catches up by ten steps at most.
    clock.advance(500);
    timers.fire();
    for (int i = 0; i < 10; ++i) expected = expected * 0.94f;
    EXPECT_FLOAT_EQ(fling.momentum().speedX(), expected);

    // Runs on until both speeds are below 0.01; then the timer stops.
    int calls = 0;
    while (fling.running() && calls < 1000) {
        clock.advance(16);
        timers.fire();
        ++calls;
    }
    EXPECT_FALSE(fling.running());
    EXPECT_LT(fling.momentum().speedX(), 0.01f);
    EXPECT_TRUE(steps.results.back());
    EXPECT_EQ(std::count(steps.results.begin(), steps.results.end(), true), 1);
    EXPECT_EQ(timers.killed, (std::vector<std::int32_t>{7}));
}

TEST_F(AnimationTest, AFlingTooSlowToMoveEndsOnItsFirstStep) {
    const MapViewport before = view;
    FlingAnimation fling(view, &steps, area, 0.005f, -0.009f, 100, 100, &timers);
    fling.restart();
    clock.advance(16);
    timers.fire();
    EXPECT_EQ(steps.results, (std::vector<bool>{true}));
    EXPECT_FALSE(fling.running());
    EXPECT_FALSE(view.differs(before));
    EXPECT_FALSE(fling.stop()) << "nothing left to stop";
}

TEST_F(AnimationTest, StoppingAFlingEndsItsMotionOnce) {
    FlingAnimation fling(view, &steps, area, 2.0f, 0.0f, 100, 100, &timers);
    EXPECT_TRUE(fling.stop());
    EXPECT_FALSE(fling.stop());
    fling.restart();
    clock.advance(16);
    timers.fire();
    EXPECT_EQ(steps.results, (std::vector<bool>{true}));
}

// The smooth zoom eases the scale over several steps; without "SmoothZoom"
// the first step reaches the target.
TEST_F(AnimationTest, AMoveStepsTowardsItsTargetAndStopsThere) {
    for (const bool smooth : {true, false}) {
        settings::Settings::instance().SmoothZoom.set(smooth);
        MapViewport local = calibratedView();
        MapViewport target = local;
        target.setScale(kScreen, area.units(), nullptr, 5.0f);
        Steps seen;
        ViewMoveAnimation move(local, &seen, area, target, &timers);
        move.restart();
        ASSERT_TRUE(move.running());
        std::vector<float> scales;
        while (move.running() && scales.size() < 200) {
            clock.advance(16);
            timers.fire();
            scales.push_back(local.scale);
        }
        EXPECT_FALSE(local.differs(target)) << smooth;
        EXPECT_FALSE(move.running());
        EXPECT_TRUE(seen.results.back());
        if (smooth) {
            // The first step starts the clock of the scale, the next ones
            // ease it up.
            ASSERT_GT(scales.size(), 3u);
            EXPECT_EQ(scales[0], 3.0f);
            EXPECT_GT(scales[1], 3.0f);
            EXPECT_LT(scales[1], 3.5f);
            for (std::size_t i = 1; i < scales.size(); ++i) EXPECT_GE(scales[i], scales[i - 1]);
        } else {
            EXPECT_EQ(scales, (std::vector<float>{5.0f}));
        }
    }
}

TEST_F(AnimationTest, AMoveToTheViewItHasStartsNoTimer) {
    ViewMoveAnimation move(view, &steps, area, view, &timers);
    move.restart();
    EXPECT_FALSE(move.running());
    EXPECT_TRUE(timers.periods.empty());
}

// The control hands the running fling to the move that replaces it: the
// fling ends its step and reports, then the move runs; the fling's timer
// goes with it.
TEST_F(AnimationTest, AMoveTakingOverAFlingStepsTheFlingOnceThenRuns) {
    auto fling = std::make_unique<FlingAnimation>(view, &steps, area, 1.0f, 0.0f, 100, 100, &timers);
    fling->restart();
    const std::int32_t flingTimer = fling->timerId();
    MapViewport target = view;
    target.setScale(kScreen, area.units(), nullptr, 6.0f);
    ViewMoveAnimation move(view, &steps, area, target, &timers);
    clock.advance(10);
    move.takeOver(fling.get());
    ASSERT_EQ(steps.seen.size(), 1u);
    EXPECT_EQ(steps.seen[0], fling.get());
    EXPECT_FALSE(steps.results[0]);
    EXPECT_TRUE(move.running());
    fling.reset();
    EXPECT_FALSE(timers.isRunning(flingTimer));
    EXPECT_TRUE(timers.isRunning(move.timerId()));
}

TEST_F(AnimationTest, AZoomAroundAPointKeepsItOnTheScreenWhileInSight) {
    settings::Settings::instance().SmoothZoom.set(true);
    os::Point focus;
    view.screenToMap(100, 80, focus);
    MapViewport target = view;
    target.setScale(kScreen, area.units(), nullptr, 1.0f);
    ZoomAroundPointAnimation zoom(view, &steps, area, target, focus, &timers);
    zoom.restart();
    const os::Point before = screenOf(focus);
    for (int i = 0; i < 5; ++i) {
        clock.advance(16);
        timers.fire();
        const os::Point now = screenOf(focus);
        EXPECT_NEAR(now.x, before.x, 1) << i;
        EXPECT_NEAR(now.y, before.y, 1) << i;
    }
    EXPECT_LT(view.scale, 3.0f);
}

// Finishing a move lands the view on the target at once, around the focus
// for a zoom around a point; the timer stops and the listener hears nothing
// (its owner is the one finishing it).
TEST_F(AnimationTest, FinishingAMoveLandsOnTheTargetAtOnceAndQuietly) {
    settings::Settings::instance().SmoothZoom.set(true);
    for (const bool around : {false, true}) {
        SCOPED_TRACE(around ? "around a point" : "plain move");
        MapViewport local = calibratedView();
        os::Point focus;
        local.screenToMap(100, 80, focus);
        os::Point before;
        local.mapToScreenInt(focus.x, focus.y, before);
        MapViewport target = local;
        target.setScale(kScreen, area.units(), nullptr, 1.0f);
        Steps seen;
        std::unique_ptr<ViewMoveAnimation> move =
            around ? std::make_unique<ZoomAroundPointAnimation>(local, &seen, area, target, focus, &timers)
                   : std::make_unique<ViewMoveAnimation>(local, &seen, area, target, &timers);
        move->restart();
        clock.advance(16);
        timers.fire();
        ASSERT_GT(local.scale, 1.0f) << "still under way";
        const std::size_t heard = seen.results.size();
        move->finish();
        EXPECT_EQ(local.scale, 1.0f);
        EXPECT_FALSE(move->running());
        EXPECT_EQ(seen.results.size(), heard);
        os::Point after;
        local.mapToScreenInt(focus.x, focus.y, after);
        if (around) {
            EXPECT_NEAR(after.x, before.x, 1);
            EXPECT_NEAR(after.y, before.y, 1);
        } else {
            EXPECT_EQ(local.center, target.center);
        }
    }
}

// Out of sight, or in a view the orientation turns, the zoom goes around
// the view's anchor: the center stays the target's.
TEST_F(AnimationTest, AZoomAroundAPointOutOfSightOrInATurnedViewZoomsAroundTheAnchor) {
    struct Case {
        const char* name;
        std::int32_t orientation;
        bool farFocus;
    } const cases[] = {{"out of sight", 0, true}, {"turned view", 3, false}};
    for (const Case& c : cases) {
        settings::Settings::instance().MapOrientation.set(c.orientation);
        MapViewport local = calibratedView();
        os::Point focus;
        local.screenToMap(100, 80, focus);
        if (c.farFocus) focus.x += 50000000;
        MapViewport target = local;
        target.setScale(kScreen, area.units(), nullptr, 1.0f);
        ZoomAroundPointAnimation zoom(local, &steps, area, target, focus, &timers);
        zoom.restart();
        for (int i = 0; i < 2; ++i) {
            clock.advance(16);
            timers.fire();
        }
        EXPECT_EQ(local.center, target.center) << c.name;
        EXPECT_LT(local.scale, 3.0f) << c.name;
    }
}

}  // namespace
}  // namespace screens
