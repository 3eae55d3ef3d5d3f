/*
 * Builds a road graph in memory from a description and answers record queries from it. The
 * constructor does the ordering work: it sorts the edges by end node, renumbers them and indexes
 * them by both ends, and the queries then only read those tables. A node record comes first in a
 * walk, because extraEdges and adjacencyItems take their ranges from the record and not from a
 * node number. Edge, node, class, turn table and extra-edge queries also bump a counter before
 * anything else, so failed reads count too.
 */
#include "routing/testing/FakeMapRoadGraph.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "map/sections/RoutingProfile.h"

namespace routing::testing {

using routing::multimap::AdjacencyItem;
using routing::multimap::ClassRecord;
using routing::multimap::EdgeRecord;
using routing::multimap::NodeRecord;
using routing::multimap::RoadDataRecord;
using routing::multimap::RoadGraphWork;

// The edge list is not moved out here, since the body still reads it in description order while it
// builds the sorted copy.
FakeMapRoadGraph::FakeMapRoadGraph(FakeRoadGraphDescription description)
    : nodes_(std::move(description.nodes)),
      turnTables_(std::move(description.turnTables)),
      profile_(std::make_unique<map::RoutingProfile>()),
      divisor_(description.hierarchyDivisor),
      classByte_(description.headerClassByte),
      version_(description.headerVersion) {
    const auto n = static_cast<std::uint32_t>(description.edges.size());
    // Checked before the sort and the indexing, because later code uses from and to as indexes
    // into per-node tables without testing them again.
    for (const FakeRoadEdge& e : description.edges) {
        if (e.from >= nodes_.size() || e.to >= nodes_.size())
            throw std::invalid_argument("edge beyond the nodes");
    }
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    // The sort is stable, so edges with the same end node keep their description order and ids are
    // predictable. Edges ending at nodes 1, 0, 1 give order 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return description.edges[a].to < description.edges[b].to;
    });
    // Inverse of order: order maps an id to its description index, idOf_ maps the index back. It
    // must be complete before the next loop, which translates compound elements that may have a
    // higher id than their compound edge.
    idOf_.assign(n, 0);
    for (std::uint32_t id = 0; id < n; ++id) idOf_[order[id]] = id;
    edges_.reserve(n);
    for (std::uint32_t id = 0; id < n; ++id) {
        FakeRoadEdge e = description.edges[order[id]];
        for (std::uint32_t& element : e.elements) {
            if (element >= n) throw std::invalid_argument("compound element beyond the edges");
            element = idOf_[element];
        }
        edges_.push_back(std::move(e));
    }
    const auto nodeCount = static_cast<std::uint32_t>(nodes_.size());
    firstEnding_.assign(nodeCount, 0);
    endEnding_.assign(nodeCount, 0);
    starting_.assign(nodeCount, {});
    // One pass is enough because the edges are sorted by end node. With end nodes 0, 1, 1 node 0
    // gets [0, 1) and node 1 gets [1, 3); a node where nothing ends gets an empty range.
    std::uint32_t id = 0;
    for (std::uint32_t node = 0; node < nodeCount; ++node) {
        firstEnding_[node] = id;
        while (id < n && edges_[id].to == node) ++id;
        endEnding_[node] = id;
    }
    for (std::uint32_t e = 0; e < n; ++e) starting_[edges_[e].from].push_back(e);
}

// Defined here because the header only forward-declares RoutingProfile, and the unique_ptr needs
// the complete type to delete it.
FakeMapRoadGraph::~FakeMapRoadGraph() = default;

// Does no range check, so the id must be below edgeCount(); edgeRecord tests that before it calls
// here.
EdgeRecord FakeMapRoadGraph::recordOf(std::uint32_t id) const {
    const FakeRoadEdge& e = edges_[id];
    EdgeRecord r;
    r.words[0] = id;
    r.words[1] = e.to;
    r.words[2] = e.elements.empty() ? 0 : EdgeRecord::kCompound;
    // The road class keeps its low 7 bits, in bits 16 to 22. Class 3 with the source flag set
    // gives 0x30040.
    r.words[5] = std::uint32_t{e.roadClass & 0x7Fu} << 16 | (e.sourceFlag ? 1u << 6 : 0);
    r.words[9] = e.slotAtEnd | std::uint32_t{e.slotAtStart} << 8;
    r.words[10] = e.length;
    // Distinct values per edge so that tests see which pair went where.
    r.words[11] = 0x1100 + id;
    r.words[12] = 0x1200 + id;
    r.words[13] = 0x1300 + id;
    r.words[14] = 0x1400 + id;
    r.words[15] = e.from;
    r.words[16] = 0x1600 + id;
    r.words[17] = 0x1700 + id;
    r.words[18] = e.cost;
    r.words[19] = e.elements.empty() ? 0 : e.secondCost;
    // Length shares this word with the flags, so it is cut to 26 bits here, while word 10 holds it
    // whole.
    r.words[20] = (e.length & 0x3FFFFFF) | (e.against ? 1u << 26 : 0) | (e.along ? 1u << 27 : 0) |
                  (e.passageFlag ? 1u << 30 : 0);
    return r;
}

bool FakeMapRoadGraph::edgeRecord(std::uint32_t edge, RoadGraphWork*, EdgeRecord& out) {
    ++edgeReads_;
    // On failure out is left as it was. Ids set through failEdge fail here only; recordOf and the
    // other queries still answer for them.
    if (edge >= edges_.size() || failingEdges_.count(edge) != 0) return false;
    out = recordOf(edge);
    return true;
}

