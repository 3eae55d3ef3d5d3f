// What the map screen's menu tests put around the menus: a menu host that
// records what the commands ask of the map window, recording services and
// menus, and a route manager and GPS controller whose state the test sets.
// Everything records into one log, in the order it happened.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/testing/QuietRouteManager.h"
#include "screens/mapscreen/MapMenus.h"
#include "screens/mapscreen/MapScreenPage.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/mapscreen/services/DeviceModules.h"
#include "screens/mapscreen/services/FriendScreens.h"
#include "screens/mapscreen/services/SearchScreens.h"
#include "screens/mapscreen/services/TrackScreens.h"
#include "screens/mapscreen/services/UpdateScreens.h"
#include "screens/settings/SettingsPageRegistry.h"

namespace screens::testing {

// Turns what the menus do into short text lines, so a test runs a command and compares take() with
// one expected string, order included. The fakes built with a log keep a reference to it, so the
// log must outlive them. A command enters at the host's onMenuCommand, goes through
// MainMenu::runCommand and shows up as lines from whichever fakes it reaches. InstalledMenuFakes
// puts the menus, pages and services in place; the host, route manager and GPS controller are
// separate objects that the test supplies itself.
struct MenuLog {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    // The lines so far joined with ",", and a fresh start.
    std::string take() {
        std::string joined;
        // The comma goes only between lines: "update" and "quit" give "update,quit", and an empty
        // log gives an empty string.
        for (const std::string& line : lines) joined += (joined.empty() ? "" : ",") + line;
        // The next take then shows only what happened after this one.
        lines.clear();
        return joined;
    }
};

// The map window's side of the menus.  Its command handler runs the main
// menu's dispatcher, as the map window's does.
class RecordingMenuHost final : public MapScreenPage {
public:
    explicit RecordingMenuHost(MenuLog& log) : MapScreenPage(kMapPage, {u"Map", nullptr}, 0), log_(log) {}

    void activateMap() override { log_.add("top"); }
    void viewCenter(std::int32_t& x, std::int32_t& y) override {
        // The centre comes from fields the test can set, and asking for it leaves no line in the
        // log.
        x = centerX;
        y = centerY;
    }
    void fitRoute() override { log_.add("fitRoute"); }
    void flushMapView() override { log_.add("flush"); }
    void pickPointOnMap() override { log_.add("pick"); }
    void quitProgram() override { log_.add("quit"); }
    void onMenuCommand(std::uint16_t commandId, bool& closeMenu) override {
        // Logged before the command runs, so "cmd:" and its number come ahead of the lines the
        // command itself causes.
        log_.add("cmd:" + std::to_string(commandId));
        // closeMenu is passed straight on, so the dispatcher's decision reaches the menu
        // unchanged.
        MainMenu::runCommand(*this, commandId, closeMenu);
    }
    void onMenuClosed(ui::MenuDlg*) override {}

    std::int32_t centerX = 1234;
    std::int32_t centerY = 5678;

private:
    MenuLog& log_;
};

class RecordingMenus final : public MapMenus {
public:
    explicit RecordingMenus(MenuLog& log) : log_(log) {}
    void showMainMenu(MapScreenPage& host) override { log_.add(with("menu:main", host)); }
    void showFindMenu(MapScreenPage& host) override { log_.add(with("menu:find", host)); }
    void showSettingsMenu(MapScreenPage& host) override { log_.add(with("menu:settings", host)); }
    // The number passed with the host is dropped, so a test cannot see it in the log.
    void showRouteMenu(MapScreenPage& host, std::uint32_t) override { log_.add(with("menu:route", host)); }
    void reopenMainMenu(MapScreenPage&) override { log_.add("menu:reopen"); }
    void openRoutePopup(MapScreenPage&, std::int32_t command) override {
        log_.add("popup:" + std::to_string(command));
    }

private:
    // The flags the menu opens under.
    static std::string with(std::string what, const MapScreenPage& host) {
        // The flags are read at the moment of the call. With both set, the main menu logs
        // "menu:main+rebuild+edit".
        if (host.rebuild) what += "+rebuild";
        if (host.routeEdit) what += "+edit";
        return what;
    }
    MenuLog& log_;
};

// A recording page for every page command of the menus in the program's
// page registry, for as long as it lives.  Every page reports completed
// exactly when completes is set; the language choice, when a language is
// set.
class RecordingSettingsPages final {
public:
    explicit RecordingSettingsPages(MenuLog& log) : log_(log) {
        struct Named {
            std::uint16_t command;
            const char* name;
        };
        static constexpr Named kPages[] = {
            {MainMenu::kMapSettings, "map"},
            {MainMenu::kNavigationSettings, "navigation"},
            {MainMenu::kOnlineServices, "online"},
            {MainMenu::kInterfaceSettings, "interface"},
            {MainMenu::kSystemSettings, "system"},
            {MainMenu::kAlertsSettings, "alerts"},
            {MainMenu::kButtonsSettings, "buttons"},
            {MainMenu::kPoiFilter, "poi"},
            {MainMenu::kUserMaps, "atlases"},
            {MainMenu::kRoutePlan, "routePlan"},
            {MainMenu::kAbout, "about"},
            {MainMenu::kCopyrights, "copyrights"},
            {MainMenu::kProfiles, "profiles"},
        };
        SettingsPageRegistry& pages = SettingsPageRegistry::instance();
        for (const Named& page : kPages) {
            // The function holds this object's address, which is why copying is ruled out and the
            // destructor clears the registry. The name is captured as a pointer to a literal, so
            // it stays valid after the constructor ends.
            pages.add(page.command, [this, name = page.name] {
                log_.add(std::string("page:") + name);
                // Read when the page is opened, not when it is registered, so a test can change
                // completes at any time.
                return completes;
            });
        }
        pages.add(MainMenu::kRegionalSettings, [this] {
            log_.add("language");
            // Completion follows language alone here; completes has no effect on this page.
            return language != 0;
        });
        // Refreshes are counted, not logged, so they do not appear in the expected strings.
        pages.addRefresh([this] { ++refreshes; });
    }
    // Clears the registry as a whole, including anything others added to it while this object
    // lived.
    ~RecordingSettingsPages() { SettingsPageRegistry::instance().clear(); }
    RecordingSettingsPages(const RecordingSettingsPages&) = delete;
    RecordingSettingsPages& operator=(const RecordingSettingsPages&) = delete;

