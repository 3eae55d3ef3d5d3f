#include "program/root/ProgramSubsystems.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/FixListener.h"
#include "app/map/CurrentMapModule.h"
#include "app/mapbuttons/MapButtons.h"
#include "app/modules/DevCommandModule.h"
#include "app/modules/ModuleSet.h"
#include "app/modules/ModuleTable.h"
#include "app/modules/RoutingGraph.h"
#include "app/modules/WaypointListener.h"
#include "app/route/TrafficWorkItem.h"
#include "app/testing/EmptyMaps.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietTraffic.h"
#include "base/datetime/DateTime.h"
#include "base/streams/FileStreams.h"
#include "base/system/Geo.h"
#include "base/system/RequestListener.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/testing/TempFolder.h"
#include "base/threads/MainThreadQueue.h"
#include "gps/pipeline/FixHistory.h"
#include "gps/pipeline/RouteFollowing.h"
#include "graphics/imagecache/ImageServices.h"
#include "guidance/ahead/PathAhead.h"
#include "guidance/ahead/RoadAheadRoute.h"
#include "guidance/calc/RouteCalcService.h"
#include "guidance/guide/LanesAhead.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/matching/RoadMatcher.h"
#include "guidance/planning/RouteCalcModule.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/RouteJamRuns.h"
#include "program/dialogs/HeadlessQuestions.h"
#include "program/glue/AtlasMapOpener.h"
#include "program/glue/GpsTimeHolder.h"
#include "program/glue/MapPositionSettings.h"
#include "program/glue/PositionTracker.h"
#include "program/glue/WaypointWiring.h"
#include "program/root/Navigator.h"
#include "program/testing/OpenAtlasOpener.h"
#include "program/testing/ServicesAccess.h"
#include "render/frame/FrameSeams.h"
#include "routing/multimap/adapters/AtlasRouteEngine.h"
#include "routing/testing/RegionAtlas.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cursor/CursorServices.h"
#include "screens/tracks/PositionSource.h"
#include "services/friends/avatars/AvatarStoreService.h"
#include "settings/Settings.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownLanes.h"
#include "tracks/trips/TripManager.h"
#include "tracks/trips/TripRecord.h"

namespace program {
namespace {

// The map position is stored doubled; the map window halves it again.
TEST(MapPosition, TheCentreIsStoredDoubledAndTheZoomAsIs) {
    settings::Settings& settings = settings::Settings::instance();
    MapPositionSettings position;
    position.setCenter(1234, -567);
    position.setZoom(9);
    EXPECT_EQ(settings.MapXc.get(), 2468);
    EXPECT_EQ(settings.MapYc.get(), -1134);
    EXPECT_EQ(settings.MapZoom.get(), 9u);
}

TEST(GpsTime, KeepsTheLastFixTimeAndReadsTheOrientationAgainOnRefresh) {
    settings::Settings& settings = settings::Settings::instance();
    settings.MapOrientation.set(2);
    GpsTimeHolder holder;
    EXPECT_EQ(holder.mapOrientation(), 2);
    EXPECT_EQ(holder.lastFixTime(), 0u);
    holder.setLastFixTime(1700000000u);
    EXPECT_EQ(holder.lastFixTime(), 1700000000u);
    settings.MapOrientation.set(0);
    holder.refresh();
    EXPECT_EQ(holder.mapOrientation(), 0);
}

// The GPS time listener is built before the navigator's gpsTime member:
// what it hears reaches the holder once there is one, and nothing before.
TEST(ProgramSubsystemsFixTime, TheListenerWritesToTheNavigatorsHolderOnceItExists) {
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator(subsystems);
    app::testing::EmptyMapOpener opener;
    auto maps = std::make_unique<app::CurrentMapModule>(opener, nullptr);
    ASSERT_TRUE(maps->open(u"\\maps\\a.ym7", 1033, 1033));
    navigator.modules().enter(std::move(maps));

    std::unique_ptr<app::Service> listener = subsystems.service(ServiceId::GpsTimeListener, navigator);
    auto* fixListener = dynamic_cast<app::FixListener*>(listener.get());
    ASSERT_NE(fixListener, nullptr);
    app::GpsFix fix;
    fix.time = os::DateTime::fromFields(2024, 3, 1, 12, 0, 0, 0, true);
    fix.flags = app::GpsFix::FIX_TIME;
    fixListener->onFix(fix);  // no holder yet: nothing to write to

    NavigatorServicesAccess::setGpsTime(navigator, subsystems.service(ServiceId::GpsTime, navigator));
    auto* holder = dynamic_cast<GpsTimeHolder*>(navigator.gpsTime());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->lastFixTime(), 0u);
    fixListener->onFix(fix);
    EXPECT_EQ(holder->lastFixTime(), 1709294400u);
    listener.reset();
    NavigatorServicesAccess::setGpsTime(navigator, nullptr);
    navigator.modules().destroy<app::CurrentMapModule>();
}

struct NamedAs final : app::NamedWaypoint {
    explicit NamedAs(const char16_t* name) : name(name) {}
    os::String displayName() const override { return name; }
    os::String name;
};

int gProcessEnds = 0;

// The developer commands of the program act only with the environment
// switch, and the halt command then ends the process the hard way.
TEST(ProgramSubsystemsDeveloperCommands, ActOnlyWithTheSwitchAndHaltEndsTheProcess) {
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator(subsystems);
    const auto previousEnd = app::ApplicationBase::setProcessEnd([] { ++gProcessEnds; });
    app::DevCommandFlags::reset();

    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "ORVALIS_DEVELOPER=1" : "no switch");
        if (on)
            ::setenv("ORVALIS_DEVELOPER", "1", 1);
        else
            ::unsetenv("ORVALIS_DEVELOPER");
        gProcessEnds = 0;
        std::unique_ptr<app::Module> module = subsystems.module(ModuleId::DeveloperCommands, navigator);
        ASSERT_NE(dynamic_cast<app::DevCommandModule*>(module.get()), nullptr);

