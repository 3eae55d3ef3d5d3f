// The view of one road graph that the bidirectional search walks: small
// node records, made only for the nodes a search touches, that carry the
// search's label slot of each direction; elements turned into edge records
// oriented for a search direction; the junctions' turn costs; and the extra
// nodes and edges that seeding adds for positions in the middle of an
// element.
#pragma once

#include <cstdint>
#include <vector>

#include "base/collections/HashMap.h"
#include "base/geometry/Geometry.h"
#include "routing/search/FlatIndex.h"
#include "routing/search/RoadGraphSource.h"

namespace routing {

constexpr std::uint32_t kNoWeight = 0xFFFFFFFFu;

struct SearchNodeRecord {
    // Label slots of direction 0 and 1; 0 = none.
    std::uint32_t labels[2] = {0, 0};
    // Bits 0-29 the index of the node's first edge, bit 31 the graph node's
    // flag (bit 16 of its count word).
    std::uint32_t edgeStart = 0;
    // Bits 20-31 the number of edges, bits 0-19 the junction key.
    std::uint32_t countJunction = 0;

    std::uint32_t firstEdge() const { return edgeStart & 0x3FFFFFFFu; }
    std::uint32_t edgeCount() const { return countJunction >> 20; }
    std::uint32_t junction() const { return countJunction & 0xFFFFFu; }
};

struct SearchEdge {
    static constexpr std::uint32_t kTargetMask = 0x3FFFFFFu;
    static constexpr std::uint32_t kReversed = 1u << 26;
    static constexpr std::uint32_t kModeOneOnly = 1u << 27;
    static constexpr std::uint32_t kAlong = 1u << 28;
    static constexpr std::uint32_t kAgainst = 1u << 29;
    static constexpr std::uint32_t kZone = 1u << 30;
    static constexpr std::uint32_t kValid = 1u << 31;
    static constexpr std::uint32_t kLengthMask = 0x3FFFFFFu;

    std::uint32_t element = 0;
    std::uint32_t cost = 0;
    // Bits 0-25 the length in metres, bit 31 the element's copied flag.
    std::uint32_t lengthWord = 0;
    std::uint32_t targetWord = 0;
    std::uint8_t maneuverPosition = 0;
    std::uint8_t arrivalClass = 0;

    std::uint32_t target() const { return targetWord & kTargetMask; }
    std::uint32_t length() const { return lengthWord & kLengthMask; }
    bool reversed() const { return (targetWord & kReversed) != 0; }
    bool modeOneOnly() const { return (targetWord & kModeOneOnly) != 0; }
    bool along() const { return (targetWord & kAlong) != 0; }
    bool against() const { return (targetWord & kAgainst) != 0; }
    bool zone() const { return (targetWord & kZone) != 0; }
};

class SearchGraph {
public:
    // Does not own graph, which outlives the search graph.
    explicit SearchGraph(RoadGraphSource& graph);
    ~SearchGraph();
    SearchGraph(const SearchGraph&) = delete;
    SearchGraph& operator=(const SearchGraph&) = delete;

    RoadGraphSource& source() const { return graph_; }
    std::uint32_t realNodeCount() const { return nodeCount_; }
    std::uint32_t realEdgeCount() const { return edgeCount_; }
    std::uint32_t extraNodeCount() const { return static_cast<std::uint32_t>(extraNodes_.size()); }
    std::uint32_t openNodeId() const { return nodeCount_ + extraNodeCount(); }

    // Null only when the node cache could not grow.  Records of real nodes
    // stay where they are until the cache is cleared; those of extra nodes
    // until the next addNode.
    SearchNodeRecord* node(std::uint32_t id) {
        if (id < nodeCount_) {
            NodePage* page = nodePages_[id / kNodesPerPage];
            if (page != nullptr && page->slots[id % kNodesPerPage].stamp == stamp_)
                return &page->slots[id % kNodesPerPage].record;
        }
        return readNodeRecord(id);
    }
    // Asks the cache for the node's record ahead of node(id), without
    // making it: a search calls it for the label it pops next.
    void prefetchNode(std::uint32_t id) const {
        if (id >= nodeCount_) return;
        const NodePage* page = nodePages_[id / kNodesPerPage];
        if (page == nullptr) return;
        __builtin_prefetch(&page->slots[id % kNodesPerPage]);
    }
    // The real node's record when the cache holds it, else null; makes
    // nothing.
    const SearchNodeRecord* cachedNode(std::uint32_t id) const {
        if (id >= nodeCount_) return nullptr;
        const NodePage* page = nodePages_[id / kNodesPerPage];
        if (page == nullptr || page->slots[id % kNodesPerPage].stamp != stamp_) return nullptr;
        return &page->slots[id % kNodesPerPage].record;
    }
    // The same for the node's kept edge list of the mode, when its record
    // is cached and the list kept.
    void prefetchEdges(std::uint32_t id, std::uint32_t mode) const {
        if (id >= nodeCount_) return;
        const NodePage* page = nodePages_[id / kNodesPerPage];
        if (page == nullptr) return;
        const NodeSlot& slot = page->slots[id % kNodesPerPage];
        const std::uint32_t first = slot.firstEdge[mode == 1 ? 1 : 0];
        if (slot.stamp != stamp_ || first == kNoList) return;
        const SearchEdge* edges = edgeChunks_[first / kEdgeChunk] + first % kEdgeChunk;
        __builtin_prefetch(edges);
        __builtin_prefetch(reinterpret_cast<const char*>(edges) + 64);
    }
    SearchEdge edge(std::uint32_t index);
    // Empties out and fills it with the node's edges for the direction in
    // adjacency mode 0 (the node's element range along, then the elements
    // ending there reversed) or mode 1 (the node's elements along).
    void adjacentEdges(std::uint32_t direction, std::uint32_t node, std::uint32_t mode,
                       std::vector<SearchEdge>& out);
    // The same list in place: valid until the node cache is cleared, or,
    // for an extra node or a list too long to keep, until the next call.
    const SearchEdge* edgesOf(std::uint32_t node, std::uint32_t mode, std::uint32_t& count);
    std::uint32_t maneuverTable(std::uint32_t arrivalClass, const SearchNodeRecord& node,
                                std::uint32_t direction, std::vector<ManeuverEntry>& out);
    // The same table in place: valid until the next call.
    const ManeuverEntry* turnsOf(std::uint32_t arrivalClass, const SearchNodeRecord& node,
                                 std::uint32_t direction, std::uint32_t& count);
    // The turn from class fromClass into class toClass at the node; for the
    // backward direction the classes are the backward search's, swapped
    // before the query.  All zero at an extra node or for a class 0.
    ManeuverEntry turnBetween(std::uint32_t fromClass, const SearchNodeRecord& node, std::uint32_t toClass,
                              std::uint32_t direction = 0);
    os::Point nodePosition(std::uint32_t id);
    std::uint32_t totalEdgeCount() const {
        return edgeCount_ + static_cast<std::uint32_t>(extraEdges_.size());
    }
    // Returns the new node's id.
    std::uint32_t addNode(const std::vector<SearchEdge>& edges, const os::Point& position);
    // Removes the extra nodes and edges.
    void clear();
    // Drops every cached node record, edge list and turn table, as each
    // new request does.
    void clearNodeCache();
    std::uint32_t cachedNodeCount() const { return cachedNodes_; }
    // Record slots the cache holds without taking another page.
    std::uint32_t cacheBucketCount() const { return pageCount_ * kNodesPerPage; }

