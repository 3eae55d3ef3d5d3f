#include "base/text/Printf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/testing/Printers.h"

namespace os {

namespace {

std::u16string widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Runs the wide engine with a large buffer; the result must be complete.
std::string formatWide(const std::string& format, std::vector<os::FormatArg> args) {
    std::u16string wideFormat = widen(format);
    std::vector<char16_t> buffer(512, u'#');
    os::FormatArgList list(args.data(), args.size());
    int needed = -5;
    int n = os::formatCore(buffer.data(), static_cast<int>(buffer.size()), &needed, wideFormat.c_str(), list);
    EXPECT_GE(n, 0) << format;
    if (n < 0) return "<failed>";
    EXPECT_EQ(needed, n + 1) << format;
    EXPECT_EQ(buffer[static_cast<std::size_t>(n)], u'\0') << format;
    return os::testing::toUtf8(std::u16string(buffer.data(), static_cast<std::size_t>(n)));
}

std::string formatNarrow(const std::string& format, std::vector<os::FormatArg> args) {
    std::vector<char> buffer(512, '#');
    os::FormatArgList list(args.data(), args.size());
    int n = os::formatCoreAnsi(buffer.data(), static_cast<int>(buffer.size()), format.c_str(), list);
    EXPECT_GE(n, 0) << format;
    if (n < 0) return "<failed>";
    EXPECT_EQ(buffer[static_cast<std::size_t>(n)], '\0') << format;
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

enum Engines { kBoth, kWideOnly, kNarrowOnly };

struct Case {
    const char* format;
    std::vector<os::FormatArg> args;
    const char* expected;  // UTF-8 of the wide result, the bytes of the 8-bit one
    Engines engines = kBoth;
};

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const char16_t* const kNullWide = nullptr;
const char* const kNullNarrow = nullptr;
int gSomeInt = 0;

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        // Plain text and '%'
        {"", {}, ""},
        {"plain text", {}, "plain text"},
        {"100%% sure", {}, "100% sure"},
        {"%5%", {}, "%"},

        // Integers: fields, signs, precision
        {"%d", {42}, "42"},
        {"%i", {-7}, "-7"},
        {"%+2.2d", {3}, "+03"},
        {"%5d", {-42}, "  -42"},
        {"%-5d|", {-42}, "-42  |"},
        {"%-+5d|", {3}, "+3   |"},
        {"% d", {5}, " 5"},
        {"% 06d", {42}, " 00042"},
        {"%-06d|", {42}, "42    |"},
        {"%06.3d", {7}, "   007"},
        {"%.0d", {0}, ""},
        {"%5.0d|", {0}, "     |"},
        {"%.3d", {7}, "007"},
        {"%.3d", {0}, "000"},
        {"%.3d", {-7}, "-007"},
        {"%'d", {1234567}, "1234567"},
        {"%+u", {7}, "+7"},
        {"%u", {-1}, "4294967295"},
        {"%d", {INT_MIN}, "-2147483648"},
        {"%d", {INT_MAX}, "2147483647"},

        // Size modifiers: 'h' 16 bits, 'l' 32 bits, 'L'/'q'/"ll" 64 bits
        {"%hd", {65535}, "-1"},
        {"%hu", {65541}, "5"},
        {"%hd", {32768}, "-32768"},
        {"%ld", {-5}, "-5"},
        {"%lu", {std::uint64_t{0x100000005}}, "5"},
        {"%d", {std::int64_t{0x100000007}}, "7"},
        {"%d", {std::int64_t{-1}}, "-1"},
        {"%llu", {std::uint64_t{1} << 40}, "1099511627776"},
        {"%lld", {std::int64_t{-1}}, "-1"},
        {"%lld", {-5}, "-5"},
        {"%Ld", {INT64_MIN}, "-9223372036854775808"},
        {"%qu", {UINT64_MAX}, "18446744073709551615"},
        {"%llu", {-1}, "18446744073709551615"},

        // Bases
        {"%08x", {48879}, "0000beef"},
        {"%X", {255}, "FF"},
        {"%04X", {10}, "000A"},
        {"%x", {-1}, "ffffffff"},
        {"%Lx", {std::int64_t{-1}}, "ffffffffffffffff"},
        {"%#x", {255}, "0xff"},
        {"%#X", {255}, "0XFF"},
        {"%o", {8}, "10"},
        {"%#o", {8}, "010"},
        {"%b", {5}, "101"},
        {"%#B", {5}, "0B101"},
        {"%#b", {0}, "0b0"},
        {"%Lb", {std::uint64_t{1} << 63}, "1000000000000000000000000000000000000000000000000000000000000000"},
        // The width counts sign and digits, not the prefix; the precision's
        // zeros count against digits plus prefix.
        {"%#6x|", {255}, "    0xff|"},
        {"%#.4x|", {255}, "0xff|"},
        {"%#.6x|", {255}, "0x00ff|"},

        // Pointers: "%#x" of a pointer-sized value, plus and space dropped
        {"%p", {6699}, "0x1a2b"},
        {"%+ p", {255}, "0xff"},
        {"%p", {reinterpret_cast<void*>(std::uintptr_t{0x123456789a})}, "0x123456789a"},
        {"%p", {std::uint64_t{0xfedcba9876}}, "0xfedcba9876"},
        {"%p", {-1}, "0xffffffff"},

        // Characters
        {"%c", {65}, "A"},
        {"%3c", {65}, "  A"},
        {"%-3c|", {65}, "A  |"},
        {"%03.5c", {65}, "  A"},
        {"%lc", {u'B'}, "B"},
        {"%c", {0x10041}, "A"},
        {"%c", {0xE9}, "\xC3\xA9", kWideOnly},
        {"%c", {0x141}, "A", kNarrowOnly},

        // Texts
        {"%s", {"abc"}, "abc"},
        {"%5s|", {"ab"}, "   ab|"},
        {"%-5s|", {"ab"}, "ab   |"},
        {"%.1s", {"abc"}, "abc"},
        {"%5.1s|", {"abc"}, "    abc|"},
        {"%05s", {"ab"}, "   ab"},
        {"%ls", {u"wide"}, "wide"},
        {"%s", {u"wide"}, "wide"},
        {"%ls", {"narrow"}, "narrow"},
        {"%s", {kNullNarrow}, "(nil)"},
        {"%ls", {kNullWide}, "(nil)"},
        {"%7s|", {nullptr}, "  (nil)|"},
        {"%s", {"h\xC3\xA9llo \xF0\x9F\x98\x80"}, "h\xC3\xA9llo \xF0\x9F\x98\x80"},
        {"[%3s]", {"\xC3\xA9"}, "[  \xC3\xA9]", kWideOnly},  // one unit wide
        {"[%s]", {"ok\xC3"}, "[]", kWideOnly},               // cut-off UTF-8 prints empty
        {"[%4s]", {"\xC0\x80"}, "[    ]", kWideOnly},        // overlong UTF-8 prints empty
        {"[%s]", {"ok\xC3"}, "[ok\xC3]", kNarrowOnly},       // bytes as they are
        {"%ls", {u"\x00E9t\x00E9"}, "\xC3\xA9t\xC3\xA9", kWideOnly},
        {"%ls", {u"\x00E9t\x00E9"}, "?t?", kNarrowOnly},

        // Words of their own and verbatim copies
        {"%m", {}, "nil"},
        {"%5m", {}, "  nil"},
        {"%y", {}, "%y"},
        {"%5.2k", {}, "%5.2k"},
        {"abc%", {}, "abc%"},
        {"%-", {}, "%-"},
        {"%08.3", {}, "%08.3"},
        {"%ll", {}, "%ll"},
        {"%lly", {}, "%lly"},
        {"%hhd", {5}, "%hhd"},
        {"%F %a %A %C %S", {}, "%F %a %A %C %S"},
        {"%n|%d", {&gSomeInt, 5}, "%n|"},  // %n takes nothing: the pointer goes to %d and prints nothing
        {"%n%d", {5}, "%n5"},

        // Floating point: fixed
        {"%.2f", {1234.5678}, "1234.57"},
        {"%f", {1.5}, "1.500000"},
        {"%.0f", {2.5}, "3"},
        {"%.0f", {0.5}, "1"},
        {"%.1f", {0.25}, "0.3"},
        {"%.1f", {9.96}, "10.0"},
        {"%.1f", {0.96}, "1.0"},
        {"%+.1f", {-1.25}, "-1.3"},
        {"%8.2f", {3.14159}, "    3.14"},
        {"%-8.2f|", {3.14159}, "3.14    |"},
        {"%08.2f", {3.14159}, "00003.14"},
        {"%08.2f", {-3.14159}, "-0003.14"},
        {"% f", {2}, " 2.000000"},
        {"%+f", {2.0}, "+2.000000"},
        {"%#.0f", {1.0}, "1."},
        {"%f", {100.0}, "100.000000"},
        {"%f", {-0.0}, "0.000000"},
        {"%.3f", {0.0004}, "0.000"},
        {"%f", {1e15}, "1000000000000000.000000"},

        // Floating point: exponent
        {"%.3e", {12345.678}, "1.235e+04"},
        {"%.2e", {0.00001}, "1.00e-05"},
        {"%e", {0.0}, "0.000000e+00"},
        {"%E", {12345.678}, "1.234568E+04"},
        {"%e", {1e-300}, "1.000000e-300"},
        {"%.2e", {5e-324}, "4.94e-324"},
        {"%.1e", {1e308}, "1.0e+308"},
        {"%12.2e|", {-1500.0}, "   -1.50e+03|"},
        {"%.2e", {9.999}, "10.00e+00"},  // the rounding carry widens the mantissa

        // Beyond the 60-digit text: integer parts that do not fit go to the
        // exponent form, fractions are cut to what fits.
        {"%f", {1e100}, "1.000000e+100"},
        {"%.70f", {0.0}, "0.00000000000000000000000000000000000000000000000000000000000"},

        // Floating point: significant digits
        {"%g", {0.0}, "0"},
        {"%g", {100.0}, "100"},
        {"%g", {0.00001}, "1e-05"},
        {"%g", {123456789.0}, "1.23457e+08"},
        {"%g", {1000000.0}, "1e+06"},
        {"%g", {999999.5}, "1000000"},
        {"%g", {0.5}, "0.5"},
        {"%.8g", {1.0 / 3}, "0.3333333"},
        {"%.3g", {0.000123456}, "0"},
        {"%.2g", {123.0}, "1.2e+02"},
        {"%.0g", {5.0}, "5e+00"},
        {"%G", {1e-10}, "1E-10"},
        {"%#g", {2.0}, "2."},
        {"%.16g", {0.1}, "0.1"},

        // Special values by the text rules
        {"%f", {kInf}, "+inf"},
        {"%f", {-kInf}, "-inf"},
        {"%E", {kInf}, "+INF"},
        {"%-6g|", {kInf}, "+inf  |"},
        {"%5.1f", {kNaN}, "    nan"},
        {"%G", {kNaN}, "NAN"},
        {"%08f", {kNaN}, "     nan"},

        // Width and precision from arguments
        {"%*d", {5, 42}, "   42"},
        {"%*d|", {-5, 42}, "42   |"},
        {"%.*f", {2, 3.14159}, "3.14"},
        {"%.*d", {-1, 0}, "0"},
        {"%*.*s|", {6, 2, "abcd"}, "    abcd|"},

        // Arguments of another kind are converted, never reinterpreted
        {"%d", {3.99}, "3"},
        {"%d", {-3.99}, "-3"},
        {"%Ld", {1e300}, "9223372036854775807"},
        {"%d", {kNaN}, "0"},
        {"%f", {7}, "7.000000"},
        {"%.0f", {UINT_MAX}, "4294967295"},
        {"%.0f", {std::uint64_t{1} << 40}, "1099511627776"},
        {"%d", {true}, "1"},
        {"%d", {u'A'}, "65"},
        {"%c", {'Z'}, "Z"},
        {"%c", {66.7}, "B"},
        {"[%d]", {"text"}, "[]"},
        {"[%x]", {&gSomeInt}, "[]"},
        {"[%f]", {"text"}, "[]"},
        {"[%c]", {u"text"}, "[]"},
        {"[%5s]", {42}, "[]"},
        {"[%s]", {1.5}, "[]"},
        {"[%s]", {&gSomeInt}, "[]"},  // an untyped pointer is no text
        {"[%p]", {2.5}, "[]"},
        {"[%*d]", {"wide?", 7}, "[7]"},

        // Missing arguments print nothing, not even padding
        {"%d|%s|%f|%c|%p|%5d|%ls", {}, "||||||"},
        {"%d %d %d", {1, 2}, "1 2 "},
        {"%*d", {5}, ""},
        {"%m%%%y", {}, "nil%%y"},
    };
    return table;
}

TEST(Printf, FormatsEveryConversionInTheTable) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.format);
        if (c.engines != kNarrowOnly) {
            EXPECT_EQ(formatWide(c.format, c.args), c.expected);
        }
        if (c.engines != kWideOnly) {
            EXPECT_EQ(formatNarrow(c.format, c.args), c.expected);
        }
    }
}

