// The settings commands of the menus in the running program: each opens its
// page through the page registry as the program's start-up filled it.  The
// script runs each command's opener on the application thread with a probe
// posted beside it, which waits for the page to come on top, notes its
// class and closes it at once; a command whose page is missing, or that
// opens another dialog, is reported by the classes that came on top.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/window/Window.h"
#include "program/root/Navigator.h"
#include "program/testing/DrivenRun.h"
#include "screens/agreement/AgreementScreen.h"
#include "screens/dialogs/about/AboutDlg.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/profiles/ProfilesDlg.h"
#include "screens/search/PoiFilterGroupList.h"
#include "screens/settings/InterfacePage.h"
#include "screens/settings/KeyBindingsPage.h"
#include "screens/settings/MapPage.h"
#include "screens/settings/NavigationPage.h"
#include "screens/settings/OnlineServicesPage.h"
#include "screens/settings/RegionalPage.h"
#include "screens/settings/RoutePage.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/settings/SystemPage.h"
#include "screens/warnings/AlertsPage.h"

namespace program {
namespace {

using testing::Verdict;

struct PageCase {
    std::uint16_t command;
    const char* tile;
    const char* page;
    bool (*isPage)(const app::Window* window);
};

template <class Page>
bool is(const app::Window* window) {
    return dynamic_cast<const Page*>(window) != nullptr;
}

const PageCase kPages[] = {
    {screens::MainMenu::kMapSettings, "Map", "MapPageDlg", &is<screens::MapPageDlg>},
    {screens::MainMenu::kInterfaceSettings, "Interface", "InterfacePageDlg", &is<screens::InterfacePageDlg>},
    {screens::MainMenu::kNavigationSettings, "Navigation", "NavigationPageDlg",
     &is<screens::NavigationPageDlg>},
    {screens::MainMenu::kRegionalSettings, "Regional settings", "RegionalPageDlg",
     &is<screens::RegionalPageDlg>},
    {screens::MainMenu::kOnlineServices, "Online services", "OnlineServicesDlg",
     &is<screens::OnlineServicesDlg>},
    {screens::MainMenu::kSystemSettings, "System", "SystemPageDlg", &is<screens::SystemPageDlg>},
    {screens::MainMenu::kButtonsSettings, "Buttons", "KeyBindingsPage", &is<screens::KeyBindingsPage>},
    {screens::MainMenu::kRoutePlan, "Route plan", "RoutePageDlg", &is<screens::RoutePageDlg>},
    {screens::MainMenu::kPoiFilter, "POI filter", "PoiFilterGroupList", &is<screens::PoiFilterGroupList>},
    {screens::MainMenu::kAlertsSettings, "Alerts", "AlertsPageDlg", &is<screens::AlertsPageDlg>},
    {screens::MainMenu::kProfiles, "Profiles", "ProfilesDlg", &is<screens::ProfilesDlg>},
    {screens::MainMenu::kAbout, "About", "AboutDlg", &is<screens::AboutDlg>},
    {screens::MainMenu::kCopyrights, "Copyrights", "CopyrightsScreen", &is<screens::CopyrightsScreen>},
};

std::string className(const app::Window& window) {
    const char* mangled = typeid(window).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : mangled;
    std::free(readable);
    return name;
}

// What the probe saw while one command's opener ran: the classes that came
// on top, the page's last.
struct Seen {
    const app::Window* map = nullptr;
    bool opening = true;
    std::vector<std::string> shown;
    bool matched = false;
};

// Posted before the opener runs, it comes round on the application thread
// inside the modal runs the opener starts (posting itself again while the
// map is on top): notes each window on top and closes it, until the page
// itself has come and gone.  A page may ask something first (the System
// page has the GPS receivers searched for while none is known): that
// dialog is closed as a user would cancel it, and the probe waits on.
void probe(const std::shared_ptr<Seen>& seen, const PageCase& page) {
    Navigator::instance()->postToHandler(new testing::Work([seen, &page] {
        if (!seen->opening || seen->matched) return;
        app::Window* top = Navigator::instance()->topWindow();
        if (top != nullptr && top != seen->map && !top->closed) {
            seen->shown.push_back(className(*top));
            seen->matched = page.isPage(top);
            top->closed = true;
        }
        probe(seen, page);
    }));
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

void openEveryPage(Verdict& verdict) {
    for (const PageCase& page : kPages) {
        auto seen = std::make_shared<Seen>();
        bool registered = false;
        testing::onApplication(
            [&] {
                const screens::SettingsPageRegistry& pages = screens::SettingsPageRegistry::instance();
                registered = pages.has(page.command);
                if (!registered) return;
                seen->map = Navigator::instance()->topWindow();
                probe(seen, page);
                pages.open(page.command);
                seen->opening = false;
            },
            page.tile);
        // The probe's last turn, when nothing opened, has run by now.
        testing::onApplication([] {}, "the probe's last turn");
        const std::string what =
            std::string("the ") + page.tile + " command (" + std::to_string(page.command) + ")";
        if (!registered) {
            verdict.check(false, what + " has no page in the program's registry");
            continue;
        }
        verdict.check(!seen->shown.empty(), what + " opened nothing");
        verdict.check(seen->shown.empty() || seen->matched,
                      what + " opened " + joined(seen->shown) + ", not " + page.page);
        testing::onApplication(
            [&] {
                verdict.check(Navigator::instance()->topWindow() == seen->map,
                              what + ": the map is not on top again once the page closed");
            },
            "the map after the page");
    }
}

TEST(SettingsPagesRun, EachSettingsCommandOpensItsPage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(testing::runDriven(ORVALIS_DEFAULT_SKIN, openEveryPage)),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace program
