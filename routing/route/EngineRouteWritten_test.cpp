// The engine route's iterators and maneuvers over small road graphs written
// by the map file writer and opened as a routing map opens them: the
// elements both ways, the shape points, and the maneuvers told at a few
// junction shapes, merged within 20 m but not into a roundabout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "guidance/route/Maneuver.h"
#include "map/testing/GraphSectionMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "mapwriter/GraphRecordWriter.h"
#include "render/testing/ViewFixtures.h"
#include "routing/graph/SharedGraphSection.h"
#include "routing/graph/TGraphFile.h"
#include "routing/route/EngineRoute.h"
#include "routing/route/EngineRouteIterators.h"
#include "routing/testing/RouteElementItems.h"

namespace routing {
namespace {

namespace w = map::writer;

// Road classes of the written graphs: a street, and a roundabout's ring.
constexpr std::uint32_t kStreet = 0;
constexpr std::uint32_t kRing = 1;

struct WrittenRoad {
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t roadClass = kStreet;
    bool oneWay = false;
    std::vector<std::array<std::int32_t, 2>> shape = {};
};

// Grid units of the written graphs: 128 map units, about 1.2 m.
double metresPerGridUnit() { return 128.0 * 40075016.686 / 4294967296.0; }

// A graph of nodes (grid units) and roads, written and opened as a routing
// map opens it, with routes over it.
class WrittenGraph {
public:
    WrittenGraph(const std::vector<std::array<std::int32_t, 2>>& nodes,
                 const std::vector<WrittenRoad>& roads) {
        w::RoadNetwork network;
        network.graph = map::testing::routingGraph(31);
        network.graph.classes = {map::testing::openClass(3, 5, 0), map::testing::openClass(3, 12, 0)};
        for (const auto& n : nodes) {
            w::RoadNetworkNode node;
            node.x = n[0];
            node.y = n[1];
            network.nodes.push_back(node);
        }
        // The writer keeps elements ordered by their start node.
        std::vector<std::uint32_t> order(roads.size());
        for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&roads](std::uint32_t a, std::uint32_t b) {
            return roads[a].from < roads[b].from;
        });
        elementOf_.resize(roads.size());
        for (std::uint32_t id = 0; id < order.size(); ++id) {
            const WrittenRoad& r = roads[order[id]];
            elementOf_[order[id]] = static_cast<std::int32_t>(id);
            w::RoadNetworkEdge e;
            e.from = r.from;
            e.to = r.to;
            e.roadClass = r.roadClass;
            e.backward = !r.oneWay;
            e.shape = r.shape;
            double units = 0;
            std::array<std::int32_t, 2> last = nodes[r.from];
            std::vector<std::array<std::int32_t, 2>> points = r.shape;
            points.push_back(nodes[r.to]);
            for (const auto& p : points) {
                units += std::hypot(p[0] - last[0], p[1] - last[1]);
                last = p;
            }
            e.length = static_cast<std::uint32_t>(std::lround(units * metresPerGridUnit()));
            network.edges.push_back(e);
        }
        files_ = std::make_unique<map::testing::GraphSectionFiles>(w::writeRoutingGraph(network));
        auto* shared = new SharedGraphSection(files_->data(), files_->streams(), files_->context(), &tgraph_);
        section_ = os::RefPtr<RouteSection>::adopt(new MapRouteSection(shared, 1));
    }

    std::int32_t element(std::uint32_t road) const { return elementOf_[road]; }

    // A route over the roads, each taken the way given (true: from its
    // from node), from node to node.
    std::unique_ptr<EngineRoute> route(const std::vector<std::pair<std::uint32_t, bool>>& roads,
                                       std::uint8_t modeFlag = 0) {
        std::vector<RouteElementRef> path;
        for (const auto& [road, along] : roads)
            path.push_back({static_cast<std::uint8_t>(along ? 1 : 0), element(road)});
        RouteEnds ends;
        ends.startNode.id = 0;
        ends.targetNode.id = 0;
        ends.weight = 1000;
        return EngineRoute::create(section_, ends, path, modeFlag, nullptr, false);
    }

private:
    std::unique_ptr<map::testing::GraphSectionFiles> files_;
    TGraphFile tgraph_;
    os::RefPtr<RouteSection> section_;
    std::vector<std::int32_t> elementOf_;
};

