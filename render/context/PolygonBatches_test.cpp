/*
 * Checks the draw order of packed keys, the tree that gathers batches by that order, and the depth
 * of map points. The comparison and depth tests run tables of exact expected values. The tree
 * tests insert keys, verify the structure with checkSubtree and walk it with first and next, using
 * a std::set under the same order as the reference. They also cover the reuse of nodes after clear
 * and the sharing of one node by keys that compare equal.
 */
#include "render/context/PolygonBatches.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "map/formats/PackedStyle16.h"
#include "render/testing/ViewFixtures.h"

namespace render {

using map::PackedStyle16;

namespace {

// The flag comes before the level here: kind3(6, 0, 1, 7) has flag 1 and level 7.
std::uint16_t kind3(std::uint32_t code, std::uint32_t index, std::uint32_t flag, std::uint32_t level) {
    PackedStyle16 p;
    p.set(code, index, flag, level);
    return p.value();
}

std::uint16_t kind2(std::uint32_t code, std::uint32_t index) {
    PackedStyle16 p;
    p.setKind2(code, index);
    return p.value();
}

// The low two bits hold the kind and the rest the index, so kind1(100) is 401.
std::uint16_t kind1(std::uint32_t index) { return static_cast<std::uint16_t>(index * 4 + 1); }

TEST(CompareDrawOrder, OrdersEveryPairOfKinds) {
    struct Case {
        const char* what;
        std::uint16_t a, b;
        bool ignoreField;
        std::int32_t expected;
    };
    // The expected values are the exact differences, not just signs. Index 130 against kind 2
    // gives 100 - 130 = -30; index 100 against kind 3 ties there and gives 1 - 3 = -2. Codes 5 and
    // 9 give -4, but with the code ignored kinds 3 and 2 give 1.
    const Case cases[] = {
        {"kind 1 at index 100 against kind 3 falls back to the kinds", kind1(100), kind3(4, 2, 0, 2), false,
         -2},
        {"the same from the other side", kind3(4, 2, 0, 2), kind1(100), false, 2},
        {"kind 1 below 100 sorts first", kind1(90), kind2(31, 63), false, -10},
        {"kind 1 above 100 sorts last", kind2(0, 0), kind1(130), false, -30},
        {"kinds 2 and 3 of one code by kind", kind2(7, 40), kind3(7, 1, 0, 0), false, -1},
        {"kinds 2 and 3 of other codes by code", kind3(5, 0, 0, 0), kind2(9, 0), false, -4},
        {"ignoring the code, kinds 2 and 3 by kind", kind3(5, 0, 0, 0), kind2(9, 0), true, 1},
        {"kind 0 below everything", 0x0000, kind1(0), false, -1},
        {"kind 0 keys are all equal", 0x0004, 0x0FF8, false, 0},
        {"kind 0 against kind 3", 0x0010, kind3(0, 0, 0, 0), false, -3},
        {"kind 1 by index", kind1(7), kind1(3), false, 4},
        {"kind 2 by code first", kind2(3, 50), kind2(4, 1), false, -1},
        {"kind 2 ignoring the code by index", kind2(3, 50), kind2(4, 1), true, 49},
        {"kind 2 of one code by index", kind2(3, 5), kind2(3, 9), false, -4},
        {"kind 3 by code first", kind3(6, 0, 1, 7), kind3(2, 15, 0, 0), false, 4},
        {"kind 3 then by level", kind3(6, 0, 0, 1), kind3(6, 9, 1, 4), false, -3},
        {"kind 3 of equal index by flag", kind3(6, 3, 1, 2), kind3(6, 3, 0, 2), false, 1},
        {"kind 3 of other indexes by index, not flag", kind3(6, 2, 1, 2), kind3(6, 3, 0, 2), false, -1},
        {"kind 3 ignoring the code by level", kind3(6, 0, 0, 1), kind3(2, 0, 0, 3), true, -2},
        {"bit 15 is no part of the order", static_cast<std::uint16_t>(kind3(6, 3, 1, 2) | 0x8000),
         kind3(6, 3, 1, 2), false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compareDrawOrder(c.a, c.b, c.ignoreField), c.expected) << c.what;
        // drawOrderLess always takes the code into account, so the rows that ignore it have no
        // three-way answer to compare with.
        const std::int32_t less = c.ignoreField ? 0 : drawOrderLess(c.a, c.b);
        if (!c.ignoreField) {
            EXPECT_EQ(less, c.expected < 0 ? -1 : (c.expected > 0 ? 1 : 0)) << c.what;
        }
    }
}

// The balance rules of a left-leaning red-black tree, with the parent links
// kept; answers the black height, or -1 when a rule is broken.
std::int32_t checkSubtree(const PolygonBatchTree::Node* n, const PolygonBatchTree::Node* parent) {
    // An empty subtree counts as 1, so a sound tree always answers more than 0 and cannot be
    // confused with the -1 of a broken rule.
    if (n == nullptr) return 1;
    if (n->parent != parent) return -1;
    if (n->right != nullptr && n->right->red) return -1;
    if (n->red && n->left != nullptr && n->left->red) return -1;
    // Only direct children are compared, and equal keys are rejected too. The order across whole
    // subtrees is left to the in-order walk in the test below.
    if (n->left != nullptr && drawOrderLess(n->left->key, n->key) >= 0) return -1;
    if (n->right != nullptr && drawOrderLess(n->key, n->right->key) >= 0) return -1;
    const std::int32_t l = checkSubtree(n->left, n);
    const std::int32_t r = checkSubtree(n->right, n);
    // A broken right side needs no test of its own: its -1 differs from any valid l.
    if (l < 0 || l != r) return -1;
    return l + (n->red ? 0 : 1);
}

// Gives the reference set the tree's notion of equality, so keys that tie in draw order collapse
// to one entry in both.
struct DrawOrderBefore {
    bool operator()(std::uint16_t a, std::uint16_t b) const { return drawOrderLess(a, b) < 0; }
};

TEST(PolygonBatchTree, StaysBalancedAndWalksKeysInDrawOrder) {
    PolygonBatchTree tree;
    std::set<std::uint16_t, DrawOrderBefore> expected;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        // The unsigned product wraps, and the fixed seed gives the same keys on every run.
        seed = seed * 1103515245u + 12345u;
        const auto key = static_cast<std::uint16_t>(seed >> 16);
        PolygonBatchTree::Node* node = tree.findOrInsert(key);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(drawOrderLess(node->key, key), 0);
        expected.insert(key);
        if (i % 500 == 0) {
            ASSERT_GT(checkSubtree(tree.root(), nullptr), 0) << "after " << i;
        }
    }
    ASSERT_GT(checkSubtree(tree.root(), nullptr), 0);
    EXPECT_FALSE(tree.root()->red);
    EXPECT_EQ(tree.count(), expected.size());

