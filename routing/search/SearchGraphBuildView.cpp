/*
 * Translates a search graph's edges and elements into the items and element descriptions that
 * route building reads. Edge listing and seed building share one scratch edge list, and element
 * reads share one scratch element, so each call overwrites what the last one left there. Seed
 * edges are built into that list first and then given to the graph together as one extra node.
 */
#include "routing/search/SearchGraphBuildView.h"

#include <new>

namespace routing {

void SearchGraphBuildView::edgesOfNode(std::uint32_t node, std::vector<RouteBuildItem>& out) {
    out.clear();
    graph_.adjacentEdges(0, node, 0, edges_);
    for (const SearchEdge& e : edges_) {
        if (e.modeOneOnly()) continue;
        RouteBuildItem item;
        item.element = e.element;
        // Each class is cut to its low four bits before shifting, so 0x13 goes in as 3 instead of
        // spilling past its field.
        item.flags = (e.along() ? RouteBuildItem::kOpenAlong : 0u) |
                     (e.against() ? RouteBuildItem::kOpenAgainst : 0u) |
                     (e.reversed() ? RouteBuildItem::kReversed : 0u) |
                     ((e.maneuverPosition & 0xFu) << RouteBuildItem::kDepartureShift) |
                     ((e.arrivalClass & 0xFu) << RouteBuildItem::kArrivalShift);
        item.weight = e.cost;
        item.target = e.target();
        out.push_back(item);
    }
}

std::uint32_t SearchGraphBuildView::turnCost(std::uint32_t node, std::uint32_t fromClass,
                                             std::uint32_t toClass) {
    SearchNodeRecord* record = graph_.node(node);
    if (record == nullptr) throw std::bad_alloc();
    return graph_.turnBetween(fromClass, *record, toClass).cost;
}

bool SearchGraphBuildView::elementInfo(std::uint32_t element, bool along, RouteBuildElement& out) {
    // Seed edges are numbered from this count on; they are refused before the source is read, and
    // out stays untouched.
    if (element >= graph_.realEdgeCount()) return false;
    RoadGraphSource& source = graph_.source();
    source.element(element, read_);
    const std::uint32_t start = source.startNode(read_);
    out.element = element;
    // Closure shows only in the weight: open below still reports the element's permission for the
    // direction.
    out.weight = read_.closed ? kNoWeight : read_.cost;
    out.from = along ? start : read_.endNode;
    out.to = along ? read_.endNode : start;
    out.fromClass = along ? read_.startClass : read_.endClass;
    out.toClass = along ? read_.endClass : read_.startClass;
    out.open = along ? read_.allowsAlong() : read_.allowsAgainst();
    return true;
}

std::uint32_t SearchGraphBuildView::addSeedNode(RouteSearcher& searcher,
                                                const std::vector<SeedCandidate>& candidates, bool startSide,
                                                std::uint32_t& firstEdge) {
    edges_.clear();
    firstEdge = buildSeedEdges(searcher, candidates, startSide, edges_);
    // No node is added here, though firstEdge is already set. The candidates check also keeps
    // front() valid below.
    if (edges_.empty() || candidates.empty()) return kNoWeight;
    return graph_.addNode(edges_, candidates.front().projected.xy());
}

}  // namespace routing
