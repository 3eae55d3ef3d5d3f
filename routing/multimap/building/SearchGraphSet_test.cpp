#include "routing/multimap/building/SearchGraphSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/sections/TGraph.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/data/AtlasRouting.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/globalsearch/SearchEdgeBuffer.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/multimap/mapgraphs/RoadGrid.h"
#include "routing/testing/FakeAtlas.h"
#include "routing/testing/FakeMapRoadGraph.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;
using routing::testing::FakeAtlas;
using routing::testing::FakeAtlasDescription;
using routing::testing::FakeAtlasMap;
using routing::testing::FakeJunction;
using routing::testing::FakeMapRoadGraph;
using routing::testing::FakeRoadEdge;
using routing::testing::FakeRoadGraphDescription;

// A line of three nodes: 0 -> 1 -> 2.
FakeRoadGraphDescription graphSetLine() {
    FakeRoadGraphDescription d;
    d.nodes.resize(3);
    for (std::uint32_t i = 0; i < 2; ++i) {
        FakeRoadEdge e;
        e.from = i;
        e.to = i + 1;
        d.edges.push_back(e);
    }
    return d;
}

// The atlas's view of a road graph description: the same nodes and edges.
FakeAtlasMap atlasMapOf(const FakeRoadGraphDescription& d) {
    FakeAtlasMap map;
    for (const auto& node : d.nodes) map.nodes.push_back(node.point);
    for (const FakeRoadEdge& e : d.edges) {
        routing::testing::FakeAtlasEdge edge;
        edge.from = e.from;
        edge.to = e.to;
        edge.cost = e.cost;
        edge.along = e.along;
        edge.against = e.against;
        map.edges.push_back(edge);
    }
    return map;
}

TEST(SearchGraphSet, MakesEachMapsSearchGraphOnceOverTheSharedCache) {
    FakeAtlasDescription description;
    description.maps.resize(158);
    for (std::uint32_t n : {0u, 5u, 157u}) description.maps[n] = atlasMapOf(graphSetLine());
    FakeAtlas atlas(description);
    FakeMapRoadGraph road0(graphSetLine());
    FakeMapRoadGraph road157(graphSetLine());
    atlas.setRoadGraph(0, &road0);
    atlas.setRoadGraph(157, &road157);
    AtlasRouting routing(atlas);
    SearchGraphSet set(routing, app::RouteOptions());
    EXPECT_EQ(&set.atlas(), &routing);

    const SearchGraphSet::Slot& first = set.slot(0);
    ASSERT_NE(first.searchGraph, nullptr);
    EXPECT_EQ(first.mapGraph, &road0);
    EXPECT_EQ(first.searchGraph->mapNumber(), 0);
    EXPECT_EQ(&first.searchGraph->roadGraph(), &road0);
    EXPECT_EQ(set.graphOf(0), first.searchGraph);
    // 157 is the last slot.
    ASSERT_NE(set.graphOf(157), nullptr);
    EXPECT_EQ(set.graphOf(157)->mapNumber(), 157);

    // A map without a road graph has an empty slot and is asked once.
    const std::size_t opened = atlas.openCalls().size();
    EXPECT_EQ(set.graphOf(5), nullptr);
    const std::size_t afterFirst = atlas.openCalls().size();
    EXPECT_GT(afterFirst, opened);
    EXPECT_EQ(set.graphOf(5), nullptr);
    EXPECT_EQ(atlas.openCalls().size(), afterFirst);
    // 158 is the junction graph: never a slot, and the atlas is not asked.
    EXPECT_EQ(set.graphOf(158), nullptr);
    EXPECT_EQ(set.graphOf(-1), nullptr);
    EXPECT_EQ(set.slot(158).mapGraph, nullptr);
    EXPECT_EQ(atlas.openCalls().size(), afterFirst);

    // Both graphs read through the set's one cache, each under its own ids.
    EdgeRecord record;
    ASSERT_TRUE(set.graphOf(0)->elementRecord(1, record));
    ASSERT_TRUE(set.graphOf(157)->elementRecord(1, record));
    EXPECT_NE(set.cachedGraph().edgeRecords().lookup(RoutingGraph::makeElementId(0, 1)), nullptr);
    EXPECT_NE(set.cachedGraph().edgeRecords().lookup(RoutingGraph::makeElementId(157, 1)), nullptr);
    EXPECT_EQ(road0.edgeReads(), 1u);
    ASSERT_TRUE(set.graphOf(0)->elementRecord(1, record));
    EXPECT_EQ(road0.edgeReads(), 1u);
}

