/*
 * Holds one unowned pointer to the installed menus and hands out a shared do-nothing object while
 * it is null.
 */
#include "screens/mapscreen/MapMenus.h"

namespace screens {

namespace {

MapMenus* gInstalled = nullptr;

}  // namespace

MapMenus& MapMenus::current() {
    static MapMenus none;
    return gInstalled ? *gInstalled : none;
}

MapMenus* MapMenus::installed() { return gInstalled; }

void MapMenus::install(MapMenus* menus) { gInstalled = menus; }

}  // namespace screens
