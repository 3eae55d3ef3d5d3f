// The route manager's work on each fix of a drive at 90 km/h: the road
// matcher placing the fix, route following, the maneuver announcements and
// the lanes ahead, as the program's fix listeners run them, on a route of
// 500 km and on one of 5 km:
//
//   BM_FollowLongRoute: a road north in elements of 250 m, 500 km long,
//     with a turn every 2 km and a junction with lanes at the end of every
//     element; the route takes the whole road.  Each iteration is one fix
//     of the first 4 km; once they are driven the route is installed anew
//     (outside the timing) and the drive starts over.
//   BM_FollowShortRoute: the same on a route of 5 km.
//
// Nothing the manager does on a fix should depend on how much of the route
// lies ahead: after the runs the microseconds per fix of both are printed
// with the long route's time over the short one's (the aim is at most 1.5),
// and the voice events and lane gauges each drive gave, which must agree.
//
// The road queries and the lane atlas answer from the road's layout in
// constant time, and the route's leg finds its points by index, as the
// engine's routes do, so that what grows with the route is the manager's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/core/Services.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/host/ApplicationHost.h"
#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/testing/FakeVehiclePosition.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/SoundFakes.h"
#include "base/collections/Vector.h"
#include "base/files/Path.h"
#include "base/system/Geo.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/EventPump.h"
#include "bench/RatioReporter.h"
#include "guidance/guide/LanesAhead.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/matching/RoadMatcher.h"
#include "guidance/matching/RoadQueries.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/Maneuver.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "guidance/testing/FakeRoadNetwork.h"
#include "map/formats/RoadPoint.h"
#include "settings/Settings.h"

namespace {

using guidance::testing::FakeRoadNetwork;

constexpr double kElementMetres = 250.0;
constexpr std::uint32_t kTurnEvery = 8;  // elements: a turn every 2 km
constexpr double kSpeedKmh = 90.0;
constexpr std::uint32_t kDriveFixes = 160;  // 4 km at 25 m/s
constexpr std::uint32_t kFirstElement = 100;
constexpr std::uint32_t kSideRoads = 10000000;
constexpr std::uint32_t kLongElements = 2000;  // 500 km
constexpr std::uint32_t kShortElements = 20;   // 5 km

std::uint32_t elementId(std::uint32_t k) { return kFirstElement + 2 * k; }
os::Point nodeAt(std::uint32_t k) { return FakeRoadNetwork::unitsAt(0.0, kElementMetres * k); }

// The road north, element k from node k to node k + 1, one way; at every
// node side roads leave to the left and to the right, which no drive takes.
class StraightRoad final : public guidance::RoadQueries {
public:
    explicit StraightRoad(std::uint32_t elements) : elements_(elements) {}

    bool elementIndex(std::uint32_t element, std::uint32_t& k) const {
        if (element < kFirstElement || (element - kFirstElement) % 2 != 0) return false;
        k = (element - kFirstElement) / 2;
        return k < elements_;
    }

    void findRoadElements(const os::Point& point, float radius, const app::RouteOptions&,
                          std::vector<guidance::RoadHit>& out) override {
        double east = 0.0;
        double north = 0.0;
        FakeRoadNetwork::metresOf(point, east, north);
        const auto near = static_cast<std::int64_t>(std::floor(north / kElementMetres));
        for (std::int64_t k = near - 1; k <= near + 1; ++k) {
            if (k < 0 || k >= static_cast<std::int64_t>(elements_)) continue;
            const double from = kElementMetres * static_cast<double>(k);
            const double t = std::fmin(std::fmax(north - from, 0.0), kElementMetres);
            guidance::RoadHit hit;
            hit.element = elementId(static_cast<std::uint32_t>(k));
            hit.segment = 0;
            hit.segmentStart = nodeAt(static_cast<std::uint32_t>(k));
            hit.segmentEnd = nodeAt(static_cast<std::uint32_t>(k) + 1);
            hit.closest = FakeRoadNetwork::unitsAt(0.0, from + t);
            hit.distance = os::geo::distance(point, hit.closest);
            if (hit.distance > radius) continue;
            hit.oneWay = true;
            hit.oppositeId = app::RoutingGraph::kNoElement;
            out.push_back(hit);
        }
    }
    std::uint32_t elementLinks(std::uint32_t element, std::uint32_t, const app::RouteOptions&,
                               std::vector<guidance::RoadLink>& out) override {
        out.clear();
        std::uint32_t k = 0;
        if (!elementIndex(element, k) || k + 1 >= elements_) return 0;
        guidance::RoadLink link;
        link.element = elementId(k + 1);
        link.farNode = k + 2;
        link.packedLength = static_cast<std::uint32_t>(kElementMetres) << guidance::RoadLink::kLengthShift;
        out.push_back(link);
        return 1;
    }
    bool elementInfo(std::uint32_t element, map::RoadPoint& out) override {
        std::uint32_t k = 0;
        if (!elementIndex(element, k)) return false;
        out.startNode = k;
        out.endNode = k + 1;
        out.roadCategory = 3;
        out.length = static_cast<std::uint32_t>(kElementMetres);
        return true;
    }
    std::uint32_t maxLinksPerNode() override { return 4; }

private:
    std::uint32_t elements_;
};

// Two lanes at every node: the left one into the side road to the left or
// straight on, the right one straight on or into the side road to the
// right.
class StraightRoadLanes final : public guidance::LaneAtlas {
public:
    explicit StraightRoadLanes(const StraightRoad& road) : road_(road) {}

