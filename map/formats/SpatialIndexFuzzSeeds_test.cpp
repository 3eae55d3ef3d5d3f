// The spatialindex_fuzz corpus, made by the map file writer: indexes of every
// version with and without groups, both grids, a deep tree, cells without
// children, and damaged forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/SpatialIndexWriter.h"

namespace map {
namespace {

namespace w = writer;

// 2^25 is 512 units of 2^16, hence the query bounds of -512 and 512 further down.
constexpr std::int32_t kSeedCell = 1 << 25;

// The fuzz header: settings (bit 0 a version byte, bit 1 variant 1, bits 2-7
// level above 11), a type range, a query rectangle in units of 2^16 and a
// record filter size.
std::vector<std::uint8_t> seedInput(bool versionByte, std::uint8_t variant, std::uint8_t level,
                                    std::uint16_t low, std::uint16_t length, std::int16_t x0, std::int16_t y0,
                                    std::int16_t x1, std::int16_t y1, std::uint16_t filter,
                                    const std::vector<std::uint8_t>& index) {
    std::vector<std::uint8_t> out;
    // The level must be 11 or more, as only its distance from 11 is stored. A version byte,
    // variant 0 and level 13 give 1 | 0 | 2 << 2 = 9; level 19 without the byte gives 8 << 2 = 32.
    out.push_back(static_cast<std::uint8_t>((versionByte ? 1 : 0) | variant << 1 | (level - 11) << 2));
    // Low byte first, so -512, cast to 0xFE00, goes out as 0x00, 0xFE. The settings byte and seven
    // such values make a header of 15 bytes, and the index follows at offset 15.
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    u16(low);
    u16(length);
    for (std::int16_t v : {x0, y0, x1, y1}) u16(static_cast<std::uint16_t>(v));
    u16(filter);
    out.insert(out.end(), index.begin(), index.end());
    return out;
}

// Thirty records on a grid of 6 by 5, with ids 0 to 29 in order. The last field runs from 10 to
// 13, while the table in seedShape stops at 12, so some records have no entry there.
std::vector<w::SpatialRecord> seedTown() {
    std::vector<w::SpatialRecord> r;
    std::uint32_t id = 0;
    for (std::int32_t i = 0; i < 6; ++i)
        for (std::int32_t j = 0; j < 5; ++j)
            r.push_back({id++, -kSeedCell + i * (kSeedCell / 3) + 11,
                         -kSeedCell / 2 + j * (kSeedCell / 4) + 7,
                         static_cast<std::uint16_t>(10 + (i + j) % 4)});
    return r;
}

// An empty version is not version 0: the first sets no version byte, the second sets one of value
// 0. Comparing an empty optional with 1 or 2 is false, so it gets neither groups nor a table.
w::SpatialIndexShape seedShape(std::optional<std::uint8_t> version, std::uint8_t variant,
                               std::uint8_t depth) {
    w::SpatialIndexShape s;
    s.versionByte = version;
    s.gridVariant = variant;
    s.depth = depth;
    if (version == 1 || version == 2) {
        s.groupCount = 3;
        s.typeTable = {{10, 0}, {11, 1}, {12, 1}};
    }
    return s;
}

testing::FuzzSeeds spatialIndexFuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&](const char* name, std::vector<std::uint8_t> bytes) {
        seeds.emplace_back(name, std::move(bytes));
    };
    // Around the town: x and y from -2^25 to 2^25.
    const std::int16_t lo = -512, hi = 512;

