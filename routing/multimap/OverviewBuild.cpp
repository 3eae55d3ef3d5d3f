/*
 * Builds a route across several maps by searching a small graph of the junctions where maps meet.
 * Candidates for leaving the start map and entering the destination map are found and priced
 * inside their maps, then a one-directional search joins the two candidate sets, and the path is
 * cut at its junctions into legs, each routed in one map. Links come from adjacentOverview, which
 * takes crossings and candidates from the map's route context and junction links from the graph.
 * The contexts keep candidates and costs for the build, so the end element must be set before
 * exact costs are asked, and those must be known before the search starts.
 */
#include "routing/multimap/OverviewBuild.h"

#include <algorithm>
#include <functional>
#include <map>
#include <queue>
#include <unordered_map>
#include <utility>

#include "app/modules/RoutingGraph.h"
#include "base/system/Geo.h"
#include "map/MapExceptions.h"
#include "map/atlas/JunctionTable.h"
#include "routing/multimap/AtlasRouteState.h"
#include "routing/multimap/AtlasRouting.h"
#include "routing/multimap/CompositeRoute.h"
#include "routing/multimap/CostAdjusters.h"
#include "routing/multimap/MapSearchGraph.h"
#include "routing/multimap/OverviewGraphData.h"
#include "routing/multimap/RouteBuildSupport.h"
#include "routing/multimap/RouteBuilder.h"
#include "routing/multimap/SearchGraphSet.h"

namespace routing::multimap {

namespace {

constexpr std::uint32_t kOverviewNoId = app::RoutingGraph::kNoElement;
// The largest value stands for no way at all as well as for a sum too large to hold, so one
// comparison refuses both.
constexpr std::uint32_t kOverviewNoCost = 0xFFFFFFFFu;

using OverviewRecord = std::array<std::uint32_t, TGraphEdgeRef::kRecordWords>;
// Node -> cheapest cost inside one map.
using InMapCosts = std::unordered_map<std::uint32_t, std::uint32_t>;

// Unsigned addition that sticks at no cost. 0xFFFFFFF0 + 0x20 wraps to 0x10, which is less than
// the first value, so no cost comes back; adding to no cost gives no cost again.
std::uint32_t overviewAdd(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t sum = a + b;
    return sum < a ? kOverviewNoCost : sum;
}

// A node where an in-map search starts, with what reaching it costs and
// the element it is reached by (-1: none, no turn is paid there).
struct InMapSource {
    std::uint32_t node;
    std::uint32_t cost;
    std::uint32_t element = kOverviewNoId;
};

// Cheapest costs inside one map from the sources on a side (0 along the
// roads, 1 against them), turns paid as the map's turn tables say, with the
// cost model when given.  The search runs over (node, element reached by)
// so that a turn forbidden after one road does not close the node.
void inMapSearch(MapSearchGraph& graph, std::uint32_t side, const std::vector<InMapSource>& sources,
                 CostModel* model, InMapCosts& out) {
    out.clear();
    // The node goes into the upper 32 bits and the element into the lower: node 5 reached by
    // element 7 is 0x0000000500000007. The loop takes the two halves apart again.
    auto stateOf = [](std::uint32_t node, std::uint32_t element) {
        return static_cast<std::uint64_t>(node) << 32 | element;
    };
    // Holds the best cost known for each state, including states still waiting in the queue.
    std::unordered_map<std::uint64_t, std::uint32_t> settled;
    using Entry = std::pair<std::uint32_t, std::uint64_t>;  // cost, state
    // With greater as its order the queue gives the cheapest entry first, and equal costs come in
    // order of state, so the run does not depend on hash order.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    // A cheaper way adds a second entry and leaves the old one in the queue. Sources go through
    // here too, so a source given twice keeps its lower cost.
    auto reach = [&](std::uint64_t state, std::uint32_t cost) {
        auto [it, added] = settled.emplace(state, cost);
        if (!added && it->second <= cost) return;
        it->second = cost;
        queue.push({cost, state});
    };
    for (const InMapSource& source : sources) reach(stateOf(source.node, source.element), source.cost);
    std::vector<SearchEdge> edges;
    TurnResult turn;
    while (!queue.empty()) {
        const auto [cost, state] = queue.top();
        queue.pop();
        // An entry that was outdone after it was queued is dropped here; without this the node's
        // edges would be walked again for a worse cost.
        if (settled[state] != cost) continue;
        const auto node = static_cast<std::uint32_t>(state >> 32);
        const auto element = static_cast<std::uint32_t>(state);
        // Several states may share a node; the result keeps the lowest cost among them, whichever
        // element they arrived by.
        auto [best, first] = out.emplace(node, cost);
        if (!first && cost < best->second) best->second = cost;
        graph.nodeEdges(side, node, edges, model);
        for (const SearchEdge& edge : edges) {
            if (!edge.passableOn(side) || edge.cost() == kOverviewNoCost) continue;
            std::uint32_t turnCost = 0;
            if (element != kOverviewNoId) {
                // In travel order: forward the arriving element comes
                // first, backward the edge listed here does.
                if (side == 0)
                    graph.turnCost(turn, element, node, edge.edgeId());
                else
                    graph.turnCost(turn, edge.edgeId(), node, element);
                // Closes only this pair of roads. The same edge can still be taken from another
                // state of the node that arrived by a different element.
                if (turn.cost == kOverviewNoCost) continue;
                turnCost = turn.cost;
            }
            // The edge just used becomes the arriving element of the next state. From cost 100, an
            // edge of 40 with a turn of 5 reaches its far node at 145.
            reach(stateOf(edge.reachedNode(), edge.edgeId()),
                  overviewAdd(overviewAdd(cost, edge.cost()), turnCost));
        }
    }
}

// The share of an element's cost between the point and one of its nodes,
// by straight distance.
std::uint32_t inMapShare(std::uint32_t cost, const os::Point& point, const os::Point& node,
                         const os::Point& other) {
    // Two nodes at the same place would mean a division by zero, so such an element has no share
    // to pay.
    const float whole = os::geo::distance(node, other);
    if (whole <= 0.0f) return 0;
    // A point beside the straight line can be farther from the node than the nodes are from each
    // other, hence the cap at 1. For a cost of 200, nodes 100 m apart and a point 25 m from the
    // node the share is 50.
    const float part = std::min(os::geo::distance(point, node) / whole, 1.0f);
    return static_cast<std::uint32_t>(static_cast<float>(cost) * part);
}

// The record is usable forwards only, because the cost was found for travel in one direction;
// expand skips it on the backward side.
OverviewRecord overviewRecord(std::uint32_t first, std::uint32_t second, std::uint32_t cost) {
    OverviewRecord r{};
    r[OverviewRecordWords::kFirst] = first;
    r[OverviewRecordWords::kSecond] = second;
    r[OverviewRecordWords::kCost] = cost;
    r[OverviewRecordWords::kFlags] = OverviewRecordWords::kForward;
    return r;
}

// A virtual link costs 1 whatever its record holds, so passing a junction is almost free but never
// quite, and of two otherwise equal ways the one with fewer links wins.
std::uint32_t overviewRecordCost(const TGraphEdgeRef& ref) {
    return ref.isVirtual != 0 ? 1u : ref.record[OverviewRecordWords::kCost];
}

// The route context of one map over its road graph: junction members are
// the map's nodes that the junction table lists, crossing the map between
// two of them costs what the cheapest way inside the map costs.
class MapRouteContext final : public RouteContext {
public:
    MapRouteContext(std::int32_t map, MapSearchGraph& graph, const map::JunctionTable* junctions)
        : map_(map), graph_(graph), junctions_(junctions) {}

