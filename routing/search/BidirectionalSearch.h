// The least-weight search between two nodes of a SearchGraph: a forward
// search from the start and a backward search over reversed edges from the
// target, each expanding until its smallest key exceeds the best meeting
// found, then both drained through the meeting test.  Every meeting is kept
// as a pair, the best one last.
//
// The full variant keeps a label per node and arrival class and pays the
// junctions' turn costs; the compact variant keeps one label per node and
// class (per node in node mode, where the heap key adds the adjuster's
// potential) and pays no turns.  With flag 8 a run keeps what continuing it
// after changed weights and the tree invalidation need.
#pragma once

#include <cstdint>
#include <vector>

#include "base/collections/HashMap.h"
#include "routing/search/ClassIndex.h"
#include "routing/search/DenseHeads.h"
#include "routing/search/FlatIndex.h"
#include "routing/search/LabelHeap.h"
#include "routing/search/PagedStore.h"
#include "routing/search/SearchGraph.h"

namespace routing {

class NodeHook;
class SettleObserver;
class WeightAdjuster;

struct SearchLabel {
    static constexpr std::uint32_t kLengthMask = 0x3FFFFFFFu;
    static constexpr std::uint32_t kOutsideZone = 1u << 30;
    static constexpr std::uint32_t kExtraEdge = 1u << 31;

    std::uint32_t weight = kNoWeight;
    std::uint32_t node = 0;
    std::uint32_t predecessor = 0;
    std::int32_t edge = -1;
    std::uint32_t depth = 0;
    std::uint32_t lengthFlags = 0;
    std::uint32_t next = 0;
    std::uint32_t arrivalClass = 0;
    std::uint32_t heapPosition = 0;

    std::uint32_t key() const { return weight; }
    void setKey(std::uint32_t k) { weight = k; }
};

struct CompactSearchLabel {
    std::uint32_t key_ = kNoWeight;
    std::uint32_t node = 0;
    std::uint32_t predecessor = 0;
    std::int32_t edge = -1;
    std::uint32_t trueWeight = 0;
    std::uint32_t heapPosition = 0;

    std::uint32_t key() const { return key_; }
    void setKey(std::uint32_t k) { key_ = k; }
};

struct MeetingPair {
    std::uint32_t forward = 0;
    std::uint32_t backward = 0;
};

// One step of a path: along 1 when the element is travelled its own way.
struct PathItem {
    std::uint8_t along = 0;
    std::uint32_t element = 0;

    bool operator==(const PathItem&) const = default;
};

template <class Label>
class BasicBidirectionalSearch {
public:
    static constexpr bool kFull = sizeof(Label) == sizeof(SearchLabel);
    static constexpr std::uint32_t kLabelsPerPage = kFull ? 113 : 170;

    struct PairEntry {
        std::uint32_t value = 0;
        std::uint32_t next = 0;
    };

    // Flags word bits.
    static constexpr std::uint32_t kAllModeOne = 2;
    static constexpr std::uint32_t kModeOneOutsideZone = 4;
    static constexpr std::uint32_t kKeepData = 8;
    static constexpr std::uint32_t kNodeMode = 0x10;
    static constexpr std::uint32_t kNoZoneRule = 0x20;
    // Edges of a node whose look-ups relax asks the cache for up front.
    static constexpr std::uint32_t kPrefetchedEdges = 8;

    explicit BasicBidirectionalSearch(SearchGraph& graph);
    ~BasicBidirectionalSearch();
    BasicBidirectionalSearch(const BasicBidirectionalSearch&) = delete;
    BasicBidirectionalSearch& operator=(const BasicBidirectionalSearch&) = delete;

    SearchGraph& graph() const { return graph_; }
    std::uint32_t flags() const { return flags_; }
    void setFlags(std::uint32_t flags) { flags_ = flags; }
    void setWeightAdjuster(WeightAdjuster* adjuster) { adjuster_ = adjuster; }
    WeightAdjuster* weightAdjuster() const { return adjuster_; }
    void setSettleObserver(SettleObserver* observer) { observer_ = observer; }
    void setNodeHook(NodeHook* hook) { hook_ = hook; }

