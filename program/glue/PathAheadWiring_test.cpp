// The path ahead as the program builds it, over the navigator's route
// manager, position tracker and fix dispatcher and the atlas of the demo
// tool's region: the road a fix is matched to is traced ahead on the atlas
// and judged by the tool's own road graph; a route installed takes over,
// and clearing it gives the traced road back.  Rebuilds wait on the
// module's own queue, which the test runs.
#include "program/glue/PathAheadWiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/fixdispatch/FixDispatcher.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "app/testing/HostFakes.h"
#include "base/system/Geo.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/EventHandlers.h"
#include "base/threads/MainThreadQueue.h"
#include "guidance/ahead/PathAhead.h"
#include "guidance/ahead/RoadTracing.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/matching/RoadMatcher.h"
#include "program/glue/AtlasMapOpener.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/NavigatorOnAtlas.h"
#include "routing/testing/RegionAtlas.h"
#include "tools/demoatlas/RoutingMapOutput.h"

namespace program {
namespace {

constexpr double kPathAheadPi = 3.14159265358979323846;

void runPathAheadQueue(os::MainThreadQueue& queue) {
    while (queue.pendingCount() > 0) queue.invoke(queue.messageId(), 0);
}

// Degrees between two directions given as map-unit steps, the east step
// shortened by the latitude's cosine as the map's own geometry does.
double pathTurnDegrees(const os::Point& a0, const os::Point& a1, const os::Point& b0, const os::Point& b1) {
    const double c = std::cos(os::geo::unitsToDegrees(a1.y) * kPathAheadPi / 180.0);
    const double ax = (a1.x - a0.x) * c;
    const double ay = a1.y - a0.y;
    const double bx = (b1.x - b0.x) * c;
    const double by = b1.y - b0.y;
    const double cosine = (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / kPathAheadPi;
}

// The points of the path from the cursor, grouped by element as tracing
// labels them: the joint of two elements carries the later one.  The path's
// end point, which names no element, closes the last group.
struct PathTracedElement {
    std::int32_t element = -1;
    std::vector<os::Point> points;
};

std::vector<PathTracedElement> walkPath(guidance::PathPointCursor cursor, std::int32_t& lastDistanceAhead) {
    std::vector<PathTracedElement> out;
    lastDistanceAhead = 0;
    for (; cursor.isValid(); cursor.next()) {
        lastDistanceAhead = cursor.distanceAhead();
        if (cursor.elementId() == -1 && !out.empty() && out.back().points.back() == cursor.position().xy())
            continue;
        if (out.empty() || out.back().element != cursor.elementId()) out.push_back({cursor.elementId(), {}});
        out.back().points.push_back(cursor.position().xy());
        lastDistanceAhead = cursor.distanceAhead();
    }
    return out;
}

class PathAheadOnRegion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(region_.atlas, nullptr);
        ASSERT_TRUE(onAtlas_.open(subsystems_, std::move(region_.atlas), u"\\Region\\Index"));
        navigator_ = onAtlas_.navigator();
        maps_ = onAtlas_.maps();
        routes_ = onAtlas_.routes();
    }
    void TearDown() override { onAtlas_.close(); }

    const map::demo::Model& model() const { return region_.region->model; }
    const map::demo::TownGraph& town(std::uint32_t t) const { return region_.region->roads.towns[t]; }
    os::Point at(std::uint32_t modelNode) const {
        const map::demo::Node& n = model().nodes[modelNode];
        return os::Point{n.x, n.y};
    }
    bool carsAlong(const map::demo::GraphEdge& g) const {
        return g.forward && map::demo::carsMayUse(model().roads[g.road].kind);
    }
    bool carsAgainst(const map::demo::GraphEdge& g) const {
        return g.backward && map::demo::carsMayUse(model().roads[g.road].kind);
    }
    // The tool's points of a directed element of the atlas, in its way;
    // empty when it names no edge of the region.
    std::vector<os::Point> edgePoints(std::int32_t element, std::uint32_t& townOut, std::uint32_t& edgeOut,
                                      bool& againstOut) const {
        std::int32_t mapNumber = -1;
        const std::uint32_t local =
            app::RoutingGraph::decodeElementId(static_cast<std::uint32_t>(element), mapNumber);
        for (std::uint32_t t = 0; t < region_.region->roads.towns.size(); ++t) {
            if (static_cast<std::int32_t>(region_.number[t]) != mapNumber) continue;
            if ((local >> 1) >= town(t).edges.size()) return {};
            townOut = t;
            edgeOut = local >> 1;
            againstOut = (local & 1u) != 0;
            std::vector<os::Point> points;
            for (const std::uint32_t n : town(t).edges[edgeOut].points) points.push_back(at(n));
            if (againstOut) std::reverse(points.begin(), points.end());
            return points;
        }
        return {};
    }

