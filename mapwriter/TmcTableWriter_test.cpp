#include "mapwriter/TmcTableWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mapwriter/WrittenBits.h"

namespace map::writer {
namespace {

using testing::bits;

// The fields follow one another without alignment, and the records are
// sorted by key, then by code and flag.
TEST(TmcTableWriter, WritesFieldsBackToBackAndSortsRecords) {
    TmcTableDescription t;
    t.firstCode = 0x12345678;
    t.codeWidth = 3;
    t.codeRange = 5;
    t.keyWidth = 4;
    t.main = {{9, true, 2, false}, {3, false, 7, true}};
    std::vector<std::uint8_t> b = writeTmcTable(t);
    ASSERT_EQ(b.size(), (83u + 2 * 9 + 7) / 8);
    EXPECT_EQ(bits(b, 0, 32), 0x12345678u);
    EXPECT_EQ(bits(b, 32, 5), 3u);
    EXPECT_EQ(bits(b, 37, 3), 5u);
    EXPECT_EQ(bits(b, 40, 6), 4u);
    EXPECT_EQ(bits(b, 46, 32), 2u);
    EXPECT_EQ(bits(b, 78, 5), 0u);
    // Key 3 first: key, flag A, value, flag B.
    EXPECT_EQ(bits(b, 83, 9), 3u | 0u << 4 | 7u << 5 | 1u << 8);
    EXPECT_EQ(bits(b, 92, 9), 9u | 1u << 4 | 2u << 5 | 0u << 8);

    t.main.clear();
    t.digitWidths = {2};
    t.digitLists = {{0x12345679, true, {3}}, {0x12345679, false, {1}}};
    t.scale = 3;
    t.xWidth = 2;
    t.yWidth = 1;
    t.baseX = 5;
    t.baseY = 6;
    t.points = {{0x1234567A, false, 2, 1}};
    b = writeTmcTable(t);
    // Header 159 + W + 5n + 2S bits.
    const std::size_t h = 159 + 3 + 5 + 6;
    EXPECT_EQ(bits(b, 83, 5), 2u);   // the digit width
    EXPECT_EQ(bits(b, 88, 32), 2u);  // digit lists
    EXPECT_EQ(bits(b, 120, 15), 3u | 2u << 5 | 1u << 10);
    EXPECT_EQ(bits(b, 135, 6), 5u | 6u << 3);
    EXPECT_EQ(bits(b, 141, 32), 1u);  // points
    EXPECT_EQ(bits(b, h, 6), 1u | 0u << 3 | 1u << 4);
    EXPECT_EQ(bits(b, h + 6, 6), 1u | 1u << 3 | 3u << 4);
    EXPECT_EQ(bits(b, h + 12, 7), 2u | 0u << 3 | 2u << 4 | 1u << 6);
}

}  // namespace
}  // namespace map::writer
