// The search-area menu: which entries it offers in which state, where each
// entry puts the search centre and what caption the category screen gets,
// the address and history loops, and the menu run modally on the window
// stack with scripted picks (drawn as search_area_menu.png in the look
// folder).
#include "screens/search/SearchAreaMenu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/testing/Printers.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "screens/testing/SearchAreaFakes.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/menus/MenuGrid.h"

namespace screens {
namespace {

using os::testing::toUtf8;
using testing::FakeSearchAreaServices;
using testing::historyItem;
namespace img = graphics::img;

// The points used in these tests are all different, so the coordinates in a logged "at x,y" show
// which source supplied the centre: 1000,2000 is the position, -300,400 the shown cursor and 77,88
// the view centre.
const os::Point kHere{1000, 2000};
const os::Point kCursor{-300, 400};
const os::Point kViewCenter{77, 88};

class SearchAreaTest : public ::testing::Test {
protected:
    // The search centre is static and outlives a test, so each test starts from a marker that no
    // entry here produces. A centre still at (-1, -1) afterwards proves that nothing wrote to it.
    void SetUp() override { SearchArea::center = os::Point{-1, -1}; }
    FakeSearchAreaServices services;
};

// --- The entries -------------------------------------------------------------------------------

struct EntryCase {
    const char* name;
    // A position of exactly (0, 0) stands for having no fix; (5, 0), with just one zero
    // coordinate, is a real position and keeps "Current location" enabled.
    os::Point position;
    bool route;
    bool addressSearch;
    // Disabled: location, cursor, address, by route, finish, history.
    std::vector<bool> disabled;
};

TEST_F(SearchAreaTest, EntriesAreGreyedByPositionRouteAndAddressSearch) {
    // Between them the rows separate the three inputs: the fix governs the first flag, the route
    // the fourth and fifth, and address search the third. Cursor and history stay enabled in every
    // row.
    const EntryCase cases[] = {
        {"no fix yet, no route", {0, 0}, false, true, {true, false, false, true, true, false}},
        {"a fix, no route", kHere, false, true, {false, false, false, true, true, false}},
        {"a fix and a route", kHere, true, true, {false, false, false, false, false, false}},
        {"a map without address search", kHere, true, false, {false, false, true, false, false, false}},
        // Only (0, 0) counts as no position.
        {"a position on the equator", {5, 0}, false, true, {false, false, false, true, true, false}},
    };
    // The fixture's services are reused from row to row, which works because each pass sets all
    // three inputs again before asking for the items.
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        services.position = c.position;
        services.route = c.route;
        services.addressSearch = c.addressSearch;
        const MapMenuContent menu = SearchAreaMenu::items(services);
        EXPECT_EQ(toUtf8(os::String(menu.caption.text)), "Select the search area");
        ASSERT_EQ(menu.items.size(), 6u);
        std::vector<bool> disabled;
        // The flags are gathered into one vector, so a failure prints the whole pattern of the
        // menu instead of a single entry.
        for (const MapMenuItem& item : menu.items) disabled.push_back(item.disabled);
        EXPECT_EQ(disabled, c.disabled);
    }
}

TEST_F(SearchAreaTest, EntriesComeInOrderWithTheirCommandsTextsAndImages) {
    // No fix and no route greys entries 0, 3 and 4, so one menu checks both kinds of image pair:
    // the disabled image used twice, and the normal image with its pressed one.
    services.position = {0, 0};
    services.route = false;
    const MapMenuContent menu = SearchAreaMenu::items(services);
    struct Expected {
        // The ids are written as plain numbers, so a change to the menu's constants shows up here
        // instead of passing along with them.
        std::uint16_t command;
        const char* text;
        // Images are compared by address. An entry must refer to the named image itself; a copy
        // with equal contents would fail.
        const graphics::ImageSpec* image;
        const graphics::ImageSpec* pressed;
    };
    // Greyed entries carry their disabled image in every place.
    const Expected expected[] = {
        {4159, "Current location", &img::kSmNearLocationD, &img::kSmNearLocationD},
        {4164, "Cursor", &img::kSmNearCursor, &img::kSmNearCursorP},
        {4161, "Postal address", &img::kSmFindByAddress, &img::kSmFindByAddressP},
        {4165, "By route", &img::kSmFindByRouteD, &img::kSmFindByRouteD},
        {4163, "Finish", &img::kSmNearFinishD, &img::kSmNearFinishD},
        {4162, "History", &img::kSmFindHistory, &img::kSmFindHistoryP},
    };
    // A fatal check, because the loop below indexes the menu's items by the table's length.
    ASSERT_EQ(menu.items.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(menu.items[i].commandId, expected[i].command);
        EXPECT_EQ(toUtf8(menu.items[i].text), expected[i].text);
        EXPECT_EQ(menu.items[i].image, expected[i].image);
        EXPECT_EQ(menu.items[i].pressedImage, expected[i].pressed);
    }
}

// --- Opening --------------------------------------------------------------------------------

TEST_F(SearchAreaTest, WithoutAMapNothingOpensAndWithoutAnIndexOnlyTheWarning) {
    // With no map the menu gives up silently: neither the menu nor the missing-index warning
    // leaves a trace in the log.
    services.mapIsOpen = false;
    SearchAreaMenu::open(services);
    EXPECT_TRUE(services.log.empty());

    services.mapIsOpen = true;
    services.searchIndex = false;
    SearchAreaMenu::open(services);
    // The whole log is compared, so the warning has to be the one thing that happened: no category
    // screen, address search or history follows it.
    EXPECT_EQ(services.log,
              std::vector<std::string>{"warning Map does not include index data for fast searching, "
                                       "or format of this data is not supported."});
}

// --- The actions ----------------------------------------------------------------------------

struct ActionCase {
    const char* name;
    std::uint16_t command;
    bool cursorShown;
    bool route;
    // The route's points; the last is the finish (missing when empty).
    std::vector<std::optional<os::Point>> points;
    // Empty when nothing follows the route. Both {} and std::nullopt in the table give this empty
    // state.
    std::optional<os::Point> followed;
    std::string expected;
};

// Drives the handler directly, without a window, and reads the result from the one line the fake
// logs for the category screen: caption, route mode and the centre at that moment.
TEST_F(SearchAreaTest, EachEntrySetsTheCentreAndCaptionsTheCategoryScreen) {
    const os::Point finish{5000, 6000};
    const os::Point ahead{4000, 4500};
    // Finish and by route fall back to the cursor entry when their point is missing, caption
    // included. With command 4163 and no route points the shown cursor gives "Near cursor" at
    // -300,400; with a missing last point and no cursor the view centre gives 77,88. Route mode is
    // 1 just where by route has a followed position, and the centre is then that position, not the
    // finish.
    const ActionCase cases[] = {
        {"current location", 4159, false, false, {}, {}, "find Near current position route=0 at 1000,2000"},
        {"last known position", 4160, false, false, {}, {}, "find Near current position route=0 at 9,10"},
        {"cursor shown", 4164, true, false, {}, {}, "find Near cursor route=0 at -300,400"},
        {"no cursor: the view centre", 4164, false, false, {}, {}, "find Near cursor route=0 at 77,88"},
        {"finish", 4163, false, true, {kHere, finish}, {}, "find Near route end route=0 at 5000,6000"},
        {"finish without route points", 4163, true, true, {}, {}, "find Near cursor route=0 at -300,400"},
        {"finish point missing",
         4163,
         false,
         true,
         {kHere, std::nullopt},
         {},
         "find Near cursor route=0 at 77,88"},
        {"by route while followed",
         4165,
         false,
         true,
         {kHere, finish},
         ahead,
         "find Find by route route=1 at 4000,4500"},
        {"by route, follower without a position",
         4165,
         true,
         true,
         {kHere, finish},
         std::nullopt,
         "find Near cursor route=0 at -300,400"},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each row keeps the log to one entry and stops a cursor set by an earlier
        // row from hiding the view-centre fallback in a later one.
        FakeSearchAreaServices fresh;
        fresh.position = kHere;
        fresh.lastKnown = {9, 10};
        fresh.center = kViewCenter;
        // Left unset, the cursor counts as not shown, which is what sends the cursor entry to the
        // view centre.
        if (c.cursorShown) fresh.cursor = kCursor;
        fresh.route = c.route;
        fresh.routePoints = c.points;
        fresh.followed = c.followed;
        SearchAreaMenu handler(fresh);
        // Starts as true so that the handler has to write false itself; a handler that left the
        // flag alone would fail.
        bool closeMenu = true;
        handler.onMenuCommand(c.command, closeMenu);
        EXPECT_FALSE(closeMenu) << "the menu comes back after the category screen";
        EXPECT_EQ(fresh.log, std::vector<std::string>{c.expected});
    }
}

TEST_F(SearchAreaTest, OnlyMapClosesTheMenuAndUnknownCommandsDoNothing) {
    // Here the flag starts as false, the opposite of the action test, so closing must come from
    // the handler setting it.
    SearchAreaMenu handler(services);
    for (std::uint16_t command : {std::uint16_t{4145}, std::uint16_t{4152}, std::uint16_t{4166}}) {
        SCOPED_TRACE(command);
        bool closeMenu = false;
        handler.onMenuCommand(command, closeMenu);
        // Of the three ids 4145 alone closes the menu; 4152 and 4166 must leave the flag as it
        // was.
        EXPECT_EQ(closeMenu, command == 4145);
    }
    EXPECT_TRUE(services.log.empty());
    // Still the marker from SetUp, so not even the closing command moved the search centre.
    EXPECT_EQ(SearchArea::center, (os::Point{-1, -1}));
}

// An answer of 0 from the category screen means Back and asks for another address; -2 means to the
// map and ends the loop. That gives three address searches for the answers 0, 0, -2, with no
// fourth one after the last screen.
TEST_F(SearchAreaTest, BackFromTheCategoryScreenReopensTheAddressSearch) {
    // The caption joins the non-empty parts with commas. Street, number and town give
    // "Hauptstraße,12,Berlin", a lone number gives "7" without stray commas, and three empty parts
    // leave "Near to " with its trailing space.
    services.addresses.push_back({{10, 20}, u"Hauptstraße", u"12", u"Berlin"});
    services.addresses.push_back({{30, 40}, u"", u"7", u""});
    services.addresses.push_back({{50, 60}, u"", u"", u""});
    // Back, Back, then to the map.
    services.findAnswers = {0, 0, -2};
    SearchArea::byAddress(services);
    EXPECT_EQ(services.log,
              (std::vector<std::string>{"address", "find Near to Hauptstraße,12,Berlin route=0 at 10,20",
                                        "address", "find Near to 7 route=0 at 30,40", "address",
                                        "find Near to  route=0 at 50,60"}));

    // Back from the address search ends the loop at once.
    services.log.clear();
    // The three addresses are used up, so this search comes back without one. It is logged once
    // and no category screen opens.
    SearchArea::byAddress(services);
    EXPECT_EQ(services.log, std::vector<std::string>{"address"});
}

// A house item keeps its number as the name and its street at the start of the description. The
// caption takes the description up to the first comma and adds the name: "12" with "Hauptstraße,
// Berlin, Germany" becomes "Hauptstraße, 12".
TEST_F(SearchAreaTest, AHouseFromTheHistoryIsDescribedByItsStreetAndNumber) {
    services.historyItems.push_back(
        historyItem(search::kHistoryKindHouse, u"12", u"Hauptstraße, Berlin, Germany", 1, 2));
    // An item of another kind is captioned by its name alone, even though its description has a
    // comma too.
    services.historyItems.push_back(historyItem(1, u"Café Rot", u"Hauptstraße 3, Berlin", 3, 4));
    // Without a comma in the description no street is split off, so the caption is just the
    // number, "5".
    services.historyItems.push_back(historyItem(search::kHistoryKindHouse, u"5", u"Ringweg", 5, 6));
    // Every category screen is left with Back, so the loop ends through the history itself: the
    // fourth "history" in the log finds no item left and no screen follows.
    services.findAnswers = {0, 0, 0};
    SearchArea::byHistory(services);
    EXPECT_EQ(services.log,
              (std::vector<std::string>{"history", "find Near to Hauptstraße, 12 route=0 at 1,2", "history",
                                        "find Near to Café Rot route=0 at 3,4", "history",
                                        "find Near to 5 route=0 at 5,6", "history"}));
}

// --- The menu on the window stack ----------------------------------------------------------------

constexpr graphics::Color kRunBlank = 0xFF00FF00u;
constexpr std::int32_t kPick = 1;  // parameter: the command id
constexpr std::int32_t kDraw = 2;  // parameter: index of the picture's name

const char* const kMenuPictures[] = {"search_area_menu"};

// The window size is a template parameter, so the same scripted run can be made at another size by
// naming another instance.
template <std::int32_t kRunWidth, std::int32_t kRunHeight>
class MenuRunAt : public skin::testing::DefaultSkinLook {
protected:
    MenuRunAt() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kRunWidth, kRunHeight) {
        app_.host().start();
        // Posted messages arrive here while the modal menu is pumping them, which lets a test act
        // on the menu although its own call to open has not returned yet.
        app_.onCommand = [this](std::int32_t id, std::intptr_t parameter) { onCommand(id, parameter); };
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        // Settings are reset before the window is brought up and again in TearDown, so a run
        // neither inherits stored settings nor leaves its own behind.
        app::testing::freshSettings();
        app::testing::bringUp(window_, app_.host().pump(), kRunWidth, kRunHeight);
    }
    void TearDown() override {
        app::testing::freshSettings();
        DefaultSkinLook::TearDown();
    }

