// The two-axis fling on a fake clock: the decay per 10 ms step against a
// reference integrated here with the same single-precision arithmetic, the
// directions, the 10 ms granularity, the cap of ten steps after a pause and a
// restart while running.
#include "ui/lists/KineticScroller2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "base/system/Clock.h"

namespace ui {
namespace {

// The motion of a fling integrated step by step, as plainly as it can be written.
struct ReferenceFling {
    float sx, sy, friction;
    float fx = 0.0f, fy = 0.0f;

    ReferenceFling(float vx, float vy, float f) : sx(std::fabs(vx)), sy(std::fabs(vy)), friction(f) {}

    void integrate() {
        const bool fast = sx > 0.099999994f || sy > 0.099999994f;
        const float factor = fast ? friction : friction * friction;
        sx *= factor;
        sy *= factor;
        fx += sx * 10.0f;
        fy += sy * 10.0f;
    }
    // The whole pixels of both axes, the remainders kept.
    void take(std::int32_t& ix, std::int32_t& iy) {
        ix = static_cast<std::int32_t>(static_cast<double>(fx) + 0.5);
        iy = static_cast<std::int32_t>(static_cast<double>(fy) + 0.5);
        fx -= static_cast<float>(ix);
        fy -= static_cast<float>(iy);
    }
    bool stopped() const { return sx < 0.01f && sy < 0.01f; }
};

class KineticScroller2DTest : public ::testing::Test {
protected:
    KineticScroller2DTest() : clock_(1000), scopedClock_(clock_) {}

    ScrollDelta after(std::uint32_t ms) {
        clock_.advance(ms);
        return scroller_.step();
    }

