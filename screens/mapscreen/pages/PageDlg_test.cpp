// The page base: page commands, the switching between pages with its
// wrap-around, the way back, the page-selection rule and the close that
// leaves no control pressed.
#include "screens/mapscreen/pages/PageDlg.h"

#include <gtest/gtest.h>

#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/pages/DashboardPage.h"
#include "screens/mapscreen/pages/SatellitesPage.h"
#include "screens/testing/PageFixture.h"
#include "ui/controls/ImageButtons.h"

namespace screens {
namespace {

using Commands = std::vector<std::pair<std::int32_t, std::intptr_t>>;

// The map's two views as the map window would switch them.
class RingViews final : public MapPageViews {
public:
    bool showTopDownView() override {
        const bool changed = tilted;
        tilted = false;
        return changed;
    }
    bool showTiltedView() override {
        if (canTilt) tilted = true;
        return tilted;
    }
    bool isTopDown() override { return !tilted; }

    bool tilted = false;
    bool canTilt = true;
};

class PageRingTest : public testing::PageFixture {
protected:
    PageRingTest() { PageDlg::setMapViews(&views_); }

    RingViews views_;
};

TEST_F(PageRingTest, PageCommandsNameThePagesTheMapWindowOpens) {
    struct Case {
        std::int32_t command;
        std::int32_t page;
    };
    const Case cases[] = {{4145, -1}, {4146, 1}, {4148, 3}, {4149, 4}, {4150, 5}, {4151, -1}, {17, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(PageDlg::pageOfCommand(c.command), c.page);
    }
    EXPECT_EQ(PageDlg::pageOfMessage(UiCommand::kDashboard), 3);
    EXPECT_EQ(PageDlg::pageOfMessage(UiCommand::kSatellites), 4);
    EXPECT_EQ(PageDlg::pageOfMessage(UiCommand::kWeather), 5);
    EXPECT_EQ(PageDlg::pageOfMessage(UiCommand::kRefresh), -1);
}

// 4148 and 4149 bring the map up and have it open the dashboard or the
// satellites page, whose way back leads to the map; the page built for the
// message is the one showing, and pages paint again.
TEST_F(PageRingTest, PageCommandsOpenTheDashboardAndTheSatellitesPage) {
    struct Case {
        std::int32_t command;
        std::int32_t message;
        std::int32_t page;
    };
    for (const Case& c : {Case{MenuCommand::kDashboardPage, UiCommand::kDashboard, 3},
                          Case{MenuCommand::kSatellitesPage, UiCommand::kSatellites, 4}}) {
        SCOPED_TRACE(c.command);
        PageDlg::record() = PageRecord();
        map_.shownOnTop = 0;
        ASSERT_TRUE(PageDlg::runPageCommand(c.command));
        EXPECT_EQ(map_.shownOnTop, 1);
        EXPECT_EQ(PageDlg::record().paintSuppressed, 1);
        const Commands posted = takeCommands();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].first, c.message);
        EXPECT_EQ(posted[0].second, PageDlg::kMapCommand);

        std::unique_ptr<PageDlg> page = PageDlg::makePage(PageDlg::pageOfMessage(posted[0].first),
                                                          static_cast<std::int32_t>(posted[0].second));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->pageNumber(), c.page);
        EXPECT_EQ(PageDlg::record().current, c.page);
        EXPECT_EQ(PageDlg::record().paintSuppressed, 0);
        EXPECT_EQ(page->pageCommand(), PageDlg::kMapCommand);
        EXPECT_EQ(page->caption(), os::String(c.page == 3 ? u"Dashboard" : u"Satellites"));
        page.reset();
        EXPECT_EQ(PageDlg::record().current, 0) << "a page gone puts the map back";
    }
    EXPECT_EQ(PageDlg::makePage(PageDlg::kWeatherPage, 0), nullptr);
    EXPECT_FALSE(PageDlg::runPageCommand(MenuCommand::kPageBase));
}

TEST_F(PageRingTest, PageNumbersWrapAroundTheRing) {
    for (std::int32_t index : {7, -5, 1}) {
        SCOPED_TRACE(index);
        PageDlg::record().current = 0;
        views_.tilted = false;
        map_.shownOnTop = 0;
        ASSERT_TRUE(PageDlg::switchTo(index, 0));
        EXPECT_EQ(PageDlg::record().current, 1);
        EXPECT_TRUE(views_.tilted);
        EXPECT_EQ(map_.shownOnTop, 1);
    }
    // The current page only asks for a redraw.
    map_.shownOnTop = 0;
    EXPECT_TRUE(PageDlg::switchTo(13, 0));
    EXPECT_EQ(map_.shownOnTop, 0);
    EXPECT_TRUE(takeCommands().empty());
}

