/*
 * Keeps the working state of two-sided searches over the map graph: labels per side, an index from
 * element to label, and the totals recorded where a forward and a backward label are paired. In
 * BidirectionalSearch a new label is entered in the index before its queue creates it, and taken
 * out again if the queue refuses. Candidate totals collect in a paged table that is compacted from
 * time to time by sorting in place. OverviewSearch has no such index; it finds its labels through
 * a cached entry per element. Label number 0 means "none" throughout, so the label functions
 * return it for a refusal or a failure.
 */
#include "routing/multimap/globalsearch/SearchLabels.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "app/modules/RoutingGraph.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"

namespace routing::multimap {

namespace {

// Random access over the records of a paged array by index, so that the
// library's stable sort can order them in place.
template <class Array, class Record>
class PagedIndexIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Record;
    using difference_type = std::ptrdiff_t;
    using pointer = Record*;
    using reference = Record&;

    // A default iterator has no array and may only be assigned to; reading through it would
    // dereference null.
    PagedIndexIterator() = default;
    PagedIndexIterator(Array* array, difference_type i) : array_(array), i_(i) {}

    // Each access goes through the array's own operator[], so the records need not lie next to
    // each other across pages. A const iterator still yields a mutable record, because the sort
    // writes through it.
    reference operator*() const { return (*array_)[static_cast<std::uint32_t>(i_)]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return (*array_)[static_cast<std::uint32_t>(i_ + n)]; }
    PagedIndexIterator& operator++() {
        ++i_;
        return *this;
    }
    PagedIndexIterator operator++(int) {
        PagedIndexIterator old = *this;
        ++i_;
        return old;
    }
    PagedIndexIterator& operator--() {
        --i_;
        return *this;
    }
    PagedIndexIterator operator--(int) {
        PagedIndexIterator old = *this;
        --i_;
        return old;
    }
    PagedIndexIterator& operator+=(difference_type n) {
        i_ += n;
        return *this;
    }
    PagedIndexIterator& operator-=(difference_type n) {
        i_ -= n;
        return *this;
    }
    friend PagedIndexIterator operator+(PagedIndexIterator a, difference_type n) { return a += n; }
    friend PagedIndexIterator operator+(difference_type n, PagedIndexIterator a) { return a += n; }
    friend PagedIndexIterator operator-(PagedIndexIterator a, difference_type n) { return a -= n; }
    // Distance, equality and order look at the index alone, so both iterators must belong to the
    // same array.
    friend difference_type operator-(const PagedIndexIterator& a, const PagedIndexIterator& b) {
        return a.i_ - b.i_;
    }
    friend bool operator==(const PagedIndexIterator& a, const PagedIndexIterator& b) { return a.i_ == b.i_; }
    friend auto operator<=>(const PagedIndexIterator& a, const PagedIndexIterator& b) {
        return a.i_ <=> b.i_;
    }

private:
    Array* array_ = nullptr;
    difference_type i_ = 0;
};

// All bits set stands for "none" in several roles: a label without a target, the element of a
// restored root, a closed edge or forbidden turn, and the cost of an overview label that counts as
// not reached.
constexpr std::uint32_t kNoWord = 0xFFFFFFFFu;

}  // namespace

// ---------------------------------------------------------------------------
// LabelIndex

bool LabelIndex::ChainHeads::grow() {
    // Doubling keeps the size a power of two, provided kFirstSize is one, and the probes rely on
    // that when they wrap with size - 1.
    const std::size_t size = slots_.empty() ? kFirstSize : slots_.size() * 2;
    std::vector<Slot> old;
    try {
        // The new array is built aside first, so a refused allocation leaves the table usable at
        // its old size.
        old.assign(size, Slot{0, 0});
    } catch (const std::bad_alloc&) {
        return false;
    }
    // After the swap old holds the former slots, which are probed afresh into the new array. mask_
    // has to be set before that loop, as the probes wrap with it.
    old.swap(slots_);
    mask_ = static_cast<std::uint32_t>(size - 1);
    for (const Slot& slot : old) {
        if (slot.head == 0) continue;
        std::uint32_t i = home(slot.element);
        while (slots_[i].head != 0) i = (i + 1) & mask_;
        slots_[i] = slot;
    }
    return true;
}

