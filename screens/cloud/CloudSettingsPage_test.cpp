// The cloud page over a settings file: its switch and its three kinds write
// their flags once and follow changes made elsewhere without writing, its
// focus order, and, run modally as the program runs it (from the map
// screen or from the online services page's button), the engine asked to
// re-read the kinds only once the page has closed.
#include "screens/cloud/CloudSettingsPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "screens/testing/PageFixture.h"
#include "screens/testing/SavedSettings.h"
#include "screens/testing/SettingsPageLook.h"
#include "services/cloud/CloudSyncControl.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/OptionList.h"
#include "ui/core/UIEvent.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// Writes only refreshEnabled() into the log; the other calls give fixed answers and leave no
// trace. The log is held by reference, so it must be alive at every refreshEnabled() call.
class RecordingCloudControl final : public services::CloudSyncControl {
public:
    explicit RecordingCloudControl(std::vector<std::string>& log) : log_(log) {}
    bool requestSync(std::int32_t) override { return false; }
    void syncNow() override {}
    std::int32_t statusText(os::String&) override { return kStatusOff; }
    bool refreshEnabled() override {
        log_.push_back("refreshEnabled");
        return true;
    }
    std::int32_t turnOn() override { return 0; }
    bool turnOff() override { return true; }

private:
    std::vector<std::string>& log_;
};

// Starts each test on settings that are saved to a file, so that saves can be counted, and leaves
// fresh settings behind for the next test.
class CloudSettingsPageTest : public testing::PageFixture {
protected:
    CloudSettingsPageTest() { testing::openSavedSettings(); }
    ~CloudSettingsPageTest() override { app::testing::freshSettings(); }

    settings::Settings& s() { return settings::Settings::instance(); }

    // As a member it is built before the constructor's body opens the settings and destroyed after
    // the destructor's body has replaced them.
    os::testing::TempDeviceRoot root_;
};

TEST_F(CloudSettingsPageTest, EachRowWritesItsFlagOnceAndFollowsChangesMadeElsewhere) {
    const struct Case {
        const char* text;
        std::int32_t option;  // -1: the service switch
        // A pointer to member lets one loop reach all four flags: s().*c.setting is the flag of
        // the row under test.
        os::BoolSetting settings::Settings::*setting;
    } cases[] = {
        {"Turn on Orvalis.Cloud", -1, &settings::Settings::CloudServiceEnabled},
        {"Waypoints", CloudSyncOptionsList::kWaypointsOption, &settings::Settings::CloudSyncWaypoints},
        {"History/Favorites", CloudSyncOptionsList::kFindHistoryOption,
         &settings::Settings::CloudSyncFindHistory},
        {"Settings", CloudSyncOptionsList::kSettingsOption, &settings::Settings::CloudSyncSettings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        os::BoolSetting& setting = s().*c.setting;
        // Both starting values are tried, so switching on and switching off are each checked.
        for (const bool start : {false, true}) {
            setting.set(start);
            CloudSettingsPage page;
            EXPECT_EQ(toUtf8(page.caption()), "Orvalis.Cloud");
            const auto shown = [&] {
                return c.option < 0 ? page.serviceSwitch()->isChecked()
                                    : page.optionsList()->isChecked(c.option);
            };
            if (c.option < 0) {
                EXPECT_EQ(toUtf8(page.serviceSwitch()->text()), c.text);
            } else {
                // The option number serves as the position here, which holds as long as the list
                // adds its options in number order.
                auto* option = dynamic_cast<ui::CheckButton*>(page.optionsList()->optionAt(c.option));
                ASSERT_NE(option, nullptr);
                EXPECT_EQ(toUtf8(option->text()), c.text);
            }
            EXPECT_EQ(shown(), start);
            // Counted just before the change: if 7 saves were made so far, exactly 8 are expected
            // after it. A binding that wrote twice would give 9.
            const std::uint32_t before = testing::settingsSaves();
            if (c.option < 0)
                page.serviceSwitch()->setChecked(start ? 0 : 1);
            else
                page.optionsList()->setChecked(c.option, !start);
            EXPECT_EQ(setting.get(), !start) << "written at once";
            EXPECT_EQ(testing::settingsSaves(), before + 1);

            // Changes the flag behind the page's back. The count is taken after this line so that
            // the save it causes itself is not held against the page.
            setting.set(start);
            const std::uint32_t elsewhere = testing::settingsSaves();
            // Delivers the pending notice of the change; the row is checked only after that.
            takeCommands();
            EXPECT_EQ(shown(), start) << "follows the change made elsewhere";
            EXPECT_EQ(testing::settingsSaves(), elsewhere);
        }
    }
}

// Six places in all: the switch at 0, the kinds at 1 to 3, then the left and right buttons at 4
// and 5.
TEST_F(CloudSettingsPageTest, TheFocusGoesDownTheRowsThenToTheButtons) {
    CloudSettingsPage page;
    CloudSyncOptionsList& options = *page.optionsList();
    const ui::Widget* order[] = {page.serviceSwitch(), options.optionAt(0), options.optionAt(1),
                                 options.optionAt(2),  page.leftButton,     page.rightButton};
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(order)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.root()->focusListAt(i), order[i]);
    }
}

