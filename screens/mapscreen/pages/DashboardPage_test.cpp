// The dashboard page: the fields it takes from the Gauges setting (or the
// defaults), the grid the skin or the screen gives them, the big and the
// small dashboard, its two title buttons, and the gauge menu's commands.
#include "screens/mapscreen/pages/DashboardPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "graphics/skin/NamedImages.h"
#include "screens/gauges/GaugeCell.h"
#include "screens/gauges/testing/FixedGauges.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"
#include "ui/menus/MenuDlg.h"
#include "ui/testing/RecordingCanvas.h"

namespace screens {
namespace {

namespace img = graphics::img;

std::string dashboardUtf8(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) out += static_cast<char>(text.c_str()[i]);
    return out;
}

// Every default key and "speed" show a fixed value; the odometers can be
// reset.  The registry knows its every key, those without a value too.
std::unique_ptr<testing::FixedGauges> dashboardGauges() {
    static std::vector<std::u16string> keys;
    keys.clear();
    for (const char16_t* key : DashboardPage::kDefaultKeys) keys.emplace_back(key);
    keys.emplace_back(u"speed");
    std::vector<testing::FixedGauges::Entry> entries;
    for (const std::u16string& key : keys) entries.push_back({key.c_str(), u"1", u"", key.c_str()});
    return std::make_unique<testing::FixedGauges>(entries);
}

class DashboardPageTest : public testing::PageFixture {
protected:
    DashboardPageTest() : gauges_(dashboardGauges()) { skin_.skin().setLogPixel(1); }
    ~DashboardPageTest() override { ui::setUnseenQuestions(nullptr); }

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
    static std::string fieldKey(const GaugeCell* cell) {
        return cell->field() != nullptr ? dashboardUtf8(cell->field()->key()) : "-";
    }
    GaugeKind* kind(const char16_t* key) { return gauges_->registry().findField(os::String(key)); }
    // A press and a release in the middle of the cell, as the window
    // hands them to the page.
    static void tap(DashboardPage& page, const GaugeCell* cell) {
        const ui::Rect r = cell->bounds();
        ASSERT_GT(r.width(), 0);
        const std::int32_t x = (r.x0 + r.x1) / 2;
        const std::int32_t y = (r.y0 + r.y1) / 2;
        page.pointerDown(x, y);
        page.pointerUp(x, y);
    }

