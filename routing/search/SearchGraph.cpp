/*
 * Turns a road graph source into the node records, edge lists and turn tables a search reads,
 * fetching each on first request and caching it while there is room. Look-ups split on the id:
 * below the graph's own count they go through stamped page slots, above it to nodes and edges
 * appended by addNode, with one open node just past the last of them. Edge lists build on node
 * records, because the packed record supplies what the element queries need. Clearing the cache
 * advances one shared stamp and rewinds the fill positions, so pages and chunks are reused by the
 * next request.
 */
#include "routing/search/SearchGraph.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <new>

namespace routing {

// Lets the graph push a node's elements for mode 1 straight into the caller's list as along
// records. The announced count is ignored, since the vector grows by itself.
class SearchGraph::ModeOneCollector final : public ElementVisitor {
public:
    ModeOneCollector(const SearchGraph& graph, std::vector<SearchEdge>& out) : graph_(graph), out_(out) {}
    void count(std::uint32_t) override {}
    void visit(const GraphElement& element) override { out_.push_back(graph_.alongRecord(element)); }

private:
    const SearchGraph& graph_;
    std::vector<SearchEdge>& out_;
};

SearchGraph::SearchGraph(RoadGraphSource& graph)
    : graph_(graph),
      nodeCount_(graph.nodeCount()),
      edgeCount_(graph.elementCount()),
      zoneSwitch_(graph.zoneSwitch()) {
    open_.edgeStart = edgeCount_;
    // Rounds up so a partly filled last page gets its pointer: 1025 nodes give (1025 + 1023) /
    // 1024 = 2 pages. The pointers stay null until slotOf first needs the page.
    nodePages_.resize((nodeCount_ + kNodesPerPage - 1) / kNodesPerPage);
}

SearchGraph::~SearchGraph() {
    for (NodePage* page : nodePages_) {
        // The page may start some bytes into its allocation, so the stored block pointer is what
        // must be freed, not the page.
        if (page != nullptr) os::Memory::free(page->block);
    }
    for (SearchEdge* chunk : edgeChunks_) os::Memory::free(chunk);
}

void SearchGraph::clearNodeCache() {
    // Advancing the stamp makes every slot stale at once. Stamp 0 is reserved for slots never
    // filled, so on wrap-around the slots are wiped and counting resumes at 1; otherwise old slots
    // could match a reused stamp.
    if (++stamp_ == 0) {
        // After four billion requests the stamps start again from one.
        for (NodePage* page : nodePages_) {
            if (page == nullptr) continue;
            for (NodeSlot& slot : page->slots) slot.stamp = 0;
        }
        stamp_ = 1;
    }
    cachedNodes_ = 0;
    // Chunks stay allocated; filling restarts at the first one and overwrites the old lists, which
    // no current slot refers to any more.
    edgeChunk_ = 0;
    edgeFill_ = 0;
    keptEdges_ = 0;
    turnIndex_.clear();
    turns_.clear();
}

// Finds or fills the slot of a real node; the id must be below nodeCount_, as nothing here checks
// it. Null means the page could not be allocated.
SearchGraph::NodeSlot* SearchGraph::slotOf(std::uint32_t id) {
    NodePage*& page = nodePages_[id / kNodesPerPage];
    if (page == nullptr) {
        void* block = os::Memory::allocate(sizeof(NodePage) + kSlotAlignment);
        if (block == nullptr) return nullptr;
        const auto at = reinterpret_cast<std::uintptr_t>(block);
        // Rounds up to the next 32-byte bound, which the extra bytes allocated leave room for: a
        // block at 0x1010 gives a page at 0x1020.
        page = reinterpret_cast<NodePage*>((at + kSlotAlignment - 1) & ~(kSlotAlignment - 1));
        page->block = block;
        // The allocated memory is raw, so the stamps need a value that can never equal stamp_
        // before any slot is compared.
        for (NodeSlot& slot : page->slots) slot.stamp = 0;
        ++pageCount_;
    }
    const std::uint32_t i = id % kNodesPerPage;
    NodeSlot& slot = page->slots[i];
    if (slot.stamp != stamp_) {
        graph_.readNode(id, nodeRead_);
        // A fresh record also zeroes both label slots, so labels of an earlier request cannot leak
        // into this one.
        slot.record = SearchNodeRecord{};
        // Bit 16 of the count word moves up 15 places to bit 31, above the 30 bits of the edge
        // index.
        slot.record.edgeStart =
            (nodeRead_.firstElement & 0x3FFFFFFFu) | ((nodeRead_.countWord & 0x10000u) << 15);
        // Twelve bits of count sit over twenty of junction key: 3 edges at junction 5 pack to
        // 0x00300005.
        slot.record.countJunction = ((nodeRead_.countWord & 0xFFFu) << 20) | (nodeRead_.junction & 0xFFFFFu);
        // kNoList means not read yet, which differs from a kept list of length 0; the latter has a
        // valid start and is not read again.
        slot.firstEdge[0] = slot.firstEdge[1] = kNoList;
        slot.edgeCount[0] = slot.edgeCount[1] = 0;
        slot.stamp = stamp_;
        ++cachedNodes_;
    }
    return &slot;
}

SearchNodeRecord* SearchGraph::readNodeRecord(std::uint32_t id) {
    if (id >= nodeCount_) {
        const std::uint32_t extra = id - nodeCount_;
        // The id one past the last extra node is the open node. With 6 real and 2 extra nodes, 6
        // and 7 are extra, 8 is open and 9 gives null.
        if (extra == extraNodes_.size()) return &open_;
        if (extra > extraNodes_.size()) return nullptr;
        return &extraNodes_[extra].record;
    }
    NodeSlot* slot = slotOf(id);
    return slot != nullptr ? &slot->record : nullptr;
}

SearchEdge SearchGraph::alongRecord(const GraphElement& e) const {
    SearchEdge s;
    s.element = e.index;
    // A closed element stays in the list but costs kNoWeight, so list positions and counts do not
    // depend on closures.
    s.cost = e.closed ? kNoWeight : e.cost;
    s.lengthWord = e.length() | ((e.lengthFlags & GraphElement::kCopiedFlag) << 1);
    const bool modeOneOnly = (e.lengthFlags & GraphElement::kModeOneOnly) != 0;
    std::uint32_t word = (e.endNode & SearchEdge::kTargetMask) | SearchEdge::kValid;
    if (modeOneOnly) word |= SearchEdge::kModeOneOnly;
    if (e.allowsAlong()) word |= SearchEdge::kAlong;
    if (e.allowsAgainst()) word |= SearchEdge::kAgainst;
    if (zoneSwitch_ && !modeOneOnly && (e.attribute & GraphElement::kZoneAttribute) != 0)
        word |= SearchEdge::kZone;
    s.targetWord = word;
    s.maneuverPosition = e.startClass;
    s.arrivalClass = e.endClass;
    return s;
}

// kNoWeight as target means the caller does not know the start node, and the graph is then asked
// for it.
SearchEdge SearchGraph::reversedRecord(const GraphElement& e, std::uint32_t target) {
    return reversedOf(alongRecord(e), target != kNoWeight ? target : graph_.startNode(e));
}

SearchEdge SearchGraph::reversedOf(const SearchEdge& along, std::uint32_t start) {
    SearchEdge s = along;
    // Target and both permissions are cleared before being set anew, while the valid, mode and
    // zone bits carry over. An edge to 7 passable only along, started at 3, becomes a reversed
    // edge to 3 passable only against.
    std::uint32_t word =
        (along.targetWord & ~(SearchEdge::kTargetMask | SearchEdge::kAlong | SearchEdge::kAgainst)) |
        (start & SearchEdge::kTargetMask) | SearchEdge::kReversed;
    if (along.against()) word |= SearchEdge::kAlong;
    if (along.along()) word |= SearchEdge::kAgainst;
    s.targetWord = word;
    // Seen from the other end, the class on arrival becomes the class on departure, so the two
    // swap with the direction.
    s.maneuverPosition = along.arrivalClass;
    s.arrivalClass = along.maneuverPosition;
    return s;
}

SearchEdge SearchGraph::edge(std::uint32_t index) {
    if (index < edgeCount_) {
        graph_.element(index, read_);
        return alongRecord(read_);
    }
    const std::uint32_t extra = index - edgeCount_;
    // An index past the extra edges yields a default edge, recognisable by its unset kValid bit.
    return extra < extraEdges_.size() ? extraEdges_[extra] : SearchEdge{};
}

void SearchGraph::adjacentEdges(std::uint32_t, std::uint32_t id, std::uint32_t mode,
                                std::vector<SearchEdge>& out) {
    std::uint32_t count = 0;
    const SearchEdge* list = edgesOf(id, mode, count);
    out.assign(list, list + count);
}

const SearchEdge* SearchGraph::edgesOf(std::uint32_t id, std::uint32_t mode, std::uint32_t& count) {
    count = 0;
    scratch_.clear();
    if (id >= nodeCount_) {
        const SearchNodeRecord* record = node(id);
        if (record == nullptr) return scratch_.data();
        // Records hold indexes over real and extra edges together, so the real count is taken off.
        // With 100 real edges, a node starting at 102 with 2 edges reads extra edges 2 and 3. The
        // open node has count 0 and gives an empty list.
        const std::uint32_t first = record->firstEdge() - edgeCount_;
        const std::uint32_t end = first + record->edgeCount();
        for (std::uint32_t i = first; i < end && i < extraEdges_.size(); ++i)
            scratch_.push_back(extraEdges_[i]);
        count = static_cast<std::uint32_t>(scratch_.size());
        return scratch_.data();
    }
    NodeSlot* slot = slotOf(id);
    if (slot == nullptr) return scratch_.data();
    const std::uint32_t m = mode == 1 ? 1 : 0;
    if (slot->firstEdge[m] != kNoList) {
        count = slot->edgeCount[m];
        // The stored start is one running number over all chunks: 8200 is chunk 1, offset 8.
        return edgeChunks_[slot->firstEdge[m] / kEdgeChunk] + slot->firstEdge[m] % kEdgeChunk;
    }
    readAdjacentEdges(id, slot->record, mode, scratch_);
    if (keepList(*slot, m, scratch_)) {
        count = slot->edgeCount[m];
        return edgeChunks_[slot->firstEdge[m] / kEdgeChunk] + slot->firstEdge[m] % kEdgeChunk;
    }
    // Without room to keep it, the list is read again next time.
    count = static_cast<std::uint32_t>(scratch_.size());
    return scratch_.data();
}

bool SearchGraph::keepList(NodeSlot& slot, std::uint32_t mode, const std::vector<SearchEdge>& list) {
    const std::size_t n = list.size();
    if (n > kEdgeChunk || keptEdges_ + n > kCachedEdgeLimit) return false;
    // A list must not straddle two chunks, as callers walk it by plain pointer. With 8190 edges
    // filled, a list of 5 moves on to the next chunk and the tail stays unused.
    if (edgeChunk_ < edgeChunks_.size() && edgeFill_ + n > kEdgeChunk) {
        ++edgeChunk_;
        edgeFill_ = 0;
    }
    // Reached only when the chunks left from earlier requests are used up too.
    if (edgeChunk_ == edgeChunks_.size()) {
        auto* chunk = static_cast<SearchEdge*>(os::Memory::allocate(sizeof(SearchEdge) * kEdgeChunk));
        if (chunk == nullptr) return false;
        try {
            edgeChunks_.push_back(chunk);
        } catch (const std::bad_alloc&) {
            // The vector did not take the pointer, so the chunk would leak unless freed here. The
            // caller then falls back to the scratch list.
            os::Memory::free(chunk);
            return false;
        }
        edgeFill_ = 0;
    }
    SearchEdge* at = edgeChunks_[edgeChunk_] + edgeFill_;
    for (std::size_t i = 0; i < n; ++i) at[i] = list[i];
    slot.firstEdge[mode] = edgeChunk_ * kEdgeChunk + edgeFill_;
    slot.edgeCount[mode] = static_cast<std::uint16_t>(n);
    edgeFill_ += static_cast<std::uint32_t>(n);
    keptEdges_ += n;
    return true;
}

void SearchGraph::readAdjacentEdges(std::uint32_t id, const SearchNodeRecord& rec, std::uint32_t mode,
                                    std::vector<SearchEdge>& out) {
    const SearchNodeRecord* record = &rec;
    // The record holds what the element queries need of the node.
    nodeRead_ = GraphNode{};
    nodeRead_.id = id;
    nodeRead_.firstElement = record->firstEdge();
    // Undoes the packing of slotOf: bit 31 shifted down 15 places is bit 16 of the count word
    // again.
    nodeRead_.countWord = record->edgeCount() | ((record->edgeStart >> 15) & 0x10000u);
    nodeRead_.junction = record->junction();
    if (mode == 1) {
        ModeOneCollector collector(*this, out);
        graph_.forEachElement(nodeRead_, collector);
        return;
    }
    const std::uint32_t first = record->firstEdge();
    // The range is half open, ending before first plus count.
    graph_.readElementRange(first, first + record->edgeCount(), range_);
    while (range_.more != 0 && graph_.nextInRange(range_, read_)) out.push_back(alongRecord(read_));
    incoming_.clear();
    graph_.incomingElements(nodeRead_, incoming_);
    // These elements end at this node, so each reversed record targets the element's start node,
    // looked up through the graph.
    for (const GraphElement& e : incoming_) out.push_back(reversedRecord(e));
}

bool SearchGraph::isExtraRecord(const SearchNodeRecord& record) const {
    if (&record == &open_) return true;
    if (extraNodes_.empty()) return false;
    // std::less orders pointers into unrelated storage consistently, which the built-in comparison
    // does not promise. The test goes by address, so callers must pass the record itself; a copy
    // of an extra node's record would count as real.
    const std::less<const void*> before;
    const void* at = &record;
    return !before(at, &extraNodes_.front()) && before(at, &extraNodes_.back() + 1);
}

// A real node is told from an extra one by where its record lives, not by
// its first edge: a real node without elements of its own, last in the
// element order, starts at the edge count too, and keeps its turns.
std::uint32_t SearchGraph::maneuverTable(std::uint32_t arrivalClass, const SearchNodeRecord& n,
                                         std::uint32_t direction, std::vector<ManeuverEntry>& out) {
    std::uint32_t count = 0;
    const ManeuverEntry* table = turnsOf(arrivalClass, n, direction, count);
    out.assign(table, table + count);
    return count;
}

const ManeuverEntry* SearchGraph::turnsOf(std::uint32_t arrivalClass, const SearchNodeRecord& n,
                                          std::uint32_t direction, std::uint32_t& count) {
    count = 0;
    turnRead_.clear();
    if (isExtraRecord(n) || arrivalClass == 0) return turnRead_.data();
    // Junction keys have 20 bits and classes 8: one key for the three.
    const std::uint64_t key =
        FlatIndex::keyOf(n.junction(), ((arrivalClass & 0xFFFFFFu) << 1) | (direction != 0 ? 1u : 0u));
    if (const std::uint32_t* first = turnIndex_.find(key)) {
        // The index word holds the count in its top 8 bits and the start in the lower 24: 3
        // entries from 1000 on are 0x030003E8.
        count = *first >> 24;
        return turns_.data() + (*first & 0xFFFFFFu);
    }
    count = graph_.maneuverTable(n.junction(), arrivalClass, direction, turnRead_);
    // Callers trust count when walking the table, so it must not exceed the entries actually
    // delivered.
    if (count > turnRead_.size()) count = static_cast<std::uint32_t>(turnRead_.size());
    // Tables too long or too many for the index's word are read each time.
    if (count == turnRead_.size() && count < 256 && turns_.size() + count < (1u << 24)) {
        const auto at = static_cast<std::uint32_t>(turns_.size());
        turns_.insert(turns_.end(), turnRead_.begin(), turnRead_.end());
        // If the index cannot take the key, the entries just appended are cut off again, since
        // nothing would refer to them. The answer still comes from turnRead_, which holds the same
        // entries.
        if (turnIndex_.insert(key, (count << 24) | at) == nullptr) turns_.resize(at);
    }
    return turnRead_.data();
}

ManeuverEntry SearchGraph::turnBetween(std::uint32_t fromClass, const SearchNodeRecord& n,
                                       std::uint32_t toClass, std::uint32_t direction) {
    // Unlike turnsOf, this asks the graph on every call and leaves the turn cache alone.
    if (isExtraRecord(n) || fromClass == 0 || toClass == 0) return ManeuverEntry{};
    if (direction != 0) return graph_.turnEntry(n.junction(), toClass, fromClass);
    return graph_.turnEntry(n.junction(), fromClass, toClass);
}

os::Point SearchGraph::nodePosition(std::uint32_t id) {
    if (id >= nodeCount_) {
        const std::uint32_t extra = id - nodeCount_;
        return extra < extraNodes_.size() ? extraNodes_[extra].position : os::Point{};
    }
    return graph_.nodePosition(id);
}

std::uint32_t SearchGraph::addNode(const std::vector<SearchEdge>& edges, const os::Point& position) {
    ExtraNode extra;
    // Must be taken before the edges are appended, because the current total is the index the
    // first of them will get.
    extra.record.edgeStart = totalEdgeCount();
    extra.record.countJunction = (static_cast<std::uint32_t>(edges.size()) & 0xFFFu) << 20;
    extra.position = position;
    extraEdges_.insert(extraEdges_.end(), edges.begin(), edges.end());
    extraNodes_.push_back(extra);
    // The open node moves behind the new edges and loses its labels; its former id now belongs to
    // the node just added.
    open_ = SearchNodeRecord{};
    open_.edgeStart = totalEdgeCount();
    return nodeCount_ + extraNodeCount() - 1;
}

// Leaves cached real nodes alone, including their labels; clearNodeCache drops those separately.
void SearchGraph::clear() {
    extraNodes_.clear();
    extraEdges_.clear();
    open_ = SearchNodeRecord{};
    open_.edgeStart = edgeCount_;
}

}  // namespace routing
