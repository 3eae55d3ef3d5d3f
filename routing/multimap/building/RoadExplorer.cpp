/*
 * Runs a cheapest-first walk over the atlas's road graphs and hands out one settled node per step.
 * Creation builds the request, then the graph set, the global graph and a seeded search, each
 * resting on the ones before it. A step pops the cheapest label, relaxes the edges leaving its
 * node and then shows that node to the visitor. A label carries its path's cost, which orders the
 * queue, its total length, and three lengths counted since the path last used an element of the
 * visitor's set; the limited one is held against the visitor's maximum.
 */
#include "routing/multimap/building/RoadExplorer.h"

#include <new>

#include "app/modules/RoutingGraph.h"
#include "base/geometry/FixedTrig.h"
#include "routing/multimap/building/AtlasRouteState.h"
#include "routing/multimap/building/RouteBuildSupport.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/building/SearchGraphSet.h"
#include "routing/multimap/data/AtlasRouting.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/globalsearch/SearchEdgeBuffer.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"

namespace routing::multimap {

namespace {

constexpr std::uint32_t kExplorerNoId = app::RoutingGraph::kNoElement;
constexpr std::uint32_t kExplorerClosedTurn = 0xFFFFFFFFu;
constexpr std::uint32_t kExplorerLength24 = 0xFFFFFF;

// Seed edges (made from a seed position) carry this bit in word 2, and the
// element under the position in word 9.
constexpr std::uint32_t kExplorerSeedEdge = SearchEdge::kSeed;

bool explorerCountsAtFifth(std::uint32_t kind) { return kind == 7 || kind == 8 || kind == 9 || kind == 11; }
bool explorerCountsNothing(std::uint32_t kind) { return kind == 8 || kind == 9 || kind == 11; }

// What the walk reads of one adjacency record.
struct ExplorerEdge {
    bool special = false;
    bool seed = false;
    bool restricted = false;
    bool against = false;
    // The road element the record stands for (for a seed edge the element
    // under the position).
    std::uint32_t element = kExplorerNoId;
    std::uint32_t length = 0;
    std::uint32_t kind = 0;
};

ExplorerEdge explorerEdgeOf(const SearchEdgeRef& ref) {
    ExplorerEdge e;
    e.special = ref.isVirtual != 0;
    if (e.special) {
        e.element = ref.edgeId();
        return e;
    }
    const SearchEdge& edge = ref.edge;
    e.seed = (edge.words[2] & kExplorerSeedEdge) != 0;
    e.restricted = (edge.flags() & SearchEdge::kSourceFlag) != 0;
    e.against = edge.direction() == 0;
    e.element = e.seed ? app::RoutingGraph::makeElementId(ref.map, edge.words[9]) : ref.edgeId();
    e.length = edge.value24();
    e.kind = edge.roadClass();
    return e;
}

// Saturates instead of wrapping: an overflowed sum comes out below a and is replaced by
// 0xFFFFFFFF. A wrapped length would look short and pass the limit test. With a maximum of
// 0xFFFFFFFF no sum can exceed it, so the walk is unlimited.
std::uint32_t explorerAdd(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t sum = a + b;
    return sum < a ? 0xFFFFFFFFu : sum;
}

}  // namespace

// Doubling the local id frees its lowest bit for the direction: local id 5 on map 3 becomes 10
// along and 11 against, still on map 3.
std::uint32_t directedElementId(std::uint32_t element, bool against) {
    if (element == kExplorerNoId) return kExplorerNoId;
    std::int32_t map = -1;
    const std::uint32_t local = app::RoutingGraph::decodeElementId(element, map);
    return app::RoutingGraph::makeElementId(map, local * 2) + (against ? 1u : 0u);
}

// A length of 100 gives 100, 20 and 100 for kind 7, but 100, 20 and 0 for kind 8. The division
// drops the remainder edge by edge, so two edges of 9 add 1 + 1 = 2 to the weighted length, not 3.
ExplorerLengths explorerLengths(std::uint32_t length, std::uint32_t roadKind) {
    ExplorerLengths lengths;
    lengths.length = length;
    lengths.weighted = explorerCountsAtFifth(roadKind) ? length / 5 : length;
    lengths.limited = explorerCountsNothing(roadKind) ? 0 : length;
    return lengths;
}

std::uint32_t RouteBuilder::adjacentGlobal(SearchEdgeBuffer& buffer, std::int32_t side,
                                           std::uint32_t element) {
    return buffer.fill(side, element, 0);
}

// ---------------------------------------------------------------------------
// ExplorerSearch

ExplorerSearch::ExplorerSearch(GlobalSearchGraph& graph, const ExplorerLimits& limits)
    : graph_(graph), limits_(limits), buffer_(std::make_unique<SearchEdgeBuffer>(graph)) {}

ExplorerSearch::~ExplorerSearch() = default;

bool ExplorerSearch::ok() const { return labels_.ok() && index_.ok(); }

// Flags of 0 give the root parent 0, which is how relax and nodeRecord tell the start from other
// labels. The total goes into kTotal alone, so an initial length neither changes the order of the
// walk nor uses up the maximum.
std::uint32_t ExplorerSearch::seed(std::uint32_t node, std::uint32_t total) {
    if (node == kExplorerNoId) return 0;
    const std::uint32_t label = newLabel(node, 0);
    if (label == 0) return 0;
    std::uint32_t* r = labels_.record(label);
    r[ExplorerLabel::kNode] = node;
    r[ExplorerLabel::kFlags] = 0;
    r[ExplorerLabel::kElement] = kExplorerNoId;
    r[ExplorerLabel::kTotal] = total;
    buffer_->setSeed(SearchEdgeBuffer::kForward, node, 0, 0);
    buffer_->reset();
    return label;
}

std::uint32_t ExplorerSearch::expandNext() {
    if (labels_.isEmpty()) return 0;
    const std::uint32_t label = labels_.pop();
    const std::uint32_t node = labels_.record(label)[ExplorerLabel::kNode];
    RouteBuilder::adjacentGlobal(*buffer_, SearchEdgeBuffer::kForward, node);
    edges_ = buffer_->edges();
    for (const SearchEdgeRef& edge : edges_) relax(label, edge);
    return label;
}

std::uint32_t ExplorerSearch::newLabel(std::uint32_t node, std::uint32_t cost) {
    // Parents are kept in 20 bits: the walk ends growing there.
    const std::uint32_t next = labels_.count();
    // Label 0xFFFFF is the last that fits; a higher number stored as a parent would spill into the
    // slot code above it.
    if (next > ExplorerLabel::kParentMask) return 0;
    LabelIndex::Undo undo;
    // The node is indexed under the number the next label should get, before that label exists. If
    // create answers with another number the entry is undone, or find would lead to a label that
    // is not this node's.
    if (!index_.insert(0, node, 0, next, &undo)) return 0;
    const std::uint32_t label = labels_.create(cost);
    if (label != next) {
        index_.revert(undo);
        return 0;
    }
    return label;
}

bool ExplorerSearch::relax(std::uint32_t from, const SearchEdgeRef& ref) {
    // Pages never move: the parent's words stay where they are while labels
    // are made.
    const std::uint32_t* l = labels_.record(from);
    const std::uint32_t flags = l[ExplorerLabel::kFlags];
    const ExplorerEdge e = explorerEdgeOf(ref);

    // A change of access restriction may not follow another one at once.
    const bool lRestricted = (flags & ExplorerLabel::kRestricted) != 0;
    // Restricted, open, restricted is refused at the third road; restricted, open, open passes.
    // Special records skip this test and the passability test below.
    if (!e.special && (flags & ExplorerLabel::kRestrictionChanged) != 0 && e.restricted != lRestricted)
        return false;
    if (!e.special && !ref.isPassable(0)) return false;

    const std::uint32_t directed = directedElementId(e.element, e.against);
    const bool inSet = e.special || limits_.visitor->inSet(directed);
    // A kind that counts nothing is still tested as 1, although 0 is added to the label later.
    // With a maximum of 50, such a road outside the set is admitted from a limited length of 49,
    // which stays 49, but refused from 50.
    const std::uint32_t counted = e.special || explorerCountsNothing(e.kind) ? 1 : e.length;
    if (!inSet && explorerAdd(l[ExplorerLabel::kLimited], counted) > limits_.maximumLength) return false;
    const std::uint32_t c = e.special ? 1 : e.length;

    TurnResult turn;
    graph_.turnEntryAt(turn, ExplorerLabel::exitCode(flags), l[ExplorerLabel::kNode], ref.edge.leaveSlot());
    if (turn.cost == kExplorerClosedTurn) return false;
    // The turn cost enters the cost but not kTotal, so the queue is ordered by length plus turns.
    // Where turns cost something, a node settled later can have a smaller total.
    const std::uint32_t cost = explorerAdd(explorerAdd(l[ExplorerLabel::kCost], c), turn.cost);

    const std::uint32_t target = ref.reachedNodeId();
    if (target == kExplorerNoId) return false;
    // A known node is changed only while its label is queued and the new cost is strictly lower.
    // On a tie the first path stays, and a settled node is not reopened.
    std::uint32_t label = index_.find(0, target, 0);
    if (label == 0) {
        label = newLabel(target, cost);
        if (label == 0) return false;
    } else if (labels_.isQueued(label) && cost < labels_.record(label)[ExplorerLabel::kCost]) {
        labels_.lowerKey(label, cost);
    } else {
        return false;
    }

    std::uint32_t* r = labels_.record(label);
    r[ExplorerLabel::kNode] = target;
    r[ExplorerLabel::kElement] = e.element;
    // The path words are rewritten for a lowered label too, since the old ones describe the path
    // just replaced. Each slot has four bits; a value above 15 would run into the next field.
    std::uint32_t newFlags = (from & ExplorerLabel::kParentMask) |
                             (ref.edge.leaveSlot() << ExplorerLabel::kCodeShift) |
                             (ref.edge.reachSlot() << ExplorerLabel::kExitCodeShift);
    if (e.restricted) newFlags |= ExplorerLabel::kRestricted;
    // The root has no road to differ from, so the first edge off it sets no change mark. Starting
    // on a restricted road and then taking an open one is therefore the first change.
    if (ExplorerLabel::parent(flags) != 0 && lRestricted != e.restricted)
        newFlags |= ExplorerLabel::kRestrictionChanged;
    if (e.special || e.seed) newFlags |= ExplorerLabel::kSpecial;
    if (e.against) newFlags |= ExplorerLabel::kAgainst;
    r[ExplorerLabel::kFlags] = newFlags;
    r[ExplorerLabel::kTotal] = explorerAdd(l[ExplorerLabel::kTotal], c);
    if (inSet) {
        r[ExplorerLabel::kOffSet] = 0;
        r[ExplorerLabel::kWeighted] = 0;
        r[ExplorerLabel::kLimited] = 0;
    } else {
        const ExplorerLengths add = explorerLengths(c, e.special ? 0 : e.kind);
        r[ExplorerLabel::kOffSet] = explorerAdd(l[ExplorerLabel::kOffSet], add.length);
        r[ExplorerLabel::kWeighted] = explorerAdd(l[ExplorerLabel::kWeighted], add.weighted);
        r[ExplorerLabel::kLimited] = explorerAdd(l[ExplorerLabel::kLimited], add.limited);
    }
    return true;
}

// ---------------------------------------------------------------------------
// RoadExplorer

RoadExplorer::RoadExplorer(AtlasRouteState& atlas, const os::Point& point, const app::RouteOptions& options,
                           RoadExplorerVisitor& visitor)
    : atlas_(atlas), request_(std::make_unique<RouteBuildRequest>(&atlas, false)), visitor_(visitor) {
    request_->from = app::RoutePlanPoint(point);
    request_->options = options;
    // The search works on a copy of these limits and the maximum is asked for once, here, so a
    // later change of the visitor's answer has no effect. The visitor must outlive the explorer.
    limits_.visitor = &visitor;
    limits_.maximumLength = visitor.maximumLength();
}

RoadExplorer::~RoadExplorer() {
    // The search and its graph go before the graph set they read, the
    // request last.
    search_.reset();
    // The graph was given raw pointers to the graph set and to the options inside the request, so
    // both must still exist while it is destroyed.
    graph_.reset();
    graphSet_.reset();
    request_.reset();
}

std::unique_ptr<RoadExplorer> RoadExplorer::create(AtlasRouteState& atlas, const os::Point& point,
                                                   const app::RouteOptions& options,
                                                   RoadExplorerVisitor& visitor, std::uint32_t initialLength,
                                                   std::uint32_t startElement) {
    try {
        std::unique_ptr<RoadExplorer> explorer(new RoadExplorer(atlas, point, options, visitor));
        explorer->start(initialLength, startElement);
        return explorer;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void RoadExplorer::start(std::uint32_t initialLength, std::uint32_t startElement) {
    graphSet_ = std::make_unique<SearchGraphSet>(atlas_.routing(), request_->options);
    std::uint32_t start = startElement;
    if (start == kExplorerNoId) {
        atlas_.junctionView();
        start = seedAtPoint();
        // The graph and search stay null here, and step then answers 0. No start found is thus
        // told apart from memory failure, for which create returns null.
        if (start == kExplorerNoId) return;
    } else {
        startMap_ = app::RoutingGraph::mapOfElementId(start);
    }
    GlobalSearchGraphParams params;
    request_->startMap = startMap_;
    params.junctions = atlas_.routing().junctionTable();
    params.graphs = graphSet_.get();
    params.startMap = startMap_;
    params.endMap = GlobalSearchGraph::kJunctionMap;
    params.options = &request_->options;
    graph_ = std::make_unique<GlobalSearchGraph>(std::move(params), GlobalSearchGraph::Form::kGlobal);
    auto search = std::make_unique<ExplorerSearch>(*graph_, limits_);
    // The search is kept only once its root is queued, so hasSearch implies a start. The exception
    // is what create turns into null.
    if (!search->ok() || search->seed(start, initialLength) == 0) throw std::bad_alloc();
    search_ = std::move(search);
}

std::uint32_t RoadExplorer::seedAtPoint() {
    std::int32_t map = -1;
    std::uint32_t polygon = 0;
    if (!atlas_.findRoutingMapOf(request_->from.position(), atlas_.listRoutingMaps(), map, polygon))
        return kExplorerNoId;
    request_->startMap = map;
    request_->endMap = map;
    std::uint32_t seed = kExplorerNoId;
    std::vector<EdgePosition> positions;
    std::uint32_t offset = 0;
    if (RouteBuilder::seedEnd(atlas_, *graphSet_, *request_, true, nullptr, seed, positions, offset) == 0)
        return kExplorerNoId;
    startMap_ = map;
    return app::RoutingGraph::makeElementId(map, seed);
}

// The edges are relaxed before the visitor sees the node, so inSet is asked about roads leaving it
// before visit is called for it. A set enlarged inside visit affects later nodes, not this one's
// edges. A 0 from the visitor is not remembered: another call would settle the next label.
std::int32_t RoadExplorer::step() {
    if (graph_ == nullptr || search_ == nullptr) return 0;
    const std::uint32_t label = search_->expandNext();
    if (label == 0) return 0;
    ExplorerNodeRecord record;
    nodeRecord(label, record);
    return visitor_.visit(record);
}

// For label 0 or one past the last, the ids stay 0xFFFFFFFF and the rest 0. A label still queued
// can be read too, but a cheaper path may yet replace its words.
void RoadExplorer::nodeRecord(std::uint32_t label, ExplorerNodeRecord& out) {
    out = ExplorerNodeRecord{};
    if (search_ == nullptr || label == 0 || label >= search_->labelCount()) return;
    const std::uint32_t* r = search_->label(label);
    const std::uint32_t flags = r[ExplorerLabel::kFlags];
    const std::uint32_t parent = ExplorerLabel::parent(flags);
    out.label = label;
    out.parentLabel = parent;
    out.node = r[ExplorerLabel::kNode];
    out.element = r[ExplorerLabel::kElement];
    out.directedElement = directedElementId(out.element, (flags & ExplorerLabel::kAgainst) != 0);
    out.total = r[ExplorerLabel::kTotal];
    out.offSet = r[ExplorerLabel::kOffSet];
    out.weighted = r[ExplorerLabel::kWeighted];
    const os::Point at = graph_->nodePoint(out.node);
    const os::Point from = parent != 0 ? graph_->nodePoint(search_->label(parent)[ExplorerLabel::kNode]) : at;
    out.x = at.x;
    out.y = at.y;
    out.parentX = from.x;
    out.parentY = from.y;
    // Summed in 64 bits, as two 32-bit coordinates can overflow their own type.
    const std::int64_t middle = (static_cast<std::int64_t>(at.y) + from.y) / 2;
    out.cosine = os::fixedCos(static_cast<std::int32_t>(middle));
}

std::unique_ptr<RoadExplorer> exploreRoads(AtlasRouteState& atlas, const os::Point& point,
                                           const app::RouteOptions& options, RoadExplorerVisitor& visitor,
                                           std::uint32_t initialLength, std::uint32_t startElement) {
    return RoadExplorer::create(atlas, point, options, visitor, initialLength, startElement);
}

}  // namespace routing::multimap
