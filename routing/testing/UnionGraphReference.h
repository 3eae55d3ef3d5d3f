// A reference for the search over several maps: small random atlases of a
// few road graph maps joined by junctions, the search graphs over them as a
// route build would make them, and a plain Dijkstra over the union of the
// maps as a graph of states (node, the slot the route arrived by, how far
// the access restriction rule has come), so that the search's best costs
// and paths can be checked against an answer worked out independently.
//
// The union graph follows the rules the search applies: an edge is
// travelled along its own direction only when `along`, against it only
// when `against`; a closed edge (cost -1) is never travelled; a turn from
// slot a to slot b at a node costs the node's turn table entry (a - 1,
// b - 1) (nothing when a slot is 0 or the table has no such cell), and the
// entry kForbiddenTurn forbids it; a junction is a node of its own, one
// edge of cost 1 away from each of its members, both ways, through which a
// route goes from one member on to another (never straight back) and then
// on in that member's map, turning there freely; and a route may run over
// access restricted edges only at its start and at its end (restricted,
// then unrestricted, then restricted again; junction links count as
// unrestricted).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/globalsearch/WorkLists.h"
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/testing/FakeAtlas.h"
#include "routing/testing/FakeMapRoadGraph.h"

namespace routing::testing {

// The turn table entry that forbids a turn in the union atlases.
inline constexpr std::uint32_t kForbiddenTurn = 0xFF00;

struct UnionAtlasMap {
    std::int32_t number = 0;
    FakeRoadGraphDescription graph;
};

struct UnionAtlas {
    std::vector<UnionAtlasMap> maps;
    // Members are global node ids (app::RoutingGraph::makeElementId).
    std::vector<FakeJunction> junctions;
};

struct UnionAtlasOptions {
    std::uint32_t seed = 1;
    std::uint32_t mapCount = 3;
    // Each map a grid of rows x columns nodes; map k's last column meets
    // map k + 1's first column at junctions.
    std::uint32_t rows = 3;
    std::uint32_t columns = 3;
    std::uint32_t minCost = 1;
    std::uint32_t maxCost = 400;
    std::uint32_t oneWayPercent = 20;
    // Per cent of turn table cells that forbid the turn.
    std::uint32_t forbiddenPercent = 15;
    // Per cent of nodes with a turn table (the others' edges carry slot 0).
    std::uint32_t turnTablePercent = 60;
    std::uint32_t closedPercent = 5;
    // Restricted spurs per map: a chain of two restricted edges hanging off
    // a grid node (restricted roads where they usually are).
    std::uint32_t restrictedSpurs = 1;
    // Per cent of grid edges that are restricted, in the middle of the
    // network.
    std::uint32_t restrictedPercent = 0;
};

// A random atlas as the options say.
UnionAtlas randomUnionAtlas(const UnionAtlasOptions& options);

// What a path of the search costs in the union graph, or why it is not a
// path there.
struct UnionPathCheck {
    bool valid = false;
    std::string why;
    std::uint64_t cost = 0;
};

class UnionGraphReference {
public:
    static constexpr std::uint32_t kNoCost = 0xFFFFFFFFu;

    explicit UnionGraphReference(const UnionAtlas& atlas);
    ~UnionGraphReference();
    UnionGraphReference(const UnionGraphReference&) = delete;
    UnionGraphReference& operator=(const UnionGraphReference&) = delete;

    // The global ids of every map node (junctions not included).
    const std::vector<std::uint32_t>& mapNodes() const { return mapNodes_; }

    // The cheapest cost from node `from` (arrived by no slot) to node `to`
    // (arriving by any); kNoCost when there is no route.
    std::uint32_t shortest(std::uint32_t from, std::uint32_t to) const { return shortest(from, 0, to, 0); }
    // The same from `from` as if arrived by slot fromCode (the first turn
    // is charged from it) to `to` left by slot toCode (the last turn is
    // charged into it): what a search seeded {from, fromCode} and {to,
    // toCode} finds.
    std::uint32_t shortest(std::uint32_t from, std::uint32_t fromCode, std::uint32_t to,
                           std::uint32_t toCode) const;

    // Walks the search's path from `from` to `to`: each step's element in
    // the direction its flag gives (0 its own, 1 against), from where the
    // step before ended or across the junction of that node to another
    // member (the path leaves junction links out); the turns between the
    // steps; the restriction rule.
    UnionPathCheck walk(std::uint32_t from, std::uint32_t to,
                        const std::vector<routing::multimap::PathStep>& steps) const;

private:
    struct Edge;
    struct Node;

