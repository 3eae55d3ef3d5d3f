/*
 * Drives an ApplicationHost through a fake window, display, splash and scene, and checks what
 * reaches the application and its windows. A test raises platform or window events, which wait in
 * the host's queues until pump() handles them on the test's thread, then compares text logs:
 * app.takeLog() for calls to the application, takeWindowLog() for calls to windows, splash and
 * scene. Taking a log empties it, so a check sees just what happened since the last take. Host
 * state carries over between the steps and table rows of one test, so their order matters. Windows
 * pushed onto the stack are locals of the test, so the stack is cleared before they go.
 */
#include "app/host/ApplicationHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/base/ApplicationBase.h"
#include "app/base/TimerThread.h"
#include "app/events/WindowEvents.h"
#include "app/testing/HostFakes.h"
#include "base/collections/ByteBuffer.h"
#include "base/system/Exception.h"
#include "base/system/Functor.h"
#include "base/threads/Event.h"
#include "base/threads/EventHandlers.h"
#include "graphics/raster/core/Painter.h"

namespace app {
namespace {

using testing::FakeDisplay;
using testing::FakeNativeWindow;
using testing::FakeSceneContext;
using testing::FakeSplash;
using testing::HostTest;
using testing::RecordingWindow;
using Log = std::vector<std::string>;

// The kind byte of a key that is not given by its character. With key() it makes the low byte:
// kind 1 and code 3 give 1 + 3 * 256 = 769, while kind 0 and 'A' (65) give 16640.
constexpr std::uint8_t kNamedKey = 1;

// Key values as windows get them: kind low, code high.
std::string key(std::uint8_t kind, std::uint8_t code) { return std::to_string(kind | (code << 8)); }

class ApplicationHostTest : public HostTest {
protected:
    ApplicationHost& host() { return app.host(); }
    // Only raises the event. The host handles it at the next pump(), when this local event is
    // already gone, so a test can line up several keys before any is handled.
    void press(std::uint8_t kind, std::uint8_t code, std::int32_t modifiers = 0) {
        KeyDownEvent event(kind, code, modifiers);
        raiseOnPlatform(event);
    }
    void release(std::uint8_t kind, std::uint8_t code, std::int32_t modifiers = 0) {
        KeyUpEvent event(kind, code, modifiers);
        raiseOnPlatform(event);
    }
};

// --- Start -----------------------------------------------------------------------------

TEST_F(ApplicationHostTest, StartTellsTheApplicationTheDisplaysModeWithItsColourDepth) {
    // Written while the fixture started the host. Tests that check the application's log later
    // take it once first to drop this entry.
    EXPECT_EQ(app.takeLog(), (Log{"onScreenModeChanged 800x480x32"}));
    EXPECT_EQ(host().display(), &display);
    // The display's mode is not the screen size: that stays empty until the main window is
    // activated or sized.
    EXPECT_EQ(host().screenSize(), ScreenSize{});
    EXPECT_FALSE(host().isMainWindowShown());

    // A 565 display has 5 + 6 + 5 = 16 bits a pixel, which is the depth expected in the log below.
    FakeNativeWindow other(320, 240, Display::kFormat565);
    FakeDisplay small(other, {320, 240, 96}, Display::kFormat565);
    // Attaching a display is enough to report its mode; no pump() is needed.
    host().attachDisplay(&small);
    EXPECT_EQ(app.takeLog(), (Log{"onScreenModeChanged 320x240x16"}));
    // Events of the display no longer attached are not listened to.
    WindowActivatedEvent activated(800, 480);
    raiseOnWindow(activated);
    EXPECT_EQ(pump(), 0);
    // The small display is a local, so the host has to go back to the fixture's display before
    // this one is destroyed.
    host().attachDisplay(&display);
}

// --- Keys and characters ---------------------------------------------------------------

TEST_F(ApplicationHostTest, OnlyTheReleaseOfTheKeyWhosePressReachedTheWindowsIsDelivered) {
    RecordingWindow map("map", windowLog);
    app.windowStack().push(&map);
    // The application takes 'K' as a key action, so that press never gets as far as the window.
    app.keyActions = {'K'};

    struct Case {
        const char* name;
        std::function<void()> keys;
        Log calls;
    };
    // The host remembers one pending key, the last press that reached the windows. The rows share
    // that host, so each must end with no key pending, or the row with a lone release would not
    // start clean. In the logs the number after the key is 1 for a press and 0 for a release,
    // followed by the modifiers.
    const Case cases[] = {
        {"a press taken by a key action leaves its release unseen",
         [&] {
             press(0, 'K');
             release(0, 'K');
         },
         {}},
        {"after two presses only the second one's release counts",
         [&] {
             // The press of 'B' replaces 'A' as the pending key, so the release of 'A' is dropped
             // and only that of 'B', with its own modifiers 4, is delivered.
             press(0, 'A', 2);
             press(0, 'B');
             release(0, 'A');
             release(0, 'B', 4);
         },
         {"map.keyBinding " + key(0, 'A') + " 1 2", "map.keyDown " + key(0, 'A'),
          "map.keyBinding " + key(0, 'B') + " 1 0", "map.keyDown " + key(0, 'B'),
          "map.keyBinding " + key(0, 'B') + " 0 4", "map.keyUp " + key(0, 'B')}},
        {"a release without a press is ignored", [&] { release(0, 'A'); }, {}},
        {"a named key keeps its kind in the low byte",
         [&] {
             // Kind 1 and code 3 are logged as 769. With the two bytes swapped the value would be
             // 259.
             press(kNamedKey, 3);
             release(kNamedKey, 3);
         },
         {"map.keyBinding " + key(kNamedKey, 3) + " 1 0", "map.keyDown " + key(kNamedKey, 3),
          "map.keyBinding " + key(kNamedKey, 3) + " 0 0", "map.keyUp " + key(kNamedKey, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.keys();
        pump();
        EXPECT_EQ(takeWindowLog(), c.calls);
    }
    // The stack holds a pointer to a local window and lives longer than this test's body, so it
    // must let go of it here.
    app.windowStack().clear();
}

TEST_F(ApplicationHostTest, ABindingTakesTheKeyBeforeTheWindowsOwnKeyHandling) {
    RecordingWindow map("map", windowLog);
    // The window now takes every key at the binding step, so no keyDown, keyUp or charInput may
    // follow in the log.
    map.takesBindings(true);
    app.windowStack().push(&map);
    const std::int32_t inputsBefore = app.inputs;
    press(0, 'Q');
    release(0, 'Q');
    // The character is offered as a binding too, marked by its flag: the last number logged for it
    // is 8, where the two key events have 0.
    CharEvent character(u'q', CharEvent::kCharacterFlag);
    raiseOnPlatform(character);
    pump();
    EXPECT_EQ(takeWindowLog(),
              (Log{"map.keyBinding " + key(0, 'Q') + " 1 0", "map.keyBinding " + key(0, 'Q') + " 0 0",
                   "map.keyBinding " + key(0, 'q') + " 1 8"}));
    // Press, release and character each count as one input, even though a binding took all three.
    EXPECT_EQ(app.inputs - inputsBefore, 3);
    app.windowStack().clear();
}

TEST_F(ApplicationHostTest, CharactersReachTheWindowAsTheirLowByteForBindingsAndWholeOtherwise) {
    RecordingWindow map("map", windowLog);
    app.windowStack().push(&map);
    // The low byte of 0x4E2D is 0x2D, so the binding sees 0x2D00, while charInput gets the whole
    // value, 20013. The flag 8 joined with modifier 4 gives the 12 in the log.
    CharEvent character(u'\u4E2D', CharEvent::kCharacterFlag | 4);
    raiseOnPlatform(character);
    pump();
    EXPECT_EQ(takeWindowLog(),
              (Log{"map.keyBinding " + key(0, 0x2D) + " 1 12", "map.charInput " + std::to_string(0x4E2D)}));
    app.windowStack().clear();
}

// A space comes both as a named key and as a character. If the window takes the character, the
// host drops the key's release, so neither a binding nor keyUp sees it. Other keys keep their
// release even when the character was taken.
TEST_F(ApplicationHostTest, TheReleaseOfASpaceTheWindowTookAsTypingIsNotTheAcceptKeyToo) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::uint8_t code;
        char16_t typed;
        bool windowTakesIt;
        bool released;
    };
    const Case cases[] = {
        {"a space typed into the window", kNamedKey, ApplicationHost::kSpace, u' ', true, false},
        {"a window that types nothing", kNamedKey, ApplicationHost::kSpace, u' ', false, true},
        {"a letter typed keeps its release", 0, 'A', u'a', true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow entry("entry", windowLog);
        entry.takesChars(c.windowTakesIt);
        app.windowStack().push(&entry);
        // Press, character and release are all queued before the pump, in the order typing
        // produces them. The character has to be handled between the two for its result to decide
        // what happens to the release.
        press(c.kind, c.code);
        CharEvent character(c.typed, CharEvent::kCharacterFlag);
        raiseOnPlatform(character);
        release(c.kind, c.code);
        pump();
        // These four calls come in every row; only the two calls for the release depend on the
        // row.
        Log calls{"entry.keyBinding " + key(c.kind, c.code) + " 1 0", "entry.keyDown " + key(c.kind, c.code),
                  "entry.keyBinding " + key(0, static_cast<std::uint8_t>(c.typed)) + " 1 8",
                  "entry.charInput " + std::to_string(static_cast<unsigned>(c.typed))};
        if (c.released) {
            calls.push_back("entry.keyBinding " + key(c.kind, c.code) + " 0 0");
            calls.push_back("entry.keyUp " + key(c.kind, c.code));
        }
        EXPECT_EQ(takeWindowLog(), calls);
        app.windowStack().clear();
        // Drops anything written while the stack was cleared, so the next row starts with an empty
        // log.
        takeWindowLog();
    }
}

TEST_F(ApplicationHostTest, BackspaceReleasedOnALoneWindowThatDoesNotTakeItMinimises) {
    struct Case {
        const char* name;
        bool dialogOnTop;
        bool windowTakesIt;
        bool bindingTakesIt;
        std::int32_t minimised;
    };
    // Minimising is the last resort. It needs a single window on the stack, no binding that takes
    // the key and a window whose keyUp does not take it; each of the last three rows breaks one of
    // these conditions.
    const Case cases[] = {
        {"map alone", false, false, false, 1},
        {"dialog over the map", true, false, false, 0},
        {"the window takes it", false, true, false, 0},
        {"a binding takes it", false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow map("map", windowLog), dialog("dialog", windowLog);
        map.takesKeyUp(c.windowTakesIt).takesBindings(c.bindingTakesIt);
        app.windowStack().push(&map);
        if (c.dialogOnTop) app.windowStack().push(&dialog);
        // The fake window keeps counting across rows, so the counter starts again at zero for
        // each.
        window.minimizes = 0;
        press(kNamedKey, ApplicationHost::kBackspace);
        release(kNamedKey, ApplicationHost::kBackspace);
        pump();
        EXPECT_EQ(window.minimizes, c.minimised);
        app.windowStack().clear();
    }
}

TEST_F(ApplicationHostTest, KeysWithoutAWindowAreConsumedAndTheSplashTakesNoKeysOrCharacters) {
    press(0, 'A');
    release(0, 'A');
    // Both events count as handled although no window was there to get them; they do not stay
    // queued for a window that comes later.
    EXPECT_EQ(pump(), 2);

    RecordingWindow map("map", windowLog);
    app.windowStack().push(&map);
    // With a splash up, the map is still on the stack but gets nothing, which shows that the
    // splash is checked before the window stack.
    app.showSplash(new FakeSplash(windowLog, 0));
    takeWindowLog();
    app.takeLog();
    press(0, 'A');
    CharEvent character(u'a', CharEvent::kCharacterFlag);
    raiseOnPlatform(character);
    pump();
    EXPECT_TRUE(takeWindowLog().empty());
    EXPECT_TRUE(app.takeLog().empty());  // no key action asked either
    app.windowStack().clear();
}

// --- Other platform events -------------------------------------------------------------

TEST_F(ApplicationHostTest, HelpDeviceRemovalAndInstanceRequestsReachTheApplication) {
    // Drops the mode entry left from the start, so the comparison below sees only these three
    // events.
    app.takeLog();
    HelpRequestEvent help;
    raiseOnPlatform(help);
    DeviceRemovedEvent removed;
    raiseOnPlatform(removed);
    os::ByteBuffer bytes;
    ASSERT_TRUE(bytes.resize(6));
    InstanceCommandEvent request(54, bytes);
    raiseOnPlatform(request);
    EXPECT_EQ(pump(), 3);
    // Help and device removal arrive as commands with a parameter, the instance request through
    // its own call with its number and the length of its bytes, here 54 and 6. They come in the
    // order they were raised.
    EXPECT_EQ(app.takeLog(), (Log{"handleCommand -19 0", "handleCommand -22 1", "onInstanceMessage 54 6"}));
}

TEST_F(ApplicationHostTest, ACloseRequestGoesToTheTopWindowAsTheCloseCommand) {
    // With no window on the stack the request is handled and has no effect.
    CloseRequestEvent nobody;
    raiseOnWindow(nobody);
    EXPECT_EQ(pump(), 1);
    RecordingWindow map("map", windowLog), dialog("dialog", windowLog);
    app.windowStack().push(&map);
    app.windowStack().push(&dialog);
    CloseRequestEvent close;
    raiseOnWindow(close);
    pump();
    // Only the top window gets the command, and it closes by handling it; the map below is not
    // asked.
    EXPECT_EQ(takeWindowLog(), (Log{"dialog.onCommand -4 0"}));
    EXPECT_TRUE(dialog.closed);
    EXPECT_FALSE(map.closed);
    app.windowStack().clear();
}

// An application that takes the close request itself closes its windows in
// its own order: the host must not close the top one (a dialog would end
// with result 0 before the application's quit arrives).
TEST_F(ApplicationHostTest, ACloseRequestTheApplicationTakesLeavesTheWindowsAlone) {
    RecordingWindow map("map", windowLog), dialog("dialog", windowLog);
    app.windowStack().push(&map);
    app.windowStack().push(&dialog);
    app.host().leaveCloseRequestToApplication();
    CloseRequestEvent close;
    raiseOnWindow(close);
    pump();
    EXPECT_EQ(takeWindowLog(), Log{});
    EXPECT_FALSE(dialog.closed);
    EXPECT_FALSE(map.closed);
    app.windowStack().clear();
}

TEST_F(ApplicationHostTest, HandlersDropWhatTheApplicationThrows) {
    // Every command throws, both the posted message and the help request, which also reaches the
    // application as a command. The count of 2 shows that the first exception neither ends the
    // pump nor keeps the second event from being handled.
    app.onCommand = [](std::int32_t, std::intptr_t) { throw os::Exception(u"command failed"); };
    app.postMessage(9, 0);
    HelpRequestEvent help;
    raiseOnPlatform(help);
    EXPECT_EQ(pump(), 2);
}

// --- Activation, suspension and the screen size ----------------------------------------

TEST_F(ApplicationHostTest, ActivationResumesOnceAndDeactivationSuspendsOnce) {
    // Each handler gets the address of its counter as an untyped pointer, so the counters have to
    // stay alive as long as the handlers; they are declared first and so destroyed last.
    std::int32_t resumed = 0, suspended = 0;
    os::EventHandler<ApplicationResumedEvent> onResumed(&app.events(), &resumed,
                                                        [](void* c, ApplicationResumedEvent&) {
                                                            ++*static_cast<int*>(c);
                                                        });
    os::EventHandler<ApplicationSuspendedEvent> onSuspended(&app.events(), &suspended,
                                                            [](void* c, ApplicationSuspendedEvent&) {
                                                                ++*static_cast<int*>(c);
                                                            });
    RecordingWindow map("map", windowLog);
    app.windowStack().push(&map);
    app.takeLog();

    WindowDeactivatedEvent early;  // not shown yet: nothing
    raiseOnWindow(early);
    WindowActivatedEvent first(800, 480);
    raiseOnWindow(first);
    WindowActivatedEvent again(640, 480);  // shown already: nothing
    raiseOnWindow(again);
    pump();
    EXPECT_TRUE(host().isMainWindowShown());
    EXPECT_TRUE(app.isMainWindowShown());
    // The size is that of the first activation. The second one, 640 wide, came while the window
    // was shown and left no trace.
    EXPECT_EQ(host().screenSize(), (ScreenSize{800, 480}));
    // The application resumes before it is told the size, on the first activation and on a later
    // return alike.
    EXPECT_EQ(app.takeLog(), (Log{"onResume", "onScreenSizeChanged 800x480"}));
    EXPECT_EQ(takeWindowLog(), (Log{"map.resume"}));
    EXPECT_EQ(resumed, 1);

    // Leaves a key pending at the moment the window is deactivated.
    press(0, 'A');
    pump();
    WindowDeactivatedEvent lost;
    raiseOnWindow(lost);
    WindowDeactivatedEvent lostAgain;
    raiseOnWindow(lostAgain);
    pump();
    release(0, 'A');  // the pending key was forgotten
    pump();
    EXPECT_FALSE(host().isMainWindowShown());
    // 65 is 'A', asked once for the press. The release after the suspension is not even offered as
    // a key action.
    EXPECT_EQ(app.takeLog(), (Log{"dispatchKeyAction 65 0", "onSuspend"}));
    EXPECT_EQ(takeWindowLog(),
              (Log{"map.keyBinding " + key(0, 'A') + " 1 0", "map.keyDown " + key(0, 'A'), "map.suspend"}));
    EXPECT_EQ(suspended, 1);

    // Coming back keeps the size it had.
    WindowActivatedEvent back(1024, 600);
    // The activation brings 1024 x 600, but the host already has a size and reports 800 x 480
    // again. Only a resize changes it from here.
    raiseOnWindow(back);
    pump();
    EXPECT_EQ(app.takeLog(), (Log{"onResume", "onScreenSizeChanged 800x480"}));
    EXPECT_EQ(resumed, 2);
    app.windowStack().clear();
}

TEST_F(ApplicationHostTest, TheFirstSizeAfterStartOrANewSurfaceIsAppliedEvenWhenUnchanged) {
    bringUp();
    RecordingWindow map("map", windowLog);
    app.windowStack().push(&map);
    app.takeLog();
    takeWindowLog();

    struct Step {
        const char* name;
        bool newSurface;
        std::int32_t width;
        bool applied;
    };
    // A size is applied if it differs from the current one or is the first since the start or
    // since a new surface. So 800 is applied once although the activation already gave it, and 640
    // is applied again after the new surface.
    const Step steps[] = {
        {"first size, same as the activation's", false, 800, true},
        {"the same size again", false, 800, false},
        {"another size", false, 640, true},
        {"the same after a new surface", true, 640, true},
        {"and once more", false, 640, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.newSurface) {
            SurfaceCreatedEvent created;
            raiseOnWindow(created);
        }
        WindowResizedEvent size(s.width, 480);
        raiseOnWindow(size);
        pump();
        const std::string text = std::to_string(s.width) + "x480";
        // Application and top window hear of a size together or not at all.
        EXPECT_EQ(app.takeLog(), s.applied ? Log{"onScreenSizeChanged " + text} : Log{});
        EXPECT_EQ(takeWindowLog(), s.applied ? Log{"map.setScreenSize " + text} : Log{});
        // Holds for skipped sizes too, since those equal the size the host already has.
        EXPECT_EQ(host().screenSize(), (ScreenSize{s.width, 480}));
    }
    app.windowStack().clear();
}

TEST_F(ApplicationHostTest, ANewScreenSizeReachesTheSplashAndRedraws) {
    bringUp();
    // The surface must have the new size first: a frame is drawn only when surface and screen size
    // agree, so without this the splash would not be painted.
    window.resizeSurface(640, 480);
    app.showSplash(new FakeSplash(windowLog, 0xFF0000FF));
    takeWindowLog();
    host().setScreenSize(ScreenSize{640, 480}, false);
    // The resize has to come before the paint, and both happen inside setScreenSize() with no
    // pump() in between.
    EXPECT_EQ(takeWindowLog(), (Log{"splash.onResize 640x480", "splash.paint"}));
    ASSERT_FALSE(window.frames.empty());
    EXPECT_EQ(window.frames.back().width, 640);
}

TEST_F(ApplicationHostTest, HidingTheMainWindowForgetsTheSizeAndShowsWhatSuspendingThrew) {
    bringUp();
    app.takeLog();
    // Makes suspending fail part of the way, to show that the window is still hidden and the size
    // still reset.
    app.onSuspendHook = [] { throw os::Exception(u"busy"); };
    app.suspendHost();
    EXPECT_EQ(window.hides, 1);
    // Unlike a mere deactivation, which keeps the size for the return, hiding resets it.
    EXPECT_EQ(host().screenSize(), ScreenSize{});
    // The exception is not lost or passed to the caller; it is shown once suspending is over.
    EXPECT_EQ(app.takeLog(), (Log{"onSuspend", "showException busy"}));
}

TEST_F(ApplicationHostTest, ShowingTheMainWindowTitlesItAndWaitsForItsActivation) {
    // With true the window gets its title but is not shown.
    app.presentMainWindow(true);
    EXPECT_EQ(window.title, u"Orvalis Navigator");
    EXPECT_EQ(window.shows, 0);

    // The window thread reports the activation some time after the request.
    window.onShow = [this] {
        WindowActivatedEvent activated(800, 480);
        raiseOnWindow(activated);
    };
    // No pump() follows, so this call itself has to handle the activation raised by the hook
    // before it returns. Without the hook nothing would report one.
    app.presentMainWindow(false);
    EXPECT_EQ(window.shows, 1);
    EXPECT_TRUE(app.isMainWindowShown());

    app.showMainWindow();
    app.hideMainWindow();
    EXPECT_EQ(window.shows, 2);
    EXPECT_EQ(window.hides, 1);
}

TEST_F(ApplicationHostTest, WindowRectangleAndCoordinateScaleComeFromTheMainWindow) {
    // The host takes a corner and a size, the window gets two corners: 10 + 300 = 310 and 20 + 200
    // = 220.
    host().setWindowRect(10, 20, 300, 200);
    ASSERT_EQ(window.boundsSet.size(), 1u);
    EXPECT_EQ(window.boundsSet[0].x0, 10);
    EXPECT_EQ(window.boundsSet[0].y0, 20);
    EXPECT_EQ(window.boundsSet[0].x1, 310);
    EXPECT_EQ(window.boundsSet[0].y1, 220);
    // Asks the window for its bounds instead of repeating the rectangle just set; the fake keeps
    // reporting 800 x 480.
    const NativeWindow::Bounds bounds = host().windowRect();
    EXPECT_EQ(bounds.width, 800);
    EXPECT_EQ(bounds.height, 480);
    EXPECT_EQ(app.coordinateScale().x, 1.0f);
    EXPECT_EQ(app.coordinateScale().y, 1.0f);
}

// --- Pointer input ---------------------------------------------------------------------

TEST_F(ApplicationHostTest, PendingPointerInputIsAMoveOrReleaseStillQueued) {
    PointerDownEvent down(1, 5, 5);
    raiseOnWindow(down);
    // A queued press does not count as pending, only a move or a release.
    EXPECT_FALSE(app.hasPendingPointerInput());
    PointerMoveEvent move(1, 6, 6);
    raiseOnWindow(move);
    EXPECT_TRUE(app.hasPendingPointerInput());
    app.showSplash(new FakeSplash(windowLog, 0));
    // The move is still queued, but input is not for the windows while a splash is up, so the
    // answer is no.
    EXPECT_FALSE(app.hasPendingPointerInput());
    app.destroySplash();
    pump();
    EXPECT_FALSE(app.hasPendingPointerInput());
    PointerUpEvent up(1, 6, 6);
    raiseOnWindow(up);
    EXPECT_TRUE(app.hasPendingPointerInput());
    pump();
}

TEST_F(ApplicationHostTest, PointerInputFollowsTheTopWindowOfTheModalRuns) {
    bringUp();
    RecordingWindow map("map", windowLog), dialog("dialog", windowLog);
    // Each step raises its pointer events and posts the next step, which
    // runs once those events have been handled (input goes first).
    auto down = [this](std::int32_t x, std::int32_t y) {
        PointerDownEvent event(1, x, y);
        raiseOnWindow(event);
    };
    auto up = [this](std::int32_t x, std::int32_t y) {
        PointerUpEvent event(1, x, y);
        raiseOnWindow(event);
    };
    // The steps are a script run by posted messages, because runModal() does not return until its
    // window is closed. Steps 1, 2, 5 and 6 run in the map's loop, steps 3 and 4 in the dialog's
    // loop nested inside step 2.
    app.onCommand = [&](std::int32_t step, std::intptr_t) {
        switch (step) {
        case 1:
            down(10, 20);
            app.postMessage(2, 0);
            break;
        // A dialog opens while the stylus is down on the map.
        case 2:
            // Has to be posted before runModal(), which blocks: step 3 is what goes on inside the
            // dialog's loop.
            app.postMessage(3, 0);
            app.runModal(&dialog);
            break;
        case 3:
            // This release belongs to the press the map got in step 1. The dialog never saw that
            // press, so it must not get the release.
            up(10, 20);
            down(30, 40);
            up(30, 40);
            app.postMessage(4, 0);
            break;
        case 4:
            // Ends the nested loop. Step 5, posted next, then runs in the outer loop, where the
            // map is the top window again.
            dialog.closed = true;
            app.postMessage(5, 0);
            break;
        case 5:
            down(50, 60);
            app.postMessage(6, 0);
            break;
        case 6:
            map.closed = true;
            break;
        }
    };
    // Queued in advance for the same reason: the call below returns only after step 6 has closed
    // the map.
    app.postMessage(1, 0);
    takeWindowLog();
    app.runModal(&map);
    Log pointerCalls;
    // The windows log other calls during the modal runs as well; only the pointer calls are
    // compared.
    for (const std::string& entry : takeWindowLog())
        if (entry.find(".pointer") != std::string::npos) pointerCalls.push_back(entry);
    // The release of the first press reaches neither window.
    EXPECT_EQ(pointerCalls, (Log{"map.pointerDown 10 20", "dialog.pointerDown 30 40",
                                 "dialog.pointerUp 30 40", "map.pointerDown 50 60"}));
}

// A wheel turned three notches at once is three calls; a dialog on top
// takes them from the map, and the splash hides both.
TEST_F(ApplicationHostTest, EachWheelNotchIsOneCallOfTheWindowOnTop) {
    auto turn = [this](std::int32_t steps) {
        WheelEvent event(steps);
        raiseOnWindow(event);
    };
    const std::int32_t inputsBefore = app.inputs;
    turn(2);
    // Two notches in one event count as one handled event, even with no window to call.
    EXPECT_EQ(pump(), 1);

    RecordingWindow map("map", windowLog), dialog("dialog", windowLog);
    app.windowStack().push(&map);
    turn(1);
    turn(-1);
    turn(3);
    pump();
    app.windowStack().push(&dialog);
    turn(-2);
    pump();
    EXPECT_EQ(takeWindowLog(), (Log{"map.wheel 1", "map.wheel -1", "map.wheel 1", "map.wheel 1",
                                    "map.wheel 1", "dialog.wheel -1", "dialog.wheel -1"}));
    // Inputs are counted by event, not by notch: the five turns so far give 5, while the windows
    // got seven calls.
    EXPECT_EQ(app.inputs - inputsBefore, 5);

    app.showSplash(new FakeSplash(windowLog, 0));
    takeWindowLog();
    turn(1);
    pump();
    EXPECT_EQ(takeWindowLog(), Log{});
    // A turn under the splash is not counted as input at all.
    EXPECT_EQ(app.inputs - inputsBefore, 5);
    app.destroySplash();
    app.windowStack().clear();
}

TEST_F(ApplicationHostTest, DisablingGesturesEndsAPressAndStopsPointerInput) {
    RecordingWindow map("map", windowLog);
    // The window is made the pointer's target directly, without the window stack.
    host().setTopWindow(&map);
    PointerDownEvent down(1, 10, 20);
    raiseOnWindow(down);
    pump();
    // Ends the press at once: the map gets a pointerUp at 10, 20, where it was pressed, so it is
    // not left waiting for a release.
    app.setGesturesEnabled(false);
    EXPECT_FALSE(app.gesturesEnabled());
    PointerDownEvent ignored(1, 30, 40);
    raiseOnWindow(ignored);
    pump();
    app.setGesturesEnabled(true);
    PointerDownEvent again(1, 50, 60);
    raiseOnWindow(again);
    pump();
    EXPECT_EQ(takeWindowLog(),
              (Log{"map.pointerDown 10 20", "map.pointerUp 10 20", "map.pointerDown 50 60"}));
    // The host must not keep a pointer to the local window.
    host().setTopWindow(nullptr);
}

// --- Drawing ---------------------------------------------------------------------------

TEST_F(ApplicationHostTest, FramesAreDrawnOnlyIntoAReadySurfaceOfTheScreenSize) {
    RecordingWindow map("map", windowLog);
    map.colour(0xFF00FF00);
    app.windowStack().push(&map);
    app.windowStack().activateTop();

    WindowActivatedEvent activated(800, 480);
    raiseOnWindow(activated);
    pump();
    app.redraw(true);
    // The screen size is known by now, but even a forced redraw needs a surface.
    EXPECT_TRUE(window.frames.empty()) << "no surface yet";

    SurfaceCreatedEvent created;
    raiseOnWindow(created);
    pump();
    EXPECT_TRUE(host().isSurfaceReady());
    app.redraw(false);
    ASSERT_EQ(window.frames.size(), 1u);
    // The far corner pixel shows that the frame covers the whole 800 x 480.
    EXPECT_EQ(window.frames[0].at(799, 479), 0xFF00FF00u);

    app.redraw(false);  // nothing changed
    EXPECT_EQ(window.frames.size(), 1u);
    map.needsRepaint(true);
    app.redraw(false);
    EXPECT_EQ(window.frames.size(), 2u);
    // Cleared again so that the next frame can come only from the forced redraw.
    map.needsRepaint(false);
    app.redraw(true);
    EXPECT_EQ(window.frames.size(), 3u);

    window.resizeSurface(640, 480);  // the application still sees 800 x 480
    app.redraw(true);
    EXPECT_EQ(window.frames.size(), 3u);
    // Put back so that the last redraw can fail for one reason only, the destroyed surface.
    window.resizeSurface(800, 480);

    SurfaceDestroyedEvent destroyed;
    raiseOnWindow(destroyed);
    pump();
    app.redraw(true);
    EXPECT_EQ(window.frames.size(), 3u);
    // Each lock of the window has its unlock, also after the redraws that drew nothing.
    EXPECT_EQ(window.locks, window.unlocks);
    app.windowStack().clear();
}

TEST_F(ApplicationHostTest, TheSceneIsBoundOnceToTheSurfaceOfTheScreenSizeAndReleasedWithIt) {
    FakeSceneContext scene(windowLog);
    app.setSceneContext(&scene);
    std::int32_t bound = 0;
    os::EventHandler<SceneSurfaceBoundEvent> onBound(&app.events(), &bound,
                                                     [](void* c, SceneSurfaceBoundEvent&) {
                                                         ++*static_cast<int*>(c);
                                                     });

    bringUp();  // the surface exists before the size is known: no binding then
    EXPECT_EQ(takeWindowLog(), (Log{"scene.bind 800x480"}));
    EXPECT_EQ(bound, 1);
    // A scene that is already bound to this size is not bound a second time.
    app.bindSceneSurface();
    EXPECT_TRUE(takeWindowLog().empty());

    host().setScreenSize(ScreenSize{640, 480}, false);  // the surface is still 800 wide
    // The screen is 640 wide and the surface 800, so binding waits until both agree.
    EXPECT_TRUE(takeWindowLog().empty());
    window.resizeSurface(640, 480);
    app.bindSceneSurface();
    EXPECT_EQ(takeWindowLog(), (Log{"scene.bind 640x480"}));
    EXPECT_EQ(bound, 2);

    // The scene is still asked to bind after the release, but when it refuses, no
    // SceneSurfaceBoundEvent is raised and the count stays at 2.
    scene.refuses = true;
    SurfaceDestroyedEvent destroyed;
    raiseOnWindow(destroyed);
    pump();
    app.bindSceneSurface();
    EXPECT_EQ(takeWindowLog(), (Log{"scene.release", "scene.bind 640x480"}));
    EXPECT_EQ(bound, 2);

    // With redraws off a new surface is not bound.
    app.disableRedraw();
    SurfaceCreatedEvent created;
    raiseOnWindow(created);
    pump();
    EXPECT_TRUE(takeWindowLog().empty());
    app.enableRedraw();
    app.setSceneContext(nullptr);
}

TEST_F(ApplicationHostTest, FramesGetTheScenesColourLevelsUnlessBothAreNeutral) {
    FakeSceneContext scene(windowLog);
    // The scene never binds here, and the frames get its levels all the same.
    scene.refuses = true;
    app.setSceneContext(&scene);
    bringUp();
    RecordingWindow map("map", windowLog);
    map.colour(0xFF405060);
    app.windowStack().push(&map);

    graphics::Painter expected(graphics::Argb32, 4, 4);
    expected.fillRect(graphics::Rect(0, 0, 4, 4), 0xFF405060);
    // The expected pixel comes from the same painter routine, so this checks that the scene's
    // levels reach the frame, not the arithmetic itself.
    expected.adjustBrightnessContrast(70, 40);
    // If the levels left the colour as it is, the second row would pass even with no adjustment
    // made.
    ASSERT_NE(*expected.target->pixel32(0, 0), 0xFF405060u);

    struct Case {
        std::int32_t brightness;
        std::int32_t contrast;
        bool lit;
        std::uint32_t pixel;
    };
    const Case cases[] = {
        {50, 50, false, 0xFF405060},
        {70, 40, true, *expected.target->pixel32(0, 0)},
    };
    for (const Case& c : cases) {
        scene.brightnessLevel = c.brightness;
        scene.contrastLevel = c.contrast;
        scene.lit = c.lit;
        takeWindowLog();
        app.redraw(true);
        ASSERT_FALSE(window.frames.empty());
        EXPECT_EQ(window.frames.back().at(10, 10), c.pixel);
        const Log log = takeWindowLog();
        // For a lit scene, finishing the frame is the last call, after the window has painted; an
        // unlit one does not get it.
        EXPECT_EQ(log.back() == "scene.finishFrame", c.lit);
    }
    app.windowStack().clear();
    app.setSceneContext(nullptr);
}

// --- Timers ----------------------------------------------------------------------------

struct CountingTarget : os::Functor {
    void invoke(std::int32_t id, std::intptr_t) override {
        // The id is stored before the atomic counter goes up, so code that sees the new count also
        // sees the id that belongs to it.
        lastId = id;
        ++calls;
    }
    std::atomic<std::int32_t> calls{0};
    std::int32_t lastId = -1;
};

// Pumps until the target ran; false when that has not happened after a
// minute (a hung test, not a measurement).
bool pumpUntilCalled(ApplicationHost& host, CountingTarget& target) {
    // 600 passes that each wait at most 100 ms make up the minute. The loop pumps on the caller's
    // thread, which is where the target runs.
    for (int i = 0; i < 600 && target.calls == 0; ++i) host.pump().pumpOnce(100);
    return target.calls > 0;
}

TEST_F(ApplicationHostTest, ATimerRunsItsTargetOnThePumpingThreadWithItsId) {
    CountingTarget target;
    std::int32_t id = app.startTimer(10, &target);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(pumpUntilCalled(host(), target));
    EXPECT_EQ(target.lastId, id);
    // killTimer() takes the id by reference and sets it to -1.
    app.killTimer(id);
    EXPECT_EQ(id, -1);
}

// Idle but for a timer, the application thread sleeps until the timer is
// due: each pass of its pump that waited was ended by an expiry, and only a
// pass that ran one is followed by one that finds nothing.
TEST_F(ApplicationHostTest, AnIdleHostsPumpWakesOnlyForItsTimersExpiries) {
    // Handles what the start left queued, so that the first counted pass finds an idle host.
    pump();
    CountingTarget target;
    std::int32_t id = app.startTimer(250, &target);
    ASSERT_GT(id, 0);
    std::int32_t passes = 0;
    while (target.calls < 2) {
        host().pump().pumpOnce();
        ++passes;
    }
    app.killTimer(id);
    // Each expiry accounts for at most two passes, the one that runs it and one that finds
    // nothing, so two calls allow four passes. A pump that polled would need far more in 250 ms.
    EXPECT_LE(passes, 2 * target.calls);
}

TEST_F(ApplicationHostTest, AKilledTimerWhoseExpiryAlreadyWaitsNeverRuns) {
    CountingTarget target;
    std::int32_t id = app.startTimer(10, &target);
    ASSERT_GT(id, 0);
    // Let an expiry reach the timer queue without running it.
    for (int i = 0; i < 60000 && host().timerQueue().queuedCount() == 0; ++i) os::sleep(1);
    ASSERT_EQ(host().timerQueue().queuedCount(), 1u);
    app.killTimer(id);
    // Killing also takes the waiting expiry out of the queue; stopping the timer alone would let
    // the target run at the next pump, perhaps after it was destroyed.
    EXPECT_EQ(host().timerQueue().queuedCount(), 0u);
    pump();
    EXPECT_EQ(target.calls, 0);
}

TEST_F(ApplicationHostTest, KillingTwiceDoesNotKillATimerThatTookTheFreedId) {
    CountingTarget first, second;
    std::int32_t id = app.startTimer(10, &first);
    app.killTimer(id);
    // May get the number that was just freed. The second kill below must not hit it, and cannot,
    // because the first one left -1 in id.
    std::int32_t next = app.startTimer(10, &second);
    app.killTimer(id);  // -1 by now: nothing
    EXPECT_EQ(id, -1);
    ASSERT_TRUE(pumpUntilCalled(host(), second));
    EXPECT_EQ(second.lastId, next);
    // Nothing was pumped between the start and the kill of the first timer, so its target never
    // had a chance to run.
    EXPECT_EQ(first.calls, 0);
    app.killTimer(next);
}

// --- Shut-down -------------------------------------------------------------------------

TEST_F(ApplicationHostTest, StoppingTwiceIsHarmlessAndLeavesNoServices) {
    CountingTarget target;
    std::int32_t id = app.startTimer(10, &target);
    ASSERT_GT(id, 0);
    host().stop();
    host().stop();
    EXPECT_EQ(host().messageSource(), nullptr);
    // After the stop a timer cannot be started, which the caller learns from the id -1.
    EXPECT_EQ(app.startTimer(10, &target), -1);
    app.killTimer(id);  // no timer thread any more: nothing
    press(0, 'A');      // nobody listens
    EXPECT_EQ(pump(), 0);
    // A message posted after the stop is not queued for a later run.
    app.postMessage(7, 0);
    // The join makes sure that the post is over before the queue is counted.
    std::thread([this] { app.postMessage(8, 0); }).join();
    EXPECT_EQ(host().messageQueue().queuedCount(), 0u);
}

// Every posted record is the application's from the moment it is posted:
// one the host will never deliver goes back to it, whether it still waits
// at the stop or comes after it, from any thread.
TEST_F(ApplicationHostTest, MessagesThatWillNeverRunAreHandedBackForTheirRecords) {
    // A message can be handed back on the thread that posted it, so the list needs a lock while it
    // is written.
    std::mutex lock;
    std::vector<std::pair<std::int32_t, std::intptr_t>> discarded;
    app.onDiscard = [&](std::int32_t id, std::intptr_t parameter) {
        std::lock_guard<std::mutex> hold(lock);
        discarded.emplace_back(id, parameter);
    };
    app.postMessage(4, 0x40);
    app.postMessage(5, 0x50);
    // Module events share the queue; they are not the application's.
    host().messageQueue().post(new WindowResizedEvent(1, 2));
    host().stop();
    using Discarded = std::vector<std::pair<std::int32_t, std::intptr_t>>;
    // Both waiting messages come back during stop(), in the order they were posted and with their
    // parameters unchanged.
    EXPECT_EQ(discarded, (Discarded{{4, 0x40}, {5, 0x50}}));
    EXPECT_EQ(host().messageQueue().queuedCount(), 1u);
    discarded.clear();
    app.postMessage(6, 0x60);
    std::thread([this] { app.postMessage(7, 0x70); }).join();
    // After the stop a message comes back without passing through the queue. The join fixes the
    // order of the two and lets the list be read here without the lock.
    EXPECT_EQ(discarded, (Discarded{{6, 0x60}, {7, 0x70}}));
    EXPECT_EQ(host().messageQueue().queuedCount(), 1u);
}

}  // namespace
}  // namespace app