    // Every request starts here: the labels, heaps, meetings and the search
    // graph's node cache of the last one go (a run alone continues it).
    void reset();
    void setEndEdge(std::uint32_t direction, std::int32_t edgeIndex) { endEdges_[direction & 1] = edgeIndex; }
    // Either node may be -1: that direction keeps its labels and heap of
    // the previous run (continuing needs flag 8).  Returns the best meeting
    // weight, -1 without a meeting.  Storage that cannot grow ends the run
    // before the new record's index is used: with the out-of-memory
    // handler's std::bad_alloc on the routing thread, or with -1 and
    // outOfMemory() where an allocation answers null; either way the
    // search needs a reset before it is used again.
    std::uint32_t run(std::uint32_t startNode, std::uint32_t targetNode);
    // direction -1: the whole path of the best meeting, start to target.
    void appendPath(std::vector<PathItem>& list, std::uint32_t label, std::int32_t direction, bool prepend);
    void pathFromNode(std::vector<PathItem>& list, std::uint32_t node, std::int32_t direction, bool prepend);

    std::uint32_t labelAt(std::uint32_t direction, std::uint32_t node);
    std::uint32_t settledLabelAt(std::uint32_t direction, std::uint32_t node);
    std::uint32_t settledClassLabel(std::uint32_t direction, std::uint32_t node, std::uint32_t arrivalClass);
    // Invalidates the subtree below label (label itself excluded from the
    // count) and returns the count.  invalidated, when given, receives
    // every label invalidated, label itself included.
    std::uint32_t invalidateFrom(std::uint32_t direction, std::uint32_t label,
                                 std::vector<std::uint32_t>* invalidated = nullptr);
    // Invalidates every label that arrived over the element, with its
    // subtree: the labels it was taken from stay, and a continued run that
    // re-opens them relaxes the element at its new weight.
    std::uint32_t invalidateEdgeUsers(std::uint32_t direction, std::uint32_t element,
                                      std::vector<std::uint32_t>* invalidated = nullptr);
    // Enters a label into the direction's drained set to be put back into
    // the heap by the next continued run, unless the set holds it already
    // (the path search re-opens the labels around nodes whose edges got
    // dearer this way).  False when out of memory.
    bool markForReopen(std::uint32_t direction, std::uint32_t label);
    // Puts a new root label of the direction at the node into the heap, as
    // a run given the node does; for a continued run whose root was
    // invalidated.  False when out of memory.
    bool addRoot(std::uint32_t direction, std::uint32_t node) { return makeRoot(direction & 1, node); }

    std::uint32_t bestWeight() const { return bestWeight_; }
    std::uint32_t meetingNode() const { return meetingNode_; }
    const std::vector<MeetingPair>& meetingPairs() const { return pairs_; }
    bool outOfMemory() const { return outOfMemory_; }

    // The labels of a direction; index 0 is the sentinel.
    std::uint32_t labelCount(std::uint32_t direction) const { return dirs_[direction].labels.size(); }
    const Label& label(std::uint32_t direction, std::uint32_t index) const {
        return dirs_[direction].labels[index];
    }
    bool inHeap(std::uint32_t direction, std::uint32_t index) const {
        return dirs_[direction].labels[index].heapPosition != 0;
    }
    // The weight the search ranks a label by: its true weight in node mode.
    std::uint32_t weightOf(std::uint32_t direction, std::uint32_t index) const;
    // Labels popped from the heaps of the last run, both directions.
    std::uint64_t settledCount() const { return settled_; }
    // Whether the drained set of the direction holds the label, and with
    // which flag (-1 when not).
    int drainedFlag(std::uint32_t direction, std::uint32_t label) const;

private:
    using Labels = PagedStore<Label, kLabelsPerPage>;
    using Pairs = PagedStore<PairEntry, 512>;

    struct Direction {
        Labels labels;
        LabelHeap heap;
        // Labels by node and arrival class.
        ClassIndex classIndex;
        // Heads of pair chains: by label, its children; by element, the
        // labels that arrived over it; by label, what a continued run
        // relaxed from it.
        DenseHeads children;
        // By element of the graph's own, and beyond them by the hash.
        DenseHeads edgeUsers;
        FlatIndex extraEdgeUsers;
        DenseHeads successors;
        os::HashMap<std::uint32_t, std::uint8_t> drained;
    };

