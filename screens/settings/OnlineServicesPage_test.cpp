// The online services page over settings kept in a real file: its own
// switches and what they write (the online POI switch also clears
// FirstPropertiesOpening), the internet permission choices, the traffic row
// that drops "Use jams" on foot and by bicycle, the rows the registry lends
// in their places, and the focus order.
#include "screens/settings/OnlineServicesPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "screens/friends/account/FriendsSwitchRow.h"
#include "screens/settings/InternetPermission.h"
#include "screens/settings/SettingsRowRegistry.h"
#include "screens/settings/SwitchRows.h"
#include "screens/settings/TrafficOptionsRow.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/RadioGroup.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// Gives every test its own settings file in a temporary folder and a registry that lends just the
// friends switch. Tests change settings through s(), measure writes with saves() and pass pending
// notifications on with deliver().
class OnlineServicesTest : public testing::PageFixture {
protected:
    // The order matters: the folder has to exist before the registry opens it, and the settings
    // singleton is touched only after that, so that it works on this file.
    OnlineServicesTest() {
        root_.makeFolder("cfg");
        app::testing::dropSettings();
        os::SettingsRegistry::instance().open(os::Path(u"\\cfg"), 8);
        settings::Settings::instance();
        SettingsRowRegistry::instance().clear();
        // The friends switch is the friends screens' row, lent as the
        // program lends it.
        SettingsRowRegistry::instance().add(SettingsRowPage::kOnlineServices,
                                            OnlineServicesDlg::kFriendsSwitchPlace, &makeFriendsSwitchRow);
    }
    // The body runs before root_ is destroyed, so the temporary folder still exists while the
    // settings are replaced. Clearing the registry keeps this fixture's factories out of later
    // tests.
    ~OnlineServicesTest() override {
        SettingsRowRegistry::instance().clear();
        app::testing::freshSettings();
    }

    settings::Settings& s() { return settings::Settings::instance(); }
    // A running total, so tests compare it with a value taken just before the step they measure.
    static std::uint32_t saves() { return os::SettingsRegistry::instance().storage()->saveCount(); }
    // A setting changed from outside reaches an open row through the command queue. Until the
    // queue is drained the row still shows its old state.
    void deliver() { takeCommands(); }

    os::testing::TempDeviceRoot root_;
};

// Runs every switch through both directions. Starting from false, checking the row must store true
// with exactly one save; the setting is then put back to false behind the row's back, and after
// delivery the row must be unchecked again.
TEST_F(OnlineServicesTest, TheOwnSwitchesWriteTheirFlagsOnceAndFollowChangesMadeElsewhere) {
    using Switch = ui::SwitchRow* (*)(OnlineServicesDlg&);
    // The row is fetched by a function pointer and the setting by a pointer to member, so one loop
    // serves all switches. A lambda converts only to a pointer with its exact return type, which
    // is why those returning a derived switch spell out ui::SwitchRow*. The friends row is lent as
    // a plain widget and needs the cast.
    const struct Case {
        const char* text;
        Switch row;
        os::BoolSetting settings::Settings::*setting;
    } cases[] = {
        {"Show Orvalis.News notifications",
         [](OnlineServicesDlg& p) -> ui::SwitchRow* { return p.newsSwitch(); },
         &settings::Settings::ShowOrvalisNewsNotifications},
        {"Enable events displaying", [](OnlineServicesDlg& p) { return p.eventsSwitch(); },
         &settings::Settings::EnableEvents},
        {"Enable downloading up to date POI information via the Internet",
         [](OnlineServicesDlg& p) { return p.onlinePoiSwitch(); }, &settings::Settings::ShowOnlinePOI},
        {"Enable auto updates", [](OnlineServicesDlg& p) { return p.updatesSwitch(); },
         &settings::Settings::EnableOrvalisUpdates},
        {"Turn on Orvalis.Friends",
         [](OnlineServicesDlg& p) { return dynamic_cast<ui::SwitchRow*>(p.friendsSwitch()); },
         &settings::Settings::FriendsServiceEnabled},
        {"Turn on Orvalis.Cloud", [](OnlineServicesDlg& p) { return p.cloudSwitch(); },
         &settings::Settings::CloudServiceEnabled},
        {"Update SPEEDCAM", [](OnlineServicesDlg& p) -> ui::SwitchRow* { return p.speedcamsSwitch(); },
         &settings::Settings::UpdateSpeedcams},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        os::BoolSetting& setting = s().*c.setting;
        for (const bool start : {false, true}) {
            setting.set(start);
            // Built after the setting has its start value, so the first isChecked() test shows
            // that the row reads the setting on construction.
            OnlineServicesDlg page;
            ui::SwitchRow& row = *c.row(page);
            EXPECT_EQ(toUtf8(row.text()), c.text);
            EXPECT_EQ(row.isChecked(), start);
            const std::uint32_t before = saves();
            row.setChecked(start ? 0 : 1);
            EXPECT_EQ(setting.get(), !start);
            EXPECT_EQ(saves(), before + 1);
            setting.set(start);
            // Counted after the outside change has been saved, so the later comparison catches a
            // row that writes the value back while merely following it.
            const std::uint32_t elsewhere = saves();
            deliver();
            EXPECT_EQ(row.isChecked(), start) << "follows the change made elsewhere";
            EXPECT_EQ(saves(), elsewhere);
        }
    }
}

