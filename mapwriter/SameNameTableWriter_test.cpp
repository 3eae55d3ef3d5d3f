#include "mapwriter/SameNameTableWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace map::writer {

namespace {

SameNameBlock oneEntry(std::uint32_t version) {
    SameNameBlock block;
    block.version = version;
    block.languages.push_back({0x0407, {{u"AB", {u"C"}}}});
    return block;
}

TEST(SameNameTableWriter, FixedWordsInVersionZeroAndGroupsInVersionOne) {
    EXPECT_EQ(
        writeSameNameTable(oneEntry(0)),
        (std::vector<std::uint8_t>{'Y',  'I',  'S', 'S', 0, 0, 0, 0,  // magic, version, three spare bytes
                                   1,    0,    0,   0,   1, 0,        // one entry, one language
                                   0x07, 0x04,                        // its id
                                   2,    0,    'A', 'B', 1, 0, 1, 0, 'C'}));
    EXPECT_EQ(writeSameNameTable(oneEntry(1)),
              (std::vector<std::uint8_t>{'Y', 'I', 'S', 'S', 1, 1, 1, 0x87, 0x08, 2, 'A', 'B', 1, 1, 'C'}));
}

// Counts are in characters as the reader takes them: a pair is one
// character of four bytes, a byte-order mark is written but not counted.
TEST(SameNameTableWriter, CountsCharactersNotUnits) {
    const std::u16string text = u"\u00c4\uFEFF\u20AC\U0001F600";
    EXPECT_EQ(countedCharacters(text), 3u);
    EXPECT_EQ(utf8Of(text), "\xC3\x84\xEF\xBB\xBF\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(SameNameTableWriter, BrokenVariants) {
    SameNameBlock block = oneEntry(0);
    block.magic = "YISX";
    block.entryCount = -1;
    const std::vector<std::uint8_t> bytes = writeSameNameTable(block);
    EXPECT_EQ(bytes[3], 'X');
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 8, bytes.begin() + 12)),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    block = oneEntry(2);
    EXPECT_EQ(writeSameNameTable(block)[4], 2);
}

}  // namespace

}  // namespace map::writer
