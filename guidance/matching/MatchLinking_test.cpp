/*
 * Checks how the matcher links candidates of successive fixes, walks the road graph, scores chains
 * and recycles road records. Some tests drive whole fixes through onFix over a small fake network.
 * Others build nodes and candidates by hand and call expandReach, linkCandidates or scoreChains
 * directly, which allows exact scores, reachable sets and budgets. Hand-built candidates still
 * take their records from the matcher's own history, so tests that reuse an element id must
 * release the records or reset their fields between cases.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/testing/FreshSettings.h"
#include "base/system/Geo.h"
#include "guidance/matching/RoadMatcher.h"
#include "guidance/testing/FakeRoadNetwork.h"

namespace guidance {
namespace {

using testing::FakeRoadNetwork;
using testing::fixAt;

// The network is declared before the matcher that holds a pointer to it through the callback, so
// it is destroyed after it. Positions are given in metres east and north.
class MatchLinkingTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        // An empty fix makes the matcher take up the atlas without adding
        // a node.
        matcher.onFix(app::GpsFix());
    }
    void TearDown() override { app::testing::dropSettings(); }

    static app::GpsFix linkingFixAt(double east, double north, double seconds, float heading = 0.0f) {
        return fixAt(FakeRoadNetwork::unitsAt(east, north), seconds, 36.0f, heading, 5.0f);
    }
    // Counts one use, as a candidate holding the road would, so that a single releaseRoad brings a
    // new record back to zero.
    MatchRoad* linkingRoad(std::uint32_t element, bool oneWay, std::uint32_t opposite = 0) {
        RoadHit hit;
        hit.element = element;
        hit.oneWay = oneWay;
        hit.oppositeId = opposite;
        MatchRoad* road = matcher.history().internRoad(hit);
        ++road->useCount;
        return road;
    }
    // A road whose reachable set is given and is reused for any limit.
    MatchRoad* presetRoad(std::uint32_t element, const std::vector<std::uint32_t>& reached) {
        MatchRoad* road = linkingRoad(element, true);
        // The distance of 1 is only a filler: linkCandidates asks whether an element is in the
        // set, not how far away it is.
        for (const std::uint32_t id : reached) road->reached.insert(id, {id, 0, 1});
        // expandReach reuses a filled set whose overflow covers the reach, so the fake network is
        // not asked about these made-up ids.
        road->overflow = 1000000;
        return road;
    }
    // Both squared costs start out equal; a test that needs to tell score and widenedScore apart
    // sets widened2 itself.
    static MatchCandidate linkingCandidate(MatchRoad* road, float score, float cost = 1.0f) {
        MatchCandidate c;
        c.road = road;
        c.score = score;
        c.widenedScore = score;
        c.cost2 = cost * cost;
        c.widened2 = c.cost2;
        return c;
    }
    // A chain of one-way roads northwards, each 50 m, from y = 0.
    std::vector<std::uint32_t> northChain(int roads, bool oneWay) {
        // Node i lies at 50 * i metres, and road i runs from node i to node i + 1, so n roads need
        // n + 1 nodes.
        std::vector<std::uint32_t> nodes;
        for (int i = 0; i <= roads; ++i) nodes.push_back(network.addNode(0.0, 50.0 * i));
        std::vector<std::uint32_t> made;
        for (int i = 0; i < roads; ++i) made.push_back(network.addRoad(nodes[i], nodes[i + 1], oneWay));
        return made;
    }

    FakeRoadNetwork network;
    RoadMatcher matcher{[this] { return static_cast<RoadQueries*>(&network); }};
};

TEST_F(MatchLinkingTest, ACandidateBehindItsPredecessorOnTheSameRoadStaysWhereThatOneWas) {
    network.addRoad(network.addNode(0.0, -100.0), network.addNode(0.0, 200.0), true);
    struct Case {
        const char* name;
        double secondNorth;
        double projectedNorth;
    };
    // The first fix projects to 50 m. A second at 60 m stays where it is, while one at 45 m lies 5
    // m behind and is moved up to 50 m.
    const Case cases[] = {{"ahead", 60.0, 60.0}, {"behind", 45.0, 50.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty history, or its first fix would be linked to the last one of
        // the case before.
        matcher.reset();
        matcher.onFix(linkingFixAt(1.0, 50.0, 0.0));
        matcher.onFix(linkingFixAt(1.0, c.secondNorth, 1.0));
        const MatchNode* node = matcher.history().newest();
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->candidates.size(), 1u);
        const MatchCandidate& candidate = node->candidates[0];
        ASSERT_NE(candidate.link, nullptr);
        // The link is the address of the older node's candidate itself, not of a copy.
        EXPECT_EQ(candidate.link, &node->older->candidates[0]);
        double east = 0.0;
        double north = 0.0;
        FakeRoadNetwork::metresOf(candidate.projected, east, north);
        EXPECT_NEAR(north, c.projectedNorth, 0.1);
        EXPECT_NEAR(east, 0.0, 0.1);
        // Measured from the fix to the point it was moved to: in the second case 1 m across and 5
        // m along, about 5.1 m. The distance from before the move would be 1 m.
        EXPECT_NEAR(candidate.distance, std::hypot(1.0, c.secondNorth - c.projectedNorth), 0.1);
        EXPECT_NEAR(candidate.cost2, candidate.distance * candidate.distance, 0.5);
        // Both fixes on one road: the chain holds two.
        const float expected = std::sqrt((candidate.cost2 + candidate.link->cost2) / 2.0f);
        // Shows that the score was computed after the move, from the costs that belong to the new
        // point.
        EXPECT_NEAR(candidate.score, expected, 1e-3f);
        ASSERT_NE(matcher.bestCandidate(), nullptr);
        EXPECT_EQ(matcher.bestCandidate()->projected, candidate.projected);
    }
}

TEST_F(MatchLinkingTest, ARoadReachableOnlyBeyondTheLimitIsNotLinkedAndLosesItsScore) {
    // North on the first road; the road 20 m east runs south, ends too far
    // from the first fix to be seen from it, and is reached only by a 300 m
    // detour north.
    const std::uint32_t a = network.addNode(0.0, -100.0);
    const std::uint32_t b = network.addNode(0.0, 100.0);
    const std::uint32_t c = network.addNode(0.0, 400.0);
    const std::uint32_t d = network.addNode(20.0, 400.0);
    const std::uint32_t e = network.addNode(20.0, 60.0);
    const std::uint32_t driven = network.addRoad(a, b, true);
    const std::uint32_t detour = network.addRoad(b, c, true);
    network.addRoad(c, d, true);
    const std::uint32_t other = network.addRoad(d, e, true);
    matcher.onFix(linkingFixAt(2.0, 0.0, 0.0));
    // The near end of the southbound road is about 63 m from this fix, and only the road being
    // driven is a candidate.
    ASSERT_EQ(matcher.history().newest()->candidates.size(), 1u);
    // From here that end is about 27 m away, so both roads become candidates. The fixes lie 40 m
    // apart, which adds at least 60 m to the limit.
    matcher.onFix(linkingFixAt(2.0, 40.0, 1.0));
    const MatchNode* node = matcher.history().newest();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->candidates.size(), 2u);
    const MatchCandidate& on = node->candidates[0];
    const MatchCandidate& off = node->candidates[1];
    EXPECT_EQ(on.elementId(), FakeRoadNetwork::forwardId(driven));
    EXPECT_EQ(off.elementId(), FakeRoadNetwork::forwardId(other));
    EXPECT_NE(on.link, nullptr);
    EXPECT_EQ(off.link, nullptr);
    EXPECT_GT(on.score, 0.0f);
    // Without a link its chain has length one, while the other candidate's has two; scoreChains
    // keeps only the longest.
    EXPECT_EQ(off.score, -1.0f);
    EXPECT_EQ(off.widenedScore, -1.0f);
    // The detour was reached (300 m) but not followed.
    const MatchRoad* road = on.road;
    ASSERT_NE(road->reached.find(FakeRoadNetwork::forwardId(detour)), nullptr);
    EXPECT_EQ(road->reached.find(FakeRoadNetwork::forwardId(detour))->distance, 300u);
    // The walk recorded the detour, whose far end is 300 m away, and stopped there. The road
    // beyond it is therefore missing from the set, which holds the driven road and the detour.
    EXPECT_EQ(road->overflow, 300u);
    EXPECT_EQ(road->reached.count(), 2u);
    // The node keeps both candidates, but the matcher offers only the one that still has a score.
    ASSERT_EQ(matcher.candidates()->size(), 1u);
}

TEST_F(MatchLinkingTest, AReachableSetIsReusedWhileItsOverflowCoversTheLimit) {
    const std::vector<std::uint32_t> roads = northChain(12, true);
    MatchRoad* road = linkingRoad(FakeRoadNetwork::forwardId(roads[0]), true);
    // Paths: 50 m to each next road's end; the road at 350 m lies beyond a
    // limit of 300 (301 after rounding).
    ASSERT_TRUE(matcher.expandReach(*road, 300.0f, 1000));
    // The walk asks for element information once, at its start, so this counter tells a new walk
    // from a reused set.
    EXPECT_EQ(network.infoCalls, 1u);
    EXPECT_EQ(road->overflow, 350u);
    // The road itself at 0 m, six more up to 300 m, and the one at 350 m that is recorded but not
    // followed.
    EXPECT_EQ(road->reached.count(), 8u);
    ASSERT_NE(road->reached.find(FakeRoadNetwork::forwardId(roads[7])), nullptr);
    EXPECT_EQ(road->reached.find(FakeRoadNetwork::forwardId(roads[7]))->distance, 350u);
    // The node stored is the one the element was entered towards, here the north end of the road.
    EXPECT_EQ(road->reached.find(FakeRoadNetwork::forwardId(roads[7]))->node, roads[7] + 1);

    struct Case {
        float limit;
        std::uint32_t budget;
        bool result;
        std::uint32_t infoCalls;
        std::uint32_t overflow;
    };
    // The cases build on each other: each starts with the set that the one before it left behind.
    // Raising the limit to 350 follows the road at 350 m and records the one at 400 m; raising it
    // to 400 goes one road further.
    const Case cases[] = {
        {300.0f, 1000, true, 1, 350},  // reused
        {349.0f, 1000, true, 1, 350},  // 350 after rounding: still covered
        {350.0f, 1000, true, 2, 400},  // 351 is not
        {400.0f, 1000, true, 3, 450},  // ten elements now
        {300.0f, 10, true, 3, 450},    // reused: ten fit
        {300.0f, 9, false, 3, 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        // In the last case the stored set of ten exceeds a budget of nine. The call fails without
        // a walk and leaves the record as it was.
        EXPECT_EQ(matcher.expandReach(*road, c.limit, c.budget), c.result);
        EXPECT_EQ(network.infoCalls, c.infoCalls);
        EXPECT_EQ(road->overflow, c.overflow);
    }
    // A fresh walk stops at the budget.
    road->reached.clear(false);
    EXPECT_FALSE(matcher.expandReach(*road, 300.0f, 5));
    // The first five elements were stored and the sixth was refused, so a failed walk leaves a
    // partly filled set.
    EXPECT_EQ(road->reached.count(), 5u);
    // An element the atlas cannot describe reaches nothing.
    MatchRoad* unknown = linkingRoad(99999, true);
    EXPECT_FALSE(matcher.expandReach(*unknown, 300.0f, 1000));
}

// The road runs from 100 m to 150 m north, and a reach of 61 covers one further road of 50 m each
// way. Southwards the walk can only start from the opposite direction, so those elements appear
// only for a two-way record.
TEST_F(MatchLinkingTest, ATwoWayRoadReachesBackwardsThroughItsOppositeDirection) {
    const std::vector<std::uint32_t> roads = northChain(4, false);
    for (const bool oneWay : {true, false}) {
        SCOPED_TRACE(oneWay);
        MatchRoad* road =
            linkingRoad(FakeRoadNetwork::forwardId(roads[2]), oneWay, FakeRoadNetwork::backwardId(roads[2]));
        // The same record both times: the hit's direction is set again.
        road->oneWay = oneWay ? 1 : 0;
        // With the set left from the first pass, the second pass might not walk again; an empty
        // set forces it to.
        road->reached.clear(false);
        road->overflow = 0;
        ASSERT_TRUE(matcher.expandReach(*road, 60.0f, 1000));
        EXPECT_NE(road->reached.find(FakeRoadNetwork::forwardId(roads[3])), nullptr);
        EXPECT_EQ(road->reached.find(FakeRoadNetwork::backwardId(roads[2])) != nullptr, !oneWay);
        EXPECT_EQ(road->reached.find(FakeRoadNetwork::backwardId(roads[1])) != nullptr, !oneWay);
        // Going south enters the previous road in its backward direction, so its forward element
        // stays out in both passes.
        EXPECT_EQ(road->reached.find(FakeRoadNetwork::forwardId(roads[1])), nullptr);
    }
}

// The older nodes are built by hand with preset sets, so only the scores and reachability decide.
// Both nodes have the same position and time, which leaves no travel in the limit.
TEST_F(MatchLinkingTest, TheLowestScoringReachablePredecessorWinsAndTheLaterOnTies) {
    struct Case {
        const char* name;
        std::vector<float> olderScores;
        // Which older candidates reach the new one.
        std::vector<bool> reaches;
        int linked;  // -1 none
    };
    const Case cases[] = {
        {"lowest", {5.0f, 3.0f, 4.0f}, {true, true, true}, 1},
        {"later on ties", {5.0f, 3.0f, 3.0f}, {true, true, true}, 2},
        {"first stays when lower", {3.0f, 5.0f}, {true, true}, 0},
        {"invalid ones are skipped", {-1.0f, 4.0f}, {true, true}, 1},
        {"only the reaching one", {1.0f, 4.0f}, {false, true}, 1},
        {"none reaches", {1.0f}, {false}, -1},
    };
    const std::uint32_t target = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All older candidates are added before linking, because links point into this vector and
        // its growth would move them.
        MatchNode older;
        for (std::size_t i = 0; i < c.olderScores.size(); ++i) {
            const std::uint32_t id = 600 + static_cast<std::uint32_t>(i);
            MatchRoad* road = presetRoad(id, c.reaches[i] ? std::vector<std::uint32_t>{id, target}
                                                          : std::vector<std::uint32_t>{id});
            older.candidates.push_back(linkingCandidate(road, c.olderScores[i]));
        }
        MatchNode node;
        node.older = &older;
        node.candidates.push_back(linkingCandidate(linkingRoad(target, true), -1.0f));
        EXPECT_TRUE(matcher.linkCandidates(node));
        EXPECT_NE(node.flags & MatchNode::kLinked, 0);
        const MatchCandidate* expected =
            c.linked < 0 ? nullptr : &older.candidates[static_cast<std::size_t>(c.linked)];
        EXPECT_EQ(node.candidates[0].link, expected);
        // The next case uses the same ids. Unreleased, internRoad would return the old records,
        // with reachable sets that still contain the target.
        for (MatchCandidate& o : older.candidates) matcher.history().releaseRoad(o);
        matcher.history().releaseRoad(node.candidates[0]);
    }
}

// The budget is shared by all predecessors of a node. The first set holds exactly 1000 elements,
// which still fits and links the target, but leaves nothing for the second.
TEST_F(MatchLinkingTest, AWalkPastTheBudgetLeavesTheNodeWithoutLinks) {
    northChain(3, true);
    const std::uint32_t target = 500;
    std::vector<std::uint32_t> many;
    for (std::uint32_t i = 0; i < 999; ++i) many.push_back(1000 + i);
    many.push_back(target);
    for (const bool secondValid : {false, true}) {
        SCOPED_TRACE(secondValid);
        MatchNode older;
        // The first older road has used up all 1000 elements.
        older.candidates.push_back(linkingCandidate(presetRoad(700, many), 2.0f));
        // The second needs a fresh walk, with nothing left of the budget.
        MatchRoad* fresh = linkingRoad(FakeRoadNetwork::forwardId(0), true);
        fresh->reached.clear(false);
        // An invalid score makes linkCandidates skip this road before any walk, so the link found
        // first survives. With a valid score the walk fails at once and that link is cleared as
        // well.
        older.candidates.push_back(linkingCandidate(fresh, secondValid ? 1.0f : -1.0f));
        MatchNode node;
        node.older = &older;
        node.candidates.push_back(linkingCandidate(linkingRoad(target, true), -1.0f));
        matcher.linkCandidates(node);
        EXPECT_EQ(node.candidates[0].link, secondValid ? nullptr : &older.candidates[0]);
        // The flag is set even when the walk failed, so the node is not linked a second time.
        EXPECT_NE(node.flags & MatchNode::kLinked, 0);
        for (MatchCandidate& o : older.candidates) matcher.history().releaseRoad(o);
        matcher.history().releaseRoad(node.candidates[0]);
    }
}

TEST_F(MatchLinkingTest, WithoutAnOlderNodeOrCandidatesLinksAreCleared) {
    MatchCandidate stale = linkingCandidate(linkingRoad(800, true), 1.0f);
    MatchNode empty;
    // The two ways of having no predecessor: no older node at all, and an older node without
    // candidates.
    for (MatchNode* older : {static_cast<MatchNode*>(nullptr), &empty}) {
        MatchNode node;
        node.older = older;
        node.candidates.push_back(linkingCandidate(linkingRoad(801, true), -1.0f));
        // A leftover link shows that linkCandidates actively clears it instead of just setting
        // none.
        node.candidates[0].link = &stale;
        EXPECT_TRUE(matcher.linkCandidates(node));
        EXPECT_EQ(node.candidates[0].link, nullptr);
        EXPECT_NE(node.flags & MatchNode::kLinked, 0);
    }
}

// Chains are built by hand from candidates with known costs. The middle one has a valid score and
// leads on to the oldest, while the invalid one stops any chain that reaches it.
TEST_F(MatchLinkingTest, ChainScoresAreRootMeanSquaresAndOnlyTheLongestChainsKeepThem) {
    MatchRoad* road = linkingRoad(900, true);
    MatchCandidate oldest = linkingCandidate(road, 2.0f, 2.0f);
    MatchCandidate middle = linkingCandidate(road, 3.0f, 3.0f);
    middle.link = &oldest;
    MatchCandidate invalid = linkingCandidate(road, -1.0f, 1.0f);
    invalid.link = &oldest;

    MatchNode node;
    const auto add = [&](MatchCandidate* link, float cost) {
        MatchCandidate c = linkingCandidate(road, -1.0f, cost);
        // Set apart from cost2, so that a mix-up of the two sums would show: a cost of 4 gives 16
        // and 196.
        c.widened2 = (cost + 10.0f) * (cost + 10.0f);
        c.link = link;
        node.candidates.push_back(c);
    };
    add(nullptr, 1.0f);   // chain of one, before the leader
    add(&middle, 4.0f);   // chain of three: the leader
    add(&invalid, 1.0f);  // stops at the invalid link: one
    add(&middle, 5.0f);   // three again, after the leader
    matcher.scoreChains(node);
    // It was the longest when it was scored, and lost its score only once the chain of three had
    // been found after it.
    EXPECT_EQ(node.candidates[0].score, -1.0f);
    EXPECT_NEAR(node.candidates[1].score, std::sqrt((16.0f + 9.0f + 4.0f) / 3.0f), 1e-4f);
    EXPECT_NEAR(node.candidates[1].widenedScore, std::sqrt((196.0f + 9.0f + 4.0f) / 3.0f), 1e-4f);
    EXPECT_EQ(node.candidates[2].score, -1.0f);
    EXPECT_EQ(node.candidates[2].widenedScore, -1.0f);
    // Its score is worse than the leader's, but length alone decides who keeps one.
    EXPECT_NEAR(node.candidates[3].score, std::sqrt((25.0f + 9.0f + 4.0f) / 3.0f), 1e-4f);
}

TEST_F(MatchLinkingTest, RoadRecordsComeFromDoublingChunksAndAreRecycledLastInFirstOut) {
    MatchHistory& history = matcher.history();
    std::vector<MatchCandidate> held;
    // 32 + 64 + 128 + 256 records fill four chunks.
    for (std::uint32_t i = 0; i < 480; ++i)
        held.push_back(linkingCandidate(linkingRoad(2000 + i, true), 1.0f));
    const MatchRoadPool& pool = history.pool();
    ASSERT_EQ(pool.chunkCount(), 4u);
    EXPECT_EQ(pool.chunkCapacity(0), 32u);
    EXPECT_EQ(pool.chunkCapacity(1), 64u);
    EXPECT_EQ(pool.chunkCapacity(2), 128u);
    EXPECT_EQ(pool.chunkCapacity(3), 256u);
    EXPECT_EQ(history.roadCount(), 480u);
    // The same element shares its record.
    MatchRoad* shared = linkingRoad(2000, true);
    EXPECT_EQ(shared, held[0].road);
    // Interning alone does not count a use; the second one comes from linkingRoad.
    EXPECT_EQ(shared->useCount, 2u);
    MatchCandidate extra = linkingCandidate(shared, 1.0f);
    history.releaseRoad(extra);
    EXPECT_EQ(extra.road, nullptr);
    // One use is left, so the record stays in the map.
    EXPECT_EQ(history.roadCount(), 480u);

    MatchRoad* first = held[10].road;
    MatchRoad* second = held[20].road;
    history.releaseRoad(held[10]);
    history.releaseRoad(held[20]);
    EXPECT_EQ(history.roadCount(), 478u);
    EXPECT_EQ(history.freeRoadCount(), 2u);
    // The record released last is handed out first.
    EXPECT_EQ(linkingRoad(5000, false), second);
    EXPECT_EQ(linkingRoad(5001, false), first);
    EXPECT_EQ(first->elementId, 5001u);
    // The record was one-way for its former element, so this shows that recycling rewrites the
    // fields.
    EXPECT_EQ(first->oneWay, 0);
    EXPECT_EQ(first->useCount, 1u);
    EXPECT_EQ(pool.chunkCount(), 4u);
    // All 480 records are in use again and the free list is empty, so one more road needs a fifth
    // chunk. Its size stays at 256 instead of doubling again.
    linkingRoad(6000, true);
    EXPECT_EQ(pool.chunkCount(), 5u);
    EXPECT_EQ(pool.chunkCapacity(4), 256u);

    matcher.reset();
    // The pool is a member of the history, so the reference taken above stays valid; the reset
    // empties the pool in place. The record pointers held by this test dangle from here on.
    EXPECT_EQ(pool.chunkCount(), 0u);
    EXPECT_EQ(history.roadCount(), 0u);
    EXPECT_EQ(history.freeRoadCount(), 0u);
}

}  // namespace
}  // namespace guidance
