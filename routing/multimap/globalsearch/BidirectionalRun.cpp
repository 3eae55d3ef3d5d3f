// The run of the bidirectional search over several maps: the loop that
// grows both trees, takes their meetings as candidates and keeps each tree
// growing past its first meeting so that the alternatives find enough of
// them, and the paths read back out of the trees.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/globalsearch/SearchLabels.h"

namespace routing::multimap {

namespace {

// All ones stands for a turn or an edge that can't be used, and it is also the ceiling for sums: a
// total that reaches it is dropped, so a cost made by this loop is at most 0xFFFFFFFE.
constexpr std::uint32_t kNoRunWord = 0xFFFFFFFFu;

bool runIsJunction(std::uint32_t element) {
    return app::RoutingGraph::mapOfElementId(element) == GlobalSearchGraph::kJunctionMap;
}

}  // namespace

// The code is the member's place in the junction's list plus one, capped at 15, which leaves 0
// free for "no slot": the first member gets 1, the third 3, the twentieth 15. Without a table, or
// for an element that isn't listed, it falls back to kJunctionCode. Each lookup refills members_,
// so nothing may rely on its contents across calls.
std::uint32_t BidirectionalSearch::memberCode(std::uint32_t junction, std::uint32_t member) {
    const map::JunctionTable* table = graph_.junctions();
    if (table == nullptr) return kJunctionCode;
    std::int32_t map = -1;
    const std::uint32_t index = app::RoutingGraph::decodeElementId(junction, map);
    table->members(static_cast<std::int32_t>(index), members_);
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (members_[i].elementId == member)
            return static_cast<std::uint32_t>(std::min<std::size_t>(i + 1, 15));
    }
    return kJunctionCode;
}

// entry is the code at element, where the edge is taken, and exit the code at the node it reaches.
// A link to or from a junction has no slots of its own: its member end takes kJunctionCode and its
// junction end the member's code.
void BidirectionalSearch::edgeCodes(const SearchEdgeRef& ref, std::uint32_t element, std::uint32_t& entry,
                                    std::uint32_t& exit) {
    if (!ref.isVirtual) {
        entry = ref.edge.leaveSlot();
        exit = ref.edge.reachSlot();
        return;
    }
    const std::uint32_t far = ref.reachedNodeId();
    entry = 0;
    exit = 0;
    if (runIsJunction(far)) {
        entry = kJunctionCode;
        exit = memberCode(far, element);
    } else if (runIsJunction(element)) {
        entry = memberCode(element, far);
        exit = kJunctionCode;
    }
}

bool BidirectionalSearch::isJunctionMember(std::uint32_t element) const {
    const map::JunctionTable* table = graph_.junctions();
    return table != nullptr && table->junctionOf(element) >= 0;
}

// Prices the turn in the direction of travel, whichever tree asks. At a junction, leaving by the
// member just come from is forbidden (2 to 2) and going on to another is free (2 to 3); code 0
// means nothing was arrived by. A member likewise may not go straight back over its link. Without
// these two bans a route could step into a junction and out again to get round a forbidden turn.
std::uint32_t BidirectionalSearch::travelTurn(std::uint32_t fromCode, std::uint32_t element,
                                              std::uint32_t toCode) {
    if (runIsJunction(element)) return fromCode != 0 && fromCode == toCode ? kNoRunWord : 0;
    // Only at a junction member is kJunctionCode the link's code; at any
    // other node it is the node's own slot 15, whose turns its table prices.
    if ((fromCode == kJunctionCode || toCode == kJunctionCode) && isJunctionMember(element))
        return fromCode == toCode ? kNoRunWord : 0;
    TurnResult turn;
    graph_.turnEntryAt(turn, fromCode, element, toCode);
    return turn.cost;
}

