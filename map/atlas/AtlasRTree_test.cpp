#include "map/atlas/AtlasRTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <random>
#include <vector>

#include "base/memory/Memory.h"
#include "base/testing/RefusingHeap.h"

namespace map {
namespace {

using Tree = AtlasRTree<int>;

std::vector<int> itemsOf(const Tree::Node& node) {
    std::vector<int> items;
    for (int i = 0; i < node.count; ++i) items.push_back(*node.entries[i].item);
    return items;
}

template <class T>
std::vector<int> find(const T& tree, const RTreeBox& query) {
    std::vector<int> found;
    const int hits = tree.search(query, [&](int* item, const RTreeBox&) {
        found.push_back(*item);
        return true;
    });
    EXPECT_EQ(hits, static_cast<int>(found.size()));
    std::sort(found.begin(), found.end());
    return found;
}

// Checks the shape every insertion order must keep and returns the leaf
// entries below `node`.
template <class T>
int checkNode(const typename T::Node& node, bool isRoot, int minFill, int maxEntries) {
    EXPECT_LE(node.count, maxEntries);
    EXPECT_GE(node.count, isRoot ? (node.level > 0 ? 2 : 1) : minFill);
    if (node.level == 0) return node.count;
    int leaves = 0;
    for (int i = 0; i < node.count; ++i) {
        const auto& child = *node.entries[i].child;
        EXPECT_EQ(child.level, node.level - 1);
        RTreeBox cover = child.entries[0].box;
        for (int k = 1; k < child.count; ++k) cover = rtreeBoxUnion(cover, child.entries[k].box);
        EXPECT_EQ(node.entries[i].box, cover) << "an inner entry holds its child's cover exactly";
        leaves += checkNode<T>(child, false, minFill, maxEntries);
    }
    return leaves;
}

TEST(AtlasRTree, NinthBoxSplitsTheRootIntoTwoLeavesOfAtLeastFour) {
    // Eight small boxes in a row and one far away.  The far box and the
    // first box are the seeds; the row goes to the first box's group until
    // it holds five, then the rest must join the far box's group.
    std::vector<int> items(9);
    Tree tree;
    for (int i = 0; i < 8; ++i) {
        items[i] = i;
        tree.insert({i, 0, i + 1, 1}, &items[i]);
        ASSERT_EQ(tree.root()->level, 0);
    }
    items[8] = 8;
    tree.insert({1000, 1000, 1001, 1001}, &items[8]);

    const Tree::Node& root = *tree.root();
    ASSERT_EQ(root.level, 1);
    ASSERT_EQ(root.count, 2);
    EXPECT_EQ(itemsOf(*root.entries[0].child), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(itemsOf(*root.entries[1].child), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(root.entries[0].box, (RTreeBox{0, 0, 5, 1}));
    EXPECT_EQ(root.entries[1].box, (RTreeBox{5, 0, 1001, 1001}));
    EXPECT_EQ(tree.size(), 9u);
}

TEST(AtlasRTree, SplitOfARowKeepsItsHalvesApart) {
    // Unit boxes 10 apart: the two ends are the seeds and the entries join
    // the nearer end, alternating between the groups.
    std::vector<int> items(9);
    Tree tree;
    for (int i = 0; i < 9; ++i) {
        items[i] = i;
        tree.insert({10 * i, 0, 10 * i + 1, 1}, &items[i]);
    }
    const Tree::Node& root = *tree.root();
    ASSERT_EQ(root.count, 2);
    EXPECT_EQ(itemsOf(*root.entries[0].child), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(itemsOf(*root.entries[1].child), (std::vector<int>{5, 6, 7, 8}));
}

TEST(AtlasRTree, EqualCandidatesOfOneGroupJoinInEntryOrder) {
    // Seven copies of one box between the seeds at x 0 and x 100: all of
    // them want group 0, so the first four fill it and the last three are
    // left to group 1.
    std::vector<int> items(9);
    for (int i = 0; i < 9; ++i) items[i] = i;
    Tree tree;
    tree.insert({0, 0, 1, 1}, &items[0]);
    for (int i = 1; i <= 7; ++i) tree.insert({10, 0, 11, 1}, &items[i]);
    tree.insert({100, 0, 101, 1}, &items[8]);
    const Tree::Node& root = *tree.root();
    ASSERT_EQ(root.count, 2);
    EXPECT_EQ(itemsOf(*root.entries[0].child), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(itemsOf(*root.entries[1].child), (std::vector<int>{5, 6, 7, 8}));
}

TEST(AtlasRTree, PointBoxGoesToTheSmallestSubtreeThatHoldsIt) {
    // The far box comes first, so it seeds group 0 and the node that stays
    // first in the root is the big one: {far, 6, 7, 8} over x 6..1001.  The
    // second leaf, {1..5}, covers x 1..6.  The point at x 6 lies in both.
    std::vector<int> items(11);
    for (int i = 0; i < 11; ++i) items[i] = i;
    Tree tree;
    tree.insert({1000, 1000, 1001, 1001}, &items[0]);
    for (int i = 1; i <= 8; ++i) tree.insert({i, 0, i + 1, 1}, &items[i]);
    ASSERT_EQ(tree.root()->count, 2);
    ASSERT_EQ(itemsOf(*tree.root()->entries[0].child), (std::vector<int>{0, 6, 7, 8}));
    ASSERT_EQ(itemsOf(*tree.root()->entries[1].child), (std::vector<int>{1, 2, 3, 4, 5}));

    tree.insert({6, 0, 6, 0}, &items[9]);
    EXPECT_EQ(itemsOf(*tree.root()->entries[1].child), (std::vector<int>{1, 2, 3, 4, 5, 9}));
    // Outside both, the least enlargement wins over the smaller area.
    tree.insert({1002, 500, 1002, 500}, &items[10]);
    EXPECT_EQ(itemsOf(*tree.root()->entries[0].child), (std::vector<int>{0, 6, 7, 8, 10}));
    EXPECT_EQ(tree.root()->entries[0].box, (RTreeBox{6, 0, 1002, 1001}));
    EXPECT_EQ(tree.root()->entries[1].box, (RTreeBox{1, 0, 6, 1}));
}

TEST(AtlasRTree, SearchFindsTouchingBoxesAndStopsWhenAsked) {
    std::vector<int> items(12);
    Tree tree;
    // A 3 x 4 grid of 10 x 10 boxes sharing their edges, enough for a split.
    for (int i = 0; i < 12; ++i) {
        items[i] = i;
        const int x = (i % 3) * 10;
        const int y = (i / 3) * 10;
        tree.insert({x, y, x + 10, y + 10}, &items[i]);
    }
    ASSERT_EQ(tree.root()->level, 1);

    struct Case {
        RTreeBox query;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{30, 0, 35, 5}, {2}},             // touches the right edge of box 2
        {{31, 0, 35, 5}, {}},              // one unit past it
        {{-5, -5, 0, 0}, {0}},             // touches a corner only
        {{10, 10, 10, 10}, {0, 1, 3, 4}},  // a point on four corners
        {{15, 15, 15, 15}, {4}},           // a point inside
        {{0, 40, 30, 50}, {9, 10, 11}},    // along the top edge
        {{-100, -100, 100, 100}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {{0, 41, 30, 50}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find(tree, c.query), c.expected)
            << c.query.x0 << "," << c.query.y0 << " - " << c.query.x1 << "," << c.query.y1;
    }

    int visited = 0;
    const int hits =
        tree.search({-100, -100, 100, 100}, [&](int*, const RTreeBox&) { return ++visited < 3; });
    EXPECT_EQ(hits, 3);
    EXPECT_EQ(visited, 3);

    Tree empty;
    EXPECT_EQ(empty.search({-100, -100, 100, 100}, [](int*, const RTreeBox&) { return true; }), 0);
}

TEST(AtlasRTree, AreaTakesCornerDifferencesAsSignedThirtyTwoBits) {
    EXPECT_EQ(rtreeBoxArea({0, 0, 3, 4}), 12.0);
    EXPECT_EQ(rtreeBoxArea({5, 5, 5, 9}), 0.0);
    EXPECT_EQ(rtreeBoxArea({-65536, -2, 65536, 2}), 131072.0 * 4);
    // A width past 2^31 wraps to a negative value.
    EXPECT_EQ(rtreeBoxArea({INT32_MIN, 0, 1, 1}), -2147483647.0);
}

TEST(AtlasRTree, RefusedNodeLeavesTheTreeAsItWas) {
    std::vector<int> items(100000);
    for (int i = 0; i < 100000; ++i) items[i] = i;
    auto boxOf = [](int i) {
        return RTreeBox{(i % 300) * 10, (i / 300) * 10, (i % 300) * 10 + 5, (i / 300) * 10 + 5};
    };
    Tree tree;
    int inserted = 0;
    {
        os::testing::RefusingHeap heap;
        os::ThrowOnOutOfMemory throwing;
        heap.refuseAll(true);
        EXPECT_THROW(tree.insert(boxOf(0), &items[0]), std::bad_alloc);
        EXPECT_TRUE(tree.empty());
        heap.refuseAll(false);
        for (; inserted < 1000; ++inserted) ASSERT_TRUE(tree.insert(boxOf(inserted), &items[inserted]));
        // Sooner or later a split needs a node from a new chunk.
        heap.refuseAll(true);
        try {
            while (inserted < 100000 && tree.insert(boxOf(inserted), &items[inserted])) ++inserted;
        } catch (const std::bad_alloc&) {
        }
        ASSERT_LT(inserted, 100000);
        EXPECT_GT(heap.refusals(), 0u);
    }
    EXPECT_EQ(tree.size(), static_cast<std::uint32_t>(inserted));
    EXPECT_EQ(checkNode<Tree>(*tree.root(), true, 4, 8), inserted);
    std::vector<int> all(inserted);
    for (int i = 0; i < inserted; ++i) all[i] = i;
    EXPECT_EQ(find(tree, {-1, -1, 3000, 4000}), all);
    EXPECT_TRUE(tree.insert(boxOf(inserted), &items[inserted]));
    EXPECT_EQ(find(tree, boxOf(inserted)), (std::vector<int>{inserted}));
}

// Random boxes against a plain scan, for the atlas's 8 entries a node and
// the traffic code's 16, built twice on one tree so that the second build
// takes its nodes from the first one's free list.
template <class T>
void checkAgainstScan(int maxEntries, int minFill) {
    std::mt19937 random(49);
    std::uniform_int_distribution<int> corner(-100000, 100000);
    std::uniform_int_distribution<int> extent(0, 3000);
    const int count = 3000;
    std::vector<RTreeBox> boxes(count);
    std::vector<int> items(count);
    T tree;
    for (int build = 0; build < 2; ++build) {
        for (int i = 0; i < count; ++i) {
            const int x = corner(random);
            const int y = corner(random);
            boxes[i] = {x, y, x + extent(random), y + extent(random)};
            items[i] = i;
            tree.insert(boxes[i], &items[i]);
        }
        EXPECT_EQ(checkNode<T>(*tree.root(), true, minFill, maxEntries), count);
        EXPECT_GE(tree.root()->level, 2);
        for (int q = 0; q < 300; ++q) {
            const int x = corner(random);
            const int y = corner(random);
            const RTreeBox query{x, y, x + extent(random) * 3, y + extent(random) * 3};
            std::vector<int> expected;
            for (int i = 0; i < count; ++i) {
                if (rtreeBoxesOverlap(boxes[i], query)) expected.push_back(i);
            }
            ASSERT_EQ(find(tree, query), expected);
        }
        // Every box finds itself through its own corners.
        for (int i = 0; i < count; i += 7) {
            const auto found = find(tree, {boxes[i].x1, boxes[i].y1, boxes[i].x1, boxes[i].y1});
            EXPECT_TRUE(std::binary_search(found.begin(), found.end(), i));
        }
        tree.clear();
        EXPECT_TRUE(tree.empty());
        EXPECT_EQ(tree.size(), 0u);
        EXPECT_TRUE(find(tree, {-100000, -100000, 100000, 100000}).empty());
    }
}

TEST(AtlasRTree, RandomBoxesAreFoundAsByAScanAtBothNodeSizes) {
    checkAgainstScan<AtlasRTree<int>>(8, 4);
    checkAgainstScan<AtlasRTree<int, 16>>(16, 8);
}

}  // namespace
}  // namespace map