        app::WaypointListeners::notifyAdded(NamedAs(u"DevCmd_SaveGPSLog"));
        EXPECT_EQ(subsystems.query(Query::SaveGpsLogCommand), on ? 1 : 0);
        app::WaypointListeners::notifyRemoved(NamedAs(u"DevCmd_SaveGPSLog"));
        EXPECT_EQ(subsystems.query(Query::SaveGpsLogCommand), 0);

        app::WaypointListeners::notifyAdded(NamedAs(u"DevCmd_Halt"));
        EXPECT_EQ(gProcessEnds, on ? 1 : 0);
    }
    ::unsetenv("ORVALIS_DEVELOPER");
    app::ApplicationBase::setProcessEnd(previousEnd);
    app::DevCommandFlags::reset();
}

// The online jams client of a traffic part that has jam data work for the
// route calculation's thread.
class JamsWork final : public app::testing::QuietTrafficSource, public app::TrafficWorkItem {
public:
    std::int32_t run() override { return 0; }
    std::int32_t kinds() override { return app::TrafficKind::kOnlineJams; }
};

class JamsWorkServices final : public app::testing::QuietTrafficServices {
public:
    std::unique_ptr<app::TrafficSource> createJamsClient(const os::Path&) override {
        return std::make_unique<JamsWork>();
    }
    std::unique_ptr<app::TrafficSource> createTmcSource(app::Module&) override { return nullptr; }
    std::shared_ptr<app::JamStore> openJamStore(const os::String&, std::int32_t, std::int32_t) override {
        return nullptr;
    }
    bool gpsOn() override { return false; }
    bool lastKnownPosition(os::Point&) override { return false; }
    os::Point mapAnchorPosition() override { return os::Point{}; }
};

// A navigator with a current map module that opens empty maps, and the
// calculation service the program builds.
class ProgramSubsystemsRouteCalculation : public ::testing::Test {
protected:
    ProgramSubsystemsRouteCalculation() {
        maps = static_cast<app::CurrentMapModule*>(
            navigator.modules().enter(std::make_unique<app::CurrentMapModule>(opener, nullptr)));
    }
    ~ProgramSubsystemsRouteCalculation() override { navigator.modules().destroy<app::CurrentMapModule>(); }

    guidance::RouteCalcService* enterService() {
        return dynamic_cast<guidance::RouteCalcService*>(
            navigator.modules().enter(subsystems.module(ModuleId::RouteCalculationService, navigator)));
    }