    // The header's first argument has to agree with the version given to seedShape: false goes
    // with empty braces, true with a number.
    add("v0_no_byte", seedInput(false, 0, 13, 0, 0, lo, lo, hi, hi, 0,
                                w::writeSpatialIndex(seedTown(), seedShape({}, 0, 3)).bytes));
    add("v0_no_byte_variant1", seedInput(false, 1, 13, 0, 0, lo, lo, 0, 0, 0,
                                         w::writeSpatialIndex(seedTown(), seedShape({}, 1, 3)).bytes));
    // The filter size of 20 falls short of the 30 records, so ids 20 to 29 lie past its end.
    add("v0_byte", seedInput(true, 0, 12, 0, 0, lo, lo, hi, hi, 20,
                             w::writeSpatialIndex(seedTown(), seedShape(0, 0, 3)).bytes));
    add("v1_groups", seedInput(true, 0, 13, 10, 3, lo, lo, hi, hi, 0,
                               w::writeSpatialIndex(seedTown(), seedShape(1, 1, 3)).bytes));
    // From 11 with length 3 the range is 11, 12 and 13, and 13 is the value the type table does
    // not list.
    add("v1_group_range_unlisted", seedInput(true, 0, 13, 11, 3, lo, 0, hi, hi, 0,
                                             w::writeSpatialIndex(seedTown(), seedShape(1, 1, 3)).bytes));
    w::SpatialIndexShape noGroups = seedShape(1, 1, 3);
    noGroups.groupCount = 0;
    add("v1_no_groups",
        seedInput(true, 0, 13, 0, 0, lo, lo, hi, hi, 0, w::writeSpatialIndex(seedTown(), noGroups).bytes));
    add("v2_groups", seedInput(true, 0, 14, 12, 1, lo, lo, hi, hi, 25,
                               w::writeSpatialIndex(seedTown(), seedShape(2, 1, 3)).bytes));
    add("v7", seedInput(true, 1, 13, 0, 0, lo, lo, hi, hi, 0,
                        w::writeSpatialIndex(seedTown(), seedShape(7, 0, 3)).bytes));
    // Level 19 is 11 plus the depth of 8.
    add("deep", seedInput(false, 0, 19, 0, 0, lo, lo, hi, hi, 0,
                          w::writeSpatialIndex(seedTown(), seedShape({}, 0, 8)).bytes));
    w::SpatialIndexShape childless = seedShape(1, 1, 3);
    childless.childlessCells = true;
    add("childless_cells",
        seedInput(true, 0, 13, 10, 2, lo, lo, hi, hi, 0, w::writeSpatialIndex(seedTown(), childless).bytes));

    // Damaged forms of the version 1 index.
    const w::SpatialIndexFile good = w::writeSpatialIndex(seedTown(), seedShape(1, 1, 3));
    // Each damage works on a fresh copy of the good bytes, so the forms do not add up. The header
    // is that of v1_groups, and good also tells where its fields lie, which lets the lambdas aim
    // at single bits.
    auto damaged = [&](const char* name, auto damage) {
        std::vector<std::uint8_t> bytes = good.bytes;
        damage(bytes);
        add(name, seedInput(true, 0, 13, 10, 3, lo, lo, hi, hi, 0, bytes));
    };
    damaged("cut_header", [](auto& b) { b.resize(9); });
    damaged("cut_nodes", [&](auto& b) { b.resize(good.nodeDataAt + 3); });
    damaged("width_33", [](auto& b) { b[12] = 33; });
    // Low byte first this is 0x4000, one more than 0x3FFF, the largest number the queries' 14-bit
    // group mask lets through.
    damaged("groups_0x4000", [](auto& b) { b[14] = 0x00, b[15] = 0x40; });
    // Bit positions count from the start of the index, hence the byte offset times 8.
    damaged("column_beyond_band", [&](auto& b) { w::patchBits(b, good.nodeDataAt * 8, 63, 11); });
    // A negative entry in children means there is no position to patch. The first node's existing
    // children get a position with every bit set, the largest the field can hold.
    damaged("child_past_nodes", [&](auto& b) {
        for (int k = 0; k < 4; ++k)
            if (good.nodes[0].children[k] >= 0)
                w::patchBits(b, good.nodeDataAt * 8 + good.nodes[0].childPositionBit[k], ~0ull,
                             good.childPositionWidth);
    });
    // Every child position in the tree now points at the body of the first node, so different
    // parents lead to the same data.
    damaged("shared_children", [&](auto& b) {
        for (const auto& n : good.nodes)
            for (int k = 0; k < 4; ++k)
                if (n.children[k] >= 0)
                    w::patchBits(b, good.nodeDataAt * 8 + n.childPositionBit[k], good.nodes[0].bodyBit,
                                 good.childPositionWidth);
    });
    damaged("records_short", [](auto& b) { b[7] = 0xFF; });

