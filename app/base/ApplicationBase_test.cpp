#include "app/base/ApplicationBase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/host/ApplicationHost.h"
#include "app/testing/HostFakes.h"
#include "base/streams/BlockCache.h"
#include "base/system/Exception.h"
#include "base/system/Functor.h"
#include "base/testing/Printers.h"
#include "graphics/raster/core/Painter.h"

namespace app {
namespace {

using testing::FakeSplash;
using testing::HostTest;
using testing::RecordingWindow;
using testing::TestApplication;
using Log = std::vector<std::string>;

// Commands the tests post to drive nested modal runs from inside the pump,
// as dialogs opened by other dialogs are.
constexpr std::int32_t kRunWindow = 1;  // parameter: the Window*
constexpr std::int32_t kCloseTop = 2;   // parameter: the result
constexpr std::int32_t kProbeDepth = 3;

class ApplicationBaseTest : public HostTest {
protected:
    ApplicationBaseTest() {
        app.onCommand = [this](std::int32_t id, std::intptr_t parameter) {
            if (id == kRunWindow) app.runModal(reinterpret_cast<Window*>(parameter));
            if (id == kCloseTop) {
                Window* top = app.topWindow();
                top->closed = true;
                top->result = static_cast<std::int32_t>(parameter);
            }
            if (id == kProbeDepth) depths.push_back(app.overlayDepth());
        };
        app.takeLog();
    }
    void post(std::int32_t id, std::intptr_t parameter) { app.postMessage(id, parameter); }
    void postRun(Window& window) { post(kRunWindow, reinterpret_cast<std::intptr_t>(&window)); }

