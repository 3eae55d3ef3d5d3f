// The label side of a bidirectional search over several maps: per side a
// store of labels with its priority queue, one index from element to label
// shared by both sides, and the table of meetings of the two trees
// (candidates), together with the operations the search calls on them.
// Everything lives in pages of about 4 KB and never moves once made, so
// label numbers and pointers into a page stay valid while a search runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/HashMap.h"
#include "map/atlas/JunctionTable.h"
#include "routing/multimap/globalsearch/NodeStores.h"
#include "routing/multimap/globalsearch/SearchEdgeBuffer.h"
#include "routing/multimap/globalsearch/SearchHeaps.h"
#include "routing/multimap/globalsearch/SearchProgress.h"
#include "routing/multimap/globalsearch/WorkLists.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"
#include "routing/multimap/mapgraphs/NodePools.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"

namespace routing::multimap {

// ---------------------------------------------------------------------------
// Labels

// A store of records with its priority queue: a 1-based heap on the
// record's key word (word 0) whose entries' slots are kept in the record's
// last word (0: not queued).  Record 0 and queue entry 0 are placeholders,
// so that 0 can stand for "no record".  Growth that cannot get its page
// fails the call before any record number is handed out: by the result 0,
// or by the out-of-memory handling's std::bad_alloc, with the store and
// the queue as they were.
template <class Store>
class LabelQueue {
public:
    static constexpr std::uint32_t kKeyWord = Store::kCostWord;
    static constexpr std::uint32_t kPositionWord = Store::kPositionWord;
    static constexpr std::uint32_t kWords = Store::kRecordWords;

    // Empty, then reset; check ok().
    LabelQueue() { ok_ = reset(); }
    LabelQueue(const LabelQueue&) = delete;
    LabelQueue& operator=(const LabelQueue&) = delete;

    bool ok() const { return ok_; }

    // Drops every record and queue entry and pushes the two placeholders.
    // False when their pages cannot be had.
    bool reset() {
        store_.resize(0);
        if (!heap_.reset()) return false;
        if (!store_.addNode()) return false;
        std::uint32_t* r = store_.record(0);
        for (std::uint32_t w = 0; w < kWords; ++w) r[w] = 0;
        r[0] = 0xFFFFFFFFu;
        return true;
    }

    // A new record of zeros whose key word is key, queued; its number, or 0
    // when a page cannot be had (nothing made then).
    std::uint32_t create(std::uint32_t key) {
        if (!store_.addNode()) return 0;
        const std::uint32_t n = store_.nodeCount() - 1;
        std::uint32_t* r = store_.record(n);
        for (std::uint32_t w = 0; w < kWords; ++w) r[w] = 0;
        r[kKeyWord] = key;
        bool queued = false;
        try {
            queued = heap_.push(n, key);
        } catch (...) {
            // The out-of-memory handling raised: the record goes again.
            store_.resize(n);
            throw;
        }
        if (!queued) {
            store_.resize(n);
            return 0;
        }
        return n;
    }

    // A new record of zeros whose key word is key, not queued (settled at
    // once); its number, or 0 when a page cannot be had.
    std::uint32_t createSettled(std::uint32_t key) {
        if (!store_.addNode()) return 0;
        const std::uint32_t n = store_.nodeCount() - 1;
        std::uint32_t* r = store_.record(n);
        for (std::uint32_t w = 0; w < kWords; ++w) r[w] = 0;
        r[kKeyWord] = key;
        return n;
    }

    // Queues an existing record (not queued now) with key.  False when the
    // queue cannot grow; the record is then left unqueued with its old key
    // (also when the out-of-memory handling raises).  The heap orders by
    // its entries' keys, so the record's key word can follow the push.
    bool enqueue(std::uint32_t n, std::uint32_t key) {
        if (!heap_.push(n, key)) return false;
        store_.record(n)[kKeyWord] = key;
        return true;
    }

    // A queued record's key drops to key.
    void lowerKey(std::uint32_t n, std::uint32_t key) {
        store_.record(n)[kKeyWord] = key;
        heap_.lowerKey(n, key);
    }

