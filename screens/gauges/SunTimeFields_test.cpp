/*
 * Drives the fields as a gauge would: hand them a fix, then read the text back through valueOf.
 * The fixture makes the results independent of the machine by putting a fixed Central European
 * zone in place of the system's and by giving the fields a clock that reads now_. Tests move time
 * by assigning now_ and change zones with useZone. The last two tests go through the factories and
 * the registry instead of constructing the fields directly. Shared settings, the zone and the
 * coordinate format, are put back afterwards.
 */
#include "screens/gauges/SunTimeFields.h"

#include <gtest/gtest.h>

#include <string>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/TimeZone.h"
#include "base/text/Encoding.h"
#include "base/text/Units.h"
#include "platform/TimeZoneProvider.h"
#include "screens/gauges/GaugeRegistry.h"

namespace screens {
namespace {

// The day member holds which Sunday of the month is meant, not a date, and 5 stands for the last
// one: transition(3, 5, 2) is the last Sunday of March at 02:00.
platform::SystemTime transition(int month, int week, int hour) {
    platform::SystemTime t;
    t.month = static_cast<std::uint16_t>(month);
    t.dayOfWeek = 0;  // Sunday
    t.day = static_cast<std::uint16_t>(week);
    t.hour = static_cast<std::uint16_t>(hour);
    return t;
}

// The name must have at most 31 units, since the terminating zero takes the last of the 32 places.
// The array is taken by reference so that its size is part of the type.
void nameZone(char16_t (&field)[32], const std::u16string& name) {
    for (std::size_t i = 0; i < name.size(); ++i) field[i] = name[i];
    field[name.size()] = 0;
}

// Central European time: one hour east of UTC, two from the last Sunday of
// March 02:00 to the last Sunday of October 03:00.
platform::TimeZoneInformation centralEurope() {
    platform::TimeZoneInformation zone;
    // Biases are minutes to add to local time to reach UTC, so zones east of Greenwich are
    // negative. In summer the two add up: -60 and -60 make -120, two hours ahead.
    zone.bias = -60;
    zone.daylightBias = -60;
    // Both transitions are in the wall time that ends there: 02:00 at one hour east and 03:00 at
    // two hours east are each 01:00 UTC.
    zone.daylightDate = transition(3, 5, 2);
    zone.standardDate = transition(10, 5, 3);
    nameZone(zone.standardName, u"CET");
    nameZone(zone.daylightName, u"CEST");
    return zone;
}

platform::TimeZoneInformation indiaWithoutDaylight() {
    platform::TimeZoneInformation zone;
    // 330 minutes are five and a half hours east. The transition dates stay unset, which is what
    // makes this a zone without daylight saving; the daylight name is filled in all the same, so
    // that a field choosing it wrongly would show IDT.
    zone.bias = -330;
    nameZone(zone.standardName, u"IST");
    nameZone(zone.daylightName, u"IDT");
    return zone;
}

os::DateTime utc(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    return os::DateTime::fromFields(year, month, day, hour, minute, second, 0, true);
}

// Takes the longitude first, like sunEventUtcHours. The time flag stays clear, so the clock fields
// treat this fix as having no time.
app::GpsFix positionFix(float longitude, float latitude) {
    app::GpsFix fix;
    fix.flags = app::GpsFix::FIX_POSITION;
    fix.longitude = longitude;
    fix.latitude = latitude;
    return fix;
}

// The flags can be replaced while the time stays filled in, which lets a test offer a time that
// the flags disown.
app::GpsFix timeFix(const os::DateTime& time, std::uint32_t flags = app::GpsFix::FIX_TIME) {
    app::GpsFix fix;
    fix.flags = flags;
    fix.time = time;
    return fix;
}

// None of these fields reads the units.
class SunFieldUnits final : public os::UnitPreferences {
public:
    void refresh() override {}
    bool groupDigits() const override { return false; }
};

// The device in central Europe, English texts, a clock the test sets.
class SunTimeFieldsTest : public ::testing::Test {
protected:
    // The refresh has to follow the installation of the provider; before that it would read the
    // system's zone.
    SunTimeFieldsTest() : provider_(centralEurope(), platform::kTimeZoneIdStandard), scoped_(provider_) {
        os::refreshCurrentTimeZone();
    }
    // The zone cannot be refreshed here: members are destroyed after this body, so the fixed
    // provider is still installed. That is left to TearDownTestSuite, which runs when the last
    // fixture is gone.
    ~SunTimeFieldsTest() override { os::Units::positionFormat = savedPositionFormat_; }
    // Later tests see the system's zone again.
    static void TearDownTestSuite() { os::refreshCurrentTimeZone(); }

