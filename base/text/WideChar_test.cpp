#include "base/text/WideChar.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/text/Locale.h"

namespace os {

namespace {

int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(WideChar, LengthAndCompare) {
    EXPECT_EQ(os::wcslen16(u""), 0u);
    EXPECT_EQ(os::wcslen16(u"abc\0de"), 3u);

    EXPECT_EQ(os::wcscmp16(u"abc", u"abc"), 0);
    EXPECT_LT(os::wcscmp16(u"ab", u"abc"), 0);
    EXPECT_GT(os::wcscmp16(u"abd", u"abc"), 0);
    // Units compare unsigned: U+FFFF sorts after everything.
    EXPECT_GT(os::wcscmp16(u"\uFFFF", u"a"), 0);

    EXPECT_EQ(os::wcsncmp16(u"abcX", u"abcY", 3), 0);
    EXPECT_LT(os::wcsncmp16(u"abcX", u"abcY", 4), 0);
    EXPECT_EQ(os::wcsncmp16(u"ab", u"ab", 10), 0) << "stops at the terminator";
    EXPECT_EQ(os::wcsncmp16(u"a", u"b", 0), 0);
}

TEST(WideChar, CaseInsensitiveCompareLowersBothSides) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int sign;
    };
    const Case cases[] = {
        {u"Hello", u"hELLO", 0},
        {u"\u0401\u0416", u"\u0451\u0436", 0},  // Cyrillic
        {u"\u03A3", u"\u03C2", 0},              // final sigma folds to sigma
        {u"abc", u"ABD", -1},
        {u"abc", u"AB", 1},
        // Lower-casing, not upper-casing: '_' (0x5F) sorts before 'a' (0x61).
        {u"_", u"A", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(os::wcsicmp16(c.a, c.b)), c.sign) << std::u16string(c.a).size();
        EXPECT_EQ(sign(os::wcsicmp16(c.b, c.a)), -c.sign);
    }
    EXPECT_EQ(os::wcsnicmp16(u"abcX", u"ABCy", 3), 0);
    EXPECT_LT(os::wcsnicmp16(u"abcX", u"ABCy", 4), 0);
    EXPECT_EQ(os::wcsnicmp16(u"ab", u"AB", 100), 0);
}

TEST(WideChar, PlatformCaseMappingIsTheProgramsOwn) {
    for (char32_t c : {U'a', U'Z', U'\u00E9', U'\u0451', U'\u03C2', U'\u0131', U'\u00DF', U'1'}) {
        EXPECT_EQ(os::charUpper16(static_cast<char16_t>(c)), os::Locale::toUpper(c));
        EXPECT_EQ(os::charLower16(static_cast<char16_t>(c)), os::Locale::toLower(c));
    }
}

struct IntCase {
    const char16_t* text;
    int base;
    long long value;
    std::size_t consumed;
    int error;  // errno after the call, 0 when untouched
};

template <class F>
void checkInts(const IntCase* cases, std::size_t n, F convert) {
    for (std::size_t i = 0; i < n; ++i) {
        const IntCase& c = cases[i];
        const char16_t* end = nullptr;
        errno = 0;
        const long long v = static_cast<long long>(convert(c.text, &end, c.base));
        EXPECT_EQ(v, c.value) << "case " << i;
        EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.consumed) << "case " << i;
        EXPECT_EQ(errno, c.error) << "case " << i;
    }
}

TEST(WideChar, Wcstol) {
    const IntCase cases[] = {
        {u"  -123abc", 10, -123, 6, 0},
        {u"\t+42", 10, 42, 4, 0},
        {u"0x1F", 0, 31, 4, 0},
        {u"0X1f", 16, 31, 4, 0},
        {u"1f", 16, 31, 2, 0},
        {u"017", 0, 15, 3, 0},
        {u"019", 0, 1, 2, 0},
        {u"0x", 0, 0, 1, 0},  // only the 0 converts
        {u"0xg", 16, 0, 1, 0},
        {u"z", 36, 35, 1, 0},
        {u"101", 2, 5, 3, 0},
        {u"abc", 10, 0, 0, 0},  // nothing converted
        {u"+", 10, 0, 0, 0},
        {u" - 1", 10, 0, 0, 0},
        {u"\u0661", 10, 0, 0, 0},   // ASCII digits only
        {u"\u00A01", 10, 0, 0, 0},  // C-locale white space only
        {u"2147483647", 10, 2147483647, 10, 0},
        {u"2147483648", 10, 2147483647, 10, ERANGE},
        {u"-2147483648", 10, -2147483647LL - 1, 11, 0},
        {u"-2147483649", 10, -2147483647LL - 1, 11, ERANGE},
        {u"99999999999999999999999x", 10, 2147483647, 23, ERANGE},
        {u"12", 1, 0, 0, EINVAL},
        {u"12", 37, 0, 0, EINVAL},
    };
    checkInts(cases, std::size(cases), os::wcstol16);
    EXPECT_EQ(os::wcstol16(u"77", nullptr, 10), 77);
}