TEST_F(PageRingTest, MapViewsThatCannotBeHadAndPageTwoFail) {
    // No tilted view to be had from the top-down map.
    views_.canTilt = false;
    PageDlg::record().current = 0;
    EXPECT_FALSE(PageDlg::switchTo(1, 0));
    EXPECT_EQ(PageDlg::record().current, 0);
    // From the tilted map, a top-down view that does not change is no switch.
    views_.tilted = false;
    PageDlg::record().current = 1;
    EXPECT_FALSE(PageDlg::switchTo(0, 0));
    EXPECT_EQ(PageDlg::record().current, 1);
    EXPECT_FALSE(PageDlg::switchTo(2, 0));
    EXPECT_EQ(map_.shownOnTop, 0);
    EXPECT_TRUE(takeCommands().empty());
}

TEST_F(PageRingTest, NextAndPreviousStepOverPageTwo) {
    // From the tilted map the next page is the dashboard, its way back to
    // the tilted map.
    PageDlg::record().current = 1;
    views_.tilted = true;
    ASSERT_TRUE(PageDlg::nextPage());
    EXPECT_EQ(PageDlg::record().stepping, 1);
    EXPECT_EQ(takeCommands(), (Commands{{UiCommand::kDashboard, 4146}}));

    // From the dashboard the previous page is the tilted map.
    {
        DashboardPage dashboard(0);
        ASSERT_TRUE(dashboard.runAction(PageDlg::kActionLeft));
        EXPECT_EQ(PageDlg::record().current, 1);
        EXPECT_TRUE(takeCommands().empty());
    }
    // From the weather page the next one wraps around to the map.
    PageDlg::record().current = 5;
    ASSERT_TRUE(PageDlg::nextPage());
    EXPECT_EQ(PageDlg::record().current, 0);
    EXPECT_FALSE(views_.tilted);
}

// A command of 0 takes the class's last one; a last command that leads to
// the page the record returns to leads to the map instead.  Each page class
// keeps its own.
TEST_F(PageRingTest, ThePageSelectionRuleRemembersEachClassesLastCommand) {
    {
        DashboardPage first(4149);
        EXPECT_EQ(first.pageCommand(), 4149);
    }
    {
        SatellitesPage other(4146);
        EXPECT_EQ(other.pageCommand(), 4146);
    }
    PageDlg::record().returnPage = 1;
    {
        DashboardPage again(0);
        EXPECT_EQ(again.pageCommand(), 4149);
    }
    PageDlg::record().returnPage = 4;
    {
        DashboardPage back(0);
        EXPECT_EQ(back.pageCommand(), PageDlg::kMapCommand);
        SatellitesPage satellites(0);
        EXPECT_EQ(satellites.pageCommand(), 4146);
    }
}

TEST_F(PageRingTest, ClosingBackRecordsTheWayBackAndTheMapsView) {
    struct Case {
        const char* name;
        std::int32_t action;  // -1: closeBack, else a key's code
        bool tilted;
    };
    for (const Case& c :
         {Case{"closeBack", -1, false}, Case{"Back key", 8, true}, Case{"Escape key", 3, false}}) {
        SCOPED_TRACE(c.name);
        views_.tilted = c.tilted;
        PageDlg::record().returnPage = 0;
        SatellitesPage page(0);
        page.create();
        if (c.action < 0) {
            page.closeBack();
        } else {
            const std::uint16_t key = static_cast<std::uint16_t>(c.action << 8);
            page.keyDown(key);
            EXPECT_TRUE(page.keyUp(key));
        }
        EXPECT_TRUE(page.closed);
        EXPECT_EQ(page.result, 1);
        EXPECT_EQ(PageDlg::record().returnPage, 4);
        EXPECT_EQ(PageDlg::record().current, c.tilted ? 1 : 0);
        page.killTimers();
    }
}

TEST_F(PageRingTest, KeyActionsOfThePages) {
    DashboardPage page(0);
    page.create();
    EXPECT_FALSE(page.runAction(7)) << "keypad elements are not the pages'";
    EXPECT_FALSE(page.runAction(28));
    EXPECT_TRUE(page.runAction(PageDlg::kActionToMap));
    EXPECT_EQ(map_.shownOnTop, 1);
    EXPECT_TRUE(page.runAction(PageDlg::kActionSatellites));
    EXPECT_EQ(takeCommands(), (Commands{{UiCommand::kSatellites, 3}}));
    EXPECT_FALSE(page.closed);
    EXPECT_TRUE(page.runAction(PageDlg::kActionClose));
    EXPECT_TRUE(page.closed);
    EXPECT_EQ(page.result, -1);
    page.killTimers();
}

// The release the close sends lifts a button that was held when the page
// went; the page timer stops with it.
TEST_F(PageRingTest, APageClosedWhileAControlIsHeldLeavesItUnpressed) {
    SatellitesPage page(0);
    page.create();
    page.setScreenSize(800, 480);
    ui::ImageButton* held = page.leftButton();
    ASSERT_GT(held->width(), 0);
    page.pointerDown(held->x() + held->width() / 2, held->y() + held->height() / 2);
    ASSERT_TRUE(held->isPressed());
    page.killTimers();
    EXPECT_FALSE(held->isPressed());
    EXPECT_FALSE(page.closed) << "the release is not a click";
}

}  // namespace
}  // namespace screens
