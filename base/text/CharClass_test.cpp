#include "base/text/CharClass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/text/Locale.h"
#include "base/text/UnicodeTables.h"

namespace os {

namespace {

struct ClassCase {
    std::uint32_t c;
    bool in;
};

template <std::size_t N>
void checkClass(bool (*test)(std::uint32_t), const ClassCase (&cases)[N], const char* name) {
    for (const ClassCase& k : cases) {
        EXPECT_EQ(test(k.c), k.in) << name << " of U+" << std::hex << std::uppercase << k.c;
    }
}

TEST(CharClass, DigitsAndHexDigits) {
    const ClassCase digits[] = {{'0', true},     {'9', true},     {'/', false}, {':', false},
                                {0x0661, false}, {0xFF11, false}, {'a', false}};
    checkClass(os::isDigit, digits, "isDigit");
    const ClassCase hex[] = {{'0', true}, {'9', true},  {'a', true},  {'f', true},     {'A', true},
                             {'F', true}, {'g', false}, {'G', false}, {0xFF21, false}, {'@', false}};
    checkClass(os::isHexDigit, hex, "isHexDigit");
}

TEST(CharClass, SpaceIsTheExactList) {
    const ClassCase cases[] = {
        {9, true},
        {10, true},
        {13, true},
        {32, true},
        {160, true},
        {5760, true},
        {8192, true},
        {8198, true},
        {8200, true},
        {8203, true},
        {8232, true},
        {8233, true},
        {8287, true},
        {12288, true},
        // Excluded although Unicode calls them spaces.
        {8199, false},
        {8239, false},
        {6158, false},
        {8, false},
        {14, false},
        {0x85, false},
        {8204, false},
        {0xFEFF, false},
        {'a', false},
        {0x10020, false},
    };
    checkClass(os::isSpace, cases, "isSpace");
}

TEST(CharClass, SeparatorChars) {
    for (char16_t c : std::u16string(u" \"&'(),-./:;\\")) {
        EXPECT_TRUE(os::isSeparatorChar(c)) << static_cast<int>(c);
    }
    for (char16_t c : std::u16string(u"_!?a0\t\u00A0[]{}*+")) {
        EXPECT_FALSE(os::isSeparatorChar(c)) << static_cast<int>(c);
    }
}

TEST(CharClass, LetterClassFollowsUnicode32WithTheAdjustments) {
    const ClassCase cases[] = {
        {'A', true},
        {'z', true},
        {'1', false},
        {'_', false},
        {' ', false},
        {0xD7, false},
        {0xAA, true},
        {0x01BB, true},
        {0x0220, true},
        {0x0221, false},  // assigned only after 3.2
        {0x0370, false},
        // Categories as they were in 3.2: modifier symbols then, letters now, and back.
        {0x02B9, false},
        {0x02C6, false},
        {0x0374, false},
        {0x2132, false},
        {0x1885, true},
        {0x10341, true},
        // Added: digits of other scripts, letter numbers, and the listed marks.
        {0x0661, true},
        {0x06F0, true},
        {0x0BE7, true},
        {0x0BE6, false},
        {0x1369, true},
        {0x1371, true},
        {0xFF10, true},
        {0xFF19, true},
        {0x1D7CE, true},
        {0x1D7FF, true},
        {0x16EE, true},
        {0x2160, true},
        {0x2183, true},
        {0x3007, true},
        {0x3021, true},
        {0x303A, true},
        {0x1034A, true},
        {0x2129, true},
        {0x249C, true},
        {0x24E9, true},
        {0x24EA, false},
        {0x0E31, true},
        {0x0E34, true},
        {0x0E3A, true},
        {0x0E47, true},
        {0x0E4E, true},
        {0x0345, true},
        // Removed.
        {0x0E2F, false},
        {0x0E46, false},
        {0x0E30, true},
        {0x0E45, true},
        // The ranges and the pages at their ends.
        {0x3400, true},
        {0x4DB5, true},
        {0x4DB6, false},
        {0x4E00, true},
        {0x9FA5, true},
        {0x9FA6, false},
        {0xAC00, true},
        {0xD7A0, true},
        {0xD7A3, true},
        {0xD7A4, false},
        {0x20000, true},
        {0x2A6D6, true},
        {0x2A6D7, false},
        {0x2F800, true},
        {0x2FA1D, true},
        {0x2FA1E, false},
        {0x30000, false},
        {0x10FFFF, false},
        {0x110000, false},
        // Scripts with case, and marks that stay outside.
        {0x0410, true},
        {0x05D0, true},
        {0x0627, true},
        {0x10400, true},
        {0x0301, false},
        {0x0660 - 1, false},
    };
    checkClass(os::isLetter, cases, "isLetter");
}

TEST(CharClass, AsciiShortcutsAgreeWithTheTables) {
    for (std::uint32_t c = 0; c < 0x80; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        EXPECT_EQ(os::isLetter(c), letter) << c;
        EXPECT_EQ(os::unicode::inClass(os::unicode::letterClass, c), letter) << c;
        EXPECT_EQ(os::isGraphic(c), c >= 0x20 && c != 0x7F) << c;
        EXPECT_EQ(os::unicode::inClass(os::unicode::graphicClass, c), c >= 0x20 && c != 0x7F) << c;
    }
}

TEST(CharClass, AlnumIsLetterOrAsciiDigit) {
    const ClassCase cases[] = {{'5', true},  {'q', true},     {0x0661, true},
                               {'-', false}, {0x0E2F, false}, {' ', false}};
    checkClass(os::isAlnum, cases, "isAlnum");
}

TEST(CharClass, GraphicIsAssignedMinusControlsAndLineSeparators) {
    const ClassCase cases[] = {
        {' ', true},
        {'A', true},
        {0xA0, true},
        {0x200B, true},
        {0x200E, true},
        {0xFEFF, true},
        {0xE000, true},
        {0xF8FF, true},
        {0xF0000, true},
        {0xFFFFD, true},
        {0x100000, true},
        {0x10FFFD, true},
        {0x0220, true},
        {0x01FF, true},
        {0x2AFF, true},
        {0x1D7CE, true},
        {0x0000, false},
        {0x001F, false},
        {0x007F, false},
        {0x0085, false},
        {0x009F, false},
        {0xD800, false},
        {0xDFFF, false},
        {0x2028, false},
        {0x2029, false},
        // Unassigned in 3.2, noncharacters included.
        {0x0221, false},
        {0xFFFE, false},
        {0xFFFF, false},
        {0xFDD0, false},
        {0x1D7CA, false},
        {0xFFFFE, false},
        {0x10FFFE, false},
        {0x4DB6, false},
        {0x9FA6, false},
        {0xD7A4, false},
        {0x110000, false},
    };
    checkClass(os::isGraphic, cases, "isGraphic");
}

struct MapCase {
    std::uint32_t from;
    std::uint32_t to;
};

TEST(CharClass, UpperCaseMapping) {
    const MapCase cases[] = {
        {'a', 'A'},
        {'z', 'Z'},
        {'A', 'A'},
        {'1', '1'},
        {0x00E9, 0x00C9},
        {0x00F7, 0x00F7},
        {0x00FF, 0x0178},
        {0x00B5, 0x039C},
        {0x00DF, 0x00DF},
        {0x0101, 0x0100},
        {0x0131, 'I'},
        {0x017F, 'S'},
        {0x01C5, 0x01C4},
        {0x01C6, 0x01C4},
        {0x0280, 0x01A6},
        {0x0345, 0x0399},
        {0x03C2, 0x03A3},
        {0x03AC, 0x0386},
        {0x03AD, 0x0388},
        {0x03F2, 0x03A3},
        {0x0451, 0x0401},
        {0x0430, 0x0410},
        {0x0561, 0x0531},
        {0x1F00, 0x1F08},
        {0x1E9B, 0x1E60},
        {0x1FBE, 0x0399},
        {0x24D0, 0x24B6},
        {0xFF41, 0xFF21},
        {0x10428, 0x10400},
        {0x1044F, 0x10427},
        // Mappings added after 3.2 are not there.
        {0x0251, 0x0251},
        {0x10D0, 0x10D0},
        {0x0250, 0x0250},
        {0x2C61, 0x2C61},
    };
    for (const MapCase& k : cases) {
        EXPECT_EQ(os::Locale::toUpper(k.from), k.to) << std::hex << k.from;
    }
}

TEST(CharClass, LowerCaseMappingIsSimpleFolding) {
    const MapCase cases[] = {
        {'A', 'a'},
        {'a', 'a'},
        {0x00C9, 0x00E9},
        {0x00D7, 0x00D7},
        {0x0178, 0x00FF},
        {0x0401, 0x0451},
        {0x038F, 0x03CE},
        {0x1F08, 0x1F00},
        {0x10400, 0x10428},
        {0x10427, 0x1044F},
        {0x0251, 0x0251},
        {0x01F1, 0x01F3},
        {0x01F2, 0x01F3},
        {0x00DF, 0x00DF},
        {0x0130, 0x0130},
        {0x2126, 0x03C9},
        {0x212A, 'k'},
        {0x1F88, 0x1F80},
        {0x10A0, 0x10A0},
        // Folding, not lower-casing.
        {0x00B5, 0x03BC},
        {0x017F, 's'},
        {0x03C2, 0x03C3},
        {0x03D0, 0x03B2},
        {0x03D1, 0x03B8},
        {0x03D5, 0x03C6},
        {0x03D6, 0x03C0},
        {0x03F0, 0x03BA},
        {0x03F1, 0x03C1},
        {0x03F2, 0x03C3},
        {0x03F5, 0x03B5},
        {0x1E9B, 0x1E61},
        {0x0345, 0x03B9},
        {0x1FBE, 0x03B9},
    };
    for (const MapCase& k : cases) {
        EXPECT_EQ(os::Locale::toLower(k.from), k.to) << std::hex << k.from;
    }
}

TEST(CharClass, LowerMeansUpperCaseChangesIt) {
    const ClassCase cases[] = {{'a', true},  {0x0131, true},  {0x01C5, true}, {0x00B5, true},
                               {'A', false}, {0x00DF, false}, {'1', false},   {0x0251, false}};
    checkClass(os::isLower, cases, "isLower");
}

TEST(CharArray, CompareNoCase) {
    EXPECT_EQ(os::compareNoCase(u"abc", u"ABC"), 0);
    EXPECT_EQ(os::compareNoCase(u"z", u"A"), 1) << "reduced to 1";
    EXPECT_EQ(os::compareNoCase(u"A", u"z"), -1);
    EXPECT_EQ(os::compareNoCase(u"ab", u"ABC"), -1);
    EXPECT_EQ(os::compareNoCase(u"\u0401", u"\u0451"), 0);

    EXPECT_EQ(os::compareNoCaseN(u"abcX", u"ABCy", 3), 0);
    EXPECT_LT(os::compareNoCaseN(u"abcX", u"ABCy", 4), 0);

    EXPECT_EQ(os::compareBytesN("<?xml version", "<?xml", 5), 0);
    EXPECT_NE(os::compareBytesN("<?xmm", "<?xml", 5), 0);
    EXPECT_EQ(os::compareBytesN("ab\0x", "ab\0y", 4), 0) << "8-bit texts end at the zero byte";
}

TEST(CharArray, CaseMappingInPlace) {
    char16_t text[] = u"ab\u00E9\0de";
    EXPECT_EQ(os::toUpperN(text, 10), 3u);
    EXPECT_EQ(std::u16string(text, 6), std::u16string(u"AB\u00C9\0de", 6)) << "stops at the zero unit";

    char16_t part[] = u"abc";
    EXPECT_EQ(os::toUpperN(part, 2), 2u);
    EXPECT_EQ(std::u16string(part), u"ABc");
    EXPECT_EQ(os::toLowerN(part, 3), 3u);
    EXPECT_EQ(std::u16string(part), u"abc");

    char16_t all[] = u"stra\u00DFe \u0451\u03C2";
    os::toUpperChars(all);
    EXPECT_EQ(std::u16string(all), u"STRA\u00DFE \u0401\u03A3");
}

TEST(CharArray, NumbersAndLengths) {
    EXPECT_EQ(os::toIntChars(u" -42x"), -42);
    EXPECT_EQ(os::toIntChars(u"abc"), 0);
    EXPECT_EQ(os::toIntChars(u"010"), 10) << "decimal, not octal";

    EXPECT_EQ(os::lengthBytesN("abc", 2), 2u);
    EXPECT_EQ(os::lengthBytesN("ab\0c", 10), 2u);
    EXPECT_EQ(os::lengthBytesN("abc", 0), 0u);
}

TEST(CharArray, Tokenize) {
    char16_t text[] = u"  a,b,,c  ";
    char16_t* state = nullptr;
    const char16_t* delimiters = u" ,";
    std::u16string tokens;
    for (char16_t* t = os::tokenize(text, delimiters, &state); t;
         t = os::tokenize(nullptr, delimiters, &state)) {
        tokens += std::u16string(t) + u"|";
    }
    EXPECT_EQ(tokens, u"a|b|c|");
    EXPECT_EQ(os::tokenize(nullptr, delimiters, &state), nullptr) << "stays at the end";

    // A text that ends inside a token leaves the state at its end.
    char16_t tail[] = u"x;yz";
    EXPECT_EQ(std::u16string(os::tokenize(tail, u";", &state)), u"x");
    EXPECT_EQ(std::u16string(os::tokenize(nullptr, u";", &state)), u"yz");
    EXPECT_EQ(state, tail + 4);
    EXPECT_EQ(os::tokenize(nullptr, u";", &state), nullptr);

    char16_t only[] = u";;;";
    EXPECT_EQ(os::tokenize(only, u";", &state), nullptr);

    char16_t some[] = u"a b";
    EXPECT_EQ(os::tokenize(some, nullptr, &state), nullptr);
    EXPECT_EQ(os::tokenize(some, u" ", nullptr), nullptr);
    state = nullptr;
    EXPECT_EQ(os::tokenize(nullptr, u" ", &state), nullptr);
    EXPECT_EQ(std::u16string(some), u"a b") << "failed calls leave the text alone";
}

}  // namespace

}  // namespace os
