/*
 * Builds a route across several maps in two stages: a search over a coarse graph, then a detailed
 * route inside each map the search crossed. The coarse graph's nodes are junctions, their members
 * in each map, and one set of candidates for each end; its edges come from per-map contexts that
 * are opened on demand and kept for one build. Candidates of both ends are found first, then given
 * exact costs, because the search reads those costs as edge weights. The path found is cut at its
 * junctions into legs, which are routed in order and joined.
 */
#include "routing/multimap/building/OverviewBuild.h"

#include <algorithm>
#include <map>
#include <utility>

#include "app/modules/RoutingGraph.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "map/MapExceptions.h"
#include "map/atlas/JunctionTable.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/RouteBuildSupport.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/data/AtlasRouting.h"
#include "routing/multimap/data/OverviewGraphData.h"
#include "routing/multimap/data/OverviewTileKeys.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/routes/MultiMapRoute.h"

namespace routing::multimap {

namespace {

constexpr std::uint32_t kOverviewNoId = app::RoutingGraph::kNoElement;
// Doubles as the ceiling of overviewAdd, so a sum that lands on this value exactly counts as
// unreachable too.
constexpr std::uint32_t kOverviewNoCost = 0xFFFFFFFFu;

using OverviewRecord = std::array<std::uint32_t, TGraphEdgeRef::kRecordWords>;

// Saturates instead of wrapping: unsigned overflow leaves a sum smaller than a. With a =
// 0xFFFFFFF0 and b = 0x20 the sum wraps to 0x10, so the result is kOverviewNoCost and not a very
// cheap path.
std::uint32_t overviewAdd(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t sum = a + b;
    return sum < a ? kOverviewNoCost : sum;
}

OverviewRecord overviewRecord(std::uint32_t first, std::uint32_t second, std::uint32_t cost) {
    OverviewRecord r{};
    r[OverviewRecordWords::kFirst] = first;
    r[OverviewRecordWords::kSecond] = second;
    r[OverviewRecordWords::kCost] = cost;
    r[OverviewRecordWords::kFlags] = OverviewRecordWords::kForward;
    return r;
}

// A virtual edge, the link between a junction and a member, costs a flat 1 and its record is not
// read. Changing maps at a junction therefore adds 2: member to junction, then junction to the
// next member.
std::uint32_t overviewRecordCost(const TGraphEdgeRef& ref) {
    return ref.isVirtual != 0 ? 1u : ref.record[OverviewRecordWords::kCost];
}

// The exact costs of the candidates go under the member's id; those of the
// destination's set with bit 23 set, so that a start and a destination in
// one map keep theirs apart.
constexpr std::uint32_t kDestinationCostBit = 1u << 23;

// What the overview edge costs ask of the atlas's routing maps: the map
// opened for routing, its own cost query with the map's jam data, taken
// from the jams source for the query and released after it.
class OverviewRouteMaps final : public OverviewCostMaps {
public:
    OverviewRouteMaps(AtlasRouteState& atlas, const app::RouteOptions& options, RoutingJamsSource* jams)
        : atlas_(atlas), options_(options), jams_(jams) {}

    // Opened for routing with its road data loaded (open flag 2, load
    // mode 3).
    bool openRoutingMap(std::int32_t mapNumber) override { return routingMap(mapNumber) != nullptr; }

    // Gives -1 when the map does not open or the member has no tile record. The member's key is
    // read through that record, so the null check must stay ahead of it.
    std::int32_t entryCost(std::int32_t mapNumber, const OverviewCostEntry& from, const OverviewCostEntry& to,
                           bool withJams) override {
        RoutingMapOperations* map = routingMap(mapNumber);
        if (map == nullptr || to.record == nullptr) return -1;
        const std::unique_ptr<RoutingJamData> jams = withJams ? jamDataIfAny(mapNumber, jams_) : nullptr;
        MapCostEntry start;
        start.kind = from.kind;
        start.word = from.word;
        start.cost = from.cost;
        MapCostEntry member;
        member.kind = to.kind;
        // A member's tile node is keyed by its node id.
        member.node = to.record->key;
        member.word = to.word;
        return map->entryCost(start, member, from.place, &options_, jams.get());
    }

private:
    // The sign is tested before the cast, since -1 would become map number 4294967295.
    RoutingMapOperations* routingMap(std::int32_t mapNumber) {
        if (mapNumber < 0) return nullptr;
        return atlas_.routing().getRoutingMap(static_cast<std::uint32_t>(mapNumber), false);
    }

