// The three route gauges over the map in the default skin, with dashboard
// fields of the test's own: which field each shows by MapGauges, what it
// paints, and that it stays hidden while no fields are installed.  The
// picture goes to look/route_gauges.png.
#include "screens/mapscreen/controls/RouteGauge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/Printers.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/gauges/testing/FixedGauges.h"
#include "screens/mapscreen/route/RouteStatusPanel.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"

namespace screens {
namespace {

using os::testing::toUtf8;

using K = MapControlKind;

constexpr graphics::Color kBlank = 0xFF304050u;

class RouteGaugeTest : public skin::testing::DefaultSkinLook {
protected:
    RouteGaugeTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}
    void SetUp() override {
        app::testing::freshSettings();
        DefaultSkinLook::SetUp();
    }
    void TearDown() override {
        gauges_.reset();
        DefaultSkinLook::TearDown();
        app::testing::dropSettings();
    }
    // The fields show their keys as their captions, with captions set.
    void installGauges(bool captions) {
        const char16_t* none = u"";
        gauges_ = std::make_unique<testing::FixedGauges>(std::vector<testing::FixedGauges::Entry>{
            {u"ete_final", u"1:25", u"", captions ? u"ete_final" : none},
            {u"distance_final", u"12.5", u"km", captions ? u"distance_final" : none},
            {u"eta_final", u"17:40", u"", captions ? u"eta_final" : none},
        });
    }
    std::unique_ptr<testing::FixedGauges> gauges_;
};

TEST_F(RouteGaugeTest, EachGaugeShowsItsItemOfMapGaugesElseItsOwnField) {
    struct Case {
        const char* name;
        const char16_t* items[3];
        const char* keys[3];
    };
    const Case cases[] = {
        {"nothing chosen", {nullptr, nullptr, nullptr}, {"ete_final", "distance_final", "eta_final"}},
        {"all chosen",
         {u"eta_final", u"ete_final", u"distance_final"},
         {"eta_final", "ete_final", "distance_final"}},
        {"the middle one chosen", {nullptr, u"speed", nullptr}, {"ete_final", "speed", "eta_final"}},
        {"an item left empty", {u"", u"", u"speed"}, {"ete_final", "distance_final", "speed"}},
    };
    const K kinds[3] = {K::kTimeToDestination, K::kDistanceToDestination, K::kArrivalTime};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::testing::dropSettings();
        app::testing::freshSettings();
        for (std::uint32_t i = 0; i < 3; ++i)
            if (c.items[i] != nullptr)
                settings::Settings::instance().MapGauges.setAt(i, os::String(c.items[i]));
        for (int i = 0; i < 3; ++i) {
            RouteGauge gauge(nullptr, nullptr, kinds[i]);
            EXPECT_EQ(toUtf8(gauge.key()), c.keys[i]) << "gauge " << i;
        }
    }
}

TEST_F(RouteGaugeTest, WithoutDashboardFieldsTheGaugesStayHidden) {
    RouteGauge gauge(nullptr, nullptr, K::kDistanceToDestination);
    EXPECT_TRUE(gauge.isHidden()) << "an empty frame over the map";
    gauge.setHidden(false);
    EXPECT_TRUE(gauge.isHidden());
    installGauges(true);
    gauge.setHidden(false);
    EXPECT_FALSE(gauge.isHidden()) << "the panel shows it once there is something to show";
    EXPECT_EQ(toUtf8(gauge.titleText()), "distance_final") << "the field's caption";
    EXPECT_TRUE(gauge.droppable()) << "a fitting column may leave it out";
}

TEST_F(RouteGaugeTest, TheGaugesPaintTheirFieldsOnTheirFrame) {
    // The default skin's frame has no title area of its own: a caption
    // would sit on the value, so the look shows the values alone.
    installGauges(false);
    const K kinds[3] = {K::kTimeToDestination, K::kDistanceToDestination, K::kArrivalTime};
    RouteGauge first(nullptr, nullptr, kinds[0]);
    // The column gives the gauges its width; the frame keeps its height.
    first.setSize(ui::Size{120, 1});
    const std::int32_t w = first.width();
    const std::int32_t h = first.height();
    ASSERT_EQ(w, 120);
    ASSERT_GT(h, 1);
    graphics::Painter page(graphics::Argb32, 3 * w + 16, h + 8);
    page.fillRect({0, 0, page.width(), page.height()}, kBlank);
    graphics::PainterCanvas canvas(&page);
    const char* shown[3] = {"1:25", "12.5km", "17:40"};
    for (int i = 0; i < 3; ++i) {
        RouteGauge gauge(nullptr, nullptr, kinds[i]);
        gauge.setPosition(os::Point{4 + i * (w + 4), 4});
        gauge.setSize(ui::Size{w, h});
        gauge.paint(canvas);
        EXPECT_EQ(toUtf8(gauge.drawnValues()) + toUtf8(gauge.drawnUnits()), shown[i]);
        EXPECT_FALSE(gauge.changed()) << "nothing new to paint";
        ASSERT_EQ(gauge.drawnImage().kind, 1);
        EXPECT_EQ(toUtf8(os::String(gauge.drawnImage().named.name)), "route_gauge_bg.png");
        // The frame and the texts, not the bare page.
        const std::int32_t left = 4 + i * (w + 4);
        EXPECT_GT(pixelsOtherThan(page, {left, 4, left + w, 4 + h}, kBlank), w * h / 4);
    }
    graphics::testing::saveForLooking(page, "route_gauges");
    RouteGauge gauge(nullptr, nullptr, kinds[0]);
    gauge.setKey(os::String());
    os::String value;
    os::String unit;
    gauge.valueTexts(value, unit);
    EXPECT_EQ(value.length() + unit.length() + gauge.titleText().length(), 0u)
        << "an empty key shows no field";
}

}  // namespace
}  // namespace screens
