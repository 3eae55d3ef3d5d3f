#include "app/modules/RoutingParams.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace app {
namespace {

constexpr std::uint32_t bit(int n) { return 1u << n; }

TEST(RoutingParamsTest, FeatureMaskSetsOneVehicleOptionAndRouteTypeBit) {
    const struct Case {
        std::int32_t vehicle;
        std::int32_t routeType;
        std::int32_t o0, o1, o2, o3;
        std::uint32_t mask;
    } cases[] = {
        {2, 1, 0, 0, 0, 0, 0x604},
        {0, 0, 1, 1, 1, 1, bit(0) | bit(8) | bit(25)},
        // Each flag counts once, whatever its value; o0 is the lowest.
        {7, 0, 5, 0, 0, 0, bit(7) | bit(8) | bit(11)},
        {1, 0, 0, 0, 0, -3, bit(1) | bit(8) | bit(18)},
        {31, 1, 0, 9, 9, 0, bit(31) | bit(9) | bit(16)},
        // Route types 2 to 5 take the top four bits; 6 has none.
        {2, 2, 0, 0, 0, 0, bit(2) | bit(28) | bit(10)},
        {2, 5, 0, 0, 0, 0, bit(2) | bit(31) | bit(10)},
        {2, 6, 0, 0, 0, 0, bit(2) | bit(10)},
        // Vehicle kinds of 32 and more have no bit; the kind counts by its
        // low byte.
        {32, 0, 0, 0, 0, 0, bit(8) | bit(10)},
        {255, 0, 0, 0, 0, 0, bit(8) | bit(10)},
        {-1, 0, 0, 0, 0, 0, bit(8) | bit(10)},
        {0x102, 0, 0, 0, 0, 0, bit(2) | bit(8) | bit(10)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoutingParams::featureMask(c.vehicle, c.routeType, c.o0, c.o1, c.o2, c.o3), c.mask)
            << c.vehicle << " " << c.routeType << " " << c.o0 << c.o1 << c.o2 << c.o3;
    }
}

// Negative route types count below bit 8; those that would shift out of the
// word on either side give no route type bit and leave the others intact.
TEST(RoutingParamsTest, RouteTypesOutsideTheWordGiveNoBit) {
    const struct Case {
        std::int32_t routeType;
        std::uint32_t routeBit;
    } cases[] = {
        {-1, bit(7)}, {-8, bit(0)}, {-9, 0},  {-100, 0},      {INT32_MIN, 0},
        {7, 0},       {100, 0},     {230, 0}, {INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoutingParams::featureMask(3, c.routeType, 0, 0, 0, 0), bit(3) | bit(10) | c.routeBit)
            << c.routeType;
    }
}

TEST(RoutingParamsTest, ARequestsMaskComesFromItsOwnFields) {
    RoutingParams params;
    EXPECT_EQ(params.featureMask(), bit(2) | bit(8) | bit(10));
    params.vehicleKind = 4;
    params.routeType = 3;
    params.optionFlags = {0, 1, 0, 1};
    EXPECT_EQ(params.featureMask(), bit(4) | bit(29) | bit(20));
}

os::DateTime fixedNoon() { return os::DateTime::fromFields(2024, 5, 7, 12, 0, 0, 0, false); }

// A request takes its time from the installed clock when it is made, and
// keeps it when the clock moves on; the measures and permits start empty.
TEST(RoutingParamsTest, ARequestsTimeComesFromTheInstalledClock) {
    const RoutingParams::Clock previous = RoutingParams::setClock(&fixedNoon);
    RoutingParams params;
    RoutingParams::setClock(previous);
    EXPECT_EQ(os::DateTime::compare(params.dateTime, fixedNoon()), 0);
    EXPECT_EQ(params.dateTime.hour, 12);
    EXPECT_EQ(params.vehicleMeasures, (std::array<std::uint32_t, 5>{}));
    EXPECT_EQ(params.countMeasure, 0u);
    EXPECT_EQ(params.conditionFlags, 0u);
    EXPECT_EQ(params.permitLetters.length(), 0u);

    // Without a clock of its own a request carries the system's local time.
    RoutingParams::setClock(nullptr);
    const RoutingParams now;
    EXPECT_TRUE(now.dateTime.isValid());
    EXPECT_FALSE(now.dateTime.utc);
    RoutingParams::setClock(previous);
}

}  // namespace
}  // namespace app