struct Told {
    std::int32_t code;
    std::int32_t distance;
    std::int32_t angle;
};

std::vector<Told> toldBy(guidance::RouteIteratorHolder it) {
    std::vector<Told> out;
    for (; it.isValid(); it->next()) {
        const guidance::RoutePoint& p = it->currentConst();
        EXPECT_NE(p.maneuver(), nullptr);
        if (p.maneuver() == nullptr) break;
        out.push_back({p.maneuver()->turnCode(), p.distance, p.turnAngle()});
    }
    return out;
}

// A road north from (0, -40) to a junction at the origin, and the roads
// out of it in compass directions, 40 grid units long (about 48 m).
struct Junction {
    std::vector<std::array<std::int32_t, 2>> nodes{{0, -40}, {0, 0}};
    std::vector<WrittenRoad> roads{{0, 1}};

    explicit Junction(std::initializer_list<double> branches) {
        for (double degrees : branches) {
            const double r = degrees * 3.14159265358979323846 / 180.0;
            nodes.push_back({static_cast<std::int32_t>(std::lround(40 * std::sin(r))),
                             static_cast<std::int32_t>(std::lround(40 * std::cos(r)))});
            roads.push_back({1, static_cast<std::uint32_t>(nodes.size() - 1)});
        }
    }
};

TEST(EngineRouteOnAWrittenGraph, ElementsForwardsAndBackwards) {
    // 0 -> 1 stored the way of travel, 2 -> 1 stored against it, 2 -> 3.
    WrittenGraph graph({{0, 0}, {40, 0}, {80, 0}, {120, 0}}, {{0, 1, kStreet, false, {{20, 5}}},
                                                              {2, 1},
                                                              {2, 3, kStreet, false, {{100, -5}, {110, 0}}}});
    std::unique_ptr<EngineRoute> route = graph.route({{0, true}, {1, false}, {2, true}});
    ASSERT_NE(route, nullptr);

    using Item = testing::RouteElementItem;
    const auto items = testing::routeElementItems;
    const std::vector<Item> forward{{graph.element(0) * 2, 0, 1},
                                    {graph.element(1) * 2 + 1, 1, 2},
                                    {graph.element(2) * 2, 2, 3}};
    EXPECT_EQ(items(route->createElementIterator(0)), forward);
    EXPECT_EQ(items(route->createElementIterator(2)), std::vector<Item>(forward.begin() + 2, forward.end()));
    EXPECT_TRUE(items(route->createElementIterator(5)).empty());
    const std::vector<Item> backward(forward.rbegin(), forward.rend());
    EXPECT_EQ(items(route->createContinuationIterator(false)), backward);
    // From the current position, at the start, there is only the first.
    EXPECT_EQ(items(route->createContinuationIterator(true)), std::vector<Item>{forward[0]});
}

