#include "search/textindex/PackedValueTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/BitWriter.h"
#include "base/streams/MemoryStreams.h"

namespace search {
namespace {

std::vector<std::uint8_t> bytesOf(const os::CBufferOutputStream& out) {
    return std::vector<std::uint8_t>(out.bytes().begin(), out.bytes().end());
}

PackedValueTable tableOf(std::initializer_list<std::uint32_t> values) {
    PackedValueTable table;
    for (std::uint32_t v : values) EXPECT_TRUE(table.addUnique(v));
    return table;
}

TEST(PackedValueTable, IndexWidthFollowsTheCount) {
    struct Case {
        std::uint32_t count;
        std::uint32_t width;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}, {256, 8}, {257, 9}};
    for (const Case& c : cases) {
        PackedValueTable table;
        for (std::uint32_t v = 0; v < c.count; ++v) ASSERT_TRUE(table.addUnique(1000 + v));
        EXPECT_EQ(table.count(), c.count);
        EXPECT_EQ(table.indexWidth(), c.width) << "count " << c.count;
    }
}

TEST(PackedValueTable, AddUniqueKeepsTheFirstPositionAndRefusesAFullTable) {
    PackedValueTable table = tableOf({u'b', 0, u'a'});
    EXPECT_TRUE(table.addUnique(u'b'));
    EXPECT_EQ(table.count(), 3u);
    EXPECT_EQ(table.indexOf(u'b'), 0);
    EXPECT_EQ(table.indexOf(0), 1);
    EXPECT_EQ(table.indexOf(u'a'), 2);
    EXPECT_EQ(table.indexOf(u'z'), -1);

    // A full table, read rather than added to: 65535 values of width 0.
    os::CBufferOutputStream out(8);
    os::BitWriter writer(out);
    writer.write(6, 0);
    writer.write(16, PackedValueTable::kMaxCount);
    writer.flush();
    const std::vector<std::uint8_t> bytes = bytesOf(out);
    os::CMemoryInputStream in(bytes.data(), std::uint32_t(bytes.size()));
    PackedValueTable full;
    ASSERT_TRUE(full.readFromAt(in, 0, PackedValueTable::kWithWidth));
    ASSERT_EQ(full.count(), PackedValueTable::kMaxCount);
    EXPECT_FALSE(full.addUnique(7)) << "a 16-bit count cannot tell 65536 values";
    EXPECT_TRUE(full.addUnique(0)) << "a value already held is no new entry";
    EXPECT_EQ(full.count(), PackedValueTable::kMaxCount);
    EXPECT_EQ(full.indexWidth(), 16u);
}

// Bytes worked out by hand from the layout, low bits first.
TEST(PackedValueTable, WritesTheLayoutBitForBit) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> values;
        bool withWidth;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"plain", {0, 0x61}, false, {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x61, 0x00, 0x00, 0x00}},
        // w = 7 (bits 0-5), count 3 (bits 6-21), then 0, 0x61, 0x62 in 7 bits each.
        {"with width", {0, 0x61, 0x62}, true, {0xC7, 0x00, 0x00, 0x20, 0x2C, 0x06}},
        // Width 0: the values take no bits.
        {"all zero", {0}, true, {0x40, 0x00, 0x00}},
        {"empty plain", {}, false, {0x00, 0x00}},
        {"empty with width", {}, true, {0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        PackedValueTable table;
        for (std::uint32_t v : c.values) table.addUnique(v);
        os::CBufferOutputStream out(64);
        table.writeTo(out, c.withWidth);
        EXPECT_EQ(bytesOf(out), c.bytes) << c.name;
    }
}

TEST(PackedValueTable, ReadsBackWhatItWroteAndReportsTheByteAfter) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> values;
        PackedValueTable::Mode mode;
        // Where the table starts in the stream; the reader aligns to words.
        std::uint32_t start;
        std::uint32_t end;
    };
    const std::vector<Case> cases = {
        {"plain", {0, u'a', u'\u00e9', 0x10FFFF}, PackedValueTable::kPlain, 0, 18},
        {"plain, odd start", {0, u'a', u'b'}, PackedValueTable::kPlain, 5, 5 + 14},
        {"with width", {0, u'a', u'b'}, PackedValueTable::kWithWidth, 0, 6},
        {"with width, odd start", {0, u'x', 0xFFFFFFFFu}, PackedValueTable::kWithWidth, 3, 3 + 15},
        // 6 + 16 + 2 x 5 = 32 bits: ends exactly on a byte boundary.
        {"boundary", {0, 17}, PackedValueTable::kWithWidth, 1, 1 + 4},
        {"empty plain", {}, PackedValueTable::kPlain, 2, 4},
        {"empty with width", {}, PackedValueTable::kWithWidth, 2, 5},
    };
    for (const Case& c : cases) {
        PackedValueTable table;
        for (std::uint32_t v : c.values) table.addUnique(v);
        os::CBufferOutputStream out(64);
        for (std::uint32_t i = 0; i < c.start; ++i) out.writeByte(0xEE);
        table.writeTo(out, c.mode == PackedValueTable::kWithWidth);
        out.writeByte(0xA5);
        out.writeByte(0x5A);
        const std::vector<std::uint8_t> bytes = bytesOf(out);

        os::CMemoryInputStream in(bytes.data(), std::uint32_t(bytes.size()));
        PackedValueTable back = tableOf({9, 8, 7});
        std::uint32_t end = 0;
        ASSERT_TRUE(back.readFromAt(in, c.start, c.mode, &end)) << c.name;
        EXPECT_EQ(std::vector<std::uint32_t>(back.values().begin(), back.values().end()), c.values) << c.name;
        EXPECT_EQ(back.indexWidth(), table.indexWidth()) << c.name;
        EXPECT_EQ(end, c.end) << c.name;
        EXPECT_EQ(bytes[end], 0xA5) << c.name;

        in.seek(c.start, os::kSeekBegin);
        PackedValueTable again;
        std::uint32_t endAgain = 0;
        ASSERT_TRUE(again.readFrom(in, c.mode, &endAgain)) << c.name;
        EXPECT_EQ(again.count(), table.count()) << c.name;
        EXPECT_EQ(endAgain, c.end) << c.name;
    }
}

