/*
 * Builds random atlases of maps joined at junctions and gives reference answers for routes across
 * them. UnionGraphReference lays all maps and junctions into one directed graph; shortest searches
 * it for the least cost, and walk replays a given path under the same turn and restriction rules,
 * so the two costs can be compared. UnionSearchMaps sets up the multimap search over the same
 * atlas, with a ForbiddingRoadGraph between each fake road graph and its search graph. Both sides
 * rest on the same numbering of elements, nodes and junctions.
 */
#include "routing/testing/UnionGraphReference.h"

#include <algorithm>
#include <numeric>
#include <queue>
#include <random>
#include <set>
#include <tuple>
#include <utility>

#include "app/modules/RoutingGraph.h"
#include "routing/multimap/globalsearch/SearchEdgeBuffer.h"

namespace routing::testing {

namespace {

using app::RoutingGraph;

// Stands for a missing node index, the cost of a closed edge, a forbidden turn and the map index
// of a junction, so none of these may take it as a real value.
constexpr std::uint32_t kUnionNone = 0xFFFFFFFFu;
// A code is the slot by which a route reached a node, 0 to 15; 0 means no slot, and turns from it
// are free.
constexpr std::uint32_t kUnionCodes = 16;
// The code of a member the route came to from its junction, and of the
// way from a member to its junction.
constexpr std::uint32_t kUnionFromJunction = 15;
// Where a route stands with the restriction rule: only restricted edges so
// far, unrestricted ones taken, restricted ones again toward the end.
constexpr std::uint32_t kUnionPhases = 3;

// The next phase after an edge, or kUnionPhases when the rule forbids it.
std::uint32_t unionPhaseAfter(std::uint32_t phase, bool restricted) {
    // Restricted, restricted, open, restricted gives phases 0, 0, 1, 2; an open edge after that
    // gives kUnionPhases, which callers must test before they use the phase. A route that begins
    // with an open edge goes from 0 to 1 at once.
    if (restricted) return phase == 0 ? 0 : 2;
    return phase == 2 ? kUnionPhases : 1;
}

// The ids a FakeMapRoadGraph gives the description's edges: their order
// after a stable sort by end node.
std::vector<std::uint32_t> unionEdgeIds(const FakeRoadGraphDescription& d) {
    // order lists edge indexes by id, and the last loop inverts it. Edges ending at nodes 5, 7 and
    // 2 give order 2, 0, 1 and so ids 1, 2, 0: the first edge has id 1.
    std::vector<std::uint32_t> order(d.edges.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&d](std::uint32_t a, std::uint32_t b) { return d.edges[a].to < d.edges[b].to; });
    std::vector<std::uint32_t> ids(d.edges.size());
    for (std::uint32_t id = 0; id < order.size(); ++id) ids[order[id]] = id;
    return ids;
}

}  // namespace

// ---------------------------------------------------------------------------
// Random atlases