    // The record with the smallest key, out of the queue (position 0); the
    // queue must not be empty.
    std::uint32_t pop() { return heap_.popMin(); }
    // The record of the last queue entry, out of the queue without
    // reordering; the queue must not be empty.
    std::uint32_t takeLast() { return heap_.takeLast(); }
    // Key of the queue's top entry; the queue must not be empty.
    std::uint32_t topKey() const { return heap_.entry(1).key; }

    // Only the placeholder entry is left.
    bool isEmpty() const { return heap_.isEmpty(); }
    // Queue entries, the placeholder's included.
    std::uint32_t entryCount() const { return heap_.slotCount(); }
    // Records, the placeholder's included.
    std::uint32_t count() const { return store_.nodeCount(); }
    bool isQueued(std::uint32_t n) const { return store_.record(n)[kPositionWord] != 0; }

    std::uint32_t* record(std::uint32_t n) { return store_.record(n); }
    const std::uint32_t* record(std::uint32_t n) const { return store_.record(n); }
    Store& store() { return store_; }
    PagedNodeHeap<Store>& heap() { return heap_; }

private:
    Store store_;
    PagedNodeHeap<Store> heap_{store_};
    bool ok_ = false;
};

// The words of a bidirectional search label (six words, 170 to a page).
struct SearchLabel {
    static constexpr std::uint32_t kCost = 0;
    static constexpr std::uint32_t kElement = 1;
    static constexpr std::uint32_t kParent = 2;  // label number, 0 at a root
    static constexpr std::uint32_t kMarks = 3;
    static constexpr std::uint32_t kTarget = 4;  // element id, -1 at a root
    static constexpr std::uint32_t kQueuePosition = 5;

    // Marks word: bits 0-19 plateau mark, 20-23 entry code, 24-27 exit code,
    // 28 the path used an edge without the access restriction flag, 29-31
    // path marks 0-2.
    static constexpr std::uint32_t kEntryCodeShift = 20;
    static constexpr std::uint32_t kExitCodeShift = 24;
    static constexpr std::uint32_t kCodeBits = 0xFFu << kEntryCodeShift;
    static constexpr std::uint32_t kUnrestricted = 1u << 28;
    static constexpr std::uint32_t kPathMarkShift = 29;

    static std::uint32_t exitCode(std::uint32_t marks) { return (marks >> kExitCodeShift) & 0xF; }
    static std::uint32_t entryCode(std::uint32_t marks) { return (marks >> kEntryCodeShift) & 0xF; }
};

using SearchLabelQueue = LabelQueue<SearchLabelStore>;
using OverviewLabelQueue = LabelQueue<OverviewLabelStore>;
using ExplorerLabelQueue = LabelQueue<ExplorerLabelStore>;
using PathNodeQueue = LabelQueue<PathNodeStore>;

// The paged vector of words (1024 to a page) and the paged store of
// three-word records (341 to a page) of the route cache and the overview
// build.
using PagedWordVector = PagedRecordArray<std::uint32_t, 1024>;
using PagedTripleStore = PagedRecordArray<WordTriple, 341>;

// A stored label of a search tree (five words, 204 to a page): what restores
// a tree from a kept route.
struct PathRecord {
    std::uint32_t element;
    std::uint32_t marker;  // 0 closes a path
    std::uint32_t marks;   // bits 20-28 as in a label, the code in 24-27
    std::uint32_t target;
    std::uint32_t cost;
};
static_assert(sizeof(PathRecord) == 20);
using PathRecordStore = PagedRecordArray<PathRecord, 204>;

// ---------------------------------------------------------------------------
// Label index

// One index per search, shared by its two sides: element id -> chain of
// entries {next entry (0 ends), packed word}.  A chain holds one entry per
// (side, code) of the element.
class LabelIndex {
public:
    // Packed word: bit 31 side, bits 27-30 code, bits 0-26 label number.
    static constexpr std::uint32_t kLabelBits = 27;
    static constexpr std::uint32_t kLabelMask = (1u << kLabelBits) - 1;
    static constexpr std::uint32_t kMaxLabel = kLabelMask;