    guidance::JunctionLanes readJunction(std::int32_t element) override {
        guidance::JunctionLanes j;
        j.element = element;
        std::uint32_t k = 0;
        if (!road_.elementIndex(static_cast<std::uint32_t>(element), k)) return j;
        j.laneCount = 2;
        j.roadClass = 3;
        j.links.push_back({static_cast<std::int32_t>(kSideRoads + 2 * k), -90.0f, 250, 3, 0b01, 0b01});
        j.links.push_back({static_cast<std::int32_t>(elementId(k + 1)), 0.0f, 250, 3, 0b11, 0b11});
        j.links.push_back({static_cast<std::int32_t>(kSideRoads + 2 * k + 1), 90.0f, 250, 3, 0b10, 0b01});
        j.count = 3;
        return j;
    }
    bool elementShape(std::int32_t element, os::Vector<os::Point>& out) override {
        std::uint32_t k = 0;
        if (!road_.elementIndex(static_cast<std::uint32_t>(element), k)) return false;
        out.resize(0);
        return out.pushBack(nodeAt(k)) && out.pushBack(nodeAt(k + 1));
    }

private:
    const StraightRoad& road_;
};

// The route along the road: a point where each element starts, a turn at
// every eighth; passed points are dropped from the front by moving an
// index.  The element look-ahead of coversElement is bounded as the
// engine's route bounds it.
class StraightLeg final : public guidance::Route {
public:
    static constexpr std::uint32_t kCoverLookAhead = 100;

    explicit StraightLeg(std::uint32_t elements) {
        for (std::uint32_t k = 0; k < elements; ++k) {
            guidance::RoutePoint point;
            const os::Point at = nodeAt(k);
            const auto toEnd = static_cast<std::int32_t>(kElementMetres * (elements - k));
            const std::int32_t angle = (k / kTurnEvery) % 2 == 0 ? 90 : -90;
            if (k > 0 && k % kTurnEvery == 0) {
                point.setWithManeuver(os::Point3{at.x, at.y, 0}, static_cast<std::int32_t>(elementId(k)),
                                      guidance::RoutePoint::kBuilt, os::String(), 2, 0, 0, angle,
                                      guidance::Maneuver::turn(angle, 0, guidance::RouteIteratorHolder(),
                                                               guidance::RouteIteratorHolder()),
                                      static_cast<std::int32_t>(kElementMetres), toEnd, 0);
                turns_.pushBack(point);
            } else {
                point.set(os::Point3{at.x, at.y, 0}, static_cast<std::int32_t>(elementId(k)),
                          guidance::RoutePoint::kBuilt, os::String(), 2, 0, 0, 0,
                          static_cast<std::int32_t>(kElementMetres), toEnd, 0);
            }
            points_.pushBack(point);
        }
    }