TEST(Printf, WideEngineReportsNeededSize) {
    // A 12-unit result.
    const char16_t* format = u"%s, %d!";
    auto run = [&](int size, int* needed, std::vector<char16_t>& buffer) {
        buffer.assign(20, u'#');
        auto pack = os::makeFormatArgs("Hello", 1234);
        os::FormatArgList list = pack.list();
        return os::formatCore(buffer.data(), size, needed, format, list);
    };
    std::vector<char16_t> buffer;
    int needed = -5;

    EXPECT_EQ(run(10, &needed, buffer), -1);
    EXPECT_EQ(needed, 13);
    EXPECT_EQ(std::u16string(buffer.data(), 10), u"Hello, 123");
    EXPECT_EQ(buffer[10], u'#');

    EXPECT_EQ(run(13, &needed, buffer), 12);
    EXPECT_EQ(needed, 13);
    EXPECT_EQ(std::u16string(buffer.data()), u"Hello, 1234!");

    // Exact fit: the whole result and no terminator.
    EXPECT_EQ(run(12, &needed, buffer), 12);
    EXPECT_EQ(needed, 13);
    EXPECT_EQ(std::u16string(buffer.data(), 12), u"Hello, 1234!");
    EXPECT_EQ(buffer[12], u'#');

    // Without the needed size the run gives up when the buffer is full.
    EXPECT_EQ(run(12, nullptr, buffer), 12);
    EXPECT_EQ(buffer[12], u'#');
    EXPECT_EQ(run(10, nullptr, buffer), -1);
    EXPECT_EQ(buffer[10], u'#');

    // Plain text runs too.
    os::FormatArgList none;
    buffer.assign(20, u'#');
    EXPECT_EQ(os::formatCore(buffer.data(), 3, nullptr, u"abcdef", none), -1);
    EXPECT_EQ(std::u16string(buffer.data(), 4), u"abc#");
    EXPECT_EQ(os::formatCore(buffer.data(), 6, nullptr, u"abcdef", none), 6);
    EXPECT_EQ(std::u16string(buffer.data(), 7), u"abcdef#");
    EXPECT_EQ(os::formatCore(buffer.data(), 3, &needed, u"abcdef%%", none), -1);
    EXPECT_EQ(needed, 8);

    // Size 0: nothing is written.
    EXPECT_EQ(run(0, nullptr, buffer), -1);
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_EQ(run(0, &needed, buffer), -1);
    EXPECT_EQ(needed, 13);
    EXPECT_EQ(buffer[0], u'#');
}