    AtlasRouteState& atlas_;
    const app::RouteOptions& options_;
    RoutingJamsSource* jams_;
};

// Reading a tile may meet damage; a damaged tile answers nothing.
template <typename F>
void overviewTileRead(F&& read) {
    // The exception ends here, so whatever the reader had not yet assigned keeps its earlier
    // value. Callers therefore preset their results: an empty list, a null pointer, false, or a
    // cost of -1.
    try {
        read();
    } catch (const map::MapFormatException&) {
    } catch (const os::IOException&) {
    }
}

// The route context of one map over its overview graph data: the tile's
// nodes are the map's junction members, its edges what crossing the map
// between two of them costs, its element keys which members an element
// reaches; the exact costs of the candidates come from the map's own cost
// query.
class OverviewRouteContext final : public RouteContext {
public:
    OverviewRouteContext(std::int32_t map, AtlasRouteState& atlas, OverviewGraphData& data,
                         const app::RouteOptions& options)
        : map_(map), atlas_(atlas), data_(data), options_(options) {}

    std::int32_t mapNumber() const override { return map_; }

    // The two set ids are turned away first, as they name groups of candidates and not nodes of
    // the map. Without a junction table nothing is a member, and adjacent then gives no crossings.
    bool isJunctionMember(std::uint32_t localId) override {
        const map::JunctionTable* junctions = atlas_.routing().junctionTable();
        if (junctions == nullptr || localId == kStartSet || localId == kDestinationSet) return false;
        return junctions->junctionOf(app::RoutingGraph::makeElementId(map_, localId)) >= 0;
    }

    // Must come before exactCost, which hands this place to the cost query.
    void setEndElement(bool isStart, std::uint32_t localElement, const os::Point& point) override {
        ends_[isStart ? 0 : 1].place = OverviewEndPlace{localElement, point};
    }

    // Appends to out without clearing it. Two elements may reach the same member, so out can hold
    // duplicates; findJunctionCandidates sorts and thins them.
    void junctionMembersReached(bool isStart, const std::vector<std::uint32_t>& localElements,
                                std::vector<std::uint32_t>& out) override {
        for (const std::uint32_t element : localElements) {
            if (element == kOverviewNoId) continue;
            std::vector<std::uint32_t> members;
            overviewTileRead([&] { data_.membersReached(element, isStart, members); });
            for (const std::uint32_t member : members)
                if (isJunctionMember(member)) out.push_back(member);
        }
    }

    // For a set id the edges lead from the set to its candidates, for the destination as well: its
    // records name the destination first and the member second, and TargetWatcher uses them turned
    // round. For a member they are the crossings to other members of the same map.
    void adjacent(std::uint32_t localId, std::vector<OverviewRecord>& out) override {
        out.clear();
        if (localId == kStartSet || localId == kDestinationSet) {
            for (const JunctionCandidate& c : candidates(localId == kStartSet)) {
                // Candidates that exactCost found unreachable are left out; cast to unsigned,
                // their -1 would become 4294967295.
                if (!c.valid || c.cost < 0) continue;
                out.push_back(overviewRecord(localId, c.element, static_cast<std::uint32_t>(c.cost)));
            }
            return;
        }
        if (!isJunctionMember(localId)) return;
        std::vector<OverviewGraphData::Crossing> crossings;
        overviewTileRead([&] { data_.crossings(localId, crossings); });
        for (const OverviewGraphData::Crossing& c : crossings)
            if (isJunctionMember(c.member))
                out.push_back(overviewRecord(localId, c.member, static_cast<std::uint32_t>(c.cost)));
    }

