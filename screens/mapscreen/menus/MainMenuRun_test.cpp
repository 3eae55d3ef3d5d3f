// The main menu and the Route menu run modally on the application's window
// stack in the default skin at 800 x 480: the host's fields hold each menu
// while it runs, "Route" opens the Route menu over the main menu, "Map"
// closes both back to the map, and a main menu made after a language change
// brings the Settings menu over itself at once.  The two menus are saved as
// main_menu.png and route_menu.png in the look folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/mapscreen/menus/RouteMenu.h"
#include "screens/testing/MenuFakes.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/menus/WizardMenuGrid.h"

namespace screens {
namespace {

constexpr std::int32_t kMenuRunWidth = 800;
constexpr std::int32_t kMenuRunHeight = 480;
constexpr graphics::Color kMenuRunBlank = 0xFF00FF00u;

// Messages the test posts to be handled inside the menus' modal runs.
constexpr std::int32_t kPick = 1;  // parameter: the command id
constexpr std::int32_t kDraw = 2;  // parameter: index of the picture's name
constexpr std::int32_t kProbe = 3;

const char* const kPictures[] = {"main_menu", "route_menu"};

class MainMenuRunTest : public skin::testing::DefaultSkinLook {
protected:
    MainMenuRunTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kMenuRunWidth, kMenuRunHeight) {
        app_.host().start();
        app_.onCommand = [this](std::int32_t id, std::intptr_t parameter) { onCommand(id, parameter); };
    }

    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(window_, app_.host().pump(), kMenuRunWidth, kMenuRunHeight);
        fakes_ = std::make_unique<testing::InstalledMenuFakes>(log_);
        // The real menus, over the recording services.
        MapMenus::install(&MapScreenMenus::instance());
        host_ = std::make_unique<testing::RecordingMenuHost>(log_);
    }
    void TearDown() override {
        host_.reset();
        fakes_.reset();
        app::testing::freshSettings();
        DefaultSkinLook::TearDown();
    }

    void post(std::int32_t id, std::intptr_t parameter = 0) { app_.postMessage(id, parameter); }

    // The menu on top, and which of the host's menus it is.
    std::string topMenu() {
        const app::Window* top = app_.topWindow();
        if (top == nullptr) return "none";
        if (top == host_->mainMenu) return "main";
        if (top == host_->findMenu) return "find";
        if (top == host_->settingsMenu) return "settings";
        if (top == host_->routeMenu) return "route";
        return "other";
    }

    void onCommand(std::int32_t id, std::intptr_t parameter) {
        auto* menu = dynamic_cast<ui::MenuDlg*>(app_.topWindow());
        if (id == kProbe) {
            probes.push_back(topMenu());
            return;
        }
        ASSERT_NE(menu, nullptr) << "a menu is on top while it runs";
        if (id == kPick) {
            menu->dispatchCommand(static_cast<std::uint16_t>(parameter));
        } else if (id == kDraw) {
            auto painter =
                std::make_unique<graphics::Painter>(graphics::Argb32, kMenuRunWidth, kMenuRunHeight);
            painter->fillRect(graphics::Rect(0, 0, kMenuRunWidth, kMenuRunHeight), kMenuRunBlank);
            menu->paint(*painter);
            graphics::testing::saveForLooking(*painter, kPictures[parameter]);
            auto* grid = static_cast<ui::MenuGrid*>(menu->menu());
            std::vector<bool> greyed;
            for (std::uint32_t i = 0; i < grid->pageButtons().count(); ++i)
                greyed.push_back(grid->pageButtons()[i]->isDisabled());
            greyedButtons.push_back(greyed);
            drawn.push_back(std::move(painter));
        }
    }

    app::testing::FakeNativeWindow window_{kMenuRunWidth, kMenuRunHeight};
    app::testing::FakeDisplay display_{window_,
                                       {kMenuRunWidth, kMenuRunHeight, 160},
                                       app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;
    testing::MenuLog log_;
    std::unique_ptr<testing::InstalledMenuFakes> fakes_;
    std::unique_ptr<testing::RecordingMenuHost> host_;

    std::vector<std::string> probes;
    std::vector<std::vector<bool>> greyedButtons;
    std::vector<std::unique_ptr<graphics::Painter>> drawn;
};

TEST_F(MainMenuRunTest, RouteOpensOverTheMainMenuAndMapClosesBothBackToTheMap) {
    post(kProbe);
    post(kDraw, 0);
    post(kPick, MainMenu::kRoute);
    post(kProbe);
    post(kDraw, 1);
    post(kPick, MainMenu::kToMap);
    MainMenu::openMainMenu(*host_);

    // The way back to the map closes every menu above it.
    EXPECT_EQ(probes, (std::vector<std::string>{"main", "route"}));
    EXPECT_EQ(host_->mainMenu, nullptr);
    EXPECT_EQ(host_->routeMenu, nullptr);
    EXPECT_TRUE(app_.windowStack().isEmpty());
    EXPECT_EQ(log_.take(), "cmd:4140,cmd:4145,top");

    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(greyedButtons[0], std::vector<bool>(4, false)) << "the main menu greys nothing";
    // Without a route: "My trips" and "Import" only; no "Avoid" for the
    // default vehicle unless it can avoid.
    ASSERT_FALSE(greyedButtons[1].empty());
    EXPECT_FALSE(greyedButtons[1].front()) << "My trips";
    EXPECT_TRUE(greyedButtons[1][1]) << "Edit route";
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(kPictures[i]);
        const graphics::Rect all(0, 0, kMenuRunWidth, kMenuRunHeight);
        EXPECT_GT(pixelsOtherThan(*drawn[i], all, kMenuRunBlank), kMenuRunWidth * kMenuRunHeight * 9 / 10)
            << "a full-screen menu covers the screen";
    }
}

TEST_F(MainMenuRunTest, AMainMenuMadeAfterALanguageChangeBringsTheSettingsMenuOverItself) {
    host_->rebuild = 1;
    post(kProbe);
    post(kPick, MainMenu::kBack);
    post(kProbe);
    post(kPick, MainMenu::kBack);
    MainMenu::openMainMenu(*host_);
    EXPECT_EQ(probes, (std::vector<std::string>{"settings", "main"}));
    EXPECT_EQ(host_->rebuild, 0);

    // The flag is spent: the next main menu comes alone.
    probes.clear();
    post(kProbe);
    post(kPick, MainMenu::kBack);
    MainMenu::openMainMenu(*host_);
    EXPECT_EQ(probes, std::vector<std::string>{"main"});
    EXPECT_TRUE(app_.windowStack().isEmpty());
}

}  // namespace
}  // namespace screens
