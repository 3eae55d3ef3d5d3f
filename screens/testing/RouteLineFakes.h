// What the tests of the route line, the markers and the route status panel
// drive them with: an active route whose answers the test sets, a leg made of
// runs of points with their traffic levels, and a line renderer that records
// what it is handed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/route/JamSource.h"
#include "app/route/RouteDescription.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/Route.h"
#include "render/view/PolylineStore.h"
#include "screens/mapscreen/route/ActiveRoute.h"
#include "screens/mapscreen/route/RouteLineLayer.h"

namespace screens::testing {

// A leg whose geometry ahead is the runs given, each a record of the
// polyline store with its traffic level, and whose geometry behind is one
// run.  An empty leg is a straight line: it has no road geometry.
class RunLeg final : public guidance::Route {
public:
    // The points must not be empty in the first and last run: remainingPart reads the leg's two
    // ends from them.
    struct Run {
        std::vector<os::Point3> points;
        std::int32_t traffic = render::PolylineRecord::kNoTraffic;
    };

    // With road false the leg keeps its length but reports no path cost: hasPathCost is false and
    // pathCost 0, whatever the length.
    explicit RunLeg(std::int32_t length = 1000, bool road = true) : length_(length), road_(road) {}

    // Runs are kept in call order, which matters: the first supplies the start point and the
    // reported status, the last supplies the end point. Returning the leg lets calls be chained.
    RunLeg& ahead(std::vector<os::Point3> points, std::int32_t traffic = render::PolylineRecord::kNoTraffic) {
        runs.push_back(Run{std::move(points), traffic});
        return *this;
    }

