// The popup menus that some map buttons open instead of acting at once: a
// few icon items offering the actions of the service behind the button,
// worded for its present state, with the items that cannot be used now
// greyed out.  A menu is built on the stack, run modally and destroyed; the
// chosen item's command id goes to the map window's command interface while
// the menu is still open, and every effect comes from that command.
//
// Each show function takes the map window, which may be null (the choice
// then goes nowhere and the view menu reads the main view).  The contents
// are built apart from the run, from the answers of MapServices, so that
// what a menu offers in a given state can be looked at without showing it.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "base/text/Translate.h"

namespace graphics {
struct ImageSpec;
}

namespace ui {
class MenuGrid;
}

namespace screens {

class MapMenuHost;
class MapServices;

// One item as the menu's grid takes it; the images are skin images.
struct MapMenuItem {
    os::String text;
    const graphics::ImageSpec* image = nullptr;
    const graphics::ImageSpec* pressedImage = nullptr;
    const graphics::ImageSpec* disabledImage = nullptr;
    std::uint16_t commandId = 0;
    bool disabled = false;
};

// A menu before it is shown.  opens is false when the menu's precondition
// fails: then nothing is shown at all.
struct MapMenuContent {
    os::TrText caption{nullptr, nullptr};
    bool opens = true;
    std::vector<MapMenuItem> items;
};

// Adds the items to the grid in their order.
void addMenuItems(ui::MenuGrid& grid, const std::vector<MapMenuItem>& items);

namespace MapButtonMenus {

// updateState is the update button's (MapServices::kUpdate...).
void showUpdatesMenu(MapMenuHost* mapWindow, std::int32_t updateState);
void showViewMenu(MapMenuHost* mapWindow);
void showClockMenu(MapMenuHost* mapWindow);
void showFriendsMenu(MapMenuHost* mapWindow);
void showCloudMenu(MapMenuHost* mapWindow);
void showGpsMenu(MapMenuHost* mapWindow);
void showSoundMenu(MapMenuHost* mapWindow);
void showJamsMenu(MapMenuHost* mapWindow);
void showNewsMenu(MapMenuHost* mapWindow);

// What each menu offers while the services answer as they do; the texts are
// translated here.
MapMenuContent updatesMenu(std::int32_t updateState, const MapServices& services);
MapMenuContent viewMenu(const MapMenuHost* mapWindow, const MapServices& services);
MapMenuContent clockMenu(const MapServices& services);
MapMenuContent friendsMenu(const MapServices& services);
MapMenuContent cloudMenu(const MapServices& services);
MapMenuContent gpsMenu(const MapServices& services);
MapMenuContent soundMenu(const MapServices& services);
MapMenuContent jamsMenu(const MapServices& services);
MapMenuContent newsMenu(const MapServices& services);

// Shows the content as a popup menu and runs it modally on the
// application's window stack; nothing when it does not open or no
// application runs.
void run(const MapMenuContent& content, MapMenuHost* mapWindow);

}  // namespace MapButtonMenus

}  // namespace screens
