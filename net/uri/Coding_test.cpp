// URL coding as links and requests use it, and Base64 into a caller's
// buffer: what fits, what ends the decoding, and a buffer that is too small.
#include "net/uri/Coding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "base/testing/Printers.h"

namespace net {
namespace {

using os::testing::toUtf8;

TEST(UrlCodingInNet, EncodesThroughUtf8AndDecodesKeepingStrayPercentSigns) {
    EXPECT_EQ(toUtf8(UrlCoding::encode(os::String(u"a &"))), "a+%26");
    EXPECT_EQ(toUtf8(UrlCoding::encode(os::String(u"\u00E4"))), "%C3%A4");
    struct Case {
        const char16_t* text;
        const char16_t* decoded;
    } const cases[] = {
        {u"a+%26", u"a &"}, {u"50%", u"50%"},       {u"50%2", u"50%2"}, {u"%zz%41", u"%zzA"},
        {u"%4g", u"%4g"},   {u"%c3%a4", u"\u00E4"}, {u"%C3", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toUtf8(UrlCoding::decode(os::String(c.text))), toUtf8(c.decoded)) << toUtf8(c.text);
    EXPECT_THROW(UrlCoding::decode(os::String(u"caf\u00E9")), os::UrlCodingException);
    EXPECT_THROW(UrlCoding::encode(os::String(u"\xD800")), os::UrlCodingException);
}

std::vector<std::uint8_t> decoded(const char16_t* text, std::uint32_t size = 32) {
    std::vector<std::uint8_t> buffer(size + 1, 0xAA);
    const std::u16string units(text);
    const std::uint32_t n = Base64::decode(units.data(), std::uint32_t(units.size()), buffer.data(), size);
    EXPECT_LE(n, size);
    // Nothing is written past the buffer.
    EXPECT_EQ(buffer[size], 0xAA);
    buffer.resize(n);
    return buffer;
}

TEST(Base64InNet, DecodesGroupsUntilPaddingOrABadSymbol) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char16_t* text;
        Bytes bytes;
    } const cases[] = {
        {u"TWFu", {0x4D, 0x61, 0x6E}},
        {u"TWE=", {0x4D, 0x61}},
        {u"TQ==", {0x4D}},
        {u"TWFu\r\nTWFu", {0x4D, 0x61, 0x6E, 0x4D, 0x61, 0x6E}},
        {u" T W\tF\vu ", {0x4D, 0x61, 0x6E}},
        // A group with a bad symbol gives nothing and ends the decoding.
        {u"TWFuT*Fu", {0x4D, 0x61, 0x6E}},
        {u"TWFuTWF\fTWFu", {0x4D, 0x61, 0x6E}},
        // U+0141's low byte is "A": it must not count as one.
        {u"TWFu\u0141WFu", {0x4D, 0x61, 0x6E}},
        {u"TWFuTWF\u0175", {0x4D, 0x61, 0x6E}},
        // An input that ends inside a group.
        {u"TWFuTW", {0x4D, 0x61, 0x6E}},
        // A pad symbol in the fourth place ends the decoding.
        {u"TWE=TWFu", {0x4D, 0x61}},
        {u"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(decoded(c.text), c.bytes) << toUtf8(c.text);
}

TEST(Base64InNet, ABufferOneByteTooSmallGivesNothing) {
    EXPECT_EQ(decoded(u"TWFuTWFu", 6).size(), 6u);
    EXPECT_TRUE(decoded(u"TWFuTWFu", 5).empty());
    EXPECT_TRUE(decoded(u"TQ==", 0).empty());
    EXPECT_EQ(decoded(u"TQ==", 1), (std::vector<std::uint8_t>{0x4D}));
}

}  // namespace
}  // namespace net
