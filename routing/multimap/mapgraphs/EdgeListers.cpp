#include "routing/multimap/mapgraphs/EdgeListers.h"

#include <algorithm>

#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"

namespace routing::multimap {

namespace {

constexpr std::uint32_t kLeadingRestriction = 1u << 29;
constexpr std::uint32_t kRestrictionEdgeMask = kLeadingRestriction - 1;

// What the listing of one node needs besides the graph.
struct NodeListing {
    MapSearchGraph& graph;
    std::uint32_t side;
    std::uint32_t node;
    std::int32_t limit;
    CostModel* model;
    std::vector<SearchEdge>& out;
};

// An item with a negative class byte has no class and passes every limit.
void admitListedItem(const NodeListing& listing, const AdjacencyItem& item) {
    std::int32_t value = item.classByte;
    std::uint32_t found = 0;
    if (listing.model != nullptr) {
        std::uint32_t minimumLevel = 0xFFFFFFFFu;
        value = listing.model->levelAlong(0, item.edge, item.edge, item.classByte, minimumLevel, found);
    }
    if (item.classByte < 0 || value >= listing.limit)
        listing.graph.acceptEdge(listing.out, item, static_cast<std::uint32_t>(listing.limit), listing.side,
                                 listing.model, found != 0);
}

// The virtual links the cost model adds for the node: those of the
// listing's class limit go out.
void addListedLinks(const NodeListing& listing) {
    if (listing.model == nullptr) return;
    VirtualLinkPages& links = listing.graph.virtualLinks();
    const std::uint32_t before = links.size();
    const std::uint32_t count =
        std::min(listing.model->extraRecords(listing.side, listing.node,
                                             static_cast<std::uint32_t>(listing.limit), before),
                 links.size());
    const auto* source = dynamic_cast<const VirtualLinkSource*>(listing.model);
    for (std::uint32_t i = 0; i < count; ++i) {
        const VirtualLinkRecord& link = links[i];
        if (static_cast<std::int32_t>(link.listedClass()) != listing.limit) continue;
        if (link.firstNode() != listing.node && link.secondNode() != listing.node) continue;
        listing.graph.addVirtualLink(listing.side, listing.out, listing.node, link, source);
    }
}

bool isSeedNode(MapSearchGraph& graph, std::uint32_t node) { return node >= graph.realNodeCount(); }

// A seed node's edges go out as the seeding made them.
void listSeedNode(const NodeListing& listing, std::vector<AdjacencyItem>& items) {
    listing.graph.adjacentItems(listing.node, items);
    for (const AdjacencyItem& item : items)
        listing.graph.acceptEdge(listing.out, item, static_cast<std::uint32_t>(listing.limit), listing.side,
                                 nullptr, false);
}

void listNodePlain(const NodeListing& listing, std::vector<AdjacencyItem>& items) {
    if (isSeedNode(listing.graph, listing.node)) {
        listSeedNode(listing, items);
        return;
    }
    listing.graph.adjacentItems(listing.node, items);
    for (const AdjacencyItem& item : items) admitListedItem(listing, item);
    addListedLinks(listing);
}

// The restriction list's leading entries first, then the node's own items
// not listed yet, then the rest of the list; each item once.  An entry
// naming no edge of the node is passed over: listed, it would lead the
// search from this node to wherever that edge lies.
void listNodeWithRestrictions(const NodeListing& listing, std::vector<AdjacencyItem>& items,
                              std::vector<std::uint32_t>& restrictions, std::vector<std::uint32_t>& listed) {
    if (isSeedNode(listing.graph, listing.node)) {
        listSeedNode(listing, items);
        return;
    }
    listing.graph.adjacentItems(listing.node, items);
    restrictions.clear();
    NodeRecord record;
    if (listing.graph.nodeRecord(listing.node, record))
        listing.graph.roadGraph().restrictionList(listing.node, record, restrictions);
    // By item, not by edge number: a loop at the node is two items of one
    // edge (towards its start and along it), and both ways go out.
    listed.clear();
    auto listOnce = [&](std::size_t index) {
        if (std::find(listed.begin(), listed.end(), index) != listed.end()) return;
        listed.push_back(static_cast<std::uint32_t>(index));
        admitListedItem(listing, items[index]);
    };
    auto listEntry = [&](std::uint32_t entry) {
        const std::uint32_t edge = entry & kRestrictionEdgeMask;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].edge == edge) listOnce(i);
        }
    };
    std::size_t leading = 0;
    while (leading < restrictions.size() && (restrictions[leading] & kLeadingRestriction) != 0)
        listEntry(restrictions[leading++]);
    for (std::size_t i = 0; i < items.size(); ++i) listOnce(i);
    for (std::size_t i = leading; i < restrictions.size(); ++i) listEntry(restrictions[i]);
    addListedLinks(listing);
}

// Graphs from the restricted listing's version on follow the nodes'
// restriction lists.  Returns how many edges went out.
std::uint32_t listNode(const NodeListing& listing, std::vector<AdjacencyItem>& items,
                       std::vector<std::uint32_t>& restrictions, std::vector<std::uint32_t>& listed) {
    const std::size_t before = listing.out.size();
    if (listing.graph.roadGraph().headerVersion() >= kRestrictedListingVersion)
        listNodeWithRestrictions(listing, items, restrictions, listed);
    else
        listNodePlain(listing, items);
    return static_cast<std::uint32_t>(listing.out.size() - before);
}

// The hierarchy value a node's limit is measured with: a real node's record
// gives it; a seed node carries it in its edges.
std::uint32_t hierarchyValueOf(MapSearchGraph& graph, std::uint32_t node, std::vector<AdjacencyItem>& items) {
    if (!isSeedNode(graph, node)) {
        NodeRecord record;
        return graph.nodeRecord(node, record) ? record.seedValue() : 0;
    }
    graph.adjacentItems(node, items);
    if (items.empty()) return 0;
    SearchEdge edge;
    graph.edgeDescriptor(edge, items.front().edge, 0, 0);
    return edge.extraCost();
}

}  // namespace

std::int32_t EdgeLister::classLimit(MapSearchGraph& graph, std::uint32_t value) const {
    return nearestLevelDistance({seedValues_[0], seedValues_[1]}, graph.roadGraph().hierarchyDivisor(),
                                value);
}

std::uint32_t EdgeLister::operator()(MapSearchGraph& graph, std::int32_t side, std::uint32_t node,
                                     std::vector<SearchEdge>& out) {
    const MapSearchGraph::ReadHold hold(graph);
    const std::int32_t limit = classLimit(graph, hierarchyValueOf(graph, node, items_));
    return listNode(NodeListing{graph, static_cast<std::uint32_t>(side), node, limit, costModel_, out},
                    items_, restrictions_, listed_);
}

std::uint32_t ClassEdgeLister::operator()(MapSearchGraph& graph, std::int32_t side, std::uint32_t node,
                                          std::vector<SearchEdge>& out) {
    const MapSearchGraph::ReadHold hold(graph);
    const std::int32_t limit = graph.roadGraph().headerClassByte();
    return listNode(NodeListing{graph, static_cast<std::uint32_t>(side), node, limit, nullptr, out}, items_,
                    restrictions_, listed_);
}

}  // namespace routing::multimap