    std::vector<std::int32_t> depths;
};

struct RecordingHandler : os::Functor {
    void invoke(std::int32_t id, std::intptr_t flag) override { calls.push_back({id, flag}); }
    std::vector<std::pair<std::int32_t, std::intptr_t>> calls;
};

TEST_F(ApplicationBaseTest, RegisteredIdsCountDownFromTheWorkItemRunnersAndComeBackWhenFreed) {
    // The work-item runner takes the first id when the application is built.
    struct Item : os::Functor {
        void invoke(std::int32_t id, std::intptr_t) override { *seen = id; }
        std::int32_t* seen;
    };
    std::int32_t runnerId = 0;
    auto* item = new Item;
    item->seen = &runnerId;
    app.postToHandler(item);
    pump();
    EXPECT_EQ(runnerId, -1000);

    RecordingHandler first, second, third;
    std::int32_t a = app.registerMessage(&first);
    const std::int32_t b = app.registerMessage(&second);
    EXPECT_EQ(a, -1001);
    EXPECT_EQ(b, -1002);
    app.unregisterMessage(a);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(app.registerMessage(&third), -1001);

    app.dispatchMessage(-1001, 6);
    app.dispatchMessage(-1002, 7);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(third.calls, (std::vector<std::pair<std::int32_t, std::intptr_t>>{{-1001, 6}}));
    EXPECT_EQ(second.calls, (std::vector<std::pair<std::int32_t, std::intptr_t>>{{-1002, 7}}));
}

TEST_F(ApplicationBaseTest, MessageIdsAboveTheRegisteredRangeAreCommands) {
    RecordingHandler handler;
    const std::int32_t id = app.registerMessage(&handler);
    app.dispatchMessage(-999, 5);
    app.dispatchMessage(9, 1);
    app.dispatchMessage(id, 2);
    app.dispatchMessage(id - 1, 3);  // unbound: dropped
    EXPECT_EQ(app.takeLog(), (Log{"handleCommand -999 5", "handleCommand 9 1"}));
    EXPECT_EQ(handler.calls, (std::vector<std::pair<std::int32_t, std::intptr_t>>{{id, 2}}));
}

TEST_F(ApplicationBaseTest, MessagesPostedFromAnyThreadRunOnThePumpingThread) {
    RecordingHandler handler;
    const std::int32_t id = app.registerMessage(&handler);
    std::thread worker([&] {
        app.postMessage(id, 11);
        app.postMessage(9, 12);
    });
    worker.join();
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(pump(), 2);
    EXPECT_EQ(handler.calls, (std::vector<std::pair<std::int32_t, std::intptr_t>>{{id, 11}}));
    EXPECT_EQ(app.takeLog(), (Log{"handleCommand 9 12"}));
}

TEST(ApplicationBase, MessagesAreDroppedBeforeTheHostStartsAndAfterItStops) {
    TestApplication app;
    app.postMessage(9, 1);
    app.host().start();
    app.postMessage(9, 2);
    testing::pumpAll(app.host().pump());
    app.host().stop();
    app.postMessage(9, 3);
    testing::pumpAll(app.host().pump());
    EXPECT_EQ(app.takeLog(), (Log{"handleCommand 9 2"}));
    EXPECT_EQ(app.startTimer(10, nullptr), -1);
}

struct CountedItem : os::Functor {
    CountedItem(std::int32_t& deletions, bool throws) : deletions_(deletions), throws_(throws) {}
    ~CountedItem() override { ++deletions_; }
    void invoke(std::int32_t, std::intptr_t flag) override {
        ranWith = flag;
        if (throws_) throw os::Exception(u"item failed");
    }
    std::intptr_t ranWith = 0;

private:
    std::int32_t& deletions_;
    bool throws_;
};

TEST_F(ApplicationBaseTest, WorkItemsRunOnceAndGoEvenWhenTheyThrow) {
    std::int32_t deletions = 0;
    auto* good = new CountedItem(deletions, false);
    auto* bad = new CountedItem(deletions, true);
    app.postToHandler(good);
    app.postToHandler(bad);
    EXPECT_EQ(pump(), 2);
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(app.takeLog(), (Log{"showException item failed"}));
}

TEST(ApplicationBase, WorkItemsThatNeverRunAreDeletedWithTheApplication) {
    std::int32_t deletions = 0;
    {
        TestApplication app;
        app.postToHandler(new CountedItem(deletions, false));  // dropped: not started
        app.host().start();
        app.postToHandler(new CountedItem(deletions, false));  // never pumped
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 2);
}

TEST_F(ApplicationBaseTest, ModalRunOfNoWindowReturnsAtOnce) {
    post(9, 0);
    app.runModal(nullptr);
    EXPECT_TRUE(app.takeLog().empty());
    EXPECT_EQ(pump(), 1);
}

TEST_F(ApplicationBaseTest, AWindowClosedBeforeItsLoopIsPoppedWithoutPumping) {
    bringUp();
    app.takeLog();
    takeWindowLog();
    RecordingWindow dialog("w", windowLog);
    dialog.colour(0x11223344).closeWith(4);
    post(9, 0);
    app.runModal(&dialog);
    EXPECT_EQ(takeWindowLog(), (Log{"w.create", "w.setScreenSize 800x480", "w.show", "w.resume",
                                    "w.dimColor 0", "w.paint", "w.suspend", "w.killTimers"}));
    EXPECT_TRUE(app.takeLog().empty());
    EXPECT_TRUE(app.windowStack().isEmpty());
    EXPECT_EQ(dialog.result, 4);
    ASSERT_EQ(window.frames.size(), 1u);  // drawn once, when it was pushed
    EXPECT_EQ(window.frames[0].at(0, 0), 0x11223344u);
}

TEST_F(ApplicationBaseTest, ClosingWithAllOverThreeWindowsRunsDownToTheMapAndStops) {
    bringUp();
    RecordingWindow map("map", windowLog), first("first", windowLog), second("second", windowLog);
    map.closesWithChild(false);
    postRun(first);
    postRun(second);
    post(kCloseTop, Window::kCloseAll);
    post(kCloseTop, 0);  // reaches the map once the dialogs are gone
    takeWindowLog();
    app.runModal(&map);

    EXPECT_EQ(second.result, Window::kCloseAll);
    EXPECT_TRUE(first.closed);
    EXPECT_EQ(first.result, Window::kCloseAll);
    EXPECT_EQ(map.result, 0);
    EXPECT_EQ(
        takeWindowLog(),
        (Log{"map.create", "map.setScreenSize 800x480", "map.show", "map.resume", "map.dimColor 0",
             "map.paint", "map.suspend", "first.create", "first.setScreenSize 800x480", "first.show",
             "first.resume", "first.dimColor 0", "first.paint", "first.suspend", "second.create",
             "second.setScreenSize 800x480", "second.show", "second.resume", "second.dimColor 0",
             "second.paint",
             // second closes; first is closed with it and popped in turn
             "second.suspend", "second.killTimers", "first.dimColor 0", "first.suspend", "first.killTimers",
             // the map refuses: it gets the screen again and resumes
             "map.setScreenSize 800x480", "map.resume", "map.dimColor 0", "map.suspend", "map.killTimers"}));
    EXPECT_TRUE(app.windowStack().isEmpty());
}

struct CascadeCase {
    const char* name;
    std::int32_t closingResult;
    bool mapClosesWithChild;
    bool mapNeedsClosing;  // the map is still open after the cascade
    std::int32_t firstResult;
    std::int32_t mapResult;
};

TEST_F(ApplicationBaseTest, ClosingResultsCascadeOverThreeWindowsAsFarAsTheyReach) {
    bringUp();
    const CascadeCase cases[] = {
        {"close with parent: only the window below", Window::kCloseWithParent, true, true, 0, 9},
        {"close all: every window that agrees", Window::kCloseAll, true, false, Window::kCloseAll,
         Window::kCloseAll},
        {"close all: stops at the map", Window::kCloseAll, false, true, Window::kCloseAll, 9},
        {"ordinary result: nothing below", 5, true, true, -7, 9},
    };
    for (const CascadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow map("map", windowLog), first("first", windowLog), second("second", windowLog);
        map.closesWithChild(c.mapClosesWithChild);
        postRun(first);
        postRun(second);
        post(kCloseTop, c.closingResult);
        // What the cascade leaves open is closed by hand, top first.
        if (c.firstResult == -7) post(kCloseTop, -7);
        if (c.mapNeedsClosing) post(kCloseTop, 9);
        app.runModal(&map);
        EXPECT_EQ(second.result, c.closingResult);
        EXPECT_TRUE(first.closed);
        EXPECT_TRUE(map.closed);
        EXPECT_EQ(first.result, c.firstResult);
        EXPECT_EQ(map.result, c.mapResult);
        EXPECT_TRUE(app.windowStack().isEmpty());
        EXPECT_EQ(pump(), 0);
    }
}

TEST_F(ApplicationBaseTest, OverlayDepthCountsStackedOverlaysAndDimsTheWindowBelow) {
    bringUp();
    RecordingWindow map("map", windowLog), menu("menu", windowLog), popup("popup", windowLog),
        dialog("dialog", windowLog);
    map.colour(0x100);
    menu.colour(0x300).overlay();
    popup.colour(0x400).overlay();
    dialog.colour(0x200);
    postRun(menu);
    postRun(popup);
    post(kProbeDepth, 0);
    post(kCloseTop, 0);  // the popup
    post(kProbeDepth, 0);
    postRun(dialog);
    post(kProbeDepth, 0);
    post(kCloseTop, 0);  // the dialog
    post(kCloseTop, 0);  // the menu
    post(kCloseTop, 0);  // the map
    window.backgrounds.clear();
    app.runModal(&map);

    EXPECT_EQ(depths, (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(app.overlayDepth(), 0);
    // The map is asked through both overlays with the depth; an opaque
    // dialog gives its own colour.
    EXPECT_EQ(window.backgrounds,
              (std::vector<std::uint32_t>{0x100, 0x101, 0x102, 0x101, 0x200, 0x100, 0x100}));
}

TEST_F(ApplicationBaseTest, TheTopWindowAndTheVisibleOnesFollowTheRuns) {
    bringUp();
    RecordingWindow map("map", windowLog), menu("menu", windowLog);
    menu.overlay();
    std::vector<const Window*> tops;
    std::vector<bool> mapVisible;
    app.onCommand = [&](std::int32_t id, std::intptr_t) {
        tops.push_back(app.topWindow());
        mapVisible.push_back(app.hasWindow(&map));
        if (id == 1) app.runModal(&menu);
        if (id == 2) app.topWindow()->closed = true;
    };
    post(1, 0);
    post(3, 0);
    post(2, 0);  // the menu
    post(2, 0);  // the map
    EXPECT_EQ(app.topWindow(), nullptr);
    app.runModal(&map);
    EXPECT_EQ(tops, (std::vector<const Window*>{&map, &menu, &menu, &map}));
    EXPECT_EQ(mapVisible, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(app.topWindow(), nullptr);
}

TEST_F(ApplicationBaseTest, AWindowThatFailsWhileBeingCreatedDoesNotStayOnTheStack) {
    struct Failing : RecordingWindow {
        using RecordingWindow::RecordingWindow;
        void create() override { throw os::Exception(u"no skin"); }
    };
    bringUp();
    RecordingWindow map("map", windowLog);
    Failing dialog("dialog", windowLog);
    app.windowStack().push(&map);
    EXPECT_THROW(app.runModal(&dialog), os::Exception);
    EXPECT_EQ(app.topWindow(), &map);
}

// --- Splash ----------------------------------------------------------------------------

TEST_F(ApplicationBaseTest, TheSplashCoversTheWindowsUntilItStepsAside) {
    bringUp();
    RecordingWindow map("map", windowLog);
    // A window repaints after a new screen size, as a resized dialog does.
    map.colour(0xFF0000FF).needsRepaint(true);
    app.windowStack().push(&map);
    app.showSplash(new FakeSplash(windowLog, 0xFF00FF00));
    EXPECT_TRUE(app.isSplashActive());
    EXPECT_EQ(window.backgrounds.back(), 0xFF00FF00u);
    EXPECT_EQ(takeWindowLog(), (Log{"splash.setHidden 0", "splash.setSize 800x480"}));

    app.setSplashMode(1, 2);
    app.setSplashStatus(os::String(u"Loading"), 3);
    EXPECT_EQ(takeWindowLog(), (Log{"splash.setMode 1 2", "splash.setStatus Loading 3", "splash.paint"}));
    ASSERT_FALSE(window.frames.empty());
    EXPECT_EQ(window.frames.back().at(5, 5), 0xFF00FF00u);

    app.takeLog();
    app.hideSplash();
    EXPECT_FALSE(app.isSplashActive());
    EXPECT_EQ(window.backgrounds.back(), 0xFF0000FFu);
    EXPECT_EQ(takeWindowLog(),
              (Log{"splash.setHidden 1", "map.dimColor 0", "map.setScreenSize 800x480", "map.paint"}));
    EXPECT_EQ(app.takeLog(), (Log{"onScreenSizeChanged 800x480"}));
    EXPECT_EQ(window.frames.back().at(5, 5), 0xFF0000FFu);

    // Hidden, it takes no redraw and hides no further.
    app.hideSplash();
    app.setSplashStatus(os::String(u"Again"), 0);
    EXPECT_EQ(takeWindowLog(), (Log{"splash.setStatus Again 0"}));

    // Shown again without a new splash, it comes back in front.
    app.showSplash(nullptr);
    EXPECT_TRUE(app.isSplashActive());
    EXPECT_EQ(takeWindowLog(), (Log{"splash.setHidden 0", "splash.setSize 800x480"}));
    app.windowStack().clear();
}

TEST_F(ApplicationBaseTest, DestroyingTheSplashGivesTheScreenBackAndMinimisesOtherNativeWindows) {
    struct Other : RegisteredNativeWindow {
        explicit Other(std::int32_t& count) : minimised(count) {}
        void minimize() override { ++minimised; }
        std::int32_t& minimised;
    };
    std::int32_t minimised = 0;
    ASSERT_TRUE(platform.nativeWindows().append(new Other(minimised)));
    bringUp();
    RecordingWindow map("map", windowLog);
    map.needsRepaint(true);
    app.windowStack().push(&map);
    bool deleted = false;
    app.showSplash(new FakeSplash(windowLog, 1, &deleted));
    bool replacedDeleted = false;
    app.showSplash(new FakeSplash(windowLog, 2, &replacedDeleted));
    EXPECT_TRUE(deleted);
    takeWindowLog();
    app.takeLog();

    app.destroySplash();
    EXPECT_TRUE(replacedDeleted);
    EXPECT_EQ(app.splash(), nullptr);
    EXPECT_EQ(takeWindowLog(), (Log{"map.dimColor 0", "map.setScreenSize 800x480", "map.paint"}));
    EXPECT_EQ(app.takeLog(), (Log{"onScreenSizeChanged 800x480"}));
    EXPECT_EQ(minimised, 1);
    app.destroySplash();  // none held: nothing
    EXPECT_EQ(minimised, 1);
    app.windowStack().clear();
}

// --- Platform --------------------------------------------------------------------------

TEST_F(ApplicationBaseTest, ErrorBoxesWaitCursorAndNotificationsGoThroughThePlatformWindow) {
    app.showMessage(u"%d files missing", 3);
    app.showErrorBox(os::String(u"Caption"), os::String(u"Text"));
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[0],
              std::make_pair(std::u16string(u"Orvalis Navigator"), std::u16string(u"3 files missing")));
    EXPECT_EQ(platform.boxes[1], std::make_pair(std::u16string(u"Caption"), std::u16string(u"Text")));
    app.setWaitCursor(true);
    app.setWaitCursor(false);
    EXPECT_EQ(platform.waitCursor, (std::vector<bool>{true, false}));
    app.notifyPlatform(4);
    EXPECT_EQ(platform.notified, (std::vector<std::int32_t>{4}));
    EXPECT_EQ(app.platformExtension(), nullptr);
    EXPECT_EQ(app.translatedProductName(), os::String(u"Orvalis Navigator"));
}

// --- Screen capture --------------------------------------------------------------------

struct Memory {
    static inline bool low = false;
    static inline std::size_t available = 0;
    static bool isLow() { return low; }
    static std::size_t availableBytes() { return available; }
};

TEST_F(ApplicationBaseTest, CaptureCopiesTheBackBufferOnlyWithMemoryToSpare) {
    const ApplicationBase::MemoryProbe probe{&Memory::isLow, &Memory::availableBytes};
    ApplicationBase::setMemoryProbe(&probe);
    WindowSurface* surface = window.surface();
    surface->painter().fillRect(graphics::Rect(0, 0, 800, 480), 0xFF123456);

    struct Case {
        const char* name;
        bool low;
        std::size_t available;
        bool copied;
    };
    const Case cases[] = {
        {"just enough", false, 5242880, true},
        {"one byte short", false, 5242879, false},
        {"memory reported low", true, 1u << 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Memory::low = c.low;
        Memory::available = c.available;
        std::unique_ptr<graphics::Painter> copy = app.captureScreen();
        EXPECT_EQ(copy != nullptr, c.copied);
        if (copy) {
            EXPECT_EQ(copy->width(), 800);
            EXPECT_EQ(copy->height(), 480);
            EXPECT_EQ(*copy->target->pixel32(799, 479), 0xFF123456u);
            EXPECT_NE(copy->target, surface->painter().target);
        }
        EXPECT_EQ(window.locks, window.unlocks);
    }
    Memory::low = false;
    Memory::available = 1u << 30;
    window.dropSurface();
    EXPECT_EQ(app.captureScreen(), nullptr);
    EXPECT_EQ(window.locks, window.unlocks);
    ApplicationBase::setMemoryProbe(nullptr);
}

TEST(ApplicationBase, TheBlockCacheIsMadeWhenTheApplicationIs) {
    TestApplication app;
    // Made already: a later sizing is refused.
    EXPECT_FALSE(os::Cache::configure(os::CacheSizing::forBudget(65536, 16)));
}

// --- Hard end --------------------------------------------------------------------------

TEST(ApplicationBase, HardEndRunsTheExitOperationAndEndsEvenWhenItThrows) {
    static Log ends;
    ends.clear();
    ApplicationBase::ProcessEnd previous = ApplicationBase::setProcessEnd([] { ends.push_back("end"); });
    TestApplication app;
    app.onExitHook = [] { throw os::Exception(u"exit failed"); };
    app.endProcess();
    EXPECT_EQ(app.takeLog(), (Log{"onExit"}));
    EXPECT_EQ(ends, (Log{"end"}));
    ApplicationBase::setProcessEnd(previous);
}

TEST(ApplicationBase, HardEndEndsTheProcessWithCodeThree) {
    EXPECT_EXIT(
        {
            TestApplication app;
            app.onExitHook = [] { std::fprintf(stderr, "exit operation ran\n"); };
            app.endProcess();
        },
        ::testing::ExitedWithCode(3), "exit operation ran");
}

// --- Run -------------------------------------------------------------------------------

TEST(ApplicationBase, RunStartsTheHostAroundInitialiseAndShutDown) {
    TestApplication app;
    bool postedDuringRun = false;
    app.onInitialize = [&] {
        app.postMessage(9, 0);
        postedDuringRun = testing::pumpAll(app.host().pump()) == 1;
    };
    app.run(os::String(u"/opt/orvalis/orvalis"));
    EXPECT_TRUE(postedDuringRun);
    EXPECT_EQ(app.programPath(), os::String(u"/opt/orvalis/orvalis"));
    EXPECT_EQ(app.takeLog(), (Log{"initialize", "handleCommand 9 0", "shutdown"}));
    app.postMessage(9, 1);  // the host has stopped
    EXPECT_EQ(testing::pumpAll(app.host().pump()), 0);
}

TEST_F(ApplicationBaseTest, ShuttingDownWithEverythingStillQueuedLeavesNothingBehind) {
    bringUp();
    RecordingWindow map("map", windowLog);
    app.windowStack().push(&map);
    for (int i = 0; i < 50; ++i) {
        KeyDownEvent key(0, 65, 0);
        raiseOnPlatform(key);
        CharEvent character(u'a', 8);
        raiseOnPlatform(character);
        PointerMoveEvent move(1, i, i);
        raiseOnWindow(move);
        WindowResizedEvent size(800 - i, 480);
        raiseOnWindow(size);
        app.postMessage(9, i);
        app.postToHandler(new RecordingHandler);
    }
    EXPECT_TRUE(app.hasPendingPointerInput());
    // The fixture's teardown destroys the application with all of it queued.
}

}  // namespace
}  // namespace app
