/*
 * Checks road-name cutting at two levels. Single parts come from nextNamePart, which readAll calls
 * until the name has ended, keeping the code, shield kind and text of each part; whole names go
 * through splitRoadName, and the fields of its result are compared with an expected Split. Both
 * levels run over tables of cases, with SCOPED_TRACE naming the row in a failure. Two shorter
 * tests cover a buffer smaller than the usual one and the os::String overload.
 */
#include "render/labels/RoadNameParts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace render {

namespace {

// Copies by length, not up to a terminator, so a 0 character left inside a result would make the
// comparison fail instead of being cut off unnoticed.
std::u16string str(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// n characters counting up from 'a', wrapping after 'z'.
std::u16string letters(std::size_t n) {
    std::u16string s;
    // Index 63 gives 63 % 26 = 11, an 'l': the character that the 64-letter cases expect on its
    // own in a second part.
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(u'a' + i % 26));
    return s;
}

// The text is a copy, because readAll reuses one buffer and the next part overwrites it.
struct Read {
    std::int32_t code;
    std::int32_t shieldKind;
    std::u16string text;
};

// Every part of the name, read until the name has ended, through a buffer of
// the given capacity.
std::vector<Read> readAll(const std::u16string& name, std::uint32_t capacity = kNamePartCapacity) {
    std::vector<Read> parts;
    const char16_t* cursor = name.data();
    const char16_t* end = name.data() + name.size();
    // One slot more than nextNamePart is told about. It holds '#' from the start, so a write at
    // outEnd shows up as a changed character.
    std::vector<char16_t> buffer(capacity + 1, u'#');
    // The body runs before the test, so an empty name still yields its one empty text part. The
    // limit of 20 parts ends the loop if the cursor stops moving, which turns a hang into a failed
    // part count.
    do {
        const NamePart p = nextNamePart(cursor, end, buffer.data(), buffer.data() + capacity);
        EXPECT_EQ(buffer[capacity], u'#') << "wrote past the buffer";
        // The length leaves out the terminator, so the 0 sits exactly at that index; for an empty
        // part it is the first slot.
        EXPECT_EQ(buffer[p.length], 0) << "terminator";
        parts.push_back({p.code, p.shieldKind, std::u16string(buffer.data(), p.length)});
        EXPECT_LE(cursor, end);
    } while (!nameEnded(cursor, end) && parts.size() < 20);
    return parts;
}

// A hex escape takes in every hex digit that follows it, which is why the literals are split after
// a code: 0x01 and the digit 1 written in one literal would become the single character 0x11.
// Names with a 0 inside are built with an explicit count, since a plain literal would convert only
// up to that 0.
TEST(RoadNameParts, PartsEndBeforeTheNextCodeAndOnlyPrefixEndsAreTaken) {
    const struct {
        const char* what;
        std::u16string name;
        std::vector<Read> parts;
    } cases[] = {
        {"plain text", u"Main Street", {{kNamePartText, 0, u"Main Street"}}},
        {"empty name", u"", {{kNamePartText, 0, u""}}},
        {"0x1E ends a prefix with a space, 0x1F starts a suffix with one",
         u"Rue\x1E"
         u"Haupt\x1F"
         u"Nord",
         {{kNamePartPrefix, 0, u"Rue "}, {kNamePartText, 0, u"Haupt"}, {kNamePartSuffix, 0, u" Nord"}}},
        {"0x1B and 0x1C add nothing",
         u"Via\x1B"
         u"Roma\x1C"
         u"Est",
         {{kNamePartPrefix, 0, u"Via"}, {kNamePartText, 0, u"Roma"}, {kNamePartSuffix, 0, u"Est"}}},
        {"each shield code starts a number of its kind",
         u"\x01"
         u"1\x02"
         u"2\x03"
         u"3\x04"
         u"4\x05"
         u"5\x06"
         u"6",
         {{kNamePartNumber, 1, u"1"},
          {kNamePartNumber, 2, u"2"},
          {kNamePartNumber, 3, u"3"},
          {kNamePartNumber, 4, u"4"},
          {kNamePartNumber, 5, u"5"},
          {kNamePartNumber, 6, u"6"}}},
        {"text after a number belongs to it",
         u"\x02"
         u"A5 Nord",
         {{kNamePartNumber, 2, u"A5 Nord"}}},
        {"a number ended by 0x1B reads as a prefix",
         u"\x04"
         u"B3\x1B"
         u"x",
         {{kNamePartPrefix, 4, u"B3"}, {kNamePartText, 0, u"x"}}},
        {"a code at the end", u"Main\x1C", {{kNamePartText, 0, u"Main"}, {kNamePartSuffix, 0, u""}}},
        {"0 ends the name", std::u16string(u"Main\0Rest", 9), {{kNamePartText, 0, u"Main"}}},
        {"63 characters are one part", letters(63), {{kNamePartText, 0, letters(63)}}},
        {"the 64th character is the next part",
         letters(64),
         {{kNamePartText, 0, letters(63)}, {kNamePartText, 0, u"l"}}},
        {"a long number goes on as plain text",
         u"\x02" + letters(70),
         {{kNamePartNumber, 2, letters(63)}, {kNamePartText, 0, letters(70).substr(63)}}},
        {"a full prefix keeps its 63 characters and loses the space",
         letters(63) + u"\x1E" + u"x",
         {{kNamePartPrefix, 0, letters(63)}, {kNamePartText, 0, u"x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Read> got = readAll(c.name);
        // ASSERT, not EXPECT: the loop below indexes the expected parts by the number of parts
        // read, so the sizes must agree before it starts.
        ASSERT_EQ(got.size(), c.parts.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].code, c.parts[i].code) << "part " << i;
            EXPECT_EQ(got[i].shieldKind, c.parts[i].shieldKind) << "part " << i;
            EXPECT_TRUE(got[i].text == c.parts[i].text) << "part " << i;
        }
    }
}

// Capacity 4 leaves room for three characters and the terminator, so the name reads as "abc",
// "def" and "g ". Only the last piece reaches 0x1E and counts as a prefix, and there the added
// space still fits.
TEST(RoadNameParts, ASmallBufferCutsPartsToItsSize) {
    const std::vector<Read> got = readAll(u"abcdefg\x1E", 4);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].text == u"abc");
    EXPECT_TRUE(got[1].text == u"def");
    EXPECT_EQ(got[2].code, kNamePartPrefix);
    EXPECT_TRUE(got[2].text == u"g ");
}

