// The jam-aware path search: the bidirectional search run again and again
// over one search object, each pass looking at the path it found, turning
// the jam delays and static jams on it into weight penalties, invalidating
// and re-opening the parts of the trees those penalties touch, and
// continuing the same search until a path meets no new penalty.
//
// While it lives, a PathSearch is plugged into its search twice: as the
// weight adjuster (its penalties on top of edge weights; the adjuster it
// displaced applies the jam source's costs and is asked for the delays)
// and as the node hook (the re-opened nodes and the extra edges the
// seeding walk met).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/HashMap.h"
#include "routing/graph/JamList.h"
#include "routing/search/BidirectionalSearch.h"
#include "routing/search/SearchHooks.h"
#include "routing/search/SearchRunner.h"

namespace routing {

class RoadGraphSource;

// Whether the static jam of an element applies to this request.
class StaticJamFilter {
public:
    virtual ~StaticJamFilter() = default;
    // direction: 0 along the element, 1 against it.
    virtual bool applies(std::uint32_t element, std::uint32_t direction) = 0;
};

class PathSearch final : public NodeHook, public WeightAdjuster {
public:
    // Delays up to this are left to the jam costs alone.
    static constexpr std::uint32_t kPenaltyThreshold = 960;
    // Preparation looks this many metres of plain elements ahead.
    static constexpr std::uint32_t kPreparedLength = 50000;

    // None is owned; all outlive the path search.  jamSource and filter
    // may be null.
    PathSearch(RoadGraphSource& graph, BidirectionalSearch& search, JamStoreView* jamSource,
               StaticJamFilter* staticJamFilter);
    // hasJamSource: the request brings jams, whose costs the adjuster this
    // search displaces applies, so each found path is looked at for them;
    // jamStore: the jam records on the elements when the source keeps
    // them (may be null all the same).
    PathSearch(RoadGraphSource& graph, BidirectionalSearch& search, bool hasJamSource, JamStoreView* jamStore,
               StaticJamFilter* staticJamFilter);
    ~PathSearch() override;
    PathSearch(const PathSearch&) = delete;
    PathSearch& operator=(const PathSearch&) = delete;

    // One pass; the weight found, -1 without a path.
    std::uint32_t run(std::uint32_t startNode, std::uint32_t targetNode);
    // Passes until one registers no new penalty; the last pass's weight.
    std::uint32_t runToCompletion(std::uint32_t startNode, std::uint32_t targetNode);
    // Re-opens the backward search tree around the node and everything its
    // elements reach that the walk has not visited yet.
    void seedNode(std::uint32_t node);

    void preparePath();
    void processPath();
    void handleStaticJams();
    bool applyStaticJam(std::uint8_t along, std::uint32_t element);
    void addPenalty(std::uint32_t key, std::uint32_t delay);
    void spreadPenalty(std::uint32_t key, std::uint32_t delay);

    std::uint32_t result() const { return result_; }
    std::uint32_t passes() const { return passes_; }
    std::uint32_t pending() const { return pending_; }
    const std::vector<PathItem>& path() const { return path_; }
    // The penalty on a directed element key: -1 closed, 0 none.
    std::uint32_t penalty(std::uint32_t key) const;
    // Every key with a penalty, with it.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> penalties();
    const JamList& jamList() const { return jamList_; }
    bool isVisited(std::uint32_t node) const { return visited_.find(node) != nullptr; }

    // NodeHook
    void addSeedEdges(std::uint32_t node, std::vector<SearchEdge>& edges) override;
    const SearchEdge* seedEdgesOf(std::uint32_t node, std::uint32_t& count) override;
    bool isSeedNode(std::uint32_t node, std::uint32_t flags) override;

