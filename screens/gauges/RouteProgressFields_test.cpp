/*
 * Checks the route progress fields through the registry that serves them: a fixture writes down a
 * route, a local clock, units and settings, then compares the text a field builds. Fixes reach the
 * fields by broadcastFix(), while route, clock and unit changes are made directly on the fakes and
 * show up in the next text without a further fix. The course deviation is the exception, since it
 * is worked out when a fix arrives. A last test leaves the fixture aside and lets the fields find
 * the route manager of a live application.
 */
#include "screens/gauges/RouteProgressFields.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietRouteManager.h"
#include "base/datetime/DateTime.h"
#include "base/log/LocalClock.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Geo.h"
#include "base/text/Encoding.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "screens/gauges/GaugeRegistry.h"
#include "settings/Settings.h"

namespace screens {
namespace {

// A route manager whose route the test writes down.
class ProgressRoutes final : public app::testing::QuietRouteManager {
public:
    // Independent of points, so a test can clear the route while its points remain, or empty the
    // points while the route stands.
    bool hasRoute() override { return route; }
    std::uint32_t routePointCount() override { return static_cast<std::uint32_t>(points.size()); }
    // Leaves out untouched when it returns false. The sign is tested before the cast, because a
    // negative n would turn into a huge index.
    bool getRoutePoint(std::int32_t n, app::RoutePointRecord& out) override {
        if (n < 0 || static_cast<std::size_t>(n) >= points.size()) return false;
        out = points[static_cast<std::size_t>(n)];
        return true;
    }
    std::uint32_t remainingDistance() const override { return toEnd; }
    std::uint32_t nextTargetDistance() const override { return toNext; }
    std::uint32_t remainingTime() override { return secondsToEnd; }
    std::uint32_t remainingTimeToNextPoint() override { return secondsToNext; }
    // Looks only at course, not at route: a test that wants no course must reset course even after
    // clearing route.
    bool desiredCourse(float& degrees) override {
        if (!course) return false;
        degrees = *course;
        return true;
    }

    bool route = true;
    std::vector<app::RoutePointRecord> points;
    std::uint32_t toEnd = 0;
    std::uint32_t toNext = 0;
    std::uint32_t secondsToEnd = 0;
    std::uint32_t secondsToNext = 0;
    std::optional<float> course;
};

// Stands still at the time a test sets, so an arrival time is exactly that time plus the seconds
// left.
class ProgressClock final : public os::LocalClock {
public:
    os::DateTime now() override { return time; }
    os::DateTime time = os::DateTime::fromFields(2026, 6, 21, 13, 5, 0, 0, false);
};

// Grouped as the application's are: large distances in km or miles.
class ProgressUnits final : public os::UnitPreferences {
public:
    // Does nothing, so a distanceUnit set by a test stays as it was set.
    void refresh() override {}
    bool groupDigits() const override { return true; }
};

// Takes degrees and stores them in the integer map units of a route point, longitude in x and
// latitude in y.
app::RoutePointRecord routePointAt(float longitude, float latitude, const char16_t* name) {
    app::RoutePointRecord point;
    point.x = os::geo::degreesToUnits(longitude);
    point.y = os::geo::degreesToUnits(latitude);
    point.name = os::String(name);
    return point;
}

// A fix at the equator and the prime meridian; speed and heading only where
// given.
app::GpsFix progressFix(std::optional<float> kmh, std::optional<float> heading, bool position = true) {
    // The coordinates are left at the defaults of GpsFix; a test that needs another place sets
    // them on the returned fix.
    app::GpsFix fix;
    // The flags tell the fields which parts of the fix count. Without FIX_POSITION the coordinates
    // are still in the record, but bearing and vmg must show no value.
    if (position) fix.flags |= app::GpsFix::FIX_POSITION;
    if (kmh) {
        fix.flags |= app::GpsFix::FIX_SPEED;
        fix.speed = *kmh;
    }
    if (heading) {
        fix.flags |= app::GpsFix::FIX_HEADING;
        fix.heading = *heading;
    }
    return fix;
}

const char16_t* const kProgressKeys[] = {u"bearing",        u"wpt_next", u"wpt_final",       u"distance_cur",
                                         u"distance_final", u"ete",      u"ete_final",       u"eta",
                                         u"eta_final",      u"vmg",      u"course_deviation"};

// The eleven fields in a registry over the fake route manager, a clock the
// test sets and in-memory settings.
class RouteProgressFieldsTest : public ::testing::Test {
protected:
    // The members are built in the order of their declaration: registry_ before settings_, which
    // is made over it, and localClock_ before clock_. Moving the declarations would hand out
    // objects that are not constructed yet.
    RouteProgressFieldsTest() : settings_(registry_), clock_(localClock_) {
        routes.points = {routePointAt(0.01f, 0.01f, u"Mill"), routePointAt(0.0f, 0.05f, u"Bridge"),
                         routePointAt(0.0f, 0.1f, u"Harbour")};
        GaugeFactories factories;
        // The lambda reads manager at each call, so a test can set it to null after the fields
        // have been created.
        addRouteProgressFields(factories, settings_, [this]() -> app::RouteManagerSeam* { return manager; });
        gauges_.create(factories);
        // A static shared by the whole program. The bearing tests expect letters such as "NE"
        // under this value, whatever an earlier test left behind.
        os::Units::azimuthFormat = 1;
    }
    // Puts back the value read before the constructor's body changed it, so later tests in the
    // same program don't inherit the fixture's format.
    ~RouteProgressFieldsTest() override { os::Units::azimuthFormat = savedAzimuthFormat_; }

