/*
 * Exercises the conversions between the UTF-16 os::String and UTF-8, code pages, Latin-1, raw
 * UTF-16 bytes and hex, mostly through tables of inputs with the exact bytes or units expected.
 * Results are compared by length as well as content, so an extra or missing zero shows up. The
 * code page tests depend on two pieces of global state, the Locale instance's language and its
 * information source. ScopedSystemLanguage swaps the source for one scope and the CodePage fixture
 * puts the language back after each test, so no test relies on what another one left.
 */
#include "base/text/Encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/testing/PlatformScopedEnv.h"
#include "base/text/Locale.h"
#include "base/text/String.h"

namespace os {

namespace {

// Copies by length, not up to a zero, so units after an embedded zero take part in the comparison.
std::u16string units(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// Taking ints lets a case list values such as 0xC3 without a cast each, and pushing them one by
// one keeps zero bytes, at which a string built from a plain literal would end.
std::string bytesOf(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) {
        out.push_back(static_cast<char>(b));
    }
    return out;
}

// Inside this unnamed namespace a plain fromUtf8 call finds this helper, while os::fromUtf8
// reaches the function under test. The full size is passed, so zero bytes in a case do reach the
// decoder.
os::String fromUtf8(const std::string& bytes) { return os::fromUtf8(bytes.data(), bytes.size()); }

TEST(Utf8Decode, WellFormedInput) {
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    // The cases sit on the edges of the sequence lengths: U+07FF is the last two-byte character,
    // U+0800 the first of three bytes, U+10000 the first of four. U+D7FF and U+E000 lie on either
    // side of the surrogates. From U+10000 on, one sequence yields two units.
    const Case cases[] = {
        {"abc", u"abc"},
        {bytesOf({0xC3, 0xA9}), u"\u00E9"},
        {bytesOf({0xDF, 0xBF}), u"\u07FF"},
        {bytesOf({0xE0, 0xA0, 0x80}), u"\u0800"},
        {bytesOf({0xE2, 0x82, 0xAC}), u"\u20AC"},
        {bytesOf({0xED, 0x9F, 0xBF}), u"\uD7FF"},
        {bytesOf({0xEE, 0x80, 0x80}), u"\uE000"},
        {bytesOf({0xEF, 0xBF, 0xBF}), u"\uFFFF"},
        {bytesOf({0xF0, 0x90, 0x80, 0x80}), u"\U00010000"},
        {bytesOf({0xF0, 0x9F, 0x98, 0x80}), u"\xD83D\xDE00"},
        {bytesOf({0xF4, 0x8F, 0xBF, 0xBF}), u"\U0010FFFF"},
        {bytesOf({0x61, 0x62, 0x00, 0x63}), u"ab"},  // cut at the zero byte
        {bytesOf({0x00, 0x63}), u""},
        {"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(units(fromUtf8(c.bytes)), c.text) << c.bytes;
    }
    // The length limits the input too.
    EXPECT_EQ(units(os::fromUtf8("abcdef", 2)), u"ab");
    // The largest possible length acts as no limit, so the literal's own zero byte has to end the
    // input.
    EXPECT_EQ(units(os::fromUtf8("abc", static_cast<std::size_t>(-1))), u"abc");
    // A null pointer gives an empty string even when the length claims four bytes.
    EXPECT_TRUE(os::fromUtf8(nullptr, 4).isEmpty());
}

TEST(Utf8Decode, IllFormedOrTruncatedInputGivesNothing) {
    // The overlong forms would decode to values that have a shorter form: E0 9F BF holds 0x7FF,
    // which fits in two bytes, and F0 8F BF BF holds 0xFFFF, which fits in three. F4 90 80 80
    // would be 0x110000, one past the last code point.
    const std::string cases[] = {
        // Truncated sequences.
        bytesOf({0xC3}),
        bytesOf({0xE2, 0x82}),
        bytesOf({0xF0, 0x9F, 0x98}),
        bytesOf({0x61, 0xE2}),
        // Overlong forms.
        bytesOf({0xC0, 0x80}),
        bytesOf({0xC1, 0xBF}),
        bytesOf({0xE0, 0x80, 0x80}),
        bytesOf({0xE0, 0x9F, 0xBF}),
        bytesOf({0xF0, 0x80, 0x80, 0x80}),
        bytesOf({0xF0, 0x8F, 0xBF, 0xBF}),
        // Surrogates and values above U+10FFFF.
        bytesOf({0xED, 0xA0, 0x80}),
        bytesOf({0xED, 0xBF, 0xBF}),
        bytesOf({0xF4, 0x90, 0x80, 0x80}),
        bytesOf({0xF5, 0x80, 0x80, 0x80}),
        bytesOf({0xFF}),
        bytesOf({0xFE}),
        // Stray or missing trail bytes, anywhere in the text: no partial result.
        bytesOf({0x80}),
        bytesOf({0x61, 0xBF, 0x62}),
        bytesOf({0x61, 0xC3, 0x28}),
        bytesOf({0xE2, 0x28, 0xA1}),
        bytesOf({0x61, 0x62, 0x63, 0xF0, 0x9F, 0x98, 0x28}),
    };
    for (const std::string& c : cases) {
        EXPECT_TRUE(fromUtf8(c).isEmpty()) << c.size();
    }
    // A sequence that the length cuts short fails as well.
    const std::string e9 = bytesOf({0x61, 0xC3, 0xA9});
    // With two of the three bytes, the lead byte C3 has lost its trail byte. The valid 'a' before
    // it is dropped too.
    EXPECT_TRUE(os::fromUtf8(e9.data(), 2).isEmpty());
}

TEST(Utf8Encode, IntoFixedBuffer) {
    char buffer[16];
    // The '#' filling tells written bytes from untouched ones, so the zero checked below must come
    // from toUtf8 itself.
    std::memset(buffer, '#', sizeof buffer);
    // The size given and the count returned both include the zero byte: two bytes for U+00E9 and
    // the zero make 3.
    EXPECT_EQ(os::toUtf8(os::String(u"\u00E9"), buffer, 5), 3u);
    EXPECT_EQ(std::string(buffer, 3), bytesOf({0xC3, 0xA9, 0x00}));

    struct Case {
        std::u16string text;
        std::string bytes;  // without the zero byte
    };
    // In the last surrogate case the first D800 has no partner and is written alone, while the
    // second pairs with DC00 into U+10000. The longest text takes 1 + 2 + 3 + 3 = 9 bytes and a
    // zero, which fits the buffer of 16.
    const Case cases[] = {
        {u"a\u07FF\u0800\uFFFF", bytesOf({0x61, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF})},
        {u"\xD83D\xDE00", bytesOf({0xF0, 0x9F, 0x98, 0x80})},
        // Lone surrogates become the three-byte form of their own value.
        {u"\xD800"
         u"a",
         bytesOf({0xED, 0xA0, 0x80, 0x61})},
        {u"\xDC00", bytesOf({0xED, 0xB0, 0x80})},
        {u"\xD800\xD800\xDC00", bytesOf({0xED, 0xA0, 0x80, 0xF0, 0x90, 0x80, 0x80})},
        {u"", ""},
    };
    // The buffer is filled anew for each case, or the zero byte of an earlier text could hide a
    // missing one.
    for (const Case& c : cases) {
        std::memset(buffer, '#', sizeof buffer);
        const os::String s(c.text.data(), static_cast<std::uint32_t>(c.text.size()));
        EXPECT_EQ(os::toUtf8(s, buffer, sizeof buffer), c.bytes.size() + 1);
        EXPECT_EQ(std::string(buffer, c.bytes.size() + 1), c.bytes + std::string(1, '\0'));
    }
}

TEST(Utf8Encode, FailuresWriteAnEmptyText) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // A high surrogate at the end.
    EXPECT_EQ(os::toUtf8(os::String(u"ab\xD800"), buffer, sizeof buffer), 1u);
    // A failure leaves a valid empty text and returns 1 for its zero byte. An empty input returns
    // 1 as well, so the count alone does not tell the two apart.
    EXPECT_EQ(buffer[0], 0);
    // No room for the text and its zero byte.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(os::toUtf8(os::String(u"abc"), buffer, 3), 1u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[3], '#') << "nothing written past size";
    // Three letters and the zero byte fill a size of 4 exactly, which still counts as fitting.
    EXPECT_EQ(os::toUtf8(os::String(u"abc"), buffer, 4), 4u);
    EXPECT_EQ(os::toUtf8(os::String(u"\u00E9"), buffer, 2), 1u) << "a sequence is never split";
    // Size 0 cannot even hold the zero byte.
    buffer[0] = '#';
    // With size 0 the result is 0 and the buffer stays untouched, the one failure here that leaves
    // no terminated text behind.
    EXPECT_EQ(os::toUtf8(os::String(u"a"), buffer, 0), 0u);
    EXPECT_EQ(buffer[0], '#');
}

TEST(Utf8Encode, IntoAStringWithoutItsZeroByte) {
    // The expected text has no zero byte at its end, unlike the counts of the buffer forms.
    EXPECT_EQ(os::toUtf8String(os::String(u"caf\u00E9 \U0001F600")), "caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(os::toUtf8String(os::String()), "");
    // What the fixed-buffer form refuses comes out empty, not cut.
    EXPECT_EQ(os::toUtf8String(os::String(u"ab\xD800")), "");
}

TEST(Utf8Encode, IntoByteBufferGrowsAsNeeded) {
    os::ByteBuffer out;
    // The count includes the zero byte, so even an empty string needs one byte of room. The buffer
    // may be larger than the text, which is why its size is only checked from below.
    EXPECT_EQ(os::toUtf8Buffer(os::String(), out), 1);
    ASSERT_GE(out.size(), 1u);
    EXPECT_EQ(out.byteAt(0), 0);

    // Three bytes per unit: more than the first 2 x length + 1 bytes.
    const std::u16string wide(1000, u'\u4E2D');
    const os::String text(wide.data(), 1000);
    ASSERT_EQ(os::toUtf8Buffer(text, out), 3001);
    ASSERT_GE(out.size(), 3001u);
    EXPECT_EQ(out.byteAt(3000), 0);
    // Each triple is compared by itself, so a character lost or doubled when the buffer grows is
    // reported at its own offset.
    for (int i = 0; i < 3000; i += 3) {
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(out.at(i)), 3), bytesOf({0xE4, 0xB8, 0xAD})) << i;
    }

