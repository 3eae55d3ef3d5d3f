// The tmctable_fuzz corpus, made by the map file writer: tables with and
// without digit lists and points, the widest header, the edge scales, and
// broken forms the reader refuses (too many digits, a key wider than 32
// bits, counts past the data, records out of order).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "tools/mapwriter/TmcTableWriter.h"

namespace map {
namespace {

using writer::TmcTableDescription;
using writer::writeTmcTable;

// Keys 5, 7, 7, 7, 9 give a run with neighbours on both sides, and code 1201 lies one past the
// last code, 1000 + 200.
TmcTableDescription town() {
    TmcTableDescription t;
    t.firstCode = 1000;
    t.codeWidth = 8;
    t.codeRange = 200;
    t.keyWidth = 12;
    t.main = {{5, true, 1, false},
              {7, true, 10, false},
              {7, false, 20, true},
              {7, true, 30, false},
              {9, false, 40, true}};
    t.digitWidths = {4, 4};
    t.digitLists = {{1003, false, {3, 5}},
                    {1003, false, {1, 2}},
                    {1003, true, {9, 9}},
                    {1200, false, {1, 1}},
                    {1201, false, {2, 2}}};
    t.scale = 20;
    t.xWidth = 10;
    t.yWidth = 10;
    t.baseX = 100;
    t.baseY = 200;
    t.points = {{1003, false, 1, 2}, {1003, true, 3, 4}, {1200, false, 5, 6}, {1201, false, 7, 8}};
    return t;
}

// Each seed starts again from town(), so a change made for one does not leak into the next, except
// that scale0 builds on scale31. TmcLocationTable_test.cpp builds its corpus under the same
// tmctable_fuzz name, so the tables in both files have to stay alike.
testing::FuzzSeeds fuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, const TmcTableDescription& t) {
        seeds.emplace_back(name, writeTmcTable(t));
    };
    add("town", town());

    // With no digit widths the header stops after the digit count, and points go as well as digit
    // lists.
    TmcTableDescription t = town();
    t.digitWidths.clear();
    add("no_digits", t);

    t = town();
    t.main.clear();
    add("no_main", t);

    t = town();
    t.scale = 31;
    add("scale31", t);
    // The base fields are as wide as the scale, so at scale 0 there is no room for a base.
    t.scale = 0;
    t.baseX = t.baseY = 0;
    add("scale0", t);

    TmcTableDescription wide;
    wide.firstCode = 65000;
    wide.codeWidth = 31;
    wide.codeRange = 40;
    wide.keyWidth = 32;
    wide.main = {{0xFFFFFFFF, true, 5, true}, {1, false, 6, false}};
    wide.digitWidths = std::vector<std::uint8_t>(7, 31);
    wide.digitLists = {{65010, false, {1, 2, 3, 4, 5, 6, 7}}};
    wide.scale = 31;
    wide.xWidth = 31;
    wide.yWidth = 31;
    wide.baseX = 0x7FFFFFFF;
    wide.points = {{65010, true, 1, 0x7FFFFFFF}};
    add("widest_header", wide);

    t = town();
    // One digit more than the reader's limit of seven.
    t.digitWidths = std::vector<std::uint8_t>(8, 1);
    add("eight_digits", t);

    t = town();
    t.keyWidth = 33;
    add("key_width33", t);

    t = town();
    // Six records of 22 bits end at bit 550, while the data holds 528.
    t.mainCount = 6;
    add("main_count_past_end", t);

    t = town();
    t.pointCount = 0xFFFFFFFF;
    add("point_count_huge", t);

    t = town();
    // With key 9 first, a binary search for 5 or 7 stops at record 0.
    t.sortRecords = false;
    t.main = {{9, false, 40, true}, {7, true, 10, false}, {5, true, 1, false}, {7, false, 20, true}};
    t.points = {{1200, false, 5, 6}, {1003, true, 3, 4}, {1003, false, 1, 2}};
    add("unsorted", t);
    return seeds;
}

TEST(TmcLocationTable, FuzzSeedCorpusIsTheWritersTables) {
    // The tables are written afresh on each run, so a change in the writer's output shows up here.
    testing::expectCommittedFuzzSeeds(__FILE__, "tmctable_fuzz", fuzzSeeds());
}

}  // namespace
}  // namespace map
