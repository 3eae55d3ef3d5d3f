// A plain Dijkstra search over the state graph (node, class of arrival) of
// a road network, the judge of the bidirectional search: elements with
// their permissions and costs, closed ones left out, turns paid by the
// junction's table between the class of arrival and the class of leaving
// (-1 forbids them), and shortcut elements only where asked for.  Weights
// are unsigned 32-bit sums, so the answers must match exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "mapwriter/GraphRecordWriter.h"
#include "routing/search/BidirectionalSearch.h"

namespace routing::testing {

struct ReferenceElement {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    // kNoWeight: closed.
    std::uint32_t cost = 0;
    bool along = true;
    bool against = true;
    std::uint8_t startClass = 0;
    std::uint8_t endClass = 0;
    bool shortcut = false;
};

struct ReferenceGraph {
    std::uint32_t nodeCount = 0;
    std::vector<ReferenceElement> elements;
    // The turn table of each node.
    std::vector<std::uint32_t> junctions;
    // (junction, class of arrival, class of leaving) -> cost, -1 forbidden.
    std::function<std::uint32_t(std::uint32_t, std::uint32_t, std::uint32_t)> turn;

    std::uint32_t turnAt(std::uint32_t node, std::uint32_t from, std::uint32_t to) const {
        if (from == 0 || to == 0) return 0;
        return turn(junctions[node], from, to);
    }
};

// A free node of a search: edges from it (start) or into it (target) with
// their costs, each reaching a graph node in a class of arrival, as the
// split elements of a seed give them.
struct ReferenceSeedEdge {
    std::uint32_t node = 0;
    std::uint32_t cost = 0;
    std::uint8_t nodeClass = 0;
};

struct ReferenceEnds {
    std::vector<ReferenceSeedEdge> start;
    std::vector<ReferenceSeedEdge> target;
};

// The graph of a network as the map file writer writes it, every road
// class but category 22 (closed to cars) weighed by its length.
ReferenceGraph referenceGraphOf(const map::writer::RoadNetwork& network);

// Least weights from source to every node (kNoWeight where none).
std::vector<std::uint32_t> referenceWeights(const ReferenceGraph& graph, std::uint32_t source,
                                            bool withShortcuts = false,
                                            const std::vector<std::uint32_t>* penalties = nullptr);
// From the start seed edges to the target seed edges.
std::uint32_t referenceSeedWeight(const ReferenceGraph& graph, const ReferenceEnds& ends);

// The summed element and turn costs of a path from node start to node
// target; kNoWeight when it is not connected, uses an element against its
// permission or a closed one, or takes a forbidden turn.
std::uint32_t referencePathWeight(const ReferenceGraph& graph, std::uint32_t start, std::uint32_t target,
                                  const std::vector<PathItem>& path,
                                  const std::vector<std::uint32_t>* penalties = nullptr,
                                  bool withShortcuts = true);

}  // namespace routing::testing
