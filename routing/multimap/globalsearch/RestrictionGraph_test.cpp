// The restriction evaluator's walk over an atlas-level graph file written by
// the map file writer: cost rows per request, edge and turn rules, groups of
// shared elements, and the global search graph handing its maps over.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "map/MapExceptions.h"
#include "map/testing/TestMap.h"
#include "mapwriter/RoutingGraphFileWriter.h"
#include "routing/graph/TGraphFile.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/globalsearch/RestrictionRules.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/testing/RestrictedGraphFile.h"

namespace routing::multimap {
namespace {

namespace w = map::writer;
using app::RoutingGraph;
using routing::testing::kEdgePenalty;
using routing::testing::kTurnPenalty;

constexpr std::int32_t kRestrictedMap = 3;    // graph slot 0
constexpr std::int32_t kRestrictedOther = 4;  // graph slot 1
constexpr std::uint32_t kRestrictedClosed = 0xFFFFFFFFu;

struct RestrictedWorld {
    using Change = std::function<void(w::RoutingGraphFileDescription&)>;
    explicit RestrictedWorld(const Change& change = {}) {
        w::RoutingGraphFileDescription d = routing::testing::restrictedGraphFile(vehicleFeatureMask(options));
        if (change) change(d);
        source = std::make_unique<map::testing::MemorySource>(w::writeRoutingGraphFile(d).bytes);
        mapA = {d.identities[0].stamp, d.identities[0].number, 1, 1, 26, 1};
        mapB = {d.identities[1].stamp, d.identities[1].number, 1, 1, 26, 1};
        mapC = {d.identities[200].stamp, d.identities[200].number, 1, 1, 26, 1};
        mapD = {d.identities[72].stamp, d.identities[72].number, 1, 1, 26, 1};
        file.readHeader(*source, 0, {nullptr, nullptr, nullptr, &mapA, &mapB, &mapC, &mapD});
        evaluator = std::make_unique<RestrictionEvaluator>(file, options);
    }

    app::RouteOptions options;
    std::unique_ptr<map::testing::MemorySource> source;
    map::RoutableMap mapA;
    map::RoutableMap mapB;
    map::RoutableMap mapC;
    map::RoutableMap mapD;
    TGraphFile file;
    std::unique_ptr<RestrictionEvaluator> evaluator;
};

std::uint32_t restrictedId(std::int32_t map, std::uint32_t local) {
    return RoutingGraph::makeElementId(map, local);
}

struct ListedEdge {
    std::int32_t map;
    std::uint32_t edge;
    std::uint32_t reached;
    std::uint32_t cost;
    std::uint32_t flags;
    friend bool operator==(const ListedEdge&, const ListedEdge&) = default;
};

std::vector<ListedEdge> listedEdges(const std::vector<SearchEdgeRef>& refs) {
    std::vector<ListedEdge> out;
    for (const SearchEdgeRef& r : refs) {
        out.push_back({r.map, r.edge.edgeId(), r.edge.reachedNode(), r.edge.cost(), r.edge.flags()});
    }
    return out;
}

std::ostream& operator<<(std::ostream& os, const ListedEdge& e) {
    return os << "{" << e.map << " " << e.edge << " -> " << e.reached << " cost " << e.cost << " flags "
              << std::hex << e.flags << std::dec << "}";
}

constexpr std::uint32_t kListed = 1u << 4;  // descriptor kind bit of packed edges

TEST(RestrictionGraph, EdgesOfANodeWithTheirRules) {
    RestrictedWorld r;
    ASSERT_TRUE(r.file.isLoaded());
    ASSERT_NE(r.evaluator->featureMask() & 0xFF, 0u) << "the rules' masks must meet the request's";
    const std::uint32_t both = SearchEdge::kPassable0 | SearchEdge::kPassable1;
    const std::vector<ListedEdge> backward = {
        {kRestrictedMap, 5, 1, 100, both | kListed | 2u << 6 | 3u << 10},
        // Rule penalty 2 x 960; not on an edge without delay rules.
        {kRestrictedMap, 6, 2, 200 + 1920, both | kListed},
        {kRestrictedMap, 7, 3, 300, both | kListed | SearchEdge::kNotNeighbour},
        // Edge 8 is forbidden, 9 open on side 0 only, 10 closed.
        // An action-3 rule outside its time window clears the restriction
        // flag; inside (here: always) it sets it.
        {kRestrictedMap, 11, 7, 700, both | kListed},
        {kRestrictedMap, 12, 8, 800, both | kListed | SearchEdge::kSourceFlag},
        // A rule for other vehicles changes nothing.
        {kRestrictedMap, 13, 9, 900, both | kListed},
    };
    std::vector<SearchEdgeRef> out(1);
    r.evaluator->adjacent(1, restrictedId(kRestrictedMap, 1), out);
    EXPECT_EQ(listedEdges(out), backward);

    r.evaluator->adjacent(0, restrictedId(kRestrictedMap, 1), out);
    std::vector<ListedEdge> forward = backward;
    forward.insert(forward.begin() + 3,
                   ListedEdge{kRestrictedMap, 9, 5, 500, SearchEdge::kPassable0 | kListed});
    EXPECT_EQ(listedEdges(out), forward);
    // The rule lists were loaded once, on first use.
    EXPECT_EQ(r.evaluator->pairs().size(), 5u);

    // The request's cost row: column 1 of cost class 1.
    r.evaluator->adjacent(0, restrictedId(kRestrictedMap, 2), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].edge.cost(), 1001u);
    EXPECT_EQ(out[1].edge.cost(), 1002u);

