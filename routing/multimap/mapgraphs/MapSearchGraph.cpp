/*
 * Answers a route search's questions about one map's nodes, edges and turns, trying the cache's
 * flat copies first, its record caches next and the road graph last. Ids from nodeCount_ and
 * edgeCount_ upwards pick the seed nodes and seed edges, and link ids start beyond edgeCount(). As
 * each seed edge raises edgeCount(), seed nodes have to be in place before the first link is
 * added. Descriptors built from the records are filtered and adjusted into listings, and
 * appendPathSteps later turns the chosen edge ids back into map elements. An allocation can make
 * the cache drop its blocks, so cached data is held, counted or copied before use.
 */
#include "routing/multimap/mapgraphs/MapSearchGraph.h"

#include <algorithm>
#include <utility>

#include "app/modules/RoutingGraph.h"
#include "base/memory/RefObject.h"
#include "map/sections/AttributeDictionary.h"
#include "routing/multimap/mapgraphs/CachedRoutingGraph.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/NodePools.h"
#include "routing/multimap/mapgraphs/RoadGrid.h"

namespace routing::multimap {

namespace {

std::uint32_t globalStepId(std::int32_t map, std::uint32_t local) {
    return app::RoutingGraph::makeElementId(map, local);
}

// A turn table as cache D keeps it: rows | columns << 8, then the entries.
std::vector<std::uint32_t> packSearchGraphTurnTable(const map::TurnTable& table) {
    std::vector<std::uint32_t> words;
    words.reserve(1 + table.cells.size());
    // A 2 by 2 table packs into five words, the first being 0x0202. The reader masks each count
    // with 0xFF, so neither may exceed 255.
    words.push_back(std::uint32_t{table.rows} | std::uint32_t{table.columns} << 8);
    words.insert(words.end(), table.cells.begin(), table.cells.end());
    return words;
}

// Row and column count from 0 while slots count from 1, so callers pass slot - 1. In a 2 by 2
// table row 1, column 0 is word 1 + 0 + 1 * 2 = 3. A slot of 0 would wrap to the largest number
// and fail the range test.
std::uint32_t searchGraphTurnEntry(const std::uint32_t* words, std::uint32_t count, std::uint32_t row,
                                   std::uint32_t column) {
    if (count == 0) return 0;
    const std::uint32_t rows = words[0] & 0xFF;
    const std::uint32_t columns = (words[0] >> 8) & 0xFF;
    if (row >= rows || column >= columns) return 0;
    const std::uint32_t at = 1 + column + row * columns;
    // The header may promise more cells than there are words; such a cell reads as 0 instead of
    // running past the end.
    return at < count ? words[at] : 0;
}

}  // namespace

// The link descriptors by link key, and the counted buffers the cost
// models park with the graph.
struct MapSearchGraph::LinkMap {
    struct BufferRef {
        os::RefObject* buffer;
        std::uint32_t word;
    };

    LinkRecordMap<ExtendedSearchEdge> links;
    BufferRefMap<BufferRef> buffers;

