// The dashboard page: the fields it takes from the Gauges setting (or the
// defaults), the grid the skin or the screen gives them, the big and the
// small dashboard, its two title buttons, and the gauge menu's commands.
#include "screens/mapscreen/pages/DashboardPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "graphics/skin/NamedImages.h"
#include "screens/mapscreen/services/Gauges.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"

namespace screens {
namespace {

namespace img = graphics::img;

std::string dashboardUtf8(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) out += static_cast<char>(text.c_str()[i]);
    return out;
}

class DashboardFakeField final : public DashboardField {
public:
    DashboardFakeField(std::string key, bool resettable) : key_(std::move(key)), resettable_(resettable) {}
    os::String key() const override { return os::String(std::u16string(key_.begin(), key_.end()).c_str()); }
    os::String title() const override { return key(); }
    os::String valueText() const override { return os::String(u"1"); }
    bool canReset() const override { return resettable_; }
    void reset(std::int32_t kind, std::int32_t index) override { resets.push_back({kind, index}); }
    std::vector<std::pair<std::int32_t, std::int32_t>> resets;

private:
    std::string key_;
    bool resettable_;
};

// Knows every default key but "memory" and "power", and "extra"; the
// odometers can be reset.
class DashboardFakeRegistry final : public Gauges {
public:
    DashboardFakeRegistry() {
        for (const char16_t* key : DashboardPage::kDefaultKeys) add(dashboardUtf8(os::String(key)));
        fields_.erase("memory");
        fields_.erase("power");
        add("extra");
    }
    DashboardField* find(const os::String& key) override {
        auto it = fields_.find(dashboardUtf8(key));
        return it == fields_.end() ? nullptr : it->second.get();
    }
    DashboardField* pick(DashboardField* current, bool& closePage) override {
        pickedFrom = current;
        closePage = pickerClosesPage;
        return choice;
    }
    bool resetTripCounters() override {
        ++tripResets;
        return true;
    }
    DashboardFakeField* field(const std::string& key) { return fields_.at(key).get(); }

    DashboardField* pickedFrom = nullptr;
    DashboardField* choice = nullptr;
    bool pickerClosesPage = false;
    std::int32_t tripResets = 0;

private:
    void add(const std::string& key) {
        const bool resettable = key.find("odometer") != std::string::npos;
        fields_[key] = std::make_unique<DashboardFakeField>(key, resettable);
    }
    std::map<std::string, std::unique_ptr<DashboardFakeField>> fields_;
};

class DashboardPageTest : public testing::PageFixture {
protected:
    DashboardPageTest() {
        Gauges::install(&registry_);
        skin_.skin().setLogPixel(1);
    }
    ~DashboardPageTest() override {
        Gauges::install(nullptr);
        ui::setUnseenQuestions(nullptr);
    }

    static os::BoolSetting& bigGaugesSetting() { return settings::Settings::instance().BigGauges; }
    static os::StringListSetting& gaugesSetting() { return settings::Settings::instance().Gauges; }
    static void storeKeys(const std::vector<std::string>& keys) {
        for (std::uint32_t i = 0; i < keys.size(); ++i)
            gaugesSetting().setAt(i, os::String(std::u16string(keys[i].begin(), keys[i].end()).c_str()));
    }
    static std::vector<std::string> defaultKeys() {
        std::vector<std::string> keys;
        for (const char16_t* key : DashboardPage::kDefaultKeys)
            keys.push_back(dashboardUtf8(os::String(key)));
        return keys;
    }
    static std::string fieldKey(const GaugeFieldWidget* widget) {
        return widget->field() != nullptr ? dashboardUtf8(widget->field()->key()) : "-";
    }

