/*
 * Tests a table of named 32-bit counters: the values they start from, the lookup from gauge key to
 * counter, and the ways of writing them. The counters are reached through static calls and shared
 * by all tests, so the fixture resets them on both sides of a test. The first two tests walk the
 * enumeration from 0 to kCount, which makes a new counter fail until the expected names are
 * extended. The last test replaces the tick source, so its timing does not depend on the real
 * clock.
 */
#include "app/diagnostics/DiagnosticCounters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/memory/Memory.h"
#include "base/system/Clock.h"

namespace app {
namespace {

using DiagC = DiagnosticCounters;

class DiagnosticCountersTest : public ::testing::Test {
protected:
    // Resetting before as well as after keeps a test independent of counters that other code in
    // the process wrote earlier.
    void SetUp() override { DiagC::resetAll(); }
    void TearDown() override { DiagC::resetAll(); }
};

TEST_F(DiagnosticCountersTest, StartAtZeroExceptTheSixHeapMarks) {
    // Matched by name rather than by enumerator, so a renamed heap mark fails here too. The names
    // differ from others by one letter: fc1sh must start at -1, while fc1st must start at 0.
    const std::set<std::string> heapMarks = {"fc1sh", "fs1sh", "fb1sh", "fnheap", "fn1sh", "sfn1sh"};
    for (std::uint32_t i = 0; i < DiagC::kCount; ++i) {
        const auto c = static_cast<DiagC::Counter>(i);
        const std::string name(DiagC::name(c));
        SCOPED_TRACE(name);
        const bool heap = heapMarks.count(name) != 0;
        EXPECT_EQ(DiagC::isHeapMark(c), heap);
        EXPECT_EQ(DiagC::at(c), heap ? -1 : 0);
    }
    // Writes go away with a reset, whatever they were.
    DiagC::at(DiagC::kMapRenderingTime) = 1234;
    // One counter of each kind is written, because the reset has to restore two different values,
    // 0 and -1.
    DiagC::at(DiagC::kFs1sh) = 77;
    DiagC::resetAll();
    EXPECT_EQ(DiagC::at(DiagC::kMapRenderingTime), 0);
    EXPECT_EQ(DiagC::at(DiagC::kFs1sh), -1);
}

TEST_F(DiagnosticCountersTest, EveryGaugeKeyFindsItsOwnCounter) {
    // The 49 counters of the map gauges, in the gauges' order, then the POI
    // drawing time of the system gauges.
    const std::vector<std::string> keys = {"mapcovertime",
                                           "mapopeningtime",
                                           "maprenderingtime",
                                           "mapfastrenderingtime",
                                           "jamsrenderingtime",
                                           "trackrenderingtime",
                                           "waypointrenderingtime",
                                           "routesrenderingtime",
                                           "labelsiconsrenderingtime",
                                           "drawtexttime",
                                           "pointsrendered",
                                           "polylinesrendered",
                                           "polygonsrendered",
                                           "pointsinpolylinesrendered",
                                           "pointsinpolygonsrendered",
                                           "pointsinpgramsrendered",
                                           "labelsinpointsrendered",
                                           "labelsinpolylinesrendered",
                                           "labelsinpolygonsrendered",
                                           "maprenderings",
                                           "mapsincache",
                                           "fntime",
                                           "fn1st",
                                           "sfn1st",
                                           "fc1st",
                                           "fs1st",
                                           "fb1st",
                                           "fc1sh",
                                           "fs1sh",
                                           "fb1sh",
                                           "fnheap",
                                           "fn1sh",
                                           "sfn1sh",
                                           "indexchecktime",
                                           "indexingtime",
                                           "3drenderingtime",
                                           "3dbuildingstime",
                                           "3dbuildingsoutlinetime",
                                           "3drenderingtrianglescount",
                                           "3drenderinglinescount",
                                           "modelsloadingtime",
                                           "glrenderingtime",
                                           "modelsloaded",
                                           "modelsupdated",
                                           "modelscount",
                                           "texturesize",
                                           "texturepoolsize",
                                           "gldrawcalls",
                                           "labelprocessingtime",
                                           "poitime"};
    // This has to stop the test: the loop reads keys[i] up to kCount and would run past the end of
    // a shorter list.
    ASSERT_EQ(keys.size(), std::size_t{DiagC::kCount});
    for (std::uint32_t i = 0; i < DiagC::kCount; ++i) {
        const auto c = static_cast<DiagC::Counter>(i);
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(DiagC::name(c), keys[i]);
        // Addresses are compared, not values. After a reset most counters hold 0, so equal values
        // would not prove that the lookup reached the right one.
        EXPECT_EQ(DiagC::find(keys[i]), &DiagC::at(c));
    }
    // Keys without a counter of their own, and near misses.
    for (const char* none : {"mapfile", "vbmpoolmem", "MapRenderingTime", "maprenderingtime ", ""})
        EXPECT_EQ(DiagC::find(none), nullptr) << none;
}

TEST_F(DiagnosticCountersTest, WritersStoreAddAndMarkTheHeap) {
    {
        // The source is declared before the object that installs it, so it is destroyed after the
        // installation has ended.
        os::ManualTickSource ticks(500);
        os::ScopedTickSource installed(ticks);
        // A value left from before tells overwriting from adding: a timer that added would leave
        // 999 + 1234 = 2233.
        DiagC::at(DiagC::kIndexingTime) = 999;
        {
            // The inner block ends the timer before the check, since the counter gets its value
            // when the timer goes. The ticks run from 500 to 1734, which gives 1234.
            os::ScopedTimer timer(DiagC::at(DiagC::kIndexingTime));
            ticks.advance(1234);
        }
        EXPECT_EQ(DiagC::at(DiagC::kIndexingTime), 1234) << "a timer overwrites";
    }
    // Without an amount add counts one, so two calls leave 2.
    DiagC::add(DiagC::kMapRenderings);
    DiagC::add(DiagC::kMapRenderings);
    DiagC::add(DiagC::kGLDrawCalls, 40);
    EXPECT_EQ(DiagC::at(DiagC::kMapRenderings), 2);
    EXPECT_EQ(DiagC::at(DiagC::kGLDrawCalls), 40);

    // A live block makes the expected figure at least 4096, so a mark that stored 0 or stayed at
    // -1 could not pass.
    void* held = os::Memory::allocate(4096);
    const std::size_t used = os::Memory::usedBytes();
    DiagC::markHeap(DiagC::kFc1sh);
    // The mark is compared with a reading taken before it, which holds only if nothing was
    // allocated in between. The limit of 2^31 on the next line keeps the cast to a signed 32-bit
    // value exact.
    ASSERT_EQ(os::Memory::usedBytes(), used);
    ASSERT_LT(used, std::size_t{1} << 31);
    EXPECT_GE(used, 4096u);
    EXPECT_EQ(DiagC::at(DiagC::kFc1sh), static_cast<std::int32_t>(used));
    os::Memory::free(held);
    EXPECT_EQ(DiagC::at(DiagC::kFs1sh), -1) << "only the mark named";
}

}  // namespace
}  // namespace app
