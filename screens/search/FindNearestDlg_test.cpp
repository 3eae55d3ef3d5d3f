// The nearest-places list over made-up places: what it searches for and
// where, what typing does to the search and to the keys, the route mode,
// the empty texts, the ways out, the chosen place and the recent
// categories; and the category screen that opens it (find_poi.png and
// find_nearest.png in the look folder).
#include "screens/search/FindNearestDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/diagnostics/DiagnosticCounters.h"
#include "app/map/CurrentMapModule.h"
#include "guidance/ahead/PathAhead.h"
#include "map/formats/objects/FoundObject.h"
#include "screens/search/FindPOIDlg.h"
#include "screens/search/SearchAreaMenu.h"
#include "screens/testing/NearestFakes.h"
#include "screens/testing/PoiFilterFixture.h"
#include "search/poi/PoiCategories.h"
#include "settings/Settings.h"
#include "ui/core/UIEvent.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayout.h"
#include "ui/lists/ListView.h"
#include "warnings/testing/EngineFakes.h"

namespace screens {
namespace {

using testing::FakeNearestSearches;
using testing::FakeOnlineService;
using testing::FakePlace;

// The category the tests open: restaurants belong to it, museums do not. In the category screen
// test it is a group whose first child is category 20.
constexpr std::int32_t kFoodGroup = 19;
constexpr std::uint16_t kRestaurant = 0x2A00;
// A type outside kFoodGroup, used where a place must be filtered out by type although it is the
// nearest one.
constexpr std::uint16_t kMuseum = 0x2C02;

// Test base that pairs made-up places with timers moved by hand. Creating a dialog schedules a
// search but does not run it, so a test fills searches_ first, creates the dialog, then calls
// runScheduled() and reads the rows. Chosen places go to the vector below instead of to the map
// and the history.
class NearestScreens : public testing::PoiFilterFixture {
protected:
    void SetUp() override {
        PoiFilterFixture::SetUp();
        // The keyboard takes its height from the screen.
        app_.setScreenMode(kWidth, kHeight, 1);
        // The search center is shared state outside the dialog, and route mode overwrites it, so
        // it gets a known value before each test.
        SearchArea::center = {1000, 2000};
        // The callback captures the fixture, so it must not outlive it; TearDown puts the default
        // back before the base class is torn down.
        installNearestChoiceShow([this](const NearestChoice& choice) {
            // The choice carries pointers, so the name is turned into a string at once rather than
            // keeping the item. Names add up over a test, while the two flags hold the latest
            // choice.
            chosen.push_back(text(choice.item->name));
            chosenSingleType = choice.singleType;
            chosenWithPointFilter = choice.pointFilter != nullptr;
        });
    }
    void TearDown() override {
        installNearestChoiceShow(nullptr);
        PoiFilterFixture::TearDown();
    }

    // Makes a place whose distance is given directly and not worked out from its position. A
    // distance of 300 gives the position {3000, 0}, whatever the search center is.
    static FakePlace food(const std::u16string& name, float distance, std::uint16_t type = kRestaurant) {
        FakePlace p;
        p.name = name;
        p.position = {static_cast<std::int32_t>(distance * 10), 0};
        p.distance = distance;
        p.typeCode = type;
        return p;
    }
    // Serves the search the dialog scheduled.
    void runScheduled() { timers_.advance(10); }
    // Collects names until itemOf() refuses a row, so an empty list gives an empty vector and the
    // order is the one the adapter serves.
    static std::vector<std::string> rowNames(FindNearestDlg& dialog) {
        std::vector<std::string> out;
        map::ObjectInfo info;
        for (std::int32_t row = 0; dialog.adapter().itemOf(row, info); ++row) out.push_back(text(info.name));
        return out;
    }
    // A key of the list's keyboard, as the keyboard reports it.
    static void typeKey(FindNearestDlg& dialog, const char16_t* chars) {
        ui::UIEvent event(ui::UIEvent::kClick);
        dialog.list().onKeyboardKey(ui::kKeyChar, os::String(chars), &event);
        // The list leaves its commands on the event. No event loop carries this hand-made event,
        // so they are passed to the dialog here.
        for (ui::Command* command : event.commands) dialog.onWidgetCommand(&dialog.list(), *command);
    }
    // False both for a disabled key and for a character the current layout has no key for. Callers
    // that expect a letter to be enabled therefore try both its cases.
    static bool keyEnabledFor(FindNearestDlg& dialog, char16_t c) {
        ui::Keyboard* keyboard = dialog.list().keyboard();
        const std::int32_t index = keyboard->currentLayout()->findKeyForChar(c);
        return index >= 0 && keyboard->isKeyEnabled(index);
    }

