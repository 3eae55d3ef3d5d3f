// The road graph of a routing map's road graph section as the multi-map
// searches read it.
//
// The searches list a node's own edges as one run of edge ids that END at
// the node, and its extra edges as those that start there.  A section keeps
// the run of edges that LEAVE a node (its outgoing range) and lists the
// arriving ones apart.  So every edge is shown turned round: its start node
// here is the section's end node and its end node the section's start
// node, its shape runs from the section's last point to its first, and the
// length values along it count from the section's end.  Travelling an edge
// from its start node to its end node here is travelling it against the
// way the section stores it.  toSectionDirection and toSectionOffset turn a
// direction and an offset of this graph into the section's.
//
// Edges the section splits into parts (composite edges) stand for runs of
// plain edges that the graph also has; they are shown closed both ways, so
// that a search finds the same paths over the plain edges.  Class masks are
// empty (every class limit admits every edge): the sections keep no class
// hierarchy that the searches could read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "routing/multimap/mapgraphs/MapRoadGraph.h"

namespace map {
struct EdgeRecord;
class MapGraphSection;
class RoutingProfile;
}  // namespace map

namespace routing::multimap {

class SectionRoadGraph final : public MapRoadGraph {
public:
    // Shown as their own graph: they carry the turn restriction lists (none).
    static constexpr std::uint32_t kHeaderVersion = 29;

    // Over a section weighed for one request, owned from now on.
    explicit SectionRoadGraph(std::unique_ptr<map::MapGraphSection> section);
    ~SectionRoadGraph() override;
    SectionRoadGraph(const SectionRoadGraph&) = delete;
    SectionRoadGraph& operator=(const SectionRoadGraph&) = delete;

    map::MapGraphSection& section() const { return *section_; }

    // The section's direction (1 its stored way) of travelling an edge in
    // direction (1 from this graph's start node to its end node).
    static std::uint8_t toSectionDirection(std::uint32_t direction) { return direction != 0 ? 0 : 1; }
    // The section's length value from the edge's start of a value of this
    // graph; values beyond the length are cut to it.
    static std::uint32_t toSectionOffset(std::uint32_t offset, std::uint32_t length) {
        return offset >= length ? 0 : length - offset;
    }
    // The record of a section edge as this graph gives it.
    static EdgeRecord recordOf(const map::EdgeRecord& edge, std::uint32_t startNode);

    std::uint32_t nodeCount() const override;
    std::uint32_t edgeCount() const override;
    // False for an id beyond the graph, a record the section cannot decode
    // or one whose nodes lie beyond the graph (damaged map data).
    bool edgeRecord(std::uint32_t edge, RoadGraphWork* work, EdgeRecord& out) override;
    bool nodeRecord(std::uint32_t node, RoadGraphWork* work, NodeRecord& out) override;
    // The section's arriving edges of the node.
    void extraEdges(std::uint32_t node, const NodeRecord& record, std::vector<std::uint32_t>& out) override;
    bool classRecord(std::uint32_t id, ClassRecord& out) override;
    os::Point nodePoint(std::uint32_t node) override;
    bool turnTable(std::uint32_t id, RoadGraphWork* work, map::TurnTable& out) override;
    // The request's cost of the entry's turn code; 0xFFFFFFFF when the
    // request forbids the turn.
    std::uint32_t turnEntryCost(std::uint32_t entry) override;
    std::uint32_t nodeAt(const EdgeRecord& record, std::uint32_t value) override;
    // No compound edges: nothing.
    void compoundElements(const EdgeRecord& record, std::vector<std::uint32_t>& out) override;
    void polyline(std::uint32_t edge, std::vector<os::Point3>& out) override;
    void roadData(std::uint32_t first, std::uint32_t end, std::vector<RoadDataRecord>& out) override;
    void adjacencyItems(const NodeRecord& record, const std::vector<std::uint32_t>& extra,
                        std::vector<AdjacencyItem>& out) override;
    std::uint8_t hierarchyDivisor() const override { return 1; }
    std::uint8_t headerClassByte() const override { return 0; }
    std::uint32_t headerVersion() const override { return kHeaderVersion; }
    const map::RoutingProfile& profileRecord() const override;

private:
    std::unique_ptr<map::MapGraphSection> section_;
    std::unique_ptr<map::RoutingProfile> profile_;
};

}  // namespace routing::multimap
