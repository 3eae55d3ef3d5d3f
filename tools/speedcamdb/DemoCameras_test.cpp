/*
 * Generates one demo town, asks demoTownCameras for its cameras and checks them against the road
 * graph they were placed on. The first test turns each link offset back into a point with missBy
 * and compares it with the camera's own point, so links, offsets and points must agree. The second
 * checks the mix of warning types, the limits, the share on the drive and how a zone's scope meets
 * its two ends. The last expects a start point that is no road node to be refused.
 */
#include "tools/speedcamdb/DemoCameras.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <vector>

#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace warnings::speedcamdb {
namespace {

namespace demo = map::demo;

// The end-to-end drive's ends (program/e2e/orvalis_e2e.py).
constexpr MapPoint kDriveFrom{52004352, 298880512};
constexpr MapPoint kDriveTo{51859840, 298825984};

// The graph is built from the model while the members are initialised, so model must stay declared
// before graph.
struct DemoTown {
    demo::Model model = demo::generateTown(1);
    demo::RoadGraph graph = demo::buildRoadGraph(model);
};

// The town is generated at the first call and then shared by the tests; being const, it cannot be
// changed by one test for the next.
const DemoTown& demoTown() {
    static const DemoTown town;
    return town;
}

// Metres between the camera's point and the point `metres` along the link
// (walked along the edge's shape, backwards for an odd link).
double missBy(const DemoTown& t, const LinkPosition& link, const MapPoint& point) {
    const demo::GraphEdge& edge = t.graph.towns[0].edges.at(link.linkId / 2);
    std::vector<std::uint32_t> points = edge.points;
    if (link.linkId % 2) std::reverse(points.begin(), points.end());
    double left = *link.offset;
    // Starts at the far end in driving order, which is the answer when rounding leaves the offset
    // a little longer than the summed steps.
    demo::Node at = t.model.nodes[points.back()];
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const demo::Node& a = t.model.nodes[points[i]];
        const demo::Node& b = t.model.nodes[points[i + 1]];
        const double step = demo::distanceMetres(a, b);
        // With steps of 40 m and 60 m and an offset of 70, the first step leaves 30, and s = 30 /
        // 60 puts the point halfway along the second.
        if (left <= step) {
            // Two nodes at the same place give a step of 0, and dividing by it would make the
            // point NaN.
            const double s = step > 0 ? left / step : 0;
            at = {static_cast<std::int32_t>(a.x + s * (double(b.x) - a.x)),
                  static_cast<std::int32_t>(a.y + s * (double(b.y) - a.y))};
            break;
        }
        left -= step;
    }
    return demo::distanceMetres(at, demo::Node{point.x, point.y});
}

TEST(DemoCameras, EveryPositionLiesOnItsLinksAtItsOffset) {
    const DemoTown& t = demoTown();
    const std::vector<DemoCamera> cameras = demoTownCameras(t.model, t.graph, kDriveFrom, kDriveTo);
    ASSERT_EQ(cameras.size(), 8u);
    for (const DemoCamera& c : cameras) {
        SCOPED_TRACE(c.what);
        std::vector<const Position*> places{&c.camera.position};
        if (c.camera.end) places.push_back(&*c.camera.end);
        for (const Position* p : places) {
            ASSERT_TRUE(p->point);
            ASSERT_FALSE(p->links.empty());
            for (const LinkPosition& link : p->links) {
                ASSERT_LT(link.linkId / 2, t.graph.towns[0].edges.size());
                const demo::GraphEdge& edge = t.graph.towns[0].edges[link.linkId / 2];
                EXPECT_TRUE(demo::carsMayUse(t.model.roads[edge.road].kind));
                // An odd id runs against the stored direction, so it needs the edge's backward
                // flag, an even one its forward flag.
                EXPECT_TRUE(link.linkId % 2 ? edge.backward : edge.forward) << "a link no car may drive";
                ASSERT_TRUE(link.offset);
                EXPECT_LE(*link.offset, edge.length);
                // Offsets are whole metres and points whole map units, so the walk cannot hit the
                // point exactly; the tolerance covers that rounding.
                EXPECT_LT(missBy(t, link, *p->point), 1.5);
            }
            // Both ways along one edge: the offsets add up to its length.
            if (p->links.size() == 2) {
                // Flipping the lowest bit gives the opposite way along the same edge: links 14 and
                // 15 are both edge 7.
                EXPECT_EQ(p->links[0].linkId ^ 1, p->links[1].linkId);
                // The sum must be exact: on a 100 m edge, 30 one way demands 70 the other, so the
                // two offsets may not be rounded separately.
                EXPECT_EQ(*p->links[0].offset + *p->links[1].offset,
                          t.graph.towns[0].edges[p->links[0].linkId / 2].length);
            }
        }
        for (const Controller& k : c.camera.controllers) {
            ASSERT_TRUE(k.heading);
            EXPECT_TRUE(*k.heading >= 0 && *k.heading < 360);
        }
    }
}