// The atlas keeps the set of the last build: the next build with the same
// options reads what the caches decoded, finds each search graph without the
// seeds the last build added, and asks the atlas for every map again.
TEST(SearchGraphSet, TheAtlasKeepsTheSetForTheNextBuildWithTheSameOptions) {
    FakeAtlasDescription description;
    description.maps.resize(2);
    for (FakeAtlasMap& map : description.maps) map = atlasMapOf(graphSetLine());
    FakeAtlas atlas(description);
    FakeMapRoadGraph road0(graphSetLine());
    FakeMapRoadGraph remade0(graphSetLine());
    FakeMapRoadGraph road1(graphSetLine());
    atlas.setRoadGraph(0, &road0);
    atlas.setRoadGraph(1, &road1);
    AtlasRouteState state(atlas);
    EXPECT_FALSE(state.hasSearchGraphs());
    app::RouteOptions options;
    options.vehicleClass = 2;

    SearchGraphSet& set = state.searchGraphs(options);
    MapSearchGraph* graph0 = set.graphOf(0);
    MapSearchGraph* graph1 = set.graphOf(1);
    ASSERT_NE(graph0, nullptr);
    ASSERT_NE(graph1, nullptr);
    EdgeRecord record;
    ASSERT_TRUE(graph0->elementRecord(1, record));
    const SearchEdge seedEdge = SearchEdge{};
    graph0->addSeedNode({seedEdge}, os::Point{1, 2});
    EXPECT_EQ(graph0->nodeCountWithVirtual(), 4u);
    EXPECT_EQ(graph0->edgeCount(), 3u);

    const RoadGrid* grid1 = &graph1->roadGrid();

    // The same options: the same set; map 1's graph is made again meanwhile.
    atlas.setRoadGraph(1, &remade0);
    const std::size_t opened = atlas.openCalls().size();
    SearchGraphSet& again = state.searchGraphs(options);
    EXPECT_EQ(&again, &set);
    EXPECT_EQ(atlas.openCalls().size(), opened);
    EXPECT_EQ(again.graphOf(0), graph0);
    EXPECT_GT(atlas.openCalls().size(), opened);
    EXPECT_EQ(graph0->nodeCountWithVirtual(), 3u);
    EXPECT_EQ(graph0->edgeCount(), 2u);
    ASSERT_TRUE(graph0->elementRecord(1, record));
    EXPECT_EQ(road0.edgeReads(), 1u);
    ASSERT_NE(again.graphOf(1), nullptr);
    EXPECT_EQ(&again.graphOf(1)->roadGraph(), &remade0);
    EXPECT_EQ(again.slot(1).mapGraph, &remade0);
    // The new search graph takes the map's road grid over; a graph of
    // another road count gets a grid of its own.
    EXPECT_EQ(&again.graphOf(1)->roadGrid(), grid1);
    FakeRoadGraphDescription longer = graphSetLine();
    longer.edges.push_back(longer.edges.front());
    FakeMapRoadGraph longer1(longer);
    atlas.setRoadGraph(1, &longer1);
    state.searchGraphs(options);
    ASSERT_NE(set.graphOf(1), nullptr);
    EXPECT_EQ(set.graphOf(1)->roadGrid().roadCount(), 3u);

    // A map that no longer gives a graph has an empty slot.
    atlas.setRoadGraph(0, nullptr);
    state.searchGraphs(options);
    EXPECT_EQ(set.graphOf(0), nullptr);
    EXPECT_EQ(set.slot(0).mapGraph, nullptr);
    atlas.setRoadGraph(0, &road0);
    state.searchGraphs(options);
    ASSERT_NE(set.graphOf(0), nullptr);
    EXPECT_EQ(&set.graphOf(0)->roadGraph(), &road0);

    // Other options: a set of their own, whose caches start empty.
    app::RouteOptions other = options;
    other.vehicleClass = 3;
    SearchGraphSet& otherSet = state.searchGraphs(other);
    EXPECT_TRUE(otherSet.options() == other);
    EXPECT_EQ(otherSet.cachedGraph().edgeRecords().count(), 0u);
    ASSERT_TRUE(otherSet.graphOf(0)->elementRecord(1, record));
    EXPECT_EQ(road0.edgeReads(), 2u);
    state.dropSearchGraphs();
    EXPECT_FALSE(state.hasSearchGraphs());
}