    std::unique_ptr<testing::FixedGauges> gauges_;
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

// A frame draws only what is marked for it: each tick of the refresh timer
// marks the placed cells, so that the values they show follow their fields.
TEST_F(DashboardPageTest, EachRefreshTickMarksThePlacedCellsForTheNextFrame) {
    skin_.skin().setDashboardGrid(true, 2, 2);
    DashboardPage page(0);
    page.create();
    ASSERT_GE(page.fields().size(), 4u);
    // Drawn once, as a frame draws them: nothing is marked any more.
    ui::testing::RecordingCanvas canvas;
    for (GaugeCell* cell : page.fields()) {
        cell->render(canvas);
        ASSERT_FALSE(cell->isDirty());
    }
    page.invoke(page.refreshTimer(), 0);
    for (std::size_t i = 0; i < page.fields().size(); ++i) {
        const GaugeCell* cell = page.fields()[i];
        EXPECT_EQ(cell->isDirty(), !cell->isHidden()) << "cell " << i;
    }
    page.killTimers();
}

// A stored list counts with 31 keys or more; keys the registry does not
// know make no field.  A shorter list gives way to the defaults, which are
// written over it.
TEST_F(DashboardPageTest, TheFieldsComeFromTheStoredKeysElseTheDefaults) {
    skin_.skin().setDashboardGrid(true, 2, 2);
    std::vector<std::string> stored = defaultKeys();
    std::reverse(stored.begin(), stored.end());
    stored[0] = "unknown";
    stored.push_back("speed");
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        std::vector<std::string> firstFields;
        std::uint32_t fieldCount;
    };
    const Case cases[] = {
        // "pointer" became "unknown"; a key outside the registry, even in
        // another case, makes no field.
        {"32 keys, one unknown", stored, {"power", "geoid", "azimuth", "memory"}, 31},
        {"32 keys, one in capitals",
         [&] {
             std::vector<std::string> keys = stored;
             keys[1] = "POWER";
             return keys;
         }(),
         {"geoid", "azimuth", "memory", "protocolerrors"},
         30},
        {"30 keys",
         std::vector<std::string>(stored.begin() + 1, stored.end() - 1),
         {"avespeed_5min", "maxspeed", "avespeed_moving", "odometer"},
         31},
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
            EXPECT_EQ(dashboardUtf8(gaugesSetting().getAt(30)), "pointer") << "the defaults, in order";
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
    const GaugeCell* first = page.fields()[0];

    // The cells past the stored fields take the default keys in turn.
    EXPECT_EQ(fieldKey(page.fields()[31]), "avespeed_5min");
    EXPECT_EQ(fieldKey(page.fields()[32]), "maxspeed");
    EXPECT_EQ(dashboardUtf8(gaugesSetting().getAt(31)), "avespeed_5min");
    EXPECT_EQ(fieldKey(page.fields()[35]), "triptime_moving") << "the fifth default in turn";
    // Odd rows of a grid of more than two rows are drawn apart, small style.
    EXPECT_EQ(page.fields()[6]->style, DashboardPage::kOddRowStyle);
    EXPECT_EQ(page.fields()[12]->style, DashboardPage::kRowStyle);
    EXPECT_EQ(page.fields()[0]->layoutKind, DashboardPage::kSmallLayout);

    page.setBigGauges(true);
    EXPECT_EQ(page.columns(), 4);
    EXPECT_EQ(page.rows(), (272 - leftWidth + 51) / 52);
    EXPECT_EQ(page.fields()[0], first) << "the same fields";
    EXPECT_EQ(page.fields()[0]->layoutKind, DashboardPage::kBigLayout);
    EXPECT_TRUE(page.fields()[35]->isHidden()) << "a field no cell shows is hidden";
    EXPECT_EQ(page.fields()[35]->style, DashboardPage::kRowStyle);
    EXPECT_FALSE(page.fields()[0]->isHidden());
    EXPECT_EQ(page.gaugeArea()->widgetAt(3, 0), page.fields()[3]);

    skin_.skin().setDashboardGrid(true, 3, 2);
    page.setBigGauges(true);
    EXPECT_EQ(page.columns(), 3);
    EXPECT_EQ(page.rows(), 2);
    EXPECT_EQ(page.fields()[3]->style, DashboardPage::kRowStyle) << "two rows: no odd rows";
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
        for (const char16_t* key : {u"maxspeed", u"time"}) {
            const bool resettable = std::u16string(key) == u"maxspeed";
            SCOPED_TRACE(std::string(resettable ? "maxspeed" : "time") + (big ? " big" : " small"));
            GaugeCell cell(nullptr);
            cell.setField(kind(key));
            ASSERT_EQ(cell.field()->resettable(), resettable) << "the registry's own flag";
            ui::PopupMenuDlg menu(nullptr, {u"Gauges", nullptr}, std::uint16_t{0}, false);
            page.addMenuItems(&cell, menu);
            const ui::MenuGrid& grid = *menu.menu();
            ASSERT_EQ(grid.itemCount(), 5u);
            const std::uint16_t ids[] = {1, 2, 3, 4, 6};
            for (std::uint32_t i = 0; i < 5; ++i) {
                EXPECT_EQ(grid.item(i).commandId, ids[i]);
            }
            EXPECT_EQ(grid.item(1).disabled, resettable ? 0 : 1);
            EXPECT_EQ(grid.item(1).icon.named.id,
                      (resettable ? img::kSmResetGauge : img::kSmResetGaugeD).named.id);
            EXPECT_EQ(dashboardUtf8(grid.item(4).caption), big ? "Small dashboard" : "Big dashboard");
            EXPECT_EQ(grid.item(4).icon.named.id, (big ? img::kSmSmallGauges : img::kSmBigGauges).named.id);
        }
    }
    page.killTimers();
}

TEST_F(DashboardPageTest, TheGaugeMenuCommandsActOnTheSelectedField) {
    DashboardPage page(0);
    GaugeKind* pickedFrom = kind(u"time");
    GaugeKind* choice = nullptr;
    bool pickerClosesPage = false;
    std::uint32_t pickedMask = 0;
    page.setFieldPicker([&](GaugeKind*& current, bool& closedToMap, std::uint32_t mask) {
        pickedFrom = current;
        pickedMask = mask;
        closedToMap = pickerClosesPage;
        if (choice == nullptr) return false;
        current = choice;
        return true;
    });
    page.setScreenSize(800, 480);
    page.create();
    // A tap on a field selects it (an empty one opens no menu).
    GaugeCell* third = page.fields()[2];
    third->setField(nullptr);
    tap(page, third);
    EXPECT_EQ(page.selectedGauge(), 2);
    EXPECT_FALSE(third->pressed()) << "released";
    EXPECT_FALSE(page.closed);
    bool close = false;

    // 1: the picker's choice goes into the cell and into Gauges.
    choice = kind(u"speed");
    page.runCommand(DashboardPage::kSelectGauge, close);
    EXPECT_TRUE(close);
    EXPECT_EQ(pickedFrom, nullptr);
    EXPECT_EQ(pickedMask, GaugeRegistry::kDashboard) << "the dashboard's fields";
    EXPECT_EQ(fieldKey(third), "speed");
    EXPECT_EQ(dashboardUtf8(gaugesSetting().getAt(2)), "speed");
    EXPECT_FALSE(page.closed);
    choice = nullptr;
    pickerClosesPage = true;
    page.runCommand(DashboardPage::kSelectGauge, close);
    EXPECT_EQ(pickedFrom, kind(u"speed"));
    EXPECT_EQ(fieldKey(third), "speed") << "nothing chosen";
    EXPECT_TRUE(page.closed);
    EXPECT_EQ(page.result, 0);
    page.closed = false;

    // 2: the selected field's value is reset, and only it; 3: every field,
    // once the user said yes.  (Emptied for the click, which would open the
    // menu modally.)
    ASSERT_EQ(fieldKey(page.fields()[1]), "maxspeed");
    page.fields()[1]->setField(nullptr);
    tap(page, page.fields()[1]);
    EXPECT_EQ(page.selectedGauge(), 1);
    page.fields()[1]->setField(kind(u"maxspeed"));
    page.runCommand(DashboardPage::kResetGauge, close);
    EXPECT_EQ(gauges_->field(os::String(u"maxspeed"))->resets, 1);
    EXPECT_EQ(gauges_->field(os::String(u"odometer"))->resets, 0);
    page.runCommand(DashboardPage::kResetAllGauges, close);
    EXPECT_EQ(gauges_->field(os::String(u"maxspeed"))->resets, 2);
    EXPECT_EQ(gauges_->field(os::String(u"odometer"))->resets, 1);
    EXPECT_EQ(gauges_->field(os::String(u"speed"))->resets, 1);

    // 4: only on yes, back to the defaults.
    ui::setUnseenQuestions([](const ui::UnseenQuestion&) -> std::int32_t { return 0; });
    page.runCommand(DashboardPage::kDefaultGauges, close);
    EXPECT_EQ(fieldKey(third), "speed");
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