// Does not look for the element, so the caller must have found it absent, or it would be held
// twice. The head must not be 0, since that marks a free slot. With 16 slots the ninth element
// asks for growth; if that is refused, elements are still taken up to 14 (14 * 8 = 112 = 16 * 7)
// and the 15th gets null. The returned pointer holds only until the table next grows or erases.
std::uint32_t* LabelIndex::ChainHeads::insert(std::uint32_t element, std::uint32_t head) {
    // Grown at half full; a table that cannot grow takes on up to one free
    // slot in eight, which keeps every probe ending.
    if (std::size_t{count_ + 1} * 2 > slots_.size() && !grow() &&
        std::size_t{count_ + 1} * 8 > slots_.size() * 7)
        return nullptr;
    std::uint32_t i = home(element);
    while (slots_[i].head != 0) i = (i + 1) & mask_;
    slots_[i] = Slot{element, head};
    ++count_;
    return &slots_[i].head;
}

// Erasing an absent element does nothing. The search tests the head as well as the element,
// because a free slot holds element 0 and would otherwise pass for a stored element 0.
void LabelIndex::ChainHeads::erase(std::uint32_t element) {
    if (count_ == 0) return;
    std::uint32_t i = home(element);
    while (slots_[i].element != element || slots_[i].head == 0) {
        if (slots_[i].head == 0) return;
        i = (i + 1) & mask_;
    }
    // Later slots of the run move up into the hole wherever their home lets
    // them, so that no probe stops short of them.
    for (std::uint32_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
        if (slots_[j].head == 0) break;
        const std::uint32_t h = home(slots_[j].element);
        // True when the home h lies cyclically after the hole i and up to j; such a slot is still
        // reached without crossing the hole and stays. With 8 slots, hole 6 and j = 1, a home of 7
        // stays, while a home of 5 moves to slot 6, since its probe would stop at the hole.
        const bool between = i <= j ? (i < h && h <= j) : (i < h || h <= j);
        if (between) continue;
        slots_[i] = slots_[j];
        i = j;
    }
    slots_[i] = Slot{0, 0};
    --count_;
}

// Entry 0 is a placeholder that is never part of a chain, so index 0 can end a chain and a head of
// 0 can mark a free slot.
LabelIndex::LabelIndex() {
    if (entries_.add()) entries_[0] = Entry{0, 0};
}

// A chain holds at most one entry per side and code: a second insert for the same element, side
// and code overwrites the label in place, and the newest label wins. On false nothing has changed
// and undo is not written.
bool LabelIndex::insert(std::uint32_t side, std::uint32_t element, std::uint32_t code, std::uint32_t label,
                        Undo* undo) {
    if (label > kMaxLabel || !ok()) return false;
    const std::uint32_t word = pack(side, code, label);
    // The word without its label bits is the side and code, which is what identifies an entry
    // within its chain.
    const std::uint32_t keyBits = word & ~kLabelMask;
    std::uint32_t* head = heads_.find(element);
    if (head != nullptr) {
        for (std::uint32_t e = *head; e != 0; e = entries_[e].next) {
            Entry& entry = entries_[e];
            if ((entry.packed & ~kLabelMask) == keyBits) {
                if (undo != nullptr) *undo = Undo{Undo::kReplaced, element, e, entry.packed};
                entry.packed = word;
                return true;
            }
        }
    }
    // The entry first, the chain head after it: a refused page leaves the
    // map as it was, and a refused map node takes the entry back.
    const std::uint32_t oldHead = head != nullptr ? *head : 0;
    if (!entries_.add()) return false;
    const std::uint32_t n = entries_.count() - 1;
    // New entries go to the front of the chain, so the old head becomes the next link, or 0 when
    // the chain is new.
    entries_[n] = Entry{oldHead, word};
    if (head != nullptr) {
        *head = n;
        if (undo != nullptr) *undo = Undo{Undo::kPushed, element, n, oldHead};
        return true;
    }
    std::uint32_t* mapped = nullptr;
    try {
        mapped = heads_.insert(element, n);
    } catch (...) {
        entries_.removeLast();
        throw;
    }
    if (mapped == nullptr) {
        entries_.removeLast();
        return false;
    }
    if (undo != nullptr) *undo = Undo{Undo::kNewChain, element, n, 0};
    return true;
}

