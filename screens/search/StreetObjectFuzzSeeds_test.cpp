// The street_object_fuzz corpus: records as the address search writes them
// (a building, a crossing, a numbered house), an old first-version record,
// and the damaged forms a hand-edited settings file leaves.
// ORVALIS_WRITE_FUZZ_SEEDS=1 writes the corpus afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "screens/search/StreetObjectRecord.h"

namespace screens {
namespace {

std::vector<std::uint8_t> seedOf(const StreetObjectRecord& r) {
    const os::ByteBuffer b = r.write();
    return {b.data(), b.data() + b.size()};
}

TEST(StreetObjectFuzzSeeds, CommittedSeedsAreWrittenRecords) {
    StreetObjectRecord building;
    building.mapNumber = 2;
    building.objectIndex = 41;
    building.typeCode = 19;
    building.x = 0x0123456;
    building.y = -0x0654321;
    StreetObjectRecord crossing = building;
    crossing.objectIndex = 9;
    crossing.kind = 1;
    crossing.typeCode = 0x2801;
    StreetObjectRecord house;
    house.mapNumber = 1;
    house.typeCode = StreetObjectRecord::kHouseNumberType;
    house.x = 100;
    house.y = 200;
    house.houseNumber = 17;
    std::vector<std::uint8_t> first = seedOf(house);
    first[4] = StreetObjectRecord::kFirstVersion;
    std::vector<std::uint8_t> badMagic = seedOf(building);
    badMagic[1] ^= 0xFF;
    std::vector<std::uint8_t> cut = seedOf(house);
    cut.resize(29);
    const map::testing::FuzzSeeds seeds = {
        {"building", seedOf(building)},
        {"crossing", seedOf(crossing)},
        {"numbered_house", seedOf(house)},
        {"first_version", first},
        {"bad_magic", badMagic},
        {"cut", cut},
        {"empty", {}},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "street_object_fuzz", seeds);
}

}  // namespace
}  // namespace screens