    // WeightAdjuster
    std::uint32_t adjustWeight(std::uint32_t edgeIndex, std::uint32_t direction, std::uint32_t cost,
                               std::uint32_t, std::uint32_t, std::uint32_t) override;
    std::uint32_t adjustTurn(std::uint32_t, std::uint32_t cost) override { return cost; }
    std::uint32_t startCost(std::uint32_t element, std::uint32_t towardStart) override;
    std::uint32_t extraCost(std::uint32_t element, std::uint32_t direction) override;
    std::uint32_t adjustKey(std::uint32_t, std::uint32_t, std::uint32_t key) override { return key; }

private:
    // The edges the seeding walk met into one node: element -> the node it
    // starts from, and the reversed records the node hook hands out.
    struct SeedEdges {
        os::HashMap<std::uint32_t, std::uint32_t> nodes{16};
        std::vector<SearchEdge> records;
    };

    struct DelayRecord {
        std::uint32_t key = 0;
        std::uint32_t delay = 0;
    };

    static constexpr std::uint32_t kNoSeeds = 0xFFFFFFFFu;
    static constexpr std::uint32_t kFilterMask = 0xFFFFu;

    std::uint32_t seedIndexOf(std::uint32_t node) const;
    void setPenalty(std::uint32_t key, std::uint32_t value);
    void reopenBackwardLabels(std::uint32_t node);
    void invalidateElement(std::uint32_t element);
    void reopenAround(std::uint32_t direction);
    void reopenLabelsAt(std::uint32_t direction, std::uint32_t node);
    void searchPath(std::vector<PathItem>& out);

    RoadGraphSource& graph_;
    BidirectionalSearch& search_;
    std::uint32_t result_ = kNoWeight;
    std::vector<PathItem> path_;
    os::HashMap<std::uint32_t, std::uint8_t> handled_{16};
    os::HashMap<std::uint32_t, std::uint8_t> visited_{16};
    os::HashMap<std::uint32_t, std::uint8_t> seedNodes_{16};
    // By the node the seeding walk reached: its element -> the node the
    // element starts from (an index into seedEdgeMaps_).
    // Real nodes in seedIndex_ (kNoSeeds without), any others in the map.
    std::vector<std::uint32_t> seedIndex_;
    os::HashMap<std::uint32_t, std::uint32_t> seedEdges_{16};
    std::vector<std::unique_ptr<SeedEdges>> seedEdgeMaps_;
    os::HashMap<std::uint32_t, std::uint32_t> penalties_{16};
    // A bit by key & kFilterMask for every key in penalties_.
    std::uint64_t penaltyFilter_[(kFilterMask + 1) / 64] = {};
    std::uint32_t pending_ = 0;
    JamList jamList_;
    WeightAdjuster* previousAdjuster_;
    std::uint32_t previousFlags_;
    std::uint32_t passes_ = 0;
    StaticJamFilter* staticJamFilter_;
    bool hasJamSource_;
    bool jams_;

    // The roots invalidated so far, each replaced once.
    os::HashMap<os::PairKey, std::uint8_t> lostRoots_{16};
    std::vector<SearchEdge> edges_;
    std::vector<std::uint32_t> stack_;
    std::vector<std::uint32_t> invalidated_;
    std::vector<std::uint32_t> related_;
    std::vector<SearchEdge> neighbours_;
    GraphElement read_;
};

// The jam-aware strategy's runner: each run is one PathSearch over the
// runner's search, driven to completion.
class PathSearchRunner final : public BasicSearchRunner<BidirectionalSearch> {
public:
    PathSearchRunner(BidirectionalSearch& search, RoadGraphSource& graph, JamStoreView* jamSource,
                     StaticJamFilter* staticJamFilter)
        : PathSearchRunner(search, graph, jamSource != nullptr, jamSource, staticJamFilter) {}
    // As PathSearch's: hasJamSource with or without a jam store.
    PathSearchRunner(BidirectionalSearch& search, RoadGraphSource& graph, bool hasJamSource,
                     JamStoreView* jamStore, StaticJamFilter* staticJamFilter)
        : BasicSearchRunner(search),
          graph_(graph),
          hasJamSource_(hasJamSource),
          jamSource_(jamStore),
          staticJamFilter_(staticJamFilter) {}
    std::uint32_t run(std::uint32_t start, std::uint32_t target) override;

private:
    RoadGraphSource& graph_;
    bool hasJamSource_;
    JamStoreView* jamSource_;
    StaticJamFilter* staticJamFilter_;
};

}  // namespace routing
