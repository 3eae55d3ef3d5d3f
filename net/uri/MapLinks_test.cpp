// The links other programs hand over: coordinates within the earth (bounds
// included), what is kept of the rest, and the texts made again.
#include "net/uri/MapLinks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/system/Exception.h"
#include "base/testing/Printers.h"

namespace net {
namespace {

using os::testing::toUtf8;

// The message of the exception a constructor throws, or "" for none.
template <class L>
std::string refusal(const char16_t* text) {
    // Only InvalidURIException is turned into a text; another exception type leaves the helper and
    // fails the test. The braces around the argument matter, since with parentheses the line would
    // declare a function instead of a link.
    try {
        L link{os::String(text)};
        return "";
    } catch (const os::InvalidURIException& e) {
        return toUtf8(os::String(e.message()));
    }
}

TEST(MapLinks, DecimalsAreTheLongestRunOfNumberCharacters) {
    struct Case {
        const char16_t* text;
        // The start may lie past the end of the text: for "1" read from 5 the run is empty, and 5
        // comes back with the error set.
        std::uint32_t from;
        // On an error this is still checked. An empty run gives the start back, but "-." gives 2,
        // the position after the characters that make no number.
        std::uint32_t end;
        bool error;
        double value;
    } const cases[] = {
        {u"52.5,13", 0, 4, false, 52.5},
        {u"x-0.25;", 1, 6, false, -0.25},
        {u"+7", 0, 2, false, 7},
        {u",1", 0, 0, true, 0},
        {u"", 0, 0, true, 0},
        {u"1", 5, 5, true, 0},
        {u"-.", 0, 2, true, 0},
        {u"1e5", 0, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        double value = 0;
        // Starts as the opposite of the expected flag, so a call that leaves error unwritten fails
        // in both directions: the flag must be cleared on success as well as set on a fault.
        bool error = !c.error;
        EXPECT_EQ(parseDecimalAt(os::String(c.text), c.from, value, error), c.end);
        EXPECT_EQ(error, c.error);
        // After an error value is no result: it is either untouched or whatever the failed
        // conversion gave, so only good rows compare it.
        if (!c.error) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
}

// The first two rows sit exactly on the bounds, with the signs swapped between them. The others
// show where reading stops: "1,2,-3,4" keeps three numbers and drops the fourth, and "1e1" stops
// at the "e", which is no comma, so that link is refused.
TEST(MapLinks, GeoLinksKeepTheirNumbersWithinInclusiveBounds) {
    struct Case {
        const char16_t* text;
        double latitude;
        double longitude;
        bool hasAltitude;
        double altitude;
        // The expected toString text, or nullptr for a link that must be refused. It differs from
        // the input where the input is not in the written form: "GEO:" comes out in lower case,
        // "+2" as "2", and an ignored tail is gone.
        const char* written;
    } const cases[] = {
        {u"geo:90,-180", 90, -180, false, 0, "geo:90,-180"},
        {u"geo:-90,180", -90, 180, false, 0, "geo:-90,180"},
        {u"GEO:48.85,2.35,120", 48.85, 2.35, true, 120, "geo:48.85,2.35,120"},
        {u"geo:48.85,2.35;u=35", 48.85, 2.35, false, 0, "geo:48.85,2.35"},
        {u"geo:0.1,+2?q=pole", 0.1, 2, false, 0, "geo:0.1,2"},
        {u"geo:1,2,-3,4", 1, 2, true, -3, "geo:1,2,-3"},
        // A run is read as far as it is a number.
        {u"geo:1,2.3.4", 1, 2.3, false, 0, "geo:1,2.3"},
        {u"geo:1e1,2", 1, 0, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        if (c.written == nullptr) {
            EXPECT_EQ(refusal<GeoLink>(c.text), "Unsupported URL scheme");
            continue;
        }
        const GeoLink link{os::String(c.text)};
        EXPECT_EQ(link.schemeIndex(), kSchemeGeo);
        EXPECT_DOUBLE_EQ(link.latitude(), c.latitude);
        EXPECT_DOUBLE_EQ(link.longitude(), c.longitude);
        EXPECT_EQ(link.hasAltitude(), c.hasAltitude);
        // Rows without an altitude expect 0 here, the field's initial value, and hasAltitude is
        // what tells them from a link that gives 0.
        EXPECT_DOUBLE_EQ(link.altitude(), c.altitude);
        EXPECT_TRUE(link.isValid());
        EXPECT_EQ(toUtf8(link.toString()), c.written);
        // The input is not kept in the link's text, so the string compared above must come from
        // the parsed numbers.
        EXPECT_TRUE(link.text().isEmpty());
    }
    // Numbers go out in "%.16g".
    EXPECT_EQ(toUtf8(GeoLink(os::String(u"geo:-0.0000152587890625,1,1048576.125")).toString()),
              "geo:-1.52587890625e-05,1,1048576.125");
}

// The rows fail at different steps: a value just past a bound, a missing or wrong separator as in
// "48.85;2", an empty run before or after a comma, a run that is no number as in "+,1", and a
// scheme that is absent or belongs to another link. All must end in the same message.
TEST(MapLinks, EveryBadGeoLinkGivesTheOneMessage) {
    const char16_t* const bad[] = {
        u"geo:90.5,0",   u"geo:-90.0001,0",
        u"geo:0,180.01", u"geo:0,-181",
        u"geo:48.85",    u"geo:48.85;2",
        u"geo:,2",       u"geo:1,",
        u"geo:1,2,",     u"geo:1,2,x",
        u"geo:",         u"geo:+,1",
        u"http://1,2",   u"1,2",
        u":1,2",         u"google.navigation:ll=1,2",
    };
    for (const char16_t* text : bad)
        EXPECT_EQ(refusal<GeoLink>(text), "Unsupported URL scheme") << toUtf8(text);
}

TEST(MapLinks, NavigationLinksReadTheirParametersInAnyCase) {
    struct Case {
        const char16_t* text;
        // False means the link lives by its query alone; latitude and longitude are then expected
        // at their initial 0.
        bool hasPosition;
        double latitude;
        double longitude;
        const char* title;
        const char* query;
        // kModeRecent stands both for "mode=mru" and for a link without a mode, so a row needs
        // hasMode beside it to tell the two apart. An unknown letter gives kModeUnknown with
        // hasMode false.
        std::int32_t mode;
        bool hasMode;
        // Parameters come out in one fixed order whatever the input order: the row that starts
        // with mode=t and ends with ll is written as ll, title, q, mode. An unknown mode is left
        // out, and "main+street%205" stays coded because values are never decoded.
        const char* written;
    } const cases[] = {
        {u"google.navigation:ll=52.5,13.4", true, 52.5, 13.4, "", "", kModeRecent, false,
         "google.navigation:ll=52.5,13.4"},
        {u"Google.Navigation:LL=48.1,11.5&Title=Home&MODE=W", true, 48.1, 11.5, "home", "", kModeWalking,
         true, "google.navigation:ll=48.1,11.5&title=home&mode=w"},
        {u"google.navigation:q=Main+Street%205&mode=x", false, 0, 0, "", "main+street%205", kModeUnknown,
         false, "google.navigation:q=main+street%205"},
        {u"google.navigation:mode=t&q=Quay&title=Ferry&ll=-33.5,151.25", true, -33.5, 151.25, "ferry", "quay",
         kModeTransit, true, "google.navigation:ll=-33.5,151.25&title=ferry&q=quay&mode=t"},
        {u"google.navigation:q=a&mode=MRU", false, 0, 0, "", "a", kModeRecent, true,
         "google.navigation:q=a&mode=mru"},
        {u"google.navigation:q=a&mode=d&mode=b", false, 0, 0, "", "a", kModeBicycling, true,
         "google.navigation:q=a&mode=b"},
        // Bounds are included; what follows the two numbers is ignored.
        {u"google.navigation:ll=-90,180,300", true, -90, 180, "", "", kModeRecent, false,
         "google.navigation:ll=-90,180"},
        // Unknown names and a last parameter without "=" are ignored.
        {u"google.navigation:z=1&q=b&avoid", false, 0, 0, "", "b", kModeRecent, false,
         "google.navigation:q=b"},
        {u"google.navigation:q=b&", false, 0, 0, "", "b", kModeRecent, false, "google.navigation:q=b"},
        // A later value replaces an earlier one.
        {u"google.navigation:q=&q=c", false, 0, 0, "", "c", kModeRecent, false, "google.navigation:q=c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        const NavigationLink link{os::String(c.text)};
        EXPECT_EQ(link.schemeIndex(), kSchemeNavigation);
        EXPECT_EQ(link.hasPosition(), c.hasPosition);
        EXPECT_DOUBLE_EQ(link.latitude(), c.latitude);
        EXPECT_DOUBLE_EQ(link.longitude(), c.longitude);
        EXPECT_EQ(toUtf8(link.title()), c.title);
        EXPECT_EQ(toUtf8(link.query()), c.query);
        EXPECT_EQ(link.mode(), c.mode);
        EXPECT_EQ(link.hasMode(), c.hasMode);
        EXPECT_TRUE(link.isValid());
        EXPECT_EQ(toUtf8(link.toString()), c.written);
        EXPECT_TRUE(link.text().isEmpty());
    }
}

// A good parameter does not make up for a bad one: "q=a&=b" fails on the empty name and "ll=1&q=a"
// on the missing longitude. A lone "q" has no equals sign, so the loop ends at once and the final
// check finds neither position nor query, as it does for a title or mode alone.
TEST(MapLinks, ANavigationLinkNeedsAPositionOrAQuery) {
    const char16_t* const bad[] = {
        u"google.navigation:title=Home",
        u"google.navigation:q=",
        u"google.navigation:q=&title=x&mode=d",
        u"google.navigation:",
        u"google.navigation:q",
        u"google.navigation:=x&q=a",
        u"google.navigation:q=a&=b",
        u"google.navigation:ll=95,0",
        u"google.navigation:ll=0,180.5",
        u"google.navigation:ll=1;2&q=a",
        u"google.navigation:ll=1&q=a",
        u"google.navigation:ll=,1",
        u"geo:1,2",
        u"q=a",
        u":q=a",
    };
    // The refused text is added to the failure output, since the rows share one expected message
    // and could not be told apart by it.
    for (const char16_t* text : bad)
        EXPECT_EQ(refusal<NavigationLink>(text), "Unsupported URL scheme") << toUtf8(text);
}

}  // namespace
}  // namespace net