    void resetDirection(Direction& d);
    Label& at(std::uint32_t d, std::uint32_t i) { return dirs_[d].labels[i]; }
    [[gnu::always_inline]] bool validLabel(std::uint32_t d, std::uint32_t i) const {
        return i != 0 && i < dirs_[d].labels.size() && dirs_[d].labels[i].key() != kNoWeight;
    }
    std::uint32_t topKey(std::uint32_t d) const;
    bool heapEmpty(std::uint32_t d) const { return dirs_[d].heap.empty(); }
    bool heapPush(std::uint32_t d, std::uint32_t label);
    void prefetchNext(std::uint32_t d);
    void prefetchExpansion(std::uint32_t d, std::uint32_t label);
    std::uint32_t popMin(std::uint32_t d) { return dirs_[d].heap.popMin(dirs_[d].labels); }
    std::uint32_t popLast(std::uint32_t d) { return dirs_[d].heap.popLast(dirs_[d].labels); }
    void decreaseKey(std::uint32_t d, std::uint32_t label, std::uint32_t key);
    // 0 when out of memory.
    std::uint32_t newLabel(std::uint32_t d, std::uint32_t node, std::uint32_t key);
    bool updateSlot(std::uint32_t d, std::uint32_t node, std::uint32_t label, std::uint32_t key);
    bool makeRoot(std::uint32_t d, std::uint32_t node);
    std::uint32_t classOf(std::uint32_t d, std::uint32_t label);
    bool meetingTest(std::uint32_t d, std::uint32_t u);
    void recordMeeting(std::uint32_t d, std::uint32_t u, std::uint32_t x, std::uint64_t weight,
                       std::uint32_t node);
    // Whether the label is expanded over adjacency mode 1.
    bool modeOneOf(const Label& l) const;
    bool relax(std::uint32_t d, std::uint32_t u, SearchNodeRecord& record);
    std::uint32_t turnCost(std::uint32_t position);
    bool pushPair(Pairs& pairs, std::uint32_t value, std::uint32_t next, std::uint32_t& index);
    void reopen();
    void rescanMeetings();
    bool buildTreeIndexes();
    std::uint32_t edgeUsersHead(const Direction& dir, std::uint32_t element) const;
    void removeFromChain(std::uint32_t d, std::uint32_t label);
    void invalidateOne(std::uint32_t d, std::uint32_t label);
    bool fail();

    SearchGraph& graph_;
    Direction dirs_[2];
    std::uint32_t flags_ = 2;
    std::vector<SearchEdge> adjacency_;
    WeightAdjuster* adjuster_ = nullptr;
    SettleObserver* observer_ = nullptr;
    NodeHook* hook_ = nullptr;
    std::uint32_t bestWeight_ = kNoWeight;
    std::uint32_t meetingNode_ = kNoWeight;
    std::vector<MeetingPair> pairs_;
    std::int32_t endEdges_[2] = {-1, -1};
    bool done_[2] = {false, false};
    Pairs treePairs_;
    Pairs searchPairs_;
    // The turn table of the label being expanded or met, as the search
    // graph hands it out.
    const ManeuverEntry* turns_ = nullptr;
    std::uint32_t turnCount_ = 0;
    std::vector<std::uint32_t> stack_;
    std::vector<std::uint32_t> users_;
    bool outOfMemory_ = false;
    std::uint64_t settled_ = 0;
};

class BidirectionalSearch final : public BasicBidirectionalSearch<SearchLabel> {
public:
    using BasicBidirectionalSearch::BasicBidirectionalSearch;
};

class CompactBidirectionalSearch final : public BasicBidirectionalSearch<CompactSearchLabel> {
public:
    using BasicBidirectionalSearch::BasicBidirectionalSearch;
};

extern template class BasicBidirectionalSearch<SearchLabel>;
extern template class BasicBidirectionalSearch<CompactSearchLabel>;

}  // namespace routing
