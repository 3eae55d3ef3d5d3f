// The ordered set and maps: left-leaning red-black invariants after every
// change, and contents against the standard containers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/collections/RbTree.h"
#include "base/collections/StringMap.h"
#include "base/memory/Memory.h"
#include "base/testing/Printers.h"
#include "base/testing/RefusingHeap.h"

namespace os {

namespace {

// Checks the subtree below n: parent links, no red right link, no two reds in
// a row, equal black heights.  Returns the black height, or -1 after a
// failure.
template <class Node>
int blackHeight(const Node* n, const Node* parent, std::uint32_t& nodes, std::string& fault) {
    if (!n) return 1;
    ++nodes;
    if (n->parent != parent) fault = "wrong parent link";
    if (n->right && n->right->red) fault = "red right link";
    if (n->red && n->left && n->left->red) fault = "two red nodes in a row";
    const int left = blackHeight(n->left, n, nodes, fault);
    const int right = blackHeight(n->right, n, nodes, fault);
    if (left != right) fault = "unequal black heights";
    if (!fault.empty()) return -1;
    return left + (n->red ? 0 : 1);
}

// The tree is a valid left-leaning red-black tree holding exactly count nodes
// in strictly increasing order of less.
template <class Tree, class Less>
::testing::AssertionResult isValidTree(const Tree& tree, Less less) {
    using Node = std::remove_pointer_t<decltype(tree.root())>;
    const Node* root = tree.root();
    if (!root) {
        if (tree.count() != 0) return ::testing::AssertionFailure() << "empty tree counts " << tree.count();
        return ::testing::AssertionSuccess();
    }
    if (root->red) return ::testing::AssertionFailure() << "red root";
    std::uint32_t nodes = 0;
    std::string fault;
    blackHeight<Node>(root, nullptr, nodes, fault);
    if (!fault.empty()) return ::testing::AssertionFailure() << fault;
    if (nodes != tree.count())
        return ::testing::AssertionFailure() << nodes << " nodes, count " << tree.count();
    std::uint32_t walked = 0;
    for (const Node* n = tree.first(); n; n = Tree::successor(n)) {
        const Node* next = Tree::successor(n);
        if (next && !less(n->key, next->key)) return ::testing::AssertionFailure() << "keys out of order";
        ++walked;
    }
    if (walked != nodes)
        return ::testing::AssertionFailure() << "iteration saw " << walked << " of " << nodes;
    return ::testing::AssertionSuccess();
}

template <class Tree>
std::vector<std::uint32_t> keysOf(const Tree& tree) {
    std::vector<std::uint32_t> keys;
    for (auto* n = tree.first(); n; n = Tree::successor(n))
        keys.push_back(static_cast<std::uint32_t>(n->key));
    return keys;
}

const auto kLessU32 = std::less<std::uint32_t>();

// --- RbTreeMap -------------------------------------------------------------------

TEST(RbTreeMap, AscendingInsertsGiveAValidTree) {
    os::RbTreeMap map;
    for (std::uint32_t k = 1; k <= 7; ++k) {
        os::RbTreeMap::Node* n = map.findOrInsert(k, k * 10);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->key, k);
        EXPECT_EQ(n->value, k * 10);
        ASSERT_TRUE(isValidTree(map, kLessU32)) << "after " << k;
    }
    EXPECT_EQ(map.count(), 7u);
    EXPECT_EQ(keysOf(map), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    // Seven keys in order make a perfect tree of black height 3 (4 counting
    // the empty leaves), rooted at 4.
    EXPECT_EQ(map.root()->key, 4u);
}

TEST(RbTreeMap, ExistingKeyKeepsItsValue) {
    os::RbTreeMap map;
    os::RbTreeMap::Node* first = map.findOrInsert(5, 50);
    EXPECT_EQ(map.findOrInsert(5, 99), first);
    EXPECT_EQ(first->value, 50u);
    EXPECT_EQ(map.count(), 1u);
    // Keys compare as unsigned numbers.
    map.findOrInsert(0x80000000u, 1);
    map.findOrInsert(0, 2);
    EXPECT_EQ(keysOf(map), (std::vector<std::uint32_t>{0, 5, 0x80000000u}));
}

TEST(RbTreeMap, RandomInsertsMatchStdMap) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        os::RbTreeMap map;
        std::map<std::uint32_t, std::uint32_t> model;
        for (int i = 0; i < 3000; ++i) {
            const std::uint32_t key = seed == 3 ? static_cast<std::uint32_t>(3000 - i) : rng() % 2000;
            const std::uint32_t value = rng();
            const os::RbTreeMap::Node* n = map.findOrInsert(key, value);
            model.emplace(key, value);
            ASSERT_EQ(n->key, key);
            ASSERT_EQ(n->value, model[key]);
            if (i % 97 == 0) {
                ASSERT_TRUE(isValidTree(map, kLessU32));
            }
        }
        ASSERT_TRUE(isValidTree(map, kLessU32));
        auto it = model.begin();
        for (const os::RbTreeMap::Node* n = map.first(); n; n = os::RbTreeMap::successor(n), ++it) {
            ASSERT_NE(it, model.end());
            ASSERT_EQ(n->key, it->first);
            ASSERT_EQ(n->value, it->second);
        }
        EXPECT_EQ(it, model.end());
    }
}

