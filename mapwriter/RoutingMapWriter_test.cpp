/*
 * Builds small routing maps from one shared description and reads words at known byte offsets back
 * out of the result. Each test starts from a fresh description, runs the writer and compares what
 * is stored with the positions the writer reports beside the bytes. Those of the map count from
 * its first byte, while the graph's named positions count from the graph's own first byte and need
 * the graph base added. Many expected numbers come straight from the description, so changing a
 * value there moves expectations in several tests.
 */
#include "mapwriter/RoutingMapWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace map::writer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bytes are promoted to int, so the top one is made unsigned before its shift: 0x80 << 24 would
// not fit in an int. A position behind the end makes at() throw, which fails the test.
std::uint32_t u32(const Bytes& b, std::size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
std::uint32_t u16(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }

// Section 1 has bytes and section 6 a bare length, so both kinds of table entry occur beside empty
// ones. Directory word i is i + 1, except word 3, which stays 0.
RoutingMapDescription description() {
    RoutingMapDescription d;
    d.header.version = 22;
    d.header.stamp = 77;
    d.graph.version = 28;
    d.texts = {u"North", u"South"};
    d.sections[1].bytes = Bytes{9, 8, 7};
    d.sections[6].length = 12;
    d.directory = {1, 2, 3, 0, 5, 6, 7, 8};
    d.tableEncoding = 1;
    d.outline.fill(0x33);
    return d;
}

TEST(RoutingMapWriter, TheHeaderLocatesTheGraphTheSectionTableAndTheDirectory) {
    const WrittenRoutingMap m = writeRoutingMap(description());
    const Bytes& b = m.bytes;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "GYRM");
    EXPECT_EQ(u32(b, 4), 22u);
    EXPECT_EQ(u32(b, 8), b.size());
    EXPECT_EQ(u32(b, 92), m.dataOffset);
    EXPECT_EQ(std::string(b.begin() + m.dataOffset, b.begin() + m.dataOffset + 4), "YRRF");
    // The data offset names the graph's header, which need not be the graph's first byte.
    EXPECT_EQ(m.dataOffset, m.graphBase + m.graph.headerOffset);
    EXPECT_EQ(u32(b, 240), m.sectionTable);
    EXPECT_EQ(u32(b, 252), m.directory);
    EXPECT_EQ(b.at(281), 1);
    for (std::size_t i = 320; i < 496; ++i) ASSERT_EQ(b.at(i), 0x33) << i;

    // The directory ends the file, behind the graph.
    EXPECT_GT(m.directory, m.dataOffset);
    EXPECT_EQ(m.directory + 32, b.size());
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(u32(b, m.directory + 4 * i), i == 3 ? 0u : i + 1) << i;
}

TEST(RoutingMapWriter, AnAdditionalIndexFollowsTheDirectoryAtItsWordThree) {
    RoutingMapDescription d = description();
    d.additionalIndex = Bytes{0xA1, 0xA2, 0xA3};
    const WrittenRoutingMap m = writeRoutingMap(d);
    const Bytes& b = m.bytes;
    // The description gives word 3 as 0; with an index it becomes 32, the size of the directory's
    // eight 4-byte words. Word 4 keeps its given 5.
    EXPECT_EQ(u32(b, m.directory + 12), 32u);
    EXPECT_EQ(u32(b, m.directory + 16), 5u);
    EXPECT_EQ(Bytes(b.begin() + m.directory + 32, b.end()), (Bytes{0xA1, 0xA2, 0xA3}));
    EXPECT_EQ(u32(b, 8), b.size());
}

TEST(RoutingMapWriter, JunctionTablesGoIntoTheGraph) {
    RoutingMapDescription d = description();
    GraphTables t;
    t.junctions = {JunctionRecord{2, true, 0, false, std::array<std::uint32_t, 2>{1, 2}, {}},
                   JunctionRecord{0, true, 1, true, std::nullopt, {}}};
    d.tables = t;
    const WrittenRoutingMap m = writeRoutingMap(d);
    const std::uint32_t keys = m.graph.positions.at("keys");
    const std::uint32_t edgeWidth = 20;  // the graph's edge offset width
    // Sorted by the from edge: edge 0 forward to edge 1 comes first.
    const std::uint32_t first = u32(m.graph.bytes, keys);
    // From bit 0 up, the word holds the 20-bit from edge, a forward bit and, in the 11 bits left,
    // the low bits of the to edge.
    EXPECT_EQ(first & ((1u << edgeWidth) - 1), 0u);
    EXPECT_EQ((first >> edgeWidth) & 1u, 1u);
    EXPECT_EQ((first >> (edgeWidth + 1)) & 0x7FFu, 1u);
}

TEST(RoutingMapWriter, SectionPositionsAreStoredAsDistancesBackFromTheTable) {
    const WrittenRoutingMap m = writeRoutingMap(description());
    const Bytes& b = m.bytes;
    const std::uint32_t table = m.sectionTable;
    for (std::uint32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // Each entry takes 8 bytes, the distance and then the length. A distance of 0 stands for a
        // section without bytes, even where a length is given, as in section 6.
        const std::uint32_t back = u32(b, table + 8 * i);
        const std::uint32_t length = u32(b, table + 8 * i + 4);
        if (i == 1) {
            EXPECT_EQ(table - back, m.sectionPositions[1]);
            EXPECT_EQ(length, 3u);
            EXPECT_EQ(b.at(m.sectionPositions[1]), 9);
        } else {
            EXPECT_EQ(back, 0u);
            EXPECT_EQ(length, i == 6 ? 12u : 0u);
        }
    }

    RoutingMapDescription without = description();
    without.withSectionTable = false;
    without.withDirectory = false;
    const WrittenRoutingMap plain = writeRoutingMap(without);
    EXPECT_EQ(u32(plain.bytes, 240), 0u);
    EXPECT_EQ(u32(plain.bytes, 252), 0u);
}

TEST(RoutingMapWriter, TheTextAreaEndsInTheLanguageTable) {
    const struct {
        std::vector<RoutingMapTextLanguage> further;
        std::uint32_t count;
    } cases[] = {{{}, 0}, {{{1031, {u"Nord", u"Sued"}}, {1036, {u"Nord", u"Sud"}}}, 2}};
    for (const auto& c : cases) {
        RoutingMapDescription d = description();
        d.furtherTexts = c.further;
        const WrittenRoutingMap m = writeRoutingMap(d);
        const std::uint32_t text = m.graphBase + m.graph.positions.at("text");
        const std::uint32_t end = m.graphBase + m.graph.positions.at("textend");
        EXPECT_LT(text, end);
        // The count leaves out the graph's own language, so it is 0 when only the description's
        // texts are given. The first further language's id follows right behind it, at byte 6.
        EXPECT_EQ(u16(m.bytes, end + 4), c.count);
        if (c.count != 0) {
            EXPECT_EQ(u16(m.bytes, end + 6), 1031u);
        }
    }
}

}  // namespace
}  // namespace map::writer