    DashboardFakeRegistry registry_;
};

TEST_F(DashboardPageTest, IsPageThreeWhoseRefreshTimerRunsFromCreationToClosing) {
    DashboardPage page(0);
    EXPECT_EQ(page.pageNumber(), 3);
    EXPECT_TRUE(page.bigGauges()) << "big until the setting is read";
    EXPECT_EQ(page.refreshTimer(), -1);
    page.create();
    ASSERT_NE(page.gaugeArea(), nullptr);
    EXPECT_FALSE(page.fields().empty());
    EXPECT_NE(page.refreshTimer(), -1);
    EXPECT_EQ(page.selectedGauge(), -1);
    page.killTimers();
    EXPECT_EQ(page.refreshTimer(), -1);
}

// A stored list counts with 31 keys or more; keys the registry does not
// know make no field.  A shorter list gives way to the defaults, which are
// written over it.
TEST_F(DashboardPageTest, TheFieldsComeFromTheStoredKeysElseTheDefaults) {
    skin_.skin().setDashboardGrid(true, 2, 2);
    std::vector<std::string> stored = defaultKeys();
    std::reverse(stored.begin(), stored.end());
    stored[0] = "unknown";
    stored.push_back("extra");
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        std::vector<std::string> firstFields;
        std::uint32_t fieldCount;
    };
    const Case cases[] = {
        // "pointer" became "unknown"; "power" and "memory" are not known.
        {"32 keys, one unknown, two the registry lacks",
         stored,
         {"geoid", "azimuth", "protocolerrors", "mapsincache"},
         29},
        {"30 keys",
         std::vector<std::string>(stored.begin() + 1, stored.end() - 1),
         {"avespeed_5min", "maxspeed", "avespeed_moving", "odometer"},
         29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::testing::freshSettings();
        storeKeys(c.keys);
        DashboardPage page(0);
        page.create();
        ASSERT_EQ(page.fields().size(), c.fieldCount);
        std::vector<std::string> first;
        for (std::size_t i = 0; i < 4; ++i) first.push_back(fieldKey(page.fields()[i]));
        EXPECT_EQ(first, c.firstFields);
        if (c.keys.size() < 31) {
            EXPECT_EQ(dashboardUtf8(gaugesSetting().getAt(0)), "avespeed_5min");
            EXPECT_EQ(dashboardUtf8(gaugesSetting().getAt(28)), "pointer") << "the known defaults, in order";
        }
        page.killTimers();
    }
}

// With no counts in the skin the grid comes from the screen: on 480 x 272
// at LogPixel 1 the small dashboard has 6 columns of 80 and 6 rows of 40
// under the left button's width; the big one 4 columns of 120 and rows of
// 52.  Switching changes the grid and reuses the same fields.
TEST_F(DashboardPageTest, TheGridComesFromTheSkinElseFromTheScreen) {
    bigGaugesSetting().set(false);
    DashboardPage page(0);
    page.setScreenSize(480, 272);
    page.create();
    const std::int32_t leftWidth = page.titleGrid()->widgetAt(0, 0)->width();
    ASSERT_GT(leftWidth, 0);
    ASSERT_LE(leftWidth, 40) << "six rows of 40 under it";
    EXPECT_EQ(page.columns(), 6);
    EXPECT_EQ(page.rows(), 6);
    ASSERT_GE(page.fields().size(), 36u) << "grown to fill every cell";
    const GaugeFieldWidget* first = page.fields()[0];

    // The cells past the known fields take the default keys in turn.
    EXPECT_EQ(fieldKey(page.fields()[29]), "avespeed_5min");
    EXPECT_EQ(fieldKey(page.fields()[30]), "maxspeed");
    EXPECT_EQ(dashboardUtf8(gaugesSetting().getAt(29)), "avespeed_5min");
    EXPECT_EQ(fieldKey(page.fields()[35]), "time") << "the seventh default in turn";
    // Odd rows of a grid of more than two rows are drawn apart, small style.
    EXPECT_EQ(page.fields()[6]->oddRow, 1);
    EXPECT_EQ(page.fields()[12]->oddRow, 0);
    EXPECT_EQ(page.fields()[0]->smallStyle, 1);

    page.setBigGauges(true);
    EXPECT_EQ(page.columns(), 4);
    EXPECT_EQ(page.rows(), (272 - leftWidth + 51) / 52);
    EXPECT_EQ(page.fields()[0], first) << "the same fields";
    EXPECT_EQ(page.fields()[0]->smallStyle, 0);
    EXPECT_TRUE(page.fields()[35]->isHidden()) << "a field no cell shows is hidden";
    EXPECT_EQ(page.fields()[35]->oddRow, 0);
    EXPECT_FALSE(page.fields()[0]->isHidden());
    EXPECT_EQ(page.gaugeArea()->widgetAt(3, 0), page.fields()[3]);

    skin_.skin().setDashboardGrid(true, 3, 2);
    page.setBigGauges(true);
    EXPECT_EQ(page.columns(), 3);
    EXPECT_EQ(page.rows(), 2);
    EXPECT_EQ(page.fields()[3]->oddRow, 0) << "two rows: no odd rows";
    EXPECT_EQ(page.gaugeArea()->widgetAt(0, 1), page.fields()[3]);
    page.killTimers();
}

// Increase (step 0) is the big dashboard, Decrease (step 1) the small one,
// each stored in BigGauges and arranged anew, even when it was so already.
TEST_F(DashboardPageTest, TheZoomKeysSwitchBetweenTheBigAndTheSmallDashboard) {
    bigGaugesSetting().set(false);
    DashboardPage page(0);
    page.create();
    ASSERT_FALSE(page.bigGauges()) << "create reads BigGauges";

    struct Step {
        std::int32_t action;
        bool big;
    };
    const Step steps[] = {{PageDlg::kActionIncrease, true},
                          {PageDlg::kActionIncrease, true},
                          {PageDlg::kActionDecrease, false},
                          {PageDlg::kActionDecrease, false},
                          {PageDlg::kActionIncrease, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        const std::uint32_t before = page.arrangements();
        EXPECT_TRUE(page.runAction(s.action));
        EXPECT_EQ(page.bigGauges(), s.big);
        EXPECT_EQ(bigGaugesSetting().get(), s.big);
        EXPECT_EQ(page.arrangements(), before + 1);
    }
    // Other steps are not the dashboard's.
    const std::uint32_t before = page.arrangements();
    EXPECT_FALSE(page.zoomKey(2));
    EXPECT_FALSE(page.zoomKey(-1));
    EXPECT_EQ(page.arrangements(), before);
    EXPECT_TRUE(page.bigGauges());
    page.killTimers();
}

TEST_F(DashboardPageTest, LeftGoesBackThroughThePageRecordRightLeavesThePage) {
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "left" : "right");
        DashboardPage page(4149);
        page.create();
        clickOn(page, left ? static_cast<ui::Widget*>(page.titleGrid()->widgetAt(0, 0))
                           : static_cast<ui::Widget*>(page.titleGrid()->widgetAt(2, 0)));
        EXPECT_TRUE(page.closed);
        EXPECT_EQ(page.result, left ? 1 : -1);
        EXPECT_EQ(page.pageCommand(), 4149);
        page.killTimers();
    }
}

