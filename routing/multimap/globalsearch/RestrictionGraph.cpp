// The restriction evaluator's walk over the atlas-level graph file: the maps
// between the start and the destination are searched there, with the cost
// row of the request's vehicle, the profile's turn costs and the vehicle's
// rules applied to every edge and turn.
#include "app/modules/RoutingGraph.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/sections/AttributeDictionary.h"
#include "map/sections/RoutingProfile.h"
#include "routing/multimap/globalsearch/RestrictionRules.h"

namespace routing::multimap {

namespace {

// Marks a closed edge or turn. nodeEdges leaves such edges out, and a penalty never opens one
// again.
constexpr std::uint32_t kRestrictedNoCost = 0xFFFFFFFFu;
constexpr std::uint32_t kRestrictedAccessFlag = 1u << 22;
// Bit 31 of w1: penalty rules leave the edge's cost alone, while its other rules still apply.
constexpr std::uint32_t kRestrictedNoDelayRules = 1u << 31;

// A rule's addition never wraps a cost round, nor makes it the closed cost.
std::uint32_t addRestrictedCost(std::uint32_t cost, std::uint32_t value, std::uint32_t factor) {
    // The sum is taken in 64 bits because it may not fit in 32: 0xFFFFFF00 plus 2 x 960 would wrap
    // to a small cost, but is held at 0xFFFFFFFE.
    const std::uint64_t sum = std::uint64_t{cost} + std::uint64_t{value} * factor;
    return sum >= kRestrictedNoCost ? kRestrictedNoCost - 1 : static_cast<std::uint32_t>(sum);
}

std::uint32_t restrictedFileId(std::int32_t slot, std::uint32_t local) {
    return app::RoutingGraph::makeElementId(slot, local);
}

}  // namespace

// Judges every rule of the list for this request and appends the results to pairs_, so that later
// edges and turns only read them. With three pairs already held, a list of two rules gets the
// header 0x02000300: count 2, first pair 3.
void RestrictionEvaluator::loadRuleList(std::uint32_t list, std::uint32_t& header) {
    std::uint32_t count = 0;
    const map::ConditionItem* items = source_.conditionGroup(list, count);
    header = (count & 0xFF) << 24 | (static_cast<std::uint32_t>(pairs_.size()) & 0xFFFF) << 8;
    for (std::uint32_t i = 0; i < count; ++i) {
        const RestrictionRule rule = RestrictionRule::fromItem(items[i]);
        // The result is fixed for the evaluator's own time_; a different time needs a new
        // evaluator, as the kept pairs are not judged again.
        pairs_.push_back(RulePair{check(rule, time_), static_cast<std::uint32_t>(rule.actionLimit)});
    }
}

std::pair<std::uint32_t, std::uint32_t> RestrictionEvaluator::ruleListPairs(std::uint32_t list) {
    if (list >= ruleListHeaders_.size()) map::throwMapFormat();
    std::uint32_t& header = ruleListHeaders_[list];
    // A zero count byte stands for "not loaded". An empty list keeps it at zero and is looked up
    // again on each use, which appends nothing.
    if ((header >> 24) == 0) loadRuleList(list, header);
    const std::uint32_t first = (header >> 8) & 0xFFFF;
    return {first, first + (header >> 24)};
}

// Works through the list in file order, so of several rules that set or clear the flag the last
// one wins. Entry and cost are changed in place, and changes made before a forbidding rule stay,
// so the caller must drop both when this returns false.
bool RestrictionEvaluator::applyEdgeRules(map::TGraphEdge& entry, std::uint32_t& cost) {
    // The list number sits above bit 17 of w0: 6 | 40 << 18 names list 40. List 0 means that the
    // edge has no rules.
    const std::uint32_t list = entry.w0 >> 18;
    if (list == 0) return true;
    const auto [first, end] = ruleListPairs(list);
    for (std::uint32_t i = first; i < end && i < pairs_.size(); ++i) {
        const RulePair& pair = pairs_[i];
        switch (pair.code) {
        case kRuleSetsFlag:
            entry.w1 |= kRestrictedAccessFlag;
            break;
        case kRuleClearsFlag:
            entry.w1 &= ~kRestrictedAccessFlag;
            break;
        case kRuleForbidden:
            return false;
        case kRulePenalty:
            // A closed cost must be passed over: addRestrictedCost would bring it down to
            // 0xFFFFFFFE, which counts as open.
            if (cost != kRestrictedNoCost && (entry.w1 & kRestrictedNoDelayRules) == 0)
                cost = addRestrictedCost(cost, pair.value, 960);
            break;
        default:
            break;
        }
    }
    return true;
}

// The low byte of a turn entry is the turn class and the bits above it the rule list, so an entry
// below 256 has no rules. A penalty of 2 on a cost of 20 gives 20 + 2 x 16 = 52.
bool RestrictionEvaluator::applyTurnRules(TurnResult& turn) {
    if (turn.entry < 256) return true;
    const auto [first, end] = ruleListPairs(turn.entry >> 8);
    for (std::uint32_t i = first; i < end && i < pairs_.size(); ++i) {
        const RulePair& pair = pairs_[i];
        if (pair.code == kRuleForbidden) return false;
        if (pair.code == kRulePenalty && turn.cost != kRestrictedNoCost)
            turn.cost = addRestrictedCost(turn.cost, pair.value, 16);
    }
    return true;
}

// Finds the node's turn table, takes the cell for the two slots, prices its turn class with the
// profile and then applies the cell's rules. Slots count from 1; with a zero slot, or a node whose
// map the file lacks, the result stays a default TurnResult.
void RestrictionEvaluator::turnCost(TurnResult& out, std::uint32_t fromSlot, std::uint32_t nodeId,
                                    std::uint32_t toSlot) {
    out = TurnResult{};
    if (fromSlot == 0 || (toSlot & 0xFF) == 0) return;
    std::uint32_t node;
    // nodeEdges keeps the node it read last, so a turn at that node needs no second lookup. The id
    // compared here carries the map number, not the graph slot.
    if (nodeId == currentElement_) {
        node = currentNode_.turnTableIndex();
    } else {
        std::int32_t map = -1;
        const std::uint32_t local = app::RoutingGraph::decodeElementId(nodeId, map);
        const std::int32_t slot = map < 0 ? -1 : source_.graphSlotOfMap(map);
        if (slot < 0) return;
        node = source_.turnTableIndex(static_cast<std::uint32_t>(slot), local);
    }
    const map::TurnTable* table = source_.turnTable(node);
    const std::uint32_t row = (fromSlot - 1) & 0xFF;
    const std::uint32_t column = (toSlot - 1) & 0xFF;
    std::uint32_t entry = 0;
    if (table != nullptr && row < table->rows && column < table->columns) {
        // Cells lie row by row, one row per from slot: with 2 columns, from slot 2 and to slot 1
        // give 0 + 1 x 2 = 2. Outside the table the entry stays 0, which is turn class 0 without
        // rules.
        const std::uint32_t at = column + row * table->columns;
        if (at < table->cells.size()) entry = table->cells[at];
    }
    // Read as signed, so a low byte of 128 or more becomes negative and gets base cost 0, as does
    // a class beyond the profile's costs.
    const auto turnClass = static_cast<std::int8_t>(entry & 0xFF);
    std::uint32_t base = 0;
    if (profileRecord_ != nullptr && turnClass >= 0 &&
        static_cast<std::size_t>(turnClass) < profileRecord_->turnCosts.size()) {
        base = static_cast<std::uint32_t>(profileRecord_->turnCosts[static_cast<std::size_t>(turnClass)]);
    }
    out = TurnResult{entry, 0, base};
    // A forbidden turn loses its own entry, rule list included, and gets the closed cost.
    if (!applyTurnRules(out)) out = TurnResult{4, 0, kRestrictedNoCost};
}

// Appends to out without clearing it, so that adjacent can gather a whole group. fileId carries
// the graph slot where other element ids carry the map number.
void RestrictionEvaluator::nodeEdges(std::uint32_t side, std::uint32_t fileId,
                                     std::vector<SearchEdgeRef>& out) {
    std::int32_t slot = -1;
    const std::uint32_t local = app::RoutingGraph::decodeElementId(fileId, slot);
    if (slot < 0) return;
    const std::int32_t map = source_.mapOfGraphSlot(slot);
    if (map < 0) return;
    // Must change together with currentNode_, since turnCost takes the table of currentNode_ for
    // this id.
    currentElement_ = app::RoutingGraph::makeElementId(map, local);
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
        // A copy, because the rules rewrite the flags and currentNode_ must keep the stored ones.
        map::TGraphEdge entry = currentNode_.edges[i];
        if (side == 0 && (entry.w1 & (1u << 20)) == 0) continue;
        if (side == 1 && (entry.w1 & (1u << 21)) == 0) continue;
        // Costs are stored in rows of one cost per edge: for a node with 2 edges, row 1 is read at
        // indexes 2 and 3.
        const std::size_t at = i + std::size_t{row} * n;
        if (at >= currentNode_.costs.size()) map::throwMapFormat();
        std::uint32_t cost = currentNode_.costs[at];
        if (cost == kRestrictedNoCost) continue;
        if (!applyEdgeRules(entry, cost)) continue;
        // An edge of a shared element gives up its turn slot, bits 23 to 26. Each group member is
        // tested by itself, so one that is not marked as shared keeps its slot.
        if (grouped) entry.w1 &= ~(0xFu << 23);
        SearchEdgeRef ref;
        ref.map = map;
        SearchEdge::fromPackedEdge(ref.edge, entry.w0, entry.w1);
        ref.edge.words[1] = cost;
        out.push_back(ref);
    }
}

