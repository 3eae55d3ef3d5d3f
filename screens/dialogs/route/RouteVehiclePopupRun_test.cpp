// The vehicle button of "My route" runs the "Vehicle" popup modally on the
// application's window stack in the default skin: its three rows, and a tap
// on "Pedestrian" that reaches the screen while the popup is open but
// changes RoutingVehicle only once the popup has gone.  The open popup is
// saved as route_vehicle_popup.png in the look folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "screens/dialogs/route/RouteAlternativesDlg.h"
#include "screens/testing/ScriptedRoutePlanning.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/layouts/TextLabel.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/PagedMenuGrid.h"

namespace screens {
namespace {

// One size serves the fixture's window, the display, the popup's run, the screen and the saved
// picture, so a widget's centre can be used directly as a tap position.
constexpr std::int32_t kPopupWidth = 800;
constexpr std::int32_t kPopupHeight = 480;
// Posted before the run, handled inside it.
constexpr std::int32_t kTapRow = 1;  // parameter: the row's id

class RouteVehiclePopupRun : public skin::testing::DefaultSkinLook {
protected:
    // The handler is installed before any message is posted. It runs while the popup does, so it
    // is the one place where the open popup can be looked at and tapped.
    RouteVehiclePopupRun() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kPopupWidth, kPopupHeight) {
        app_.host().start();
        app_.onCommand = [this](std::int32_t id, std::intptr_t parameter) { onCommand(id, parameter); };
    }
    // The settings are reset before the window comes up and again in TearDown, so the vehicle
    // chosen here does not leak into another test.
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(window_, app_.host().pump(), kPopupWidth, kPopupHeight);
    }
    void TearDown() override {
        app::testing::freshSettings();
        DefaultSkinLook::TearDown();
    }

    // Runs inside the popup's modal loop and keeps what it sees in title, rows and
    // vehicleWhileOpen, because the popup is gone once the test body goes on. The check for the
    // popup stands before the id filter, so any command that arrives without a popup on top fails
    // as well.
    void onCommand(std::int32_t id, std::intptr_t parameter) {
        auto* popup = dynamic_cast<ui::PopupMenuDlg*>(app_.topWindow());
        ASSERT_NE(popup, nullptr) << "the popup is on top while it runs";
        if (id != kTapRow) return;
        auto* grid = static_cast<ui::PagedMenuGrid*>(popup->menu());
        title = std::u16string(grid->titleLabel()->text().c_str(), grid->titleLabel()->text().length());
        rows = grid->pageButtons().count();
        // The background is filled first, so whatever the popup leaves unpainted shows as one flat
        // colour in the picture.
        graphics::Painter drawn(graphics::Argb32, kPopupWidth, kPopupHeight);
        drawn.fillRect(graphics::Rect(0, 0, kPopupWidth, kPopupHeight), 0xFF405060u);
        popup->paint(drawn);
        graphics::testing::saveForLooking(drawn, "route_vehicle_popup");
        for (std::uint32_t i = 0; i < grid->pageButtons().count(); ++i) {
            ui::Widget* button = grid->pageButtons()[i];
            if (grid->pageButtons()[i]->commandId() != static_cast<std::uint16_t>(parameter)) continue;
            // A press and a release at the row's centre: a row at x 100 and 200 wide is tapped at
            // x 200.
            const std::int32_t x = button->x() + button->width() / 2;
            const std::int32_t y = button->y() + button->height() / 2;
            popup->pointerDown(x, y);
            popup->pointerUp(x, y);
            // Read straight after the tap, still inside the handler, to show that the tap alone
            // has not changed the setting.
            vehicleWhileOpen = settings::Settings::instance().RoutingVehicle.get();
            return;
        }
        ADD_FAILURE() << "no row " << parameter;
        // With no row to tap nothing else would end the modal run, so it is closed here and the
        // test fails instead of hanging.
        popup->close();
    }

    // The order matters: display_ is built on window_ and platform_ on display_.
    app::testing::FakeNativeWindow window_{kPopupWidth, kPopupHeight};
    app::testing::FakeDisplay display_{window_, {kPopupWidth, kPopupHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;
    testing::ScriptedRoutePlanning planning_;

    std::u16string title;
    std::uint32_t rows = 0;
    // 99 is neither the vehicle set before the run nor the one chosen, so a handler that never got
    // to the tap shows up.
    std::uint32_t vehicleWhileOpen = 99;
};

TEST_F(RouteVehiclePopupRun, PedestrianChosenInThePopupBecomesTheVehicleAfterItCloses) {
    // Starts from a vehicle other than the expected 0, so the change can be seen.
    settings::Settings::instance().RoutingVehicle.set(2);
    planning_.state = RoutePlanning::kCalculating;
    RouteAlternativesDlg screen(planning_);
    ASSERT_FALSE(screen.closed);
    screen.setScreenSize(kPopupWidth, kPopupHeight);
    screen.create();
    app_.postMessage(kTapRow, 1);
    ui::Command click(ui::ClickableImage::kClickCommand, screen.vehicleButton());
    // Returns only after the popup has closed; the message posted above is handled during this
    // call.
    screen.onWidgetCommand(screen.vehicleButton(), click);

    EXPECT_EQ(title, u"Vehicle");
    EXPECT_EQ(rows, 3u);
    EXPECT_EQ(vehicleWhileOpen, 2u) << "not while the popup is open";
    EXPECT_TRUE(app_.windowStack().isEmpty()) << "the popup left the window stack";
    // The setting is checked only after the remaining messages have been handled.
    app::testing::pumpAll(app_.host().pump());
    EXPECT_EQ(settings::Settings::instance().RoutingVehicle.get(), 0u);
    // The row index and the stored value differ: "Pedestrian" is index 1 on the screen and 0 in
    // RoutingVehicle.
    EXPECT_EQ(screen.vehicleIndex(), 1);
    EXPECT_TRUE(
        graphics::ImageSpec::equals(screen.vehicleButton()->image(), graphics::img::kRouteTypePedestrain));
}

}  // namespace
}  // namespace screens
