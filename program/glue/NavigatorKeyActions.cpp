/*
 * Carries out the map screen's key actions by handing each to the part of the program that owns
 * it. Screens and settings pages are opened through their registries, waypoints go through
 * waypoint_commands, and Home, Work and the sound keys go through the live navigator. The object
 * holds no state, so each key press acts on whatever is installed at that moment. Without a
 * navigator the Home, Work and sound keys do nothing.
 */
#include "program/glue/NavigatorKeyActions.h"

#include "program/glue/SoundService.h"
#include "program/glue/TrackScreensWiring.h"
#include "program/root/Navigator.h"
#include "screens/dialogs/atlasscreens/AtlasesDlg.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/mapscreen/services/SearchScreens.h"
#include "screens/mapscreen/services/TrackScreens.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "voice/sound/SoundModule.h"
#include "voice/sound/SoundOutput.h"

namespace program {

bool NavigatorKeyActions::openAtlases() {
    // Starts as false, so a screen that closes without setting it counts as not accepted.
    bool accepted = false;
    screens::AtlasesDlg::run(&accepted);
    return accepted;
}

// Through the Find menu's screens, as the menu opens them.
void NavigatorKeyActions::openAddressSearch() {
    screens::SearchScreens::current().open(screens::SearchScreens::Screen::kAddress);
}

void NavigatorKeyActions::openSearchHistory() {
    screens::SearchScreens::current().open(screens::SearchScreens::Screen::kHistory);
}

void NavigatorKeyActions::openSearchArea() {
    screens::SearchScreens::current().open(screens::SearchScreens::Screen::kNearest);
}

void NavigatorKeyActions::openWaypointList() { screens::TrackScreens::current().openWaypoints(); }

void NavigatorKeyActions::openRoutePlanning() {
    // The registry finds the page by the main menu's command number; while no page is registered
    // under it, nothing opens.
    screens::SettingsPageRegistry::instance().open(screens::MainMenu::kRoutePlan);
}

void NavigatorKeyActions::openButtonsSettings() {
    screens::SettingsPageRegistry::instance().open(screens::MainMenu::kButtonsSettings);
}

bool NavigatorKeyActions::createWaypoint(const os::Point& point, const os::DateTime& time,
                                         std::optional<float> altitude, std::int32_t flags) {
    // Only the lowest bit is read: flags 1 and 3 both pass true, flags 2 passes false.
    return waypoint_commands::create(point, time, altitude, (flags & 1) != 0);
}

void NavigatorKeyActions::routeToSpecial(Special special) {
    Navigator* navigator = Navigator::instance();
    if (navigator == nullptr) return;
    if (special == Special::Home) {
        navigator->goHome();
    } else {
        // Any value other than Home ends up here.
        navigator->goToWork();
    }
}

namespace {

// Null both without a navigator and without its sound output, so the three sound keys need a
// single check.
SoundService* soundService() {
    Navigator* navigator = Navigator::instance();
    return navigator != nullptr ? navigator->sound() : nullptr;
}

}  // namespace

void NavigatorKeyActions::toggleMute() {
    if (SoundService* sound = soundService()) sound->module().toggleMute();
}

void NavigatorKeyActions::volumeUp() {
    if (SoundService* sound = soundService()) sound->volume().volumeUp();
}

void NavigatorKeyActions::volumeDown() {
    if (SoundService* sound = soundService()) sound->volume().volumeDown();
}

NavigatorKeyActions& NavigatorKeyActions::instance() {
    static NavigatorKeyActions actions;
    return actions;
}

}  // namespace program