    // Maps the file does not hold have no edges here.
    r.evaluator->adjacent(0, restrictedId(9, 1), out);
    EXPECT_TRUE(out.empty());
    r.evaluator->adjacent(0, RoutingGraph::kNoElement, out);
    EXPECT_TRUE(out.empty());
}

TEST(RestrictionGraph, SharedElementsListEveryMemberOfTheirGroup) {
    RestrictedWorld r;
    std::vector<SearchEdgeRef> out;
    r.evaluator->adjacent(0, restrictedId(kRestrictedMap, 0), out);
    std::vector<ListedEdge> listed = listedEdges(out);
    std::sort(listed.begin(), listed.end(),
              [](const ListedEdge& a, const ListedEdge& b) { return a.map < b.map; });
    const std::uint32_t both = SearchEdge::kPassable0 | SearchEdge::kPassable1;
    // The shared element's own edge loses its turn slot; the other map's
    // member keeps it.
    EXPECT_EQ(listed, (std::vector<ListedEdge>{{kRestrictedMap, 20, 9, 50, both | kListed},
                                               {kRestrictedOther, 21, 8, 60, both | kListed | 5u << 6}}));
}

TEST(RestrictionGraph, TurnCostsWithTheProfileAndTheTurnRules) {
    RestrictedWorld r;
    const std::uint32_t node = restrictedId(kRestrictedMap, 1);
    struct Case {
        std::uint32_t from;
        std::uint32_t to;
        TurnResult result;
    };
    const Case cases[] = {
        {1, 1, {1, 0, 10}},
        // Turn penalty 2 x 16.
        {1, 2, {2 | kTurnPenalty << 8, 0, 20 + 32}},
        {2, 1, {4, 0, kRestrictedClosed}},
        {2, 2, {4, 0, 40}},
        // Outside the table: entry 0 at its base cost.
        {3, 1, {0, 0, 5}},
        // A zero slot, or a zero low byte of the to slot.
        {0, 1, {}},
        {1, 0x100, {}},
    };
    for (const Case& c : cases) {
        TurnResult out{9, 9, 9};
        r.evaluator->turnCost(out, c.from, node, c.to);
        EXPECT_EQ(out, c.result) << c.from << " " << c.to;
    }
    // The current node of the last listing answers its own table.
    std::vector<SearchEdgeRef> edges;
    r.evaluator->adjacent(0, restrictedId(kRestrictedMap, 0), edges);
    TurnResult out;
    r.evaluator->turnCost(out, 1, restrictedId(kRestrictedMap, 1), 2);
    EXPECT_EQ(out.cost, 52u);
    r.evaluator->adjacent(0, restrictedId(kRestrictedMap, 1), edges);
    r.evaluator->turnCost(out, 1, restrictedId(kRestrictedMap, 1), 2);
    EXPECT_EQ(out.cost, 52u);
    r.evaluator->turnCost(out, 1, restrictedId(kRestrictedMap, 2), 1);
    EXPECT_EQ(out, (TurnResult{0, 0, 5}));
    // A map the file does not hold.
    r.evaluator->turnCost(out, 1, restrictedId(9, 1), 1);
    EXPECT_EQ(out, (TurnResult{}));
}

TEST(RestrictionGraph, GlobalGraphSearchesTheMapsBetweenOverTheFile) {
    RestrictedWorld r;
    GlobalSearchGraphParams p;
    p.startMap = kRestrictedOther;
    p.endMap = 9;
    p.graphFile = &r.file;
    p.options = &r.options;
    GlobalSearchGraph graph(std::move(p), GlobalSearchGraph::Form::kGlobal);
    ASSERT_NE(graph.restrictions(), nullptr);
    EXPECT_TRUE(graph.usesRestrictions(kRestrictedMap));
    EXPECT_FALSE(graph.usesRestrictions(kRestrictedOther));
    EXPECT_FALSE(graph.usesRestrictions(9));
    EXPECT_FALSE(graph.usesRestrictions(12));
    TurnResult out;
    graph.turnEntryAt(out, 1, restrictedId(kRestrictedMap, 1), 2);
    EXPECT_EQ(out, (TurnResult{2 | kTurnPenalty << 8, 0, 52}));
    // The start map has no search graph here: nothing to ask.
    graph.turnEntryAt(out, 1, restrictedId(kRestrictedOther, 0), 1);
    EXPECT_EQ(out, (TurnResult{}));

    // A file without a graph gives no evaluator.
    TGraphFile empty;
    GlobalSearchGraphParams q;
    q.graphFile = &empty;
    q.options = &r.options;
    GlobalSearchGraph without(std::move(q), GlobalSearchGraph::Form::kGlobal);
    EXPECT_EQ(without.restrictions(), nullptr);
    EXPECT_FALSE(without.usesRestrictions(kRestrictedMap));
}

TEST(RestrictionGraph, MapsInSlotsNoIdCanNameAreNotWalked) {
    // Map 5 lies in graph slot 200, beyond the ids' map numbers; written
    // into an id it would read slot 72, which is map 6's.
    RestrictedWorld r([](w::RoutingGraphFileDescription& d) {
        d.slots.resize(201);
        d.slots[72].push_back(d.slots[0][1]);
        d.slots[200].push_back(d.slots[0][1]);
        d.identities[200] = {501, 1, 1, 3000};
        d.identities[72] = {601, 1, 1, 4000};
    });
    ASSERT_EQ(r.file.graphSlotOfMap(5), 200);
    ASSERT_EQ(r.file.graphSlotOfMap(6), 72);
    std::vector<SearchEdgeRef> out(1);
    r.evaluator->adjacent(0, restrictedId(5, 0), out);
    EXPECT_TRUE(out.empty());
    r.evaluator->adjacent(0, restrictedId(6, 0), out);
    EXPECT_FALSE(out.empty());
}

TEST(RestrictionGraph, RuleListsBeyondTheFileAreAFormatError) {
    RestrictedWorld r;
    map::TGraphEdge entry{5 | 99u << 18, 0};
    std::uint32_t cost = 10;
    EXPECT_THROW(r.evaluator->applyEdgeRules(entry, cost), map::MapFormatException);
    TurnResult turn{99u << 8, 0, 0};
    EXPECT_THROW(r.evaluator->applyTurnRules(turn), map::MapFormatException);
    // A cost near the top never wraps round to a small or closed one.
    map::TGraphEdge penalised{6 | kEdgePenalty << 18, 0};
    cost = 0xFFFFFF00u;
    EXPECT_TRUE(r.evaluator->applyEdgeRules(penalised, cost));
    EXPECT_EQ(cost, 0xFFFFFFFEu);
}

}  // namespace
}  // namespace routing::multimap
