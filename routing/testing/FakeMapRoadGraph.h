// A map's road graph held in memory, for the multi-map search tests and the
// fake atlas: nodes with points, edges between them with their costs,
// lengths, passage and class data, compound edges standing for lists of
// edges, and turn tables.
//
// Layout, as the search graphs expect it: a node's own edges are the edges
// that END at it (listed towards their start node), kept consecutive by
// sorting the edges by end node; its extra edges are the edges that start
// at it.  Edge ids are the positions after that sort (edgeIndex gives them).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/sections/AttributeDictionary.h"
#include "routing/multimap/mapgraphs/MapRoadGraph.h"

namespace map {
class RoutingProfile;
}

namespace routing::testing {

struct FakeRoadNode {
    os::Point point;
    // 0: no turn table.
    std::uint32_t turnTable = 0;
    std::uint32_t listedWord = 0;
    std::uint32_t seedValue = 0;
    // The node's turn restriction list as the graph gives it.
    std::vector<std::uint32_t> restrictions;
};

struct FakeRoadEdge {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    // Plain edges have one cost; a compound edge one per way through it.
    std::uint32_t cost = 1;
    std::uint32_t secondCost = 0;
    std::uint32_t length = 1;
    // Travel from `from` to `to`, and back.
    bool along = true;
    bool against = true;
    std::uint8_t roadClass = 0;
    bool sourceFlag = false;   // attribute bit 6
    bool passageFlag = false;  // passage bit 30
    // Slots in the turn tables of the start and the end node (0 = none).
    std::uint8_t slotAtStart = 0;
    std::uint8_t slotAtEnd = 0;
    // Class record: four masks and the flags word (default: passable both
    // ways, not special).
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::uint32_t classFlags = routing::multimap::ClassRecord::kPassableDirection0 |
                               routing::multimap::ClassRecord::kPassableDirection1;
    // What its adjacency items carry.
    std::int8_t itemClass = 0;
    std::uint32_t itemValue = 0;
    std::uint8_t access = 0;
    // Non-empty: a compound edge standing for these edges (indexes into the
    // description's edge list, from `from` to `to`; the graph hands them
    // out the other way round).
    std::vector<std::uint32_t> elements;
};

struct FakeRoadGraphDescription {
    std::vector<FakeRoadNode> nodes;
    std::vector<FakeRoadEdge> edges;
    // Turn table id -> table.
    std::map<std::uint32_t, map::TurnTable> turnTables;
    std::uint8_t hierarchyDivisor = 1;
    std::uint8_t headerClassByte = 0;
    std::uint32_t headerVersion = 29;
};

class FakeMapRoadGraph final : public routing::multimap::MapRoadGraph {
public:
    explicit FakeMapRoadGraph(FakeRoadGraphDescription description);
    ~FakeMapRoadGraph() override;

    // The edge id of the description's edge i.
    std::uint32_t edgeIndex(std::uint32_t i) const { return idOf_[i]; }
    const FakeRoadEdge& edge(std::uint32_t id) const { return edges_[id]; }
    // The record the graph gives for an edge id (also for a failing one).
    routing::multimap::EdgeRecord recordOf(std::uint32_t id) const;
    // Reads from now on fail for this edge / node.
    void failEdge(std::uint32_t id) { failingEdges_.insert(id); }
    void failNode(std::uint32_t node) { failingNodes_.insert(node); }
    // How often each kind of record was decoded.
    std::uint32_t edgeReads() const { return edgeReads_; }
    std::uint32_t nodeReads() const { return nodeReads_; }
    std::uint32_t classReads() const { return classReads_; }
    std::uint32_t turnTableReads() const { return turnTableReads_; }
    std::uint32_t extraReads() const { return extraReads_; }
    // Cost of a turn-table entry: its low byte times this.
    static constexpr std::uint32_t kTurnCostFactor = 10;

    std::uint32_t nodeCount() const override { return static_cast<std::uint32_t>(nodes_.size()); }
    std::uint32_t edgeCount() const override { return static_cast<std::uint32_t>(edges_.size()); }
    bool edgeRecord(std::uint32_t edge, routing::multimap::RoadGraphWork* work,
                    routing::multimap::EdgeRecord& out) override;
    bool nodeRecord(std::uint32_t node, routing::multimap::RoadGraphWork* work,
                    routing::multimap::NodeRecord& out) override;
    void extraEdges(std::uint32_t node, const routing::multimap::NodeRecord& record,
                    std::vector<std::uint32_t>& out) override;
    bool classRecord(std::uint32_t id, routing::multimap::ClassRecord& out) override;
    os::Point nodePoint(std::uint32_t node) override;
    bool turnTable(std::uint32_t id, routing::multimap::RoadGraphWork* work, map::TurnTable& out) override;
    std::uint32_t turnEntryCost(std::uint32_t entry) override { return (entry & 0xFF) * kTurnCostFactor; }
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
    std::uint8_t hierarchyDivisor() const override { return divisor_; }
    std::uint8_t headerClassByte() const override { return classByte_; }
    std::uint32_t headerVersion() const override { return version_; }
    const map::RoutingProfile& profileRecord() const override;

private:
    std::vector<FakeRoadNode> nodes_;
    std::vector<FakeRoadEdge> edges_;
    std::vector<std::uint32_t> idOf_;
    // Per node: [first, end) of the edges ending there; edges starting there.
    std::vector<std::uint32_t> firstEnding_;
    std::vector<std::uint32_t> endEnding_;
    std::vector<std::vector<std::uint32_t>> starting_;
    std::map<std::uint32_t, map::TurnTable> turnTables_;
    std::unique_ptr<map::RoutingProfile> profile_;
    std::set<std::uint32_t> failingEdges_;
    std::set<std::uint32_t> failingNodes_;
    std::uint8_t divisor_;
    std::uint8_t classByte_;
    std::uint32_t version_;
    std::uint32_t edgeReads_ = 0;
    std::uint32_t nodeReads_ = 0;
    std::uint32_t classReads_ = 0;
    std::uint32_t turnTableReads_ = 0;
    std::uint32_t extraReads_ = 0;
};

// A turn table of rows x columns with the given cells in row order.
map::TurnTable makeTurnTable(std::uint8_t rows, std::uint8_t columns, std::vector<std::uint32_t> cells);

}  // namespace routing::testing
