/*
 * Checks how a jam's status and ratio turn a base cost into a search weight, using a fake source
 * whose entries are keyed by element times two plus direction. An entry holds the status, then the
 * ratio's numerator and denominator. The first test drives cost() alone through status, mode,
 * limit and ratio; the second puts one modifier through adjustWeight() and closure(), which both
 * rest on cost().
 */
#include "routing/search/JamCostModifier.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "routing/search/SearchGraph.h"
#include "routing/testing/FakeRouteSection.h"

namespace routing {
namespace {

using Entry = testing::FakeJamSource::Entry;

// Element 7 carries the jams; its key along is 14, against 15.
TEST(JamCostModifierTest, CostsFollowTheStatusAndRatioOfTheDirectedElement) {
    struct Case {
        const char* name;
        Entry along;
        std::int32_t mode;
        std::int32_t limit;
        std::int32_t base;
        std::int32_t expected;
    };
    // Statuses 5 and 4 are settled before the ratio or the mode is looked at, so the 3/1 of the
    // first row must not show and the shortest route still sees a closure. The product is taken
    // before the division: 161 * 5 / 4 is 805 / 4, cut to 201. In the last row 2^20 * 2^20 is
    // 2^40, which only a 64-bit product can hold before it is capped.
    const Case cases[] = {
        {"nothing known", {5, 3, 1}, 0, JamCostModifier::kNoLimit, 160, 160},
        {"closed", {4, 1, 1}, 0, JamCostModifier::kNoLimit, 160, -1},
        {"closed on the shortest route too", {4, 1, 1}, 1, JamCostModifier::kNoLimit, 160, -1},
        {"free flowing", {3, 1, 1}, 0, JamCostModifier::kNoLimit, 160, 160},
        {"a jam at a third of the speed", {1, 3, 1}, 0, JamCostModifier::kNoLimit, 160, 480},
        {"a ratio truncates", {2, 5, 4}, 0, JamCostModifier::kNoLimit, 161, 201},
        {"jam mode 2", {0, 2, 1}, 2, JamCostModifier::kNoLimit, 100, 200},
        {"jam mode 3", {0, 2, 1}, 3, JamCostModifier::kNoLimit, 100, 200},
        {"the shortest route's lengths stay", {0, 2, 1}, 1, JamCostModifier::kNoLimit, 100, 100},
        {"a denominator at the limit", {2, 20, 10}, 0, 10, 100, 200},
        {"a denominator above the limit", {2, 22, 11}, 0, 10, 100, 100},
        {"no denominator", {2, 3, 0}, 0, JamCostModifier::kNoLimit, 100, 100},
        {"a negative ratio", {2, -3, 1}, 0, JamCostModifier::kNoLimit, 100, 100},
        {"a steep ratio saturates", {0, 1 << 20, 1}, 0, JamCostModifier::kNoLimit, 1 << 20, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new source for each case leaves key 14 as the one filled entry.
        testing::FakeJamSource source;
        source.entries[14] = c.along;
        JamCostModifier modifier(source, c.mode, c.limit);
        EXPECT_EQ(modifier.cost(7, 0, c.base), c.expected);
        // The other direction and other elements are not touched.
        EXPECT_EQ(modifier.cost(7, 1, c.base), c.base);
        EXPECT_EQ(modifier.cost(6, 0, c.base), c.base);
    }
}

// The search and the seeding see the same costs: closed is the search's
// "no weight", and a closed direction is what the closure source reports.
TEST(JamCostModifierTest, TheSearchAndTheSeedingSeeTheSameCosts) {
    // Key 17 is element 8 against its stored direction, 8 * 2 + 1.
    testing::FakeJamSource source;
    source.entries[14] = {4, 1, 1};
    source.entries[17] = {1, 3, 2};
    JamCostModifier modifier(source);
    struct Case {
        std::uint32_t element;
        std::uint32_t direction;
        std::uint32_t cost;
        std::uint32_t weight;
        std::int32_t closure;
    };
    // A cost of kNoWeight is returned before the source is asked. 0xF0000000 does not fit a signed
    // cost, so it is capped before scaling and again after. closure() prices a base of 0, which a
    // 3/2 jam leaves at 0.
    const Case cases[] = {
        {7, 0, 100, kNoWeight, -1},
        {7, 1, 100, 100, 0},
        {8, 1, 100, 150, 0},
        {8, 0, 100, 100, 0},
        {8, 1, kNoWeight, kNoWeight, 0},
        {8, 1, 0xF0000000u, INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "element " << c.element << " direction " << c.direction);
        EXPECT_EQ(modifier.adjustWeight(c.element, c.direction, c.cost, 0, 0, 0), c.weight);
        EXPECT_EQ(modifier.closure(c.element, c.direction), c.closure);
    }
    // A start element adds nothing of its own.
    EXPECT_EQ(modifier.startCost(8, 1), 0u);
    EXPECT_EQ(modifier.extraCost(8, 1), 0u);
}

}  // namespace
}  // namespace routing
