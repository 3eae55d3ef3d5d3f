#include "base/text/Utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace os {

namespace {

struct Decoded {
    int result;
    std::size_t consumed;  // bytes the source cursor advanced
    std::u16string units;
};

Decoded decode(const std::string& bytes, std::size_t room = 64, bool lenient = false) {
    std::vector<char16_t> target(room + 1, u'#');
    const char* src = bytes.data();
    char16_t* dst = target.data();
    int result = os::utf8ToUtf16(src, bytes.data() + bytes.size(), dst, target.data() + room, lenient);
    EXPECT_EQ(target[room], u'#') << "wrote past the target end";
    return {result, static_cast<std::size_t>(src - bytes.data()), std::u16string(target.data(), dst)};
}

struct Encoded {
    int result;
    std::size_t consumed;  // units the source cursor advanced
    std::string bytes;
};

Encoded encode(const std::u16string& units, std::size_t room = 64, bool lenient = false) {
    std::vector<char> target(room + 1, '#');
    const char16_t* src = units.data();
    char* dst = target.data();
    int result = os::utf16ToUtf8(src, units.data() + units.size(), dst, target.data() + room, lenient);
    EXPECT_EQ(target[room], '#') << "wrote past the target end";
    return {result, static_cast<std::size_t>(src - units.data()), std::string(target.data(), dst)};
}

struct Pair {
    const char* utf8;
    const char16_t* utf16;
};

// Boundaries of every sequence length, both directions.
const Pair kValid[] = {
    {"", u""},
    {"A", u"A"},
    {"\x7F", u"\x007F"},
    {"\xC2\x80", u"\x0080"},
    {"\xC3\xA9", u"\x00E9"},
    {"\xDF\xBF", u"\x07FF"},
    {"\xE0\xA0\x80", u"\x0800"},
    {"\xE2\x82\xAC", u"\x20AC"},
    {"\xED\x9F\xBF", u"\xD7FF"},
    {"\xEE\x80\x80", u"\xE000"},
    {"\xEF\xBF\xBF", u"\xFFFF"},
    {"\xF0\x90\x80\x80", u"\xD800\xDC00"},
    {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
    {"a\xC3\xA9z\xF0\x9F\x98\x80!", u"a\x00E9z\xD83D\xDE00!"},
};

TEST(Utf, ValidSequencesConvertBothWays) {
    for (const Pair& p : kValid) {
        SCOPED_TRACE(p.utf8);
        std::string bytes = p.utf8;
        std::u16string units = p.utf16;

        Decoded d = decode(bytes);
        EXPECT_EQ(d.result, os::UtfOk);
        EXPECT_EQ(d.consumed, bytes.size());
        EXPECT_EQ(d.units, units);

        Encoded e = encode(units);
        EXPECT_EQ(e.result, os::UtfOk);
        EXPECT_EQ(e.consumed, units.size());
        EXPECT_EQ(e.bytes, bytes);
    }
}

TEST(Utf, IllFormedAndOverlongUtf8StopsAtTheSequence) {
    // Each case follows "ab": the conversion keeps "ab" and stops at offset 2,
    // for lenient runs too (the checks reject surrogates and values beyond
    // U+10FFFF before anything could be replaced).
    const char* kBad[] = {
        "\x80",              // lone trail byte
        "\xBF",              // lone trail byte
        "\xC0\x80",          // overlong NUL
        "\xC1\xBF",          // overlong U+007F
        "\xE0\x80\x80",      // overlong U+0000
        "\xE0\x9F\xBF",      // overlong U+07FF
        "\xED\xA0\x80",      // surrogate U+D800
        "\xED\xBF\xBF",      // surrogate U+DFFF
        "\xF0\x80\x80\x80",  // overlong U+0000
        "\xF0\x8F\xBF\xBF",  // overlong U+FFFF
        "\xF4\x90\x80\x80",  // U+110000
        "\xF5\x80\x80\x80",  // lead beyond the range
        "\xF8\x88\x80\x80\x80",
        "\xFE",
        "\xFF",
        "\xC3\x41",  // trail byte missing
        "\xE2\x82\x41",
        "\xF0\x9F\x98\x41",
        "\xC3\xC3\xA9",  // a lead where a trail belongs
    };
    for (std::size_t i = 0; i < std::size(kBad); ++i) {
        for (bool lenient : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "case " << i << " lenient " << lenient);
            Decoded d = decode(std::string("ab") + kBad[i] + "cd", 64, lenient);
            EXPECT_EQ(d.result, os::UtfIllFormed);
            EXPECT_EQ(d.consumed, 2u);
            EXPECT_EQ(d.units, u"ab");
        }
    }
}

TEST(Utf, SequenceCutOffBySourceEnd) {
    const char* kCut[] = {"\xC3", "\xE2", "\xE2\x82", "\xF0", "\xF0\x9F", "\xF0\x9F\x98", "\xF4\x8F\xBF"};
    for (const char* cut : kCut) {
        SCOPED_TRACE(cut);
        Decoded d = decode(std::string("xy") + cut);
        EXPECT_EQ(d.result, os::UtfTruncated);
        EXPECT_EQ(d.consumed, 2u);
        EXPECT_EQ(d.units, u"xy");
    }
    // Bytes already wrong before the end are ill-formed, not cut off.
    Decoded d = decode("xy\xE0\x80");
    EXPECT_EQ(d.result, os::UtfIllFormed);
    EXPECT_EQ(d.consumed, 2u);

    // A high surrogate as the last unit, lenient or not.
    for (bool lenient : {false, true}) {
        Encoded e = encode(u"xy\xD83D", 64, lenient);
        EXPECT_EQ(e.result, os::UtfTruncated);
        EXPECT_EQ(e.consumed, 2u);
        EXPECT_EQ(e.bytes, "xy");
    }
}

TEST(Utf, TargetFullStopsBeforeTheSequenceThatDoesNotFit) {
    Decoded d = decode("abc", 2);
    EXPECT_EQ(d.result, os::UtfTargetFull);
    EXPECT_EQ(d.consumed, 2u);
    EXPECT_EQ(d.units, u"ab");

    // A pair needs two units: one left is not enough.
    d = decode("a\xF0\x9F\x98\x80", 2);
    EXPECT_EQ(d.result, os::UtfTargetFull);
    EXPECT_EQ(d.consumed, 1u);
    EXPECT_EQ(d.units, u"a");

    d = decode("a\xF0\x9F\x98\x80", 3);
    EXPECT_EQ(d.result, os::UtfOk);
    EXPECT_EQ(d.units, u"a\xD83D\xDE00");

    d = decode("a", 0);
    EXPECT_EQ(d.result, os::UtfTargetFull);
    EXPECT_EQ(d.consumed, 0u);

    // Each length needs all its bytes in the target.
    const struct {
        const char16_t* text;
        std::size_t room;
        std::size_t consumed;
        const char* bytes;
    } kCases[] = {
        {u"ab", 1, 1, "a"},
        {u"a\x00E9", 2, 1, "a"},
        {u"a\x20AC", 3, 1, "a"},
        {u"a\xD83D\xDE00", 4, 1, "a"},
        {u"a\xD83D\xDE00", 5, 3, "a\xF0\x9F\x98\x80"},
    };
    for (const auto& c : kCases) {
        Encoded e = encode(c.text, c.room);
        EXPECT_EQ(e.result, c.consumed == std::u16string(c.text).size() ? os::UtfOk : os::UtfTargetFull);
        EXPECT_EQ(e.consumed, c.consumed);
        EXPECT_EQ(e.bytes, c.bytes);
    }
}

TEST(Utf, UnpairedSurrogatesFailStrictAndEncodeThemselvesLenient) {
    const struct {
        const char16_t* text;
        const char* lenientBytes;
    } kCases[] = {
        {u"a\xD800z", "a\xED\xA0\x80z"},                            // high followed by a non-surrogate
        {u"a\xDC00z", "a\xED\xB0\x80z"},                            // lone low
        {u"a\xDFFF", "a\xED\xBF\xBF"},                              // lone low at the end
        {u"a\xD83D\xD83D\xDE00", "a\xED\xA0\xBD\xF0\x9F\x98\x80"},  // high before a full pair
        {u"a\xDE00\xD83D", nullptr},                                // low then a high at the end: cut off
    };
    for (const auto& c : kCases) {
        std::u16string text = c.text;
        Encoded strict = encode(text);
        EXPECT_EQ(strict.result, os::UtfIllFormed);
        EXPECT_EQ(strict.consumed, 1u);
        EXPECT_EQ(strict.bytes, "a");

        Encoded lenient = encode(text, 64, true);
        if (c.lenientBytes) {
            EXPECT_EQ(lenient.result, os::UtfOk);
            EXPECT_EQ(lenient.consumed, text.size());
            EXPECT_EQ(lenient.bytes, c.lenientBytes);
        } else {
            EXPECT_EQ(lenient.result, os::UtfTruncated);
            EXPECT_EQ(lenient.consumed, text.size() - 1);
            EXPECT_EQ(lenient.bytes, "a\xED\xB8\x80");
        }
    }
}

TEST(Utf, EveryScalarValueRoundTrips) {
    std::u16string units;
    std::size_t expectedBytes = 0;
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        units.push_back(static_cast<char16_t>(cp));
        expectedBytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
    }
    for (char32_t cp = 0x10000; cp <= 0x10FFFF; cp += 0x3FF) {
        char32_t v = cp - 0x10000;
        units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        expectedBytes += 4;
    }
    units.append(u"\xDBFF\xDFFF");  // U+10FFFF
    expectedBytes += 4;

    std::string bytes(expectedBytes + 8, '\0');
    const char16_t* src = units.data();
    char* dst = bytes.data();
    ASSERT_EQ(os::utf16ToUtf8(src, units.data() + units.size(), dst, bytes.data() + bytes.size(), false),
              os::UtfOk);
    ASSERT_EQ(static_cast<std::size_t>(dst - bytes.data()), expectedBytes);
    bytes.resize(expectedBytes);

    std::u16string back(units.size() + 8, u'\0');
    const char* bsrc = bytes.data();
    char16_t* bdst = back.data();
    ASSERT_EQ(os::utf8ToUtf16(bsrc, bytes.data() + bytes.size(), bdst, back.data() + back.size(), false),
              os::UtfOk);
    back.resize(static_cast<std::size_t>(bdst - back.data()));
    EXPECT_TRUE(back == units);
}

}  // namespace

}  // namespace os
