// The map window over the demo town with the program's route manager: while
// the window lives the frame's route painters and the route point list's
// status panel are the map screen's, and the route the manager installs is
// drawn in the window's frames in the route's colour; a route being
// calculated anew hides it.  Saved in look/ as map_window_route_line.png.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "app/testing/QuietApplication.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/route/CompositeRoute.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinStores.h"
#include "render/frame/FrameSeams.h"
#include "render/testing/ViewFixtures.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/menus/RouteMenu.h"
#include "screens/mapscreen/route/ActiveRoute.h"
#include "screens/mapscreen/route/MapRoutePainters.h"
#include "screens/mapscreen/route/RouteMarkers.h"
#include "screens/mapscreen/route/RoutePointList.h"
#include "screens/mapscreen/route/RouteStatusPanel.h"
#include "screens/testing/RouteLineFakes.h"
#include "screens/testing/TownMapWindow.h"
#include "settings/Settings.h"
#include "ui/core/UIEvent.h"

namespace screens {
namespace {

using testing::RunLeg;

class RoutedApplication final : public app::testing::QuietApplication {
public:
    void onExit() override {}
    // Made once the settings are open: the manager follows them.
    guidance::RouteManager& makeManager() {
        auto made =
            std::make_unique<guidance::RouteManager>(*this, nullptr, nullptr, os::Path(u"\\DataRoute.bin"));
        manager = made.get();
        routeManager_ = std::move(made);
        return *manager;
    }
    void dropManager() {
        routeManager_.reset();
        manager = nullptr;
    }
    guidance::RouteManager* manager = nullptr;
};

class MapWindowRouteLine : public testing::TownMapWindowTest {
protected:
    void install() override { routes_ = &app_.makeManager(); }
    void uninstall() override {
        routes_ = nullptr;
        app_.dropManager();
    }
    void SetUp() override {
        TownMapWindowTest::SetUp();
        app_.windowStack().push(window_.get());
    }
    void TearDown() override {
        app_.windowStack().clear();
        TownMapWindowTest::TearDown();
    }

    void frame() {
        window_->paint(page_);
        window_->paint(page_);
    }
    // Pixels of the route's own colour in the page.
    std::int32_t routePixels() {
        const render::LineStyleBand* band = skin_->skin()->objectStyle(window_->view(), 273, 0);
        if (band == nullptr) return -1;
        std::int32_t n = 0;
        for (std::int32_t y = 0; y < page_.height(); ++y)
            for (std::int32_t x = 0; x < page_.width(); ++x)
                if ((graphics::testing::nativeAt(page_, x, y) | 0xFF000000u) ==
                    (band->pen1.color | 0xFF000000u))
                    ++n;
        return n;
    }
    // A leg across the middle of the screen, one street's length.
    void installRoute() {
        os::Point a, b;
        window_->view().screenToMap(kWidth / 4, kHeight / 2, a);
        window_->view().screenToMap(3 * kWidth / 4, kHeight / 2 + 40, b);
        guidance::CompositeRoute planned;
        auto leg = std::make_unique<RunLeg>(500);
        leg->ahead({{a.x, a.y, 0}, {b.x, b.y, 0}});
        ASSERT_TRUE(planned.appendLeg(std::move(leg), app::RoutePlanPoint(b)));
        app_.manager->installPlannedRouteFrom(planned, app::RouteOptions(), 0, app::RoutePlanPoint(a));
        ASSERT_TRUE(app_.manager->hasRoute());
    }

