// The screens a new user meets, drawn whole from the default skin package at
// 800 x 480 and at 480 x 272: the main menu, the Interface settings page,
// the map window over the demo town with its controls, and the same with
// the card and balloon of a tapped point.  Each is saved full size in the
// look folder as screen_<name>_<width>x<height>.png and compared, box
// filtered, with its golden in testdata/ (UPDATE_GOLDENS=1 rewrites them).
// The main menu's tiles are also checked one by one: each tile's caption is
// drawn, and none of its pixels lies on the tile's icon.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietApplication.h"
#include "base/geometry/MapUnits.h"
#include "base/text/Encoding.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/controls/OnMapControlFactory.h"
#include "screens/mapscreen/controls/StatusButtons.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/settings/ProgramPages.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/testing/MenuFakes.h"
#include "screens/testing/TownMapWindow.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/menus/MenuGrid.h"

namespace screens {
namespace {

struct ScreenSize {
    std::int32_t width;
    std::int32_t height;
};

const ScreenSize kScreenSizes[] = {{800, 480}, {480, 272}};

std::string sizeName(const ScreenSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string screenName(const char* what, const ScreenSize& size) {
    return std::string("screen_") + what + "_" + sizeName(size);
}

// Within a step of the filter's rounding: text drawn a pixel off, an icon
// gone or a caption moved onto an icon changes far more than this.
constexpr std::uint32_t kGoldenTolerance = 6;
constexpr std::uint32_t kGoldenBudget = 0;

constexpr graphics::Color kBlank = 0xFF00FF00u;

// Saves the screen for looking and compares it with its golden.
void expectScreen(const graphics::Painter& page, const char* what, const ScreenSize& size) {
    const std::string name = screenName(what, size);
    graphics::testing::saveForLooking(page, name);
    EXPECT_EQ(graphics::testing::compareScreenWithGolden(page, __FILE__, name, kGoldenTolerance,
                                                         kGoldenBudget),
              "");
}

std::string sizeParameterName(const ::testing::TestParamInfo<ScreenSize>& info) {
    return sizeName(info.param);
}

// --- The menus and the settings page ------------------------------------------------------------

constexpr std::int32_t kDrawMenu = 1;
constexpr std::int32_t kDrawPage = 2;

class ScreenGoldensMenus : public skin::testing::DefaultSkinLook,
                           public ::testing::WithParamInterface<ScreenSize> {
protected:
    ScreenGoldensMenus()
        : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, GetParam().width, GetParam().height),
          size_(GetParam()),
          window_(size_.width, size_.height),
          display_(window_, {size_.width, size_.height, 160}, app::Display::kFormat32),
          platform_(&display_) {
        app_.host().start();
        app_.onCommand = [this](std::int32_t id, std::intptr_t) { onCommand(id); };
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(window_, app_.host().pump(), size_.width, size_.height);
        fakes_ = std::make_unique<testing::InstalledMenuFakes>(log_);
        MapMenus::install(&MapScreenMenus::instance());
        host_ = std::make_unique<testing::RecordingMenuHost>(log_);
        addProgramPages(pages_);
    }
    void TearDown() override {
        host_.reset();
        fakes_.reset();
        app::testing::freshSettings();
        DefaultSkinLook::TearDown();
    }

    std::unique_ptr<graphics::Painter> paintTop() {
        auto page = std::make_unique<graphics::Painter>(graphics::Argb32, size_.width, size_.height);
        page->fillRect(graphics::Rect(0, 0, size_.width, size_.height), kBlank);
        app_.topWindow()->paint(*page);
        return page;
    }

    void onCommand(std::int32_t id) {
        app::Window* top = app_.topWindow();
        ASSERT_NE(top, nullptr) << "a window runs";
        if (id == kDrawMenu) {
            auto* menu = dynamic_cast<ui::MenuDlg*>(top);
            ASSERT_NE(menu, nullptr);
            drawn = paintTop();
            checkTiles(*static_cast<ui::MenuGrid*>(menu->menu()));
            menu->dispatchCommand(MainMenu::kToMap);
        } else if (id == kDrawPage) {
            drawn = paintTop();
            top->closed = true;
        }
    }

    // Each tile alone three times: without its icon, with a blank caption and
    // whole.  The icon's pixels are those the icon changes, the caption's
    // those the caption changes; a caption may not change an icon pixel.
    void checkTiles(ui::MenuGrid& grid) {
        ASSERT_GT(grid.pageButtons().count(), 0u);
        for (std::uint32_t i = 0; i < grid.pageButtons().count(); ++i) {
            auto* tile = dynamic_cast<ui::OverlayButton*>(grid.pageButtons()[i]);
            ASSERT_NE(tile, nullptr) << "tile " << i << " draws its icon on the menu's face";
            const os::String caption = tile->text();
            SCOPED_TRACE(os::toUtf8String(caption));
            const graphics::ImageSpec icon = tile->icon();
            const ui::Rect box = tile->bounds();
            const auto paintTile = [&](const graphics::ImageSpec& shown, const os::String& text) {
                auto target =
                    std::make_unique<graphics::Painter>(graphics::Argb32, size_.width, size_.height);
                target->fillRect(graphics::Rect(0, 0, size_.width, size_.height), kBlank);
                tile->setImage(shown, nullptr);
                tile->setText(text);
                graphics::PainterCanvas canvas(nullptr);
                canvas.attach(target.get());
                tile->paint(canvas);
                canvas.detach();
                return target;
            };
            // A blank caption lays the tile out as the caption does and draws
            // nothing.
            const auto face = paintTile(graphics::ImageSpec(), os::String(u" "));
            const auto bare = paintTile(icon, os::String(u" "));
            const auto whole = paintTile(icon, caption);
            std::int32_t iconPixels = 0, captionPixels = 0, captionOnIcon = 0;
            for (std::int32_t y = box.y0; y < box.y1; ++y)
                for (std::int32_t x = box.x0; x < box.x1; ++x) {
                    const std::uint32_t under = face->target->pixel32(x, y)[0];
                    const std::uint32_t withIcon = bare->target->pixel32(x, y)[0];
                    const bool onIcon = withIcon != under;
                    if (onIcon) ++iconPixels;
                    if (whole->target->pixel32(x, y)[0] == withIcon) continue;
                    ++captionPixels;
                    if (onIcon) ++captionOnIcon;
                }
            EXPECT_GT(iconPixels, 100) << "the icon is drawn";
            EXPECT_GT(captionPixels, 20) << "the caption is drawn";
            EXPECT_EQ(captionOnIcon, 0) << "the caption lies on the icon";
        }
    }

    ScreenSize size_;
    app::testing::FakeNativeWindow window_;
    app::testing::FakeDisplay display_;
    app::testing::FakePlatformWindow platform_;
    app::testing::TestApplication app_;
    testing::MenuLog log_;
    std::unique_ptr<testing::InstalledMenuFakes> fakes_;
    std::unique_ptr<testing::RecordingMenuHost> host_;
    SettingsPageRegistry pages_;
    std::unique_ptr<graphics::Painter> drawn;
};

TEST_P(ScreenGoldensMenus, TheMainMenu) {
    app_.postMessage(kDrawMenu, 0);
    MainMenu::openMainMenu(*host_);
    ASSERT_NE(drawn, nullptr) << "the main menu ran";
    expectScreen(*drawn, "main_menu", size_);
}

TEST_P(ScreenGoldensMenus, TheInterfaceSettingsPage) {
    app_.postMessage(kDrawPage, 0);
    pages_.open(MainMenu::kInterfaceSettings);
    ASSERT_NE(drawn, nullptr) << "the page ran";
    expectScreen(*drawn, "interface_settings", size_);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenGoldensMenus, ::testing::ValuesIn(kScreenSizes), sizeParameterName);

// --- The map window -----------------------------------------------------------------------------

// The clock shows a fixed time, so that the screens do not follow the day.
os::DateTime goldenClockTime() { return os::DateTime::fromFields(2026, 6, 1, 9, 30, 0, 0, false); }

class ScreenGoldensMap : public testing::TownMapWindowTest, public ::testing::WithParamInterface<ScreenSize> {
protected:
    ScreenGoldensMap() : TownMapWindowTest(GetParam().width, GetParam().height) {}

