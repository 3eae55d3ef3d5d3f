/*
 * Restores the chain of menus over the map and brings the map back above other windows. Each
 * created menu reports here, and the host's flags decide whether another opens on top of it.
 */
#include "screens/mapscreen/MapScreenPage.h"

#include "app/base/ApplicationBase.h"
#include "app/window/Window.h"
#include "screens/mapscreen/MapMenus.h"
#include "screens/settings/SettingsPageRegistry.h"

namespace screens {

namespace {

// What a window above the map ends with when the map comes back on top.
constexpr std::int32_t kClosedForMap = -2;
// The Settings menu, opened again over the profiles page.
constexpr std::uint16_t kProfilesCommand = 4142;

}  // namespace

MapScreenPage::MapScreenPage(std::int32_t pageNumber, const os::TrText& caption, std::uint8_t flags)
    : PageDlg(pageNumber, caption, flags) {}

MapScreenPage::~MapScreenPage() = default;

void MapScreenPage::onMenuCreated(ui::MenuDlg* page) {
    onPageMenuCreated();
    if (page != nullptr && page == mainMenu && (rebuild != 0 || profileChanged != 0)) {
        // With profileChanged set, a Settings menu created inside this call reports back here and
        // goes on to the profiles page.
        MapMenus::current().showSettingsMenu(*this);
    } else if (page != nullptr && page == routeMenu && routeEdit != 0) {
        MapMenus::current().showFindMenu(*this);
    } else if (page != nullptr && page == settingsMenu && profileChanged != 0) {
        bool close = true;
        onMenuCommand(kProfilesCommand, close);
    }
    // Cleared after the branches, because that inner report must still find profileChanged set.
    // Any other menu's report clears both flags too; routeEdit stays as it is.
    rebuild = 0;
    profileChanged = 0;
}

bool MapScreenPage::showOnTop(std::uint8_t* closedOther) {
    SettingsPageRegistry::instance().refreshAll();
    if (closedOther != nullptr) *closedOther = 0;
    app::ApplicationBase* application = app::ApplicationBase::instance();
    app::Window* top = application != nullptr ? application->topWindow() : nullptr;
    // When the map is already on top nothing is closed and closedOther stays 0, but activateMap
    // still runs.
    if (top != nullptr && top != this) {
        top->closed = true;
        top->result = kClosedForMap;
        if (closedOther != nullptr) *closedOther = 1;
    }
    activateMap();
    return true;
}

void MapScreenPage::pickPointOnMap() { showOnTop(nullptr); }

}  // namespace screens