    // A set has no node in the tile, so its record is made up from its id, the map number and 0.
    // For other ids a failed read and a missing node both give false, and out is left as it was.
    bool elementRecord(std::uint32_t localId, std::uint32_t (&out)[3]) override {
        if (localId == kStartSet || localId == kDestinationSet) {
            out[0] = localId;
            out[1] = static_cast<std::uint32_t>(map_);
            out[2] = 0;
            return true;
        }
        map::TileNodeRecord node;
        bool found = false;
        overviewTileRead([&] { found = data_.elementRecord(localId, node); });
        if (!found) return false;
        out[0] = node.id;
        out[1] = node.key;
        out[2] = node.value;
        return true;
    }

    // Keeps one entry per member: a second call for the same member replaces the estimate and
    // makes the entry valid again.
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

    // Replaces the distance estimate in the candidate by the cost the map itself gives. The result
    // starts at -1, so a missing overview, an id that does not fit the tile keys or a failed read
    // leaves the candidate invalid, and adjacent then passes over it.
    std::int32_t exactCost(bool isStart, JunctionCandidate& candidate, RoutingJamsSource* jams) override {
        AtlasOverview* overview = atlas_.overview();
        std::int32_t cost = -1;
        if (overview != nullptr && OverviewTileKeys::fits(candidate.element)) {
            // Member 5 is kept under 5 for the start and under 5 + 8388608 = 8388613 for the
            // destination; the member asked about below is still the plain id 5.
            const std::uint32_t kept = candidate.element | (isStart ? 0u : kDestinationCostBit);
            OverviewEdge edge{app::RoutingGraph::makeElementId(map_, kept), -1, candidate.cost, false};
            OverviewRouteMaps maps(atlas_, options_, jams);
            overviewTileRead([&] {
                cost = overview->overviewEdgeCost(maps,
                                                  app::RoutingGraph::makeElementId(map_, candidate.element),
                                                  edge, 0, isStart, jams != nullptr, options_,
                                                  ends_[isStart ? 0 : 1].place);
            });
        }
        candidate.cost = cost;
        candidate.valid = cost >= 0;
        return cost;
    }

private:
    struct End {
        OverviewEndPlace place;
        std::vector<JunctionCandidate> candidates;
    };

