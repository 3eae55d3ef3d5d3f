/*
 * Finds a cheapest path by growing two trees of labels at once, direction 0 from the start and
 * direction 1 from the target. A run pops labels off a heap for each direction, tests each popped
 * label for a meeting with the other tree, and then expands it over its node's edges. Node
 * records, class index, label chains and meeting pairs all refer to labels by index, with 0
 * meaning none. Under kKeepData a finished run can be continued: labels are invalidated or marked,
 * and the next run without both end nodes requeues what is affected. Running out of memory sets a
 * flag that makes runs return kNoWeight until a reset.
 */
#include "routing/search/BidirectionalSearch.h"

#include <new>
#include <utility>

#include "routing/search/SearchHooks.h"

namespace routing {

namespace {

// Sums of weights saturate at -1: a sum that does not fit is no weight.
std::uint32_t sum32(std::uint64_t s) { return s >= kNoWeight ? kNoWeight : static_cast<std::uint32_t>(s); }

}  // namespace

// A node can have several labels, one for each class of arrival, but the node's record names just
// one of them. The others are passed over with true, which lets the run go on; false from
// onNodeSettled ends the main loop.
bool SettleObserver::onLabelSettled(std::uint32_t direction, std::uint32_t node, std::uint32_t label,
                                    SearchNodeRecord& record, std::uint32_t weight) {
    if (record.labels[direction & 1] != label) return true;
    return onNodeSettled(direction, node, record, weight);
}

template <class Label>
BasicBidirectionalSearch<Label>::BasicBidirectionalSearch(SearchGraph& graph) : graph_(graph) {
    // Label 0 and pair 0 are placeholders, made here and again in reset, so that index 0 can mean
    // no label and can end a chain of pairs.
    for (Direction& d : dirs_) {
        d.classIndex.setDirectNodes(graph_.realNodeCount());
        resetDirection(d);
    }
    std::uint32_t ignored = 0;
    pushPair(searchPairs_, 0, 0, ignored);
    pushPair(treePairs_, 0, 0, ignored);
}

template <class Label>
BasicBidirectionalSearch<Label>::~BasicBidirectionalSearch() = default;

// Returns false so that callers can write return fail(). The flag stays set until reset, and run
// refuses to start while it is set.
template <class Label>
bool BasicBidirectionalSearch<Label>::fail() {
    outOfMemory_ = true;
    return false;
}

template <class Label>
void BasicBidirectionalSearch<Label>::resetDirection(Direction& d) {
    d.labels.clear();
    Label sentinel;
    sentinel.setKey(kNoWeight);
    sentinel.node = 0;
    sentinel.predecessor = 0;
    sentinel.edge = 0;
    sentinel.heapPosition = 0;
    if (!d.labels.push(sentinel)) outOfMemory_ = true;
    if (!d.heap.clear()) outOfMemory_ = true;
}

template <class Label>
void BasicBidirectionalSearch<Label>::reset() {
    // The flag is cleared first because the calls below may set it again. The graph's node records
    // are dropped along with the labels, since the indexes in them would otherwise point into the
    // new, unrelated label lists.
    outOfMemory_ = false;
    for (Direction& d : dirs_) {
        resetDirection(d);
        d.classIndex.clear();
        d.children.clear();
        d.edgeUsers.clear();
        d.extraEdgeUsers.clear();
        d.successors.clear();
        d.drained.clear(false);
    }
    graph_.clearNodeCache();
    graph_.clear();
    bestWeight_ = kNoWeight;
    meetingNode_ = kNoWeight;
    pairs_.clear();
    endEdges_[0] = endEdges_[1] = -1;
    searchPairs_.clear();
    treePairs_.clear();
    std::uint32_t ignored = 0;
    pushPair(searchPairs_, 0, 0, ignored);
    pushPair(treePairs_, 0, 0, ignored);
}

template <class Label>
std::uint32_t BasicBidirectionalSearch<Label>::weightOf(std::uint32_t d, std::uint32_t i) const {
    const Label& l = dirs_[d].labels[i];
    // In node mode the key of a compact label may come from adjustKey, so the real weight is kept
    // beside it. A key of kNoWeight marks an invalidated label and takes precedence over the
    // weight stored.
    if constexpr (!kFull) {
        if ((flags_ & kNodeMode) != 0 && l.key() != kNoWeight) return l.trueWeight;
    }
    return l.key();
}

template <class Label>
int BasicBidirectionalSearch<Label>::drainedFlag(std::uint32_t direction, std::uint32_t label) const {
    // The result is -1 for a label without an entry, 0 for one that was invalidated, and 1 for one
    // that reopen is to push back on the heap.
    const std::uint8_t* flag = dirs_[direction].drained.find(label);
    return flag == nullptr ? -1 : *flag;
}

// --- heap ---

template <class Label>
std::uint32_t BasicBidirectionalSearch<Label>::topKey(std::uint32_t d) const {
    // An empty heap reports kNoWeight. In run this counts as past the best weight once a meeting
    // is known, while with no meeting yet the comparison is false and the direction is not marked
    // done.
    return heapEmpty(d) ? kNoWeight : dirs_[d].heap.topKey();
}

template <class Label>
bool BasicBidirectionalSearch<Label>::heapPush(std::uint32_t d, std::uint32_t label) {
    Direction& dir = dirs_[d];
    return dir.heap.push(dir.labels, label, at(d, label).key()) || fail();
}

template <class Label>
void BasicBidirectionalSearch<Label>::decreaseKey(std::uint32_t d, std::uint32_t label, std::uint32_t key) {
    at(d, label).setKey(key);
    dirs_[d].heap.decreaseKey(dirs_[d].labels, label, key);
}

// --- labels ---

template <class Label>
std::uint32_t BasicBidirectionalSearch<Label>::newLabel(std::uint32_t d, std::uint32_t node,
                                                        std::uint32_t key) {
    // Stores the label, queues it and offers it to the node's record; 0 means failure. An edge of
    // -1 stands for arrival over no element. The callers, makeRoot and relax, fill in the fields
    // that depend on how the node was reached.
    Label l;
    l.setKey(key);
    l.node = node;
    l.predecessor = 0;
    l.edge = -1;
    l.heapPosition = 0;
    Labels& labels = dirs_[d].labels;
    // The index is used only once the label is stored.
    if (!labels.push(l)) {
        fail();
        return 0;
    }
    const std::uint32_t index = labels.size() - 1;
    if (!heapPush(d, index) || !updateSlot(d, node, index, key)) return 0;
    return index;
}

template <class Label>
bool BasicBidirectionalSearch<Label>::updateSlot(std::uint32_t d, std::uint32_t node, std::uint32_t label,
                                                 std::uint32_t key) {
    // The record names the cheapest label of its node, and on a tie the one already there stays:
    // with 50 held, a new 50 changes nothing and a new 40 takes the slot. An invalid label in the
    // slot gives way whatever its key.
    SearchNodeRecord* record = graph_.node(node);
    if (record == nullptr) return fail();
    const std::uint32_t current = record->labels[d];
    if (!validLabel(d, current) || key < at(d, current).key()) record->labels[d] = label;
    return true;
}

template <class Label>
bool BasicBidirectionalSearch<Label>::makeRoot(std::uint32_t d, std::uint32_t node) {
    // A root has key 0 and no predecessor, which is what stops path building. It is not entered in
    // the class index.
    const std::uint32_t root = newLabel(d, node, 0);
    if (root == 0) return false;
    Label& l = at(d, root);
    if constexpr (kFull) {
        l.depth = 0;
        l.lengthFlags = 0;
        l.next = 0;
        l.arrivalClass = 0;
    } else {
        l.trueWeight = 0;
    }
    // With an end edge set, the root takes that edge's class of arrival, so a full label is
    // charged the turn from it onto the first element. The edge itself stays out of the path,
    // because appendPath stops at the root.
    if (endEdges_[d] >= 0) {
        l.edge = endEdges_[d];
        if constexpr (kFull)
            l.arrivalClass = graph_.edge(static_cast<std::uint32_t>(endEdges_[d])).arrivalClass;
    }
    return true;
}

template <class Label>
std::uint32_t BasicBidirectionalSearch<Label>::classOf(std::uint32_t d, std::uint32_t label) {
    const Label& l = at(d, label);
    // Full labels carry their class. Compact ones look it up from the edge, and one without an
    // edge counts as class 0.
    if constexpr (kFull) {
        return l.arrivalClass;
    } else {
        return l.edge < 0 ? 0u : graph_.edge(static_cast<std::uint32_t>(l.edge)).arrivalClass;
    }
}

template <class Label>
std::uint32_t BasicBidirectionalSearch<Label>::labelAt(std::uint32_t direction, std::uint32_t node) {
    SearchNodeRecord* record = graph_.node(node);
    if (record == nullptr) return 0;
    const std::uint32_t label = record->labels[direction & 1];
    return validLabel(direction & 1, label) ? label : 0;
}

template <class Label>
std::uint32_t BasicBidirectionalSearch<Label>::settledLabelAt(std::uint32_t direction, std::uint32_t node) {
    // A label still in the heap may yet get cheaper, so it is answered with 0, just as if the node
    // had no label.
    const std::uint32_t label = labelAt(direction, node);
    return label != 0 && !inHeap(direction & 1, label) ? label : 0;
}

template <class Label>
std::uint32_t BasicBidirectionalSearch<Label>::settledClassLabel(std::uint32_t direction, std::uint32_t node,
                                                                 std::uint32_t arrivalClass) {
    const std::uint32_t d = direction & 1;
    const std::uint32_t* label = dirs_[d].classIndex.find(node, arrivalClass);
    if (label == nullptr || !validLabel(d, *label) || inHeap(d, *label)) return 0;
    return *label;
}

// --- the run ---

template <class Label>
std::uint32_t BasicBidirectionalSearch<Label>::turnCost(std::uint32_t position) {
    // Reads the turn row last loaded into turns_, so the row must belong to the label at hand;
    // relax loads it anew because the meeting test before it has replaced it. Positions past the
    // row cost nothing, and compact labels, whose row is set empty in relax, pay no turns there.
    if (position >= turnCount_) return 0;
    const ManeuverEntry& m = turns_[position];
    return adjuster_ != nullptr ? adjuster_->adjustTurn(m.maneuverId, m.cost) : m.cost;
}

template <class Label>
void BasicBidirectionalSearch<Label>::recordMeeting(std::uint32_t d, std::uint32_t u, std::uint32_t x,
                                                    std::uint64_t weight, std::uint32_t node) {
    // The best pair is kept at the end of pairs_, where appendPath reads it. With A at 100 stored,
    // a B at 120 is pushed and swapped to give B, A; a C at 90 is pushed and stays last. On a tie
    // the earlier pair stays last. The swap needs the new pair to have been stored, or it would
    // move the best one away from the end.
    bool stored = true;
    try {
        pairs_.push_back(d == 0 ? MeetingPair{u, x} : MeetingPair{x, u});
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    const std::uint32_t w = sum32(weight);
    if (w < bestWeight_) {
        bestWeight_ = w;
        meetingNode_ = node;
    } else if (stored && pairs_.size() >= 2) {
        std::swap(pairs_[pairs_.size() - 1], pairs_[pairs_.size() - 2]);
    }
}

template <class Label>
bool BasicBidirectionalSearch<Label>::meetingTest(std::uint32_t d, std::uint32_t u) {
    // Called once the label is off its heap. Only settled labels of the other side count, so a
    // pair is found by whichever of its two labels is settled later.
    const std::uint32_t o = 1 - d;
    const std::uint32_t v = at(d, u).node;
    SearchNodeRecord* record = graph_.node(v);
    if (record == nullptr) return fail();
    const std::uint32_t first = record->labels[o];
    if (!validLabel(o, first) || inHeap(o, first)) return true;
    const std::uint64_t w = weightOf(d, u);
    if constexpr (kFull) {
        turns_ = graph_.turnsOf(at(d, u).arrivalClass, *record, d, turnCount_);
        // The turn at the meeting node depends on both classes of arrival, so the cheapest label
        // of the other side need not give the cheapest meeting, and its whole chain is tried. A
        // turn of kNoWeight rules the pair out.
        for (std::uint32_t x = first; x != 0; x = at(o, x).next) {
            if (!validLabel(o, x)) continue;
            const std::uint32_t t = turnCost(at(o, x).arrivalClass);
            if (t == kNoWeight) continue;
            recordMeeting(d, u, x, w + at(o, x).weight + t, v);
        }
    } else {
        recordMeeting(d, u, first, w + weightOf(o, first), v);
    }
    return true;
}

template <class Label>
bool BasicBidirectionalSearch<Label>::pushPair(Pairs& pairs, std::uint32_t value, std::uint32_t next,
                                               std::uint32_t& index) {
    if (!pairs.push(PairEntry{value, next}, PairEntry{})) return fail();
    index = pairs.size() - 1;
    return true;
}

template <class Label>
bool BasicBidirectionalSearch<Label>::modeOneOf(const Label& l) const {
    // Full labels decide one by one through their kOutsideZone bit. Compact labels have no such
    // bit, so kModeOneOutsideZone applies to all of them.
    if ((flags_ & kAllModeOne) != 0) return true;
    if constexpr (kFull) {
        return (flags_ & kModeOneOutsideZone) != 0 && (l.lengthFlags & SearchLabel::kOutsideZone) != 0;
    } else {
        return (flags_ & kModeOneOutsideZone) != 0;
    }
}

template <class Label>
bool BasicBidirectionalSearch<Label>::relax(std::uint32_t d, std::uint32_t u, SearchNodeRecord& record) {
    // A copy, because newLabel appends to the same label list while these values are still being
    // read.
    const Label from = at(d, u);
    const std::uint32_t v = from.node;
    const bool nodeMode = !kFull && (flags_ & kNodeMode) != 0;
    const std::uint32_t base = weightOf(d, u);
    const bool modeOne = modeOneOf(from);
    if constexpr (kFull) {
        // In mode one, a label that came over one of the hook's edges is expanded only at a seed
        // node. Returning true means there was nothing to do, not that something failed.
        if (modeOne && (from.lengthFlags & SearchLabel::kExtraEdge) != 0 && hook_ != nullptr &&
            !hook_->isSeedNode(v, flags_)) {
            return true;
        }
    }
    std::uint32_t edgeCount = 0;
    const SearchEdge* edges = graph_.edgesOf(v, modeOne ? 1 : 0, edgeCount);
    // The edges' look-ups miss the cache one after the other: ask for
    // their entries all at once.
    for (std::uint32_t i = 0; i < edgeCount && i < kPrefetchedEdges; ++i) {
        graph_.prefetchNode(edges[i].target());
        if (!nodeMode) dirs_[d].classIndex.prefetch(edges[i].target(), edges[i].arrivalClass);
    }
    const std::size_t firstGroup = edgeCount;
    // The hook's edges follow the node's own.
    const SearchEdge* extra = nullptr;
    std::uint32_t extraCount = 0;
    // The hook's edges are offered only to labels of the target side that expand in mode one.
    if (modeOne && d == 1 && hook_ != nullptr) extra = hook_->seedEdgesOf(v, extraCount);
    if constexpr (kFull) {
        turns_ = graph_.turnsOf(from.arrivalClass, record, d, turnCount_);
    } else {
        turnCount_ = 0;
    }
    // A plain search drops whatever costs more than the best meeting. With kKeepData nothing is
    // cut, because a later invalidation can take that best away and the continued run then needs
    // the dearer labels.
    const bool bounded = (flags_ & kKeepData) == 0;
    for (std::size_t i = 0; i < firstGroup + extraCount; ++i) {
        const SearchEdge e = i < firstGroup ? edges[i] : extra[i - firstGroup];
        std::uint32_t c = e.cost;
        if (!modeOne && e.modeOneOnly()) continue;
        // Edges in a zone are usable by a full label only until its path has taken an edge outside
        // one. From a root, zone, zone, open is allowed, but a further zone edge after the open
        // one is skipped. Compact labels can't tell and skip all zone edges while the rule is on.
        if ((flags_ & kNoZoneRule) == 0 && e.zone()) {
            if constexpr (kFull) {
                if ((from.lengthFlags & SearchLabel::kOutsideZone) != 0) continue;
            } else {
                continue;
            }
        }
        if (d == 0 ? !e.along() : !e.against()) continue;
        if (c == kNoWeight) continue;
        // The sums are made in 64 bits so that they can't wrap round to a small weight. Edges that
        // just reach the best weight still pass: with a best of 100 and a base of 70, a cost of 30
        // goes on and 31 is dropped.
        if (bounded && std::uint64_t{base} + c > bestWeight_) continue;
        const std::uint32_t t = turnCost(e.maneuverPosition);
        if (t == kNoWeight) continue;
        if (bounded && std::uint64_t{base} + c + t > bestWeight_) continue;
        if (adjuster_ != nullptr) {
            std::uint32_t depth = 0;
            if constexpr (kFull) depth = from.depth;
            // A reversed edge record is seen from its other end, so the adjuster gets the opposite
            // direction for it.
            c = adjuster_->adjustWeight(e.element, e.reversed() ? 1 - d : d, c, base, depth, v);
            if (c == kNoWeight) continue;
        }
        const std::uint32_t w2 = sum32(std::uint64_t{base} + c + t);
        if (w2 == kNoWeight) continue;
        // In node mode the adjusted key orders the heap while w2 is kept as the true weight;
        // otherwise both are the same number.
        const std::uint32_t k =
            nodeMode && adjuster_ != nullptr ? adjuster_->adjustKey(e.target(), d, w2) : w2;
        if (k == kNoWeight || (bounded && k > bestWeight_)) continue;

        std::uint32_t existing = 0;
        // Where the class index holds or takes the label: one probe for
        // both the look-up and the store below.
        ClassIndex::Place place;
        // Node mode keeps one label for a node, found through its record. Otherwise labels are
        // told apart by node and class of arrival, since turns out of the node depend on that
        // class.
        if (nodeMode) {
            SearchNodeRecord* target = graph_.node(e.target());
            if (target == nullptr) return fail();
            existing = validLabel(d, target->labels[d]) ? target->labels[d] : 0;
        } else if (const std::uint32_t* held =
                       dirs_[d].classIndex.findForInsert(e.target(), e.arrivalClass, place)) {
            existing = *held;
        }
        std::uint32_t g = 0;
        // A queued label is improved in place. On an equal key an edge that is not reversed takes
        // over as the way of arrival, while a reversed one leaves the label as it was. If g stays
        // 0 the edge changes nothing. An invalidated label has the key kNoWeight, so it falls to
        // the branch below and is replaced by a new one.
        if (existing != 0 && inHeap(d, existing)) {
            const std::uint32_t known = at(d, existing).key();
            if (k < known) {
                decreaseKey(d, existing, k);
                if (!updateSlot(d, e.target(), existing, k)) return false;
                g = existing;
            } else if (k == known && !e.reversed()) {
                g = existing;
            }
        } else if (existing == 0 || at(d, existing).key() > k) {
            // A settled label of the same weight already stands for what a
            // second one would, and a second one would be expanded all over
            // again: along an element of cost 0 that goes both ways (a
            // zero-length road with no turn costs) without end.
            g = newLabel(d, e.target(), k);
            if (g == 0) return false;
        }
        if (g == 0) continue;

        // From here a new label and an improved one are treated alike: both now hang under u.
        Label& l = at(d, g);
        l.predecessor = u;
        l.edge = static_cast<std::int32_t>(e.element);
        if constexpr (kFull) {
            l.arrivalClass = e.arrivalClass;
            // The length shares a word with the flags and is masked after the addition, so a sum
            // that overflows can't spill into a flag.
            l.depth = from.depth + 1;
            std::uint32_t flags =
                ((from.lengthFlags & SearchLabel::kLengthMask) + e.length()) & SearchLabel::kLengthMask;
            // Once set, the bit is handed on to all labels below, which makes leaving the zone
            // final for a path.
            if ((from.lengthFlags & SearchLabel::kOutsideZone) != 0 || !e.zone())
                flags |= SearchLabel::kOutsideZone;
            if (i >= firstGroup) flags |= SearchLabel::kExtraEdge;
            l.lengthFlags = flags;
            if (g != existing) l.next = 0;
        } else if (nodeMode) {
            l.trueWeight = w2;
        }
        // The place found by the look-up above is still good, as nothing in between touches the
        // class index.
        if (!nodeMode && dirs_[d].classIndex.insertAt(e.target(), e.arrivalClass, place, g) == nullptr)
            return fail();
        // Remembers that u reached g, even if g later gets another predecessor. When u is
        // invalidated, invalidateOne uses this list to have such labels expanded again.
        if (!bounded) {
            std::uint32_t index = 0;
            if (!pushPair(searchPairs_, g, dirs_[d].successors.get(u), index)) return false;
            if (!dirs_[d].successors.set(u, index)) return fail();
        }
    }
    return true;
}

// kNoWeight for a node means no new root on that side. Under kKeepData two given nodes begin a new
// search, while leaving one out continues the last one: labels marked in drained go back on the
// heaps and the best meeting is worked out again from the pairs that still hold. The result is the
// best weight, or kNoWeight when nothing met or memory ran out.
template <class Label>
std::uint32_t BasicBidirectionalSearch<Label>::run(std::uint32_t startNode, std::uint32_t targetNode) {
    if (outOfMemory_) return kNoWeight;
    settled_ = 0;
    if (startNode != kNoWeight && !makeRoot(0, startNode)) return kNoWeight;
    if (targetNode != kNoWeight && !makeRoot(1, targetNode)) return kNoWeight;
    if ((flags_ & kKeepData) != 0) {
        if (startNode != kNoWeight && targetNode != kNoWeight) {
            searchPairs_.clear();
            std::uint32_t ignored = 0;
            if (!pushPair(searchPairs_, 0, 0, ignored)) return kNoWeight;
            for (Direction& dir : dirs_) {
                dir.successors.clear();
                dir.drained.clear(false);
            }
            pairs_.clear();
        } else {
            reopen();
            rescanMeetings();
        }
        if (outOfMemory_) return kNoWeight;
    }

    done_[0] = done_[1] = false;
    std::uint32_t d = 0;
    for (;;) {
        if (heapEmpty(0) && heapEmpty(1)) break;
        // Switches sides after each pop unless the other side's top is dearer, in which case the
        // continue switches back. With tops 5 on side 0 and 8 on side 1, coming from side 0 the
        // loop tries 1, finds 8 above 5 and returns to 0. Equal tops alternate.
        if (!heapEmpty(1 - d)) {
            d = 1 - d;
            if (!heapEmpty(d) && !heapEmpty(1 - d) && topKey(d) > topKey(1 - d)) continue;
        }
        // A finished side is not expanded further; the other carries on alone until it passes the
        // best weight too or runs empty.
        if (done_[0]) d = 1;
        if (done_[1]) d = 0;
        if (heapEmpty(d)) break;
        prefetchExpansion(d, dirs_[d].heap.topLabel());
        const std::uint32_t u = popMin(d);
        ++settled_;
        if (!meetingTest(d, u)) return kNoWeight;
        const std::uint32_t v = at(d, u).node;
        SearchNodeRecord* record = graph_.node(v);
        if (record == nullptr) {
            fail();
            return kNoWeight;
        }
        // The observer is asked after the meeting test, so a meeting at this label counts even if
        // it ends the loop here. The labels still queued are drained below in that case as well.
        if (observer_ != nullptr && !observer_->onLabelSettled(d, v, u, *record, weightOf(d, u))) break;
        bool expand = true;
        // A label is not expanded when the class index holds another valid, settled label for the
        // same node and class. Roots are not entered there by makeRoot, and an absent entry allows
        // expansion.
        if ((flags_ & kNodeMode) == 0 || kFull) {
            const std::uint32_t* held = dirs_[d].classIndex.find(v, classOf(d, u));
            expand = held == nullptr || *held == u || !validLabel(d, *held) || inHeap(d, *held);
        }
        if (expand) {
            if constexpr (kFull) {
                // Links the label in right behind the head, so that the other side's meeting tests
                // find it. The head stays first: after head 1, settling 2 and then 3 gives 1, 3,
                // 2.
                const std::uint32_t head = record->labels[d];
                if (head != u && validLabel(d, head)) {
                    at(d, u).next = at(d, head).next;
                    at(d, head).next = u;
                }
            }
            if (!relax(d, u, *record)) return kNoWeight;
        }
        // The comparison is strict, so labels that equal the best weight are still popped.
        if (topKey(d) > bestWeight_) done_[d] = true;
        if (done_[0] && done_[1]) break;
        prefetchNext(d);
    }

    // Labels still queued are tested for meetings but not expanded. With kKeepData they are noted
    // with flag 1, which lets a continued run take up the search where this one stopped.
    for (std::uint32_t dir = 0; dir < 2; ++dir) {
        while (!heapEmpty(dir)) {
            const std::uint32_t u = popLast(dir);
            if (!meetingTest(dir, u)) return kNoWeight;
            if ((flags_ & kKeepData) != 0 && dirs_[dir].drained.insert(u, 1) == nullptr) {
                fail();
                return kNoWeight;
            }
        }
    }
    if ((flags_ & kKeepData) != 0 && !buildTreeIndexes()) return kNoWeight;
    return bestWeight_;
}

// The directions mostly take turns, and a direction's top stays while the
// other one works: the top of the direction that just expanded pops next
// but one, and the other direction's top, fetched a turn ago, next.  The
// pop and the meeting test then find the label and its node's record in
// the cache.
template <class Label>
void BasicBidirectionalSearch<Label>::prefetchNext(std::uint32_t d) {
    const Direction& mine = dirs_[d];
    if (!mine.heap.empty()) {
        const Label* top = &mine.labels[mine.heap.topLabel()];
        __builtin_prefetch(top);
        // Fetches the label's last byte too, since a label may lie across two cache lines.
        __builtin_prefetch(reinterpret_cast<const char*>(top + 1) - 1);
    }
    const Direction& other = dirs_[1 - d];
    if (!other.heap.empty()) graph_.prefetchNode(other.labels[other.heap.topLabel()].node);
}

// What the meeting test and the expansion of the label read, asked for
// before the pop sifts the heap: the other direction's label at its node,
// its class entry and its node's edges.
template <class Label>
void BasicBidirectionalSearch<Label>::prefetchExpansion(std::uint32_t d, std::uint32_t u) {
    const Label& l = at(d, u);
    graph_.prefetchEdges(l.node, modeOneOf(l) ? 1 : 0);
    if constexpr (kFull) dirs_[d].classIndex.prefetch(l.node, l.arrivalClass);
    // Looks only at a record already in the cache, because loading one here would cost the very
    // wait this is meant to avoid. Without it the hint is simply left out.
    const SearchNodeRecord* record = graph_.cachedNode(l.node);
    if (record == nullptr) return;
    const std::uint32_t o = 1 - d;
    const std::uint32_t met = record->labels[o];
    if (met != 0 && met < dirs_[o].labels.size()) __builtin_prefetch(&dirs_[o].labels[met]);
}

// --- continuation ---

template <class Label>
void BasicBidirectionalSearch<Label>::reopen() {
    for (std::uint32_t d = 0; d < 2; ++d) {
        Direction& dir = dirs_[d];
        os::HashMap<std::uint32_t, std::uint8_t>::Iterator it(dir.drained);
        while (std::uint8_t* flag = it.next()) {
            if (*flag == 0) continue;
            const std::uint32_t label = it.key();
            if (!validLabel(d, label) || inHeap(d, label)) continue;
            // The label leaves the chain of settled labels before it is queued, and is then
            // offered to the node's record again, as its key has not changed. Entries with flag 0
            // were invalidated and are passed over.
            removeFromChain(d, label);
            if (!heapPush(d, label)) return;
            if (!updateSlot(d, at(d, label).node, label, at(d, label).key())) return;
            if constexpr (kFull) at(d, label).next = 0;
        }
        dir.drained.clear(false);
    }
}

// Every meeting whose labels are still valid and settled is kept: labels
// a continued run does not make again meet only through the pairs kept.
// The first of the cheapest goes last, as the run keeps the best.
template <class Label>
void BasicBidirectionalSearch<Label>::rescanMeetings() {
    bestWeight_ = kNoWeight;
    meetingNode_ = kNoWeight;
    std::size_t best = pairs_.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        const MeetingPair p = pairs_[i];
        if (!validLabel(0, p.forward) || !validLabel(1, p.backward)) continue;
        // A pair with a requeued label is dropped, because the meeting test runs again when that
        // label is popped.
        if (inHeap(0, p.forward) || inHeap(1, p.backward)) continue;
        const std::uint32_t node = at(0, p.forward).node;
        std::uint32_t t = 0;
        if constexpr (kFull) {
            SearchNodeRecord* record = graph_.node(node);
            if (record == nullptr) {
                fail();
                return;
            }
            const ManeuverEntry m =
                graph_.turnBetween(at(0, p.forward).arrivalClass, *record, at(1, p.backward).arrivalClass);
            t = adjuster_ != nullptr ? adjuster_->adjustTurn(m.maneuverId, m.cost) : m.cost;
        }
        if (t == kNoWeight) continue;
        // The weight is summed afresh from the labels and the turn, since a pair stores no weight
        // of its own.
        const std::uint32_t w = sum32(std::uint64_t{weightOf(0, p.forward)} + weightOf(1, p.backward) + t);
        if (w < bestWeight_) {
            bestWeight_ = w;
            meetingNode_ = node;
            best = kept;
        }
        // The pairs kept are moved forward in place; kept never passes i, so no unread pair is
        // overwritten. With weights 90, 80, 80 the strict comparison picks the second, and the
        // swap below puts it last.
        pairs_[kept++] = p;
    }
    pairs_.resize(kept);
    if (best < kept) std::swap(pairs_[best], pairs_[kept - 1]);
}

// Indexes the finished trees for invalidation: the children of each label and the labels that
// arrived over each element, as linked lists in treePairs_. New entries go in front, so labels 2
// and 5 under label 1 read 5, 2, end. Labels made by a later run are missing until this is called
// again.
template <class Label>
bool BasicBidirectionalSearch<Label>::buildTreeIndexes() {
    treePairs_.clear();
    std::uint32_t index = 0;
    if (!pushPair(treePairs_, 0, 0, index)) return false;
    for (std::uint32_t d = 0; d < 2; ++d) {
        Direction& dir = dirs_[d];
        dir.children.clear();
        dir.edgeUsers.clear();
        dir.extraEdgeUsers.clear();
        const std::uint32_t realEdges = graph_.realEdgeCount();
        for (std::uint32_t i = 1; i < dir.labels.size(); ++i) {
            const Label& l = dir.labels[i];
            if (l.key() == kNoWeight) continue;
            const std::uint32_t pred = l.predecessor;
            const std::uint32_t edge = static_cast<std::uint32_t>(l.edge);
            if (!pushPair(treePairs_, i, dir.children.get(pred), index)) return false;
            if (!dir.children.set(pred, index)) return fail();
            // A root arrived over no element.
            if (pred == 0) continue;
            // Elements of the graph itself have a directly indexed list; numbers beyond them go to
            // the hash map.
            if (edge < realEdges) {
                if (!pushPair(treePairs_, i, dir.edgeUsers.get(edge), index)) return false;
                if (!dir.edgeUsers.set(edge, index)) return fail();
                continue;
            }
            std::uint32_t* users = dir.extraEdgeUsers.find(edge);
            if (!pushPair(treePairs_, i, users != nullptr ? *users : 0, index)) return false;
            if (dir.extraEdgeUsers.insert(edge, index) == nullptr) return fail();
        }
    }
    return true;
}

template <class Label>
std::uint32_t BasicBidirectionalSearch<Label>::edgeUsersHead(const Direction& dir,
                                                             std::uint32_t element) const {
    if (element < graph_.realEdgeCount()) return dir.edgeUsers.get(element);
    const std::uint32_t* head = dir.extraEdgeUsers.find(element);
    return head != nullptr ? *head : 0;
}

template <class Label>
void BasicBidirectionalSearch<Label>::removeFromChain(std::uint32_t d, std::uint32_t label) {
    SearchNodeRecord* record = graph_.node(at(d, label).node);
    if (record == nullptr) return;
    // Compact labels form no chain, so emptying the slot is enough.
    if constexpr (!kFull) {
        if (record->labels[d] == label) record->labels[d] = 0;
    } else {
        const std::uint32_t head = record->labels[d];
        // A label behind the head is unlinked from the one before it, and the head stays.
        if (head != label) {
            for (std::uint32_t p = head; p != 0 && p < dirs_[d].labels.size(); p = at(d, p).next) {
                if (at(d, p).next == label) {
                    at(d, p).next = at(d, label).next;
                    break;
                }
            }
            at(d, label).next = 0;
            return;
        }
        // The cheapest of the rest becomes the head, first on ties.
        std::uint32_t best = 0;
        std::uint32_t beforeBest = 0;
        for (std::uint32_t p = at(d, label).next, before = 0; p != 0; before = p, p = at(d, p).next) {
            if (best == 0 || at(d, p).weight < at(d, best).weight) {
                best = p;
                beforeBest = before;
            }
        }
        if (best != 0) {
            // The new head is taken out of its place and put in front of the rest. With the old
            // head followed by A at 70, B at 60 and C at 80, A is linked to C and B to A, which
            // gives B, A, C.
            if (beforeBest != 0) {
                at(d, beforeBest).next = at(d, best).next;
                at(d, best).next = at(d, label).next;
            }
            // (Without a label before it, best already follows the head.)
        }
        record->labels[d] = best;
        at(d, label).next = 0;
    }
}

template <class Label>
void BasicBidirectionalSearch<Label>::invalidateOne(std::uint32_t d, std::uint32_t label) {
    Direction& dir = dirs_[d];
    // Flag 0 keeps the label itself from being reopened. The labels it reached get flag 1, so
    // those that survive under another predecessor are expanded again; an entry already there is
    // left alone, so a label invalidated before is not revived.
    if (dir.drained.insert(label, 0) == nullptr) {
        fail();
        return;
    }
    for (std::uint32_t p = dir.successors.get(label); p != 0; p = searchPairs_[p].next) {
        const std::uint32_t s = searchPairs_[p].value;
        if (dir.drained.find(s) == nullptr && dir.drained.insert(s, 1) == nullptr) {
            fail();
            return;
        }
    }
    removeFromChain(d, label);
    at(d, label).setKey(kNoWeight);
}

template <class Label>
std::uint32_t BasicBidirectionalSearch<Label>::invalidateFrom(std::uint32_t direction, std::uint32_t label,
                                                              std::vector<std::uint32_t>* invalidated) {
    // Walks the subtree with a stack of its own, so a long path can't exhaust the call stack. It
    // relies on the child lists built at the end of the last kKeepData run. The count leaves out
    // the starting label while the list includes it: for 1 with children 2 and 3, and 4 under 3,
    // the count is 3 and the list has four entries.
    const std::uint32_t d = direction & 1;
    std::uint32_t count = 0;
    stack_.clear();
    stack_.push_back(label);
    while (!stack_.empty()) {
        const std::uint32_t x = stack_.back();
        stack_.pop_back();
        if (x != label && !validLabel(d, x)) continue;
        invalidateOne(d, x);
        if (invalidated != nullptr) invalidated->push_back(x);
        if (x != label) ++count;
        for (std::uint32_t p = dirs_[d].children.get(x); p != 0; p = treePairs_[p].next)
            stack_.push_back(treePairs_[p].value);
    }
    return count;
}

template <class Label>
std::uint32_t BasicBidirectionalSearch<Label>::invalidateEdgeUsers(std::uint32_t direction,
                                                                   std::uint32_t element,
                                                                   std::vector<std::uint32_t>* invalidated) {
    const std::uint32_t d = direction & 1;
    std::uint32_t count = 0;
    const std::uint32_t head = edgeUsersHead(dirs_[d], element);
    if (head == 0) return 0;
    // The users are gathered first and then invalidated one by one with all that hangs below them.
    // The sum counts what invalidateFrom returns, so the users are not counted for themselves.
    users_.clear();
    for (std::uint32_t p = head; p != 0; p = treePairs_[p].next) users_.push_back(treePairs_[p].value);
    for (std::uint32_t user : users_) count += invalidateFrom(d, user, invalidated);
    return count;
}

template <class Label>
bool BasicBidirectionalSearch<Label>::markForReopen(std::uint32_t direction, std::uint32_t label) {
    Direction& dir = dirs_[direction & 1];
    // An existing entry wins, so an invalidated label keeps its 0. The mark takes effect in the
    // next continued run.
    if (dir.drained.find(label) != nullptr) return true;
    return dir.drained.insert(label, 1) != nullptr || fail();
}

// --- paths ---

template <class Label>
void BasicBidirectionalSearch<Label>::appendPath(std::vector<PathItem>& list, std::uint32_t label,
                                                 std::int32_t direction, bool prepend) {
    // A negative direction replaces the list with the whole best path, joined from both halves of
    // the last pair; it comes out empty when nothing met. Labels lead from the meeting back to
    // their root, so the forward half has to be turned round while the backward half is already in
    // travel order.
    if (direction < 0) {
        list.clear();
        if (bestWeight_ == kNoWeight || pairs_.empty()) return;
        const MeetingPair best = pairs_.back();
        appendPath(list, best.forward, 0, true);
        appendPath(list, best.backward, 1, false);
        return;
    }
    const std::uint32_t d = static_cast<std::uint32_t>(direction) & 1;
    std::vector<PathItem> items;
    for (std::uint32_t a = label; a != 0 && a < dirs_[d].labels.size();) {
        const std::uint32_t p = at(d, a).predecessor;
        if (p == 0) break;
        const SearchEdge record = graph_.edge(static_cast<std::uint32_t>(at(d, a).edge));
        std::uint8_t along = 0;
        // For an element open both ways the direction is worked out from where p lies. Take one
        // from A to B: the forward side has p at A and the backward side has p at B, and both give
        // along 1. Here prepend also stands for the forward side, so it has to match the direction
        // passed.
        if (record.along() && record.against()) {
            // Whether p lies at the element's start; the forward side then
            // went along it, the backward side against it.
            bool pAtStart = at(d, p).node != record.target();
            if constexpr (kFull) {
                // An element from a node back to itself has p's node at both
                // ends: only the class a was arrived in tells which way it
                // was taken (the end's class, along, on the forward side).
                if (at(d, a).node == at(d, p).node) pAtStart = at(d, a).arrivalClass == record.arrivalClass;
            }
            along = pAtStart == prepend ? 1 : 0;
        } else {
            // An element open one way needs no look at the nodes: the record's own direction
            // decides, turned over if the record is reversed.
            along = (record.along() != record.reversed()) ? 1 : 0;
        }
        items.push_back(PathItem{along, static_cast<std::uint32_t>(at(d, a).edge)});
        a = p;
    }
    if (prepend) {
        list.insert(list.begin(), items.rbegin(), items.rend());
    } else {
        list.insert(list.end(), items.begin(), items.end());
    }
}

template <class Label>
void BasicBidirectionalSearch<Label>::pathFromNode(std::vector<PathItem>& list, std::uint32_t node,
                                                   std::int32_t direction, bool prepend) {
    // Starts from the label the node's record names. Without a record or a label nothing is added,
    // and for a negative direction the node is not looked at.
    std::uint32_t label = 0;
    if (direction >= 0) {
        SearchNodeRecord* record = graph_.node(node);
        if (record != nullptr) label = record->labels[direction & 1];
    }
    appendPath(list, label, direction, prepend);
}

// The member functions are defined in this source file, so other files can link only against the
// label types instantiated here.
template class BasicBidirectionalSearch<SearchLabel>;
template class BasicBidirectionalSearch<CompactSearchLabel>;

}  // namespace routing
