// The online services page drawn with the default skin at 800 x 480, day
// and night, top and bottom (online_services_day.png,
// online_services_day_end.png and the night pair), with the traffic row lent
// as the program lends it and the other services' places empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/settings/InternetPermission.h"
#include "screens/settings/OnlineServicesPage.h"
#include "screens/settings/SettingsRowRegistry.h"
#include "screens/settings/SwitchRows.h"
#include "screens/settings/TrafficOptionsRow.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/lists/ScrollView.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 480;
constexpr graphics::Color kBlank = 0xFF00FF00u;

class OnlineServicesLook : public skin::testing::DefaultSkinLook, public ::testing::WithParamInterface<bool> {
protected:
    OnlineServicesLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kWidth, kHeight) {
        os::Thread::isMainThread();
        night_ = GetParam();
        app_.host().start();
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(nativeWindow_, app_.host().pump(), kWidth, kHeight);
        SettingsRowRegistry::instance().add(SettingsRowPage::kOnlineServices,
                                            OnlineServicesDlg::kTrafficPlace,
                                            [](ui::Widget& column) -> ui::Widget* {
                                                auto* row = new TrafficOptionsRow();
                                                ui::makeSectionFrame(&column, row);
                                                return row;
                                            });
    }
    void TearDown() override {
        SettingsRowRegistry::instance().clear();
        app::testing::dropSettings();
        DefaultSkinLook::TearDown();
    }

    graphics::Painter draw(ui::BaseDlg& dialog, const std::string& name) {
        graphics::Painter picture(graphics::Argb32, kWidth, kHeight);
        picture.fillRect(graphics::Rect(0, 0, kWidth, kHeight), kBlank);
        dialog.paint(picture);
        graphics::testing::saveForLooking(picture, name);
        return picture;
    }
    static std::int32_t drawnIn(const graphics::Painter& picture, const ui::Widget* widget) {
        const graphics::Rect b = widget->bounds();
        const graphics::Rect r(std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, kWidth),
                               std::min(b.y1, kHeight));
        return r.x0 < r.x1 && r.y0 < r.y1 ? pixelsOtherThan(picture, r, kBlank) : 0;
    }

    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kWidth, kHeight};
    app::testing::FakeDisplay display_{nativeWindow_, {kWidth, kHeight, 160}, app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    testing::PageTestApplication app_;
};

TEST_P(OnlineServicesLook, TheRowsGoDownThePageInTheirOrder) {
    const std::string name = GetParam() ? "online_services_night" : "online_services_day";
    settings::Settings& s = settings::Settings::instance();
    s.InetPermission.set(2);
    s.RoutingVehicle.set(2);
    OnlineServicesDlg page;
    page.setScreenSize(kWidth, kHeight);
    const graphics::Painter top = draw(page, name);
    ASSERT_NE(page.trafficRow(), nullptr);
    EXPECT_GT(drawnIn(top, page.internetPermission()), 0);
    EXPECT_GT(drawnIn(top, page.trafficRow()), 0);
    const ui::Widget* rows[] = {page.internetPermission(), page.trafficRow(),      page.newsSwitch(),
                                page.eventsSwitch(),       page.onlinePoiSwitch(), page.updatesSwitch(),
                                page.friendsSwitch(),      page.cloudSwitch(),     page.speedcamsSwitch()};
    for (std::uint32_t i = 1; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(rows[i - 1]->bounds().y1, rows[i]->bounds().y0);
    }

    page.scrollView()->scrollTo(page.scrollView()->contentHeight() - page.scrollView()->viewportHeight());
    const graphics::Painter end = draw(page, name + "_end");
    EXPECT_GT(drawnIn(end, page.speedcamsSwitch()), 0);
    EXPECT_GT(drawnIn(end, page.cloudSwitch()), 0);
}

INSTANTIATE_TEST_SUITE_P(DayAndNight, OnlineServicesLook, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Night" : "Day";
                         });

}  // namespace
}  // namespace screens