TEST(EngineRouteOnAWrittenGraph, ShapePointsInTravelOrderWithTheirDistances) {
    WrittenGraph graph({{0, 0}, {40, 0}, {80, 0}, {120, 0}},
                       {{0, 1, kStreet, false, {{20, 5}}}, {2, 1, kStreet, false, {{60, 8}}}, {2, 3}});
    std::unique_ptr<EngineRoute> route = graph.route({{0, true}, {1, false}, {2, true}}, 1);
    ASSERT_NE(route, nullptr);
    std::vector<os::Point> points;
    std::int32_t previous = route->length() + 1;
    std::int32_t segments = 0;
    for (guidance::RouteIteratorHolder it = route->createShapeIterator(0); it.isValid(); it->next()) {
        const guidance::RoutePoint& p = it->currentConst();
        points.push_back(p.position.xy());
        EXPECT_LT(p.distance, previous);
        EXPECT_GE(p.distance, 0);
        EXPECT_TRUE(p.hasFlags(guidance::RoutePoint::kBuilt | guidance::RoutePoint::kReverseRight));
        EXPECT_EQ(p.flags() & guidance::RoutePoint::kReverseRight, guidance::RoutePoint::kReverseRight);
        previous = p.distance;
        segments += p.value32;
    }
    // Every point once, the shared ones too, the middle road reversed.
    ASSERT_EQ(points.size(), 6u);
    const std::int32_t unit = points[1].x / 20;
    const std::vector<os::Point> want{{0, 0},         {20 * unit, 5 * unit},
                                      {40 * unit, 0}, {60 * unit, 8 * unit},
                                      {80 * unit, 0}, {120 * unit, 0}};
    std::vector<os::Point> relative;
    for (const os::Point& p : points) relative.push_back(os::Point{p.x - points[0].x, p.y - points[0].y});
    EXPECT_EQ(relative, want);
    EXPECT_EQ(segments, route->length());
    EXPECT_EQ(previous, 0);
    // Skipping past the points leaves nothing.
    EXPECT_FALSE(route->createShapeIterator(6).isValid());
    EXPECT_TRUE(route->createShapeIterator(5).isValid());
}