    os::testing::TempDeviceRoot root;
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator{subsystems};
    app::testing::EmptyMapOpener opener;
    app::CurrentMapModule* maps = nullptr;
};

// The route calculation service is one of the start-up modules: its worker
// follows the current map module's opened and closing events, and command
// 8 hands it the jam data work of the traffic source of that kind.
TEST_F(ProgramSubsystemsRouteCalculation, TheServiceIsBuiltFollowsTheMapAndTakesTrafficWork) {
    auto* service = enterService();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(navigator.modules().find<guidance::RouteCalcService>(), service);
    // Its routes come from the routing engine, which builds over atlases.
    EXPECT_NE(dynamic_cast<routing::multimap::AtlasRouteEngine*>(&service->engine()), nullptr);
    EXPECT_FALSE(service->isWorkerRunning());
    ASSERT_TRUE(maps->open(u"\\maps\\a.ym7", 1033, 1033));
    EXPECT_TRUE(service->isWorkerRunning());
    maps->close();
    EXPECT_FALSE(service->isWorkerRunning());

    // Without a traffic part command 8 has nothing to hand over.
    navigator.handleCommand(8, app::TrafficKind::kOnlineJams);
    EXPECT_FALSE(service->isWorkerRunning());
    JamsWorkServices traffic;
    app::TrafficServices::install(&traffic);
    navigator.modules().enter(std::make_unique<app::ModuleSet>(*maps, nullptr));
    // A kind without a source: nothing.
    navigator.handleCommand(8, app::TrafficKind::kTmc);
    EXPECT_FALSE(service->isWorkerRunning());
    // The jams client's work starts the worker, which runs it once an atlas is open.
    navigator.handleCommand(8, app::TrafficKind::kOnlineJams);
    EXPECT_TRUE(service->isWorkerRunning());

    navigator.modules().destroy<guidance::RouteCalcService>();
    navigator.modules().destroy<app::ModuleSet>();
    app::TrafficServices::install(nullptr);
}

// The received-messages store takes the texts of the request listener: a
// message with a position marker is taken, another is left to the others.
TEST_F(ProgramSubsystemsRouteCalculation, TheMessageStoreTakesTheListenersMessages) {
    std::unique_ptr<app::Service> store = subsystems.service(ServiceId::MessageStore, navigator);
    ASSERT_NE(store, nullptr);
    os::Vector<os::RequestHandler*>* handlers = os::RequestListener::handlers();
    ASSERT_NE(handlers, nullptr);
    ASSERT_EQ(handlers->size(), 1u);
    os::RequestHandler* receiver = (*handlers)[0];
    EXPECT_TRUE(
        receiver->handle(os::String(u"+15550100"), os::String(), os::String(u"<OrvalisLoc>52.5 13.4")));
    EXPECT_FALSE(receiver->handle(os::String(u"+15550100"), os::String(), os::String(u"See you later")));
    store.reset();
    EXPECT_TRUE(os::RequestListener::handlers() == nullptr || os::RequestListener::handlers()->size() == 0);
}

// The trips store is the start-up's track writer module: "Reload tracks"
// reads the trips file again, and the late start-up step starts the recorder.
TEST_F(ProgramSubsystemsRouteCalculation, TheTrackWriterModuleIsTheTripsStore) {
    auto* trips = dynamic_cast<tracks::TripManager*>(
        navigator.modules().enter(subsystems.module(ModuleId::TrackWriter, navigator)));
    ASSERT_NE(trips, nullptr);
    EXPECT_EQ(navigator.modules().find<tracks::TripManager>(), trips);
    EXPECT_EQ(trips->state(), tracks::TripManager::kWorking);
    EXPECT_TRUE(trips->trips().empty());

    // A trips file appears in the data folder: the reload reads it.
    tracks::TripRecord trip(tracks::TripPoint{os::String(u"Start"), 1767225600, 1000, 2000});
    {
        const os::Path file =
            tracks::TripRoots::dataFolder().join(os::String(tracks::TripManager::kTripsFile));
        os::FileWriter out(file.text(), true);
        tracks::TripManager::writeTrips(out, {trip});
        out.close();
    }
    subsystems.run(Step::ReloadTracks);
    ASSERT_EQ(trips->trips().size(), 1u);
    EXPECT_EQ(trips->trips()[0].startTime(), 1767225600);
    subsystems.run(Step::StartTrackWriter);
    EXPECT_EQ(trips->state(), tracks::TripManager::kWorking);
    // The map draws the module's trips: one, shown once the user asks.
    subsystems.run(Step::LoadWaypoints);
    render::TrackModule* layer = render::TrackModule::installed();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->loadedTrackCount(), 1u);
    EXPECT_FALSE(layer->loadedTrackShown(0));
    trips->trips()[0].visible = true;
    EXPECT_TRUE(layer->loadedTrackShown(0));
    navigator.modules().destroy<tracks::TripManager>();
    EXPECT_EQ(layer->loadedTrackCount(), 0u) << "the module gone, the map draws no trip";
    subsystems.run(Step::ReleaseWaypoints);
    // Without the module the steps do nothing.
    subsystems.run(Step::ReloadTracks);
    subsystems.run(Step::StartTrackWriter);
}