    // An empty maneuver list gives an empty holder, not an iterator without points.
    guidance::RouteIteratorHolder createManeuverIterator(const render::MapViewport&) override {
        if (maneuvers.isEmpty()) return {};
        return guidance::RouteIteratorHolder(new guidance::RoutePointVectorIterator(maneuvers));
    }
    guidance::RouteIteratorHolder createTurnIterator(std::int32_t) override { return {}; }
    guidance::RouteIteratorHolder createPointIterator(std::int32_t) override { return {}; }
    guidance::RouteIteratorHolder createShapeIterator(std::int32_t) override { return {}; }
    guidance::RouteIteratorHolder createMarkIterator(std::int32_t) override { return {}; }
    guidance::RouteIteratorHolder createElementIterator(std::int32_t) override { return {}; }
    guidance::RouteIteratorHolder createContinuationIterator(bool) override { return {}; }
    // Rebuilt from the runs ahead on each call, so runs added later are counted; the driven run is
    // left out. The reference is to a member that the next call overwrites.
    const os::Rect& bounds() override {
        bounds_ = os::Rect();
        for (const Run& run : runs)
            for (const os::Point3& p : run.points) bounds_.add(p.xy());
        return bounds_;
    }
    std::int32_t length() override { return length_; }
    std::int32_t pathCost() override { return road_ ? length_ : 0; }
    guidance::TravelTime travelTime(app::JamSource*, float) override { return {0, 0}; }
    std::int32_t jamTime(app::JamSource*) override { return 0; }
    bool hasPathCost() const override { return road_; }
    bool coversElement(std::int32_t) override { return false; }
    bool atEnd() const override { return false; }
    bool hasPassedPoints() const override { return !behind.empty(); }
    // Writes one polyline record for each run ahead and returns how many pieces were made. Without
    // runs, from and to stay as the caller passed them. With hideAhead the ends and the status are
    // still set, but the result is 0 and no record is taken, which is how a leg outside the view
    // is told from one without geometry.
    std::int32_t remainingPart(const render::MapViewport&, os::Point& from, os::Point& to,
                               os::Vector<render::PolylineHandle>& pieces, std::int32_t& status,
                               app::JamSource* jams) override {
        // Emptied before the early returns, so a vector the caller reuses holds no handles from an
        // earlier call.
        pieces.resize(0);
        status = render::PolylineRecord::kNoTraffic;
        if (runs.empty()) return 0;
        from = runs.front().points.front().xy();
        to = runs.back().points.back().xy();
        // The whole leg reports the level of its first run: runs with levels 2 and 5 give status
        // 2. Only the pointer is tested here, not whether the jam data is active.
        if (jams != nullptr) status = runs.front().traffic;
        if (hideAhead) return 0;
        for (const Run& run : runs) {
            const std::int32_t record = store(run.points, false);
            // When no record or no points can be had, the pieces already made stay valid and the
            // count returned is smaller than the number of runs.
            if (record < 0) break;
            // Each record gets the level of its own run, narrowed to eight bits. Without jam data
            // the level is left as the pool handed it out.
            if (jams != nullptr)
                render::PolylineRecordPool::instance().record(record).trafficLevel =
                    static_cast<std::uint8_t>(run.traffic);
            pieces.pushBack(render::PolylineHandle{record, &render::pointAt});
        }
        return static_cast<std::int32_t>(pieces.size());
    }
    // The driven counterpart of remainingPart, with at most one piece. The points are stored in
    // the order of behind even when it was made backwards; only the reported ends are swapped. For
    // (10,0),(0,0) with behindReversed set, from is (0,0) and to is (10,0), while the record still
    // begins at (10,0).
    std::int32_t passedPart(const render::MapViewport&, os::Point& from, os::Point& to,
                            os::Vector<render::PolylineHandle>& pieces) override {
        pieces.resize(0);
        if (behind.empty()) return 0;
        // Made backwards, the run starts where the driven part ends.
        from = (behindReversed ? behind.back() : behind.front()).xy();
        to = (behindReversed ? behind.front() : behind.back()).xy();
        // The same switch marks the record as direct to the vehicle, which RecordingLines shows as
        // a "v" after the style.
        const std::int32_t record = store(behind, behindReversed);
        // If storing fails the result is 0, though from and to are already set.
        if (record >= 0) pieces.pushBack(render::PolylineHandle{record, &render::pointAt});
        return static_cast<std::int32_t>(pieces.size());
    }
    // Answers from jamRunList when there is jam data and the list is not empty, otherwise through
    // the base class. The list is appended to out whole, without regard to limit, and the sum of
    // the lengths is returned: runs of 300 and 200 give 500 even for a limit of 100.
    std::int32_t jamRuns(std::int32_t limit, os::Vector<guidance::JamRun>& out,
                         app::JamSource* jams) override {
        // Noted before the choice below, so a test sees the limit on either path.
        lastJamLimit = limit;
        if (jams == nullptr || jamRunList.empty()) return Route::jamRuns(limit, out, jams);
        std::int32_t total = 0;
        for (const guidance::JamRun& run : jamRunList) {
            out.pushBack(run);
            total += static_cast<std::int32_t>(run.length);
        }
        return total;
    }
    // Reports success with nothing passed and leaves the leg as it is; a test moves the position
    // by setting runs and behind itself.
    bool advance(std::uint32_t, std::uint32_t& passed, guidance::RoutePoint*) override {
        passed = 0;
        return true;
    }
    // Geometry, switches and jam runs are copied by value, so later changes to one leg do not show
    // in the other. The limit last asked for is not carried over and starts at -1 again.
    std::unique_ptr<guidance::Route> clone() const override {
        auto copy = std::make_unique<RunLeg>(length_, road_);
        copy->runs = runs;
        copy->behind = behind;
        copy->behindReversed = behindReversed;
        copy->hideAhead = hideAhead;
        copy->jamRunList = jamRunList;
        return copy;
    }