// Undoes the latest insert only. Two of the kinds drop the last entry of the array, so an insert
// made in between would lose its entry instead. The head is put back or erased in the same step,
// so no chain leads to the dropped entry.
void LabelIndex::revert(const Undo& undo) {
    switch (undo.kind) {
    case Undo::kNothing:
        return;
    case Undo::kReplaced:
        entries_[undo.entry].packed = undo.old;
        return;
    case Undo::kPushed:
        if (std::uint32_t* head = heads_.find(undo.element)) *head = undo.old;
        entries_.removeLast();
        return;
    case Undo::kNewChain:
        heads_.erase(undo.element);
        entries_.removeLast();
        return;
    }
}

// ---------------------------------------------------------------------------
// CandidateTable

bool CandidateTable::add(std::uint32_t total, std::uint32_t forward, std::uint32_t backward) {
    if (!records_.add()) return false;
    records_[records_.count() - 1] = Candidate{total, forward, backward, 1, counter_};
    ++counter_;
    return true;
}

// Merges records of equal total into one and drops those seen too rarely for their age. The label
// pair that survives is that of the first record in the run; the count and the latest insertion
// number cover the whole run.
void CandidateTable::compact() {
    using Iterator = PagedIndexIterator<PagedRecordArray<Candidate, 204>, Candidate>;
    const std::uint32_t n = records_.count();
    // Stable, so that of equal totals the record kept from earlier
    // compactions stays first and keeps its count.
    std::stable_sort(Iterator(&records_, 0), Iterator(&records_, n),
                     [](const Candidate& a, const Candidate& b) { return a.total < b.total; });
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < n;) {
        Candidate run = records_[i];
        std::uint32_t j = i + 1;
        for (; j < n && records_[j].total == run.total; ++j) {
            // Adding one per record is exact: an earlier compaction left at most one record per
            // total, it sorts first with its count, and the ones behind it were added since with a
            // count of 1.
            ++run.count;
            if (records_[j].insertion > run.insertion) run.insertion = records_[j].insertion;
        }
        i = j;
        // Each sighting buys one interval of life: a total seen twice stays while its latest
        // insertion is at most 2 * kCompactionInterval insertions back, and from kKeepCount
        // sightings on it stays regardless of age. The product is 64 bits wide so that it cannot
        // wrap, while the age is taken in 32 bits so that it stays right when the counter wraps.
        const std::uint64_t weight = static_cast<std::uint64_t>(run.count) * kCompactionInterval;
        if (run.count >= kKeepCount || weight >= static_cast<std::uint32_t>(counter_ - run.insertion))
            records_[kept++] = run;
    }
    records_.resize(kept);  // shrinking: only frees pages
    counterAtCompaction_ = counter_;
}

// Orders the table by total for reading; equal totals are not merged and keep their order. The
// counts and insertion numbers that compact() weighs are overwritten, so this belongs after the
// last compaction.
void CandidateTable::finish() {
    using Iterator = PagedIndexIterator<PagedRecordArray<Candidate, 204>, Candidate>;
    const std::uint32_t n = records_.count();
    for (std::uint32_t i = 0; i < n; ++i) {
        records_[i].count = kNoWord;
        records_[i].insertion = kNoWord;
    }
    std::stable_sort(Iterator(&records_, 0), Iterator(&records_, n),
                     [](const Candidate& a, const Candidate& b) { return a.total < b.total; });
}

void CandidateTable::clear() {
    records_.clear();
    counter_ = 0;
    counterAtCompaction_ = 0;
}

// ---------------------------------------------------------------------------
// BidirectionalSearch

BidirectionalSearch::BidirectionalSearch(GlobalSearchGraph& graph, GlobalEdgeListing& listing)
    : graph_(graph), listing_(listing), edgeBuffer_(std::make_unique<SearchEdgeBuffer>(graph)) {}

BidirectionalSearch::~BidirectionalSearch() = default;

// One refused part is enough to make the search unusable, since a label needs both its side's
// queue and the index.
bool BidirectionalSearch::ok() const { return sides_[0].ok() && sides_[1].ok() && index_.ok(); }