TEST_F(DashboardPageTest, TheGaugeMenuOffersResetOnlyForAFieldThatCanBeResetAndTheOtherSize) {
    DashboardPage page(0);
    page.create();
    for (bool big : {true, false}) {
        page.setBigGauges(big);
        for (const char* key : {"odometer", "time"}) {
            SCOPED_TRACE(std::string(key) + (big ? " big" : " small"));
            const std::vector<ui::MenuItem> items = page.gaugeMenuItems(registry_.field(key));
            ASSERT_EQ(items.size(), 5u);
            const std::uint16_t ids[] = {1, 2, 3, 4, 6};
            for (std::size_t i = 0; i < 5; ++i) {
                EXPECT_EQ(items[i].commandId, ids[i]);
            }
            EXPECT_EQ(items[1].disabled, std::string(key) == "odometer" ? 0 : 1);
            EXPECT_EQ(items[1].disabledIcon.named.id, img::kSmResetGaugeD.named.id);
            EXPECT_EQ(dashboardUtf8(items[4].caption), big ? "Small dashboard" : "Big dashboard");
            EXPECT_EQ(items[4].icon.named.id, (big ? img::kSmSmallGauges : img::kSmBigGauges).named.id);
        }
    }
    page.killTimers();
}

TEST_F(DashboardPageTest, TheGaugeMenuCommandsActOnTheSelectedField) {
    DashboardPage page(0);
    page.create();
    // A click on a field selects it (an empty one opens no menu).
    GaugeFieldWidget* third = page.fields()[2];
    third->setField(nullptr);
    clickOn(page, third);
    EXPECT_EQ(page.selectedGauge(), 2);
    EXPECT_FALSE(page.closed);
    bool close = false;

    // 1: the picker's choice goes into the cell and into Gauges.
    registry_.choice = registry_.field("extra");
    page.runCommand(DashboardPage::kSelectGauge, close);
    EXPECT_TRUE(close);
    EXPECT_EQ(registry_.pickedFrom, nullptr);
    EXPECT_EQ(fieldKey(third), "extra");
    EXPECT_EQ(dashboardUtf8(gaugesSetting().getAt(2)), "extra");
    EXPECT_FALSE(page.closed);
    registry_.choice = nullptr;
    registry_.pickerClosesPage = true;
    page.runCommand(DashboardPage::kSelectGauge, close);
    EXPECT_EQ(fieldKey(third), "extra") << "nothing chosen";
    EXPECT_TRUE(page.closed);
    EXPECT_EQ(page.result, 0);
    page.closed = false;

    // 2: the selected field's value is reset; 3: every trip counter.
    // (Emptied for the click, which would open the menu modally.)
    ASSERT_EQ(fieldKey(page.fields()[3]), "odometer");
    page.fields()[3]->setField(nullptr);
    clickOn(page, page.fields()[3]);
    page.fields()[3]->setField(registry_.field("odometer"));
    page.runCommand(DashboardPage::kResetGauge, close);
    EXPECT_EQ(registry_.field("odometer")->resets,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 3}}));
    page.runCommand(DashboardPage::kResetAllGauges, close);
    EXPECT_EQ(registry_.tripResets, 1);

    // 4: only on yes, back to the defaults.
    ui::setUnseenQuestions([](const ui::UnseenQuestion&) -> std::int32_t { return 0; });
    page.runCommand(DashboardPage::kDefaultGauges, close);
    EXPECT_EQ(fieldKey(third), "extra");
    ui::setUnseenQuestions([](const ui::UnseenQuestion&) -> std::int32_t { return 1; });
    page.runCommand(DashboardPage::kDefaultGauges, close);
    EXPECT_EQ(fieldKey(page.fields()[2]), "avespeed_moving");
    EXPECT_EQ(dashboardUtf8(gaugesSetting().getAt(2)), "avespeed_moving");

    // 6: the other size; anything else nothing.
    const bool big = page.bigGauges();
    page.runCommand(DashboardPage::kSwitchSize, close);
    EXPECT_EQ(page.bigGauges(), !big);
    close = false;
    page.runCommand(5, close);
    EXPECT_TRUE(close);
    EXPECT_EQ(page.bigGauges(), !big);
    page.killTimers();
}

}  // namespace
}  // namespace screens