    std::int32_t map_;
    AtlasRouteState& atlas_;
    OverviewGraphData& data_;
    const app::RouteOptions& options_;
    // Index 0 is the start, 1 the destination. Both can lie in the same map and then share this
    // context, so their places and candidates are held separately.
    End ends_[2];
};

}  // namespace

// ---------------------------------------------------------------------------
// Route contexts

RouteContext::~RouteContext() = default;

// Holds the contexts through pointers, so their addresses stay good while further maps are added;
// buildOverOverview keeps pointers to candidate lists inside them.
struct RouteContextSource::Contexts {
    // Null for a map asked for before that has no overview graph data.
    std::map<std::int32_t, std::unique_ptr<OverviewRouteContext>> byMap;
};

RouteContextSource::RouteContextSource(AtlasRouteState& atlas, const app::RouteOptions& options)
    : atlas_(atlas), options_(options) {}

RouteContextSource::~RouteContextSource() = default;

RouteContext* RouteContextSource::operator()(std::int32_t mapNumber) {
    if (mapNumber < 0 || mapNumber >= GlobalSearchGraph::kJunctionMap) return nullptr;
    if (contexts_ == nullptr) contexts_ = std::make_unique<Contexts>();
    auto it = contexts_->byMap.find(mapNumber);
    if (it == contexts_->byMap.end()) {
        std::unique_ptr<OverviewRouteContext> made;
        AtlasOverview* overview = atlas_.overview();
        OverviewGraphData* data = nullptr;
        // A tile that does not read counts as none.
        if (overview != nullptr)
            overviewTileRead([&] { data = overview->overviewGraphData(mapNumber, options_); });
        if (data != nullptr)
            made = std::make_unique<OverviewRouteContext>(mapNumber, atlas_, *data, options_);
        // The null is stored as well, so a map without data is looked up once and not again for
        // each edge that touches it.
        it = contexts_->byMap.emplace(mapNumber, std::move(made)).first;
    }
    return it->second.get();
}

void RouteContextSource::clear() { contexts_.reset(); }

std::uint32_t RouteContextSource::contextCount() const {
    if (contexts_ == nullptr) return 0;
    std::uint32_t n = 0;
    for (const auto& entry : contexts_->byMap) n += entry.second != nullptr ? 1 : 0;
    return n;
}

bool RouteContextSource::elementRecord(std::int32_t map, std::uint32_t localId, std::uint32_t (&out)[3]) {
    RouteContext* found = (*this)(map);
    return found != nullptr && found->elementRecord(localId, out);
}

// ---------------------------------------------------------------------------
// Adjacency in the overview graph

void RouteBuilder::adjacentOverview(GlobalSearchGraph& graph, RouteContextSource& contexts,
                                    std::uint32_t element, std::vector<TGraphEdgeRef>& out) {
    out.clear();
    if (element == kOverviewNoId) return;
    std::int32_t map = -1;
    const std::uint32_t local = app::RoutingGraph::decodeElementId(element, map);
    if (graph.isExcluded(map)) return;
    const map::JunctionTable* junctions = graph.junctions();
    // A junction leads to its members in the maps that are not excluded; this is how the search
    // passes from one map to another.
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
    // Set ids fail the member test, so the start and the destination get no direct link to a
    // junction; the way there goes through a candidate and pays its cost.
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

// Expands labels until the watcher stops it or the queue runs dry. The watcher's rule holds only
// if pop gives labels in order of rising cost. The value returned is the cost of the label it
// stopped on, not the total of the route; -1 means the queue ran dry or a label could not be
// entered.
std::int32_t OverviewSearch::run(Adjacency& adjacency, Watcher& watcher, std::uint32_t startId) {
    OverviewLabelQueue& q = sides_[0];
    if (q.isEmpty()) {
        const std::uint32_t root = enterLabel(0, 0, startId);
        if (root == 0) return -1;
        // The start has no parent, and that is where overviewPath ends its walk back.
        q.record(root)[kParentElement] = kOverviewNoId;
        q.record(root)[kThrough] = kOverviewNoId;
    }
    while (!q.isEmpty()) {
        const std::uint32_t label = q.pop();
        const std::uint32_t cost = q.record(label)[kCost];
        const std::uint32_t element = q.record(label)[kElement];
        const OverviewElementEntry* entry = table_.entryOf(element);
        // The watcher is asked before the label is expanded. Once it stops the search, the labels
        // still waiting are taken off, because a later run seeds its start only into an empty
        // queue.
        if (entry != nullptr && watcher.stop(0, element, *entry, cost)) {
            while (!q.isEmpty()) q.takeLast();
            return static_cast<std::int32_t>(cost);
        }
        if (!expand(adjacency, 0, label)) return -1;
    }
    return -1;
}

// Relaxes the edges of one label. False comes back only when a new label cannot be entered, and it
// ends the whole search; an edge that cannot be used is just skipped.
bool OverviewSearch::expand(Adjacency& adjacency, std::uint32_t side, std::uint32_t label) {
    OverviewLabelQueue& q = sides_[side];
    const std::uint32_t element = q.record(label)[kElement];
    const std::uint32_t parent = q.record(label)[kParentElement];
    const std::uint32_t base = q.record(label)[kCost];
    adjacency.adjacent(element, adjacent_);
    const std::uint32_t usable = side == 0 ? OverviewRecordWords::kForward : OverviewRecordWords::kBackward;
    for (const TGraphEdgeRef& ref : adjacent_) {
        const std::uint32_t target = ref.secondId();
        // Going straight back to the parent cannot be cheaper, since costs are unsigned and do not
        // fall along a path.
        if (target == kOverviewNoId || target == parent) continue;
        if (ref.isVirtual == 0 && (ref.flagWord() & usable) == 0) continue;
        const std::uint32_t cost = overviewAdd(base, overviewRecordCost(ref));
        if (cost == kOverviewNoCost) continue;
        std::uint32_t reached = 0;
        // Label 0 means none. A first arrival needs a table entry and gets a new label. A later
        // one has to lower the cost already held; where lowerLabelCost gives 0, the stored parent
        // stays, so parent and cost belong to the same arrival.
        if (reachedLabel(side, target) == 0) {
            if (table_.entryOf(target) == nullptr) continue;
            reached = enterLabel(side, cost, target);
            if (reached == 0) return false;
        } else {
            reached = lowerLabelCost(side, cost, target);
            if (reached == 0) continue;
        }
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
    // Marks the members at the far end of the records, so that stop can tell a target from its
    // table entry and goes through the records only for those.
    search_.markTargets(targets(), kMark);
}

// Takes the marks off again, so the search must outlive the watcher.
TargetWatcher::~TargetWatcher() { search_.markTargets(targets(), 0); }

std::vector<std::uint32_t> TargetWatcher::targets() const {
    std::vector<std::uint32_t> out;
    out.reserve(records_.size());
    for (const TGraphEdgeRef& ref : records_) out.push_back(ref.secondId());
    return out;
}

// Adds the last step to the destination to each target reached and keeps the cheapest total, the
// first one on a tie. A target at 100 with a last step of 40 gives 140, so the search goes on;
// another at 120 with a last step of 10 brings it down to 130. The first label at 130 or more ends
// the search, as nothing popped later can be cheaper.
bool TargetWatcher::stop(std::uint32_t side, std::uint32_t element, const OverviewElementEntry& entry,
                         std::uint32_t cost) {
    (void)side;
    if (entry.marker == kMark) {
        for (std::size_t i = 0; i < records_.size(); ++i) {
            if (records_[i].secondId() != element) continue;
            const std::uint32_t total = overviewAdd(cost, overviewRecordCost(records_[i]));
            if (total < bestTotal_) {
                bestTotal_ = total;
                bestIndex_ = static_cast<std::int32_t>(i);
            }
        }
    }
    return cost >= bestTotal_;
}

// Walks the parents back from the best target to the start, turns the list round and adds the step
// to the destination. For a start set S, members A and B and a junction J between them, the
// targets come out as S, A, J, B, destination. An empty list means that no target was found or
// that the chain of parents did not lead back to the start.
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
    if (element != kOverviewNoId) return {};
    std::reverse(path.begin(), path.end());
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
    // Works outward from the point: elements near it, the junction members these reach, then a
    // distance estimate for each member. The out parameters are set only on success, and
    // outCandidates points into the context, so it is good only until the contexts are cleared.
    try {
        RouteContext* context = contexts(mapNumber);
        RoutingMapOperations* map = atlas.getRoutingMap(mapNumber);
        if (context == nullptr || map == nullptr) return false;
        app::RoutePlanPoint inMap;
        std::int32_t asked = mapNumber;
        planPointInMap(inMap, point, &asked);
        EndCandidates ends;
        if (map->routeEndCandidates(inMap, isStart, 0, &options, ends, static_cast<std::int32_t>(radius)) ==
            0)
            return false;
        std::vector<std::uint32_t> elements;
        for (const EndCandidate& c : ends.candidates) elements.push_back(c.element);
        if (elements.empty()) elements.push_back(ends.element);
        context->setEndElement(isStart, ends.element, ends.point);
        std::vector<std::uint32_t> members;
        context->junctionMembersReached(isStart, elements, members);
        if (members.empty()) return false;
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        for (const std::uint32_t member : members) {
            os::Point at;
            map->nodePoint(member, at);
            const float metres = os::geo::distance(point.position(), at);
            // A float outside the range of the integer type must not be cast, so the distance is
            // capped at 4.0e9, below 4294967295. Zero, negative and NaN distances give 0.
            const auto d = metres > 0.0f ? static_cast<std::uint32_t>(std::min(metres, 4.0e9f)) : 0u;
            context->addCandidate(isStart, member, junctionCostEstimate(d, options));
        }
        outCandidates = &context->candidates(isStart);
        outSeed = context->candidateSetId(isStart);
        return true;
    } catch (const map::MapFormatException&) {
        return false;
    }
}

// Cuts the path at its junctions, so n junctions give n + 1 legs. With targets S, A, J, B and the
// destination, where S and A lie in map 1 and B in map 4, the first leg runs in map 1 from the
// start point to A and the second in map 4 from B to the end point.
bool RouteBuilder::overviewLegs(AtlasRouteState& atlas, const app::RoutePlanPoint& from,
                                const app::RoutePlanPoint& to, GlobalSearchGraph& graph,
                                std::uint32_t startId, std::uint32_t endId,
                                const std::vector<OverviewPathStep>& path, OverviewLegList& legs) {
    if (path.empty()) return false;
    app::RoutePlanPoint current = from;
    std::int32_t map = app::RoutingGraph::mapOfElementId(startId);
    const map::JunctionTable* junctions = graph.junctions();
    // Reads map and current by reference as they stand at the call, so both may move on only after
    // the leg is added.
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
        if (junctionMap != GlobalSearchGraph::kJunctionMap) continue;
        // The leg ends where the current map's member of the junction lies.
        const std::uint32_t member = junctions != nullptr
                                         ? junctions->memberIn(static_cast<std::int32_t>(junction), map)
                                         : kOverviewNoId;
        RoutingMapOperations* operations = atlas.getRoutingMap(map);
        // This also covers a missing junction table, so junctions is used below without another
        // check.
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
        // The element after the junction is its member in the next map.
        map = i + 1 < path.size() ? app::RoutingGraph::mapOfElementId(path[i + 1].target)
                                  : app::RoutingGraph::mapOfElementId(endId);
        current = app::RoutePlanPoint(at);
        const std::uint32_t next = junctions->memberIn(static_cast<std::int32_t>(junction), map);
        if (next != kOverviewNoId) current.index = static_cast<std::int32_t>(app::ElementId(next).localId());
    }
    return addLeg(to, kOverviewNoId);
}

std::unique_ptr<MultiMapRoute> RouteBuilder::buildOverOverview(AtlasRouteState& atlas,
                                                               const RouteBuildRequest& request,
                                                               RoutingJamsSource* jamsSource,
                                                               RouteProgress* progress) {
    // The overview graph data lives for this build only: made here, cleared
    // on every way out.  The atlas's own table of it is emptied as the build
    // starts and on every way out too, so that no map's data read for an
    // earlier request (with its options and its kept costs) outlives it.
    RouteContextSource contexts(atlas, request.options);
    AtlasOverview* const overview = atlas.overview();
    if (overview != nullptr) overview->clearGraphData();
    // Declared after contexts and ahead of the graph and the search, so on return it runs once
    // those two are gone and while contexts still exists.
    struct ClearOnExit {
        RouteContextSource& contexts;
        AtlasOverview* overview;
        ~ClearOnExit() {
            // The contexts go first, since they hold references to the graph data.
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
    const std::uint32_t startId = app::RoutingGraph::makeElementId(request.startMap, startSeed);
    const std::uint32_t endId = app::RoutingGraph::makeElementId(request.endMap, endSeed);

    // Exact costs of the candidates inside their maps; a map's jam data that
    // answers its check keeps the jams away from that map's candidates.
    ProgressPart exact(progress, 15, 35);
    // Not zero, because findJunctionCandidates fails rather than give an empty list. With 3 start
    // and 5 end candidates the first step reports 1 * 100 / 8 = 12 percent of this part.
    const std::size_t total = startCandidates->size() + endCandidates->size();
    std::size_t done = 0;
    auto jamsFor = [&](std::int32_t map) -> RoutingJamsSource* {
        const std::unique_ptr<RoutingJamData> data = jamDataIfAny(map, jamsSource);
        return data != nullptr && !data->check() ? jamsSource : nullptr;
    };
    RoutingJamsSource* startJams = jamsFor(request.startMap);
    RoutingJamsSource* endJams = jamsFor(request.endMap);
    // Neither context is null: findJunctionCandidates succeeded for both maps, and the contexts
    // are kept since then.
    RouteContext* startContext = contexts(request.startMap);
    RouteContext* endContext = contexts(request.endMap);
    // Has to be done before the edges of the two sets are read, as adjacent takes their weight and
    // validity from the candidates.
    for (JunctionCandidate& c : *startCandidates) {
        startContext->exactCost(true, c, startJams);
        exact.setPercent(static_cast<std::int32_t>(++done * 100 / total));
    }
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
    // With no valid end candidate this list stays empty; the search then meets no target and the
    // build gives null.
    adjacentOverview(graph, contexts, endId, destination);
    std::vector<OverviewPathStep> path;
    {
        // The scope ends the watcher while the search still exists. The path is taken inside it,
        // as it needs the watcher's best record.
        TargetWatcher watcher(search, endId, std::move(destination));
        OverviewGraphAdjacency adjacency(graph, contexts);
        // The result is not read, because -1 does not rule out a route. A target at 10 with a last
        // step of 5 gives 15; if the queue runs dry before a label costs 15, run gives -1 although
        // the watcher has its target.
        search.run(adjacency, watcher, startId);
        if (!watcher.found()) return nullptr;
        setProgress(progress, 50);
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
        // Legs get equal shares whatever their length: with 3 legs 0 to 33, 33 to 66 and 66 to
        // 100. legCount is at least 1, since overviewLegs succeeds only after adding the final
        // leg.
        ProgressPart part(&legProgress, index * 100 / legCount, (index + 1) * 100 / legCount);
        const app::RouteOptions options = request.options;
        // The distance covered before the leg decides, not the leg's own length. With legs of 20,
        // 15 and 40 km the first two start at 0 and 20 km and get jams; the third starts at 35 km
        // and goes without.
        RoutingJamsSource* jams = covered < kJamLegMetres ? jamsSource : nullptr;
        if (buildLeg(atlas, leg.map, leg.from, leg.to, options, jams, &part, holders, maps) == 0)
            return nullptr;
        covered += os::geo::distance(leg.from.position(), leg.to.position());
        ++index;
    }
    std::unique_ptr<MultiMapRoute> route = assembleRoute(atlas, holders, maps, progress);
    contexts.clear();
    if (overview != nullptr) overview->clearGraphData();
    if (route != nullptr) setProgress(progress, 100);
    return route;
}

// With optimization set the estimate is the distance itself, otherwise it is scaled down: 1000
// metres give 1000 / 28 = 35, times 16 = 560. Dividing first keeps the product from overflowing,
// but anything under 28 metres becomes 0. The clamp lifts that to 1 and holds large values at
// 2147483647, so the signed result cannot turn negative, which adjacent would take as unreachable.
std::int32_t junctionCostEstimate(std::uint32_t metres, const app::RouteOptions& options) {
    const std::uint32_t m = options.optimization != 0 ? metres : metres / 28 * 16;
    return static_cast<std::int32_t>(std::clamp<std::uint32_t>(m, 1, 0x7FFFFFFFu));
}

}  // namespace routing::multimap