UnionAtlas randomUnionAtlas(const UnionAtlasOptions& o) {
    // One generator feeds every draw, so the atlas follows from the options and the seed. Adding,
    // dropping or moving a draw changes everything drawn after it.
    std::mt19937 rng(o.seed);
    const auto percent = [&rng](std::uint32_t p) {
        return std::uniform_int_distribution<std::uint32_t>(0, 99)(rng) < p;
    };
    const auto cost = [&rng, &o] {
        return std::uniform_int_distribution<std::uint32_t>(o.minCost, o.maxCost)(rng);
    };
    UnionAtlas atlas;
    const std::uint32_t gridNodes = o.rows * o.columns;
    for (std::uint32_t m = 0; m < o.mapCount; ++m) {
        UnionAtlasMap map;
        // Numbers run 3, 7, 11, so a map's number differs from its index and a mix-up of the two
        // shows in a test.
        map.number = static_cast<std::int32_t>(3 + 4 * m);
        FakeRoadGraphDescription& d = map.graph;
        // Each spur takes two nodes after the grid's own: with 12 grid nodes, spur 1 has nodes 14
        // and 15.
        d.nodes.resize(gridNodes + 2 * o.restrictedSpurs);
        // Maps lie side by side in x. With 4 columns, node 5 of the second map is at column 1, row
        // 1, and so at (5000, 1000).
        for (std::uint32_t i = 0; i < d.nodes.size(); ++i)
            d.nodes[i].point = os::Point{static_cast<std::int32_t>(1000 * (i % o.columns + m * o.columns)),
                                         static_cast<std::int32_t>(1000 * (i / o.columns))};
        const auto addEdge = [&](std::uint32_t from, std::uint32_t to, bool restricted) {
            FakeRoadEdge e;
            e.from = from;
            e.to = to;
            // A closed edge stays in the list with this cost, so it still takes an id and slots;
            // no cost is drawn for it.
            e.cost = percent(o.closedPercent) ? kUnionNone : cost();
            e.length = 10;
            // A one-way edge loses one of its two directions, each with an even chance.
            if (percent(o.oneWayPercent)) {
                if (percent(50))
                    e.along = false;
                else
                    e.against = false;
            }
            e.sourceFlag = restricted;
            d.edges.push_back(e);
        };
        for (std::uint32_t r = 0; r < o.rows; ++r) {
            for (std::uint32_t c = 0; c < o.columns; ++c) {
                const std::uint32_t n = r * o.columns + c;
                if (c + 1 < o.columns) addEdge(n, n + 1, percent(o.restrictedPercent));
                if (r + 1 < o.rows) addEdge(n, n + o.columns, percent(o.restrictedPercent));
            }
        }
        for (std::uint32_t s = 0; s < o.restrictedSpurs; ++s) {
            // Needs at least one grid node. The spur is a chain of two restricted edges leading
            // off the grid, from the anchor to first and on to first + 1.
            const std::uint32_t anchor = std::uniform_int_distribution<std::uint32_t>(0, gridNodes - 1)(rng);
            const std::uint32_t first = gridNodes + 2 * s;
            addEdge(anchor, first, true);
            addEdge(first, first + 1, true);
        }
        // Turn tables: the node's edges numbered 1, 2, ... in their order.
        for (std::uint32_t n = 0; n < gridNodes; ++n) {
            if (!percent(o.turnTablePercent)) continue;
            std::uint8_t slot = 0;
            for (FakeRoadEdge& e : d.edges) {
                // Closed and one-way edges are numbered as well. A node with three edges gives
                // them 1, 2 and 3 and gets a table of 3 x 3 cells, the row being the slot arrived
                // by and the column the slot left by.
                if (e.from == n) e.slotAtStart = ++slot;
                if (e.to == n) e.slotAtEnd = ++slot;
            }
            if (slot == 0) continue;
            std::vector<std::uint32_t> cells;
            for (std::uint32_t i = 0; i < std::uint32_t{slot} * slot; ++i)
                cells.push_back(percent(o.forbiddenPercent)
                                    ? kForbiddenTurn
                                    : std::uniform_int_distribution<std::uint32_t>(0, 5)(rng));
            // Ids start at 1, because turn reads table 0 as no table.
            d.nodes[n].turnTable = n + 1;
            d.turnTables[n + 1] = makeTurnTable(slot, slot, cells);
        }
        atlas.maps.push_back(std::move(map));
    }
    // Each neighbouring pair of maps meets at one to all rows.
    for (std::uint32_t m = 0; m + 1 < o.mapCount; ++m) {
        // The first row is joined without a draw, so neighbouring maps share at least one
        // junction; each later row is joined about half the time.
        bool joined = false;
        for (std::uint32_t r = 0; r < o.rows; ++r) {
            if (joined && percent(50)) continue;
            joined = true;
            FakeJunction j;
            // The last column of one map meets the first column of the next: with 4 columns, row 2
            // joins node 11 to node 8.
            j.members = {RoutingGraph::makeElementId(atlas.maps[m].number, r * o.columns + o.columns - 1),
                         RoutingGraph::makeElementId(atlas.maps[m + 1].number, r * o.columns)};
            atlas.junctions.push_back(j);
        }
    }
    return atlas;
}

// ---------------------------------------------------------------------------
// The union graph

struct UnionGraphReference::Edge {
    // Index into nodes_, not a node id.
    std::uint32_t to = 0;
    std::uint32_t cost = 0;
    // The slot at the node that holds this edge, which turn takes as the way out.
    std::uint32_t leaveSlot = 0;
    // The slot at the far end; it becomes the route's code there.
    std::uint32_t reachSlot = 0;
    bool restricted = false;
};

