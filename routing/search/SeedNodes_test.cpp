// Routes between positions on written grids: projections onto elements,
// seed edges with their shares and permissions, the direct route along one
// element, and the seeded search against the reference search over the
// graph with the two elements split at the projected points.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "routing/search/SeedNodes.h"
#include "routing/testing/PlainStrategy.h"
#include "routing/testing/ReferenceSearch.h"
#include "routing/testing/SearchMaps.h"

namespace routing {
namespace {

namespace w = map::writer;
using testing::ReferenceEnds;
using testing::SearchMap;

// Grid nodes about 93 m apart, so that the geometry gives the metres
// along an element a useful range.
w::RoadNetwork spreadGrid(std::uint32_t rows, std::uint32_t columns, std::uint32_t seed) {
    testing::SearchGridOptions options;
    options.rows = rows;
    options.columns = columns;
    options.seed = seed;
    w::RoadNetwork network = testing::searchGrid(options);
    for (w::RoadNetworkNode& node : network.nodes) {
        node.x *= 50;
        node.y *= 50;
    }
    return network;
}

struct Seeded {
    RouteSearcher searcher;
    testing::PlainStrategy strategy;

    explicit Seeded(SearchMap& map) : strategy(searcher, map.graph()) {
        searcher.graph = &map.source();
        searcher.activeStrategy = &strategy;
    }
};

os::Point pointAlong(const w::RoadNetwork& network, std::uint32_t element, double t, std::int32_t offset) {
    const w::RoadNetworkEdge& e = network.edges[element];
    const w::RoadNetworkNode& a = network.nodes[e.from];
    const w::RoadNetworkNode& b = network.nodes[e.to];
    const bool horizontal = a.y == b.y;
    return os::Point{a.x + static_cast<std::int32_t>(t * (b.x - a.x)) + (horizontal ? 0 : offset),
                     a.y + static_cast<std::int32_t>(t * (b.y - a.y)) + (horizontal ? offset : 0)};
}

std::uint32_t share(const SeedCandidate& c, bool towardStart) {
    const std::uint64_t length = c.element.length();
    const std::uint64_t part = towardStart ? c.along : length - c.along;
    return static_cast<std::uint32_t>(std::uint64_t{c.element.cost} * part / length);
}

// The reference's split elements: a free start node with edges to the two
// ends of its element, and edges from the two ends of the target's element
// into a free target node, as far as the element's permissions allow.
ReferenceEnds splitEnds(const SeedCandidate& s, const SeedCandidate& t) {
    ReferenceEnds ends;
    const GraphElement& a = s.element;
    if (a.allowsAgainst()) ends.start.push_back({a.startNode, share(s, true), a.startClass});
    if (a.allowsAlong()) ends.start.push_back({a.endNode, share(s, false), a.endClass});
    const GraphElement& b = t.element;
    if (b.allowsAlong()) ends.target.push_back({b.startNode, share(t, true), b.startClass});
    if (b.allowsAgainst()) ends.target.push_back({b.endNode, share(t, false), b.endClass});
    return ends;
}

std::uint32_t directWeight(const SeedCandidate& s, const SeedCandidate& t) {
    if (s.element.index != t.element.index) return kNoWeight;
    const GraphElement& e = s.element;
    if (!(s.along <= t.along ? e.allowsAlong() : e.allowsAgainst())) return kNoWeight;
    const std::uint32_t part = s.along <= t.along ? t.along - s.along : s.along - t.along;
    return static_cast<std::uint32_t>(std::uint64_t{e.cost} * part / e.length());
}

TEST(SeedNodesTest, RoutesBetweenPositionsCostWhatTheReferenceFindsOverTheSplitElements) {
    std::uint32_t found = 0;
    std::uint32_t direct = 0;
    for (const std::uint32_t seed : {1u, 2u}) {
        SearchMap map(spreadGrid(10 + seed * 5, 10, seed));
        Seeded seeded(map);
        std::mt19937 random(seed);
        const std::uint32_t elements = static_cast<std::uint32_t>(map.network().edges.size());
        for (int trial = 0; trial < 60; ++trial) {
            const std::uint32_t a = random() % elements;
            // Every fifth pair shares its element.
            const std::uint32_t b = trial % 5 == 0 ? a : random() % elements;
            SeedCandidate s;
            SeedCandidate t;
            os::Rect bounds;
            const bool sp = projectOnElement(seeded.searcher, a,
                                             pointAlong(map.network(), a, (random() % 100) / 100.0, 300),
                                             nullptr, s, bounds);
            const bool tp = projectOnElement(seeded.searcher, b,
                                             pointAlong(map.network(), b, (random() % 100) / 100.0, -200),
                                             nullptr, t, bounds);
            // Closed elements have lost their permissions and give none.
            ASSERT_EQ(sp, map.reference().elements[a].cost != kNoWeight) << a;
            ASSERT_EQ(tp, map.reference().elements[b].cost != kNoWeight) << b;
            if (!sp || !tp) continue;

            // Every other start has a second candidate, an element of the
            // node the first one starts at.
            std::vector<SeedCandidate> starts{s};
            ReferenceEnds ends = splitEnds(s, t);
            std::uint32_t expected = directWeight(s, t);
            SeedCandidate second;
            const std::uint32_t other = (a + 1) % elements;
            if (trial % 2 == 1 &&
                projectOnElement(seeded.searcher, other, pointAlong(map.network(), other, 0.5, 100), nullptr,
                                 second, bounds)) {
                starts.push_back(second);
                const ReferenceEnds more = splitEnds(second, t);
                ends.start.insert(ends.start.end(), more.start.begin(), more.start.end());
                expected = std::min(expected, directWeight(second, t));
            }
            PositionRoute route;
            const std::uint32_t weight = routeBetweenPositions(seeded.searcher, starts, {t}, route);
            expected = std::min(expected, testing::referenceSeedWeight(map.reference(), ends));
            ASSERT_EQ(weight, expected) << a << " " << b;
            if (weight == kNoWeight) continue;
            ++found;
            std::vector<PathItem> path;
            const std::uint32_t items = pathBetweenPositions(seeded.searcher, route, path);
            if (route.startNode.id == kNoWeight) {
                ++direct;
                EXPECT_EQ(items, 0u);
                continue;
            }
            // The path runs from where it enters the network to where it
            // leaves it, through permitted elements and turns.
            // The candidates the path's seed edges came from (2k and 2k + 1
            // are candidate k's), and the ends of their elements where it
            // enters and leaves the network.
            const GraphElement& entered = route.startCandidate.element;
            EXPECT_TRUE(entered.index == a || (starts.size() == 2 && entered.index == other));
            EXPECT_TRUE(route.startNode.id == entered.startNode || route.startNode.id == entered.endNode);
            EXPECT_EQ(route.targetCandidate.element.index, b);
            EXPECT_TRUE(route.targetNode.id == t.element.startNode ||
                        route.targetNode.id == t.element.endNode);
            EXPECT_NE(testing::referencePathWeight(map.reference(), route.startNode.id, route.targetNode.id,
                                                   path),
                      kNoWeight);
        }
    }
    EXPECT_GT(found, 20u);
    EXPECT_GT(direct, 0u);
}

// One element from (0, 0) to (5120, 0) in map units (the file's 40 grid
// units), about 96 m, stored as 120 m (cost 120), on its own:
// both ends are dead ends, so only the direct route can join two points.
struct LineFixture {
    w::RoadNetwork network;

