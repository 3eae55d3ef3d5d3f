/*
 * Presents several maps to a route search as one graph: an element id is split into a map and a
 * local index, and the question goes to that map's graph. Junctions have a map number of their
 * own, kJunctionMap, with no graph behind it, so links between a junction and its members become
 * virtual records numbered on demand. A link id resolves only after junctionId or
 * overviewJunctionId has issued it on the same object. Turn costs come from the map's graph or,
 * where restrictions apply, from the evaluator.
 */
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"

#include "app/modules/RoutingGraph.h"
#include "map/atlas/JunctionTable.h"
#include "map/sections/TGraph.h"
#include "routing/multimap/globalsearch/RestrictionRules.h"
#include "routing/multimap/globalsearch/SearchLabels.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"

namespace routing::multimap {

namespace {

// Marks an absent element; it is tested before an id is split, because splitting it would give a
// meaningless map and index.
constexpr std::uint32_t kGlobalNoId = 0xFFFFFFFFu;

struct GlobalSplitId {
    std::int32_t map;
    std::uint32_t local;
};

GlobalSplitId globalSplitId(std::uint32_t id) {
    GlobalSplitId split{-1, 0};
    split.local = app::RoutingGraph::decodeElementId(id, split.map);
    return split;
}

}  // namespace

SearchGraphProvider::~SearchGraphProvider() = default;
OverviewRecordSource::~OverviewRecordSource() = default;
GraphSectionRecords::~GraphSectionRecords() = default;

GlobalSearchGraphParams::GlobalSearchGraphParams() = default;
GlobalSearchGraphParams::~GlobalSearchGraphParams() = default;
GlobalSearchGraphParams::GlobalSearchGraphParams(GlobalSearchGraphParams&&) noexcept = default;
GlobalSearchGraphParams& GlobalSearchGraphParams::operator=(GlobalSearchGraphParams&&) noexcept = default;

// Outside the global form the start and end maps stay -1 and no evaluator is built, so
// usesRestrictions is false for every map. The bit set has kJunctionMap + 1 bits so that
// kJunctionMap itself is a valid index.
GlobalSearchGraph::GlobalSearchGraph(GlobalSearchGraphParams params, Form form)
    : form_(form),
      junctions_(params.junctions),
      graphs_(params.graphs),
      overview_(params.overview),
      startMap_(form == Form::kGlobal ? params.startMap : -1),
      endMap_(form == Form::kGlobal ? params.endMap : -1),
      graphFile_(form == Form::kGlobal ? params.graphFile : nullptr),
      excluded_(os::BitSet::create(kJunctionMap + 1)) {
    if (form == Form::kGlobal) {
        adjuster_ = std::move(params.startAdjuster);
        // The evaluator is given references to both objects, so it is built only when the file is
        // loaded and options exist. Without it, turns are answered by the map graphs.
        if (graphFile_ != nullptr && graphFile_->isLoaded() && params.options != nullptr) {
            evaluator_ = std::make_unique<RestrictionEvaluator>(*graphFile_, *params.options);
        }
    } else if (params.overviewElements != nullptr) {
        overviewElements_ = std::make_unique<OverviewElementTable>(*params.overviewElements);
    }
}

GlobalSearchGraph::~GlobalSearchGraph() = default;

bool GlobalSearchGraph::isExcluded(std::int32_t map) const {
    return map >= 0 && map <= kJunctionMap && excluded_.test(static_cast<std::uint32_t>(map)) != 0;
}

// The upper bound is exclusive, unlike in isExcluded, because kJunctionMap has no graph. Callers
// must handle null.
MapSearchGraph* GlobalSearchGraph::graphOf(std::int32_t map) const {
    if (graphs_ == nullptr || map < 0 || map >= kJunctionMap) return nullptr;
    return graphs_->graphOf(map);
}

os::Point GlobalSearchGraph::nodePoint(std::uint32_t nodeId) {
    if (nodeId == kGlobalNoId) return os::Point{};
    GlobalSplitId id = globalSplitId(nodeId);
    if (id.map == kJunctionMap) {
        if (junctions_ == nullptr) return os::Point{};
        std::vector<map::JunctionTable::Member> members;
        junctions_->members(static_cast<std::int32_t>(id.local), members);
        if (members.empty()) return os::Point{};
        // A junction takes the position of its first member. If that member were itself in
        // kJunctionMap, graphOf would return null and the default point would result.
        id = globalSplitId(members.front().elementId);
    }
    MapSearchGraph* graph = graphOf(id.map);
    return graph != nullptr ? graph->nodePoint(id.local) : os::Point{};
}

void GlobalSearchGraph::turnCost(TurnResult& out, std::uint32_t fromEdge, std::uint32_t node,
                                 std::uint32_t toEdge) {
    out = TurnResult{};
    if (fromEdge == kGlobalNoId || node == kGlobalNoId || toEdge == kGlobalNoId) return;
    const GlobalSplitId from = globalSplitId(fromEdge);
    const GlobalSplitId at = globalSplitId(node);
    const GlobalSplitId to = globalSplitId(toEdge);
    // A turn is priced only when both edges and the node lie in one ordinary map; otherwise the
    // freshly reset result stands.
    if (from.map != at.map || to.map != at.map || at.map == kJunctionMap) return;
    if (MapSearchGraph* graph = graphOf(at.map)) graph->turnCost(out, from.local, at.local, to.local);
}

bool GlobalSearchGraph::usesRestrictions(std::int32_t map) const {
    return map != startMap_ && map != endMap_ && evaluator_ != nullptr && graphFile_ != nullptr &&
           graphFile_->graphSlotOfMap(map) != -1;
}

// The table is keyed by pair, so finding a pair from its id scans the entries one by one. On
// failure both outputs are left untouched.
bool GlobalSearchGraph::junctionLinkOf(std::uint32_t linkId, std::uint32_t& member, std::uint32_t& junction) {
    os::HashMap<os::PairKey, std::uint32_t>::Iterator it(linkIds_);
    while (const std::uint32_t* value = it.next()) {
        if (*value == linkId) {
            member = it.key().k0;
            junction = it.key().k1;
            return true;
        }
    }
    return false;
}

// Returns 0 for an unknown link; use junctionLinkOf when success must be known separately.
std::uint32_t GlobalSearchGraph::lookupByValue(std::uint32_t linkId) {
    std::uint32_t member = 0;
    std::uint32_t junction = 0;
    return junctionLinkOf(linkId, member, junction) ? junction : 0;
}

std::uint32_t GlobalSearchGraph::linkIdOf(std::uint32_t junction, std::uint32_t member) {
    // The key holds the member first, the reverse of the parameter order, and junctionLinkOf reads
    // it back that way.
    const os::PairKey key{member, junction};
    if (const std::uint32_t* known = linkIds_.find(key)) return *known;
    const std::uint32_t id = kJunctionLinkBase | linkCounter_;
    // Out of memory the id is still handed out, only not remembered.
    linkIds_.insert(key, id);
    // Advances only for new pairs: with the counter at 5, a new pair gets kJunctionLinkBase | 5
    // and the next one kJunctionLinkBase | 6, while a remembered pair keeps its id.
    ++linkCounter_;
    return id;
}

SearchEdgeRef GlobalSearchGraph::junctionId(std::uint32_t junction, std::uint32_t member) {
    SearchEdgeRef ref;
    ref.isVirtual = 1;
    ref.map = 0;
    // Shift binds tighter than |, so the mask clears both passable bits and the lowest kind bit,
    // leaving the rest of the word alone.
    ref.edge.words[3] &= ~(SearchEdge::kPassable0 | SearchEdge::kPassable1 | 1u << SearchEdge::kKindShift);
    ref.firstId = linkIdOf(junction, member);
    ref.secondId = member;
    return ref;
}

SearchEdgeRef GlobalSearchGraph::recordOf(std::uint32_t elementId, std::uint32_t orientation) {
    SearchEdgeRef ref;
    if (elementId == kGlobalNoId) return ref;
    const GlobalSplitId id = globalSplitId(elementId);
    if (id.map == kJunctionMap) {
        std::uint32_t member = 0;
        std::uint32_t junction = 0;
        if (junctionLinkOf(elementId, member, junction)) {
            ref.isVirtual = 1;
            ref.firstId = elementId;
            ref.secondId = member;
        }
        return ref;
    }
    ref.map = id.map;
    // With no graph for the map, the reference still carries the map number but keeps its default
    // edge.
    if (MapSearchGraph* graph = graphOf(id.map)) graph->edgeDescriptor(ref.edge, id.local, orientation, 0);
    return ref;
}

TGraphEdgeRef GlobalSearchGraph::overviewRecordOf(std::uint32_t elementId) {
    if (elementId == kGlobalNoId) return TGraphEdgeRef::none();
    const GlobalSplitId id = globalSplitId(elementId);
    if (id.map == kJunctionMap) return findTGraphEdgeRef(*this, elementId);
    TGraphEdgeRef ref;
    ref.map = id.map;
    // A missing source or a failed read yields an all-zero record, so partly written data never
    // gets out.
    if (overview_ == nullptr || !overview_->overviewRecord(id.map, id.local, ref.record)) ref.record.fill(0);
    return ref;
}

// Draws on the same numbering as junctionId, so a remembered pair has one id in both kinds of
// record.
TGraphEdgeRef GlobalSearchGraph::overviewJunctionId(std::uint32_t junction, std::uint32_t member) {
    return TGraphEdgeRef::makeVirtual(linkIdOf(junction, member), member);
}

void GlobalSearchGraph::turnEntryAt(TurnResult& out, std::uint32_t fromSlot, std::uint32_t nodeId,
                                    std::uint32_t toSlot) {
    out = TurnResult{};
    // Only the low byte of toSlot decides whether it is empty: 0x300 is rejected, 0x301 goes on.
    // fromSlot is tested whole.
    if (nodeId == kGlobalNoId || fromSlot == 0 || (toSlot & 0xFF) == 0) return;
    const GlobalSplitId id = globalSplitId(nodeId);
    if (usesRestrictions(id.map)) {
        // The evaluator takes the full node id, whereas the map graph below takes the local one.
        evaluator_->turnCost(out, fromSlot, nodeId, toSlot);
        return;
    }
    if (MapSearchGraph* graph = graphOf(id.map)) graph->turnEntryAt(out, fromSlot, id.local, toSlot);
}

// Looks up without issuing, so an id that was never handed out gives none() instead of a new link.
TGraphEdgeRef findTGraphEdgeRef(GlobalSearchGraph& owner, std::uint32_t linkId) {
    std::uint32_t member = 0;
    std::uint32_t junction = 0;
    if (!owner.junctionLinkOf(linkId, member, junction)) return TGraphEdgeRef::none();
    return TGraphEdgeRef::makeVirtual(linkId, member);
}

std::uint32_t graphSectionValue(GraphSectionRecords& section, std::uint32_t edge) {
    return section.readEdgeRecord(edge)[1];
}

}  // namespace routing::multimap
