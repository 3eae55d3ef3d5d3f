// The map screen's full-screen menus, main, Find and Settings, and the one
// dispatcher of their commands.  A menu page is built, run modally on the
// window stack and destroyed; the host's field holds it while it runs.  The
// picked item's command goes to the host's command handler, which runs
// MainMenu::runCommand first and then acts on what it leaves.
//
// The items of each menu are built apart from the run, from the state they
// depend on, so that what a menu offers can be looked at without showing it.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/MapMenus.h"
#include "screens/mapscreen/menus/MapButtonMenus.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuGrid.h"

namespace ui {
class WizardMenuGrid;
}

namespace screens {

class MapScreenPage;

// A full-screen icon menu whose commands go to the host.  After a command
// that asks for it every open menu closes.
class MenuListDlg : public ui::MenuDlg {
public:
    // submenu: the skin's column and row counts of the sub-menus rather than
    // the main menu's.  A null store: the grid keeps its own position.
    MenuListDlg(const os::TrText& caption, MapScreenPage& host, bool submenu, ui::MenuPageStore* store);
    // A dialog without a page yet, whose commands go to owner; a menu with
    // a grid of its own gives it with setPage.  autoHide closes the menu
    // after "HideMenuTime" seconds without input; with closeAllOnTimeout
    // that closes every open menu.
    MenuListDlg(ui::MenuOwner* owner, const os::TrText& caption, bool autoHide, bool closeAllOnTimeout);
    // A menu with the sub-menus' grid whose commands go to owner.
    MenuListDlg(const os::TrText& caption, ui::MenuOwner* owner, bool autoClose, bool closeAllOnTimeout,
                ui::MenuPageStore* store);

    // The grid's scroll position comes back when the menu is shown again
    // (after a screen it opened) and is kept when another screen covers it.
    void resume() override;
    void suspend() override;