// ---------------------------------------------------------------------------
// The union graph: every element of the fake atlas lists exactly the edges
// that the maps' descriptions admit, worked out here from the descriptions
// alone.

constexpr std::uint32_t kUnionGrid = 4;
constexpr std::uint32_t kUnionMaps = 3;

// A 4 x 4 grid with random one-ways, classes, masks, special edges, node
// hierarchy values and (for version 29) restriction lists.
FakeRoadGraphDescription unionGrid(std::mt19937& random, std::uint32_t version) {
    auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    FakeRoadGraphDescription d;
    d.headerVersion = version;
    d.headerClassByte = static_cast<std::uint8_t>(below(4));
    d.hierarchyDivisor = static_cast<std::uint8_t>(1 + below(2));
    d.nodes.resize(kUnionGrid * kUnionGrid);
    for (std::uint32_t i = 0; i < d.nodes.size(); ++i) {
        d.nodes[i].point = os::Point{static_cast<std::int32_t>(i % kUnionGrid * 1000),
                                     static_cast<std::int32_t>(i / kUnionGrid * 1000)};
        d.nodes[i].seedValue = below(64);
    }
    for (std::uint32_t i = 0; i < d.nodes.size(); ++i) {
        for (std::uint32_t j : {i + 1, i + kUnionGrid}) {
            if (j >= d.nodes.size() || (j == i + 1 && j % kUnionGrid == 0)) continue;
            FakeRoadEdge e;
            const bool flip = below(2) == 1;
            e.from = flip ? j : i;
            e.to = flip ? i : j;
            e.cost = 10 + below(90);
            e.itemClass = static_cast<std::int8_t>(static_cast<std::int32_t>(below(8)) - 1);
            e.itemValue = below(1000);
            for (std::uint32_t& mask : e.masks) mask = below(4) == 0 ? 1u << below(8) : 0;
            e.classFlags = 0;
            if (below(5) != 0) e.classFlags |= ClassRecord::kPassableDirection0;
            if (below(5) != 0) e.classFlags |= ClassRecord::kPassableDirection1;
            if (below(7) == 0) e.classFlags |= ClassRecord::kSpecial;
            d.edges.push_back(e);
        }
    }
    return d;
}

// The road graph's edge ids of each node's edges (own edges end at it,
// extra edges start at it), for the restriction lists.
void addUnionRestrictions(std::mt19937& random, FakeRoadGraphDescription& d) {
    const FakeMapRoadGraph probe(d);
    for (std::uint32_t node = 0; node < d.nodes.size(); ++node) {
        std::vector<std::uint32_t> ids;
        for (std::uint32_t i = 0; i < d.edges.size(); ++i)
            if (d.edges[i].from == node || d.edges[i].to == node) ids.push_back(probe.edgeIndex(i));
        if (ids.empty() || random() % 2 == 0) continue;
        std::shuffle(ids.begin(), ids.end(), random);
        const std::uint32_t leading = static_cast<std::uint32_t>(random() % (ids.size() + 1));
        for (std::uint32_t k = 0; k < ids.size(); ++k) {
            d.nodes[node].restrictions.push_back(ids[k] | (k < leading ? 1u << 29 : 0u));
        }
        // Now and then an edge of another node, which the listing passes over.
        for (std::uint32_t i = 0; i < d.edges.size() && random() % 3 == 0; ++i) {
            if (d.edges[i].from != node && d.edges[i].to != node) {
                d.nodes[node].restrictions.push_back(probe.edgeIndex(i));
                break;
            }
        }
    }
}

