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
    Row buffer[5];
    sortBySlope(rows, 5, buffer);
    const std::int32_t tags[] = {2, 3, 4, 0, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[i].tag, tags[i]) << i;
}

TEST(SlopeOrder, EqualSlopesKeepTheirOrderAndTheBufferBeyondTheCountIsLeftAlone) {
    struct Row {
        std::int32_t numerator;
        std::int32_t denominator;
        std::int32_t tag;
    };
    // Nine records, so that halves of odd lengths are merged; equal slopes
    // (1/2, 2/4, 3/6 and the vertical 1/0, 7/0) must come out in input order.
    Row rows[] = {{1, 2, 0}, {7, 0, 1}, {2, 4, 2}, {-1, 3, 3}, {3, 6, 4},
                  {1, 0, 5}, {0, 5, 6}, {5, 4, 7}, {-1, 3, 8}};
    Row buffer[10];
    buffer[9] = Row{42, 42, 42};
    sortBySlope(rows, 9, buffer);
    const std::int32_t tags[] = {3, 8, 6, 0, 2, 4, 7, 1, 5};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(rows[i].tag, tags[i]) << i;
    EXPECT_EQ(buffer[9].tag, 42);
}

}  // namespace

}  // namespace render
