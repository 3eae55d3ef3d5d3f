/*
 * Checks that a raw sort hands its comparison the context of its own call, also when sorts are
 * nested or run on several threads. The contexts carry keys, a direction or counters, so a mix-up
 * shows as a wrong order or a wrong count. Most tests sort indices into a constant key table and
 * then look the keys up to check neighbouring pairs.
 */
#include "base/collections/SortWithContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace os {

namespace {

// Orders indices by the keys they point at, ascending or descending.
struct KeyOrder {
    // Held by pointer, so the key table must outlive the sort.
    const std::vector<std::int32_t>* keys;
    bool descending;
    std::int32_t calls = 0;
};

int byKey(void* context, const void* a, const void* b) {
    KeyOrder* order = static_cast<KeyOrder*>(context);
    ++order->calls;
    // The elements are indices, not keys, and each must be below the table's size because the
    // access is unchecked.
    const std::int32_t ka = (*order->keys)[*static_cast<const std::uint32_t*>(a)];
    const std::int32_t kb = (*order->keys)[*static_cast<const std::uint32_t*>(b)];
    // Gives -1, 0 or 1 without the overflow a subtraction could cause: for -3 and 40 it is 0 - 1 =
    // -1, which descending order turns into 1.
    const int r = (ka > kb) - (ka < kb);
    return order->descending ? -r : r;
}

std::vector<std::uint32_t> indicesOf(std::size_t n) {
    std::vector<std::uint32_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint32_t>(i);
    return v;
}

TEST(SortWithContext, ComparisonReceivesTheCallersContext) {
    // 17 occurs twice, and the sort is not stable, so the checks below accept equal neighbours
    // instead of expecting one exact index order.
    const std::vector<std::int32_t> keys = {40, -3, 17, 17, 0, 99, -50};
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending);
        KeyOrder order{&keys, descending};
        std::vector<std::uint32_t> idx = indicesOf(keys.size());
        sortWithContext(idx.data(), idx.size(), sizeof(idx[0]), &order, byKey);
        EXPECT_GT(order.calls, 0);
        for (std::size_t i = 1; i < idx.size(); ++i) {
            if (descending) {
                EXPECT_GE(keys[idx[i - 1]], keys[idx[i]]);
            } else {
                EXPECT_LE(keys[idx[i - 1]], keys[idx[i]]);
            }
        }
    }
}

TEST(SortWithContext, ElementsOfAnySizeMoveWhole) {
    // The text has to travel with its key. sizeof includes any padding after the 13 characters, so
    // it matches the distance between array elements.
    struct Record {
        std::int32_t key;
        char text[13];
    };
    std::vector<Record> records = {{3, "three"}, {1, "one"}, {2, "two"}, {0, "zero"}};
    // A lambda without captures converts to the plain function pointer the sort takes, so the
    // counter has to arrive through the context.
    auto byRecordKey = [](void* context, const void* a, const void* b) {
        ++*static_cast<int*>(context);
        // Subtraction is enough here, as the keys 0 to 3 cannot overflow.
        return static_cast<const Record*>(a)->key - static_cast<const Record*>(b)->key;
    };
    int calls = 0;
    sortWithContext(records.data(), records.size(), sizeof(Record), &calls, byRecordKey);
    EXPECT_GT(calls, 0);
    const char* expected[] = {"zero", "one", "two", "three"};
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].key, static_cast<std::int32_t>(i));
        EXPECT_STREQ(records[i].text, expected[i]);
    }
}

TEST(SortWithContext, NothingToSortCallsNothing) {
    int calls = 0;
    auto counting = [](void* context, const void*, const void*) {
        ++*static_cast<int*>(context);
        return 0;
    };
    std::int32_t one = 5;
    // One element, and then a null base with count 0, must both return before the first
    // comparison.
    sortWithContext(&one, 1, sizeof(one), &calls, counting);
    sortWithContext(nullptr, 0, sizeof(one), &calls, counting);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(one, 5);
}