    std::vector<Run> runs;
    std::vector<os::Point3> behind;
    // The driven run was made from the position backwards.
    bool behindReversed = false;
    // The leg has geometry ahead, but none of it in the view.
    bool hideAhead = false;
    // Left empty, it makes jamRuns use the base class's answer.
    std::vector<guidance::JamRun> jamRunList;
    // Stays -1 until jamRuns is first called.
    std::int32_t lastJamLimit = -1;
    // The points that carry a maneuver, from the end of the leg back.
    os::Vector<guidance::RoutePoint> maneuvers;

private:
    // Puts the points into the shared point buffer and describes them in a pool record. Returns
    // the record's index, or -1 when either the pool or the buffer has no room; callers must check
    // before making a handle.
    static std::int32_t store(const std::vector<os::Point3>& points, bool directToVehicle) {
        render::PolylineRecordPool& pool = render::PolylineRecordPool::instance();
        const std::int32_t record = pool.allocate();
        if (record < 0) return -1;
        const auto n = static_cast<std::uint32_t>(points.size());
        const std::int32_t first = render::PointBuffer::append(n);
        if (first < 0) return -1;
        // The points lie in one unbroken stretch: with first 40 and three points, slots 40 to 42
        // are filled, and the record holds 40 and the count 3.
        for (std::uint32_t i = 0; i < n; ++i)
            render::PointBuffer::data()[first + static_cast<std::int32_t>(i)] = points[i];
        render::PolylineRecord& line = pool.record(record);
        line.points3d = first;
        line.count = static_cast<std::int32_t>(n);
        // Added to the flags the record already has, not put in their place.
        if (directToVehicle) line.flags |= render::PolylineRecord::kDirectToVehicle;
        return record;
    }

    os::Rect bounds_;
    std::int32_t length_;
    bool road_;
};

// Jam data whose activity the test sets.
class FakeJams final : public app::JamSource {
public:
    // The two output arguments are not written, so a caller must go by kNoInfo alone.
    std::int32_t status(std::uint32_t, std::int32_t&, std::int32_t&) override { return kNoInfo; }
    bool hasInfo(std::uint32_t) override { return false; }
    std::int32_t statusForDelay(std::uint32_t, std::uint32_t) override { return kNoInfo; }
    void attach(app::LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    // A constant stamp: changing active does not show up as new data to a caller that compares
    // stamps.
    std::uint32_t stamp() override { return 1; }
    // Any kind other than kRouting is inactive, even while active is set.
    bool isActive(std::int32_t what) override { return active && what == kRouting; }

    bool active = true;
};

// An active route whose answers the test sets; the route is the test's own.
class FakeActiveRoute final : public ActiveRoute {
public:
    // hasRoute decides, not the content of the plan: a plan with legs is still reported as no
    // route while it is false.
    guidance::CompositeRoute* route() override { return hasRoute ? &plan : nullptr; }
    // Replaces what out held. The pointers stay owned by whoever put them into driven.
    void drivenLegs(os::Vector<guidance::Route*>& out) override {
        out.resize(0);
        for (guidance::Route* leg : driven) out.pushBack(leg);
    }
    std::int32_t state() override { return routeState; }
    // out is written only when the result is true; makeStartPoint keeps to the same rule.
    bool pendingPoint(app::RoutePlanPoint& out) override {
        if (!pendingSet) return false;
        out = app::RoutePlanPoint(pending, pendingName);
        return true;
    }
    bool makeStartPoint(app::RoutePlanPoint& out) override {
        if (!startSet) return false;
        out = app::RoutePlanPoint(start);
        return true;
    }
    const app::RouteDescription* pendingCalculation() override {
        return calculating ? &calculation : nullptr;
    }
    app::MatchedFix matchedFix(std::uint32_t) override { return headings; }
    bool positionLost() override { return lost; }
    float heading() override { return fixHeading; }
    // Length, remaining distance and the road flag answer 0 or false without a route, so a test
    // can leave the fields set when it drops the route.
    std::uint32_t routeLength() override { return hasRoute ? length : 0; }
    std::uint32_t remainingDistance() override { return hasRoute ? remaining : 0; }
    bool isRoadRoute() override { return hasRoute && roadRoute; }
    os::String routeName() override { return name; }
    bool routeDemoActive() override { return demo; }
    // Only hides the route and counts the call. The plan keeps its legs, so an addLeg afterwards
    // brings the earlier ones back into view along with the new one.
    void clearRoute() override {
        ++clears;
        hasRoute = false;
    }
    // Listeners are only kept, never called from here; a test that wants a notice sent goes
    // through the list itself.
    void addListener(app::RouteManagerListener* listener) override { listeners.push_back(listener); }
    // Removes every entry equal to the pointer, so a listener added twice is gone after one call.
    void removeListener(app::RouteManagerListener* listener) override { std::erase(listeners, listener); }
    app::JamSource* trafficSource() override { return jams; }