// Lists the edges at an element given by map number, replacing what out held. An element of a map
// that the file does not hold yields an empty list.
void RestrictionEvaluator::adjacent(std::uint32_t side, std::uint32_t elementId,
                                    std::vector<SearchEdgeRef>& out) {
    out.clear();
    std::int32_t map = -1;
    const std::uint32_t local = app::RoutingGraph::decodeElementId(elementId, map);
    if (map < 0) return;
    const std::int32_t slot = source_.graphSlotOfMap(map);
    // Ids in the file's numbering carry the slot in the map-number field,
    // which holds numbers below 158 only: a map in a higher slot cannot be
    // named, and a made-up id would read another slot's node.
    if (slot < 0 || slot >= static_cast<std::int32_t>(map::TGraph::kMapNumbers)) return;
    const std::uint32_t fileId = restrictedFileId(slot, local);
    if (source_.isSharedElement(static_cast<std::uint32_t>(slot), local)) {
        // nodeEdges must leave memberList_ alone, as it is being walked here. Afterwards the
        // current node is that of the last member read, not necessarily the element asked for.
        source_.equivalentElements(fileId, memberList_);
        for (std::uint32_t member : memberList_) nodeEdges(side, member, out);
    } else {
        nodeEdges(side, fileId, out);
    }
}

}  // namespace routing::multimap
