/*
 * Exercises the candidate tree and the polyline projection of the nearest-road search directly,
 * with no map opened. The tree is first taken by hand through ties, a duplicate and the empty
 * state, then through random changes mirrored in a std::set that gives the expected answers. The
 * projection runs on a small right-angled line whose squared distances can be worked out by hand.
 */
#include "map/formats/RoadSearchIterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "base/geometry/MapUnits.h"

namespace map {
namespace {

// x is no part of the ordering key, so it marks which of two candidates with equal distance and
// edge the tree holds.
RoadCandidate candidate(float distance, std::uint32_t edge, std::int32_t x = 0) {
    RoadCandidate c;
    c.distance = distance;
    c.edge = edge;
    c.projected = os::Point{x, 0};
    return c;
}

TEST(RoadCandidateTreeTest, OrdersByDistanceThenEdgeAndKeepsTheFirstOfEqualOnes) {
    RoadCandidateTree tree;
    EXPECT_EQ(tree.smallest(), nullptr);
    EXPECT_FALSE(tree.removeSmallest());
    EXPECT_TRUE(tree.insert(candidate(5.0f, 7)));
    EXPECT_TRUE(tree.insert(candidate(5.0f, 3, 11)));
    EXPECT_TRUE(tree.insert(candidate(2.5f, 9)));
    // The same road found again from another cell: the first one stays.
    EXPECT_FALSE(tree.insert(candidate(5.0f, 3, 99)));
    EXPECT_EQ(tree.size(), 3u);
    EXPECT_TRUE(tree.isValid());

    std::vector<std::pair<std::uint32_t, std::int32_t>> order;
    while (const RoadCandidate* c = tree.smallest()) {
        // Copied out before the removal, because c points at the tree's own entry.
        order.emplace_back(c->edge, c->projected.x);
        ASSERT_TRUE(tree.removeSmallest());
        ASSERT_TRUE(tree.isValid());
    }
    // 2.5 comes first, then the tie at 5.0 goes to edge 3 before 7; 11 rather than 99 shows that
    // the refused duplicate left the stored entry untouched.
    EXPECT_EQ(order, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{9, 0}, {3, 11}, {7, 0}}));
    EXPECT_TRUE(tree.empty());
    EXPECT_FALSE(tree.erase(candidate(5.0f, 3)));
}

// Any mix of insertions, removals of the nearest and removals from the
// middle keeps the tree's shape rules and the same content as an ordered set.
TEST(RoadCandidateTreeTest, StaysBalancedAndOrderedUnderRandomChanges) {
    // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 random(48);
    RoadCandidateTree tree;
    std::set<std::pair<float, std::uint32_t>> model;
    for (int round = 0; round < 4000; ++round) {
        const int action = static_cast<int>(random() % 10);
        if (action < 6) {
            // 64 distances by 16 edges give only 1024 keys, so ties and duplicates come up often;
            // small whole floats compare exactly.
            const float d = static_cast<float>(random() % 64);
            const std::uint32_t e = random() % 16;
            // The pair compares distance first and edge second, the same order as
            // RoadCandidateOrder.
            EXPECT_EQ(tree.insert(candidate(d, e)), model.emplace(d, e).second);
        } else if (action < 8) {
            EXPECT_EQ(tree.removeSmallest(), !model.empty());
            if (!model.empty()) model.erase(model.begin());
        } else if (!model.empty()) {
            auto it = model.begin();
            std::advance(it, random() % model.size());
            // A copy, since erasing from the model invalidates the iterator.
            const auto key = *it;
            model.erase(it);
            EXPECT_TRUE(tree.erase(candidate(key.first, key.second)));
            EXPECT_FALSE(tree.erase(candidate(key.first, key.second)));
        }
        ASSERT_TRUE(tree.isValid()) << round;
        ASSERT_EQ(tree.size(), model.size());
        if (!model.empty()) {
            ASSERT_EQ(tree.smallest()->distance, model.begin()->first);
            ASSERT_EQ(tree.smallest()->edge, model.begin()->second);
        }
    }
    tree.clear();
    EXPECT_TRUE(tree.empty());
    EXPECT_TRUE(tree.isValid());
}

TEST(RoadSearchGeometryTest, NearestPointOfAPolylineScalesLongitudesByTheCosine) {
    const os::Point line[] = {{0, 0}, {1000, 0}, {1000, 1000}};
    os::Point at;
    struct Case {
        os::Point reference;
        std::int32_t cosine;
        os::Point nearest;
        std::uint64_t squared;
    };
    // Cosines are Q15: 0x8000 is 1 and 0x4000 one half. In the third case the horizontal leg is
    // 100 away (10000), the vertical one 100 / 2 = 50 (2500).
    const Case cases[] = {
        {{500, 30}, 0x8000, {500, 0}, 900},
        // Beyond the end of a segment: its end point.
        {{-40, -30}, 0x8000, {0, 0}, 2500},
        // Equally far from both legs unscaled; halved longitudes make the
        // vertical leg the nearer.
        {{900, 100}, 0x4000, {1000, 100}, 2500},
        {{1100, 1100}, 0x8000, {1000, 1000}, 20000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearestPointOnPolyline(line, 3, c.reference, c.cosine, at), c.squared);
        EXPECT_EQ(at, c.nearest);
    }
    const os::Point single[] = {{10, 10}};
    // One point makes no segment, so the point itself is the answer: 3 * 3 + 4 * 4 = 25.
    EXPECT_EQ(nearestPointOnPolyline(single, 1, os::Point{13, 14}, 0x8000, at), 25u);
    EXPECT_EQ(at, (os::Point{10, 10}));
    EXPECT_EQ(nearestPointOnPolyline(single, 0, os::Point{13, 14}, 0x8000, at), 0u);
    EXPECT_EQ(at, (os::Point{13, 14}));
}

}  // namespace
}  // namespace map