    // Appends a leg and its target, the target with those route point flags
    // (a plan target's by default) and its distance to the route's end.
    guidance::Route& addLeg(std::unique_ptr<guidance::Route> leg, os::Point target,
                            std::uint32_t flags = guidance::RoutePoint::kPlanTarget,
                            const char16_t* targetName = u"", std::int32_t distance = 0) {
        // Taken before the move, since leg is null afterwards. The object itself lives on in the
        // plan, which keeps the returned reference valid while the plan holds the leg.
        guidance::Route& added = *leg;
        plan.appendLegOnly(std::move(leg));
        // The plan's target list is reached through a constant reference, so the cast is needed to
        // append to it.
        auto& targets = const_cast<guidance::CompositeRoute::PlanList&>(plan.plan());
        targets.emplace_back(app::RoutePlanPoint(target, os::String(targetName)));
        targets.back().setFlags(flags);
        targets.back().distance = distance;
        hasRoute = true;
        return added;
    }

    guidance::CompositeRoute plan;
    bool hasRoute = false;
    // Not owned; each leg must outlive its use here.
    std::vector<guidance::Route*> driven;
    std::int32_t routeState = 1;
    bool pendingSet = false;
    os::Point pending{0, 0};
    os::String pendingName;
    bool startSet = false;
    os::Point start{0, 0};
    bool calculating = false;
    app::RouteDescription calculation;
    app::MatchedFix headings;
    bool lost = false;
    float fixHeading = 0.0f;
    std::uint32_t length = 0;
    std::uint32_t remaining = 0;
    bool roadRoute = true;
    os::String name;
    bool demo = false;
    int clears = 0;
    std::vector<app::RouteManagerListener*> listeners;
    app::JamSource* jams = nullptr;
};

// Records what the layer hands the line renderer: "begin", "end", "clear",
// and per drawn record "<style>:<flags>:(x,y)(x,y)...".
class RecordingLines final : public RouteLineRenderer {
public:
    void beginBatch() override { log.push_back("begin"); }
    void endBatch() override { log.push_back("end"); }
    // Counted only: a clear leaves no entry in log, so its place among the draws cannot be read
    // from take().
    void clearCoverage() override { ++clears; }
    void prepare(render::PolylineRecord&) override { ++prepared; }
    // Reads the record at the time of the call, so later changes to it do not alter the entry.
    // Style 3 with the vehicle flag and points (0,0) and (10,5) gives "3v:(0,0)(10,5)"; the height
    // of the points is left out.
    void draw(const render::PolylineHandle& handle) override {
        const render::PolylineRecord& line = render::PolylineRecordPool::instance().record(handle.record);
        std::string entry = std::to_string(line.style);
        if ((line.flags & render::PolylineRecord::kDirectToVehicle) != 0) entry += "v";
        entry += ":";
        for (std::int32_t i = 0; i < line.count; ++i) {
            const os::Point3 p = handle.point(i);
            entry += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        }
        log.push_back(entry);
    }
    void registerPoints(std::int32_t) override { ++registered; }
    // Every style is present except 274, whose presence the test sets with passedStyle.
    bool hasStyle(std::int16_t type) const override { return type != 274 || passedStyle; }

    // Hands over the entries and leaves log empty for the next step; the counters run on.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    std::vector<std::string> log;
    int clears = 0;
    int prepared = 0;
    int registered = 0;
    bool passedStyle = true;
};

}  // namespace screens::testing
