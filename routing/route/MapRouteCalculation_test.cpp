// The per-map route calculation on written grids: how start and target are
// tied to the roads, the straight route between near points, the options
// it searches with, the reference path, the progress through its stages
// and the alternatives, and a cancelled calculation.
#include "routing/route/MapRouteCalculation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/route/RouteResult.h"
#include "base/threads/Progress.h"
#include "guidance/route/StraightRoute.h"
#include "map/sections/RoadGraphSection.h"
#include "routing/route/RouteList.h"
#include "routing/search/RouteSearcher.h"
#include "routing/testing/SearchMaps.h"

namespace routing {
namespace {

namespace w = map::writer;
using testing::SearchMap;

// Every element of the map, whatever the radius.
class EveryElement final : public RoadElementsNear {
public:
    explicit EveryElement(std::uint32_t count) : count_(count) {}
    void elementsNear(const os::Point&, float radius, std::vector<std::uint32_t>& out) override {
        radii.push_back(radius);
        if (count_ == 0) return;
        for (std::uint32_t e = 0; e < count_; ++e) out.push_back(e);
    }
    std::vector<float> radii;

private:
    std::uint32_t count_;
};

// Keeps every path it is handed and answers each with a straight route
// between the plan points, so that the test sees what was made of what.
class RecordingMaker final : public RouteMaker {
public:
    struct Made {
        PositionRoute ends;
        std::vector<PathItem> path;
        const guidance::Route* route = nullptr;
    };
    std::unique_ptr<guidance::Route> makeRoute(const app::RouteOptions&, const PositionRoute& ends,
                                               const std::vector<PathItem>& path) override {
        app::RoutePlanPoint a(ends.startCandidate.projected.xy());
        app::RoutePlanPoint b(ends.targetCandidate.projected.xy());
        auto route = std::make_unique<guidance::StraightRoute>(a, b);
        made.push_back({ends, path, route.get()});
        return route;
    }
    std::vector<Made> made;
};

// Logs what each stage reports, in the calculation's own 0-100, and the
// sub-ranges asked for; cancels once a given value is reported.
class StageLog final : public os::Progress {
public:
    struct Entry {
        std::int32_t value;
        // The part of the whole this progress stands for.
        std::int32_t from;
        std::int32_t to;
    };
    StageLog() : StageLog(nullptr, 0, 100) {}

    void setValue(std::int32_t value, bool) override {
        root_->entries.push_back({value, from_, to_});
        if (value == root_->cancelAt) root_->cancelled = true;
    }
    bool isCancelled() const override { return root_->cancelled; }
    os::Progress* subRange(std::int32_t from, std::int32_t to, std::int32_t, std::int32_t) override {
        const std::int32_t span = to_ - from_;
        auto child = std::unique_ptr<StageLog>(
            new StageLog(root_, from_ + span * from / 100, from_ + span * to / 100));
        root_->ranges.push_back({0, child->from_, child->to_});
        children_.push_back(std::move(child));
        return children_.back().get();
    }

    std::vector<Entry> entries;
    std::vector<Entry> ranges;
    std::int32_t cancelAt = -1;
    bool cancelled = false;

private:
    StageLog(StageLog* root, std::int32_t from, std::int32_t to)
        : os::Progress(os::String(), os::String(), 0, 100),
          root_(root != nullptr ? root : this),
          from_(from),
          to_(to) {}

    StageLog* root_;
    std::int32_t from_;
    std::int32_t to_;
    std::vector<std::unique_ptr<StageLog>> children_;
};

// A grid with nodes 100 x scale file units apart (239 m at scale 1; the
// roads keep their lengths), no closed roads.
w::RoadNetwork calculationGrid(std::uint32_t rows, std::uint32_t columns, std::int32_t scale = 50) {
    testing::SearchGridOptions options;
    options.rows = rows;
    options.columns = columns;
    options.seed = 7;
    options.closedPercent = 0;
    options.oneWayPercent = 0;
    options.forbiddenPercent = 0;
    w::RoadNetwork network = testing::searchGrid(options);
    for (w::RoadNetworkNode& node : network.nodes) {
        node.x *= scale;
        node.y *= scale;
    }
    return network;
}

struct Calculation {
    SearchMap map;
    RoutingGraphParams params;
    EveryElement near;
    RecordingMaker maker;
    MapRouteCalculation calculation;

