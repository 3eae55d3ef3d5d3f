// The attributedictionary_fuzz corpus, made by the map file writer: every
// version and table encoding, an empty slot table, tables without cells,
// tables beyond a byte of rows, and broken headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "map/testing/SampleDictionary.h"
#include "mapwriter/AttributeDictionaryWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

Bytes input(std::uint8_t budget, std::uint8_t offset, const w::AttributeDictionaryDescription& d) {
    Bytes bytes{budget, offset};
    bytes.insert(bytes.end(), offset, 0xEE);
    const Bytes area = w::writeAttributeDictionary(d).bytes;
    bytes.insert(bytes.end(), area.begin(), area.end());
    return bytes;
}

testing::FuzzSeeds attributeDictionaryFuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, Bytes bytes) { seeds.emplace_back(name, std::move(bytes)); };
    for (std::uint32_t version : {0u, 1u, 2u})
        add("v" + std::to_string(version), input(0, 0, testing::sampleDictionary(version, 2)));
    add("v2_entries", input(0, 1, testing::sampleDictionary(2, 0)));
    add("v1_width_prefixed", input(0, 2, testing::sampleDictionary(1, 1)));
    // A budget of 24 bytes: the larger tables are decoded every time.
    add("v2_small_budget", input(3, 3, testing::sampleDictionary(2, 2)));

    w::AttributeDictionaryDescription noSlots = testing::sampleDictionary(2, 2);
    noSlots.slotValues.clear();
    add("no_slots", input(0, 0, noSlots));
    w::AttributeDictionaryDescription wide = testing::sampleDictionary(2, 2);
    wide.tables.push_back({300, 1, std::vector<std::uint32_t>(300, 1), {}});
    add("rows_beyond_a_byte", input(0, 0, wide));
    w::AttributeDictionaryDescription magic = testing::sampleDictionary(2, 2);
    magic.magic = "YRCX";
    add("bad_magic", input(0, 0, magic));
    add("version3", input(0, 0, testing::sampleDictionary(3, 2)));
    return seeds;
}

TEST(AttributeDictionary, FuzzSeedCorpusIsTheWritersAreas) {
    testing::expectCommittedFuzzSeeds(__FILE__, "attributedictionary_fuzz", attributeDictionaryFuzzSeeds());
}

}  // namespace
}  // namespace map
