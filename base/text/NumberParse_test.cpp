/*
 * Checks the number parsers with tables of texts, expected results and stop offsets. The integer,
 * hexadecimal and float tables run through both the 8-bit and the UTF-16 forms, so a difference
 * between the two shows up. Output variables are often preset to a value that no row expects,
 * which reveals whether a call wrote them. Floats are compared exactly where the expectation
 * follows the parser's own rounding, and with a tolerance where it is a plain decimal literal.
 */
#include "base/text/NumberParse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/text/String.h"

namespace os {
namespace {

// Widens character by character, which suits the ASCII texts used here. Positions stay the same,
// so one endOffset serves both widths.
std::u16string wide(const char* text) { return std::u16string(text, text + std::strlen(text)); }

// --- Unsigned and hexadecimal ------------------------------------------------

struct UIntCase {
    const char* text;
    bool ok;
    // Compared on failure too, so the failing rows hold the 0 that the parser stores.
    std::uint32_t value;
    int endOffset;  // where the parse stopped, on success
};

// Each row goes through four entry points: the 8-bit, wide, terminated and or-zero forms. A new
// row must therefore hold for all of them.
TEST(NumberParseUInt, AnsiAndWideFormsAgree) {
    const UIntCase cases[] = {
        {"  42x", true, 42, 4},
        {"\t42", false, 0, 0},  // only U+0020 is skipped
        {"4294967295", true, 4294967295u, 10},
        {"4294967296", true, 0, 10},  // wraps modulo 2^32
        {"-5", false, 0, 0},          // no sign
        {"+5", false, 0, 0},
        {"", false, 0, 0},
        {"   ", false, 0, 0},
        {"007 8", true, 7, 3},
    };
    for (const UIntCase& c : cases) {
        SCOPED_TRACE(c.text);
        const char* last = c.text + std::strlen(c.text);
        // Points outside the parsed text, so finding it again after a failed call shows that end
        // was not written.
        const char* sentinel = "unchanged";
        const char* end = sentinel;
        // No row expects 999, so a failing row passes only if the parser really stores 0.
        std::uint32_t value = 999;
        EXPECT_EQ(parseUIntAnsi(c.text, last, end, value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(end, c.ok ? c.text + c.endOffset : sentinel);

        const std::u16string w = wide(c.text);
        const char16_t* wend = nullptr;
        value = 999;
        EXPECT_EQ(parseUInt(w.data(), w.data() + w.size(), wend, value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(wend, c.ok ? w.data() + c.endOffset : nullptr);

        wend = nullptr;
        EXPECT_EQ(parseUIntTerminated(w.c_str(), wend, value), c.ok);
        EXPECT_EQ(value, c.value);
        // Failing rows carry 0 as their value, so c.value is the right expectation whether or not
        // the parse succeeds.
        EXPECT_EQ(parseUIntAnsiOrZero(c.text, last), c.value);
    }
}

// The text has more digits beyond the range. The parse must stop at text + 3 because of the bound,
// not because of a character that does not fit.
TEST(NumberParseUInt, RangeEndIsRespected) {
    const char* text = "12345";
    const char* end = nullptr;
    std::uint32_t value = 0;
    EXPECT_TRUE(parseUIntAnsi(text, text + 3, end, value));
    EXPECT_EQ(value, 123u);
    EXPECT_EQ(end, text + 3);

    const char16_t* wend = nullptr;
    // A null text must be answered before its length is measured.
    EXPECT_FALSE(parseUIntTerminated(nullptr, wend, value));
}

TEST(NumberParseUInt, StringFormsAcceptTrailingText) {
    std::uint32_t value = 1;
    EXPECT_TRUE(parseUIntString(String(u"12abc"), value));
    EXPECT_EQ(value, 12u);
    EXPECT_FALSE(parseUIntString(String(), value));
    // Differs from the empty string above: "abc" reaches the digit loop and fails there, while the
    // empty string is answered earlier.
    EXPECT_FALSE(parseUIntString(String(u"abc"), value));
}

TEST(NumberParseHex, DigitsOfBothCasesAndNoPrefix) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t value;
        int endOffset;
    } const cases[] = {
        {"1aF", true, 0x1AF, 3},   {" ffffffff", true, 0xFFFFFFFFu, 9},
        {"100000000", true, 0, 9},  // wraps
        {"0x1F", true, 0, 1},       // no prefix: stops after the "0"
        {"g1", false, 0, 0},       {"\t1", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string w = wide(c.text);
        const char16_t* end = nullptr;
        // Preset to a number that no row expects, so the value check also proves the write on
        // failure.
        std::uint32_t value = 7;
        EXPECT_EQ(parseHex(w.data(), w.data() + w.size(), end, value), c.ok);
        EXPECT_EQ(value, c.value);
        // Offsets of failing rows have no meaning, so the end is compared only after success.
        if (c.ok) {
            EXPECT_EQ(end, w.data() + c.endOffset);
        }

        const char* aend = nullptr;
        EXPECT_EQ(parseHexAnsi(c.text, c.text + std::strlen(c.text), aend, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(hexDigitValue(u'0'), 0u);
    EXPECT_EQ(hexDigitValue(u'9'), 9u);
    EXPECT_EQ(hexDigitValue(u'a'), 10u);
    EXPECT_EQ(hexDigitValue(u'F'), 15u);
    // The same 0 as for the digit '0': the function does not report that its argument was no
    // digit.
    EXPECT_EQ(hexDigitValue(u'g'), 0u);
    EXPECT_EQ(hexDigitValue(u'\uFF11'), 0u);  // a full-width digit is no digit
}

TEST(NumberParseHex, BytesArePairsParsedOnTheirOwn) {
    // The fill pattern appears in none of the parsed texts, so a byte that still holds it was not
    // written.
    std::uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    const std::u16string w = u"0AFF";
    EXPECT_TRUE(hexToBytes(w.data(), w.data() + w.size(), bytes, sizeof bytes));
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xFF);
    // Four characters make two bytes, so the third element must keep its fill.
    EXPECT_EQ(bytes[2], 0xEE);

    // A blank next to the one digit of a pair, and an odd last character.
    const char* text = " 11 7";
    // The five characters are cut as " 1", "1 " and "7", which gives three bytes.
    EXPECT_TRUE(hexToBytesAnsi(text, text + 5, bytes, sizeof bytes));
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0x07);

    // The first pair without a digit ends the call; earlier bytes stay.
    bytes[0] = bytes[1] = bytes[2] = 0xEE;
    const char* bad = "12zz34";
    // Cut as "12", "zz" and "34": the first is stored, the second ends the call, and the third is
    // never reached.
    EXPECT_FALSE(hexToBytesAnsi(bad, bad + 6, bytes, sizeof bytes));
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0xEE);

    // Never written past the room given.
    std::uint8_t one[2] = {0, 0xEE};
    const char* two = "0102";
    // The call is told of room for one byte while the array has two. A write too far would land in
    // the second element, where the last check can see it.
    EXPECT_FALSE(hexToBytesAnsi(two, two + 4, one, 1));
    EXPECT_EQ(one[0], 0x01);
    EXPECT_EQ(one[1], 0xEE);
}

// --- Floating point ------------------------------------------------------------

struct FloatCase {
    const char* text;
    bool ok;
    float value;
    int endOffset;
};

// The fractions in this table, .5 and .25, are exact in binary. The small errors of the parser's
// 0.1f steps round away for them, so plain literals can be compared exactly, in float and in
// double.
TEST(NumberParseFloat, SyntaxAndEndPositions) {
    const FloatCase cases[] = {
        {"-12.5", true, -12.5f, 5}, {"+.5", true, 0.5f, 3},      {"5", true, 5.0f, 1},
        {"5.", true, 5.0f, 2},  // the end is after the point
        {".5", true, 0.5f, 2},      {"  7.25z", true, 7.25f, 6}, {"1e5", true, 1.0f, 1},  // no exponent
        {"1,5", true, 1.0f, 1},                                                           // no decimal comma
        {".", false, 0.0f, 0},      {"+.", false, 0.0f, 0},      {"\t1", false, 0.0f, 0},
        {"", false, 0.0f, 0},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string w = wide(c.text);
        const char16_t* end = nullptr;
        float value = 99.0f;
        EXPECT_EQ(parseFloat(w.data(), w.data() + w.size(), end, value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(end, c.ok ? w.data() + c.endOffset : nullptr);
        // Reads the same row without an end position; a failure must come back as plain 0.
        EXPECT_EQ(parseFloatOrZero(w.data(), w.data() + w.size()), c.ok ? c.value : 0.0f);

        const char* aend = nullptr;
        value = 99.0f;
        EXPECT_EQ(parseFloatAnsi(c.text, c.text + std::strlen(c.text), aend, value), c.ok);
        EXPECT_EQ(value, c.value);

        double d = 99.0;
        EXPECT_EQ(parseDoubleAnsi(c.text, c.text + std::strlen(c.text), aend, d), c.ok);
        // Widening the float expectation is exact, so one table also serves the double parser.
        EXPECT_EQ(d, static_cast<double>(c.value));
    }
}

TEST(NumberParseFloat, LoneMinusStoresNegativeZero) {
    const std::u16string w = u"-";
    const char16_t* end = nullptr;
    float value = 1.0f;
    EXPECT_FALSE(parseFloat(w.data(), w.data() + 1, end, value));
    EXPECT_EQ(value, 0.0f);
    // -0.0f == 0.0f is true, so the comparison above cannot see the sign; signbit can.
    EXPECT_TRUE(std::signbit(value));
}

TEST(NumberParseFloat, FractionIsGatheredInSinglePrecision) {
    // Each digit adds digit x d with d = 0.1f, 0.01f, ... in float, so the
    // result is that sum, not the correctly rounded value of the text.
    float expected = 0.0f;
    // Repeats the steps of the parser's fraction loop: add digit times step, then shrink the step.
    // Changing the order or the precision on one side only can break the exact comparison below.
    float d = 0.1f;
    for (int digit : {1, 2, 3, 4, 5, 6, 7}) {
        expected = expected + static_cast<float>(digit) * d;
        d = d * 0.1f;
    }
    const std::u16string w = u"0.1234567";
    const char16_t* end;
    float value;
    // Stops the test on failure, since value has no initial value to compare.
    ASSERT_TRUE(parseFloat(w.data(), w.data() + w.size(), end, value));
    EXPECT_EQ(value, expected);

    float s = 0.0f;
    EXPECT_TRUE(parseFloatString(String(u"3.5km"), s));
    EXPECT_EQ(s, 3.5f);
    EXPECT_FALSE(parseFloatString(String(), s));
}

TEST(NumberParseDouble, AllFractionDigitsCount) {
    const std::u16string w = u"0.1234567890123";
    const char16_t* end = nullptr;
    double value = 0.0;
    ASSERT_TRUE(parseDouble(w.data(), w.data() + w.size(), end, value));
    // 1234567890123 and 10^13 are both exact as doubles, so the single division is rounded once
    // and gives the same double as the literal.
    EXPECT_EQ(value, 0.1234567890123);
    EXPECT_EQ(end, w.data() + w.size());

    const char* big = "-123456789012345678.5";
    const char* aend = nullptr;
    ASSERT_TRUE(parseDoubleAnsi(big, big + std::strlen(big), aend, value));
    // Built as the same sum that the parser makes. Doubles of this size are 16 apart, so the .5 is
    // lost in the addition and the integer part is itself rounded.
    EXPECT_EQ(value, -(123456789012345678.0 + 0.5));
}

// --- Coordinates -----------------------------------------------------------------

TEST(NumberParseCoordinate, MarksAndHemispheres) {
    struct Case {
        const char16_t* text;
        float value;
        // Counts UTF-16 units, with the degree sign as one. In the second row the parse stops
        // before the 'X', at 12.
        int endOffset;
    } const cases[] = {
        {u"S 33\u00B052'", -(52.0f * 0.016666668f + 33.0f), 8},
        {u"N55\u00B045'20.5\"X", 20.5f * 0.00027777778f + 45.0f * 0.016666668f + 55.0f, 12},
        {u"55*30", 55.5f, 5},
        {u"\t W 12.5", -12.5f, 8},
        {u"+7", 7.0f, 2},
        {u"-7 \u00B0 30 ' 0 \"", -7.5f, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::u16string(c.text).size());
        const std::u16string w = c.text;
        float value = 0.0f;
        const char16_t* end = nullptr;
        // Ends the whole test at the first row that fails, so later rows are then not run.
        ASSERT_TRUE(parseCoordinate(w.data(), w.data() + w.size(), value, &end));
        // Exact because the table's expressions use the parser's factors and its order: seconds,
        // then minutes, then degrees, with the sign last.
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(end, w.data() + c.endOffset);
    }
    // The expected numbers here are rounded decimals: 55 + 45 / 60 + 20.5 / 3600 is about
    // 55.755695, so a tolerance is needed.
    EXPECT_NEAR(parseCoordinateString(String(u"N55\u00B045'20.5\"")), 55.755695f, 1e-5f);
    EXPECT_NEAR(parseCoordinateString(String(u"S 33\u00B052'")), -33.866667f, 1e-5f);
}

// "n55" fails because hemisphere letters count in upper case only, "X1" because 'X' is no mark,
// and "°30" because degrees must come before the degree sign.
TEST(NumberParseCoordinate, FailsOnlyWithoutANumber) {
    for (const char16_t* text : {u"", u"N", u"n55", u"X1", u"\u00B030"}) {
        const std::u16string w = text;
        float value = 5.0f;
        const char16_t* end = nullptr;
        EXPECT_FALSE(parseCoordinate(w.data(), w.data() + w.size(), value, &end));
        // Still null, so a failed call does not report a position.
        EXPECT_EQ(end, nullptr);
        EXPECT_EQ(parseCoordinateString(String(text)), 0.0f);
    }
    // Minutes that do not parse leave the degrees alone.
    EXPECT_EQ(parseCoordinateString(String(u"12\u00B0x")), 12.0f);
}

// The value parseFloat gives for a text (its rounding differs from literals').
float parsed(const char16_t* text) {
    // The text must be zero-terminated, as the literals passed here are.
    const char16_t* last = text;
    while (*last) ++last;
    return parseFloatOrZero(text, last);
}

// The same place is written in plain and in hemisphere notation and must fill the same outputs.
// Plain pairs name the latitude first, while the table and the function's parameters put the
// longitude first.
TEST(NumberParseCoordinate, PairsInBothNotations) {
    const float lon = parsed(u"37.62");
    const float lat = parsed(u"55.75");
    struct Case {
        const char16_t* text;
        bool ok;
        float longitude;
        float latitude;
    } const cases[] = {
        {u"55.75, 37.62", true, lon, lat},
        {u"  55.75 37.62 \t", true, lon, lat},
        {u"E37.62 N55.75", true, lon, lat},
        {u"N55.75, E37.62", true, lon, lat},
        {u"W0.5 S1", true, -0.5f, -1.0f},
        {u"E1 E2", true, 2.0f, 1.0f},  // no N/S second: the first is the latitude
        {u"55.75 37.62 x", false, 0, 0},
        {u"55.75", false, 0, 0},
        {u"55.75,,37.62", false, 0, 0},
        {u"N55.75", false, 0, 0},
        {u"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::u16string(c.text).size());
        float longitude = 99.0f;
        // Failing rows must leave 99 in both outputs. "55.75 37.62 x" is the strict case: both
        // numbers parse before the trailing letter rejects the text.
        float latitude = 99.0f;
        EXPECT_EQ(parseFloatPair(c.text, longitude, latitude), c.ok);
        EXPECT_EQ(longitude, c.ok ? c.longitude : 99.0f);
        EXPECT_EQ(latitude, c.ok ? c.latitude : 99.0f);
    }
    float a = 0, b = 0;
    EXPECT_FALSE(parseFloatPair(nullptr, a, b));
}

// --- Keywords and lines ------------------------------------------------------------

TEST(NumberParseText, KeywordsLinesAndTrimming) {
    const char* line = "TRKPT lat=1\r\nnext";
    const char* last = line + std::strlen(line);
    EXPECT_TRUE(startsWithNoCaseAnsi(line, last, "trkpt", 5));
    // The characters beyond the range would match, but four are fewer than the five asked for.
    EXPECT_FALSE(startsWithNoCaseAnsi(line, line + 4, "trkpt", 5));  // range too short
    EXPECT_FALSE(startsWithNoCaseAnsi(line, last, "trkpx", 5));
    // The LF is at offset 12, so the next line starts at 13.
    EXPECT_EQ(nextLineAnsi(line, last), line + 13);
    // The second line has no LF, so the search runs to the end of the range.
    EXPECT_EQ(nextLineAnsi(line + 13, last), last);
    // Offsets 11 and 12 are the CR and LF; without them "TRKPT lat=1" has 11 characters.
    EXPECT_EQ(trimmedLengthAnsi(line, line + 13), 11u);
    const char* blank = " \t\r\n";
    EXPECT_EQ(trimmedLengthAnsi(blank, blank + 4), 0u);

    // The two letters lie at different distances from their lower-case forms, 0x20 and 0x50, so
    // folding by a fixed offset as for ASCII would not match both.
    const std::u16string w = u"\u0416\u0401 rest";
    EXPECT_TRUE(startsWithNoCase(w.data(), w.data() + w.size(), u"\u0436\u0451", 2));
    EXPECT_FALSE(startsWithNoCase(w.data(), w.data() + 1, u"\u0436\u0451", 2));

    const std::u16string ws = u" \t\r\nx";
    const char16_t* p = ws.data();
    skipWhitespace(p, ws.data() + ws.size());
    EXPECT_EQ(*p, u'x');
    p = ws.data();
    // White space goes on after the bound, so only the end check can stop the pointer there.
    skipWhitespace(p, ws.data() + 2);
    EXPECT_EQ(p, ws.data() + 2);
}

}  // namespace
}  // namespace os