TEST(EngineRouteOnAWrittenGraph, TurnsAtJunctionShapes) {
    struct Case {
        const char* name;
        std::initializer_list<double> branches;
        std::uint32_t taken;
        std::vector<std::int32_t> codes;
    };
    const Case cases[] = {
        {"cross, right", {0, 90, -90}, 2, {guidance::kTurnRight}},
        {"cross, left", {0, 90, -90}, 3, {guidance::kTurnLeft}},
        {"T, sharp right", {-90, 135}, 2, {guidance::kSharpRight}},
        {"cross, straight on", {0, 90, -90}, 1, {}},
        {"fork, right branch", {-30, 30}, 2, {guidance::kKeepRight}},
        // No other road to take: nothing to tell, even at a bend.
        {"bend", {70}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Junction j(c.branches);
        WrittenGraph graph(j.nodes, j.roads);
        std::unique_ptr<EngineRoute> route = graph.route({{0, true}, {c.taken, true}});
        ASSERT_NE(route, nullptr);
        std::vector<std::int32_t> codes;
        for (const Told& t : toldBy(route->createTurnIterator(0))) codes.push_back(t.code);
        EXPECT_EQ(codes, c.codes);
        if (!c.codes.empty()) {
            // Told where the junction is: the length of the road taken out
            // of it from the end.
            const std::vector<Told> told = toldBy(route->createTurnIterator(0));
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NEAR(told[0].distance, 40 * metresPerGridUnit(), 1.5);
        }
    }
}

TEST(EngineRouteOnAWrittenGraph, NodesOfNeighbouringIdsAtOnePlaceAreOneJunction) {
    // The side roads leave from node 2, which lies where node 1 does.
    const std::vector<std::array<std::int32_t, 2>> nodes{{0, -40}, {0, 0},  {0, 0},
                                                         {40, 0},  {0, 40}, {-40, 0}};
    WrittenGraph graph(nodes, {{0, 1}, {1, 3}, {2, 4}, {2, 5}});
    std::unique_ptr<EngineRoute> route = graph.route({{0, true}, {1, true}});
    std::vector<std::int32_t> codes;
    for (const Told& t : toldBy(route->createTurnIterator(0))) codes.push_back(t.code);
    EXPECT_EQ(codes, std::vector<std::int32_t>{guidance::kTurnRight});
}

// A road north to junction 1 at the origin, a short road (about 8 m, or
// 31 m when far) turning 51 degrees right to junction 2, and a road out of
// that one turning 49 degrees further right (or, with left, 51 degrees
// left); a side road west at junction 1 and one straight on at junction 2.
struct TwoJunctions {
    std::vector<std::array<std::int32_t, 2>> nodes;
    std::vector<WrittenRoad> roads{{0, 1}, {1, 2}, {2, 3}, {1, 4}, {2, 5}};

    explicit TwoJunctions(bool left, bool far = false) {
        const std::int32_t x = far ? 20 : 5;
        const std::int32_t y = far ? 16 : 4;
        const std::array<std::int32_t, 2> onward =
            left ? std::array<std::int32_t, 2>{x, y + 40} : std::array<std::int32_t, 2>{x + 39, y - 7};
        nodes = {{0, -40}, {0, 0}, {x, y}, onward, {-40, 0}, {x + 31, y + 25}};
    }
};

TEST(EngineRouteOnAWrittenGraph, CloseTurnsOfOneDirectionAreToldOnce) {
    TwoJunctions t(false);
    WrittenGraph graph(t.nodes, t.roads);
    std::unique_ptr<EngineRoute> route = graph.route({{0, true}, {1, true}, {2, true}});
    ASSERT_NE(route, nullptr);
    const std::vector<Told> forwards = toldBy(route->createTurnIterator(0));
    ASSERT_EQ(forwards.size(), 1u);
    EXPECT_GT(forwards[0].angle, 80);
    EXPECT_TRUE(forwards[0].code == guidance::kTurnRight || forwards[0].code == guidance::kSharpRight)
        << forwards[0].code;

    // The view's iterator walks backwards and tells it at the first
    // junction too.
    std::unique_ptr<EngineRoute> again = graph.route({{0, true}, {1, true}, {2, true}});
    render::MapViewport view = render::testing::calibratedView();
    const os::Rect& bounds = again->bounds();
    view.setCenter(nullptr, os::Point{(bounds.x0 + bounds.x1) / 2, (bounds.y0 + bounds.y1) / 2});
    const std::vector<Told> backwards = toldBy(again->createManeuverIterator(view));
    ASSERT_EQ(backwards.size(), 1u);
    EXPECT_EQ(backwards[0].code, forwards[0].code);
    EXPECT_EQ(backwards[0].angle, forwards[0].angle);
    EXPECT_EQ(backwards[0].distance, forwards[0].distance);

    // 31 m apart they are told one by one.
    TwoJunctions apart(false, true);
    WrittenGraph farGraph(apart.nodes, apart.roads);
    std::unique_ptr<EngineRoute> farRoute = farGraph.route({{0, true}, {1, true}, {2, true}});
    const std::vector<Told> two = toldBy(farRoute->createTurnIterator(0));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_GT(two[0].angle, 0);
    EXPECT_GT(two[1].angle, 0);
}

TEST(EngineRouteOnAWrittenGraph, TurnsOfOppositeDirectionsAndRoundaboutEntriesStayApart) {
    {
        TwoJunctions t(true);
        WrittenGraph graph(t.nodes, t.roads);
        std::unique_ptr<EngineRoute> route = graph.route({{0, true}, {1, true}, {2, true}});
        const std::vector<Told> told = toldBy(route->createTurnIterator(0));
        ASSERT_EQ(told.size(), 2u);
        EXPECT_GT(told[0].angle, 0);
        EXPECT_LT(told[1].angle, 0);
    }
    {
        // Junction 2 enters a one-way ring (2 -> 6 -> 7 -> 2) and the route
        // leaves it at 6.
        TwoJunctions t(false);
        t.nodes.push_back({60, 4});
        t.nodes.push_back({30, 30});
        t.nodes.push_back({80, 4});
        t.roads[2] = {2, 6, kRing, true};
        t.roads.push_back({6, 7, kRing, true});
        t.roads.push_back({7, 2, kRing, true});
        t.roads.push_back({6, 8});
        WrittenGraph graph(t.nodes, t.roads);
        std::unique_ptr<EngineRoute> route = graph.route({{0, true}, {1, true}, {2, true}, {7, true}});
        ASSERT_NE(route, nullptr);
        const std::vector<Told> told = toldBy(route->createTurnIterator(0));
        ASSERT_EQ(told.size(), 2u);
        EXPECT_GT(told[0].angle, 0);
        EXPECT_EQ(told[1].code, guidance::kRoundaboutTurn);
        // The roundabout's picture runs round the ring to its exit at node
        // 6, about 66 m on, and one point out of it.
        guidance::RouteIteratorHolder turns = route->createTurnIterator(1);
        ASSERT_TRUE(turns.isValid());
        std::vector<os::Point> drawn;
        for (guidance::RouteIteratorHolder it = turns->currentConst().maneuver()->shapeIterator();
             it.isValid(); it->next())
            drawn.push_back(it->currentConst().position.xy());
        ASSERT_GE(drawn.size(), 2u);
        const auto at = std::find(drawn.begin(), drawn.end(), os::Point{60 * 128, 4 * 128});
        ASSERT_NE(at, drawn.end());
        ASSERT_NE(at + 1, drawn.end());
        EXPECT_EQ(*(at + 1), (os::Point{80 * 128, 4 * 128}));
    }
}

TEST(EngineRouteOnAWrittenGraph, MergedPointsTellTheManeuverInPlaceOfItsShapePoint) {
    const Junction j({0, 90, -90});
    WrittenGraph graph(j.nodes, j.roads);
    std::unique_ptr<EngineRoute> route = graph.route({{0, true}, {2, true}});
    std::vector<guidance::RoutePoint> shape;
    for (guidance::RouteIteratorHolder it = route->createShapeIterator(0); it.isValid(); it->next())
        shape.push_back(it->currentConst());
    std::vector<guidance::RoutePoint> merged;
    for (guidance::RouteIteratorHolder it = route->createPointIterator(0); it.isValid(); it->next())
        merged.push_back(it->currentConst());
    ASSERT_EQ(shape.size(), 3u);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].maneuver(), nullptr);
    EXPECT_EQ(merged[0].position, shape[0].position);
    // The junction: the maneuver, with the shape point's segment.
    ASSERT_NE(merged[1].maneuver(), nullptr);
    EXPECT_EQ(merged[1].maneuver()->turnCode(), guidance::kTurnRight);
    EXPECT_EQ(merged[1].position.xy(), shape[1].position.xy());
    EXPECT_EQ(merged[1].distance, shape[1].distance);
    EXPECT_EQ(merged[1].value32, shape[1].value32);
    EXPECT_EQ(merged[2].maneuver(), nullptr);
    EXPECT_EQ(merged[2].position, shape[2].position);
    // Skipping counts merged items.
    guidance::RouteIteratorHolder skipped = route->createPointIterator(1);
    ASSERT_TRUE(skipped.isValid());
    EXPECT_NE(skipped->currentConst().maneuver(), nullptr);

    // The maneuver's shape runs from before the junction to after it, its
    // tail on from there.
    guidance::Maneuver* m = merged[1].maneuver();
    std::vector<os::Point> drawn;
    for (guidance::RouteIteratorHolder it = m->shapeIterator(); it.isValid(); it->next())
        drawn.push_back(it->currentConst().position.xy());
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_EQ(drawn.front(), shape[0].position.xy());
    EXPECT_EQ(drawn[1], shape[1].position.xy());
    ASSERT_TRUE(m->tail().isValid());
    EXPECT_EQ(m->tail()->currentConst().position.xy(), shape[2].position.xy());
}