// The atlas-level graph file over map 1 (graph slot 0): per node of the
// map the entries of its edges, with random side bits, closed costs and
// rule lists (1 forbids for every vehicle, 2 adds a penalty of 2).
class UnionGraphFile final : public map::TGraph {
public:
    static constexpr std::int32_t kMap = 1;
    static constexpr std::uint32_t kForbidList = 1;
    static constexpr std::uint32_t kPenaltyList = 2;

    UnionGraphFile(std::mt19937& random, const FakeRoadGraphDescription& d, const FakeMapRoadGraph& road)
        : nodes_(d.nodes.size()) {
        auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
        for (std::uint32_t i = 0; i < d.edges.size(); ++i) {
            const FakeRoadEdge& e = d.edges[i];
            for (std::uint32_t node : {e.from, e.to}) {
                const std::uint32_t other = node == e.from ? e.to : e.from;
                const std::uint32_t rules = below(7) == 0 ? kForbidList : below(6) == 0 ? kPenaltyList : 0;
                map::TGraphEdge entry;
                entry.w0 = road.edgeIndex(i) | rules << 18;
                entry.w1 = other | (node == e.from ? 1u << 19 : 0u);
                if (below(5) != 0) entry.w1 |= 1u << 20;
                if (below(5) != 0) entry.w1 |= 1u << 21;
                if (below(5) == 0) entry.w1 |= 1u << 31;
                nodes_[node].edges.push_back(entry);
                nodes_[node].costs.push_back(below(8) == 0 ? 0xFFFFFFFFu : 100 + below(900));
            }
        }
        for (map::TGraphNode& node : nodes_) node.head = static_cast<std::uint32_t>(node.edges.size());
        forbid_.bytes = {};
        forbid_.bytes[0] = 2;  // forbids
        penalty_.bytes = {};
        penalty_.bytes[0] = 6;  // adds its limit
        penalty_.bytes[8] = 2;
        for (map::ConditionItem* item : {&forbid_, &penalty_})
            for (std::size_t b = 16; b < 20; ++b) item->bytes[b] = 0xFF;  // every vehicle
    }

    const map::TGraphNode& node(std::uint32_t local) const { return nodes_[local]; }

    bool isLoaded() const override { return true; }
    const map::RoutingProfile* profile(std::uint32_t, std::uint32_t) const override { return nullptr; }
    bool isSharedElement(std::uint32_t, std::uint32_t) const override { return false; }
    void equivalentElements(std::uint32_t, std::vector<std::uint32_t>& out) const override { out.clear(); }
    std::int32_t graphSlotOfMap(std::int32_t map) const override { return map == kMap ? 0 : -1; }
    std::int32_t mapOfGraphSlot(std::int32_t slot) const override { return slot == 0 ? kMap : -1; }
    map::TGraphNode& readNode(std::uint32_t, std::uint32_t slot, std::uint32_t local,
                              map::TGraphNode& out) override {
        if (slot != 0 || local >= nodes_.size()) map::throwMapFormat();
        out = nodes_[local];
        return out;
    }
    std::uint32_t turnTableIndex(std::uint32_t, std::uint32_t) override { return 0; }
    const map::TurnTable* turnTable(std::uint32_t) const override { return nullptr; }
    std::uint32_t conditionGroupCount() const override { return 3; }
    std::uint32_t costClassCount() const override { return 1; }
    std::uint32_t findProfileKey(const std::uint32_t*) const override { return 0; }
    std::uint32_t costColumn(std::uint32_t, std::uint32_t) const override { return 0; }
    const map::ConditionItem* conditionGroup(std::uint32_t group, std::uint32_t& count) const override {
        count = group == kForbidList || group == kPenaltyList ? 1 : 0;
        return group == kForbidList ? &forbid_ : group == kPenaltyList ? &penalty_ : nullptr;
    }
    const map::DateTimeRule* ruleList(std::uint32_t, std::uint32_t& count) const override {
        count = 0;
        return nullptr;
    }
    void readHeader(os::StreamSource&, std::uint64_t, const map::RoutableMapList&) override {}

private:
    std::vector<map::TGraphNode> nodes_;
    map::ConditionItem forbid_;
    map::ConditionItem penalty_;
};

