// Alternative routes by via nodes.  A bidirectional search over the
// route-building view grows a forward tree from the start and a backward
// tree from the target well past their first meeting; every node where the
// trees meet gives a candidate path (start to node in the forward tree,
// node to target in the backward one).  Afterwards the candidates are
// picked one at a time, by their extra weight and their sharing with the
// paths taken so far (or with a reference path), and each pick must be
// locally shortest around its via node.
#pragma once

#include <cstdint>
#include <vector>

#include "base/collections/HashMap.h"
#include "routing/search/BidirectionalSearch.h"
#include "routing/search/LabelHeap.h"
#include "routing/search/PagedStore.h"
#include "routing/search/RouteGraphAdjacency.h"
#include "routing/search/SearchRunner.h"

namespace os {
class ProgressBase;
}

namespace routing {

struct AlternativeLabel {
    static constexpr std::uint32_t kPlateauMask = 0xFFFFFu;
    static constexpr std::uint32_t kDepartureShift = 20;
    static constexpr std::uint32_t kArrivalShift = 24;
    // The path has left the restricted roads it started on.
    static constexpr std::uint32_t kRestrictedLeft = 1u << 28;
    static constexpr std::uint32_t kMarkShift = 29;
    static constexpr std::uint32_t kMarks = 7u << kMarkShift;

    std::uint32_t weight = 0;
    std::uint32_t node = 0;
    // 0 at a root.
    std::uint32_t parent = 0;
    // Bits 0-19 the plateau id (0 none); bits 20-23 the class the reaching
    // item has at the parent's node, 24-27 the class at this label's node;
    // bit 28 kRestrictedLeft; bits 29-31 the marks of the paths taken
    // (the best path, the first alternative, every later one).
    std::uint32_t flags = 0;
    std::uint32_t element = 0;
    // 0 once settled.
    std::uint32_t heapPosition = 0;
    // 1 when the reaching element is travelled its own way.
    std::uint8_t along = 0;

    std::uint32_t departureClass() const { return (flags >> kDepartureShift) & 0xFu; }
    std::uint32_t arrivalClass() const { return (flags >> kArrivalShift) & 0xFu; }
    std::uint32_t plateau() const { return flags & kPlateauMask; }
    bool hasMark(std::uint32_t mark) const { return (flags & (1u << (kMarkShift + mark))) != 0; }
    bool anyMark() const { return (flags & kMarks) != 0; }
};

struct AlternativeCandidate {
    // Forward weight + the turn at the via node + backward weight.
    std::uint32_t weight = 0;
    std::uint32_t forward = 0;
    std::uint32_t backward = 0;
    // While collecting: the meetings merged into the candidate.  After
    // collecting -1; in nextAlternative 1 once it took part in a selection
    // and 0 once rejected.
    std::uint32_t count = 1;
    // While collecting: the sequence number of its latest meeting.  After
    // collecting -1; during a selection the cached sharing.
    std::uint32_t latest = 0;
    // The cached plateau weight, -1 until computed.  A field of its own, so
    // that neither selection reads the other's marks as a plateau.
    std::uint32_t plateau = kNoWeight;

    bool operator<(const AlternativeCandidate& o) const {
        if (weight != o.weight) return weight < o.weight;
        if (forward != o.forward) return forward < o.forward;
        return backward < o.backward;
    }
};

class AlternativesSearch {
public:
    static constexpr std::uint32_t kLabelsPerPage = 146;
    // Weight windows past the first meeting within which labels are still
    // expanded: below 1.8 times its weight and 115200 more (two hours), or
    // 19200 more (20 minutes).
    static constexpr std::uint32_t kWideMargin = 115200;
    static constexpr std::uint32_t kNarrowMargin = 19200;
    static constexpr std::uint32_t kPruneInterval = 10000;
    static constexpr std::uint32_t kLastingCount = 5;
    // Per cent of the best weight an alternative may share with a path taken.
    static constexpr std::int32_t kShareLimit = 80;
    static constexpr std::uint32_t kLocalWindowLimit = 2000;
    static constexpr std::int32_t kLocalTests = 20;

    // Does not own the view, which outlives the search.
    explicit AlternativesSearch(RouteBuildGraph& view);
    AlternativesSearch(const AlternativesSearch&) = delete;
    AlternativesSearch& operator=(const AlternativesSearch&) = delete;

    RouteBuildGraph& view() const { return view_; }
    // Holds the closure source of the reference selection.
    RouteGraphAdjacency& adjacency() { return adjacency_; }

    // Empties the trees and the candidates, and drops what the request
    // added to the view (its seed nodes).
    void reset();
    // The best weight between the nodes, -1 when they are not connected;
    // the candidates are then ready.  progress may be null; a cancel ends
    // the collection early with what it found.  Storage that cannot grow
    // raises std::bad_alloc.
    std::uint32_t collect(std::uint32_t start, std::uint32_t target, os::ProgressBase* progress);
    void bestPath(std::vector<PathItem>& list);
    // False when no candidate is left (or the selection was cancelled).
    bool nextAlternative(std::vector<PathItem>& list, os::ProgressBase* progress);
    // The candidate that best follows reference (graph elements, start to
    // target); marks nothing.
    bool selectByReference(const std::vector<PathItem>& reference, std::vector<PathItem>& list,
                           os::ProgressBase* progress);

