/*
 * Pins the shared drawing constants to exact numbers, compares some of them with the values the
 * map code gives, and tries the 16.16 conversion at and around its limits.
 */
#include "render/draw/MapDrawingConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "map/decode/MapPainter.h"

namespace render {

namespace {

TEST(MapDrawingConstants, ValuesAsComputed) {
    EXPECT_EQ(kCos60Q15, 16384);
    EXPECT_EQ(kSmallFixed16, 4);
    EXPECT_EQ(kOneMinusCos1Q16, 10);
    EXPECT_EQ(kOneMinusCos1Q16, map::straightnessThreshold());
    EXPECT_EQ(kDefaultObjectStyle.value(), map::kDefaultStyleWord);
    EXPECT_EQ(kDefaultObjectStyle.value(), map::MapPainter::programDefaultStyle().value());
    EXPECT_EQ(kDefaultObjectStyle.kind(), 3u);
    // Times 2^31 units this is about 40,075,017 metres, one full turn of the equator.
    EXPECT_NEAR(kMetresPerMapUnit, 0.018661384f, 1e-9f);
}

// Other roundings of the same quantities land on the same numbers.
TEST(MapDrawingConstants, OtherRoundingsAgree) {
    const double third = M_PI / 3.0;
    EXPECT_EQ(static_cast<std::int32_t>(std::cos(third) * 32768.0 + 0.5), kCos60Q15);
    EXPECT_EQ(static_cast<std::int32_t>(std::lround(std::cos(third) * 32768.0)), kCos60Q15);
    EXPECT_EQ(static_cast<std::int32_t>(std::cos(static_cast<float>(third)) * 32768.0f + 0.5f), kCos60Q15);
    EXPECT_EQ(static_cast<std::int32_t>(std::lround(0.5 * 32768.0)), kCos60Q15);
    // 7.5e-5 times 65536 is 4.9152, so truncation and floor both give 4, while rounding to nearest
    // would give 5.
    EXPECT_EQ(static_cast<std::int32_t>(7.5e-5f * 65536.0f), kSmallFixed16);
    EXPECT_EQ(static_cast<std::int32_t>(std::floor(7.5e-5 * 65536.0)), kSmallFixed16);
    EXPECT_EQ(65536 - static_cast<std::int32_t>(std::lround(std::cos(M_PI / 180.0) * 65536.0)),
              kOneMinusCos1Q16);
}

// The two limits differ: 32767.5 is still converted, to 2147450880, while -32768.0 already takes
// the saturating branch. Truncation goes toward zero, so -0.9e-5, about -0.59 of a step, gives 0
// where floor would give -1.
TEST(MapDrawingConstants, FixedConversionTruncatesAndSaturates) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        double value;
        std::int32_t fixed;
    } cases[] = {
        {0.0, 0},
        {1.5, 98304},
        {-1.5, -98304},
        {1.0 / 65536.0 * 0.99, 0},
        {-0.9e-5, 0},
        {32767.5, 2147450880},
        {32767.6, kMax},
        {1e12, kMax},
        {-32767.9, -2147477094},
        {-32768.0, kMin},
        {-1e12, kMin},
    };
    for (const auto& c : cases) EXPECT_EQ(detail::toFixed16Saturated(c.value), c.fixed) << c.value;
}

}  // namespace

}  // namespace render
