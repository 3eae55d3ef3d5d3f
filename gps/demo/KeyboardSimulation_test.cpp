/*
 * Checks the key limits without a thread, then the whole path from key press to reported fix with
 * one. Time is faked: KeyboardStepPacer advances a manual tick counter in place of each wait and
 * runs scripted key presses between passes, which makes the distances predictable. The fixes
 * travel through a real GpsSourceHub to a recording listener, whose lists are compared after the
 * thread has stopped and the application has delivered.
 */
#include "gps/demo/KeyboardSimulation.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "base/system/Clock.h"
#include "base/system/Geo.h"
#include "base/testing/FakeApplication.h"
#include "base/threads/Event.h"
#include "gps/demo/PlaybackPacer.h"
#include "gps/source/GpsSourceHub.h"

namespace gps {
namespace {

using app::GpsFix;

// Moves the tick counter by every wait instead of waiting, and before the
// pass after wait n runs the step for n; the last wait stops the thread.
class KeyboardStepPacer final : public PlaybackPacer {
public:
    KeyboardStepPacer(os::ManualTickSource& ticks, std::vector<std::function<void()>> steps)
        : ticks_(ticks), steps_(std::move(steps)) {}

    bool waitOrStop(os::Event&, std::uint32_t milliseconds) override {
        // Held while the step runs too. A step may press keys, which take only the simulation's
        // own lock, but must not call waits or waitForLastStep, as this mutex cannot be locked
        // twice by one thread.
        std::lock_guard<std::mutex> guard(mutex_);
        waits_.push_back(milliseconds);
        // Advanced before the step runs, so the pass that follows measures the full interval.
        ticks_.advance(milliseconds);
        // With five steps, waits one to five each lead to a pass and the sixth returns true, which
        // ends the loop.
        if (waits_.size() > steps_.size()) {
            done_ = true;
            finished_.notify_all();
            return true;
        }
        // An empty function marks a pass without key presses; calling it would throw.
        if (steps_[waits_.size() - 1]) steps_[waits_.size() - 1]();
        return false;
    }
    bool waitForLastStep() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers a last step that came before this call. The minute keeps a stuck
        // thread from hanging the test run.
        return finished_.wait_for(lock, std::chrono::minutes(1), [this] { return done_; });
    }
    std::vector<std::uint32_t> waits() {
        std::lock_guard<std::mutex> guard(mutex_);
        return waits_;
    }

private:
    os::ManualTickSource& ticks_;
    std::vector<std::function<void()>> steps_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<std::uint32_t> waits_;
    bool done_ = false;
};

// A simulation has no source of its own; this one lends the thread its
// reports.
class KeyboardReportingSource final : public FixSource {
public:
    os::String name() const override { return sourceKindName(kSourceKeyboard); }
};

class KeyboardFixListener final : public app::GpsSourceListener {
public:
    void onStatusText(const os::String& text) override { statuses.push_back(text); }
    void onFix(const GpsFix& fix) override { fixes.push_back(fix); }
    void onSatellites(const app::SatelliteInfo*, std::uint32_t) override {}
    std::vector<os::String> statuses;
    std::vector<GpsFix> fixes;
};

TEST(KeyboardSimulationTest, KeysChangeSpeedAndHeadingWithinTheirLimits) {
    KeyboardSimulation simulation;
    const struct {
        bool (KeyboardSimulation::*key)();
        float speed;
        float heading;
    } presses[] = {
        {&KeyboardSimulation::simSlower, 0, 0},      // never below 0
        {&KeyboardSimulation::simTurnLeft, 0, 355},  // across north
        {&KeyboardSimulation::simTurnRight, 0, 360}, {&KeyboardSimulation::simTurnRight, 0, 5},
        {&KeyboardSimulation::simFaster, 1, 5},      {&KeyboardSimulation::simFaster, 2, 5},
        {&KeyboardSimulation::simSlower, 1, 5},      {&KeyboardSimulation::simTurnLeft, 1, 0},
        {&KeyboardSimulation::simTurnLeft, 1, 355},
    };
    // The rows build on each other: one simulation takes all the presses in order, so a row's
    // expected values include the effect of those before it.
    for (std::size_t i = 0; i < std::size(presses); ++i) {
        // Without a running thread the map screen keeps its keys.
        EXPECT_FALSE((simulation.*presses[i].key)()) << i;
        EXPECT_EQ(simulation.speed(), presses[i].speed) << i;
        EXPECT_EQ(simulation.heading(), presses[i].heading) << i;
    }
    // The switch flips although the answer is false, as the keys change the state even with no
    // thread running.
    EXPECT_FALSE(simulation.simToggleFix());
    EXPECT_FALSE(simulation.fixOn());
    // Nothing in the program starts the process's simulation.
    EXPECT_FALSE(simFaster());
}

TEST(KeyboardSimulationTest, TheThreadMovesThePositionAndReportsItEveryThirdOfASecond) {
    os::ManualTickSource ticks(5000);
    os::ScopedTickSource scopedTicks(ticks);
    os::testing::FakeApplication application;
    GpsSourceHub hub(application);
    hub.attachSources();
    KeyboardFixListener listener;
    hub.addListener(&listener, os::String(), 0, false);
    KeyboardReportingSource reporter;
    hub.connect(&reporter);

    // Filled in further down: the pacer needs the steps when it is built, and the simulation needs
    // the pacer. The steps reach it through this reference once the thread runs.
    KeyboardSimulation* simulation = nullptr;
    std::vector<bool> answers;
    auto press = [&](bool (KeyboardSimulation::*key)(), int times) {
        return [&simulation, &answers, key, times] {
            for (int i = 0; i < times; ++i) answers.push_back((simulation->*key)());
        };
    };
    std::vector<std::function<void()>> steps = {
        nullptr,  // at the centre
        [&] {
            // Each press call only builds a function, so the second pair of parentheses runs it.
            // Ten presses give 10 m/s and eighteen turns of 5 degrees give 90.
            press(&KeyboardSimulation::simFaster, 10)(), press(&KeyboardSimulation::simTurnRight, 18)();
        },                                            // east
        press(&KeyboardSimulation::simToggleFix, 1),  // lost
        nullptr,                                      // still lost
        press(&KeyboardSimulation::simToggleFix, 1),  // back
    };
    KeyboardStepPacer pacer(ticks, std::move(steps));
    // Declared after the pacer it refers to, and so destroyed before it.
    KeyboardSimulation local(&pacer);
    simulation = &local;

    const os::Point center{os::geo::degreesToUnits(10.0), 0};
    ASSERT_TRUE(local.start(reporter, center));
    ASSERT_TRUE(pacer.waitForLastStep());
    // The thread fills answers without a lock, so the vector is read only after this stop.
    local.stop();
    hub.disconnect();
    application.deliver();

    EXPECT_EQ(pacer.waits(), (std::vector<std::uint32_t>(6, 333)));
    // 10 + 18 + 1 + 1 presses, each made while the thread was running.
    EXPECT_EQ(answers, std::vector<bool>(30, true));
    ASSERT_EQ(listener.fixes.size(), 5u);  // and the farewell of the hub
    const GpsFix& start = listener.fixes[0];
    EXPECT_FLOAT_EQ(start.longitude, 10.0f);
    EXPECT_EQ(start.latitude, 0.0f);
    EXPECT_EQ(start.speed, 0.0f);
    EXPECT_EQ(start.fixMode, GpsFix::kMode3D);
    EXPECT_EQ(start.flags, GpsFix::FIX_POSITION | GpsFix::FIX_HEADING | GpsFix::FIX_SPEED | GpsFix::FIX_MODE |
                               GpsFix::FIX_TIME | GpsFix::FIX_SIMULATED);

    // 10 m/s due east for 333 ms at the equator.
    const GpsFix& moved = listener.fixes[1];
    // About 0.00003 degrees. The tolerance leaves room for float, whose steps near 10 are roughly
    // 0.000001 wide.
    EXPECT_NEAR(moved.longitude - 10.0f, 10 * 0.333 * 360 / 40000000.0, 2e-6);
    EXPECT_NEAR(moved.latitude, 0.0f, 1e-9);
    EXPECT_FLOAT_EQ(moved.speed, 36.0f);
    EXPECT_EQ(moved.heading, 90.0f);

    // The third pass sends this lost fix and the fourth sends none, so the next entry comes from
    // the fifth pass, three movements after the second.
    EXPECT_EQ(listener.fixes[2].flags, GpsFix::FIX_MODE | GpsFix::FIX_SIMULATED);
    EXPECT_EQ(listener.fixes[2].fixMode, GpsFix::kModeInvalid);
    // Two passes later, the position went on while no fix was shown.
    EXPECT_NEAR(listener.fixes[3].longitude - moved.longitude, 3 * 10 * 0.333 * 360 / 40000000.0, 3e-6);
    EXPECT_TRUE(listener.fixes[4].isEmpty());
    EXPECT_FALSE(local.isRunning());
}

}  // namespace
}  // namespace gps
