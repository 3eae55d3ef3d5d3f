// The draw style record: every argument lands in its own field, and the edge
// colour follows the edge flag and the sign of the second value.
#include "app/map/MapObjectDrawStyle.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace app {
namespace {

TEST(MapObjectDrawStyleTest, StoresEveryArgumentInItsOwnField) {
    // Two locals give two different addresses, so a swap of styleA and styleB would fail below.
    const int a = 0, b = 0;
    // The numbers all differ from one another, so two arguments stored in each other's field
    // cannot pass unnoticed.
    const MapObjectDrawStyle style(11, 0x80102030u, -3, 0x40506070u, 0, 7, 13, 21, 22, &a, &b);
    EXPECT_EQ(style.firstValue, 11);
    EXPECT_EQ(style.mainColour, 0x80102030u);
    EXPECT_EQ(style.secondValue, -3);
    EXPECT_EQ(style.secondColour, 0x40506070u);
    EXPECT_EQ(style.edgeFlag, 0);
    EXPECT_EQ(style.byteFlag, 7);
    EXPECT_EQ(style.thirdValue, 13);
    EXPECT_EQ(style.firstByte, 21);
    EXPECT_EQ(style.secondByte, 22);
    EXPECT_EQ(style.styleA, &a);
    EXPECT_EQ(style.styleB, &b);
    EXPECT_EQ(style.further, nullptr);
}

TEST(MapObjectDrawStyleTest, TheEdgeColourFollowsTheEdgeFlagAndTheSecondValue) {
    struct Case {
        const char* what;
        std::uint32_t mainColour;
        std::int32_t secondValue;
        std::uint32_t secondColour;
        // The rows use 1, 5 and -1 besides 0, so any non-zero flag has to count as set, not just
        // 1.
        std::int32_t edgeFlag;
        std::uint32_t edgeColour;
    } cases[] = {
        {"second value 0: the main colour made opaque", 0x3312AB56u, 0, 0x44010203u, 1, 0xFF12AB56u},
        {"an opaque main colour stays as it is", 0xFF000001u, 0, 0x44010203u, 5, 0xFF000001u},
        {"a transparent main colour becomes opaque", 0x00FFFFFFu, 0, 0u, -1, 0xFFFFFFFFu},
        {"a positive second value: the second colour, opacity kept", 0x3312AB56u, 1, 0x44010203u, 1,
         0x44010203u},
        {"a negative second value behaves like 0", 0x3312AB56u, -7, 0x44010203u, 1, 0xFF12AB56u},
        {"the most negative second value too", 0x3312AB56u, INT32_MIN, 0x44010203u, 1, 0xFF12AB56u},
        {"edge flag 0: no edge colour whatever the rest", 0x3312AB56u, 9, 0x44010203u, 0, 0u},
        {"edge flag 0 with second value 0", 0x3312AB56u, 0, 0x44010203u, 0, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // First row: the second value is 0, so the edge comes from 0x3312AB56. Its three low bytes
        // 12AB56 stay and the high byte 33 becomes FF, which gives 0xFF12AB56. With a second value
        // of 1 the edge is 0x44010203 unchanged, opacity 44 included.
        const MapObjectDrawStyle style(1, c.mainColour, c.secondValue, c.secondColour, c.edgeFlag, 0, 0, 0, 0,
                                       nullptr, nullptr);
        EXPECT_EQ(style.edgeColour, c.edgeColour);
        // Deriving the edge never alters the colours it came from.
        EXPECT_EQ(style.mainColour, c.mainColour);
        EXPECT_EQ(style.secondColour, c.secondColour);
    }
}

}  // namespace
}  // namespace app