// Makes a label in one side's store, queued or already settled, and returns its number, or 0 with
// the index as it was. If the index already names a label for the same side, element and exit
// code, the new one takes its place there, while the older record stays in the store.
std::uint32_t BidirectionalSearch::makeLabel(std::uint32_t side, std::uint32_t cost, std::uint32_t element,
                                             std::uint32_t parent, std::uint32_t marks, std::uint32_t target,
                                             bool queued, bool indexed) {
    SearchLabelQueue& q = sides_[side];
    // The number the store will give; indexed first, so that a refused
    // queue page can take the entry back and nothing points at a label that
    // was never made.
    const std::uint32_t expected = q.count();
    LabelIndex::Undo undo;
    if (indexed && !index_.insert(side, element, SearchLabel::exitCode(marks), expected, &undo)) return 0;
    std::uint32_t n = 0;
    try {
        // The cost is handed over here, which is why it is missing from the words written below.
        n = queued ? q.create(cost) : q.createSettled(cost);
    } catch (...) {
        index_.revert(undo);
        throw;
    }
    if (n == 0) {
        index_.revert(undo);
        return 0;
    }
    std::uint32_t* r = q.record(n);
    r[SearchLabel::kElement] = element;
    r[SearchLabel::kParent] = parent;
    r[SearchLabel::kMarks] = marks;
    r[SearchLabel::kTarget] = target;
    return n;
}

// Makes a label that is both queued and indexed. It does not check for an existing label of the
// same element and exit code, which would lose its index entry to the new one.
std::uint32_t BidirectionalSearch::createLabel(std::uint32_t side, std::uint32_t cost, std::uint32_t element,
                                               std::uint32_t parent, std::uint32_t marks,
                                               std::uint32_t target) {
    return makeLabel(side, cost, element, parent, marks, target, true, true);
}

// The first seed of a side makes label 1 at cost 0; a later one only rewrites that label's
// element. False when the label cannot be made or the element lists no edges, and in the second
// case the label remains.
bool BidirectionalSearch::seed(std::uint32_t side, Seed seed) {
    SearchLabelQueue& q = sides_[side];
    if (q.count() > 1) {
        // Number 0 is never a real label, so a count above 1 means that label 1 exists.
        q.record(1)[SearchLabel::kElement] = seed.element;
    } else if (makeLabel(side, 0, seed.element, 0, (seed.code & 15) << SearchLabel::kExitCodeShift, kNoWord,
                         true, true) == 0) {
        return false;
    }
    std::vector<SearchEdgeRef>& edges = edgeBuffer_->edges();
    GlobalEdgeLister(listing_, graph_).run(seed.element, side, edges);
    if (edges.empty()) return false;
    // The first listed edge stands for the seed element and supplies the extra cost and length
    // kept in the edge buffer.
    const SearchEdge& first = edges.front().edge;
    edgeBuffer_->setSeed(static_cast<int>(side), seed.element, first.extraCost(), first.length());
    return true;
}

// Returns the label when it now has the given cost, else 0. For a label at 50, a cost of 60 gives
// 0, 50 gives the label untouched even if it is settled, and 40 moves it up if it is still queued.
std::uint32_t BidirectionalSearch::lowerCost(std::uint32_t side, std::uint32_t cost, std::uint32_t label) {
    SearchLabelQueue& q = sides_[side];
    const std::uint32_t old = q.record(label)[SearchLabel::kCost];
    if (cost > old) return 0;
    if (cost == old) return label;
    // A settled label has no queue entry to move; lowering it would write
    // into the queue's placeholder.
    if (!q.isQueued(label)) return 0;
    q.lowerKey(label, cost);
    return label;
}

bool BidirectionalSearch::recordCandidate(std::uint32_t total, std::uint32_t forward,
                                          std::uint32_t backward) {
    if (!candidates_.add(total, forward, backward)) return false;
    // Compaction reorders and drops records, so a candidate's place in the table must not be
    // remembered across this call.
    if (candidates_.compactionDue()) compactCandidates();
    return true;
}

void BidirectionalSearch::compactCandidates() { candidates_.compact(); }

// Sets path mark m on the labels of both sides that belong to one step of a path. Steps a side has
// no label for are passed over. kPathMarkShift + m must stay below 32.
void BidirectionalSearch::markStep(const PathStep& step, std::uint32_t m) {
    for (std::uint32_t s = 0; s < 2; ++s) {
        // The two sides travel an element in opposite directions, so they ask for opposite records
        // and reach different ends: for direction 0, side 0 takes record 1 and side 1 takes record
        // 0.
        const SearchEdgeRef ref = graph_.recordOf(step.elementId, step.direction == s ? 1 : 0);
        const std::uint32_t code = ref.isVirtual ? 0 : ref.edge.reachSlot();
        const std::uint32_t label = index_.find(s, ref.reachedNodeId(), code);
        if (label != 0)
            sides_[s].record(label)[SearchLabel::kMarks] |= 1u << (SearchLabel::kPathMarkShift + m);
    }
}