    static constexpr std::uint32_t pack(std::uint32_t side, std::uint32_t code, std::uint32_t label) {
        return ((code & 15) | (side & 1) << 4) << kLabelBits | (label & kLabelMask);
    }
    static constexpr std::uint32_t sideOf(std::uint32_t packed) { return packed >> 31; }
    static constexpr std::uint32_t codeOf(std::uint32_t packed) { return (packed >> kLabelBits) & 15; }
    static constexpr std::uint32_t labelOf(std::uint32_t packed) { return packed & kLabelMask; }

    struct Entry {
        std::uint32_t next;
        std::uint32_t packed;
    };

    // The entry store starts with its placeholder entry 0; false from ok()
    // when even that could not be had.
    LabelIndex();
    bool ok() const { return entries_.count() > 0; }

    // What an insertion changed, so that a label that could not be made
    // after all leaves no entry behind.
    struct Undo {
        enum Kind : std::uint8_t { kNothing, kReplaced, kPushed, kNewChain } kind = kNothing;
        std::uint32_t element = 0;
        std::uint32_t entry = 0;
        std::uint32_t old = 0;  // the replaced packed word, or the old head
    };

    // Enters label for (side, element, code); an existing entry of that
    // side and code takes the new label.  False when out of memory or when
    // the label does not fit its 27 bits; the index is then unchanged, also
    // when the out-of-memory handling raises std::bad_alloc.
    bool insert(std::uint32_t side, std::uint32_t element, std::uint32_t code, std::uint32_t label,
                Undo* undo = nullptr);
    // Takes back the insertion undo describes (the last one made).
    void revert(const Undo& undo);
    // The label of (side, element, code), 0 when none.
    std::uint32_t find(std::uint32_t side, std::uint32_t element, std::uint32_t code) const;
    // The first label of the side in the element's chain, whatever its code.
    std::uint32_t findAny(std::uint32_t side, std::uint32_t element) const;

    // Entries including the placeholder.
    std::uint32_t entryCount() const { return entries_.count(); }
    const Entry& entry(std::uint32_t n) const { return entries_[n]; }

private:
    // Element -> the entry heading its chain, in one array probed linearly:
    // a search looks up every edge's far end, and a look-up here is a probe
    // or two in one cache line rather than a walk of nodes.  Head 0 marks a
    // free slot: entry 0 is the placeholder and heads no chain.
    class ChainHeads {
    public:
        std::uint32_t* find(std::uint32_t element);
        std::uint32_t headOf(std::uint32_t element) const;
        // For an element not held yet; null when the table is full and
        // cannot grow.
        std::uint32_t* insert(std::uint32_t element, std::uint32_t head);
        void erase(std::uint32_t element);