// The backward tree grows against the travel, so its label holds the slot the route leaves by and
// the new edge the slot it arrives by. Hence the swapped codes.
std::uint32_t BidirectionalSearch::sideTurn(std::uint32_t side, std::uint32_t labelCode,
                                            std::uint32_t element, std::uint32_t edgeCode) {
    return side == kForward ? travelTurn(labelCode, element, edgeCode)
                            : travelTurn(edgeCode, element, labelCode);
}

// A key is within bounds below the larger of two limits: first + kNearMargin, and 1.8 x first
// capped at first + kFarMargin. With margins of 19200 and 115200, a first cost of 1000 gives
// 20200, 50000 gives 90000 and 200000 gives 315200. The integer sums are 64 bits wide so that a
// large first cost can't wrap.
bool BidirectionalSearch::withinExpansion(std::uint32_t f, std::uint32_t first) {
    const std::uint64_t key = f;
    if (key < static_cast<std::uint64_t>(first) + kNearMargin) return true;
    // The factor in float as the search has always computed it, so that the
    // boundary falls where it did.
    const float scaled = static_cast<float>(first) * 180.0f * 0.01f;
    return static_cast<float>(f) < scaled && key < static_cast<std::uint64_t>(first) + kFarMargin;
}

// Gives 0 both for a missing label and for one still queued, whose cost and parent expand may yet
// change.
std::uint32_t BidirectionalSearch::findSettled(std::uint32_t side, std::uint32_t element,
                                               std::uint32_t code) const {
    const std::uint32_t label = index_.find(side, element, code);
    return label != 0 && !sides_[side].isQueued(label) ? label : 0;
}

// Needs edgeBuffer_ filled for this label's element. For each listed edge it looks for the other
// tree's label that came to the element by that same edge, and joins the two with the turn between
// them. Costs of 10 and 100 with a free turn make a candidate of 110. It returns false only when a
// candidate could not be recorded.
bool BidirectionalSearch::meet(std::uint32_t side, std::uint32_t label, bool& pruned) {
    const std::uint32_t other = 1 - side;
    const std::uint32_t* popped = sides_[side].record(label);
    const std::uint32_t element = popped[SearchLabel::kElement];
    const std::uint32_t code = SearchLabel::exitCode(popped[SearchLabel::kMarks]);
    const std::uint32_t cost = popped[SearchLabel::kCost];
    for (const SearchEdgeRef& ref : edgeBuffer_->edges()) {
        std::uint32_t edgeCode = 0;
        std::uint32_t farCode = 0;
        edgeCodes(ref, element, edgeCode, farCode);
        const std::uint32_t found = index_.find(other, element, edgeCode);
        if (found == 0) continue;
        const std::uint32_t turn = sideTurn(side, code, element, edgeCode);
        if (turn == kNoRunWord) continue;
        const std::uint32_t otherCost = sides_[other].record(found)[SearchLabel::kCost];
        const std::uint64_t total = static_cast<std::uint64_t>(turn) + cost + otherCost;
        // A sum beyond 32 bits is no meeting rather than a wrapped cheap one.
        if (total >= kNoRunWord) continue;
        // Must run before setBest, while bestCost_ still says that nothing has met. These two
        // costs bound the growth of each side and stay as they are when a cheaper meeting follows:
        // after 1 + 200, a later 60 + 60 makes the best cost 120 but leaves 1 and 200 here.
        if (bestCost_ == kNoCost) {
            firstMeeting_[side] = cost;
            firstMeeting_[other] = otherCost;
        }
        const std::uint32_t forward = side == kForward ? label : found;
        const std::uint32_t backward = side == kForward ? found : label;
        // Of equal totals the first one found stays the best, yet each is still offered as a
        // candidate.
        if (total < bestCost_) setBest(static_cast<std::uint32_t>(total), forward, backward);
        if (!recordCandidate(static_cast<std::uint32_t>(total), forward, backward)) return false;
        // Only a settled partner makes growing from here needless. If the partner is still queued,
        // it will find this label when its own turn comes, so this one goes on.
        if (!sides_[other].isQueued(found)) pruned = true;
    }
    return true;
}

