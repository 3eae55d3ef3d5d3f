/*
 * Builds the map screen's menus from lists of items and carries out the commands they send. Each
 * opening function makes its dialog on the stack and runs it modally, while a field of the host
 * points at it. runCommand maps a command id to a page, search, dialog or action; it tells through
 * closeMenu whether the menus should close and, when the command leads to the map, returns the
 * answer of bringing the map on top. Commands that open a further menu go through the installed
 * MapMenus, and the settings menu shares one stored position across its openings.
 */
#include "screens/mapscreen/menus/MainMenu.h"

#include <memory>

#include "app/base/ApplicationBase.h"
#include "app/core/Application.h"
#include "app/route/RouteManagerSeam.h"
#include "graphics/skin/NamedImages.h"
#include "map/formats/Map.h"
#include "screens/mapscreen/MapScreenPage.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/menus/RouteMenu.h"
#include "screens/mapscreen/pages/PageDlg.h"
#include "screens/mapscreen/services/DeviceModules.h"
#include "screens/mapscreen/services/FriendScreens.h"
#include "screens/mapscreen/services/SearchScreens.h"
#include "screens/mapscreen/services/TrackScreens.h"
#include "screens/mapscreen/services/UpdateScreens.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "settings/Settings.h"
#include "ui/daynight/DayNight.h"
#include "ui/menus/WizardMenuGrid.h"