    private:
        struct Slot {
            std::uint32_t element;
            std::uint32_t head;
        };
        static constexpr std::uint32_t kFirstSize = 1024;
        std::uint32_t home(std::uint32_t element) const {
            return static_cast<std::uint32_t>((element * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
        }
        bool grow();

        std::vector<Slot> slots_;
        std::uint32_t mask_ = 0;
        std::uint32_t count_ = 0;
    };

    ChainHeads heads_;
    PagedRecordArray<Entry, 512> entries_;
};

// Inline: the search looks up every edge it relaxes and every element it
// meets.
inline std::uint32_t* LabelIndex::ChainHeads::find(std::uint32_t element) {
    if (count_ == 0) return nullptr;
    for (std::uint32_t i = home(element);; i = (i + 1) & mask_) {
        Slot& slot = slots_[i];
        if (slot.head == 0) return nullptr;
        if (slot.element == element) return &slot.head;
    }
}

inline std::uint32_t LabelIndex::ChainHeads::headOf(std::uint32_t element) const {
    const std::uint32_t* head = const_cast<ChainHeads*>(this)->find(element);
    return head != nullptr ? *head : 0;
}

inline std::uint32_t LabelIndex::find(std::uint32_t side, std::uint32_t element, std::uint32_t code) const {
    const std::uint32_t keyBits = pack(side, code, 0);
    for (std::uint32_t e = heads_.headOf(element); e != 0; e = entries_[e].next) {
        if ((entries_[e].packed & ~kLabelMask) == keyBits) return labelOf(entries_[e].packed);
    }
    return 0;
}

inline std::uint32_t LabelIndex::findAny(std::uint32_t side, std::uint32_t element) const {
    for (std::uint32_t e = heads_.headOf(element); e != 0; e = entries_[e].next) {
        if (sideOf(entries_[e].packed) == (side & 1)) return labelOf(entries_[e].packed);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Candidates

// A meeting of the two trees.  While the search runs the last two words
// count how often this total was met and hold the candidate counter at the
// last such meeting; afterwards they become the plateau and score work
// values (-1 until computed).
struct Candidate {
    std::uint32_t total;
    std::uint32_t forward;
    std::uint32_t backward;
    std::uint32_t count;
    std::uint32_t insertion;
};
static_assert(sizeof(Candidate) == 20);

class CandidateTable {
public:
    static constexpr std::uint32_t kCompactionInterval = 10000;
    static constexpr std::uint32_t kKeepCount = 5;

    // Records {total, forward, backward} met once now; false when out of
    // memory (nothing recorded, nothing counted).
    bool add(std::uint32_t total, std::uint32_t forward, std::uint32_t backward);
    // More than kCompactionInterval candidates were recorded since the last
    // compaction.
    bool compactionDue() const { return counter_ - counterAtCompaction_ > kCompactionInterval; }
    // Sorts by total, merges runs of equal totals into their first record
    // (counting them, keeping the latest insertion) and keeps the records met
    // at least kKeepCount times or recently enough for their count.
    void compact();

    std::uint32_t count() const { return records_.count(); }
    Candidate& operator[](std::uint32_t i) { return records_[i]; }
    const Candidate& operator[](std::uint32_t i) const { return records_[i]; }
    std::uint32_t counter() const { return counter_; }
    std::uint32_t counterAtCompaction() const { return counterAtCompaction_; }
    void clear();
    // Both counters back to 0, the records kept (the end of a search).
    void resetCounters() { counter_ = counterAtCompaction_ = 0; }
    // Every record's two work words to -1 and the records ordered by total
    // (stable): the table as the choice of alternatives reads it.
    void finish();

private:
    PagedRecordArray<Candidate, 204> records_;
    std::uint32_t counter_ = 0;
    std::uint32_t counterAtCompaction_ = 0;
};

// ---------------------------------------------------------------------------
// The bidirectional search's labels

class BidirectionalSearch {
public:
    static constexpr std::uint32_t kForward = 0;
    static constexpr std::uint32_t kBackward = 1;
    static constexpr std::uint32_t kNoCost = 0xFFFFFFFFu;

    // How far past its first meeting a side keeps expanding: a label whose
    // key f is below 1.8 e (and below e + kFarMargin), or below
    // e + kNearMargin, where e is the side's cost at the first meeting.
    static constexpr std::uint32_t kFarMargin = 115200;
    static constexpr std::uint32_t kNearMargin = 19200;
    // The admissibility tests made before every further candidate passes.
    static constexpr std::uint32_t kMaxOptimalityTests = 20;
    // The longest window of the local optimality test.
    static constexpr std::uint32_t kMaxOptimalityWindow = 2000;
    // The code a label at a junction member carries when the route came
    // there from the junction, and the code of the link toward the
    // junction at a member.  At a junction itself a label's code is 1 + the
    // position of the member the route entered from (forward) or goes on to
    // (backward), capped at 15, and so is the code of the link to that
    // member there.  So a route can neither go from a member to its
    // junction and straight back nor from the junction through a member to
    // the junction again: either would reset the slot the route arrived
    // by and so dodge the member's turn costs and forbidden turns.
    static constexpr std::uint32_t kJunctionCode = 15;

    // Where a side starts: an element and the code its root carries.
    struct Seed {
        std::uint32_t element;
        std::uint32_t code;
    };

    // listing lists a seed element's edges (the route builder's global
    // adjacency).  Check ok() afterwards: false when the first pages could
    // not be had.
    BidirectionalSearch(GlobalSearchGraph& graph, GlobalEdgeListing& listing);
    ~BidirectionalSearch();
    BidirectionalSearch(const BidirectionalSearch&) = delete;
    BidirectionalSearch& operator=(const BidirectionalSearch&) = delete;

    bool ok() const;

    // Makes the side's root label (or, on a side that has labels already,
    // gives label 1 the seed element) and lists the seed element's edges
    // into the edge buffer, which keeps the seed element with the length
    // and extra cost of the first edge.  False when the element has no edge
    // or out of memory.
    bool seed(std::uint32_t side, Seed seed);

    // A new queued label, entered in the index under its exit code; its
    // number, 0 when out of memory.  Nothing is made and nothing indexed
    // then, also when the out-of-memory handling raises std::bad_alloc.
    std::uint32_t createLabel(std::uint32_t side, std::uint32_t cost, std::uint32_t element,
                              std::uint32_t parent, std::uint32_t marks, std::uint32_t target);

    // The label's cost drops to cost: 0 when its cost is lower already (or
    // it is settled and so cannot move), else the label number.
    std::uint32_t lowerCost(std::uint32_t side, std::uint32_t cost, std::uint32_t label);

    // Records a meeting of the trees, compacting the table when more than
    // 10000 were recorded since the last compaction.  False when out of
    // memory.
    bool recordCandidate(std::uint32_t total, std::uint32_t forward, std::uint32_t backward);
    void compactCandidates();

    // Sets path mark m on the labels of both sides that the path's steps
    // reach: for side s a step's element is taken in orientation 1 when its
    // direction flag equals s, else 0, and the label sought is the side's at
    // the far node under the element's slot there (0 for a junction link).
    template <class Steps>
    void markPath(const Steps& steps, std::uint32_t m) {
        for (const PathStep& step : steps) markStep(step, m);
    }

    // Restores a side's tree from stored records, in order: every label
    // settled, each the child of the one before; a record whose marker is
    // 0 is skipped and makes the next one a child of the root again (it
    // ends one stored chain); a record of an element and code restored
    // already makes no second label, the one there is the parent of the
    // next.  False when out of memory.
    bool seedFromPath(std::uint32_t side, const PathRecord* records, std::uint32_t count);

    // The running cost of the path at the far node of every step (the node
    // it starts from at 0), for comparing alternatives with the previous
    // route: each step's edge cost (1 for a junction link) with its turn,
    // through the start map's jams for that map's elements.  The walk stops
    // at an element that is closed or not passable forward, a forbidden
    // turn, or a jam that closes it.  False when out of memory.
    template <class Steps>
    bool pathCostMap(const Steps& steps, os::HashMap<std::uint32_t, std::uint32_t>& out) {
        PathCostWalk walk{*this, out};
        for (const PathStep& step : steps) {
            if (!walk.step(step)) break;
        }
        return walk.ok;
    }

    // -------------------------------------------------------------------
    // The search

    // Grows both trees from the seeds until both queues are empty, taking
    // every meeting as a candidate; the best cost, or kNoCost when a seed
    // fails, no meeting was found, the watcher stopped the search before
    // any meeting, or a label or candidate could not be had.  The watcher
    // (may be null) is asked once per settled label; false stops.  After a
    // found path the best path's labels and both meeting labels' tree
    // chains carry path mark 0, and the candidate table is compacted,
    // ordered by total with its work words at -1 (plateau and sharing not
    // yet known).
    std::uint32_t run(Seed start, Seed destination, SearchProgress* watcher);
    // The same loop, stopped as soon as a settled label costs more than
    // limit (the local optimality test of an alternative).
    std::uint32_t runBounded(Seed start, Seed destination, std::uint32_t limit);

    // The expansion rule: with first the side's cost at the first meeting,
    // does a label with key f still get expanded?
    static bool withinExpansion(std::uint32_t f, std::uint32_t first);

    // Expands a settled label of side: a label for the far element of each
    // usable edge in the edge buffer, made or lowered.  False when a label
    // could not be had.
    bool expand(std::uint32_t side, std::uint32_t label);

    // The elements of the best path, start to destination (empty when no
    // path is known).
    void collectPath(std::vector<PathStep>& list);
    // The path of the meeting of forward label f and backward label b:
    // f's tree chain in front, b's behind.
    void meetingPath(std::uint32_t forward, std::uint32_t backward, std::vector<PathStep>& list);
    // Walks the parent chain of label on side and adds the element of each
    // edge taken (junction links of map 158 left out), each with its
    // direction flag (0: travelled in the element's own direction, 1:
    // against it).  direction 1 puts each step in front of the list (the
    // forward tree, walked from its meeting back to its root, so that the
    // list reads in travel order), 0 appends it.
    void appendTreePath(std::vector<PathStep>& list, std::uint32_t label, std::uint32_t side,
                        std::uint32_t direction);
    // Sets path mark m on label and every label above it on side's tree
    // chain, and on the other side's settled label beside each parent (of
    // the parent's element, with the entry code of the label below it).
    void markTreeChain(std::uint32_t side, std::uint32_t label, std::uint32_t m);
    // The settled label of (element, code) on side; 0 when none or still
    // queued.
    std::uint32_t findSettled(std::uint32_t side, std::uint32_t element, std::uint32_t code) const;

    // The two sides' costs at the first meeting (kNoCost before one).
    std::uint32_t firstMeetingCost(std::uint32_t side) const { return firstMeeting_[side & 1]; }

    // The cost of the turn at element from the code a route arrived by to
    // the code it leaves by (travel order, whichever side asks), with the
    // junction rules above; -1 when forbidden.
    std::uint32_t travelTurn(std::uint32_t fromCode, std::uint32_t element, std::uint32_t toCode);
    // The codes of an edge listed at element: where it leaves element and
    // where it reaches its far element.
    void edgeCodes(const SearchEdgeRef& ref, std::uint32_t element, std::uint32_t& entry,
                   std::uint32_t& exit);

    // -------------------------------------------------------------------
    // Alternatives over the candidate table of a finished run.  After run
    // a candidate's word `count` holds its plateau value and `insertion`
    // its sharing value (-1 until computed).

    // The plateau value of candidate c (memoized, shared within a plateau
    // group); marks the group in the labels' low 20 bits.
    std::uint32_t plateau(std::uint32_t c);
    // The cost of c's tree chain edges that lie on the previous route
    // scaled to the best cost (os::mulDiv(B, shared, all)); previousCosts
    // maps an element to its running cost along the previous route
    // (pathCostMap).  Memoized in the sharing word.
    std::uint32_t sharingWithPrevious(std::uint32_t c,
                                      const os::HashMap<std::uint32_t, std::uint32_t>& previousCosts);
    // The largest cost of c's tree chain edges carrying one path mark
    // (memoized in the sharing word, shared within a plateau group).
    std::uint32_t sharingWithChosen(std::uint32_t c);
    // The candidate closest to the previous route into outPath (cleared
    // first); 1 when one was chosen, 0 when none or cancelled.
    int pathNearPrevious(const std::vector<PathStep>& previousPath, std::vector<PathStep>& outPath,
                         ProgressForwarder& watcher);
    // A further admissible alternative into outPath, marked with path mark
    // 1 (the first) or 2; 1 when one was taken.
    int nextAlternative(std::vector<PathStep>& outPath, ProgressForwarder& watcher);
    // The best scored candidate not yet on a path and not rejected; -1
    // when none was scored or cancelled.
    std::int32_t pickNextAlternative(ProgressForwarder& watcher);
    // The local optimality gate (counts its tests).
    bool isAdmissible(std::uint32_t c);
    // Is c optimal within window (a bounded search between the labels its
    // tree chains reach within the window)?
    bool isLocallyOptimal(std::uint32_t c, std::uint32_t window);

    std::uint32_t optimalityTests() const { return optimalityTests_; }
    std::uint32_t pathsTaken() const { return pathsTaken_; }

    SearchLabelQueue& side(std::uint32_t s) { return sides_[s]; }
    const SearchLabelQueue& side(std::uint32_t s) const { return sides_[s]; }
    LabelIndex& labelIndex() { return index_; }
    CandidateTable& candidates() { return candidates_; }
    SearchEdgeBuffer& edgeBuffer() { return *edgeBuffer_; }
    GlobalSearchGraph& graph() { return graph_; }

    std::uint32_t bestCost() const { return bestCost_; }
    void setBest(std::uint32_t cost, std::uint32_t forward, std::uint32_t backward) {
        bestCost_ = cost;
        bestForward_ = forward;
        bestBackward_ = backward;
    }
    std::uint32_t bestForward() const { return bestForward_; }
    std::uint32_t bestBackward() const { return bestBackward_; }

private:
    // createLabel, optionally settled at once and optionally not indexed.
    std::uint32_t makeLabel(std::uint32_t side, std::uint32_t cost, std::uint32_t element,
                            std::uint32_t parent, std::uint32_t marks, std::uint32_t target, bool queued,
                            bool indexed);

    struct PathCostWalk {
        BidirectionalSearch& search;
        os::HashMap<std::uint32_t, std::uint32_t>& out;
        bool first = true;
        bool ok = true;
        std::uint32_t sum = 0;
        std::uint32_t previous = 0xFFFFFFFFu;  // element of the step before
        std::uint32_t node = 0xFFFFFFFFu;      // where the walk stands
        // False when the walk stops.
        bool step(const PathStep& step);
    };

    void markStep(const PathStep& step, std::uint32_t m);

    // The run loop of run and runBounded; watch(side, label) false stops.
    template <class Watch>
    std::uint32_t runLoop(Seed start, Seed destination, Watch&& watch);
    // The meetings of a popped label with the other side's labels of its
    // element, over the edge buffer; false when a candidate could not be
    // recorded.  pruned: the other side has settled the element with one
    // of the edges' codes.
    bool meet(std::uint32_t side, std::uint32_t label, bool& pruned);
    // The end of a run that found a path.
    void finishRun();
    // The direction flag of the edge that made label on side.
    std::uint32_t stepDirection(std::uint32_t side, std::uint32_t label);
    // The turn between a side's label and an edge at element, in travel
    // order.
    std::uint32_t sideTurn(std::uint32_t side, std::uint32_t labelCode, std::uint32_t element,
                           std::uint32_t edgeCode);
    // 1 + the position of member in junction's member list, at most 15.
    std::uint32_t memberCode(std::uint32_t junction, std::uint32_t member);
    // Is element a member of a junction of the atlas's junction table?
    bool isJunctionMember(std::uint32_t element) const;

    GlobalSearchGraph& graph_;
    GlobalEdgeListing& listing_;
    // Destroyed in reverse: candidates, edge buffer, index, sides.
    SearchLabelQueue sides_[2];
    LabelIndex index_;
    std::unique_ptr<SearchEdgeBuffer> edgeBuffer_;
    CandidateTable candidates_;
    std::uint32_t bestCost_ = kNoCost;
    std::uint32_t bestForward_ = 0;
    std::uint32_t bestBackward_ = 0;
    std::uint32_t firstMeeting_[2] = {kNoCost, kNoCost};
    // Local optimality tests made, alternatives taken.
    std::uint32_t optimalityTests_ = 0;
    std::uint32_t pathsTaken_ = 0;
    std::vector<map::JunctionTable::Member> members_;
};

// ---------------------------------------------------------------------------
// The overview search's element table

// The three-word overview record of a map's element (its last word serves
// the overview search as the element's label number).
class OverviewElementRecords {
public:
    virtual ~OverviewElementRecords();
    // False when the map has no overview data or no such element.
    virtual bool elementRecord(std::int32_t map, std::uint32_t localId, std::uint32_t (&out)[3]) = 0;
};

// An element's entry: its map number, a flag byte (set for a junction), its
// overview record whose last word is its label number (0: none), and a
// marker word.
struct OverviewElementEntry {
    std::uint16_t map;
    std::uint8_t junction;
    std::uint8_t unused;
    std::uint32_t record[3];
    std::uint32_t marker;

    std::uint32_t label() const { return record[2]; }
};
static_assert(sizeof(OverviewElementEntry) == 20);

// Entries by element id, made on first request.
class OverviewElementTable {
public:
    explicit OverviewElementTable(OverviewElementRecords& records) : records_(records) {}

    // The element's entry; null when its record cannot be had or out of
    // memory (no entry made then).
    OverviewElementEntry* entryOf(std::uint32_t element);
    std::uint32_t count() const { return map_.count(); }

private:
    OverviewElementRecords& records_;
    OverviewElementMap<OverviewElementEntry> map_{16};
};

// The one-directional overview search's labels (five words: cost, element,
// two words of the search's own, queue position) over the element table.
class OverviewSearch {
public:
    static constexpr std::uint32_t kCost = 0;
    static constexpr std::uint32_t kElement = 1;

    explicit OverviewSearch(OverviewElementTable& table) : table_(table) {}
    bool ok() const { return sides_[0].ok() && sides_[1].ok(); }

    OverviewElementEntry* entryOf(std::uint32_t element) { return table_.entryOf(element); }
    // The element's label when it has one that was reached (cost not -1),
    // else 0.
    std::uint32_t reachedLabel(std::uint32_t side, std::uint32_t element);
    // The same, only while that label is still queued.
    std::uint32_t queuedLabel(std::uint32_t side, std::uint32_t element);
    // Queues the element's label with cost (made when it has none); its
    // number, 0 when out of memory or the element has no entry.
    std::uint32_t enterLabel(std::uint32_t side, std::uint32_t cost, std::uint32_t element);
    // Lowers the element's label to cost when that is below its cost (back
    // into the queue when it had left it); the label number, else 0.
    std::uint32_t lowerLabelCost(std::uint32_t side, std::uint32_t cost, std::uint32_t element);
    // Sets the marker word of each element's entry.
    void markTargets(const std::vector<std::uint32_t>& elements, std::uint32_t value);
    // Takes the last queue entry out without reordering: its label, with
    // that label's cost and element.  The queue must not be empty.
    std::uint32_t takeLast(std::uint32_t side, std::uint32_t& cost, std::uint32_t& element);

    OverviewLabelQueue& side(std::uint32_t s) { return sides_[s]; }

    // --- the one-directional search (OverviewBuild.cpp) ---

    // Label words of the search's own: the parent element and the record
    // the label was reached through (-1 at the root).
    static constexpr std::uint32_t kParentElement = 2;
    static constexpr std::uint32_t kThrough = 3;

    // The records of an element in the overview graph.
    class Adjacency {
    public:
        virtual ~Adjacency();
        // out is replaced.
        virtual void adjacent(std::uint32_t element, std::vector<TGraphEdgeRef>& out) = 0;
    };
    // Shown every label as it is settled; true stops the search.
    class Watcher {
    public:
        virtual ~Watcher();
        virtual bool stop(std::uint32_t side, std::uint32_t element, const OverviewElementEntry& entry,
                          std::uint32_t cost) = 0;
    };

    // Element-based Dijkstra without turn costs on side 0 from startId (its
    // root label made when the queue is empty): the cost at which the
    // watcher stopped it, or -1 when the queue ran empty.
    std::int32_t run(Adjacency& adjacency, Watcher& watcher, std::uint32_t startId);
    // Enters or lowers the labels of the element's neighbours; false when
    // a label could not be made (out of memory).
    bool expand(Adjacency& adjacency, std::uint32_t side, std::uint32_t label);

private:
    OverviewElementTable& table_;
    OverviewLabelQueue sides_[2];
    std::vector<TGraphEdgeRef> adjacent_;
};

}  // namespace routing::multimap