// The state expected after a split. The defaults are those of a name without numbers, so street
// and ignored rows give only the kind and three texts.
struct Split {
    RoadNameParts::Kind kind;
    std::u16string prefix;
    std::u16string main;
    std::u16string suffix;
    std::int32_t numberCount = 0;
    std::u16string numbers[2] = {};
    std::int32_t shieldKinds[2] = {0, 0};
};

// Length matters differently for the two kinds. In a 64-letter street name the last letter comes
// back as a second text part, which is out of order, so the name is ignored. After a number the
// same leftover is dropped and the label keeps its first 63 characters.
TEST(RoadNameParts, SplittingAWholeName) {
    using K = RoadNameParts::Kind;
    const struct {
        const char* what;
        std::u16string name;
        Split split;
    } cases[] = {
        {"plain street", u"Main Street", {K::Street, u"", u"Main Street", u""}},
        {"empty name", u"", {K::Ignored, u"", u"", u""}},
        {"prefix with space",
         u"Rue\x1E"
         u"de la Paix",
         {K::Street, u"Rue ", u"de la Paix", u""}},
        {"suffix with space",
         u"Main\x1F"
         u"North",
         {K::Street, u"", u"Main", u" North"}},
        {"prefix and suffix",
         u"Via\x1B"
         u"Roma\x1C"
         u"Est",
         {K::Street, u"Via", u"Roma", u"Est"}},
        {"suffix right after the prefix leaves no main text",
         u"Via\x1B\x1C"
         u"Nord",
         {K::Street, u"Via", u"", u"Nord"}},
        {"one number in a shield of kind 2",
         u"\x02"
         u"A5",
         {K::RoadNumbers, u"", u"", u"", 1, {u"A5", u""}, {2, 0}}},
        {"two numbers of kinds 2 and 5",
         u"\x02"
         u"A5\x05"
         u"E35",
         {K::RoadNumbers, u"", u"", u"", 2, {u"A5", u"E35"}, {2, 5}}},
        {"a third number is read and dropped",
         u"\x01"
         u"1\x02"
         u"2\x03"
         u"3",
         {K::RoadNumbers, u"", u"", u"", 2, {u"1", u"2"}, {1, 2}}},
        {"an empty number keeps its slot",
         u"\x01\x02"
         u"B2",
         {K::RoadNumbers, u"", u"", u"", 2, {u"", u"B2"}, {0, 2}}},
        {"numbers with prefix and suffix",
         u"Alte\x1E\x03"
         u"B3\x1C"
         u"Ost",
         {K::RoadNumbers, u"Alte ", u"", u"Ost", 1, {u"B3", u""}, {3, 0}}},
        {"a number cut at 63 characters",
         u"\x02" + letters(64),
         {K::RoadNumbers, u"", u"", u"", 1, {letters(63), u""}, {2, 0}}},
        {"a 63-character name", letters(63), {K::Street, u"", letters(63), u""}},
        {"a 64-character name goes on past its part", letters(64), {K::Ignored, u"", u"", u""}},
        {"0 ends the name", std::u16string(u"Main\0\x02X", 7), {K::Street, u"", u"Main", u""}},
        {"prefix code at the end", u"Main\x1B", {K::Ignored, u"", u"", u""}},
        {"suffix code at the end", u"Main\x1C", {K::Ignored, u"", u"", u""}},
        {"number after the main text",
         u"Main\x02"
         u"A1",
         {K::Ignored, u"", u"", u""}},
        {"empty prefix",
         u"\x1B"
         u"Main",
         {K::Ignored, u"", u"", u""}},
        {"two prefixes",
         u"A\x1B"
         u"B\x1B"
         u"C",
         {K::Ignored, u"", u"", u""}},
        {"empty suffix after a number",
         u"\x02"
         u"A1\x1C",
         {K::Ignored, u"", u"", u""}},
        {"text after the suffix of a number",
         u"\x02"
         u"A1\x1C"
         u"x\x02"
         u"B",
         {K::Ignored, u"", u"", u""}},
        {"text after the suffix of a street",
         u"Main\x1C"
         u"N\x1C"
         u"S",
         {K::Ignored, u"", u"", u""}},
        {"a suffix without a prefix or main text",
         u"\x1C"
         u"Nord",
         {K::Ignored, u"", u"", u""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RoadNameParts out;
        // Leftover text from an earlier use: rows that expect an empty main pass only if
        // splitRoadName clears it.
        out.main = os::String(u"stale");
        splitRoadName(c.name.data(), static_cast<std::uint32_t>(c.name.size()), out);
        EXPECT_EQ(out.kind, c.split.kind);
        EXPECT_TRUE(str(out.prefix) == c.split.prefix);
        EXPECT_TRUE(str(out.main) == c.split.main);
        EXPECT_TRUE(str(out.suffix) == c.split.suffix);
        EXPECT_EQ(out.numberCount, c.split.numberCount);
        // Both slots are compared whatever numberCount says, so an unused slot must be empty with
        // kind 0. The same holds for an empty number, which is still counted: 0x01 directly before
        // 0x02 gives kinds 0 and 2, not 1 and 2.
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(str(out.numbers[i]) == c.split.numbers[i]) << "number " << i;
            EXPECT_EQ(out.shieldKinds[i], c.split.shieldKinds[i]) << "number " << i;
        }
    }
}

TEST(RoadNameParts, TheStringFormReadsTheWholeString) {
    RoadNameParts out;
    splitRoadName(os::String(u"\x06"
                             u"M1\x1F"
                             u"Ring"),
                  out);
    EXPECT_EQ(out.kind, RoadNameParts::Kind::RoadNumbers);
    EXPECT_TRUE(str(out.numbers[0]) == u"M1");
    EXPECT_EQ(out.shieldKinds[0], 6);
    EXPECT_TRUE(str(out.suffix) == u" Ring");
    // The same out is passed again while it still holds road numbers, so the kind must be set anew
    // even when there is nothing to read.
    splitRoadName(os::String(), out);
    EXPECT_EQ(out.kind, RoadNameParts::Kind::Ignored);
}

}  // namespace

}  // namespace render