    SearchEdge alongRecord(const GraphElement& element) const;
    // target: the element's start node when the caller has it, else -1.
    SearchEdge reversedRecord(const GraphElement& element, std::uint32_t target = kNoWeight);
    // The reversed record from the element's along record, for callers that
    // kept that record and should not read the element again; start: the
    // element's start node.
    static SearchEdge reversedOf(const SearchEdge& along, std::uint32_t start);

    // Whether the record is the open node's or an extra node's.
    bool isExtraRecord(const SearchNodeRecord& record) const;

private:
    struct ExtraNode {
        SearchNodeRecord record;
        os::Point position;
    };
    class ModeOneCollector;

    void readAdjacentEdges(std::uint32_t id, const SearchNodeRecord& record, std::uint32_t mode,
                           std::vector<SearchEdge>& out);

    RoadGraphSource& graph_;
    std::uint32_t nodeCount_;
    std::uint32_t edgeCount_;
    bool zoneSwitch_;
    SearchNodeRecord open_;
    std::vector<ExtraNode> extraNodes_;
    std::vector<SearchEdge> extraEdges_;
    // Real nodes' records in pages by id, made as the search reaches them;
    // with each node the edge lists of both adjacency modes read for the
    // request (a continued or multi-class search expands a node again and
    // again).  A slot is current when its stamp is the cache's: clearing
    // bumps the stamp instead of wiping the pages.  The stamp lives in the
    // slot, and slots are 32 bytes on 32-byte bounds, so that a look-up
    // touches one cache line.
    struct NodeSlot {
        SearchNodeRecord record;
        std::uint32_t firstEdge[2];
        // Kept lists are at most kEdgeChunk long.
        std::uint16_t edgeCount[2];
        std::uint32_t stamp;
    };
    static_assert(sizeof(NodeSlot) == 32);
    static constexpr std::uint32_t kNodesPerPage = 1024;
    static constexpr std::uint32_t kNoList = 0xFFFFFFFFu;
    static constexpr std::size_t kSlotAlignment = 32;
    struct NodePage {
        NodeSlot slots[kNodesPerPage];
        // What the allocation answered, the page lying aligned within it.
        void* block;
    };
    // The kept edge lists, in chunks that never move; a list lies within
    // one chunk.
    static constexpr std::uint32_t kEdgeChunk = 8192;
    static_assert(kEdgeChunk <= 0xFFFF);
    static constexpr std::size_t kCachedEdgeLimit = 1u << 20;

    SearchNodeRecord* readNodeRecord(std::uint32_t id);
    NodeSlot* slotOf(std::uint32_t id);
    bool keepList(NodeSlot& slot, std::uint32_t mode, const std::vector<SearchEdge>& list);

    std::vector<NodePage*> nodePages_;
    std::uint32_t pageCount_ = 0;
    std::uint32_t stamp_ = 1;
    std::uint32_t cachedNodes_ = 0;
    std::vector<SearchEdge*> edgeChunks_;
    // Edges kept: chunks before the current one count in full.
    std::uint32_t edgeChunk_ = 0;
    std::uint32_t edgeFill_ = 0;
    std::size_t keptEdges_ = 0;
    std::vector<SearchEdge> scratch_;
    // Turn tables read for the request, by junction, class and direction:
    // the first entry and count in turns_.
    FlatIndex turnIndex_;
    std::vector<ManeuverEntry> turns_;
    std::vector<ManeuverEntry> turnRead_;
    std::vector<GraphElement> incoming_;
    ElementRange range_;
    GraphElement read_;
    GraphNode nodeRead_;
};

}  // namespace routing