    guidance::RouteIteratorHolder createManeuverIterator(const render::MapViewport&) override { return {}; }
    guidance::RouteIteratorHolder createTurnIterator(std::int32_t) override {
        if (firstTurn_ >= turns_.size()) return {};
        return guidance::RouteIteratorHolder(new guidance::RoutePointVectorIterator(turns_, firstTurn_));
    }
    guidance::RouteIteratorHolder createPointIterator(std::int32_t offset) override {
        const std::uint32_t at = first_ + static_cast<std::uint32_t>(offset < 0 ? 0 : offset);
        if (at >= points_.size()) return {};
        return guidance::RouteIteratorHolder(new guidance::RoutePointVectorIterator(points_, at));
    }
    guidance::RouteIteratorHolder createShapeIterator(std::int32_t offset) override {
        return createPointIterator(offset);
    }
    guidance::RouteIteratorHolder createMarkIterator(std::int32_t) override { return {}; }
    guidance::RouteIteratorHolder createElementIterator(std::int32_t skip) override {
        return createPointIterator(skip);
    }
    guidance::RouteIteratorHolder createContinuationIterator(bool) override { return {}; }
    const os::Rect& bounds() override { return bounds_; }
    std::int32_t length() override { return first_ < points_.size() ? points_[first_].distance : 0; }
    std::int32_t pathCost() override { return length(); }
    guidance::TravelTime travelTime(app::JamSource*, float) override { return {length() / 25, 0}; }
    std::int32_t jamTime(app::JamSource*) override { return pathCost(); }
    bool hasPathCost() const override { return true; }
    bool coversElement(std::int32_t element) override {
        if (first_ > 0 && points_[first_ - 1].elementId == element) return true;
        for (std::uint32_t i = first_; i < points_.size() && i < first_ + kCoverLookAhead; ++i)
            if (points_[i].elementId == element) return true;
        return false;
    }
    bool atEnd() const override { return first_ >= points_.size(); }
    bool hasPassedPoints() const override { return first_ > 0; }
    std::int32_t remainingPart(const render::MapViewport&, os::Point&, os::Point&,
                               os::Vector<render::PolylineHandle>&, std::int32_t&, app::JamSource*) override {
        return 0;
    }
    std::int32_t passedPart(const render::MapViewport&, os::Point&, os::Point&,
                            os::Vector<render::PolylineHandle>&) override {
        return 0;
    }
    bool advance(std::uint32_t n, std::uint32_t& passed, guidance::RoutePoint* out) override {
        passed = n < points_.size() - first_ ? n : points_.size() - first_;
        first_ += passed;
        if (passed > 0 && out != nullptr) *out = points_[first_ - 1];
        while (firstTurn_ < turns_.size() && turns_[firstTurn_].distance > length()) ++firstTurn_;
        return first_ < points_.size();
    }
    std::unique_ptr<guidance::Route> clone() const override { return std::make_unique<StraightLeg>(*this); }

private:
    os::Vector<guidance::RoutePoint> points_;
    os::Vector<guidance::RoutePoint> turns_;
    std::uint32_t first_ = 0;
    std::uint32_t firstTurn_ = 0;
    os::Rect bounds_;
};

// Counts the maneuvers announced (a chained item counts each of them);
// every phrase lasts 2 s.
class CountingSounds final : public app::testing::RecordingSounds {
public:
    void enqueue(app::SoundItem* item, bool) override {
        if (item->kind == app::kManeuverSound)
            for (auto* m = static_cast<const app::ManeuverSoundItem*>(item); m != nullptr; m = m->followUp())
                ++voices;
        delete item;
    }
    void playRouteCalculated(const void*) override {}
    std::uint64_t voices = 0;
    app::testing::FixedVoicePack pack{2000};
};

class SteadySpeed final : public app::testing::FakeVehiclePosition, public app::FixProcessorAccess {
public:
    bool lastFixPosition(std::int32_t&, std::int32_t&) override { return false; }
    float averageSpeed(std::int32_t) override { return static_cast<float>(kSpeedKmh); }
};

class FollowingApplication final : public app::testing::QuietApplication {
public:
    app::VehiclePosition* vehiclePosition() const override { return speed; }
    app::FixProcessorAccess* fixProcessorAccess() const override { return speed; }
    app::SoundModuleSeam* soundModule() const override { return sounds; }
    void installTracker(std::unique_ptr<guidance::RoadMatcher> tracker) { tracker_ = std::move(tracker); }
    guidance::RoadMatcher* tracker() const { return tracker_.get(); }

    SteadySpeed* speed = nullptr;
    CountingSounds* sounds = nullptr;

private:
    std::unique_ptr<guidance::RoadMatcher> tracker_;
};

// The road, the matcher, the lanes and the manager, with the route of one
// length installed at a time.
class FollowingWorld {
public:
    FollowingWorld() : road_(kLongElements), lanes_(road_) {
        application_.speed = &speed_;
        application_.sounds = &sounds_;
        application_.host().start();
        application_.installTracker(
            std::make_unique<guidance::RoadMatcher>([this]() -> guidance::RoadQueries* { return &road_; }));
        manager_ = std::make_unique<guidance::RouteManager>(application_, nullptr, nullptr,
                                                            os::Path(u"\\DataRoute.bin"));
        manager_->setRoadMatcher(application_.tracker());
        manager_->setLaneAtlas([this]() -> guidance::LaneAtlas* { return &lanes_; });
        // 1.5 m beside the road: a match at no distance scores nothing.
        for (std::uint32_t i = 0; i < kDriveFixes; ++i) {
            const double north = 10.0 + i * kSpeedKmh / 3.6;
            app::GpsFix fix = guidance::testing::fixAt(FakeRoadNetwork::unitsAt(1.5, north), i,
                                                       static_cast<float>(kSpeedKmh), 0.0f, 5.0f);
            fix.flags |= app::GpsFix::FIX_HDOP;
            fix.hdop = 1.0f;
            drive_.push_back(fix);
        }
    }
    ~FollowingWorld() {
        manager_.reset();
        pump();
        application_.installTracker(nullptr);
        application_.host().stop();
    }

