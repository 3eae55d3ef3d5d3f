// The Route menu greys its items by the route's state and checks them again
// when the route or the GPS source changes; the route popup's entries; the
// status panel's row above the items.
#include "screens/mapscreen/menus/RouteMenu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/testing/MOWriter.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Locale.h"
#include "base/text/Translator.h"
#include "graphics/skin/NamedImages.h"
#include "screens/testing/MenuFakes.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

namespace img = graphics::img;
using testing::MenuLog;

// The fixture puts a scripted route manager and a scripted GPS into the application, so a test
// changes the route or the demo through routes_ and gps_ and sees what a RouteMenuDlg built on
// host_ makes of it.
class RouteMenuTest : public testing::PageFixture {
protected:
    RouteMenuTest() {
        // The raw pointer is taken before the move, because the unique_ptr is empty once the
        // application has the manager. The GPS below is handed over the same way.
        auto routes = std::make_unique<testing::ScriptedRouteManager>(log_);
        routes_ = routes.get();
        app_.setRoutes(std::move(routes));
        auto gps = std::make_unique<testing::ScriptedGps>();
        gps_ = gps.get();
        app_.setGps(std::move(gps));
    }
    // The slot is a static member of RouteMenuGrid and outlives each test. Emptying it keeps a
    // panel set up by one test from turning up in the menus of the next.
    ~RouteMenuTest() override { RouteMenuGrid::setStatusPanelSlot({}); }

    static settings::Settings& s() { return settings::Settings::instance(); }

    // The commands of the menu's greyed items.
    static std::set<std::uint16_t> greyed(const RouteMenuDlg& menu) {
        // A set drops the items' order, so the tests that use it compare only which commands are
        // greyed. Order is checked in TheItemsAndTheirDisabledPictures.
        std::set<std::uint16_t> ids;
        const ui::MenuGrid& grid = menu.routeGrid();
        for (std::uint32_t i = 0; i < grid.itemCount(); ++i)
            if (grid.item(i).disabled) ids.insert(grid.item(i).commandId);
        return ids;
    }

    // Declared before fakes_ and host_, as members are built in declaration order and both are
    // given a reference to it.
    MenuLog log_;
    testing::InstalledMenuFakes fakes_{log_};
    testing::RecordingMenuHost host_{log_};
    testing::ScriptedRouteManager* routes_ = nullptr;
    testing::ScriptedGps* gps_ = nullptr;
};

