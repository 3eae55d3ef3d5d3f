/*
 * Drives the chooser with the commands and keys a user would cause, and checks its pages, rows,
 * captions and answers. The fixture fills and installs a registry and points the map hook at a
 * counter. Some tests build the dialog directly and send it commands; others call run, where
 * ChooserApplication hands the dialog to a script in place of a modal loop. The script acts while
 * run is still on the stack, and the test then checks what run reported.
 */
#include "screens/gauges/GaugeChooser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/testing/QuietApplication.h"
#include "app/window/Window.h"
#include "base/testing/Printers.h"
#include "screens/gauges/GaugeRegistry.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/lists/ListView.h"
#include "ui/testing/Gestures.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// Runs the chooser's modal run as the script says, instead of a loop.
class ChooserApplication final : public app::testing::QuietApplication {
public:
    // The window is created before the script touches it, and the run is counted even without a
    // script. The cast holds because the choosers started by run are the only windows these tests
    // run modally.
    void runModal(app::Window* window) override {
        window->create();
        ++runs;
        if (script) script(*static_cast<GaugeChooser*>(window));
    }
    std::function<void(GaugeChooser&)> script;
    int runs = 0;
};

// The hook is set from a plain function, which has no object to count in, hence a global. SetUp
// clears it so that counts do not leak from one test into the next.
int gChooserMapCalls = 0;
void countChooserMapCall() { ++gChooserMapCalls; }

// Key words: the code in the high byte, a named key in the low one.
constexpr std::uint16_t kChooserBackKey = 8 << 8 | 1;
// Shifts bind tighter than the or, so this is code 2 in the high byte and 1 in the low one: 512 +
// 1 = 513.
constexpr std::uint16_t kChooserEnterKey = 2 << 8 | 1;

class GaugeChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry_.create(GaugeFactories());
        // run takes its registry from installed(), so the fixture's own must be in place before a
        // test calls it.
        GaugeRegistry::install(&registry_);
        gChooserMapCalls = 0;
        ui::MapWindowHooks::setShowOnTop(&countChooserMapCall);
    }
    void TearDown() override {
        // The installed pointer refers to a member of the fixture, so it is taken back before that
        // member is destroyed.
        GaugeRegistry::install(nullptr);
        ui::MapWindowHooks::setShowOnTop(nullptr);
    }

    GaugeKind* field(const char16_t* key) {
        GaugeKind* kind = registry_.findField(os::String(key));
        // An EXPECT rather than an ASSERT, because ASSERT returns without a value and cannot be
        // used in a function that returns one. After a failure the caller goes on with null.
        EXPECT_NE(kind, nullptr) << toUtf8(os::String(key));
        return kind;
    }
    // Searches the public rows rather than assuming that row and group number agree, since
    // unoffered categories are left out. -1 means not listed.
    static std::int32_t rowOfGroup(GaugeChooser& chooser, const GaugeGroup* group) {
        const auto& items = chooser.categories().items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == group) return static_cast<std::int32_t>(i);
        return -1;
    }
    static std::int32_t rowOfField(GaugeChooser& chooser, const GaugeKind* kind) {
        const auto& items = chooser.fields().items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == kind) return static_cast<std::int32_t>(i);
        return -1;
    }
    // Sends the row command straight to the dialog. Its meaning follows the page shown: the first
    // call opens a category, the next one picks a field.
    static void activate(GaugeChooser& chooser, std::int32_t row) {
        ui::Command command(ui::ListView::kActivateCommand, static_cast<std::intptr_t>(row));
        chooser.onWidgetCommand(chooser.listView(), command);
    }
    // The widget is passed as the sender, by which the dialog tells its left button from its right
    // one.
    static void click(GaugeChooser& chooser, ui::Widget* widget) {
        ui::Command command(ui::ClickableImage::kClickCommand, widget);
        chooser.onWidgetCommand(widget, command);
    }

    // run reaches this object through ApplicationBase::instance(), which is how the scripts get
    // called.
    ChooserApplication application_;
    GaugeRegistry registry_;
};

