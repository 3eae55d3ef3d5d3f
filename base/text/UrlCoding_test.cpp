#include "base/text/UrlCoding.h"

#include <gtest/gtest.h>

#include "base/system/Exception.h"
#include "base/testing/Printers.h"

namespace os {
namespace {

using os::testing::toUtf8;

TEST(UrlCoding, EncodesTheUtf8FormKeepingOnlyUnreservedCharacters) {
    struct Case {
        String text;
        const char* encoded;
    } const cases[] = {
        {String(u"Linux"), "Linux"},
        {String(u""), ""},
        {String(u"AZaz09-._~"), "AZaz09-._~"},
        {String(u"a &"), "a+%26"},
        {String(u"Linux Desk/top"), "Linux+Desk%2Ftop"},
        {String(u"a+b/c?d=e&f%"), "a%2Bb%2Fc%3Fd%3De%26f%25"},
        {String(u"\u00E4"), "%C3%A4"},
        {String(u"\u20AC"), "%E2%82%AC"},
        {String(u"\U0001F600"), "%F0%9F%98%80"},
        {String(u"\t\x7F"), "%09%7F"},
        // The value ends at a zero unit, even one inside the length.
        {String(u"ab\0c d", 6), "ab"},
        {String(u"\0x", 2), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(toUtf8(UrlCoding::encode(c.text)), c.encoded) << c.encoded;
}

TEST(UrlCoding, InvalidUtf16Throws) {
    const String invalid[] = {String(u"a\xD800"),
                              String(u"\xDC00"
                                     u"b"),
                              String(u"\xD800\xD800"), String(u"ok \xD83D")};
    for (const String& text : invalid) {
        try {
            UrlCoding::encode(text);
            ADD_FAILURE() << "no exception for " << toUtf8(text);
        } catch (const UrlCodingException& e) {
            EXPECT_EQ(toUtf8(String(e.message())), "Can't encode URL with invalid unicode character");
        }
    }
}

TEST(UrlCoding, DecodesEscapesPlusAndUtf8) {
    struct Case {
        String text;
        String decoded;
    } const cases[] = {
        {String(u""), String(u"")},
        {String(u"host%3Dx%26login"), String(u"host=x&login")},
        {String(u"a+b%2bc"), String(u"a b+c")},
        {String(u"%C3%A4%e2%82%ac"), String(u"\u00E4\u20AC")},
        {String(u"%F0%9F%98%80"), String(u"\U0001F600")},
        {String(u"a%00b"), String(u"a\0b", 3)},
        // A "%" that starts no escape stays as it is.
        {String(u"%"), String(u"%")},
        {String(u"ab%4"), String(u"ab%4")},
        {String(u"%%41"), String(u"%A")},
        {String(u"%G0"), String(u"%G0")},
        {String(u"%0G"), String(u"%0G")},
        {String(u"%-1x"), String(u"%-1x")},
        {String(u"100%"), String(u"100%")},
        // Bytes that are not UTF-8 give nothing at all.
        {String(u"%C3"), String(u"")},
        {String(u"ok%C3%28"), String(u"")},
        {String(u"%FF"), String(u"")},
        {String(u"%ED%A0%80"), String(u"")},
        {String(u"%C0%AF"), String(u"")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toUtf8(UrlCoding::decode(c.text)), toUtf8(c.decoded)) << toUtf8(c.text);
    // Whatever encode gives decodes to the text again.
    const String text(u"Linux Desk/top \u00E4+%");
    EXPECT_EQ(toUtf8(UrlCoding::decode(UrlCoding::encode(text))), toUtf8(text));
}

TEST(UrlCoding, DecodeRefusesCharactersAboveAscii) {
    const String invalid[] = {String(u"\u00E4"), String(u"a/\U0001F600"), String(u"a\xD800"),
                              String(u"%41\u0080")};
    for (const String& text : invalid) {
        try {
            UrlCoding::decode(text);
            ADD_FAILURE() << "no exception for " << toUtf8(text);
        } catch (const UrlCodingException& e) {
            EXPECT_EQ(toUtf8(String(e.message())), "Can't decode URL with non-ASCII character");
        }
    }
}

}  // namespace
}  // namespace os
