#include "mapwriter/AtlasTmcTableWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mapwriter/WrittenBits.h"

namespace map::writer {
namespace {

using testing::bits;

// The fields follow one another without alignment; the bases and widths are
// fitted to all three parts, and each part is sorted by its whole key.
TEST(AtlasTmcTableWriter, WritesFittedKeysBackToBackInKeyOrder) {
    AtlasTmcTableDescription t;
    t.links = {{{7, 12, 5}, 6, 4}, {{6, 12, 9}, 0, 8}};
    t.segments = {{{9, 10, 1}, 2, 3, 4}};
    t.aliases = {{{6, 11, 2}, 5}, {{6, 10, 3}, 1}};
    const std::vector<std::uint8_t> b = writeAtlasTmcTable(t);
    // Countries 6 to 9: base 6, width 2; tables 10 to 12: base 10, width 2.
    EXPECT_EQ(bits(b, 0, 16), 2u);
    EXPECT_EQ(bits(b, 16, 8), 2u);
    EXPECT_EQ(bits(b, 24, 8), 2u);
    EXPECT_EQ(bits(b, 32, 8), 6u);
    EXPECT_EQ(bits(b, 40, 8), 10u);
    // Links of 4 + 48 bits: country 6 before 7.
    EXPECT_EQ(bits(b, 48, 4), 0u | 2u << 2);
    EXPECT_EQ(bits(b, 52, 48), 9u | 0ull << 16 | 8ull << 32);
    EXPECT_EQ(bits(b, 100, 4), 1u | 2u << 2);
    EXPECT_EQ(bits(b, 104, 48), 5u | 6ull << 16 | 4ull << 32);
    // One segment of 4 + 64 bits.
    EXPECT_EQ(bits(b, 152, 16), 1u);
    EXPECT_EQ(bits(b, 168, 4), 3u | 0u << 2);
    EXPECT_EQ(bits(b, 172, 64), 1u | 2ull << 16 | 3ull << 32 | 4ull << 48);
    // Aliases of 4 + 32 bits: table 10 before 11.
    EXPECT_EQ(bits(b, 236, 16), 2u);
    EXPECT_EQ(bits(b, 252, 36), 0u | 0u << 2 | 3ull << 4 | 1ull << 20);
    EXPECT_EQ(bits(b, 288, 36), 0u | 1u << 2 | 2ull << 4 | 5ull << 20);
    EXPECT_EQ(b.size(), (324u + 7) / 8);
}

TEST(AtlasTmcTableWriter, AnEmptyTableAndGivenFields) {
    AtlasTmcTableDescription t;
    EXPECT_EQ(writeAtlasTmcTable(t), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    t.countryBase = 25;
    t.tableBase = 3;
    t.countryWidth = 1;
    t.links = {{{25, 3, 10}, 11, 0}};
    t.linkCount = 4;
    t.aliasCount = 9;
    const std::vector<std::uint8_t> b = writeAtlasTmcTable(t);
    EXPECT_EQ(bits(b, 0, 48), 4u | 1ull << 16 | 0ull << 24 | 25ull << 32 | 3ull << 40);
    EXPECT_EQ(bits(b, 48, 17), 0u | 10u << 1);
    EXPECT_EQ(bits(b, 65, 32), 11u);
    EXPECT_EQ(bits(b, 97, 32), 0u | 9u << 16);
}

// The table goes behind the index at the next multiple of 4, and header
// offset 148 points at it.
TEST(AtlasTmcTableWriter, AppendsToAnIndex) {
    std::vector<std::uint8_t> index(157, 0xAA);
    std::uint32_t position = 0;
    const std::vector<std::uint8_t> out = withAtlasTmcTable(index, {1, 2, 3}, &position);
    EXPECT_EQ(position, 160u);
    ASSERT_EQ(out.size(), 163u);
    EXPECT_EQ(bits(out, 148 * 8, 32), 160u);
    EXPECT_EQ(out[156], 0xAA);
    EXPECT_EQ(out[157], 0);
    EXPECT_EQ(out[159], 0);
    EXPECT_EQ(out[160], 1);
    EXPECT_EQ(out[162], 3);
}

}  // namespace
}  // namespace map::writer