    std::uint32_t nodeIndex(std::uint32_t id) const;
    std::uint32_t turn(std::uint32_t node, std::uint32_t from, std::uint32_t to) const;

    std::vector<Node> nodes_;
    std::map<std::uint32_t, std::uint32_t> indexOf_;
    std::vector<std::uint32_t> mapNodes_;
    // Global element id -> (map index, description edge).
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> elements_;
    std::vector<FakeRoadGraphDescription> graphs_;
    std::vector<std::int32_t> numbers_;
    std::vector<FakeJunction> junctions_;
};

// A road graph that forbids the turns whose entry is kForbiddenTurn and
// answers everything else from the graph it wraps.
class ForbiddingRoadGraph final : public routing::multimap::MapRoadGraph {
public:
    explicit ForbiddingRoadGraph(FakeMapRoadGraph& graph) : graph_(graph) {}
    ~ForbiddingRoadGraph() override;

    std::uint32_t nodeCount() const override { return graph_.nodeCount(); }
    std::uint32_t edgeCount() const override { return graph_.edgeCount(); }
    bool edgeRecord(std::uint32_t edge, routing::multimap::RoadGraphWork* work,
                    routing::multimap::EdgeRecord& out) override;
    bool nodeRecord(std::uint32_t node, routing::multimap::RoadGraphWork* work,
                    routing::multimap::NodeRecord& out) override;
    void extraEdges(std::uint32_t node, const routing::multimap::NodeRecord& record,
                    std::vector<std::uint32_t>& out) override;
    bool classRecord(std::uint32_t id, routing::multimap::ClassRecord& out) override;
    os::Point nodePoint(std::uint32_t node) override { return graph_.nodePoint(node); }
    bool turnTable(std::uint32_t id, routing::multimap::RoadGraphWork* work, map::TurnTable& out) override;
    std::uint32_t turnEntryCost(std::uint32_t entry) override;
    std::uint32_t nodeAt(const routing::multimap::EdgeRecord& record, std::uint32_t value) override;
    void compoundElements(const routing::multimap::EdgeRecord& record,
                          std::vector<std::uint32_t>& out) override;
    void polyline(std::uint32_t edge, std::vector<os::Point3>& out) override;
    void roadData(std::uint32_t first, std::uint32_t end,
                  std::vector<routing::multimap::RoadDataRecord>& out) override;
    void adjacencyItems(const routing::multimap::NodeRecord& record, const std::vector<std::uint32_t>& extra,
                        std::vector<routing::multimap::AdjacencyItem>& out) override;
    void restrictionList(std::uint32_t node, const routing::multimap::NodeRecord& record,
                         std::vector<std::uint32_t>& out) override;
    std::uint8_t hierarchyDivisor() const override { return graph_.hierarchyDivisor(); }
    std::uint8_t headerClassByte() const override { return graph_.headerClassByte(); }
    std::uint32_t headerVersion() const override { return graph_.headerVersion(); }
    const map::RoutingProfile& profileRecord() const override { return graph_.profileRecord(); }

private:
    FakeMapRoadGraph& graph_;
};

// The search graphs of a union atlas as a global route build makes them:
// one map search graph per map over a shared cache, the junction table,
// and the route builder's listing of a seed's edges.
class UnionSearchMaps final : public routing::multimap::SearchGraphProvider {
public:
    explicit UnionSearchMaps(const UnionAtlas& atlas);
    ~UnionSearchMaps() override;
    UnionSearchMaps(const UnionSearchMaps&) = delete;
    UnionSearchMaps& operator=(const UnionSearchMaps&) = delete;

    routing::multimap::MapSearchGraph* graphOf(std::int32_t map) override;
    // A global graph for a build from startMap to endMap.
    std::unique_ptr<routing::multimap::GlobalSearchGraph> makeGraph(std::int32_t startMap,
                                                                    std::int32_t endMap);
    routing::multimap::GlobalEdgeListing& listing() { return *listing_; }
    const map::JunctionTable& junctions() const { return *junctions_; }
    // The road graph of a map (its edge ids are edgeIndex of the
    // description's edges).
    FakeMapRoadGraph& road(std::int32_t map);

private:
    struct MapGraphs;

    routing::multimap::CachedRoutingGraph cache_;
    std::map<std::int32_t, std::unique_ptr<MapGraphs>> maps_;
    std::unique_ptr<FakeJunctionTable> junctions_;
    std::unique_ptr<routing::multimap::GlobalEdgeListing> listing_;
};

}  // namespace routing::testing