    std::vector<std::uint16_t> walked;
    for (const PolygonBatchTree::Node* n = tree.first(); n != nullptr; n = PolygonBatchTree::next(n))
        walked.push_back(n->key);
    // Must stop the test on a mismatch, since the loop below indexes walked once for each expected
    // key.
    ASSERT_EQ(walked.size(), expected.size());
    std::size_t i = 0;
    // The increment happens before the message is built, so a failure at position 0 prints 1.
    for (std::uint16_t key : expected) EXPECT_EQ(drawOrderLess(walked[i++], key), 0) << i;

    tree.clear();
    EXPECT_TRUE(tree.isEmpty());
    EXPECT_EQ(tree.count(), 0u);
    EXPECT_EQ(tree.first(), nullptr);
}

TEST(PolygonBatchTree, ClearedNodesServeTheNextFramesKeys) {
    PolygonBatchTree tree;
    std::set<const PolygonBatchTree::Node*> nodes;
    for (std::uint16_t i = 0; i < 40; ++i) {
        PolygonBatchTree::Node* node = tree.findOrInsert(kind1(i));
        ASSERT_NE(node, nullptr);
        // Gives the node an item, so that finding it empty after reuse proves that clear dropped
        // the contents.
        ASSERT_TRUE(node->items.pushBack(PolygonBatchItem{}));
        nodes.insert(node);
    }
    tree.clear();
    EXPECT_TRUE(tree.isEmpty());
    // The next frame's keys, in another order, take the kept nodes: empty,
    // and balanced as new ones.
    for (std::uint16_t i = 40; i-- > 0;) {
        PolygonBatchTree::Node* node = tree.findOrInsert(kind1(i));
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->items.isEmpty());
        // The addresses stay comparable because clear deletes no node. A node outside the set
        // would mean an allocation although spares were left.
        EXPECT_EQ(nodes.count(node), 1u);
    }
    EXPECT_EQ(tree.count(), 40u);
    ASSERT_GT(checkSubtree(tree.root(), nullptr), 0);
    EXPECT_FALSE(tree.root()->red);
    std::uint16_t expected = 0;
    for (const PolygonBatchTree::Node* n = tree.first(); n != nullptr; n = PolygonBatchTree::next(n))
        EXPECT_EQ(n->key, kind1(expected++));
    // One more key than kept makes a node of its own.
    tree.clear();
    // With the spare list empty, the next insertion has to allocate. The addresses in nodes are
    // dangling from here on and must not be dereferenced.
    tree.freeSpares();
    EXPECT_NE(tree.findOrInsert(kind1(3)), nullptr);
}

