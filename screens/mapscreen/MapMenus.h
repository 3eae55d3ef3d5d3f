// The map screen's big menus (main, find, settings and route, and the route
// popup) and the screens of a map point (the cursor screen, an object's
// details), which the map's buttons, keys, cursor commands and the menus'
// own commands open.  The main menu's module installs the menus; until one is
// installed opening them does nothing.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "screens/mapscreen/MapOverlays.h"

namespace screens {

class CursorCard;
class MapScreenPage;
class MapWindow;

class MapMenus {
public:
    // The route menu's filter that shows every item.
    static constexpr std::uint32_t kAllRouteItems = 0xFFFF;
    // The route popup's gauge command that offers no "Select gauge".
    static constexpr std::int32_t kNoGaugeCommand = 0xFFFF;

    virtual ~MapMenus() = default;
    virtual void showMainMenu(MapScreenPage&) {}
    virtual void showFindMenu(MapScreenPage&) {}
    virtual void showSettingsMenu(MapScreenPage&) {}
    virtual void showRouteMenu(MapScreenPage&, std::uint32_t /*filter*/) {}
    // The main menu built anew after a language or a profile change
    // (application message 60).
    virtual void reopenMainMenu(MapScreenPage&) {}
    // The route popup, whose "Select gauge" item sends the command (the
    // route gauge that was tapped asks which gauge it shall show);
    // kNoGaugeCommand for none.
    virtual void openRoutePopup(MapScreenPage&, std::int32_t /*command*/) {}
    // The screen of a map point at the view's scale: a friend's message card
    // or a vehicle's screen while their popup is open, else the point's own
    // with the object of an open object popup.
    virtual void showCursorScreen(MapWindow&, const os::Point& /*point*/, MapOverlays::PickKind /*openPopup*/,
                                  float /*scale*/) {}
    // The details of what the card describes (its list is built for them).
    virtual void showObjectDetails(MapWindow&, CursorCard&) {}

    // The installed menus, else ones that open nothing (never null).
    static MapMenus& current();
    // The installed menus; null while the ones that open nothing serve.
    static MapMenus* installed();
    // Not owned; null takes it out again.
    static void install(MapMenus* menus);
};

}  // namespace screens
