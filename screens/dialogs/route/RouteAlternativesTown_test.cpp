// "Go!" on the demo town through the map window: the route calculation
// module calculates the alternatives on the town's routing map with the real
// engine while "My route" runs over the map, the screen shows them, and its
// "Go!" hands the chosen one to the route manager, which has a route to the
// point afterwards.  Looks: route_alternatives_calculating.png,
// route_alternatives_town.png and route_alternatives_town_portrait.png.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/map/CurrentMapModule.h"
#include "app/route/RouteRecords.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "guidance/calc/RouteCalcService.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/planning/RouteCalcModule.h"
#include "guidance/testing/PlanningFakes.h"
#include "routing/multimap/adapters/AtlasRouteEngine.h"
#include "routing/multimap/adapters/AtlasRouteHookImpl.h"
#include "routing/testing/RoutingMapAtlas.h"
#include "screens/dialogs/route/RouteAlternativeList.h"
#include "screens/dialogs/route/RouteAlternativesDlg.h"
#include "screens/dialogs/route/RouteAlternativesMapView.h"
#include "screens/mapscreen/MapCommandIds.h"
#include "screens/testing/TownMapWindow.h"
#include "settings/Settings.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {
namespace {

// A GPS that is on without a position: the route is planned from the map,
// the GPS held for it.
class TownHeldGps final : public app::GpsControllerSeam {
public:
    // The answers stay the same even after a hold; what the planner asked for can be seen only in
    // the recorded calls.
    bool isHubRunning() override { return true; }
    bool isSwitchedOff() override { return false; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return true; }
    void switchOffOrResume(std::int32_t kind) override { calls.push_back("resume " + std::to_string(kind)); }
    void switchOnOrHold(std::int32_t kind) override { calls.push_back("hold " + std::to_string(kind)); }
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}

    // One entry per call, in order, such as "hold 2"; the order is what the test checks.
    std::vector<std::string> calls;
};

// Kept outside the fixture because the answering hook is a plain function without state. A test
// that uses it sets it to 0 first.
std::int32_t gTownQuestions = 0;
// Answers each question with 1, the yes, and counts it.
std::int32_t answerTownQuestionYes(const ui::UnseenQuestion&) {
    ++gTownQuestions;
    return 1;
}

// Builds the chain from the atlas through the calculation service to the planner module and the
// route manager, all on the same town model that the map window shows.
class RouteAlternativesTown : public testing::TownMapWindowTest {
protected:
    // The order follows the dependencies: the application comes before all that refers to it, and
    // the service before the manager and the planner, which both take a plain pointer to it.
    void install() override {
        settings::Settings::instance().RoutingVehicle.set(2);
        application_ = std::make_unique<guidance::testing::PlanningApplication>();
        // The atlas routes along roads with alternatives.
        atlasOpener_.mask = guidance::RouteCalcModule::kAlternativesCapability;
        // The opener's capability mask has to be set by now, since this module opens the atlas
        // through it.
        maps_ = std::make_unique<app::CurrentMapModule>(atlasOpener_, nullptr);
        ASSERT_TRUE(maps_->open(u"\\maps\\atlas.ym7", 1033, 1033));
        // The worker's routing map reads its own stored road index.
        routing::multimap::installAtlasRouting(true);
        // Graph and routing map come from the town's own model, so the calculated routes follow
        // the roads on the map.
        const map::demo::RoadGraph roads = map::demo::buildRoadGraph(town_->model());
        service_ =
            std::make_unique<guidance::RouteCalcService>(engine_,
                                                         std::make_unique<routing::testing::RoutingMapAtlas>(
                                                             map::demo::writeTownRoutingMap(town_->model(),
                                                                                            roads, 0, true)),
                                                         nullptr);
        manager_ = std::make_unique<guidance::RouteManager>(*application_, service_.get(), nullptr,
                                                            os::Path(u"\\DataRoute.bin"));
        // The window's side gets a plain pointer; manager_ remains the owner.
        routes_ = manager_.get();
        // The application's module list takes over the planner, and planner_ merely refers to it
        // until uninstall() destroys the module.
        planner_ = static_cast<guidance::RouteCalcModule*>(application_->modules().enter(
            std::make_unique<guidance::RouteCalcModule>(*application_, service_.get())));
    }
    // Runs against the order of install(): the planner and the manager go before the service they
    // point to. The pump then runs what is still queued while the application exists. The atlas
    // routing is switched off last because it is not tied to this fixture's objects.
    void uninstall() override {
        application_->modules().destroy<guidance::RouteCalcModule>();
        manager_.reset();
        service_.reset();
        application_->pump();
        maps_.reset();
        application_.reset();
        routing::multimap::installAtlasRouting(false);
    }

