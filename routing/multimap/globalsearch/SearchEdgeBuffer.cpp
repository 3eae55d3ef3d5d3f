#include "routing/multimap/globalsearch/SearchEdgeBuffer.h"

#include <algorithm>
#include <new>

#include "app/modules/RoutingGraph.h"
#include "map/atlas/JunctionTable.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/globalsearch/RestrictionRules.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"

namespace routing::multimap {

namespace {

constexpr std::uint32_t kNoBufferElement = app::RoutingGraph::kNoElement;

// -1 for no element.
std::int32_t mapOfBufferElement(std::uint32_t element) { return app::RoutingGraph::mapOfElementId(element); }

}  // namespace

SearchEdgeBuffer::SearchEdgeBuffer(GlobalSearchGraph& graph) : graph_(graph) {}

SearchEdgeBuffer::~SearchEdgeBuffer() = default;

void SearchEdgeBuffer::setSeed(int side, std::uint32_t element, std::uint32_t value, std::uint32_t length) {
    seeds_[side] = Seed{element, value, length};
}

void SearchEdgeBuffer::reset() {
    seedMaps_[kForward] = mapOfBufferElement(seeds_[kForward].element);
    seedMaps_[kBackward] = mapOfBufferElement(seeds_[kBackward].element);
    const std::uint32_t forward = seeds_[kForward].value;
    const std::uint32_t backward = seeds_[kBackward].value;
    // Seeds in one map measure every class limit against both; otherwise
    // each side against its own seed alone.
    if (seedMaps_[kForward] == seedMaps_[kBackward]) {
        listers_[kForward].setSeedValues(forward, backward);
        listers_[kBackward].setSeedValues(forward, backward);
    } else {
        listers_[kForward].setSeedValues(forward, forward);
        listers_[kBackward].setSeedValues(backward, backward);
    }
    for (int side : {kForward, kBackward}) {
        const bool inStartMap = seedMaps_[side] >= 0 && seedMaps_[side] == graph_.startMap();
        listers_[side].setCostModel(inStartMap ? graph_.jamAdjuster() : nullptr);
        plainListers_[side] = listsPlainly(listers_[side]);
    }
    clearListed();
    keeping_ = true;
}

bool SearchEdgeBuffer::listsPlainly(const EdgeLister& lister) {
    CostModel* model = lister.costModel();
    if (model == nullptr) return true;
    const auto* jams = dynamic_cast<const JamCostAdjuster*>(model);
    return jams != nullptr && jams->jamData() == nullptr;
}

void SearchEdgeBuffer::clearListed() {
    listedIndex_.clear();
    std::vector<ListedRun>().swap(listedRuns_);
    std::vector<SearchEdgeRef>().swap(listed_);
}

const SearchEdgeBuffer::ListedRun* SearchEdgeBuffer::findListed(int side, std::uint32_t element) {
    const std::uint32_t* run = listedIndex_.find(listedKey(side, element));
    return run != nullptr ? &listedRuns_[*run] : nullptr;
}

void SearchEdgeBuffer::keepListed(int side, std::uint32_t element) {
    if ((listed_.size() + buffer_.size()) * sizeof(SearchEdgeRef) +
            (listedRuns_.size() + 1) * sizeof(ListedRun) + std::size_t{listedIndex_.capacity()} * 16 >
        kListedBytes)
        return;
    // Out of memory nothing is kept: the next fill lists the element again.
    try {
        const auto first = static_cast<std::uint32_t>(listed_.size());
        listed_.insert(listed_.end(), buffer_.begin(), buffer_.end());
        listedRuns_.push_back(ListedRun{first, static_cast<std::uint32_t>(buffer_.size())});
        if (listedIndex_.insert(listedKey(side, element),
                                static_cast<std::uint32_t>(listedRuns_.size() - 1)) == nullptr)
            clearListed();
    } catch (const std::bad_alloc&) {
        clearListed();
    }
}

std::uint32_t SearchEdgeBuffer::fill(int side, std::uint32_t element, std::uint32_t code) {
    (void)code;
    // A map left out since lists nothing; a junction's listing, which
    // depends on every member's map, is not kept.
    if (keeping_ && !graph_.isExcluded(mapOfBufferElement(element))) {
        if (const ListedRun* run = findListed(side, element)) {
            const auto first = listed_.begin() + run->first;
            buffer_.assign(first, first + run->count);
            return run->count;
        }
    }
    // A junction link named afresh is remembered by the graph, unless it
    // ran out of memory: then every listing names it anew, and so must this.
    const std::uint32_t named = graph_.junctionLinkCount();
    const std::uint32_t remembered = graph_.junctionLinkIds().count();
    bool keep = false;
    const std::uint32_t n = listElement(side, element, keep);
    if (keeping_ && keep &&
        graph_.junctionLinkCount() - named == graph_.junctionLinkIds().count() - remembered)
        keepListed(side, element);
    return n;
}

std::uint32_t SearchEdgeBuffer::listElement(int side, std::uint32_t element, bool& keep) {
    buffer_.clear();
    if (element == kNoBufferElement) return 0;
    std::int32_t map = -1;
    const std::uint32_t local = app::RoutingGraph::decodeElementId(element, map);
    if (map == GlobalSearchGraph::kJunctionMap) {
        listJunction(element, local);
        return static_cast<std::uint32_t>(buffer_.size());
    }
    if (graph_.isExcluded(map)) return 0;
    if (map != graph_.startMap() && map != graph_.endMap() && graph_.usesRestrictions(map)) {
        graph_.restrictions()->adjacent(static_cast<std::uint32_t>(side), element, buffer_);
        // Over the routing graph a border node lists the roads of every map
        // that shares it, those of other maps without their turn slots, so
        // that no turn onto them is priced.  The two ends' maps are entered
        // through the junction instead, as from any other map: otherwise a
        // route could come back into the map it left over the same border
        // node, turning round for nothing, which the route built then pays.
        const auto endMap = [&](const SearchEdgeRef& ref) {
            return ref.map == graph_.startMap() || ref.map == graph_.endMap();
        };
        buffer_.erase(std::remove_if(buffer_.begin(), buffer_.end(), endMap), buffer_.end());
        addJunctionLink(element);
        return static_cast<std::uint32_t>(buffer_.size());
    }
    MapSearchGraph* graph = graph_.graphs() != nullptr ? graph_.graphs()->graphOf(map) : nullptr;
    if (graph == nullptr) return 0;
    local_.clear();
    // Special edges are counted by the graph on every listing.
    const std::size_t specials = graph->specialEdges().size();
    if (map == graph_.startMap()) {
        listers_[kForward](*graph, side, local, local_);
        keep = plainListers_[kForward];
    } else if (map == graph_.endMap()) {
        listers_[kBackward](*graph, side, local, local_);
        keep = plainListers_[kBackward];
    } else {
        classLister_(*graph, side, local, local_);
        keep = true;
    }
    if (graph->specialEdges().size() != specials) keep = false;
    buffer_.reserve(local_.size() + 1);
    for (const SearchEdge& edge : local_) {
        SearchEdgeRef ref;
        ref.map = map;
        ref.edge = edge;
        buffer_.push_back(ref);
    }
    addJunctionLink(element);
    return static_cast<std::uint32_t>(buffer_.size());
}

void SearchEdgeBuffer::listJunction(std::uint32_t junction, std::uint32_t index) {
    const map::JunctionTable* table = graph_.junctions();
    if (table == nullptr) return;
    table->members(static_cast<std::int32_t>(index), members_);
    for (const map::JunctionTable::Member& member : members_) {
        if (member.elementId == kNoBufferElement || graph_.isExcluded(mapOfBufferElement(member.elementId)))
            continue;
        buffer_.push_back(graph_.junctionId(junction, member.elementId));
    }
}

void SearchEdgeBuffer::addJunctionLink(std::uint32_t element) {
    const map::JunctionTable* table = graph_.junctions();
    if (table == nullptr) return;
    const std::int32_t index = table->junctionOf(element);
    if (index < 0) return;
    const std::uint32_t junction = app::RoutingGraph::junctionId(static_cast<std::uint32_t>(index));
    // The link between the two is one edge; this way it reaches the junction.
    SearchEdgeRef link = graph_.junctionId(junction, element);
    link.secondId = junction;
    buffer_.push_back(link);
}

}  // namespace routing::multimap