bool BidirectionalSearch::expand(std::uint32_t side, std::uint32_t label) {
    SearchLabelQueue& q = sides_[side];
    // Copied: making labels may add pages, never moves this one, but the
    // words are read after every creation.
    const std::uint32_t cost = q.record(label)[SearchLabel::kCost];
    const std::uint32_t element = q.record(label)[SearchLabel::kElement];
    const std::uint32_t marks = q.record(label)[SearchLabel::kMarks];
    const std::uint32_t code = SearchLabel::exitCode(marks);
    // Once a chain has used an unrestricted edge it may not enter a restricted one. As both trees
    // keep this rule, a route can have restricted edges at its start and its end, but not between
    // unrestricted ones.
    const bool unrestricted = (marks & SearchLabel::kUnrestricted) != 0;
    for (const SearchEdgeRef& ref : edgeBuffer_->edges()) {
        const bool restricted = !ref.isVirtual && (ref.edge.flags() & SearchEdge::kSourceFlag) != 0;
        if (unrestricted && restricted) continue;
        if (!ref.isPassable(side)) continue;
        // A link costs 1, so crossing a junction from one member to another costs 2.
        const std::uint32_t edgeCost = ref.isVirtual ? 1 : ref.edge.cost();
        if (edgeCost == kNoRunWord) continue;
        std::uint32_t entry = 0;
        std::uint32_t exit = 0;
        edgeCodes(ref, element, entry, exit);
        const std::uint32_t turn = sideTurn(side, code, element, entry);
        if (turn == kNoRunWord) continue;
        const std::uint64_t sum = static_cast<std::uint64_t>(cost) + edgeCost + turn;
        if (sum >= kNoRunWord) continue;
        const std::uint32_t newCost = static_cast<std::uint32_t>(sum);
        const std::uint32_t far = ref.reachedNodeId();
        const std::uint32_t newMarks = entry << SearchLabel::kEntryCodeShift |
                                       exit << SearchLabel::kExitCodeShift |
                                       (unrestricted || !restricted ? SearchLabel::kUnrestricted : 0);
        // Labels are told apart by exit code as well as by node, because the price of the next
        // turn depends on the slot arrived by. One node can therefore hold several labels of a
        // side.
        std::uint32_t target = index_.find(side, far, exit);
        if (target == 0) {
            target = createLabel(side, newCost, far, label, newMarks, ref.edgeId());
            if (target == 0) return false;
            continue;
        }
        // A settled label is never changed, and at equal cost the earlier parent stays.
        if (!q.isQueued(target) || newCost >= q.record(target)[SearchLabel::kCost]) continue;
        lowerCost(side, newCost, target);
        std::uint32_t* r = q.record(target);
        r[SearchLabel::kParent] = label;
        r[SearchLabel::kTarget] = ref.edgeId();
        // The old codes and restriction state are cleared before the new ones go in, since they
        // belong to the former parent. A label reached over a restricted edge at 100 and lowered
        // to 20 over unrestricted ones must now refuse restricted edges. The other mark bits are
        // kept.
        constexpr std::uint32_t kRunBits = SearchLabel::kCodeBits | SearchLabel::kUnrestricted;
        r[SearchLabel::kMarks] = (r[SearchLabel::kMarks] & ~kRunBits) | newMarks;
    }
    return true;
}

