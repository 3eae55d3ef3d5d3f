// The position source menu: which options it offers, what point and text
// each gives, and the menu's run on the window stack over a scripted
// program.
#include "screens/tracks/PositionSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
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
#include "search/history/HistoryItem.h"
#include "skin/testing/DefaultSkinLook.h"
#include "tracks/waypoints/Waypoint.h"
#include "ui/controls/ImageButtons.h"
#include "ui/menus/MenuGrid.h"

namespace screens {
namespace {

using os::testing::toUtf8;
namespace img = graphics::img;

// The three points differ in both coordinates, so a result or a log line tells by itself which
// source it came from.
const os::Point kSourceHere{1000, 2000};
const os::Point kCursorPoint{-300, 400};
const os::Point kSourceMiddle{77, 88};

// The program as the menu sees it, set by the test; every screen opened
// and every place described lands in the log.
class ScriptedSources final : public PositionSourceServices {
public:
    // Starts at the value that means no position, so a test that never sets it runs as if the GPS
    // had not delivered yet.
    os::Point position{0, 0};
    // While empty, visibleCursor() answers false and the menu has to fall back to middle.
    std::optional<os::Point> cursor;
    os::Point middle = kSourceMiddle;
    bool addressSearch = true;
    // What the address search delivers; none: the user went back.
    std::optional<std::pair<os::Point, os::String>> address;
    // Good for one pick: pickHistoryItem() moves it out, and a second pick gets null, the same as
    // nothing chosen.
    std::unique_ptr<search::HistoryItem> historyItem;
    // Not owned; the test keeps the waypoint alive for as long as the services use it.
    tracks::Waypoint* waypoint = nullptr;
    // The object under each point asked for; none there when missing.
    std::optional<std::pair<os::Point, os::String>> object;
    // Tests compare the whole log, so an extra call fails them just as a missing or misplaced one
    // does. The plain getters (position, cursor, middle, address search offered) leave no entry.
    std::vector<std::string> log;

