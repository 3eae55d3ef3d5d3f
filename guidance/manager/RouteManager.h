// The one object through which the program holds and drives the active
// route.  The map screen, menus, commands and dialogs ask it to calculate,
// extend, recalculate or clear a route; the route calculation service builds
// the request on its worker and hands it back; the manager installs the
// result on the application thread under its lock, stores the targets in
// "DataRoute.bin", tells its listeners, and answers the queries of map
// layers, gauges and warnings.
//
// Everything runs on the application thread but onJobDone, which the
// service calls on its worker and which only posts the finished request to
// the manager's main-thread queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/fixdispatch/FixListener.h"
#include "app/route/RouteDescription.h"
#include "app/route/RouteManagerSeam.h"
#include "app/route/RouteRecords.h"
#include "base/datetime/DateTime.h"
#include "base/files/Path.h"
#include "base/settingsfile/Setting.h"
#include "base/threads/EventDispatcher.h"
#include "base/threads/Mutex.h"
#include "guidance/calc/RouteCalcService.h"
#include "guidance/guide/LanesAhead.h"
#include "guidance/guide/ManeuverAnnouncer.h"
#include "guidance/manager/RouteHolder.h"
#include "guidance/manager/RouteStore.h"
#include "guidance/route/LaneInfo.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"

namespace app {
class Application;
class CurrentMapModule;
class JamSource;
class UserJamSource;
struct MapClosingEvent;
}  // namespace app
namespace os {
class EventConnections;
class LocalClock;
class Functor;
class MainThreadQueue;
}  // namespace os
namespace map {
struct RoadPoint;
}  // namespace map
namespace render {
class MapViewport;
}  // namespace render

