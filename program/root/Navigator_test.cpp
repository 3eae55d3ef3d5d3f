#include "program/root/Navigator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/host/ApplicationHost.h"
#include "app/testing/HostFakes.h"
#include "program/root/Commands.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/RecordingSubsystems.h"

namespace program {
namespace {

// A signal may arrive before the navigator exists, while it runs, or after
// it is gone: only a live one is posted to.
TEST(NavigatorLife, OnlyALiveNavigatorTakesPostsFromOtherThreads) {
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;

    EXPECT_EQ(Navigator::instance(), nullptr);
    EXPECT_FALSE(Navigator::postToLive(30, 0));
    {
        std::optional<Navigator> navigator;
        navigator.emplace(subsystems);
        EXPECT_EQ(Navigator::instance(), &*navigator);
        EXPECT_EQ(&navigator->subsystems(), &subsystems);
        EXPECT_TRUE(Navigator::postToLive(30, 0));
    }
    EXPECT_EQ(Navigator::instance(), nullptr);
    EXPECT_FALSE(Navigator::postToLive(30, 0));
}

// A post from another thread reaches handleCommand on the application
// thread once the queue is pumped, not before.
TEST(NavigatorLife, APostFromAnotherThreadReachesTheCommandHandler) {
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    testing::Log log;
    testing::RecordingSubsystems subsystems(log);
    Navigator navigator(subsystems);
    navigator.host().start();
    bool posted = false;
    // Command 31 (the splash is gone) marks the map for a redraw.
    std::thread poster([&posted] { posted = Navigator::postToLive(command::kSplashGone, 0); });
    poster.join();
    EXPECT_TRUE(posted);
    EXPECT_EQ(log, testing::Log{});
    EXPECT_EQ(app::testing::pumpAll(navigator.host().pump()), 1);
    EXPECT_EQ(log, testing::Log{"run MarkMapDirty"});
    navigator.host().stop();
}

// A navigator built where no main window could be watched must not keep the
// close request from the host: a close would then do nothing at all.
TEST(NavigatorLife, WithoutAWatchedWindowTheHostStillHandlesTheClose) {
    testing::Log log;
    testing::RecordingSubsystems subsystems(log);
    Navigator navigator(subsystems);
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    navigator.host().start();
    std::vector<std::string> windowLog;
    app::testing::RecordingWindow map("map", windowLog);
    navigator.windowStack().push(&map);
    app::CloseRequestEvent close;
    nativeWindow.eventDispatcher().dispatch(close);
    app::testing::pumpAll(navigator.host().pump());
    EXPECT_TRUE(map.closed);
    navigator.windowStack().clear();
    navigator.host().stop();
}

// The quit reports what became of its post: a host that takes no messages
// never runs the exit sequence.
TEST(NavigatorLife, AQuitTellsWhetherTheExitSequenceWasPosted) {
    testing::Log log;
    testing::RecordingSubsystems subsystems(log);
    Navigator navigator(subsystems);
    EXPECT_EQ(navigator.quit(false, true), 0) << "before the host starts";
    navigator.host().start();
    EXPECT_EQ(navigator.quit(false, true), 1);
    navigator.host().stop();
    EXPECT_EQ(navigator.quit(false, true), 0) << "after the host stopped";
}

}  // namespace
}  // namespace program
