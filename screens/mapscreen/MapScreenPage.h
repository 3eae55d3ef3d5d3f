// The map window as the host of the big menus: the menus it has open, the
// flags that have a menu opened anew come back the way the user left it, and
// the map window's operations the menu commands reach.  The map window
// derives from it; the menu tests derive a small host of their own.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "screens/mapscreen/pages/PageDlg.h"
#include "ui/menus/MenuDlg.h"

namespace screens {

class MapScreenPage : public PageDlg, public ui::MenuOwner {
public:
    MapScreenPage(std::int32_t pageNumber, const os::TrText& caption, std::uint8_t flags);
    ~MapScreenPage() override;

    // --- The menus open on the host, null while closed -------------------------------
    ui::MenuDlg* mainMenu = nullptr;
    ui::MenuDlg* findMenu = nullptr;
    ui::MenuDlg* settingsMenu = nullptr;
    ui::MenuDlg* routeMenu = nullptr;
    // A language was chosen (or the main menu is opened again from a page):
    // the next main menu comes with the Settings menu on top.
    std::uint8_t rebuild = 0;
    // A profile was loaded or changed: the main menu, the Settings menu and
    // the profiles page come back in turn.
    std::uint8_t profileChanged = 0;
    // "Edit route" went through the Find menu: the Route menu brings it back.
    std::uint8_t routeEdit = 0;

    // Every menu whose owner the host is reports here when it is created:
    // it may open the menu that comes back on top of it at once.
    void onMenuOpened(ui::MenuDlg* page) override { onMenuCreated(page); }
    void onMenuCreated(ui::MenuDlg* page);

    // --- What the menu commands ask of the map window -------------------------------
    // The way back to the map: every settings page reads its settings again,
    // a window above the map closes with result -2 (closedOther is then set
    // to 1, else 0), and the map becomes the active screen.  Returns true.
    bool showOnTop(std::uint8_t* closedOther);
    // Hides the cursor card, refreshes the screen's state and asks for an
    // update.
    virtual void activateMap() {}
    virtual void viewCenter(std::int32_t& x, std::int32_t& y) = 0;
    // Fits the view to the route and its pending point.
    virtual void fitRoute() = 0;
    // Drops the map's drawing caches (names in another language).
    virtual void flushMapView() = 0;
    // Lets the user pick a point on the map: the map comes to the top.
    virtual void pickPointOnMap();
    // Ends the program; the quit question may come first.
    virtual void quitProgram() = 0;
};

}  // namespace screens