    // Two road nodes of the town far apart.
    void farApart(os::Point& from, os::Point& to) const {
        // The start is the first node of the first road open to cars, so that a route can begin
        // there. The target is the node on such a road that lies farthest from it.
        const map::demo::Model& model = town_->model();
        for (const map::demo::Road& road : model.roads) {
            if (!map::demo::carsMayUse(road.kind)) continue;
            const map::demo::Node& a = model.nodes[road.nodes.front()];
            from = os::Point{a.x, a.y};
            break;
        }
        // Should no other node be farther away, the target equals the start.
        to = from;
        // Below any squared distance, so the first node looked at is always taken.
        std::int64_t best = -1;
        for (const map::demo::Road& road : model.roads) {
            if (!map::demo::carsMayUse(road.kind)) continue;
            for (const std::uint32_t n : road.nodes) {
                // The differences are held in 64 bits because their squares outgrow 32: 100,000
                // units squared is already 10,000,000,000. Comparing squares needs no root, and on
                // a tie the earlier node stays.
                const std::int64_t dx = model.nodes[n].x - from.x, dy = model.nodes[n].y - from.y;
                if (dx * dx + dy * dy > best) {
                    best = dx * dx + dy * dy;
                    to = os::Point{model.nodes[n].x, model.nodes[n].y};
                }
            }
        }
    }

    // The screen drawn on a page of its size, saved for a look.
    void look(RouteAlternativesDlg& screen, const char* name, std::int32_t width = kWidth,
              std::int32_t height = kHeight) {
        // The page must have the size the screen was given, which is why the portrait picture
        // passes width and height swapped.
        graphics::Painter page(graphics::Argb32, width, height);
        graphics::PainterCanvas canvas(&page);
        screen.renderTo(canvas);
        graphics::testing::saveForLooking(page, name);
    }

    std::unique_ptr<guidance::testing::PlanningApplication> application_;
    guidance::testing::CapabilityAtlasOpener atlasOpener_;
    std::unique_ptr<app::CurrentMapModule> maps_;
    routing::multimap::AtlasRouteEngine engine_;
    std::unique_ptr<guidance::RouteCalcService> service_;
    std::unique_ptr<guidance::RouteManager> manager_;
    guidance::RouteCalcModule* planner_ = nullptr;
};