// The waypoints are read when the maps start and go when they close: the
// navigator's named waypoints are the store's ("Go home" finds the one kept).
TEST_F(ProgramSubsystemsRouteCalculation, TheMapsStartLoadsTheWaypointsTheNavigatorRoutesTo) {
    {
        ProgramWaypoints kept;
        const os::String home(u"Home");
        ASSERT_NE(kept.store().create(os::Point{123456, 654321},
                                      os::DateTime::fromFields(2026, 12, 1, 8, 0, 0, 0, true), 0, false,
                                      &home, nullptr, true),
                  nullptr);
        ASSERT_TRUE(kept.store().save());
    }
    EXPECT_EQ(subsystems.waypoints(), nullptr);
    subsystems.run(Step::LoadWaypoints);
    ProgramWaypoints* waypoints = subsystems.waypoints();
    ASSERT_NE(waypoints, nullptr);
    ASSERT_EQ(waypoints->waypointCount(), 1);
    EXPECT_EQ(waypoints->position(0), (os::Point{123456, 654321}));
    EXPECT_FALSE(waypoints->isRemoved(0));
    // The cursor card finds the same waypoint.
    std::vector<const screens::CardWaypoint*> cards;
    screens::CursorWaypoints::current().waypoints(cards);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]->position(), (os::Point{123456, 654321}));
    // The position source menu picks from the store's list.
    EXPECT_TRUE(static_cast<bool>(screens::PositionSource::waypointPicker()));
    // The map draws the waypoints, and no trip while there is no trips module.
    ASSERT_NE(render::TrackModule::installed(), nullptr);
    EXPECT_EQ(render::TrackModule::installed()->loadedTrackCount(), 0u);
    struct Box final : app::InfoBox {
        void showInfoBox(const os::String& text) override { shown.push_back(text); }
        std::vector<os::String> shown;
    } box;
    navigator.setInfoBox(&box);
    EXPECT_TRUE(navigator.goHome());
    EXPECT_TRUE(box.shown.empty());

    subsystems.run(Step::ReleaseWaypoints);
    EXPECT_EQ(waypoints->waypointCount(), 0);
    screens::CursorWaypoints::current().waypoints(cards);
    EXPECT_TRUE(cards.empty());
    EXPECT_EQ(render::TrackModule::installed(), nullptr);
    EXPECT_FALSE(static_cast<bool>(screens::PositionSource::waypointPicker()));
    // Without the waypoints the box tells the user to make one.
    EXPECT_FALSE(navigator.goHome());
    EXPECT_EQ(box.shown.size(), 1u);
    navigator.setInfoBox(nullptr);
}

// The route planning module is built over the calculation service the
// table holds, so that its plans reach that service's worker.
TEST_F(ProgramSubsystemsRouteCalculation, ThePlanningModuleStandsOnTheTablesService) {
    auto* service = enterService();
    ASSERT_NE(service, nullptr);

    auto* planner = dynamic_cast<guidance::RouteCalcModule*>(
        navigator.modules().enter(subsystems.module(ModuleId::RouteCalculation, navigator)));
    ASSERT_NE(planner, nullptr);
    EXPECT_EQ(navigator.modules().find<guidance::RouteCalcModule>(), planner);
    // A destination becomes a plan from the present position, queued on
    // the service: its worker starts.
    EXPECT_FALSE(service->isWorkerRunning());
    planner->routeTo(app::RoutePlanPoint(os::Point{1000, 2000}));
    EXPECT_EQ(planner->state(), guidance::RouteCalcModule::kCalculating);
    EXPECT_TRUE(service->isWorkerRunning());

    navigator.modules().destroy<guidance::RouteCalcModule>();
    navigator.modules().destroy<guidance::RouteCalcService>();
}