// Erased nodes go back to the heap (the leak check sees any that do not); an
// absent key changes neither the entries nor the count.
TEST(RbTreeMap, EraseMatchesStdMap) {
    std::mt19937 rng(7);
    os::RbTreeMap map;
    std::map<std::uint32_t, std::uint32_t> model;
    for (int step = 0; step < 4000; ++step) {
        const std::uint32_t key = rng() % 300;
        if (rng() % 2 == 0) {
            const std::uint32_t countBefore = map.count();
            const bool held = model.erase(key) == 1;
            ASSERT_EQ(map.erase(key), held) << key;
            ASSERT_EQ(map.count(), countBefore - (held ? 1 : 0));
        } else {
            const std::uint32_t value = rng();
            map.findOrInsert(key, value);
            model.emplace(key, value);
        }
        if (step % 13 == 0) {
            ASSERT_TRUE(isValidTree(map, kLessU32)) << "step " << step;
        }
    }
    ASSERT_TRUE(isValidTree(map, kLessU32));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    for (const os::RbTreeMap::Node* n = map.first(); n; n = os::RbTreeMap::successor(n))
        entries.emplace_back(n->key, n->value);
    EXPECT_EQ(entries, (std::vector<std::pair<std::uint32_t, std::uint32_t>>(model.begin(), model.end())));

    for (const auto& [key, value] : model) ASSERT_TRUE(map.erase(key));
    EXPECT_EQ(map.root(), nullptr);
    EXPECT_EQ(map.count(), 0u);
    EXPECT_FALSE(map.erase(0));
}

// --- RbTree ----------------------------------------------------------------------

using U32Tree = os::RbTree<std::uint32_t>;

TEST(RbTree, InsertReportsAnExistingKey) {
    U32Tree tree;
    EXPECT_EQ(tree.insert(4), nullptr);
    EXPECT_EQ(tree.insert(2), nullptr);
    U32Tree::Node* existing = tree.insert(4);
    ASSERT_NE(existing, nullptr);
    EXPECT_EQ(existing->key, 4u);
    EXPECT_EQ(tree.count(), 2u);
    EXPECT_TRUE(isValidTree(tree, kLessU32));
}

TEST(RbTree, AscendingInsertsAreFoundInBothTrees) {
    U32Tree tree;
    os::RbTreeMap map;
    for (std::uint32_t k = 1; k <= 1000; ++k) {
        EXPECT_EQ(tree.insert(k), nullptr);
        map.findOrInsert(k, k + 7);
    }
    EXPECT_TRUE(isValidTree(tree, kLessU32));
    EXPECT_EQ(tree.count(), 1000u);
    for (std::uint32_t k = 1; k <= 1000; ++k) {
        const U32Tree::Node* n = tree.find(k);
        ASSERT_NE(n, nullptr) << k;
        EXPECT_EQ(n->key, k);
        const os::RbTreeMap::Node* m = map.find(k);
        ASSERT_NE(m, nullptr) << k;
        EXPECT_EQ(m->value, k + 7);
    }
    for (std::uint32_t absent : {0u, 1001u, 0xFFFFFFFFu}) {
        EXPECT_EQ(tree.find(absent), nullptr) << absent;
        EXPECT_EQ(map.find(absent), nullptr) << absent;
    }
    EXPECT_EQ(os::RbTreeMap().find(1), nullptr);
}

