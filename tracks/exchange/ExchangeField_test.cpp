#include "tracks/exchange/ExchangeField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/testing/ScopedInterfaceLanguage.h"
#include "base/text/String.h"

namespace tracks {
namespace {

constexpr std::uint16_t kEnglish = 1033;  // system code page (Windows-1252 here)
constexpr std::uint16_t kRussian = 1049;  // Windows-1251

std::u16string unitsOf(const os::String& text) { return std::u16string(text.c_str(), text.length()); }

// Runs write against a fresh writer and returns the bytes it produced.
template <class Write>
std::string written(Write write) {
    os::CBufferOutputStream stream(16);
    os::DataWriter writer(stream);
    write(writer);
    const auto& bytes = stream.bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::u16string readField(const std::string& bytes) {
    os::String text(u"stale");
    ExchangeField::read(bytes.data(), bytes.data() + bytes.size(), text);
    return unitsOf(text);
}

TEST(ExchangeFieldNext, ReturnsThePositionAfterTheNextCommaOrEnd) {
    struct Case {
        const char* line;
        std::size_t from;
        std::size_t expected;
    };
    const Case cases[] = {
        {"1,2", 0, 2},                                  // the '2'
        {"1,", 0, 2},                                   // the comma is the last byte: end
        {"12", 0, 2},                                   // no comma: end
        {"", 0, 0},     {",a", 0, 1}, {"a,b,c", 2, 4},  // searching starts at position, not before it
        {"a,,b", 2, 3},                                 // an empty field
        {"a,b", 1, 2},                                  // a comma at position itself counts
    };
    for (const Case& c : cases) {
        const std::string line(c.line);
        const char* begin = line.data();
        EXPECT_EQ(ExchangeField::next(begin + c.from, begin + line.size()) - begin,
                  static_cast<std::ptrdiff_t>(c.expected))
            << '"' << c.line << "\" from " << c.from;
    }
}

TEST(ExchangeFieldRead, TrimsTrailingBlanksAndRestoresEscapedCommas) {
    struct Case {
        std::uint16_t language;
        std::string field;  // with its terminating byte
        std::u16string expected;
    };
    const Case cases[] = {
        // Plain ASCII with one 0xD1 reads back as a comma.
        {kRussian,
         "ab\xD1"
         "cd,",
         u"ab,cd"},
        {kRussian,
         "a\xD1"
         "b\xD1"
         "c,",
         u"a,b,c"},
        // A Cyrillic name: 0xD1 with at least two other high bytes is a letter.
        {kRussian, "\xD1\xE5\xF0\xE3\xE5\xE9,", u"\u0421\u0435\u0440\u0433\u0435\u0439"},
        // One other high byte is still fewer than two: the 0xD1 is a comma.
        {kRussian, "\xD1\xE5x,", u",\u0435x"},
        {kRussian, "\xE5\xF0\xD1,", u"\u0435\u0440\u0421"},
        // Trailing tab, line feed, carriage return and space go; leading ones stay.
        {kRussian, "abc \t\r\n,", u"abc"},
        {kRussian, "  abc,", u"  abc"},
        {kRussian, " \r\n\t,", u""},
        {kRussian, ",", u""},
        {kRussian, "", u""},
        // The line end absorbs the byte that read drops.
        {kRussian, "abc\r\n", u"abc"},
        // In the table code pages a zero byte is a unit like any other.
        {kRussian,
         std::string("a\0\xD1"
                     "b,",
                     5),
         std::u16string(u"a\0,b", 4)},
        // The system code page: 0xD1 is N with tilde.
        {kEnglish,
         "ab\xD1"
         "cd,",
         u"ab,cd"},
        {kEnglish, "\xC5\xD1\xE9,", u"\u00C5\u00D1\u00E9"},
        // Decoding stops at the zero byte, and only the decoded byte is
        // counted: the high bytes behind the zero do not keep the 0xD1.
        {kEnglish, std::string("\xD1\0\xE9\xE8,", 5), u","},
    };
    for (const Case& c : cases) {
        os::testing::ScopedInterfaceLanguage language(c.language);
        EXPECT_EQ(readField(c.field), c.expected) << c.language << " \"" << c.field << '"';
    }
}

TEST(ExchangeFieldRead, LastFieldWithoutTerminatorLosesItsLastByte) {
    // The field ends one byte before end, as if end followed a comma.  Lines
    // end in CR LF, so a real file never loses a character this way.
    os::testing::ScopedInterfaceLanguage language(kEnglish);
    EXPECT_EQ(readField("abc"), u"ab");
    EXPECT_EQ(readField("a"), u"");
}

TEST(ExchangeFieldRead, WalksEveryFieldOfALine) {
    os::testing::ScopedInterfaceLanguage language(kRussian);
    const std::string line = "1,Camp\xD1 north,  55.75120,\xCC\xEE\xF1\xEA\xE2\xE0,,-12.5\r\n";
    const char* position = line.data();
    const char* end = position + line.size();
    std::vector<std::u16string> fields;
    while (position < end) {
        const char* after = ExchangeField::next(position, end);
        os::String text;
        ExchangeField::read(position, after, text);
        fields.push_back(unitsOf(text));
        position = after;
    }
    const std::vector<std::u16string> expected = {u"1",          u"Camp, north",
                                                  u"  55.75120", u"\u041C\u043E\u0441\u043A\u0432\u0430",
                                                  u"",           u"-12.5"};
    EXPECT_EQ(fields, expected);
}

TEST(ExchangeFieldWrite, UnsignedHasNoLeadingZeros) {
    struct Case {
        std::uint32_t value;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {1000000000u, "1000000000"}, {4294967295u, "4294967295"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written([&](os::DataWriter& w) { ExchangeField::writeUnsigned(w, c.value); }), c.expected)
            << c.value;
    }
}

TEST(ExchangeFieldWrite, TextEscapesCommasAndLineEndsWithinTheLimit) {
    os::testing::ScopedInterfaceLanguage language(kEnglish);
    struct Case {
        std::u16string text;
        std::uint32_t maxLength;
        std::string expected;
    };
    const Case cases[] = {
        {u"a,b\r\nc", 100,
         "a\xD1"
         "b  c"},
        {u"abc", 2, "ab"},  // cut to the limit
        {u"abc", 3, "abc"},
        {u"abc", 0, ""},
        {u"", 10, ""},
        {u"\u00C5\u00E9", 10, "\xC5\xE9"},  // the system code page
        {u"\u4E2D", 10, "?"},               // a character the page lacks
        {u"a,", 1, "a"},                    // the comma past the limit is not written
    };
    for (const Case& c : cases) {
        const os::String text(c.text.c_str(), static_cast<std::uint32_t>(c.text.size()));
        EXPECT_EQ(written([&](os::DataWriter& w) { ExchangeField::writeText(w, text, c.maxLength); }),
                  c.expected);
    }
}

TEST(ExchangeFieldWrite, TextReadsBackUnlessTheEscapeIsAmbiguous) {
    struct Case {
        std::uint16_t language;
        std::u16string text;
        std::u16string readBack;
    };
    const Case cases[] = {
        {kEnglish, u"a,b", u"a,b"},
        {kRussian, u"x, y", u"x, y"},
        {kEnglish, u"\u00D1\u00C5\u00E9", u"\u00D1\u00C5\u00E9"},
        // A lone N with tilde is written as 0xD1 too, and so reads back as a comma.
        {kEnglish, u"\u00D1u", u",u"},
    };
    for (const Case& c : cases) {
        os::testing::ScopedInterfaceLanguage language(c.language);
        const os::String text(c.text.c_str(), static_cast<std::uint32_t>(c.text.size()));
        const std::string field =
            written([&](os::DataWriter& w) { ExchangeField::writeText(w, text, 100); }) + ",";
        EXPECT_EQ(readField(field), c.readBack);
    }
}

TEST(ExchangeFieldWrite, FloatRoundsToAtMostFiveDecimals) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        std::int32_t decimals;
        const char* expected;
    };
    const Case cases[] = {
        {-12.345678f, 6, "-12.34568"},  // six decimals asked, five written
        {0.5f, 2, "0.50"},
        {2.9999999f, 3, "3.000"},
        {0.1f, 9, "0.10000"},
        {1.25f, 0, "1."},  // no decimals still writes the point
        {2.7f, -1, "3."},  // a negative count is taken as 0
        {12345.678f, 1, "12345.7"},
        {0.001f, 2, "0.00"},
        {-0.001f, 2, "-0.00"},  // the sign is written before rounding
        {-0.0f, 2, "0.00"},
        // Out of the 32-bit range: held to it; NaN writes as 0.
        {nan, 2, "0.00"},
        {1e12f, 2, "4294967295.00"},
        {infinity, 1, "4294967295.0"},
        {-infinity, 1, "-4294967295.0"},
        {4294967040.0f, 0, "4294967040."},  // the largest float below 2^32
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written([&](os::DataWriter& w) { ExchangeField::writeFloat(w, c.value, c.decimals); }),
                  c.expected)
            << c.value << " with " << c.decimals;
    }
}

TEST(ExchangeFieldWrite, DoubleRoundsToAtMostFiveDecimals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        std::int32_t decimals;
        const char* expected;
    };
    const Case cases[] = {
        {-12.345678, 6, "-12.34568"},
        {0.5, 2, "0.50"},
        {2.9999999, 3, "3.000"},
        {0.1, 9, "0.10000"},
        {2.7, -1, "3."},
        // Double precision keeps digits that a float would lose.
        {123456789.123456, 5, "123456789.12346"},
        {4294967295.4, 0, "4294967295."},
        {-0.001, 2, "-0.00"},
        {nan, 2, "0.00"},
        {1e12, 2, "4294967295.00"},
        {4294967296.0, 0, "4294967295."},
        {-infinity, 1, "-4294967295.0"},
        {infinity, 3, "4294967295.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written([&](os::DataWriter& w) { ExchangeField::writeDouble(w, c.value, c.decimals); }),
                  c.expected)
            << c.value << " with " << c.decimals;
    }
}

}  // namespace
}  // namespace tracks