// The flag is raised before each round, so finding it false afterwards proves that the switch
// cleared it, both when turning online POI on and when turning it off.
TEST_F(OnlineServicesTest, TheOnlinePoiSwitchClearsFirstPropertiesOpeningEitherWay) {
    for (const bool start : {false, true}) {
        SCOPED_TRACE(start ? "switched off" : "switched on");
        s().ShowOnlinePOI.set(start);
        s().FirstPropertiesOpening.set(true);
        OnlineServicesDlg page;
        const std::uint32_t before = saves();
        page.onlinePoiSwitch()->setChecked(start ? 0 : 1);
        EXPECT_EQ(s().ShowOnlinePOI.get(), !start);
        EXPECT_FALSE(s().FirstPropertiesOpening.get());
        EXPECT_EQ(saves(), before + 1) << "both written in one batch";
    }
    // A change made elsewhere leaves it alone.
    s().FirstPropertiesOpening.set(true);
    OnlineServicesDlg page;
    // Sets the value directly, past the page's binding. The open row is then notified, and if it
    // answered by writing through its binding, FirstPropertiesOpening would be cleared and the
    // last check would fail.
    s().ShowOnlinePOI.set(!s().ShowOnlinePOI.get());
    deliver();
    EXPECT_TRUE(s().FirstPropertiesOpening.get());
}

// The radio flag is passed to the block explicitly, so the outcome does not depend on the device
// the test runs on.
TEST_F(OnlineServicesTest, TheInternetPermissionOffersThreeChoicesWithoutTheRadio) {
    // The stored value is also the index of the marked option. A marked value of -1 equals no
    // index, so the loop then expects every option to be unchecked: 3 without the radio has no
    // fourth option to mark.
    const struct Case {
        const char* what;
        bool radio;
        std::int32_t stored;
        std::int32_t marked;
    } cases[] = {
        {"allowed", false, 0, 0},
        {"forbidden", false, 1, 1},
        {"not over GPRS", false, 2, 2},
        {"the roaming choice without the radio marks none", false, 3, -1},
        {"the roaming choice with the radio", true, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s().InetPermission.set(c.stored);
        InternetPermissionBlock block(nullptr, c.radio);
        ui::OptionItem& item = *block.item();
        ASSERT_EQ(item.optionCount(), c.radio ? 4u : 3u);
        EXPECT_EQ(toUtf8(item.captionLabel()->text()), "Internet connection");
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(item.optionCount()); ++i)
            EXPECT_EQ(item.isChecked(i), i == c.marked) << i;
    }
    InternetPermissionBlock block(nullptr, false);
    ui::OptionItem& item = *block.item();
    const char* texts[] = {"Allow", "Forbid", "Allow (except GPRS)"};
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(toUtf8(item.group()->itemAt(static_cast<std::uint32_t>(i))->label()->text()), texts[i]);
    // The last table case left 3 in the setting, so choosing option 1 is a real change and has to
    // cost exactly one save.
    const std::uint32_t before = saves();
    item.setChecked(1, true);
    EXPECT_EQ(s().InetPermission.get(), 1);
    EXPECT_EQ(saves(), before + 1);
    // Changed elsewhere (a cloud synchronisation): the open block follows.
    s().InetPermission.set(2);
    // Delivery moves the mark from option 1 to option 2; both are checked, because the old choice
    // has to be released as well.
    deliver();
    EXPECT_TRUE(item.isChecked(2));
    EXPECT_FALSE(item.isChecked(1));
}

// Covers the option's visibility first for rows built with a given vehicle, then for one open row
// while the vehicle changes.
TEST_F(OnlineServicesTest, OnFootAndByBicycleTheTrafficRowOnlyShowsTheJamsOnTheMap) {
    const struct Case {
        std::int32_t vehicle;
        bool useJamsShown;
    } cases[] = {{0, false}, {1, false}, {2, true}, {7, true}, {10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle);
        s().RoutingVehicle.set(c.vehicle);
        TrafficOptionsRow row;
        // Both captions are read even for vehicles 0 and 1, where the first option is hidden.
        // Options are hidden rather than removed, so their indexes stay the same for every
        // vehicle.
        EXPECT_EQ(toUtf8(dynamic_cast<ui::CheckButton*>(row.optionAt(0))->text()),
                  "Use jams for automatic routing");
        EXPECT_EQ(toUtf8(dynamic_cast<ui::CheckButton*>(row.optionAt(1))->text()), "Show jams on map");
        EXPECT_EQ(!row.optionAt(TrafficOptionsRow::kUseJamsOption)->isHidden(), c.useJamsShown);
        EXPECT_FALSE(row.optionAt(TrafficOptionsRow::kShowJamsOption)->isHidden());
    }
    // A vehicle changed while the row is open.
    s().RoutingVehicle.set(2);
    // Starts from false so that the true read at the end can only come from the click on the row.
    s().UseJams.set(false);
    TrafficOptionsRow row;
    s().RoutingVehicle.set(0);
    deliver();
    EXPECT_TRUE(row.optionAt(TrafficOptionsRow::kUseJamsOption)->isHidden());
    // Going back to a motor vehicle has to restore the option, and the click below shows that it
    // still writes its setting after having been hidden.
    s().RoutingVehicle.set(7);
    deliver();
    EXPECT_FALSE(row.optionAt(TrafficOptionsRow::kUseJamsOption)->isHidden());
    row.setChecked(TrafficOptionsRow::kUseJamsOption, true);
    EXPECT_TRUE(s().UseJams.get());
}