// Heard on the complete stream at a priority just above or below the
// tracker's: what the tracker had matched when the fix came by.
class TrackerProbe final : public app::FixListener {
public:
    explicit TrackerProbe(const guidance::RoadMatcher*& tracker) : tracker_(tracker) {}
    void onFix(const app::GpsFix&) override {
        const guidance::RoadCandidate* best = tracker_ != nullptr ? tracker_->bestCandidate() : nullptr;
        seen.push_back(best != nullptr ? best->element.element : app::RoutingGraph::kNoElement);
    }
    std::vector<std::uint32_t> seen;

private:
    const guidance::RoadMatcher*& tracker_;
};

// The program's position tracker is the road matcher, subscribed by the
// start-up to the complete fixes ahead of every other listener (priority
// 1.0): a listener just below it hears each fix already matched, one just
// above before it is.  It matches a fix on a road of the demo tool's region
// to that road once the atlas is open, and forgets the atlas as it closes.
TEST(ProgramSubsystemsPositionTracker, TheMatcherHearsCompleteFixesFirstAndFollowsTheAtlas) {
    routing::testing::WrittenRegionAtlas region;
    ASSERT_NE(region.atlas, nullptr);
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator(subsystems);
    testing::OpenAtlasOpener opener(std::move(region.atlas));
    auto* maps = static_cast<app::CurrentMapModule*>(
        navigator.modules().enter(std::make_unique<app::CurrentMapModule>(opener, nullptr)));

    NavigatorServicesAccess::buildFixListeners(navigator);
    const guidance::RoadMatcher* tracker = navigator.roadMatcher();
    ASSERT_NE(tracker, nullptr);
    TrackerProbe before(tracker);
    TrackerProbe after(tracker);
    app::FixDispatcher& dispatcher = *navigator.fixDispatcher();
    dispatcher.subscribe(&before, 1.05f, app::FixDispatcher::kCompleteStream, false);
    dispatcher.subscribe(&after, 0.95f, app::FixDispatcher::kCompleteStream, false);
    NavigatorServicesAccess::subscribeFixListeners(navigator);

    // A car road of the first town, driven its stored way: two fixes on
    // its first segment, a second apart.
    const map::demo::Model& model = region.region->model;
    const map::demo::TownGraph& town = region.region->roads.towns[0];
    std::uint32_t e = 0;
    while (e < town.edges.size() &&
           !(town.edges[e].forward && map::demo::carsMayUse(model.roads[town.edges[e].road].kind)))
        ++e;
    ASSERT_LT(e, town.edges.size());
    const map::demo::Node& a = model.nodes[town.edges[e].points[0]];
    const map::demo::Node& b = model.nodes[town.edges[e].points[1]];
    const auto along = [&](double t, double seconds) {
        app::GpsFix fix;
        fix.time = os::DateTime::fromFields(2026, 5, 4, 10, 0, 0, 0, true)
                       .addMilliseconds(static_cast<std::int64_t>(seconds * 1000.0));
        // Some 4 m off the road: a match at no distance and no heading
        // error scores 0, which is never published.
        const os::Point p{static_cast<std::int32_t>(a.x + t * (b.x - a.x)) + 150,
                          static_cast<std::int32_t>(a.y + t * (b.y - a.y)) + 150};
        fix.longitude = static_cast<float>(os::geo::unitsToDegrees(p.x));
        fix.latitude = static_cast<float>(os::geo::unitsToDegrees(p.y));
        fix.speed = 20.0f;
        fix.heading = os::geo::bearing(os::Point{a.x, a.y}, os::Point{b.x, b.y});
        fix.horizontalError = 5.0f;
        // Simulated: the dispatcher takes its time as it stands, with no
        // receiver clock to judge first.
        fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED |
                    app::GpsFix::FIX_HEADING | app::GpsFix::FIX_HORIZONTAL_ERROR | app::GpsFix::FIX_SIMULATED;
        return fix;
    };
    const std::uint32_t road =
        app::RoutingGraph::makeElementId(static_cast<std::int32_t>(region.number[0]), 2 * e);
    const std::uint32_t none = app::RoutingGraph::kNoElement;

    // No atlas yet: nothing to match.
    dispatcher.deliverFix(along(0.3, 0.0), app::FixDispatcher::kCompleteStream);
    ASSERT_TRUE(maps->open(u"\\Region\\Index", 1033, 1033));
    dispatcher.deliverFix(along(0.4, 1.0), app::FixDispatcher::kCompleteStream);
    dispatcher.deliverFix(along(0.6, 2.0), app::FixDispatcher::kCompleteStream);
    EXPECT_EQ(before.seen, (std::vector<std::uint32_t>{none, none, road}));
    EXPECT_EQ(after.seen, (std::vector<std::uint32_t>{none, road, road}));

    // What the fix history asks of the tracker and the atlas through the
    // program: the open atlas, the tracker's last match and its direction;
    // a candidate on the route only once there is a route.  The tracker
    // came after the history, which was handed it then.
    ASSERT_NE(navigator.history(), nullptr);
    EXPECT_EQ(navigator.history()->ownRoute().tracker(), tracker);
    EXPECT_EQ(navigator.history()->ownRoute().routeManager(), nullptr);
    gps::ApplicationRouteFollowing following = navigator.history()->ownRoute();
    std::uint32_t matchTick = 0;
    float roadHeading = 0;
    EXPECT_TRUE(following.mapOpen());
    EXPECT_TRUE(following.lastMatchTick(matchTick));
    EXPECT_EQ(matchTick, tracker->lastUpdateTick());
    float trackerHeading = -1;
    EXPECT_EQ(following.headingAlongRoute(roadHeading), tracker->currentDirection(trackerHeading));
    EXPECT_EQ(roadHeading, trackerHeading);
    gps::RouteCandidate onRoute;
    EXPECT_FALSE(following.findRouteCandidate(onRoute));

    // The route manager's lane search reads the tracker's atlas: the
    // matched road's shape the way it is driven, and the lanes the demo
    // tool gave the turns at its end.
    os::testing::TempDeviceRoot root;
    std::unique_ptr<app::Service> routes = subsystems.service(ServiceId::RouteManager, navigator);
    auto* manager = dynamic_cast<guidance::RouteManager*>(routes.get());
    ASSERT_NE(manager, nullptr);
    // The history is handed the manager as it is built, and the manager
    // the tracker whose lanes it reads.
    EXPECT_EQ(navigator.history()->ownRoute().routeManager(), manager);
    EXPECT_EQ(manager->roadMatcher(), tracker);
    guidance::LaneAtlas* lanes = manager->laneAtlas();
    ASSERT_NE(lanes, nullptr);
    EXPECT_EQ(lanes, navigator.tracker()->laneQueries());
    os::Vector<os::Point> shape;
    ASSERT_TRUE(lanes->elementShape(static_cast<std::int32_t>(road), shape));
    ASSERT_GE(shape.size(), 2u);
    EXPECT_EQ(shape[0], (os::Point{a.x, a.y}));
    std::uint8_t planned = 0;
    for (const map::demo::TurnLaneRecord& r : map::demo::townTurnLanes(model, region.region->roads, 0))
        if (r.fromEdge == e && r.fromAlong) planned = r.fromCount;
    EXPECT_EQ(lanes->readJunction(static_cast<std::int32_t>(road)).laneCount, planned);

    // Closing the atlas drops what was matched on it.
    maps->close();
    EXPECT_EQ(manager->laneAtlas(), nullptr);
    subsystems.releasing(ServiceId::RouteManager, navigator);
    EXPECT_EQ(navigator.history()->ownRoute().routeManager(), nullptr) << "taken back before it goes";
    routes.reset();
    EXPECT_EQ(tracker->bestCandidate(), nullptr);
    dispatcher.deliverFix(along(0.7, 3.0), app::FixDispatcher::kCompleteStream);
    EXPECT_EQ(after.seen.back(), none);

    dispatcher.unsubscribe(&before);
    dispatcher.unsubscribe(&after);
    NavigatorServicesAccess::unsubscribeFixListeners(navigator);
    NavigatorServicesAccess::dropPositionTracker(navigator);
    navigator.modules().destroy<app::CurrentMapModule>();
}

