// The alternatives' map over the demo town: a press that stays within four
// skin units is a tap that becomes a map tap for the dialog (never an object
// card), a longer one pans; the zoom buttons step from the rounded level and
// are disabled at the ends of the range; a pinch settles on the whole level
// it was heading for.  The map with three routes and the alternative list
// over it is saved in look/ as route_alternatives_map_town.png (list in a
// column, the middle route selected, the start marked while pending) and
// route_alternative_list_town.png (list in a row under the map).
#include "screens/dialogs/route/RouteAlternativesMapView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "guidance/route/RoutePoint.h"
#include "guidance/testing/CalcFakes.h"
#include "render/testing/DemoTownFrame.h"
#include "render/view/MapViewport.h"
#include "screens/dialogs/route/RouteAlternativeList.h"
#include "screens/testing/ScriptedRoutePlanning.h"
#include "screens/testing/TownMapWindow.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"

namespace screens {
namespace {

using render::testing::DemoTownFrame;

// The motions' timers under the test's hand.
class RouteViewTimers final : public AnimationTimers {
public:
    // The interval is ignored, since time passes only when fire() is called. Ids count up from 1
    // and are not reused, so the id of a killed timer cannot match a later one.
    std::int32_t start(std::uint32_t, os::Functor* target) override {
        running.push_back({next, target});
        return next++;
    }
    // The id is copied before the erase because the argument itself is overwritten afterwards. An
    // id that is not running erases nothing but is still set to -1.
    void kill(std::int32_t& id) override {
        const std::int32_t gone = id;
        std::erase_if(running, [gone](const Running& r) { return r.id == gone; });
        id = -1;
    }
    // Runs one round over a copy, because a target may start or kill timers while it is invoked
    // and so change the list. The search in the live list skips a timer that an earlier target of
    // the same round has killed. A timer started during the round waits for the next call.
    void fire() {
        const std::vector<Running> now = running;
        for (const Running& r : now)
            if (std::any_of(running.begin(), running.end(), [&r](const Running& k) { return k.id == r.id; }))
                r.target->invoke(r.id, 0);
    }
    // The target is borrowed: whoever started the timer must kill it before the target goes away.
    struct Running {
        std::int32_t id;
        os::Functor* target;
    };
    std::vector<Running> running;
    std::int32_t next = 1;
};

// Gives the first command with the map tap's id, or null when the event carries none. The tests
// read the result while the event is still alive.
const MapTapCommand* mapTapOf(const ui::UIEvent& event) {
    for (ui::Command* command : event.commands)
        if (command->id == MapTapCommand::kId) return dynamic_cast<const MapTapCommand*>(command);
    return nullptr;
}

// Holds one map view in a 320 by 240 window, with its animation driven by hand. The tests either
// call the view's handlers directly or send events through handleEvent().
class RouteMapViewTest : public testing::TownMapWindowTest {
protected:
    RouteMapViewTest() : testing::TownMapWindowTest(320, 240) {}

    // The base class comes first because it provides the town whose first centre the view is
    // placed on. With the timers replaced, a zoom motion advances only through runMotion().
    void SetUp() override {
        testing::TownMapWindowTest::SetUp();
        const map::demo::Node middle = town_->model().towns.at(0).centre;
        centre_ = os::Point{middle.x, middle.y};
        view_ = std::make_unique<RouteAlternativesMapView>(nullptr);
        // The offset keeps window and view coordinates apart: window point (160, 120) is view
        // point (150, 100), so mixing the two up shows in the expectations.
        view_->setPosition(os::Point{10, 20});
        view_->setSize(ui::Size{300, 200});
        view_->setCenter(centre_);
        view_->setScale(DemoTownFrame::kStreetLevel);
        view_->renderContext().setLabelLayout(nullptr);
        view_->setAnimationTimers(&timers_);
    }
    // The view goes before the base class takes down its part, and also before the members timers_
    // and routes_, which it holds pointers to.
    void TearDown() override {
        view_.reset();
        testing::TownMapWindowTest::TearDown();
    }

