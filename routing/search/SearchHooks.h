// The hooks through which strategies and the path search driver steer a
// bidirectional search: weight adjusters (chained, each forwarding to the
// one it replaced), settle observers and the node hook of extra edges.
#pragma once

#include <cstdint>
#include <vector>

namespace routing {

struct SearchEdge;
struct SearchNodeRecord;

class WeightAdjuster {
public:
    virtual ~WeightAdjuster() = default;
    // The edge's cost for this traversal, -1 for closed.  direction is the
    // search direction, flipped for a reversed record.
    virtual std::uint32_t adjustWeight(std::uint32_t edgeIndex, std::uint32_t direction, std::uint32_t cost,
                                       std::uint32_t labelWeight, std::uint32_t depth,
                                       std::uint32_t fromNode) = 0;
    // The maneuver's cost, -1 for forbidden.
    virtual std::uint32_t adjustTurn(std::uint32_t, std::uint32_t cost) { return cost; }
    // What a start element adds on the start side.
    virtual std::uint32_t startCost(std::uint32_t element, std::uint32_t towardStart) = 0;
    virtual std::uint32_t extraCost(std::uint32_t element, std::uint32_t direction) = 0;
    // The heap key of a label in node mode.
    virtual std::uint32_t adjustKey(std::uint32_t, std::uint32_t, std::uint32_t key) { return key; }
};

class SettleObserver {
public:
    virtual ~SettleObserver() = default;
    // False ends the run.
    virtual bool onNodeSettled(std::uint32_t, std::uint32_t, SearchNodeRecord&, std::uint32_t) {
        return true;
    }
    // Passes on to onNodeSettled only for the node's current label of the
    // direction.
    virtual bool onLabelSettled(std::uint32_t direction, std::uint32_t node, std::uint32_t label,
                                SearchNodeRecord& record, std::uint32_t weight);
};

class NodeHook {
public:
    virtual ~NodeHook() = default;
    // Appends extra edges of the node (asked in the backward direction).
    virtual void addSeedEdges(std::uint32_t node, std::vector<SearchEdge>& edges) = 0;
    // The same edges in place, valid until the hook adds others; null
    // (count 0) when the node has none.
    virtual const SearchEdge* seedEdgesOf(std::uint32_t node, std::uint32_t& count) = 0;
    virtual bool isSeedNode(std::uint32_t node, std::uint32_t flags) = 0;
};

}  // namespace routing