    std::int32_t mapNumber() const override { return map_; }

    // Numbers from the real node count upwards are not nodes of the map, so they are refused
    // before a global id is made from them. Without a junction table no node is a member.
    bool isJunctionMember(std::uint32_t localId) override {
        if (junctions_ == nullptr || localId >= graph_.realNodeCount()) return false;
        return junctions_->junctionOf(app::RoutingGraph::makeElementId(map_, localId)) >= 0;
    }

    // Replaces what was known of this end except its candidates. An element that the graph does
    // not know changes nothing.
    void setEndElement(bool isStart, std::uint32_t localElement, const os::Point& point) override {
        EdgeRecord record;
        if (!graph_.elementRecord(localElement, record)) return;
        End& end = ends_[isStart ? 0 : 1];
        // The point lies on the element: each of its nodes that may be
        // travelled to (from, for the destination) costs the share of the
        // element between them, and the element is the road it is reached
        // by.
        const os::Point first = graph_.nodePoint(record.startNode());
        const os::Point second = graph_.nodePoint(record.endNode());
        std::vector<InMapSource> sources;
        for (const std::uint32_t toEnd : {0u, 1u}) {
            // The start leaves the point toward the node; the destination
            // comes from the node toward the point, the other way along.
            const std::uint32_t direction = isStart ? toEnd : 1 - toEnd;
            SearchEdge along;
            // A one-way road gives one source. If it is open only toward its end node, a start can
            // leave by the end node only, and a destination can be reached from the start node
            // only.
            if (!graph_.edgeDescriptor(along, localElement, direction, 0) || !along.passableOn(0)) continue;
            const std::uint32_t node = toEnd == 1 ? record.endNode() : record.startNode();
            // The share counts from the point to the chosen node, so that node is passed first and
            // the other one second.
            const std::uint32_t share = toEnd == 1 ? inMapShare(along.cost(), point, second, first)
                                                   : inMapShare(along.cost(), point, first, second);
            // A point on the node itself starts there: no road it came by.
            sources.push_back(InMapSource{node, share, share == 0 ? kOverviewNoId : localElement});
        }
        end.sources = std::move(sources);
        // Both cached searches ran from the old sources. The cost tables need no clearing here,
        // since inMapSearch empties the one it fills.
        end.searched[0] = end.searched[1] = false;
    }

