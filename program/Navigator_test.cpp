#include "program/Navigator.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "app/host/ApplicationHost.h"
#include "app/testing/HostFakes.h"
#include "program/Commands.h"
#include "program/ProgramParts.h"
#include "program/testing/RecordingParts.h"

namespace program {
namespace {

// A signal may arrive before the navigator exists, while it runs, or after
// it is gone: only a live one is posted to.
TEST(NavigatorLife, OnlyALiveNavigatorTakesPostsFromOtherThreads) {
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramParts parts;

    EXPECT_EQ(Navigator::instance(), nullptr);
    EXPECT_FALSE(Navigator::postToLive(30, 0));
    {
        std::optional<Navigator> navigator;
        navigator.emplace(parts);
        EXPECT_EQ(Navigator::instance(), &*navigator);
        EXPECT_EQ(&navigator->parts(), &parts);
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
    testing::RecordingParts parts(log);
    Navigator navigator(parts);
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

}  // namespace
}  // namespace program
