// SDL events injected into the real window layer reach the window on top of
// the window stack the whole way: the window thread's loop and messages,
// the main window's events, the host's queues and the touch tracker on the
// application thread.  The test's thread plays both threads in turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/host/ApplicationHost.h"
#include "app/testing/HostFakes.h"
#include "app/testing/WindowHarness.h"
#include "app/window/Window.h"
#include "base/system/Clock.h"
#include "base/testing/PlatformScopedEnv.h"
#include "platform/testing/SdlInjection.h"

namespace app {
namespace {

using Calls = std::vector<std::string>;
using platform::testing::Button;
using platform::testing::Finger;

std::string callPoint(std::int32_t x, std::int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

// Writes each input call it gets into the shared list, under its name.
class InputLogWindow final : public Window {
public:
    InputLogWindow(std::string name, Calls& calls) : name_(std::move(name)), calls_(calls) {}

    void dimColor(std::uint32_t&, std::int32_t) override {}
    bool pointerDown(std::int32_t x, std::int32_t y) override {
        return note("pointerDown " + callPoint(x, y));
    }
    bool pointerMove(std::int32_t x, std::int32_t y, std::int32_t buttons) override {
        return note("pointerMove " + callPoint(x, y) + "," + std::to_string(buttons));
    }
    bool pointerUp(std::int32_t x, std::int32_t y) override { return note("pointerUp " + callPoint(x, y)); }
    bool pointerHold(std::int32_t x, std::int32_t y) override {
        return note("pointerHold " + callPoint(x, y));
    }
    void twoFingerDown(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        note("twoFingerDown " + callPoint(x1, y1) + "," + callPoint(x2, y2));
    }
    void twoFingerMove(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override {
        note("twoFingerMove " + callPoint(x1, y1) + "," + callPoint(x2, y2));
    }
    void twoFingerUp(std::int32_t x, std::int32_t y) override { note("twoFingerUp " + callPoint(x, y)); }
    bool fling(std::int32_t x, std::int32_t y, float vx, float vy) override {
        char velocity[64];
        std::snprintf(velocity, sizeof velocity, "%g,%g", static_cast<double>(vx), static_cast<double>(vy));
        return note("fling " + callPoint(x, y) + " " + velocity);
    }
    bool wheel(std::int32_t delta) override { return note("wheel " + std::to_string(delta)); }

private:
    bool note(const std::string& call) {
        calls_.push_back(name_ + " " + call);
        return true;
    }

    std::string name_;
    Calls& calls_;
};

// A 200 x 100 main window with a started host whose top window is "map".
// The program's clock stands still unless a test moves it: no long press
// fires, and flings are measured on the test's own times.
class InjectedInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.open());
        app.host().start();
        app.windowStack().push(&map);
        app.host().setTopWindow(&map);
        calls.clear();
    }
    void TearDown() override {
        app.host().setTopWindow(nullptr);
        app.windowStack().clear();
    }

    // What the window got once the window thread handled what waits in
    // SDL's queue and the application thread what that raised.
    Calls delivered() {
        EXPECT_TRUE(harness.pump());
        testing::pumpAll(app.host().pump());
        Calls taken;
        taken.swap(calls);
        return taken;
    }
    std::uint32_t windowId() const { return harness.windowId(); }

    // A finger as SDL delivers it by default: the finger, and for the
    // first finger of a touch also the mouse's copy of it at the same
    // pixel.
    void touch(Finger action, std::int64_t finger, float x, float y, bool copied) {
        ASSERT_TRUE(platform::testing::pushFinger(windowId(), action, finger, x, y));
        if (!copied) return;
        const auto px = static_cast<std::int32_t>(x * 200);
        const auto py = static_cast<std::int32_t>(y * 100);
        if (action == Finger::Motion) {
            ASSERT_TRUE(platform::testing::pushMotion(windowId(), px, py, true, false, true));
        } else
            ASSERT_TRUE(platform::testing::pushButton(windowId(), Button::Primary, action == Finger::Down, px,
                                                      py, true));
    }