    // Appends to the list without clearing it, in hash order and without costs;
    // findJunctionCandidates sorts it afterwards.
    void junctionMembersReached(bool isStart, const std::vector<std::uint32_t>& localElements,
                                std::vector<std::uint32_t>& out) override {
        // One search from all of them: what any of them reaches.
        std::vector<InMapSource> sources;
        for (const std::uint32_t element : localElements) {
            EdgeRecord record;
            if (element == kOverviewNoId || !graph_.elementRecord(element, record)) continue;
            // Both nodes start at cost 0 even on a one-way road, so the result may name members
            // that the exact search later cannot reach; exactCost marks those invalid. The element
            // is kept as the arriving road so that forbidden turns off it are respected.
            sources.push_back(InMapSource{record.startNode(), 0, element});
            sources.push_back(InMapSource{record.endNode(), 0, element});
        }
        InMapCosts reached;
        // The start asks where one can get to along the roads, the destination from where one can
        // come, hence the side against them.
        inMapSearch(graph_, isStart ? 0 : 1, sources, nullptr, reached);
        for (const auto& [node, cost] : reached) {
            (void)cost;
            if (isJunctionMember(node)) out.push_back(node);
        }
    }

    void adjacent(std::uint32_t localId, std::vector<OverviewRecord>& out) override {
        out.clear();
        // For both sets the record runs from the set to the member. At the destination, travel
        // goes the other way; TargetWatcher allows for this by taking the second id as the place
        // to arrive from.
        if (localId == kStartSet || localId == kDestinationSet) {
            for (const JunctionCandidate& c : candidates(localId == kStartSet)) {
                // Leaves out candidates that exactCost could not reach. Before exactCost has run,
                // the estimates would be handed out as costs.
                if (!c.valid || c.cost < 0) continue;
                out.push_back(overviewRecord(localId, c.element, static_cast<std::uint32_t>(c.cost)));
            }
            return;
        }
        if (!isJunctionMember(localId)) return;
        // A crossing search covers the whole reachable map, so its result is kept for each member
        // as long as the context lives.
        auto known = crossings_.find(localId);
        if (known == crossings_.end()) {
            InMapCosts reached;
            // The search has no arriving element and no jams, so crossings hold for any way into
            // the member and can be shared by the whole build.
            inMapSearch(graph_, 0, {InMapSource{localId, 0}}, nullptr, reached);
            std::vector<OverviewRecord> records;
            for (const auto& [node, cost] : reached) {
                if (node != localId && isJunctionMember(node))
                    records.push_back(overviewRecord(localId, node, cost));
            }
            // Hash order is no order: the search sees a map's crossings by
            // member.
            std::sort(records.begin(), records.end(), [](const OverviewRecord& a, const OverviewRecord& b) {
                return a[OverviewRecordWords::kSecond] < b[OverviewRecordWords::kSecond];
            });
            known = crossings_.emplace(localId, std::move(records)).first;
        }
        out = known->second;
    }

    // Keeps each member once: a second call for it overwrites the cost and makes it valid again.
    // The estimate stands until exactCost replaces it.
    void addCandidate(bool isStart, std::uint32_t member, std::int32_t estimate) override {
        std::vector<JunctionCandidate>& list = candidates(isStart);
        for (JunctionCandidate& c : list) {
            if (c.element == member) {
                c = JunctionCandidate{member, estimate, true};
                return;
            }
        }
        list.push_back(JunctionCandidate{member, estimate, true});
    }

    std::vector<JunctionCandidate>& candidates(bool isStart) override {
        return ends_[isStart ? 0 : 1].candidates;
    }

    // The first call for an end runs one search from the sources of setEndElement, and further
    // candidates are only looked up. Cost and validity are written into the candidate, which is
    // how adjacent comes to see them.
    std::int32_t exactCost(bool isStart, JunctionCandidate& candidate, RoutingJamsSource* jams) override {
        End& end = ends_[isStart ? 0 : 1];
        // Costs with and without jams are kept apart, so asking for one does not spoil the other.
        const int withJams = jams != nullptr ? 1 : 0;
        if (!end.searched[withJams]) {
            std::unique_ptr<JamCostAdjuster> adjuster;
            if (jams != nullptr) adjuster = std::make_unique<JamCostAdjuster>(map_, jams);
            // For the destination the search runs against the roads, which prices the way from the
            // member to the point and not the way back. The adjuster is needed only while the
            // search runs.
            inMapSearch(graph_, isStart ? 0 : 1, end.sources, adjuster.get(), end.costs[withJams]);
            end.searched[withJams] = true;
        }
        const auto it = end.costs[withJams].find(candidate.element);
        // The candidate's cost is signed, so a larger value would turn negative. It counts as not
        // reached and is stored as -1, like a member that the search did not find.
        const bool reached = it != end.costs[withJams].end() && it->second <= 0x7FFFFFFFu;
        candidate.cost = reached ? static_cast<std::int32_t>(it->second) : -1;
        candidate.valid = reached;
        return candidate.cost;
    }

private:
    struct End {
        std::vector<InMapSource> sources;
        std::vector<JunctionCandidate> candidates;
        // Without and with jams.
        bool searched[2] = {false, false};
        // Same index as the flags above; a table means something only while its flag is set.
        InMapCosts costs[2];
    };