// Steps posted into the modal runs.
constexpr std::int32_t kProbe = 1;
constexpr std::int32_t kSwitchWaypointsOn = 2;
constexpr std::int32_t kTapBack = 3;
constexpr std::int32_t kTapCloudButton = 4;
constexpr std::int32_t kCloseLeft = 5;

// A CloudControlSource is a plain function pointer and can capture nothing, so control() finds the
// running test's log through this pointer. The fixture sets it and clears it again.
std::vector<std::string>* controlLog = nullptr;

// Drives a page that blocks its caller: the steps are posted as numbered messages beforehand, and
// onCommand() carries them out from inside the modal run.
class CloudPageRun : public testing::SettingsPageRun {
protected:
    CloudPageRun() {
        app_.onCommand = [this](std::int32_t id, std::intptr_t) { onCommand(id); };
        controlLog = &log_;
    }
    ~CloudPageRun() override { controlLog = nullptr; }

    void post(std::int32_t id) { app_.postMessage(id, 0); }
    void onCommand(std::int32_t id) {
        // Null when the window on top is not the cloud page; the steps that need the page assert
        // on it before using it.
        auto* page = dynamic_cast<CloudSettingsPage*>(app_.topWindow());
        switch (id) {
        case kProbe:
            log_.push_back(topCaption());
            break;
        case kSwitchWaypointsOn:
            // In a void function a failed assertion only leaves this handler; the modal run goes
            // on and the later steps are still delivered.
            ASSERT_NE(page, nullptr);
            page->optionsList()->setChecked(CloudSyncOptionsList::kWaypointsOption, true);
            break;
        case kTapBack:
            ASSERT_NE(page, nullptr);
            tap(page->leftButton);
            break;
        case kTapCloudButton:
            tap(button_);
            break;
        // Comes last in each sequence. What it had to close is noted in left_, so an empty left_
        // shows that the tap on the back button had closed the page by itself.
        case kCloseLeft:
            closeLeftOpen(left_);
            break;
        default:
            break;
        }
    }

    // Static so that its address fits CloudControlSource, which the button takes.
    static services::CloudSyncControl* control() {
        static RecordingCloudControl recording(*controlLog);
        return &recording;
    }

    std::vector<std::string> log_;
    std::vector<std::string> left_;
    ui::ImageButton* button_ = nullptr;
};

TEST_F(CloudPageRun, TheEngineRereadsTheKindsOnlyOnceThePageHasClosed) {
    RecordingCloudControl control(log_);
    settings::Settings::instance().CloudSyncWaypoints.set(false);
    // Posted before show(), which does not return until the page has closed. The second probe
    // comes after the switch was turned on and logs another caption, so a "refreshEnabled" sent at
    // the moment of the change would stand between the two captions and fail the comparison.
    for (std::int32_t step : {kProbe, kSwitchWaypointsOn, kProbe, kTapBack, kCloseLeft}) post(step);
    CloudSettingsPage::show(&control);
    app::testing::pumpAll(app_.host().pump());
    EXPECT_EQ(log_, (std::vector<std::string>{"Orvalis.Cloud", "Orvalis.Cloud", "refreshEnabled"}));
    EXPECT_TRUE(settings::Settings::instance().CloudSyncWaypoints.get());
    EXPECT_TRUE(left_.empty());

    // Without an engine the page still runs.
    log_.clear();
    for (std::int32_t step : {kProbe, kTapBack, kCloseLeft}) post(step);
    CloudSettingsPage::show(nullptr);
    app::testing::pumpAll(app_.host().pump());
    // Just the probe's caption: with a null control nothing may be logged after the page has
    // closed.
    EXPECT_EQ(log_, std::vector<std::string>{"Orvalis.Cloud"});
    EXPECT_TRUE(left_.empty());
}

TEST_F(CloudPageRun, TheOnlineServicesButtonOpensThePageAfterItsTap) {
    ui::Widget column(nullptr, ui::Widget::kFillWidth);
    column.setPosition({0, 0});
    column.setSize({800, 480});
    button_ = makeCloudSettingsButton(column, &CloudPageRun::control);
    ASSERT_NE(button_, nullptr);
    EXPECT_EQ(toUtf8(button_->text()), "Orvalis.Cloud Settings");
    EXPECT_EQ(button_->parent(), &column);
    button_->setPosition({0, 0});
    button_->setSize({400, 60});
    // The tap goes to the button as the page would hand it on.
    ui::UIEvent click(ui::UIEvent::kClick);
    button_->onClick(click);
    // Exactly one command shows that the button passed the click on through its base class before
    // posting the page.
    ASSERT_EQ(click.commands.size(), 1u) << "the page still hears of the click";
    EXPECT_TRUE(log_.empty()) << "nothing opens inside the tap";
    // Posted after the click, so the request to open the page is already waiting and the probe
    // finds the page on top.
    for (std::int32_t step : {kProbe, kTapBack, kCloseLeft}) post(step);
    app::testing::pumpAll(app_.host().pump());
    EXPECT_EQ(log_, (std::vector<std::string>{"Orvalis.Cloud", "refreshEnabled"}));
    EXPECT_TRUE(left_.empty());
}

}  // namespace
}  // namespace screens
