/*
 * Checks the bits that the graph table writers put out, field by field, against positions the
 * written graph reports by name. The first test codes single values into a BitSink; the other two
 * write a small graph and read its bytes back with s32At() and bits(), which takes a bit position
 * and a length. Positions from g.positions are bytes, so they are multiplied by 8 before bits()
 * reads there.
 */
#include "mapwriter/GraphTablesWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "mapwriter/BitSink.h"
#include "mapwriter/WrittenBits.h"

namespace map::writer {
namespace {

using testing::bits;

// Reads four bytes, lowest first. The top byte is widened to unsigned before its shift so that a
// set bit 31 never lands in the sign bit of an int.
std::int32_t s32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                     (std::uint32_t{b[at + 3]} << 24));
}

TEST(GraphTablesWriter, IndexCodedValuesTakeTheFirstWidthThatHoldsThem) {
    // Clear bits 16..31: sixteen widths of 16 to 31 bits, indexes of 4 bits.
    const auto table = indexTableOf(0x0000FFFFu);
    EXPECT_EQ(table[0], 16);
    EXPECT_EQ(table[15], 31);
    EXPECT_EQ(table[16], 255);
    EXPECT_EQ(table[32], 4);
    EXPECT_EQ(indexTableOf(0xFFFFFFFFu)[32], 0);

    struct Case {
        std::uint32_t value, index, width;
    };
    // 65535 still fits 16 bits and takes index 0; 65536 needs 17 and takes index 1. The last case
    // fills the widest entry, 31 bits at index 15, so the next value up, 0x80000000, has no width
    // and must throw.
    const Case cases[] = {{0, 0, 16}, {65535, 0, 16}, {65536, 1, 17}, {70000, 1, 17}, {0x7FFFFFFF, 15, 31}};
    for (const Case& c : cases) {
        BitSink s;
        putIndexCoded(s, table, c.value);
        ASSERT_EQ(s.bitCount(), 4 + c.width) << c.value;
        EXPECT_EQ(bits(s.bytes(), 0, 4), c.index) << c.value;
        EXPECT_EQ(bits(s.bytes(), 4, static_cast<int>(c.width)), c.value) << c.value;
    }
    BitSink s;
    EXPECT_THROW(putIndexCoded(s, table, 0x80000000u), std::invalid_argument);
}

TEST(GraphTablesWriter, TheNodeLinkDirectoryPointsAtItsIndexAndList) {
    RoadGraphDescription d;
    d.edgeCount = 3;
    GraphTables t;
    t.linkIndexWidth = 4;
    t.nodeLinks = std::vector<std::vector<std::uint32_t>>{{2, 5}, {}, {1}};
    const WrittenRoadGraph g = writeGraphWithTables(d, t);
    const std::size_t directory = g.positions.at("links");
    const std::size_t index = g.positions.at("further");
    EXPECT_EQ(g.bytes[directory + 5], 4);
    // The stored words are signed offsets from the directory's own first byte, not file positions.
    EXPECT_EQ(directory + s32At(g.bytes, directory + 7), index);
    const std::size_t list = directory + s32At(g.bytes, directory + 11);
    EXPECT_EQ(s32At(g.bytes, directory + 15), 3);
    // Starts 0, 2, 2; links of edge id bits + 1 = 3 bits.
    EXPECT_EQ(bits(g.bytes, index * 8, 12), 0u | 2u << 4 | 2u << 8);
    EXPECT_EQ(bits(g.bytes, list * 8, 9), 2u | 5u << 3 | 1u << 6);
}

TEST(GraphTablesWriter, JunctionKeysAreSortedAndLeadToTheirPayloads) {
    RoadGraphDescription d;
    d.edgeOffsetWidth = 6;
    GraphTables t;
    JunctionRecord late{5, false, 1, true, std::nullopt, {JunctionSignpostRecord{}}};
    JunctionRecord early{2, true, 3, false, std::nullopt, {}};
    // Given in descending key order on purpose: the key checks below expect 2 before 5.
    t.junctions = {late, early};
    const WrittenRoadGraph g = writeGraphWithTables(d, t);
    const std::size_t keys = g.positions.at("keys") * 8;
    const std::size_t payloads = g.positions.at("payloads") * 8;
    // 6 + 1 + 6 + 1 bits of key, then the payload offset in as many bits as
    // the largest, 2, takes.
    EXPECT_EQ(bits(g.bytes, keys, 16), 2u | 1u << 6 | 3u << 7);
    const std::uint64_t second = bits(g.bytes, keys + 14 + 2, 14);
    EXPECT_EQ(second, 5u | 1u << 13 | 1u << 7);
    const std::uint64_t secondOffset = bits(g.bytes, keys + 16 + 14, 2);
    // early's payload: no values, no groups (bits 0, 0).  late's: no values,
    // one empty group (1, then 0 texts, 0 lanes), then the end (0).
    EXPECT_EQ(secondOffset, 2u);
    // Payload offsets count bits, so the offset is added to a bit position directly.
    EXPECT_EQ(bits(g.bytes, payloads + secondOffset, 5), 0b00010u);
}

}  // namespace
}  // namespace map::writer