// Each case starts from a field of a known group and expects that group's row to be selected under
// the given mask.
TEST_F(GaugeChooserTest, WithoutUnlockingTheMapCategoryIsMissingAndTheCurrentGroupStaysHighlighted) {
    const struct Case {
        std::uint32_t mask;
        const char16_t* key;
        std::int32_t group;
    } cases[] = {
        {GaugeRegistry::kMapScreen, u"cpu", GaugeRegistry::kSystem},
        {GaugeRegistry::kDashboard, u"cpu", GaugeRegistry::kSystem},
        {GaugeRegistry::kMapScreen, u"WeatherTemperature", GaugeRegistry::kWeather},
        {GaugeRegistry::kDashboard, u"WeatherWind", GaugeRegistry::kWeather},
        {GaugeRegistry::kMapScreen, u"trafficcurrent", GaugeRegistry::kInet},
        {GaugeRegistry::kDashboard, u"traffictotal", GaugeRegistry::kInet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(os::String(c.key)) + " mask " + std::to_string(c.mask));
        GaugeKind* current = field(c.key);
        GaugeChooser chooser(registry_, current, c.mask);
        EXPECT_EQ(rowOfGroup(chooser, registry_.group(GaugeRegistry::kMap)), -1);
        EXPECT_EQ(chooser.categories().items().size(), 13u);
        // One place above its group number, the Map group being left out.
        EXPECT_EQ(chooser.categories().selectedRow(), c.group - 1);
        EXPECT_EQ(rowOfGroup(chooser, registry_.group(c.group)), c.group - 1);
        EXPECT_TRUE(chooser.categoryList()->highlight());
        EXPECT_EQ(toUtf8(chooser.caption()), "Categories");
    }
    // With the Map group listed again, the rows after it move down by one: System is now at its
    // group number instead of one less.
    registry_.setGaugesUnlocked(true);
    GaugeKind* current = field(u"cpu");
    GaugeChooser unlocked(registry_, current, GaugeRegistry::kMapScreen);
    EXPECT_EQ(rowOfGroup(unlocked, registry_.group(GaugeRegistry::kMap)), GaugeRegistry::kMap);
    EXPECT_EQ(unlocked.categories().selectedRow(), GaugeRegistry::kSystem);
}

TEST_F(GaugeChooserTest, ACategoryListsItsSelectableFieldsInOrderWithTheCurrentOneSelected) {
    GaugeKind* current = field(u"bearing");
    const GaugeGroup* navigation = registry_.group(GaugeRegistry::kNavigation);
    for (std::uint32_t mask : {GaugeRegistry::kMapScreen, GaugeRegistry::kDashboard}) {
        SCOPED_TRACE("mask " + std::to_string(mask));
        GaugeChooser chooser(registry_, current, mask);
        activate(chooser, rowOfGroup(chooser, navigation));
        EXPECT_EQ(chooser.page(), GaugeChooser::kFieldPage);
        EXPECT_EQ(chooser.listView(), chooser.fieldList());
        EXPECT_EQ(toUtf8(chooser.caption()), "Data fields. Category \"Navigation\"");
        // Rebuilt from the registry with the same selection rule. Comparing whole vectors checks
        // the order as well as the content.
        std::vector<GaugeKind*> expected;
        for (const auto& kind : navigation->kinds())
            if (registry_.isSelectable(*kind, mask)) expected.push_back(kind.get());
        EXPECT_EQ(chooser.fields().items(), expected);
        // "bearing" is a dashboard field only.
        const std::int32_t row = rowOfField(chooser, current);
        // On the map screen the row is -1, so both sides are false and the selection checked next
        // falls back to 0. On the dashboard the field's own row is expected.
        EXPECT_EQ(row >= 0, mask == GaugeRegistry::kDashboard);
        EXPECT_EQ(chooser.fields().selectedRow(), std::max(row, 0));
        EXPECT_FALSE(chooser.closed);
    }
}

TEST_F(GaugeChooserTest, BackLeavesTheFieldsForTheCategoriesAndTheCategoriesForTheCaller) {
    // The key and the button must behave alike, so the same steps run once with each.
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "Back button");
        GaugeKind* current = field(u"cpu");
        GaugeKind* const before = current;
        GaugeChooser chooser(registry_, current, GaugeRegistry::kDashboard);
        const auto back = [&] {
            if (byKey)
                ui::testing::pressKey(chooser, kChooserBackKey);
            else
                click(chooser, chooser.leftButton());
        };
        activate(chooser, 2);
        ASSERT_EQ(chooser.page(), GaugeChooser::kFieldPage);
        back();
        EXPECT_EQ(chooser.page(), GaugeChooser::kCategoryPage);
        EXPECT_EQ(chooser.listView(), chooser.categoryList());
        EXPECT_EQ(toUtf8(chooser.caption()), "Categories");
        EXPECT_FALSE(chooser.closed);
        // The second step starts from the categories, so it closes the dialog. Result 0 and an
        // untouched current mark it as leaving without a pick.
        back();
        EXPECT_TRUE(chooser.closed);
        EXPECT_EQ(chooser.result, 0);
        EXPECT_FALSE(chooser.picked());
        EXPECT_EQ(current, before);
    }
    // The counter is cleared only in SetUp here, so this covers both rounds.
    EXPECT_EQ(gChooserMapCalls, 0);
}