    std::int32_t map_;
    MapSearchGraph& graph_;
    const map::JunctionTable* junctions_;
    // The start is at index 0, the destination at 1.
    End ends_[2];
    std::unordered_map<std::uint32_t, std::vector<OverviewRecord>> crossings_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Route contexts

RouteContext::~RouteContext() = default;

// The contexts hold references into the graph set. Members are destroyed in reverse order, so
// declaring the graphs first makes the contexts go before them.
struct RouteContextSource::Contexts {
    Contexts(AtlasRouting& atlas, const app::RouteOptions& options) : graphs(atlas, options) {}
    SearchGraphSet graphs;
    // Null for a map asked for before that has no road graph.
    std::map<std::int32_t, std::unique_ptr<MapRouteContext>> byMap;
};

RouteContextSource::RouteContextSource(AtlasRouting& atlas, const app::RouteOptions& options)
    : atlas_(atlas), options_(options) {}

// Defined here because Contexts is a complete type only in this file, which deleting it requires.
RouteContextSource::~RouteContextSource() = default;

// Contexts are made on demand, and the pointer returned stays good until clear. Negative numbers,
// and numbers from the junction map upwards, name no map and give null.
RouteContext* RouteContextSource::operator()(std::int32_t mapNumber) {
    if (mapNumber < 0 || mapNumber >= GlobalSearchGraph::kJunctionMap) return nullptr;
    if (contexts_ == nullptr) contexts_ = std::make_unique<Contexts>(atlas_, options_);
    auto it = contexts_->byMap.find(mapNumber);
    if (it == contexts_->byMap.end()) {
        std::unique_ptr<MapRouteContext> context;
        if (MapSearchGraph* graph = contexts_->graphs.graphOf(mapNumber))
            context = std::make_unique<MapRouteContext>(mapNumber, *graph, atlas_.junctionTable());
        // A null context is stored too, so that a map without a road graph is not asked for one
        // again.
        it = contexts_->byMap.emplace(mapNumber, std::move(context)).first;
    }
    return it->second.get();
}

// Ends the life of every context, and with it the candidate lists that findJunctionCandidates
// pointed its caller to. A later call starts again from nothing.
void RouteContextSource::clear() { contexts_.reset(); }

std::uint32_t RouteContextSource::contextCount() const {
    if (contexts_ == nullptr) return 0;
    std::uint32_t n = 0;
    // The entries of maps without a road graph are null and are not counted.
    for (const auto& entry : contexts_->byMap) n += entry.second != nullptr ? 1 : 0;
    return n;
}

// Knows only the two end sets and the map's junction members, since these are the map's elements
// in the overview graph. On false the output is left as it was.
bool RouteContextSource::elementRecord(std::int32_t map, std::uint32_t localId, std::uint32_t (&out)[3]) {
    RouteContext* context = (*this)(map);
    if (context == nullptr) return false;
    if (localId != RouteContext::kStartSet && localId != RouteContext::kDestinationSet &&
        !context->isJunctionMember(localId))
        return false;
    out[0] = localId;
    out[1] = static_cast<std::uint32_t>(map);
    out[2] = 0;
    return true;
}

// ---------------------------------------------------------------------------
// Adjacency in the overview graph

void RouteBuilder::adjacentOverview(GlobalSearchGraph& graph, RouteContextSource& contexts,
                                    std::uint32_t element, std::vector<TGraphEdgeRef>& out) {
    out.clear();
    if (element == kOverviewNoId) return;
    std::int32_t map = -1;
    const std::uint32_t local = app::RoutingGraph::decodeElementId(element, map);
    // An excluded map has no links, so a search that got to one could not go on through it.
    if (graph.isExcluded(map)) return;
    const map::JunctionTable* junctions = graph.junctions();
    // For a junction the local part of the id is its index in the table, and its links lead to its
    // members in the maps that are not excluded.
    if (map == GlobalSearchGraph::kJunctionMap) {
        if (junctions == nullptr) return;
        std::vector<map::JunctionTable::Member> members;
        junctions->members(static_cast<std::int32_t>(local), members);
        for (const map::JunctionTable::Member& member : members) {
            if (member.elementId == kOverviewNoId ||
                graph.isExcluded(app::RoutingGraph::mapOfElementId(member.elementId)))
                continue;
            out.push_back(graph.overviewJunctionId(element, member.elementId));
        }
        return;
    }
    RouteContext* context = contexts(map);
    if (context == nullptr) return;
    std::vector<OverviewRecord> records;
    context->adjacent(local, records);
    out.reserve(records.size() + 1);
    for (const OverviewRecord& record : records) {
        TGraphEdgeRef ref;
        ref.map = map;
        ref.record = record;
        out.push_back(ref);
    }
    // The end sets are not members and so get no link to a junction; they are left only through
    // their candidates.
    if (junctions != nullptr && context->isJunctionMember(local)) {
        const std::int32_t index = junctions->junctionOf(element);
        if (index < 0) return;
        const std::uint32_t junction = app::RoutingGraph::junctionId(static_cast<std::uint32_t>(index));
        // One link joins a junction and its member; this way it reaches the
        // junction.
        TGraphEdgeRef link = graph.overviewJunctionId(junction, element);
        link.secondGlobal = junction;
        out.push_back(link);
    }
}

void OverviewGraphAdjacency::adjacent(std::uint32_t element, std::vector<TGraphEdgeRef>& out) {
    RouteBuilder::adjacentOverview(graph_, contexts_, element, out);
}

// ---------------------------------------------------------------------------
// The one-directional search

OverviewSearch::Adjacency::~Adjacency() = default;
OverviewSearch::Watcher::~Watcher() = default;

// The return value is the cost of the label at which the watcher stopped, not the cost of the full
// way. It is -1 when the queue runs dry, even if the watcher has noted a way by then, so callers
// must ask the watcher whether one was found.
std::int32_t OverviewSearch::run(Adjacency& adjacency, Watcher& watcher, std::uint32_t startId) {
    OverviewLabelQueue& q = sides_[0];
    // A queue that already has labels is carried on with; the start is entered only into an empty
    // one.
    if (q.isEmpty()) {
        const std::uint32_t root = enterLabel(0, 0, startId);
        if (root == 0) return -1;
        // The missing parent marks the root, and overviewPath ends its walk back there.
        q.record(root)[kParentElement] = kOverviewNoId;
        q.record(root)[kThrough] = kOverviewNoId;
    }
    while (!q.isEmpty()) {
        const std::uint32_t label = q.pop();
        const std::uint32_t cost = q.record(label)[kCost];
        const std::uint32_t element = q.record(label)[kElement];
        const OverviewElementEntry* entry = table_.entryOf(element);
        // The watcher is asked when a label leaves the queue, before its links are followed, so a
        // label that ends the search is never expanded.
        if (entry != nullptr && watcher.stop(0, element, *entry, cost)) {
            while (!q.isEmpty()) q.takeLast();
            return static_cast<std::int32_t>(cost);
        }
        // Only a label that could not be entered makes expand fail, and the search then gives up.
        if (!expand(adjacency, 0, label)) return -1;
    }
    return -1;
}

bool OverviewSearch::expand(Adjacency& adjacency, std::uint32_t side, std::uint32_t label) {
    OverviewLabelQueue& q = sides_[side];
    const std::uint32_t element = q.record(label)[kElement];
    const std::uint32_t parent = q.record(label)[kParentElement];
    const std::uint32_t base = q.record(label)[kCost];
    adjacency.adjacent(element, adjacent_);
    // The side chooses which direction flag a record must carry. Virtual links have no such
    // restriction and can be used on both sides.
    const std::uint32_t usable = side == 0 ? OverviewRecordWords::kForward : OverviewRecordWords::kBackward;
    for (const TGraphEdgeRef& ref : adjacent_) {
        const std::uint32_t target = ref.secondId();
        // Going straight back to the parent cannot make anything cheaper, so that link is skipped
        // at once.
        if (target == kOverviewNoId || target == parent) continue;
        if (ref.isVirtual == 0 && (ref.flagWord() & usable) == 0) continue;
        const std::uint32_t cost = overviewAdd(base, overviewRecordCost(ref));
        if (cost == kOverviewNoCost) continue;
        std::uint32_t reached = 0;
        if (reachedLabel(side, target) == 0) {
            // An element for which the table has no entry cannot carry a label, so this link is
            // passed over and the search goes on.
            if (table_.entryOf(target) == nullptr) continue;
            reached = enterLabel(side, cost, target);
            if (reached == 0) return false;
        } else {
            // Zero means that the label stays as it is, and its parent must then stay too.
            reached = lowerLabelCost(side, cost, target);
            if (reached == 0) continue;
        }
        // Parent and link source are rewritten together with the cost, so that the chain read back
        // later is the one that gave the lowest cost.
        std::uint32_t* r = q.record(reached);
        r[kParentElement] = element;
        r[kThrough] = ref.isVirtual != 0 ? ref.firstGlobal : ref.firstId();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Target watcher and path

TargetWatcher::TargetWatcher(OverviewSearch& search, std::uint32_t destination,
                             std::vector<TGraphEdgeRef> records)
    : search_(search), destination_(destination), records_(std::move(records)) {
    // The mark in the table spares stop a search through the records for every label that is not a
    // target.
    search_.markTargets(targets(), kMark);
}

// Takes the marks away so that a later watcher on the same table does not see them. This uses the
// search, so the search has to outlive the watcher.
TargetWatcher::~TargetWatcher() { search_.markTargets(targets(), 0); }

std::vector<std::uint32_t> TargetWatcher::targets() const {
    std::vector<std::uint32_t> out;
    out.reserve(records_.size());
    for (const TGraphEdgeRef& ref : records_) out.push_back(ref.secondId());
    return out;
}

bool TargetWatcher::stop(std::uint32_t side, std::uint32_t element, const OverviewElementEntry& entry,
                         std::uint32_t cost) {
    (void)side;
    // Several records may lead to the same element, so all of them are tried. The last stretch,
    // from the target to the destination, is added here because the search itself never enters the
    // destination.
    if (entry.marker == kMark) {
        for (std::size_t i = 0; i < records_.size(); ++i) {
            if (records_[i].secondId() != element) continue;
            const std::uint32_t total = overviewAdd(cost, overviewRecordCost(records_[i]));
            // On equal totals the earlier record stays.
            if (total < bestTotal_) {
                bestTotal_ = total;
                bestIndex_ = static_cast<std::int32_t>(i);
            }
        }
    }
    // Labels come out in rising cost, so once one costs as much as the best total no later one can
    // beat it. A target at 100 with 50 to go gives 150; another at 120 with 10 to go lowers it to
    // 130, and the search stops at the first label of 130 or more.
    return cost >= bestTotal_;
}

// Follows the parents from the best target back to the root and turns the chain round. For a start
// set, a member, a junction, a member of the next map and the destination set, the targets come
// out in just that order. An empty path means that there is no way or that the chain is broken.
std::vector<OverviewPathStep> overviewPath(OverviewSearch& search, const TargetWatcher& watcher) {
    std::vector<OverviewPathStep> path;
    if (!watcher.found()) return path;
    const TGraphEdgeRef& last = watcher.records()[static_cast<std::size_t>(watcher.bestIndex())];
    std::uint32_t element = last.secondId();
    OverviewLabelQueue& q = search.side(0);
    // A chain never holds more elements than there are labels.
    for (std::uint32_t guard = q.count(); element != kOverviewNoId && guard > 0; --guard) {
        const std::uint32_t label = search.reachedLabel(0, element);
        if (label == 0) return {};
        path.push_back(OverviewPathStep{q.record(label)[OverviewSearch::kThrough], element});
        element = q.record(label)[OverviewSearch::kParentElement];
    }
    // The guard ran out before the root was met, so the parents form no proper chain.
    if (element != kOverviewNoId) return {};
    std::reverse(path.begin(), path.end());
    // The destination has no label of its own, so its step is added after the turn.
    path.push_back(OverviewPathStep{last.secondId(), watcher.destination()});
    return path;
}

// ---------------------------------------------------------------------------
// The build

bool RouteBuilder::findJunctionCandidates(AtlasRouteState& atlas, RouteContextSource& contexts,
                                          const app::RoutePlanPoint& point, bool isStart,
                                          const app::RouteOptions& options, RouteProgress* progress,
                                          float radius, std::int32_t mapNumber, std::uint32_t& outSeed,
                                          std::vector<JunctionCandidate>*& outCandidates) {
    (void)progress;
    // A map whose data cannot be read gives no candidates instead of an exception; exceptions of
    // other kinds pass through.
    try {
        RouteContext* context = contexts(mapNumber);
        RoutingMapOperations* map = atlas.getRoutingMap(mapNumber);
        if (context == nullptr || map == nullptr) return false;
        app::RoutePlanPoint inMap;
        std::int32_t asked = mapNumber;
        planPointInMap(inMap, point, &asked);
        EndCandidates ends;
        // A return of 0 means that the map has no road for the point within the radius, whose
        // fraction is cut off.
        if (map->routeEndCandidates(inMap, isStart, 0, &options, ends, static_cast<std::int32_t>(radius)) ==
            0)
            return false;
        std::vector<std::uint32_t> elements;
        for (const EndCandidate& c : ends.candidates) elements.push_back(c.element);
        // When the map names no list, the single element it settled on is used.
        if (elements.empty()) elements.push_back(ends.element);
        // Exact costs are later counted from this one element and point, while the members below
        // are gathered from all candidate elements.
        context->setEndElement(isStart, ends.element, ends.point);
        std::vector<std::uint32_t> members;
        context->junctionMembersReached(isStart, elements, members);
        // A map region without any junction member offers no way into another map.
        if (members.empty()) return false;
        // Removing duplicates needs sorted members, and the sorting also frees the order of the
        // candidates from the hash order they arrived in.
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        for (const std::uint32_t member : members) {
            os::Point at;
            map->nodePoint(member, at);
            const float metres = os::geo::distance(point.position(), at);
            // 4.0e9 still fits into 32 unsigned bits, so the conversion is defined for any
            // distance; zero or a value that is no number gives 0.
            const auto d = metres > 0.0f ? static_cast<std::uint32_t>(std::min(metres, 4.0e9f)) : 0u;
            context->addCandidate(isStart, member, junctionCostEstimate(d, options));
        }
        // Points into the context, which owns the list, so it is good only until the contexts are
        // cleared. On a false return both outputs stay untouched.
        outCandidates = &context->candidates(isStart);
        outSeed = context->candidateSetId(isStart);
        return true;
    } catch (const map::MapFormatException&) {
        return false;
    }
}

bool RouteBuilder::overviewLegs(AtlasRouteState& atlas, const app::RoutePlanPoint& from,
                                const app::RoutePlanPoint& to, GlobalSearchGraph& graph,
                                std::uint32_t startId, std::uint32_t endId,
                                const std::vector<OverviewPathStep>& path, OverviewLegList& legs) {
    if (path.empty()) return false;
    app::RoutePlanPoint current = from;
    std::int32_t map = app::RoutingGraph::mapOfElementId(startId);
    const map::JunctionTable* junctions = graph.junctions();
    // Takes the map and the starting point as they are at the time of the call, so both may be
    // moved on only after the leg is added.
    auto addLeg = [&](const app::RoutePlanPoint& end, std::uint32_t member) {
        RoutingMapOperations* operations = atlas.getRoutingMap(map);
        if (operations == nullptr) return false;
        OverviewLeg leg;
        leg.map = map;
        leg.mapObject = operations;
        leg.from = current;
        leg.to = end;
        leg.member = member;
        legs.pushBack(leg);
        return true;
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        std::int32_t junctionMap = -1;
        const std::uint32_t junction = app::RoutingGraph::decodeElementId(path[i].target, junctionMap);
        // Steps between elements of one map need no cut; the leg's own route finds its way between
        // them.
        if (junctionMap != GlobalSearchGraph::kJunctionMap) continue;
        // The leg ends where the current map's member of the junction lies.
        const std::uint32_t member = junctions != nullptr
                                         ? junctions->memberIn(static_cast<std::int32_t>(junction), map)
                                         : kOverviewNoId;
        RoutingMapOperations* operations = atlas.getRoutingMap(map);
        // A missing junction table ends the method here as well, which is why the table can be
        // used without a test further down.
        if (member == kOverviewNoId || operations == nullptr) return false;
        const std::uint32_t local = app::ElementId(member).localId();
        os::Point at;
        operations->nodePoint(local, at);
        // The leg ends on the member's node itself, and the next one starts
        // on the node of the member in its map: the maps seed on the node,
        // not on whatever road lies nearest to its point.
        app::RoutePlanPoint end(at);
        end.index = static_cast<std::int32_t>(local);
        if (!addLeg(end, member)) return false;
        // The element after the junction tells which map comes next. A path from map 3 through one
        // junction into map 5 gives two legs: from the start to the junction's node in map 3, and
        // from its node in map 5 to the destination.
        map = i + 1 < path.size() ? app::RoutingGraph::mapOfElementId(path[i + 1].target)
                                  : app::RoutingGraph::mapOfElementId(endId);
        current = app::RoutePlanPoint(at);
        const std::uint32_t next = junctions->memberIn(static_cast<std::int32_t>(junction), map);
        // Node numbers count within one map, so the number from the last map must not be carried
        // over. Without a member in the next map the leg starts from the position alone.
        if (next != kOverviewNoId) current.index = static_cast<std::int32_t>(app::ElementId(next).localId());
    }
    // The last leg ends at the requested point and not at a junction, so it has no member.
    return addLeg(to, kOverviewNoId);
}

std::unique_ptr<CompositeRoute> RouteBuilder::buildOverOverview(AtlasRouteState& atlas,
                                                                const RouteBuildRequest& request,
                                                                RoutingJamsSource* jamsSource,
                                                                RouteProgress* progress) {
    // The overview graph data lives for this build only: made here, cleared
    // on every way out.  The atlas's own table of it is emptied as the build
    // starts and on every way out too, so that no map's data read for an
    // earlier request (with its options and its kept costs) outlives it.
    RouteContextSource contexts(atlas.routing(), request.options);
    AtlasOverview* const overview = atlas.overview();
    if (overview != nullptr) overview->clearGraphData();
    // Declared after the contexts and therefore destroyed before them, so the reference is still
    // good when the destructor runs on an early return.
    struct ClearOnExit {
        RouteContextSource& contexts;
        AtlasOverview* overview;
        ~ClearOnExit() {
            contexts.clear();
            if (overview != nullptr) overview->clearGraphData();
        }
    } clearOnExit{contexts, overview};

    const float radius = static_cast<float>(request.radius);
    std::uint32_t startSeed = kOverviewNoId;
    std::uint32_t endSeed = kOverviewNoId;
    std::vector<JunctionCandidate>* startCandidates = nullptr;
    std::vector<JunctionCandidate>* endCandidates = nullptr;
    if (!findJunctionCandidates(atlas, contexts, request.from, true, request.options, progress, radius,
                                request.startMap, startSeed, startCandidates))
        return nullptr;
    if (!findJunctionCandidates(atlas, contexts, request.to, false, request.options, progress, radius,
                                request.endMap, endSeed, endCandidates))
        return nullptr;

    GlobalSearchGraphParams params;
    atlas.junctionView();
    params.junctions = atlas.routing().junctionTable();
    params.overviewElements = &contexts;
    params.options = &request.options;
    GlobalSearchGraph graph(std::move(params), GlobalSearchGraph::Form::kOverview);
    // The seeds are local ids of the two candidate sets; joined with their map numbers they become
    // the end nodes of the overview graph.
    const std::uint32_t startId = app::RoutingGraph::makeElementId(request.startMap, startSeed);
    const std::uint32_t endId = app::RoutingGraph::makeElementId(request.endMap, endSeed);

    // Exact costs of the candidates inside their maps; a map's jam data that
    // answers its check keeps the jams away from that map's candidates.
    ProgressPart exact(progress, 15, 35);
    // Never zero, because findJunctionCandidates fails when it finds no member, so the percentages
    // below can divide by it.
    const std::size_t total = startCandidates->size() + endCandidates->size();
    std::size_t done = 0;
    auto jamsFor = [&](std::int32_t map) -> RoutingJamsSource* {
        const std::unique_ptr<RoutingJamData> data = jamDataIfAny(map, jamsSource);
        return data != nullptr && !data->check() ? jamsSource : nullptr;
    };
    RoutingJamsSource* startJams = jamsFor(request.startMap);
    RoutingJamsSource* endJams = jamsFor(request.endMap);
    // Not null: the candidates were found through these contexts, and the source keeps them until
    // it is cleared.
    RouteContext* startContext = contexts(request.startMap);
    RouteContext* endContext = contexts(request.endMap);
    // Works on the context's own list, so the exact costs replace the estimates where the search
    // will read them.
    for (JunctionCandidate& c : *startCandidates) {
        startContext->exactCost(true, c, startJams);
        exact.setPercent(static_cast<std::int32_t>(++done * 100 / total));
    }
    // The count runs on from the first loop: with three candidates at the start and one at the
    // destination the steps are 25, 50, 75 and 100.
    for (JunctionCandidate& c : *endCandidates) {
        endContext->exactCost(false, c, endJams);
        exact.setPercent(static_cast<std::int32_t>(++done * 100 / total));
    }
    if (isCancelled(progress)) return nullptr;

    OverviewElementTable* table = graph.overviewElements();
    if (table == nullptr) return nullptr;
    OverviewSearch search(*table);
    if (!search.ok()) return nullptr;
    std::vector<TGraphEdgeRef> destination;
    // Has to come after the exact costs, since only valid candidates give records. If none is
    // left, the watcher finds nothing and the build returns null.
    adjacentOverview(graph, contexts, endId, destination);
    std::vector<OverviewPathStep> path;
    {
        TargetWatcher watcher(search, endId, std::move(destination));
        OverviewGraphAdjacency adjacency(graph, contexts);
        // The result is not used, because it is -1 also when the queue ran dry after a way was
        // found; the watcher decides.
        search.run(adjacency, watcher, startId);
        if (!watcher.found()) return nullptr;
        setProgress(progress, 50);
        // The path is read while the labels and the watcher still exist; the block then ends the
        // watcher before the search.
        path = overviewPath(search, watcher);
    }
    if (path.empty()) return nullptr;
    OverviewLegList legs;
    if (!overviewLegs(atlas, request.from, request.to, graph, startId, endId, path, legs)) return nullptr;

    // Jams for the legs near the start only: beyond 30 km of straight
    // distance they will have changed by the time the route gets there.
    constexpr float kJamLegMetres = 30000.0f;
    ProgressPart legProgress(progress, 50, 95);
    const std::int32_t legCount = static_cast<std::int32_t>(legs.count());
    LegHolders holders;
    LegMaps maps;
    float covered = 0.0f;
    std::int32_t index = 0;
    for (const OverviewLeg& leg : legs) {
        // Each leg gets an equal part of the progress: of three legs the first runs from 0 to 33,
        // the second to 66 and the third to 100 percent of the range above.
        ProgressPart part(&legProgress, index * 100 / legCount, (index + 1) * 100 / legCount);
        const app::RouteOptions options = request.options;
        // The distance is that of the legs already built. With legs of 20, 15 and 40 km the first
        // two begin at 0 and 20 km and get jams, the third begins at 35 km and gets none.
        RoutingJamsSource* jams = covered < kJamLegMetres ? jamsSource : nullptr;
        // One leg that cannot be built ends the whole build, since a composite route with a gap is
        // of no use.
        if (buildLeg(atlas, leg.map, leg.from, leg.to, options, jams, &part, holders, maps) == 0)
            return nullptr;
        covered += os::geo::distance(leg.from.position(), leg.to.position());
        ++index;
    }
    std::unique_ptr<CompositeRoute> route = assembleRoute(atlas, holders, maps, progress);
    // Frees the graph data as soon as the legs are joined. The guard clears the contexts once more
    // on return, which does nothing when they are already gone.
    contexts.clear();
    if (overview != nullptr) overview->clearGraphData();
    if (route != nullptr) setProgress(progress, 100);
    return route;
}

std::int32_t junctionCostEstimate(std::uint32_t metres, const app::RouteOptions& options) {
    // For optimization 0 the division comes first, so that large distances do not overflow: 1000 m
    // gives 35 * 16 = 560. Distances under 28 m give 0.
    const std::uint32_t m = options.optimization != 0 ? metres : metres / 28 * 16;
    // The lower bound of 1 lifts such a 0, so no candidate looks free; the upper one keeps the
    // signed result from going negative, for example for 4000000000 m.
    return static_cast<std::int32_t>(std::clamp<std::uint32_t>(m, 1, 0x7FFFFFFFu));
}

}  // namespace routing::multimap