    // A route of that many elements installed from its start, the
    // matcher's history gone.
    void startOver(std::uint32_t elements) {
        guidance::CompositeRoute route;
        route.appendLeg(std::make_unique<StraightLeg>(elements), app::RoutePlanPoint(nodeAt(elements)));
        route.refreshTargetDistances();
        manager_->installPlannedRouteFrom(route, app::RouteOptions::fromSettings(), 0,
                                          app::RoutePlanPoint(nodeAt(0)));
        pump();
        application_.tracker()->reset();
        next_ = 0;
        ++passes_;
    }
    bool driven() const { return next_ >= drive_.size(); }
    // One fix as the program's listeners hear it: the matcher, then the
    // manager.  Answers whether the gauges then have lanes.
    bool nextFix() {
        app::GpsFix fix = drive_[next_++];
        fix.time = fix.time.addSeconds(static_cast<std::int32_t>(passes_ * kDriveFixes));
        application_.tracker()->onFix(fix);
        manager_->onFix(fix);
        app::RouteLanes lanes;
        manager_->getLanes(lanes);
        return lanes.laneCount != 0;
    }
    std::uint64_t voices() const { return sounds_.voices; }

private:
    void pump() {
        while (application_.host().pump().pumpOnce(0)) {
        }
    }

    SteadySpeed speed_;
    CountingSounds sounds_;
    FollowingApplication application_;
    StraightRoad road_;
    StraightRoadLanes lanes_;
    std::unique_ptr<guidance::RouteManager> manager_;
    std::vector<app::GpsFix> drive_;
    std::size_t next_ = 0;
    std::uint64_t passes_ = 0;
};

std::unique_ptr<FollowingWorld> gWorld;

// What the drives on a route length gave, per drive of 4 km.
struct DriveCounts {
    std::uint64_t drives = 0;
    std::uint64_t voices = 0;
    std::uint64_t laneFixes = 0;
    void print(const char* what) const {
        if (drives == 0) return;
        std::printf("%s: %llu voice events and %llu fixes with lanes per drive\n", what,
                    static_cast<unsigned long long>(voices / drives),
                    static_cast<unsigned long long>(laneFixes / drives));
    }
};

DriveCounts gLongCounts;
DriveCounts gShortCounts;

void follow(benchmark::State& state, std::uint32_t elements, DriveCounts& counts) {
    FollowingWorld& world = *gWorld;
    const std::uint64_t voicesBefore = world.voices();
    std::uint64_t drives = 1;
    std::uint64_t laneFixes = 0;
    world.startOver(elements);
    for (auto _ : state) {
        if (world.driven()) {
            state.PauseTiming();
            world.startOver(elements);
            ++drives;
            state.ResumeTiming();
        }
        if (world.nextFix()) ++laneFixes;
    }
    state.SetItemsProcessed(state.iterations());
    // Only whole drives count.
    if (world.driven()) {
        counts.drives = drives;
        counts.voices = world.voices() - voicesBefore;
        counts.laneFixes = laneFixes;
    }
}

void BM_FollowLongRoute(benchmark::State& state) { follow(state, kLongElements, gLongCounts); }
void BM_FollowShortRoute(benchmark::State& state) { follow(state, kShortElements, gShortCounts); }

// Whole drives, so that both sizes drive the same stretches.
constexpr std::uint32_t kTimedFixes = 32 * kDriveFixes;
BENCHMARK(BM_FollowLongRoute)->Unit(benchmark::kMicrosecond)->Iterations(kTimedFixes);
BENCHMARK(BM_FollowShortRoute)->Unit(benchmark::kMicrosecond)->Iterations(kTimedFixes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    os::testing::TempDeviceRoot root;
    app::testing::freshSettings();
    settings::Settings::instance().ShowLanesGauge.set(true);
    settings::Settings::instance().RoutingAMN.set(2);
    gWorld = std::make_unique<FollowingWorld>();

    RatioReporter reporter(36);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("%-36s %7s %7s\n", "", "real", "cpu");
    const std::string suffix = "/iterations:" + std::to_string(kTimedFixes);
    reporter.printRatio("500 km / 5 km route, per fix", {"BM_FollowLongRoute" + suffix},
                        {"BM_FollowShortRoute" + suffix});
    gLongCounts.print("500 km");
    gShortCounts.print("5 km");
    benchmark::Shutdown();
    gWorld.reset();
    app::testing::dropSettings();
    return 0;
}