TEST(Printf, WideEngineEmptyAndNullFormats) {
    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    os::FormatArgList none;
    int needed = -5;
    EXPECT_EQ(os::formatCore(buffer, 4, &needed, nullptr, none), 0);
    EXPECT_EQ(needed, 1);
    EXPECT_EQ(buffer[0], u'\0');

    buffer[0] = u'#';
    EXPECT_EQ(os::formatCore(buffer, 4, nullptr, u"", none), 0);
    EXPECT_EQ(buffer[0], u'\0');

    // A result that produces nothing fits a zero-sized buffer when the size is asked for.
    EXPECT_EQ(os::formatCore(buffer, 0, &needed, u"%s", none), 0);
    EXPECT_EQ(needed, 1);
}

TEST(Printf, HugeWidthsAreCountedNotWritten) {
    char16_t buffer[8];
    auto pack = os::makeFormatArgs(1);
    os::FormatArgList list = pack.list();
    int needed = 0;
    EXPECT_EQ(os::formatCore(buffer, 8, &needed, u"%2000000000d", list), -1);
    EXPECT_EQ(needed, 2000000001);
    EXPECT_EQ(std::u16string(buffer, 8), u"        ");

    // '*' with INT_MIN: left-justified at the largest width.
    auto pack2 = os::makeFormatArgs(INT_MIN, 'x');
    list = pack2.list();
    EXPECT_EQ(os::formatCore(buffer, 8, &needed, u"%*c", list), -1);
    EXPECT_EQ(needed, INT_MAX);
    EXPECT_EQ(buffer[0], u'x');

    // Widths beyond the 32-bit range saturate.
    list.rewind();
    EXPECT_EQ(os::formatCore(buffer, 8, &needed, u"%99999999999c", list), -1);
    EXPECT_EQ(needed, INT_MAX);

    char narrow[8];
    list.rewind();
    EXPECT_EQ(os::formatCoreAnsi(narrow, 8, "%2000000000d", list), -1);
    EXPECT_STREQ(narrow, "       ");
}

