/*
 * Ties menu commands to the functions that open their pages. Every opener is a lambda without
 * captures that returns a bool, so the registry can run it long after addProgramPages() has
 * returned. Most openers return a fixed false once their page call comes back; the Buttons and
 * Route openers pass on the result of the page.
 */
#include "screens/settings/ProgramPages.h"

#include "screens/agreement/AgreementScreen.h"
#include "screens/dialogs/about/AboutDlg.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/settings/InterfacePage.h"
#include "screens/settings/KeyBindingsPage.h"
#include "screens/settings/MapPage.h"
#include "screens/settings/NavigationPage.h"
#include "screens/settings/OnlineServicesPage.h"
#include "screens/settings/RoutePage.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/settings/SystemPage.h"
#include "screens/traffic/TrafficSettingsDlg.h"

namespace screens {

// A new page needs its command id and an opener here; pages whose own function returns nothing the
// menu needs wrap the call and return false.
void addProgramPages(SettingsPageRegistry& pages) {
    pages.add(MainMenu::kInterfaceSettings, [] {
        showInterfacePage();
        return false;
    });
    pages.add(MainMenu::kMapSettings, [] {
        showMapPage();
        return false;
    });
    pages.add(MainMenu::kNavigationSettings, [] {
        runNavigationPage();
        return false;
    });
    pages.add(MainMenu::kButtonsSettings, [] {
        // Starts as false, so the opener reports false unless run() writes to it through the
        // pointer.
        bool leftToMap = false;
        KeyBindingsPage::run(&leftToMap);
        return leftToMap;
    });
    pages.add(MainMenu::kRoutePlan, [] { return RoutePageDlg::run(); });
    pages.add(MainMenu::kSystemSettings, [] {
        showSystemPage();
        return false;
    });
    pages.add(MainMenu::kOnlineServices, [] {
        runOnlineServicesDlg();
        return false;
    });
    pages.add(MenuCommand::kTrafficSettings, [] {
        TrafficSettingsDlg::showPage();
        return false;
    });
    pages.add(MainMenu::kCopyrights, [] {
        showCopyrights();
        return false;
    });
    // No speed-camera database is read yet: the date shows "-".
    pages.add(MainMenu::kAbout, [] {
        AboutDlg::show(std::nullopt);
        return false;
    });
}

}  // namespace screens
