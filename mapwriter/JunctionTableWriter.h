// The atlas index's junction tables (the border node tables) written record
// by record, and broken ones: five bit-packed tables, each flushed to a whole
// byte, then their directory of seven 32-bit words and seven 5-bit widths.
//
//   A members:  32 bits element id, 1 bit 0, 1 bit flag
//   B groups:   first member (member width), member count (size width),
//               32 bits x, 32 bits y
//   C entries:  32 bits element id, group (width of the group count), 1 bit flag
//   D runs:     1 bit 0 (run-first width), first entry (item width),
//               entry count (run-length width)
//   E maps:     first run (run width), run count (map-run width)
//   directory:  positions A, B, C, E, D, group count, map count; widths
//               member, size, item, run length, run first, run, map run
//               (a width of 32 stored as 0)
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace map::writer {

struct JunctionMemberRecord {
    std::uint32_t id = 0;
    bool flag = false;
};

struct JunctionGroupRecord {
    std::uint32_t firstMember = 0;
    std::uint32_t memberCount = 0;
    std::int32_t x = 0, y = 0;
};

struct JunctionEntryRecord {
    std::uint32_t id = 0;
    std::uint32_t group = 0;
    bool flag = false;
};

struct JunctionRunRecord {
    std::uint32_t firstEntry = 0;
    std::uint32_t length = 0;
};

struct JunctionMapLine {
    std::uint32_t firstRun = 0;
    std::uint32_t runCount = 0;
};

struct JunctionTableRecords {
    std::vector<JunctionMemberRecord> members;
    std::vector<JunctionGroupRecord> groups;
    std::vector<JunctionEntryRecord> entries;
    std::vector<JunctionRunRecord> runs;
    std::vector<JunctionMapLine> maps;

    // Widths fitted to the records unless given (the broken variants).
    std::optional<std::uint32_t> memberWidth, sizeWidth, itemWidth, runLengthWidth, runFirstWidth, runWidth,
        mapRunWidth, groupWidth;
    std::optional<std::uint32_t> groupCount, mapCount;
    // Directory words 0 to 4 (A, B, C, E, D) in place of the true positions.
    std::optional<std::uint32_t> positions[5];
    // Bytes before the tables, so that positions are not 0.
    std::uint32_t lead = 0;
    // Cuts the written bytes to this length (0: whole).
    std::size_t cutTo = 0;
};

struct WrittenJunctionTable {
    std::vector<std::uint8_t> bytes;
    std::uint32_t directory = 0;
};

WrittenJunctionTable writeJunctionTable(const JunctionTableRecords& records);

// A junction: its members (map number, local id, flag) and point.
struct JunctionMemberDescription {
    std::uint32_t mapNumber = 0;
    std::uint32_t localId = 0;
    bool flag = false;
};
struct JunctionDescription {
    std::vector<JunctionMemberDescription> members;
    std::int32_t x = 0, y = 0;
};

// The records that atlas creation makes of the junctions: members sorted by
// map, one entry per member in its map's run, one run per map with members,
// a line for every map up to the highest.
JunctionTableRecords junctionTableRecords(const std::vector<JunctionDescription>& junctions);

}  // namespace map::writer
