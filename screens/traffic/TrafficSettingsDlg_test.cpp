// The "Traffic jams" page over settings kept in a real file: which options
// the vehicle gets, what each option writes (once, and nothing for a value
// it already holds), an option following a change made elsewhere without a
// write, and the focus order.
#include "screens/traffic/TrafficSettingsDlg.h"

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
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// Each test gets its own settings file under a temporary device root, so counts of saves and
// stored flags don't carry over from one test to the next.
class TrafficSettingsTest : public testing::PageFixture {
protected:
    TrafficSettingsTest() {
        // The order matters: the folder has to be there before the registry opens it, and the old
        // settings are dropped before instance() is called again, so that the test works on
        // settings from the new registry.
        root_.makeFolder("cfg");
        app::testing::dropSettings();
        os::SettingsRegistry::instance().open(os::Path(u"\\cfg"), 8);
        settings::Settings::instance();
    }
    // This body runs before root_ is destroyed, so the settings are replaced while the temporary
    // folder still exists.
    ~TrafficSettingsTest() override { app::testing::freshSettings(); }

    settings::Settings& s() { return settings::Settings::instance(); }
    // A running total of the storage's saves. Tests note it before an action and compare the
    // difference, so earlier setup writes don't matter.
    static std::uint32_t saves() { return os::SettingsRegistry::instance().storage()->saveCount(); }
    // Handles the commands waiting in the application. Tests call it after changing a setting
    // directly and before checking how an open page reacted.
    void deliver() { takeCommands(); }

    // The captions in list order. Each option has to be a CheckButton, since the result of the
    // cast is used without a null check.
    static std::vector<std::string> texts(const TrafficOptionsList& list) {
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < list.optionCount(); ++i)
            out.push_back(
                toUtf8(dynamic_cast<ui::CheckButton*>(list.optionAt(static_cast<std::int32_t>(i)))->text()));
        return out;
    }

    os::testing::TempDeviceRoot root_;
};

TEST_F(TrafficSettingsTest, OnFootAndByBicycleThePageOffersOnlyTheJamsOnTheMap) {
    const std::vector<std::string> both = {"Use jams for automatic routing", "Show jams on map"};
    const std::vector<std::string> mapOnly = {"Show jams on map"};
    // Vehicles 0 and 1 are the two the list leaves out of jam routing; the other values stand for
    // the rest, which get both options.
    const struct Case {
        std::int32_t vehicle;
        std::vector<std::string> options;
    } cases[] = {{0, mapOnly}, {1, mapOnly}, {2, both}, {3, both}, {7, both}, {10, both}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicle);
        s().RoutingVehicle.set(c.vehicle);
        TrafficSettingsDlg page;
        EXPECT_EQ(toUtf8(page.caption()), "Traffic jams");
        ASSERT_NE(page.options(), nullptr);
        EXPECT_EQ(texts(*page.options()), c.options);
        // With two options the places are 0 and 1. With one, the routing option reports -1 and the
        // map option moves up to 0, which is size - 1 in both cases.
        EXPECT_EQ(page.options()->useJamsOption(), c.options.size() == 2 ? 0 : -1);
        EXPECT_EQ(page.options()->showJamsOption(), static_cast<std::int32_t>(c.options.size()) - 1);
        // One captionless row on the page holds the list.
        ASSERT_NE(page.row(), nullptr);
        EXPECT_EQ(page.row()->control(), page.options());
        EXPECT_TRUE(page.row()->captionLabel() == nullptr || page.row()->captionLabel()->text().isEmpty());
        // Without a caption there is no header band either: an empty one
        // read as a status line that never came.
        EXPECT_FALSE(page.row()->hasCaption());
        EXPECT_EQ(page.row()->captionPanel(), nullptr);
        EXPECT_EQ(page.content()->childCount(), 1u);
    }
    // The options are settled when the page is made: a vehicle changed while
    // it is open leaves them as they are.
    s().RoutingVehicle.set(0);
    TrafficSettingsDlg page;
    s().RoutingVehicle.set(2);
    // Gives a page that did listen to the vehicle the chance to react, so the check below proves
    // more than that nothing has been delivered yet.
    deliver();
    EXPECT_EQ(texts(*page.options()), mapOnly);
}

