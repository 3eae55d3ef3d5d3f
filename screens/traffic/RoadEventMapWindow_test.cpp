// The road events in the map window over the demo town, through the access
// the program installs: the frame draws the events while the user wants
// them, a tap on an icon opens the event's balloon whose buttons vote, the
// events button hands the cursor point on, and the traffic menu's
// "Settings" opens the page registered for its command.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/raster/core/Painter.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/mapscreen/MapScreenOverlays.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/balloons/BalloonKinds.h"
#include "screens/mapscreen/controls/FramedButtons.h"
#include "screens/settings/SettingsPageRegistry.h"
#include "screens/testing/FakeRoadEventsService.h"
#include "screens/testing/TownMapWindow.h"
#include "screens/traffic/RoadEventMapAccess.h"
#include "settings/Settings.h"
#include "ui/core/UIEvent.h"

namespace screens {
namespace {

using services::traffic::RoadEventAction;

// Runs the town's map window against a fake service, which records the queries and actions it
// gets, and a real access between the two. The clock is fixed, so nothing here depends on the time
// of the run.
class RoadEventsOnMapWindow : public testing::TownMapWindowTest {
protected:
    void install() override {
        // The view source looks at window_ at each call, so the access may be created before the
        // window exists and simply reports no view until then.
        access_ = std::make_unique<RoadEventMapAccess>(
            events_,
            [this]() -> const render::MapViewport* { return window_ ? &window_->viewport() : nullptr; },
            [] { return std::int64_t{1'800'000'000}; });
        RoadEventAccess::install(access_.get());
        CursorRoadEvents::install(access_.get());
    }
    void uninstall() override {
        // The installed pointers do not own the access, so they are taken back before the fixture
        // destroys it.
        RoadEventAccess::install(nullptr);
        CursorRoadEvents::install(nullptr);
    }

    // The first paint may pass without drawing a map frame, and then a second one is made. Once a
    // frame has been drawn, one paint is enough.
    void frame() {
        window_->paint(page_);
        if (window_->framesDrawn() == 0) window_->paint(page_);
    }
    os::Point middle() const { return os::Point{kWidth / 2, kHeight * 2 / 3}; }
    // Lets a test place an event exactly under a chosen pixel, whatever the window's centre and
    // scale are.
    os::Point mapPointAt(const os::Point& screen) {
        os::Point p;
        window_->view().screenToMap(screen.x, screen.y, p);
        return p;
    }
    // Clicks the middle of the part's bounds, through the window's own dispatch, so the balloon
    // gets the event by the usual route.
    void clickOn(const ui::Widget* part) {
        const os::Rect r = part->bounds();
        ui::UIEvent click(ui::UIEvent::kClick, os::Point{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
        window_->dispatchEvent(click);
    }
    OverlayPanel* balloon() { return window_->balloons().manager().current(); }

    testing::FakeRoadEventsService events_;
    std::unique_ptr<RoadEventMapAccess> access_;
    graphics::Painter page_{graphics::Argb32, kWidth, kHeight};
};

TEST_F(RoadEventsOnMapWindow, TheFrameDrawsTheEventsOnlyWhileTheUserWantsThem) {
    events_.add(mapPointAt(middle()), 3, u"Resurfacing");
    // The unwanted case runs first, so the one position checked after the loop comes from the pass
    // that draws. The map is marked dirty in each pass so that the changed setting leads to a new
    // frame.
    for (const bool wanted : {false, true}) {
        SCOPED_TRACE(wanted);
        settings::Settings::instance().EnableEvents.set(wanted);
        events_.queries.clear();
        window_->markMapDirty();
        frame();
        EXPECT_EQ(events_.queries.size(), wanted ? 1u : 0u);
    }
    EXPECT_EQ(access_->drawnPositions().size(), 1u);
}

TEST_F(RoadEventsOnMapWindow, ATapOnAnIconOpensTheEventsBalloonWhoseButtonVotes) {
    settings::Settings::instance().EnableEvents.set(true);
    const os::Point at = mapPointAt(middle());
    events_.add(at, 3, u"Resurfacing");
    frame();
    ASSERT_EQ(access_->drawnPositions().size(), 1u);

    // The tap is 4 pixels right of and 3 above the icon's middle, to show that the panel carries
    // the event's own position and not the tapped one.
    ASSERT_TRUE(window_->onTap(middle().x + 4, middle().y - 3));
    ASSERT_NE(balloon(), nullptr);
    ASSERT_EQ(balloon()->kind(), OverlayPanel::kRoadEvent);
    auto* panel = dynamic_cast<RoadEventPanel*>(balloon());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->event().position, at);
    EXPECT_EQ(panel->event().type, 3);
    clickOn(balloon()->rightPart());
    ASSERT_EQ(events_.actions.size(), 1u);
    EXPECT_EQ(events_.actions[0].position, at);
    // Either vote passes: the test requires that the right part votes on this event, not which way
    // it votes.
    EXPECT_TRUE(events_.actions[0].action == RoadEventAction::kConfirm ||
                events_.actions[0].action == RoadEventAction::kReject);
    EXPECT_EQ(balloon(), nullptr) << "a vote closes the card";

    // Away from every icon no event is picked.
    events_.actions.clear();
    // A tap on the bare map may open a card of another kind, so only the road event's balloon is
    // ruled out.
    window_->onTap(40, 40);
    EXPECT_TRUE(balloon() == nullptr || balloon()->kind() != OverlayPanel::kRoadEvent);
}

// The installed access, recording the points the events button hands on.
class RecordingAccess final : public RoadEventAccess {
public:
    void openAt(const os::Point& point) override { points.push_back(point); }
    std::vector<os::Point> points;
};

TEST_F(RoadEventsOnMapWindow, TheEventsButtonHandsTheCursorPointOn) {
    RecordingAccess recording;
    RoadEventAccess::install(&recording);
    EventsButton button(nullptr);
    // Tapped twice on purpose: first with no cursor set, then after a tap on the map has put the
    // cursor card at a point.
    button.onTap();
    window_->onTap(middle().x, middle().y);
    const os::Point cursor = window_->cursorCard().point();
    button.onTap();
    // The fixture's access goes back in before recording leaves scope, as the installed pointer
    // would otherwise outlive it.
    RoadEventAccess::install(access_.get());
    ASSERT_EQ(recording.points.size(), 2u);
    EXPECT_EQ(recording.points[0], window_->view().center) << "without a cursor the view's middle";
    EXPECT_EQ(recording.points[1], cursor);
}

TEST_F(RoadEventsOnMapWindow, TheTrafficMenusSettingsOpensItsRegisteredPage) {
    SettingsPageRegistry& pages = SettingsPageRegistry::instance();
    int opened = 0;
    pages.add(MenuCommand::kTrafficSettings, [&opened] {
        ++opened;
        return false;
    });
    bool close = false;
    window_->runCommand(MenuCommand::kTrafficSettings, close);
    // The registry is shared by the whole process and the page's function refers to the local
    // counter, so it is emptied before the test returns.
    pages.clear();
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace screens
