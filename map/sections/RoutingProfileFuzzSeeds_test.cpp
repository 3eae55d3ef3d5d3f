// The routingprofile_fuzz corpus, made by the map file writer: single
// profiles with and without the tag, on and off a byte boundary, tables over
// their limits, profile blocks of 3 and of 33 profiles, descriptor tables of
// the three levels, an unknown level, and cut and misplaced tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/ByteSink.h"
#include "mapwriter/RoutingProfileWriter.h"

namespace map {
namespace {

namespace w = writer;

struct ProfileSeed {
    std::vector<w::RoutingProfileRecord> profiles;
    bool block = false;
    std::uint32_t bitOffset = 0;
    std::vector<w::RoadClassRecord> classes;
    std::uint32_t level = 0;
    // Written into the header in place of the real level and count.
    std::int32_t storedLevel = -1;
    std::int32_t storedCount = -1;
    // Set: the table offset written instead of the real one.
    std::int64_t storedOffset = -1;
};

// The fuzz target's input: table offset, level, count, flags, bit offset;
// then the profiles and the descriptor table behind them.
std::vector<std::uint8_t> seedBytes(const ProfileSeed& s) {
    w::BitSink bits;
    bits.put(0, static_cast<int>(s.bitOffset));
    if (s.block)
        w::writeProfileBlock(bits, s.profiles);
    else
        for (const w::RoutingProfileRecord& p : s.profiles) w::writeRoutingProfile(bits, p);
    const std::vector<std::uint8_t> table = w::writeRoadClassTable(s.classes, static_cast<int>(s.level));

    w::ByteSink out;
    const std::uint32_t offset = static_cast<std::uint32_t>(8 + bits.bytes().size());
    out.u32(s.storedOffset >= 0 ? static_cast<std::uint32_t>(s.storedOffset) : offset);
    out.u8(s.storedLevel >= 0 ? static_cast<std::uint32_t>(s.storedLevel) : s.level);
    out.u8(s.storedCount >= 0 ? static_cast<std::uint32_t>(s.storedCount) : s.classes.size());
    out.u8(s.block ? 1 : 0);
    out.u8(s.bitOffset);
    out.bytes(bits.bytes());
    out.bytes(table);
    return out.data();
}

w::RoutingProfileRecord plainProfile(std::int32_t kind) {
    w::RoutingProfileRecord p;
    p.kindWord = kind;
    p.speeds = {30, 50, 90};
    p.turnCosts = {0, 40, 200, 600, -1, 60, 300};
    return p;
}

w::RoutingProfileRecord taggedProfile(std::int32_t version, std::int32_t kind) {
    w::RoutingProfileRecord p = plainProfile(kind);
    p.tagged = true;
    p.recordVersion = version;
    p.tableI = {6, 8, 9, 11, 12, 1, 1, 1};
    p.tableH = {4, 6};
    p.parameterA = 2;
    p.tableF = {16, 32};
    p.tableG = {1, 2};
    return p;
}

std::vector<w::RoadClassRecord> threeClasses() {
    w::RoadClassRecord road;
    road.classValueA = 3;
    road.category = 1;
    road.restrictions = 0x24;
    road.value24 = 1200;
    road.value8 = 4;
    w::RoadClassRecord ferry;
    ferry.flag7 = true;
    ferry.category = 10;
    ferry.flag25 = true;
    ferry.flag30 = true;
    ferry.value16 = 0x1234;
    w::RoadClassRecord path;
    path.category = 27;
    path.restrictions = 0xFF;
    path.classValueD = 2;
    path.flag31 = true;
    return {road, ferry, path};
}

testing::FuzzSeeds routingProfileFuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&](const char* name, const ProfileSeed& s) { seeds.emplace_back(name, seedBytes(s)); };

    add("plain_level0", {{plainProfile(1)}, false, 0, threeClasses(), 0});
    add("tagged_v4_level1", {{taggedProfile(4, 27)}, false, 0, threeClasses(), 1});
    add("tagged_v2_bit5_level2", {{taggedProfile(2, 3)}, false, 5, threeClasses(), 2});

    w::RoutingProfileRecord over = taggedProfile(4, 2);
    over.speeds.assign(40, 70);
    over.turnCosts.assign(9, 100);
    over.tableI.assign(12, 3);
    add("over_limits", {{over}, false, 3, threeClasses(), 1});

    add("block_3",
        {{plainProfile(2), taggedProfile(3, 5), taggedProfile(4, 30)}, true, 0, threeClasses(), 2});
    std::vector<w::RoutingProfileRecord> many(33, w::RoutingProfileRecord{});
    add("block_33", {many, true, 0, {}, 0});

    ProfileSeed unknownLevel{{plainProfile(1)}, false, 0, threeClasses(), 2};
    unknownLevel.storedLevel = 3;
    add("level_3", unknownLevel);

    ProfileSeed cutDescriptors{{plainProfile(1)}, false, 0, threeClasses(), 2};
    cutDescriptors.storedCount = 5;
    add("descriptors_past_end", cutDescriptors);

    ProfileSeed far{{taggedProfile(4, 1)}, false, 0, threeClasses(), 1};
    far.storedOffset = 0x7FFFFFF0;
    add("table_far", far);

    std::vector<std::uint8_t> cut = seedBytes({{taggedProfile(4, 27)}, false, 0, {}, 0});
    cut.resize(cut.size() - 6);
    seeds.emplace_back("profile_cut", cut);
    return seeds;
}

TEST(RoutingProfileFuzzSeedsTest, CorpusIsTheWritersProfilesAndDescriptors) {
    testing::expectCommittedFuzzSeeds(__FILE__, "routingprofile_fuzz", routingProfileFuzzSeeds());
}

}  // namespace
}  // namespace map