    bool closesOnCommand() override { return false; }
    // Gives a dialog built without a page its page (once, before it is
    // shown; the dialog takes it), which shows the caption as its title.
    void setPage(ui::WizardMenuGrid* page);
    ui::WizardMenuGrid& grid() const;
    // Adds the items, then the Back button (command 0) and the right button:
    // "Exit" when exit is set, else "Map".
    void addItems(const MapMenuContent& content, std::uint16_t rightCommand, bool exit);
};

namespace MainMenu {

// --- Command ids ----------------------------------------------------------------------------
constexpr std::uint16_t kBack = 0;
constexpr std::uint16_t kDemoRoute = 21;
constexpr std::uint16_t kStopDemo = 22;
constexpr std::uint16_t kNextViaPoint = 24;
constexpr std::uint16_t kAvoid = 25;
constexpr std::uint16_t kMapSettings = 4096;
constexpr std::uint16_t kNavigationSettings = 4097;
constexpr std::uint16_t kPopupSettings = 4098;
constexpr std::uint16_t kRegionalSettings = 4099;
constexpr std::uint16_t kOnlineServices = 4100;
constexpr std::uint16_t kInterfaceSettings = 4101;
constexpr std::uint16_t kSystemSettings = 4103;
constexpr std::uint16_t kApplicationUpdate = 4104;
constexpr std::uint16_t kAlertsSettings = 4105;
constexpr std::uint16_t kNightSkin = MenuCommand::kNightSkin;
constexpr std::uint16_t kDaySkin = MenuCommand::kDaySkin;
constexpr std::uint16_t kAutoSkin = MenuCommand::kAutoSkin;
constexpr std::uint16_t kRoutePlan = 4111;
constexpr std::uint16_t kStopGuidance = 4112;
constexpr std::uint16_t kEditRoute = 4113;
constexpr std::uint16_t kEditRouteMenu = 4114;
constexpr std::uint16_t kShowRoute = 4115;
constexpr std::uint16_t kRecalculate = 4116;
constexpr std::uint16_t kImportRoute = 4117;
constexpr std::uint16_t kExportRoute = 4118;
constexpr std::uint16_t kButtonsSettings = 4119;
constexpr std::uint16_t kButtonsSettings2 = 4120;
constexpr std::uint16_t kPoiFilter = 4121;
constexpr std::uint16_t kUserMaps = 4122;
constexpr std::uint16_t kFindByAddress = 4123;
constexpr std::uint16_t kFindNearest = 4124;
constexpr std::uint16_t kFindByCoordinates = 4125;
constexpr std::uint16_t kFindHistory = 4126;
constexpr std::uint16_t kFindFavourites = 4127;
constexpr std::uint16_t kWaypoints = 4128;
constexpr std::uint16_t kOpenMainMenu = 4130;
constexpr std::uint16_t kFind = 4131;
constexpr std::uint16_t kFind2 = 4132;
constexpr std::uint16_t kMyProducts = 4133;
constexpr std::uint16_t kSettings = MenuCommand::kSettingsMenu;
constexpr std::uint16_t kAbout = 4135;
constexpr std::uint16_t kCopyrights = 4136;
constexpr std::uint16_t kMusicPlayer = 4137;
constexpr std::uint16_t kFmTransmitter = 4138;
constexpr std::uint16_t kBluetooth = 4139;
constexpr std::uint16_t kRoute = 4140;
constexpr std::uint16_t kExit = 4141;
constexpr std::uint16_t kProfiles = 4142;
constexpr std::uint16_t kOnTheMap = 4143;
constexpr std::uint16_t kMainMenuAgain = 4144;
constexpr std::uint16_t kToMap = MenuCommand::kPageBase;
constexpr std::uint16_t kFirstPage = MenuCommand::kFirstPage;
constexpr std::uint16_t kDashboard = MenuCommand::kDashboardPage;
constexpr std::uint16_t kLastPage = MenuCommand::kLastPage;
constexpr std::uint16_t kFriends = 4153;
constexpr std::uint16_t kMyTrips = 4157;

// The look every full-screen menu's grid takes; the grids keep a copy.
inline constexpr std::uint8_t kGridStyle = 255;
inline constexpr std::uint32_t kGridFirstColour = 0xFF292929u;
inline constexpr std::uint32_t kGridSecondColour = 0xFFFFFFFFu;
// The number the full-screen menus pass their grid.
inline constexpr std::int32_t kGridNumber = 4;

// The application message that brings the main menu back rebuilt.
constexpr std::int32_t kReopenMessage = 60;
// AudioOutput values of the FM transmitter and of Bluetooth.
constexpr std::int32_t kAudioFm = 1;
constexpr std::int32_t kAudioBluetooth = 2;
// Key codes the map window hands over on release.
constexpr std::uint8_t kMenuKey = 18;
constexpr std::uint8_t kFindKey = 156;

// --- The menus ------------------------------------------------------------------------------
// An item that, while disabled, carries its disabled image in all three
// places; else its normal image stands for its disabled form.
MapMenuItem greyedItem(const char16_t* text, const graphics::ImageSpec& image,
                       const graphics::ImageSpec& pressed, const graphics::ImageSpec& disabledImage,
                       std::uint16_t command, bool disabled);

// "Main menu": Find, Route, My Orvalis, Settings; the right button "Exit".
MapMenuContent mainMenuItems();
// "Find": the address and nearest searches are greyed while no map is open,
// "Friends" while the friends service is not online.
MapMenuContent findMenuItems(bool mapOpen, std::int32_t friendsState);
// "Settings": "User maps" only while the developer switch is on.
MapMenuContent settingsMenuItems(bool userMaps);

void openMainMenu(MapScreenPage& host);
void openFindMenu(MapScreenPage& host);
// Starts where the Settings menu position says.
void openSettingsMenu(MapScreenPage& host);
// The Settings menu's items added to the grid.
void addSettingsItems(ui::MenuGrid& grid);
// Answers application message 60: the settings pages read their settings
// again, then the main menu opens.
void reopenMainMenu(MapScreenPage& host);

// Where the Settings menu was left, kept for the whole run; "Settings" from
// the main menu starts it over.
ui::MenuPageStore& settingsMenuPosition();

// --- Commands -------------------------------------------------------------------------------
// Runs the command; closeMenu tells the menu whether it closes after it.
// True when the command ended on the map (the result of the way back).
bool runCommand(MapScreenPage& host, std::uint16_t id, bool& closeMenu);

// The map screen's key release, after the window's own step: the menu key
// opens the main menu, the Find key the Find menu (leaving route editing).
// Nothing unless the key is the one last pressed on the page.
bool onKeyUp(MapScreenPage& host, std::uint16_t key);

}  // namespace MainMenu

// The menus the program installs (MapMenus::install): the main, Find,
// Settings and Route menus and the route popup.
class MapScreenMenus : public MapMenus {
public:
    static MapScreenMenus& instance();

    void showMainMenu(MapScreenPage& host) override { MainMenu::openMainMenu(host); }
    void showFindMenu(MapScreenPage& host) override { MainMenu::openFindMenu(host); }
    void showSettingsMenu(MapScreenPage& host) override { MainMenu::openSettingsMenu(host); }
    void showRouteMenu(MapScreenPage& host, std::uint32_t filter) override;
    void reopenMainMenu(MapScreenPage& host) override { MainMenu::reopenMainMenu(host); }
    void openRoutePopup(MapScreenPage& host, std::int32_t command) override;
    // The map point dialogs (MapScreenMenus.cpp).
    void showCursorScreen(MapWindow& window, const os::Point& point, MapOverlays::PickKind openPopup,
                          float scale) override;
    void showObjectDetails(MapWindow& window, CursorCard& card) override;
};

}  // namespace screens
