/*
 * Checks quantizeToBits against exact codes in one table: the ends of a range, values outside it,
 * swapped and empty ranges, extreme bit counts and NaN.
 */
#include "map/formats/Quantize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace map {

namespace {

TEST(Quantize, QuantizeToBits) {
    const float nan = std::nanf("");
    struct Case {
        float value, low, high;
        int bits;
        std::uint32_t expected;
    };
    // 45 in -90..90 lies at 135 / 180 = 0.75, which is 0x60000000 of 2^31; 26 bits shift it right
    // by 31 - 26 = 5, giving 0x3000000.
    const Case cases[] = {
        {0, -180, 180, 26, 0x2000000},
        {-180, -180, 180, 26, 0},
        {180, -180, 180, 26, 0x4000000},
        {181, -180, 180, 26, 0x7FFFFFFF},
        {181, -180, 180, 4, 0x7FFFFFFF},
        {5, 10, 10, 8, 0},
        {0, 180, -180, 26, 0x2000000},
        {-181, -180, 180, 26, 0},
        {45, -90, 90, 26, 0x3000000},
        {90, 0, 180, 1, 1},
        {90, 0, 180, 0, 0},
        {90, 0, 180, -1, 0},
        {90, 0, 180, 31, 0x40000000},
        {180, 0, 180, 31, 0x80000000},
        {90, 0, 180, 40, 0x40000000},
        {nan, -180, 180, 26, 0},
        {0, nan, 180, 26, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quantizeToBits(c.value, c.low, c.high, c.bits), c.expected)
            << c.value << " in " << c.low << ".." << c.high << " at " << c.bits;
    }
}

}  // namespace

}  // namespace map