// A route of two points on element 7, as the planner would hand one over.
std::unique_ptr<guidance::CompositeRoute> guidanceModulesRoute() {
    auto leg = std::make_unique<guidance::RoadAheadRoute>();
    // Points go in from the last.
    leg->appendPoint(os::Point3{1000, 3000, 0}, 5, 7);
    leg->appendPoint(os::Point3{1000, 1000, 0}, 5, 7);
    leg->finish();
    auto route = std::make_unique<guidance::CompositeRoute>();
    if (!route->appendLeg(std::move(leg), app::RoutePlanPoint(os::Point{1000, 3000}))) return nullptr;
    return route;
}

// The path ahead and the jam runs are built over the program's route
// manager only, hear its route changes while they live, and leave it and
// the fix dispatcher when they go: the notifications and fixes that follow
// reach nothing that is gone (the sanitizer would tell).
TEST(ProgramSubsystemsGuidanceModules, ThePathAheadAndTheJamRunsListenToTheRouteManagerWhileTheyLive) {
    os::testing::TempDeviceRoot root;
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator(subsystems);
    EXPECT_EQ(subsystems.module(ModuleId::PathAhead, navigator), nullptr) << "no route manager yet";
    EXPECT_EQ(subsystems.module(ModuleId::RouteJamRuns, navigator), nullptr);

    Member made = subsystems.service(ServiceId::RouteManager, navigator);
    ASSERT_NE(made.seams.routes, nullptr);
    made.object.release();
    NavigatorServicesAccess::setRouteManager(navigator,
                                             std::unique_ptr<guidance::RouteManager>(made.seams.routes));
    guidance::RouteManager* routes = navigator.routes();
    ASSERT_NE(routes, nullptr);
    app::FixDispatcher& fixes = *navigator.fixDispatcher();
    const std::uint32_t listeners = fixes.subscriberCount();
    navigator.modules().enter(subsystems.module(ModuleId::PathAhead, navigator));
    navigator.modules().enter(subsystems.module(ModuleId::RouteJamRuns, navigator));
    auto* ahead = navigator.modules().find<guidance::PathAheadModule>();
    auto* jams = navigator.modules().find<guidance::RouteJamRuns>();
    ASSERT_NE(ahead, nullptr);
    ASSERT_NE(jams, nullptr);
    EXPECT_EQ(fixes.subscriberCount(), listeners + 1) << "the path ahead hears the fixes";

    const std::unique_ptr<guidance::CompositeRoute> route = guidanceModulesRoute();
    ASSERT_NE(route, nullptr);
    const std::uint32_t rebuilds = ahead->mainThread().pendingCount();
    const std::uint32_t notes = jams->mainThread().pendingCount();
    routes->installPlannedRoute(*route, app::RouteOptions{}, 0);
    EXPECT_EQ(ahead->mainThread().pendingCount(), rebuilds + 1) << "the path ahead heard the route change";
    EXPECT_EQ(jams->mainThread().pendingCount(), notes + 1) << "the jam runs heard it";
    // The rebuild makes the route's provider, which hears the fixes too.
    while (ahead->mainThread().pendingCount() > 0)
        ahead->mainThread().invoke(ahead->mainThread().messageId(), 0);
    ASSERT_NE(dynamic_cast<guidance::RoutePathProvider*>(ahead->currentProvider().get()), nullptr);
    EXPECT_EQ(fixes.subscriberCount(), listeners + 2);
    routes->clearRoute();
    EXPECT_EQ(ahead->mainThread().pendingCount(), 1u) << "the clearing dropped the route's provider";

    navigator.modules().destroy<guidance::RouteJamRuns>();
    navigator.modules().destroy<guidance::PathAheadModule>();
    EXPECT_EQ(fixes.subscriberCount(), listeners);
    routes->installPlannedRoute(*route, app::RouteOptions{}, 0);
    routes->clearRoute();
    app::GpsFix fix;
    fix.flags = app::GpsFix::FIX_POSITION;
    fixes.deliverFix(fix, app::FixDispatcher::kCompleteStream);
    fixes.deliverFix(fix, app::FixDispatcher::kFastStream);
    guidance::RouteProgressEvent moved;
    routes->dispatcher().dispatch(moved);
    subsystems.releasing(ServiceId::RouteManager, navigator);
    NavigatorServicesAccess::setRouteManager(navigator, nullptr);
}