// A sort started inside another sort's comparison: each comparison must see
// the context of its own sort, before and after the inner sort ran.
struct Nested {
    const std::vector<std::int32_t>* keys;
    std::int32_t innerSorts = 0;
    bool wrongContext = false;
};
struct Inner {
    Nested* outer;
    std::int32_t calls = 0;
};

int innerCompare(void* context, const void* a, const void* b) {
    Inner* inner = static_cast<Inner*>(context);
    ++inner->calls;
    const std::int32_t x = *static_cast<const std::int32_t*>(a);
    const std::int32_t y = *static_cast<const std::int32_t*>(b);
    return (y > x) - (y < x);  // descending
}

int outerCompare(void* context, const void* a, const void* b) {
    Nested* nested = static_cast<Nested*>(context);
    // Limits the extra work to the first three comparisons; the later ones run after inner sorts
    // have finished.
    if (nested->innerSorts < 3) {
        std::int32_t values[] = {1, 9, 4, 7, 2};
        Inner inner{nested};
        sortWithContext(values, 5, sizeof(values[0]), &inner, innerCompare);
        ++nested->innerSorts;
        // Descending order gives 9, 7, 4, 2, 1, so checking both ends shows that the inner
        // comparison was the one used.
        if (inner.calls == 0 || values[0] != 9 || values[4] != 1) nested->wrongContext = true;
    }
    // The context seen here must still be this sort's own after the inner one.
    if (nested->keys == nullptr) nested->wrongContext = true;
    const std::int32_t x = (*nested->keys)[*static_cast<const std::uint32_t*>(a)];
    const std::int32_t y = (*nested->keys)[*static_cast<const std::uint32_t*>(b)];
    return (x > y) - (x < y);
}

TEST(SortWithContext, SortInsideAComparisonKeepsItsOwnContext) {
    const std::vector<std::int32_t> keys = {5, 3, 8, 1, 9, 2, 7};
    Nested nested{&keys};
    std::vector<std::uint32_t> idx = indicesOf(keys.size());
    sortWithContext(idx.data(), idx.size(), sizeof(idx[0]), &nested, outerCompare);
    // Ordering seven distinct keys takes at least six comparisons, so the limit of three is always
    // reached.
    EXPECT_EQ(nested.innerSorts, 3);
    EXPECT_FALSE(nested.wrongContext);
    // The keys are distinct, so the strict comparison also fails if an index was duplicated.
    for (std::size_t i = 1; i < idx.size(); ++i) EXPECT_LT(keys[idx[i - 1]], keys[idx[i]]);
}

TEST(SortWithContext, ThreadsSortingAtOnceKeepTheirContexts) {
    std::vector<std::int32_t> keys(2000);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Keys lie between 0 and 1008, so 2000 of them must contain ties.
        keys[i] = static_cast<std::int32_t>((i * 7919) % 1009);
    }
    // Sized before the threads start. Each thread writes only its own entry and reads the shared
    // keys, so no lock is needed.
    std::vector<std::vector<std::uint32_t>> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        // t is captured by value because the loop changes it while threads are starting.
        threads.emplace_back([&, t] {
            // Odd threads sort descending and even ones ascending, so a context taken from another
            // thread could reverse comparisons.
            KeyOrder order{&keys, (t % 2) == 1};
            for (int round = 0; round < 20; ++round) {
                results[t] = indicesOf(keys.size());
                sortWithContext(results[t].data(), results[t].size(), sizeof(std::uint32_t), &order, byKey);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (std::size_t t = 0; t < results.size(); ++t) {
        SCOPED_TRACE(t);
        const bool descending = (t % 2) == 1;
        for (std::size_t i = 1; i < results[t].size(); ++i) {
            const std::int32_t a = keys[results[t][i - 1]], b = keys[results[t][i]];
            EXPECT_TRUE(descending ? a >= b : a <= b);
        }
    }
}

}  // namespace

}  // namespace os
