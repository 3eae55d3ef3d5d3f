// The day and night switch as the program builds it through its subsystems: it
// exists while its member does, decides at start-up and on every complete
// fix; the application's skin changes reach the toolkit's listeners with
// the switch and without it.
#include <gtest/gtest.h>

#include <memory>

#include "app/core/AppListener.h"
#include "app/core/Services.h"
#include "app/testing/HostFakes.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/root/Subsystems.h"
#include "settings/Settings.h"
#include "ui/daynight/DayNight.h"
#include "ui/testing/FakeDialogTimers.h"

namespace program {
namespace {

os::EnumSetting& nightMode() { return settings::Settings::instance().NightMode; }

class SkinChangeCount final : public app::AppListener {
public:
    void onSkinChanged() override { ++count; }
    int count = 0;
};

class DayNightSwitchTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = nightMode().get(); }
    void TearDown() override { nightMode().set(saved_); }

    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{800, 480};
    app::testing::FakeDisplay display_{nativeWindow_, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform_{&display_};
    ProgramSubsystems subsystems_;
    Navigator navigator_{subsystems_};
    std::int32_t saved_ = 3;
};

TEST_F(DayNightSwitchTest, TheProgramBuildsTheSwitchAndRunsItsDecisions) {
    nightMode().set(0);
    std::unique_ptr<app::Service> made = subsystems_.service(ServiceId::DayNightSwitch, navigator_);
    ASSERT_NE(made, nullptr);
    ui::DayNight* dayNight = ui::DayNight::current();
    ASSERT_NE(dayNight, nullptr);
    EXPECT_EQ(dayNight->mode(), ui::DayNight::kModeUnread);
    subsystems_.run(Step::EvaluateDayNight);
    EXPECT_EQ(dayNight->mode(), ui::DayNight::kModeAuto);
    EXPECT_EQ(nightMode().get(), ui::DayNight::kModeAuto);
    made.reset();
    EXPECT_EQ(ui::DayNight::current(), nullptr);
    subsystems_.run(Step::EvaluateDayNight);  // nothing to run: no crash
}

TEST_F(DayNightSwitchTest, EveryCompleteFixIsADecision) {
    ASSERT_NE(navigator_.fixDispatcher(), nullptr);
    nightMode().set(0);
    std::unique_ptr<app::Service> made = subsystems_.service(ServiceId::DayNightSwitch, navigator_);
    ASSERT_NE(made, nullptr);
    app::GpsFix fix;
    fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION;
    fix.fixMode = app::GpsFix::kMode3D;
    navigator_.fixDispatcher()->deliverFix(fix, app::FixDispatcher::kCompleteStream);
    EXPECT_EQ(ui::DayNight::current()->mode(), ui::DayNight::kModeAuto) << "the fix made it read the mode";
    made.reset();
    // Unsubscribed with the switch: a later fix reaches nothing that is gone.
    navigator_.fixDispatcher()->deliverFix(fix, app::FixDispatcher::kCompleteStream);
}

TEST_F(DayNightSwitchTest, ApplicationSkinChangesReachTheToolkitsListeners) {
    SkinChangeCount listener;
    std::unique_ptr<app::Service> made = subsystems_.service(ServiceId::DayNightSwitch, navigator_);
    navigator_.notifySkinChanged();
    EXPECT_EQ(listener.count, 1);
    // A skin change without the switch (a new skin, a turned screen) still
    // reaches it.
    made.reset();
    navigator_.notifySkinChanged();
    EXPECT_EQ(listener.count, 2);
}

}  // namespace
}  // namespace program