    // Changes the zone for fields that already exist as well, since they ask for the current zone
    // on each draw.
    void useZone(const platform::TimeZoneInformation& zone) {
        provider_.set(zone, platform::kTimeZoneIdStandard);
        os::refreshCurrentTimeZone();
    }

    UtcClock clock() {
        // Captures the fixture and not the time, so a later assignment to now_ reaches fields made
        // earlier. Such fields must not outlive the fixture.
        return [this] { return now_; };
    }

    // Both strings start out as "stale", so a field that returns without clearing them fails the
    // test instead of passing on empty input.
    static std::string valueOf(GaugeField& field) {
        os::String value(u"stale"), unit(u"stale");
        const SunFieldUnits units;
        field.valueText(value, unit, units);
        EXPECT_TRUE(unit.isEmpty()) << "these fields have no unit";
        return os::toUtf8String(value);
    }

    os::DateTime now_ = utc(2026, 6, 21, 10);
    // Read while the fixture is constructed, before a test body can change the format, and written
    // back by the destructor.
    std::int32_t savedPositionFormat_ = os::Units::positionFormat;
    // Must be declared before scoped_, which is constructed from it and has to be destroyed first.
    platform::FixedTimeZoneProvider provider_;
    platform::ScopedTimeZoneProvider scoped_;
};

TEST_F(SunTimeFieldsTest, SunEventsShowTodaysUtcEventInLocalTime) {
    struct Case {
        const char* what;
        os::DateTime now;
        float longitude;
        float latitude;
        bool sunrise;
        const char* startsWith;  // the seconds follow
    };
    const Case cases[] = {
        // Berlin: 02:43 and 19:33 UTC, two hours later in summer time.
        {"summer rise", utc(2026, 6, 21, 10), 13.4f, 52.5f, true, "4:43:"},
        {"summer set", utc(2026, 6, 21, 10), 13.4f, 52.5f, false, "9:33:"},
        // The equator at the equinox, one hour later in standard time.
        {"winter rise", utc(2026, 3, 20, 10), 0.0f, 0.0f, true, "7:04:"},
        {"winter set", utc(2026, 3, 20, 10), 0.0f, 0.0f, false, "7:10:"},
        // Just before UTC midnight it is still 21 June by UTC: the same
        // event, although in Berlin the 22nd has begun.
        {"late in the UTC day", utc(2026, 6, 21, 23, 59), 13.4f, 52.5f, true, "4:43:"},
        // Tokyo's sunrise of 21 June (UTC) is 19:25 UTC: placed on the UTC
        // date, it shows as the evening here.
        {"the local morning is the UTC evening", utc(2026, 6, 21, 1), 139.7f, 35.7f, true, "9:2"},
    };
    // 19:33 UTC plus two hours is 21:33, shown as 9:33 PM. The March cases fall before the change
    // on the 29th, so one hour is added and 06:04 becomes 7:04. Tokyo's 19:25 becomes 21:25; its
    // prefix "9:2" leaves the last digit of the minute open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now_ = c.now;
        SunEventField field(c.sunrise, clock());
        field.onFix(positionFix(c.longitude, c.latitude));
        const std::string text = valueOf(field);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(text.rfind(c.startsWith, 0), 0u) << text;
        // The sunrises are in the morning except Tokyo's, the one case east of 100 degrees, which
        // falls in the evening on this zone's clock.
        const char* half = c.sunrise && c.longitude < 100.0f ? " AM" : " PM";
        EXPECT_EQ(text.substr(text.size() - 3), half) << text;
    }
}

TEST_F(SunTimeFieldsTest, SunEventsSayWhenTheSunDoesNotRiseOrSet) {
    struct Case {
        os::DateTime now;
        bool sunrise;
        const char* text;
    };
    const Case cases[] = {
        {utc(2026, 6, 25, 12), true, "no rise"},
        {utc(2026, 6, 25, 12), false, "no set"},
        {utc(2026, 12, 25, 12), true, "no rise"},
        {utc(2026, 12, 25, 12), false, "no set"},
    };
    // At 80 degrees north the sun stays up in the June cases and down in the December ones. The
    // text depends only on which event the field was made for, not on which of the two applies.
    for (const Case& c : cases) {
        now_ = c.now;
        SunEventField field(c.sunrise, clock());
        field.onFix(positionFix(15.0f, 80.0f));
        EXPECT_EQ(valueOf(field), c.text);
    }
}

TEST_F(SunTimeFieldsTest, SunEventsFollowTheLastValidPosition) {
    SunEventField field(true, clock());
    EXPECT_EQ(valueOf(field), "") << "no position yet";

    // A place without a sunrise is used on purpose: "no rise" proves that the field holds a
    // position, where an empty text would mean it has none.
    field.onFix(positionFix(15.0f, 80.0f));
    EXPECT_EQ(valueOf(field), "no rise");
    field.onFixLost();
    EXPECT_EQ(valueOf(field), "no rise") << "the last position stays after the fix is lost";

    app::GpsFix moved = positionFix(13.4f, 52.5f);
    field.onFix(moved);
    EXPECT_EQ(valueOf(field).rfind("4:43:", 0), 0u);

    // A fix without a position makes the field forget it has one.
    moved.flags = app::GpsFix::FIX_TIME;
    // The coordinates are still in this fix, so the empty text comes from the missing flag alone.
    field.onFix(moved);
    EXPECT_EQ(valueOf(field), "");
}

TEST_F(SunTimeFieldsTest, TimeZoneShowsTheNameInForceNow) {
    TimeZoneField field(clock());
    now_ = utc(2026, 1, 15, 12);
    EXPECT_EQ(valueOf(field), "CET");
    now_ = utc(2026, 7, 15, 12);
    EXPECT_EQ(valueOf(field), "CEST");
    // The switch to summer time: 29 March 2026, 01:00 UTC.
    now_ = utc(2026, 3, 29, 0, 59, 59);
    // 00:59:59 UTC is 01:59:59 local time, the last second of standard time. One second later the
    // local clock jumps from 02:00 to 03:00.
    EXPECT_EQ(valueOf(field), "CET");
    now_ = utc(2026, 3, 29, 1, 0, 0);
    EXPECT_EQ(valueOf(field), "CEST");

    useZone(indiaWithoutDaylight());
    // The field was made under the other zone, so this also shows that it keeps no zone of its
    // own.
    EXPECT_EQ(valueOf(field), "IST") << "a zone without daylight saving keeps its standard name";
}

TEST_F(SunTimeFieldsTest, TimeZoneLeavesTheSharedZoneAsItFoundIt) {
    const os::TimeZoneRef zone = os::currentTimeZone();
    // Counted while this test holds its own reference, so a field that took one without giving it
    // back would leave the count one higher, and one that gave back too many would leave it lower.
    const std::int32_t before = zone.useCount();
    TimeZoneField field(clock());
    EXPECT_EQ(valueOf(field), "CEST");
    EXPECT_EQ(zone.useCount(), before);
}

TEST_F(SunTimeFieldsTest, GpsClockShowsTheReceiversTimeByMode) {
    // 23:30 UTC on 21 June is 01:30 on 22 June in Berlin's summer time.
    const os::DateTime late = utc(2026, 6, 21, 23, 30, 5);
    // 20:10 UTC on 15 January is 21:10 the same day in standard time.
    const os::DateTime winter = utc(2026, 1, 15, 20, 10, 0);
    struct Case {
        std::int32_t mode;
        os::DateTime time;
        const char* text;
    };
    // The same instant appears under all four modes: 23:30:05 UTC plus two hours is 1:30:05 AM,
    // and the date moves from the 21st to the 22nd only when kLocal is set. The winter time gains
    // one hour and stays on its day, so the offset follows the date of the fix and not now_, which
    // is in June.
    const Case cases[] = {
        {GpsClockField::kTimeOfDay, late, "11:30:05 PM"},
        {GpsClockField::kTimeOfDay | GpsClockField::kLocal, late, "1:30:05 AM"},
        {0, late, "6/21/2026"},
        {GpsClockField::kLocal, late, "6/22/2026"},
        {GpsClockField::kTimeOfDay | GpsClockField::kLocal, winter, "9:10:00 PM"},
        {GpsClockField::kLocal, winter, "1/15/2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        GpsClockField field(c.mode);
        EXPECT_EQ(valueOf(field), "") << "no time yet";
        field.onFix(timeFix(c.time));
        EXPECT_EQ(valueOf(field), c.text);
        field.onFixLost();
        EXPECT_EQ(valueOf(field), c.text) << "kept after the fix is lost";
    }
}

TEST_F(SunTimeFieldsTest, GpsClockHidesTimesThatAreNotTheReceivers) {
    const os::DateTime time = utc(2026, 6, 21, 12, 0, 0);
    const std::uint32_t hidden[] = {
        0,                                                         // no time at all
        app::GpsFix::FIX_POSITION,                                 // a position without time
        app::GpsFix::FIX_TIME | app::GpsFix::FIX_TIME_FROM_CLOCK,  // the device's clock
    };
    for (std::uint32_t flags : hidden) {
        SCOPED_TRACE(flags);
        GpsClockField field(GpsClockField::kTimeOfDay);
        field.onFix(timeFix(time));
        // Showing a valid time first matters: the field then has something to hide, and an empty
        // text after the next fix proves that the fix withdrew it. The check is an ASSERT because
        // the rest means nothing without it.
        ASSERT_EQ(valueOf(field), "12:00:00 PM");
        field.onFix(timeFix(time, flags));
        EXPECT_EQ(valueOf(field), "");
    }
}

TEST_F(SunTimeFieldsTest, CoordinatesInTheConfiguredFormat) {
    LatitudeField latitude;
    LongitudeField longitude;
    EXPECT_EQ(valueOf(latitude), "");
    EXPECT_EQ(valueOf(longitude), "");

    const app::GpsFix fix = positionFix(-13.25f, 52.5f);
    latitude.onFix(fix);
    longitude.onFix(fix);
    // Set after the fixes have arrived, and changed again below without new ones, so the format
    // must be applied on drawing.
    os::Units::positionFormat = 0;
    EXPECT_EQ(valueOf(latitude), "52.50000");
    EXPECT_EQ(valueOf(longitude), "-13.25000");
    os::Units::positionFormat = 2;
    // 0.5 degrees are 30 minutes of arc. The literal is split after the degree sign because a
    // hexadecimal escape takes in every hex digit that follows; joined up, the 30 would become
    // part of \xB0.
    EXPECT_EQ(valueOf(latitude),
              "N52\xC2\xB0"
              "30.000'");
    // A negative longitude loses its sign and becomes W: -13.25 is 13 degrees and 0.25 * 60 = 15
    // minutes west.
    EXPECT_EQ(valueOf(longitude),
              "W13\xC2\xB0"
              "15.000'");

    latitude.onFixLost();
    longitude.onFixLost();
    EXPECT_EQ(valueOf(latitude),
              "N52\xC2\xB0"
              "30.000'")
        << "kept after the fix is lost";

    const app::GpsFix noPosition = timeFix(utc(2026, 6, 21, 12));
    latitude.onFix(noPosition);
    longitude.onFix(noPosition);
    EXPECT_EQ(valueOf(latitude), "");
    EXPECT_EQ(valueOf(longitude), "");
}

TEST_F(SunTimeFieldsTest, FactoriesGiveEachKeyItsFieldAndTexts) {
    GaugeFactories factories;
    addSunTimeFields(factories, clock());
    struct Case {
        const char16_t* key;
        const char* caption;
        const char* description;
    };
    const Case cases[] = {
        {u"sunrise", "Sunrise", "The local time of sunrise for the current position."},
        {u"sunset", "Sunset", "The local time of sunset for the current position."},
        {u"timezone", "Time zone", "Time zone for the current location."},
        {u"time", "Time of Day", "Local time of the day reported by GPS receiver."},
        {u"date", "Date", "Local date reported by GPS receiver."},
        {u"time_utc", "Time GMT", "GMT time reported by GPS receiver."},
        {u"date_utc", "Date GMT", "GMT date reported by GPS receiver."},
        {u"y", "Latitude",
         "Latitude of the current position, expressed in WGS84 or whatever other datum the GPS receiver "
         "outputs."},
        {u"x", "Longitude",
         "Longitude of the current position, expressed in WGS84 or whatever other datum the GPS receiver "
         "outputs."},
    };
    // One fix with everything these fields read.
    app::GpsFix fix = positionFix(13.4f, 52.5f);
    // Added to the position flag, not put in its place, so the sun, coordinate and clock fields
    // all find what they need in one fix.
    fix.flags |= app::GpsFix::FIX_TIME;
    fix.time = utc(2026, 6, 21, 23, 30, 5);
    // Matched to cases by index, so a key added or moved there needs the same change here. Each
    // entry is just a prefix, which leaves out the seconds of the sun events and the minutes of
    // the coordinates.
    const char* values[] = {"4:43:",       "9:33:",     "CEST", "1:30:05 AM", "6/22/2026",
                            "11:30:05 PM", "6/21/2026", "N52",  "E13"};
    os::Units::positionFormat = 2;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(os::toUtf8String(os::String(c.key)));
        const GaugeFactory* factory = factories.find(os::String(c.key));
        ASSERT_NE(factory, nullptr);
        GaugeSource source = (*factory)();
        ASSERT_NE(source.field, nullptr);
        // Factories carry the English text as it was registered, and translation happens where it
        // is read.
        EXPECT_EQ(os::toUtf8String(os::tr(source.caption)), c.caption);
        EXPECT_EQ(os::toUtf8String(os::tr(source.description)), c.description);
        source.field->onFix(fix);
        const std::string text = valueOf(*source.field);
        EXPECT_EQ(text.rfind(values[i], 0), 0u) << text;
    }
}

TEST_F(SunTimeFieldsTest, TheRegistryPlacesTheFieldsInTheirGroups) {
    GaugeFactories factories;
    addSunTimeFields(factories, clock());
    GaugeRegistry registry;
    registry.create(factories);
    struct Case {
        const char16_t* key;
        std::int32_t group;
        std::uint32_t displayMask;
        const char* caption;
    };
    const Case cases[] = {
        {u"sunrise", GaugeRegistry::kNavigation, 2, "Sunrise"},
        {u"sunset", GaugeRegistry::kNavigation, 2, "Sunset"},
        {u"timezone", GaugeRegistry::kNavigation, 2, "Time zone"},
        {u"time", GaugeRegistry::kGpsData, 3, "Time of Day"},
        {u"date", GaugeRegistry::kGpsData, 3, "Date"},
        {u"time_utc", GaugeRegistry::kGpsData, 3, "Time GMT"},
        {u"date_utc", GaugeRegistry::kGpsData, 3, "Date GMT"},
        {u"y", GaugeRegistry::kGpsData, 2, "Latitude"},
        {u"x", GaugeRegistry::kGpsData, 2, "Longitude"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(os::toUtf8String(os::String(c.key)));
        // The registry must know each key that addSunTimeFields adds; a null here means that the
        // key was not placed in a group.
        const GaugeKind* kind = registry.findField(os::String(c.key));
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->group(), c.group);
        EXPECT_EQ(kind->displayMask(), c.displayMask);
        EXPECT_FALSE(kind->resettable());
        EXPECT_FALSE(kind->ignoresSimulatedFixes());
        EXPECT_EQ(os::toUtf8String(kind->caption()), c.caption);
    }

    // A simulated fix reaches them through the registry too.
    app::GpsFix fix = positionFix(13.4f, 52.5f);
    // The simulated flag joins the position flag; ignoresSimulatedFixes is false for these fields,
    // so the broadcast has to reach them.
    fix.flags |= app::GpsFix::FIX_SIMULATED;
    registry.broadcastFix(fix);
    os::Units::positionFormat = 0;
    EXPECT_EQ(valueOf(*registry.findField(u"y")->source()), "52.50000");
    registry.broadcastFixLost();
    // The longitude is read only after the loss has been broadcast, so the value from the
    // simulated fix must have survived it. 13.4f is slightly below 13.4 and rounds to 13.40000 at
    // five decimals.
    EXPECT_EQ(valueOf(*registry.findField(u"x")->source()), "13.40000");
}

}  // namespace
}  // namespace screens