    // Mixed widths, surrogate pairs at the point where the room runs out.
    std::u16string mixed = u"ab";
    // Each round adds four units that take 4 + 2 + 1 = 7 bytes. With "ab" and the zero byte the
    // whole text comes to 2 + 300 x 7 + 1 = 2103 bytes.
    for (int i = 0; i < 300; ++i) {
        mixed += u"\xD83D\xDE00\u00E9x";
    }
    const os::String mixedText(mixed.data(), static_cast<std::uint32_t>(mixed.size()));
    // A unit never needs more than three bytes, so this buffer is large enough for the fixed form
    // to serve as the reference.
    std::vector<char> fixed(4 * mixed.size() + 1);
    const std::size_t n = os::toUtf8(mixedText, fixed.data(), fixed.size());
    os::ByteBuffer grown;
    ASSERT_EQ(os::toUtf8Buffer(mixedText, grown), static_cast<int>(n));
    EXPECT_EQ(std::memcmp(grown.data(), fixed.data(), n), 0);

    // A larger buffer is kept as it is.
    os::ByteBuffer big(100, nullptr);
    EXPECT_EQ(os::toUtf8Buffer(os::String(u"hi"), big), 3);
    // Only the returned 3 tells how long the text is; the buffer's size stays 100.
    EXPECT_EQ(big.size(), 100u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(big.data())), "hi");