    os::ManualTickSource clock_;
    os::ScopedTickSource scopedClock_;
    KineticScroller2D scroller_;
};

TEST_F(KineticScroller2DTest, AFlingDecaysStepByStepAndStopsBelowAHundredthOnBothAxes) {
    struct Case {
        float vx, vy;
    } cases[] = {
        {2.0f, 0.0f}, {-2.0f, 0.0f}, {0.0f, -1.5f}, {-1.2f, 0.7f}, {2.0f, 0.05f}, {0.3f, -3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fling (" << c.vx << ", " << c.vy << ")");
        scroller_.start(c.vx, c.vy, 0.99f);
        EXPECT_EQ(scroller_.isNegativeX(), c.vx < 0.0f);
        EXPECT_EQ(scroller_.isNegativeY(), c.vy < 0.0f);
        ReferenceFling reference(c.vx, c.vy, 0.99f);
        std::int64_t movedX = 0, movedY = 0, expectedX = 0, expectedY = 0;
        int steps = 0;
        bool sawFast = false, sawSlow = false;
        while (scroller_.isRunning()) {
            ASSERT_LT(steps, 2000) << "the fling never ends";
            const float beforeX = scroller_.speedX(), beforeY = scroller_.speedY();
            const bool fast =
                beforeX > KineticScroller2D::kSlowSpeed || beforeY > KineticScroller2D::kSlowSpeed;
            (fast ? sawFast : sawSlow) = true;

            const ScrollDelta d = after(10);
            ++steps;
            reference.integrate();
            std::int32_t ix = 0, iy = 0;
            reference.take(ix, iy);

            // 1 % less per step while either axis is fast, about 2 % once both are slow.
            EXPECT_FLOAT_EQ(scroller_.speedX(), beforeX * (fast ? 0.99f : 0.9801f)) << "step " << steps;
            EXPECT_FLOAT_EQ(scroller_.speedY(), beforeY * (fast ? 0.99f : 0.9801f)) << "step " << steps;
            ASSERT_EQ(d, (ScrollDelta{c.vx < 0.0f ? -ix : ix, c.vy < 0.0f ? -iy : iy})) << "step " << steps;
            EXPECT_EQ(scroller_.isRunning(), !reference.stopped()) << "step " << steps;
            // Each axis moves only in its own direction.
            EXPECT_TRUE(c.vx < 0.0f ? d.dx <= 0 : d.dx >= 0);
            EXPECT_TRUE(c.vy < 0.0f ? d.dy <= 0 : d.dy >= 0);
            movedX += d.dx;
            movedY += d.dy;
            expectedX += c.vx < 0.0f ? -ix : ix;
            expectedY += c.vy < 0.0f ? -iy : iy;
        }
        EXPECT_TRUE(sawFast);
        EXPECT_TRUE(sawSlow);
        EXPECT_LT(scroller_.speedX(), KineticScroller2D::kStopSpeed);
        EXPECT_LT(scroller_.speedY(), KineticScroller2D::kStopSpeed);
        EXPECT_EQ(movedX, expectedX);
        EXPECT_EQ(movedY, expectedY);
        EXPECT_EQ(after(10), (ScrollDelta{}));
    }
}

TEST_F(KineticScroller2DTest, TheFlingOfTwoPixelsPerMillisecondFollowsItsKnownCourse) {
    scroller_.start(2.0f, 0.0f, 0.99f);
    // 2 px/ms less 1 % for 10 ms: 19.8 px, shown as 20, -0.2 carried.
    EXPECT_EQ(after(10), (ScrollDelta{20, 0}));
    EXPECT_FLOAT_EQ(scroller_.speedX(), 1.98f);
    // 1.9602 px/ms: 19.602 - 0.2 = 19.402, shown as 19.
    EXPECT_EQ(after(10), (ScrollDelta{19, 0}));

    int steps = 2;
    std::int64_t moved = 39;
    int fastSteps = 2;
    while (scroller_.isRunning()) {
        ASSERT_LT(steps, 2000);
        if (scroller_.speedX() > KineticScroller2D::kSlowSpeed) ++fastSteps;
        moved += after(10).dx;
        ++steps;
    }
    // 2 * 0.99^n falls to a tenth after n = ln(20) / -ln(0.99), about 298 steps;
    // from there to a hundredth at 0.9801 per step takes about 114 more.
    EXPECT_NEAR(fastSteps, 299, 2);
    EXPECT_NEAR(steps - fastSteps, 114, 2);
    // The geometric sums: 10 * 2 * 0.99 * (1 - 0.05) / 0.01, and the slow tail from 0.1.
    EXPECT_NEAR(static_cast<double>(moved), 1881.0 + 0.1 * 0.9801 * 10.0 * 0.9 / 0.0199, 3.0);
}

TEST_F(KineticScroller2DTest, NothingMovesWithinTenMillisecondsOfTheLastStep) {
    scroller_.start(1.0f, -1.0f, 1.0f);
    EXPECT_EQ(after(9), (ScrollDelta{}));
    EXPECT_EQ(after(1), (ScrollDelta{10, -10}));
    EXPECT_EQ(after(0), (ScrollDelta{}));
    EXPECT_EQ(after(9), (ScrollDelta{}));
    EXPECT_EQ(after(1), (ScrollDelta{10, -10}));
    EXPECT_EQ(scroller_.lastStep(), 1020u);
    // Twenty milliseconds are two steps.
    EXPECT_EQ(after(20), (ScrollDelta{20, -20}));
}

TEST_F(KineticScroller2DTest, ALongPauseAppliesAtMostTenStepsAndGoesOnFromNow) {
    struct Case {
        const char* what;
        std::uint32_t pause;
        std::int32_t moved;
    } cases[] = {
        {"one second applies 100 ms", 1000, 100},
        {"95 ms is ten steps that end at now", 95, 100},
        {"exactly 100 ms", 100, 100},
        {"55 ms is six steps, the last past now", 55, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Friction 1 keeps the speed, so each step moves exactly 10 px.
        scroller_.stop();
        scroller_.start(1.0f, 1.0f, 1.0f);
        const std::uint32_t started = clock_.ticks();
        EXPECT_EQ(after(c.pause), (ScrollDelta{c.moved, c.moved}));
        const std::uint32_t expectedLast =
            c.moved == 100 ? started + c.pause : started + static_cast<std::uint32_t>(c.moved);
        EXPECT_EQ(scroller_.lastStep(), expectedLast);
        // The next 10 ms after the last step move one step.
        clock_.set(expectedLast + 10);
        EXPECT_EQ(scroller_.step(), (ScrollDelta{10, 10}));
    }

    // With friction the ten steps decay as ten ordinary steps would.
    scroller_.stop();
    scroller_.start(2.0f, -0.5f, 0.9f);
    ReferenceFling reference(2.0f, -0.5f, 0.9f);
    for (int i = 0; i < 10; ++i) reference.integrate();
    std::int32_t ix = 0, iy = 0;
    reference.take(ix, iy);
    EXPECT_EQ(after(1000), (ScrollDelta{ix, -iy}));
    EXPECT_FLOAT_EQ(scroller_.speedX(), reference.sx);
}

TEST_F(KineticScroller2DTest, ARestartWhileRunningTakesTheNewMotionAndKeepsTheStepTime) {
    scroller_.start(0.04f, 0.04f, 1.0f);
    EXPECT_EQ(scroller_.lastStep(), 1000u);
    // 0.4 px on each axis: nothing whole yet, the remainder kept.
    EXPECT_EQ(after(10), (ScrollDelta{}));
    EXPECT_EQ(scroller_.lastStep(), 1010u);

    clock_.advance(7);
    scroller_.start(-0.04f, -0.04f, 1.0f);
    EXPECT_TRUE(scroller_.isRunning());
    EXPECT_EQ(scroller_.lastStep(), 1010u);
    EXPECT_TRUE(scroller_.isNegativeX());
    EXPECT_TRUE(scroller_.isNegativeY());
    // Counted from the kept step time; the old remainder is gone, so 0.4 again rounds to nothing.
    EXPECT_EQ(after(3), (ScrollDelta{}));
    EXPECT_EQ(scroller_.lastStep(), 1020u);
    EXPECT_EQ(after(10), (ScrollDelta{-1, -1}));
}

TEST_F(KineticScroller2DTest, StopEndsTheMotionAndAFreshStartCountsFromNow) {
    scroller_.start(1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(scroller_.isRunning());
    scroller_.stop();
    EXPECT_FALSE(scroller_.isRunning());
    EXPECT_EQ(after(50), (ScrollDelta{}));
    scroller_.start(1.0f, 0.0f, 1.0f);
    EXPECT_EQ(scroller_.lastStep(), 1050u);
    EXPECT_EQ(after(10), (ScrollDelta{10, 0}));
}

TEST_F(KineticScroller2DTest, TheTickCountersWrapDoesNotStallTheMotion) {
    clock_.set(0xFFFFFFFAu);
    scroller_.start(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(after(5), (ScrollDelta{}));
    EXPECT_EQ(after(15), (ScrollDelta{20, 20}));
}

TEST_F(KineticScroller2DTest, AVelocityBeyondAnyDistanceMovesAsFarAsADeltaGoesAndNeverWraps) {
    constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::max();
    // Ten milliseconds at these speeds are more pixels than a delta holds.
    scroller_.start(1e9f, -3e12f, 0.99f);
    EXPECT_EQ(after(10), (ScrollDelta{kFar, -kFar}));
    EXPECT_EQ(after(10), (ScrollDelta{kFar, -kFar}));
    EXPECT_TRUE(scroller_.isRunning());
}

TEST_F(KineticScroller2DTest, ANonFiniteVelocityOrFrictionMovesNothingOnItsAxisAndEnds) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float vx, vy, friction;
        bool xMoves, yMoves;
    } cases[] = {
        {"no number across", kNaN, 1.0f, 0.99f, false, true},
        {"no number down", -1.0f, kNaN, 0.99f, true, false},
        {"an endless speed across", kInf, -1.0f, 0.99f, false, true},
        {"an endless speed down, backwards", 1.0f, -kInf, 0.99f, true, false},
        {"no number anywhere", kNaN, kNaN, 0.99f, false, false},
        {"no friction to speak of", 1.0f, 1.0f, kNaN, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scroller_.stop();
        scroller_.start(c.vx, c.vy, c.friction);
        bool movedX = false, movedY = false;
        int steps = 0;
        while (scroller_.isRunning()) {
            ASSERT_LT(steps, 2000) << "the fling never ends";
            const ScrollDelta d = after(10);
            ++steps;
            // A real axis still moves the ordinary way, at most 10 px a step here.
            EXPECT_LE(std::llabs(static_cast<std::int64_t>(d.dx)), 10);
            EXPECT_LE(std::llabs(static_cast<std::int64_t>(d.dy)), 10);
            movedX = movedX || d.dx != 0;
            movedY = movedY || d.dy != 0;
        }
        EXPECT_EQ(movedX, c.xMoves);
        EXPECT_EQ(movedY, c.yMoves);
    }
}

}  // namespace
}  // namespace ui