// A map node or a junction of the union graph. Its edges are directed, so a road open both ways
// appears in the lists of both its ends.
struct UnionGraphReference::Node {
    std::uint32_t id = 0;
    // Index into graphs_, or kUnionNone for a junction.
    std::uint32_t map = kUnionNone;
    std::uint32_t turnTable = 0;
    // A member of a junction: kUnionFromJunction is the junction link's
    // code there, elsewhere the node's own slot 15.
    bool member = false;
    std::vector<Edge> out;
};

// Nodes of all maps come first, then roads, then junctions: the later passes look up node indexes
// that must already be in indexOf_.
UnionGraphReference::UnionGraphReference(const UnionAtlas& atlas) : junctions_(atlas.junctions) {
    for (std::uint32_t m = 0; m < atlas.maps.size(); ++m) {
        const UnionAtlasMap& map = atlas.maps[m];
        graphs_.push_back(map.graph);
        numbers_.push_back(map.number);
        for (std::uint32_t n = 0; n < map.graph.nodes.size(); ++n) {
            Node node;
            node.id = RoutingGraph::makeElementId(map.number, n);
            node.map = m;
            node.turnTable = map.graph.nodes[n].turnTable;
            indexOf_[node.id] = static_cast<std::uint32_t>(nodes_.size());
            // Holds map nodes alone; junctions are added to nodes_ later and not listed here.
            mapNodes_.push_back(node.id);
            nodes_.push_back(std::move(node));
        }
    }
    for (std::uint32_t m = 0; m < atlas.maps.size(); ++m) {
        const UnionAtlasMap& map = atlas.maps[m];
        const std::vector<std::uint32_t> ids = unionEdgeIds(map.graph);
        for (std::uint32_t i = 0; i < map.graph.edges.size(); ++i) {
            const FakeRoadEdge& e = map.graph.edges[i];
            // Entered before the test for closed edges, so that walk can tell a closed element
            // from one that does not exist. The key uses the id after sorting, the value the index
            // in the description.
            elements_[RoutingGraph::makeElementId(map.number, ids[i])] = {m, i};
            if (e.cost == kUnionNone) continue;
            const std::uint32_t from = nodeIndex(RoutingGraph::makeElementId(map.number, e.from));
            const std::uint32_t to = nodeIndex(RoutingGraph::makeElementId(map.number, e.to));
            if (e.along)
                nodes_[from].out.push_back(Edge{to, e.cost, e.slotAtStart, e.slotAtEnd, e.sourceFlag});
            // Travelled the other way, the edge swaps its ends and its slots, while cost and
            // restriction stay.
            if (e.against)
                nodes_[to].out.push_back(Edge{from, e.cost, e.slotAtEnd, e.slotAtStart, e.sourceFlag});
        }
    }
    for (std::uint32_t k = 0; k < atlas.junctions.size(); ++k) {
        Node junction;
        junction.id = RoutingGraph::junctionId(k);
        const auto j = static_cast<std::uint32_t>(nodes_.size());
        indexOf_[junction.id] = j;
        nodes_.push_back(std::move(junction));
        // A junction's state is the member the route entered from; a
        // member's state after the junction is kUnionFromJunction.
        const auto& members = atlas.junctions[k].members;
        for (std::uint32_t i = 0; i < members.size(); ++i) {
            const std::uint32_t n = nodeIndex(members[i]);
            // Positions start at 1, since code 0 at a junction means that no member was entered
            // from. Members from the fifteenth on share position 15.
            const std::uint32_t position = std::min(i + 1, 15u);
            nodes_[n].member = true;
            // One in and one out: a crossing costs 2 in all, the amount walk adds for it. Neither
            // link is restricted, so a crossing counts as an open edge for the phase.
            nodes_[n].out.push_back(Edge{j, 1, kUnionFromJunction, position, false});
            nodes_[j].out.push_back(Edge{n, 1, position, kUnionFromJunction, false});
        }
    }
}

UnionGraphReference::~UnionGraphReference() = default;

// Answers kUnionNone for an id that is neither a map node nor a junction.
std::uint32_t UnionGraphReference::nodeIndex(std::uint32_t id) const {
    const auto it = indexOf_.find(id);
    return it == indexOf_.end() ? kUnionNone : it->second;
}

