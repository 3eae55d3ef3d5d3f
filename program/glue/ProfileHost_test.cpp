#include "program/glue/ProfileHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/profiles/ProfileTransaction.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietRouteManager.h"
#include "program/root/Navigator.h"
#include "program/testing/RecordingSubsystems.h"
#include "program/testing/ServicesAccess.h"

namespace program {
namespace {

using Log = std::vector<std::string>;

class RecordingGps final : public app::GpsControllerSeam {
public:
    RecordingGps(Log& log, bool switchedOff) : log_(log), switchedOff_(switchedOff) {}
    bool isHubRunning() override { return !switchedOff_; }
    bool isSwitchedOff() override { return switchedOff_; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return false; }
    void switchOffOrResume(std::int32_t kind) override {
        log_.push_back("gps resume " + std::to_string(kind));
    }
    void switchOnOrHold(std::int32_t kind) override { log_.push_back("gps hold " + std::to_string(kind)); }
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}

private:
    Log& log_;
    bool switchedOff_;
};

class RecordingRoutes final : public app::testing::QuietRouteManager {
public:
    explicit RecordingRoutes(Log& log) : log_(log) {}
    void clearRoute() override { log_.push_back("routes clear"); }
    void clearHolderFlag() override { log_.push_back("routes clear holder flag"); }

private:
    Log& log_;
};

class ProfileHostTest : public ::testing::Test {
protected:
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    testing::Log subsystemsLog;
    testing::RecordingSubsystems subsystems{subsystemsLog};
    Navigator navigator{subsystems};
    NavigatorProfileHost host{navigator};
    Log log;
};

// The reset's GPS step reaches the navigator's GPS controller and route
// manager: only a GPS the user switched off is held, after the route
// holder's flag is cleared.
TEST_F(ProfileHostTest, TheResetStepReachesTheGpsControllerAndTheRouteManager) {
    for (const bool switchedOff : {false, true}) {
        SCOPED_TRACE(switchedOff ? "switched off" : "on");
        log.clear();
        NavigatorServicesAccess::setGpsController(navigator,
                                                  std::make_unique<RecordingGps>(log, switchedOff));
        NavigatorServicesAccess::setRouteManager(navigator, std::make_unique<RecordingRoutes>(log));
        EXPECT_EQ(host.isGpsSwitchedOff(), switchedOff);
        app::profile::ResetGpsStep step(host);
        step.before();
        EXPECT_EQ(log, switchedOff ? (Log{"routes clear holder flag", "gps hold 1"}) : Log{});
    }
    log.clear();
    host.clearRoute();
    EXPECT_EQ(log, Log{"routes clear"});
}

// Before start-up built the GPS controller and the route manager there is
// nothing switched off and nothing to clear.
TEST_F(ProfileHostTest, WithoutTheSubsystemsNothingIsSwitchedOffOrCleared) {
    EXPECT_FALSE(host.isGpsSwitchedOff());
    host.switchGpsOnOrHold(app::profile::ProfileHost::kUserSwitchOff);
    host.clearRouteHolderFlag();
    host.clearRoute();
    EXPECT_EQ(subsystemsLog, testing::Log{});
}

// The maps are opened again by a job on the application thread, not inside
// the transaction: nothing runs before the messages do.
TEST_F(ProfileHostTest, TheMapsAreReopenedByAPostedJob) {
    navigator.host().start();
    host.reopenMaps();
    EXPECT_EQ(subsystemsLog, testing::Log{});
    EXPECT_GE(app::testing::pumpAll(navigator.host().pump()), 1);
    // Opening the configured maps starts with the atlas of the maps folder.
    EXPECT_NE(std::find(subsystemsLog.begin(), subsystemsLog.end(), "build Atlas"), subsystemsLog.end())
        << ::testing::PrintToString(subsystemsLog);
    navigator.host().stop();
}

// The reset's first-start steps are the navigator's own dialogs: a Language
// page that was cancelled (or cut short by a quit) answers no; the quit
// begins the exit sequence once.
TEST_F(ProfileHostTest, TheResetAsksTheNavigatorsFirstStartDialogs) {
    NavigatorSettingsReset reset(navigator, host);
    EXPECT_EQ(&reset.profileHost(), &host);
    const struct Case {
        std::int32_t answer;
        bool chosen;
    } cases[] = {{1, true}, {0, false}};
    for (const Case& c : cases) {
        subsystemsLog.clear();
        subsystems.setAnswer(Dialog::Language, c.answer);
        EXPECT_EQ(reset.chooseLanguage(), c.chosen);
        EXPECT_EQ(subsystemsLog, testing::Log{"ask Language"});
    }
    subsystemsLog.clear();
    reset.detectGps();
    EXPECT_EQ(subsystemsLog, testing::Log{"ask GpsSource"});
    EXPECT_FALSE(navigator.quitWasRequested());
    reset.quit();
    reset.quit();
    EXPECT_TRUE(navigator.quitWasRequested());
    EXPECT_EQ(std::count(subsystemsLog.begin(), subsystemsLog.end(), "run StopMusic"), 1)
        << ::testing::PrintToString(subsystemsLog);
    subsystems.setAnswer(Dialog::Language, 1);
    EXPECT_FALSE(reset.chooseLanguage()) << "a quit under way ends the reset";
}

// The chats go through the hook the chat service fills; none filled, there
// is nothing to drop.  Without loaded waypoints there are none to delete.
TEST_F(ProfileHostTest, TheResetDropsTheChatsThroughTheInstalledHook) {
    NavigatorSettingsReset reset(navigator, host);
    EXPECT_EQ(reset.waypoints(), nullptr);
    EXPECT_EQ(reset.gpsController(), nullptr);
    reset.dropChats();
    std::int32_t dropped = 0;
    NavigatorSettingsReset::setChatDrop([&dropped] { ++dropped; });
    reset.dropChats();
    NavigatorSettingsReset::setChatDrop(nullptr);
    reset.dropChats();
    EXPECT_EQ(dropped, 1);
}

}  // namespace
}  // namespace program
