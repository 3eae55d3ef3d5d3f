// The small dashboard of a few fields drawn in the default skin at
// 800 x 480 (the skin's grid of 2 x 3), saved as dashboard.png in the look
// folder: every cell of the grid is drawn, the empty ones too.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/events/WindowEvents.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/gauges/GaugeCell.h"
#include "screens/gauges/testing/FixedGauges.h"
#include "screens/mapscreen/pages/DashboardPage.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/layouts/GridLayout.h"

namespace screens {
namespace {

constexpr std::int32_t kDashWidth = 800;
constexpr std::int32_t kDashHeight = 480;
// Opaque green, painted over the whole canvas first, so that a pixel still holding it at the end
// counts as one the page did not draw.
constexpr graphics::Color kDashBlank = 0xFF00FF00u;

class DashboardLook : public skin::testing::DefaultSkinLook {
protected:
    // The host is started here because SetUp() then brings the window up on its message pump.
    DashboardLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kDashWidth, kDashHeight) { app_.host().start(); }

    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(window_, app_.host().pump(), kDashWidth, kDashHeight);
        // Created after the settings are fresh and destroyed in TearDown() before they are cleared
        // again.
        gauges_ = std::make_unique<testing::FixedGauges>(
            std::vector<testing::FixedGauges::Entry>{{u"maxspeed", u"87", u"km/h", u"Max speed"},
                                                     {u"odometer", u"1204", u"km", u"Odometer"},
                                                     {u"time", u"12:30", u"", u"Time"},
                                                     {u"satellites", u"9", u"", u"Satellites"}});
    }
    void TearDown() override {
        gauges_.reset();
        app::testing::freshSettings();
        DefaultSkinLook::TearDown();
    }

    // The order of these members matters: display_ is built on window_, and platform_ keeps to
    // display_, so each must come after the one it uses.
    app::testing::FakeNativeWindow window_{kDashWidth, kDashHeight};
    app::testing::FakeDisplay display_{window_, {kDashWidth, kDashHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    app::testing::TestApplication app_;
    std::unique_ptr<testing::FixedGauges> gauges_;
};

TEST_F(DashboardLook, TheSmallDashboardFillsItsGrid) {
    // Set before create(), which reads BigGauges; otherwise the page would not come up as the
    // small dashboard.
    settings::Settings::instance().BigGauges.set(false);
    DashboardPage page(0);
    page.setScreenSize(kDashWidth, kDashHeight);
    page.create();
    ASSERT_NE(page.gaugeArea(), nullptr);
    graphics::Painter painter(graphics::Argb32, kDashWidth, kDashHeight);
    painter.fillRect(graphics::Rect(0, 0, kDashWidth, kDashHeight), kDashBlank);
    page.paint(painter);
    graphics::testing::saveForLooking(painter, "dashboard");

    // The cells are numbered row by row, so in a grid of 2 x 3 the last one is field 5. A width
    // and height above zero show that the layout reached the end of the grid.
    const ui::Widget* last = page.fields()[static_cast<std::size_t>(page.columns() * page.rows() - 1)];
    EXPECT_GT(last->width(), 0);
    EXPECT_GT(last->height(), 0);
    const graphics::Rect all(0, 0, kDashWidth, kDashHeight);
    // Of 800 x 480 = 384000 pixels more than 345600 must have lost the green; a single cell of six
    // left blank, about 64000 pixels, would fail this.
    EXPECT_GT(pixelsOtherThan(painter, all, kDashBlank), kDashWidth * kDashHeight * 9 / 10);
    page.killTimers();
}

}  // namespace
}  // namespace screens
