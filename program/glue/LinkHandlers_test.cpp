// The handlers of "geo:", "google.navigation:" and other links: what each
// shows or starts, the link kept until the program is ready, and the parse
// of both link forms.  The map point dialog and the route manager are the
// recording subsystems' steps.
#include "program/glue/LinkHandlers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/events/ApplicationEvents.h"
#include "app/route/RouteRecords.h"
#include "app/testing/HostFakes.h"
#include "base/geometry/Geometry.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "program/root/Commands.h"
#include "program/root/Navigator.h"
#include "program/testing/NavigatorOnScreen.h"
#include "program/testing/RecordingSubsystems.h"

namespace program {
namespace {

class Links : public ::testing::Test, protected testing::NavigatorOnScreen {
protected:
    Links() {
        subsystems.setRunHook(Step::ShowMapPoint, [this](std::intptr_t argument) {
            const auto* point = reinterpret_cast<const os::Point*>(argument);
            shown.push_back(*point);
            if (failDialog) throw os::Exception(u"dialog failed");
        });
        subsystems.setRunHook(Step::StartRouteCalculation, [this](std::intptr_t argument) {
            routed.push_back(reinterpret_cast<const app::RoutePlanPoint*>(argument)->position());
            if (failDialog) throw os::Exception(u"route failed");
        });
    }

    void makeReady() {
        app::ApplicationReadyEvent ready;
        navigator.events().dispatch(ready);
    }
    static app::Uri link(const char16_t* text) { return app::Uri(os::String(text)); }

