/*
 * Checks the conversion between map units and packet grid steps in both directions. A table of
 * exact pairs fixes where the grid lies, and the later tests cover rounding, a sample of the whole
 * range, and values wider than the grid.
 */
#include "services/traffic/roadevents/RoadEventGrid.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace services::traffic {
namespace {

// 2^29, so a half turn is 2^30 and both signs of it still fit in 32 bits.
constexpr std::int32_t kQuarterTurn = 1 << 29;  // 90 degrees in map units

struct GridCase {
    const char* name;
    GridPoint grid;
    os::Point map;
};

// Grid points and the map points they stand for: the origin, the corners of
// the grid, and one step in from them.
const GridCase kGridCases[] = {
    {"origin", {0x400000, 0x400000}, {0, 0}},
    {"south-west corner", {0, 0}, {-2 * kQuarterTurn, -kQuarterTurn}},
    {"north-east corner", {0x7FFFFF, 0x7FFFFF}, {2 * kQuarterTurn - 256, kQuarterTurn - 128}},
    {"one step in", {1, 1}, {-2 * kQuarterTurn + 256, -kQuarterTurn + 128}},
    {"one step off the origin", {0x3FFFFF, 0x400001}, {-256, 128}},
};

// The backward check holds because each map point in the table lies exactly on a step.
TEST(RoadEventGrid, GridPointsAndMapPointsTravelBothWays) {
    for (const GridCase& c : kGridCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromGrid(c.grid), c.map);
        EXPECT_EQ(toGrid(c.map), c.grid);
    }
}

// Rounding goes toward minus infinity, not toward zero: -1 lands on -256 across and -128 up.
TEST(RoadEventGrid, MapPointsTravelRoundedDownToTheirStep) {
    const struct {
        os::Point map;
        os::Point back;
    } cases[] = {
        {{255, 127}, {0, 0}},
        {{-1, -1}, {-256, -128}},
        {{2 * kQuarterTurn - 1, kQuarterTurn - 1}, {2 * kQuarterTurn - 256, kQuarterTurn - 128}},
        {{-2 * kQuarterTurn, -kQuarterTurn}, {-2 * kQuarterTurn, -kQuarterTurn}},
        // 180 degrees east is the antimeridian again.
        {{2 * kQuarterTurn, 0}, {-2 * kQuarterTurn, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.map.x << ", " << c.map.y);
        EXPECT_EQ(fromGrid(toGrid(c.map)), c.back);
    }
}

// The odd stride gives 2047 samples with varying low bits; the second line runs x downward while y
// rises, so swapped axes would show.
TEST(RoadEventGrid, EveryGridValueComesBackUnchanged) {
    for (std::uint32_t v = 0; v < (1u << 23); v += 4099) {
        EXPECT_EQ(toGrid(fromGrid({v, v})), (GridPoint{v, v}));
        EXPECT_EQ(toGrid(fromGrid({0x7FFFFF - v, v})), (GridPoint{0x7FFFFF - v, v}));
    }
}

// The x shift of 9 drops bits 23 to 31 and the y shift of 8 drops bits 24 to 31; the masks match.
TEST(RoadEventGrid, BitsAboveTheGridShiftOut) {
    EXPECT_EQ(fromGrid({0xFF800000u | 0x400000u, 0xFF000000u | 0x400000u}), (os::Point{0, 0}));
}

}  // namespace
}  // namespace services::traffic
