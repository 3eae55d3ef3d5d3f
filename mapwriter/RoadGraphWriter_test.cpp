/*
 * Reads the bytes of writeRoadGraph back as little-endian words and compares them with the
 * description and with the table positions the writer reports. A second test checks which version
 * accepts class entries.
 */
#include "mapwriter/RoadGraphWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace map::writer {
namespace {

// The last byte is widened before its shift, since a set top bit moved up by 24 would not fit a
// signed int. Four bytes from at on must exist, as operator[] does not check.
std::uint32_t wordAt(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

TEST(RoadGraphWriter, TheHeaderFollowsItsTablesAndLocatesThemBackwards) {
    RoadGraphDescription d;
    d.version = 26;
    d.nodeCount = 12;
    d.language = 1033;
    d.classes.resize(2);
    const WrittenRoadGraph g = writeRoadGraph(d);
    const std::uint32_t h = g.headerOffset;
    ASSERT_EQ(h % 4, 0u);
    EXPECT_EQ(wordAt(g.bytes, h), 0x46525259u);  // "YRRF"
    EXPECT_EQ(wordAt(g.bytes, h + 4), 26u);
    EXPECT_EQ(wordAt(g.bytes, h + 12), 12u);
    EXPECT_EQ(wordAt(g.bytes, h + 64), 2u);  // class count
    EXPECT_EQ(wordAt(g.bytes, h + 72) & 0xFFFF, 1033u);
    // The back distances from word 21 on: edge index, text end, border list,
    // adjacency, classes, first table, texts, x, y.
    const char* rows[] = {"edgeindex", "textend", "borders", "adjacency", "descriptors",
                          "first",     "text",    "x",       "y"};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i]);
        // Word 21 is byte 84, so "borders" at i = 2 is read from h + 92.
        EXPECT_EQ(wordAt(g.bytes, h + 84 + 4 * i), h - g.positions.at(rows[i]));
        EXPECT_LT(g.positions.at(rows[i]), h);
    }
}

TEST(RoadGraphWriter, ClassEntriesNeedTheViaTables) {
    RoadGraphDescription d;
    d.version = 25;
    // The via tables are on in both calls, so the version alone makes the first one throw.
    d.viaTables = true;
    d.classEntryGroups = std::vector<std::vector<ClassEntryRecord>>{{ClassEntryRecord{}}};
    EXPECT_THROW(writeRoadGraph(d), std::invalid_argument);
    d.version = 26;
    EXPECT_NO_THROW(writeRoadGraph(d));
}

}  // namespace
}  // namespace map::writer
