// The map screen's big menus (main, find and route), which the map's
// buttons, keys and cursor commands open.  They come with the map screen's
// menus and cards; until one is installed opening them does nothing.
#pragma once

#include <cstdint>

namespace screens {

class MapWindow;

class MapMenus {
public:
    // The route menu's filter that shows every item.
    static constexpr std::uint32_t kAllRouteItems = 0xFFFF;

    virtual ~MapMenus() = default;
    virtual void showMainMenu(MapWindow&) {}
    virtual void showFindMenu(MapWindow&) {}
    virtual void showRouteMenu(MapWindow&, std::uint32_t /*filter*/) {}

    // The installed menus, else ones that open nothing (never null).
    static MapMenus& current();
    // Not owned; null takes it out again.
    static void install(MapMenus* menus);
};

}  // namespace screens