    // The entries hold plain pointers, which do nothing when the map drops them, so each buffer is
    // visited here while the map is still whole.
    ~LinkMap() {
        BufferRefMap<BufferRef>::Iterator it(buffers);
        while (BufferRef* ref = it.next()) {
            os::RefPtr<os::RefObject>::adopt(ref->buffer).release();
        }
    }
};

VirtualLinkRecord& VirtualLinkPages::append() {
    // A page is made only at a page boundary with no page left over: at size 64 with one page a
    // second is added, but after clear() the old pages are filled again. Growing pages_ moves only
    // the pointers, so references to records stay good.
    if (size_ % kPerPage == 0 && size_ / kPerPage == pages_.size()) {
        pages_.push_back(std::make_unique<std::array<VirtualLinkRecord, kPerPage>>());
    }
    VirtualLinkRecord& record = (*pages_[size_ / kPerPage])[size_ % kPerPage];
    // A slot used before clear() still holds its former record.
    record = VirtualLinkRecord{};
    ++size_;
    return record;
}

// The pages stay allocated, and the next append() overwrites the first record, so references from
// before must not be used any more.
void VirtualLinkPages::clear() { size_ = 0; }

// Holds nest: turnEntryAt still has its own open when turnEntry takes another.
MapSearchGraph::ReadHold::ReadHold(MapSearchGraph& graph) : cache_(graph.cache_) { cache_.holdReads(); }

MapSearchGraph::ReadHold::~ReadHold() { cache_.endReads(); }

MapSearchGraph::MapSearchGraph(MapRoadGraph& graph, std::int32_t mapNumber, RoutingGraphCache& cache)
    : graph_(graph),
      map_(mapNumber),
      cache_(cache),
      nodeCount_(graph.nodeCount()),
      edgeCount_(graph.edgeCount()),
      links_(std::make_unique<LinkMap>()) {}

// Defined here because LinkMap and RoadGrid are incomplete types in the header, and unique_ptr
// needs the whole type to delete it.
MapSearchGraph::~MapSearchGraph() = default;

// Seed node numbers, seed edge ids and link ids given out before are void afterwards. The cached
// map records and the road grid stay, since they do not depend on the request.
void MapSearchGraph::clearRequest() {
    // Made first: running out of memory here leaves the graph as it was.
    std::unique_ptr<LinkMap> links = std::make_unique<LinkMap>();
    links_ = std::move(links);
    virtualNodes_.clear();
    virtualEdges_.clear();
    elementList_.clear();
    specialEdges_.clear();
    virtualLinks_.clear();
}

// A record is read from the cache's flat copies when it keeps them, else
// from its record cache, else from the map; what was not flat is kept flat.
bool MapSearchGraph::elementRecord(std::uint32_t edge, EdgeRecord& out) {
    // Checked before the cache is asked, so the id of a seed edge or a link is never used as a key
    // for a map record.
    if (edge >= edgeCount_) return false;
    if (cache_.flatEdgeRecord(map_, edge, out)) return true;
    if (const EdgeRecord* cached = cache_.lookupEdgeRecord(map_, edge)) {
        out = *cached;
    } else {
        // A failed read returns before anything is stored, so the next call asks the map again.
        if (!graph_.edgeRecord(edge, &work_, out)) return false;
        cache_.insertEdgeRecord(map_, edge, out);
    }
    cache_.keepFlatEdgeRecord(map_, edge, edgeCount_, out);
    return true;
}

bool MapSearchGraph::nodeRecord(std::uint32_t node, NodeRecord& out) {
    if (node >= nodeCount_) return false;
    if (cache_.flatNodeRecord(map_, node, out)) return true;
    if (const NodeRecord* cached = cache_.lookupNodeRecord(map_, node)) {
        out = *cached;
    } else {
        if (!graph_.nodeRecord(node, &work_, out)) return false;
        cache_.insertNodeRecord(map_, node, out);
    }
    cache_.keepFlatNodeRecord(map_, node, nodeCount_, out);
    return true;
}

// The record is read only on a miss and the list is stored under the node alone, so it has to be
// that node's own record.
void MapSearchGraph::nodeExtraEdges(std::uint32_t node, const NodeRecord& record,
                                    std::vector<std::uint32_t>& out) {
    if (SharedWordList* cached = cache_.lookupShared(map_, node)) {
        // Growing out may run a memory release that drops the list from the
        // cache: a reference of its own keeps it alive for the copy.
        const os::RefPtr<SharedWordList> held(cached);
        out = held->words();
        return;
    }
    graph_.extraEdges(node, record, out);
    cache_.insertShared(map_, node, out.data(), static_cast<std::uint32_t>(out.size()), 0, 0);
}

// The id is not compared with the counts here; acceptEdge sorts out the virtual edges before it
// asks.
bool MapSearchGraph::nodeElementList(std::uint32_t id, ClassRecord& out) {
    if (cache_.flatClassRecord(map_, id, out)) return true;
    if (const ClassRecord* cached = cache_.lookupClassRecord(map_, id)) {
        out = *cached;
    } else {
        if (!graph_.classRecord(id, out)) return false;
        cache_.insertClassRecord(map_, id, out);
    }
    cache_.keepFlatClassRecord(map_, id, edgeCount_, out);
    return true;
}

// Direction and part shape only a real edge. With 5 real and 3 seed edges, id 6 is
// virtualEdges_[1], while id 8 belongs to the links and fails here; those are found through
// findLink.
bool MapSearchGraph::edgeDescriptor(SearchEdge& out, std::uint32_t edge, std::uint32_t direction,
                                    std::uint32_t part) {
    if (edge >= edgeCount_) {
        const std::uint32_t i = edge - edgeCount_;
        if (i < virtualEdges_.size()) {
            out = virtualEdges_[i];
            return true;
        }
        out = SearchEdge{};
        return false;
    }
    EdgeRecord record;
    if (!elementRecord(edge, record)) {
        out = SearchEdge{};
        return false;
    }
    SearchEdge::fromGraphEdge(out, record, direction, part);
    return true;
}

os::Point MapSearchGraph::nodePoint(std::uint32_t node) {
    if (!isVirtualNode(node)) return graph_.nodePoint(node);
    const std::uint32_t i = node - nodeCount_;
    return i < virtualNodes_.size() ? virtualNodes_[i].point : os::Point{};
}

// The reference holds until the grid is taken or replaced; after takeRoadGrid the next call builds
// a new one.
const RoadGrid& MapSearchGraph::roadGrid() {
    if (roadGrid_ == nullptr) roadGrid_ = std::make_unique<RoadGrid>(graph_);
    return *roadGrid_;
}

std::unique_ptr<RoadGrid> MapSearchGraph::takeRoadGrid() { return std::move(roadGrid_); }

void MapSearchGraph::adoptRoadGrid(std::unique_ptr<RoadGrid> grid) {
    // A refused grid dies with the parameter, and the grid this graph already had is kept.
    if (grid != nullptr && grid->roadCount() == graph_.edgeCount()) roadGrid_ = std::move(grid);
}

std::uint32_t MapSearchGraph::turnSlot(std::uint32_t edge, std::uint32_t node) {
    SearchEdge e;
    if (!edgeDescriptor(e, edge, 0, 0)) return 0;
    // Any node other than the reached one gets the leave slot, even one the edge does not touch,
    // so callers must pass one of the edge's ends.
    return node == e.reachedNode() ? e.reachSlot() : e.leaveSlot();
}

void MapSearchGraph::turnEntryAt(TurnResult& out, std::uint32_t fromSlot, std::uint32_t node,
                                 std::uint32_t toSlot) {
    out = TurnResult{};
    // Slot 0 has to stop here, because turnEntry subtracts 1 to get the row and column.
    if (isVirtualNode(node) || fromSlot == 0 || toSlot == 0) return;
    const ReadHold hold(*this);
    NodeRecord record;
    if (!nodeRecord(node, record)) return;
    turnEntry(out, record.turnTableId(), fromSlot, toSlot);
}

// The slot arrived by picks the row, the slot left by the column. Slots 2 and 1 in a 2 by 2 table
// read row 1, column 0, the third entry.
void MapSearchGraph::turnEntry(TurnResult& out, std::uint32_t turnTableId, std::uint32_t fromSlot,
                               std::uint32_t toSlot) {
    // Held: the flat copy's words stay where they are while they are read.
    const ReadHold hold(*this);
    CachedArray<std::uint32_t> table;
    if (cache_.flatWords(map_, turnTableId, table)) {
        const std::uint32_t entry = searchGraphTurnEntry(table.data, table.count, fromSlot - 1, toSlot - 1);
        out.entry = entry;
        out.reserved = 0;
        out.cost = graph_.turnEntryCost(entry);
        return;
    }
    table = cache_.lookupWords(map_, turnTableId);
    std::vector<std::uint32_t> loaded;
    // When the map has no such table, loaded stays empty and the entry becomes 0. Nothing is
    // cached then, so each later call asks the map again.
    if (table.data == nullptr) {
        map::TurnTable fresh;
        if (graph_.turnTable(turnTableId, &work_, fresh)) {
            loaded = packSearchGraphTurnTable(fresh);
            // A table the cache cannot hold is still answered from here.
            cache_.insertWords(map_, turnTableId, loaded.data(), static_cast<std::uint32_t>(loaded.size()));
        }
        table.data = loaded.data();
        table.count = static_cast<std::uint32_t>(loaded.size());
    }
    // The pointer test below also keeps a freshly loaded table from being assigned from its own
    // storage, which a vector does not allow.
    if (table.count != 0) {
        // Copied first: keeping may drop the record cache's block.
        if (table.data != loaded.data()) loaded.assign(table.data, table.data + table.count);
        cache_.keepFlatWords(map_, turnTableId, edgeCount_, loaded.data(),
                             static_cast<std::uint32_t>(loaded.size()));
        // The cached block may be gone by now, so the read goes to the copy; its count is the
        // same.
        table.data = loaded.data();
    }
    const std::uint32_t entry = searchGraphTurnEntry(table.data, table.count, fromSlot - 1, toSlot - 1);
    out.entry = entry;
    out.reserved = 0;
    out.cost = graph_.turnEntryCost(entry);
}

void MapSearchGraph::turnCost(TurnResult& out, std::uint32_t fromEdge, std::uint32_t node,
                              std::uint32_t toEdge) {
    // Cleared first, so every early return leaves a zero result.
    out = TurnResult{};
    if (fromEdge >= edgeCount() || toEdge >= edgeCount() || isVirtualNode(node)) return;
    const std::uint32_t from = turnSlot(fromEdge, node);
    const std::uint32_t to = turnSlot(toEdge, node);
    if (from == 0 || to == 0) return;
    turnEntryAt(out, from, node, to);
}

void MapSearchGraph::nodeEdges(std::uint32_t direction, std::uint32_t node, std::vector<SearchEdge>& out,
                               CostModel* adjuster) {
    out.clear();
    if (isVirtualNode(node)) {
        const std::uint32_t i = node - nodeCount_;
        if (i >= virtualNodes_.size()) return;
        const VirtualNode& v = virtualNodes_[i];
        // Seed edges skip the adjuster: their costs count as final.
        for (std::uint32_t e = v.firstEdge; e < v.firstEdge + v.edgeCount; ++e) {
            SearchEdge edge;
            if (edgeDescriptor(edge, e, 0, 0)) out.push_back(edge);
        }
        return;
    }
    NodeRecord record;
    if (!nodeRecord(node, record)) return;
    std::vector<std::uint32_t> extra;
    nodeExtraEdges(node, record, extra);
    // The two directions differ on purpose. The descriptor is 0 for own edges and 1 for extra
    // ones, while the adjuster is told the direction of the search, which turns round for extra
    // edges: a listing in direction 0 asks about them with 1. The caller's direction must
    // therefore be 0 or 1.
    auto list = [&](std::uint32_t edge, std::uint32_t descriptorDirection, std::uint32_t adjusterDirection) {
        SearchEdge e;
        if (!edgeDescriptor(e, edge, descriptorDirection, 0)) return;
        e.words[8] = record.listedWord();
        // The neighbour test comes first, so the adjuster is never asked about an edge that would
        // be dropped anyway.
        if (!e.isNeighbour() || !applyCostAdjuster(adjusterDirection, e, adjuster)) return;
        out.push_back(e);
    };
    // The record and the list are map data: they may name only the map's
    // own edges, never the seed edges numbered after them.
    const std::uint32_t end = std::min(record.endEdge(), edgeCount_);
    for (std::uint32_t edge = record.firstEdge(); edge < end; ++edge) list(edge, 0, direction);
    for (std::uint32_t edge : extra) {
        if (edge < edgeCount_) list(edge, 1, 1 - direction);
    }
}

bool MapSearchGraph::applyCostAdjuster(std::uint32_t direction, SearchEdge& edge, CostModel* adjuster) {
    if (adjuster == nullptr) return true;
    // The closing value is written into the edge as well, so a caller must discard the edge on
    // false.
    edge.words[1] = adjuster->adjustEdgeCost(direction, edge.words[0], edge.words[1]);
    return edge.words[1] != SearchEdge::kNone;
}

bool MapSearchGraph::inElementList(std::uint32_t id) const {
    return std::find(elementList_.begin(), elementList_.end(), id) != elementList_.end();
}

std::uint32_t MapSearchGraph::addSeedNode(const std::vector<SearchEdge>& records, os::Point point) {
    // edgeCount() is read before any edge is added, which makes it the id of the node's first
    // edge.
    virtualNodes_.push_back(VirtualNode{edgeCount(), static_cast<std::uint32_t>(records.size()), point});
    for (const SearchEdge& record : records) {
        SearchEdge e = record;
        // Each push raises edgeCount(), so ids run on without gaps: after 5 real edges two records
        // get 5 and 6, and the next seed node starts at 7.
        e.words[0] = edgeCount();
        virtualEdges_.push_back(e);
    }
    return nodeCount_ + static_cast<std::uint32_t>(virtualNodes_.size() - 1);
}

void MapSearchGraph::adjacentItems(std::uint32_t node, std::vector<AdjacencyItem>& out) {
    out.clear();
    if (isVirtualNode(node)) {
        const std::uint32_t i = node - nodeCount_;
        if (i >= virtualNodes_.size()) return;
        const VirtualNode& v = virtualNodes_[i];
        for (std::uint32_t e = v.firstEdge; e < v.firstEdge + v.edgeCount; ++e)
            out.push_back(AdjacencyItem{e, 0, 0, 0});
        return;
    }
    if (cache_.flatItems(map_, node, out)) return;
    CachedArray<AdjacencyItem> cached = cache_.lookupItems(map_, node);
    // Growing out may run a memory release that drops the entry: make the
    // room first, look again, and copy only into room already there.
    while (cached.data != nullptr && out.capacity() < cached.count) {
        out.reserve(cached.count);
        // A dropped entry comes back null, which ends the loop and has the items built again
        // below.
        cached = cache_.lookupItems(map_, node);
    }
    if (cached.data != nullptr) {
        out.assign(cached.data, cached.data + cached.count);
    } else {
        NodeRecord record;
        // Out is still empty here and nothing is cached, so a later call tries again.
        if (!nodeRecord(node, record)) return;
        std::vector<std::uint32_t> extra;
        nodeExtraEdges(node, record, extra);
        graph_.adjacencyItems(record, extra, out);
        cache_.insertItems(map_, node, out.data(), static_cast<std::uint32_t>(out.size()));
    }
    cache_.keepFlatItems(map_, node, nodeCount_, out.data(), static_cast<std::uint32_t>(out.size()));
}

// The tests run in a fixed order: class limit, special edges, passable direction, then the
// adjuster. Seed edges pass all of them by.
void MapSearchGraph::acceptEdge(std::vector<SearchEdge>& out, const AdjacencyItem& item,
                                std::uint32_t classLimit, std::uint32_t side, CostModel* adjuster, bool f) {
    if (item.edge >= edgeCount_) {
        SearchEdge e;
        if (edgeDescriptor(e, item.edge, 0, 0)) out.push_back(e);
        return;
    }
    ClassRecord classes;
    if (!nodeElementList(item.edge, classes)) return;
    const bool special = classes.isSpecial();
    const std::uint32_t s = side & 1;
    // Below the header's class, or with f set, the masks are not looked at and special edges are
    // refused outright.
    if (!f && classLimit >= graph_.headerClassByte()) {
        // Masks 0 and 1 serve the two sides for an item in its own direction, masks 2 and 3 for a
        // reversed one: side 1 reversed reads mask 3.
        const std::uint32_t mask = classes.mask(item.direction != 0 ? s + 2 : s);
        // Shifting a 32-bit word by 32 or more is undefined, so such a limit is blocked by no
        // mask.
        if (classLimit < 32 && ((mask >> classLimit) & 1) != 0) return;
        if (special && static_cast<std::int32_t>(item.classByte) != static_cast<std::int32_t>(classLimit))
            return;
    } else if (special) {
        return;
    }
    SearchEdge e;
    bool built = false;
    if (special) {
        if (!edgeDescriptor(e, item.edge, item.direction, s)) return;
        built = true;
        // Noted before the passable test and the adjuster, so a special edge that either of them
        // turns away is still in the list.
        specialEdges_.push_back(e.words[8]);
    }
    // The direction of travel is the side, flipped for a reversed item: side 1 reversed travels in
    // direction 0.
    const std::uint32_t d = item.direction != 0 ? 1 - s : s;
    if (!classes.passable(d)) return;
    if (!built && !edgeDescriptor(e, item.edge, item.direction, s)) return;
    e.words[3] = (e.words[3] & ~(1u << 5)) | (f ? 1u << 5 : 0);
    e.words[5] = item.value;
    // Only the low four bits of the limit fit: 40 is stored as 8.
    e.words[2] = (e.words[2] & ~0xFu) | (classLimit & 0xF);
    if (!applyCostAdjuster(d, e, adjuster)) return;
    out.push_back(e);
}

void MapSearchGraph::addVirtualLink(std::uint32_t side, std::vector<SearchEdge>& out, std::uint32_t node,
                                    const VirtualLinkRecord& link, const VirtualLinkSource* model) {
    // The low bit tells the end the link is left from, so each way has a descriptor of its own:
    // link key 6 gives 12 from the first node and 13 from the other.
    const std::uint32_t key = (node != link.firstNode() ? 1u : 0u) | link.key() << 1;
    bool added = false;
    ExtendedSearchEdge* stored = links_->links.findOrInsert(key, &added);
    if (stored == nullptr) return;
    // Built only the first time. Later calls with the same key get the stored descriptor, even if
    // the link's words have changed.
    if (added) SearchEdge::fromVirtualLink(*stored, edgeCount() + key, node, link, model);
    // Taken before the push, so the loop below cannot shut the link itself.
    const std::size_t before = out.size();
    out.push_back(stored->edge);
    if (!stored->edge.passableOn(side)) return;
    // The slot word carries the replaced edge's id above its low six bits: 1 << 6 | 1 names edge
    // 1. That edge stays listed but is shut both ways, and only when the link can be used on this
    // side.
    const std::uint32_t w = node == link.firstNode() ? link.slotAtFirst() : link.slotAtSecond();
    for (std::size_t i = 0; i < before; ++i) {
        if (out[i].edgeId() == w >> 6) out[i].words[3] &= ~(SearchEdge::kPassable0 | SearchEdge::kPassable1);
    }
}

const ExtendedSearchEdge* MapSearchGraph::findLink(std::uint32_t key) const {
    return links_->links.findValue(key);
}

// Variable a is the node the walk stands at, and it crosses to the other end after each step. At
// the front the route runs towards a, so the flag is set when a is the element's start; at the
// back, when it is the end. Over a chain 0 -> 1 -> 2 built at the front from node 0, both flags
// are 1 and the second element ends up first.
void MapSearchGraph::walkElements(PathSteps& path, const std::vector<std::uint32_t>& elements,
                                  std::uint32_t node, bool reverse, bool front) {
    std::uint32_t a = node;
    const std::size_t n = elements.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t element = elements[reverse ? n - 1 - i : i];
        elementList_.push_back(element);
        EdgeRecord record;
        if (!elementRecord(element, record)) continue;
        const std::uint32_t start = record.startNode();
        const std::uint32_t end = record.endNode();
        // The global id uses the path's map, not this graph's, so path.map must be set beforehand.
        const PathStep step{(front ? a == start : a == end) ? 1u : 0u, globalStepId(path.map, element)};
        if (front) {
            path.steps.push_front(step);
        } else {
            path.steps.push_back(step);
        }
        a = a == end ? start : end;
    }
}

