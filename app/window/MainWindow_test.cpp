/*
 * Drives the window through a harness that logs each event as a line of text, and checks that log,
 * the back buffer and the pixels handed to a recording presenter. Most tests play both threads on
 * one: they push SDL events or dispatch a window message, pump the queue, then take the log, which
 * empties it for the next step. A frame drawn that way cannot be painted while its own thread
 * waits, so its hand-over times out and the picture appears at the next pump. The frame test near
 * the end uses a real application thread instead and reads the SDL window back. Screen size,
 * density and pixel format come from environment variables, which are set before the harness is
 * built.
 */
#include "app/window/MainWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/WindowHarness.h"
#include "app/window/MainDisplay.h"
#include "app/window/ScreenOutput.h"
#include "app/window/WindowMessages.h"
#include "base/testing/PlatformScopedEnv.h"
#include "graphics/display/SdlDibPresenter.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/RecordingPresenter.h"
#include "platform/testing/SdlInjection.h"

namespace app {
namespace {

using Lines = std::vector<std::string>;
using graphics::color::make;
using os::testing::ScopedEnv;
using platform::testing::Button;

// A small screen keeps the frames small.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With a presenter given, frames go to it and not into the SDL window, so the tests can
        // look at single pixels.
        harness = std::make_unique<testing::WindowHarness>(&presenter);
        ASSERT_TRUE(harness->open());
        // Opening logs creation and activation lines of its own; they are dropped so that each
        // test compares only what it caused.
        harness->events.clear();
    }
    void TearDown() override { harness.reset(); }

    // For work that waits in the queue: SDL events and posted messages. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    Lines pumped() {
        EXPECT_TRUE(harness->pump());
        return harness->events.take();
    }
    // Calls the handlers at once, past the queue. Anything a handler posts for later is not in the
    // result.
    Lines dispatched(std::uint32_t message, std::uintptr_t wParam = 0) {
        harness->description.dispatch(message, wParam);
        return harness->events.take();
    }
    WindowSurface::Size surfaceSize() {
        WindowSurface* surface = harness->mainWindow.lockSurface();
        // A null surface means there is nothing to unlock, so this path returns without
        // unlockSurface. The size -1 x -1 matches no expected size and makes the calling check
        // fail.
        if (surface == nullptr) return {-1, -1};
        const WindowSurface::Size size = surface->size();
        // The frame was not marked pending, so this unlock neither posts nor waits.
        harness->mainWindow.unlockSurface();
        return size;
    }

    // The order of these three members matters. The screen size must be set before the harness is
    // made in SetUp, and the harness keeps a pointer to the presenter, so it is declared last and
    // would be destroyed first.
    ScopedEnv screen_{"ORVALIS_SCREEN", "64x40"};
    graphics::testing::RecordingPresenter presenter;
    std::unique_ptr<testing::WindowHarness> harness;
};

// Creation sizes the window to the screen while it stays hidden; showing it
// makes the back buffer and activates it.
TEST(MainWindowCreation, CreationCoversTheScreenAndShowingMakesTheBackBuffer) {
    ScopedEnv screen("ORVALIS_SCREEN", "64x40");
    testing::WindowHarness harness;
    ASSERT_TRUE(harness.open(false));
    EXPECT_EQ(harness.events.take(), Lines{});
    // A hidden window has no back buffer, so whoever draws must be ready for null here.
    EXPECT_EQ(harness.mainWindow.lockSurface(), nullptr);
    harness.mainWindow.show();
    ASSERT_TRUE(harness.pump());
    const Lines lines = harness.events.take();
    // Guards the begin() + 3 below. More lines may follow the first three; only the order of these
    // is fixed, with the back buffer there before the activation is told.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3),
              (Lines{"SurfaceCreated", "WindowActivated 64 40", "WindowResized 64 40"}));
    const NativeWindow::Size client = harness.mainWindow.clientSize();
    EXPECT_EQ(client.width, 64);
    EXPECT_EQ(client.height, 40);
    WindowSurface* surface = harness.mainWindow.lockSurface();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->size().width, 64);
    EXPECT_EQ(surface->size().height, 40);
    harness.mainWindow.unlockSurface();
}

