// Continuing a search after its weights changed: penalties on the found
// path, the subtrees that used them invalidated, the rest re-opened, and
// the continued run compared with a fresh reference search of the
// penalised graph; the tree indexes and the meeting rescan.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "routing/search/BidirectionalSearch.h"
#include "routing/search/SearchHooks.h"
#include "routing/testing/FakeRoadGraph.h"
#include "routing/testing/ReferenceSearch.h"
#include "routing/testing/SearchMaps.h"

namespace routing {
namespace {

// Adds a penalty per element and forbids maneuvers by id.
class PenaltyAdjuster final : public WeightAdjuster {
public:
    explicit PenaltyAdjuster(std::uint32_t elements) : penalties(elements, 0) {}

    std::uint32_t adjustWeight(std::uint32_t edge, std::uint32_t, std::uint32_t cost, std::uint32_t,
                               std::uint32_t, std::uint32_t) override {
        return edge < penalties.size() ? cost + penalties[edge] : cost;
    }
    std::uint32_t adjustTurn(std::uint32_t maneuver, std::uint32_t cost) override {
        return forbidden.count(maneuver) != 0 ? kNoWeight : cost;
    }
    std::uint32_t startCost(std::uint32_t, std::uint32_t) override { return 0; }
    std::uint32_t extraCost(std::uint32_t, std::uint32_t) override { return 0; }