    // This form reports a trailing high surrogate as -1, where the fixed-buffer form returns 1.
    EXPECT_EQ(os::toUtf8Buffer(os::String(u"x\xDBFF"), out), -1);
}

TEST(Utf8, EveryBmpScalarRoundTrips) {
    std::u16string all;
    std::size_t expectedBytes = 0;
    // The loop starts at 1 because a zero would end the text when it is decoded. The counter is
    // wider than 16 bits, as a char16_t could never exceed 0xFFFF and the loop would not end.
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        all.push_back(static_cast<char16_t>(c));
        // The sum comes to 127 x 1 + 1920 x 2 + 61440 x 3 = 188287 bytes, which checks the length
        // without a second encoder.
        expectedBytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
    const os::String text(all.data(), static_cast<std::uint32_t>(all.size()));
    std::vector<char> buffer(4 * all.size() + 1);
    ASSERT_EQ(os::toUtf8(text, buffer.data(), buffer.size()), expectedBytes + 1);
    // The whole buffer is handed over, far more than the text needs, so decoding has to stop at
    // the zero byte after the text.
    EXPECT_EQ(units(os::fromUtf8(buffer.data(), buffer.size())), all);

    os::ByteBuffer out;
    ASSERT_EQ(os::toUtf8Buffer(text, out), static_cast<int>(expectedBytes + 1));
    EXPECT_EQ(std::memcmp(out.data(), buffer.data(), expectedBytes + 1), 0);

    // And a few supplementary ones.
    const std::u16string pairs = u"\U00010000\U0001D11E\U0002A6D6\U0010FFFF";
    const os::String pairText(pairs.data(), static_cast<std::uint32_t>(pairs.size()));
    char small[32];
    const std::size_t n = os::toUtf8(pairText, small, sizeof small);
    // Four characters of four bytes each and the zero byte.
    EXPECT_EQ(n, 17u);
    // Here n counts the zero byte, and the decoded text must not gain a unit from it.
    EXPECT_EQ(units(os::fromUtf8(small, n)), pairs);
}