TEST(MainWindowCreation, ActivationWithoutClientAreaDoesNothing) {
    // The harness is never opened, so the message reaches the handler with no window behind it. It
    // must neither tell an activation with a made-up size nor create a back buffer.
    testing::WindowHarness harness;
    // No window yet: no client area.
    harness.description.dispatch(kMessageActivate, kActive);
    EXPECT_TRUE(harness.events.take().empty());
    EXPECT_FALSE(harness.mainWindow.hasSurface());
}

TEST_F(MainWindowTest, ActivationAndNonClientActivation) {
    struct Step {
        std::uint32_t message;
        std::uintptr_t wParam;
        Lines expected;
    };
    // One window lives through all the rows, so their order counts. Row 2 (non-client, 0) arms a
    // flag that swallows a single deactivation: row 3 is silent, while row 4, the same message, is
    // told. Row 8 shows that a non-client activation with 1 does not arm it, and row 10 that an
    // unknown activation state is ignored.
    const Step steps[] = {
        {kMessageActivate, kActive, {"WindowActivated 64 40"}},
        {kMessageActivate, kClickActive, {"WindowActivated 64 40"}},
        // Shown inactive first: the deactivation that follows is not told.
        {kMessageNcActivate, 0, {}},
        {kMessageActivate, kInactive, {}},
        {kMessageActivate, kInactive, {"WindowDeactivated"}},
        // An activation in between clears it.
        {kMessageNcActivate, 0, {}},
        {kMessageActivate, kActive, {"WindowActivated 64 40"}},
        {kMessageActivate, kInactive, {"WindowDeactivated"}},
        {kMessageNcActivate, 1, {}},
        {kMessageActivate, kInactive, {"WindowDeactivated"}},
        {kMessageActivate, 7, {}},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        EXPECT_EQ(dispatched(step.message, step.wParam), step.expected);
    }

    // The same two changes once more, now from SDL focus events through the queue. This ties the
    // messages above to what the platform sends and checks that isForeground follows the focus.
    ASSERT_TRUE(platform::testing::pushWindowEvent(harness->windowId(),
                                                   platform::testing::WindowChange::FocusGained));
    EXPECT_EQ(pumped(), Lines{"WindowActivated 64 40"});
    EXPECT_TRUE(harness->mainWindow.isForeground());
    ASSERT_TRUE(
        platform::testing::pushWindowEvent(harness->windowId(), platform::testing::WindowChange::FocusLost));
    EXPECT_EQ(pumped(), Lines{"WindowDeactivated"});
    EXPECT_FALSE(harness->mainWindow.isForeground());
}

TEST_F(MainWindowTest, HidingShowingAndSizingTheWindow) {
    harness->mainWindow.hide();
    EXPECT_EQ(pumped(), Lines{"SurfaceDestroyed"});
    EXPECT_EQ(harness->mainWindow.lockSurface(), nullptr);

    harness->mainWindow.show();
    EXPECT_EQ(pumped(), (Lines{"SurfaceCreated", "WindowActivated 64 40", "WindowResized 64 40"}));

    // Moved or told again at the same size: nothing.
    EXPECT_EQ(dispatched(kMessageWindowPosChanged), Lines{});

    harness->mainWindow.setBounds(os::Rect(0, 0, 48, 30));
    // Taken without pumping: on the window's own thread setBounds has moved the window, remade the
    // back buffer and told the new size before it returns.
    EXPECT_EQ(harness->events.take(), Lines{"WindowResized 48 30"});
    EXPECT_EQ(surfaceSize().width, 48);
    EXPECT_EQ(surfaceSize().height, 30);
    // The queue holds no second telling of the same resize.
    EXPECT_EQ(pumped(), Lines{});

    // The current size again: only the resize is told; the window stays.
    const NativeWindow::Bounds before = harness->mainWindow.screenBounds();
    // The rectangle holds edges, not a size: 68 - 20 = 48 and 50 - 20 = 30, which is the size the
    // window already has. The new position 20, 20 is therefore not applied, as the two checks
    // below show.
    harness->mainWindow.setBounds(os::Rect(20, 20, 68, 50));
    EXPECT_EQ(harness->events.take(), Lines{"WindowResized 48 30"});
    EXPECT_EQ(harness->mainWindow.screenBounds().x, before.x);
    EXPECT_EQ(harness->mainWindow.screenBounds().y, before.y);

    // From another thread the window thread does it.
    std::thread other([&] { harness->mainWindow.setBounds(os::Rect(0, 0, 64, 40)); });
    // After the join the request is certainly in the queue. The log is still empty because the
    // other thread only posted it; the pump on this thread carries it out.
    other.join();
    EXPECT_EQ(harness->events.take(), Lines{});
    EXPECT_EQ(pumped(), Lines{"WindowResized 64 40"});
    EXPECT_EQ(surfaceSize().width, 64);
}