// A stand-in for a row another service's screens lend the page.
ui::Widget* lentSwitch(ui::Widget& column) {
    // The row is created without a parent and handed to a section frame in whatever parent the
    // page passes, the column or, for the hotel place, the services block. The row is returned,
    // not its frame.
    auto* row = new ui::SwitchRow(nullptr, os::String(u"lent"));
    ui::makeSectionFrame(&column, row);
    return row;
}

// Checks both extremes, no lent row and all six, since each empty place shifts the focus positions
// and column children that come after it.
TEST_F(OnlineServicesTest, TheLentRowsTakeTheirPlacesAndTheFocusFollowsTheRows) {
    for (const bool lent : {false, true}) {
        SCOPED_TRACE(lent ? "every place lent" : "no place lent");
        SettingsRowRegistry& rows = SettingsRowRegistry::instance();
        // Also removes the friends switch that the fixture added; otherwise the round with nothing
        // lent would still have one row. It equally gives the second round a clean start.
        rows.clear();
        if (lent) {
            for (const std::int32_t place :
                 {OnlineServicesDlg::kTrafficPlace, OnlineServicesDlg::kWeatherPlace,
                  OnlineServicesDlg::kHotelPlace, OnlineServicesDlg::kFriendsSwitchPlace,
                  OnlineServicesDlg::kFriendsSettingsPlace, OnlineServicesDlg::kCloudSettingsPlace})
                rows.add(SettingsRowPage::kOnlineServices, place, &lentSwitch);
        }
        OnlineServicesDlg page;
        for (ui::Widget* row : {page.trafficRow(), page.weatherRow(), page.hotelRow(), page.friendsSwitch(),
                                page.friendsSettings(), page.cloudSettings()})
            EXPECT_EQ(row != nullptr, lent);

        // The expected focus list, built in the same order as the page. Nothing lent gives 11
        // entries: three permission choices, six switches and two buttons. With all places lent
        // there are 17, the hotel row at 8 and the buttons at 15 and 16.
        std::vector<ui::Widget*> order;
        ui::OptionItem& internet = *page.internetPermission()->item();
        // The permission item is entered by its choices, so it contributes three entries rather
        // than one.
        for (std::int32_t i = 0; i < 3; ++i) order.push_back(internet.optionAt(i));
        if (lent) order.insert(order.end(), {page.trafficRow(), page.weatherRow()});
        order.insert(order.end(), {page.newsSwitch(), page.eventsSwitch(), page.onlinePoiSwitch()});
        if (lent) order.push_back(page.hotelRow());
        order.push_back(page.updatesSwitch());
        if (lent) order.insert(order.end(), {page.friendsSwitch(), page.friendsSettings()});
        order.push_back(page.cloudSwitch());
        if (lent) order.push_back(page.cloudSettings());
        order.insert(order.end(), {page.speedcamsSwitch(), page.leftButton, page.rightButton});
        for (std::uint32_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(page.root()->focusListAt(static_cast<std::int32_t>(i)), order[i]);
        }

        // The rows go down the column in their order, the block after the news.
        std::vector<ui::Widget*> expected{page.internetPermission()};
        // The hotel row is missing from this list because it lives in the services block, which
        // counts as one child. The column therefore has 6 children with nothing lent and 11 with
        // everything lent, not 12.
        if (lent) expected.insert(expected.end(), {page.trafficRow(), page.weatherRow()});
        expected.insert(expected.end(), {page.newsSwitch(), page.servicesBlock(), page.updatesSwitch()});
        if (lent) expected.insert(expected.end(), {page.friendsSwitch(), page.friendsSettings()});
        expected.push_back(page.cloudSwitch());
        if (lent) expected.push_back(page.cloudSettings());
        expected.push_back(page.speedcamsSwitch());
        ui::Widget* column = page.content();
        ASSERT_EQ(column->childCount(), expected.size());
        for (std::uint32_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            // A column child can be the frame around a row rather than the row itself, so the
            // match is made by ancestry and not by comparing pointers.
            EXPECT_TRUE(expected[i]->isDescendantOf(column->childAt(i)));
        }
        // The hotel data row takes the block's third grid row.
        EXPECT_EQ(page.servicesBlock()->childCount(), lent ? 3u : 2u);
    }
}

}  // namespace
}  // namespace screens
