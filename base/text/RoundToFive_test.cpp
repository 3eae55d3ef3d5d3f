// Feet in steps of five: the values a distance slider shows, halfway cases
// going up, and the rounder inside the distance formatting.
#include "base/text/RoundToFive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "base/text/String.h"

namespace os {
namespace {

TEST(RoundToFiveTest, GivesTheNearestMultipleOfFiveHalfwayUp) {
    struct Case {
        float feet;
        std::int32_t expected;
    };
    // 7.4 gives 1.98, cut to 1 and so 5, while 7.5 gives 2.0 and so 10; 2.4 and 2.5 straddle a
    // step the same way.
    const Case cases[] = {
        {0.0f, 0},      {2.4f, 0},    {2.5f, 5},       {7.4f, 5},      {7.5f, 10}, {12.5f, 15},
        {65.6168f, 65}, {98.4f, 100}, {328.084f, 330}, {999.9f, 1000}, {4.99f, 5}, {1.0e6f, 1000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundToFive::instance().invoke(c.feet), c.expected) << c.feet;
    }
}

TEST(RoundToFiveTest, ValuesNoCallerPassesStayInRange) {
    const RoundToFive& rounder = RoundToFive::instance();
    // Dividing first drops the remainder: 2147483647 / 5 * 5 is 2147483645, the last multiple of 5
    // in range; the lower end mirrors it at -2147483645.
    const std::int32_t largest = std::numeric_limits<std::int32_t>::max() / 5 * 5;
    const std::int32_t smallest = std::numeric_limits<std::int32_t>::min() / 5 * 5;
    EXPECT_EQ(rounder.invoke(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(rounder.invoke(std::numeric_limits<float>::infinity()), largest);
    EXPECT_EQ(rounder.invoke(1.0e30f), largest);
    EXPECT_EQ(rounder.invoke(-std::numeric_limits<float>::infinity()), smallest);
    // Truncation toward zero, as the conversion does.
    EXPECT_EQ(rounder.invoke(-7.4f), 0);
    // -12.6 * 0.2 + 0.5 is about -2.02, which is cut to -2 and so gives -10.
    EXPECT_EQ(rounder.invoke(-12.6f), -10);
}

// Preferences that stay as the constructor sets them, because refresh does nothing.
class FeetInStepsPreferences final : public UnitPreferences {
public:
    FeetInStepsPreferences() {
        distanceUnit = 2;
        elevationUnit = 0;
    }
    void refresh() override {}
    bool groupDigits() const override { return true; }
};

TEST(RoundToFiveTest, TheDistanceFormattingShowsFeetInStepsOfFive) {
    const FeetInStepsPreferences feet;
    struct Case {
        float metres;
        const char16_t* withRounder;
        const char16_t* without;
    };
    // 20 m is about 65.62 ft: a fifth of it plus one half is 13.62, cut to 13 and so 65, where
    // whole-foot rounding gives 66. 100 m, about 328.08 ft, gives 66.1 and so 330.
    const Case cases[] = {
        {20.0f, u"65 ft", u"66 ft"},
        {100.0f, u"330 ft", u"328 ft"},
        {0.0f, u"0 ft", u"0 ft"},
        // Negative distances are clamped before the rounder sees them.
        {-3.0f, u"0 ft", u"0 ft"},
    };
    for (const Case& c : cases) {
        String with;
        String without;
        Units::formatDistance(with, c.metres, feet, &RoundToFive::instance());
        Units::formatDistance(without, c.metres, feet);
        // Taking the stored length instead of stopping at a terminator makes a wrong length fail
        // too.
        EXPECT_EQ(std::u16string(with.c_str(), with.length()), c.withRounder) << c.metres;
        EXPECT_EQ(std::u16string(without.c_str(), without.length()), c.without) << c.metres;
    }
}

}  // namespace
}  // namespace os
