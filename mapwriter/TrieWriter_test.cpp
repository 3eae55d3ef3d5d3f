#include "mapwriter/TrieWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace map::writer {
namespace {

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

TEST(TrieWriterTest, HeadersCarryTheCountsAndTheEntriesOffset) {
    TrieWriter w;
    for (std::uint32_t i = 0; i < 200; ++i)
        w.add(u"N" + std::u16string(1, char16_t(u'a' + i % 26)) + u"X", 1000 + i);
    TrieWriter::Layout fixedLayout, compactLayout;
    const std::vector<std::uint8_t> fixed = w.write(TrieWriter::HeaderForm::Fixed, &fixedLayout);
    const std::vector<std::uint8_t> compact = w.write(TrieWriter::HeaderForm::Compact, &compactLayout);

    // Seven words, then the two width bytes.
    ASSERT_EQ(fixedLayout.headerSize, 30u);
    EXPECT_EQ(u32At(fixed, 0), 28u);  // N, X and 26 letters
    for (std::size_t word = 1; word <= 4; ++word) EXPECT_EQ(u32At(fixed, 4 * word), 0u);
    EXPECT_EQ(u32At(fixed, 20), fixedLayout.entriesAt - fixedLayout.headerSize);
    EXPECT_EQ(u32At(fixed, 24), 200u);
    EXPECT_EQ(fixed[28], 11u);  // the largest object, 1199, needs 11 bits
    EXPECT_EQ(fixed[29], fixedLayout.childOffsetWidth);
    // The alphabet follows, ascending.
    EXPECT_EQ(fixed[30], u'N');
    EXPECT_EQ(fixed[32], u'X');

    // Three variable-length numbers: 28, the entries offset (two bytes) and
    // 200 (two bytes).
    const std::size_t offset = compactLayout.entriesAt - compactLayout.headerSize;
    ASSERT_GE(offset, 128u);
    ASSERT_LT(offset, 16384u);
    const std::vector<std::uint8_t> head(compact.begin(), compact.begin() + 7);
    EXPECT_EQ(head,
              (std::vector<std::uint8_t>{28, std::uint8_t(0x80 | (offset & 0x7F)), std::uint8_t(offset >> 7),
                                         0xC8, 0x01, 11, std::uint8_t(compactLayout.childOffsetWidth)}));
    // The body is the same after either header.
    EXPECT_EQ(std::vector<std::uint8_t>(fixed.begin() + 30, fixed.end()),
              std::vector<std::uint8_t>(compact.begin() + 7, compact.end()));
}

TEST(TrieWriterTest, EntriesAreInNameOrderEqualNamesAsAdded) {
    TrieWriter w;
    w.add(u"MAN", 3);
    w.add(u"MAIN", 1);
    w.add(u"MAINZ", 2);
    w.add(u"MAIN", 0);
    const auto entries = w.entries();
    const std::vector<std::pair<std::u16string, std::uint32_t>> want = {{u"MAIN", 1},
                                                                        {u"MAIN", 0},
                                                                        {u"MAINZ", 2},
                                                                        {u"MAN", 3}};
    EXPECT_EQ(entries, want);
    TrieWriter::Layout layout;
    w.write(TrieWriter::HeaderForm::Fixed, &layout);
    // The root keeps an empty label though every name starts with M:
    // root, "A" under M, "N" under I, Z, N.
    EXPECT_EQ(layout.nodeCount, 5u);
    TrieWriter one;
    one.add(u"MAIN", 1);
    one.write(TrieWriter::HeaderForm::Compact, &layout);
    EXPECT_EQ(layout.nodeCount, 2u);  // the root and "AIN" under M
}

TEST(TrieWriterTest, RefusesNamesTheReaderWouldNot) {
    TrieWriter w;
    EXPECT_NO_THROW(w.add(std::u16string(TrieWriter::kMaxNameLength, u'a'), 1));
    EXPECT_THROW(w.add(std::u16string(TrieWriter::kMaxNameLength + 1, u'a'), 2), std::invalid_argument);
}

}  // namespace
}  // namespace map::writer