bool FakeMapRoadGraph::nodeRecord(std::uint32_t node, RoadGraphWork*, NodeRecord& out) {
    ++nodeReads_;
    if (node >= nodes_.size() || failingNodes_.count(node) != 0) return false;
    out = NodeRecord{};
    out.words[0] = firstEnding_[node];
    out.words[1] = endEnding_[node];
    out.words[2] = nodes_[node].turnTable;
    out.words[3] = nodes_[node].listedWord;
    // The extra list of node n is starting_[n]: selected by the node itself.
    out.words[4] = node;
    out.words[5] = static_cast<std::uint32_t>(starting_[node].size());
    out.words[6] = nodes_[node].seedValue;
    return true;
}

void FakeMapRoadGraph::extraEdges(std::uint32_t, const NodeRecord& record, std::vector<std::uint32_t>& out) {
    ++extraReads_;
    out.clear();
    // The record selects the list, not the node argument, so the record must be one that
    // nodeRecord filled.
    if (record.extraFirst() < starting_.size()) out = starting_[record.extraFirst()];
}

bool FakeMapRoadGraph::classRecord(std::uint32_t id, ClassRecord& out) {
    ++classReads_;
    if (id >= edges_.size()) return false;
    const FakeRoadEdge& e = edges_[id];
    out = ClassRecord{};
    for (std::size_t i = 0; i < 4; ++i) out.words[i] = e.masks[i];
    out.words[5] = e.classFlags;
    return true;
}

os::Point FakeMapRoadGraph::nodePoint(std::uint32_t node) {
    return node < nodes_.size() ? nodes_[node].point : os::Point{};
}

bool FakeMapRoadGraph::turnTable(std::uint32_t id, RoadGraphWork*, map::TurnTable& out) {
    ++turnTableReads_;
    auto it = turnTables_.find(id);
    if (it == turnTables_.end()) return false;
    out.rows = it->second.rows;
    out.columns = it->second.columns;
    out.cells = it->second.cells;
    return true;
}

// A value on a boundary belongs to the element that ends there. With element lengths 5 and 7,
// values 0 to 5 give the first element's end, 6 to 12 the second's, and 13 falls through to the
// compound edge's end node.
std::uint32_t FakeMapRoadGraph::nodeAt(const EdgeRecord& record, std::uint32_t value) {
    const std::uint32_t id = record.id();
    if (id >= edges_.size() || edges_[id].elements.empty()) return record.endNode();
    // Along a compound edge: the end of the first element at or beyond the
    // value.
    std::uint32_t along = 0;
    for (std::uint32_t element : edges_[id].elements) {
        along += edges_[element].length;
        if (along >= value) return edges_[element].to;
    }
    return record.endNode();
}

void FakeMapRoadGraph::compoundElements(const EdgeRecord& record, std::vector<std::uint32_t>& out) {
    out.clear();
    if (record.id() < edges_.size())
        out.assign(edges_[record.id()].elements.rbegin(), edges_[record.id()].elements.rend());
}

// The line is straight, from start node to end node at height 0, whatever length the edge claims.
void FakeMapRoadGraph::polyline(std::uint32_t edge, std::vector<os::Point3>& out) {
    out.clear();
    if (edge >= edges_.size()) return;
    const os::Point a = nodes_[edges_[edge].from].point;
    const os::Point b = nodes_[edges_[edge].to].point;
    out.push_back(os::Point3{a.x, a.y, 0});
    out.push_back(os::Point3{b.x, b.y, 0});
}

void FakeMapRoadGraph::roadData(std::uint32_t first, std::uint32_t end, std::vector<RoadDataRecord>& out) {
    out.clear();
    for (std::uint32_t e = first; e < end && e < edges_.size(); ++e) {
        out.push_back(RoadDataRecord{edges_[e].access, edges_[e].roadClass});
    }
}

// The last field tells the two groups apart: 0 for edges ending at the node, 1 for the extra ones.
// An edge that starts and ends at the same node shows up in both when extra comes from extraEdges.
void FakeMapRoadGraph::adjacencyItems(const NodeRecord& record, const std::vector<std::uint32_t>& extra,
                                      std::vector<AdjacencyItem>& out) {
    out.clear();
    for (std::uint32_t e = record.firstEdge(); e < record.endEdge() && e < edges_.size(); ++e) {
        out.push_back(AdjacencyItem{e, edges_[e].itemClass, edges_[e].itemValue, 0});
    }
    for (std::uint32_t e : extra) {
        if (e < edges_.size()) out.push_back(AdjacencyItem{e, edges_[e].itemClass, edges_[e].itemValue, 1});
    }
}

void FakeMapRoadGraph::restrictionList(std::uint32_t node, const NodeRecord&,
                                       std::vector<std::uint32_t>& out) {
    out.clear();
    if (node < nodes_.size()) out = nodes_[node].restrictions;
}

const map::RoutingProfile& FakeMapRoadGraph::profileRecord() const { return *profile_; }

map::TurnTable makeTurnTable(std::uint8_t rows, std::uint8_t columns, std::vector<std::uint32_t> cells) {
    map::TurnTable table;
    table.rows = rows;
    table.columns = columns;
    table.cells.append(cells.data(), static_cast<std::uint32_t>(cells.size()));
    return table;
}

}  // namespace routing::testing