    // Found by fuzzing, kept byte for byte: a query rectangle at the west
    // end of the 32-bit range and a cell at the east end, whose squared
    // distance passed 2^63.
    add("found_wide_rectangle",
        std::vector<std::uint8_t>{
            0x09, 0x0C, 0x1B, 0x35, 0x6C, 0xFE, 0x7F, 0x00, 0x00, 0x35, 0x6C, 0xFE, 0x7F, 0x00, 0x00, 0x00,
            0x1C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0xFE,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x7B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x96, 0x00, 0x00,
            0x00, 0x0A, 0x05, 0x03, 0x03, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x0A,
        });
    // Found by fuzzing, kept byte for byte: a nearest query whose running
    // key stood at the largest squared distance when its queue ran dry.
    add("saturated_running_key",
        std::vector<std::uint8_t>{
            0x09, 0x0C, 0x1B, 0x35, 0x6C, 0x53, 0x5E, 0x1F, 0x64, 0x0F, 0x6C, 0xFE, 0x7F, 0x00, 0x00, 0x00,
            0x1C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x09, 0x0A, 0x00, 0x03, 0x00,
            0x00, 0xFE, 0x00, 0xFE, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x01, 0x04, 0x00, 0x7B, 0x00, 0x00,
            0x00, 0x96, 0x00, 0x00, 0x00, 0x0A, 0x05, 0x03, 0x03, 0x00, 0x03, 0x00, 0x0A, 0x00, 0x00, 0x00,
            0x0B, 0x00, 0x01, 0x00, 0x0C, 0x00, 0x01, 0x00, 0xDF, 0x03, 0x2C, 0x50, 0x54, 0x4B, 0x82, 0xCF,
            0x30, 0x5F, 0xD0, 0x2D, 0xF3, 0x41, 0xF6, 0xF9, 0x35, 0x89, 0xE7, 0xA8, 0x4B, 0x18, 0x00, 0x61,
            0xFD, 0x5D, 0x00, 0x00, 0xFE, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x4E, 0x32, 0x6F,
            0x73, 0x31, 0x31, 0x49, 0xAB, 0xB7, 0xE0, 0xF3, 0xF1, 0x67, 0x20, 0x84, 0x40, 0x10, 0x83, 0x94,
            0x4A, 0x15, 0xAE, 0x19, 0xEC, 0x3D, 0x8F, 0x80, 0xEF, 0x49, 0xA8, 0xA3, 0x98, 0x02, 0x12, 0x04,
            0x31, 0x48, 0xC9, 0x75, 0x17, 0x92, 0x62, 0x9E, 0xB7, 0x2F, 0x91, 0x62, 0xBE, 0x00, 0xE0, 0x8C,
            0x5B, 0xEE, 0x60, 0x60, 0x0E, 0x4A, 0xAA, 0xDE, 0xA3, 0x2F, 0xB5, 0xD8, 0xE7, 0xE8, 0xE3, 0x90,
            0x48, 0x62, 0x70, 0x58, 0x73, 0x0F, 0x96, 0x9B, 0x73, 0x0A, 0x05,
        });
    return seeds;
}

// The seeds are built afresh on each run, so a change in the writer's output, the town, a shape or
// a header value changes the bytes handed over here.
TEST(SpatialIndexTest, FuzzSeedCorpusIsTheWritersIndexes) {
    testing::expectCommittedFuzzSeeds(__FILE__, "spatialindex_fuzz", spatialIndexFuzzSeeds());
}

}  // namespace
}  // namespace map
