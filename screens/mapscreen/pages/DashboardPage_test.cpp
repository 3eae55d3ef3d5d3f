// The dashboard page's shell: the BigGauges setting it mirrors, the zoom
// keys switching between the big and the small dashboard, and its two
// title buttons.
#include "screens/mapscreen/pages/DashboardPage.h"

#include <gtest/gtest.h>

#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/layouts/GridLayout.h"

namespace screens {
namespace {

class DashboardPageTest : public testing::PageFixture {
protected:
    static os::BoolSetting& bigGaugesSetting() { return settings::Settings::instance().BigGauges; }
};

TEST_F(DashboardPageTest, IsPageThreeWithAnEmptyGaugeAreaAndNoRefreshTimer) {
    DashboardPage page(0);
    EXPECT_EQ(page.pageNumber(), 3);
    EXPECT_TRUE(page.bigGauges()) << "big until the setting is read";
    EXPECT_EQ(page.refreshTimer(), -1);
    page.create();
    ASSERT_NE(page.gaugeArea(), nullptr);
    EXPECT_EQ(page.gauges().count(), 0u);
    EXPECT_EQ(page.selectedGauge(), -1);
    page.killTimers();
}

// Increase (step 0) is the big dashboard, Decrease (step 1) the small one,
// each stored in BigGauges and arranged anew, even when it was so already.
TEST_F(DashboardPageTest, TheZoomKeysSwitchBetweenTheBigAndTheSmallDashboard) {
    bigGaugesSetting().set(false);
    DashboardPage page(0);
    page.create();
    ASSERT_FALSE(page.bigGauges()) << "create reads BigGauges";

    struct Step {
        std::int32_t action;
        bool big;
    };
    const Step steps[] = {{PageDlg::kActionIncrease, true},
                          {PageDlg::kActionIncrease, true},
                          {PageDlg::kActionDecrease, false},
                          {PageDlg::kActionDecrease, false},
                          {PageDlg::kActionIncrease, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        const std::uint32_t before = page.arrangements();
        EXPECT_TRUE(page.runAction(s.action));
        EXPECT_EQ(page.bigGauges(), s.big);
        EXPECT_EQ(bigGaugesSetting().get(), s.big);
        EXPECT_EQ(page.arrangements(), before + 1);
    }
    // Other steps are not the dashboard's.
    const std::uint32_t before = page.arrangements();
    EXPECT_FALSE(page.zoomKey(2));
    EXPECT_FALSE(page.zoomKey(-1));
    EXPECT_EQ(page.arrangements(), before);
    EXPECT_TRUE(page.bigGauges());
    page.killTimers();
}

TEST_F(DashboardPageTest, LeftGoesBackThroughThePageRecordRightLeavesThePage) {
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "left" : "right");
        DashboardPage page(4149);
        page.create();
        clickOn(page, left ? static_cast<ui::Widget*>(page.titleGrid()->widgetAt(0, 0))
                           : static_cast<ui::Widget*>(page.titleGrid()->widgetAt(2, 0)));
        EXPECT_TRUE(page.closed);
        EXPECT_EQ(page.result, left ? 1 : -1);
        EXPECT_EQ(page.pageCommand(), 4149);
        page.killTimers();
    }
}

}  // namespace
}  // namespace screens