    // Steps the clock by 16 ms and then fires the timers until the view has no motion layer left.
    // Without a motion it returns at once. The limit of 1000 steps, 16 seconds on the test's
    // clock, turns a motion that does not end into a failed expectation instead of a hang.
    void runMotion() {
        for (int steps = 0; view_->layer() != nullptr && steps < 1000; ++steps) {
            clock_.advance(16);
            timers_.fire();
        }
    }
    // A press at the point, a drag by the offset, the release and the click
    // the window layer sends after it; the click's event.
    std::unique_ptr<ui::UIEvent> pressMoveRelease(const os::Point& at, std::int32_t dx, std::int32_t dy) {
        // The point is in window coordinates, as the view's own position is; only the resulting
        // map tap is relative to the view.
        ui::UIEvent press(ui::UIEvent::kPress, at);
        view_->onPress(press);
        const os::Point to{at.x + dx, at.y + dy};
        ui::UIEvent drag(ui::UIEvent::kDrag, to);
        // The whole offset arrives as a single drag, from the press point to the release point.
        drag.current = to;
        drag.previous = at;
        view_->onDrag(drag);
        ui::UIEvent release(ui::UIEvent::kRelease, to);
        view_->onRelease(release);
        // The click is allocated and returned because the tests look at the commands the view has
        // added to it.
        auto click = std::make_unique<ui::UIEvent>(ui::UIEvent::kClick, to);
        view_->onClick(*click);
        return click;
    }
    // A route through the view's points (relative to the view).
    guidance::RouteBase* routeThrough(std::vector<os::Point> screenPoints) {
        // The points are converted with the view's present centre and scale, so both must be set
        // before this is called; moving the view later moves the route on the screen.
        auto route = std::make_unique<guidance::testing::FakeRoute>();
        for (const os::Point& s : screenPoints) {
            os::Point map;
            view_->view().screenToMap(s.x, s.y, map);
            guidance::RoutePoint p;
            p.position = os::Point3{map.x, map.y, 0};
            route->points.pushBack(p);
        }
        // The fixture keeps the route. The returned pointer stays good when the vector grows,
        // since only the owning pointers move and not the routes.
        routes_.push_back(std::move(route));
        return routes_.back().get();
    }
    // The click names its target and carries no point, so it does not depend on where the button
    // lies.
    void clickButton(ui::Widget* button) {
        ui::UIEvent click(ui::UIEvent::kClick);
        click.target = button;
        view_->handleEvent(click);
    }