    // A fix some 4 m beside segment 0 of town 0's edge e, t of the way
    // along, driven its stored way.
    app::GpsFix fixOn(std::uint32_t e, double t, double seconds) const {
        const os::Point a = at(town(0).edges[e].points[0]);
        const os::Point b = at(town(0).edges[e].points[1]);
        app::GpsFix fix;
        fix.time = os::DateTime::fromFields(2026, 5, 4, 10, 0, 0, 0, true)
                       .addMilliseconds(static_cast<std::int64_t>(seconds * 1000.0));
        const os::Point p{static_cast<std::int32_t>(a.x + t * (b.x - a.x)) + 150,
                          static_cast<std::int32_t>(a.y + t * (b.y - a.y)) + 150};
        fix.longitude = static_cast<float>(os::geo::unitsToDegrees(p.x));
        fix.latitude = static_cast<float>(os::geo::unitsToDegrees(p.y));
        fix.speed = 20.0f;
        fix.heading = os::geo::bearing(a, b);
        fix.horizontalError = 5.0f;
        fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED |
                    app::GpsFix::FIX_HEADING | app::GpsFix::FIX_HORIZONTAL_ERROR | app::GpsFix::FIX_SIMULATED;
        return fix;
    }
    void deliver(const app::GpsFix& fix) {
        navigator_->fixDispatcher()->deliverFix(fix, app::FixDispatcher::kCompleteStream);
    }