TEST(RbTree, EraseTheOnlyNodeAndAbsentKeys) {
    U32Tree tree;
    EXPECT_EQ(tree.erase(1), nullptr);  // empty
    tree.insert(1);
    U32Tree::Node* n = tree.erase(1);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->key, 1u);
    U32Tree::freeNode(n);
    EXPECT_EQ(tree.root(), nullptr);
    EXPECT_EQ(tree.count(), 0u);
    EXPECT_EQ(tree.first(), nullptr);

    for (std::uint32_t k = 0; k < 100; k += 2) tree.insert(k);
    for (std::uint32_t k = 1; k < 101; k += 2) {
        EXPECT_EQ(tree.erase(k), nullptr);
        ASSERT_TRUE(isValidTree(tree, kLessU32)) << "after the absent " << k;
    }
    EXPECT_EQ(tree.count(), 50u);
    EXPECT_EQ(keysOf(tree).size(), 50u);
}

// Erasing every key, in several orders, leaves a valid tree at every step.
TEST(RbTree, EraseEveryKeyInAnyOrder) {
    constexpr std::uint32_t kKeys = 300;
    std::vector<std::vector<std::uint32_t>> orders(4, std::vector<std::uint32_t>(kKeys));
    for (auto& o : orders) std::iota(o.begin(), o.end(), 0u);
    std::reverse(orders[1].begin(), orders[1].end());
    std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(5));
    // Middle out.
    std::stable_sort(orders[3].begin(), orders[3].end(), [](std::uint32_t a, std::uint32_t b) {
        const auto da = a > kKeys / 2 ? a - kKeys / 2 : kKeys / 2 - a;
        const auto db = b > kKeys / 2 ? b - kKeys / 2 : kKeys / 2 - b;
        return da < db;
    });
    for (std::size_t o = 0; o < orders.size(); ++o) {
        for (std::size_t insertOrder = 0; insertOrder < 2; ++insertOrder) {
            U32Tree tree;
            for (std::uint32_t k : orders[insertOrder == 0 ? 0 : 2]) ASSERT_EQ(tree.insert(k), nullptr);
            std::set<std::uint32_t> model(orders[0].begin(), orders[0].end());
            for (std::uint32_t k : orders[o]) {
                U32Tree::Node* n = tree.erase(k);
                ASSERT_NE(n, nullptr) << k;
                ASSERT_EQ(n->key, k);
                U32Tree::freeNode(n);
                model.erase(k);
                ASSERT_TRUE(isValidTree(tree, kLessU32)) << "order " << o << ", erased " << k;
                ASSERT_EQ(keysOf(tree), std::vector<std::uint32_t>(model.begin(), model.end()));
            }
            EXPECT_EQ(tree.root(), nullptr);
        }
    }
}

TEST(RbTree, RandomInsertsAndErasesMatchStdSet) {
    for (std::uint32_t range : {16u, 200u, 5000u}) {
        std::mt19937 rng(range);
        U32Tree tree;
        std::set<std::uint32_t> model;
        for (int step = 0; step < 6000; ++step) {
            const std::uint32_t key = rng() % range;
            if (rng() % 3 == 0) {
                U32Tree::Node* n = tree.erase(key);
                ASSERT_EQ(n != nullptr, model.erase(key) == 1) << key;
                if (n) {
                    ASSERT_EQ(n->key, key);
                    U32Tree::freeNode(n);
                }
            } else {
                U32Tree::Node* n = tree.insert(key);
                ASSERT_EQ(n == nullptr, model.insert(key).second) << key;
            }
            if (step % 7 == 0 || range == 16) {
                ASSERT_TRUE(isValidTree(tree, kLessU32)) << "step " << step;
            }
        }
        ASSERT_TRUE(isValidTree(tree, kLessU32));
        EXPECT_EQ(keysOf(tree), std::vector<std::uint32_t>(model.begin(), model.end()));
    }
}

