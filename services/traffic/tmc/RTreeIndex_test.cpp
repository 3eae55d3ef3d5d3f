/*
 * Checks the tree against a plain list of boxes: both answer the same queries, and the sets of
 * item addresses must be equal. The random test repeats this after filling the tree and while
 * emptying it, so splits and removals are both exercised. Two smaller tests pin down which entry a
 * removal takes, how a visitor ends a search and that a cleared tree can be used again. The
 * address of a box or an int serves as the item, so the containers must not reallocate while the
 * tree holds entries.
 */
#include "services/traffic/tmc/RTreeIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace services::traffic {
namespace {

struct Box {
    os::Rect rect;
    bool present = true;
};

bool overlaps(const os::Rect& a, const os::Rect& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// The corner lies within span of the origin and the extents run from 0 to size, so size 0 yields
// points. Braced initializers are evaluated left to right, which fixes the order of the draws.
os::Rect randomRect(std::mt19937& random, std::int32_t span, std::int32_t size) {
    std::uniform_int_distribution<std::int32_t> at(-span, span);
    std::uniform_int_distribution<std::int32_t> extent(0, size);
    const std::int32_t x = at(random);
    const std::int32_t y = at(random);
    return {x, y, x + extent(random), y + extent(random)};
}

// Collecting into a set would hide an entry reported twice, so each insertion is checked, and the
// returned count is compared with the set's size.
std::set<const void*> found(const RTreeIndex& tree, const os::Rect& query) {
    std::set<const void*> hits;
    const std::int32_t count = tree.search(query, [&](RTreeIndex::Item item, const os::Rect&) {
        EXPECT_TRUE(hits.insert(item).second) << "an entry came twice";
        return true;
    });
    EXPECT_EQ(count, static_cast<std::int32_t>(hits.size()));
    return hits;
}

std::set<const void*> bruteForce(const std::vector<Box>& boxes, const os::Rect& query) {
    std::set<const void*> hits;
    for (const Box& b : boxes) {
        // Removed boxes stay in the vector, marked absent, so the addresses of the others do not
        // move.
        if (b.present && overlaps(b.rect, query)) hits.insert(&b);
    }
    return hits;
}

// Seeded rectangles, from points to wide boxes and from a few to thousands:
// every query answers what a scan of all rectangles answers, after the
// inserts and again after removing most of them in a shuffled order.
TEST(RTreeIndexTest, AnswersAsABruteForceScanThroughInsertsAndRemovals) {
    struct Case {
        std::uint32_t seed;
        std::int32_t count;
        std::int32_t size;
    };
    // 17 points are one more than a node holds and force the first split; the sizes 0 produce many
    // equal areas, the size 20000 heavy overlap.
    const Case cases[] = {{1, 17, 0}, {2, 300, 50}, {3, 3000, 2000}, {4, 2000, 0}, {5, 1500, 20000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        std::mt19937 random(c.seed);
        std::vector<Box> boxes(static_cast<std::size_t>(c.count));
        RTreeIndex tree;
        for (Box& b : boxes) {
            b.rect = randomRect(random, 100000, c.size);
            ASSERT_TRUE(tree.insert(b.rect, &b));
        }
        EXPECT_EQ(tree.size(), boxes.size());
        if (c.count > RTreeIndex::kMaxEntries) {
            EXPECT_GT(tree.height(), 0);
        }

        // The assertions return from the enclosing function without a value, so this lambda must
        // return void.
        const auto compare = [&] {
            for (int q = 0; q < 60; ++q) {
                // Every third query is a single point, 20 of the 60.
                const os::Rect query = randomRect(random, 100000, q % 3 == 0 ? 0 : 30000);
                ASSERT_EQ(found(tree, query), bruteForce(boxes, query));
            }
            // Boxes reach at most 100000 + 20000 = 120000, so this query covers all of them and
            // would expose a lost entry.
            const os::Rect all{-200000, -200000, 200000, 200000};
            ASSERT_EQ(found(tree, all), bruteForce(boxes, all));
        };
        compare();

        std::vector<std::size_t> order(boxes.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        // Integer division leaves a few entries behind: of 17 boxes 17 * 9 / 10 = 15 are removed
        // and 2 remain.
        for (std::size_t i = 0; i < order.size() * 9 / 10; ++i) {
            Box& b = boxes[order[i]];
            ASSERT_TRUE(tree.remove(b.rect, &b));
            b.present = false;
            if (i % 97 == 0) compare();
        }
        EXPECT_EQ(tree.size(), boxes.size() - boxes.size() * 9 / 10);
        compare();
    }
}

TEST(RTreeIndexTest, RemovalNeedsTheItemUnderAnOverlappingRectangle) {
    RTreeIndex tree;
    int a = 0;
    int b = 0;
    ASSERT_TRUE(tree.insert({0, 0, 10, 10}, &a));
    // Equal rectangles leave the pointer as the sole difference, so the removals below must pick
    // by item.
    ASSERT_TRUE(tree.insert({0, 0, 10, 10}, &b));
    // The same rectangle with another payload, and the payload far away.
    int other = 0;
    EXPECT_FALSE(tree.remove({0, 0, 10, 10}, &other));
    EXPECT_FALSE(tree.remove({50, 50, 60, 60}, &a));
    // A rectangle that only touches the entry's finds it.
    EXPECT_TRUE(tree.remove({10, 10, 20, 20}, &a));
    EXPECT_FALSE(tree.remove({0, 0, 10, 10}, &a));
    EXPECT_EQ(found(tree, {5, 5, 5, 5}), std::set<const void*>{&b});
    EXPECT_TRUE(tree.remove({0, 0, 10, 10}, &b));
    EXPECT_EQ(tree.size(), 0u);
    EXPECT_EQ(tree.height(), -1);
    EXPECT_EQ(found(tree, {0, 0, 10, 10}), std::set<const void*>{});
}

TEST(RTreeIndexTest, AVisitorThatAnswersFalseStopsTheSearch) {
    RTreeIndex tree;
    // 40 entries do not fit one leaf of 16, so the stop has to travel up through an inner node.
    std::vector<int> items(40);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto x = static_cast<std::int32_t>(i);
        ASSERT_TRUE(tree.insert({x, 0, x + 1, 1}, &items[i]));
    }
    int visits = 0;
    EXPECT_EQ(tree.search({0, 0, 100, 1},
                          [&](RTreeIndex::Item, const os::Rect&) {
                              ++visits;
                              // The first two visits answer true and the third false; the third
                              // still counts as a hit.
                              return visits < 3;
                          }),
              3);
    EXPECT_EQ(visits, 3);

    // Cleared, the tree takes entries again from its recycled nodes.
    tree.clear();
    EXPECT_EQ(tree.size(), 0u);
    EXPECT_EQ(found(tree, {0, 0, 100, 1}).size(), 0u);
    ASSERT_TRUE(tree.insert({3, 3, 3, 3}, &items[0]));
    EXPECT_EQ(found(tree, {0, 0, 100, 100}), std::set<const void*>{&items[0]});
}

}  // namespace
}  // namespace services::traffic
