#include "base/collections/List.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "base/system/Exception.h"

namespace os {
namespace {

template <class T>
std::vector<T> contents(const List<T>& list) {
    return std::vector<T>(list.begin(), list.end());
}

// Walks the links both ways and checks them against the count.
template <class T>
void expectConsistent(List<T>& list) {
    std::uint32_t forward = 0;
    for (ListLink* p = list.firstPosition(); p != list.endPosition(); p = p->next) {
        ASSERT_EQ(p->next->prev, p);
        ++forward;
        ASSERT_LE(forward, list.count());
    }
    std::uint32_t backward = 0;
    for (ListLink* p = list.lastPosition(); p != list.endPosition(); p = p->prev) ++backward;
    EXPECT_EQ(forward, list.count());
    EXPECT_EQ(backward, list.count());
}

// Recycled nodes that the list holds, counted through what releasing them
// frees (the list keeps them otherwise).
template <class T>
std::size_t recycledNodes(List<T>& list) {
    return list.releaseFreeNodes() / List<T>::NodeSize;
}

TEST(List, NodeIsTwoLinksPlusTheValue) {
    EXPECT_EQ(List<std::uint32_t>::NodeSize, 2 * sizeof(void*) + (sizeof(void*) == 8 ? 8 : 4));
    struct Record52 {
        unsigned char bytes[52];
    };
    EXPECT_EQ(List<Record52>::NodeSize, 2 * sizeof(void*) + (sizeof(void*) == 8 ? 56 : 52));
}

TEST(List, PoppingAnEmptyListGivesNothing) {
    List<int> list;
    EXPECT_EQ(list.popFront(), nullptr);
    EXPECT_EQ(list.popBack(), nullptr);
    EXPECT_EQ(list.count(), 0u);
    EXPECT_TRUE(list.isEmpty());
}

TEST(List, RecycledNodesAreReusedOldestFirst) {
    List<int> list;
    for (int v : {1, 2, 3, 4}) list.pushBack(v);
    auto* one = list.popFront();
    auto* four = list.popBack();
    EXPECT_EQ(one->value(), 1);  // still readable
    EXPECT_EQ(four->value(), 4);
    EXPECT_EQ(contents(list), (std::vector<int>{2, 3}));

    ListLink* two = list.firstPosition();
    ListLink* three = list.lastPosition();
    list.clear();  // appends 2 then 3 behind 1 and 4
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.insert(list.endPosition(), 10), one);
    EXPECT_EQ(list.pushBack(11), four);
    EXPECT_EQ(list.pushBack(12), two);
    EXPECT_EQ(list.pushBack(13), three);
    EXPECT_EQ(contents(list), (std::vector<int>{10, 11, 12, 13}));
    EXPECT_EQ(recycledNodes(list), 0u);