TEST_F(MainWindowTest, PointerInput) {
    const std::uint32_t id = harness->windowId();
    struct Step {
        bool (*push)(std::uint32_t);
        Lines expected;
    };
    // A line reads event, pointer id, x, y, and the mouse is pointer 1. The two flags of
    // pushMotion are the primary and secondary buttons held: both held give two lines for one
    // motion, none held gives no line. Coordinates must keep their sign and may pass the 64 x 40
    // window, as in -5 -7 and 70 50. The middle button is not told.
    const Step steps[] = {
        {[](std::uint32_t w) { return platform::testing::pushButton(w, Button::Primary, true, 10, 20); },
         {"PointerDown 1 10 20"}},
        {[](std::uint32_t w) { return platform::testing::pushMotion(w, 15, 25, true, true); },
         {"PointerMove 1 15 25", "SecondaryMove 1 15 25"}},
        {[](std::uint32_t w) { return platform::testing::pushMotion(w, 16, 26, false, false); }, {}},
        // Captured: left of and above the window.
        {[](std::uint32_t w) { return platform::testing::pushMotion(w, -3, -4, true, false); },
         {"PointerMove 1 -3 -4"}},
        {[](std::uint32_t w) { return platform::testing::pushButton(w, Button::Primary, false, -5, -7); },
         {"PointerUp 1 -5 -7"}},
        {[](std::uint32_t w) { return platform::testing::pushButton(w, Button::Secondary, true, 1, 2); },
         {"SecondaryDown 1 1 2"}},
        {[](std::uint32_t w) { return platform::testing::pushMotion(w, 3, 4, false, true); },
         {"SecondaryMove 1 3 4"}},
        {[](std::uint32_t w) { return platform::testing::pushButton(w, Button::Secondary, false, 70, 50); },
         {"SecondaryUp 1 70 50"}},
        {[](std::uint32_t w) { return platform::testing::pushButton(w, Button::Middle, true, 1, 1); }, {}},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        ASSERT_TRUE(step.push(id));
        EXPECT_EQ(pumped(), step.expected);
    }
}