// Cost of going from code from to code to at a node index, or kUnionNone when forbidden. The
// junction and member cases must come before the tables: at a member, code 15 means the junction
// link and must not be looked up as a slot.
std::uint32_t UnionGraphReference::turn(std::uint32_t node, std::uint32_t from, std::uint32_t to) const {
    const Node& n = nodes_[node];
    // Through a junction: on to any member but the one the route came from.
    if (n.map == kUnionNone) return from != 0 && from == to ? kUnionNone : 0;
    // A member reached from its junction goes on in its map, and the way to
    // the junction turns freely.
    if (n.member && (from == kUnionFromJunction || to == kUnionFromJunction))
        return from == to ? kUnionNone : 0;
    // At the ends of a route, where there is no slot to come from or go to, the turn is free.
    if (from == 0 || to == 0 || n.turnTable == 0) return 0;
    const auto& tables = graphs_[n.map].turnTables;
    const auto it = tables.find(n.turnTable);
    if (it == tables.end() || from > it->second.rows || to > it->second.columns) return 0;
    // Slots count from 1 and cells lie row by row: from 2 to 3 in a table of 4 columns reads cell
    // 1 * 4 + 2 = 6.
    const std::uint32_t entry = it->second.cells[(from - 1) * it->second.columns + (to - 1)];
    if (entry == kForbiddenTurn) return kUnionNone;
    // Just the low byte of an entry carries the cost.
    return (entry & 0xFF) * FakeMapRoadGraph::kTurnCostFactor;
}

// Dijkstra's search over node, code and phase together. The cheapest way to a node may arrive by a
// slot with a forbidden turn ahead, or in a phase that bars the next edge, so dearer arrivals in
// other states must be kept. fromCode and toCode are the slots at the two ends, 0 for none.
std::uint32_t UnionGraphReference::shortest(std::uint32_t from, std::uint32_t fromCode, std::uint32_t to,
                                            std::uint32_t toCode) const {
    const std::uint32_t start = nodeIndex(from);
    const std::uint32_t target = nodeIndex(to);
    if (start == kUnionNone || target == kUnionNone) return kNoCost;
    // Packs the three parts into one number: node 2, code 3, phase 1 gives (2 * 16 + 3) * 3 + 1 =
    // 106. The loop below unpacks it in reverse order, and codes must stay under 16 for that to
    // work.
    const auto stateOf = [](std::uint32_t node, std::uint32_t code, std::uint32_t phase) {
        return (node * kUnionCodes + code) * kUnionPhases + phase;
    };
    std::vector<std::uint64_t> best(nodes_.size() * kUnionCodes * kUnionPhases, UINT64_MAX);
    using Entry = std::pair<std::uint64_t, std::uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    best[stateOf(start, fromCode & 15, 0)] = 0;
    queue.push({0, stateOf(start, fromCode & 15, 0)});
    std::uint64_t answer = UINT64_MAX;
    while (!queue.empty()) {
        const auto [cost, state] = queue.top();
        queue.pop();
        // Entries leave the queue in order of cost, so nothing still queued can beat the answer.
        if (cost >= answer) break;
        // A state is queued again whenever it gets cheaper; the older, dearer entry is dropped
        // here.
        if (cost != best[state]) continue;
        const std::uint32_t phase = state % kUnionPhases;
        const std::uint32_t code = (state / kUnionPhases) % kUnionCodes;
        const std::uint32_t node = state / kUnionPhases / kUnionCodes;
        // Reaching the target does not end the search, since the last turn into toCode may be dear
        // or forbidden and a later arrival may come out cheaper.
        if (node == target) {
            const std::uint32_t last = turn(node, code, toCode);
            if (last != kUnionNone) answer = std::min(answer, cost + last);
        }
        for (const Edge& e : nodes_[node].out) {
            const std::uint32_t next = unionPhaseAfter(phase, e.restricted);
            if (next == kUnionPhases) continue;
            const std::uint32_t t = turn(node, code, e.leaveSlot);
            if (t == kUnionNone) continue;
            const std::uint64_t c = cost + e.cost + t;
            const std::uint32_t s = stateOf(e.to, e.reachSlot, next);
            if (c < best[s]) {
                best[s] = c;
                queue.push({c, s});
            }
        }
    }
    // Answers kNoCost when no route exists and also when the cost would reach that value.
    return answer >= kNoCost ? kNoCost : static_cast<std::uint32_t>(answer);
}