// Settles one label at a time until both queues are empty, watch says stop or memory fails. A stop
// by watch is no failure: the best meeting found so far still counts.
template <class Watch>
std::uint32_t BidirectionalSearch::runLoop(Seed start, Seed destination, Watch&& watch) {
    if (!seed(kForward, start) || !seed(kBackward, destination)) return kNoCost;
    edgeBuffer_->reset();
    bool failed = false;
    while (!failed && (!sides_[kForward].isEmpty() || !sides_[kBackward].isEmpty())) {
        // The side with the smaller top key moves, and on a tie the backward one.
        std::uint32_t side = kForward;
        if (sides_[kForward].isEmpty())
            side = kBackward;
        else if (!sides_[kBackward].isEmpty() && sides_[kForward].topKey() >= sides_[kBackward].topKey())
            side = kBackward;
        SearchLabelQueue& q = sides_[side];
        const std::uint32_t key = q.topKey();
        const std::uint32_t label = q.pop();
        if (!watch(side, label)) break;
        const std::uint32_t* r = q.record(label);
        const std::uint32_t element = r[SearchLabel::kElement];
        const std::uint32_t code = SearchLabel::exitCode(r[SearchLabel::kMarks]);
        // The label's listing and turns all read the element's map: its
        // cache is held once for them rather than for every record.
        std::optional<MapSearchGraph::ReadHold> hold;
        if (MapSearchGraph* map = graph_.graphOf(app::RoutingGraph::mapOfElementId(element)))
            hold.emplace(*map);
        bool filled = false;
        bool pruned = false;
        // The listing is made early only if the other tree has a label here, and expand then uses
        // the same one.
        if (index_.findAny(1 - side, element) != 0) {
            edgeBuffer_->fill(static_cast<int>(side), element, code);
            filled = true;
            if (!meet(side, label, pruned)) failed = true;
        }
        // After the meetings: the first one may have been found just now.
        const bool expanding = bestCost_ == kNoCost || withinExpansion(key, firstMeeting_[side]);
        // A label past the bound has still been tested for meetings; it just adds no new labels,
        // which lets the queues run dry.
        if (failed || pruned || !expanding) continue;
        if (!filled) edgeBuffer_->fill(static_cast<int>(side), element, code);
        if (!expand(side, label)) failed = true;
    }
    // A label or candidate that could not be had leaves the trees
    // incomplete: no route rather than one that may not be the best.
    if (failed || bestCost_ == kNoCost) return kNoCost;
    finishRun();
    return bestCost_;
}

std::uint32_t BidirectionalSearch::run(Seed start, Seed destination, SearchProgress* watcher) {
    return runLoop(start, destination, [watcher](std::uint32_t side, std::uint32_t label) {
        return watcher == nullptr || watcher->onVisit(side, label);
    });
}

// The limit, itself included, applies to each settled label and not to the whole route. Three
// edges of 10 in a row are found with a limit of 10, though the result is 30; with 9 the trees
// never meet.
std::uint32_t BidirectionalSearch::runBounded(Seed start, Seed destination, std::uint32_t limit) {
    return runLoop(start, destination, [this, limit](std::uint32_t side, std::uint32_t label) {
        return sides_[side].record(label)[SearchLabel::kCost] <= limit;
    });
}

// The best route is path number 0: its steps and the label chains of both trees take that mark
// before the candidates are put in order and the counters start afresh.
void BidirectionalSearch::finishRun() {
    std::vector<PathStep> path;
    collectPath(path);
    markPath(path, 0);
    markTreeChain(kForward, bestForward_, 0);
    markTreeChain(kBackward, bestBackward_, 0);
    compactCandidates();
    candidates_.finish();
    candidates_.resetCounters();
    optimalityTests_ = 0;
    pathsTaken_ = 0;
}