// Rebuilds a side's label tree from stored chains as settled labels, which are found through the
// index but not expanded from the queue. Chains A, B, C and A, B, D, parted by a record with
// marker 0, give the root and four labels, D hanging below the existing B. On false the labels
// made so far remain.
bool BidirectionalSearch::seedFromPath(std::uint32_t side, const PathRecord* records, std::uint32_t count) {
    constexpr std::uint32_t kRecordMarks = 0x1FFu << SearchLabel::kEntryCodeShift;  // bits 20-28
    // The root has no element and is left out of the index, so no lookup can find it; it only
    // serves as the common parent of the chains.
    const std::uint32_t root = makeLabel(side, 0, kNoWord, 0, 0, kNoWord, false, false);
    if (root == 0) return false;
    std::uint32_t previous = root;
    for (std::uint32_t i = 0; i < count; ++i) {
        const PathRecord& r = records[i];
        // A record that closes one stored chain starts the next one at the
        // root again; hanging it below the last chain's far end would make
        // its labels' paths run through labels they never came from.
        if (r.marker == 0) {
            previous = root;
            continue;
        }
        // Stored chains share their labels near the root: a label restored
        // already goes on as the parent of what follows, so that the tree
        // keeps one label per element and code.
        const std::uint32_t known = index_.find(side, r.element, SearchLabel::exitCode(r.marks));
        // Only labels made after this call's root are reused, which also rules out 0 for "not
        // found". The first stored cost stands; the cost of the repeated record is ignored.
        if (known > root && !sides_[side].isQueued(known)) {
            previous = known;
            continue;
        }
        previous =
            makeLabel(side, r.cost, r.element, previous, r.marks & kRecordMarks, r.target, false, true);
        if (previous == 0) return false;
    }
    return true;
}