TEST(PackedValueTable, AnEmptyTableConsumesOnlyItsFields) {
    for (const bool withWidth : {false, true}) {
        os::CBufferOutputStream out(16);
        os::BitWriter writer(out);
        PackedValueTable().write(writer, withWidth);
        writer.write(9, 0x155);
        writer.flush();
        const std::vector<std::uint8_t> bytes = bytesOf(out);

        os::CMemoryInputStream in(bytes.data(), std::uint32_t(bytes.size()));
        os::BitReader reader(in, 0);
        PackedValueTable table = tableOf({1, 2, 3});
        ASSERT_TRUE(table.read(reader, withWidth ? PackedValueTable::kWithWidth : PackedValueTable::kPlain));
        EXPECT_EQ(table.count(), 0u);
        EXPECT_EQ(table.indexWidth(), 0u);
        EXPECT_EQ(reader.read(9), 0x155u) << (withWidth ? "22 bits" : "16 bits") << " taken";
    }
}

TEST(PackedValueTable, TheOtherModeMisreadsTheTable) {
    PackedValueTable table = tableOf({0, u'a', u'b'});
    os::CBufferOutputStream out(32);
    table.writeTo(out, true);
    const std::vector<std::uint8_t> bytes = bytesOf(out);
    os::CMemoryInputStream in(bytes.data(), std::uint32_t(bytes.size()));
    PackedValueTable back;
    back.readFromAt(in, 0, PackedValueTable::kPlain);
    EXPECT_NE(back.count(), 3u);
}

TEST(PackedValueTable, RefusesAWidthFieldAboveThirtyTwo) {
    // w = 40, count 2: no table stores values wider than 32 bits.
    const std::uint8_t bytes[] = {40 | (2 << 6), 0x00, 0x00, 0x00, 0xFF, 0xFF,
                                  0xFF,          0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    os::CMemoryInputStream in(bytes, sizeof(bytes));
    PackedValueTable table = tableOf({5});
    EXPECT_FALSE(table.readFromAt(in, 0, PackedValueTable::kWithWidth));
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(table.indexWidth(), 0u);
}

TEST(PackedValueTable, IndexCodedTextsRoundTrip) {
    PackedValueTable table = tableOf({0, u'A', u'n', u'a', u' ', u'+', u'4', u'9', u'\u00df'});
    const os::String texts[] = {u"Ana", u"", u"+49 49", u"\u00dfAn a"};
    os::CBufferOutputStream out(64);
    {
        os::BitWriter writer(out);
        for (const os::String& text : texts) table.writeText(writer, text);
        writer.write(7, 0x55);
        writer.flush();
    }
    // 9 values: 4 bits per index, one terminator per text.
    EXPECT_EQ(out.bytes().size(), (4 * (3 + 0 + 6 + 5 + 4) + 7 + 7) / 8u);

    const std::vector<std::uint8_t> bytes = bytesOf(out);
    os::CMemoryInputStream in(bytes.data(), std::uint32_t(bytes.size()));
    os::BitReader reader(in, 0);
    for (const os::String& text : texts) EXPECT_TRUE(table.readText(reader).equals(text));
    EXPECT_EQ(reader.read(7), 0x55u);
}

TEST(PackedValueTable, ReadEntryOfTablesWithoutIndexBits) {
    const std::uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0xFF};
    struct Case {
        const char* name;
        std::vector<std::uint32_t> values;
        std::uint32_t entry;
        std::uint32_t textLength;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0, 0},
        {"only 0", {0}, 0, 0},
        // A table of one character never ends a text: the reader's bound does.
        {"only a letter", {u'q'}, u'q', PackedValueTable::kMaxTextLength},
    };
    for (const Case& c : cases) {
        PackedValueTable table;
        for (std::uint32_t v : c.values) table.addUnique(v);
        os::CMemoryInputStream in(bytes, sizeof(bytes));
        os::BitReader reader(in, 0);
        EXPECT_EQ(table.readEntry(reader), c.entry) << c.name;
        EXPECT_EQ(table.readText(reader).length(), c.textLength) << c.name;
        EXPECT_EQ(reader.read(32), 0xFFFFFFFFu) << c.name << ": no bits taken";

        os::CBufferOutputStream out(8);
        os::BitWriter writer(out);
        for (std::uint32_t v : c.values) table.writeIndex(writer, v);
        writer.flush();
        EXPECT_EQ(out.bytes().size(), 0u) << c.name;
    }
}

TEST(PackedValueTable, AnIndexPastTheEndReadsAsZero) {
    // Three values take 2-bit indices; index 3 names nothing.
    PackedValueTable table = tableOf({u'a', 0, u'b'});
    const std::uint8_t bytes[] = {0x03 | (0x02 << 2) | (0x03 << 4), 0, 0, 0};
    os::CMemoryInputStream in(bytes, sizeof(bytes));
    os::BitReader reader(in, 0);
    EXPECT_EQ(table.readEntry(reader), 0u);
    EXPECT_EQ(table.readEntry(reader), std::uint32_t(u'b'));
    EXPECT_EQ(table.readText(reader).length(), 0u);
}

}  // namespace
}  // namespace search