// In a run nobody sees, the first start's questions are said on standard
// error and the start goes on, since an answer on the screen would never
// come: the safety warning counts as read; the cloud and friends offers are
// declined, as either would need a login nobody can type.
TEST(ProgramSubsystemsUnseenQuestions, ARunWithoutADisplaySaysThemAndGoesOn) {
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    struct Case {
        Dialog dialog;
        std::int32_t answer;
        const char* said;
    };
    const Case cases[] = {
        {Dialog::SafetyWarning, 1,
         "orvalis: WARNING: When used in a vehicle, it is the sole responsibility of the driver"},
        {Dialog::CloudOffer, 0, "orvalis: Orvalis.Cloud: not synchronizing"},
        {Dialog::FriendsOffer, 0, "orvalis: Orvalis.Friends: not turned on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::istringstream in;
        std::ostringstream out, err;
        setUnseenQuestions({&in, &out, &err, false});
        ProgramSubsystems subsystems;
        EXPECT_EQ(subsystems.ask(c.dialog), c.answer);
        setUnseenQuestions({});
        EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
        EXPECT_TRUE(out.str().empty());
    }
}

TEST(ProgramSubsystemsAvatarStore, TheStoreKeepsTheAvatarsFolderAndServesTheImageCache) {
    os::testing::TempDeviceRoot root;
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator(subsystems);
    std::unique_ptr<app::Service> member = subsystems.service(ServiceId::AvatarStore, navigator);
    auto* avatars = dynamic_cast<services::AvatarStoreService*>(member.get());
    ASSERT_NE(avatars, nullptr);
    EXPECT_EQ(graphics::AvatarSource::current(), &avatars->images());
    EXPECT_TRUE(
        avatars->store().filePath(0xab, 32).equals(app::ContentFolders::avatarsFolder().join(u"ab_32.png")));
    member.reset();
    EXPECT_EQ(graphics::AvatarSource::current(), nullptr);
}

TEST(ProgramSubsystemsFmTransmitter, ThisPlatformHasNoTransmitterSoNoModule) {
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator(subsystems);
    EXPECT_EQ(subsystems.module(ModuleId::FmTransmitter, navigator), nullptr);
}

}  // namespace
}  // namespace program

