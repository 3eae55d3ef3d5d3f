#include "render/context/SlopeOrder.h"

#include <gtest/gtest.h>

namespace render {

namespace {

TEST(SlopeOrder, CrossProductsWhileComparableElseDenominators) {
    struct Case {
        std::int32_t an, ad, bn, bd, expected;
    };
    const Case cases[] = {
        {1, 3, 1, 2, -1},    // 1/3 before 1/2
        {1, 2, 1, 3, 1},     //
        {-1, 2, 1, 2, -1},   //
        {1, 2, 2, 4, 0},     // equal slopes
        {1, -2, 1, -3, -1},  // both negative: the cross products as they stand
        {1, 2, 1, -3, -1},   // signs differ: the larger denominator first
        {5, -3, 1, 2, 1},    //
        {1, 0, 5, 3, 1},     // a zero denominator
        {9, 0, 1, 0, 0},     // both zero: equal
        {7, 4, 3, 4, 1},     // same denominator, comparable: by numerator
        {0x40000000, 0x40000000, 0x40000001, 0x40000000, -1},  // products past 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareSlopes(c.an, c.ad, c.bn, c.bd), c.expected)
            << c.an << "/" << c.ad << " vs " << c.bn << "/" << c.bd;
}

TEST(SlopeOrder, SortsRecordsWithTheirOtherWords) {
    struct Row {
        std::int32_t numerator;
        std::int32_t denominator;
        std::int32_t tag;
    };
    Row rows[] = {{3, 4, 0}, {1, 0, 1}, {-1, 2, 2}, {1, 4, 3}, {2, 8, 4}};
    sortBySlope(rows, 5);
    const std::int32_t tags[] = {2, 3, 4, 0, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[i].tag, tags[i]) << i;
}

}  // namespace

}  // namespace render
