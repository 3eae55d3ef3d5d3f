// The online services page drawn with the default skin at 800 x 480, day
// and night, top and bottom (online_services_day.png,
// online_services_day_end.png and the night pair), with the traffic row lent
// as the program lends it and the other services' places empty.
#include <gtest/gtest.h>

#include <string>

#include "graphics/raster/core/Painter.h"
#include "screens/friends/account/FriendsSwitchRow.h"
#include "screens/settings/InternetPermission.h"
#include "screens/settings/OnlineServicesPage.h"
#include "screens/settings/SettingsRowRegistry.h"
#include "screens/settings/SwitchRows.h"
#include "screens/settings/TrafficOptionsRow.h"
#include "screens/testing/SettingsPageLook.h"
#include "settings/Settings.h"
#include "ui/lists/ScrollView.h"

namespace screens {
namespace {

// The parameter is true for the night look. The row registry is shared by the whole process, so
// the factories added in SetUp() are cleared again in TearDown() and do not reach other tests.
class OnlineServicesLook : public testing::SettingsPageLook, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SettingsPageLook::SetUp();
        showNight(GetParam());
        // The friends switch is lent as well; the row comparison in the test dereferences it, so
        // this place must not be empty. Both factories have to be in the registry before the page
        // is constructed.
        SettingsRowRegistry::instance().add(SettingsRowPage::kOnlineServices,
                                            OnlineServicesDlg::kFriendsSwitchPlace, &makeFriendsSwitchRow);
        SettingsRowRegistry::instance().add(SettingsRowPage::kOnlineServices,
                                            OnlineServicesDlg::kTrafficPlace,
                                            [](ui::Widget& column) -> ui::Widget* {
                                                // The frame goes into the column, but the row inside
                                                // it is returned, because that is what the page
                                                // keeps for trafficRow() and the focus order.
                                                auto* row = new TrafficOptionsRow();
                                                ui::makeSectionFrame(&column, row);
                                                return row;
                                            });
    }
    void TearDown() override {
        SettingsRowRegistry::instance().clear();
        SettingsPageLook::TearDown();
    }
};

TEST_P(OnlineServicesLook, TheRowsGoDownThePageInTheirOrder) {
    const std::string name = GetParam() ? "online_services_night" : "online_services_day";
    settings::Settings& s = settings::Settings::instance();
    s.InetPermission.set(2);
    // Vehicle 2 is one for which the traffic row shows both of its options, so the row is drawn at
    // its full height.
    s.RoutingVehicle.set(2);
    OnlineServicesDlg page;
    const graphics::Painter top = draw(page, name);
    ASSERT_NE(page.trafficRow(), nullptr);
    EXPECT_GT(drawnIn(top, page.internetPermission()), 0);
    EXPECT_GT(drawnIn(top, page.trafficRow()), 0);
    const ui::Widget* rows[] = {page.internetPermission(), page.trafficRow(),      page.newsSwitch(),
                                page.eventsSwitch(),       page.onlinePoiSwitch(), page.updatesSwitch(),
                                page.friendsSwitch(),      page.cloudSwitch(),     page.speedcamsSwitch()};
    // Compares each row with the one above it; touching edges pass. The events and POI rows sit
    // inside the services block, yet are measured directly against rows outside it.
    for (std::uint32_t i = 1; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(rows[i - 1]->bounds().y1, rows[i]->bounds().y0);
    }

    // Content height less viewport height is the furthest scroll offset: content of 900 in a
    // viewport of 400 would scroll to 500, which brings the last rows into view.
    page.scrollView()->scrollTo(page.scrollView()->contentHeight() - page.scrollView()->viewportHeight());
    const graphics::Painter end = drawAsLaidOut(page, name + "_end");
    EXPECT_GT(drawnIn(end, page.speedcamsSwitch()), 0);
    EXPECT_GT(drawnIn(end, page.cloudSwitch()), 0);
}

// Bool() yields false and true, so the test runs twice, and the generator ends the test names in
// Day and Night instead of an index.
INSTANTIATE_TEST_SUITE_P(DayAndNight, OnlineServicesLook, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Night" : "Day";
                         });

}  // namespace
}  // namespace screens
