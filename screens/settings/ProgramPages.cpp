#include "screens/settings/ProgramPages.h"

#include "screens/agreement/AgreementScreen.h"
#include "screens/dialogs/InterfacePage.h"
#include "screens/dialogs/about/AboutDlg.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/settings/OnlineServicesPage.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/settings/SystemPage.h"

namespace screens {

void addProgramPages(SettingsPageRegistry& pages) {
    pages.add(MainMenu::kInterfaceSettings, [] {
        showInterfacePage();
        return false;
    });
    pages.add(MainMenu::kSystemSettings, [] {
        showSystemPage();
        return false;
    });
    pages.add(MainMenu::kOnlineServices, [] {
        runOnlineServicesDlg();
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