TEST_F(RouteMenuTest, ItemsGreyByTheRoutesState) {
    struct Case {
        const char* what;
        bool route, roads, demo;
        std::int32_t style, optimization;
        std::set<std::uint16_t> greyed;
    };
    // Columns are route, roads, demo, style and optimization, then the expected greyed commands.
    // Without a route six of the eight items grey, leaving 4157 and 4117. With one, a direct line
    // or a part off the roads greys both 25 and 21, the shortest route only 25, and a running demo
    // only 21.
    const Case cases[] = {
        {"no route", false, true, false, 0, 0, {4114, 4111, 4115, 25, 21, 4118}},
        {"a road route", true, true, false, 0, 0, {}},
        {"the style is a direct line", true, true, false, 1, 0, {25, 21}},
        {"a part is not on roads", true, false, false, 0, 0, {25, 21}},
        {"the shortest route", true, true, false, 0, 1, {25}},
        {"a demo runs", true, true, true, 0, 0, {21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets all five inputs, so nothing carries over from the case before. They have
        // to be in place before the menu is built, as its states are read straight after
        // construction with no further update.
        routes_->route = c.route;
        routes_->roads = c.roads;
        gps_->demo = c.demo;
        s().RoutingStyle.set(c.style);
        s().RoutingOptimization.set(c.optimization);
        RouteMenuDlg menu(host_);
        EXPECT_EQ(greyed(menu), c.greyed);
    }
}

// The menu is built without its page and given it afterwards: the page
// shows the translated caption as its title at once, and the menu's
// commands still go to the host.
TEST_F(RouteMenuTest, ThePageGivenLaterShowsTheTranslatedCaption) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("lang");
    // The catalogue has to exist before loadLanguage runs. It turns the caption "Route" into
    // "Strecke", a word that can only come from this file.
    root.writeFile("lang/de_DE.mo", os::testing::moBytes({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                                                          {"Route", "Strecke"}}));
    os::Translator& translator = os::Translator::instance();
    ASSERT_TRUE(translator.loadLanguage(os::Locale(1031), os::String(u"\\lang")));
    RouteMenuDlg menu(host_);
    // Unloading before the checks shows that the caption and the title took the translated text
    // while the menu was being built. It also leaves the translator without German for the tests
    // that expect English texts such as "Stop demo".
    translator.unload();

    EXPECT_EQ(std::u16string(menu.caption().c_str()), u"Strecke");
    // Asserted rather than expected, because the next line dereferences the label.
    ASSERT_NE(menu.routeGrid().titleLabel(), nullptr);
    EXPECT_EQ(std::u16string(menu.routeGrid().titleLabel()->text().c_str()), u"Strecke");
    EXPECT_EQ(menu.menu(), &menu.routeGrid());
    EXPECT_EQ(menu.owner(), &host_);
}

// The route manager's notification and the GPS source's start or stop
// check the items again; an error while the GPS notification does so keeps
// the states.
TEST_F(RouteMenuTest, TheRouteAndTheGpsSourceChangingCheckTheItemsAgain) {
    {
        // The inner block ends the menu's life before the last two checks, which need it
        // destroyed.
        RouteMenuDlg menu(host_);
        // Building the menu registers it once with the route manager and once with the GPS hub.
        // The test then calls the menu through these recorded listeners, so a missing one has to
        // stop it here.
        ASSERT_EQ(routes_->listeners.size(), 1u);
        ASSERT_NE(gps_->hub.listener, nullptr);
        EXPECT_TRUE(gps_->hub.emptyName);
        EXPECT_EQ(gps_->hub.mask, -1);
        EXPECT_TRUE(gps_->hub.sendNow);
        EXPECT_EQ(greyed(menu).size(), 6u);

        // The route is already there when the next two notifications arrive, so a menu that read
        // the state again on either would show no greyed items. Six still greyed proves that
        // neither is acted on.
        routes_->route = true;
        routes_->listeners[0]->onRouteAdvanced(1, 0);
        routes_->listeners[0]->onRouteCleared(false);
        EXPECT_EQ(greyed(menu).size(), 6u) << "only the route changing counts";
        routes_->listeners[0]->onRouteChanged();
        EXPECT_TRUE(greyed(menu).empty());

        gps_->demo = true;
        // The demo flag alone changes nothing in the menu; the hub's notification makes it read
        // the state again, and 21 greys.
        gps_->hub.listener->onGpsStopped(false);
        EXPECT_EQ(greyed(menu), std::set<std::uint16_t>{21});

        // With the demo switched off, a successful check would enable 21 again. Since reading the
        // route throws, 21 staying greyed shows that the old states were kept, and EXPECT_NO_THROW
        // that the error does not leave the notification.
        routes_->throws = true;
        gps_->demo = false;
        EXPECT_NO_THROW(gps_->hub.listener->onGpsStopped(true));
        EXPECT_EQ(greyed(menu), std::set<std::uint16_t>{21});
        // Set back before the block ends, so the menu is destroyed with a route manager that no
        // longer throws.
        routes_->throws = false;
    }
    // Both sides hold plain pointers to the menu, so an entry left behind would dangle after its
    // destruction.
    EXPECT_TRUE(routes_->listeners.empty()) << "the menu stops listening when it goes";
    EXPECT_EQ(gps_->hub.listener, nullptr);
}

// Pedestrians and cyclists are offered no "Avoid"; the items' disabled
// pictures are their own "_d" ones, but for "My trips" and "Import", which
// never grey.
TEST_F(RouteMenuTest, TheItemsAndTheirDisabledPictures) {
    // Pictures are compared by address: an item has to point at the very ImageSpec named here, not
    // at an equal one.
    struct Item {
        std::uint16_t command;
        const graphics::ImageSpec* image;
        const graphics::ImageSpec* disabledImage;
    };
    // The order is part of the expectation. Where both pictures are the same, as for 4157 and
    // 4117, the item has no greyed look of its own.
    const std::vector<Item> all = {{4157, &img::kSmTrackSettings, &img::kSmTrackSettings},
                                   {4114, &img::kSmEditRoute, &img::kSmEditRouteD},
                                   {4111, &img::kSmPlanRoute, &img::kSmPlanRouteD},
                                   {4115, &img::kSmRouteMenuShowRoute, &img::kSmRouteMenuShowRouteD},
                                   {25, &img::kSmRouteAvoid, &img::kSmRouteAvoidD},
                                   {21, &img::kSmRouteDemo, &img::kSmRouteDemoD},
                                   {4118, &img::kSmRouteExport, &img::kSmRouteExportD},
                                   {4117, &img::kSmRouteImport, &img::kSmRouteImport}};
    for (std::int32_t vehicle : {0, 1, 2}) {
        SCOPED_TRACE(vehicle);
        // The state has no route, yet every item is expected enabled below, because routeMenuItems
        // leaves the greying to the dialog.
        RouteMenuState state;
        state.vehicleCanAvoid = vehicle == 2;
        const MapMenuContent content = MainMenu::routeMenuItems(state);
        std::vector<Item> expected = all;
        // Index 4 is command 25. This has to move along if an item is added or removed before it
        // in the list above.
        if (vehicle != 2) expected.erase(expected.begin() + 4);
        // Stops the test on a different length, as the loop indexes both lists by the expected
        // size.
        ASSERT_EQ(content.items.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(content.items[i].commandId, expected[i].command);
            EXPECT_EQ(content.items[i].image, expected[i].image);
            EXPECT_EQ(content.items[i].disabledImage, expected[i].disabledImage);
            EXPECT_FALSE(content.items[i].disabled);
        }
    }
    // The loop above set the flag by hand; here it comes from the setting, where 1 must clear it
    // and 2 must set it.
    s().RoutingVehicle.set(1);
    EXPECT_FALSE(RouteMenuState::current().vehicleCanAvoid);
    s().RoutingVehicle.set(2);
    EXPECT_TRUE(RouteMenuState::current().vehicleCanAvoid);
}

// The popup's entries as "command:d" for disabled ones, with the picture
// each shows.
std::string describePopup(const MapMenuContent& content) {
    std::string text;
    for (const MapMenuItem& item : content.items) {
        if (!text.empty()) text += " ";
        text += std::to_string(item.commandId);
        if (item.disabled) {
            text += ":d";
            EXPECT_EQ(item.image, item.disabledImage) << item.commandId << ": a greyed entry shows its "
                                                      << "disabled picture everywhere";
            EXPECT_EQ(item.pressedImage, item.disabledImage) << item.commandId;
        }
    }
    return text;
}

// Needs no fixture, because routePopupItems gets its whole state as an argument.
TEST(RoutePopupItems, EntriesFollowTheRouteTheDemoAndTheVehicle) {
    struct Case {
        const char* what;
        RouteMenuState state;
        std::int32_t gauge;
        const char* entries;
    };
    // The parameters are route, straight, demo, shortest, avoid and points. Five are neighbouring
    // bools, so a swapped pair would still compile.
    auto state = [](bool route, bool straight, bool demo, bool shortest, bool avoid, std::uint32_t points) {
        RouteMenuState st;
        st.hasRoute = route;
        st.straight = straight;
        st.demoRunning = demo;
        st.shortestOptimization = shortest;
        st.vehicleCanAvoid = avoid;
        st.planPoints = points;
        return st;
    };
    // A gauge of 0xFFFF adds no entry, while 4154 is appended last. A running demo puts 22 in
    // place of 4112 and drops 21, and 4115 is then enabled even without a route. Entry 24 needs
    // more than one plan point: it is greyed with 1 and enabled with 3. Without vehicleCanAvoid,
    // 25 is left out instead of greyed.
    const Case cases[] = {
        {"no route", state(false, true, false, false, true, 0), 0xFFFF, "4112:d 24:d 25:d 4115:d 4098"},
        {"no route, pedestrian", state(false, true, false, false, false, 0), 0xFFFF,
         "4112:d 24:d 4115:d 4098"},
        {"a road route", state(true, false, false, false, true, 3), 0xFFFF, "4112 25 21 24 4115 4098"},
        {"a route of one point", state(true, false, false, false, true, 1), 0xFFFF,
         "4112 25 21 24:d 4115 4098"},
        {"a direct line", state(true, true, false, false, true, 3), 0xFFFF, "4112 25:d 21:d 24 4115 4098"},
        {"the shortest route", state(true, false, false, true, true, 3), 0xFFFF, "4112 25:d 21 24 4115 4098"},
        {"a demo", state(true, false, true, false, true, 3), 0xFFFF, "22 25 24 4115 4098"},
        {"a demo without a route", state(false, false, true, false, false, 0), 0xFFFF, "22 24:d 4115 4098"},
        {"from a gauge", state(true, false, false, false, true, 3), 4154, "4112 25 21 24 4115 4098 4154"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(describePopup(MainMenu::routePopupItems(c.state, c.gauge)), c.entries);
    }
    const MapMenuContent demo = MainMenu::routePopupItems(state(true, false, true, false, true, 3), 0xFFFF);
    EXPECT_EQ(std::u16string(demo.items[0].text.c_str(), demo.items[0].text.length()), u"Stop demo");
    EXPECT_EQ(demo.items[0].image, &img::kPmNavigationOff);
    const MapMenuContent none = MainMenu::routePopupItems(state(false, true, false, false, true, 0), 0xFFFF);
    EXPECT_EQ(none.items[0].image, &img::kPmNavigationOffD);
    // Index 3 is command 4115 only because this state can avoid; for a pedestrian 25 is missing
    // and it would be index 2.
    EXPECT_EQ(none.items[3].image, &img::kPmShowRoute) << "Show route has no disabled picture of its own";
}

// The route line's status panel fills the row above the items, across
// every column, and is refreshed with the item states.
TEST_F(RouteMenuTest, TheStatusPanelTakesTheRowAboveTheItems) {
    // Static, because the slot's update is a plain function pointer and its lambda can capture
    // nothing. The values outlast a run of the test, hence the reset below.
    static std::int32_t made = 0;
    static std::int32_t updates = 0;
    made = updates = 0;
    {
        // With the slot empty the same steps must leave no panel. The block destroys this menu, so
        // that listeners[0] further down is the second one.
        RouteMenuDlg menu(host_);
        menu.create();
        menu.setScreenSize(800, 480);
        EXPECT_EQ(menu.routeGrid().statusPanel(), nullptr) << "nothing fills the slot";
    }
    // The slot is read when a menu is laid out, so it is filled before the second menu is built.
    // Its click stays null, as this test taps nothing.
    RouteMenuGrid::setStatusPanelSlot({[]() -> ui::Widget* {
                                           ++made;
                                           auto* panel = new ui::Widget(nullptr, ui::Widget::kFillWidth);
                                           panel->setSize({10, 37});
                                           return panel;
                                       },
                                       [](ui::Widget&) { ++updates; }});
    RouteMenuDlg menu(host_);
    menu.create();
    menu.setScreenSize(800, 480);
    // Lays the grid out once more after the screen size was set, so a panel made anew for each
    // layout would push the count above 1.
    menu.routeGrid().layout();
    ui::Widget* panel = menu.routeGrid().statusPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(made, 1) << "one panel, kept over the layouts";
    auto* grid = dynamic_cast<ui::GridLayout*>(panel->parent());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->widgetAt(0, 0), panel);
    // With a single column the next check would look at cell (0, 0) again and prove nothing about
    // the span. With 3 columns it looks at cell (2, 0).
    EXPECT_GT(menu.routeGrid().columns(), 1);
    EXPECT_EQ(grid->widgetCovering(static_cast<std::uint32_t>(menu.routeGrid().columns()) - 1, 0), panel)
        << "across every column";
    EXPECT_NE(grid->widgetAt(0, 1), nullptr) << "the items start below it";
    // Building the menu may already have refreshed the panel, so the count is compared with its
    // value just before the route change.
    const std::int32_t before = updates;
    routes_->listeners[0]->onRouteChanged();
    EXPECT_EQ(updates, before + 1);
}

TEST_F(RouteMenuTest, ThePanelsButtonsGoToThePanelAndItsEndClosesTheMenu) {
    // Static for the same reason as the counters of the previous test: the click handler is a
    // plain function pointer. make stores the two buttons here so that the handler can tell them
    // apart.
    static ui::Widget* create = nullptr;
    static ui::Widget* stop = nullptr;
    static std::vector<std::string> taps;
    taps.clear();
    // The panel gets two child widgets as its buttons. The handler answers kTaken for one,
    // kTakenAndClose for the other and kNotPanels for anything else, which covers all three
    // results. The slot's update stays null, so this menu has to work with a panel that nothing
    // refreshes.
    RouteMenuGrid::setStatusPanelSlot({[]() -> ui::Widget* {
                                           auto* panel = new ui::Widget(nullptr, ui::Widget::kFillWidth);
                                           panel->setSize({10, 37});
                                           create = new ui::Widget(panel, 0);
                                           stop = new ui::Widget(panel, 0);
                                           return panel;
                                       },
                                       nullptr,
                                       [](ui::Widget&, ui::Widget* button, ui::UIEvent&) {
                                           if (button == create) {
                                               taps.push_back("create");
                                               return RouteStatusPanelSlot::kTaken;
                                           }
                                           if (button == stop) {
                                               taps.push_back("stop");
                                               return RouteStatusPanelSlot::kTakenAndClose;
                                           }
                                           return RouteStatusPanelSlot::kNotPanels;
                                       }});
    RouteMenuDlg menu(host_);
    menu.create();
    menu.setScreenSize(800, 480);
    RouteMenuGrid& grid = menu.routeGrid();
    grid.layout();
    ASSERT_NE(grid.statusPanel(), nullptr);

    // What the grid asks its menu to do after a tap.
    const auto chosen = [](ui::UIEvent& event) {
        std::vector<std::uint16_t> ids;
        for (ui::Command* command : event.commands)
            if (command->id == ui::MenuCommand::kChosen)
                ids.push_back(static_cast<ui::MenuCommand*>(command)->menuId);
        return ids;
    };
    {
        // Each tap gets an event of its own, because commands gather in it and an earlier tap's
        // would be counted again.
        ui::UIEvent event(ui::UIEvent::kClick);
        grid.onButtonClicked(create, event);
        EXPECT_TRUE(chosen(event).empty()) << "the create button leaves the menu open";
    }
    {
        ui::UIEvent event(ui::UIEvent::kClick);
        grid.onButtonClicked(stop, event);
        // Exactly one command is expected, with the id of the Back button, so the menu closes the
        // way it does for Back.
        EXPECT_EQ(chosen(event), std::vector<std::uint16_t>{grid.backCommand()})
            << "the stop button closes it";
    }
    EXPECT_EQ(taps, (std::vector<std::string>{"create", "stop"}));
    {
        // Anything else is the grid's own: a tap on no button of the panel
        // reaches neither the panel nor an item.
        ui::UIEvent event(ui::UIEvent::kClick);
        grid.onButtonClicked(grid.statusPanel(), event);
        EXPECT_TRUE(chosen(event).empty());
        EXPECT_EQ(taps.size(), 2u);
    }
}

}  // namespace
}  // namespace screens
