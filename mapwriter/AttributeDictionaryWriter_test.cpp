#include "mapwriter/AttributeDictionaryWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mapwriter/WrittenBits.h"

namespace map::writer {
namespace {

using testing::bits;

// Header fields back to back, the offsets behind them; every table starts
// on a byte.
TEST(AttributeDictionaryWriter, WritesHeaderOffsetsAndByteAlignedTables) {
    AttributeDictionaryDescription d;
    d.version = 1;
    d.tableEncoding = 2;
    // Sizes 1 and 2, codes 3 and 4: one bit each, 3 to 4 bits a table.
    d.tables = {{1, 1, {3}, {}}, {2, 1, {4, 3}, {}}, {1, 2, {3, 3}, {}}};
    const WrittenAttributeDictionary w = writeAttributeDictionary(d);
    EXPECT_EQ(bits(w.bytes, 0, 32), 0x52435259u);  // "YRCR"
    EXPECT_EQ(bits(w.bytes, 32, 8), 1u);
    EXPECT_EQ(bits(w.bytes, 40, 8), 2u);
    EXPECT_EQ(bits(w.bytes, 48, 32), 3u);
    EXPECT_EQ(w.codeWidth, 2);
    // Offsets 0, 1, 2 in 2 bits.
    EXPECT_EQ(w.offsets, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(bits(w.bytes, 80, 5), 2u);
    EXPECT_EQ(bits(w.bytes, 85, 6), 0u | 1u << 2 | 2u << 4);
    EXPECT_EQ(w.bytes.size(), w.dataBase + 3);

    // Version 2 adds the extra table, and cells carry their extras.
    d.version = 2;
    d.tables = {{1, 8, {1, 2, 1, 2, 1, 2, 1, 2}, {7, 0x123456}}};
    const WrittenAttributeDictionary v2 = writeAttributeDictionary(d);
    d.version = 1;
    const WrittenAttributeDictionary v1 = writeAttributeDictionary(d);
    EXPECT_GT(v2.dataBase, v1.dataBase);
    // 2 + 8 bits, and 8 more for the extras (7, 0x123456 and six zeros).
    EXPECT_EQ(v1.bytes.size() - v1.dataBase, 2u);
    EXPECT_EQ(v2.bytes.size() - v2.dataBase, 3u);
}

TEST(AttributeDictionaryWriter, BrokenFieldsAreWrittenAsGiven) {
    AttributeDictionaryDescription d;
    d.magic = "YRCX";
    d.version = 3;
    d.entryCount = 0xFFFFFFFFu;
    d.offsetWidth = 31;
    d.offsets = std::vector<std::uint32_t>{0x7FFFFFFF};
    const WrittenAttributeDictionary w = writeAttributeDictionary(d);
    EXPECT_EQ(bits(w.bytes, 24, 8), std::uint64_t{'X'});
    EXPECT_EQ(bits(w.bytes, 32, 8), 3u);
    EXPECT_EQ(bits(w.bytes, 48, 32), 0xFFFFFFFFu);
    EXPECT_EQ(bits(w.bytes, 80, 5), 31u);
    EXPECT_EQ(bits(w.bytes, 85, 31), 0x7FFFFFFFu);
    EXPECT_EQ(w.codeWidth, 32);
}

}  // namespace
}  // namespace map::writer
