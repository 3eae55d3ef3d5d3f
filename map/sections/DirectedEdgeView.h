// The road graph as a path search needs it: every stored edge e, which says
// by two bits in which directions it may be driven, becomes two directed
// edges, 2e in its stored direction and 2e + 1 against it, each with its
// own start and end node.  Node records give their outgoing range in
// directed ids.  Everything else is the wrapped section's.
#pragma once

#include <cstdint>
#include <vector>

#include "map/sections/GraphRecords.h"
#include "map/sections/MapGraphSection.h"

namespace map {

class DirectedEdgeView final : public MapGraphSection {
public:
    // Does not own wrapped, which outlives the view.
    explicit DirectedEdgeView(MapGraphSection& wrapped);

    std::uint32_t edgeCount() const override { return edgeCount_; }
    NodeRecord& readNode(std::uint32_t node, NodeRecord& out) override;
    EdgeRecord& readEdge(std::uint32_t edge, EdgeRecord& out, const EdgeLocation* hint = nullptr) override;
    // The directed edges that leave (arrive at) the node: first those of the
    // stored edges that end at it, then those of the stored edges that start
    // there.  Composite edges are left out.  Appends; returns the size of
    // out.
    std::uint32_t outgoingEdges(const NodeRecord& node, std::vector<EdgeRecord>& out) override;
    std::uint32_t incomingEdges(const NodeRecord& node, std::vector<EdgeRecord>& out) override;
    // In the direction of travel.
    std::uint32_t edgePolyline3D(const EdgeRecord& edge, std::vector<os::Point3>& out) override;
    std::uint32_t edgePolyline(const EdgeRecord& edge, std::vector<os::Point>& out) override;
    void edgeInfo(const EdgeRecord& edge, EdgeInfo& out) override;
    std::uint32_t edgeStartNode(const EdgeRecord& edge) override;
    // The references' edges are directed ids.
    bool junctionInfo(const EdgeReference& from, const EdgeReference& to, JunctionInfo& out) override;
    std::uint32_t* defaultValue(std::uint32_t* out) override;

    MapGraphSection& wrapped() const { return wrapped_; }

private:
    void makeDirected(EdgeRecord& record, std::uint32_t storedEdge, bool forward);
    const EdgeRecord& storedEdge(const EdgeRecord& directed);
    std::uint32_t neighbours(const NodeRecord& node, std::vector<EdgeRecord>& out, bool outgoing);

    MapGraphSection& wrapped_;
    std::uint32_t edgeCount_;
    std::vector<EdgeSummary> summaries_;
    std::vector<EdgeRecord> endingHere_;
    std::vector<EdgeRecord> startingHere_;
    EdgeRecord stored_;
};

}  // namespace map