namespace guidance {

class RouteRequest;
struct RoadCandidate;
class RoadMatcher;
class VehicleQuestion;

// The traffic modules' user-jam source; null while there is none.
app::UserJamSource* userJamModule(app::Application& application);

// Sent through the manager's dispatcher; they carry no data.
struct RouteChangedEvent : os::TypedEvent<RouteChangedEvent> {};
struct RouteProgressEvent : os::TypedEvent<RouteProgressEvent> {};

// What the route manager shares with the other followers of a route: the
// progress along it and the listeners told of it.
class RouteTracker {
public:
    virtual ~RouteTracker() = default;
    // The vehicle is matched to another element than the route's.
    virtual void onElementMismatch(std::int32_t /*routeElement*/, std::int32_t /*candidateElement*/) {}

protected:
    // When points were last passed (UTC).
    os::DateTime lastProgressTime_;
    // A point was passed since the route was installed.
    bool progressed_ = false;
    // The point passed last.
    RoutePoint currentPoint_;
    // Not owned; registration order is notification order.
    std::vector<app::RouteManagerListener*> listeners_;
};

class RouteManager final : public app::RouteManagerSeam,
                           public RouteTracker,
                           public app::FixListener,
                           private os::SettingListener,
                           private RouteCalcClient {
public:
    // Route states.
    static constexpr std::int32_t kNotFollowing = 0;
    static constexpr std::int32_t kOnRoute = 1;
    static constexpr std::int32_t kOffRoute = 2;
    static constexpr std::int32_t kArrived = 3;
    // The active route is recalculated and stays active meanwhile.
    static constexpr std::int32_t kRecalculating = 4;
    // A new route is calculated; the old one is hidden meanwhile.
    static constexpr std::int32_t kCalculating = 5;

    // How startPointFor found the start.
    static constexpr std::int32_t kStartAtPosition = 0;
    static constexpr std::int32_t kStartAtActivePending = 1;
    static constexpr std::int32_t kStartAtPending = 2;
    static constexpr std::int32_t kStartAtDefault = 3;

    // Calculation types.
    static constexpr std::int32_t kNewRoute = 0;
    static constexpr std::int32_t kRecalculation = 1;
    // A new route that clears the active one when the user refuses to
    // change the vehicle.
    static constexpr std::int32_t kNewRouteOrNone = 2;

    // A route at least this long is a long route.
    static constexpr std::uint32_t kLongRouteMetres = 50000;
    // Application command 9, traffic changed; parameter bit 1: the active
    // route is re-evaluated against the traffic sources.
    static constexpr std::int32_t kTrafficChangedCommand = 9;
    static constexpr std::intptr_t kTrafficAffectsRoute = 2;

    // service (may be null: nothing is calculated, every request fails) and
    // mapModule (may be null) must outlive the manager.  The route store is
    // the file at storePath.
    RouteManager(app::Application& application, RouteCalcService* service, app::CurrentMapModule* mapModule,
                 os::Path storePath = routeStorePath());
    // Detaches from the service, the settings and the atlas events, and
    // stores the route one last time.
    ~RouteManager() override;
    RouteManager(const RouteManager&) = delete;
    RouteManager& operator=(const RouteManager&) = delete;

    // --- The application's queries ------------------------------------------------------
    bool hasRoute() override;
    float getRouteLength() override;
    std::int32_t getRouteBounds(os::Rect& out) override;
    bool isRoadRoute() override { return isRouteCosted(); }
    std::uint32_t planPointCount() override { return hasRoute() ? getTargetCount() : 0; }
    // The targets: the route's, else the kept plan's.
    std::uint32_t routePointCount() override { return getTargetCount(); }
    bool getRoutePoint(std::int32_t n, app::RoutePointRecord& out) override;
    // getTravelSeconds and getTimeToNextTarget.
    std::uint32_t remainingTime() override;
    std::uint32_t remainingTimeToNextPoint() override;
    // The bearing to the route's next point, as getBearingToRoute finds it,
    // in float degrees.
    bool desiredCourse(float& degrees) override;
    std::unique_ptr<app::RouteIterator> getRouteIterator3(std::int32_t fromPoint) override;
    bool getPendingPoint(app::RoutePlanPoint& out) override;
    bool firstRoutePoint(double point[2]) override;
    // distanceToRoute.
    std::uint32_t distanceOffset() override { return distanceToRoute_; }
    std::int32_t getLastBuildMs() override { return lastBuildMs_.load(); }
    void setLastBuildMs(std::int32_t ms) override { lastBuildMs_.store(ms); }
    std::int32_t getState() override { return state_; }
    // getTravelTime: the seconds and the jam delay in them.
    void getRouteTimes(std::int32_t& remaining, std::int32_t& inTraffic) override;
    void getLanes(app::RouteLanes& out) override;
    // The turn list with the targets between the legs, from that item on.
    std::unique_ptr<app::RouteItemIterator> getRouteIterator2(std::int32_t index) override;
    // remainingDistance, on the scale of the items' distances to the end.
    std::uint32_t positionMeasure() override { return remainingDistance_; }
    // getCurrentName.
    os::String currentStreetName() override { return getCurrentName(); }
    bool findRouteCandidate(bool fallback, app::RoadCandidate& out) override;
    bool firstCandidate(app::RoadCandidate& out) override;

    void addListener(app::RouteManagerListener* listener) override;
    void removeListener(app::RouteManagerListener* listener) override;

    // --- The application's requests -----------------------------------------------------
    void startCalculation(const app::RoutePlanPoint& destination) override;
    // A new route to the point, as startCalculation.
    void routeToPoint(const app::RoutePlanPoint& point) override;
    void appendPoint(const app::RoutePlanPoint& point) override;
    // setPendingPoint with the point's position and name; the previous
    // pending point is always kept for restorePendingPoint.
    void setPendingPoint(const app::RoutePlanPoint& point, std::int32_t flag) override;
    void clearRoute() override;
    // discardSavedState.
    void clearHolderFlag() override;
    // The next instruction said again as it stands now.
    void repeatPrompt() override;
    // refreshNames.
    void setLanguage(std::uint16_t language) override;
    // setJamsUsage (use, show, useChanged).
    void setJamsOptions(bool show, bool use, bool useChanged) override;

    // --- Fixes and following ------------------------------------------------------------------
    // Every fix that carries anything is followed on the route (after the
    // road matcher has placed it); a failure inside is dropped with the fix.
    void onFix(const app::GpsFix& fix) override;
    // The sources stopped: value 1 of onGpsStatus.
    void onGpsStopped(bool stopped) override;
    // Value 1 (the position is gone): the last road point and the lanes are
    // forgotten.
    void onGpsStatus(std::int32_t kind, std::int32_t value);
    void followRoute(const app::GpsFix& fix);
    // What the announcements and the lanes of this fix are told.
    AnnounceInputs announceInputs();
    LanesInputs lanesInputs();
    // Passes n points of the route.
    void advance(std::uint32_t n);
    // The position on the route from the road candidates: the points passed
    // and the state.  False when they cannot tell.
    bool locateOnRoute(std::int32_t& passed, std::int32_t& state,
                       const std::vector<RoadCandidate>& candidates);
    // The points a position off the road graph has passed: n, when true.
    bool straightProgress(const os::Point& position, std::uint32_t& n);
    // The bearings from which point k counts as not yet passed, clockwise
    // from first to second, in degrees.
    void passedSector(std::int32_t k, float& first, float& second);
    // A calculation from the position to the next target, preferring the
    // route's tail unless the vehicle keeps leaving the route far from where
    // it was planned.
    void detour(std::unique_ptr<os::Functor> completion, bool newRoute);
    // Forgets the times of leaving the route older than the window and
    // answers whether a detour from start keeps to the route's tail.
    bool keepsRouteTail(const os::Point& start);
    // Local times of leaving the route, oldest first.
    std::vector<os::DateTime>& offRouteTimes() { return offRouteTimes_; }
    // Marks the next metres of the route as jammed for the user-jam module;
    // false when the module or the atlas cannot take it.
    bool userJam(std::uint32_t metres);
    // Fills the next ring slot with the elements of the route's next metres.
    void collectUserJam(std::uint32_t metres);
    const std::vector<std::int32_t>& userJamSlot(std::int32_t slot) const { return userJams_[slot]; }
    std::int32_t userJamIndex() const { return userJamIndex_; }
    // Where the follower reads the time; null is the system clock.  The
    // clock must outlive its installation.
    void setClock(os::LocalClock* clock) { clock_ = clock; }
    // Who answers when a calculation's route is too long for the vehicle
    // (the screens, which ask the user); without one such a route is
    // refused.  It must outlive its installation.
    void setVehicleQuestion(VehicleQuestion* question) { vehicleQuestion_ = question; }
    // The position tracker whose matches the manager reads and resets, and
    // whose route options it keeps; without one there is no match.  It must
    // outlive its installation.
    void setRoadMatcher(RoadMatcher* matcher) { roadMatcher_ = matcher; }
    RoadMatcher* roadMatcher() const { return roadMatcher_; }
    // Where the lanes ahead are read: the current atlas's lane queries,
    // asked anew on every fix (null while there are none: no lanes).
    using LaneAtlasSource = std::function<LaneAtlas*()>;
    void setLaneAtlas(LaneAtlasSource source) { laneAtlasSource_ = std::move(source); }
    // What the source gives now.
    LaneAtlas* laneAtlas() const { return laneAtlasSource_ ? laneAtlasSource_() : nullptr; }
    // The element that continues element most nearly straight on at its end
    // node (a road of the route at once), read through the road matcher's
    // atlas and the lane atlas's shapes; out receives it.  Its summary and
    // shape are answered, valid until the next call; null, out -1, when no
    // road goes on within 45 degrees or the atlas cannot tell.
    const map::RoadPoint* continuationOf(std::int32_t element, std::int32_t& out);

    // --- Queries of route management -------------------------------------------------------
    using app::RouteManagerSeam::getRouteIterator2;
    using app::RouteManagerSeam::getRouteIterator3;
    std::uint32_t getRouteDistance();
    // The active route's seven sequences (an empty holder without a route).
    void getRouteIterator1(RouteIteratorHolder& out, const render::MapViewport& view);
    void getRouteIterator2(RouteIteratorHolder& out, std::int32_t offset);
    void getRouteIterator3(RouteIteratorHolder& out, std::int32_t offset);
    void getRouteIterator4(RouteIteratorHolder& out, std::int32_t offset);
    void getRouteIterator5(RouteIteratorHolder& out, std::int32_t offset);
    void getRouteIterator6(RouteIteratorHolder& out, std::int32_t skip);
    void getRouteIterator7(RouteIteratorHolder& out, bool fromCurrent);
    // The targets from target n on: the route's, else the kept plan's.
    void getRoutePoint(RouteIteratorHolder& out, std::int32_t n);
    // The route's legs.
    void getRoutePlan(RouteIteratorHolder& out);
    std::uint32_t getTargetCount() const { return holder_->targetCount(); }
    // The passed route's legs, then the active route's first leg.
    void getDrivenLegs(RouteIteratorHolder& out);
    void clearPendingPoint() { holder_->pending.set = false; }
    bool isRouteCosted();
    bool routeCoversElement(std::int32_t elementId);
    // The first of the position tracker's candidates whose element the
    // route covers; with fallback, else the first candidate; null without.
    const RoadCandidate* findRouteCandidate(bool fallback);
    // The road element after elementId along the active route, from the
    // present position on, and its summary with its polyline (and route
    // values) read from the open atlas; -1 when elementId is not ahead, is
    // the last, or the next cannot be read.
    std::int32_t nextRoadElement(std::int32_t elementId, map::RoadPoint& data);
    // {seconds, delay} to the destination; {-1, 0} without a route.
    TravelTime getTravelTime();
    std::int32_t getTravelSeconds();
    std::int32_t getTimeToNextTarget();
    os::String getCurrentName();
    bool getBearingToRoute(std::int32_t& degrees);

    std::uint32_t remainingDistance() const override { return remainingDistance_; }
    std::uint32_t remainingViaRoad() const { return remainingViaRoad_; }
    std::uint32_t nextTurnDistance() const { return nextTurnDistance_; }
    std::uint32_t secondTurnDistance() const { return secondTurnDistance_; }
    std::uint32_t distanceToRoute() const { return distanceToRoute_; }
    std::uint32_t nextTargetDistance() const override { return nextTargetDistance_; }
    bool longRoute() const { return longRoute_; }
    // The lanes of the next junction that getLanes hands the gauges; filled
    // by whoever finds them on the route ahead, emptied by the manager when
    // the route changes or goes.
    LaneInfo& laneInfo() { return laneInfo_; }
    // The approach and connectors of the junction whose lanes are shown.
    const os::Vector<std::int32_t>& laneElements() const { return lanes_.laneElements(); }
    // How far the announcements have got along the route.
    AnnouncementProgress& announcementProgress() { return announcer_.progress(); }
    const RouteHolder& holder() const { return *holder_; }
    os::Mutex& lock() { return lock_; }
    os::EventDispatcher& dispatcher() { return dispatcher_; }

    // --- Pending point ----------------------------------------------------------------------
    void storePendingPoint(const app::RoutePlanPoint& point, bool active);
    // Ignored while a position source is in use.
    void setPendingPoint(const os::Point& position, const os::String& name);
    bool restorePendingPoint();
    // The matched or last known position, else the route's first point,
    // else the map's default position (false for these two).
    bool makeStartPoint(app::RoutePlanPoint& out);
    // Fills the start of a calculation; answers how it was found.
    std::int32_t startPointFor(app::RoutePlanPoint& out);
    void adoptStartPoint(const app::RoutePlanPoint& start, std::int32_t found);
    // The fix history's valid position matched to a road, in map units.
    static bool matchedPosition(app::Application& application, os::Point& out);

    // {seconds, delay} of the route with metres to reach it, at the average
    // speed, with 20 per cent added.
    TravelTime estimateTime(RouteBase& route, std::uint32_t metresToRoute);

    // --- Jams and names ---------------------------------------------------------------------
    void toggleJamsUsage();
    void setJamsUsage(bool use, bool show, bool report);
    void refreshNames();
    // Distances from the position: mode 0 following, 1 a new route, 2 an
    // extended route.
    void updateDistances(const os::Point& position, std::int32_t mode);
    void clearUserJams();

    // --- Requests and completion ------------------------------------------------------------
    void insertViaPoint(const app::RoutePlanPoint& point);
    void skipNextTarget();
    void recalculate(std::unique_ptr<os::Functor> completion);
    void reroute(std::unique_ptr<os::Functor> completion);
    void recalculateForSettings();
    void checkJams(std::unique_ptr<os::Functor> completion);
    void onJamsUpdated(bool changed, bool check);
    void cancelCalculation(bool wait);
    void dropRoute();
    void installPlannedRoute(const CompositeRoute& route, const app::RouteOptions& options,
                             std::int32_t timeMargin);
    void installPlannedRouteFrom(const CompositeRoute& route, const app::RouteOptions& options,
                                 std::int32_t timeMargin, const app::RoutePlanPoint& start);
    void setRouteFromDescription(const app::RouteDescription& description);
    void saveState();
    void restoreState(std::unique_ptr<os::Functor> completion);
    void discardSavedState();
    // Checks the vehicle, sets the state and submits; type kNewRoute,
    // kRecalculation or kNewRouteOrNone.
    void calculate(std::unique_ptr<RouteRequest> request, std::int32_t type);
    // The finished request, on the application thread.
    void onRouteCalculated(std::unique_ptr<RouteRequest> request);
    // Cancels the calculation, drops the route and the plan, stores the
    // empty route.
    void clearRouteCore();

    // --- The route store ----------------------------------------------------------------------
    void saveRoute();
    void forgetStoredRoute();
    // At start-up, once the maps are open: the stored targets, calculated
    // anew from the current position.  What the store held comes back: for
    // a damaged file, which is forgotten, the caller tells the user.
    RouteStoreLoad loadRoute();
    const os::Path& storePath() const { return store_.path(); }

    // The queue that carries finished requests to the application thread.
    os::MainThreadQueue& completions() { return *completions_; }

private:
    class CompletionTask;
    friend class CompletionTask;
    // The lane search's atlas: whatever the installed source gives now.
    class CurrentLaneAtlas final : public LaneAtlas {
    public:
        explicit CurrentLaneAtlas(const RouteManager& manager);
        JunctionLanes readJunction(std::int32_t element) override;
        bool elementShape(std::int32_t element, os::Vector<os::Point>& out) override;

    private:
        LaneAtlas* current() const;
        const RouteManager& manager_;
    };

    // Worker thread.
    void onJobDone(std::unique_ptr<RouteRequest> request) override;
    void settingsChanged(const os::List<os::Setting*>& settings) override;
    void onMapClosing(app::MapClosingEvent& event);

    void registerSettings();
    void unregisterSettings();
    // The jam source of the traffic sources for a request with these
    // options; null without traffic sources or when the options use no jams.
    app::JamSource* jamSourceForRequest(const app::RouteOptions& options) const;
    void submit(std::unique_ptr<RouteRequest> request);
    void cancelAll(bool wait);
    void askVehicle(std::unique_ptr<RouteRequest> request, std::int32_t type);
    void acceptVehicleChange(std::unique_ptr<RouteRequest> request);
    void switchToCar(RouteRequest& request);
    // The start, then a leg to every target.
    void fillLegs(RouteRequest& request);
    void preferRouteTail(app::RouteOptions& options);
    // The planner's route installed; start null: the start point now.
    void installPlanned(const CompositeRoute& route, const app::RouteOptions& options,
                        std::int32_t timeMargin, const app::RoutePlanPoint* start);
    std::unique_ptr<os::Functor> defaultCompletion();
    // The route and the passed route deleted, the plan emptied; under the
    // lock, which the caller holds.
    void deleteRoutes();
    void resetGuidance();
    bool hasMarks();
    void playRouteSound(std::int32_t sound);
    void redraw();
    os::DateTime now(bool utc) const;

    void notifyRouteChanged();
    void notifyRouteCleared(bool dropped);
    // From the matched route point, else from the last known position at
    // least 100 m away, to the route's next point.
    bool bearingToRoute(float& degrees);

    app::Application& application_;
    RouteCalcService* service_;
    RouteCalcQueue* queue_ = nullptr;
    app::CurrentMapModule* mapModule_;
    RouteStore store_;

    os::Mutex lock_;
    std::unique_ptr<RouteHolder> holder_;
    app::RoutePlanPoint lastRoadPoint_;
    bool lastRoadPointValid_ = false;
    std::int32_t state_ = kNotFollowing;
    os::DateTime lastChangeTime_;
    std::uint32_t routeDistance_ = 0;
    std::uint32_t remainingDistance_ = 0;
    std::uint32_t remainingViaRoad_ = 0;
    std::uint32_t nextTurnDistance_ = 0;
    std::uint32_t secondTurnDistance_ = 0;
    std::uint32_t distanceToRoute_ = 0;
    bool longRoute_ = false;
    bool viaSoundPlayed_ = false;
    std::uint32_t nextTargetDistance_ = 0;
    // Where the last fix was, {0, 0} before the first, and its HDOP.
    os::Point lastPosition_{0, 0};
    bool lastHdopReported_ = false;
    float lastHdop_ = 0.0f;
    ManeuverAnnouncer announcer_{nullptr};
    LaneInfo laneInfo_;
    LaneAtlasSource laneAtlasSource_;
    CurrentLaneAtlas laneAtlas_{*this};
    LanesAhead lanes_{laneAtlas_, laneInfo_};
    bool jamsChanged_ = false;
    std::vector<std::int32_t> userJams_[5];
    std::int32_t userJamIndex_ = 0;
    bool vehicleQuestionOpen_ = false;
    VehicleQuestion* vehicleQuestion_ = nullptr;
    RoadMatcher* roadMatcher_ = nullptr;
    std::unique_ptr<os::EventConnections> subscriptions_;
    std::unique_ptr<os::MainThreadQueue> completions_;
    std::unique_ptr<map::RoadPoint> continuation_;
    std::atomic<std::int32_t> lastBuildMs_{0};
    std::vector<os::DateTime> offRouteTimes_;
    std::int32_t plannerValue_ = 0;
    os::Point plannerStart_{0, 0};
    os::EventDispatcher dispatcher_;
    bool settingsRegistered_ = false;
    os::LocalClock* clock_ = nullptr;
};

}  // namespace guidance