// The caller's ordering decides, here on pointers to records.
TEST(RbTree, CallerOrderingOnPointers) {
    struct Record {
        int rank;
    };
    struct ByRank {
        bool operator()(const Record* a, const Record* b) const { return a->rank > b->rank; }  // descending
    };
    Record records[6] = {{3}, {9}, {1}, {7}, {5}, {3}};
    os::RbTree<const Record*, ByRank> tree;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tree.insert(&records[i]), nullptr);
    // An equal rank is the same key under this ordering.
    auto* existing = tree.insert(&records[5]);
    ASSERT_NE(existing, nullptr);
    EXPECT_EQ(existing->key, &records[0]);
    EXPECT_EQ(tree.count(), 5u);
    std::vector<int> ranks;
    for (auto* n = tree.first(); n; n = decltype(tree)::successor(n)) ranks.push_back(n->key->rank);
    EXPECT_EQ(ranks, (std::vector<int>{9, 7, 5, 3, 1}));
    auto* n = tree.erase(&records[5]);  // finds the record of equal rank
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->key, &records[0]);
    decltype(tree)::freeNode(n);
    EXPECT_TRUE(isValidTree(tree, ByRank()));
}

// --- StringMap -------------------------------------------------------------------

String s(const char16_t* text) { return String(text); }

std::u16string text(const String& str) { return std::u16string(str.c_str(), str.length()); }

const auto kLessString = [](const String& a, const String& b) { return a.less(b); };

std::map<std::u16string, std::u16string> contents(const os::StringMap& map) {
    std::map<std::u16string, std::u16string> out;
    for (auto* n = map.first(); n; n = os::StringMap::successor(n)) out[text(n->key)] = text(n->value);
    return out;
}

