#include "program/Navigator.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/testing/HostFakes.h"
#include "program/ProgramParts.h"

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

}  // namespace
}  // namespace program