    std::vector<os::Point> shown;
    std::vector<os::Point> routed;
    bool failDialog = false;
};

constexpr std::int32_t kQuarterTurn = 1 << 29;  // 90 degrees

// What the handlers read from a link text; null for a malformed one.
template <class L>
std::unique_ptr<L> parsed(const char16_t* text) {
    try {
        return std::make_unique<L>(os::String(text));
    } catch (const os::InvalidURIException&) {
        return nullptr;
    }
}

TEST(LinkUnits, DegreesBecomeMapUnitsOfATwoToThe31FullTurn) {
    struct Case {
        double degrees;
        std::int32_t units;
    };
    const Case cases[] = {
        {0.0, 0},
        {90.0, kQuarterTurn},
        {-90.0, -kQuarterTurn},
        {180.0, 2 * kQuarterTurn},
        {-180.0, -2 * kQuarterTurn},
        {45.0, kQuarterTurn / 2},
        {1e-7, 1},
        {360.0, INT32_MAX},
        {-360.0, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(os::geo::degreesToUnits(c.degrees), c.units) << c.degrees;
}

TEST(LinkParse, GeoLinksNeedTwoOrThreePlainNumbersWithinTheEarth) {
    struct Case {
        const char16_t* text;
        bool valid;
        double latitude;
        double longitude;
    };
    const Case cases[] = {
        {u"geo:48.85,2.35", true, 48.85, 2.35},
        {u"GEO:-33.9,+151.2", true, -33.9, 151.2},
        {u"geo:48.85,2.35,120", true, 48.85, 2.35},
        {u"geo:48.85,2.35;u=35", true, 48.85, 2.35},
        {u"geo:90,-180?q=pole", true, 90, -180},
        {u"geo:90.5,0", false, 0, 0},
        {u"geo:0,180.01", false, 0, 0},
        {u"geo:1e1,2", false, 0, 0},
        {u"geo:48.85", false, 0, 0},
        // What follows the altitude is ignored, as the other parameters are.
        {u"geo:1,2,3,4", true, 1, 2},
        {u"geo:,2", false, 0, 0},
        // A run of number characters counts as far as it is a number.
        {u"geo:1,2.3.4", true, 1, 2.3},
        {u"geo:1,2,x", false, 0, 0},
        {u"geo:", false, 0, 0},
        {u"http://48.85,2.35", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::u16string(c.text).size());
        const auto link = parsed<net::GeoLink>(c.text);
        ASSERT_EQ(link != nullptr, c.valid);
        if (!link) continue;
        EXPECT_DOUBLE_EQ(link->latitude(), c.latitude);
        EXPECT_DOUBLE_EQ(link->longitude(), c.longitude);
    }
}

TEST(LinkParse, NavigationLinksNeedCoordinatesOrAnAddress) {
    struct Case {
        const char16_t* text;
        bool valid;
        bool hasCoordinates;
    };
    const Case cases[] = {
        {u"google.navigation:q=Main+Street+5", true, false},
        {u"google.navigation:ll=48.1,11.5&mode=d", true, true},
        {u"Google.Navigation:LL=48.1,11.5&Title=Home&MODE=mru", true, true},
        {u"google.navigation:q=Station&title=Train", true, false},
        {u"google.navigation:title=Home", false, false},
        {u"google.navigation:ll=95,0", false, false},
        // What follows the two numbers is ignored, and an unknown mode
        // leaves the link without one.
        {u"google.navigation:ll=48.1,11.5,300", true, true},
        {u"google.navigation:q=x&mode=fly", true, false},
        {u"google.navigation:ll=48.1&q=x", false, false},
        {u"google.navigation:q", false, false},
        {u"google.navigation:", false, false},
        {u"geo:48.1,11.5", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::u16string(c.text).size());
        const auto link = parsed<net::NavigationLink>(c.text);
        ASSERT_EQ(link != nullptr, c.valid);
        if (link) {
            EXPECT_EQ(link->hasPosition(), c.hasCoordinates);
        }
    }
    const auto link = parsed<net::NavigationLink>(u"google.navigation:ll=-33.5,151.25&q=Quay");
    ASSERT_NE(link, nullptr);
    EXPECT_DOUBLE_EQ(link->latitude(), -33.5);
    EXPECT_DOUBLE_EQ(link->longitude(), 151.25);
    // Values are kept in lower case.
    EXPECT_EQ(link->query(), os::String(u"quay"));
}

TEST_F(Links, OtherSchemesAreRefusedWithTheirTextAndUnparsedLinksAsMalformed) {
    FallbackLinkHandler handler(navigator);
    EXPECT_EQ(handler.schemeKind(), app::kUriSchemeNone);
    handler.handle(link(u"http://example.org/a"));
    handler.handle(link(u"orvalis.api://x"));
    handler.handle(app::Uri());
    EXPECT_EQ(takeBoxes(),
              (std::vector<std::u16string>{u"Scheme of URL 'http://example.org/a' is not supported",
                                           u"Scheme of URL 'orvalis.api://x' is not supported",
                                           u"Malformed URL"}));
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(routed.empty());
}

TEST_F(Links, AGeoLinkWaitsForTheProgramAndOnlyTheLatestIsShown) {
    GeoLinkHandler handler(navigator);
    EXPECT_EQ(handler.schemeKind(), app::kUriSchemeGeo);
    handler.handle(link(u"geo:10,20"));
    handler.handle(link(u"geo:45,-90"));
    EXPECT_TRUE(shown.empty());

    makeReady();
    EXPECT_EQ(shown, (std::vector<os::Point>{{-kQuarterTurn, kQuarterTurn / 2}}));
    EXPECT_EQ(handler.pending(), nullptr);

    // Ready now: shown at once.
    handler.handle(link(u"geo:0,90"));
    EXPECT_EQ(shown.back(), (os::Point{kQuarterTurn, 0}));
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(Links, ABadGeoLinkIsReportedAndKeepsTheOneWaiting) {
    GeoLinkHandler handler(navigator);
    handler.handle(link(u"geo:10,20"));
    handler.handle(link(u"geo:91,20"));
    handler.handle(link(u"geo:10,-181"));
    handler.handle(app::Uri());
    EXPECT_EQ(takeBoxes(), std::vector<std::u16string>(3, u"Malformed URL"));
    ASSERT_NE(handler.pending(), nullptr);
    EXPECT_DOUBLE_EQ(handler.pending()->latitude(), 10);

    // A dialog that fails ends the link all the same.
    failDialog = true;
    makeReady();
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(handler.pending(), nullptr);
    EXPECT_TRUE(handler.ready());
}

TEST_F(Links, ANavigationLinkRoutesToItsCoordinatesOnly) {
    NavigationLinkHandler handler(navigator);
    EXPECT_EQ(handler.schemeKind(), app::kUriSchemeNavigation);
    handler.handle(link(u"google.navigation:ll=90,180"));
    makeReady();
    EXPECT_EQ(routed, (std::vector<os::Point>{{2 * kQuarterTurn, kQuarterTurn}}));

    // An address alone starts nothing and says nothing.
    handler.handle(link(u"google.navigation:q=Main+Street+5"));
    EXPECT_EQ(routed.size(), 1u);
    EXPECT_EQ(handler.pending(), nullptr);

    handler.handle(link(u"google.navigation:title=Home"));
    handler.handle(app::Uri());
    EXPECT_EQ(takeBoxes(), std::vector<std::u16string>(2, u"Malformed Navigation Uri"));

    // A route that cannot start is swallowed.
    failDialog = true;
    handler.handle(link(u"google.navigation:ll=0,0"));
    EXPECT_EQ(routed.size(), 2u);
    EXPECT_EQ(handler.pending(), nullptr);
}

TEST_F(Links, AHandlerGoneBeforeTheProgramIsReadyIsNotCalled) {
    {
        GeoLinkHandler geo(navigator);
        NavigationLinkHandler navigation(navigator);
        geo.handle(link(u"geo:1,2"));
        navigation.handle(link(u"google.navigation:ll=1,2"));
    }
    makeReady();
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(routed.empty());
}

}  // namespace
}  // namespace program