// Fingers become pointers 2 and up, in pixels of the 64 x 40 window; the
// mouse's copies of a touch are not told again.
TEST_F(MainWindowTest, WheelAndTouchInput) {
    using platform::testing::Finger;
    using platform::testing::pushFinger;
    const std::uint32_t id = harness->windowId();
    struct Step {
        bool (*push)(std::uint32_t);
        Lines expected;
    };
    // SDL gives finger positions as fractions of the window: 0.25 x 64 = 16 and 0.5 x 40 = 20.
    // Finger 900 takes the first slot and is pointer 2, finger 17 the second and is pointer 3.
    // Once 900 lifts, finger 18 gets pointer 2 while 17 keeps 3. The rows build on each other and
    // cannot be reordered.
    const Step steps[] = {
        {[](std::uint32_t w) { return platform::testing::pushWheel(w, 1); }, {"Wheel 1"}},
        {[](std::uint32_t w) { return platform::testing::pushWheel(w, -3); }, {"Wheel -3"}},
        {[](std::uint32_t w) { return platform::testing::pushWheel(w, 2, true); }, {"Wheel 2"}},
        {[](std::uint32_t w) { return pushFinger(w, Finger::Down, 900, 0.25f, 0.5f); },
         {"PointerDown 2 16 20"}},
        {[](std::uint32_t w) {
             // The last argument marks a mouse event that SDL made from a touch. Told as well, it
             // would add a PointerDown 1 at the very spot where pointer 2 has just gone down.
             return platform::testing::pushButton(w, Button::Primary, true, 16, 20, true);
         },
         {}},
        {[](std::uint32_t w) { return pushFinger(w, Finger::Down, 17, 0.75f, 0.25f); },
         {"PointerDown 3 48 10"}},
        {[](std::uint32_t w) { return pushFinger(w, Finger::Motion, 900, 0.5f, 0.5f); },
         {"PointerMove 2 32 20"}},
        {[](std::uint32_t w) { return platform::testing::pushMotion(w, 32, 20, true, false, true); }, {}},
        {[](std::uint32_t w) { return pushFinger(w, Finger::Motion, 17, 0.875f, 0.125f); },
         {"PointerMove 3 56 5"}},
        // A finger never seen touching.
        {[](std::uint32_t w) { return pushFinger(w, Finger::Motion, 5, 0.5f, 0.5f); }, {}},
        {[](std::uint32_t w) { return pushFinger(w, Finger::Up, 900, 0.5f, 0.5f); }, {"PointerUp 2 32 20"}},
        {[](std::uint32_t w) {
             // The release has to be dropped like the press, or the application would see pointer
             // 1 go up without ever having gone down.
             return platform::testing::pushButton(w, Button::Primary, false, 32, 20, true);
         },
         {}},
        // The lifted finger's id goes to the next touch.
        {[](std::uint32_t w) { return pushFinger(w, Finger::Down, 18, 0.0f, 0.0f); }, {"PointerDown 2 0 0"}},
        {[](std::uint32_t w) { return pushFinger(w, Finger::Up, 17, 0.875f, 0.125f); }, {"PointerUp 3 56 5"}},
        {[](std::uint32_t w) { return pushFinger(w, Finger::Up, 18, 0.0f, 0.0f); }, {"PointerUp 2 0 0"}},
        {[](std::uint32_t w) { return pushFinger(w, Finger::Up, 18, 0.0f, 0.0f); }, {}},
        // A touch SDL makes up from the mouse.
        {[](std::uint32_t w) { return pushFinger(w, Finger::Down, 1, 0.5f, 0.5f, true); }, {}},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        ASSERT_TRUE(step.push(id));
        EXPECT_EQ(pumped(), step.expected);
    }
}

TEST_F(MainWindowTest, CloseRequestsAreOnlyTold) {
    ASSERT_TRUE(
        platform::testing::pushWindowEvent(harness->windowId(), platform::testing::WindowChange::Close));
    EXPECT_EQ(pumped(), Lines{"CloseRequest"});
    // The window outlives the request; handling it does not destroy anything.
    EXPECT_TRUE(harness->description.hasWindow());
}

// Draws a frame of the painter size on the calling thread and marks it
// pending; the window thread is this thread, so the hand-over times out.
template <class Draw>
MainWindow::HandOver drawFrame(MainWindow& window, std::int32_t width, std::int32_t height, Draw draw) {
    WindowSurface* surface = window.lockSurface();
    // No lock is held on this path. NoWindow stands here for a missing back buffer too.
    if (surface == nullptr) return MainWindow::HandOver::NoWindow;
    graphics::Painter& painter = surface->painter();
    // Gives the frame a size other than the window's, which is how the tests reach the halving and
    // stretching paths.
    if (painter.width() != width || painter.height() != height) painter.resize(os::Point{width, height}, -1);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) painter.setPixel(x, y, draw(x, y));
    // Must be set while the lock is still held: the unlock looks at it to decide whether to post
    // the update message and wait.
    surface->pending = 1;
    return window.unlockAndHandOver();
}