TEST(EngineRouteOnAWrittenGraph, ATurnMergedOverManyShortElementsIsDrawnUpToTheMergedJunction) {
    // North to junction 1 at the origin (a side road west), east over
    // twelve elements of one grid unit (1 m each, eleven plain junctions
    // between), then a right turn at junction 2 (a side road straight on).
    constexpr std::uint32_t kShort = 12;
    std::vector<std::array<std::int32_t, 2>> nodes{{0, -40}, {-40, 0}};
    std::vector<WrittenRoad> roads{{0, 2}, {2, 1}};
    for (std::uint32_t k = 0; k <= kShort; ++k) nodes.push_back({static_cast<std::int32_t>(k), 0});
    for (std::uint32_t k = 0; k < kShort; ++k) roads.push_back({2 + k, 3 + k});
    const std::uint32_t second = 2 + kShort;
    nodes.push_back({kShort + 28, -28});
    nodes.push_back({kShort + 40, 0});
    roads.push_back({second, second + 1});
    roads.push_back({second, second + 2});
    WrittenGraph graph(nodes, roads);
    std::vector<std::pair<std::uint32_t, bool>> path{{0, true}};
    for (std::uint32_t k = 0; k < kShort; ++k) path.push_back({2 + k, true});
    path.push_back({2 + kShort, true});

    auto picture = [](const guidance::RoutePoint& told) {
        std::vector<os::Point> drawn;
        for (guidance::RouteIteratorHolder it = told.maneuver()->shapeIterator(); it.isValid(); it->next())
            drawn.push_back(it->currentConst().position.xy());
        return drawn;
    };
    std::unique_ptr<EngineRoute> route = graph.route(path);
    ASSERT_NE(route, nullptr);
    // Junction 2 is where the last element begins.
    os::Point junction2;
    for (guidance::RouteIteratorHolder it = route->createShapeIterator(0); it.isValid(); it->next()) {
        if (it->currentConst().elementId == graph.element(2 + kShort) * 2) {
            junction2 = it->currentConst().position.xy();
            break;
        }
    }
    guidance::RouteIteratorHolder forwards = route->createTurnIterator(0);
    ASSERT_TRUE(forwards.isValid());
    const std::vector<os::Point> ahead = picture(forwards->currentConst());
    forwards->next();
    EXPECT_FALSE(forwards.isValid());
    // The picture takes in the second turn.
    EXPECT_NE(std::find(ahead.begin(), ahead.end(), junction2), ahead.end());

    std::unique_ptr<EngineRoute> again = graph.route(path);
    render::MapViewport view = render::testing::calibratedView();
    const os::Rect& bounds = again->bounds();
    view.setCenter(nullptr, os::Point{(bounds.x0 + bounds.x1) / 2, (bounds.y0 + bounds.y1) / 2});
    // Walking backwards, every junction between the two turns belongs to
    // the maneuver too, so the view draws the same picture.
    guidance::RouteIteratorHolder backwards = again->createManeuverIterator(view);
    ASSERT_TRUE(backwards.isValid());
    EXPECT_EQ(picture(backwards->currentConst()), ahead);
}