TEST(Printf, HugePrecisionsOfFloatsAreCut) {
    // Precisions beyond the 32-bit range saturate; the digits are cut to what
    // the engine can build instead of overflowing its digit count.
    for (const char* format : {"%.99999999999f", "%.99999999999E", "%.2147483647g"}) {
        auto pack = os::makeFormatArgs(1.5);
        os::FormatArgList list = pack.list();
        char narrow[128];
        int n = os::formatCoreAnsi(narrow, sizeof narrow, format, list);
        ASSERT_GT(n, 0) << format;
        EXPECT_EQ(narrow[0], '1') << format;
        EXPECT_LE(n, 70) << format;
    }
}

TEST(Printf, NarrowEngineKeepsRoomForTheTerminator) {
    auto run = [](int size, std::vector<char>& buffer) {
        buffer.assign(10, '#');
        auto pack = os::makeFormatArgs(123);
        os::FormatArgList list = pack.list();
        return os::formatCoreAnsi(buffer.data(), size, "ab%d", list);
    };
    std::vector<char> buffer;
    EXPECT_EQ(run(6, buffer), 5);
    EXPECT_STREQ(buffer.data(), "ab123");

    // Five bytes and no room for the terminator: a failure, and nothing
    // written at or past the last byte but the terminator of what was kept.
    EXPECT_EQ(run(5, buffer), -1);
    EXPECT_STREQ(buffer.data(), "ab12");
    EXPECT_EQ(buffer[5], '#');

    EXPECT_EQ(run(1, buffer), -1);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '#');

    EXPECT_EQ(run(0, buffer), -1);
    EXPECT_EQ(buffer[0], '#');

    // Plain text runs follow the same rule.
    os::FormatArgList none;
    EXPECT_EQ(os::formatCoreAnsi(buffer.data(), 4, "abcdef", none), -1);
    EXPECT_STREQ(buffer.data(), "abc");
    EXPECT_EQ(os::formatCoreAnsi(buffer.data(), 7, "abcdef", none), 6);
    EXPECT_STREQ(buffer.data(), "abcdef");

    // Empty and null formats give an empty text when the terminator fits.
    char one[1] = {'#'};
    EXPECT_EQ(os::formatCoreAnsi(one, 1, "", none), 0);
    EXPECT_EQ(one[0], '\0');
    one[0] = '#';
    EXPECT_EQ(os::formatCoreAnsi(one, 1, nullptr, none), 0);
    EXPECT_EQ(one[0], '\0');
    one[0] = '#';
    EXPECT_EQ(os::formatCoreAnsi(one, 0, "", none), -1);
    EXPECT_EQ(one[0], '#');
}