TEST_F(MainWindowTest, PaintChoosesHalvingCopyOrStretch) {
    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        graphics::Color (*draw)(std::int32_t x, std::int32_t y);
        struct Probe {
            std::int32_t x;
            std::int32_t y;
            graphics::Color color;
        } probes[2];
    };
    // The window is 64 x 40 throughout; only the frame's size changes. 129 / 2 = 64 and 81 / 2 =
    // 40 in integers, so the odd frame is halved as well, and its rows of 0 and 200 average to
    // 100. In the stretched frame the colours meet at 48 of 96, which is 32 of 64, so probes at
    // the two corners are far from the blended edge.
    const Case cases[] = {
        {"same size: copied",
         64,
         40,
         [](std::int32_t x, std::int32_t y) { return make(x * 3, y * 5, 7); },
         {{10, 7, make(30, 35, 7)}, {63, 39, make(189, 195, 7)}}},
        // Each shown pixel is the average of a 2 x 2 block.
        {"twice the size: halved",
         128,
         80,
         [](std::int32_t x, std::int32_t y) {
             // A 2 x 2 block holds blue 30 and 50 in its even row, 50 and 70 in its odd one: 200 /
             // 4 = 50. Red is (10 + 10 + 30 + 30) / 4 = 20 and green likewise 30, the same for
             // every block.
             return (y % 2 == 0) ? make(10, 20, 30 + (x % 2) * 20) : make(30, 40, 50 + (x % 2) * 20);
         },
         {{0, 0, make(20, 30, 50)}, {63, 39, make(20, 30, 50)}}},
        // Integer halves count as twice the size.
        {"odd size whose halves fit: halved",
         129,
         81,
         [](std::int32_t, std::int32_t y) { return y % 2 == 0 ? make(0, 0, 0) : make(200, 100, 50); },
         {{5, 5, make(100, 50, 25)}, {63, 39, make(100, 50, 25)}}},
        {"other size: stretched",
         96,
         60,
         [](std::int32_t x, std::int32_t) { return x < 48 ? make(255, 0, 0) : make(0, 0, 255); },
         {{0, 0, make(255, 0, 0)}, {63, 39, make(0, 0, 255)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter.calls = 0;
        // Nobody paints while this thread waits: the hand-over times out.
        EXPECT_EQ(drawFrame(harness->mainWindow, c.width, c.height, c.draw), MainWindow::HandOver::TimedOut);
        // The time-out left the update message in the queue and painted nothing; the pump below
        // paints it, once.
        EXPECT_EQ(presenter.calls, 0);
        ASSERT_TRUE(harness->pump());
        ASSERT_EQ(presenter.calls, 1);
        EXPECT_EQ(presenter.info.biWidth, 64);
        // A negative height marks a bitmap whose first row is the top one. The size is that of the
        // window, not of the frame, so the scaling is done before the presenter is called.
        EXPECT_EQ(presenter.info.biHeight, -40);
        for (const auto& probe : c.probes)
            EXPECT_EQ(presenter.at(probe.x, probe.y), probe.color) << "at " << probe.x << "," << probe.y;
    }
}

TEST_F(MainWindowTest, WithoutBackBufferTheWindowIsFilled) {
    harness->mainWindow.hide();
    EXPECT_EQ(pumped(), Lines{"SurfaceDestroyed"});
    harness->description.dispatch(kMessagePaint);
    // A paint without a back buffer still presents a full picture of the client size, in the fill
    // colour; the two probes are its opposite corners.
    ASSERT_EQ(presenter.calls, 1);
    EXPECT_EQ(presenter.info.biWidth, 64);
    EXPECT_EQ(presenter.at(0, 0), MainWindow::kNoSurfaceFill);
    EXPECT_EQ(presenter.at(63, 39), MainWindow::kNoSurfaceFill);
}

TEST_F(MainWindowTest, PaintWaitsWhileTheApplicationDraws) {
    WindowSurface* surface = harness->mainWindow.lockSurface();
    ASSERT_NE(surface, nullptr);
    surface->painter().setPixel(0, 0, make(1, 2, 3));
    surface->pending = 1;
    harness->description.invalidate();
    // The paint arrives while the lock is held for drawing. It must not show the half-drawn frame,
    // and it must not wait either, since the holder of the lock is this very thread.
    harness->description.dispatch(kMessagePaint);
    EXPECT_EQ(presenter.calls, 0);
    EXPECT_TRUE(harness->description.isInvalid()) << "a paint put off must come again";
    EXPECT_EQ(harness->mainWindow.unlockAndHandOver(), MainWindow::HandOver::TimedOut);
    ASSERT_TRUE(harness->pump());
    // Two requests were open, the paint put off above and the update message posted by the unlock,
    // yet the frame is presented only once.
    EXPECT_EQ(presenter.calls, 1);
    EXPECT_FALSE(harness->description.isInvalid());
    EXPECT_EQ(presenter.at(0, 0), make(1, 2, 3));
}

TEST_F(MainWindowTest, UnlockWithoutPendingFramePostsNothing) {
    // Compared with the count before and not with 0, as the queue may already hold something else.
    const std::uint32_t queued = harness->description.queuedCount();
    ASSERT_NE(harness->mainWindow.lockSurface(), nullptr);
    EXPECT_EQ(harness->mainWindow.unlockAndHandOver(), MainWindow::HandOver::NotPending);
    EXPECT_EQ(harness->description.queuedCount(), queued);
}

TEST(MainWindowPaint, AFrameThatCannotBeShownIsNotPendingAnyMore) {
    ScopedEnv screen("ORVALIS_SCREEN", "16x8");
    // This presenter counts calls but turns the frames down.
    graphics::testing::RecordingPresenter refusing(0);
    testing::WindowHarness harness(&refusing);
    ASSERT_TRUE(harness.open());
    EXPECT_EQ(drawFrame(harness.mainWindow, 16, 8, [](std::int32_t, std::int32_t) { return make(9, 9, 9); }),
              MainWindow::HandOver::TimedOut);
    ASSERT_TRUE(harness.pump());
    EXPECT_EQ(refusing.calls, 1);
    WindowSurface* surface = harness.mainWindow.lockSurface();
    ASSERT_NE(surface, nullptr);
    // The mark is cleared even though nothing was shown. Otherwise each later paint would try the
    // same frame again, which the second paint message below rules out. Reading the mark takes the
    // lock, as the surface is shared with the drawing thread.
    EXPECT_EQ(surface->pending, 0);
    harness.mainWindow.unlockSurface();
    harness.description.dispatch(kMessagePaint);
    EXPECT_EQ(refusing.calls, 1);
}

// Stands in for direct output: it draws nothing, gives one fixed answer to each frame and counts
// the calls. The answer decides whether the window falls back to its presenter.
class FakeScreenOutput final : public ScreenOutput {
public:
    explicit FakeScreenOutput(bool answer) : answer_(answer) {}
    bool present(const graphics::Painter&, std::uintptr_t) override {
        ++presents;
        return answer_;
    }
    void release() override { ++releases; }

    std::atomic<int> presents{0};
    std::atomic<int> releases{0};

private:
    bool answer_;
};

TEST(MainWindowPaint, TheScreenOutputIsTriedFirstAndGivenUpOnDeactivation) {
    ScopedEnv screen("ORVALIS_SCREEN", "16x8");
    for (bool outputWorks : {true, false}) {
        SCOPED_TRACE(outputWorks ? "output shows the frame" : "output fails");
        graphics::testing::RecordingPresenter fallback;
        auto output = std::make_unique<FakeScreenOutput>(outputWorks);
        // The window takes ownership of the output in the next statement, so this pointer may be
        // used only while the harness lives.
        FakeScreenOutput* fake = output.get();
        testing::WindowHarness harness(&fallback, std::move(output));
        ASSERT_TRUE(harness.open());
        drawFrame(harness.mainWindow, 16, 8, [](std::int32_t, std::int32_t) { return make(4, 5, 6); });
        ASSERT_TRUE(harness.pump());
        EXPECT_EQ(fake->presents, 1);
        // When the output answers false, the same frame goes to the presenter; when it answers
        // true, the presenter must not be called, or the frame would be drawn twice.
        EXPECT_EQ(fallback.calls, outputWorks ? 0 : 1);
        harness.description.dispatch(kMessageActivate, kActive);
        EXPECT_EQ(fake->releases, 0);
        harness.description.dispatch(kMessageActivate, kInactive);
        // Deactivation releases the output whether or not it ever worked; the activation before it
        // leaves it alone.
        EXPECT_EQ(fake->releases, 1);
    }
}

TEST(ScreenOutputChoice, OnlyTheVersionsWithDirectOutputGetOne) {
    struct Case {
        bool known;
        std::uint32_t major;
        ScreenOutput::Kind kind;
    };
    // An unknown version gets no output even when its number, 6, would qualify. Versions 4 and 8
    // mark the two ends of the range 5 to 7, and the record layout changes between 5 and 6.
    const Case cases[] = {
        {false, 6, ScreenOutput::Kind::None},
        {true, 4, ScreenOutput::Kind::None},
        {true, 5, ScreenOutput::Kind::LongSurfaceRecords},
        {true, 6, ScreenOutput::Kind::ShortSurfaceRecords},
        {true, 7, ScreenOutput::Kind::ShortSurfaceRecords},
        {true, 8, ScreenOutput::Kind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.major);
        EXPECT_EQ(ScreenOutput::kindForVersion(c.known, c.major), c.kind);
    }
    // Where the tests run there is no direct output, so create gives null and a window built with
    // it uses its presenter alone.
    EXPECT_EQ(ScreenOutput::create(), nullptr);
}

TEST(MainDisplay, ScreenDensityAndFormatComeFromTheConfiguration) {
    struct Case {
        const char* screen;
        const char* dpi;
        const char* format;
        Display::Metrics metrics;
        std::int32_t pixelFormat;
        bool portrait;
    };
    // A null entry stands for a variable that is not set, which yields 800 x 480 at 96 dots per
    // inch in 32-bit format. Format "9" is not a known one and falls back to 32-bit as well. 480 x
    // 800 is portrait because it is higher than wide.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, {800, 480, 96}, Display::kFormat32, false},
        {"480x800", "160", "2", {480, 800, 160}, Display::kFormat565, true},
        {"320x240", nullptr, "3", {320, 240, 96}, Display::kFormat555, false},
        {"320x240", nullptr, "9", {320, 240, 96}, Display::kFormat32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen ? c.screen : "defaults");
        ScopedEnv screen("ORVALIS_SCREEN", c.screen);
        ScopedEnv dpi("ORVALIS_DPI", c.dpi);
        ScopedEnv format("ORVALIS_PIXEL_FORMAT", c.format);
        testing::WindowHarness harness;
        const Display::Metrics metrics = harness.display.metrics();
        EXPECT_EQ(metrics.width, c.metrics.width);
        EXPECT_EQ(metrics.height, c.metrics.height);
        EXPECT_EQ(metrics.dotsPerInch, c.metrics.dotsPerInch);
        EXPECT_EQ(harness.display.pixelFormat(), c.pixelFormat);
        EXPECT_EQ(harness.display.isPortrait(), c.portrait);
        EXPECT_FALSE(harness.display.canCalibrateTouch());
        EXPECT_EQ(harness.display.mainWindow(), &harness.mainWindow);
        EXPECT_EQ(harness.platformWindow.display(), &harness.display);
    }
}

// The application thread draws frames while this thread runs the loop; each
// frame reaches the window through SDL.
TEST(MainWindowFrames, FramesOfTheApplicationThreadReachTheWindow) {
    ScopedEnv screen("ORVALIS_SCREEN", "32x16");
    testing::WindowHarness harness;
    // The last colour has three different channel values, so a swapped channel order shows up when
    // the window is read back.
    const graphics::Color colors[] = {make(200, 0, 0), make(0, 200, 0), make(10, 20, 230)};
    // Filled on the application thread and read here only after runLoop has returned.
    std::vector<MainWindow::HandOver> results;
    ApplicationEntry entry;
    // The entry runs on the application thread and holds references to locals of this test, which
    // stay alive until the loop has ended.
    entry.startup = [&](const os::String&, const os::Vector<os::String>&) {
        // As the application does: show the window, then draw once the
        // window thread has made the back buffer (within about 10 s).
        harness.mainWindow.show();
        for (int tries = 0; tries < 2000; ++tries) {
            if (harness.mainWindow.lockSurface() != nullptr) {
                harness.mainWindow.unlockSurface();
                break;
            }
            os::sleep(5);
        }
        for (graphics::Color color : colors) {
            WindowSurface* surface = harness.mainWindow.lockSurface();
            // Reached when the wait above ran out without a back buffer. The 1 becomes the
            // thread's result and fails the check after the loop.
            if (surface == nullptr) return 1;
            graphics::Painter& painter = surface->painter();
            painter.fillRect(os::Rect(0, 0, painter.width(), painter.height()), color);
            surface->pending = 1;
            results.push_back(harness.mainWindow.unlockAndHandOver());
        }
        return 0;
    };
    harness.setEntry(std::move(entry));
    ASSERT_TRUE(harness.description.createWindow());
    harness.runLoop();
    EXPECT_EQ(harness.platformWindow.applicationThread().result(), 0);
    ASSERT_EQ(results.size(), 3u);
    // On a busy machine the window thread may need longer than the time-out, so both endings are
    // allowed. NotPending or NoWindow would mean that the frame was never handed over.
    for (MainWindow::HandOver result : results)
        EXPECT_TRUE(result == MainWindow::HandOver::Shown || result == MainWindow::HandOver::TimedOut);
    graphics::SdlDibPresenter* shown = harness.mainWindow.windowPresenter();
    ASSERT_NE(shown, nullptr);
    std::vector<std::uint8_t> rgba(32 * 16 * 4);
    ASSERT_TRUE(shown->window().readBack(rgba.data(), 32 * 4));
    // The buffer has 32 x 16 x 4 = 2048 bytes, so the offsets 0 and 2044 are the first and the
    // last pixel. Both must carry the last colour drawn, which shows that the final frame covers
    // the window even if its hand-over timed out. Alpha is not compared.
    for (std::size_t offset : {std::size_t{0}, rgba.size() - 4}) {
        EXPECT_EQ(rgba[offset + 0], 10);
        EXPECT_EQ(rgba[offset + 1], 20);
        EXPECT_EQ(rgba[offset + 2], 230);
    }
}

// What waits in the queue when the window goes is freed with it.
TEST(MainWindowShutdown, QueuedWorkIsFreedWithTheWindow) {
    // Declared outside the inner block because the payloads count into it while the harness is
    // being destroyed.
    std::atomic<int> freed{0};
    {
        testing::WindowHarness harness;
        ASSERT_TRUE(harness.open());
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(harness.description.postWith(0x300, 0, testing::CountedPayload(&freed)));
        // This command, the bounds from the other thread and the key press put further kinds of
        // work in the queue. They are not counted; only the three payloads above are.
        ASSERT_TRUE(harness.platformWindow.postInstanceCommand(54, os::ByteBuffer(4, "abcd")));
        harness.mainWindow.setBounds(os::Rect(0, 0, 10, 10));  // from this thread: done now
        std::thread other([&] { harness.mainWindow.setBounds(os::Rect(0, 0, 20, 20)); });
        other.join();
        ASSERT_TRUE(platform::testing::pushKey(harness.windowId(), "A", true, false));
        // Nothing pumps the queue in this block, so the payloads are still waiting when the
        // harness goes.
        EXPECT_EQ(freed, 0);
    }
    // Exactly 3: a smaller number means a payload was left behind, a larger one that it was
    // counted as freed twice.
    EXPECT_EQ(freed, 3);
}

}  // namespace
}  // namespace app
