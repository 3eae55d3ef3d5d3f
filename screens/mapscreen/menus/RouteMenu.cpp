/*
 * Builds the route menu and the route popup of the map from one snapshot of the route, the GPS and
 * the settings. The popup decides its greyed items while it is built and then runs modally. The
 * menu dialog is filled once, and updateItems() greys its items anew when the dialog resumes, is
 * touched, turns a page or hears that the GPS stopped. From construction to destruction it listens
 * to the route manager and the GPS source hub. Its grid can carry a status panel above the items,
 * which gets button clicks before the menu does.
 */
#include "screens/mapscreen/menus/RouteMenu.h"

#include "app/base/ApplicationBase.h"
#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "graphics/skin/NamedImages.h"
#include "screens/mapscreen/MapScreenPage.h"
#include "screens/mapscreen/pages/PageDlg.h"
#include "settings/Settings.h"
#include "ui/layouts/GridLayout.h"
#include "ui/menus/MenuDlg.h"

namespace screens {

namespace {

namespace img = graphics::img;
using graphics::ImageSpec;

// RoutingStyle of a route on a direct line; RoutingVehicle of a pedestrian
// and of a bicycle; RoutingOptimization of the shortest route.
constexpr std::int32_t kDirectLine = 1;
constexpr std::int32_t kPedestrian = 0;
constexpr std::int32_t kBicycle = 1;
constexpr std::int32_t kShortest = 1;

// The item keeps the addresses of the pictures, so they must outlive the menu, as the named images
// do.
MapMenuItem routeEntry(const char16_t* text, const ImageSpec& image, const ImageSpec& pressed,
                       const ImageSpec& disabledImage, std::uint16_t command) {
    return MapMenuItem{os::tr(text), &image, &pressed, &disabledImage, command, false};
}

}  // namespace

// Works without an application too: there is then no route, no demo and no plan point, and
// straight is true, while the settings are still read.
RouteMenuState RouteMenuState::current() {
    RouteMenuState state;
    settings::Settings& s = settings::Settings::instance();
    app::Application* application = app::Application::instance();
    app::RouteManagerSeam* routes = application != nullptr ? application->routeManager() : nullptr;
    app::GpsControllerSeam* gps = application != nullptr ? application->gpsController() : nullptr;
    state.hasRoute = routes != nullptr && routes->hasRoute();
    // A road style in the settings is not enough: without a route manager, or when its route does
    // not follow roads, the route still counts as straight.
    state.straight = s.RoutingStyle.get() == kDirectLine || routes == nullptr || !routes->isRoadRoute();
    state.demoRunning = gps != nullptr && gps->isRouteDemoActive();
    state.shortestOptimization = s.RoutingOptimization.get() == kShortest;
    const std::int32_t vehicle = s.RoutingVehicle.get();
    // Just the values 0 and 1 are ruled out, so a vehicle of 2 or above can avoid.
    state.vehicleCanAvoid = vehicle != kPedestrian && vehicle != kBicycle;
    state.planPoints = routes != nullptr ? routes->planPointCount() : 0;
    return state;
}

namespace MainMenu {

// Only the vehicle decides here: eight items, or seven for a pedestrian or a bicycle, which get no
// Avoid. The rest of the state is applied later by updateItems(). My trips and Import pass their
// normal picture as the disabled one, as they are never greyed there.
MapMenuContent routeMenuItems(const RouteMenuState& state) {
    MapMenuContent menu;
    menu.caption = {u"Route", nullptr};
    std::vector<MapMenuItem>& items = menu.items;
    items.push_back(routeEntry(u"My trips", img::kSmTrackSettings, img::kSmTrackSettingsP,
                               img::kSmTrackSettings, kMyTrips));
    items.push_back(
        routeEntry(u"Edit route", img::kSmEditRoute, img::kSmEditRouteP, img::kSmEditRouteD, kEditRouteMenu));
    items.push_back(
        routeEntry(u"Route plan", img::kSmPlanRoute, img::kSmPlanRouteP, img::kSmPlanRouteD, kRoutePlan));
    items.push_back(routeEntry(u"Show route", img::kSmRouteMenuShowRoute, img::kSmRouteMenuShowRouteP,
                               img::kSmRouteMenuShowRouteD, kShowRoute));
    if (state.vehicleCanAvoid)
        items.push_back(
            routeEntry(u"Avoid", img::kSmRouteAvoid, img::kSmRouteAvoidP, img::kSmRouteAvoidD, kAvoid));
    items.push_back(
        routeEntry(u"Demo route", img::kSmRouteDemo, img::kSmRouteDemoP, img::kSmRouteDemoD, kDemoRoute));
    items.push_back(
        routeEntry(u"Export", img::kSmRouteExport, img::kSmRouteExportP, img::kSmRouteExportD, kExportRoute));
    items.push_back(
        routeEntry(u"Import", img::kSmRouteImport, img::kSmRouteImportP, img::kSmRouteImport, kImportRoute));
    return menu;
}

// The greying is final here, since the popup is built anew at each opening. With neither route nor
// demo, a car gets four greyed items and then Settings, five in all, or six with a gauge command.
MapMenuContent routePopupItems(const RouteMenuState& state, std::int32_t gaugeCommand) {
    MapMenuContent menu;
    menu.caption = {u"Route", nullptr};
    std::vector<MapMenuItem>& items = menu.items;
    if (!state.hasRoute && !state.demoRunning) {
        items.push_back(greyedItem(u"Stop Route Guidance", img::kPmNavigationOff, img::kPmNavigationOffP,
                                   img::kPmNavigationOffD, kStopGuidance, true));
        items.push_back(greyedItem(u"Go Next Via Point", img::kPmNextPoint, img::kPmNextPointP,
                                   img::kPmNextPointD, kNextViaPoint, true));
        if (state.vehicleCanAvoid)
            items.push_back(
                greyedItem(u"Avoid", img::kPmJam1km, img::kPmJam1kmP, img::kPmJam1kmD, kAvoid, true));
        items.push_back(greyedItem(u"Show route", img::kPmShowRoute, img::kPmShowRouteP, img::kPmShowRoute,
                                   kShowRoute, true));
    } else {
        // A demo goes first even when there is a route, so the top item then stops the demo and
        // not the guidance. Both variants share the place and the pictures; only text and command
        // differ.
        if (state.demoRunning) {
            items.push_back(greyedItem(u"Stop demo", img::kPmNavigationOff, img::kPmNavigationOffP,
                                       img::kPmNavigationOffD, kStopDemo, false));
        } else {
            items.push_back(greyedItem(u"Stop Route Guidance", img::kPmNavigationOff, img::kPmNavigationOffP,
                                       img::kPmNavigationOffD, kStopGuidance, false));
        }
        if (state.vehicleCanAvoid)
            items.push_back(greyedItem(u"Avoid", img::kPmJam1km, img::kPmJam1kmP, img::kPmJam1kmD, kAvoid,
                                       state.straight || state.shortestOptimization));
        // Left out during a demo, where the route menu keeps the item and greys it.
        if (!state.demoRunning)
            items.push_back(greyedItem(u"Demo route", img::kPmStartDemo, img::kPmStartDemoP,
                                       img::kPmStartDemoD, kDemoRoute, state.straight));
        // One plan point leaves nothing to skip to, so the item is greyed at 1 and usable from 2.
        // The route is checked as well, because a demo alone also leads into this branch.
        items.push_back(greyedItem(u"Go Next Via Point", img::kPmNextPoint, img::kPmNextPointP,
                                   img::kPmNextPointD, kNextViaPoint,
                                   !state.hasRoute || state.planPoints <= 1));
        items.push_back(greyedItem(u"Show route", img::kPmShowRoute, img::kPmShowRouteP, img::kPmShowRoute,
                                   kShowRoute, false));
    }
    items.push_back(greyedItem(u"Settings", img::kPmNavigation, img::kPmNavigationP, img::kPmNavigation,
                               kPopupSettings, false));
    // The test comes before the narrowing cast, so the mark for no gauge never turns into a
    // command id. A real command has to fit into 16 bits.
    if (gaugeCommand != MapMenus::kNoGaugeCommand)
        items.push_back(greyedItem(u"Select gauge", img::kSmSelectGauge, img::kSmSelectGaugeP,
                                   img::kSmSelectGauge, static_cast<std::uint16_t>(gaugeCommand), false));
    return menu;
}

}  // namespace MainMenu

namespace RoutePopupMenu {

void open(MapScreenPage& host, std::int32_t gaugeCommand) {
    const MapMenuContent content = MainMenu::routePopupItems(RouteMenuState::current(), gaugeCommand);
    app::ApplicationBase* application = app::ApplicationBase::instance();
    // Menu id 0 is also the grid's back command: Cancel closes the popup and
    // sends nothing.
    ui::PopupMenuDlg popup(&host, content.caption, std::uint16_t{0}, false);
    addMenuItems(*popup.menu(), content.items);
    // The pages opened from here close back to the map.
    PageDlg::record().returnPage = 0;
    // The popup can live on the stack because the modal run ends before it goes. The return page
    // is set ahead of this call, since a chosen command may open its page while the popup is still
    // running.
    if (application != nullptr) application->runModal(&popup);
}

}  // namespace RoutePopupMenu

// --- RouteMenuGrid --------------------------------------------------------------------------

RouteMenuGrid::RouteMenuGrid()
    : ui::WizardMenuGrid(true, nullptr, 1, &MainMenu::kGridStyle, &MainMenu::kGridFirstColour,
                         &MainMenu::kGridSecondColour, ui::WizardMenuGrid::kTitleFont,
                         ui::WizardMenuGrid::kItemFont, MainMenu::kGridNumber, nullptr) {}

// Returns the height taken by the panel, or 0 when there is none or the grid does not accept it.
// The panel is made at the first layout and reused by the later ones.
std::int32_t RouteMenuGrid::addHeaderRows(ui::GridLayout& grid, std::uint32_t columns) {
    if (panel_ == nullptr && slot_.make != nullptr) panel_ = slot_.make();
    if (panel_ == nullptr) return 0;
    // Each layout builds the page's grid anew: the panel moves over to it
    // before the old grid goes.
    if (!grid.addWidget(panel_, 0, 0, columns, 1)) return 0;
    // Laid out before its height is read, so that the caller gets the arranged size.
    panel_->layout();
    return panel_->height();
}

// The panel has three answers: not its button, which goes on to the menu; taken, which ends here;
// and taken with closing, which also posts the back command, as if the user had left the menu.
void RouteMenuGrid::onButtonClicked(ui::Widget* button, ui::UIEvent& event) {
    if (panel_ != nullptr && slot_.click != nullptr) {
        const RouteStatusPanelSlot::Click taken = slot_.click(*panel_, button, event);
        if (taken == RouteStatusPanelSlot::kTakenAndClose)
            event.postCommand(new ui::MenuCommand(ui::MenuCommand::kChosen, this, backCommand()));
        if (taken != RouteStatusPanelSlot::kNotPanels) return;
    }
    ui::WizardMenuGrid::onButtonClicked(button, event);
}

// Does nothing until a layout has made the panel, so updateItems() may run before that.
void RouteMenuGrid::updateStatusPanel() {
    if (panel_ != nullptr && slot_.update != nullptr) slot_.update(*panel_);
}

// --- RouteMenuDlg ---------------------------------------------------------------------------

RouteMenuDlg::RouteMenuDlg(MapScreenPage& host) : MenuListDlg(&host, {u"Route", nullptr}, true, true) {
    // The page has to be set before anything else: the items go into it, and routeGrid() relies on
    // its type.
    setPage(new RouteMenuGrid());
    addItems(MainMenu::routeMenuItems(RouteMenuState::current()), MainMenu::kToMap, false);
    app::Application* application = app::Application::instance();
    routes_ = application != nullptr ? application->routeManager() : nullptr;
    if (routes_ != nullptr) routes_->addListener(this);
    app::GpsControllerSeam* gps = application != nullptr ? application->gpsController() : nullptr;
    hub_ = gps != nullptr ? gps->sourceHub() : nullptr;
    if (hub_ != nullptr) hub_->addListener(this, os::String(), app::GpsSourceHub::kCompleteFixes, true);
    // Comes last because the items must exist before they can be greyed.
    updateItems();
}

// Unsubscribes from the very objects remembered at construction, without asking the application
// again. Otherwise they would go on calling a dialog that is gone; they must themselves outlive
// it.
RouteMenuDlg::~RouteMenuDlg() {
    if (routes_ != nullptr) routes_->removeListener(this);
    if (hub_ != nullptr) hub_->removeListener(this);
}

// The unchecked cast holds only because the constructor installs a RouteMenuGrid; a page with
// another grid type would break it.
RouteMenuGrid& RouteMenuDlg::routeGrid() const { return static_cast<RouteMenuGrid&>(grid()); }

// Reads the whole state afresh, so it can be called at any time and any number of times. Without a
// route all six items below are greyed; a direct-line route frees all but Avoid and Demo route; a
// road route with a running demo greys Demo route, and Avoid only for the shortest route.
void RouteMenuDlg::updateItems() {
    RouteMenuGrid& g = routeGrid();
    g.updateStatusPanel();
    const RouteMenuState state = RouteMenuState::current();
    const bool noRoute = !state.hasRoute;
    g.setItemDisabled(MainMenu::kEditRouteMenu, noRoute);
    g.setItemDisabled(MainMenu::kRoutePlan, noRoute);
    g.setItemDisabled(MainMenu::kShowRoute, noRoute);
    g.setItemDisabled(MainMenu::kAvoid, noRoute || state.straight || state.shortestOptimization);
    g.setItemDisabled(MainMenu::kDemoRoute, noRoute || state.straight || state.demoRunning);
    g.setItemDisabled(MainMenu::kExportRoute, noRoute);
}

// The route or the settings may have changed while another screen was in front.
void RouteMenuDlg::resume() {
    MenuListDlg::resume();
    updateItems();
}

// The base class handles the release first, so the refresh sees what the touch has changed; its
// result is kept and returned as it was.
bool RouteMenuDlg::pointerUp(std::int32_t x, std::int32_t y) {
    const bool taken = MenuListDlg::pointerUp(x, y);
    updateItems();
    return taken;
}

void RouteMenuDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    MenuListDlg::onWidgetCommand(widget, command);
    // Only a page change of this dialog's own menu counts, so that the items coming into view show
    // the current state.
    if (widget == menu() && command.id == ui::MenuCommand::kPageChanged) updateItems();
}

void RouteMenuDlg::onGpsStopped(bool) {
    // A notification is no place for an error: the items keep their states.
    try {
        updateItems();
    } catch (...) {
    }
}

}  // namespace screens