TEST_F(TrafficSettingsTest, EachOptionWritesItsFlagOnceAndFollowsChangesMadeElsewhere) {
    using Option = std::int32_t (TrafficOptionsList::*)() const;
    // Pointers to members let one loop body test both options: the place in the list, the flag it
    // writes and the flag it must leave alone.
    const struct Case {
        const char* name;
        Option option;
        os::BoolSetting settings::Settings::*setting;
        os::BoolSetting settings::Settings::*other;
    } cases[] = {
        {"use jams", &TrafficOptionsList::useJamsOption, &settings::Settings::UseJams,
         &settings::Settings::ShowJams},
        {"show jams", &TrafficOptionsList::showJamsOption, &settings::Settings::ShowJams,
         &settings::Settings::UseJams},
    };
    // A vehicle that gets both options; with 0 or 1 useJamsOption() would be -1 and the first case
    // would stop at the index check.
    s().RoutingVehicle.set(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::BoolSetting& setting = s().*c.setting;
        os::BoolSetting& other = s().*c.other;
        // Both flags start false, whatever the previous case left, so that checking the option is
        // a real change and a write to the wrong flag shows.
        setting.set(false);
        other.set(false);
        TrafficSettingsDlg page;
        TrafficOptionsList& list = *page.options();
        const std::int32_t index = (list.*c.option)();
        ASSERT_GE(index, 0);
        EXPECT_FALSE(list.isChecked(index));

        // Read after the page is built, so only the option's own writes are counted: one for
        // checking, none for the repeat, a second for unchecking.
        std::uint32_t before = saves();
        list.setChecked(index, true);
        EXPECT_TRUE(setting.get());
        EXPECT_FALSE(other.get()) << "the other option's flag is left alone";
        EXPECT_EQ(saves(), before + 1);
        // The value the flag already holds writes nothing.
        list.setChecked(index, true);
        EXPECT_EQ(saves(), before + 1);
        list.setChecked(index, false);
        EXPECT_FALSE(setting.get());
        EXPECT_EQ(saves(), before + 2);

        // Changed elsewhere (the map's jams button): the open option follows
        // without writing anything itself.
        setting.set(true);
        // Counted again after the direct set(), whose own save must not be mistaken for one by the
        // option.
        before = saves();
        deliver();
        EXPECT_TRUE(list.isChecked(index));
        EXPECT_EQ(saves(), before);
    }
}

TEST_F(TrafficSettingsTest, TheValuesShowWhenThePageOpens) {
    const struct Case {
        bool useJams;
        bool showJams;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // Both options must be offered, or there would be no routing option whose state could be
    // compared.
    s().RoutingVehicle.set(2);
    for (const Case& c : cases) {
        // The trace reads as two digits, routing then map: "10" is jams used for routing but not
        // shown.
        SCOPED_TRACE(std::to_string(c.useJams) + std::to_string(c.showJams));
        s().UseJams.set(c.useJams);
        s().ShowJams.set(c.showJams);
        const std::uint32_t before = saves();
        TrafficSettingsDlg page;
        EXPECT_EQ(page.options()->isChecked(page.options()->useJamsOption()), c.useJams);
        EXPECT_EQ(page.options()->isChecked(page.options()->showJamsOption()), c.showJams);
        EXPECT_EQ(saves(), before) << "opening the page writes nothing";
    }
}

TEST_F(TrafficSettingsTest, TheFocusGoesThroughTheOptionsThenBackAndMap) {
    // One vehicle with a single option and one with two, so the two page buttons are expected at
    // places 1 and 2, then at 2 and 3.
    for (const std::int32_t vehicle : {0, 2}) {
        SCOPED_TRACE(vehicle);
        s().RoutingVehicle.set(vehicle);
        TrafficSettingsDlg page;
        std::vector<ui::Widget*> order;
        for (std::uint32_t i = 0; i < page.options()->optionCount(); ++i)
            order.push_back(page.options()->optionAt(static_cast<std::int32_t>(i)));
        order.push_back(page.leftButton);
        order.push_back(page.rightButton);
        // Compares by widget address, place by place from 0, so a gap or a swapped pair fails at
        // the index named in the trace.
        for (std::uint32_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(page.root()->focusListAt(static_cast<std::int32_t>(i)), order[i]);
        }
    }
}

}  // namespace
}  // namespace screens