// Marks the chain from label up to its root, where the parent is 0. kPathMarkShift + m must stay
// below 32 for the shift to be defined.
void BidirectionalSearch::markTreeChain(std::uint32_t side, std::uint32_t label, std::uint32_t m) {
    const std::uint32_t mark = 1u << (SearchLabel::kPathMarkShift + m);
    SearchLabelQueue& q = sides_[side];
    if (label == 0) return;
    q.record(label)[SearchLabel::kMarks] |= mark;
    for (std::uint32_t child = label;;) {
        const std::uint32_t* c = q.record(child);
        const std::uint32_t parent = c[SearchLabel::kParent];
        if (parent == 0) break;
        std::uint32_t* p = q.record(parent);
        p[SearchLabel::kMarks] |= mark;
        // The other tree may have settled the same node by the very edge the child was grown over;
        // that label lies on the path too and takes the mark.
        const std::uint32_t beside =
            findSettled(1 - side, p[SearchLabel::kElement], SearchLabel::entryCode(c[SearchLabel::kMarks]));
        if (beside != 0) sides_[1 - side].record(beside)[SearchLabel::kMarks] |= mark;
        child = parent;
    }
}

// Gives 0 if the route runs along the element's own direction and 1 if against it. The slot is
// compared as well as the node, since an element with both ends at one node can't be told apart by
// node alone. The label must not be a root, which has no edge behind it.
std::uint32_t BidirectionalSearch::stepDirection(std::uint32_t side, std::uint32_t label) {
    const SearchLabelQueue& q = sides_[side];
    const std::uint32_t* r = q.record(label);
    const SearchEdgeRef along = graph_.recordOf(r[SearchLabel::kTarget], 1);
    if (along.isVirtual) return 0;
    const std::uint32_t code = SearchLabel::exitCode(r[SearchLabel::kMarks]);
    // Forward, the label stands where the edge took the route; backward,
    // where the route came from, the parent being where it went on to.
    if (side == kForward)
        return along.reachedNodeId() == r[SearchLabel::kElement] && along.edge.reachSlot() == code ? 0 : 1;
    const std::uint32_t next = q.record(r[SearchLabel::kParent])[SearchLabel::kElement];
    // A parent across a junction stands in the next map, where no node of
    // this element is: the element then ran along when it left the node the
    // label stands at.
    const std::uint32_t reached = along.reachedNodeId();
    const bool acrossJunction =
        app::RoutingGraph::mapOfElementId(next) != app::RoutingGraph::mapOfElementId(reached);
    const bool towardNext = acrossJunction ? reached != r[SearchLabel::kElement] : reached == next;
    return towardNext && along.edge.leaveSlot() == code ? 0 : 1;
}

// The walk goes from the meeting outwards to the root. For the backward tree that is already
// travel order; a forward chain comes out last step first, so a nonzero direction reverses it and
// puts it in front. Links to junctions are left out, as they are no road elements.
void BidirectionalSearch::appendTreePath(std::vector<PathStep>& list, std::uint32_t label, std::uint32_t side,
                                         std::uint32_t direction) {
    std::vector<PathStep> chain;
    const SearchLabelQueue& q = sides_[side];
    for (std::uint32_t l = label; l != 0;) {
        const std::uint32_t* r = q.record(l);
        const std::uint32_t parent = r[SearchLabel::kParent];
        if (parent == 0) break;
        const std::uint32_t element = r[SearchLabel::kTarget];
        if (app::RoutingGraph::mapOfElementId(element) != GlobalSearchGraph::kJunctionMap)
            chain.push_back(PathStep{stepDirection(side, l), element});
        l = parent;
    }
    if (direction != 0) {
        // Each step in front of the one before: the chain read backwards.
        list.insert(list.begin(), chain.rbegin(), chain.rend());
    } else {
        list.insert(list.end(), chain.begin(), chain.end());
    }
}

// Two roots that meet on one element give an empty list, which is a valid route of no steps.
void BidirectionalSearch::meetingPath(std::uint32_t forward, std::uint32_t backward,
                                      std::vector<PathStep>& list) {
    list.clear();
    appendTreePath(list, forward, kForward, 1);
    appendTreePath(list, backward, kBackward, 0);
}

void BidirectionalSearch::collectPath(std::vector<PathStep>& list) {
    list.clear();
    if (bestCost_ == kNoCost) return;
    meetingPath(bestForward_, bestBackward_, list);
}

}  // namespace routing::multimap