    bool completes = false;
    std::uint16_t language = 0;
    std::int32_t refreshes = 0;

private:
    MenuLog& log_;
};

class RecordingSearch final : public SearchScreens {
public:
    explicit RecordingSearch(MenuLog& log) : log_(log) {}
    bool open(Screen screen) override {
        // Indexed by the number of the screen, so the names must stay in the order of the Screen
        // values, and a new value needs a name here.
        static const char* const kNames[] = {"address", "nearest", "coordinates", "history", "favourites"};
        log_.add(std::string("search:") + kNames[static_cast<std::int32_t>(screen)]);
        return completes;
    }
    bool completes = false;

private:
    MenuLog& log_;
};

class RecordingTracks final : public TrackScreens {
public:
    explicit RecordingTracks(MenuLog& log) : log_(log) {}
    bool openWaypoints() override {
        log_.add("waypoints");
        return completes;
    }
    void openMyTrips() override { log_.add("trips"); }
    bool exportRoute() override {
        log_.add("export");
        return completes;
    }
    std::unique_ptr<app::RouteDescription> importRoute() override {
        log_.add("import");
        // The attempt is already in the log; null stands for an import that was not completed.
        if (!completes) return nullptr;
        auto route = std::make_unique<app::RouteDescription>();
        // Always the same two points, so handing their list to ScriptedRouteManager::takePlan logs
        // "takePlan:2".
        route->points.pushBack(app::RoutePlanPoint(os::Point{1, 2}));
        route->points.pushBack(app::RoutePlanPoint(os::Point{3, 4}));
        route->name = u"Imported";
        route->firstDescription = u"first";
        route->secondDescription = u"second";
        return route;
    }
    bool completes = false;

private:
    MenuLog& log_;
};

class RecordingFriends final : public FriendScreens {
public:
    explicit RecordingFriends(MenuLog& log) : log_(log) {}
    bool selectFriend() override {
        log_.add("friends");
        return completes;
    }
    bool completes = false;

private:
    MenuLog& log_;
};

class RecordingUpdates final : public UpdateScreens {
public:
    explicit RecordingUpdates(MenuLog& log) : log_(log) {}
    bool runApplicationUpdate() override {
        log_.add("update");
        return completes;
    }
    void openMyProducts(MapScreenPage* host) override {
        // Only whether a host was given is recorded, not which one.
        log_.add(host != nullptr ? "products:host" : "products");
    }
    bool completes = false;

private:
    MenuLog& log_;
};

class RecordingDevices final : public DeviceModules {
public:
    explicit RecordingDevices(MenuLog& log) : log_(log) {}
    void openMusicFolders() override { log_.add("music"); }
    // One flag answers for both modules, so the transmitter and Bluetooth are present or absent
    // together.
    bool hasFmTransmitter() override { return present; }
    void openFmTransmitterSettings() override { log_.add("fm"); }
    bool hasBluetooth() override { return present; }
    void openBluetoothOptions() override { log_.add("bluetooth"); }
    bool present = false;

private:
    MenuLog& log_;
};

// A route manager whose route the test describes.
class ScriptedRouteManager final : public app::testing::QuietRouteManager {
public:
    // The commands below only log. clearRoute, for example, leaves route as it was, so a test that
    // needs the route gone has to set the flag itself.
    explicit ScriptedRouteManager(MenuLog& log) : log_(log) {}
    bool hasRoute() override {
        // Lets a test see how a caller copes when the route state cannot be read; the other
        // queries do not throw.
        if (throws) throw std::runtime_error("route state unreadable");
        return route;
    }
    // Without a route this is false whatever roads says, and the point count below is 0 whatever
    // planPoints says, so switching route off is enough for a consistent state.
    bool isRoadRoute() override { return route && roads; }
    std::uint32_t planPointCount() override { return route ? planPoints : 0; }
    void clearRoute() override { log_.add("clearRoute"); }
    void recalculateDefault() override { log_.add("recalculate"); }
    void resetPlanState() override { log_.add("resetPlan"); }
    void takePlan(const os::Vector<app::RoutePlanPoint>& points) override {
        // Only the number of points is logged; the points themselves are not kept.
        log_.add("takePlan:" + std::to_string(points.size()));
    }
    // A listener added twice is listed twice.
    void addListener(app::RouteManagerListener* listener) override { listeners.push_back(listener); }
    void removeListener(app::RouteManagerListener* listener) override {
        // Takes out every entry for this listener, so one removal undoes repeated adds.
        std::erase(listeners, listener);
        // Counts calls, even those for a listener that was not registered.
        ++removals;
    }