    void install() override {
        ClockButton::setTimeSource(&goldenClockTime);
        MapControlFactory::install(&OnMapControlFactory::instance());
    }
    void uninstall() override {
        MapControlFactory::install(nullptr);
        ClockButton::setTimeSource(nullptr);
    }
    void SetUp() override {
        TownMapWindowTest::SetUp();
        // With an application the map draws only on its window stack.
        app_.windowStack().push(window_.get());
    }
    void TearDown() override {
        app_.windowStack().clear();
        TownMapWindowTest::TearDown();
    }
    void frame() {
        page_.fillRect(graphics::Rect(0, 0, pageWidth_, pageHeight_), kBlank);
        window_->paint(page_);
        window_->paint(page_);
    }

    app::testing::QuietApplication app_;
    graphics::Painter page_{graphics::Argb32, GetParam().width, GetParam().height};
};

TEST_P(ScreenGoldensMap, TheMapWithItsControls) {
    frame();
    ASSERT_GT(window_->framesDrawn(), 0u);
    ASSERT_NE(window_->controls(), nullptr);
    expectScreen(page_, "map", GetParam());
}

TEST_P(ScreenGoldensMap, ACardWithItsBalloon) {
    // A little off the town's middle, where its streets cross.
    os::Point tapped = window_->view().center;
    tapped.x += os::geo::metresToUnits(7.0f);
    tapped.y += os::geo::metresToUnits(6.0f);
    window_->showObjectAt(tapped, 10.0f);
    ASSERT_FALSE(window_->cursorCard().hidden());
    frame();
    expectScreen(page_, "card", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenGoldensMap, ::testing::ValuesIn(kScreenSizes), sizeParameterName);

}  // namespace
}  // namespace screens
