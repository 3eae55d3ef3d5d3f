/*
 * Pins down the fixed-point tables used for coverage drawing and the stepper that reads them. The
 * tests climb in layers: the reciprocal-length table, coverage tables built directly, the
 * process-wide cache that hands them out, EdgeStepper, which takes its steps from the reciprocal
 * table, and last FixedPointTables::select, which puts a coverage table into a stepper. Most
 * expected values are exact integers, so a change in rounding shows up as a failure. The cache
 * outlives each test, so the softness a width was last built for carries over, and a request for
 * softness -1 has to allow for that.
 */
#include "graphics/raster/core/CoverageTables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace graphics {

namespace {

TEST(ReciprocalLengthTable, TellingEntriesAndTheRestWithinOneOfTheRoundedRoot) {
    const ReciprocalLengthTable& t = ReciprocalLengthTable::instance();
    // A slope of 65536 stands for 1, so dropping 6 bits gives an index from 0 to 1024. Slope 32768
    // reads entry 512, which is 65536 / sqrt(1.25) = 58617.
    EXPECT_EQ(t.shift, 6);
    const struct {
        int index;
        std::uint32_t value;
    } rows[] = {{0, 65536},   {1, 65536},    {256, 63579}, {512, 58617},
                {768, 52429}, {1023, 46364}, {1024, 46341}};
    for (const auto& row : rows) EXPECT_EQ(t.entries[row.index], row.value) << row.index;
    for (int i = 0; i < ReciprocalLengthTable::kSize; ++i) {
        const double m = i / 1024.0;
        const double exact = 65536.0 / std::sqrt(1.0 + m * m);
        EXPECT_LE(std::fabs(static_cast<double>(t.entries[i]) - exact), 1.0) << i;
    }
    // A slope is read through its top bits; a slope beyond 0..65536 is held
    // to the nearest end of the table.
    EXPECT_EQ(t.forSlope(32768), 58617u);
    EXPECT_EQ(t.forSlope(-5), 65536u);
    EXPECT_EQ(t.forSlope(INT_MIN), 65536u);
    EXPECT_EQ(t.forSlope(65537), 46341u);
    // 65537 still shifts to 1024 by itself, but INT_MAX would shift to 33554431, far past the end,
    // so this case needs the clamp.
    EXPECT_EQ(t.forSlope(INT_MAX), 46341u);
}

struct TableCase {
    std::int32_t width;
    std::int32_t softness;
    std::int32_t shift;
    std::int32_t count;
    std::int32_t extent;  // 0: not checked
    std::vector<std::uint32_t> first;
};

TEST(CoverageTable, TellingTablesByWidthAndSoftness) {
    const TableCase cases[] = {
        {1, 5, 10, 82, 81920, {199, 199, 199, 199, 198}},
        {1, 0, 10, 66, 65536, {255, 254, 253, 251}},
        {2, 5, 10, 114, 114688, {255}},
        {3, 5, 11, 74, 0, {}},
        {10, 5, 12, 94, 0, {}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " softness " << c.softness);
        CoverageTable t;
        ASSERT_TRUE(t.build(c.width, c.softness));
        EXPECT_EQ(t.shift, c.shift);
        EXPECT_EQ(t.count, c.count);
        EXPECT_EQ(t.entries.size(), static_cast<std::uint32_t>(c.count));
        // The extent is the distance at which the first of the two closing zeros is reached: width
        // 1 at softness 5 gives (82 - 2) << 10 = 81920.
        EXPECT_EQ(t.extent, (c.count - 2) << c.shift);
        if (c.extent != 0) {
            EXPECT_EQ(t.extent, c.extent);
        }
        EXPECT_EQ(t.softness, c.softness);
        for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(t.entries[i], c.first[i]) << i;
        // Coverage falls off with the distance and ends in two zeros.
        for (std::int32_t i = 1; i < t.count; ++i) EXPECT_LE(t.entries[i], t.entries[i - 1]) << i;
        EXPECT_EQ(t.entries[t.count - 1], 0u);
        EXPECT_EQ(t.entries[t.count - 2], 0u);
    }
}

TEST(CoverageTable, SoftnessMinusOneBuildsFiveAndNoDiscBuildsNothing) {
    CoverageTable a;
    CoverageTable b;
    ASSERT_TRUE(a.build(1, -1));
    ASSERT_TRUE(b.build(1, 5));
    EXPECT_EQ(a.softness, 5);
    EXPECT_EQ(a.count, b.count);
    for (std::int32_t i = 0; i < a.count; ++i) EXPECT_EQ(a.entries[i], b.entries[i]);
    // Softness -10 leaves a filter radius of 0: nothing to build.
    CoverageTable none;
    EXPECT_FALSE(none.build(1, -10));
    EXPECT_EQ(none.count, 0);
}

TEST(CoverageTable, LookupTakesTheMagnitudeAndGivesZeroBeyondTheTable) {
    CoverageTable t;
    ASSERT_TRUE(t.build(1, 5));
    EXPECT_EQ(t.coverage(0), 199u);
    // One entry serves 1 << 10 distances, so 1023 still reads entry 0. The sign has to go before
    // the shift, since -1023 >> 10 would give -1.
    EXPECT_EQ(t.coverage(1023), 199u);
    EXPECT_EQ(t.coverage(-1023), 199u);
    EXPECT_EQ(t.coverage(4 << 10), 198u);
    EXPECT_EQ(t.coverage(-(4 << 10)), 198u);
    EXPECT_EQ(t.coverage(t.extent), 0u);
    EXPECT_EQ(t.coverage(82 << 10), 0u);  // first index past the count
    EXPECT_EQ(t.coverage(INT_MAX), 0u);
    // The magnitude of INT_MIN does not fit a signed 32-bit integer, yet the lookup must still
    // land beyond the table.
    EXPECT_EQ(t.coverage(INT_MIN), 0u);
}

TEST(CoverageTableCache, OneTablePerWidthRebuiltForAnotherSoftness) {
    // The cache lives as long as the process: each run of this test takes a
    // width that no earlier run built, and no other test draws that wide.
    static std::int32_t nextWidth = 4001;
    const std::int32_t width = nextWidth++;
    // The softness goes in as a request and comes back as what the table was built for, so it is
    // set afresh before each call that wants another one.
    std::int32_t softness = -1;
    const CoverageTable* first = CoverageTableCache::get(width, softness);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(softness, 5);  // none existed: built for 5 and reported
    EXPECT_EQ(first->softness, 5);

    softness = 5;
    EXPECT_EQ(CoverageTableCache::get(width, softness), first);

    softness = 0;
    const CoverageTable* plain = CoverageTableCache::get(width, softness);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->softness, 0);
    // Built outside the cache, so matching count and extent show that the cached table was rebuilt
    // for 0 and not just relabelled.
    CoverageTable expected;
    ASSERT_TRUE(expected.build(width, 0));
    EXPECT_EQ(plain->count, expected.count);
    EXPECT_EQ(plain->extent, expected.extent);

