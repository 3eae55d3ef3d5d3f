// The notices of the update and battery buttons: the battery texts, the
// installation notice's counting, the purchase balloon and the update
// button's tap, over a fake updater.
#include "screens/mapscreen/balloons/DeviceNotices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/monitors/BatteryMonitor.h"
#include "app/testing/MonitorTimers.h"
#include "base/system/Clock.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/testing/NoticeFixture.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using testing::narrow;

class DeviceNoticesTest : public testing::NoticeFixture {
protected:
    // Runs before the base fixture's members are destroyed, so the window stack has let go of
    // window_, which several tests push by address, by the time window_ itself goes.
    ~DeviceNoticesTest() override { app_.windowStack().clear(); }
};

TEST_F(DeviceNoticesTest, BatteryTextsChargingFirstThenAnyKnownLevel) {
    struct Case {
        bool charging;
        std::int32_t level;
        const char* text;
    };
    // Charging wins over the level, whether that is 57 or -1. Level 0 is still a known one and
    // gives a text, while -1 without charging gives the empty string.
    for (const Case& c : {Case{true, 57, "Battery: Charging"}, Case{true, -1, "Battery: Charging"},
                          Case{false, 57, "Battery: 57%"}, Case{false, 0, "Battery: 0%"},
                          Case{false, 100, "Battery: 100%"}, Case{false, -1, ""}})
        EXPECT_EQ(narrow(batteryNoticeText(c.charging, c.level)), c.text) << c.charging << " " << c.level;
}

// Hands the monitor whatever status the test stored last, so that a poll needs no real battery.
class FakePowerReading final : public app::PowerReading {
public:
    platform::PowerStatus read() override { return status; }
    platform::PowerStatus status;
};

TEST_F(DeviceNoticesTest, BatteryPopupReadsTheMonitor) {
    // Declared ahead of the scoped source and the timers that refer to it, and so destroyed after
    // them.
    os::ManualTickSource clock(1000);
    os::ScopedTickSource useClock(clock);
    app::testing::ClockTimers timers(clock);
    FakePowerReading power;
    struct Case {
        platform::PowerStatus status;
        const char* text;
    };
    for (const Case& c : {Case{{true, 42, false}, "Battery: 42%"},
                          Case{{true, 80, true}, "Battery: Charging"}, Case{{false, -1, false}, ""}}) {
        power.status = c.status;
        // A new monitor in each pass, built after the status is set, so that nothing polled in the
        // pass before can show up in this one.
        app::BatteryMonitor monitor(timers, power, [](std::int32_t) {});
        monitor.poll();
        showBatteryInfo(anchor_, &monitor);
        // The casts walk the popup from the outside in: a padding box, its grid, the label in cell
        // (0, 0). Another nesting of the popup fails here, before the text is compared.
        auto* box = dynamic_cast<ui::PaddingBox*>(window_.popup());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->left(), 8);
        auto* grid = dynamic_cast<ui::GridLayout*>(box->childAt(0));
        ASSERT_NE(grid, nullptr);
        auto* label = dynamic_cast<ui::TextLabel*>(grid->widgetAt(0, 0));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(narrow(label->text()), c.text);
        EXPECT_EQ(label->colour(), testing::kNoticeTextColour);
        // Closed within the pass, so that window_.popup() returns the next case's popup and not
        // this one.
        window_.closePopup(false, false);
    }
    // Without a monitor the level is unknown.
    showBatteryInfo(anchor_, nullptr);
    ASSERT_NE(window_.popup(), nullptr);
    // Three cases and the call without a monitor make four popups, each asked for with 0 seconds.
    EXPECT_EQ(anchor_.popupSeconds, (std::vector<std::int32_t>{0, 0, 0, 0}));
}

TEST_F(DeviceNoticesTest, InstallationNoticesAreCountedHoweverTheyGo) {
    testing::CountingObserver observer;
    // Belongs with the 5000 that the timers advance below: the setting is in seconds, the timers
    // count milliseconds.
    settings::Settings::instance().HideMenuTime.set(5);
    showInstallationComplete(anchor_, &observer);
    showInstallationComplete(anchor_, &observer);
    showInstallationComplete(anchor_, &observer);
    // All three labels have reported themselves as shown, although one is up and the other two
    // wait behind it.
    EXPECT_EQ(observer.shown, 3);
    EXPECT_EQ(observer.gone, 0);
    auto* label = dynamic_cast<NoticeLabel*>(window_.popup());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(narrow(label->text()), "Map installation complete");

    // Timed out: the next comes up.
    timers_.advance(5000);
    EXPECT_EQ(observer.gone, 1);
    // Discarded with the one waiting.
    window_.closePopup(false, false);
    // One timed out, one was up and one was waiting: 1 + 2 = 3, as many as were shown. The labels
    // hold the address of the local observer, so they have to be gone before the test returns.
    EXPECT_EQ(observer.gone, 3);
    EXPECT_EQ(window_.popup(), nullptr);

    // No observer is fine.
    showInstallationComplete(anchor_, nullptr);
    EXPECT_NE(window_.popup(), nullptr);
}