TEST(Utf16Bytes, LittleEndianUnitsUpToZero) {
    // Read low byte first, these are the units 0061, 20AC, 0000 and 0063. The last one stands
    // after the zero unit and must never appear in a result.
    const unsigned char text[] = {0x61, 0x00, 0xAC, 0x20, 0x00, 0x00, 0x63, 0x00};
    EXPECT_EQ(units(os::fromUtf16Bytes(text, sizeof text)), u"a\u20AC");
    EXPECT_EQ(units(os::fromUtf16Bytes(text, 4)), u"a\u20AC");
    EXPECT_EQ(units(os::fromUtf16Bytes(text, 3)), u"a") << "an odd last byte is not read";
    EXPECT_EQ(units(os::fromUtf16Bytes(text, 2)), u"a");
    // One byte does not make a unit, so nothing is decoded.
    EXPECT_TRUE(os::fromUtf16Bytes(text, 1).isEmpty());
    EXPECT_TRUE(os::fromUtf16Bytes(text, 0).isEmpty());
    EXPECT_TRUE(os::fromUtf16Bytes(nullptr, 8).isEmpty());
    // A unit with a zero low byte is not a terminator.
    const unsigned char high[] = {0x00, 0x04, 0x00, 0x00};
    EXPECT_EQ(units(os::fromUtf16Bytes(high, sizeof high)), u"\u0400");
}

// Stands in for the system's locale data with a system language of its own,
// for one scope.
class ScopedSystemLanguage {
public:
    // The initialiser saves the old language before the body overwrites it. Both old values are
    // kept, so scopes can nest as long as they end in reverse order.
    explicit ScopedSystemLanguage(std::uint16_t langId) : previousLanguage_(language_) {
        language_ = langId;
        previous_ = os::Locale::setInfoSource(&answer);
    }
    ~ScopedSystemLanguage() {
        os::Locale::setInfoSource(previous_);
        language_ = previousLanguage_;
    }
    // A copy would restore the saved state a second time, at the wrong moment.
    ScopedSystemLanguage(const ScopedSystemLanguage&) = delete;
    ScopedSystemLanguage& operator=(const ScopedSystemLanguage&) = delete;

private:
    // The system default locale's language id as four hex digits.
    static int answer(std::uint32_t localeId, std::uint32_t type, char16_t* buffer, int size) {
        // Any other question gets 0, meaning no answer. The size must hold four digits and the
        // closing zero.
        if (localeId != 2048 || type != 1 || size < 5) return 0;
        static const char16_t hex[] = u"0123456789abcdef";
        // The highest digit comes first: 0x0419 is shifted by 12, 8, 4 and 0 and gives "0419".
        for (int i = 0; i < 4; ++i) buffer[i] = hex[(language_ >> (12 - 4 * i)) & 0xF];
        buffer[4] = 0;
        // The count includes the closing zero.
        return 5;
    }
    // Shared by all instances, because answer() is handed over as a plain function and has no
    // object to read from.
    static inline std::uint16_t language_ = 1033;
    std::uint16_t previousLanguage_;
    os::Locale::InfoSource previous_;
};

