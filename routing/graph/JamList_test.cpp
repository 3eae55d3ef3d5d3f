/*
 * Drives JamList against an in-memory store and reads the totals, reported bits and re-open list
 * back through its accessors. Jams are added and placed on keys before the list is built, because
 * the constructor sizes its totals from the store's jam count at that moment. The cases cover
 * thresholds, saturation, a zero threshold, a null store and jam indices outside the count.
 */
#include "routing/graph/JamList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "routing/testing/FakeJamStore.h"

namespace routing {
namespace {

using testing::FakeJamStore;

TEST(JamListTest, DelaysAccumulateUntilTheThresholdReportsTheNodeOnce) {
    FakeJamStore store;
    const std::uint32_t a = store.addJam(40, 3000);
    const std::uint32_t b = store.addJam(41, 100000);
    store.place(10, a);
    store.place(10, b);
    store.place(11, a);
    JamList list(&store);
    ASSERT_EQ(list.jamCount(), 2u);

    // Key 10 carries both jams, so one call adds 2000 to each; a is still 1000 short of its 3000.
    list.addDelay(10, 2000);
    EXPECT_TRUE(list.reopened().empty());
    EXPECT_EQ(list.accumulatedDelay(a), 2000u);
    EXPECT_EQ(list.accumulatedDelay(b), 2000u);

    // The other key of jam a takes it to its threshold.
    list.addDelay(11, 1000);
    EXPECT_EQ(list.reopened(), (std::vector<std::uint32_t>{40}));
    EXPECT_TRUE(list.reported(a));
    EXPECT_FALSE(list.reported(b));

    // A reported jam takes no more delay and is not reported again, also
    // after the list was handed over and cleared.
    list.clearReopened();
    // Jam a stays at 3000 because its reported bit is set, while b on the same key grows from 2000
    // to 7000.
    list.addDelay(10, 5000);
    list.addDelay(11, 5000);
    EXPECT_TRUE(list.reopened().empty());
    EXPECT_EQ(list.accumulatedDelay(a), 3000u);
    EXPECT_EQ(list.accumulatedDelay(b), 7000u);

    // A key without jams changes nothing.
    list.addDelay(12, 90000);
    EXPECT_EQ(list.accumulatedDelay(b), 7000u);
}

TEST(JamListTest, AccumulatedDelaysSaturate) {
    struct Case {
        std::vector<std::uint32_t> delays;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {{0x7FFFFFFFu}, 0x7FFFFFFFu},
        {{0xFFFFFFFFu}, 0x7FFFFFFFu},
        {{0x7FFFFFFEu}, 0x7FFFFFFEu},
        {{0x40000000u, 0x3FFFFFFFu}, 0x7FFFFFFFu},
        {{0x40000000u, 0x3FFFFFFEu}, 0x7FFFFFFEu},
        {{0x7FFFFFF0u, 0x7FFFFFF0u, 5}, 0x7FFFFFFFu},
    };
    for (const Case& c : cases) {
        FakeJamStore store;
        // No 31-bit total can reach this threshold, so the jam stays unreported even at the cap
        // and the loop sees saturation alone.
        store.place(6, store.addJam(1, 0xFFFFFFFFu));
        JamList list(&store);
        for (const std::uint32_t d : c.delays) list.addDelay(6, d);
        EXPECT_EQ(list.accumulatedDelay(0), c.expected) << c.delays.size() << " " << c.delays[0];
        // The delay never spills into the reported bit.
        EXPECT_FALSE(list.reported(0));
        EXPECT_TRUE(list.reopened().empty());
    }
}

TEST(JamListTest, AZeroThresholdReportsAtTheFirstDelayEvenOfZero) {
    FakeJamStore store;
    store.place(3, store.addJam(77, 0));
    JamList list(&store);
    // No jam is placed on key 2, so nothing is reported here; on key 3 the total 0 already meets
    // the threshold 0.
    list.addDelay(2, 0);
    EXPECT_TRUE(list.reopened().empty());
    list.addDelay(3, 0);
    EXPECT_EQ(list.reopened(), (std::vector<std::uint32_t>{77}));
    list.addDelay(3, 0);
    EXPECT_EQ(list.reopened().size(), 1u);
}

TEST(JamListTest, WithoutASourceOrForJamsBeyondTheCountNothingHappens) {
    JamList none(nullptr);
    none.addDelay(1, 5000);
    EXPECT_EQ(none.jamCount(), 0u);
    EXPECT_TRUE(none.reopened().empty());

    FakeJamStore store;
    const std::uint32_t only = store.addJam(9, 10);
    // Only index 0 exists. The indices out of range stand on both sides of it, which shows that a
    // bad one is skipped without ending the loop.
    store.place(4, 5);
    store.place(4, only);
    store.place(4, 0xFFFFFFFFu);
    JamList list(&store);
    list.addDelay(4, 20);
    EXPECT_EQ(list.reopened(), (std::vector<std::uint32_t>{9}));
}

}  // namespace
}  // namespace routing