    // Popping with no other recycled node: the next insertion reuses it.
    auto* popped = list.popBack();
    EXPECT_EQ(list.pushBack(14), popped);
}

TEST(List, ReleaseFreeNodesCountsBytes) {
    List<std::uint32_t> list;
    for (std::uint32_t v = 0; v < 7; ++v) list.pushBack(v);
    for (int i = 0; i < 5; ++i) list.popFront();
    EXPECT_EQ(list.releaseFreeNodes(), 5 * List<std::uint32_t>::NodeSize);
    EXPECT_EQ(list.releaseFreeNodes(), 0u);
    EXPECT_EQ(contents(list), (std::vector<std::uint32_t>{5, 6}));
}

TEST(List, CopyHasTheSameValuesAndNoRecycledNodes) {
    List<std::string> list;
    for (const char* s : {"alpha", "beta", "a longer string that lives on the heap"}) list.pushBack(s);
    list.pushBack("dropped");
    List<std::string> scratch;
    scratch.pushBack("x");
    scratch.clear();

    List<std::string> copy(list);
    EXPECT_EQ(contents(copy), contents(list));
    EXPECT_EQ(recycledNodes(copy), 0u);
    expectConsistent(copy);
}

TEST(List, ClearedValuesAreDestroyedAndReusedNodesGetNewOnes) {
    // std::string values on the heap: the sanitizers catch a leak or a
    // double destruction.
    List<std::string> list;
    for (int i = 0; i < 5; ++i) list.pushBack(std::string(40, char('a' + i)));
    list.clear();
    for (int i = 0; i < 3; ++i) list.pushBack(std::string(50, char('k' + i)));
    list.remove(list.firstPosition());
    EXPECT_EQ(contents(list), (std::vector<std::string>{std::string(50, 'l'), std::string(50, 'm')}));
    EXPECT_EQ(recycledNodes(list), 3u);
}

TEST(List, SpliceFromAnotherListThrows) {
    List<int> a;
    List<int> b;
    b.pushBack(1);
    try {
        a.splice(a.endPosition(), b, b.firstPosition(), b.endPosition());
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(std::u16string(e.message()), u"Invalid allocator type");
    }
    EXPECT_EQ(contents(b), (std::vector<int>{1}));
}

TEST(List, SpliceMovesRangesAndLeavesImpossibleOnesAlone) {
    struct Case {
        const char* name;
        int position, first, last;  // indexes into 0..5; 6 is the end
        std::vector<int> expected;
    };
    const std::vector<int> unchanged{0, 1, 2, 3, 4, 5};
    const Case cases[] = {
        {"range to the front", 0, 3, 5, {3, 4, 0, 1, 2, 5}},
        {"range to the end", 6, 1, 3, {0, 3, 4, 5, 1, 2}},
        {"one node back", 1, 4, 5, {0, 4, 1, 2, 3, 5}},
        {"tail forward", 2, 4, 6, {0, 1, 4, 5, 2, 3}},
        {"empty range", 0, 2, 2, unchanged},
        {"position is first", 2, 2, 4, unchanged},
        {"one node in place", 3, 2, 3, unchanged},
        {"position is last", 4, 1, 4, unchanged},
        {"position inside the range", 3, 1, 5, unchanged},
        {"range across the end", 0, 4, 1, unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List<int> list;
        std::vector<ListLink*> at;
        for (int v = 0; v < 6; ++v) at.push_back(list.pushBack(v));
        at.push_back(list.endPosition());
        list.splice(at[c.position], list, at[c.first], at[c.last]);
        EXPECT_EQ(contents(list), c.expected);
        EXPECT_EQ(list.count(), 6u);
        expectConsistent(list);
    }
}

TEST(List, SwapExchangesElementsAndRecycledNodes) {
    List<int> a;
    List<int> b;
    for (int v : {1, 2, 3}) a.pushBack(v);
    a.popBack();  // a has one recycled node
    b.pushBack(9);

    a.swap(b);
    EXPECT_EQ(contents(a), (std::vector<int>{9}));
    EXPECT_EQ(contents(b), (std::vector<int>{1, 2}));
    expectConsistent(a);
    expectConsistent(b);
    EXPECT_EQ(recycledNodes(a), 0u);
    EXPECT_EQ(recycledNodes(b), 1u);

    List<int> empty;
    empty.swap(b);
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(contents(empty), (std::vector<int>{1, 2}));
    expectConsistent(b);
    expectConsistent(empty);
}

// Random operations against std::list, with a second list for swaps.
TEST(List, BehavesLikeTheStandardListUnderRandomOperations) {
    std::mt19937 random(20240611);
    List<std::string> lists[2];
    std::list<std::string> models[2];

    auto positionAt = [](List<std::string>& list, std::size_t index) {
        ListLink* p = list.firstPosition();
        while (index-- > 0) p = p->next;
        return p;
    };
    auto modelAt = [](std::list<std::string>& model, std::size_t index) {
        auto it = model.begin();
        std::advance(it, index);
        return it;
    };

    for (int step = 0; step < 4000; ++step) {
        const int which = random() % 2;
        List<std::string>& list = lists[which];
        std::list<std::string>& model = models[which];
        const std::size_t n = model.size();
        const std::string value = "v" + std::to_string(step) + std::string(random() % 30, 'x');
        switch (random() % 9) {
        case 0:
        case 1: {
            const std::size_t at = random() % (n + 1);
            list.insert(positionAt(list, at), value);
            model.insert(modelAt(model, at), value);
            break;
        }
        case 2:
            list.pushBack(value);
            model.push_back(value);
            break;
        case 3:
            if (n > 0) {
                const std::size_t at = random() % n;
                list.remove(positionAt(list, at));
                model.erase(modelAt(model, at));
            }
            break;
        case 4: {
            const std::size_t first = random() % (n + 1);
            const std::size_t last = first + random() % (n - first + 1);
            const std::size_t position = random() % (n + 1);
            if (position <= first || position >= last) {
                list.splice(positionAt(list, position), list, positionAt(list, first),
                            positionAt(list, last));
                // std::list leaves a position at the range's start undefined.
                if (position != first)
                    model.splice(modelAt(model, position), model, modelAt(model, first),
                                 modelAt(model, last));
            }
            break;
        }
        case 5:
            if (random() % 8 == 0) {
                list.clear();
                model.clear();
            }
            break;
        case 6:
            lists[0].swap(lists[1]);
            models[0].swap(models[1]);
            break;
        case 7:
            if (random() % 4 == 0) list.releaseFreeNodes();
            break;
        case 8: {
            const std::size_t first = random() % (n + 1);
            const std::size_t at = random() % (n + 1);
            List<std::string> copy(list);
            std::list<std::string> part(modelAt(model, first), model.end());
            list.appendRange(positionAt(list, at), positionAt(copy, first), copy.endPosition());
            model.insert(modelAt(model, at), part.begin(), part.end());
            break;
        }
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(lists[i].count(), models[i].size()) << "step " << step;
            ASSERT_EQ(contents(lists[i]), std::vector<std::string>(models[i].begin(), models[i].end()))
                << "step " << step;
        }
        if (models[which].size() > 200) {
            lists[which].clear();
            models[which].clear();
        }
    }
    expectConsistent(lists[0]);
    expectConsistent(lists[1]);
}

}  // namespace
}  // namespace os