TEST(WideChar, Wcstoul) {
    const IntCase cases[] = {
        {u"4294967295", 10, 4294967295LL, 10, 0}, {u"4294967296", 10, 4294967295LL, 10, ERANGE},
        {u"-1", 10, 4294967295LL, 2, 0},  // negation in the unsigned type, as C does
        {u"0xFFFFFFFF", 0, 4294967295LL, 10, 0},  {u"x", 10, 0, 0, 0},
    };
    checkInts(cases, std::size(cases), os::wcstoul16);
}

TEST(WideChar, SixtyFourBitConversions) {
    const IntCase signedCases[] = {
        {u"9223372036854775807", 10, INT64_MAX, 19, 0},  {u"9223372036854775808", 10, INT64_MAX, 19, ERANGE},
        {u"-9223372036854775808", 10, INT64_MIN, 20, 0}, {u"-9223372036854775809", 10, INT64_MIN, 20, ERANGE},
        {u"0x7fffffffffffffff", 0, INT64_MAX, 18, 0},
    };
    checkInts(signedCases, std::size(signedCases), os::wcstoll16);

    errno = 0;
    const char16_t* end = nullptr;
    const char16_t* max = u"18446744073709551615";
    EXPECT_EQ(os::wcstoull16(max, &end, 10), UINT64_MAX);
    EXPECT_EQ(end, max + 20);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(os::wcstoull16(u"18446744073709551616", nullptr, 10), UINT64_MAX);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(os::wcstoull16(u"4294967296", nullptr, 10), 4294967296ULL);
    EXPECT_EQ(errno, 0);
}

struct DoubleCase {
    const char16_t* text;
    double value;
    std::size_t consumed;
};

void checkDoubles() {
    const DoubleCase cases[] = {
        {u"1.5", 1.5, 3},     {u"  -2.5e3x", -2500.0, 8},
        {u"+.5", 0.5, 3},     {u"7.", 7.0, 2},
        {u"1e", 1.0, 1},      {u"1e+", 1.0, 1},
        {u"1,5", 1.0, 1},     {u"1.5.3", 1.5, 3},
        {u".", 0.0, 0},       {u"-", 0.0, 0},
        {u"inf", 0.0, 0},     {u"nan", 0.0, 0},
        {u"0x1p3", 0.0, 1},  // no hexadecimal floats
        {u"1\u00B2", 1.0, 1}, {u"", 0.0, 0},
    };
    for (const DoubleCase& c : cases) {
        const char16_t* end = nullptr;
        EXPECT_EQ(os::wcstod16(c.text, &end), c.value) << std::u16string(c.text).size();
        EXPECT_EQ(static_cast<std::size_t>(end - c.text), c.consumed);
    }
}

TEST(WideChar, Wcstod) {
    checkDoubles();

    // Longer than any stack buffer: the digits still all count.
    std::u16string longText = u"0." + std::u16string(200, u'0') + u"1e201";
    const char16_t* end = nullptr;
    EXPECT_DOUBLE_EQ(os::wcstod16(longText.c_str(), &end), 1.0);
    EXPECT_EQ(end, longText.c_str() + longText.size());

    errno = 0;
    EXPECT_EQ(os::wcstod16(u"1e400", nullptr), HUGE_VAL);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(os::wcstod16(u"-1e400", nullptr), -HUGE_VAL);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(os::wcstod16(u"1e-400", &end), 0.0);
    EXPECT_EQ(errno, ERANGE);
}

TEST(WideChar, WcstodIgnoresTheProcessLocale) {
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = saved ? saved : "C";
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR"}) {
        if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
            comma = true;
            break;
        }
    }
    // Without a comma locale on this machine the cases still run in "C".
    checkDoubles();
    EXPECT_EQ(os::wcstod16(u"1.5", nullptr), 1.5);
    std::setlocale(LC_NUMERIC, restore.c_str());
    if (!comma) {
        GTEST_LOG_(INFO) << "no locale with a decimal comma installed; checked under \"C\" only";
    }
}

}  // namespace

}  // namespace os