    void onCommand(std::int32_t id, std::intptr_t parameter) {
        auto* menu = dynamic_cast<ui::MenuDlg*>(app_.topWindow());
        // A failed ASSERT leaves this handler, not the test, so later messages are still handled
        // and the test body carries on.
        ASSERT_NE(menu, nullptr) << "the menu is on top while it runs";
        auto* grid = static_cast<ui::MenuGrid*>(menu->menu());
        if (id == kPick) {
            menu->dispatchCommand(static_cast<std::uint16_t>(parameter));
        } else if (id == kDraw) {
            drawn = std::make_unique<graphics::Painter>(graphics::Argb32, kRunWidth, kRunHeight);
            // Painted first in a colour meant to stand out, so that pixels the menu did not touch
            // can be told apart from drawn ones.
            drawn->fillRect(graphics::Rect(0, 0, kRunWidth, kRunHeight), kRunBlank);
            menu->paint(*drawn);
            graphics::testing::saveForLooking(*drawn, kMenuPictures[parameter]);
            greyed.clear();
            buttons.clear();
            // Title, flags and bounds are copied out now because the menu is gone by the time open
            // returns and the test looks at them.
            title = toUtf8(menu->caption());
            for (std::uint32_t i = 0; i < grid->pageButtons().count(); ++i) {
                greyed.push_back(grid->pageButtons()[i]->isDisabled());
                buttons.push_back(grid->pageButtons()[i]->bounds());
            }
        }
    }

