// The route gauge panels of the map window's own controls layer over the
// demo town in the default skin, at 800 x 480 and 480 x 800, outside route
// mode, in route mode and on a free map: each variant keeps every control it
// shows on the screen, gives the status bar, the route background, the menu
// button, the right column and the scale the cells its layout names, settles
// (a second update changes nothing), and is
// saved in look/ as town_panel<variant>_<width>x<height>[_card].png.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/testing/FreshSettings.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietRouteManager.h"
#include "base/system/Clock.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "render/testing/DemoTownFrame.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/MapControlsLayer.h"
#include "screens/mapscreen/MapServices.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/controls/OnMapControlFactory.h"
#include "screens/mapscreen/controls/RouteGaugePanels.h"
#include "screens/mapscreen/controls/StatusButtons.h"
#include "screens/mapscreen/controls/TextGauges.h"
#include "screens/testing/TownMapWindow.h"
#include "settings/Settings.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

using render::testing::DemoTownFrame;
using K = MapControlKind;

class TownPanelRoutes final : public app::testing::QuietRouteManager {
public:
    bool hasRoute() override { return route; }
    bool route = false;
};

class TownPanelApplication final : public app::testing::QuietApplication {
public:
    TownPanelApplication() {
        auto made = std::make_unique<TownPanelRoutes>();
        routes = made.get();
        routeManager_ = std::move(made);
    }
    void onExit() override {}
    TownPanelRoutes* routes = nullptr;
};

class TownPanelServices final : public MapServices {
public:
    bool hasTrafficModule() const override { return true; }
    std::int32_t batteryLevel() const override { return 70; }
    // The landscape route panel's right column ends with the events button.
    bool hasRoadEventsService() const override { return true; }
};

os::DateTime townPanelClockTime() { return os::DateTime::fromFields(2026, 6, 1, 9, 30, 0, 0, false); }

class RouteGaugePanelsOnTown : public testing::TownMapWindowTest {
protected:
    void install() override {
        MapServices::install(&services_);
        ClockButton::setTimeSource(&townPanelClockTime);
        MapControlFactory::install(&OnMapControlFactory::instance());
    }
    void uninstall() override {
        MapControlFactory::install(nullptr);
        ClockButton::setTimeSource(nullptr);
        MapServices::install(nullptr);
    }

    TownPanelApplication app_;
    TownPanelServices services_;
};

// Every shown control with an area that the panel holds, and that lies
// off the screen; empty when all lie on it.
std::string townPanelControlsOffScreen(const MapControlsLayer& layer, const RoutePanel& panel,
                                       os::Point screen) {
    std::string off;
    for (const MapControlSlot& slot : mapControlTable()) {
        const ui::Widget* w = layer.control(slot.kind);
        if (w == nullptr || !w->isDescendantOf(&panel) || w->width() <= 0 || w->height() <= 0) continue;
        bool shown = true;
        for (const ui::Widget* p = w; p != nullptr && shown; p = p->parent()) shown = !p->isHidden();
        if (!shown) continue;
        const ui::Rect r = w->bounds();
        if (r.x0 < 0 || r.y0 < 0 || r.x1 > screen.x || r.y1 > screen.y)
            off += std::to_string(static_cast<int>(slot.kind)) + "@" + std::to_string(r.x0) + "," +
                   std::to_string(r.y0) + "," + std::to_string(r.x1) + "," + std::to_string(r.y1) + " ";
    }
    return off;
}

std::string townRect(const ui::Rect& r) {
    return std::to_string(r.x0) + "," + std::to_string(r.y0) + "," + std::to_string(r.x1) + "," +
           std::to_string(r.y1);
}

// The rectangles of the controls that give each variant its shape: the
// status bar across the top, the route background under it up to the right
// edge, the menu button in the bottom left corner, the right column at the
// right edge, and the scale centred under the map's anchor.
std::string townPanelEdges(const MapControlsLayer& layer, const RouteGaugePanel& panel,
                           std::int32_t variant) {
    std::string out = "bar " + townRect(panel.statusBar()->bounds());
    if (variant == 2 || variant >= 4)
        out += " background " + townRect(layer.control(K::kRouteBackground)->bounds());
    out += " menu " + townRect(layer.control(K::kMenuButton)->bounds());
    const ui::Rect scale = layer.control(K::kScaleGauge)->bounds();
    out += " scale centre " + std::to_string((scale.x0 + scale.x1) / 2);
    const ui::Widget* right = layer.control(variant == 4 ? K::kEvents : K::kZoomIn);
    out += " right edge " + std::to_string(right->bounds().x1);
    return out;
}

