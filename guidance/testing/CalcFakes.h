// Stand-ins for the tests and the benchmark of route calculation: a route
// whose measures and points a test sets, a routing engine whose route
// building a test scripts (routes, failures, exceptions, builds that block
// until released or cancelled), the atlas access with the engine that
// builds over its atlases, and a client that keeps what is handed back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/route/JamSource.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "base/collections/Vector.h"
#include "guidance/calc/RouteCalcService.h"
#include "guidance/calc/RouteEngine.h"
#include "guidance/calc/RouteRequest.h"
#include "guidance/route/Route.h"
#include "guidance/route/RouteChoices.h"
#include "guidance/route/RoutePoint.h"
#include "map/testing/TestMap.h"

namespace guidance::testing {

// A route whose answers the test sets.  Counts its deletion.
class FakeRoute final : public Route {
public:
    explicit FakeRoute(std::int32_t length = 1000, bool pathCost = true)
        : length_(length), pathCost_(pathCost) {}
    ~FakeRoute() override {
        if (deletions != nullptr) deletions->fetch_add(1);
    }

    // A point with the flags, element, distance to the end and metres to the next point.
    FakeRoute& addPoint(std::uint32_t flags, std::int32_t elementId, std::int32_t distance,
                        std::int32_t value32) {
        RoutePoint point;
        point.setFlags(flags);
        point.elementId = elementId;
        point.distance = distance;
        point.value32 = value32;
        points.pushBack(point);
        return *this;
    }

    RouteIteratorHolder createManeuverIterator(const render::MapViewport&) override { return {}; }
    RouteIteratorHolder createTurnIterator(std::int32_t) override {
        if (turns.isEmpty()) return {};
        return RouteIteratorHolder(new RoutePointVectorIterator(turns));
    }
    RouteIteratorHolder createPointIterator(std::int32_t) override {
        return RouteIteratorHolder(new RoutePointVectorIterator(points));
    }
    RouteIteratorHolder createShapeIterator(std::int32_t) override { return {}; }
    RouteIteratorHolder createMarkIterator(std::int32_t) override {
        if (marks.isEmpty()) return {};
        return RouteIteratorHolder(new RoutePointVectorIterator(marks));
    }
    RouteIteratorHolder createElementIterator(std::int32_t) override {
        if (elements.isEmpty()) return {};
        return RouteIteratorHolder(new RoutePointVectorIterator(elements));
    }
    RouteIteratorHolder createContinuationIterator(bool) override {
        if (continuation.isEmpty()) return {};
        return RouteIteratorHolder(new RoutePointVectorIterator(continuation));
    }
    const os::Rect& bounds() override { return bounds_; }
    std::int32_t length() override { return length_; }
    std::int32_t pathCost() override { return pathCost_ ? length_ : 0; }
    TravelTime travelTime(app::JamSource*, float) override { return {seconds, delaySeconds}; }
    std::int32_t jamTime(app::JamSource*) override { return jamTimeValue; }
    bool hasPathCost() const override { return pathCost_; }
    bool coversElement(std::int32_t) override { return false; }
    bool atEnd() const override { return false; }
    bool hasPassedPoints() const override { return false; }
    std::int32_t remainingPart(const render::MapViewport&, os::Point&, os::Point&,
                               os::Vector<render::PolylineHandle>&, std::int32_t&, app::JamSource*) override {
        return 0;
    }
    std::int32_t passedPart(const render::MapViewport&, os::Point&, os::Point&,
                            os::Vector<render::PolylineHandle>&) override {
        return 0;
    }
    bool advance(std::uint32_t, std::uint32_t& passed, RoutePoint*) override {
        passed = 0;
        return true;
    }
    // The same answers; deletions are not counted for the copy.
    std::unique_ptr<Route> clone() const override {
        auto copy = std::make_unique<FakeRoute>(length_, pathCost_);
        copy->points = points;
        copy->continuation = continuation;
        copy->marks = marks;
        copy->turns = turns;
        copy->elements = elements;
        copy->seconds = seconds;
        copy->delaySeconds = delaySeconds;
        copy->jamTimeValue = jamTimeValue;
        return copy;
    }

    // Gives the route one point that marks it (a vignette road).
    void addMark() {
        RoutePoint point;
        point.setFlags(RoutePoint::kMarked);
        marks.pushBack(point);
    }

    // The element the next leg starts from; -1 for none.
    void setContinuation(std::int32_t elementId) {
        continuation.clearAndFree();
        if (elementId == -1) return;
        RoutePoint point;
        point.elementId = elementId;
        continuation.pushBack(point);
    }