    GaugeField& field(const char16_t* key) {
        GaugeKind* kind = gauges_.findField(os::String(key));
        EXPECT_NE(kind, nullptr) << os::toUtf8String(os::String(key));
        return *kind->source();
    }
    // "value unit", "value" or "" without a value.
    std::string shown(const char16_t* key) {
        // Filled beforehand, so a field that returns early without clearing its outputs shows
        // "stale" and fails the comparison with "".
        os::String value(u"stale"), unit(u"stale");
        field(key).valueText(value, unit, units);
        if (value.isEmpty()) {
            EXPECT_TRUE(unit.isEmpty()) << "a unit without a value";
            return "";
        }
        return unit.isEmpty() ? os::toUtf8String(value)
                              : os::toUtf8String(value) + " " + os::toUtf8String(unit);
    }

    ProgressRoutes routes;
    // What the fields' source returns; null plays the part of an application without a route
    // manager.
    app::RouteManagerSeam* manager = &routes;
    ProgressClock localClock_;
    ProgressUnits units;
    os::SettingsRegistry registry_;
    settings::Settings settings_;
    // Declared after routes, settings_ and registry_, so the fields it holds are destroyed before
    // the things they refer to.
    GaugeRegistry gauges_;

private:
    // Declared after localClock_, so it is destroyed first and the installed clock doesn't outlive
    // its object.
    os::ScopedLocalClock clock_;
    // The initializer runs before the constructor's body, so it still sees the format from before
    // the fixture's change.
    std::int32_t savedAzimuthFormat_ = os::Units::azimuthFormat;
};

TEST_F(RouteProgressFieldsTest, TheRegistryListsEachFieldWithItsTexts) {
    struct Case {
        const char16_t* key;
        std::uint32_t displayMask;
        const char* caption;
        const char* description;
    };
    const Case cases[] = {
        {u"bearing", 2, "Bearing", "The direction from current location to destination."},
        {u"wpt_next", 2, "Waypoint Next", "Name of the next waypoint."},
        {u"wpt_final", 2, "Waypoint Final", "Name of the final waypoint."},
        {u"distance_cur", 3, "To the next point", "The remaining distance to next waypoint."},
        {u"distance_final", 3, "Distance", "The remaining distance to final waypoint."},
        {u"ete", 3, "ETE Current", "Estimated Time En Route, the time needed to reach next waypoint."},
        {u"ete_final", 3, "Time left", "Estimated Time En Route, the time needed to reach final waypoint."},
        {u"eta", 3, "ETA Current", "Estimated Time of Arrival, the time of day of arrival at next waypoint."},
        {u"eta_final", 3, "Arrival time",
         "Estimated Time of Arrival, the time of day of arrival at final waypoint."},
        {u"vmg", 3, "VMG", "Velocity Made Good - the speed of closing on next waypoint along course."},
        {u"course_deviation", 3, "Course deviation",
         "Shows the deviation between the actual course and settlement in degrees."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(os::toUtf8String(os::String(c.key)));
        const GaugeKind* kind = gauges_.findField(os::String(c.key));
        // An ASSERT rather than an EXPECT, because the lines below dereference kind.
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->group(), GaugeRegistry::kNavigation);
        EXPECT_EQ(kind->displayMask(), c.displayMask);
        EXPECT_FALSE(kind->resettable());
        EXPECT_FALSE(kind->ignoresSimulatedFixes());
        EXPECT_EQ(os::toUtf8String(kind->caption()), c.caption);
        EXPECT_EQ(os::toUtf8String(kind->description()), c.description);
    }
}

TEST_F(RouteProgressFieldsTest, WithoutARouteOnlyTheCourseDeviationShowsAText) {
    // Everything a field could show, so that only the missing route hides it.
    routes.toEnd = 5000;
    routes.toNext = 1000;
    routes.secondsToEnd = 600;
    routes.secondsToNext = 60;
    routes.course = 90.0f;
    gauges_.broadcastFix(progressFix(50.0f, 45.0f));
    // Proves that the values set above do show while a route exists; otherwise the empty texts
    // below could pass for the wrong reason. 600 seconds give "10min".
    ASSERT_EQ(shown(u"ete_final"), "10min") << "the route is there first";

    struct Case {
        const char* what;
        bool route;
        bool manager;
    };
    // One cause at a time: the first case keeps the manager and drops the route, the second keeps
    // the route flag and drops the manager.
    for (const Case& c : {Case{"a manager without a route", false, true}, Case{"no manager", true, false}}) {
        SCOPED_TRACE(c.what);
        routes.route = c.route;
        manager = c.manager ? &routes : nullptr;
        routes.course.reset();
        // A fresh fix is needed because the course deviation keeps what it worked out at the last
        // one, here 90 - 45 = 45 degrees.
        gauges_.broadcastFix(progressFix(50.0f, 45.0f));
        for (const char16_t* key : kProgressKeys) {
            SCOPED_TRACE(os::toUtf8String(os::String(key)));
            // Compared as strings, since comparing the two pointers would compare addresses.
            const bool deviation = std::u16string(key) == u"course_deviation";
            EXPECT_EQ(shown(key), deviation ? "N/A" : "");
        }
    }
}

TEST_F(RouteProgressFieldsTest, WaypointNamesAreTheFirstAndTheLastRoutePoint) {
    EXPECT_EQ(shown(u"wpt_next"), "Mill");
    EXPECT_EQ(shown(u"wpt_final"), "Harbour");

    routes.points.pop_back();
    EXPECT_EQ(shown(u"wpt_final"), "Bridge") << "the count is asked again";
    routes.points[0].name = os::String();
    EXPECT_EQ(shown(u"wpt_next"), "") << "an empty name has no value";

    routes.points.clear();
    EXPECT_EQ(shown(u"wpt_next"), "");
    EXPECT_EQ(shown(u"wpt_final"), "");

    // A point is there again, so only the cleared route flag can hide the name.
    routes.points = {routePointAt(0, 0, u"Home")};
    routes.route = false;
    EXPECT_EQ(shown(u"wpt_final"), "") << "the route was cleared";
}

TEST_F(RouteProgressFieldsTest, RemainingDistancesGoInStepsOfTwentyMetres) {
    struct Case {
        std::uint32_t metres;
        const char* text;
    };
    // 990 m rounds up to the kilometre.
    const Case cases[] = {
        {0, ""}, {9, ""}, {10, "20 m"}, {29, "20 m"}, {30, "40 m"}, {989, "980 m"}, {990, "1.0 km"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        routes.toEnd = c.metres;
        // The other distance is held at 0, so a field that asked for the wrong one would show a
        // text where none is expected, or none where one is.
        routes.toNext = 0;
        EXPECT_EQ(shown(u"distance_final"), c.text);
        EXPECT_EQ(shown(u"distance_cur"), "");
        routes.toEnd = 0;
        routes.toNext = c.metres;
        EXPECT_EQ(shown(u"distance_cur"), c.text);
        EXPECT_EQ(shown(u"distance_final"), "");
    }

    // 16093 m becomes 16100 m in steps of 20, which is 10.004 miles and shows as "10 mi".
    units.distanceUnit = 2;
    routes.toEnd = 16093;
    EXPECT_EQ(shown(u"distance_final"), "10 mi");
}

TEST_F(RouteProgressFieldsTest, TimesLeftAreDurationsToTheNextPointAndTheEnd) {
    struct Case {
        std::uint32_t seconds;
        const char* text;
        std::vector<std::string> values;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, "", {}, {}},
        {29, "29sec", {"29"}, {"sec"}},
        {3900, "1h 5m", {"1", "5"}, {"h", "m"}},
        {2 * 86400 + 3 * 3600, "2d 3h", {"2", "3"}, {"d", "h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        routes.secondsToEnd = c.seconds;
        // Stays at two hours while the time to the end varies, which shows that the two keys read
        // different times.
        routes.secondsToNext = 7200;
        EXPECT_EQ(shown(u"ete_final"), c.text);
        EXPECT_EQ(shown(u"ete"), "2h");

        os::Vector<os::String> names;
        os::Vector<os::String> values;
        // The leftover name must be gone afterwards, also for 0 seconds, where both lists are
        // expected to be empty.
        names.pushBack(os::String(u"stale"));
        field(u"ete_final").valueParts(names, values, units);
        std::vector<std::string> gotValues, gotNames;
        for (std::uint32_t i = 0; i < values.size(); ++i) gotValues.push_back(os::toUtf8String(values[i]));
        for (std::uint32_t i = 0; i < names.size(); ++i) gotNames.push_back(os::toUtf8String(names[i]));
        EXPECT_EQ(gotValues, c.values);
        EXPECT_EQ(gotNames, c.names);
    }
    routes.secondsToNext = 0;
    EXPECT_EQ(shown(u"ete"), "");
}

TEST_F(RouteProgressFieldsTest, ArrivalTimesFollowTheClockFormat) {
    struct Case {
        const char* what;
        os::DateTime now;
        std::uint32_t seconds;
        bool clock24;
        const char* text;
    };
    const os::DateTime lunch = os::DateTime::fromFields(2026, 6, 21, 13, 5, 0, 0, false);
    const os::DateTime late = os::DateTime::fromFields(2026, 6, 21, 23, 30, 0, 0, false);
    const os::DateTime newYear = os::DateTime::fromFields(2026, 12, 31, 23, 59, 30, 0, false);
    // The sums run over midnight and the date is dropped: 23:30 plus 12 h 30 min is 12:00 of the
    // next day, 23:59:30 plus 45 s is 00:00:15 and shows "00:00", and 13:05 plus 26 h shows
    // "15:05".
    const Case cases[] = {
        {"an hour after lunch", lunch, 3600, false, "2:05 PM"},
        {"an hour after lunch", lunch, 3600, true, "14:05"},
        {"the morning", lunch, 20 * 3600, false, "9:05 AM"},
        {"the morning", lunch, 20 * 3600, true, "09:05"},
        {"past midnight", late, 3600, false, "12:30 AM"},
        {"past midnight", late, 3600, true, "00:30"},
        {"midday", late, 12 * 3600 + 1800, false, "12:00 PM"},
        {"into the new year", newYear, 45, true, "00:00"},
        {"a day and more later", lunch, 26 * 3600, true, "15:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << (c.clock24 ? " 24h" : " 12h"));
        localClock_.time = c.now;
        // Set after the fields were created, so the format has to be read when the text is built.
        settings_.ClockFormat24H.set(c.clock24);
        routes.secondsToEnd = c.seconds;
        routes.secondsToNext = 600;
        EXPECT_EQ(shown(u"eta_final"), c.text);
    }
    localClock_.time = lunch;
    // The 24 hour format is still on from the last case, and secondsToNext is still 600: 13:05
    // plus ten minutes.
    EXPECT_EQ(shown(u"eta"), "13:15");
    routes.secondsToEnd = 0;
    EXPECT_EQ(shown(u"eta_final"), "") << "no time left, no arrival";
}

TEST_F(RouteProgressFieldsTest, BearingIsTheCompassPointOfRoutePointZero) {
    struct Case {
        float longitude, latitude;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, 0.01f, "N"},  {0.01f, 0.01f, "NE"},   {0.01f, 0.0f, "E"},  {0.01f, -0.01f, "SE"},
        {0.0f, -0.01f, "S"}, {-0.01f, -0.01f, "SW"}, {-0.01f, 0.0f, "W"}, {-0.01f, 0.01f, "NW"},
    };
    EXPECT_EQ(shown(u"bearing"), "") << "no fix yet";
    // One fix serves all the cases, since the route point is asked for again with each text.
    gauges_.broadcastFix(progressFix(std::nullopt, std::nullopt));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        routes.points = {routePointAt(c.longitude, c.latitude, u"Next")};
        EXPECT_EQ(shown(u"bearing"), c.text);
    }

    // From somewhere else the same point lies elsewhere.
    app::GpsFix moved = progressFix(std::nullopt, std::nullopt);
    // The route point is still that of the last case, at -0.01, 0.01. Seen from longitude -0.02 it
    // lies 0.01 east and 0.01 north, so "NW" turns into "NE".
    moved.longitude = -0.02f;
    gauges_.broadcastFix(moved);
    EXPECT_EQ(shown(u"bearing"), "NE");

    gauges_.broadcastFix(progressFix(std::nullopt, std::nullopt, false));
    EXPECT_EQ(shown(u"bearing"), "") << "a fix without a position";
    // Brings a valid position back, so that the missing route point alone accounts for the empty
    // text.
    gauges_.broadcastFix(moved);
    routes.points.clear();
    EXPECT_EQ(shown(u"bearing"), "") << "no route point";
}

TEST_F(RouteProgressFieldsTest, VmgIsTheSpeedAlongTheLineToRoutePointZero) {
    // Due north of the fix, so the heading is also the angle to the line and the result is speed
    // times its cosine: 50 at 60 degrees gives 25, at 180 degrees -50.
    routes.points = {routePointAt(0.0f, 0.01f, u"North")};
    struct Case {
        const char* what;
        app::GpsFix fix;
        const char* text;
    };
    const Case cases[] = {
        {"straight at it", progressFix(50.0f, 0.0f), "50.0 km/h"},
        {"sixty degrees off", progressFix(50.0f, 60.0f), "25.0 km/h"},
        {"sixty degrees off the other way", progressFix(50.0f, 300.0f), "25.0 km/h"},
        {"straight away from it", progressFix(50.0f, 180.0f), "-50.0 km/h"},
        {"just moving", progressFix(2.1f, 0.0f), "2.1 km/h"},
        {"standing", progressFix(2.0f, 0.0f), ""},
        {"no heading", progressFix(50.0f, std::nullopt), ""},
        {"no speed", progressFix(std::nullopt, 0.0f), ""},
        {"no position", progressFix(50.0f, 0.0f, false), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases without a value follow ones that had one, so a fix that lacks a part must also
        // drop what was kept from the fix before.
        gauges_.broadcastFix(c.fix);
        EXPECT_EQ(shown(u"vmg"), c.text);
    }

    // 100 km/h straight away from the point is 62.1 mph with a minus sign.
    gauges_.broadcastFix(progressFix(100.0f, 180.0f));
    units.distanceUnit = 2;
    EXPECT_EQ(shown(u"vmg"), "-62.1 mph");
    routes.points.clear();
    EXPECT_EQ(shown(u"vmg"), "") << "no route point";
}

TEST_F(RouteProgressFieldsTest, CourseDeviationIsFoldedIntoAHalfTurnEitherWay) {
    struct Case {
        std::optional<float> course;
        std::optional<float> heading;
        const char* text;
    };
    // The raw difference is turned by 360 where it leaves the range: 350 - 10 = 340 becomes -20,
    // and 10 - 350 = -340 becomes 20. Both 180 and -180 show as 180, while -179.9 stays negative.
    // The escaped bytes are the degree sign in UTF-8.
    const Case cases[] = {
        {350.0f, 10.0f, "-20.0\xC2\xB0"}, {10.0f, 350.0f, "20.0\xC2\xB0"}, {190.0f, 10.0f, "180.0\xC2\xB0"},
        {10.0f, 190.0f, "180.0\xC2\xB0"}, {95.5f, 90.0f, "5.5\xC2\xB0"},   {0.0f, 179.9f, "-179.9\xC2\xB0"},
        {45.0f, 45.0f, "0.0\xC2\xB0"},    {std::nullopt, 10.0f, "N/A"},    {10.0f, std::nullopt, "N/A"},
    };
    for (const Case& c : cases) {
        // In the trace, -1 marks a course or heading that is absent.
        SCOPED_TRACE(::testing::Message()
                     << (c.course ? *c.course : -1.0f) << " " << (c.heading ? *c.heading : -1.0f));
        // Must be set before the broadcast, because the field asks for the course while it handles
        // the fix.
        routes.course = c.course;
        gauges_.broadcastFix(progressFix(50.0f, c.heading));
        EXPECT_EQ(shown(u"course_deviation"), c.text);
    }

    // The deviation is that of the last fix, whatever the route asks now.
    routes.course = 100.0f;
    gauges_.broadcastFix(progressFix(50.0f, 90.0f));
    routes.course = 200.0f;
    EXPECT_EQ(shown(u"course_deviation"), "10.0\xC2\xB0");
}

// Without a source of their own the fields ask the live application, and
// see its route manager come and go.
TEST(RouteProgressFieldsApplicationTest, TheDefaultSourceIsTheApplicationsRouteManager) {
    os::SettingsRegistry registry;
    settings::Settings settings(registry);
    GaugeFactories factories;
    addRouteProgressFields(factories, settings);
    GaugeRegistry gauges;
    gauges.create(factories);
    // The field is fetched once, before an application exists, and the same object is used to the
    // end. It can only follow the changes below by looking the route manager up for each text.
    GaugeField& next = *gauges.findField(u"wpt_next")->source();
    const ProgressUnits units;
    const auto nextName = [&] {
        os::String value, unit;
        next.valueText(value, unit, units);
        return os::toUtf8String(value);
    };
    EXPECT_EQ(nextName(), "") << "no application";

    app::testing::QuietApplication application;
    EXPECT_EQ(nextName(), "") << "no route manager";
    auto routes = std::make_unique<ProgressRoutes>();
    routes->points = {routePointAt(0, 0, u"Mill")};
    // Ownership passes to the application here, so routes is null afterwards and must not be used
    // again.
    application.setRouteManager(std::move(routes));
    EXPECT_EQ(nextName(), "Mill");
    application.setRouteManager(nullptr);
    EXPECT_EQ(nextName(), "");
}

}  // namespace
}  // namespace screens