std::string townPanelEdgesWanted(const MapControlsLayer& layer, const RouteGaugePanel& panel,
                                 std::int32_t variant, std::int32_t width, std::int32_t height) {
    const std::int32_t barHeight = std::max(layer.control(K::kCompass)->height(), 1);
    const ui::Widget* menu = layer.control(K::kMenuButton);
    std::string out = "bar " + townRect({0, 0, width, barHeight});
    if (variant == 2 || variant >= 4) {
        // In the portrait panel the background spans the width; in the
        // landscape ones it starts right of the maneuver gauge's column.
        const std::int32_t left = variant == 2 ? 0 : layer.control(K::kManeuverGauge)->width();
        out += " background " +
               townRect({left, barHeight, width, barHeight + layer.control(K::kRouteBackground)->height()});
    }
    out += " menu " + townRect({0, height - menu->height(), menu->width(), height});
    // The middle of the map between the left and the right column.
    const std::int32_t rightColumn =
        variant <= 2 ? panel.routeGaugeColumnWidth() : layer.control(K::kFirstWarning)->width();
    const std::int32_t anchor =
        variant == 3 ? width / 2 : menu->width() + (width - menu->width() - rightColumn) / 2;
    out += " scale centre " + std::to_string(anchor);
    out += " right edge " + std::to_string(width);
    return out;
}

TEST_F(RouteGaugePanelsOnTown, EachVariantKeepsItsControlsOnTheScreenAndSettles) {
    struct Case {
        std::int32_t width;
        std::int32_t height;
        bool route;
        bool card;
        std::int32_t variant;
    };
    const Case cases[] = {
        {800, 480, false, false, 3}, {800, 480, false, true, 3},  {800, 480, true, false, 4},
        {800, 480, true, true, 5},   {480, 800, false, false, 1}, {480, 800, false, true, 1},
        {480, 800, true, false, 2},  {480, 800, true, true, 2},
    };
    std::int32_t firstShown = -1;
    for (const Case& c : cases) {
        const std::string name = "town_panel" + std::to_string(c.variant) + "_" + std::to_string(c.width) +
                                 "x" + std::to_string(c.height) + (c.card ? "_card" : "");
        SCOPED_TRACE(name);
        app_.routes->route = c.route;
        CursorCard& card = window_->cursorCard();
        if (c.card) {
            card.set(window_->view().center, window_->view(), nullptr);
            card.setHidden(false);
        } else {
            card.setHidden(true);
        }
        window_->setScreenSize(c.width, c.height);
        MapControlsLayer* layer = window_->controls();
        ASSERT_NE(layer, nullptr);
        layer->setSize(ui::Size{c.width, c.height});
        window_->refreshControls();
        ASSERT_EQ(layer->panelVariant(), c.variant);
        auto* panel = dynamic_cast<RouteGaugePanel*>(layer->routePanel());
        ASSERT_NE(panel, nullptr);
        for (int i = 0; i < 5 && panel->update(); ++i) layer->layout();
        EXPECT_FALSE(panel->update()) << "an unchanged state changes nothing";

        // The skin's 3D button gives the right column its width.
        EXPECT_GT(panel->routeGaugeColumnWidth(), 0);
        EXPECT_EQ(townPanelControlsOffScreen(*layer, *panel, os::Point{c.width, c.height}), "");
        EXPECT_FALSE(layer->control(K::kMenuButton)->isHidden());
        // Whatever an earlier panel's status bar left out is back: every
        // panel at these sizes shows as many buttons as the first one did.
        std::int32_t statusShown = 0;
        for (K kind : {K::kCompass, K::kSound, K::kChat, K::kFriends, K::kSatellites, K::kCloud, K::kJams,
                       K::kBattery, K::kUpdate, K::kNews, K::kWeather, K::kFirstSpare, K::kClock})
            if (!layer->control(kind)->isHidden()) ++statusShown;
        if (firstShown < 0) firstShown = statusShown;
        EXPECT_EQ(statusShown, firstShown);
        if (c.variant != 4) {
            EXPECT_NE(layer->control(K::kCursorButton)->isHidden(), c.card);
        }

        EXPECT_EQ(townPanelEdges(*layer, *panel, c.variant),
                  townPanelEdgesWanted(*layer, *panel, c.variant, c.width, c.height));
        graphics::Painter page(graphics::Argb32, c.width, c.height);
        // The first frame after a change of size is the map's own again.
        window_->paint(page);
        window_->paint(page);
        graphics::PainterCanvas canvas(&page);
        layer->render(canvas);
        graphics::testing::saveForLooking(page, name);
    }
}

}  // namespace
}  // namespace screens