    // -1 takes what exists, whatever its softness, and says which.
    softness = -1;
    EXPECT_EQ(CoverageTableCache::get(width, softness), plain);
    EXPECT_EQ(softness, 0);
}

TEST(CoverageTableCache, WidthZeroIsWidthOneAndImpossibleWidthsGiveNone) {
    std::int32_t s1 = 5;
    std::int32_t s0 = 5;
    const CoverageTable* one = CoverageTableCache::get(1, s1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(CoverageTableCache::get(0, s0), one);
    EXPECT_EQ(one->count, 82);

    std::int32_t s = 5;
    EXPECT_EQ(CoverageTableCache::get(-1, s), nullptr);
    EXPECT_EQ(CoverageTableCache::get(INT_MAX, s), nullptr);
}

TEST(EdgeStepper, StepsFromTheSlope) {
    struct Case {
        std::int32_t major, minor;
        std::int32_t across, along, diagonal;
    };
    const Case cases[] = {
        {10, 0, 65536, 0, -65536},     // horizontal
        {7, 7, 46341, 46341, 0},       // diagonal
        {2, 1, 58617, 29308, -29309},  // slope 1/2: index 512
        {4, 1, 63579, 15894, -47685},  // slope 1/4: index 256
        {3, 1, 62179, 20726, -41453},  // slope 21845: index 341
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.major << "," << c.minor);
        EdgeStepper e;
        CoverageTable dummy;
        e.table = &dummy;
        e.limit = 1234;
        // Values planted before init show which fields it resets: distance must return to 0, while
        // table and limit keep what they hold.
        e.distance = 99;
        e.init(-1, 1, c.major, c.minor);
        // 64 bits keep minor << 16 from overflowing. For {3, 1} the slope is 65536 / 3 = 21845,
        // the index 341 and across 62179; along is 62179 * 21845 >> 16 = 20726, and diagonal is
        // 20726 - 62179 = -41453.
        const std::int64_t slope = (static_cast<std::int64_t>(c.minor) << 16) / c.major;
        EXPECT_EQ(static_cast<std::uint32_t>(e.across),
                  ReciprocalLengthTable::instance().entries[slope >> 6]);
        EXPECT_EQ(e.across, c.across);
        EXPECT_EQ(e.along, c.along);
        EXPECT_EQ(e.diagonal, c.diagonal);
        EXPECT_EQ(e.distance, 0);
        EXPECT_EQ(e.acrossDx, -1);
        EXPECT_EQ(e.acrossDy, 1);
        EXPECT_EQ(e.table, &dummy);  // left alone
        EXPECT_EQ(e.limit, 1234);
    }
}

