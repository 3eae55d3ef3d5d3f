// The junctiontable_fuzz corpus, made by the map file writer: sound tables
// (two junctions over three maps, one map in the long id form, an empty
// table, a directory with data behind it) and the damaged ones the reader
// refuses (a short directory, tables out of order, counts and records
// beyond their tables).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/JunctionTableWriter.h"

namespace map {
namespace junctiontableseeds {

namespace w = writer;

std::vector<w::JunctionDescription> seedJunctions() {
    return {{{{2, 3, false}, {5, 7, true}, {40, 9, true}}, 1000, 2000},
            {{{2, 1, true}, {5, 2, false}}, -5000, -7},
            {{{5, 11, true}, {9, 4, true}}, 7, 8}};
}

// placeByte: the fuzz input's first byte; behind the table come as many
// bytes as its low 4 bits say, so that the directory is where it tells.
std::vector<std::uint8_t> seedOf(const std::function<void(w::JunctionTableRecords&)>& change,
                                 std::uint8_t placeByte = 0,
                                 const std::vector<w::JunctionDescription>& junctions = seedJunctions()) {
    w::JunctionTableRecords records = w::junctionTableRecords(junctions);
    records.lead = 5;
    change(records);
    std::vector<std::uint8_t> bytes{placeByte};
    const std::vector<std::uint8_t> table = w::writeJunctionTable(records).bytes;
    bytes.insert(bytes.end(), table.begin(), table.end());
    bytes.insert(bytes.end(), placeByte & 15, 0xEE);
    return bytes;
}

TEST(JunctionTableFuzzSeeds, CommittedSeedsAreWhatTheWriterMakes) {
    const testing::FuzzSeeds seeds = {
        {"three_junctions", seedOf([](auto&) {})},
        {"data_behind", seedOf([](auto&) {}, 9)},
        {"empty", seedOf([](auto&) {}, 0, {})},
        {"wide_fields", seedOf([](auto& r) {
             r.memberWidth = 32;
             r.itemWidth = 32;
             r.runWidth = 32;
         })},
        {"directory_short", seedOf([](auto& r) { r.cutTo = w::writeJunctionTable(r).bytes.size() - 2; })},
        {"tables_out_of_order", seedOf([](auto& r) { r.positions[0] = 100; })},
        {"junction_count_beyond", seedOf([](auto& r) { r.groupCount = 1000; })},
        {"map_count_beyond", seedOf([](auto& r) { r.mapCount = 1u << 30; })},
        {"members_beyond", seedOf([](auto& r) { r.groups[1].memberCount = 9; })},
        {"runs_beyond", seedOf([](auto& r) { r.maps[9].runCount = 7; })},
        {"entries_beyond", seedOf([](auto& r) { r.runs[0].length = 12; })},
        {"entry_of_no_junction", seedOf([](auto& r) { r.entries[1].group = 3; })},
        {"unsorted_entries", seedOf([](auto& r) { std::swap(r.entries[0].id, r.entries[1].id); })},
    };
    testing::expectCommittedFuzzSeeds(__FILE__, "junctiontable_fuzz", seeds);
}

}  // namespace junctiontableseeds
}  // namespace map