void MapSearchGraph::appendPathSteps(PathSteps& path, std::uint32_t node, std::uint32_t edge, bool front) {
    std::vector<std::uint32_t> elements;
    if (edge >= edgeCount()) {
        // Undoes the sum made in addVirtualLink, which works only while edgeCount() is what it was
        // then.
        const ExtendedSearchEdge* link = findLink(edge - edgeCount());
        if (link == nullptr) return;
        SearchEdge::virtualLinkElements(*link, elements);
        walkElements(path, elements, node, node == link->link.firstNode(), front);
        return;
    }
    if (edge < edgeCount_) {
        EdgeRecord record;
        if (elementRecord(edge, record) && record.isCompound()) {
            graph_.compoundElements(record, elements);
            // From the start node the list is read from its back, from the end node as it stands.
            walkElements(path, elements, node, node == record.startNode(), front);
            return;
        }
    }
    SearchEdge e;
    edgeDescriptor(e, edge, 0, 0);
    // In direction 0 an edge reaches its start node, so standing at its end gives 1 at the back of
    // the path and 0 at the front, the same meaning as in walkElements.
    const std::uint32_t flag = (node != e.reachedNode() ? 1u : 0u) ^ (front ? 1u : 0u);
    const PathStep step{flag, globalStepId(path.map, edge)};
    if (front) {
        path.steps.push_front(step);
    } else {
        path.steps.push_back(step);
    }
}

}  // namespace routing::multimap