TEST(PolygonBatchTree, EqualKeysShareOneNode) {
    PolygonBatchTree tree;
    PolygonBatchTree::Node* a = tree.findOrInsert(kind3(6, 3, 1, 2));
    tree.findOrInsert(kind1(5));
    // Bit 15 does not make another key; every kind-0 key is one key.
    EXPECT_EQ(tree.findOrInsert(static_cast<std::uint16_t>(kind3(6, 3, 1, 2) | 0x8000)), a);
    PolygonBatchTree::Node* zero = tree.findOrInsert(0x0004);
    // Both keys have zero in their kind bits, which is all that is compared between them. Five
    // calls thus leave three nodes.
    EXPECT_EQ(tree.findOrInsert(0x0100), zero);
    EXPECT_EQ(tree.count(), 3u);
    EXPECT_EQ(tree.first(), zero);
}

TEST(ViewDepthKey, NearerTheViewerIsLarger) {
    MapViewport view = testing::calibratedView();
    const os::Point c = view.center;
    // East offsets shrink with the cosine of the latitude (Q15).
    const std::int32_t east = static_cast<std::int32_t>(std::int64_t{1000} * view.latCos / 0x8000);
    struct Case {
        std::int32_t sin, cos;
        os::Point p;
        std::int32_t expected;
    };
    // The rotation terms are Q10, so 1024 is 1.0 and 724 is about the sine and cosine of an eighth
    // of a turn. Facing north, a point 1000 units north gives -(1024 * 1000) = -1024000.
    const Case cases[] = {
        {0, 1024, c, 0},
        {0, 1024, {c.x, c.y + 1000}, -1024000},  // north-up: the north is far
        {0, 1024, {c.x, c.y - 1000}, 1024000},
        {0, 1024, {c.x + 1000, c.y}, 0},
        {1024, 0, {c.x + 1000, c.y}, -1024 * east},  // turned a quarter: the east is far
        {724, 724, {c.x + 1000, c.y + 1000}, -(724 * east + 724 * 1000)},
    };
    for (const Case& k : cases) {
        // One view serves all rows, so both terms are set each time; its centre and latCos stay as
        // they were when c and east were taken.
        view.rotationSin = k.sin;
        view.rotationCos = k.cos;
        EXPECT_EQ(viewDepthKey(view, k.p), k.expected) << k.sin << " " << k.p.x - c.x << "," << k.p.y - c.y;
    }
}

}  // namespace

}  // namespace render
