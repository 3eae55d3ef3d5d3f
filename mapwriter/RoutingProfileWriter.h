// The routing profiles of a road graph header (in the older form and in the
// form behind the "YRRC" tag) and the road class descriptor table of levels
// 0, 1 and 2.  Tables are written with the count they are given, so a
// profile may carry more entries than a reader keeps, and a profile block
// may hold more profiles than a graph has room for.
#pragma once

#include <cstdint>
#include <vector>

namespace map::writer {

class BitSink;

struct RoutingProfileRecord {
    // Behind the "YRRC" tag: the record version, tables I and H, then the
    // kind word.  Without it the record has neither.
    bool tagged = false;
    std::int32_t recordVersion = 4;
    std::vector<std::int32_t> tableI;
    std::vector<std::int32_t> tableH;
    std::int32_t kindWord = 1;
    std::int32_t parameterB = 10;
    std::int32_t parameterC = 9676800;
    std::int32_t parameterD = 100;
    // Stored only behind the tag with a record version of 4 or more.
    std::int32_t parameterA = 0;
    std::vector<std::int32_t> speeds;
    std::vector<std::int32_t> turnCosts;
    std::vector<std::int32_t> tableF;
    std::vector<std::int32_t> tableG;
};

// One profile, from the sink's current bit on.  Tables of more than 255
// entries cannot be counted and throw std::invalid_argument.
void writeRoutingProfile(BitSink& out, const RoutingProfileRecord& profile);
// A 32-bit count, then the profiles.
void writeProfileBlock(BitSink& out, const std::vector<RoutingProfileRecord>& profiles);

struct RoadClassRecord {
    std::uint32_t classValueA = 0;  // 3 bits
    std::uint32_t classValueB = 0;  // 3 bits
    bool flag6 = false;
    bool flag7 = false;
    // Bit i is restriction flag 8 + i.
    std::uint32_t restrictions = 0;
    std::uint32_t category = 0;     // 7 bits
    std::uint32_t classValueC = 0;  // 2 bits
    bool flag25 = false;
    bool flag26 = false;
    bool flag27 = false;
    std::uint32_t classValueD = 0;  // 2 bits
    bool flag30 = false;
    bool flag31 = false;
    // Levels 1 and 2.
    std::uint32_t value24 = 0;
    std::uint32_t value8 = 0;
    std::uint32_t secondValue8 = 0;
    // Level 2 only.
    std::uint32_t value16 = 0;
};

// The descriptors one after the other: 4 bytes each at level 0 (the first
// word's fields only), 9 at level 1, 11 at level 2.  Other levels throw
// std::invalid_argument.
std::vector<std::uint8_t> writeRoadClassTable(const std::vector<RoadClassRecord>& classes, int level);

}  // namespace map::writer