// Jams of the start map, decided by the edge id: some directed edges
// closed, some 3/2 slower; some edges with a jam level, some of those with
// a class offset.
class UnionJams final : public RoutingJamData {
public:
    static bool closed(std::uint32_t directed) { return directed % 7 == 3; }
    static bool slowed(std::uint32_t directed) { return directed % 5 == 1; }
    static bool levelled(std::uint32_t edge) { return edge % 3 == 0; }
    static std::int8_t offset(std::uint32_t edge) { return edge % 2 == 0 ? 3 : 0; }

    std::int32_t jamFactor(std::uint32_t directed, std::int32_t& numerator,
                           std::int32_t& denominator) override {
        if (closed(directed)) return kJamKindClosed;
        if (!slowed(directed)) return kJamKindNone;
        numerator = 3;
        denominator = 2;
        return 6;
    }
    void stamp(std::uint32_t& out) override { out = 1; }
    bool thresholdLevel(std::uint32_t&) override { return false; }
    bool elementLevel(std::uint32_t element, std::uint32_t& level, std::uint32_t) override {
        level = 2;
        return levelled(element);
    }
    bool levelOffset(std::uint32_t b, std::int8_t& out) override {
        out = offset(b);
        return out != 0;
    }
    std::int32_t query(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t queryForMap(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return 0; }
    bool check() override { return true; }
};

// One listed edge, independent of link ids: a map edge by its id, the node
// it reaches and its cost, a junction link by its junction and member.
using UnionEdge = std::tuple<int, std::uint32_t, std::uint32_t, std::uint32_t>;

struct UnionWorld {
    std::vector<FakeRoadGraphDescription> descriptions;
    std::vector<std::unique_ptr<FakeMapRoadGraph>> roads;
    std::vector<FakeJunction> junctions;
    std::unique_ptr<FakeAtlas> atlas;
    std::unique_ptr<AtlasRouting> routing;
    std::unique_ptr<UnionGraphFile> graphFile;