namespace screens {

namespace {

namespace img = graphics::img;
using graphics::ImageSpec;
using Screen = SearchScreens::Screen;

// Outlives the settings menu, whose dialog exists only while it runs, so the menu can come back
// where it was left.
ui::MenuPageStore gSettingsPosition;

// The store may be null, as for the main and Find menus. The style and colours are passed by
// address from MainMenu's constants.
ui::WizardMenuGrid* newGrid(bool submenu, ui::MenuPageStore* store) {
    return new ui::WizardMenuGrid(false, store, submenu ? 1 : 0, &MainMenu::kGridStyle,
                                  &MainMenu::kGridFirstColour, &MainMenu::kGridSecondColour,
                                  ui::WizardMenuGrid::kTitleFont, ui::WizardMenuGrid::kItemFont,
                                  MainMenu::kGridNumber, nullptr);
}

// An item whose normal image stands for its disabled form.
MapMenuItem mainItem(const char16_t* text, const ImageSpec& image, const ImageSpec& pressed,
                     std::uint16_t command) {
    // The item takes the addresses of the images, so pass only images that outlive the menu, never
    // a temporary.
    return MapMenuItem{os::tr(text), &image, &pressed, &image, command, false};
}

// Does nothing when there is no application.
void postAppMessage(std::int32_t id) {
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->postMessage(id, 0);
}

// Null when there is no application or it has no route manager, so callers test the result before
// use.
app::RouteManagerSeam* menuRouteManager() {
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->routeManager() : nullptr;
}

// Runs the menu modally with the host's field pointing at it meanwhile.
void runMenu(ui::MenuDlg& menu, ui::MenuDlg*& field) {
    // Without an application the menu is not shown and the host's field is left as it was.
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    // Set before the modal run so that commands carried out meanwhile can see which menu is open;
    // switchToPage, for one, asks whether the main menu is.
    field = &menu;
    try {
        application->runModal(&menu);
    } catch (...) {
        // The menu is a local of the caller, so the field has to be cleared before the exception
        // unwinds it, or the host would keep a pointer to a destroyed dialog.
        field = nullptr;
        throw;
    }
    field = nullptr;
}

// The page of a page command, with the command the page closes back with.
void switchToPage(MapScreenPage& host, std::uint16_t id) {
    // Chooses how the page closes: with 0 when a return page is recorded, otherwise back to the
    // main menu if that is open, otherwise to the map. The recorded page wins even while the main
    // menu is open.
    std::int32_t back = MainMenu::kToMap;
    if (PageDlg::record().returnPage != 0) {
        back = 0;
    } else if (host.mainMenu != nullptr) {
        back = MainMenu::kMainMenuAgain;
    }
    // Page commands are numbered from kToMap, so the difference is the page: kToMap + 3 opens page
    // 3.
    PageDlg::switchTo(id - MainMenu::kToMap, back);
}

}  // namespace

// --- MenuListDlg ----------------------------------------------------------------------------

MenuListDlg::MenuListDlg(const os::TrText& caption, MapScreenPage& host, bool submenu,
                         ui::MenuPageStore* store)
    : ui::MenuDlg(caption, newGrid(submenu, store), &host, true, true, false) {}

// Starts without a grid. setPage has to supply one before grid() or addItems is used.
MenuListDlg::MenuListDlg(ui::MenuOwner* owner, const os::TrText& caption, bool autoHide,
                         bool closeAllOnTimeout)
    : ui::MenuDlg(caption, nullptr, owner, autoHide, closeAllOnTimeout, false) {}

// For owners other than the map page; the grid is always built as a submenu.
MenuListDlg::MenuListDlg(const os::TrText& caption, ui::MenuOwner* owner, bool autoClose,
                         bool closeAllOnTimeout, ui::MenuPageStore* store)
    : ui::MenuDlg(caption, newGrid(true, store), owner, autoClose, closeAllOnTimeout, false) {}

// The scroll position is put back before the base class resumes, the counterpart of suspend, which
// saves it before the base class suspends.
void MenuListDlg::resume() {
    grid().restoreScrollPosition();
    ui::MenuDlg::resume();
}

void MenuListDlg::suspend() {
    grid().saveScrollPosition();
    ui::MenuDlg::suspend();
}

// Gives the new page the dialog's caption as title, so a caller changes pages without setting the
// title itself.
void MenuListDlg::setPage(ui::WizardMenuGrid* page) {
    setMenu(page);
    page->setTitle(caption());
}

// The cast is unchecked. It holds because the grids come from newGrid or setPage, both of which
// deal in WizardMenuGrid; with no grid set yet the reference would be invalid.
ui::WizardMenuGrid& MenuListDlg::grid() const { return *static_cast<ui::WizardMenuGrid*>(menu()); }

// Adds the items first, then the two buttons. The right button differs by menu: the main menu
// passes kExit with exit true, the Find menu kToMap with exit false.
void MenuListDlg::addItems(const MapMenuContent& content, std::uint16_t rightCommand, bool exit) {
    ui::MenuGrid& g = grid();
    addMenuItems(g, content.items);
    g.backButton(MainMenu::kBack);
    g.exitButton(rightCommand, exit);
}

namespace MainMenu {

// --- Items ----------------------------------------------------------------------------------

MapMenuItem greyedItem(const char16_t* text, const ImageSpec& image, const ImageSpec& pressed,
                       const ImageSpec& disabledImage, std::uint16_t command, bool disabled) {
    // A disabled item carries the greyed image in all three places, so it looks the same when
    // pressed. An enabled one reuses its normal image for the disabled form.
    if (disabled)
        return MapMenuItem{os::tr(text), &disabledImage, &disabledImage, &disabledImage, command, true};
    return MapMenuItem{os::tr(text), &image, &pressed, &image, command, false};
}

MapMenuContent mainMenuItems() {
    MapMenuContent menu;
    menu.caption = {u"Main menu", nullptr};
    menu.items = {mainItem(u"Find", img::kSmFind, img::kSmFindP, kFind),
                  mainItem(u"Route", img::kSmNavigation, img::kSmNavigationP, kRoute),
                  mainItem(u"My Orvalis", img::kSmMarket, img::kSmMarketP, kMyProducts),
                  mainItem(u"Settings", img::kSmSettings, img::kSmSettingsP, kSettings)};
    return menu;
}

// Items that cannot be used are greyed, not left out, so the others keep their places. With no map
// open and friends online, the address and nearest searches are greyed and Friends is not; any
// friends state but online greys Friends.
MapMenuContent findMenuItems(bool mapOpen, std::int32_t friendsState) {
    MapMenuContent menu;
    menu.caption = {u"Find", nullptr};
    std::vector<MapMenuItem>& items = menu.items;
    items.push_back(greyedItem(u"By Address", img::kSmFindByAddress, img::kSmFindByAddressP,
                               img::kSmFindByAddressD, kFindByAddress, !mapOpen));
    items.push_back(greyedItem(u"Nearest Places", img::kSmFindNearest, img::kSmFindNearestP,
                               img::kSmFindNearestD, kFindNearest, !mapOpen));
    // Unlike the searches, the friends item keeps its pressed image while
    // greyed.
    items.push_back(MapMenuItem{os::tr(u"Friends"), &img::kSmFriendsSearch, &img::kSmFriendsSearchP,
                                &img::kSmFriendsSearchD, kFriends,
                                friendsState != MapServices::kFriendsOnline});
    items.push_back(mainItem(u"Waypoints", img::kSmWaypoints, img::kSmWaypointsP, kWaypoints));
    items.push_back(mainItem(u"History", img::kSmFindHistory, img::kSmFindHistoryP, kFindHistory));
    items.push_back(mainItem(u"Favorites", img::kSmFindFavorities, img::kSmFindFavoritiesP, kFindFavourites));
    items.push_back(
        mainItem(u"By coordinates", img::kSmFindByCoord, img::kSmFindByCoordP, kFindByCoordinates));
    items.push_back(mainItem(u"On the map", img::kSmMapPage, img::kSmMapPageP, kOnTheMap));
    return menu;
}

MapMenuContent settingsMenuItems(bool userMaps) {
    MapMenuContent menu;
    menu.caption = {u"Settings", nullptr};
    std::vector<MapMenuItem>& items = menu.items;
    items.push_back(mainItem(u"Map", img::kSmMap, img::kSmMapP, kMapSettings));
    // Left out altogether when not offered, unlike the greyed items of the Find menu, so the
    // entries after it move up one place.
    if (userMaps) items.push_back(mainItem(u"User maps", img::kSmOpenAtlas, img::kSmOpenAtlasP, kUserMaps));
    items.push_back(mainItem(u"Navigation", img::kSmNavigation, img::kSmNavigationP, kNavigationSettings));
    items.push_back(
        mainItem(u"Interface", img::kSmInterfaceSettings, img::kSmInterfaceSettingsP, kInterfaceSettings));
    items.push_back(mainItem(u"POI filter", img::kSmPoiFilter, img::kSmPoiFilterP, kPoiFilter));
    items.push_back(
        mainItem(u"Online services", img::kSmOnLineServices, img::kSmOnLineServicesP, kOnlineServices));
    items.push_back(mainItem(u"Alerts", img::kSmWarns, img::kSmWarnsP, kAlertsSettings));
    items.push_back(
        mainItem(u"Regional settings", img::kSmRegionalSett, img::kSmRegionalSettP, kRegionalSettings));
    items.push_back(mainItem(u"System", img::kSmDevPowerOpt, img::kSmDevPowerOptP, kSystemSettings));
    items.push_back(mainItem(u"Dashboard", img::kSmGaugesPage, img::kSmGaugesPageP, kDashboard));
    items.push_back(mainItem(u"Profiles", img::kSmProfile, img::kSmProfileP, kProfiles));
    items.push_back(mainItem(u"About", img::kSmAbout, img::kSmAboutP, kAbout));
    items.push_back(mainItem(u"Copyrights", img::kSmCopyright, img::kSmCopyrightP, kCopyrights));
    return menu;
}

// --- The menus ------------------------------------------------------------------------------

void openMainMenu(MapScreenPage& host) {
    const MapMenuContent content = mainMenuItems();
    MenuListDlg menu(content.caption, host, false, nullptr);
    menu.addItems(content, kExit, true);
    runMenu(menu, host.mainMenu);
}

void openFindMenu(MapScreenPage& host) {
    // Map and friends state are read once, before the menu runs; a change while it is open does
    // not alter these items.
    const MapMenuContent content =
        findMenuItems(map::Map::currentMap() != nullptr, MapServices::current().friendsState());
    MenuListDlg menu(content.caption, host, true, nullptr);
    menu.addItems(content, kToMap, false);
    runMenu(menu, host.findMenu);
}

// Adds only the entries; the back and right buttons are the caller's to set.
void addSettingsItems(ui::MenuGrid& grid) {
    addMenuItems(grid, settingsMenuItems(SettingsPageRegistry::instance().userMapsOffered()).items);
}

void openSettingsMenu(MapScreenPage& host) {
    MenuListDlg menu({u"Settings", nullptr}, host, true, &gSettingsPosition);
    // The entries go straight into the grid instead of through addItems, so the two buttons have
    // to be set separately below.
    addSettingsItems(menu.grid());
    // The pages opened from here close back to the map.
    PageDlg::record().returnPage = 0;
    menu.grid().backButton(kBack);
    menu.grid().exitButton(kToMap, false);
    runMenu(menu, host.settingsMenu);
}

void openRouteMenu(MapScreenPage& host) {
    RouteMenuDlg menu(host);
    runMenu(menu, host.routeMenu);
}

// The settings pages are refreshed before the menu is shown, and the menu is opened through the
// installed MapMenus, not by calling openMainMenu.
void reopenMainMenu(MapScreenPage& host) {
    SettingsPageRegistry::instance().refreshAll();
    MapMenus::current().showMainMenu(host);
}

// Returns the store itself, not a copy. A change made through the reference shows at the next
// opening, and choosing Settings by command resets this same store.
ui::MenuPageStore& settingsMenuPosition() { return gSettingsPosition; }

// --- Commands -------------------------------------------------------------------------------

bool runCommand(MapScreenPage& host, std::uint16_t id, bool& closeMenu) {
    // Written before anything else, so the caller gets a defined answer for every id. False leaves
    // the menus open.
    closeMenu = false;
    bool toMap = false;
    const SettingsPageRegistry& pages = SettingsPageRegistry::instance();
    SearchScreens& search = SearchScreens::current();
    settings::Settings& s = settings::Settings::instance();
    MapMenus& menus = MapMenus::current();
    // Dialogs whose completion both closes the menus and goes to the map.
    auto completed = [&](bool done) {
        // A dialog that was not completed gives false for both, which leaves the user in the menu
        // it was opened from.
        closeMenu = done;
        toMap = done;
    };

    switch (id) {
    case kDemoRoute:
    case kStopDemo:
    case kNextViaPoint:
    case kAvoid:
        // The command id doubles as the message id; the work is left to whoever handles the
        // message.
        postAppMessage(id);
        closeMenu = true;
        break;
    case kMapSettings:
        pages.open(kMapSettings);
        break;
    case kNavigationSettings:
        pages.open(kNavigationSettings);
        break;
    case kPopupSettings:
        // Opens the same page as kNavigationSettings but closes the menu whatever the page
        // returns.
        pages.open(kNavigationSettings);
        closeMenu = true;
        break;
    case kRegionalSettings: {
        // Cleared before the page opens, so leaving it without a new language does not keep a
        // request from an earlier visit.
        host.rebuild = 0;
        // Completed: the user chose another language.
        if (pages.open(kRegionalSettings)) {
            host.flushMapView();
            host.rebuild = 1;
            // The reopening is posted, not run here, so it comes after the map view was flushed
            // and the rebuild flag set.
            postAppMessage(kReopenMessage);
        }
        break;
    }
    case kOnlineServices:
        pages.open(kOnlineServices);
        break;
    case kInterfaceSettings:
        pages.open(kInterfaceSettings);
        break;
    case kSystemSettings:
        pages.open(kSystemSettings);
        break;
    case kApplicationUpdate:
        closeMenu = UpdateScreens::current().runApplicationUpdate();
        break;
    case kAlertsSettings:
        pages.open(kAlertsSettings);
        break;
    case kNightSkin:
    case kDaySkin:
    case kAutoSkin: {
        // Indexed by the distance from kNightSkin, so the three skin commands must stay
        // consecutive in the order night, day, auto. Night has index 0 and gives mode 2, day gives
        // 1 and auto 3.
        static constexpr std::int32_t kModes[] = {2, 1, 3};
        if (ui::DayNight* dayNight = ui::DayNight::current()) dayNight->setMode(kModes[id - kNightSkin]);
        closeMenu = true;
        break;
    }
    case kRoutePlan:
        toMap = pages.open(kRoutePlan);
        break;
    case kStopGuidance:
        // Without a route manager nothing is cleared, but the menu still closes.
        if (app::RouteManagerSeam* routes = menuRouteManager()) routes->clearRoute();
        closeMenu = true;
        break;
    case kEditRoute:
    case kEditRouteMenu:
        // Set before the Find menu opens, so that what is picked there can be taken as a route
        // edit. kFind, kRoute and kToMap set it back to 0.
        host.routeEdit = 1;
        menus.showFindMenu(host);
        break;
    case kShowRoute:
        host.fitRoute();
        toMap = true;
        break;
    case kRecalculate:
        if (app::RouteManagerSeam* routes = menuRouteManager()) routes->recalculateDefault();
        toMap = true;
        break;
    case kImportRoute: {
        app::RouteManagerSeam* routes = menuRouteManager();
        // The plan state is reset before the route is asked for, so it stays reset even when no
        // route comes back. In that case the user also stays in the menu.
        if (routes != nullptr) routes->resetPlanState();
        if (std::unique_ptr<app::RouteDescription> route = TrackScreens::current().importRoute()) {
            if (routes != nullptr) routes->takePlan(route->points);
            toMap = true;
        }
        break;
    }
    case kExportRoute:
        toMap = TrackScreens::current().exportRoute();
        break;
    case kButtonsSettings:
    case kButtonsSettings2:
        completed(pages.open(kButtonsSettings));
        break;
    case kPoiFilter:
        completed(pages.open(kPoiFilter));
        break;
    case kUserMaps:
        completed(pages.open(kUserMaps));
        break;
    case kFindByAddress:
        completed(search.open(Screen::kAddress));
        break;
    case kFindNearest:
        search.open(Screen::kNearest);
        break;
    case kFindByCoordinates: {
        std::int32_t x = 0;
        std::int32_t y = 0;
        host.viewCenter(x, y);
        // Stored before the search opens, so that it can start from the centre of the map. The
        // latitude takes y and the longitude x.
        s.FindByCoordsLat.set(y);
        s.FindByCoordsLon.set(x);
        completed(search.open(Screen::kCoordinates));
        break;
    }
    case kFindHistory:
        completed(search.open(Screen::kHistory));
        break;
    case kFindFavourites:
        completed(search.open(Screen::kFavourites));
        break;
    case kWaypoints:
        completed(TrackScreens::current().openWaypoints());
        break;
    case kOpenMainMenu:
        menus.showMainMenu(host);
        break;
    case kFind:
    case kFind2:
        // The flag is cleared here so that a plain search is not taken for a route edit begun
        // earlier.
        host.routeEdit = 0;
        menus.showFindMenu(host);
        break;
    case kMyProducts:
        UpdateScreens::current().openMyProducts(&host);
        break;
    case kSettings:
        // From the main menu the Settings menu always starts at its first
        // page; opened from anywhere else it comes back where it was left.
        gSettingsPosition = ui::MenuPageStore();
        menus.showSettingsMenu(host);
        break;
    case kAbout:
        pages.open(kAbout);
        break;
    case kCopyrights:
        pages.open(kCopyrights);
        break;
    case kMusicPlayer:
        DeviceModules::current().openMusicFolders();
        break;
    case kFmTransmitter:
        // Without the module the command does nothing and the audio output stays as it was; with
        // it, the output is switched before the settings open.
        if (DeviceModules::current().hasFmTransmitter()) {
            s.AudioOutput.set(kAudioFm);
            DeviceModules::current().openFmTransmitterSettings();
        }
        break;
    case kBluetooth:
        if (DeviceModules::current().hasBluetooth()) {
            s.AudioOutput.set(kAudioBluetooth);
            DeviceModules::current().openBluetoothOptions();
        }
        break;
    case kRoute:
        host.routeEdit = 0;
        menus.showRouteMenu(host, MapMenus::kAllRouteItems);
        break;
    case kExit:
        host.quitProgram();
        closeMenu = true;
        toMap = true;
        break;
    case kProfiles:
        // Same pattern as the language change: cleared first, and set with the reopen message only
        // when the page reports a completed choice.
        host.profileChanged = 0;
        if (pages.open(kProfiles)) {
            host.profileChanged = 1;
            postAppMessage(kReopenMessage);
        }
        break;
    case kOnTheMap:
        host.pickPointOnMap();
        break;
    case kMainMenuAgain:
        host.showOnTop(nullptr);
        // The flag is 1 only while this call shows the main menu and is put back to 0 when it
        // returns.
        host.rebuild = 1;
        menus.showMainMenu(host);
        host.rebuild = 0;
        break;
    case kToMap:
        // Calls showOnTop itself and leaves toMap false, so runCommand returns false for this
        // command whatever showOnTop answers.
        host.routeEdit = 0;
        host.showOnTop(nullptr);
        break;
    case kFirstPage:
    case kFirstPage + 1:
    case kDashboard:
    case kFirstPage + 3:
    case kLastPage:
        switchToPage(host, id);
        closeMenu = true;
        break;
    case kFriends:
        completed(FriendScreens::current().selectFriend());
        break;
    case kMyTrips:
        TrackScreens::current().openMyTrips();
        break;
    default:
        // The map window's own commands.
        closeMenu = true;
        break;
    }
    // Done last, when the command's own work is finished. For kShowRoute, for example, the route
    // is fitted into the view first, and the result returned is that of showOnTop.
    if (toMap) return host.showOnTop(nullptr);
    return false;
}

bool onKeyUp(MapScreenPage& host, std::uint16_t key) {
    // The key code sits in the upper byte: 0x4100 gives 0x41. The lower byte is not looked at.
    const std::uint8_t code = static_cast<std::uint8_t>(key >> 8);
    // A release counts only when it matches the key the host saw pressed; any other is reported as
    // not handled.
    if (code != host.pressedKey()) return false;
    switch (code) {
    case kMenuKey:
        MapMenus::current().showMainMenu(host);
        return true;
    case kFindKey:
        // Does the same as the kFind command, including the end of a route edit.
        host.routeEdit = 0;
        MapMenus::current().showFindMenu(host);
        return true;
    default:
        return false;
    }
}

}  // namespace MainMenu

// --- The installed menus --------------------------------------------------------------------

MapScreenMenus& MapScreenMenus::instance() {
    // Built on the first call and the same object from then on.
    static MapScreenMenus menus;
    return menus;
}

void MapScreenMenus::showRouteMenu(MapScreenPage& host, std::uint32_t) { MainMenu::openRouteMenu(host); }

void MapScreenMenus::openRoutePopup(MapScreenPage& host, std::int32_t command) {
    RoutePopupMenu::open(host, command);
}

}  // namespace screens