    os::ManualTickSource clock{1000};
    os::ScopedTickSource ticking{clock};
    os::testing::ScopedEnv screen{"ORVALIS_SCREEN", "200x100"};
    testing::WindowHarness harness;
    Calls calls;
    InputLogWindow map{"map", calls};
    InputLogWindow dialog{"dialog", calls};
    testing::TestApplication app;
};

TEST_F(InjectedInput, WheelNotchesReachTheTopWindowOneCallEach) {
    struct Case {
        const char* name;
        std::int32_t steps;
        bool flipped;
        bool dialogOnTop;
        Calls expected;
    };
    const Case cases[] = {
        {"one up", 1, false, false, {"map wheel 1"}},
        {"one down", -1, false, false, {"map wheel -1"}},
        {"three up at once", 3, false, false, {"map wheel 1", "map wheel 1", "map wheel 1"}},
        {"two down under a flipped preference", -2, true, false, {"map wheel -1", "map wheel -1"}},
        {"up under a flipped preference", 1, true, false, {"map wheel 1"}},
        {"a dialog on top takes it", -1, false, true, {"dialog wheel -1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dialogOnTop) app.windowStack().push(&dialog);
        ASSERT_TRUE(platform::testing::pushWheel(windowId(), c.steps, c.flipped));
        EXPECT_EQ(delivered(), c.expected);
        if (c.dialogOnTop) app.windowStack().pop(200, 100);
    }
}

struct TouchStep {
    // The fingers and mouse events pushed before the windows are pumped.
    std::function<void()> push;
    Calls expected;
};

TEST_F(InjectedInput, TwoFingersPinchInWindowPixelsAndTheOneThatStaysPansOn) {
    // Finger 70 touches first, so SDL copies it as the mouse.
    const TouchStep steps[] = {
        {[&] { touch(Finger::Down, 70, 0.125f, 0.25f, true); }, {"map pointerDown 25,25"}},
        {[&] { touch(Finger::Down, 71, 0.875f, 0.75f, false); }, {"map twoFingerDown 25,25,175,75"}},
        {[&] { touch(Finger::Motion, 71, 0.625f, 0.5f, false); }, {"map twoFingerMove 25,25,125,50"}},
        {[&] { touch(Finger::Motion, 70, 0.375f, 0.5f, true); }, {"map twoFingerMove 75,50,125,50"}},
        {[&] { touch(Finger::Up, 70, 0.375f, 0.5f, true); }, {"map twoFingerUp 125,50"}},
        {[&] { touch(Finger::Motion, 71, 0.75f, 0.5f, false); }, {"map pointerMove 150,50,1"}},
        {[&] { touch(Finger::Up, 71, 0.75f, 0.5f, false); }, {"map pointerUp 150,50"}},
        // Both lifted before the application came to either lift.
        {[&] {
             touch(Finger::Down, 72, 0.25f, 0.25f, true);
             touch(Finger::Down, 73, 0.75f, 0.75f, false);
         },
         {"map pointerDown 50,25", "map twoFingerDown 50,25,150,75"}},
        {[&] {
             touch(Finger::Up, 73, 0.75f, 0.75f, false);
             touch(Finger::Up, 72, 0.25f, 0.25f, true);
         },
         {"map twoFingerUp -1,-1"}},
    };
    int index = 0;
    for (const TouchStep& step : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        step.push();
        EXPECT_EQ(delivered(), step.expected);
    }
}

// One finger is the pointer, thrown on as the mouse is; SDL's mouse copies
// of it are not a second pointer, while a real mouse still is one.
TEST_F(InjectedInput, OneFingerPansAndFlingsAsThePointerDoesAndIsToldOnce) {
    const TouchStep steps[] = {
        {[&] { touch(Finger::Down, 5, 0.5f, 0.5f, true); }, {"map pointerDown 100,50"}},
        {[&] {
             clock.set(1040);
             touch(Finger::Motion, 5, 0.625f, 0.5f, true);
         },
         {"map pointerMove 125,50,1"}},
        {[&] {
             clock.set(1050);
             touch(Finger::Up, 5, 0.75f, 0.5f, true);
         },
         {"map pointerUp 150,50", "map fling 150,50 1,0"}},
        {[&] { ASSERT_TRUE(platform::testing::pushButton(windowId(), Button::Primary, true, 10, 20)); },
         {"map pointerDown 10,20"}},
        {[&] { touch(Finger::Down, 6, 0.5f, 0.5f, false); }, {"map twoFingerDown 10,20,100,50"}},
        {[&] { touch(Finger::Up, 6, 0.5f, 0.5f, false); }, {"map twoFingerUp 10,20"}},
        {[&] { ASSERT_TRUE(platform::testing::pushButton(windowId(), Button::Primary, false, 10, 20)); },
         {"map pointerUp 10,20"}},
    };
    int index = 0;
    for (const TouchStep& step : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        step.push();
        EXPECT_EQ(delivered(), step.expected);
    }
}

}  // namespace
}  // namespace app