    RoutedApplication app_;
    graphics::Painter page_{graphics::Argb32, kWidth, kHeight};
};

TEST_F(MapWindowRouteLine, TheWindowInstallsTheRoutePaintersAndTheStatusPanel) {
    ASSERT_NE(window_->routePainters(), nullptr);
    EXPECT_EQ(render::RoutePainters::installed(), window_->routePainters());
    EXPECT_NE(dynamic_cast<RouteManagerRoute*>(&ActiveRoute::current()), nullptr);
    const render::testing::FixedUnits units;
    // A list made while the window lives may go after it.
    auto kept = std::make_unique<screens::RoutePointList>(*app_.manager, units);
    EXPECT_NE(dynamic_cast<RouteStatusPanel*>(kept->statusWidget()), nullptr);
    // The Route menu's row makes the same panel, and its grid hands the
    // panel's two buttons to it: the create button asks to edit the route,
    // the stop button ends the route's business and the menu.
    const RouteStatusPanelSlot slot = RouteMenuGrid::statusPanelSlot();
    ASSERT_NE(slot.make, nullptr);
    ASSERT_NE(slot.click, nullptr);
    std::unique_ptr<ui::Widget> made(slot.make());
    auto* panel = dynamic_cast<RouteStatusPanel*>(made.get());
    ASSERT_NE(panel, nullptr);
    {
        ui::UIEvent event(ui::UIEvent::kClick);
        EXPECT_EQ(slot.click(*panel, panel->createButton(), event), RouteStatusPanelSlot::kTaken);
        ASSERT_EQ(event.commands.size(), 1u);
        EXPECT_EQ(event.commands[0]->id, RouteStatusPanel::kEditRouteCommand);
    }
    {
        ui::UIEvent event(ui::UIEvent::kClick);
        EXPECT_EQ(slot.click(*panel, panel->stopButton(), event), RouteStatusPanelSlot::kTakenAndClose);
        ui::UIEvent other(ui::UIEvent::kClick);
        EXPECT_EQ(slot.click(*panel, panel, other), RouteStatusPanelSlot::kNotPanels);
    }
    made.reset();
    app_.windowStack().clear();
    window_.reset();
    kept.reset();
    EXPECT_EQ(render::RoutePainters::installed(), nullptr);
    EXPECT_EQ(dynamic_cast<RouteManagerRoute*>(&ActiveRoute::current()), nullptr);
    screens::RoutePointList list(*app_.manager, units);
    EXPECT_EQ(dynamic_cast<RouteStatusPanel*>(list.statusWidget()), nullptr);
    EXPECT_EQ(RouteMenuGrid::statusPanelSlot().make, nullptr);
}

TEST_F(MapWindowRouteLine, TheManagersRouteIsDrawnInTheWindowsFrames) {
    frame();
    const std::int32_t before = routePixels();
    ASSERT_GE(before, 0);
    installRoute();
    EXPECT_TRUE(window_->routePainters()->frameRoutes()[0]->hasDisplayPoints());
    EXPECT_FALSE(window_->routePainters()->linesHidden());
    frame();
    graphics::testing::saveForLooking(page_, "map_window_route_line");
    EXPECT_GT(routePixels(), before + 200);
    // The route drops away with the manager's.
    app_.manager->clearRoute();
    frame();
    EXPECT_EQ(routePixels(), before);
}

TEST_F(MapWindowRouteLine, TheWholeRouteIsShownNorthUpClearOfTheMarkersAndTheVehicleLeftBehind) {
    installRoute();
    os::Point a, b;
    window_->view().screenToMap(kWidth / 4, kHeight / 2, a);
    window_->view().screenToMap(3 * kWidth / 4, kHeight / 2 + 40, b);
    window_->view().setRotation(30);
    settings::Settings::instance().KeepVisible.set(true);
    const std::uint32_t level = window_->view().level;
    showWholeRoute(*window_);
    EXPECT_EQ(window_->view().rotation, 0);
    EXPECT_FALSE(settings::Settings::instance().KeepVisible.get());
    EXPECT_LT(window_->view().level, level);
    const os::Rect free =
        window_->freeMapRect().isEmpty() ? os::Rect(0, 0, kWidth, kHeight) : window_->freeMapRect();
    for (const os::Point& end : {a, b}) {
        os::Point at;
        window_->view().mapToScreenInt(end.x, end.y, at);
        EXPECT_GE(at.x, free.x0);
        EXPECT_LE(at.x, free.x1);
        EXPECT_GE(at.y, free.y0);
        EXPECT_LE(at.y, free.y1);
    }
}

}  // namespace
}  // namespace screens
