/*
 * Runs the countdown on a manual clock and records its callbacks as words in a list, so the tests
 * can check which callback ran and how often. The clock must be installed before a countdown is
 * made, because the stopwatch starts in the constructor. The button sizes are checked separately
 * from a table.
 */
#include "device/shutdown/ShutdownCountdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system/Clock.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"

namespace device {
namespace {

class Countdown : public ::testing::Test {
protected:
    // The callbacks capture the fixture, so a countdown must not outlive it.
    ShutdownCountdown make() {
        return ShutdownCountdown([this] { calls.push_back("sleep"); },
                                 [this] { calls.push_back("power off"); });
    }
    static std::string shown(const ShutdownCountdown& countdown) {
        return os::toUtf8String(countdown.text());
    }

    // 0xFFFFF000 lies 4096 ms before the wrap, so the steps at 4999 and 5000 are read after the
    // counter has restarted from 0. The clock is declared before the object that installs it and
    // is therefore destroyed after it.
    os::ManualTickSource clock{0xFFFFF000u};  // the count runs across the counter's wrap
    os::ScopedTickSource installed{clock};
    std::vector<std::string> calls;
};

// The seconds shown count down, rounded up, and at 5000 ms power-off is
// chosen for the user, once.
TEST_F(Countdown, TheSecondsCountDownAndTheEndChoosesPowerOffOnce) {
    ShutdownCountdown countdown = make();
    struct Step {
        std::uint32_t at;  // ms since the start
        const char* text;
        bool goesOn;
    };
    const Step steps[] = {
        {0, "Shut down in 5 seconds", true},     {999, "Shut down in 5 seconds", true},
        {1000, "Shut down in 4 seconds", true},  {4000, "Shut down in 1 seconds", true},
        {4001, "Shut down in 1 seconds", true},  {4999, "Shut down in 1 seconds", true},
        {5000, "Shut down in 0 seconds", false},
    };
    for (const Step& step : steps) {
        clock.set(0xFFFFF000u + step.at);
        // The text is read before the tick, so the last step sees 0 seconds while nothing has been
        // chosen yet.
        EXPECT_EQ(shown(countdown), step.text) << step.at;
        EXPECT_EQ(countdown.tick(), step.goesOn) << step.at;
        EXPECT_EQ(calls.empty(), step.goesOn) << step.at;
    }
    EXPECT_EQ(countdown.choice(), ShutdownCountdown::kPowerOff);
    clock.advance(1000);
    EXPECT_FALSE(countdown.tick());
    // A late tap on sleep neither runs its callback nor changes the recorded choice.
    countdown.choose(ShutdownCountdown::kSleep);
    EXPECT_EQ(calls, std::vector<std::string>{"power off"});
    EXPECT_EQ(countdown.choice(), ShutdownCountdown::kPowerOff);
}

// A tap decides before the time is up; the end of the time then runs
// nothing more.
TEST_F(Countdown, TheUsersChoiceRunsItsCallbackAndEndsTheCount) {
    for (std::int32_t choice : {ShutdownCountdown::kSleep, ShutdownCountdown::kPowerOff}) {
        calls.clear();
        ShutdownCountdown countdown = make();
        clock.advance(1200);
        countdown.choose(choice);
        EXPECT_EQ(countdown.choice(), choice);
        // 6200 ms have now passed, well beyond the limit, yet the tick adds no second call.
        clock.advance(5000);
        EXPECT_FALSE(countdown.tick());
        EXPECT_EQ(calls,
                  std::vector<std::string>{choice == ShutdownCountdown::kSleep ? "sleep" : "power off"});
    }
    // Empty callbacks must be skipped: calling an empty std::function would throw.
    ShutdownCountdown silent(nullptr, nullptr);
    clock.advance(5000);
    EXPECT_FALSE(silent.tick());
}

TEST(ShutdownCountdownButtons, TheButtonsTakeAShareOfTheShorterWayAt18To7) {
    struct Case {
        std::int32_t width, height;
        ShutdownCountdown::ButtonSize size;
    };
    // For 240 x 320 the width gives 45.03, and 45.03 * 7 / 18 = 17.51 rounds up to 18.
    const Case cases[] = {
        {480, 272, {90, 35}},                                              // 480 < 699.4: from the width
        {800, 240, {116, 45}},                                             // 800 > 617.1: from the height
        {800, 480, {150, 58}}, {240, 320, {45, 18}}, {180, 70, {34, 13}},  // exactly 18:7 goes by the width
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShutdownCountdown::buttonSize(c.width, c.height), c.size) << c.width << "x" << c.height;
    }
}

}  // namespace
}  // namespace device