    FakeNearestSearches searches_;
    // Names in the order they were chosen, kept across all dialogs of one test; a later block
    // counts the earlier choices too.
    std::vector<std::string> chosen;
    bool chosenSingleType = false;
    bool chosenWithPointFilter = false;
};

TEST_F(NearestScreens, AScriptedRunSearchesNearTheCenterNarrowsOnTypedTextAndClosesOnKey12) {
    // The museum is nearest at 50 but has the wrong type, so the first rows are those at 120, 300
    // and 700. After "Pa" just "Pasta Pasta" is left, since no word of the other two food places
    // starts that way.
    searches_.places = {food(u"Zur Post", 300), food(u"Pizzeria Roma", 120), food(u"Museum", 50, kMuseum),
                        food(u"Pasta Pasta", 700)};
    // Clears the counters so that the heap mark checked at the end must come from this test's own
    // searches.
    app::DiagnosticCounters::resetAll();
    FindNearestDlg dialog(kFoodGroup, 0);
    EXPECT_EQ(text(dialog.caption()), "Nearest " + text(search::PoiCategories::instance().categoryName(19)));
    EXPECT_NE(dialog.searchTimer(), -1);
    // searching() is already true while the search waits for its timer, before any place has been
    // read.
    EXPECT_TRUE(dialog.searching());
    std::vector<std::string> firstRows, narrowed;
    std::string typed;
    // The body runs inside the modal loop that runModal() starts further down, so it fills locals
    // declared outside and most checks follow after the loop has ended.
    runInside([&] {
        runScheduled();
        firstRows = rowNames(dialog);
        typeKey(dialog, u"P");
        EXPECT_TRUE(dialog.searching());
        runScheduled();
        typeKey(dialog, u"a");
        runScheduled();
        narrowed = rowNames(dialog);
        typed = text(dialog.list().searchText());
        // The keyboard's cancel key (command 12).
        ui::KeyDelegate cancel(dialog.list().keyboard(), ui::kKeyCancel, os::String());
        dialog.onWidgetCommand(dialog.list().keyboard(), cancel);
    });
    app_.runModal(&dialog);
    EXPECT_EQ(firstRows, (std::vector<std::string>{"Pizzeria Roma", "Zur Post", "Pasta Pasta"}));
    EXPECT_EQ(typed, "Pa");
    EXPECT_EQ(narrowed, (std::vector<std::string>{"Pasta Pasta"}));
    // One search for the opening list, one after "P" and one after "Pa": each key press was
    // followed by its own timer run.
    EXPECT_EQ(searches_.searches, 3);
    EXPECT_EQ(searches_.lastCenter, (os::Point{1000, 2000}));
    EXPECT_EQ(text(searches_.lastText), "Pa");
    // Leaving by the keyboard's cancel key gives -1, unlike the Back button and the back key,
    // which give 0.
    EXPECT_EQ(dialog.result, -1);
    EXPECT_EQ(dialog.answer, 0);
    // The search left its heap mark for the diagnostic gauge.
    EXPECT_GT(app::DiagnosticCounters::at(app::DiagnosticCounters::kFn1sh), 0);
}

TEST_F(NearestScreens, TheTypedTextKeepsAtMost63Characters) {
    searches_.places = {food(u"Pizzeria", 10)};
    FindNearestDlg dialog(kFoodGroup, 0);
    runScheduled();
    // One key more than kMaxTyped, with no timer run in between, so the single search afterwards
    // sees the final text. The 64th character is dropped and the first 63 stay.
    for (int i = 0; i < 64; ++i) typeKey(dialog, u"x");
    EXPECT_EQ(dialog.list().searchText().length(), 63u);
    runScheduled();
    EXPECT_EQ(text(searches_.lastText), std::string(63, 'x'));
    // With text typed, the empty message quotes it; without any it is just "No items found".
    EXPECT_EQ(text(dialog.adapter().emptyText()), "No items found: '" + std::string(63, 'x') + "'");
}

TEST_F(NearestScreens, WithNothingTypedTheSeparatorKeysAreDisabled) {
    searches_.places = {food(u"Pizzeria", 10)};
    FindNearestDlg dialog(kFoodGroup, 0);
    dialog.setScreenSize(kWidth, kHeight);
    runScheduled();
    ui::Keyboard* keyboard = dialog.list().keyboard();
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(keyboard->currentLayout(), nullptr);
    std::int32_t separatorKeys = 0;
    for (char16_t c : NearestListWidget::kSeparators) {
        const std::int32_t index = keyboard->currentLayout()->findKeyForChar(c);
        // A layout need not offer each separator; those without a key are skipped, and the count
        // after the loop makes sure that some were really tested.
        if (index < 0) continue;
        // The label depends on the shift state, so it is read for the state the keyboard is in
        // now.
        const os::String label = keyboard->currentLayout()->key(index)->label(keyboard->shift());
        bool onlySeparators = true;
        for (std::uint32_t i = 0; i < label.length(); ++i) {
            const char16_t l = *label.charAt(i);
            // The length 13 is passed because kSeparators has no terminating zero; a view built
            // from the pointer alone would read past the array.
            onlySeparators =
                onlySeparators &&
                std::u16string_view(NearestListWidget::kSeparators, 13).find(l) != std::u16string_view::npos;
        }
        SCOPED_TRACE(text(label));
        // A key is disabled when its whole label consists of separators. One labelled ".," would
        // be off, while one labelled ".a" must stay usable because a name can start with "a".
        EXPECT_EQ(keyboard->isKeyEnabled(index), !onlySeparators);
        separatorKeys += onlySeparators;
    }
    EXPECT_GT(separatorKeys, 0) << "the layout offers no separator key of its own";
    EXPECT_TRUE(keyEnabledFor(dialog, u'p') || keyEnabledFor(dialog, u'P'));
    // Once a letter is typed and every place was read, the keys follow the
    // letters that can come next.
    typeKey(dialog, u"P");
    runScheduled();
    // "Pizzeria" is the one place, so after "P" the letter "i" can follow and "x" cannot.
    EXPECT_TRUE(keyEnabledFor(dialog, u'i') || keyEnabledFor(dialog, u'I'));
    EXPECT_FALSE(keyEnabledFor(dialog, u'x') || keyEnabledFor(dialog, u'X'));
}

TEST_F(NearestScreens, InRouteModeTheSearchStartsAtTheVehicleOnTheRoute) {
    // The places are handed over farthest first, so the expected order, 400 before 850, shows that
    // the rows follow the distance along the route.
    FakePlace ahead = food(u"Autohof", 900);
    ahead.routeDistance = 850;
    FakePlace near = food(u"Rasthaus", 400);
    near.routeDistance = 400;
    searches_.routePlaces = {ahead, near};
    // A decoy: if route mode ever fell back to a search around the center, this name would show up
    // in the rows.
    searches_.places = {food(u"Around the centre", 10)};
    const struct {
        const char* what;
        bool onRoute;
        std::vector<std::string> rows;
        const char* empty;
    } cases[] = {
        {"on the route", true, {"Rasthaus", "Autohof"}, nullptr},
        {"no path context", false, {}, "No items found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case moves the shared center to the vehicle, so it is set again for the second
        // case, which checks that it stays put.
        SearchArea::center = {1000, 2000};
        searches_.onRoute = c.onRoute;
        searches_.vehicle = {5555, 6666};
        FindNearestDlg dialog(kFoodGroup, 1);
        runScheduled();
        EXPECT_EQ(rowNames(dialog), c.rows);
        // This counter covers searches around the center; route searches do not raise it, so it
        // stays 0 in both cases.
        EXPECT_EQ(searches_.searches, 0) << "no search around the center";
        if (c.empty != nullptr) {
            EXPECT_EQ(text(dialog.adapter().emptyText()), c.empty);
            EXPECT_EQ(SearchArea::center, (os::Point{1000, 2000}));
            continue;
        }
        EXPECT_EQ(SearchArea::center, (os::Point{5555, 6666}));
        EXPECT_EQ(searches_.lastRouteStart, (os::Point{5555, 6666}));
        // Row 1 is "Autohof": 850 along the route, and 900 - 850 = 50 for the way off it.
        const std::pair<float, float> d = dialog.adapter().distanceOf(1);
        EXPECT_FLOAT_EQ(d.first, 850.0f);
        EXPECT_FLOAT_EQ(d.second, 50.0f);
    }
}

TEST_F(NearestScreens, WithoutAPathAheadTheDefaultSearchesHaveNoRoute) {
    NearestSearches::install(nullptr);
    // Starts with a recognizable value, so the check below can tell that a failed routePosition()
    // leaves its output untouched.
    os::Point at{7, 7};
    EXPECT_FALSE(NearestSearches::current().routePosition(at));
    warnings::testing::IdlePathHost host;
    // Having the module is not enough: over an idle host it follows no path, so the answer must
    // still be false.
    app_.modules().enter(std::make_unique<guidance::PathAheadModule>(host));
    EXPECT_FALSE(NearestSearches::current().routePosition(at));
    EXPECT_EQ(at, (os::Point{7, 7}));
    map::SearchRequest request;
    EXPECT_EQ(NearestSearches::current().routeCorridor(at, request), nullptr);
    // Without an atlas nothing is near either.
    EXPECT_EQ(NearestSearches::current().findNearest(at, nullptr, os::SearchPattern(), nullptr, nullptr),
              nullptr);
    // The module was built on the local host, so it is destroyed while that host still exists. The
    // fixture's searches are then installed again in place of the default.
    app_.modules().destroy<guidance::PathAheadModule>();
    NearestSearches::install(&searches_);
}

TEST_F(NearestScreens, TheEmptyListSaysWhyAndWhatItWaitsFor) {
    FakeOnlineService online;
    searches_.places = {food(u"Pizzeria", 10)};
    const std::int32_t hotels = search::PoiCategories::instance().hotelCategory();
    {
        SCOPED_TRACE("no place of the category");
        // The one place is a restaurant, so a museum category finds nothing even though the search
        // itself succeeds.
        FindNearestDlg dialog(search::PoiCategories::instance().categoryOfType(0, kMuseum), 0);
        runScheduled();
        EXPECT_EQ(dialog.adapter().count(), 0);
        EXPECT_EQ(text(dialog.adapter().emptyText()), "No items found");
        // The dialog listens for online results for this category too, not just for hotels.
        EXPECT_EQ(online.listeners.size(), 1u);
    }
    // Each dialog lives in its own block so that its destructor runs before this check; a listener
    // left behind would point to a destroyed dialog.
    EXPECT_TRUE(online.listeners.empty());
    {
        SCOPED_TRACE("the online service has not answered");
        // Set before the dialog is created, so the finished map search still leaves the list
        // waiting and the text says so instead of "No items found".
        online.answered = false;
        FindNearestDlg dialog(hotels, 0);
        ASSERT_EQ(online.listeners.size(), 1u);
        runScheduled();
        EXPECT_EQ(text(dialog.adapter().emptyText()), "Searching, please wait...");
        online.records = {
            FakeOnlineService::hotel(u"Hotel Post", {SearchArea::center.x + 100, SearchArea::center.y})};
        // The late answer adds its row to the list already open, without another map search being
        // scheduled by the test.
        online.deliver();
        EXPECT_EQ(rowNames(dialog), (std::vector<std::string>{"Hotel Post"}));
        online.fail();
        EXPECT_EQ(text(dialog.adapter().emptyText()),
                  "Search is not available. Please, check the Internet connection.");
    }
    EXPECT_TRUE(online.listeners.empty());
    {
        SCOPED_TRACE("answered with nothing");
        online.records.clear();
        // Same start as the waiting case, but the answer arrives empty. That ends the waiting, and
        // the text changes to "No items found".
        online.answered = false;
        FindNearestDlg dialog(hotels, 0);
        runScheduled();
        online.deliver();
        EXPECT_EQ(dialog.adapter().count(), 0);
        EXPECT_EQ(text(dialog.adapter().emptyText()), "No items found");
    }
}

TEST_F(NearestScreens, TheWaysOutAndTheChosenPlace) {
    searches_.places = {food(u"Pizzeria", 10), food(u"Trattoria", 20)};
    {
        SCOPED_TRACE("Back sets the stop flag");
        FindNearestDlg dialog(kFoodGroup, 0);
        runScheduled();
        click(dialog, dialog.backButton());
        EXPECT_TRUE(dialog.closed);
        // The button and the back key both close with 0; the stop flag is what tells them apart.
        EXPECT_TRUE(dialog.stopRequested());
        EXPECT_EQ(dialog.result, 0);
    }
    {
        SCOPED_TRACE("the back key does not");
        FindNearestDlg dialog(kFoodGroup, 0);
        runScheduled();
        dialog.back();
        EXPECT_TRUE(dialog.closed);
        EXPECT_FALSE(dialog.stopRequested());
        EXPECT_EQ(dialog.result, 0);
    }
    {
        SCOPED_TRACE("a chosen row is shown and the list stays");
        FindNearestDlg dialog(kFoodGroup, 0);
        // While the search runs nothing is chosen.
        ui::Command early(ui::ListView::kActivateCommand, static_cast<std::intptr_t>(1));
        dialog.onWidgetCommand(&dialog.list(), early);
        EXPECT_TRUE(chosen.empty());
        runScheduled();
        // The command's number is the row, counted from 0: row 0 is "Pizzeria" at 10 and row 1
        // "Trattoria" at 20.
        ui::Command row(ui::ListView::kActivateCommand, static_cast<std::intptr_t>(1));
        dialog.onWidgetCommand(&dialog.list(), row);
        EXPECT_EQ(chosen, (std::vector<std::string>{"Trattoria"}));
        EXPECT_TRUE(chosenWithPointFilter);
        EXPECT_FALSE(dialog.closed);
        EXPECT_EQ(dialog.chosenRow(), 1);
        // By now the list's category stands at the front of the recent categories.
        EXPECT_EQ(settings::Settings::instance().FindHistoryItems.getAt(0, 0), kFoodGroup);
        // "Result" shows the selected row again.
        click(dialog, dialog.resultButton());
        // Two entries, because the first choice is still in the vector; the button needed no new
        // row command, as the row was already selected.
        EXPECT_EQ(chosen.size(), 2u);
    }
    {
        SCOPED_TRACE("the atlas closes");
        FindNearestDlg dialog(kFoodGroup, 0);
        runScheduled();
        app::MapClosingEvent closing;
        // Called directly instead of through the event system. The rows must be gone as well as
        // the dialog closed, since they came from the atlas that is closing.
        dialog.onMapClosing(closing);
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.result, -1);
        EXPECT_EQ(dialog.adapter().count(), 0);
    }
}

// As a search screen: the pick key chooses the selected row, the step-back
// key leaves without stopping, and the state follows the search.
TEST_F(NearestScreens, ThePickAndStepBackKeysAndTheScreenStates) {
    searches_.places = {food(u"Pizzeria", 10), food(u"Trattoria", 20)};
    const auto press = [](FindNearestDlg& dialog, std::uint8_t code) {
        // The key code goes into the high byte and 1 into the low byte: code 12 gives 12 * 256 + 1
        // = 3073. The same word is used for press and release, and the helper returns what the
        // release reports.
        const auto word = static_cast<std::uint16_t>(code << 8 | 1);
        dialog.keyDown(word);
        return dialog.keyUp(word);
    };
    FindNearestDlg dialog(kFoodGroup, 0);
    EXPECT_EQ(dialog.currentList(), &dialog.list());
    EXPECT_EQ(dialog.keptCaption(), dialog.caption()) << "the caption names the category";
    EXPECT_EQ(dialog.screenState(), FindNearestDlg::kScheduled);
    // The key counts as handled even though there is nothing to choose yet.
    EXPECT_TRUE(press(dialog, SearchScreenDlg::kPickKey));
    EXPECT_TRUE(chosen.empty()) << "nothing is chosen before the search ran";

    runScheduled();
    EXPECT_EQ(dialog.screenState(), FindNearestDlg::kShown);
    // The pick key carries no row of its own, so the selection decides what is chosen.
    dialog.adapter().setSelectedRow(1);
    EXPECT_TRUE(press(dialog, SearchScreenDlg::kPickKey));
    EXPECT_EQ(chosen, (std::vector<std::string>{"Trattoria"}));
    EXPECT_EQ(dialog.chosenRow(), 1);
    EXPECT_FALSE(dialog.closed) << "the list stays after a pick";

    typeKey(dialog, u"t");
    EXPECT_EQ(dialog.screenState(), FindNearestDlg::kScheduled) << "typing searches again";
    // Pressed while the new search still waits for its timer: the dialog closes with 0 and the
    // stop flag stays clear.
    EXPECT_TRUE(press(dialog, SearchScreenDlg::kStepBackKey));
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.result, 0);
    EXPECT_FALSE(dialog.stopRequested());
}

TEST_F(NearestScreens, RecentCategoriesKeepTenMostRecentFirst) {
    const struct {
        const char* what;
        std::vector<std::int32_t> remembered;
        std::vector<std::int32_t> stored;
    } cases[] = {
        {"one", {20}, {20, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"the same twice", {20, 24, 20}, {20, 24, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"all types never", {20, 0}, {20, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"an eleventh drops the oldest",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}},
        {"a middle one moves to the front", {1, 2, 3, 4, 2}, {2, 4, 3, 1, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty history; otherwise the third would still find 24 from the
        // second behind its 20.
        restartFilter();
        for (std::int32_t category : c.remembered) rememberRecentCategory(category);
        std::vector<std::int32_t> stored;
        for (std::uint32_t i = 0; i < 10; ++i)
            stored.push_back(settings::Settings::instance().FindHistoryItems.getAt(i, 0));
        EXPECT_EQ(stored, c.stored);
    }
}

TEST_F(NearestScreens, TheCategoryScreenListsRecentCategoriesFirstAndOpensTheChosenOne) {
    rememberRecentCategory(24);
    rememberRecentCategory(kFoodGroup);
    // The callback captures nothing, so it writes to a static. That static outlives the test body,
    // hence the clear() before use.
    static std::vector<std::pair<std::int32_t, std::int32_t>> opened;
    opened.clear();
    FindPOIDlg::setOpenNearest([](std::int32_t category, std::int32_t routeMode) {
        opened.emplace_back(category, routeMode);
        return 0;
    });
    FindPOIDlg dialog(1);
    dialog.setCaption(os::String(u"Find by route"));
    PoiCategoryListAdapter& adapter = dialog.adapter();
    EXPECT_EQ(adapter.recentCount(), 2);
    // Category 19 was remembered last and so comes before 24; the row after the recent ones is
    // category 0.
    EXPECT_EQ(adapter.categoryAt(0), kFoodGroup);
    EXPECT_EQ(adapter.categoryAt(1), 24);
    EXPECT_EQ(adapter.categoryAt(2), 0);
    // Groups open and close under their rows.
    std::int32_t foodRow = -1;
    // Starts after the two recent rows and the category 0 row, because the food group is also
    // listed as a recent one at row 0 and that row is not the one wanted here.
    for (std::int32_t row = 3; row < adapter.count(); ++row)
        if (adapter.categoryAt(row) == kFoodGroup) foodRow = row;
    ASSERT_GT(foodRow, 0);
    const std::int32_t closedCount = adapter.count();
    adapter.toggle(foodRow);
    EXPECT_GT(adapter.count(), closedCount);
    // The children are inserted below the group's row, so foodRow stays valid after the toggle.
    EXPECT_EQ(adapter.categoryAt(foodRow + 1), 20);
    dialog.setScreenSize(kWidth, kHeight);
    draw(dialog, "find_poi");

    std::int32_t result = 99;
    runInside([&] {
        // Activates the child row just opened, category 20. The opener should get {20, 1}, where 1
        // is the route mode the screen was created with.
        ui::Command row(ui::ListView::kActivateCommand, static_cast<std::intptr_t>(foodRow + 1));
        dialog.onWidgetCommand(dialog.listView(), row);
        // The OK key does nothing; Back leaves.
        dialog.accept();
        EXPECT_FALSE(dialog.closed);
        click(dialog, dialog.leftButton);
    });
    app_.runModal(&dialog);
    result = dialog.result;
    // The opener is set on the class and not on this dialog, so it is removed again before the
    // test ends.
    FindPOIDlg::setOpenNearest(nullptr);
    EXPECT_EQ(opened, (std::vector<std::pair<std::int32_t, std::int32_t>>{{20, 1}}));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dialog.answer, 0);
}

}  // namespace
}  // namespace screens
