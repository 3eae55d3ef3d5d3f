// The areastate_fuzz corpus: a stored "Area" text on the first line, then
// fixes of six bytes (see the fuzz target): a fresh start, a track under way
// that drives a small square, damaged and cut texts.
// ORVALIS_WRITE_FUZZ_SEEDS=1 writes the corpus afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"

namespace screens {
namespace {

std::vector<std::uint8_t> areaSeedBytes(const std::string& text) { return {text.begin(), text.end()}; }

// One fix of the target's layout.
void addAreaSeedFix(std::vector<std::uint8_t>& bytes, std::int16_t lon, std::int16_t lat, std::uint8_t kmh,
                    std::uint8_t flags) {
    const auto ulon = static_cast<std::uint16_t>(lon);
    const auto ulat = static_cast<std::uint16_t>(lat);
    bytes.insert(bytes.end(),
                 {static_cast<std::uint8_t>(ulon & 0xFF), static_cast<std::uint8_t>(ulon >> 8),
                  static_cast<std::uint8_t>(ulat & 0xFF), static_cast<std::uint8_t>(ulat >> 8), kmh, flags});
}

std::vector<std::uint8_t> areaSeedSquare(const std::string& stored) {
    std::vector<std::uint8_t> bytes = areaSeedBytes(stored + "\n");
    addAreaSeedFix(bytes, 1820, 18200, 0, 1);
    addAreaSeedFix(bytes, 1830, 18200, 40, 3);
    addAreaSeedFix(bytes, 1830, 18210, 40, 3);
    addAreaSeedFix(bytes, 1835, 18215, 2, 3);
    addAreaSeedFix(bytes, 1820, 18210, 40, 3);
    addAreaSeedFix(bytes, 1000, 1000, 40, 2);
    return bytes;
}

TEST(AreaStateFuzzSeeds, CommittedSeedsAreTheStoredTextsAndFixes) {
    const map::testing::FuzzSeeds seeds = {
        {"fresh", areaSeedSquare("0 0 0 0 0 0")},
        {"under_way", areaSeedSquare("1 753518.4 10.0078125 50.0078125 10.0000000 50.0000000")},
        {"damaged", areaSeedSquare("1 abc 10 50 10 50")},
        {"off_globe", areaSeedSquare("1 5.0 200 95 -181 -91")},
        {"infinite", areaSeedSquare("1 1e999 nan inf -inf 0")},
        {"huge", areaSeedSquare("4294967295 1e300 180 90 -180 -90")},
        {"cut", areaSeedBytes("1 12.5 3.25")},
        {"empty", {}},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "areastate_fuzz", seeds);
}

}  // namespace
}  // namespace screens