    explicit LineFixture(bool oneWay) {
        testing::SearchGridOptions options;
        options.rows = 1;
        options.columns = 2;
        options.closedPercent = 0;
        options.oneWayPercent = 0;
        network = testing::searchGrid(options);
        network.nodes[1].x = 40;
        network.edges[0].from = 0;
        network.edges[0].to = 1;
        network.edges[0].length = 120;
        network.edges[0].forward = true;
        network.edges[0].backward = !oneWay;
    }
};

TEST(SeedNodesTest, ProjectionsOntoAnElement) {
    LineFixture line(false);
    SearchMap map(line.network);
    Seeded seeded(map);
    struct Case {
        os::Point position;
        std::uint32_t along;
        std::uint32_t offRoad;
        std::int32_t segment;
    };
    const Case cases[] = {
        {{0, 0}, 0, 0, 0},          // the first point
        {{5120, 0}, 120, 0, 1},     // the last point: the element's length
        {{2560, 0}, 48, 0, 1},      // on the line, 47.8 m along: off-road 0
        {{2560, 400}, 48, 400, 1},  // beside it
        {{-300, 100}, 0, 316, 1},   // before its start: the nearest is the start
    };
    for (const Case& c : cases) {
        SeedCandidate out;
        os::Rect bounds;
        ASSERT_TRUE(projectOnElement(seeded.searcher, 0, c.position, nullptr, out, bounds)) << c.position.x;
        EXPECT_EQ(out.along, c.along) << c.position.x;
        EXPECT_EQ(out.offRoad, c.offRoad) << c.position.x;
        EXPECT_EQ(out.segment, c.segment) << c.position.x;
        EXPECT_EQ(bounds, os::Rect(0, 0, 5120, 0));
    }
    // A filter rectangle away from the element refuses it.
    SeedCandidate out;
    os::Rect bounds;
    const os::Rect away(10000, 10000, 20000, 20000);
    EXPECT_FALSE(projectOnElement(seeded.searcher, 0, os::Point{2560, 400}, &away, out, bounds));
    const os::Rect near(2000, -100, 3000, 100);
    EXPECT_TRUE(projectOnElement(seeded.searcher, 0, os::Point{2560, 400}, &near, out, bounds));
}

TEST(SeedNodesTest, SeedEdgesFollowThePermissionsOfTheirSide) {
    LineFixture line(true);
    SearchMap map(line.network);
    Seeded seeded(map);
    SeedCandidate c;
    os::Rect bounds;
    ASSERT_TRUE(projectOnElement(seeded.searcher, 0, os::Point{2560, 0}, nullptr, c, bounds));
    std::vector<SearchEdge> edges;
    const std::uint32_t first = buildSeedEdges(seeded.searcher, {c}, true, edges);
    EXPECT_EQ(first, map.graph().totalEdgeCount());
    ASSERT_EQ(edges.size(), 2u);
    // Start side: the one-way element leads on toward its end only.
    EXPECT_EQ(edges[0].element, first);
    EXPECT_EQ(edges[0].target(), 0u);
    EXPECT_FALSE(edges[0].along());
    EXPECT_EQ(edges[1].target(), 1u);
    EXPECT_TRUE(edges[1].along());
    EXPECT_FALSE(edges[1].against());
    EXPECT_EQ(edges[0].cost, 48u);
    EXPECT_EQ(edges[1].cost, 120u - 48);
    // Target side: it is reached from its start only.
    buildSeedEdges(seeded.searcher, {c}, false, edges);
    ASSERT_EQ(edges.size(), 2u);
    EXPECT_TRUE(edges[0].against());
    EXPECT_FALSE(edges[1].against());
    EXPECT_FALSE(edges[0].along() || edges[1].along());

    // Direction factors scale their own part only.
    c.startPartFactor = 3;
    EXPECT_EQ(seedEdgeWeight(seeded.searcher, c, true, true), 3u * 48);
    EXPECT_EQ(seedEdgeWeight(seeded.searcher, c, true, false), 120u - 48);
}

TEST(SeedNodesTest, TheDirectRouteAlongOneElement) {
    struct Case {
        bool oneWay;
        std::int32_t startX;
        std::int32_t targetX;
    };
    // Target ahead on a two-way element; behind on it; behind on a one-way
    // element (no route: both ends are dead ends).
    const Case cases[] = {{false, 1000, 4000}, {false, 4000, 1000}, {true, 4000, 1000}};
    for (const Case& c : cases) {
        LineFixture line(c.oneWay);
        SearchMap map(line.network);
        Seeded seeded(map);
        SeedCandidate s;
        SeedCandidate t;
        os::Rect bounds;
        ASSERT_TRUE(projectOnElement(seeded.searcher, 0, os::Point{c.startX, 0}, nullptr, s, bounds));
        ASSERT_TRUE(projectOnElement(seeded.searcher, 0, os::Point{c.targetX, 0}, nullptr, t, bounds));
        PositionRoute route;
        const std::uint32_t weight = routeBetweenPositions(seeded.searcher, {s}, {t}, route);
        EXPECT_EQ(weight, directWeight(s, t)) << c.startX;
        EXPECT_EQ(weight == kNoWeight, c.oneWay);
        if (weight != kNoWeight) {
            EXPECT_EQ(route.startNode.id, kNoWeight);
            EXPECT_EQ(route.targetNode.id, kNoWeight);
            std::vector<PathItem> path;
            EXPECT_EQ(pathBetweenPositions(seeded.searcher, route, path), 0u);
        }
    }
}

class ClosedAlong final : public ClosureSource {
public:
    std::int32_t closure(std::uint32_t, std::uint32_t direction) override { return direction == 0 ? -1 : 0; }
};

class RecordingStrategy final : public SearchStrategy {
public:
    SeedNodeAdder& seedNodeAdder() override { throw std::logic_error("not used"); }
    SearchRunner& runner() override { throw std::logic_error("not used"); }
    WeightAdjuster* weightAdjuster() override { return nullptr; }
    void setWeightAdjuster(WeightAdjuster*, const os::Point&) override {}
    void setClosureSource(ClosureSource* source) override { given = source; }
    ClosureSource* given = nullptr;
};

TEST(SeedNodesTest, TheClosureSourceAndTheSecondStrategy) {
    LineFixture line(false);
    SearchMap map(line.network);
    Seeded seeded(map);
    RecordingStrategy second;
    seeded.searcher.secondStrategy = &second;
    ClosedAlong closed;
    setClosureSource(seeded.searcher, &closed);
    EXPECT_EQ(seeded.searcher.closureSource, &closed);
    EXPECT_EQ(second.given, &closed);
    // Closed in a direction it allows: no candidate.
    SeedCandidate c;
    os::Rect bounds;
    EXPECT_FALSE(projectOnElement(seeded.searcher, 0, os::Point{2560, 0}, nullptr, c, bounds));
    setClosureSource(seeded.searcher, nullptr);
    EXPECT_TRUE(projectOnElement(seeded.searcher, 0, os::Point{2560, 0}, nullptr, c, bounds));
    // The end edge reaches the active strategy's search.
    BidirectionalSearch& search = seeded.strategy.search();
    search.reset();
    setRunnerEndEdge(seeded.searcher, 1, 0);
    // The backward root takes the end edge's arrival class, so arriving by
    // the element pays the turn into that class.
    const std::uint8_t arrival = map.reference().elements[0].endClass;
    EXPECT_EQ(search.run(0, 1), 120u + map.reference().turnAt(1, arrival, arrival));
    EXPECT_EQ(search.label(1, search.labelAt(1, 1)).edge, 0);
}

TEST(SeedNodesTest, ExpandingElementsKeepsTheirOrder) {
    testing::SearchGridOptions options;
    options.rows = 3;
    options.columns = 3;
    SearchMap map(testing::searchGrid(options));
    Seeded seeded(map);
    std::vector<std::uint32_t> list{4, 1, 7};
    expandElements(seeded.searcher, list);
    ASSERT_GE(list.size(), 3u);
    std::vector<std::uint32_t> firsts;
    for (const std::uint32_t e : {4u, 1u, 7u}) {
        std::vector<std::uint32_t> related;
        map.source().relatedElements(e, related);
        EXPECT_EQ(related.front(), e);
        firsts.insert(firsts.end(), related.begin(), related.end());
    }
    EXPECT_EQ(list, firsts);
}

}  // namespace
}  // namespace routing
