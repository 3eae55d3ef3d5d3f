/*
 * Checks the kind-to-slot mapping from a table: the four kinds that own a flag, then neighbours on
 * both sides and the int32 extremes, all expected at slot 4.
 */
#include "map/formats/SectionKinds.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace map {

namespace {

TEST(SectionKinds, EachSectionKindHasItsFlagSlotAndEveryOtherKindNone) {
    const struct {
        std::int32_t kind, slot;
    } cases[] = {
        {3, 3}, {4, 2}, {5, 1},  {6, 0},         {0, 4},         {1, 4},
        {2, 4}, {7, 4}, {-1, 4}, {INT32_MIN, 4}, {INT32_MAX, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(sectionKindSlot(c.kind), c.slot) << c.kind;
}

}  // namespace

}  // namespace map
