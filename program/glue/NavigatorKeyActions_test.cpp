// The map pages' "Route properties" and "Information on buttons" keys open
// the Route page and the Buttons page the way the main menu opens them:
// through the program's page registry.
#include "program/glue/NavigatorKeyActions.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/settings/SettingsPageRegistry.h"

namespace program {
namespace {

TEST(NavigatorKeyActions, ThePageKeysOpenTheMenusPages) {
    const struct Case {
        const char* key;
        std::uint16_t command;
        void (NavigatorKeyActions::*open)();
    } cases[] = {
        {"Route properties", screens::MainMenu::kRoutePlan, &NavigatorKeyActions::openRoutePlanning},
        {"Information on buttons", screens::MainMenu::kButtonsSettings,
         &NavigatorKeyActions::openButtonsSettings},
    };
    screens::SettingsPageRegistry& pages = screens::SettingsPageRegistry::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        int opened = 0;
        pages.add(c.command, [&opened] {
            ++opened;
            return true;
        });
        (NavigatorKeyActions::instance().*c.open)();
        EXPECT_EQ(opened, 1);
        pages.add(c.command, {});
        (NavigatorKeyActions::instance().*c.open)();
        EXPECT_EQ(opened, 1) << "without the page nothing opens";
    }
}

}  // namespace
}  // namespace program