    std::vector<std::uint32_t> penalties;
    std::set<std::uint32_t> forbidden;
};

template <class Search>
void reopenAllValid(Search& search) {
    for (std::uint32_t d = 0; d < 2; ++d) {
        for (std::uint32_t l = 1; l < search.labelCount(d); ++l) {
            if (search.label(d, l).key() != kNoWeight) {
                ASSERT_TRUE(search.markForReopen(d, l));
            }
        }
    }
}

TEST(SearchContinuationTest, ContinuingAfterPenaltiesEqualsAFreshSearchOfThePenalisedGraph) {
    std::uint32_t changed = 0;
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        testing::SearchGridOptions options;
        options.rows = 12;
        options.columns = 9 + seed;
        options.seed = seed;
        testing::SearchMap map(testing::searchGrid(options));
        const std::uint32_t elements = static_cast<std::uint32_t>(map.reference().elements.size());
        PenaltyAdjuster adjuster(elements);
        BidirectionalSearch search(map.graph());
        search.setWeightAdjuster(&adjuster);
        std::mt19937 random(seed);
        for (int trial = 0; trial < 12; ++trial) {
            const std::uint32_t s = random() % map.nodeCount();
            const std::uint32_t t = random() % map.nodeCount();
            std::fill(adjuster.penalties.begin(), adjuster.penalties.end(), 0);
            search.reset();
            search.setFlags(9);
            const std::uint32_t first = search.run(s, t);
            ASSERT_EQ(first, testing::referenceWeights(map.reference(), s)[t]);
            if (first == kNoWeight || s == t) continue;
            std::vector<PathItem> path;
            search.appendPath(path, 0, -1, true);
            // Penalise the path's elements, as the jams on it would, drop
            // every label that arrived by one of them with its subtree, and
            // re-open the rest so that the labels before the penalised
            // elements relax them again.
            for (std::size_t i = 0; i < path.size(); i += 2) {
                const std::uint32_t e = path[i].element;
                adjuster.penalties[e] += 40 + random() % 200;
                for (std::uint32_t d = 0; d < 2; ++d) {
                    for (std::uint32_t l = 1; l < search.labelCount(d); ++l) {
                        const auto& label = search.label(d, l);
                        if (label.key() != kNoWeight && label.edge == static_cast<std::int32_t>(e))
                            search.invalidateFrom(d, l);
                    }
                }
            }
            reopenAllValid(search);
            const std::uint32_t continued = search.run(kNoWeight, kNoWeight);

            const std::uint32_t expected =
                testing::referenceWeights(map.reference(), s, false, &adjuster.penalties)[t];
            ASSERT_EQ(continued, expected) << s << " " << t;
            if (continued != first) ++changed;
            search.appendPath(path, 0, -1, true);
            EXPECT_EQ(testing::referencePathWeight(map.reference(), s, t, path, &adjuster.penalties),
                      continued);
            EXPECT_EQ(search.meetingPairs().empty(), continued == kNoWeight);
        }
    }
    EXPECT_GT(changed, 5u);
}

using testing::FakeElement;
using testing::FakeRoadGraph;

std::vector<os::Point> pointsInARow(std::uint32_t n) {
    std::vector<os::Point> points;
    for (std::uint32_t i = 0; i < n; ++i) points.push_back(os::Point{static_cast<std::int32_t>(i) * 500, 0});
    return points;
}

TEST(SearchContinuationTest, InvalidationWalksTheTreeBelowALabel) {
    // A path 0 - 1 - 2 - 3 - 4 - 5 of one class; the target 5 lies beyond
    // a dear last element, so the forward tree covers the first nodes.
    std::vector<FakeElement> e = {{0, 1, 1, 1, true, true, 1, 1},  {1, 2, 1, 1, true, true, 1, 1},
                                  {2, 3, 1, 1, true, true, 1, 1},  {3, 4, 1, 1, true, true, 1, 1},
                                  {4, 5, 50, 1, true, true, 1, 1}, {0, 5, 500, 1, false, false, 1, 1}};
    FakeRoadGraph fake(pointsInARow(6), e);
    SearchGraph graph(fake);
    BidirectionalSearch search(graph);
    search.setFlags(9);
    search.reset();
    EXPECT_EQ(search.run(0, 5), 54u);
    const std::uint32_t at1 = search.labelAt(0, 1);
    const std::uint32_t at4 = search.labelAt(0, 4);
    ASSERT_NE(at1, 0u);
    ASSERT_NE(at4, 0u);
    // The element that no label took: nothing to invalidate.
    std::uint32_t unused = 0;
    while (fake.elementAt(unused).along) ++unused;
    EXPECT_EQ(search.invalidateEdgeUsers(0, unused), 0u);
    // Below the label at 1: the labels at 2, 3, 4 and on, counted, and the
    // label itself, invalidated but not counted.
    const std::uint32_t below = search.invalidateFrom(0, at1);
    EXPECT_GE(below, 3u);
    EXPECT_EQ(search.drainedFlag(0, at1), 0);
    EXPECT_EQ(search.label(0, at1).weight, kNoWeight);
    EXPECT_EQ(search.label(0, at4).weight, kNoWeight);
    EXPECT_EQ(search.labelAt(0, 4), 0u);
    // Nothing is left below an invalidated leaf.
    EXPECT_EQ(search.invalidateFrom(0, at4), 0u);
    // The root's subtree is all that was left.
    const std::uint32_t root = search.labelAt(0, 0);
    ASSERT_NE(root, 0u);
    EXPECT_EQ(search.invalidateFrom(0, root), 0u);
}

TEST(SearchContinuationTest, TheRescanSkipsAMeetingWhoseTurnBecameForbidden) {
    // Two ways from 0 to 3: over 1 (10 + 10) and over 2 (15 + 15); the
    // turns at 1 and 2 have maneuver ids of their classes.
    std::vector<FakeElement> e = {{0, 1, 10, 10, true, true, 1, 2},
                                  {1, 3, 10, 10, true, true, 3, 1},
                                  {0, 2, 15, 15, true, true, 1, 2},
                                  {2, 3, 15, 15, true, true, 3, 1}};
    FakeRoadGraph fake(pointsInARow(4), e, [](std::uint32_t, std::uint32_t, std::uint32_t) { return 0u; });
    SearchGraph graph(fake);
    PenaltyAdjuster adjuster(4);
    BidirectionalSearch search(graph);
    search.setWeightAdjuster(&adjuster);
    search.setFlags(9);
    search.reset();
    EXPECT_EQ(search.run(0, 3), 20u);
    // Every meeting at node 1 turns from class 2 into class 3.
    adjuster.forbidden.insert(2 * 16 + 3);
    search.run(kNoWeight, kNoWeight);
    ASSERT_FALSE(search.meetingPairs().empty());
    const MeetingPair kept = search.meetingPairs().back();
    EXPECT_NE(search.label(0, kept.forward).node, 1u);
    EXPECT_NE(search.meetingNode(), 1u);
}

TEST(SearchContinuationTest, TheDrainReopensWhatWasStillQueued) {
    std::vector<FakeElement> e = {{0, 1, 1, 1}, {1, 2, 1, 1}, {2, 3, 1, 1}, {0, 4, 30, 1}, {4, 3, 30, 1}};
    FakeRoadGraph fake(pointsInARow(5), e);
    SearchGraph graph(fake);
    BidirectionalSearch search(graph);
    search.setFlags(9);
    search.reset();
    EXPECT_EQ(search.run(0, 3), 3u);
    // The far label at 4 was queued when the run ended: drained with flag 1.
    const std::uint32_t far = search.labelAt(0, 4);
    ASSERT_NE(far, 0u);
    EXPECT_EQ(search.drainedFlag(0, far), 1);
    EXPECT_FALSE(search.inHeap(0, far));
    // Continuing puts it back and the search ends as before.
    EXPECT_EQ(search.run(kNoWeight, kNoWeight), 3u);
    EXPECT_FALSE(search.inHeap(0, far));
}

}  // namespace
}  // namespace routing
