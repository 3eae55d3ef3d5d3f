#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/text/String.h"

namespace os {
namespace {

std::u16string str(const String& s) { return std::u16string(s.c_str(), s.length()); }

TEST(StringScan, ScanSetsAndTheSettingsTagPattern) {
    String tag;
    EXPECT_EQ(String(u"[abc] x").scan(u"[%l[^]]]", &tag), 1);
    EXPECT_EQ(str(tag), u"abc");

    struct Case {
        const char16_t* input;
        const char16_t* format;
        int result;
        const char16_t* text;
    } cases[] = {
        {u"abcd", u"%[a-c]", 1, u"abc"},
        {u"a-b", u"%[a-]", 1, u"a-"},  // '-' before ']' is a member
        {u"a]b", u"%[^]]", 1, u"a"},   // ']' right after "[^" is a member
        {u"x", u"%[]x", 1, u""},       // "[]" is an empty set: zero units is a success
        {u"xyz", u"%[a-c]", 1, u""},
        {u"abc", u"%[z-a]", 0, u""},     // a range running downwards
        {u"abc", u"%[-a]", 0, u""},      // '-' with nothing before it
        {u"abc", u"%[a-c-e]", 0, u""},   // '-' after a range
        {u"abc", u"%[abc", 0, u""},      // no closing ']'
        {u"  ab", u"%[ a]", 1, u"  a"},  // no white space skipped before '['
        {u"ab;cd\nx", u"%l[^;];%l[^;\n]", 2, u"cd"},
    };
    for (const Case& c : cases) {
        String first, second;
        EXPECT_EQ(String(c.input).scan(c.format, &first, &second), c.result) << str(String(c.format)).size();
        EXPECT_EQ(str(c.result == 2 ? second : first), c.text);
    }
}

TEST(StringScan, IntegerConversions) {
    struct Case {
        const char16_t* input;
        const char16_t* format;
        int result;
        long long value;
    } cases[] = {
        {u"42", u"%d", 1, 42},
        {u"  -42", u"%i", 1, -42},
        {u"0x1A", u"%i", 1, 26},
        {u"017", u"%i", 1, 15},
        {u"017", u"%d", 1, 17},
        {u"17", u"%o", 1, 15},
        {u"ff", u"%x", 1, 255},
        {u"0XfF", u"%X", 1, 255},
        {u"300", u"%hhd", 1, 44},     // stored as a byte
        {u"70000", u"%hd", 1, 4464},  // stored as 16 bits
        {u"65535", u"%hu", 1, 65535},
        {u"2147483648", u"%d", 0, 0},   // out of the 32-bit range
        {u"2147483648", u"%ld", 0, 0},  // 'l' is 32 bits, as the platform's long
        {u"2147483648", u"%lld", 1, 2147483648LL},
        {u"-9223372036854775808", u"%qd", 1, LLONG_MIN},
        {u"9223372036854775808", u"%Ld", 0, 0},
        {u"4294967295", u"%u", 1, 4294967295LL},
        {u"-1", u"%u", 0, 0},  // a leading '-' fails the unsigned conversions
        {u"-1", u"%x", 0, 0},
        {u"+5", u"%u", 1, 5},
        {u"12345", u"%2d", 1, 12},
        {u"12345", u"%0d", 0, 0},  // width 0: nothing visible
        {u"   7", u"%1d", 1, 7},   // the width counts after the white space
        {u"- 5", u"%d", 0, 0},
        {u"x", u"%d", 0, 0},
        {u"5", u"%zd", 1, 5},
        {u"\u3000\u00a09", u"%d", 1, 9},  // Unicode white space is skipped
        {u"\u20079", u"%d", 0, 0},        // U+2007 is not white space
    };
    for (const Case& c : cases) {
        long long value = 0;
        EXPECT_EQ(String(c.input).scan(c.format, &value), c.result)
            << std::string(c.format, c.format + str(String(c.format)).size());
        EXPECT_EQ(value, c.value) << std::string(c.format, c.format + str(String(c.format)).size());
    }
}

TEST(StringScan, ValuesAreConvertedToTheDestinationType) {
    // The destination decides the width written, whatever the modifier says.
    std::int8_t small = 0;
    EXPECT_EQ(String(u"1000").scan(u"%d", &small), 1);
    EXPECT_EQ(small, static_cast<std::int8_t>(1000));
    std::int64_t big = -1;
    EXPECT_EQ(String(u"-3").scan(u"%hhd", &big), 1);
    EXPECT_EQ(big, -3);
    std::uint16_t u16 = 0;
    EXPECT_EQ(String(u"65537").scan(u"%u", &u16), 1);
    EXPECT_EQ(u16, 1);

    double d = 0;
    EXPECT_EQ(String(u"0.1").scan(u"%f", &d), 1);
    EXPECT_EQ(d, static_cast<double>(0.1f)) << "without 'l' the value is a float";
    EXPECT_EQ(String(u"0.1").scan(u"%lf", &d), 1);
    EXPECT_EQ(d, 0.1);
    float f = 0;
    EXPECT_EQ(String(u"2.5e1").scan(u"%Lg", &f), 1);
    EXPECT_EQ(f, 25.0f);
    EXPECT_EQ(String(u"1e300").scan(u"%f", &d), 1);
    EXPECT_EQ(d, HUGE_VAL) << "too big for a float: infinity";
    EXPECT_EQ(String(u"-1e300").scan(u"%lf", &f), 1);
    EXPECT_EQ(f, -HUGE_VALF);
    int fromFloat = 0;
    EXPECT_EQ(String(u"3.9").scan(u"%f", &fromFloat), 1);
    EXPECT_EQ(fromFloat, 3);
    EXPECT_EQ(String(u"1e30").scan(u"%lf", &fromFloat), 1);
    EXPECT_EQ(fromFloat, INT_MAX) << "saturated, not undefined";

    // Text never goes into a number nor a number into text.
    int n = 5;
    EXPECT_EQ(String(u"abc").scan(u"%s", &n), 0);
    EXPECT_EQ(n, 5);
    String s(u"keep");
    EXPECT_EQ(String(u"12").scan(u"%d", &s), 0);
    EXPECT_EQ(str(s), u"keep");
}

TEST(StringScan, FloatingPointConversions) {
    struct Case {
        const char16_t* input;
        const char16_t* format;
        int result;
        double value;
    } cases[] = {
        {u"3.5", u"%lf", 1, 3.5},      {u"-1.25e-3x", u"%le", 1, -1.25e-3},
        {u"7", u"%lg", 1, 7},          {u"1e-400", u"%lf", 0, 0},  // zero reported out of range
        {u"1.5", u"%F", 0, 0},                                     // 'F', 'G', 'A' are not conversions
        {u"123.456", u"%4lf", 1, 123},                             // width cuts the field
        {u".", u"%lf", 0, 0},          {u"2,5", u"%lf", 1, 2},     // never the system locale's comma
    };
    for (const Case& c : cases) {
        double value = 0;
        EXPECT_EQ(String(c.input).scan(c.format, &value), c.result);
        EXPECT_EQ(value, c.value);
    }
}

TEST(StringScan, TextConversions) {
    String word, rest;
    EXPECT_EQ(String(u"  hello world").scan(u"%s %s", &word, &rest), 2);
    EXPECT_EQ(str(word), u"hello");
    EXPECT_EQ(str(rest), u"world");
    EXPECT_EQ(String(u"  hello").scan(u"%3s", &word), 1);
    EXPECT_EQ(str(word), u"hel");

    // Fixed buffers are never overrun: the text is cut to fit.
    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(String(u"Plural-Forms: nplurals=2; plural=n != 1;").scan(u"Plural-Forms: %l[^;];", buffer), 1);
    EXPECT_EQ(std::u16string(buffer), u"npl");
    char16_t raw[8] = {};
    EXPECT_EQ(String(u"abcdef").scan(u"%s", ScanChars{raw, 3}), 1);
    EXPECT_EQ(std::u16string(raw), u"ab");
    EXPECT_EQ(raw[3], 0) << "nothing written past the stated size";

    // 'c': no white space skipped, no terminator, exactly the width.
    char16_t chars[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(String(u" xyz").scan(u"%c", chars), 1);
    EXPECT_EQ(chars[0], u' ');
    EXPECT_EQ(chars[1], u'#');
    EXPECT_EQ(String(u"xyz").scan(u"%2c", chars), 1);
    EXPECT_EQ(chars[0], u'x');
    EXPECT_EQ(chars[1], u'y');
    EXPECT_EQ(chars[2], u'#');
    String taken;
    EXPECT_EQ(String(u"xy").scan(u"%3c", &taken), 0) << "fewer units than the width";
    EXPECT_EQ(String(u"xyz").scan(u"%3c", &taken), 1);
    EXPECT_EQ(str(taken), u"xyz");
}

TEST(StringScan, FormatControlAndCounting) {
    int a = -1, b = -1, n = -1;
    struct Case {
        const char16_t* input;
        const char16_t* format;
        int result;
        int a, b, n;
    } cases[] = {
        {u"1", u"%d %d", 1, 1, -1, -1},  // input exhausted before the second field
        {u"1 2", u"%d%d", 2, 1, 2, -1},
        {u"1,2", u"%d,%d", 2, 1, 2, -1},
        {u"1;2", u"%d,%d", 1, 1, -1, -1},  // literal mismatch stops
        {u"1  ,2", u"%d , %d", 2, 1, 2, -1},
        {u"1,2", u"%d \u3000, %d", 2, 1, 2, -1},  // a format white-space run may match none
        {u"50%", u"%d%%", 1, 50, -1, -1},
        {u"50 %", u"%d%%", 1, 50, -1, -1},  // "%%" does not skip white space
        {u"9 8", u"%*d %d", 1, 8, -1, -1},  // suppressed: consumed, not stored or counted
        {u" 12 x", u"%d%n", 1, 12, 3, -1},  // %n stores, is not counted
        {u"ab cd", u"a%n", 0, 1, -1, -1},
        {u"", u"%d", 0, -1, -1, -1},
        {u"5", u"", 0, -1, -1, -1},
        {u"5", u"%", 0, -1, -1, -1},
        {u"5", u"%5", 0, -1, -1, -1},
        {u"5", u"%l", 0, -1, -1, -1},
        {u"5", u"%y", 0, -1, -1, -1},
    };
    for (const Case& c : cases) {
        a = b = n = -1;
        EXPECT_EQ(String(c.input).scan(c.format, &a, &b, &n), c.result) << str(String(c.format)).size();
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(n, c.n);
    }
    EXPECT_EQ(String(u"5").scan(nullptr, &a), 0);
}

TEST(StringScan, NeverUsesADestinationThatWasNotPassed) {
    int a = 0;
    EXPECT_EQ(String(u"1 2 3").scan(u"%d %d %d", &a), 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(String(u"1 2").scan(u"%d %d"), 0);
    // Suppressed fields take no destination.
    EXPECT_EQ(String(u"1 2").scan(u"%*d %d", &a), 1);
    EXPECT_EQ(a, 2);
}

TEST(StringScan, IntoTheScannedStringItself) {
    // The first field empties the string; the second still reads the input.
    String s(u"=5");
    int n = 0;
    EXPECT_EQ(s.scan(u"%l[^=]=%d", &s, &n), 2);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(n, 5);

    String t(u"key rest");
    String rest;
    EXPECT_EQ(t.scan(u"%s %s", &t, &rest), 2);
    EXPECT_EQ(str(t), u"key");
    EXPECT_EQ(str(rest), u"rest");
}

TEST(StringScan, RoundTripsWithFormat) {
    for (std::int32_t v : {INT_MIN, -65536, -1, 0, 1, 255, INT_MAX}) {
        const String text = String::format(u"%d|%u|%x|%o|%lld", v, static_cast<std::uint32_t>(v),
                                           static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v),
                                           static_cast<long long>(v) * 4096);
        std::int32_t d = 0;
        std::uint32_t u = 0, x = 0, o = 0;
        std::int64_t ll = 0;
        ASSERT_EQ(text.scan(u"%d|%u|%x|%o|%lld", &d, &u, &x, &o, &ll), 5) << v;
        EXPECT_EQ(d, v);
        EXPECT_EQ(u, static_cast<std::uint32_t>(v));
        EXPECT_EQ(x, static_cast<std::uint32_t>(v));
        EXPECT_EQ(o, static_cast<std::uint32_t>(v));
        EXPECT_EQ(ll, static_cast<long long>(v) * 4096);
    }
    for (double v : {0.0, -0.5, 3.25, 1e100, 123456.125}) {
        const String text = String::format(u"<%.16g> %ls", v, u"name");
        double back = 0;
        String name;
        ASSERT_EQ(text.scan(u"<%lf> %s", &back, &name), 2);
        EXPECT_EQ(back, v);
        EXPECT_EQ(str(name), u"name");
    }
}

}  // namespace
}  // namespace os
