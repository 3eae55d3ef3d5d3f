// The kinetic integrator on a fake clock: fling decay step by step, the
// slow-speed friction, the stop threshold, catching up after a pause, limits
// and the animation count it holds on the window that was on top at its start.
#include "ui/lists/KineticScroller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "base/system/Clock.h"
#include "ui/core/Toolkit.h"

namespace ui {
namespace {

// Puts one recording window on top of the stack, because start raises the animation count on
// whichever window is on top at that moment. Member order matters: log_ precedes the window that
// takes it, and clock_ precedes the scope that installs it.
class KineticScrollerTest : public ::testing::Test {
protected:
    KineticScrollerTest() : clock_(1000), scopedClock_(clock_) { application_.windowStack().push(&window_); }
    // The stack is emptied while window_ still exists; members go in reverse order, so window_ is
    // destroyed before application_.
    ~KineticScrollerTest() override { application_.windowStack().clear(); }

    // One 10 ms step.
    std::int32_t tick(KineticScroller& scroller, std::uint32_t ms = 10) {
        clock_.advance(ms);
        return scroller.step();
    }

    app::testing::TestApplication application_;
    std::vector<std::string> log_;
    app::testing::RecordingWindow window_{"w", log_};
    os::ManualTickSource clock_;
    os::ScopedTickSource scopedClock_;
};

TEST_F(KineticScrollerTest, AFlingLosesOnePercentPerStepThenTwoBelowATenthAndStopsBelowAHundredth) {
    KineticScroller scroller;
    scroller.start(2.0f, 0, 0.99f);
    EXPECT_TRUE(scroller.isRunning());
    EXPECT_EQ(window_.animations, 1);

    // 2 px/ms for 10 ms at 1 % less: 19.8 px, shown as 20.
    EXPECT_EQ(tick(scroller), 20);
    EXPECT_FLOAT_EQ(scroller.velocity(), 1.98f);

    // The first step is already counted: 20 whole pixels reported for a path of 2 * 0.99 * 10 =
    // 19.8.
    double moved = 20.0, travelled = 19.8;
    float previous = scroller.velocity();
    bool sawSlowStep = false;
    int steps = 1;
    while (scroller.isRunning()) {
        // About 300 fast and 115 slow steps are enough, so the bound only turns an endless loop
        // into a failure.
        ASSERT_LT(steps, 2000) << "the fling never ends";
        moved += tick(scroller);
        ++steps;
        const float now = scroller.velocity();
        travelled += now * 10.0;
        // The speed before the step chooses the friction, so the step that first drops below a
        // tenth still loses only one percent.
        if (previous > KineticScroller::kSlowSpeed) {
            EXPECT_FLOAT_EQ(now, previous * 0.99f) << "step " << steps;
        } else {
            EXPECT_FLOAT_EQ(now, previous * 0.99f * 0.99f) << "step " << steps;
            sawSlowStep = true;
        }
        if (scroller.isRunning()) {
            EXPECT_GE(now, KineticScroller::kStopSpeed);
        }
        previous = now;
    }
    EXPECT_TRUE(sawSlowStep);
    EXPECT_LT(scroller.velocity(), KineticScroller::kStopSpeed);
    // The sub-pixel remainder is carried, so the whole pixels add up to the path.
    EXPECT_NEAR(moved, travelled, 1.0);
    EXPECT_EQ(window_.animations, 0);
    EXPECT_EQ(tick(scroller), 0);
}

TEST_F(KineticScrollerTest, StepsAreWholeTenMillisecondsAndAPauseIsCaughtUpStepByStep) {
    KineticScroller scroller;
    scroller.start(-1.0f, 0, 0.5f);
    EXPECT_TRUE(scroller.isNegative());
    EXPECT_FLOAT_EQ(scroller.velocity(), 1.0f);
    EXPECT_EQ(tick(scroller, 9), 0) << "less than one step has passed";
    // 9 + 26 = 35 ms: steps at 10, 20, 30 and 40 (the last one runs ahead of the clock).
    EXPECT_EQ(tick(scroller, 26), -9);  // 5 + 2.5 + 1.25 + 0.625 = 9.375
    // The four steps began at 1, 0.5, 0.25 and 0.125, all above kSlowSpeed, so friction applied
    // once in each: 0.5^4 = 0.0625.
    EXPECT_FLOAT_EQ(scroller.velocity(), 0.0625f);
    // The clock reads 1039 and the last step 1040; the signed difference is -1, which counts as no
    // step due.
    EXPECT_EQ(tick(scroller, 4), 0) << "the step at 40 ms was already taken";
}

TEST_F(KineticScrollerTest, ALimitEndsTheMotionExactlyThere) {
    KineticScroller scroller;
    // Friction 1 keeps the speed, so each step moves 0.3 * 10 = 3 px and ten steps use up the
    // limit of 30.
    scroller.start(0.3f, 30, 1.0f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(tick(scroller), 3);
        EXPECT_TRUE(scroller.isRunning());
    }
    // The distance now equals the 3 px left, which takes the branch that zeroes the speed and ends
    // the motion.
    EXPECT_EQ(tick(scroller), 3);
    EXPECT_FALSE(scroller.isRunning());
    EXPECT_EQ(window_.animations, 0);

    // A long pause is cut at the limit too, and without walking every step.
    scroller.start(2.0f, 25, 1.0f);
    // Two steps reach 40 px, past the limit, so the loop breaks there and the distance is cut to
    // 25.
    EXPECT_EQ(tick(scroller, 100000000), 25);
    EXPECT_FALSE(scroller.isRunning());
}

TEST_F(KineticScrollerTest, StartAndStopCountOnceOnTheTopWindowAndSurviveTheTickWrap) {
    // Four ticks before the wrap: ten later the counter reads 6, yet the unsigned difference is
    // still 10.
    clock_.set(0xFFFFFFFCu);
    KineticScroller scroller;
    scroller.start(1.0f, 0, 1.0f);
    scroller.start(1.0f, 0, 1.0f);
    EXPECT_EQ(window_.animations, 1) << "a running scroller counts once";
    EXPECT_EQ(tick(scroller), 10) << "across the wrap of the tick counter";
    scroller.stop();
    scroller.stop();
    EXPECT_EQ(window_.animations, 0);
    EXPECT_EQ(scroller.step(), 0);
    {
        KineticScroller dying;
        dying.start(1.0f, 0, 1.0f);
        EXPECT_EQ(window_.animations, 1);
    }
    EXPECT_EQ(window_.animations, 0) << "a scroller gone while running gives its count back";
}

TEST_F(KineticScrollerTest, TheCountGoesBackToTheWindowThatStartedTheMotionWhileItIsOnTheStack) {
    KineticScroller below;
    below.start(1.0f, 0, 1.0f);
    app::testing::RecordingWindow dialog{"d", log_};
    application_.windowStack().push(&dialog);
    below.stop();
    EXPECT_EQ(window_.animations, 0) << "lowered on its own window, not on the one now on top";
    EXPECT_EQ(dialog.animations, 0);

    KineticScroller holder;
    holder.start(1.0f, 0, 1.0f);
    EXPECT_EQ(dialog.animations, 1);
    application_.windowStack().pop(640, 480);
    ASSERT_EQ(application_.topWindow(), &window_);
    KineticScroller other;
    other.start(1.0f, 0, 1.0f);
    // The holder lowers the count on the dialog it remembered, so the count other raised on
    // window_ stays at 1.
    holder.stop();
    EXPECT_EQ(window_.animations, 1) << "the window below keeps the count of its own motion";
    EXPECT_EQ(dialog.animations, 1) << "a window off the stack is not touched";
    other.stop();
    EXPECT_EQ(window_.animations, 0);
}

}  // namespace
}  // namespace ui