TEST(EdgeStepper, LengthsOutsideTheContractStayInsideTheTable) {
    // minor > major, a negative minor, major 0 and extremes: the steps of the
    // nearest slope in 0..65536, never a read past the reciprocal table.
    struct Case {
        std::int32_t major, minor;
        std::int32_t across;
    };
    const Case cases[] = {
        {1, 5, 46341},
        {3, -2, 65536},
        {0, 0, 65536},
        {0, 7, 65536},
        {-4, 2, 65536},
        {1, INT_MAX, 46341},
        {INT_MAX, INT_MAX, 46341},
        {0x3FFFFFFF, 0x3FFFFFFE, 46364},
        {INT_MIN, INT_MIN, 46341},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.major << "," << c.minor);
        EdgeStepper e;
        e.init(0, 1, c.major, c.minor);
        // {0x3FFFFFFF, 0x3FFFFFFE} works out at slope 65535 and so index 1023, hence 46364 and not
        // the 46341 of an exact diagonal.
        EXPECT_EQ(e.across, c.across);
        // along is across scaled by a slope held to 0..1, so the diagonal step cannot be positive.
        EXPECT_EQ(e.diagonal, e.along - e.across);
        EXPECT_GE(e.along, 0);
        EXPECT_LE(e.along, e.across);
    }
}

TEST(FixedPointTables, SelectStoresTheTableAndItsExtent) {
    EdgeStepper e;
    // Set so that the check below can tell that select leaves the current distance alone.
    e.distance = 17;
    EXPECT_EQ(&FixedPointTables::select(e, 1, 5), &e);
    ASSERT_NE(e.table, nullptr);
    EXPECT_EQ(e.limit, 81920);
    EXPECT_EQ(e.table->count, 82);
    EXPECT_EQ(e.distance, 17);
    EXPECT_EQ(e.coverage(0), 199u);
    EXPECT_EQ(e.coverage(81920), 0u);

    FixedPointTables::select(e, 1, 0);
    EXPECT_EQ(e.limit, 65536);
    EXPECT_EQ(e.coverage(0), 255u);

    FixedPointTables::select(e, 2, -1);
    // For -1 the cache may hand over width 2 in whatever softness it already holds, so the limit
    // is compared with the table's own extent and not with a fixed number.
    EXPECT_EQ(e.limit, e.table->extent);

    // No table for an impossible width: nothing is covered.
    FixedPointTables::select(e, -3, 5);
    // The stepper still held the width 2 table: select has to drop it, and coverage must then cope
    // with a null table.
    EXPECT_EQ(e.table, nullptr);
    EXPECT_EQ(e.limit, 0);
    EXPECT_EQ(e.coverage(0), 0u);
}

}  // namespace

}  // namespace graphics
