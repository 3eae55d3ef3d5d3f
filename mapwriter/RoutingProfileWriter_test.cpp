/*
 * Writes profiles and road class descriptors and checks them byte by byte against offsets worked
 * out by hand. One profile record is reused and changed step by step, first untagged, then tagged
 * in two record versions, then with a table too long to count, so the order of those steps
 * matters. The descriptor test writes the same record twice at each level, which shows where a
 * second descriptor begins as well as what the first one holds.
 */
#include "mapwriter/RoutingProfileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "mapwriter/BitSink.h"

namespace map::writer {
namespace {

// Each byte is widened to 32 unsigned bits before shifting, so a top byte of 0x80 or more cannot
// overflow an int.
std::uint32_t wordAt(const std::vector<std::uint8_t>& b, std::size_t byte) {
    return std::uint32_t{b.at(byte)} | std::uint32_t{b.at(byte + 1)} << 8 |
           std::uint32_t{b.at(byte + 2)} << 16 | std::uint32_t{b.at(byte + 3)} << 24;
}

// The tagged form starts with the bytes of the tag and stores parameter A
// only from record version 4 on; the untagged form starts with the kind.
TEST(RoutingProfileWriterTest, WritesBothFormsWithCountedTables) {
    RoutingProfileRecord p;
    p.kindWord = 27;
    p.speeds = {30, 40};
    BitSink plain;
    writeRoutingProfile(plain, p);
    const std::vector<std::uint8_t>& a = plain.bytes();
    // Four words, the speeds' count byte with two words, then one count byte for each of the three
    // empty tables: 28 bytes.
    ASSERT_EQ(a.size(), 16u + 1 + 8 + 3);
    EXPECT_EQ(wordAt(a, 0), 27u);
    EXPECT_EQ(wordAt(a, 4), 10u);
    EXPECT_EQ(wordAt(a, 8), 9676800u);
    EXPECT_EQ(wordAt(a, 12), 100u);
    EXPECT_EQ(a[16], 2u);
    EXPECT_EQ(wordAt(a, 17), 30u);
    EXPECT_EQ(wordAt(a, 21), 40u);
    EXPECT_EQ(std::vector<std::uint8_t>(a.begin() + 25, a.end()), std::vector<std::uint8_t>(3, 0));

    p.tagged = true;
    p.tableI = {-1};
    p.parameterA = 7;
    for (std::int32_t version : {3, 4}) {
        p.recordVersion = version;
        BitSink tagged;
        writeRoutingProfile(tagged, p);
        const std::vector<std::uint8_t>& b = tagged.bytes();
        const std::size_t withA = version >= 4 ? 4 : 0;
        // Tag 4, version 4, table I 5 (a count and one word), empty table H 1, four words 16,
        // parameter A if stored, speeds 9, three empty tables 3. That makes 42 bytes for version 3
        // and 46 for version 4.
        ASSERT_EQ(b.size(), 4 + 4 + 5 + 1 + 16 + withA + 9 + 3) << version;
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "YRRC");
        EXPECT_EQ(wordAt(b, 4), std::uint32_t(version));
        EXPECT_EQ(b[8], 1u);
        EXPECT_EQ(wordAt(b, 9), 0xFFFFFFFFu);
        EXPECT_EQ(b[13], 0u);
        EXPECT_EQ(wordAt(b, 14), 27u);
        if (withA) {
            // The four words from the kind on fill bytes 14 to 29, so parameter A starts at 30 and
            // pushes the speeds back by 4.
            EXPECT_EQ(wordAt(b, 30), 7u);
        }
    }

    p.speeds.assign(256, 1);
    BitSink tooMany;
    EXPECT_THROW(writeRoutingProfile(tooMany, p), std::invalid_argument);
}

// Fields fill word 0 from bit 0 up in the tabled order; levels 1 and 2 add
// their words and end on a byte boundary.
TEST(RoutingProfileWriterTest, WritesDescriptorsOfThreeLevels) {
    RoadClassRecord c;
    c.classValueA = 5;
    c.classValueB = 2;
    c.flag7 = true;
    c.restrictions = 0x81;  // flags 8 and 15
    c.category = 66;
    c.classValueC = 3;
    c.flag26 = true;
    c.classValueD = 1;
    c.flag31 = true;
    c.value24 = 0xABCDEF;
    c.value8 = 0x12;
    c.secondValue8 = 0x34;
    c.value16 = 0x5678;
    const std::uint32_t word0 =
        5u | 2u << 3 | 1u << 7 | 1u << 8 | 1u << 15 | 66u << 16 | 3u << 23 | 1u << 26 | 1u << 28 | 1u << 31;
    const struct Case {
        int level;
        std::size_t bytes;
    } cases[] = {{0, 4}, {1, 9}, {2, 11}};
    for (const Case& k : cases) {
        const std::vector<std::uint8_t> b = writeRoadClassTable({c, c}, k.level);
        ASSERT_EQ(b.size(), 2 * k.bytes) << k.level;
        for (std::size_t at : {std::size_t{0}, k.bytes}) {
            EXPECT_EQ(wordAt(b, at), word0) << k.level;
            if (k.level >= 1) {
                // The 24-bit value takes the low bits and the 8-bit one the top byte: 0xABCDEF and
                // 0x12 read as 0x12ABCDEF.
                EXPECT_EQ(wordAt(b, at + 4), 0x12ABCDEFu);
                EXPECT_EQ(b[at + 8], 0x34u);
            }
            if (k.level == 2) {
                EXPECT_EQ(b[at + 9] | b[at + 10] << 8, 0x5678);
            }
        }
    }
    EXPECT_THROW(writeRoadClassTable({c}, 3), std::invalid_argument);
}

}  // namespace
}  // namespace map::writer