// The interface language is set by each test; the system's is English, so
// that the system code page is Windows-1252 whatever the machine's locale.
class CodePage : public ::testing::Test {
protected:
    // The Locale instance outlives the test, so the language set by decode() would carry over.
    // This runs before the member below is destroyed.
    void TearDown() override { os::Locale::instance().setLanguage(1033); }

    // As a member it is in place before the test body starts and goes away only after TearDown.
    ScopedSystemLanguage english{1033};

    // The language goes in through the Locale instance, since fromCodePage has no parameter for
    // it. It stays set after the call.
    static std::u16string decode(std::uint16_t lang, const std::string& bytes) {
        os::Locale::instance().setLanguage(lang);
        return units(os::fromCodePage(bytes.data(), bytes.size()));
    }
};

TEST_F(CodePage, CyrillicForRussianAndUkrainian) {
    for (std::uint16_t lang : {1049, 1058}) {
        // Eight bytes become eight units. Byte 98 has no character in this page and comes out as
        // the unit of the same value, U+0098.
        EXPECT_EQ(decode(lang, bytesOf({0xC0, 0xFF, 0xA8, 0xB8, 0x81, 0x98, 0x88, 0x41})),
                  u"\u0410\u044F\u0401\u0451\u0403\u0098\u20AC"
                  u"A");
        // Every byte is one unit, zero bytes included.
        EXPECT_EQ(decode(lang, bytesOf({0x41, 0x00, 0x42})), std::u16string(u"A\0B", 3));
    }
}

TEST_F(CodePage, TurkishWithItsHolesAsQuestionMarks) {
    EXPECT_EQ(decode(1055, bytesOf({0xC0, 0xD0, 0xDD, 0xDE, 0xF0, 0xFD, 0xFE, 0x80})),
              u"\u00C0\u011E\u0130\u015E\u011F\u0131\u015F\u20AC");
    // Each of the seven unassigned bytes gives its own question mark, unlike the Cyrillic page,
    // which passes 98 through.
    EXPECT_EQ(decode(1055, bytesOf({0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E})), u"???????");
    EXPECT_EQ(decode(1055, bytesOf({0x8A, 0x9F})), u"\u0160\u0178");
}

TEST_F(CodePage, SystemPageForEveryOtherLanguage) {
    // 1050 is 0x041A, Croatian; 0 names no language and must also end up at the system page.
    for (std::uint16_t lang : {1033, 1031, 1050, 0}) {
        EXPECT_EQ(decode(lang, bytesOf({0xC0, 0x80, 0x9F, 0x81, 0xE9})), u"\u00C0\u20AC\u0178\u0081\u00E9");
        // The Cyrillic page keeps the same zero byte as a unit, so the two paths differ here.
        EXPECT_EQ(decode(lang, bytesOf({0x41, 0x00, 0x42})), u"A") << "stops at a zero byte";
    }
    // The language is compared as a whole: a Russian sublanguage is not Russian.
    EXPECT_EQ(decode(0x0819, bytesOf({0xC0})), u"\u00C0");
    EXPECT_TRUE(os::fromCodePage(nullptr, 3).isEmpty());
    EXPECT_TRUE(os::fromCodePage("abc", 0).isEmpty());
}

