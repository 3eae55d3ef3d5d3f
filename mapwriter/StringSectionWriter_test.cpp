/*
 * Checks the string section bit by bit against hand-computed layouts. A code with two one-bit
 * values keeps the expected bits short enough to work out on paper, and bitsAt and u32At read the
 * fields back independently of the writer. One test covers a single block set, the other a whole
 * section with two codes and two further languages.
 */
#include "mapwriter/StringSectionWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace map::writer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// n bits at bit position at, the first one lowest.
std::uint64_t bitsAt(const Bytes& b, std::size_t at, int n) {
    // The bit order matches the sink's: the first bit written is the lowest of its byte, and later
    // bits go to higher places of the result.
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i, ++at)
        if ((b.at(at / 8) >> (at % 8)) & 1) v |= std::uint64_t{1} << i;
    return v;
}
std::uint32_t u32At(const Bytes& b, std::size_t byte) {
    return static_cast<std::uint32_t>(bitsAt(b, byte * 8, 32));
}

// The end value 0 gets code 0 and 'a' code 1, one bit each: "aa" is 1 1 0.
PrefixCode twoValueCode() { return PrefixCode::fromLengths({{0, 1}, {u'a', 1}}); }

TEST(StringSectionWriter, BlockSetHoldsGroupsThenSlots) {
    const PrefixCode code = twoValueCode();
    const Bytes set =
        StringSectionWriter::blockSet(BlockSetTexts{{TextGroup{{u"aa", u"a"}, 0}, TextGroup{{u"a"}, 5}}},
                                      code);
    // That is 171 bits, rounded up to 22 bytes.
    ASSERT_EQ(set.size(), (32u + 128u + 2 * 3 + 5 + 7) / 8);
    EXPECT_EQ(u32At(set, 0), 2u);
    EXPECT_EQ(u32At(set, 4), 3u);  // widest text of the first group
    EXPECT_EQ(u32At(set, 8), 2u);
    EXPECT_EQ(u32At(set, 12), 5u);
    EXPECT_EQ(u32At(set, 16), 1u);
    // The string u"aa" is written 1, 1, 0; with the first bit lowest it reads back as 0b011.
    EXPECT_EQ(bitsAt(set, 160, 3), 0b011u);
    EXPECT_EQ(bitsAt(set, 163, 3), 0b001u);
    EXPECT_EQ(bitsAt(set, 166, 5), 0b00001u);

    EXPECT_EQ(StringSectionWriter::blockSet(BlockSetTexts{}, code), Bytes(4, 0));
    // Four characters and the end value need 5 bits, one more than the given width.
    EXPECT_THROW(StringSectionWriter::blockSet(BlockSetTexts{{TextGroup{{u"aaaa"}, 4}}}, code),
                 std::invalid_argument);
}

TEST(StringSectionWriter, LanguageTableAndTranslationsFollowTheMainTexts) {
    const PrefixCode code = twoValueCode();
    const StringSectionWriter w(code, &code);
    StringLanguage main{0,
                        {BlockSetTexts{{TextGroup{{u"a"}, 0}}}, BlockSetTexts{{TextGroup{{u"aa"}, 0}}}},
                        {}};
    StringLanguage german{1031, {BlockSetTexts{}, BlockSetTexts{{TextGroup{{u"a", u"a"}, 0}}}}, {5, 1, 6}};
    StringLanguage french{1036, {BlockSetTexts{}, BlockSetTexts{}}, {}};
    const StringSection s = w.write(main, {german, french}, 6);

    // Main language: E, then the first set and the second at 4 + E.
    const std::uint32_t e = u32At(s.bytes, 0);
    // Group count, width and text count take 12 bytes; the 2-bit text rounds up to one more.
    EXPECT_EQ(e, 12u + 1u);
    EXPECT_EQ(u32At(s.bytes, 4 + e), 1u);
    EXPECT_EQ(u32At(s.bytes, 4 + e + 8), 1u);

    const std::uint32_t d = s.languageTableOffset;
    ASSERT_GT(d, 0u);
    EXPECT_EQ(u32At(s.bytes, d), 6u);
    EXPECT_EQ(bitsAt(s.bytes, (d + 4) * 8, 16), 2u);
    EXPECT_EQ(bitsAt(s.bytes, (d + 6) * 8, 16), 1031u);
    // Each language takes 10 bytes in the table, an id and two positions, so the second id is at 6
    // + 10.
    EXPECT_EQ(bitsAt(s.bytes, (d + 16) * 8, 16), 1036u);
    const std::uint32_t germanTexts = d + u32At(s.bytes, d + 8);
    const std::uint32_t germanTable = d + u32At(s.bytes, d + 12);
    EXPECT_EQ(u32At(s.bytes, d + 22), 0u);           // no table for French
    EXPECT_EQ(u32At(s.bytes, germanTexts), 4u);      // E of an empty first set
    EXPECT_EQ(u32At(s.bytes, germanTexts + 4), 0u);  // its group count
    EXPECT_EQ(u32At(s.bytes, germanTexts + 8), 1u);
    // Entries of bitWidth(6) = 3 bits.
    EXPECT_EQ(bitsAt(s.bytes, germanTable * 8, 9), 5u | (1u << 3) | (6u << 6));
    const std::uint32_t frenchTexts = d + u32At(s.bytes, d + 18);
    EXPECT_EQ(u32At(s.bytes, frenchTexts), 4u);
    // The French texts come last: a size word and two empty sets, 4 bytes each.
    EXPECT_EQ(s.bytes.size(), frenchTexts + 12u);

    EXPECT_EQ(w.write(main, {}, 0).languageTableOffset, 0u);
    // The main language has two sets, but this writer has only one code.
    EXPECT_THROW(StringSectionWriter(code, nullptr).write(main, {}, 0), std::invalid_argument);
}

}  // namespace
}  // namespace map::writer
