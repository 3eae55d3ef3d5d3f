/*
 * Checks which catch clauses take each map exception, that an atlas failure keeps its value and
 * message when copied as its base type, and that the shorter constructors fill in their defaults.
 * The first test runs a table of throwing lambdas and asks caughtAs about one clause at a time.
 */
#include "map/MapExceptions.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/testing/CaughtAs.h"

namespace map {
namespace {

using os::testing::caughtAs;

// A reader's caller catches a damaged map as a format error and the atlas's
// caller its own failures; neither clause may take the other's.
TEST(MapExceptions, CatchClausesFollowTheTree) {
    struct Case {
        const char* name;
        std::function<void()> thrower;
        // Whether a catch of os::FormatException, MapFormatException and CreateAtlasException
        // takes it, in that order.
        bool format, mapFormat, atlas;
    };
    const Case cases[] = {
        {"MapFormat", [] { throw MapFormatException(u"x"); }, true, true, false},
        {"UnknownMapFormat", [] { throw UnknownMapFormatException(u"x"); }, true, true, false},
        {"IndexOutOfDate", [] { throw IndexOutOfDateException(u"x"); }, true, true, false},
        {"CreateAtlas", [] { throw CreateAtlasException(u"x", 1); }, false, false, true},
        {"TooManyRoutingMaps", [] { throw TooManyRoutingMapsException(u"x", 7); }, false, false, true},
        {"CannotResolve", [] { throw CannotResolveException(u"x"); }, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(caughtAs<os::Exception>(c.thrower));
        EXPECT_FALSE(caughtAs<os::IOException>(c.thrower));
        EXPECT_EQ(caughtAs<os::FormatException>(c.thrower), c.format);
        EXPECT_EQ(caughtAs<MapFormatException>(c.thrower), c.mapFormat);
        EXPECT_EQ(caughtAs<CreateAtlasException>(c.thrower), c.atlas);
    }
}

TEST(MapExceptions, AtlasFailuresCarryTheirValueThroughACopy) {
    try {
        throw TooManyRoutingMapsException(u"CreateAtlas exception", 5);
    } catch (const CreateAtlasException& e) {
        // The copy loses the derived type, but the value is stored in CreateAtlasException and the
        // message below it, so both survive.
        const CreateAtlasException copy(e);
        EXPECT_EQ(copy.value(), 5);
        EXPECT_EQ(std::u16string(copy.message()), u"CreateAtlas exception");
    }
}

TEST(MapExceptions, DefaultMessagesAndCodes) {
    EXPECT_EQ(std::u16string(IndexOutOfDateException().message()), u"Index is out of date");
    const TooManyRoutingMapsException tooMany(u"too many");
    // The one-argument constructor supplies 1, while the inherited two-argument one keeps the
    // value it is given, such as 5 above.
    EXPECT_EQ(tooMany.value(), 1);
    EXPECT_EQ(std::u16string(tooMany.message()), u"too many");
}

}  // namespace
}  // namespace map
