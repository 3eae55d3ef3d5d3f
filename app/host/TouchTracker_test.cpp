#include "app/host/TouchTracker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/host/TimerService.h"
#include "app/window/Display.h"
#include "app/window/NativeWindow.h"
#include "app/window/Window.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/threads/EventPump.h"

namespace app {
namespace {

using Log = std::vector<std::string>;

// 164 / 5 is 32.8: the tolerance is 32 pixels, not 33.
constexpr std::int32_t kDotsPerInch = 164;

std::string point(std::int32_t x, std::int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

// Writes each pointer call it gets into the shared log, under its name.
class RecordingWindow final : public Window {
public:
    RecordingWindow(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

    // Every call throws after it is logged.
    bool throws = false;
    // Runs inside pointerUp, as a window that opens a dialog there would.
    std::function<void()> duringRelease;

    void dimColor(std::uint32_t&, std::int32_t) override {}
    bool pointerUp(std::int32_t x, std::int32_t y) override {
        note("pointerUp " + point(x, y));
        if (duringRelease) duringRelease();
        return true;
    }
    bool pointerDown(std::int32_t x, std::int32_t y) override { return note("pointerDown " + point(x, y)); }
    bool pointerHold(std::int32_t x, std::int32_t y) override { return note("pointerHold " + point(x, y)); }
    bool pointerSignal1(std::int32_t x, std::int32_t y) override {
        return note("pointerSignal1 " + point(x, y));
    }
    bool pointerSignal2(std::int32_t x, std::int32_t y) override {
        return note("pointerSignal2 " + point(x, y));
    }
    bool pointerMove(std::int32_t x, std::int32_t y, std::int32_t buttons) override {
        return note("pointerMove " + point(x, y) + "," + std::to_string(buttons));
    }
    void twoFingerDown(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        note("twoFingerDown " + point(x1, y1) + "," + point(x2, y2));
    }
    void twoFingerMove(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        note("twoFingerMove " + point(x1, y1) + "," + point(x2, y2));
    }
    void twoFingerUp(std::int32_t x, std::int32_t y) override { note("twoFingerUp " + point(x, y)); }
    bool fling(std::int32_t x, std::int32_t y, float vx, float vy) override {
        char velocity[64];
        std::snprintf(velocity, sizeof velocity, "%g,%g", static_cast<double>(vx), static_cast<double>(vy));
        return note("fling " + point(x, y) + " " + velocity);
    }

private:
    bool note(const std::string& call) {
        log_.push_back(name_ + " " + call);
        if (throws) throw os::Exception(u"the window failed");
        return true;
    }

    std::string name_;
    Log& log_;
};

class FakeNativeWindow final : public NativeWindow {
public:
    Size clientSize() override { return {800, 480}; }
    Bounds screenBounds() override { return {0, 0, 800, 480}; }
    void setBounds(const os::Rect&) override {}
    void hide() override {}
    void minimize() override {}
    void show() override {}
    WindowSurface* lockSurface() override { return nullptr; }
    void unlockSurface() override {}
    bool isForeground() override { return true; }
};

class FakeDisplay final : public Display {
public:
    Metrics metrics() override { return {800, 480, kDotsPerInch}; }
    std::int32_t pixelFormat() override { return kFormat32; }
    NativeWindow* mainWindow() override { return &window_; }

private:
    FakeNativeWindow window_;
};

// Timers that expire only when the test says so.
class FakeTimers final : public TimerService {
public:
    std::int32_t startTimer(std::uint32_t intervalMs, os::Functor* target) override {
        EXPECT_EQ(intervalMs, 1000u);
        timers_.push_back({nextId_, target, true});
        return nextId_++;
    }
    void killTimer(std::int32_t id) override {
        for (Timer& timer : timers_) {
            if (timer.id == id) {
                EXPECT_TRUE(timer.live) << "timer " << id << " killed twice";
                timer.live = false;
                return;
            }
        }
        ADD_FAILURE() << "unknown timer " << id;
    }

    // The running timer expires (the timers repeat until killed).
    void fire() {
        ASSERT_LE(liveCount(), 1) << "a long press left a timer running";
        for (Timer& timer : timers_) {
            if (timer.live) {
                timer.target->invoke(timer.id, 0);
                return;
            }
        }
    }
    int liveCount() const {
        int live = 0;
        for (const Timer& timer : timers_) live += timer.live ? 1 : 0;
        return live;
    }

private:
    struct Timer {
        std::int32_t id;
        os::Functor* target;
        bool live;
    };
    std::vector<Timer> timers_;
    std::int32_t nextId_ = 1;
};

// A display whose main window raises the events, the host's pump, the two
// windows "A" (active at the start) and "B", and a clock for the moves.
struct Rig {
    Rig() : tracker(std::make_unique<TouchTracker>(display, pump, timers, &clock)) { tracker->activate(&a); }

    void raise(os::EventBase& event) { display.mainWindow()->eventDispatcher().dispatch(event); }
    void pumpAll() {
        while (pump.pumpOnce(0)) {
        }
    }

    os::ManualTickSource clock{5000};
    FakeDisplay display;
    os::EventPump pump;
    FakeTimers timers;
    Log log;
    RecordingWindow a{"A", log};
    RecordingWindow b{"B", log};
    std::unique_ptr<TouchTracker> tracker;
};

// What happens between two pumps of the queue.
using Step = std::function<void(Rig&)>;

template <class Event>
Step raised(std::int32_t id, std::int32_t x, std::int32_t y) {
    return [=](Rig& rig) {
        Event event(id, x, y);
        rig.raise(event);
    };
}
Step down(std::int32_t id, std::int32_t x, std::int32_t y) { return raised<PointerDownEvent>(id, x, y); }
Step move(std::int32_t id, std::int32_t x, std::int32_t y) { return raised<PointerMoveEvent>(id, x, y); }
Step up(std::int32_t id, std::int32_t x, std::int32_t y) { return raised<PointerUpEvent>(id, x, y); }
Step secondaryDown(std::int32_t x, std::int32_t y) { return raised<SecondaryDownEvent>(1, x, y); }
Step secondaryMove(std::int32_t x, std::int32_t y) { return raised<SecondaryMoveEvent>(1, x, y); }
Step secondaryUp(std::int32_t x, std::int32_t y) { return raised<SecondaryUpEvent>(1, x, y); }
Step resized() {
    return [](Rig& rig) {
        WindowResizedEvent event(480, 800);
        rig.raise(event);
    };
}
// Raised one after the other before the queue is pumped.
Step together(std::vector<Step> steps) {
    return [steps](Rig& rig) {
        for (const Step& step : steps) step(rig);
    };
}
Step at(std::uint32_t ms) {
    return [ms](Rig& rig) { rig.clock.set(ms); };
}
Step fire() {
    return [](Rig& rig) { rig.timers.fire(); };
}
Step activate(char window) {
    return [window](Rig& rig) {
        rig.tracker->activate(window == 'A' ? &rig.a : window == 'B' ? &rig.b : nullptr);
    };
}
// As the host switches gestures off.
Step disable() {
    return [](Rig& rig) {
        rig.tracker->setEnabled(false);
        rig.tracker->finish();
    };
}
Step enable() {
    return [](Rig& rig) { rig.tracker->setEnabled(true); };
}
Step failingWindow() {
    return [](Rig& rig) { rig.a.throws = true; };
}
// A's pointerUp runs a dialog modally: B goes on top and comes off again.
Step dialogOnRelease() {
    return [](Rig& rig) {
        rig.a.duringRelease = [&rig] {
            rig.tracker->activate(&rig.b);
            rig.tracker->activate(&rig.a);
        };
    };
}

struct TouchCase {
    const char* name;
    std::vector<Step> steps;
    Log expected;
};
void PrintTo(const TouchCase& touchCase, std::ostream* out) { *out << touchCase.name; }

class TouchSequence : public ::testing::TestWithParam<TouchCase> {};

TEST_P(TouchSequence, ReachesTheWindowAsExpected) {
    Rig rig;
    for (const Step& step : GetParam().steps) {
        step(rig);
        rig.pumpAll();
    }
    EXPECT_EQ(rig.log, GetParam().expected);
}

const TouchCase kSinglePointer[] = {
    {"MovesThenRelease",
     {down(1, 10, 20), move(1, 30, 40), move(1, 35, 40), up(1, 36, 41)},
     {"A pointerDown 10,20", "A pointerMove 30,40,1", "A pointerMove 35,40,1", "A pointerUp 36,41"}},
    // The stored point stays the down point: the second move to (30, 40)
    // is not a repeat.
    {"MoveBackToTheDownPointIsDropped",
     {down(1, 10, 20), move(1, 30, 40), move(1, 10, 20), move(1, 30, 40), up(1, 30, 40)},
     {"A pointerDown 10,20", "A pointerMove 30,40,1", "A pointerMove 30,40,1", "A pointerUp 30,40"}},
    {"CoalescedMovesEndingAtTheDownPointReportNothing",
     {down(1, 10, 20), together({move(1, 30, 40), move(1, 10, 20)}), up(1, 10, 20)},
     {"A pointerDown 10,20", "A pointerUp 10,20"}},
    {"OtherPointerIdsAreIgnored",
     {down(1, 10, 10), move(2, 50, 50), up(2, 50, 50), up(1, 12, 12)},
     {"A pointerDown 10,10", "A pointerUp 12,12"}},
    {"MoveAndReleaseWithoutPressAreIgnored", {move(1, 5, 5), up(1, 5, 5)}, {}},
    {"SecondaryButtonPassesThroughBesideAPressedPointer",
     {down(1, 10, 10), secondaryDown(5, 6), secondaryMove(5, 6), secondaryUp(7, 7), up(1, 10, 10)},
     {"A pointerDown 10,10", "A pointerSignal2 5,6", "A pointerMove 5,6,4", "A pointerSignal1 7,7",
      "A pointerUp 10,10"}},
    // The window's failures stay with it, and the tracker's state was
    // updated before each call.
    {"FailingWindowStillGetsTheWholeSequence",
     {failingWindow(), down(1, 10, 10), move(1, 20, 20), fire(), up(1, 20, 20), secondaryDown(3, 3)},
     {"A pointerDown 10,10", "A pointerMove 20,20,1", "A pointerHold 10,10", "A pointerUp 20,20",
      "A pointerSignal2 3,3"}},
};
INSTANTIATE_TEST_SUITE_P(SinglePointer, TouchSequence, ::testing::ValuesIn(kSinglePointer),
                         [](const auto& info) { return std::string(info.param.name); });

const TouchCase kTwoPointers[] = {
    {"SecondPointerUpLeavesTheFirst",
     {down(1, 10, 10), down(2, 50, 60), move(2, 55, 65), move(2, 55, 65), move(1, 12, 10), up(2, 55, 65),
      move(1, 14, 10), up(1, 14, 10)},
     {"A pointerDown 10,10", "A twoFingerDown 10,10,50,60", "A twoFingerMove 10,10,55,65",
      "A twoFingerMove 12,10,55,65", "A twoFingerUp 12,10", "A pointerMove 14,10,1", "A pointerUp 14,10"}},
    {"FirstPointerUpLeavesTheSecondAsTheOneThatStays",
     {down(1, 10, 10), down(2, 50, 60), up(1, 10, 10), move(2, 50, 60), move(2, 70, 60), up(2, 70, 60)},
     {"A pointerDown 10,10", "A twoFingerDown 10,10,50,60", "A twoFingerUp 50,60", "A pointerMove 70,60,1",
      "A pointerUp 70,60"}},
    // The first finger panned before the second came: the pinch starts from
    // where it is.
    {"SecondPointerJoinsTheFirstWhereItHasMoved",
     {down(1, 10, 10), move(1, 30, 40), down(2, 50, 60), move(2, 55, 65), up(2, 55, 65), move(1, 32, 40),
      up(1, 32, 40)},
     {"A pointerDown 10,10", "A pointerMove 30,40,1", "A twoFingerDown 30,40,50,60",
      "A twoFingerMove 30,40,55,65", "A twoFingerUp 30,40", "A pointerMove 32,40,1", "A pointerUp 32,40"}},
    // Both fingers were off the screen by the time the first lift was
    // handled: the sequence ends there, and the next touch starts afresh.
    {"BothLiftedTogetherLeaveNoFinger",
     {down(2, 10, 10), down(3, 50, 60), together({up(3, 50, 60), move(2, 12, 10), up(2, 12, 10)}),
      down(2, 30, 30), up(2, 30, 30)},
     {"A pointerDown 10,10", "A twoFingerDown 10,10,50,60", "A twoFingerUp -1,-1", "A pointerDown 30,30",
      "A pointerUp 30,30"}},
    {"FirstLiftedWithTheSecondLeaveNoFinger",
     {down(2, 10, 10), down(3, 50, 60), together({up(2, 10, 10), up(3, 50, 60)}), move(3, 70, 70)},
     {"A pointerDown 10,10", "A twoFingerDown 10,10,50,60", "A twoFingerUp -1,-1"}},
    {"ThirdPointerIsIgnored",
     {down(1, 10, 10), down(2, 50, 60), down(3, 90, 90), move(3, 95, 95), up(3, 95, 95), up(2, 50, 60),
      up(1, 10, 10)},
     {"A pointerDown 10,10", "A twoFingerDown 10,10,50,60", "A twoFingerUp 10,10", "A pointerUp 10,10"}},
};
INSTANTIATE_TEST_SUITE_P(TwoPointers, TouchSequence, ::testing::ValuesIn(kTwoPointers),
                         [](const auto& info) { return std::string(info.param.name); });

const TouchCase kEndings[] = {
    // pointerUp gets the stored point, which single moves never change.
    {"SizeChangeEndsASinglePointerAndItsLongPress",
     {down(1, 10, 20), move(1, 30, 40), resized(), move(1, 35, 40), up(1, 35, 40), fire()},
     {"A pointerDown 10,20", "A pointerMove 30,40,1", "A pointerUp 10,20"}},
    {"SizeChangeEndsBothPointers",
     {down(1, 10, 10), down(2, 50, 60), resized(), up(2, 50, 60), up(1, 10, 10)},
     {"A pointerDown 10,10", "A twoFingerDown 10,10,50,60", "A twoFingerUp 50,60", "A pointerUp 10,10"}},
    {"DisablingEndsBothPointersAndStopsInputUntilEnabled",
     {down(1, 10, 10), down(2, 50, 60), disable(), down(1, 5, 5), up(1, 5, 5), secondaryDown(5, 5), resized(),
      enable(), down(1, 7, 7), up(1, 7, 7)},
     {"A pointerDown 10,10", "A twoFingerDown 10,10,50,60", "A twoFingerUp 50,60", "A pointerUp 10,10",
      "A pointerDown 7,7", "A pointerUp 7,7"}},
    {"ActivatingMidSequenceDropsItSilently",
     {down(1, 10, 10), activate('B'), fire(), move(1, 20, 20), up(1, 20, 20), down(1, 30, 30), up(1, 30, 30)},
     {"A pointerDown 10,10", "B pointerDown 30,30", "B pointerUp 30,30"}},
    {"WithoutAWindowNothingIsCalled",
     {activate(0), down(1, 10, 10), move(1, 20, 20), fire(), up(1, 20, 20), secondaryDown(1, 1), resized()},
     {}},
};
INSTANTIATE_TEST_SUITE_P(Endings, TouchSequence, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// The tolerance is 32 pixels; fire() is the second that passes with no
// further event.
const TouchCase kLongPress[] = {
    {"HeldStillIsALongPressThenTheRelease",
     {down(1, 100, 100), fire(), fire(), up(1, 100, 100)},
     {"A pointerDown 100,100", "A pointerHold 100,100", "A pointerUp 100,100"}},
    {"MovesWithinTheToleranceKeepThePressPoint",
     {down(1, 100, 100), move(1, 131, 69), fire()},
     {"A pointerDown 100,100", "A pointerMove 131,69,1", "A pointerHold 100,100"}},
    {"MoveOfTheToleranceInXStartsAgainThere",
     {down(1, 100, 100), move(1, 132, 100), fire()},
     {"A pointerDown 100,100", "A pointerMove 132,100,1", "A pointerHold 132,100"}},
    {"MoveOfTheToleranceInYStartsAgainThere",
     {down(1, 100, 100), move(1, 100, 68), fire()},
     {"A pointerDown 100,100", "A pointerMove 100,68,1", "A pointerHold 100,68"}},
    {"SecondDownCancelsIt",
     {down(1, 100, 100), down(2, 200, 200), fire()},
     {"A pointerDown 100,100", "A twoFingerDown 100,100,200,200"}},
    {"ReleaseCancelsIt",
     {down(1, 100, 100), up(1, 100, 100), fire()},
     {"A pointerDown 100,100", "A pointerUp 100,100"}},
    {"MovingAfterItDoesNotStartAnother",
     {down(1, 100, 100), fire(), move(1, 200, 200), fire(), up(1, 200, 200)},
     {"A pointerDown 100,100", "A pointerHold 100,100", "A pointerMove 200,200,1", "A pointerUp 200,200"}},
    {"StillWorksWithGesturesDisabled",
     {disable(), down(1, 40, 40), fire(), up(1, 40, 40)},
     {"A pointerHold 40,40"}},
};
INSTANTIATE_TEST_SUITE_P(LongPress, TouchSequence, ::testing::ValuesIn(kLongPress),
                         [](const auto& info) { return std::string(info.param.name); });

// Velocities in pixels per millisecond over the last 100 ms before the
// release; the fling follows pointerUp.
const TouchCase kFlings[] = {
    {"FastReleaseFlings",
     {at(0), down(1, 100, 100), at(40), move(1, 130, 80), at(50), up(1, 140, 80)},
     {"A pointerDown 100,100", "A pointerMove 130,80,1", "A pointerUp 140,80", "A fling 140,80 0.8,-0.4"}},
    {"OnlyTheLast100MsCount",
     {at(0), down(1, 0, 0), at(50), move(1, 200, 0), at(150), move(1, 210, 0), at(160), up(1, 212, 0)},
     {"A pointerDown 0,0", "A pointerMove 200,0,1", "A pointerMove 210,0,1", "A pointerUp 212,0",
      "A fling 212,0 0.2,0"}},
    {"ExactlyTheLeastSpeedFlings",
     {at(0), down(1, 0, 0), at(100), up(1, 0, -10)},
     {"A pointerDown 0,0", "A pointerUp 0,-10", "A fling 0,-10 0,-0.1"}},
    {"SlowerDoesNot", {at(0), down(1, 0, 0), at(100), up(1, 0, 9)}, {"A pointerDown 0,0", "A pointerUp 0,9"}},
    {"ReleaseAfterStoppingDoesNot",
     {at(0), down(1, 0, 0), at(50), move(1, 100, 0), at(300), up(1, 100, 0)},
     {"A pointerDown 0,0", "A pointerMove 100,0,1", "A pointerUp 100,0"}},
    {"TickCounterWrapsBetweenPressAndRelease",
     {at(0xFFFFFFF0u), down(1, 0, 0), at(0x10), up(1, 32, 0)},
     {"A pointerDown 0,0", "A pointerUp 32,0", "A fling 32,0 1,0"}},
    {"SequenceThatHadTwoPointersDoesNot",
     {at(0), down(1, 0, 0), at(10), down(2, 50, 50), at(20), up(2, 50, 50), at(30), move(1, 40, 0), at(40),
      up(1, 60, 0)},
     {"A pointerDown 0,0", "A twoFingerDown 0,0,50,50", "A twoFingerUp 0,0", "A pointerMove 40,0,1",
      "A pointerUp 60,0"}},
    {"DialogRunFromTheReleaseSwallowsIt",
     {dialogOnRelease(), at(0), down(1, 0, 0), at(50), up(1, 100, 0)},
     {"A pointerDown 0,0", "A pointerUp 100,0"}},
};
INSTANTIATE_TEST_SUITE_P(Flings, TouchSequence, ::testing::ValuesIn(kFlings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TouchTracker, WithoutATickSourceTheProgramClockTimesTheMoves) {
    os::ManualTickSource programClock(0);
    os::ScopedTickSource installed(programClock);
    FakeDisplay display;
    os::EventPump pump;
    FakeTimers timers;
    Log log;
    RecordingWindow window("A", log);
    TouchTracker tracker(display, pump, timers);
    tracker.activate(&window);

    PointerDownEvent press(1, 0, 0);
    display.mainWindow()->eventDispatcher().dispatch(press);
    while (pump.pumpOnce(0)) {
    }
    programClock.set(20);
    PointerUpEvent release(1, 10, 0);
    display.mainWindow()->eventDispatcher().dispatch(release);
    while (pump.pumpOnce(0)) {
    }
    EXPECT_EQ(log, (Log{"A pointerDown 0,0", "A pointerUp 10,0", "A fling 10,0 0.5,0"}));
}

TEST(TouchTracker, GoingAwayKillsThePendingLongPressAndStopsListening) {
    Rig rig;
    down(1, 10, 10)(rig);
    rig.pumpAll();
    ASSERT_EQ(rig.timers.liveCount(), 1);

    rig.tracker.reset();
    EXPECT_EQ(rig.timers.liveCount(), 0);
    os::EventDispatcher& source = rig.display.mainWindow()->eventDispatcher();
    EXPECT_EQ(source.observerCount(PointerDownEvent::staticClassId()), 0);
    EXPECT_EQ(source.observerCount(SecondaryUpEvent::staticClassId()), 0);
    EXPECT_EQ(source.observerCount(WindowResizedEvent::staticClassId()), 0);
    up(1, 10, 10)(rig);
    EXPECT_FALSE(rig.pump.pumpOnce(0));
}

}  // namespace
}  // namespace app