    bool route = false;
    bool roads = true;
    bool throws = false;
    std::uint32_t planPoints = 2;
    std::vector<app::RouteManagerListener*> listeners;
    std::int32_t removals = 0;

private:
    MenuLog& log_;
};

// Keeps the latest registration only, so a second addListener replaces the first. It sends nothing
// to the listener, not even when sendNow is set; a test calls the listener itself.
class RecordingHub final : public app::GpsSourceHub {
public:
    void addListener(app::GpsSourceListener* listener, const os::String& sourceName, std::int32_t mask,
                     bool sendNow) override {
        // The parameters share their names with the fields, so this-> is needed for the assignment
        // to reach the field.
        this->listener = listener;
        emptyName = sourceName.length() == 0;
        this->mask = mask;
        this->sendNow = sendNow;
    }
    void removeListener(app::GpsSourceListener* removed) override {
        // Removing a listener that has since been replaced leaves the current one in place.
        if (removed == listener) listener = nullptr;
    }
    app::GpsSourceListener* listener = nullptr;
    bool emptyName = false;
    std::int32_t mask = 0;
    bool sendNow = false;
};

class ScriptedGps final : public app::GpsControllerSeam {
public:
    bool isHubRunning() override { return true; }
    bool isSwitchedOff() override { return false; }
    bool isRouteDemoActive() override { return demo; }
    // The demo and a live source exclude each other here, so the one flag switches both answers.
    bool hasLiveSource() override { return !demo; }
    // The switching calls do nothing: the controller reports itself as running and not switched
    // off whatever was asked before.
    void switchOffOrResume(std::int32_t) override {}
    void switchOnOrHold(std::int32_t) override {}
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}
    // Points at a member, so it is valid only as long as this controller lives.
    app::GpsSourceHub* sourceHub() override { return &hub; }

    bool demo = false;
    RecordingHub hub;
};

// Installs the recording services and menus for as long as it lives.
struct InstalledMenuFakes {
    explicit InstalledMenuFakes(MenuLog& log)
        : menus(log), pages(log), search(log), tracks(log), friends(log), updates(log), devices(log) {
        // The services get the addresses of members, and these are all built by the time this body
        // runs. The settings pages need no line here because their own constructor registers them.
        MapMenus::install(&menus);
        SearchScreens::install(&search);
        TrackScreens::install(&tracks);
        FriendScreens::install(&friends);
        UpdateScreens::install(&updates);
        DeviceModules::install(&devices);
    }
    ~InstalledMenuFakes() {
        // This body runs before the members are destroyed, so no service stays installed after its
        // object has gone. The pages clear their registry in their own destructor.
        MapMenus::install(nullptr);
        SearchScreens::install(nullptr);
        TrackScreens::install(nullptr);
        FriendScreens::install(nullptr);
        UpdateScreens::install(nullptr);
        DeviceModules::install(nullptr);
    }
    // Every dialog reports it was completed, or that it was not.
    void setCompletes(bool completes) {
        // One value for all five. The language choice is not covered, as it depends on
        // pages.language, and devices has no such flag.
        pages.completes = search.completes = tracks.completes = friends.completes = updates.completes =
            completes;
    }

    RecordingMenus menus;
    RecordingSettingsPages pages;
    RecordingSearch search;
    RecordingTracks tracks;
    RecordingFriends friends;
    RecordingUpdates updates;
    RecordingDevices devices;
};

}  // namespace screens::testing