    // Declaration order matters: the display refers to the window and the platform window points
    // at the display, so each must be built before, and destroyed after, the one that uses it.
    app::testing::FakeNativeWindow window_{kRunWidth, kRunHeight};
    app::testing::FakeDisplay display_{window_, {kRunWidth, kRunHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;

    std::unique_ptr<graphics::Painter> drawn;
    std::string title;
    std::vector<bool> greyed;
    std::vector<graphics::Rect> buttons;
};

using SearchAreaMenuRun = MenuRunAt<800, 480>;

TEST_F(SearchAreaMenuRun, TheMenuStaysAfterAnEntryAndClosesWithMap) {
    FakeSearchAreaServices services;
    services.position = {0, 0};
    services.center = kViewCenter;
    std::vector<bool> menuUnderFind;
    // Called while the category screen would be running; it notes whether the menu is still the
    // top window at that moment.
    services.duringFind = [&] {
        menuUnderFind.push_back(dynamic_cast<ui::MenuDlg*>(app_.topWindow()) != nullptr);
    };
    // The script is queued before open because open blocks until the menu closes. The messages are
    // handled in posting order, and the last pick, the map, is what lets open return.
    app_.postMessage(kDraw, 0);
    app_.postMessage(kPick, SearchAreaMenu::kNearCursor);
    app_.postMessage(kPick, SearchAreaMenu::kByHistory);
    app_.postMessage(kPick, SearchAreaMenu::kToMap);
    SearchAreaMenu::open(services);

    // No cursor is set, so the first pick uses the view centre 77,88. The history is empty, so the
    // second logs its opening and goes back to the menu.
    EXPECT_EQ(services.log, (std::vector<std::string>{"find Near cursor route=0 at 77,88", "history"}));
    EXPECT_EQ(menuUnderFind, std::vector<bool>{true}) << "the category screen runs over the open menu";
    EXPECT_TRUE(app_.windowStack().isEmpty());

    // Fatal, since the picture is dereferenced below and stays null if the draw message never
    // reached the menu.
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(title, "Select the search area");
    EXPECT_EQ(greyed, (std::vector<bool>{true, false, false, true, true, false}))
        << "no fix and no route: location, route and finish greyed";
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        // At least one pixel inside the entry's bounds must differ from the blank fill, otherwise
        // the entry was laid out but not drawn.
        EXPECT_GT(pixelsOtherThan(*drawn, buttons[i], kRunBlank), 0);
        // Starting at i + 1 compares each pair of entries once and never an entry with itself.
        for (std::size_t j = i + 1; j < buttons.size(); ++j) {
            EXPECT_FALSE(buttons[i].overlapsPixels(buttons[j])) << "entry " << j << " overlaps";
        }
    }
}

}  // namespace
}  // namespace screens