    std::uint32_t best() const { return best_; }
    std::int32_t chosen() const { return chosen_; }
    std::int32_t tests() const { return tests_; }
    const std::vector<AlternativeCandidate>& candidates() const { return candidates_; }
    // The candidate the last successful selection returned, -1 none.
    std::uint32_t lastChoice() const { return lastChoice_; }
    // Meetings the last collection recorded.
    std::uint32_t meetingsRecorded() const { return meetings_; }
    std::uint32_t labelCount(std::uint32_t direction) const { return trees_[direction & 1].labels.size(); }
    const AlternativeLabel& label(std::uint32_t direction, std::uint32_t index) const {
        return trees_[direction & 1].labels[index];
    }
    // The label of the node in the class, 0 when none.
    std::uint32_t labelOf(std::uint32_t direction, std::uint32_t node, std::uint32_t nodeClass) const;
    std::uint32_t meetingLabel(std::uint32_t direction) const { return meeting_[direction & 1]; }

    // Whether a label of key is expanded once the first meeting of its
    // direction weighed first.
    static bool expands(std::uint32_t key, std::uint32_t first);
    // Merges the candidates of equal weight and drops those neither met
    // often nor lately; sorts them.
    static void prune(std::vector<AlternativeCandidate>& candidates, std::uint32_t sequence);
    // The score of an alternative by its extra weight and its sharing with
    // the paths taken; false when it shares too much.
    static bool alternativeScore(std::uint32_t weight, std::uint32_t sharing, std::uint32_t best,
                                 std::int64_t& score);
    static std::int64_t referenceScore(std::uint32_t weight, std::uint32_t plateau, std::uint32_t sharing,
                                       std::uint32_t best);

private:
    using Labels = PagedStore<AlternativeLabel, kLabelsPerPage>;

    struct Tree {
        Labels labels;
        LabelHeap heap;
        os::HashMap<os::PairKey, std::uint32_t> nodes{64};
    };
    struct Tracker;

    void clearTrees();
    AlternativeLabel& at(std::uint32_t d, std::uint32_t i) { return trees_[d].labels[i]; }
    std::uint32_t newLabel(std::uint32_t d, const AlternativeLabel& label);
    std::uint32_t turnAt(std::uint32_t d, std::uint32_t node, std::uint32_t ownClass,
                         std::uint32_t otherClass);
    // The search loop; bound: a sub-search stops at the first label above
    // it.  candidates: whether meetings are recorded as candidates.
    std::uint32_t search(std::uint32_t start, std::uint32_t startClass, std::uint32_t target,
                         std::uint32_t targetClass, Tracker* tracker, std::uint32_t bound, bool candidates);
    // open: cleared when the label is not to be expanded.
    void meet(std::uint32_t d, std::uint32_t x, const std::vector<RouteBuildItem>& items, bool candidates,
              bool& open);
    void expand(std::uint32_t d, std::uint32_t x, const std::vector<RouteBuildItem>& items);
    void mark(std::uint32_t forward, std::uint32_t backward, std::uint32_t mark);
    void appendHalf(std::vector<PathItem>& list, std::uint32_t d, std::uint32_t label);
    void addChain(std::vector<PathItem>& items, const RouteBuildChain& chain, std::uint32_t node);
    void putPath(std::vector<PathItem>& list, const AlternativeCandidate& candidate);
    // The candidate whose plateau both labels of candidate index lie on;
    // null when none.
    const AlternativeCandidate* plateauTwin(std::uint32_t index) const;
    // The candidate's cached value of field, or its plateau twin's (kept
    // as the candidate's own then); false when neither has one yet.
    bool cachedValue(std::uint32_t index, std::uint32_t AlternativeCandidate::*field, std::uint32_t& out);
    std::uint32_t sharing(std::uint32_t index);
    std::uint32_t plateau(std::uint32_t index);
    std::uint32_t referenceSharing(std::uint32_t index,
                                   const os::HashMap<std::uint32_t, std::uint32_t>& along);
    bool locallyOptimal(const AlternativeCandidate& candidate);

    RouteBuildGraph& view_;
    Tree trees_[2];
    RouteGraphAdjacency adjacency_;
    std::uint32_t meeting_[2] = {0, 0};
    std::vector<AlternativeCandidate> candidates_;
    std::uint32_t best_ = kNoWeight;
    std::int32_t chosen_ = 0;
    std::uint32_t sequence_ = 0;
    std::uint32_t lastPrune_ = 0;
    std::int32_t tests_ = 0;
    std::uint32_t first_[2] = {0, 0};
    bool met_ = false;
    std::uint32_t meetings_ = 0;
    std::uint32_t lastChoice_ = kNoWeight;
};

// The runner of the alternatives strategy.
class AlternativesRunner final : public SearchRunner {
public:
    explicit AlternativesRunner(AlternativesSearch& search) : search_(search) {}
    // The search is reset on the way out; a read error while doing so must
    // not escape a destructor.
    ~AlternativesRunner() override;

    void reset() override { search_.reset(); }
    // A seeded search has no end edges.
    void setEndEdge(std::uint32_t, std::int32_t) override {}
    void setProgress(os::ProgressBase* progress) override { progress_ = progress; }
    std::uint32_t run(std::uint32_t start, std::uint32_t target) override {
        return search_.collect(start, target, progress_);
    }
    std::uint32_t nextAlternative(PositionRoute&, std::vector<PathItem>& list,
                                  os::ProgressBase* progress) override {
        return search_.nextAlternative(list, progress) ? 1 : 0;
    }
    std::uint32_t selectByReference(PositionRoute&, const std::vector<PathItem>& reference,
                                    std::vector<PathItem>& list, os::ProgressBase* progress) override {
        return search_.selectByReference(reference, list, progress) ? 1 : 0;
    }
    // The whole best path, whatever node and direction are asked for.
    void path(std::vector<PathItem>& list, std::uint32_t, std::int32_t) override { search_.bestPath(list); }

    AlternativesSearch& search() const { return search_; }

private:
    AlternativesSearch& search_;
    os::ProgressBase* progress_ = nullptr;
};

}  // namespace routing