TEST_F(RouteAlternativesTown, GoCalculatesAlternativesTheScreenShowsThemAndItsGoInstallsTheChosenRoute) {
    os::Point from;
    os::Point to;
    farApart(from, to);
    // The request below names only the target; the start comes from this last known position.
    application_->lastPosition.position = from;

    // The screen exists only while the runner is called, so what is checked afterwards is carried
    // out in these variables.
    std::uint32_t shown = 0;
    std::int32_t chosenLength = 0;
    const void* screenAddress = nullptr;
    std::int32_t visibleWhileCalculating = 0;
    bool ranScreen = false;
    // Stands in for running the screen: it is called from within handleRouteRequest(), and all the
    // user's steps happen inside it.
    window_->setAlternativesRunner([&](RouteAlternativesDlg& screen) {
        ranScreen = true;
        screenAddress = &screen;
        screen.setScreenSize(kWidth, kHeight);
        screen.create();
        screen.setScreenSize(kWidth, kHeight);
        screen.show();
        EXPECT_EQ(RouteAlternativesDlg::current(), &screen);
        // Holds only before the queue is pumped; the pictures and the count of buttons taken while
        // calculating depend on that too.
        EXPECT_EQ(planner_->state(), guidance::RouteCalcModule::kCalculating);
        // The progress of the calculation, as the application hands it to
        // the top window.
        screen.beginStatus(os::String(u"Calculating route..."), os::String(), os::StatusFlagsRef());
        screen.setStatusValue(30, os::StatusFlagsRef());
        visibleWhileCalculating = screen.alternativeList()->visibleCount();
        look(screen, "route_alternatives_calculating");

        // Both conditions are needed: the number of alternatives read below is final only when no
        // calculation is pending any more.
        EXPECT_TRUE(application_->pumpUntil([&] {
            return planner_->state() != guidance::RouteCalcModule::kCalculating &&
                   planner_->calculator().pendingCount() == 0;
        }));
        screen.endStatus();
        shown = screen.planning().alternativeCount();
        EXPECT_EQ(screen.mapView()->routes().size(), shown);
        EXPECT_EQ(screen.alternativeList()->visibleCount(), static_cast<std::int32_t>(shown));
        // The last alternative, by its button.
        AlternativePickedCommand picked(screen.alternativeList(), static_cast<std::int32_t>(shown) - 1);
        // Picks the last alternative, index 2 of 3 for example, so that the check of the installed
        // route can tell the choice from simply taking the first.
        screen.onWidgetCommand(screen.alternativeList(), picked);
        look(screen, "route_alternatives_town");
        // Read before "Go!", which ends the planning.
        chosenLength = screen.planning().alternativeLength(shown - 1);
        // Turned upright the list runs along the bottom, the selection kept.
        screen.setScreenSize(kHeight, kWidth);
        screen.showAlternatives();
        EXPECT_EQ(screen.selected(), static_cast<std::int32_t>(shown) - 1);
        look(screen, "route_alternatives_town_portrait", kHeight, kWidth);
        // The click is handed straight to the screen's handler with the button as its source,
        // without going through the widget tree.
        ui::Command go(ui::ClickableImage::kClickCommand, screen.goButton());
        screen.onWidgetCommand(screen.goButton(), go);
        EXPECT_TRUE(screen.closed);
    });

    EXPECT_TRUE(window_->handleRouteRequest(CursorCommand::kRouteThroughPlanner, app::RoutePlanPoint(to)));
    // Without the runner the values below would still be the initial ones.
    ASSERT_TRUE(ranScreen);
    EXPECT_EQ(visibleWhileCalculating, 1) << "the first button, waiting for its route";
    EXPECT_GE(shown, 2u) << "the town's roads give alternatives";
    EXPECT_LE(shown, 3u);
    EXPECT_EQ(RouteAlternativesDlg::current(), nullptr);
    // The planning is over and the route manager has the route.
    EXPECT_EQ(planner_->state(), guidance::RouteCalcModule::kIdle);
    // Runs what "Go!" has queued before the manager is asked for its route.
    application_->pump();
    ASSERT_TRUE(manager_->hasRoute());
    // Rules out an empty or tiny route, for which the comparison of lengths would mean little.
    EXPECT_GT(chosenLength, 500);
    EXPECT_EQ(static_cast<std::int32_t>(manager_->getRouteDistance()), chosenLength) << "the chosen one";
    // The planner's route-calculated sound came from the screen, which owned
    // the route sounds while it was open.
    ASSERT_EQ(application_->sounds.routeCalculated.size(), 1u);
    // The screen is gone by now; its address is only compared and not followed.
    EXPECT_EQ(application_->sounds.routeCalculated[0], screenAddress);
    EXPECT_EQ(application_->sounds.owner, nullptr);
}

TEST_F(RouteAlternativesTown, BackChoosesNoRouteAndTheGpsHeldForThePlanGoesOnAsBefore) {
    os::Point from;
    os::Point to;
    farApart(from, to);
    application_->lastPosition.position = from;
    auto gps = std::make_unique<TownHeldGps>();
    // The application takes over the controller, so a reference is kept to read its calls later.
    TownHeldGps& held = *gps;
    application_->setGpsController(std::move(gps));
    gTownQuestions = 0;
    // Has to be in place before the request, which raises the question; it is taken away again
    // below because it would otherwise answer in later tests.
    ui::setUnseenQuestions(&answerTownQuestionYes);

    bool ranScreen = false;
    window_->setAlternativesRunner([&](RouteAlternativesDlg& screen) {
        ranScreen = true;
        screen.create();
        EXPECT_TRUE(application_->pumpUntil([&] {
            return planner_->state() != guidance::RouteCalcModule::kCalculating &&
                   planner_->calculator().pendingCount() == 0;
        }));
        // Shows that there was something to choose, so the missing route at the end is due to Back
        // and not to a failed calculation.
        EXPECT_GT(screen.planning().alternativeCount(), 0u);
        ui::Command back(ui::ClickableImage::kClickCommand, screen.leftButton);
        screen.onWidgetCommand(screen.leftButton, back);
        EXPECT_TRUE(screen.closed);
    });
    EXPECT_TRUE(window_->handleRouteRequest(CursorCommand::kRouteThroughPlanner, app::RoutePlanPoint(to)));
    ui::setUnseenQuestions(nullptr);
    EXPECT_TRUE(ranScreen);
    EXPECT_EQ(gTownQuestions, 1) << "Turn off GPS?";
    // One hold and one resume of the same kind, in this order: Back gives the GPS free again.
    EXPECT_EQ(held.calls, (std::vector<std::string>{"hold 2", "resume 2"}));
    EXPECT_EQ(planner_->state(), guidance::RouteCalcModule::kIdle);
    // Lets anything still queued arrive, so that a route installed late would be noticed.
    application_->pump();
    EXPECT_FALSE(manager_->hasRoute());
}

}  // namespace
}  // namespace screens