// Adds one step to a running cost and enters the total under the node it reaches. Edges of 10 and
// 20 with turn costs of 0 and 5 enter 0, 10 and 35 when no jam adjusts them. False ends the walk
// and keeps what was entered; ok is cleared only when an entry could not be stored, which tells
// that apart from a closed road.
bool BidirectionalSearch::PathCostWalk::step(const PathStep& step) {
    GlobalSearchGraph& graph = search.graph_;
    // Direction flag 0: the element is travelled in its own direction, as
    // the forward side sees it when path marks are set.
    const std::uint32_t travelled = step.direction == 0 ? 1 : 0;
    if (first) {
        first = false;
        // The start node is the one reached by travelling the first element the other way. It is
        // entered at 0 before any check, so it is there even if the first element is closed.
        node = graph.recordOf(step.elementId, 1 - travelled).reachedNodeId();
        if (out.insert(node, 0) == nullptr) {
            ok = false;
            return false;
        }
    }
    const SearchEdgeRef ref = graph.recordOf(step.elementId, travelled);
    std::uint32_t cost = ref.isVirtual ? 1 : ref.edge.cost();
    if (!ref.isVirtual && (ref.edge.flags() & SearchEdge::kPassable0) == 0) return false;
    if (cost == kNoWord) return false;
    TurnResult turn;
    // At this point node is still the end of the previous step, the place of the turn, so it may
    // only move on after this call.
    graph.turnCost(turn, previous, node, step.elementId);
    // A forbidden turn ends the walk as a closed element does, rather than
    // wrapping the sum.
    if (turn.cost == kNoWord) return false;
    cost += turn.cost;
    // The jam data are the start map's: only its own elements are looked up.
    JamCostAdjuster* jams = graph.jamAdjuster();
    if (jams != nullptr && !ref.isVirtual && ref.map == graph.startMap()) {
        // The adjuster is given edge and turn cost together, and may close the element by
        // returning the no-cost word.
        cost = jams->adjustEdgeCost(travelled, ref.edge.edgeId(), cost);
        if (cost == kNoWord) return false;
    }
    sum += cost;
    node = ref.reachedNodeId();
    previous = step.elementId;
    if (out.insert(node, sum) == nullptr) {
        ok = false;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Overview element table and search

OverviewElementRecords::~OverviewElementRecords() = default;

// Returns the cached entry of an element and fills it in on first use, so even a plain lookup can
// add to the table. Null when the table cannot take the entry or the element has no record.
OverviewElementEntry* OverviewElementTable::entryOf(std::uint32_t element) {
    bool added = false;
    OverviewElementEntry* entry = map_.findOrInsert(element, &added);
    if (entry == nullptr || !added) return entry;
    const app::ElementId id(element);
    const std::int32_t map = id.mapNumber();
    // Junction elements are settled here without asking for a record.
    if (map == app::RoutingGraph::junctionMapNumber) {
        *entry = OverviewElementEntry{static_cast<std::uint16_t>(map), 1, 0, {0, 0, 0}, 0};
        return entry;
    }
    std::uint32_t record[3] = {0, 0, 0};
    if (id.isNone() || !records_.elementRecord(map, id.localId(), record)) {
        // The empty entry has to go again, or the next call would find it and take it for a filled
        // one.
        map_.erase(element);
        return nullptr;
    }
    *entry = OverviewElementEntry{static_cast<std::uint16_t>(map), 0, 0, {record[0], record[1], 0}, 0};
    return entry;
}

// Gives 0 unless the element has a label that carries a real cost on this side. A number at or
// past the queue's count names no label there and is treated as none.
std::uint32_t OverviewSearch::reachedLabel(std::uint32_t side, std::uint32_t element) {
    const OverviewElementEntry* entry = table_.entryOf(element);
    if (entry == nullptr) return 0;
    const std::uint32_t label = entry->label();
    OverviewLabelQueue& q = sides_[side];
    if (label == 0 || label >= q.count() || q.record(label)[kCost] == kNoWord) return 0;
    return label;
}

std::uint32_t OverviewSearch::queuedLabel(std::uint32_t side, std::uint32_t element) {
    const std::uint32_t label = reachedLabel(side, element);
    return label != 0 && sides_[side].isQueued(label) ? label : 0;
}

// Puts an element into the queue, reusing its label if it has one. A label out of the queue goes
// back in at the given cost, even a higher one; a queued one only ever gets cheaper. Queued at 30
// and called with 40 it keeps 30, yet its number is returned all the same, so the result does not
// tell whether the cost changed.
std::uint32_t OverviewSearch::enterLabel(std::uint32_t side, std::uint32_t cost, std::uint32_t element) {
    OverviewElementEntry* entry = table_.entryOf(element);
    if (entry == nullptr) return 0;
    OverviewLabelQueue& q = sides_[side];
    std::uint32_t label = entry->label();
    if (label != 0 && label < q.count()) {
        if (!q.isQueued(label)) {
            if (!q.enqueue(label, cost)) return 0;
        } else if (cost < q.record(label)[kCost]) {
            // Already queued: only a lower cost may move it, upwards.
            q.lowerKey(label, cost);
        }
    } else {
        label = q.create(cost);
        if (label == 0) return 0;
        // Remembered in the entry so that the next call reuses this label instead of making a
        // second one.
        entry->record[2] = label;
    }
    q.record(label)[kElement] = element;
    return label;
}

// Unlike enterLabel(), this never makes a label and acts only on a strictly lower cost; an equal
// one gives 0. A label that has left the queue is queued again when its cost drops.
std::uint32_t OverviewSearch::lowerLabelCost(std::uint32_t side, std::uint32_t cost, std::uint32_t element) {
    const OverviewElementEntry* entry = table_.entryOf(element);
    if (entry == nullptr) return 0;
    OverviewLabelQueue& q = sides_[side];
    const std::uint32_t label = entry->label();
    if (label == 0 || label >= q.count() || cost >= q.record(label)[kCost]) return 0;
    if (q.isQueued(label)) {
        q.lowerKey(label, cost);
    } else if (!q.enqueue(label, cost)) {
        return 0;
    }
    return label;
}

// Writes the value into each element's entry, making entries where needed; elements without a
// record are skipped silently.
void OverviewSearch::markTargets(const std::vector<std::uint32_t>& elements, std::uint32_t value) {
    for (std::uint32_t element : elements) {
        if (OverviewElementEntry* entry = table_.entryOf(element)) entry->marker = value;
    }
}

// The label leaves the queue but its record stays in the store, so cost and element can still be
// read after the removal.
std::uint32_t OverviewSearch::takeLast(std::uint32_t side, std::uint32_t& cost, std::uint32_t& element) {
    OverviewLabelQueue& q = sides_[side];
    const std::uint32_t label = q.takeLast();
    cost = q.record(label)[kCost];
    element = q.record(label)[kElement];
    return label;
}

}  // namespace routing::multimap