TEST(Printf, FrontEnds) {
    std::vector<char16_t> big(os::kFormatToBufferSize + 8, u'#');
    EXPECT_EQ(os::formatToBuffer(big.data(), u"%d-%ls", 7, u"x"), 3);
    EXPECT_EQ(std::u16string(big.data()), u"7-x");

    // formatToBuffer assumes 4096 units.
    EXPECT_EQ(os::formatToBuffer(big.data(), u"%4096d", 1), 4096);
    EXPECT_EQ(big[4096], u'#');
    EXPECT_EQ(os::formatToBuffer(big.data(), u"%4097d", 1), -1);
    EXPECT_EQ(big[4096], u'#');

    char16_t small[4];
    EXPECT_EQ(os::formatToBufferN(small, 4, u"%d", 123), 3);
    EXPECT_EQ(std::u16string(small), u"123");
    EXPECT_EQ(os::formatToBufferN(small, 4, u"%d", 12345), -1);

    char narrow[8];
    EXPECT_EQ(os::formatAnsi(narrow, 8, "%s=%u", "k", 42u), 4);
    EXPECT_STREQ(narrow, "k=42");

    auto pack = os::makeFormatArgs(1.25, "z");
    os::FormatArgList list = pack.list();
    EXPECT_EQ(os::vformatAnsi(narrow, 8, "%.1f%s", list), 4);
    EXPECT_STREQ(narrow, "1.3z");
    list.rewind();
    EXPECT_EQ(os::vformatToBufferN(small, 4, u"%.0f%s", list), 2);
    EXPECT_EQ(std::u16string(small), u"1z");
}

