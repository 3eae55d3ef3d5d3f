// The Route page without a route, its status panel in the first row, drawn
// with the default skin at 800 x 480, by day and by night, and saved as
// PNGs to be looked at (route_page.png and route_page_night.png in the look
// folder).  The test checks what was drawn where, not the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/testing/QuietRouteManager.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "render/draw/SkinHolder.h"
#include "screens/mapscreen/route/RoutePointList.h"
#include "screens/mapscreen/route/RouteStatusPanel.h"
#include "screens/settings/RoutePage.h"
#include "screens/testing/RouteLineFakes.h"
#include "screens/testing/SettingsSkinLook.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

class RoutePageLook : public testing::SettingsSkinLook {
protected:
    static constexpr std::int32_t kLookWidth = 800;
    static constexpr std::int32_t kLookHeight = 480;
    static constexpr graphics::Color kLookBlank = 0xFF00FF00u;

    RoutePageLook() : SettingsSkinLook(kLookWidth, kLookHeight) {}

    // By night the holder shows the skin's night variant.
    void chooseVariant(bool night) {
        ASSERT_TRUE(skin_.has_value());
        if (night) {
            ASSERT_NE(skin_->holder().showVariant(false), ui::SkinVariants::kFailed);
        }
        ASSERT_EQ(skin_->holder().isNight(), night);
    }
    static graphics::Painter drawn(ui::BaseDlg& dialog, const std::string& name, bool night) {
        dialog.setScreenSize(kLookWidth, kLookHeight);
        dialog.show();
        graphics::Painter picture(graphics::Argb32, kLookWidth, kLookHeight);
        picture.fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), kLookBlank);
        dialog.paint(picture);
        graphics::testing::saveForLooking(picture, night ? name + "_night" : name);
        return picture;
    }
    static std::int32_t drawnIn(const graphics::Painter& picture, const ui::Widget* widget) {
        const graphics::Rect b = widget->bounds();
        const graphics::Rect r(std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, kLookWidth),
                               std::min(b.y1, kLookHeight));
        return r.x0 < r.x1 && r.y0 < r.y1 ? pixelsOtherThan(picture, r, kLookBlank) : 0;
    }
};

TEST_F(RoutePageLook, TheRoutePageShowsItsTitleAndTheStatusPanel) {
    testing::FakeActiveRoute activeRoute;
    RoutePointList::setStatusPanelFactory(
        [&activeRoute] { return new RouteStatusPanel(nullptr, activeRoute); });
    app::testing::QuietRouteManager routes;
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        chooseVariant(night);
        RoutePageDlg page(routes, nullptr);
        const graphics::Painter picture = drawn(page, "route_page", night);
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
        drawn(page, "route_page_with_route", false);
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