TEST(EngineRouteOnAWrittenGraph, TheViewTellsNoManeuverBehindTheCurrentPosition) {
    const Junction j({0, 90, -90});
    WrittenGraph graph(j.nodes, j.roads);
    std::unique_ptr<EngineRoute> route = graph.route({{0, true}, {2, true}});
    render::MapViewport view = render::testing::calibratedView();
    const os::Rect bounds = route->bounds();
    view.setCenter(nullptr, os::Point{(bounds.x0 + bounds.x1) / 2, (bounds.y0 + bounds.y1) / 2});
    EXPECT_EQ(toldBy(route->createManeuverIterator(view)).size(), 1u);
    std::uint32_t passed = 0;
    route->advance(2, passed, nullptr);
    ASSERT_EQ(passed, 2u);
    EXPECT_TRUE(toldBy(route->createManeuverIterator(view)).empty());
    EXPECT_TRUE(toldBy(route->createTurnIterator(0)).empty());
    // A view far away shows none either.
    std::unique_ptr<EngineRoute> fresh = graph.route({{0, true}, {2, true}});
    view.setCenter(nullptr, os::Point{bounds.x0 + 50000000, bounds.y0});
    EXPECT_TRUE(toldBy(fresh->createManeuverIterator(view)).empty());
}

}  // namespace
}  // namespace routing
