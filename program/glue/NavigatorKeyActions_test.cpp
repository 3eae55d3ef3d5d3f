// The map pages' "Route properties" key opens the Route page the way the
// main menu opens it: through the program's page registry.
#include "program/glue/NavigatorKeyActions.h"

#include <gtest/gtest.h>

#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/settings/SettingsPageRegistry.h"

namespace program {
namespace {

TEST(NavigatorKeyActions, TheRoutePropertiesKeyOpensTheMenusRoutePage) {
    screens::SettingsPageRegistry& pages = screens::SettingsPageRegistry::instance();
    int opened = 0;
    pages.add(screens::MainMenu::kRoutePlan, [&opened] {
        ++opened;
        return true;
    });
    NavigatorKeyActions::instance().openRoutePlanning();
    EXPECT_EQ(opened, 1);
    pages.add(screens::MainMenu::kRoutePlan, {});
    NavigatorKeyActions::instance().openRoutePlanning();
    EXPECT_EQ(opened, 1) << "without the page nothing opens";
}

}  // namespace
}  // namespace program