    os::Point lastKnownPosition() override { return position; }
    bool visibleCursor(os::Point& out) override {
        if (!cursor) return false;
        out = *cursor;
        return true;
    }
    os::Point viewReferencePoint() override { return middle; }
    // The answer is built from the point alone and never from the fallback. The fallback shows up
    // in the log only, so a test can tell what was passed from what came back.
    os::String describePlace(const os::Point& point, const os::String& fallback) override {
        log.push_back("describe " + std::to_string(point.x) + "," + std::to_string(point.y) + " or " +
                      toUtf8(fallback));
        return os::String::format(u"Place at %d,%d", point.x, point.y);
    }
    bool hasAddressSearch() override { return addressSearch; }
    bool pickAddress(os::Point& point, os::String& description) override {
        log.push_back("address");
        if (!address) return false;
        point = address->first;
        description = address->second;
        return true;
    }
    std::unique_ptr<search::HistoryItem> pickHistoryItem() override {
        log.push_back("history");
        // Moving from the member leaves it null, which keeps the script's state valid for a later
        // call.
        return std::move(historyItem);
    }
    tracks::Waypoint* pickWaypoint() override {
        log.push_back("waypoints");
        return waypoint;
    }
    // The scripted object is returned whatever point is asked for; the log entry is what shows
    // that the right point was used.
    bool objectAt(const os::Point& point, os::Point& objectPoint, os::String& text) override {
        log.push_back("object at " + std::to_string(point.x) + "," + std::to_string(point.y));
        if (!object) return false;
        objectPoint = object->first;
        text = object->second;
        return true;
    }
    void showMapOnTop() override { log.push_back("map"); }
};

// Joins the holder's two answers for comparing: the text is returned and the point goes out
// through the parameter. For an invalid holder the point is left to result(), so a caller can
// preset it and see whether it was written.
std::string resultText(const PositionSource& source, os::Point& point) {
    os::String text;
    if (!source.result(point, text)) return "(invalid)";
    return toUtf8(text);
}

// --- The options ----------------------------------------------------------------------------------

TEST(PositionSourceItems, TheOptionsComeInOrderAndGreyByPositionAndAddressSearch) {
    // One script serves all cases, because items() reads the services anew at each call and keeps
    // nothing between them.
    ScriptedSources services;
    struct Expected {
        std::uint16_t command;
        const char* text;
    };
    // The ids do not follow the menu's order, so id and text are checked position by position.
    const Expected expected[] = {{5, "Current location"}, {6, "Cursor"},   {3, "By Address"},
                                 {4, "History"},          {2, "Waypoint"}, {1, "Point"}};
    const struct Case {
        const char* what;
        os::Point position;
        bool addressSearch;
        // Disabled, in the options' order.
        std::vector<bool> disabled;
    } cases[] = {
        {"no position yet", {0, 0}, true, {true, false, false, false, false, false}},
        {"a position", kSourceHere, true, {false, false, false, false, false, false}},
        // Only (0, 0) counts as none.
        {"a position on the equator", {5, 0}, true, {false, false, false, false, false, false}},
        {"on the meridian", {0, 7}, true, {false, false, false, false, false, false}},
        {"an atlas without address search", kSourceHere, false, {false, false, true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services.position = c.position;
        services.addressSearch = c.addressSearch;
        const MapMenuContent menu = PositionSource::items(services);
        EXPECT_EQ(toUtf8(os::String(menu.caption.text)), "Select the position source");
        // Stops the test on a wrong count, since the loop below indexes expected with the menu's
        // own index.
        ASSERT_EQ(menu.items.size(), std::size(expected));
        // Gathered into one vector so that a failure prints the pattern of all options at once.
        std::vector<bool> disabled;
        for (std::size_t i = 0; i < menu.items.size(); ++i) {
            EXPECT_EQ(menu.items[i].commandId, expected[i].command) << i;
            EXPECT_EQ(toUtf8(menu.items[i].text), expected[i].text) << i;
            disabled.push_back(menu.items[i].disabled);
        }
        EXPECT_EQ(disabled, c.disabled);
    }
    // A greyed option carries its disabled image.
    services.position = {0, 0};
    // The last case left addressSearch false, which greys "By Address" at index 2 but has no
    // bearing on index 0, looked at here.
    EXPECT_EQ(PositionSource::items(services).items[0].image, &img::kSmNearLocationD);
}

// --- What each option gives -----------------------------------------------------------------------

TEST(PositionSourceTake, EachOptionGivesItsPointAndItsText) {
    // Declared outside the loop because each case's services hold only a pointer to it.
    tracks::Waypoint shop;
    shop.name = os::String(u"Shop");
    shop.position = os::Point{55, -66};
    struct Case {
        const char* what;
        std::uint16_t command;
        // Both cursor options are run with and without a cursor: set, they use (-300, 400); unset,
        // the view's middle (77, 88).
        std::optional<os::Point> cursor;
        os::Point expectedPoint;
        const char* expectedText;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"the GPS position, described with GPS as the fallback",
         PositionSource::kCurrentLocation,
         std::nullopt,
         kSourceHere,
         "Place at 1000,2000",
         {"describe 1000,2000 or GPS"}},
        {"the visible cursor",
         PositionSource::kCursor,
         kCursorPoint,
         kCursorPoint,
         "Place at -300,400",
         {"describe -300,400 or Cursor"}},
        {"no cursor: the view's middle",
         PositionSource::kCursor,
         std::nullopt,
         kSourceMiddle,
         "Place at 77,88",
         {"describe 77,88 or Cursor"}},
        {"the address found",
         PositionSource::kByAddress,
         std::nullopt,
         os::Point{3, 4},
         "Main Street 5, Town",
         {"address"}},
        {"the waypoint chosen",
         PositionSource::kWaypoint,
         std::nullopt,
         shop.position,
         "Shop, Waypoint",
         {"waypoints"}},
        {"the object under the cursor",
         PositionSource::kPoint,
         kCursorPoint,
         os::Point{-301, 402},
         "Café Rot, Market Square 1",
         {"object at -300,400"}},
        {"no cursor: the object at the view's middle",
         PositionSource::kPoint,
         std::nullopt,
         os::Point{-301, 402},
         "Café Rot, Market Square 1",
         {"object at 77,88"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new script and holder for each case, so neither log entries nor a point chosen earlier
        // can carry over.
        ScriptedSources services;
        services.position = kSourceHere;
        services.cursor = c.cursor;
        // Address, waypoint and object are scripted in every case, not just the one that needs
        // them. An option wired to the wrong source would then succeed with a different point,
        // such as (3, 4) instead of (55, -66), and be caught.
        services.address = std::make_pair(os::Point{3, 4}, os::String(u"Main Street 5, Town"));
        services.waypoint = &shop;
        services.object = std::make_pair(os::Point{-301, 402}, os::String(u"Café Rot, Market Square 1"));
        PositionSource source(services);
        EXPECT_TRUE(source.take(c.command));
        os::Point point;
        EXPECT_EQ(resultText(source, point), c.expectedText);
        // For the object the expected point is its own, (-301, 402), and not the cursor's (-300,
        // 400) that was used to look it up.
        EXPECT_EQ(point, c.expectedPoint);
        // An exact match also shows that no second screen was opened and that a description was
        // asked for only with the position and the cursor.
        EXPECT_EQ(services.log, c.log);
    }
}

// Covers both ways of getting nothing: a screen that was opened and left, which shows in the log,
// and a command that stops before asking, whose log stays empty.
TEST(PositionSourceTake, AChoiceThatGivesNothingLeavesTheHolderInvalid) {
    struct Case {
        const char* what;
        std::uint16_t command;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"no GPS position", PositionSource::kCurrentLocation, {}},
        {"the address search left with Back", PositionSource::kByAddress, {"address"}},
        {"nothing chosen from the history", PositionSource::kHistory, {"history"}},
        {"no waypoint chosen", PositionSource::kWaypoint, {"waypoints"}},
        {"no object there", PositionSource::kPoint, {"object at 77,88"}},
        {"the map button is no option", PositionSource::kShowMap, {}},
        {"an unknown command", 99, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The defaults are the script here: position (0, 0), no address, history item, waypoint or
        // object, and no cursor, hence the lookup at 77,88.
        ScriptedSources services;
        PositionSource source(services);
        EXPECT_FALSE(source.take(c.command));
        // Preset to a value that no source delivers, so that a write by result() would show.
        os::Point point{-1, -1};
        EXPECT_EQ(resultText(source, point), "(invalid)");
        EXPECT_EQ(point, (os::Point{-1, -1})) << "an invalid holder writes nothing";
        EXPECT_EQ(services.log, c.log);
    }
    // Without address search the option opens nothing.
    ScriptedSources services;
    services.addressSearch = false;
    // An address is ready, so a search opened by mistake would succeed and turn take() true; the
    // empty log confirms that it was not even tried.
    services.address = std::make_pair(os::Point{3, 4}, os::String(u"Main Street 5"));
    PositionSource source(services);
    EXPECT_FALSE(source.take(PositionSource::kByAddress));
    EXPECT_TRUE(services.log.empty());
}

// The kind decides whether the type is looked at. Type 0x2A00 reads "Dining" for kinds 1 and 7,
// gives way to "Waypoint" for kind 4 and adds nothing for kinds 8 and 9. A type without a name
// leaves the bare name, with no trailing comma.
TEST(PositionSourceTake, AHistoryItemIsNamedWithTheTypeOfItsKind) {
    struct Case {
        const char* what;
        std::int32_t kind;
        std::uint16_t type;
        const char* text;
    };
    // The kinds 1 to 3 are the map's points, lines and areas, and a house
    // (7) is a point: 0x2A00 names a point, 0x01 a line ("Major highway")
    // and an area ("Large urban area") alike.
    const Case cases[] = {
        {"a point", 1, 0x2A00, "Name, Dining"},
        {"a line", 2, 0x01, "Name, Major highway"},
        {"an area", 3, 0x05, "Name, Parking"},
        {"a house", 7, 0x2A00, "Name, Dining"},
        {"a point whose type has no name", 1, 0x1300, "Name"},
        {"a waypoint", 4, 0x2A00, "Name, Waypoint"},
        {"a crossing", 8, 0x2A00, "Name"},
        {"an untyped point", 9, 0x2A00, "Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedSources services;
        // The description is filled in although no expected text contains it: the holder's text
        // takes the item's name only. The last two arguments come back as the chosen point.
        services.historyItem = testing::historyItem(c.kind, u"Name", u"Description", 12, 34);
        // Set separately because the helper's arguments do not include the type.
        services.historyItem->type = c.type;
        PositionSource source(services);
        EXPECT_TRUE(source.take(PositionSource::kHistory));
        os::Point point;
        EXPECT_EQ(resultText(source, point), c.text);
        EXPECT_EQ(point, (os::Point{12, 34}));
    }
}

// The stored name is the lower-case "home", while the holder's text must use displayName().
TEST(PositionSourceTake, HomeIsShownTranslatedAsItsWaypoint) {
    tracks::Waypoint home;
    home.name = os::String(u"home");
    ScriptedSources services;
    services.waypoint = &home;
    PositionSource source(services);
    ASSERT_TRUE(source.take(PositionSource::kWaypoint));
    os::Point point;
    EXPECT_EQ(resultText(source, point), toUtf8(home.displayName()) + ", Waypoint");
    // Pins the translated form. Without it the comparison above would still pass if displayName()
    // handed back the stored name.
    EXPECT_EQ(toUtf8(home.displayName()), "Home");
}

// The picker is static and outlives any one PositionSource, so this test relies on finding none
// installed and has to leave none behind.
TEST(PositionSourcePicker, TheWaypointListsPickerIsWhatTheProgramAsks) {
    tracks::Waypoint shop;
    EXPECT_EQ(PositionSourceServices::program().pickWaypoint(), nullptr) << "none installed";
    std::int32_t asked = 0;
    // Captures asked and shop by reference, so it may stay installed only while this test's locals
    // exist.
    PositionSource::installWaypointPicker([&] {
        ++asked;
        return &shop;
    });
    EXPECT_EQ(PositionSourceServices::program().pickWaypoint(), &shop);
    // Puts back the state without a picker; the lambda would otherwise stay reachable after its
    // captured locals are gone.
    PositionSource::installWaypointPicker(nullptr);
    EXPECT_EQ(PositionSourceServices::program().pickWaypoint(), nullptr);
    // One call from three picks: the ones before installing and after removing returned null
    // without reaching the lambda.
    EXPECT_EQ(asked, 1);
}

// Without a map nothing describes a place and no address can be searched;
// the point itself stands for the object under it, named by its
// coordinates.
TEST(PositionSourceProgram, WithoutAMapThePlaceIsNamedByTheFallbackAndThePointByItsCoordinates) {
    app::testing::freshSettings();
    PositionSourceServices& program = PositionSourceServices::program();
    EXPECT_EQ(toUtf8(program.describePlace(kSourceHere, os::String(u"GPS"))), "GPS");
    EXPECT_FALSE(program.hasAddressSearch());
    // Preset off the expected point, so the comparison below proves that objectAt() wrote it.
    os::Point found{-1, -1};
    os::String text;
    EXPECT_TRUE(program.objectAt(kSourceHere, found, text));
    EXPECT_EQ(found, kSourceHere);
    // Latitude comes first although the point stores x first: y 2000 prints as 0.020' north and x
    // 1000 as 0.010' east.
    EXPECT_EQ(toUtf8(text), "N0\u00B000.020' E0\u00B000.010'");
}

// --- The menu on the window stack -----------------------------------------------------------------

constexpr graphics::Color kSourceBlank = 0xFF00FF00u;
// Ids of the messages a test posts to the application; onCommand() of the fixture below acts on
// them while the menu runs.
constexpr std::int32_t kSourcePick = 1;  // parameter: the command id
constexpr std::int32_t kSourceDraw = 2;

// Drives the menu while choose() blocks. A test posts its messages first and then calls choose();
// the modal loop delivers them in order to onCommand(), which acts on the menu on top. The last
// message has to close the menu, or choose() would not return.
class PositionSourceRun : public skin::testing::DefaultSkinLook {
protected:
    static constexpr std::int32_t kWidth = 800;
    static constexpr std::int32_t kHeight = 480;

    PositionSourceRun() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {
        app_.host().start();
        // Routes the application's commands to the fixture; capturing this is fine because app_ is
        // a member and goes away with it.
        app_.onCommand = [this](std::int32_t id, std::intptr_t parameter) { onCommand(id, parameter); };
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(window_, app_.host().pump(), kWidth, kHeight);
    }
    void TearDown() override {
        app::testing::freshSettings();
        DefaultSkinLook::TearDown();
    }

    void onCommand(std::int32_t id, std::intptr_t parameter) {
        // The cast gives null both for an empty stack and for another kind of window, so the check
        // below covers the two.
        auto* menu = dynamic_cast<ui::MenuDlg*>(app_.topWindow());
        ASSERT_NE(menu, nullptr) << "the menu is on top while it runs";
        // Unchecked cast: it relies on this menu being laid out as a grid.
        auto* grid = static_cast<ui::MenuGrid*>(menu->menu());
        if (id == kSourcePick) {
            // The parameter carries the command id; the largest one used, 4145, fits the 16 bits
            // it is narrowed to.
            menu->dispatchCommand(static_cast<std::uint16_t>(parameter));
        } else if (id == kSourceDraw) {
            drawn = std::make_unique<graphics::Painter>(graphics::Argb32, kWidth, kHeight);
            // Painted over a known colour first, so that any pixel still showing it counts as not
            // drawn by the menu.
            drawn->fillRect(graphics::Rect(0, 0, kWidth, kHeight), kSourceBlank);
            menu->paint(*drawn);
            graphics::testing::saveForLooking(*drawn, "position_source_menu");
            title = toUtf8(menu->caption());
            // Copied out now, because the checks run after choose() has returned and the menu is
            // closed.
            for (std::uint32_t i = 0; i < grid->pageButtons().count(); ++i) {
                greyed.push_back(grid->pageButtons()[i]->isDisabled());
                buttons.push_back(grid->pageButtons()[i]->bounds());
            }
        }
    }

    // The order of these members matters: display_ is built over window_ and platform_ over
    // display_, and they are destroyed in reverse.
    app::testing::FakeNativeWindow window_{kWidth, kHeight};
    app::testing::FakeDisplay display_{window_, {kWidth, kHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;

    // Filled by kSourceDraw; drawn stays null when that message never arrived, which the test
    // checks before painting is judged.
    std::unique_ptr<graphics::Painter> drawn;
    std::string title;
    std::vector<bool> greyed;
    std::vector<graphics::Rect> buttons;
};

TEST_F(PositionSourceRun, AnOptionThatGivesNothingKeepsTheMenuAndOneThatGivesAPointClosesIt) {
    ScriptedSources services;
    services.position = {0, 0};
    services.cursor = kCursorPoint;
    // The drawing comes first, while the menu is untouched. The waypoint pick then yields null and
    // must keep the menu open for the cursor pick, which gives a point and ends choose().
    app_.postMessage(kSourceDraw, 0);
    app_.postMessage(kSourcePick, PositionSource::kWaypoint);
    app_.postMessage(kSourcePick, PositionSource::kCursor);
    PositionSource source(services);
    source.choose(nullptr);

    // The second entry shows that the menu was still there after the waypoint pick gave nothing.
    EXPECT_EQ(services.log, (std::vector<std::string>{"waypoints", "describe -300,400 or Cursor"}));
    EXPECT_TRUE(app_.windowStack().isEmpty());
    os::Point point;
    EXPECT_EQ(resultText(source, point), "Place at -300,400");
    EXPECT_EQ(point, kCursorPoint);

    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(title, "Select the position source");
    EXPECT_EQ(greyed, (std::vector<bool>{true, false, false, false, false, false})) << "no position yet";
    // An empty list would pass this loop unnoticed, but greyed is filled in step with buttons and
    // was just compared with six entries.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(pixelsOtherThan(*drawn, buttons[i], kSourceBlank), 0);
        // Starting at i + 1 tests each pair once, 15 pairs for six options.
        for (std::size_t j = i + 1; j < buttons.size(); ++j) {
            EXPECT_FALSE(buttons[i].overlapsPixels(buttons[j])) << "option " << j << " overlaps";
        }
    }
}

TEST_F(PositionSourceRun, BackAndTheMapButtonLeaveTheHolderInvalid) {
    for (const std::uint16_t leave : {PositionSource::kBack, PositionSource::kShowMap}) {
        SCOPED_TRACE(leave);
        ScriptedSources services;
        services.position = kSourceHere;
        PositionSource source(services);
        // A point chosen before does not survive a new choice that is left.
        ASSERT_TRUE(source.take(PositionSource::kCurrentLocation));
        // Queued before the menu exists; it is delivered once choose() runs its loop.
        app_.postMessage(kSourcePick, leave);
        source.choose(nullptr);
        EXPECT_TRUE(app_.windowStack().isEmpty());
        os::Point point;
        // The take() above had made the holder valid, so this shows that choose() clears it even
        // when no option is picked.
        EXPECT_EQ(resultText(source, point), "(invalid)");
        // The log is not empty here, as take() wrote the description entry. After Back that entry
        // is still the last one, so leaving opened nothing; the map button adds "map".
        EXPECT_EQ(services.log.back(),
                  leave == PositionSource::kShowMap ? "map" : "describe 1000,2000 or GPS");
    }
}

}  // namespace
}  // namespace screens