    os::testing::TempDeviceRoot root_;
    app::testing::FakeNativeWindow nativeWindow_{800, 480};
    app::testing::FakeDisplay display_{nativeWindow_, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform_{&display_};
    routing::testing::WrittenRegionAtlas region_;
    ProgramSubsystems subsystems_;
    testing::NavigatorOnAtlas onAtlas_;
    Navigator* navigator_ = nullptr;
    app::CurrentMapModule* maps_ = nullptr;
    guidance::RouteManager* routes_ = nullptr;
};

struct PathProviderChanges {
    static void heard(void* context, guidance::PathProviderChangedEvent&) { ++*static_cast<int*>(context); }
};

// A fix on a car road gives the road provider, whose cursor walks the road
// ahead as the tool drew it: element after element in the way driven, each
// joined to the one before at its end node, no turn sharper than 45
// degrees, for 3,000 m or to where no road goes on within 45 degrees.  A
// route installed is the current provider at once after the rebuild; once
// it is cleared the traced road is back.
TEST_F(PathAheadOnRegion, AFixOnARoadTracesItAheadARouteTakesOverAndItsClearingGivesTheRoadBack) {
    std::uint32_t e = 0;
    while (e < town(0).edges.size() && !carsAlong(town(0).edges[e])) ++e;
    ASSERT_LT(e, town(0).edges.size());

    std::unique_ptr<guidance::PathAheadModule> module = makePathAheadModule(*navigator_, *routes_, maps_);
    int changes = 0;
    os::EventHandler<guidance::PathProviderChangedEvent> heard(&module->events(), &changes,
                                                               &PathProviderChanges::heard);
    EXPECT_EQ(module->currentProvider(), nullptr) << "no fix, no road";

    deliver(fixOn(e, 0.3, 0.0));
    deliver(fixOn(e, 0.5, 1.0));
    // Nothing is rebuilt inside the fix's delivery.
    EXPECT_EQ(module->currentProvider(), nullptr);
    EXPECT_GT(module->mainThread().pendingCount(), 0u);
    runPathAheadQueue(module->mainThread());

    os::RefPtr<guidance::PathProvider> current = module->currentProvider();
    ASSERT_NE(current, nullptr);
    auto* road = dynamic_cast<guidance::RoadPathProvider*>(current.get());
    ASSERT_NE(road, nullptr) << "no route: the road provider";
    EXPECT_TRUE(road->isValid());
    // One rebuild for each fix that found no provider, each telling.
    EXPECT_GE(changes, 1);
    changes = 0;

    guidance::PathPointCursor cursor;
    road->createCursor(cursor);
    ASSERT_TRUE(cursor.isValid());
    std::int32_t lastAhead = 0;
    const std::vector<PathTracedElement> traced = walkPath(cursor, lastAhead);
    ASSERT_FALSE(traced.empty());
    const std::uint32_t driven =
        app::RoutingGraph::makeElementId(static_cast<std::int32_t>(region_.number[0]), 2 * e);
    EXPECT_EQ(static_cast<std::uint32_t>(traced.front().element), driven) << "it starts on the road driven";

    // Each element's whole shape: its own points and the joint with the
    // next.
    std::vector<std::vector<os::Point>> shapes;
    for (std::size_t k = 0; k < traced.size(); ++k) {
        shapes.push_back(traced[k].points);
        if (k + 1 < traced.size()) shapes.back().push_back(traced[k + 1].points.front());
    }
    std::uint32_t lastTown = 0;
    std::uint32_t lastEdge = 0;
    bool lastAgainst = false;
    for (std::size_t k = 0; k < traced.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "element " << k << " of " << traced.size());
        const std::vector<os::Point> expected =
            edgePoints(traced[k].element, lastTown, lastEdge, lastAgainst);
        if (k == 0) {
            // The points the vehicle has passed are behind the cursor.
            ASSERT_LE(shapes[0].size(), expected.size());
            EXPECT_TRUE(std::equal(shapes[0].rbegin(), shapes[0].rend(), expected.rbegin()))
                << "the road driven, in the way driven";
        } else {
            EXPECT_EQ(shapes[k], expected) << "the element's shape, in the way driven";
        }
        if (k + 1 < traced.size()) {
            const std::vector<os::Point>& a = shapes[k];
            const std::vector<os::Point>& b = shapes[k + 1];
            ASSERT_GE(a.size(), 2u);
            ASSERT_GE(b.size(), 2u);
            EXPECT_LE(pathTurnDegrees(a[a.size() - 2], a.back(), b[0], b[1]), 45.5);
        }
    }
    const std::int32_t length = road->path().length();
    EXPECT_GT(length, 0);
    // The cursor counts the path's metres down to its end.
    EXPECT_NEAR(lastAhead, length, 2);
    if (road->tracingEnd() != -1) {
        EXPECT_GE(length, guidance::kRoadAheadLimit);
    } else if (!town(lastTown).border[lastAgainst ? town(lastTown).edges[lastEdge].from
                                                  : town(lastTown).edges[lastEdge].to]) {
        // The road ended: nothing open to cars leaves its last node within
        // 45 degrees of the way it arrived.
        const map::demo::TownGraph& g = town(lastTown);
        const std::uint32_t node = lastAgainst ? g.edges[lastEdge].from : g.edges[lastEdge].to;
        const std::vector<os::Point>& last = shapes.back();
        ASSERT_GE(last.size(), 2u);
        for (std::uint32_t m = 0; m < g.edges.size(); ++m) {
            if (m == lastEdge) continue;
            const map::demo::GraphEdge& other = g.edges[m];
            std::vector<std::uint32_t> pts = other.points;
            if (other.from == node && carsAlong(other)) {
            } else if (other.to == node && carsAgainst(other)) {
                std::reverse(pts.begin(), pts.end());
            } else {
                continue;
            }
            EXPECT_GT(pathTurnDegrees(last[last.size() - 2], last.back(), at(pts[0]), at(pts[1])), 45.0)
                << "edge " << m << " goes on";
        }
    }

    // A route: the road just traced, installed as the planner does.
    const std::unique_ptr<guidance::CompositeRoute> route = road->path().clone();
    ASSERT_NE(route, nullptr);
    current = nullptr;
    routes_->installPlannedRoute(*route, app::RouteOptions{}, 0);
    ASSERT_TRUE(routes_->hasRoute());
    runPathAheadQueue(module->mainThread());
    current = module->currentProvider();
    ASSERT_NE(current, nullptr);
    EXPECT_NE(dynamic_cast<guidance::RoutePathProvider*>(current.get()), nullptr) << "the route comes first";
    EXPECT_EQ(changes, 1);
    guidance::PathPointCursor onRoute;
    current->createCursor(onRoute);
    ASSERT_TRUE(onRoute.isValid());
    EXPECT_EQ(onRoute.elementId(), traced.front().element);

    current = nullptr;
    routes_->clearRoute();
    ASSERT_FALSE(routes_->hasRoute());
    runPathAheadQueue(module->mainThread());
    current = module->currentProvider();
    ASSERT_NE(current, nullptr);
    EXPECT_NE(dynamic_cast<guidance::RoadPathProvider*>(current.get()), nullptr) << "back to the road";
    EXPECT_EQ(changes, 2);

    current = nullptr;
}

}  // namespace
}  // namespace program
