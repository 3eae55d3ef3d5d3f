/*
 * Checks how directions are packed into one word, comparing whole words after a series of adds.
 * The first test runs a table through RouteDirections::add, each row starting from an empty set;
 * the second reads single bytes back through slot. Slot 0 is the low byte, so the expected words
 * fill from the right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "guidance/route/RouteDirections.h"

namespace guidance {
namespace {

// Directions added one after the other to a fresh set.
TEST(RouteDirections, Add) {
    struct Case {
        const char* what;
        float angles[6];
        // How many of the angles are added. The rest of the array is zero-filled, and a zero would
        // be stored as a direction.
        std::uint32_t count;
        std::uint32_t expected;
    };
    // For example, 359.9 is cut to 359 and halved to 179 (0xB3); -90 becomes 270, halved to 135
    // (0x87).
    const Case cases[] = {
        {"straight back is not stored", {180.0f}, 1, 0xFFFFFFFFu},
        {"nor from the other side", {-180.0f}, 1, 0xFFFFFFFFu},
        {"nor a full turn and a half away", {540.0f}, 1, 0xFFFFFFFFu},
        {"just below a full turn", {359.9f}, 1, 0xFFFFFFB3u},
        {"truncated, then halved", {91.9f}, 1, 0xFFFFFF2Du},
        {"a negative angle comes round", {-90.0f}, 1, 0xFFFFFF87u},
        {"slots fill in order", {0.0f, 10.0f, 20.0f}, 3, 0xFF0A0500u},
        {"a value held is not stored again", {10.0f, 11.0f, 10.0f}, 3, 0xFFFFFF05u},
        {"four slots at most", {0.0f, 10.0f, 20.0f, 30.0f, 40.0f}, 5, 0x0F0A0500u},
        {"not a number", {std::numeric_limits<float>::quiet_NaN(), 2.0f}, 2, 0xFFFFFF01u},
        {"infinite", {std::numeric_limits<float>::infinity()}, 1, 0xFFFFFFFFu},
        {"huge",
         {1.0e20f},
         1,
         0xFFFFFF00u | static_cast<std::uint32_t>(std::fmod(static_cast<double>(1.0e20f), 360.0) / 2)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::uint32_t set = RouteDirections::kEmpty;
        for (std::uint32_t i = 0; i < k.count; ++i) RouteDirections::add(set, k.angles[i]);
        EXPECT_EQ(set, k.expected);
    }
}

TEST(RouteDirections, SlotsReadBack) {
    std::uint32_t set = RouteDirections::kEmpty;
    RouteDirections::add(set, 45.0f);
    RouteDirections::add(set, 270.0f);
    // 45 halves to 22, the fraction dropped.
    EXPECT_EQ(RouteDirections::slot(set, 0), 22);
    EXPECT_EQ(RouteDirections::slot(set, 1), 135);
    EXPECT_EQ(RouteDirections::slot(set, 2), RouteDirections::kEmptySlot);
}

}  // namespace
}  // namespace guidance