// Replays the steps from node from, which must be in the atlas, and stops at the first broken rule
// with the reason in why; valid is set at the very end. It starts with code 0 and charges no turn
// at the end, so its cost matches shortest with both codes 0.
UnionPathCheck UnionGraphReference::walk(std::uint32_t from, std::uint32_t to,
                                         const std::vector<routing::multimap::PathStep>& steps) const {
    UnionPathCheck check;
    std::uint32_t node = nodeIndex(from);
    std::uint32_t code = 0;
    std::uint32_t phase = 0;
    // Crossing from node's junction to another of its members.
    const auto cross = [&](std::uint32_t member) {
        // Right after a crossing another one is refused, as turn forbids going back to the
        // junction a member was just reached from.
        if (member == nodes_[node].id || code == kUnionFromJunction) return false;
        for (const FakeJunction& j : junctions_) {
            const auto& m = j.members;
            if (std::find(m.begin(), m.end(), nodes_[node].id) != m.end() &&
                std::find(m.begin(), m.end(), member) != m.end()) {
                // The crossing counts as an open edge: after restricted, open and restricted
                // edges, phase 2, it is refused.
                const std::uint32_t next = unionPhaseAfter(phase, false);
                if (next == kUnionPhases) return false;
                phase = next;
                check.cost += 2;
                node = nodeIndex(member);
                code = kUnionFromJunction;
                return true;
            }
        }
        return false;
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string at = "step " + std::to_string(i) + ": ";
        const auto element = elements_.find(steps[i].elementId);
        if (element == elements_.end()) {
            check.why = at + "no such element";
            return check;
        }
        const auto [m, index] = element->second;
        const FakeRoadEdge& e = graphs_[m].edges[index];
        const bool own = steps[i].direction == 0;
        const std::uint32_t start = RoutingGraph::makeElementId(numbers_[m], own ? e.from : e.to);
        const std::uint32_t end = RoutingGraph::makeElementId(numbers_[m], own ? e.to : e.from);
        // The step must begin where the path stands, or at another member of a junction there;
        // cross then moves the path over and adds its cost before the turn is taken.
        if (nodes_[node].id != start && !cross(start)) {
            check.why = at + "does not start where the path stands";
            return check;
        }
        if (e.cost == kUnionNone || !(own ? e.along : e.against)) {
            check.why = at + "closed that way";
            return check;
        }
        const std::uint32_t leave = own ? e.slotAtStart : e.slotAtEnd;
        // After a crossing the code is kUnionFromJunction, so this turn is free.
        const std::uint32_t t = turn(node, code, leave);
        if (t == kUnionNone) {
            check.why = at + "forbidden turn";
            return check;
        }
        phase = unionPhaseAfter(phase, e.sourceFlag);
        if (phase == kUnionPhases) {
            check.why = at + "restricted edge between unrestricted ones";
            return check;
        }
        check.cost += std::uint64_t{t} + e.cost;
        node = nodeIndex(end);
        code = own ? e.slotAtEnd : e.slotAtStart;
    }
    // The path may end with a crossing, when to is another member of the last node's junction.
    if (nodes_[node].id != to && !cross(to)) {
        check.why = "the path ends elsewhere";
        return check;
    }
    check.valid = true;
    return check;
}

// ---------------------------------------------------------------------------
// The forbidding road graph

ForbiddingRoadGraph::~ForbiddingRoadGraph() = default;