TEST_F(DeviceNoticesTest, UpdatesAvailableIsAHintUnlessAPurchaseIsComplete) {
    showUpdatesAvailable(anchor_);
    EXPECT_EQ(anchor_.hints, std::vector<std::string>{"Updates available"});
    EXPECT_EQ(window_.popup(), nullptr);

    updater_.purchase = true;
    // Off the window stack the purchase balloon is not built.
    showUpdatesAvailable(anchor_);
    EXPECT_EQ(window_.popup(), nullptr);
    // Still the one hint from the first call: a completed purchase replaces the hint even when its
    // balloon can't be built.
    EXPECT_EQ(anchor_.hints.size(), 1u);

    app_.windowStack().push(&window_);
    showUpdatesAvailable(anchor_);
    auto* balloon = dynamic_cast<PurchaseBalloon*>(window_.popup());
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(narrow(balloon->textLabel()->text()),
              "CONGRATULATIONS! Your purchase has been completed successfully.");
    EXPECT_TRUE(balloon->headerFrame()->isHidden());
    EXPECT_TRUE(balloon->separator()->isHidden());
    EXPECT_EQ(narrow(balloon->leftCaption()), "Load");
    EXPECT_EQ(narrow(balloon->rightCaption()), "Hold over");
}

TEST_F(DeviceNoticesTest, PurchaseLoadKeepsTheBalloonAndHoldOverClosesIt) {
    updater_.purchase = true;
    app_.windowStack().push(&window_);
    showPurchaseCompleted(anchor_);
    auto* balloon = dynamic_cast<PurchaseBalloon*>(window_.popup());
    ASSERT_NE(balloon, nullptr);
    // Drops the commands gathered so far, so that the counts below are those of the presses alone.
    takeCommands();

    press(balloon, balloon->leftButton());
    EXPECT_EQ(window_.popup(), balloon);
    EXPECT_EQ(updater_.calls, (std::vector<std::string>{"load", "handled"}));
    auto commands = takeCommands();
    ASSERT_EQ(commands.size(), 1u);
    // 2 is the command that notices::relayoutButtons() posts to the map screen.
    EXPECT_EQ(commands[0].first, 2);

    // The pointer is still good because "Load" left the balloon up; after this press it must not
    // be used. The press adds a second "handled" but no second "load".
    press(balloon, balloon->rightButton());
    EXPECT_EQ(window_.popup(), nullptr);
    EXPECT_EQ(updater_.calls, (std::vector<std::string>{"load", "handled", "handled"}));
    commands = takeCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].first, 2);
}

class NoDefaultAtlas final : public MapServices {
public:
    bool hasDefaultAtlas() const override { return hasAtlas; }
    bool hasAtlas = false;
};

TEST_F(DeviceNoticesTest, UpdateButtonWithUpdatesAndNoDefaultAtlasPointsToMyOrvalis) {
    NoDefaultAtlas services;
    MapServices::install(&services);
    app_.windowStack().push(&window_);
    // Complete from the start, so the hint below shows that the check for the atlas comes before
    // the one for the purchase.
    updater_.purchase = true;
    onUpdateButtonClick(anchor_, MapServices::kUpdateAvailable, nullptr);
    EXPECT_EQ(anchor_.hints,
              std::vector<std::string>{"Updates available. Go to the \"My orvalis\" menu for details."});
    EXPECT_EQ(window_.popup(), nullptr);

    // With the default atlas, or in another state, the purchase comes first.
    services.hasAtlas = true;
    onUpdateButtonClick(anchor_, MapServices::kUpdateAvailable, nullptr);
    EXPECT_NE(dynamic_cast<PurchaseBalloon*>(window_.popup()), nullptr);
    window_.closePopup(false, false);
    // The atlas is missing again, but the state is another one: the remark needs both the state
    // kUpdateAvailable and the missing atlas.
    services.hasAtlas = false;
    onUpdateButtonClick(anchor_, MapServices::kUpdateLoading, nullptr);
    EXPECT_NE(dynamic_cast<PurchaseBalloon*>(window_.popup()), nullptr);
    EXPECT_EQ(anchor_.hints.size(), 1u);
    // The installed services are a local object, so they are taken out before it goes. The checks
    // above are EXPECTs, which don't leave the test early, so this line is reached even when one
    // fails.
    MapServices::install(nullptr);
}

}  // namespace
}  // namespace screens