TEST(StringMap, FindOrInsertKeepsAndSetReplaces) {
    os::StringMap map;
    os::StringMap::Node* n = map.findOrInsert(s(u"speed"), s(u"50"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(map.findOrInsert(s(u"speed"), s(u"90")), n);
    EXPECT_EQ(text(n->value), u"50");
    EXPECT_EQ(map.count(), 1u);
    EXPECT_EQ(map.set(s(u"speed"), s(u"90")), n);
    EXPECT_EQ(text(n->value), u"90");
    EXPECT_EQ(map.count(), 1u);
    map.set(s(u"zoom"), s(u"3"));
    EXPECT_EQ(map.count(), 2u);
    EXPECT_EQ(map.find(s(u"zoom"))->key, s(u"zoom"));
    EXPECT_EQ(map.find(s(u"Zoom")), nullptr);
    EXPECT_EQ(map.find(String()), nullptr);
}

TEST(StringMap, GetLeavesTheOutStringAloneWhenAbsent) {
    os::StringMap map;
    map.set(s(u"a"), s(u"1"));
    String out(u"untouched");
    EXPECT_FALSE(map.get(s(u"b"), out));
    EXPECT_EQ(text(out), u"untouched");
    EXPECT_TRUE(map.get(s(u"a"), out));
    EXPECT_EQ(text(out), u"1");
}

TEST(StringMap, KeysFollowTheStringOrder) {
    os::StringMap map;
    const char16_t* keys[] = {u"b", u"ba", u"a", u"", u"B", u"\u00e9", u"ab", u"\xd800\xdc00"};
    for (const char16_t* k : keys) map.set(s(k), s(u"v"));
    EXPECT_TRUE(isValidTree(map, kLessString));
    std::vector<std::u16string> order;
    for (auto* n = map.first(); n; n = os::StringMap::successor(n)) order.push_back(text(n->key));
    // Units compare as unsigned numbers; the empty key sorts first.
    EXPECT_EQ(order,
              (std::vector<std::u16string>{u"", u"B", u"a", u"ab", u"b", u"ba", u"\u00e9", u"\xd800\xdc00"}));
}

TEST(StringMap, Merge) {
    os::StringMap base;
    base.set(s(u"a"), s(u"1"));
    base.set(s(u"b"), s(u"2"));
    os::StringMap same(base);
    EXPECT_FALSE(base.merge(same, false));
    EXPECT_FALSE(base.merge(same, true));  // equal values are no change
    EXPECT_FALSE(base.merge(base, true));

    os::StringMap other;
    other.set(s(u"b"), s(u"20"));
    EXPECT_FALSE(base.merge(other, false));  // present, not replaced
    EXPECT_EQ(text(base.find(s(u"b"))->value), u"2");
    EXPECT_TRUE(base.merge(other, true));
    EXPECT_EQ(text(base.find(s(u"b"))->value), u"20");

    other.set(s(u"c"), s(u"3"));
    other.set(s(u"a"), s(u"100"));
    EXPECT_TRUE(base.merge(other, false));  // c is new; a keeps its value
    EXPECT_EQ(contents(base),
              (std::map<std::u16string, std::u16string>{{u"a", u"1"}, {u"b", u"20"}, {u"c", u"3"}}));
    EXPECT_TRUE(isValidTree(base, kLessString));
}

TEST(StringMap, CopyAndAssign) {
    os::StringMap map;
    for (int i = 0; i < 50; ++i) {
        const std::u16string k = u"key" + std::u16string(1, char16_t(u'A' + i));
        map.set(String(k.c_str()), String(k.c_str() + 3));
    }
    os::StringMap copy(map);
    EXPECT_EQ(contents(copy), contents(map));
    EXPECT_TRUE(isValidTree(copy, kLessString));
    copy.set(s(u"keyA"), s(u"changed"));
    EXPECT_EQ(text(map.find(s(u"keyA"))->value), u"A");  // deep copies

    // Assigning a map to a copy of itself, and to itself.
    os::StringMap twin(map);
    twin = map;
    EXPECT_EQ(contents(twin), contents(map));
    const auto& same = twin;
    twin = same;
    EXPECT_EQ(contents(twin), contents(map));
    EXPECT_TRUE(isValidTree(twin, kLessString));

    os::StringMap empty;
    twin.assign(empty);
    EXPECT_EQ(twin.count(), 0u);
    EXPECT_EQ(twin.root(), nullptr);
}

TEST(StringMap, RandomSetsMatchStdMap) {
    std::mt19937 rng(31);
    os::StringMap map;
    std::map<std::u16string, std::u16string> model;
    for (int i = 0; i < 3000; ++i) {
        std::u16string key(1 + rng() % 3, u'a');
        for (char16_t& c : key) c = static_cast<char16_t>(u'a' + rng() % 6);
        const std::u16string value(rng() % 4, static_cast<char16_t>(u'0' + rng() % 10));
        if (rng() & 1) {
            map.set(String(key.c_str()), String(value.c_str()));
            model[key] = value;
        } else {
            map.findOrInsert(String(key.c_str()), String(value.c_str()));
            model.emplace(key, value);
        }
        if (i % 50 == 0) {
            ASSERT_TRUE(isValidTree(map, kLessString));
        }
    }
    EXPECT_EQ(contents(map), model);
}

TEST(StringMap, RemoveKeyUnlinksOneNodeAndLeavesTheOthers) {
    os::StringMap only;
    only.set(s(u"host"), s(u"1"));
    os::StringMap::Node* node = only.removeKey(s(u"host"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(text(node->key), u"host");
    EXPECT_EQ(node->left, nullptr);
    EXPECT_EQ(node->parent, nullptr);
    os::StringMap::destroyNode(node);
    EXPECT_EQ(only.count(), 0u);
    EXPECT_EQ(only.root(), nullptr);
    EXPECT_EQ(only.removeKey(s(u"host")), nullptr);

    os::StringMap map;
    for (const char16_t* k : {u"b", u"d", u"a", u"c", u"e"}) map.set(s(k), s(k));
    const auto before = contents(map);
    EXPECT_EQ(map.removeKey(s(u"B")), nullptr);  // exact case
    EXPECT_FALSE(map.remove(s(u"f")));
    EXPECT_EQ(contents(map), before);
    EXPECT_TRUE(isValidTree(map, kLessString));
}

TEST(StringMap, RandomRemovalsMatchStdMap) {
    std::mt19937 rng(7);
    os::StringMap map;
    std::map<std::u16string, std::u16string> model;
    for (int i = 0; i < 4000; ++i) {
        std::u16string key(1 + rng() % 2, u'a');
        for (char16_t& c : key) c = static_cast<char16_t>(u'a' + rng() % 8);
        if (rng() % 3 == 0) {
            EXPECT_EQ(map.remove(String(key.c_str())), model.erase(key) == 1) << i;
        } else {
            map.set(String(key.c_str()), String(u"v"));
            model[key] = u"v";
        }
        if (i % 25 == 0) {
            ASSERT_TRUE(isValidTree(map, kLessString)) << i;
        }
    }
    EXPECT_EQ(contents(map), model);
}

TEST(StringPointerMap, HoldsPointersItDoesNotOwn) {
    int first = 1;
    int second = 2;
    os::StringPointerMap map;
    EXPECT_EQ(map.findOrInsert(s(u"a"), &first)->value, &first);
    EXPECT_EQ(map.findOrInsert(s(u"a"), &second)->value, &first);
    os::StringPointerMap copy(map);
    EXPECT_EQ(copy.find(s(u"a"))->value, &first);
    EXPECT_TRUE(map.remove(s(u"a")));
    EXPECT_EQ(first, 1);  // the pointee lives on
    EXPECT_EQ(copy.count(), 1u);
}

// Keys "0000" to "0999": their string order is their numeric order.
String numberKey(int k) {
    char16_t digits[5] = {char16_t(u'0' + k / 1000), char16_t(u'0' + k / 100 % 10),
                          char16_t(u'0' + k / 10 % 10), char16_t(u'0' + k % 10), 0};
    return String(digits);
}

// Pre-order (key, colour) pairs: the whole shape of the tree.
std::vector<std::pair<std::u16string, int>> shapeOf(const os::StringMapNode* n) {
    std::vector<std::pair<std::u16string, int>> out;
    std::function<void(const os::StringMapNode*)> walk = [&](const os::StringMapNode* m) {
        if (!m) return;
        out.emplace_back(text(m->key), m->red);
        walk(m->left);
        walk(m->right);
    };
    walk(n);
    return out;
}

// Sorted runs are the worst case of the leaning rule: every insertion lands
// on the same edge and the repairs climb the whole path.
TEST(StringMap, InsertUniqueKeepsTheTreeValidForSortedRuns) {
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        os::StringMap map;
        for (int i = 0; i < 1000; ++i) {
            const int k = ascending ? i : 999 - i;
            ASSERT_EQ(map.insertUnique(StringPair(numberKey(k), numberKey(k))), nullptr) << k;
            ASSERT_EQ(map.count(), std::uint32_t(i + 1));
            ASSERT_TRUE(isValidTree(map, kLessString)) << "after " << k;
        }
        int expected = 0;
        for (const os::StringMapNode* n = map.first(); n; n = os::StringMap::successor(n), ++expected) {
            ASSERT_EQ(n->key, numberKey(expected));
            ASSERT_EQ(n->value, numberKey(expected));
        }
        EXPECT_EQ(expected, 1000);
    }
}

TEST(StringMap, InsertUniqueOfAPresentKeyChangesNothing) {
    os::StringMap map;
    EXPECT_EQ(map.insertUnique(StringPair(numberKey(500), s(u"first"))), nullptr);
    ASSERT_NE(map.root(), nullptr);
    EXPECT_EQ(map.root()->key, numberKey(500));
    EXPECT_EQ(map.root()->red, 0);
    EXPECT_EQ(map.root()->parent, nullptr);
    for (int k = 0; k < 1000; k += 7) map.insertUnique(StringPair(numberKey(k), numberKey(k)));
    const auto shape = shapeOf(map.root());
    const std::uint32_t count = map.count();
    os::StringMapNode* held = map.find(numberKey(500));

    EXPECT_EQ(map.insertUnique(StringPair(numberKey(500), s(u"second"))), held);
    EXPECT_EQ(text(held->value), u"first");
    EXPECT_EQ(map.count(), count);
    EXPECT_EQ(shapeOf(map.root()), shape);

    // A value refused while it is copied leaves no node behind.
    const std::u16string longValue(2000, u'x');
    const StringPair refused(s(u"new"), String(longValue.c_str()));
    {
        os::testing::RefusingHeap heap;
        os::ThrowOnOutOfMemory throwing;
        heap.refuseAbove(1000);
        EXPECT_THROW(map.insertUnique(refused), std::bad_alloc);
        EXPECT_GT(heap.refusals(), 0u);
    }
    EXPECT_EQ(map.count(), count);
    EXPECT_EQ(shapeOf(map.root()), shape);
    EXPECT_TRUE(isValidTree(map, kLessString));
}

TEST(StringUIntMap, ProfilesWithTheirHighestVersion) {
    os::StringUIntMap profiles;
    const std::pair<const char16_t*, std::uint32_t> files[] = {
        {u"home", 3}, {u"work", 8}, {u"home", 8}, {u"car", 0}, {u"home", 5}};
    for (const auto& f : files) {
        auto* n = profiles.findOrInsert(s(f.first), f.second);
        if (n->value < f.second) n->value = f.second;
    }
    std::uint32_t version = 0;
    EXPECT_TRUE(profiles.get(s(u"home"), version));
    EXPECT_EQ(version, 8u);
    EXPECT_EQ(profiles.count(), 3u);
    os::StringUIntMap older;
    older.set(s(u"home"), 2);
    older.set(s(u"bike"), 1);
    EXPECT_TRUE(older.merge(profiles, true));
    EXPECT_TRUE(older.get(s(u"home"), version));
    EXPECT_EQ(version, 8u);
    EXPECT_EQ(older.count(), 4u);
    EXPECT_FALSE(older.merge(profiles, true));
    EXPECT_TRUE(isValidTree(older, kLessString));
}

// Nodes and strings come from the allocator's normal mode: under the throwing
// handler a refusal arrives as std::bad_alloc, and the maps stay whole.
TEST(OrderedMapsOutOfMemory, RefusedInsertsLeaveTheTreesAsTheyWere) {
    os::StringMap map;
    map.set(s(u"a"), s(u"1"));
    map.set(s(u"c"), s(u"3"));
    os::RbTreeMap numbers;
    numbers.findOrInsert(1, 1);
    U32Tree set;
    set.insert(1);
    const String a(u"a"), b(u"b");
    {
        os::testing::RefusingHeap heap;
        os::ThrowOnOutOfMemory throwing;
        heap.refuseAll(true);
        EXPECT_THROW(map.findOrInsert(b, String()), std::bad_alloc);
        EXPECT_THROW(numbers.findOrInsert(2, 2), std::bad_alloc);
        EXPECT_THROW(set.insert(2), std::bad_alloc);
        // Lookups and existing keys need no memory.
        EXPECT_NE(map.findOrInsert(a, String()), nullptr);
        EXPECT_NE(numbers.findOrInsert(1, 5), nullptr);
        EXPECT_NE(set.insert(1), nullptr);
        U32Tree::Node* n = set.erase(1);
        ASSERT_NE(n, nullptr);
        U32Tree::freeNode(n);
    }
    EXPECT_EQ(contents(map), (std::map<std::u16string, std::u16string>{{u"a", u"1"}, {u"c", u"3"}}));
    EXPECT_TRUE(isValidTree(map, kLessString));
    EXPECT_EQ(keysOf(numbers), std::vector<std::uint32_t>{1});
    EXPECT_EQ(set.count(), 0u);
}

TEST(OrderedMapsOutOfMemory, RefusedCopyLeavesTheTargetAsItWas) {
    os::StringMap source;
    const std::u16string longValue(2000, u'x');
    for (char16_t c = u'a'; c <= u'z'; ++c) {
        const std::u16string key(1, c);
        source.set(String(key.c_str()), c == u'm' ? String(longValue.c_str()) : String(key.c_str()));
    }
    os::StringMap target;
    target.set(s(u"old"), s(u"value"));
    {
        os::testing::RefusingHeap heap;
        os::ThrowOnOutOfMemory throwing;
        heap.refuseAbove(1000);  // only the long value is refused, half way through the copy
        EXPECT_THROW(target.assign(source), std::bad_alloc);
        EXPECT_THROW(os::StringMap copy(source), std::bad_alloc);
        EXPECT_GT(heap.refusals(), 0u);
    }
    EXPECT_EQ(contents(target), (std::map<std::u16string, std::u16string>{{u"old", u"value"}}));
    target.assign(source);
    EXPECT_EQ(contents(target), contents(source));
}

}  // namespace

}  // namespace os