    explicit Calculation(const w::RoadNetwork& network)
        : map(network), near(map.source().elementCount()), calculation(map.section(), params, near, maker) {}

    os::Point node(std::uint32_t id) { return map.graph().nodePosition(id); }
    // The element between nodes a and b, either way; from a: whether the
    // writer stored it from a.
    std::uint32_t element(std::uint32_t a, std::uint32_t b, bool& fromA) {
        for (std::uint32_t e = 0; e < map.source().elementCount(); ++e) {
            GraphElement record;
            map.source().element(e, record);
            const std::uint32_t start = map.source().startNode(record);
            if ((start == a && record.endNode == b) || (start == b && record.endNode == a)) {
                fromA = start == a;
                return e;
            }
        }
        ADD_FAILURE() << a << " " << b;
        return 0;
    }
    std::unique_ptr<app::RouteObject> run(const app::RoutePlanPoint& from, const app::RoutePlanPoint& to,
                                          const app::RouteOptions& options = app::RouteOptions(),
                                          os::ProgressBase* progress = nullptr) {
        return calculation.buildRoute(from, to, &options, nullptr, progress);
    }
};

os::Point between(const os::Point& a, const os::Point& b, std::int32_t offset = 0) {
    return os::Point{(a.x + b.x) / 2, (a.y + b.y) / 2 + offset};
}

TEST(MapRouteCalculationTest, TravelAgainstTheCurrentRoadCostsFactor5000) {
    // Three nodes in a row; the start lies on the road between nodes 1 and
    // 2, the target on the road between nodes 0 and 1, so the route heads
    // for node 1.
    // Nodes 239 m apart on roads of 127 m, so that a point half-way
    // projects inside the road.
    w::RoadNetwork line = calculationGrid(1, 3, 1);
    for (w::RoadNetworkEdge& edge : line.edges) edge.length = 127;
    Calculation c(line);
    bool storedFromOne = false;
    const std::uint32_t road = c.element(1, 2, storedFromOne);
    const app::RoutePlanPoint target(between(c.node(0), c.node(1), 30));
    std::uint32_t plain = 0;
    // None: the nearest road; then driving away from node 1, where the
    // route goes against the vehicle, and toward it.
    for (const int driving : {0, 1, 2}) {
        app::RoutePlanPoint from(between(c.node(1), c.node(2), 20));
        const bool away = driving == 1;
        // Along the stored direction when that leads away from node 1.
        const bool along = storedFromOne == away;
        if (driving != 0) from.elementIds.pushBack(static_cast<std::int32_t>(road * 2 + (along ? 0 : 1)));
        c.maker.made.clear();
        ASSERT_NE(c.run(from, target), nullptr) << driving;
        ASSERT_EQ(c.maker.made.size(), 1u);
        const SeedCandidate& start = c.maker.made[0].ends.startCandidate;
        const std::uint32_t weight = c.maker.made[0].ends.weight;
        EXPECT_EQ(start.element.index, road);
        // The factor lies on the part behind the vehicle: toward the start
        // node for travel along the element, toward its end against it.
        const std::uint16_t behindStart = driving != 0 && along ? 5000 : 1;
        const std::uint16_t behindEnd = driving != 0 && !along ? 5000 : 1;
        EXPECT_EQ(start.startPartFactor, behindStart) << driving;
        EXPECT_EQ(start.endPartFactor, behindEnd) << driving;
        if (driving == 0) plain = weight;
        // Turning round on the spot costs more than driving on to node 2
        // and back over the whole road.
        const std::vector<PathItem>& path = c.maker.made[0].path;
        const bool overTheRoad = std::find_if(path.begin(), path.end(), [&](const PathItem& p) {
                                     return p.element == road;
                                 }) != path.end();
        EXPECT_EQ(overTheRoad, away) << driving;
        if (away) {
            EXPECT_GT(weight, plain) << driving;
        } else {
            EXPECT_EQ(weight, plain) << driving;
        }
    }
}

TEST(MapRouteCalculationTest, ATargetNearerThanTheTwoSnapDistancesGivesAStraightRoute) {
    Calculation c(calculationGrid(4, 4));
    // The start lies in the middle of a block, half a block from every
    // road.
    const os::Point middle = between(c.node(5), c.node(10));
    struct Case {
        os::Point target;
        bool straight;
    };
    const Case cases[] = {
        {{middle.x + 200, middle.y}, true},
        {{middle.x, middle.y - 300}, true},
        // Toward a corner of the block: 283 000 units away with snaps of
        // 320 000 and 120 000 units, then 424 000 away with snaps of
        // 320 000 and 20 000.
        {{middle.x + 200000, middle.y + 200000}, true},
        {{middle.x + 300000, middle.y + 300000}, false},
        // Two blocks away: farther than the two snaps together.
        {c.node(15), false},
    };
    for (const Case& k : cases) {
        app::RoutePlanPoint from(middle);
        app::RoutePlanPoint to(k.target);
        to.candidates.pushBack(k.target);
        c.maker.made.clear();
        std::unique_ptr<app::RouteObject> route = c.run(from, to);
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(dynamic_cast<guidance::StraightRoute*>(route.get()) != nullptr && c.maker.made.empty(),
                  k.straight)
            << k.target.x << " " << k.target.y;
    }
}

TEST(MapRouteCalculationTest, PlanPointsOnNodesStartAndEndThere) {
    Calculation c(calculationGrid(3, 3));
    app::RoutePlanPoint from(c.node(0));
    from.index = 0;
    app::RoutePlanPoint to(c.node(8));
    to.index = 8;
    ASSERT_NE(c.run(from, to), nullptr);
    ASSERT_EQ(c.maker.made.size(), 1u);
    const PositionRoute& ends = c.maker.made[0].ends;
    // The candidates lie on elements of the two nodes, at the nodes.
    EXPECT_EQ(ends.startCandidate.projected.xy(), c.node(0));
    EXPECT_EQ(ends.targetCandidate.projected.xy(), c.node(8));
    // The weight is the reference's between the two nodes.
    EXPECT_EQ(ends.weight, testing::referenceWeights(c.map.reference(), 0)[8]);
    // No nearest road was looked for.
    EXPECT_TRUE(c.near.radii.empty());
}

TEST(MapRouteCalculationTest, VehicleClassSevenSearchesWithTheDefaults) {
    Calculation c(calculationGrid(3, 3));
    const app::RouteOptions defaults;
    app::RouteOptions shortest;
    shortest.optimization = 1;
    shortest.avoidTollRoads = true;
    c.map.section().apply(&defaults);
    const std::uint32_t defaultMask = c.map.section().profileState().requestMask();
    c.map.section().apply(&shortest);
    const std::uint32_t shortestMask = c.map.section().profileState().requestMask();
    ASSERT_NE(defaultMask, shortestMask);
    struct Case {
        std::int32_t vehicleClass;
        std::uint32_t mask;
    };
    for (const Case k : {Case{7, defaultMask}, Case{2, shortestMask}}) {
        app::RouteOptions options = shortest;
        options.vehicleClass = k.vehicleClass;
        c.map.section().apply(&shortest);
        ASSERT_NE(c.run(app::RoutePlanPoint(c.node(0)), app::RoutePlanPoint(c.node(8)), options), nullptr);
        EXPECT_EQ(c.map.section().profileState().requestMask(), k.mask) << k.vehicleClass;
    }
}

TEST(MapRouteCalculationTest, NoRoadNearGivesNoRoute) {
    Calculation c(calculationGrid(2, 2));
    EveryElement nothing(0);
    MapRouteCalculation empty(c.map.section(), c.params, nothing, c.maker);
    const app::RouteOptions options;
    EXPECT_EQ(empty.buildRoute(app::RoutePlanPoint(c.node(0)), app::RoutePlanPoint(c.node(3)), &options,
                               nullptr, nullptr),
              nullptr);
    // 1 km, doubled up to 50 km, then given up.
    const std::vector<float> widening = {1000, 2000, 4000, 8000, 16000, 32000, 50000};
    ASSERT_GE(nothing.radii.size(), widening.size());
    EXPECT_EQ(std::vector<float>(nothing.radii.begin(), nothing.radii.begin() + 7), widening);
    EXPECT_TRUE(c.maker.made.empty());
}

TEST(MapRouteCalculationTest, ProgressThroughTheStagesAndTheAlternativesInEqualSteps) {
    Calculation c(calculationGrid(4, 4));
    app::RouteOptions options;
    options.extra = 4;
    StageLog log;
    std::unique_ptr<app::RouteObject> route =
        c.run(app::RoutePlanPoint(c.node(0)), app::RoutePlanPoint(c.node(15)), options, &log);
    auto* list = dynamic_cast<RouteList*>(route.get());
    ASSERT_NE(list, nullptr);
    // The main route first.
    ASSERT_GE(c.maker.made.size(), 1u);
    EXPECT_EQ(&list->main(), c.maker.made[0].route);
    EXPECT_EQ(list->size(), c.maker.made.size());
    // The grid has other ways; each alternative found is a path of its own.
    EXPECT_GT(list->size(), 1u);
    for (std::size_t i = 1; i < c.maker.made.size(); ++i) {
        EXPECT_EQ(&list->at(i), c.maker.made[i].route);
        EXPECT_NE(c.maker.made[i].path, c.maker.made[0].path) << i;
    }
    std::vector<std::int32_t> reported;
    for (const StageLog::Entry& e : log.entries) {
        if (e.from == 0 && e.to == 100) reported.push_back(e.value);
    }
    EXPECT_EQ(reported, (std::vector<std::int32_t>{5, 10, 15, 60, 100}));
    // The search in 15-60; then 60-100, and four equal parts of it.
    ASSERT_GE(log.ranges.size(), 6u);
    const std::pair<std::int32_t, std::int32_t> expected[] = {{15, 60}, {60, 100}, {60, 70},
                                                              {70, 80}, {80, 90},  {90, 100}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(log.ranges[i].from, expected[i].first) << i;
        EXPECT_EQ(log.ranges[i].to, expected[i].second) << i;
    }
}

TEST(MapRouteCalculationTest, ACancelledCalculationStopsBetweenStages) {
    for (const std::int32_t at : {5, 10, 15, 60}) {
        Calculation c(calculationGrid(3, 3));
        app::RouteOptions options;
        options.extra = 2;
        StageLog log;
        log.cancelAt = at;
        EXPECT_EQ(c.run(app::RoutePlanPoint(c.node(0)), app::RoutePlanPoint(c.node(8)), options, &log),
                  nullptr)
            << at;
        // Nothing is made before the search's end; after it, no
        // alternative is looked for.
        EXPECT_LE(c.maker.made.size(), at < 60 ? 0u : 1u) << at;
        EXPECT_EQ(log.entries.back().value, at) << at;
    }
}

// The route that best follows a reference is the whole answer: no
// alternatives, even when they are asked for.  Which candidate that is the
// selection decides by its score; here it is a path the search itself
// found.
TEST(MapRouteCalculationTest, AReferencePathGivesTheSelectedRouteAlone) {
    Calculation c(calculationGrid(4, 4));
    const app::RoutePlanPoint from(c.node(0));
    const app::RoutePlanPoint to(c.node(15));
    app::RouteOptions options;
    options.extra = 2;
    std::unique_ptr<app::RouteObject> first = c.run(from, to, options);
    ASSERT_NE(dynamic_cast<RouteList*>(first.get()), nullptr);
    std::vector<std::vector<PathItem>> found;
    for (const RecordingMaker::Made& made : c.maker.made) found.push_back(made.path);
    ASSERT_GE(found.size(), 2u);
    for (const std::size_t reference : {std::size_t{0}, std::size_t{1}}) {
        app::RouteOptions following = options;
        for (const PathItem& item : found[reference])
            following.valueList.push_back(
                static_cast<std::int32_t>(item.element * 2 + (item.along != 0 ? 0 : 1)));
        c.maker.made.clear();
        std::unique_ptr<app::RouteObject> route = c.run(from, to, following);
        ASSERT_NE(route, nullptr) << reference;
        EXPECT_EQ(dynamic_cast<RouteList*>(route.get()), nullptr) << reference;
        ASSERT_EQ(c.maker.made.size(), 1u) << reference;
        EXPECT_EQ(route.get(), c.maker.made[0].route);
        EXPECT_NE(std::find(found.begin(), found.end(), c.maker.made[0].path), found.end()) << reference;
    }
}

TEST(MapRouteCalculationTest, AReferencePathOfUnknownElementsStillGivesARoute) {
    Calculation c(calculationGrid(3, 3));
    app::RouteOptions options;
    // An element far outside the graph.
    options.valueList = {2 * 100000};
    std::unique_ptr<app::RouteObject> route =
        c.run(app::RoutePlanPoint(c.node(0)), app::RoutePlanPoint(c.node(8)), options);
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(c.maker.made.size(), 1u);
    EXPECT_EQ(route.get(), c.maker.made[0].route);
    EXPECT_FALSE(c.maker.made[0].path.empty());
}

}  // namespace
}  // namespace routing