    explicit UnionWorld(std::uint32_t seed) {
        std::mt19937 random(seed);
        const std::uint32_t versions[kUnionMaps] = {28, 29, 29};
        FakeAtlasDescription description;
        for (std::uint32_t m = 0; m < kUnionMaps; ++m) {
            descriptions.push_back(unionGrid(random, versions[m]));
            if (versions[m] >= 29) addUnionRestrictions(random, descriptions.back());
            description.maps.push_back(atlasMapOf(descriptions.back()));
        }
        // Border nodes: map 0's east side meets map 1's west side, map 1's
        // north-east corner is shared by all three maps, and map 2's corner
        // meets map 0's.
        auto id = [](std::int32_t map, std::uint32_t node) { return RoutingGraph::makeElementId(map, node); };
        junctions.push_back({{id(0, 3), id(1, 0)}, os::Point{3000, 0}});
        junctions.push_back({{id(0, 7), id(1, 4)}, os::Point{3000, 1000}});
        junctions.push_back({{id(1, 15), id(2, 12), id(0, 15)}, os::Point{6000, 3000}});
        junctions.push_back({{id(2, 3), id(0, 12)}, os::Point{0, 3000}});
        description.junctions = junctions;
        atlas = std::make_unique<FakeAtlas>(description);
        for (std::uint32_t m = 0; m < kUnionMaps; ++m) {
            roads.push_back(std::make_unique<FakeMapRoadGraph>(descriptions[m]));
            atlas->setRoadGraph(m, roads.back().get());
        }
        routing = std::make_unique<AtlasRouting>(*atlas);
        graphFile = std::make_unique<UnionGraphFile>(random, descriptions[1], *roads[1]);
    }
};

// The settings of one search over the world.
struct UnionSearch {
    std::int32_t startMap;
    std::int32_t endMap;
    std::uint32_t forwardSeed;  // global node ids
    std::uint32_t backwardSeed;
    std::uint32_t forwardValue;
    std::uint32_t backwardValue;
    std::set<std::int32_t> excluded;
    // The maps between the two end maps go over the graph file.
    bool withGraphFile;
    // The start map has jams (UnionJams).
    bool withJams = false;
};

std::int32_t unionLevelDistance(std::uint32_t a, std::uint32_t b, std::uint32_t divisor) {
    if (a == b) return 0;
    std::uint32_t bits = 0;
    for (std::uint32_t x = a ^ b; x != 0; x >>= 1) ++bits;
    return static_cast<std::int32_t>((bits - 1) / std::max<std::uint32_t>(divisor, 1) + 1);
}

// What the element lists on side, from the descriptions.
std::multiset<UnionEdge> referenceUnionEdges(const UnionWorld& world, const UnionSearch& search,
                                             std::uint32_t side, std::uint32_t element) {
    std::multiset<UnionEdge> result;
    std::int32_t map = -1;
    const std::uint32_t local = RoutingGraph::decodeElementId(element, map);
    if (map == RoutingGraph::junctionMapNumber) {
        for (std::uint32_t member : world.junctions[local].members) {
            if (search.excluded.count(RoutingGraph::mapOfElementId(member)) == 0)
                result.insert({1, element, member, 0});
        }
        return result;
    }
    if (search.excluded.count(map) != 0) return result;
    // Every map's node that is a junction member also lists its link.
    const auto junctionLinks = [&] {
        for (std::uint32_t k = 0; k < world.junctions.size(); ++k) {
            const std::vector<std::uint32_t>& members = world.junctions[k].members;
            if (std::find(members.begin(), members.end(), element) != members.end())
                result.insert({1, RoutingGraph::junctionId(k), element, 0});
        }
    };
    if (search.withGraphFile && map == UnionGraphFile::kMap && map != search.startMap &&
        map != search.endMap) {
        const map::TGraphNode& node = world.graphFile->node(local);
        for (std::size_t i = 0; i < node.edges.size(); ++i) {
            const map::TGraphEdge& entry = node.edges[i];
            if ((entry.w1 >> (20 + side) & 1) == 0 || node.costs[i] == 0xFFFFFFFFu) continue;
            std::uint32_t cost = node.costs[i];
            if (entry.w0 >> 18 == UnionGraphFile::kForbidList) continue;
            if (entry.w0 >> 18 == UnionGraphFile::kPenaltyList && (entry.w1 & 1u << 31) == 0) cost += 2 * 960;
            result.insert({0, RoutingGraph::makeElementId(map, entry.w0 & 0x3FFFF),
                           RoutingGraph::makeElementId(map, entry.w1 & 0x7FFFF), cost});
        }
        junctionLinks();
        return result;
    }
    const FakeRoadGraphDescription& d = world.descriptions[static_cast<std::size_t>(map)];
    const FakeMapRoadGraph& road = *world.roads[static_cast<std::size_t>(map)];

    // The class limit: the hierarchy distance to the nearer seed in the end
    // maps, the header's class elsewhere.
    std::int32_t limit = d.headerClassByte;
    const std::int32_t forwardMap = RoutingGraph::mapOfElementId(search.forwardSeed);
    const std::int32_t backwardMap = RoutingGraph::mapOfElementId(search.backwardSeed);
    if (map == search.startMap || map == search.endMap) {
        const bool forwardLister = map == search.startMap;
        std::uint32_t seeds[2] = {search.forwardValue, search.backwardValue};
        if (forwardMap != backwardMap)
            seeds[0] = seeds[1] = forwardLister ? search.forwardValue : search.backwardValue;
        const std::uint32_t value = d.nodes[local].seedValue;
        limit = std::min(unionLevelDistance(value, seeds[0], d.hierarchyDivisor),
                         unionLevelDistance(value, seeds[1], d.hierarchyDivisor));
    }
    const bool jams = search.withJams && map == search.startMap && forwardMap == search.startMap;
    for (std::uint32_t i = 0; i < d.edges.size(); ++i) {
        const FakeRoadEdge& e = d.edges[i];
        if (e.to != local && e.from != local) continue;
        const std::uint32_t edge = road.edgeIndex(i);
        // Towards the start node when the edge ends here, else along it.
        const std::uint32_t against = e.to == local ? 0 : 1;
        // The jams give a levelled edge its class offset, and such an edge
        // is listed as one that takes no special edge.
        const bool levelled = jams && UnionJams::levelled(edge);
        const std::int32_t value = e.itemClass + (levelled ? UnionJams::offset(edge) : 0);
        if (e.itemClass >= 0 && value < limit) continue;
        const bool special = (e.classFlags & ClassRecord::kSpecial) != 0;
        if (!levelled && limit >= d.headerClassByte) {
            const std::uint32_t mask = e.masks[against != 0 ? side + 2 : side];
            if (limit < 32 && (mask >> limit & 1) != 0) continue;
            if (special && e.itemClass != limit) continue;
        } else if (special) {
            continue;
        }
        const std::uint32_t travel = against != 0 ? 1 - side : side;
        const std::uint32_t passable =
            travel == 0 ? ClassRecord::kPassableDirection0 : ClassRecord::kPassableDirection1;
        if ((e.classFlags & passable) == 0) continue;
        std::uint32_t cost = e.cost;
        if (jams && UnionJams::closed(edge * 2 + travel)) continue;
        if (jams && UnionJams::slowed(edge * 2 + travel)) cost = cost * 3 / 2;
        result.insert({0, RoutingGraph::makeElementId(map, edge),
                       RoutingGraph::makeElementId(map, against != 0 ? e.to : e.from), cost});
    }
    junctionLinks();
    return result;
}

// Lists every element on both sides and compares with the reference; the
// junction links must keep one id per junction and member.
void expectUnionGraph(UnionWorld& world, const UnionSearch& search) {
    SearchGraphSet set(*world.routing, app::RouteOptions());
    GlobalSearchGraphParams params;
    params.junctions = world.routing->junctionTable();
    params.graphs = &set;
    params.startMap = search.startMap;
    params.endMap = search.endMap;
    if (search.withJams)
        params.startAdjuster =
            std::make_unique<JamCostAdjuster>(search.startMap, std::make_unique<UnionJams>());
    const app::RouteOptions options;
    if (search.withGraphFile) {
        params.graphFile = world.graphFile.get();
        params.options = &options;
    }
    GlobalSearchGraph graph(std::move(params), GlobalSearchGraph::Form::kGlobal);
    for (std::int32_t map : search.excluded) graph.excludedMaps().set(static_cast<std::uint32_t>(map), true);
    SearchEdgeBuffer buffer(graph);
    buffer.setSeed(SearchEdgeBuffer::kForward, search.forwardSeed, search.forwardValue, 1);
    buffer.setSeed(SearchEdgeBuffer::kBackward, search.backwardSeed, search.backwardValue, 1);
    buffer.reset();

    std::vector<std::uint32_t> elements;
    for (std::uint32_t m = 0; m < kUnionMaps; ++m)
        for (std::uint32_t node = 0; node < world.descriptions[m].nodes.size(); ++node)
            elements.push_back(RoutingGraph::makeElementId(static_cast<std::int32_t>(m), node));
    for (std::uint32_t k = 0; k < world.junctions.size(); ++k)
        elements.push_back(RoutingGraph::junctionId(k));

    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> linkIds;
    std::size_t mapEdges = 0;
    for (std::uint32_t side : {0u, 1u}) {
        for (std::uint32_t element : elements) {
            SCOPED_TRACE(::testing::Message() << "side " << side << " element " << std::hex << element);
            buffer.fill(static_cast<int>(side), element, 0);
            std::multiset<UnionEdge> listed;
            for (const SearchEdgeRef& ref : buffer.edges()) {
                if (ref.isVirtual == 0) {
                    listed.insert({0, ref.edgeId(), ref.reachedNodeId(), ref.edge.cost()});
                    ++mapEdges;
                    continue;
                }
                const bool fromJunction = RoutingGraph::isJunctionId(element);
                const std::pair<std::uint32_t, std::uint32_t> pair =
                    fromJunction ? std::make_pair(element, ref.reachedNodeId())
                                 : std::make_pair(ref.reachedNodeId(), element);
                listed.insert({1, pair.first, pair.second, 0});
                const auto [it, added] = linkIds.emplace(pair, ref.edgeId());
                EXPECT_EQ(it->second, ref.edgeId()) << "one link, one id";
                EXPECT_EQ(ref.edgeId() & 0xFF000000u, 0xFE000000u);
                (void)added;
            }
            EXPECT_EQ(listed, referenceUnionEdges(world, search, side, element));
        }
    }
    std::set<std::uint32_t> distinct;
    for (const auto& [pair, id] : linkIds) distinct.insert(id);
    EXPECT_EQ(distinct.size(), linkIds.size()) << "two links with one id";
    // The fixture must leave some edges out and let many through.
    EXPECT_GT(mapEdges, 40u);
}

TEST(SearchGraphSetUnion, EveryElementListsTheEdgesOfTheUnionGraph) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(::testing::Message() << "world " << seed);
        UnionWorld world(seed);
        // The graph file must forbid, penalise and close some entries.
        std::uint32_t forbidden = 0, penalised = 0, closed = 0;
        for (std::uint32_t node = 0; node < world.descriptions[1].nodes.size(); ++node) {
            const map::TGraphNode& file = world.graphFile->node(node);
            for (std::size_t i = 0; i < file.edges.size(); ++i) {
                forbidden += file.edges[i].w0 >> 18 == UnionGraphFile::kForbidList ? 1 : 0;
                penalised += file.edges[i].w0 >> 18 == UnionGraphFile::kPenaltyList ? 1 : 0;
                closed += file.costs[i] == 0xFFFFFFFFu ? 1 : 0;
            }
        }
        EXPECT_GT(forbidden, 0u);
        EXPECT_GT(penalised, 0u);
        EXPECT_GT(closed, 0u);
        auto id = [](std::int32_t map, std::uint32_t node) { return RoutingGraph::makeElementId(map, node); };
        // Start and destination in maps 0 and 2, map 1 between them.
        expectUnionGraph(world, UnionSearch{0, 2, id(0, 5), id(2, 10), 17, 40, {}, false});
        // The same with map 1 searched over the atlas-level graph file and
        // the vehicle's rules.
        expectUnionGraph(world, UnionSearch{0, 2, id(0, 5), id(2, 10), 17, 40, {}, true});
        // With jams in the start map: closed and slower edges, and classes
        // the jams move.
        expectUnionGraph(world, UnionSearch{0, 2, id(0, 5), id(2, 10), 17, 40, {}, true, true});
        // Both seeds in map 1 (which then lists its own graph), map 2 left
        // out of the search.
        expectUnionGraph(world, UnionSearch{1, 1, id(1, 5), id(1, 9), 3, 60, {2}, true, true});
    }
}

}  // namespace
}  // namespace routing::multimap
