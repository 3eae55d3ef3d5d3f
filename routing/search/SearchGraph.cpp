#include "routing/search/SearchGraph.h"

#include <functional>

namespace routing {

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
}

SearchGraph::~SearchGraph() = default;

SearchNodeRecord* SearchGraph::node(std::uint32_t id) {
    if (id >= nodeCount_) {
        const std::uint32_t extra = id - nodeCount_;
        if (extra == extraNodes_.size()) return &open_;
        if (extra > extraNodes_.size()) return nullptr;
        return &extraNodes_[extra].record;
    }
    if (SearchNodeRecord* cached = cache_.find(id)) return cached;
    graph_.readNode(id, nodeRead_);
    SearchNodeRecord record;
    record.edgeStart = (nodeRead_.firstElement & 0x3FFFFFFFu) | ((nodeRead_.countWord & 0x10000u) << 15);
    record.countJunction = ((nodeRead_.countWord & 0xFFFu) << 20) | (nodeRead_.junction & 0xFFFFFu);
    return cache_.insert(id, record);
}

SearchEdge SearchGraph::alongRecord(const GraphElement& e) const {
    SearchEdge s;
    s.element = e.index;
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

SearchEdge SearchGraph::reversedRecord(const GraphElement& e, std::uint32_t target) {
    SearchEdge s = alongRecord(e);
    const std::uint32_t start = target != kNoWeight ? target : graph_.startNode(e);
    std::uint32_t word =
        (s.targetWord & ~(SearchEdge::kTargetMask | SearchEdge::kAlong | SearchEdge::kAgainst)) |
        (start & SearchEdge::kTargetMask) | SearchEdge::kReversed;
    if (e.allowsAgainst()) word |= SearchEdge::kAlong;
    if (e.allowsAlong()) word |= SearchEdge::kAgainst;
    s.targetWord = word;
    s.maneuverPosition = e.endClass;
    s.arrivalClass = e.startClass;
    return s;
}

SearchEdge SearchGraph::edge(std::uint32_t index) {
    if (index < edgeCount_) {
        graph_.element(index, read_);
        return alongRecord(read_);
    }
    const std::uint32_t extra = index - edgeCount_;
    return extra < extraEdges_.size() ? extraEdges_[extra] : SearchEdge{};
}

void SearchGraph::adjacentEdges(std::uint32_t, std::uint32_t id, std::uint32_t mode,
                                std::vector<SearchEdge>& out) {
    out.clear();
    SearchNodeRecord* record = node(id);
    if (record == nullptr) return;
    if (id >= nodeCount_) {
        const std::uint32_t first = record->firstEdge() - edgeCount_;
        const std::uint32_t end = first + record->edgeCount();
        for (std::uint32_t i = first; i < end && i < extraEdges_.size(); ++i) out.push_back(extraEdges_[i]);
        return;
    }
    if (const CachedEdges* cached = adjacencyIndex_.find(os::PairKey{id, mode})) {
        out.assign(adjacency_.begin() + cached->first, adjacency_.begin() + cached->first + cached->count);
        return;
    }
    readAdjacentEdges(id, *record, mode, out);
    if (adjacency_.size() + out.size() > kCachedEdgeLimit) return;
    const CachedEdges entry{static_cast<std::uint32_t>(adjacency_.size()),
                            static_cast<std::uint32_t>(out.size())};
    adjacency_.insert(adjacency_.end(), out.begin(), out.end());
    // Without room in the index the list is read again next time.
    if (adjacencyIndex_.insert(os::PairKey{id, mode}, entry) == nullptr) adjacency_.resize(entry.first);
}

void SearchGraph::readAdjacentEdges(std::uint32_t id, const SearchNodeRecord& rec, std::uint32_t mode,
                                    std::vector<SearchEdge>& out) {
    const SearchNodeRecord* record = &rec;
    // The record holds what the element queries need of the node.
    nodeRead_ = GraphNode{};
    nodeRead_.id = id;
    nodeRead_.firstElement = record->firstEdge();
    nodeRead_.countWord = record->edgeCount() | ((record->edgeStart >> 15) & 0x10000u);
    nodeRead_.junction = record->junction();
    if (mode == 1) {
        ModeOneCollector collector(*this, out);
        graph_.forEachElement(nodeRead_, collector);
        return;
    }
    const std::uint32_t first = record->firstEdge();
    graph_.readElementRange(first, first + record->edgeCount(), range_);
    while (range_.more != 0 && graph_.nextInRange(range_, read_)) out.push_back(alongRecord(read_));
    incoming_.clear();
    graph_.incomingElements(nodeRead_, incoming_);
    for (const GraphElement& e : incoming_) out.push_back(reversedRecord(e));
}

bool SearchGraph::isExtraRecord(const SearchNodeRecord& record) const {
    if (&record == &open_) return true;
    if (extraNodes_.empty()) return false;
    const std::less<const void*> before;
    const void* at = &record;
    return !before(at, &extraNodes_.front()) && before(at, &extraNodes_.back() + 1);
}

// A real node is told from an extra one by where its record lives, not by
// its first edge: a real node without elements of its own, last in the
// element order, starts at the edge count too, and keeps its turns.
std::uint32_t SearchGraph::maneuverTable(std::uint32_t arrivalClass, const SearchNodeRecord& n,
                                         std::uint32_t direction, std::vector<ManeuverEntry>& out) {
    if (isExtraRecord(n) || arrivalClass == 0) {
        out.clear();
        return 0;
    }
    return graph_.maneuverTable(n.junction(), arrivalClass, direction, out);
}

ManeuverEntry SearchGraph::turnBetween(std::uint32_t fromClass, const SearchNodeRecord& n,
                                       std::uint32_t toClass, std::uint32_t direction) {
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
    extra.record.edgeStart = totalEdgeCount();
    extra.record.countJunction = (static_cast<std::uint32_t>(edges.size()) & 0xFFFu) << 20;
    extra.position = position;
    extraEdges_.insert(extraEdges_.end(), edges.begin(), edges.end());
    extraNodes_.push_back(extra);
    open_ = SearchNodeRecord{};
    open_.edgeStart = totalEdgeCount();
    return nodeCount_ + extraNodeCount() - 1;
}

void SearchGraph::clear() {
    extraNodes_.clear();
    extraEdges_.clear();
    open_ = SearchNodeRecord{};
    open_.edgeStart = edgeCount_;
}

}  // namespace routing
