#include "base/testing/Printers.h"

#include <gtest/gtest.h>

#include <string>

#include "base/files/Path.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace os {
namespace {

// PrintToString goes through GoogleTest's own lookup, so these also show that
// the overloads are found for values in expectations.
TEST(Printers, TextPrintsAsQuotedUtf8WithCEscapes) {
    const struct {
        const char16_t* text;
        const char* printed;
    } cases[] = {
        {u"", "\"\""},
        {u"\\Maps\\x.ym7", "\"\\\\Maps\\\\x.ym7\""},
        {u"Z\u00FCrich \u20AC \U0001F600", "\"Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        {u"say \"hi\"\r\n\t\x01\x7F", "\"say \\\"hi\\\"\\r\\n\\t\\x01\\x7F\""},
    };
    for (const auto& c : cases) EXPECT_EQ(::testing::PrintToString(String(c.text)), c.printed);
    EXPECT_EQ(::testing::PrintToString(Path(u"\\a\\b\\")), "\"\\\\a\\\\b\"");
}

TEST(Printers, RectanglesPrintAsTheirCorners) {
    EXPECT_EQ(::testing::PrintToString(Rect(-3, 0, 120, 2147483647)), "{-3, 0, 120, 2147483647}");
}

TEST(Printers, Utf8KeepsEveryUnit) {
    const char16_t withZero[] = {u'a', 0, u'b'};
    EXPECT_EQ(testing::toUtf8(String(withZero, 3)), std::string("a\0b", 3));
    // Lone surrogates, the last one a high one at the very end, take the
    // three-byte form of their own value.
    const char16_t lone[] = {u'x', 0xDC00, u'y', 0xD800};
    EXPECT_EQ(testing::toUtf8(String(lone, 4)), "x\xED\xB0\x80y\xED\xA0\x80");
    EXPECT_EQ(testing::toUtf8(std::u16string_view(lone, 4)), "x\xED\xB0\x80y\xED\xA0\x80");
    EXPECT_EQ(testing::toUtf8(u"\u00E9t\u00E9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(testing::toUtf8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(testing::toUtf8(String()), "");
}

}  // namespace
}  // namespace os
