// The restriction evaluator's walk over the atlas-level graph file: the maps
// between the start and the destination are searched there, with the cost
// row of the request's vehicle, the profile's turn costs and the vehicle's
// rules applied to every edge and turn.
#include "app/modules/RoutingGraph.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/sections/AttributeDictionary.h"
#include "map/sections/RoutingProfile.h"
#include "routing/multimap/RestrictionRules.h"

namespace routing::multimap {

namespace {

// Expands an element into the edges a search may take from it, and prices the turn between two
// edges. An atlas element id is first translated to a slot of the graph file; an element shared
// between maps is then expanded through its equivalent elements. A rule list is checked against
// time_ on first use and its outcomes stay in pairs_, with a packed header per list saying where
// they lie. Expanding a node also leaves it in currentNode_ and currentElement_, so that pricing a
// turn there needs no second lookup.
constexpr std::uint32_t kNoCost = 0xFFFFFFFFu;
constexpr std::uint32_t kAccessFlag = 1u << 22;
constexpr std::uint32_t kNoDelayRules = 1u << 31;

// A rule's addition never wraps a cost round, nor makes it the closed cost.
std::uint32_t addRuleCost(std::uint32_t cost, std::uint32_t value, std::uint32_t factor) {
    // Widened to 64 bits because the product alone can pass 32: 5,000,000 * 960 is 4,800,000,000.
    // Such a sum comes back as 0xFFFFFFFE, very dear but still open.
    const std::uint64_t sum = std::uint64_t{cost} + std::uint64_t{value} * factor;
    return sum >= kNoCost ? kNoCost - 1 : static_cast<std::uint32_t>(sum);
}

std::uint32_t fileElementId(std::int32_t slot, std::uint32_t local) {
    return static_cast<std::uint32_t>(app::RoutingGraph::makeElementId(slot, static_cast<std::int32_t>(local)));
}

}  // namespace

void RestrictionEvaluator::loadRuleList(std::uint32_t list, std::uint32_t& header) {
    std::uint32_t count = 0;
    const map::ConditionItem* items = source_.conditionGroup(list, count);
    // The header must be built before the loop appends, since the present size of pairs_ is the
    // index of the list's first outcome. Three rules loaded when pairs_ holds 10 entries give
    // 0x03000A00: count 3 in the top byte, first index 10 in bits 8 to 23.
    header = (count & 0xFF) << 24 | (static_cast<std::uint32_t>(pairs_.size()) & 0xFFFF) << 8;
    for (std::uint32_t i = 0; i < count; ++i) {
        const RestrictionRule rule = RestrictionRule::fromItem(items[i]);
        // The condition is evaluated here and only its result code is kept, so a loaded list stays
        // tied to the time_ it was checked with.
        pairs_.push_back(RulePair{check(rule, time_), static_cast<std::uint32_t>(rule.actionLimit)});
    }
}

bool RestrictionEvaluator::applyEdgeRules(map::TGraphEdge& entry, std::uint32_t& cost) {
    // The upper 14 bits of w0 number the edge's rule list; 0 means the edge has no rules.
    const std::uint32_t list = entry.w0 >> 18;
    if (list == 0) return true;
    if (list >= ruleListHeaders_.size()) map::throwMapFormat();
    std::uint32_t& header = ruleListHeaders_[list];
    // A zero count byte marks a list not loaded yet. A list without rules keeps it at zero and is
    // simply looked up again.
    if ((header >> 24) == 0) loadRuleList(list, header);
    const std::uint32_t first = (header >> 8) & 0xFFFF;
    const std::uint32_t end = first + (header >> 24);
    // Rules act in list order, so of two that touch the access flag the later one wins, while a
    // forbidding rule ends the walk at once.
    for (std::uint32_t i = first; i < end && i < pairs_.size(); ++i) {
        const RulePair& pair = pairs_[i];
        switch (pair.code) {
        case kRuleSetsFlag:
            entry.w1 |= kAccessFlag;
            break;
        case kRuleClearsFlag:
            entry.w1 &= ~kAccessFlag;
            break;
        case kRuleForbidden:
            return false;
        case kRulePenalty:
            // A cost of 5000 with a penalty value of 2 becomes 6920. Edges with bit 31 of w1 set
            // keep their cost, though their other rules still apply.
            if (cost != kNoCost && (entry.w1 & kNoDelayRules) == 0) cost = addRuleCost(cost, pair.value, 960);
            break;
        default:
            break;
        }
    }
    return true;
}

bool RestrictionEvaluator::applyTurnRules(TurnResult& turn) {
    // The low byte of a turn entry is its class and the rest its rule list, so 0x0305 is class 5
    // with list 3, and anything under 256 has no list.
    if (turn.entry < 256) return true;
    const std::uint32_t list = turn.entry >> 8;
    if (list >= ruleListHeaders_.size()) map::throwMapFormat();
    std::uint32_t& header = ruleListHeaders_[list];
    if ((header >> 24) == 0) loadRuleList(list, header);
    const std::uint32_t first = (header >> 8) & 0xFFFF;
    const std::uint32_t end = first + (header >> 24);
    for (std::uint32_t i = first; i < end && i < pairs_.size(); ++i) {
        const RulePair& pair = pairs_[i];
        if (pair.code == kRuleForbidden) return false;
        if (pair.code == kRulePenalty && turn.cost != kNoCost) turn.cost = addRuleCost(turn.cost, pair.value, 16);
    }
    return true;
}

void RestrictionEvaluator::turnCost(TurnResult& out, std::uint32_t fromSlot, std::uint32_t nodeId,
                                    std::uint32_t toSlot) {
    out = TurnResult{};
    // Slots count from 1. With no slot on either side there is no turn to price, and the default
    // result stands.
    if (fromSlot == 0 || (toSlot & 0xFF) == 0) return;
    std::uint32_t node;
    // nodeEdges records the id and the node together, so a match means currentNode_ is this very
    // node. Any other node has to be found through its map's graph slot.
    if (nodeId == currentElement_) {
        node = currentNode_.turnTableIndex();
    } else {
        const app::RoutingGraph::ElementIdParts parts = app::RoutingGraph::decodeElementId(nodeId);
        const std::int32_t slot = source_.graphSlotOfMap(parts.mapNumber);
        if (slot < 0) return;
        node = source_.turnTableIndex(static_cast<std::uint32_t>(slot), parts.localId);
    }
    const map::TurnTable* table = source_.turnTable(node);
    const std::uint32_t row = (fromSlot - 1) & 0xFF;
    const std::uint32_t column = (toSlot - 1) & 0xFF;
    std::uint32_t entry = 0;
    if (table != nullptr && row < table->rows && column < table->columns) {
        // Cells lie row by row: with 4 columns, row 2 and column 1 are cell 9. A turn outside the
        // table keeps entry 0, which is still priced as class 0.
        const std::uint32_t at = column + row * table->columns;
        if (at < table->cells.size()) entry = table->cells[at];
    }
    // Read as signed, class bytes from 128 up turn negative and take no cost from the profile.
    const auto turnClass = static_cast<std::int8_t>(entry & 0xFF);
    std::uint32_t base = 0;
    if (profileRecord_ != nullptr && turnClass >= 0 &&
        static_cast<std::size_t>(turnClass) < profileRecord_->turnCosts.size()) {
        base = static_cast<std::uint32_t>(profileRecord_->turnCosts[static_cast<std::size_t>(turnClass)]);
    }
    out = TurnResult{entry, 0, base};
    // A forbidden turn drops its table entry and carries the closed cost.
    if (!applyTurnRules(out)) out = TurnResult{4, 0, kNoCost};
}

void RestrictionEvaluator::nodeEdges(std::uint32_t side, std::uint32_t fileId, std::vector<SearchEdgeRef>& out) {
    const app::RoutingGraph::ElementIdParts parts = app::RoutingGraph::decodeElementId(fileId);
    // Ids made for the graph file carry a graph slot where atlas ids carry a map number.
    const std::int32_t slot = parts.mapNumber;
    const std::int32_t map = source_.mapOfGraphSlot(slot);
    if (map < 0) return;
    const std::uint32_t local = parts.localId;
    currentElement_ = static_cast<std::uint32_t>(app::RoutingGraph::makeElementId(map, static_cast<std::int32_t>(local)));
    // The file keeps one stream per search direction; any side other than
    // the backward one reads through the forward stream.
    source_.readNode(side == 1 ? 1 : 0, static_cast<std::uint32_t>(slot), local, currentNode_);
    const std::uint32_t costClass = currentNode_.costClass();
    if (costClass >= costColumns_.size()) map::throwMapFormat();
    const std::uint32_t row = costColumns_[costClass];
    const bool grouped = source_.isSharedElement(static_cast<std::uint32_t>(slot), local);
    const std::size_t n = currentNode_.edges.size();
    out.reserve(out.size() + n);
    for (std::size_t i = 0; i < n; ++i) {
        map::TGraphEdge entry = currentNode_.edges[i];
        if (side == 0 && (entry.w1 & (1u << 20)) == 0) continue;
        if (side == 1 && (entry.w1 & (1u << 21)) == 0) continue;
        // Costs are stored as rows of n, one cost per edge: with 3 edges, row 2 and edge 1 are at
        // index 7.
        const std::size_t at = i + std::size_t{row} * n;
        if (at >= currentNode_.costs.size()) map::throwMapFormat();
        std::uint32_t cost = currentNode_.costs[at];
        if (cost == kNoCost) continue;
        // The rules work on the local copy of the edge, so the flags they change reach the search
        // edge below but not currentNode_.
        if (!applyEdgeRules(entry, cost)) continue;
        if (grouped) entry.w1 &= ~(0xFu << 23);
        SearchEdgeRef ref;
        ref.map = map;
        SearchEdge::fromPackedEdge(ref.edge, entry.w0, entry.w1);
        ref.edge.words[1] = cost;
        out.push_back(ref);
    }
}

void RestrictionEvaluator::adjacent(std::uint32_t side, std::uint32_t elementId, std::vector<SearchEdgeRef>& out) {
    out.clear();
    const app::RoutingGraph::ElementIdParts parts = app::RoutingGraph::decodeElementId(elementId);
    const std::int32_t slot = source_.graphSlotOfMap(parts.mapNumber);
    if (slot < 0) return;
    // The all-ones id is passed on as it is, not rebuilt from its parts.
    const std::uint32_t fileId = elementId == kNoCost ? kNoCost : fileElementId(slot, parts.localId);
    if (source_.isSharedElement(static_cast<std::uint32_t>(slot), parts.localId)) {
        source_.equivalentElements(fileId, memberList_);
        // nodeEdges appends, so the members' edges gather in one list. The element's own edges
        // come in only if the member list names it.
        for (std::uint32_t member : memberList_) nodeEdges(side, member, out);
    } else {
        nodeEdges(side, fileId, out);
    }
}

}  // namespace routing::multimap