TEST(DemoCameras, TheTownHasEveryKindAWeekdayRuleATruckLimitAndThreeOnTheDrive) {
    const DemoTown& t = demoTown();
    const std::vector<DemoCamera> cameras = demoTownCameras(t.model, t.graph, kDriveFrom, kDriveTo);
    std::multiset<std::uint32_t> types;
    int weekdays = 0, trucks = 0, onRoute = 0;
    std::set<std::uint32_t> edges;
    for (const DemoCamera& c : cameras) {
        onRoute += c.onRoute;
        edges.insert(c.camera.position.links.front().linkId / 2);
        for (const Controller& k : c.camera.controllers) {
            types.insert(k.types.begin(), k.types.end());
            if (k.period && k.period->weekDays == kWorkingDays) ++weekdays;
            for (const VehicleLimit& v : k.vehicleLimits) trucks += v.vehicle == vehicles::kTruck;
            // Speed types carry the limit field, or the reader drops them.
            const bool speed = std::count(k.types.begin(), k.types.end(), codes::kSpeed) +
                                   std::count(k.types.begin(), k.types.end(), codes::kAverageSpeed) >
                               0;
            if (speed) {
                EXPECT_TRUE(k.speedLimit) << c.what;
            }
        }
    }
    // A multiset also compares how often a code occurs: kSpeed must come twice, and a code added
    // to the demo town must be added here.
    EXPECT_EQ(types, (std::multiset<std::uint32_t>{codes::kSpeed, codes::kSpeed, codes::kAverageSpeed,
                                                   codes::kRedLight, codes::kMobileCamera,
                                                   codes::kPedestrianCrossing, codes::kSpeedBump,
                                                   codes::kNoOvertaking}));
    EXPECT_EQ(weekdays, 1);
    EXPECT_EQ(trucks, 1);
    EXPECT_EQ(onRoute, 3);
    EXPECT_EQ(edges.size(), cameras.size()) << "two cameras on one edge";

    // The zones end where their last scope link says.
    for (const DemoCamera& c : cameras) {
        if (!c.camera.end) continue;
        SCOPED_TRACE(c.what);
        const Controller& k = c.camera.controllers.front();
        ASSERT_FALSE(k.scope.empty());
        // The scope has to open on the camera's first link at its offset and close on the end's
        // first link at the end's offset.
        EXPECT_EQ(*k.scope.front().linkId, c.camera.position.links.front().linkId);
        EXPECT_EQ(*k.scope.front().from, *c.camera.position.links.front().offset);
        EXPECT_EQ(*k.scope.back().linkId, c.camera.end->links.front().linkId);
        EXPECT_EQ(k.scope.back().to, c.camera.end->links.front().offset);
    }
}

TEST(DemoCameras, RefusesDriveEndsThatAreNoRoadNode) {
    const DemoTown& t = demoTown();
    // One map unit beside the node is enough to be refused: an end must match a node exactly and
    // is not moved to the nearest one.
    EXPECT_THROW(demoTownCameras(t.model, t.graph, MapPoint{kDriveFrom.x + 1, kDriveFrom.y}, kDriveTo),
                 std::runtime_error);
}

}  // namespace
}  // namespace warnings::speedcamdb
