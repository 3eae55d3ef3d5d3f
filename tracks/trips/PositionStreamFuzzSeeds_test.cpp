// The positionstream_fuzz and trackcache_fuzz corpora, assembled byte by
// byte: streams of full records, negative coordinates, values left out, a
// record of another kind, a cut record and another version; cache files of
// one and two block sets, levels left empty, a wrong signature, a cut
// between an x and its y and a count with nothing behind it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"

namespace tracks {
namespace {

using SeedBytes = std::vector<std::uint8_t>;

void seedU32(SeedBytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Takes the values as they are stored, already shifted and scaled, and clamps nothing, so seeds
// can hold what the writer would not produce. One kind byte, six words and four single bytes make
// the 29 of a record.
SeedBytes seedRecord(std::int32_t x, std::int32_t y, std::int32_t ellipsoid, std::int32_t seaLevel,
                     std::uint32_t seconds, std::uint32_t speed, std::uint8_t hdop, std::uint8_t vdop,
                     std::uint8_t satellites, std::uint8_t mode) {
    SeedBytes r{0xFF};
    seedU32(r, static_cast<std::uint32_t>(x));
    seedU32(r, static_cast<std::uint32_t>(y));
    seedU32(r, static_cast<std::uint32_t>(ellipsoid));
    seedU32(r, static_cast<std::uint32_t>(seaLevel));
    seedU32(r, seconds);
    seedU32(r, speed);
    r.insert(r.end(), {hdop, vdop, satellites, mode});
    return r;
}

// Neither the version nor the length of a record is checked, which lets the seeds below be
// malformed on purpose.
SeedBytes seedStream(std::uint32_t version, const std::vector<SeedBytes>& records) {
    SeedBytes s;
    seedU32(s, version);
    for (const SeedBytes& r : records) s.insert(s.end(), r.begin(), r.end());
    return s;
}

// A drive of a few records north-east, one second apart.
std::vector<SeedBytes> seedDrive(std::uint32_t count) {
    std::vector<SeedBytes> records;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto step = static_cast<std::int32_t>(i);
        // In stored units: each step moves 40 * 32 = 1280 map units in x and 800 in y, and speeds
        // run 87.6, 87.9, 88.2 km/h. The dilutions are 1.5 and 2.5.
        records.push_back(seedRecord(0x00800000 + 40 * step, 0x00400000 + 25 * step, 473 + step, 5127 + step,
                                     1778149230 + i, 876 + 3 * i, 15, 25, 9, 3));
    }
    return records;
}

// A point count followed by x, y pairs; an empty list still yields its count, four zero bytes.
SeedBytes seedBlock(const std::vector<std::pair<std::int32_t, std::int32_t>>& points) {
    SeedBytes b;
    seedU32(b, static_cast<std::uint32_t>(points.size()));
    for (const auto& [x, y] : points) {
        seedU32(b, static_cast<std::uint32_t>(x));
        seedU32(b, static_cast<std::uint32_t>(y));
    }
    return b;
}

// The total is written as given and not derived from the blocks, so each caller has to make it
// agree with them.
SeedBytes seedCache(std::uint32_t total, const std::vector<SeedBytes>& blocks) {
    SeedBytes c{'M', 'P', 'F', '1'};
    seedU32(c, total);
    for (const SeedBytes& b : blocks) c.insert(c.end(), b.begin(), b.end());
    return c;
}

map::testing::FuzzSeeds positionStreamSeeds() {
    std::vector<SeedBytes> cut = seedDrive(3);
    SeedBytes threeAndCut = seedStream(1, cut);
    const SeedBytes extra = seedRecord(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
    // Ten bytes cover the kind, both coordinates and the first byte of the next word. The stream
    // is then 4 + 3 * 29 + 10 = 101 bytes long, and the reader should return three fixes, then
    // false, standing at the end.
    threeAndCut.insert(threeAndCut.end(), extra.begin(), extra.begin() + 10);

    std::vector<SeedBytes> mixed = seedDrive(3);
    // Changes just the kind byte of the second record. Its length stays 29, so the third record is
    // still found at its usual place.
    mixed[1][0] = 0x80;

    return {
        {"one_full_record", seedStream(1, seedDrive(1))},
        {"three_records_and_a_cut", threeAndCut},
        {"negative_coordinates", seedStream(1, {seedRecord(-2, -0x02000000, -123, -45, 0, 0, 0, 0, 0, 0)})},
        {"values_left_out",
         seedStream(1, {seedRecord(100, 200, 0, 0, 1700000000, 0xFFFFFFFF, 255, 255, 255, 255)})},
        {"record_of_another_kind", seedStream(1, mixed)},
        {"version_two", seedStream(2, seedDrive(1))},
        {"version_only", seedStream(1, {})},
    };
}

map::testing::FuzzSeeds trackCacheSeeds() {
    // The middle point lies 27 off the straight line between the ends; the coarser blocks are
    // given the ends alone.
    const SeedBytes line = seedBlock({{0, 0}, {1000, 27}, {2000, 0}});
    const SeedBytes ends = seedBlock({{0, 0}, {2000, 0}});
    const SeedBytes more = seedBlock({{3000, 0}, {4000, 5000}});
    SeedBytes cutInPoint = seedCache(3, {line});
    // Signature and total, the block's count, the first point, then only the x of the second; the
    // count still promises 3 points.
    cutInPoint.resize(8 + 4 + 8 + 4);
    SeedBytes countAtEnd = seedCache(2, {ends, ends, ends, ends});
    // A fifth count after four complete blocks, announcing 7 points where the file stops.
    seedU32(countAtEnd, 7);
    return {
        {"one_block_set", seedCache(3, {line, ends, ends, ends})},
        {"two_block_sets", seedCache(5, {line, ends, ends, ends, more, more, more, more})},
        {"levels_0_and_15_only", seedCache(3, {line, seedBlock({}), ends, seedBlock({})})},
        {"wrong_signature", SeedBytes{'M', 'P', 'F', '2', 3, 0, 0, 0}},
        {"cut_between_x_and_y", cutInPoint},
        {"count_at_the_end", countAtEnd},
    };
}

TEST(PositionStreamFuzzSeedsTest, CommittedSeedsMatchTheirBuilders) {
    map::testing::expectCommittedFuzzSeeds(__FILE__, "positionstream_fuzz", positionStreamSeeds());
    map::testing::expectCommittedFuzzSeeds(__FILE__, "trackcache_fuzz", trackCacheSeeds());
}

}  // namespace
}  // namespace tracks