TEST(Printf, RetryOverTheSameListSeesTheSameArguments) {
    // How a caller sizes its buffer: a first run for the size, a second one
    // after rewinding the list.
    auto pack = os::makeFormatArgs(u"abcdefghij", 3.5, -9);
    os::FormatArgList list = pack.list();
    char16_t first[4];
    int needed = 0;
    EXPECT_EQ(os::formatCore(first, 4, &needed, u"%ls %.2f %d", list), -1);
    EXPECT_EQ(list.remaining(), 0u);
    ASSERT_EQ(needed, 19);

    std::vector<char16_t> second(static_cast<std::size_t>(needed));
    list.rewind();
    EXPECT_EQ(os::formatCore(second.data(), needed, &needed, u"%ls %.2f %d", list), 18);
    EXPECT_EQ(std::u16string(second.data()), u"abcdefghij 3.50 -9");
}

// Random formats over random arguments of every kind: no run writes outside
// its buffer, the needed size is exact, and a cut-off run holds the start of
// the complete result.
TEST(Printf, RandomFormatsStayInsideTheirBuffers) {
    const char* pieces[] = {"%", "%",  "%", "-", "+", " ", "#", "0", "'", "*", ".", "5",  "12",       "h",
                            "l", "ll", "L", "q", "d", "i", "u", "o", "x", "X", "b", "B",  "p",        "c",
                            "s", "m",  "e", "E", "f", "g", "G", "n", "F", "a", "y", "ab", "\xC3\xA9", " "};
    static int target = 0;
    const os::FormatArg kinds[] = {0,           -1,
                                   INT_MAX,     INT_MIN,
                                   65535u,      std::int64_t{INT64_MIN},
                                   UINT64_MAX,  0.0,
                                   -0.0,        1e300,
                                   -1e-300,     kNaN,
                                   kInf,        2.5,
                                   "abc",       "\xF0\x9F\x98\x80",
                                   "\xC3",      u"wide",
                                   kNullNarrow, kNullWide,
                                   nullptr,     &target,
                                   u'x',        true};
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string format;
        int count = static_cast<int>(random() % 12);
        for (int k = 0; k < count; ++k) format += pieces[random() % std::size(pieces)];
        std::vector<os::FormatArg> args;
        int argCount = static_cast<int>(random() % 5);
        for (int k = 0; k < argCount; ++k) args.push_back(kinds[random() % std::size(kinds)]);
        SCOPED_TRACE(format);

        std::u16string wideFormat = widen(format);
        const int size = static_cast<int>(random() % 24);
        std::vector<char16_t> small(static_cast<std::size_t>(size) + 4, u'#');
        os::FormatArgList list(args.data(), args.size());
        int needed = 0;
        int result = os::formatCore(small.data(), size, &needed, wideFormat.c_str(), list);
        for (std::size_t k = static_cast<std::size_t>(size); k < small.size(); ++k) ASSERT_EQ(small[k], u'#');
        ASSERT_GE(needed, 1);

        std::vector<char16_t> full(static_cast<std::size_t>(needed) + 4, u'#');
        list.rewind();
        int needed2 = 0;
        ASSERT_EQ(os::formatCore(full.data(), needed, &needed2, wideFormat.c_str(), list), needed - 1);
        EXPECT_EQ(needed2, needed);
        EXPECT_EQ(full[static_cast<std::size_t>(needed - 1)], u'\0');
        EXPECT_EQ(result, needed - 1 <= size ? needed - 1 : -1);
        std::size_t stored = static_cast<std::size_t>(std::min(size, needed - 1));
        EXPECT_EQ(std::u16string(small.data(), stored), std::u16string(full.data(), stored));

        std::vector<char> narrow(static_cast<std::size_t>(size) + 4, '#');
        list.rewind();
        int n = os::formatCoreAnsi(narrow.data(), size, format.c_str(), list);
        for (std::size_t k = static_cast<std::size_t>(size); k < narrow.size(); ++k)
            ASSERT_EQ(narrow[k], '#');
        if (n >= 0) {
            EXPECT_LT(n, size);
            EXPECT_EQ(narrow[static_cast<std::size_t>(n)], '\0');  // %c of 0 may put others before it
        }
    }
}

