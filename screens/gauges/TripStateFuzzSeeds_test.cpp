// The tripstate_fuzz corpus: the stored texts of the trip computer, one line
// per key in the fuzz target's order (odometers, trip times, extremes), as a
// fresh start, a trip under way, damaged texts and a cut file leave them.
// ORVALIS_WRITE_FUZZ_SEEDS=1 writes the corpus afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"

namespace screens {
namespace {

std::vector<std::uint8_t> tripSeedBytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(TripStateFuzzSeeds, CommittedSeedsAreTheStoredTexts) {
    const map::testing::FuzzSeeds seeds = {
        {"fresh", tripSeedBytes("0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n-1000\n100000\n0\n0\n")},
        {"under_way", tripSeedBytes("1234567\n2345\n678\n0.500000\n0.250000\n0.250000\n1.000000\n0.750000\n"
                                    "0.250000\n123.4\n1520.5\n-12.0\n3.2\n4.1\n")},
        {"damaged", tripSeedBytes("abc\n-5\n4294967295\nsoon\n\n1e300\n-0.5\n"
                                  "99999999999999999999999999999999999999999\n.\n-\nhigh\n\n+.\n2.2.2\n")},
        {"cut", tripSeedBytes("42\n7\n0.12")},
        {"empty", {}},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "tripstate_fuzz", seeds);
}

}  // namespace
}  // namespace screens