TEST_F(CodePage, EncodingAlwaysUsesTheSystemPage) {
    // The interface is Russian, yet the Cyrillic letter below must turn into '?', because the
    // English system's page lacks it.
    os::Locale::instance().setLanguage(1049);
    char buffer[8];
    EXPECT_EQ(os::toCodePage(os::String(u"A\u20AC\u00E9\u0410"), buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), bytesOf({0x41, 0x80, 0xE9, '?', 0x00}));
    // A surrogate pair is one character the page lacks.
    EXPECT_EQ(os::toCodePage(os::String(u"\xD83D\xDE00!"), buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer), "?!");

    std::memset(buffer, '#', sizeof buffer);
    // A size of 1 leaves room for the zero byte alone, so the text comes out empty and the byte
    // after it keeps its '#'.
    EXPECT_EQ(os::toCodePage(os::String(u"abc"), buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], '#');
    EXPECT_EQ(os::toCodePage(os::String(u"abc"), buffer, 3), 1u) << "does not fit";
    EXPECT_EQ(buffer[0], 0);
    // Three letters and the zero byte fit exactly; the call above, one byte shorter, writes no
    // part of the text.
    EXPECT_EQ(os::toCodePage(os::String(u"abc"), buffer, 4), 4u);
    EXPECT_EQ(os::toCodePage(os::String(), buffer, 4), 1u);
    buffer[0] = '#';
    EXPECT_EQ(os::toCodePage(os::String(u"a"), buffer, 0), 0u);
    EXPECT_EQ(buffer[0], '#');
}

TEST_F(CodePage, TheSystemPageFollowsTheSystemsLanguage) {
    struct Case {
        const char* name;
        std::uint16_t system;
        std::string encoded;     // of u"\u0416\u0436\u20AC\u011F\u00E9"
        std::u16string decoded;  // of the bytes C6 E6 88
    };
    // These strings include the zero byte, hence the six bytes compared below for five characters.
    // Windows-1252 lacks both Cyrillic letters and U+011F, while Windows-1251 lacks U+011F and
    // U+00E9.
    const std::string windows1252 = bytesOf({'?', '?', 0x80, '?', 0xE9, 0});
    const std::string windows1251 = bytesOf({0xC6, 0xE6, 0x88, '?', '?', 0});
    const std::u16string latin = u"\u00C6\u00E6\u02C6";
    const std::u16string cyrillic = u"\u0416\u0436\u20AC";
    // Serbian in Cyrillic (0x0C1A) and Croatian (0x041A) share their low ten bits but need
    // different pages, so looking at the primary language alone would fail one of them. Turkish
    // decodes the three bytes as Windows-1252 does and shows its difference only in F0 for U+011F.
    const Case cases[] = {
        {"English", 0x0409, windows1252, latin},
        {"Russian", 0x0419, windows1251, cyrillic},
        {"Ukrainian", 0x0422, windows1251, cyrillic},
        {"Serbian, Cyrillic", 0x0C1A, windows1251, cyrillic},
        {"Croatian", 0x041A, windows1252, latin},
        {"Turkish", 0x041F, bytesOf({'?', '?', 0x80, 0xF0, 0xE9, 0}), latin},
    };
    const os::String text(u"\u0416\u0436\u20AC\u011F\u00E9");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nests inside the fixture's English scope and ends with each round, which brings English
        // back before the next case.
        ScopedSystemLanguage system(c.system);
        // The bytes must be the same for both interface languages, as only the system's language
        // chooses the page for encoding.
        for (std::uint16_t interface : {1033, 1049}) {
            os::Locale::instance().setLanguage(interface);
            char buffer[8];
            ASSERT_EQ(os::toCodePage(text, buffer, sizeof buffer), 6u) << interface;
            EXPECT_EQ(std::string(buffer, 6), c.encoded) << interface;
        }
        // The interface has to be English here: with 1049 the Cyrillic page would be used whatever
        // the system's language is.
        EXPECT_EQ(decode(1033, bytesOf({0xC6, 0xE6, 0x88})), c.decoded);
    }

    // From the POSIX locale, as the program meets it: on a Russian system a
    // Russian text comes back whole from what it was written as.
    for (const char* name : {"ru_RU.UTF-8", "ru_RU.CP1251"}) {
        SCOPED_TRACE(name);
        {
            // Under POSIX a set LC_ALL overrides LANG, so both variables have to be dealt with.
            os::testing::ScopedEnv all("LC_ALL", nullptr);
            os::testing::ScopedEnv lang("LANG", name);
            // Serves for its destructor: the next line replaces its source at once, and leaving
            // the block brings the fixture's source back.
            ScopedSystemLanguage reset(1033);
            os::Locale::setInfoSource(nullptr);  // the system's own answers
            const os::String russian(u"\u041F\u0440\u0438\u0432\u0435\u0442");
            char buffer[8];
            // Six letters at one byte each and the zero byte.
            ASSERT_EQ(os::toCodePage(russian, buffer, sizeof buffer), 7u);
            EXPECT_EQ(std::string(buffer), bytesOf({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}));
            os::Locale::instance().setLanguage(1049);
            // The length leaves out the zero byte, which the Cyrillic page would otherwise turn
            // into a seventh unit.
            EXPECT_EQ(units(os::fromCodePage(buffer, 6)), units(russian));
        }
    }
}