namespace program {
namespace {

// The battery button is offered only where the power supply tells a level;
// the choice belongs to the navigator and goes with it.
TEST(ProgramSubsystemsMapButtons, TheBatteryIsOfferedWhereThePowerSupplyTellsALevel) {
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    struct Case {
        const char* name;
        const char* capacity;  // null: a desktop without a battery
        bool offered;
    };
    for (const Case& c : {Case{"laptop", "55\n", true}, Case{"desktop", nullptr, false}}) {
        SCOPED_TRACE(c.name);
        os::testing::TempFolder supplies{"power"};
        std::filesystem::create_directories(supplies.path() + "/AC");
        std::ofstream(supplies.path() + "/AC/type") << "Mains\n";
        std::ofstream(supplies.path() + "/AC/online") << "1\n";
        if (c.capacity != nullptr) {
            std::filesystem::create_directories(supplies.path() + "/BAT0");
            std::ofstream(supplies.path() + "/BAT0/type") << "Battery\n";
            std::ofstream(supplies.path() + "/BAT0/capacity") << c.capacity;
        }
        ProgramSubsystems subsystems(supplies.path());
        {
            Navigator navigator(subsystems);
            const app::MapButtonGroup& battery = *app::MapButtons::findGroup(4);
            EXPECT_EQ(app::MapButtons::isOffered(battery, app::MapButtons::availability()), c.offered);
            EXPECT_EQ(app::isMapButtonVisible(4, 0), c.offered);
            // No traffic feed is set up and this program has no chat service.
            EXPECT_FALSE(app::MapButtons::availability().hasFeedSource());
            EXPECT_FALSE(app::MapButtons::availability().chatAvailable());
        }
        EXPECT_FALSE(app::MapButtons::availability().batteryLevelKnown());
    }
}

}  // namespace
}  // namespace program