    os::Point centre_;
    RouteViewTimers timers_;
    std::unique_ptr<RouteAlternativesMapView> view_;
    std::vector<std::unique_ptr<guidance::testing::FakeRoute>> routes_;
};

TEST_F(RouteMapViewTest, APressWithinFourSkinUnitsIsAMapTapAndALongerOnePans) {
    // The middle of the 300 by 200 view, in window coordinates.
    const os::Point at{view_->x() + 150, view_->y() + 100};
    // The default skin's unit, and a skin three units to the pixel.
    for (const bool scaled : {false, true}) {
        // Lives for one pass of the loop, so the scaled skin is gone again when the pass ends.
        std::optional<graphics::testing::ScopedSkin> skin;
        if (scaled) {
            skin.emplace();
            skin->skin().setLogPixel(3);
        }
        // A unit below 1 counts as 1, which gives 4 pixels at least; the skin with unit 3 gives
        // 12.
        const std::int32_t threshold = 4 * std::max(ui::skinLogPixel(), 1);
        SCOPED_TRACE(threshold);
        if (scaled) {
            EXPECT_EQ(threshold, 12);
        }
        // Each axis is measured on its own: (4, 4) is still a tap although the diagonal is about
        // 5.7 pixels, while 5 along one axis pans. The last case exceeds both thresholds, 4 and
        // 12.
        const struct Case {
            std::int32_t dx, dy;
            bool tap;
        } cases[] = {{0, 0, true},
                     {threshold, threshold, true},
                     {-threshold, threshold, true},
                     {threshold + 1, 0, false},
                     {0, -(threshold + 1), false},
                     {40, 25, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
            // A panning case leaves the view elsewhere, so every case starts again from the same
            // centre.
            view_->setCenter(centre_);
            const bool cardHidden = view_->cursorCard().hidden();
            const bool cardObject = view_->cursorCard().hasObject();
            const std::unique_ptr<ui::UIEvent> click = pressMoveRelease(at, c.dx, c.dy);
            const MapTapCommand* tap = mapTapOf(*click);
            EXPECT_EQ(tap != nullptr, c.tap);
            if (tap != nullptr) {
                // The command carries the view's address as a number. The cast to the widget base
                // comes first because a base part may lie at another address than the whole
                // object, and the numbers would then differ.
                EXPECT_EQ(tap->value,
                          reinterpret_cast<std::intptr_t>(static_cast<const ui::Widget*>(view_.get())));
                // The tap is placed where the finger was released, relative to the view: with
                // threshold 4 the second case gives (154, 104).
                const os::Point local{at.x + c.dx - view_->x(), at.y + c.dy - view_->y()};
                EXPECT_EQ(tap->screen, local);
                os::Point map;
                view_->view().screenToMap(local.x, local.y, map);
                EXPECT_EQ(tap->map, map);
                EXPECT_EQ(view_->view().center, centre_) << "a tap does not move the map";
            } else {
                EXPECT_NE(view_->view().center, centre_) << "the drag panned";
            }
            EXPECT_EQ(view_->cursorCard().hidden(), cardHidden) << "no object card of its own";
            EXPECT_EQ(view_->cursorCard().hasObject(), cardObject);
        }
    }
}

TEST_F(RouteMapViewTest, ZoomButtonsStepFromTheRoundedLevelAndStopAtTheEnds) {
    const auto coarsest = static_cast<float>(render::MapViewport::maxScaleLevel());
    // Level 0 is the finest. The button state follows the exact level and not the rounded one: 0.4
    // would round to 0, yet zooming in stays possible.
    const struct Case {
        float level;
        bool inDisabled, outDisabled;
    } states[] = {{0.0f, true, false}, {5.0f, false, false}, {0.4f, false, false}, {coarsest, false, true}};
    for (const Case& c : states) {
        SCOPED_TRACE(c.level);
        view_->setScale(c.level);
        // The refresh that follows a change of the view.
        view_->markDirty();
        EXPECT_EQ(view_->zoomInButton()->isDisabled(), c.inDisabled);
        EXPECT_EQ(view_->zoomOutButton()->isDisabled(), c.outDisabled);
        EXPECT_TRUE(view_->scaleIndicator()->isHidden());
    }
    // The level is rounded first and then moved by one: 5.4 becomes 5 and goes in to 4 or out to
    // 6, while 5.6 becomes 6 and goes in to 5. At either end the step leaves the level as it is.
    const struct Step {
        float from;
        bool in;
        float to;
    } steps[] = {{5.4f, true, 4.0f}, {5.6f, true, 5.0f}, {5.4f, false, 6.0f},
                 {1.0f, true, 0.0f}, {0.0f, true, 0.0f}, {coarsest, false, coarsest}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.from) + (s.in ? " in" : " out"));
        view_->setScale(s.from);
        clickButton(s.in ? static_cast<ui::Widget*>(view_->zoomInButton()) : view_->zoomOutButton());
        // The click only starts the motion; the new level is reached when the motion has run out.
        runMotion();
        EXPECT_FLOAT_EQ(view_->view().scale, s.to);
    }
    // The dialog's key steps: above 0 in, else out.
    view_->setScale(7.0f);
    view_->zoomByStep(1);
    runMotion();
    EXPECT_FLOAT_EQ(view_->view().scale, 6.0f);
    // Zero counts as out, so this step undoes the one before.
    view_->zoomByStep(0);
    runMotion();
    EXPECT_FLOAT_EQ(view_->view().scale, 7.0f);
    // At level 0 after zooming in, zoom in is disabled.
    view_->setScale(1.0f);
    view_->zoomByStep(1);
    runMotion();
    // Unlike in the loop above, the test does not mark the view dirty here: the zoom itself has to
    // bring the button up to date.
    EXPECT_TRUE(view_->zoomInButton()->isDisabled());
}

// Through the widget tree, as the dialog delivers them: a tap on a zoom
// button zooms and is no map tap; a tap beside the buttons is one.
TEST_F(RouteMapViewTest, TapsReachTheZoomButtonsOverTheMapAndTheMapBesideThem) {
    view_->setScale(6.0f);
    ui::Widget* in = view_->zoomInButton();
    // A button without a size has no middle to tap, so the rest would prove nothing.
    ASSERT_GT(in->width(), 0);
    ASSERT_TRUE(
        view_->bounds().containsPoint(os::Point{in->x() + in->width() / 2, in->y() + in->height() / 2}))
        << "the button lies over the map";
    ui::UIEvent onButton(ui::UIEvent::kClick,
                         os::Point{in->x() + in->width() / 2, in->y() + in->height() / 2});
    view_->handleEvent(onButton);
    runMotion();
    EXPECT_FLOAT_EQ(view_->view().scale, 5.0f);
    EXPECT_EQ(mapTapOf(onButton), nullptr);

    // Window point (50, 60), which the map tap must report as (40, 40) in the view.
    ui::UIEvent beside(ui::UIEvent::kClick, os::Point{view_->x() + 40, view_->y() + 40});
    view_->handleEvent(beside);
    const MapTapCommand* tap = mapTapOf(beside);
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(tap->screen, (os::Point{40, 40}));
}

TEST_F(RouteMapViewTest, APinchSnapsDownUnlessItWasMovingTowardsLargerLevels) {
    const os::Point middle{view_->x() + 150, view_->y() + 100};
    const struct Case {
        const char* what;
        std::int32_t from, to;
        bool coarser;
    } cases[] = {{"fingers apart zoom in and snap to the finer level", 40, 100, false},
                 {"fingers together zoom out and snap to the coarser level", 100, 60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view_->setScale(8.0f);
        // The fingers lie at equal distances left and right of the middle, so a spread of 40 means
        // they are 80 pixels apart.
        view_->beginTwoFinger(middle.x - c.from, middle.y, middle.x + c.from, middle.y);
        const std::int32_t step = c.to > c.from ? 20 : -20;
        // The end value itself is still sent: 40 to 100 sends 60, 80 and 100, and 100 to 60 sends
        // 80 and 60. The loop tests for equality, so the two values must differ by a multiple of
        // 20.
        for (std::int32_t spread = c.from + step; spread != c.to + step; spread += step)
            view_->moveTwoFinger(middle.x - spread, middle.y, middle.x + spread, middle.y);
        const float during = view_->view().scale;
        // On a whole level floor and ceil agree, and the test could not tell the two directions
        // apart.
        ASSERT_NE(during, std::floor(during)) << "the fingers stopped between two levels";
        view_->endTwoFinger(-1, -1);
        runMotion();
        EXPECT_FLOAT_EQ(view_->view().scale, c.coarser ? std::ceil(during) : std::floor(during));
    }
}

TEST_F(RouteMapViewTest, TheRoutesOverTheTownWithTheList) {
    // Three ways across the middle of the view.
    view_->setPosition(os::Point{0, 0});
    view_->setSize(ui::Size{320, 240});
    view_->setCenter(centre_);
    // The third crosses a border on its way.
    routeThrough({{150, 40}, {260, 60}, {280, 140}, {230, 200}});
    {
        guidance::RoutePoint crossing;
        crossing.setFlags(guidance::RoutePoint::kTransition);
        os::Point map;
        // Halfway between the route's first two points, (150, 40) and (260, 60), so the mark lies
        // on the line.
        view_->view().screenToMap(205, 50, map);
        crossing.position = os::Point3{map.x, map.y, 0};
        crossing.name = u"AT";
        // The last route is still the border one only because the other two are built afterwards.
        routes_.back()->marks.pushBack(crossing);
    }
    // A braced list is evaluated in order, so both new routes are appended before front() is read;
    // that one is the border route built first.
    std::vector<guidance::RouteBase*> routes = {
        routeThrough({{150, 40}, {190, 90}, {200, 150}, {230, 200}}),
        routeThrough({{150, 40}, {160, 110}, {210, 130}, {230, 200}}),
        routes_.front().get(),
    };
    testing::ScriptedRoutePlanning planning;
    // The features cover two bits, none and all four, so the buttons are drawn with different sets
    // of signs.
    planning.alternatives = {{routes[0], 2480, 420, RoutePlanning::kTollRoad | RoutePlanning::kVignette},
                             {routes[1], 2130, 480, 0},
                             {routes[2], 3270, 510,
                              RoutePlanning::kFerry | RoutePlanning::kUnpavedRoad | RoutePlanning::kTollRoad |
                                  RoutePlanning::kVignette}};
    planning.state = RoutePlanning::kReady;
    view_->setRoutes(routes);
    // The same index is selected in the list below, so the map and the list highlight the same
    // route.
    view_->setSelected(1);
    app::RoutePlanPoint start;
    os::Point startMap;
    view_->view().screenToMap(150, 40, startMap);
    start.x = startMap.x;
    start.y = startMap.y;
    view_->setStartPoint(start, true);
    EXPECT_EQ(view_->routes(), routes);
    EXPECT_TRUE(view_->pending());

    std::vector<os::Point> line;
    view_->routeLine(*routes[1], line);
    ASSERT_EQ(line.size(), 4u);
    // Going from pixels to whole map units and back may round, hence the tolerance of two pixels.
    EXPECT_LE(std::abs(line[1].x - 160) + std::abs(line[1].y - 110), 2) << "drawn where the route is";

    const auto look = [&](std::int32_t orientation, const char* name) {
        AlternativeListWidget list(nullptr, planning);
        list.setOrientation(orientation);
        list.updateVisibility();
        list.select(1);
        if (orientation == AlternativeButton::kVertical) {
            // The size across the list is given as 0 and must come out positive below: the list
            // works it out itself.
            list.setSize(ui::Size{0, 240});
            list.setPosition(os::Point{0, 0});
        } else {
            list.setSize(ui::Size{320, 0});
            // Needs the list's height, so the size has to be set before the position.
            list.setPosition(os::Point{0, 240 - list.height()});
        }
        EXPECT_GT(list.width(), 0);
        EXPECT_GT(list.height(), 0);
        EXPECT_EQ(list.visibleCount(), 3);
        graphics::Painter page(graphics::Argb32, 320, 240);
        graphics::PainterCanvas canvas(&page);
        // The map is drawn first, or it would cover the list.
        view_->draw(canvas);
        list.draw(canvas);
        graphics::testing::saveForLooking(page, name);
    };
    look(AlternativeButton::kVertical, "route_alternatives_map_town");
    look(AlternativeButton::kHorizontal, "route_alternative_list_town");
}

}  // namespace
}  // namespace screens