TEST(SystemCodePage, DecodesIntoTheGivenString) {
    // This test does not use the fixture, so it sets the system's language itself.
    ScopedSystemLanguage english(1033);
    os::String out(u"old");
    // The count is in units without a closing zero, unlike that of toCodePage.
    EXPECT_EQ(os::fromSystemCodePage("\x80x", 2, out), 2u);
    EXPECT_EQ(units(out), u"\u20ACx");
    // The zero byte comes first, so nothing is converted despite the length of 3.
    EXPECT_EQ(os::fromSystemCodePage("\0ab", 3, out), 0u);
    EXPECT_EQ(units(out), u"\u20ACx") << "nothing converted leaves out unchanged";
}

TEST(Latin1, OneUnitPerByte) {
    // Byte 80 stays U+0080 here, whereas the Windows-1252 page makes it U+20AC.
    EXPECT_EQ(units(os::fromLatin1("\xE9\x80\xFF")), u"\u00E9\u0080\u00FF");
    EXPECT_EQ(units(os::fromLatin1("abc", 2)), u"ab");
    EXPECT_EQ(units(os::fromLatin1("ab\0cd", 5)), u"ab");
    // A length of -1 reads up to the zero byte, as leaving it out does.
    EXPECT_EQ(units(os::fromLatin1("abc", -1)), u"abc");
    EXPECT_TRUE(os::fromLatin1(nullptr).isEmpty());
    EXPECT_TRUE(os::fromLatin1("abc", 0).isEmpty());
}

TEST(EncodingConstants, PlatformNameEmptyStringAndHex) {
    EXPECT_EQ(units(os::platformName()), u"Windows");
    EXPECT_TRUE(os::emptyString().isEmpty());

    const unsigned char bytes[] = {0x00, 0xAB, 0x0F, 0xF0, 0x9C};
    // Every byte gives two lower-case digits with its leading zero kept, so 00 AB becomes "00ab".
    EXPECT_EQ(units(os::toHex(bytes, 2)), u"00ab");
    EXPECT_EQ(units(os::toHex(bytes, sizeof bytes)), u"00ab0ff09c");
    EXPECT_TRUE(os::toHex(bytes, 0).isEmpty());
}

TEST(LocaleLanguage, CurrentAndTemporary) {
    // Earlier tests may have left an instance behind, so it is dropped first to see the language
    // of a new one.
    os::Locale::destroyInstance();
    EXPECT_EQ(os::Locale::instance().langId(), 1033);
    os::Locale::instance().setLanguage(1055);
    EXPECT_EQ(os::Locale::instance().langId(), 1055);
    // The language set above goes with the instance; the next instance() call starts again at
    // 1033.
    os::Locale::destroyInstance();
    EXPECT_EQ(os::Locale::instance().langId(), 1033) << "a fresh locale after shutdown";

    os::Locale temporary(1049);
    EXPECT_EQ(temporary.langId(), 1049);
    EXPECT_EQ(os::Locale::instance().langId(), 1033) << "temporary locales are independent";
}

}  // namespace

}  // namespace os