// This and the other calls go on to graph_ unchanged, except for turnEntryCost.
bool ForbiddingRoadGraph::edgeRecord(std::uint32_t edge, routing::multimap::RoadGraphWork* work,
                                     routing::multimap::EdgeRecord& out) {
    return graph_.edgeRecord(edge, work, out);
}
bool ForbiddingRoadGraph::nodeRecord(std::uint32_t node, routing::multimap::RoadGraphWork* work,
                                     routing::multimap::NodeRecord& out) {
    return graph_.nodeRecord(node, work, out);
}
void ForbiddingRoadGraph::extraEdges(std::uint32_t node, const routing::multimap::NodeRecord& record,
                                     std::vector<std::uint32_t>& out) {
    graph_.extraEdges(node, record, out);
}
bool ForbiddingRoadGraph::classRecord(std::uint32_t id, routing::multimap::ClassRecord& out) {
    return graph_.classRecord(id, out);
}
bool ForbiddingRoadGraph::turnTable(std::uint32_t id, routing::multimap::RoadGraphWork* work,
                                    map::TurnTable& out) {
    return graph_.turnTable(id, work, out);
}
// Gives a forbidden entry the cost kUnionNone, which turn above also answers for it; other entries
// keep the cost graph_ gives.
std::uint32_t ForbiddingRoadGraph::turnEntryCost(std::uint32_t entry) {
    return entry == kForbiddenTurn ? kUnionNone : graph_.turnEntryCost(entry);
}
std::uint32_t ForbiddingRoadGraph::nodeAt(const routing::multimap::EdgeRecord& record, std::uint32_t value) {
    return graph_.nodeAt(record, value);
}
void ForbiddingRoadGraph::compoundElements(const routing::multimap::EdgeRecord& record,
                                           std::vector<std::uint32_t>& out) {
    graph_.compoundElements(record, out);
}
void ForbiddingRoadGraph::polyline(std::uint32_t edge, std::vector<os::Point3>& out) {
    graph_.polyline(edge, out);
}
void ForbiddingRoadGraph::roadData(std::uint32_t first, std::uint32_t end,
                                   std::vector<routing::multimap::RoadDataRecord>& out) {
    graph_.roadData(first, end, out);
}
void ForbiddingRoadGraph::adjacencyItems(const routing::multimap::NodeRecord& record,
                                         const std::vector<std::uint32_t>& extra,
                                         std::vector<routing::multimap::AdjacencyItem>& out) {
    graph_.adjacencyItems(record, extra, out);
}
void ForbiddingRoadGraph::restrictionList(std::uint32_t node, const routing::multimap::NodeRecord& record,
                                          std::vector<std::uint32_t>& out) {
    graph_.restrictionList(node, record, out);
}

// ---------------------------------------------------------------------------
// The search graphs

namespace {

// The route builder's listing of an element's edges: what the search's
// own edge buffer lists for it.
class UnionEdgeListing final : public routing::multimap::GlobalEdgeListing {
public:
    // Each call fills a new buffer and replaces what out held. The fourth argument has no effect
    // on the listing.
    std::uint32_t listEdges(routing::multimap::GlobalSearchGraph& graph, std::uint32_t element,
                            std::uint32_t side, std::uint32_t,
                            std::vector<routing::multimap::SearchEdgeRef>& out) override {
        routing::multimap::SearchEdgeBuffer buffer(graph);
        buffer.fill(static_cast<int>(side), element, 0);
        out = buffer.edges();
        return static_cast<std::uint32_t>(out.size());
    }
};

}  // namespace

// The layers for one map, each built on the one declared before it, so the order of the members
// matters for building and for destruction.
struct UnionSearchMaps::MapGraphs {
    MapGraphs(const FakeRoadGraphDescription& d, std::int32_t number,
              routing::multimap::CachedRoutingGraph& cache)
        : road(d), forbidding(road), search(forbidding, number, cache) {}
    FakeMapRoadGraph road;
    ForbiddingRoadGraph forbidding;
    routing::multimap::MapSearchGraph search;
};

// All maps' search graphs are given the one cache_, while each has its own road graph.
UnionSearchMaps::UnionSearchMaps(const UnionAtlas& atlas)
    : junctions_(std::make_unique<FakeJunctionTable>(atlas.junctions)),
      listing_(std::make_unique<UnionEdgeListing>()) {
    for (const UnionAtlasMap& map : atlas.maps)
        maps_[map.number] = std::make_unique<MapGraphs>(map.graph, map.number, cache_);
}

UnionSearchMaps::~UnionSearchMaps() = default;

// Answers null for a number the atlas does not have, whereas road throws std::out_of_range.
routing::multimap::MapSearchGraph* UnionSearchMaps::graphOf(std::int32_t map) {
    const auto it = maps_.find(map);
    return it == maps_.end() ? nullptr : &it->second->search;
}

FakeMapRoadGraph& UnionSearchMaps::road(std::int32_t map) { return maps_.at(map)->road; }

// The parameters point to the junction table and to this object, so this object must outlive the
// graph it returns.
std::unique_ptr<routing::multimap::GlobalSearchGraph> UnionSearchMaps::makeGraph(std::int32_t startMap,
                                                                                 std::int32_t endMap) {
    routing::multimap::GlobalSearchGraphParams params;
    params.junctions = junctions_.get();
    params.graphs = this;
    params.startMap = startMap;
    params.endMap = endMap;
    return std::make_unique<routing::multimap::GlobalSearchGraph>(
        std::move(params), routing::multimap::GlobalSearchGraph::Form::kGlobal);
}

}  // namespace routing::testing