TEST_F(GaugeChooserTest, RunReportsAPickTheMapButtonAndALeavingWithoutAPick) {
    const GaugeGroup* trip = registry_.group(GaugeRegistry::kTrip1);
    const struct Case {
        const char* name;
        std::uint32_t mask;
        std::function<void(GaugeChooser&)> script;
        bool picked;
        bool toMap;
        int mapCalls;
    } cases[] = {
        {"pick", GaugeRegistry::kMapScreen,
         [&](GaugeChooser& c) {
             // Two activations in a row: the first turns to the field page, so the second row is
             // looked up among the fields just listed.
             activate(c, rowOfGroup(c, trip));
             activate(c, rowOfField(c, field(u"tripodometer")));
         },
         true, false, 0},
        {"map from the fields", GaugeRegistry::kMapScreen,
         [&](GaugeChooser& c) {
             activate(c, rowOfGroup(c, trip));
             click(c, c.rightButton());
         },
         false, true, 1},
        {"map from the categories", GaugeRegistry::kDashboard,
         [&](GaugeChooser& c) { click(c, c.rightButton()); }, false, true, 1},
        {"back", GaugeRegistry::kDashboard, [&](GaugeChooser& c) { click(c, c.leftButton()); }, false, false,
         0},
        // No field is offered for no place: an empty list, and Back leaves.
        {"nothing offered", 0,
         [&](GaugeChooser& c) {
             // Mask 0 leaves no category, yet row 0 is still activated. The chooser must ignore it
             // and stay on the category page.
             EXPECT_EQ(c.categories().count(), 0);
             activate(c, 0);
             EXPECT_EQ(c.page(), GaugeChooser::kCategoryPage);
             ui::testing::pressKey(c, kChooserBackKey);
         },
         false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // mapCalls is the count for a single case, so the counter starts again each time.
        gChooserMapCalls = 0;
        GaugeKind* current = field(u"time");
        GaugeKind* const before = current;
        // Starts as the opposite of the expected answer, so the check fails if run does not write
        // it.
        bool toMap = !c.toMap;
        application_.script = c.script;
        const bool picked = GaugeChooser::run(current, toMap, c.mask);
        EXPECT_EQ(picked, c.picked);
        EXPECT_EQ(toMap, c.toMap);
        EXPECT_EQ(current, c.picked ? field(u"tripodometer") : before);
        EXPECT_EQ(gChooserMapCalls, c.mapCalls);
    }
    // One modal run for each of the five cases. The same count is expected again at the end, which
    // proves that the call without a registry showed no dialog.
    EXPECT_EQ(application_.runs, 5);

    // Without a registry there is nothing to choose from.
    GaugeRegistry::install(nullptr);
    GaugeKind* current = field(u"time");
    // Starts as true to show that run clears it even when it returns early.
    bool toMap = true;
    EXPECT_FALSE(GaugeChooser::run(current, toMap, GaugeRegistry::kDashboard));
    EXPECT_FALSE(toMap);
    EXPECT_EQ(application_.runs, 5);
}

TEST_F(GaugeChooserTest, EnterOpensTheCurrentFieldsCategoryAndPicksTheField) {
    GaugeKind* current = field(u"glideratio");
    // Stops here on a missing field, because the script below dereferences current.
    ASSERT_NE(current, nullptr);
    bool toMap = true;
    application_.script = [&](GaugeChooser& c) {
        c.setScreenSize(800, 480);
        c.show();
        // Inside the lambda a failed ASSERT leaves only the script. run then returns without a
        // pick, and the EXPECT_TRUE after it fails too.
        ASSERT_EQ(c.focusedWidget(), c.categoryList());
        ui::testing::pressKey(c, kChooserEnterKey);
        ASSERT_EQ(c.page(), GaugeChooser::kFieldPage);
        // The first Enter opened the selected row, so that row must hold the current field's
        // group.
        EXPECT_EQ(c.categories().items()[static_cast<std::size_t>(c.categories().selectedRow())],
                  registry_.group(current->group()));
        ASSERT_EQ(c.focusedWidget(), c.fieldList());
        ui::testing::pressKey(c, kChooserEnterKey);
    };
    GaugeKind* const before = current;
    // The second Enter picks the field that was already current, so the pointer does not change
    // and only the return value shows that a pick took place.
    EXPECT_TRUE(GaugeChooser::run(current, toMap, GaugeRegistry::kDashboard));
    EXPECT_FALSE(toMap);
    EXPECT_EQ(current, before);
}

}  // namespace
}  // namespace screens
