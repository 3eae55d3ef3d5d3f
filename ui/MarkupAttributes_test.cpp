#include "ui/MarkupAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "base/text/String.h"

namespace ui {

namespace {

using os::testing::toUtf8;

// Every attribute of the text as "name|value".
std::vector<std::string> attributes(const char16_t* text) {
    AttributeCursor reader{os::String(text)};
    std::vector<std::string> out;
    os::String name, value;
    while (nextAttribute(reader, name, value)) {
        out.push_back(toUtf8(name) + "|" + toUtf8(value));
        if (out.size() > 100) break;
    }
    // Used up stays used up.
    EXPECT_FALSE(nextAttribute(reader, name, value));
    return out;
}

using List = std::vector<std::string>;

TEST(NextAttribute, WalksNameValuePairs) {
    struct Case {
        const char16_t* text;
        List expected;
    } cases[] = {
        {u"align=center valign=top", {"align|center", "valign|top"}},
        {u"title=\"a b\" x=1", {"title|a b", "x|1"}},
        {u"nowrap", {"nowrap|"}},
        {u"nowrap width=3", {"nowrap|", "width|3"}},
        {u"a=1 b=2 ", {"a|1", "b|2"}},
        {u"a=", {"a|"}},
        {u"a=\"\" b", {"a|", "b|"}},
        {u"a==b", {"a|=b"}},
        {u"href=\"x=y z\"", {"href|x=y z"}},
        {u"t=\"one two three\" next=4", {"t|one two three", "next|4"}},
        // A quote closed before the blank: the rest up to the blank is dropped.
        {u"t=\"ab\"cd e=5", {"t|ab", "e|5"}},
        // A quote that is never closed takes the rest of the text.
        {u"t=\"open ended x=1", {"t|open ended x=1"}},
        // Two blanks: an empty attribute between them.
        {u"a=1  b=2", {"a|1", "|", "b|2"}},
        {u" a=1", {"|", "a|1"}},
        {u"", {}},
        {u" ", {"|"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(attributes(c.text), c.expected) << toUtf8(os::String(c.text));
    }
}

TEST(NextAttribute, ManyPairsWithoutEqualsSignsAreReadOneByOne) {
    // A tag's attribute text comes from outside and may be as long as the
    // whole markup; a bare word takes no equals sign of a later pair.
    constexpr std::uint32_t kPairs = 100000;
    std::u16string text;
    for (std::uint32_t i = 0; i < kPairs; ++i) text += u"a ";
    text += u"last=1";
    AttributeCursor reader{os::String(text.data(), static_cast<std::uint32_t>(text.size()))};
    os::String name, value;
    std::uint32_t count = 0;
    while (nextAttribute(reader, name, value)) ++count;
    EXPECT_EQ(count, kPairs + 1);
    EXPECT_EQ(toUtf8(name), "last");
    EXPECT_EQ(toUtf8(value), "1");
}

TEST(NextAttribute, ReadsItsOwnCopyOfTheText) {
    os::String text(u"a=1 b=2");
    AttributeCursor reader(text);
    text.assign(u"changed");
    os::String name, value;
    ASSERT_TRUE(nextAttribute(reader, name, value));
    EXPECT_EQ(toUtf8(name), "a");
    EXPECT_EQ(toUtf8(value), "1");
}

TEST(ScanNumber, ReadsOneNumberFromTheRange) {
    struct Case {
        const char16_t* text;
        std::uint32_t from, to;
        const char16_t* format;
        std::uint32_t expected;
    } cases[] = {
        {u"&#233;", 2, 5, u"%u", 233},
        {u"&#x20AC;", 3, 7, u"%x", 0x20AC},
        {u"&#x20ac;", 3, 7, u"%x", 0x20AC},
        // Only the range is read: the digits after it do not count.
        {u"12345", 0, 2, u"%u", 12},
        {u"65535", 0, 5, u"%u", 65535},
        // Past 16 bits nothing wraps.
        {u"65601", 0, 5, u"%u", 65601},
        {u"1F600", 0, 5, u"%x", 0x1F600},
        {u"4294967295", 0, 10, u"%u", 0xFFFFFFFFu},
        {u"4294967297", 0, 10, u"%u", 0},
        {u"abc", 0, 3, u"%u", 0},
        {u"x", 0, 0, u"%u", 0},
        {u"12", 1, 0, u"%u", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scanNumber(c.format, c.text + c.from, c.text + c.to), c.expected)
            << toUtf8(os::String(c.text)) << " " << c.from << ".." << c.to;
    }
}

}  // namespace

}  // namespace ui
