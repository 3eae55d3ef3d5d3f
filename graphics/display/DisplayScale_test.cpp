/*
 * Pins the tolerance around 1 and the rounding of DisplayScale. The first test covers the early
 * return that leaves values untouched, the second the arithmetic used for other factors, and the
 * third the comparison of two scales. The tables hold literal results, so a change of rounding
 * shows up as a failing row.
 */
#include "graphics/display/DisplayScale.h"

#include <gtest/gtest.h>

namespace graphics {
namespace {

TEST(DisplayScale, ANewScaleAndOneWithinTheToleranceAreTheIdentity) {
    DisplayScale scale;
    EXPECT_TRUE(scale.isIdentity());
    scale.set(1.00005f);
    EXPECT_TRUE(scale.isIdentity());
    // Points and floats pass unchanged: no rounding is applied at all.
    EXPECT_EQ(scale.toDevice({3, -3}), (os::Point{3, -3}));
    EXPECT_EQ(scale.fromDevice({7, -7}), (os::Point{7, -7}));
    float a = 10.0f, b = -4.0f;
    scale.scaleFloats(a, b);
    EXPECT_EQ(a, 10.0f);
    EXPECT_EQ(b, -4.0f);

    // 0.0002 away from 1 is past the 0.0001 tolerance, so the factor counts again; reset must then
    // give exactly 1, not just something near it.
    scale.set(1.0002f);
    EXPECT_FALSE(scale.isIdentity());
    scale.reset();
    EXPECT_EQ(scale.x, 1.0f);
    EXPECT_EQ(scale.y, 1.0f);
}

TEST(DisplayScale, ConversionsTruncateTowardZero) {
    struct Case {
        float x, y;
        os::Point in, toDevice, fromDevice;
    };
    // At 1.5 the point (3, -3) gives 4.5 + 0.5 = 5 and -4.5 + 0.5 = -4; dividing adds no half and
    // gives 2 and -2.
    const Case cases[] = {
        // -6 + 0.5 = -5.5 truncates to -5; -7 / 2 = -3.5 truncates to -3.
        {2.0f, 2.0f, {3, -3}, {6, -5}, {1, -1}},
        {2.0f, 2.0f, {7, -7}, {14, -13}, {3, -3}},
        {1.5f, 1.5f, {3, -3}, {5, -4}, {2, -2}},
        {0.5f, 0.5f, {3, -3}, {2, -1}, {6, -6}},
        // The axes are independent.
        {2.0f, 0.5f, {5, 5}, {10, 3}, {2, 10}},
        {2.0f, 2.0f, {0, 0}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.in.x << "," << c.in.y);
        const DisplayScale scale{c.x, c.y};
        EXPECT_EQ(scale.toDevice(c.in), c.toDevice);
        EXPECT_EQ(scale.fromDevice(c.in), c.fromDevice);
    }

    DisplayScale scale;
    scale.set(2.0f);
    float a = 1.25f, b = -3.0f;
    scale.scaleFloats(a, b);
    EXPECT_EQ(a, 2.5f);
    EXPECT_EQ(b, -6.0f);
}

TEST(DisplayScale, EqualsAllowsTheToleranceOnEachAxis) {
    struct Case {
        DisplayScale a, b;
        bool equal;
    };
    const Case cases[] = {
        {{1.0f, 1.0f}, {1.00009f, 0.99992f}, true}, {{1.0f, 1.0f}, {1.0f, 1.0002f}, false},
        {{1.0f, 1.0f}, {0.9998f, 1.0f}, false},     {{2.0f, 3.0f}, {2.00005f, 3.0f}, true},
        {{2.0f, 3.0f}, {3.0f, 2.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.b.x << "," << c.b.y);
        EXPECT_EQ(c.a.equals(c.b), c.equal);
        // The difference is taken as an absolute value, so swapping the operands must not change
        // the answer.
        EXPECT_EQ(c.b.equals(c.a), c.equal);
    }
}

}  // namespace
}  // namespace graphics