// Integer and fixed-point results agree with the C library wherever both
// follow the same rules: decimal and hexadecimal integers under every
// combination of flags, width and precision that C defines the same way, and
// "%f" up to six decimals on values whose scaled value is not close to a tie
// (this engine rounds half up on the scaled double, the C library rounds the
// exact binary value).
TEST(Printf, AgreesWithTheCLibrary) {
    auto compare = [](const std::string& format, auto value) {
        char expected[128];
        std::snprintf(expected, sizeof expected, format.c_str(), value);
        EXPECT_EQ(formatNarrow(format, {value}), expected) << format;
        EXPECT_EQ(formatWide(format, {value}), expected) << format;
    };

    const char* widths[] = {"", "1", "6", "14"};
    const char* precisions[] = {"", ".0", ".1", ".4", ".12"};
    const char* signedFlags[] = {"", "-", "+", " ", "0", "-+", "+0", " 0", "- "};
    const int signedValues[] = {0, 1, -1, 42, -42, 123456, -98765, INT_MAX, INT_MIN};
    const char* hexFlags[] = {"", "-", "0", "-0"};
    const unsigned hexValues[] = {0u, 1u, 255u, 0xbeefu, 0x80000000u, UINT_MAX};
    for (const char* w : widths) {
        for (const char* p : precisions) {
            for (const char* f : signedFlags) {
                for (int v : signedValues) compare(std::string("%") + f + w + p + "d", v);
                compare(std::string("%") + f + w + p + "lld", std::int64_t{INT64_MIN});
                compare(std::string("%") + f + w + p + "lld", std::int64_t{1} << 50);
            }
            for (const char* f : hexFlags) {
                for (unsigned v : hexValues) {
                    compare(std::string("%") + f + w + p + "x", v);
                    compare(std::string("%") + f + w + p + "X", v);
                    compare(std::string("%") + f + w + p + "u", v);
                    compare(std::string("%") + f + w + p + "o", v);
                }
                compare(std::string("%") + f + w + p + "llx", std::uint64_t{0xfedcba9876543210});
            }
        }
    }
    for (unsigned v : hexValues) {
        if (v) compare("%#x", v);
    }

    std::mt19937_64 random(20240601);
    std::vector<double> values = {0.0, 1.0, -1.0, 0.1, 0.7, 2.675, 1234.5678, 99.999, 999999.999, 4e9};
    for (int k = 0; k < 400; ++k) {
        double magnitude = std::pow(10.0, static_cast<double>(random() % 13) - 4);  // 1e-4 .. 1e8
        double x = magnitude * (static_cast<double>(random() % 1000000) / 100000.0);
        values.push_back(k % 2 ? -x : x);
    }
    const char* floatFlags[] = {"", "-", "+", " ", "0"};
    for (double x : values) {
        for (int precision = 0; precision <= 6; ++precision) {
            long double scaled = std::fabs(static_cast<long double>(x)) * std::pow(10.0L, precision);
            long double fraction = scaled - std::floor(scaled);
            // Near a tie the product's own rounding decides; skip those.
            if (std::fabs(fraction - 0.5L) < scaled * 1e-15L + 1e-9L) continue;
            for (const char* f : floatFlags) {
                compare(std::string("%") + f + "." + std::to_string(precision) + "f", x);
                compare(std::string("%") + f + "12." + std::to_string(precision) + "f", x);
            }
            if (precision == 6) compare("%f", x);
        }
    }
}

}  // namespace

}  // namespace os
