/*
 * Compares the tree with a std::set given the same texts, and checks its red-black rules by
 * recursion from the root, both after the insertions and after an erasure. A second test shows
 * that texts differing in case are separate entries.
 */
#include "map/atlas/TextTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace map {
namespace {

os::String treeText(const std::string& s) {
    std::u16string u(s.begin(), s.end());
    return os::String(u.c_str(), static_cast<std::uint32_t>(u.size()));
}

// Black height of the subtree, or -1 when a rule of the tree is broken.
int blackHeight(const TextTreeNode* n, const TextTreeNode* parent) {
    // An empty subtree counts as one black level, so a valid tree always yields a positive result.
    if (!n) return 1;
    if (n->parent != parent) return -1;
    // Red nodes may only be left children, which is stricter than the general red-black rules.
    if (n->right && n->right->red) return -1;
    if (n->red && n->left && n->left->red) return -1;
    const int l = blackHeight(n->left, n);
    const int r = blackHeight(n->right, n);
    // A -1 from either side is passed up to the root.
    if (l < 0 || l != r) return -1;
    return l + (n->red ? 0 : 1);
}

TEST(TextTree, KeepsEachTextOnceInOrder) {
    TextTree tree;
    std::set<std::u16string> expected;
    for (int i = 1000; i >= 1; --i) {
        char buffer[8];
        // 37 and 1000 share no factor, so the 1000 steps give each number from 0 to 999 once, in
        // scattered order: 1000 gives 0000, 999 gives 0963, and 1 gives 0037.
        std::snprintf(buffer, sizeof buffer, "%04d", (i * 37) % 1000);
        const bool fresh = expected.insert(std::u16string(buffer, buffer + 4)).second;
        EXPECT_EQ(tree.insert(treeText(buffer)), fresh) << buffer;
    }
    EXPECT_EQ(tree.count(), expected.size());
    ASSERT_GT(blackHeight(tree.root(), nullptr), 0);
    EXPECT_FALSE(tree.root()->red);
    auto it = expected.begin();
    for (const TextTreeNode* n = tree.first(); n; n = TextTree::successor(n), ++it)
        ASSERT_EQ(std::u16string(n->text.c_str(), n->text.length()), *it);
    // The walk must not end before the expected texts do.
    EXPECT_EQ(it, expected.end());

    EXPECT_TRUE(tree.contains(treeText("0037")));
    EXPECT_FALSE(tree.contains(treeText("x")));
    EXPECT_TRUE(tree.erase(treeText("0037")));
    EXPECT_FALSE(tree.erase(treeText("0037")));
    EXPECT_FALSE(tree.contains(treeText("0037")));
    EXPECT_GT(blackHeight(tree.root(), nullptr), 0);
    tree.clear();
    EXPECT_EQ(tree.count(), 0u);
    EXPECT_EQ(tree.first(), nullptr);
}

TEST(TextTree, CaseCounts) {
    TextTree tree;
    EXPECT_TRUE(tree.insert(treeText("Maps")));
    EXPECT_TRUE(tree.insert(treeText("maps")));
    EXPECT_FALSE(tree.insert(treeText("Maps")));
    EXPECT_EQ(tree.count(), 2u);
}

}  // namespace
}  // namespace map