    os::Vector<RoutePoint> points;
    os::Vector<RoutePoint> continuation;
    os::Vector<RoutePoint> marks;
    // The turn list, next turn first.
    os::Vector<RoutePoint> turns;
    // The element items, each with its elementId.
    os::Vector<RoutePoint> elements;
    std::int32_t seconds = 0;
    std::int32_t delaySeconds = 0;
    std::int32_t jamTimeValue = -1;
    std::atomic<int>* deletions = nullptr;

private:
    os::Rect bounds_{};
    std::int32_t length_;
    bool pathCost_;
};

// A jam source with a stamp the test moves.
class FakeJamSource final : public app::JamSource {
public:
    std::int32_t status(std::uint32_t, std::int32_t& a, std::int32_t& b) override {
        a = b = 1;
        return kNoInfo;
    }
    bool hasInfo(std::uint32_t) override { return false; }
    std::int32_t statusForDelay(std::uint32_t, std::uint32_t) override { return kNoInfo; }
    void attach(app::LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override { return stampValue; }
    bool isActive(std::int32_t) override { return true; }
    std::uint32_t stampValue = 0;
};

// The routes a build answers when asked for alternatives, main route first.
class FakeRouteChoices final : public RouteChoices {
public:
    void add(std::unique_ptr<Route> route) { routes_.push_back(std::move(route)); }
    std::size_t size() const override { return routes_.size(); }
    std::unique_ptr<Route> take(std::size_t i) override {
        return i < routes_.size() ? std::move(routes_[i]) : nullptr;
    }

private:
    std::vector<std::unique_ptr<Route>> routes_;
};

// What one call of the engine's route building saw.
struct BuildCall {
    // The atlas the route was built over.
    const map::Map* atlas = nullptr;
    std::int32_t fromX = 0;
    std::int32_t fromY = 0;
    // The graph node the start stands on; -1 for none.
    std::int32_t fromIndex = -1;
    std::int32_t toX = 0;
    std::vector<std::int32_t> fromElements;
    std::vector<os::Point> toCandidates;
    std::int32_t optimization = 0;
    bool avoidHighways = false;
    bool headingKnown = false;
    app::JamSource* jamSource = nullptr;
    // The part of the request's progress the leg moves in; -1 without one.
    std::int32_t progressStart = -1;
    std::int32_t progressEnd = -1;
};

// A route the build finds beside its main route, as when asked for
// alternatives.
struct BuildAlternative {
    std::int32_t length = 1000;
    std::int32_t seconds = 0;
    bool pathCost = true;
};

// What the engine's route building does for one call.
struct BuildStep {
    enum Kind { Route, NoRoute, OutOfMemory, MapError, Block };
    Kind kind = Route;
    std::int32_t length = 1000;
    bool pathCost = true;
    std::int32_t continuation = -1;
    // The route's travel time and jam delay, seconds.
    std::int32_t seconds = 0;
    std::int32_t delay = 0;
    // The route's jam time; -1 says a closed road lies on it.
    std::int32_t jamTime = -1;
    // The route has a marked point.
    bool marked = false;
    // Not empty: the build answers the route and these as a route list.
    std::vector<BuildAlternative> alternatives;
};

// A routing engine whose route building follows the script (a route of
// 1000 m when the script is used up).  A Block step waits until release()
// or until the build's progress is cancelled, then answers no route.
class ScriptedRouteEngine final : public RouteEngine {
public:
    void buildRoute(map::Map& atlas, app::RouteResult& result, const app::RouteOptions* options) override;
    std::uint32_t routingFeatures(map::Map&, const app::RouteOptions*) override { return capabilities; }

    void script(BuildStep step);
    // Ends a blocked build.
    void release();
    // Waits until a build blocks (true) or a minute has passed.
    bool waitUntilBlocked();
    std::vector<BuildCall> calls();

    std::uint32_t capabilities = 0xFFFFFFFF;
    std::atomic<int>* routeDeletions = nullptr;
    // Called with the call's from x before each build, on the worker.
    std::function<void(std::int32_t)> onBuild;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<BuildStep> script_;
    std::vector<BuildCall> calls_;
    bool blocked_ = false;
    bool released_ = false;
};

// An atlas that keeps the languages it was set to, with the thread that set
// each.
class RecordingAtlas final : public map::testing::TestMap {
public:
    RecordingAtlas() : map::testing::TestMap(map::MapFileLocation{}) {}

    std::uint32_t getStamp() override { return stamp; }
    void setLanguage(std::uint16_t language) override;
    std::vector<std::pair<std::uint16_t, std::thread::id>> languages();

    std::uint32_t stamp = 1;

private:
    std::mutex mutex_;
    std::vector<std::pair<std::uint16_t, std::thread::id>> languages_;
};

// An instance of the atlas that the service opens: the languages it is set
// to are kept by a shared RecordingAtlas.
class RoutingMapInstance final : public map::testing::TestMap {
public:
    RoutingMapInstance(RecordingAtlas& languages, std::atomic<int>& closed)
        : map::testing::TestMap(map::MapFileLocation{}), languages_(languages), closed_(closed) {}
    ~RoutingMapInstance() override { closed_.fetch_add(1); }

    void setLanguage(std::uint16_t language) override { languages_.setLanguage(language); }

private:
    RecordingAtlas& languages_;
    std::atomic<int>& closed_;
};

// The application's atlas (appAtlas, whose stamp a test moves), the
// instances the service opens of it (whose languages instances keeps), and
// the engine a test hands the service beside this access, which builds
// over those instances.
class FakeAtlasAccess final : public RoutingAtlasAccess {
public:
    map::Map* applicationAtlas() override { return present ? &appAtlas : nullptr; }
    std::unique_ptr<map::Map> open(const map::MapFileLocation& location, std::uint16_t language) override;

    bool present = true;
    RecordingAtlas appAtlas;
    RecordingAtlas instances;
    ScriptedRouteEngine routing;
    std::atomic<int> opens{0};
    std::atomic<int> closed{0};
    std::atomic<std::uint16_t> openLanguage{0};
};

// Keeps the requests handed back, in order.
class RecordingClient final : public RouteCalcClient {
public:
    void onJobDone(std::unique_ptr<RouteRequest> request) override;
    // Waits until count requests came back; false after a minute.
    bool waitFor(std::size_t count);
    std::vector<std::unique_ptr<RouteRequest>> take();
    std::size_t count();
    // Runs on the worker with each request, before it is kept.
    std::function<void(RouteRequest&)> onDone;

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::unique_ptr<RouteRequest>> done_;
};

// A plan point at (x, y).
inline app::RoutePlanPoint planPoint(std::int32_t x, std::int32_t y = 0) {
    return app::RoutePlanPoint(os::Point{x, y});
}

}  // namespace guidance::testing
