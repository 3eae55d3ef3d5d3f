// The Route page without a route, its status panel in the first row, drawn
// with the default skin at 800 x 480, by day and by night, and saved as
// PNGs to be looked at (route_page.png and route_page_night.png in the look
// folder).  The test checks what was drawn where, not the pixels.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/testing/QuietRouteManager.h"
#include "graphics/raster/core/Painter.h"
#include "screens/mapscreen/route/RoutePointList.h"
#include "screens/mapscreen/route/RouteStatusPanel.h"
#include "screens/settings/RoutePage.h"
#include "screens/testing/RouteLineFakes.h"
#include "screens/testing/SettingsPageLook.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

class RoutePageLook : public testing::SettingsPageLook {};

TEST_F(RoutePageLook, TheRoutePageShowsItsTitleAndTheStatusPanel) {
    testing::FakeActiveRoute activeRoute;
    RoutePointList::setStatusPanelFactory(
        [&activeRoute] { return new RouteStatusPanel(nullptr, activeRoute); });
    app::testing::QuietRouteManager routes;
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        showNight(night);
        RoutePageDlg page(routes, nullptr);
        const graphics::Painter picture = draw(page, night ? "route_page_night" : "route_page");
        EXPECT_EQ(page.caption(), os::String(u"Route - 0 m"));
        ui::ListView* list = page.listView();
        ASSERT_GT(list->height(), 0);
        EXPECT_GT(drawnIn(picture, list), 0);
        ASSERT_NE(page.pointList().statusWidget(), nullptr);
        EXPECT_GT(page.pointList().statusWidget()->height(), 0) << "the panel is laid out in the first row";
        EXPECT_GT(drawnIn(picture, page.titleLabel()), 0);
    }
    RoutePointList::setStatusPanelFactory(nullptr);
}

// The stop button lives in the list's first row, outside the dialog's own
// tree: a tap on it still reaches the page, which ends the route and closes.
TEST_F(RoutePageLook, ATapOnThePanelsStopButtonEndsTheRouteAndClosesThePage) {
    class CountingRoutes final : public app::testing::QuietRouteManager {
    public:
        bool hasRoute() override { return true; }
        float getRouteLength() override { return 5000; }
        void clearRoute() override { ++clears; }
        std::int32_t clears = 0;
    } routes;
    testing::FakeActiveRoute activeRoute;
    activeRoute.hasRoute = true;
    activeRoute.length = 5000;
    activeRoute.remaining = 4000;
    RoutePointList::setStatusPanelFactory(
        [&activeRoute] { return new RouteStatusPanel(nullptr, activeRoute); });
    {
        RoutePageDlg page(routes, nullptr);
        draw(page, "route_page_with_route");
        EXPECT_EQ(page.caption(), os::String(u"Route - 5.00 km"));
        auto* panel = dynamic_cast<RouteStatusPanel*>(page.pointList().statusWidget());
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->showsRoute());
        const graphics::Rect stop = panel->stopButton()->bounds();
        ASSERT_LT(stop.x0, stop.x1) << "the stop button is laid out";
        const std::int32_t x = (stop.x0 + stop.x1) / 2, y = (stop.y0 + stop.y1) / 2;
        page.pointerDown(x, y);
        page.pointerUp(x, y);
        EXPECT_EQ(routes.clears, 1);
        EXPECT_TRUE(page.closed);
        EXPECT_EQ(page.answer, ui::StdDlg::kRejected);
        EXPECT_EQ(activeRoute.clears, 0) << "the page ends the route itself, not the panel";
    }
    RoutePointList::setStatusPanelFactory(nullptr);
}

}  // namespace
}  // namespace screens
