#include "skin/skinfile/SkinFileParserExceptions.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/testing/CaughtAs.h"
#include "skin/skinfile/SkinFileParser.h"

namespace skin {
namespace {

using os::testing::caughtAs;

// Whoever loads a skin catches every parser error as one format error; the
// parser's member names are the same classes.
TEST(SkinFileParserExceptions, EveryParserErrorIsASkinFormatError) {
    const std::function<void()> throwers[] = {
        [] { throw SkinFileParserUnexpectedTokenException(u"x"); },
        [] { throw SkinFileParser::UnexpectedTokenException(u"x"); },
        [] { throw SkinFileParserVersionException(u"x"); },
        [] { throw SkinFileParserItemsDictionaryMissingItemsException(u"x"); },
        [] { throw SkinFileParserTokenizerException(u"x"); },
    };
    for (const auto& thrower : throwers) {
        EXPECT_TRUE(caughtAs<SkinFileParserFormatException>(thrower));
        EXPECT_TRUE(caughtAs<os::FormatException>(thrower));
        EXPECT_FALSE(caughtAs<os::IOException>(thrower));
    }
    EXPECT_FALSE(caughtAs<SkinFileParserFormatException>([] { throw os::FormatException(u"x"); }));
}

}  // namespace
}  // namespace skin
