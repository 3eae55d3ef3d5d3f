// The texts and choices the friends screens share: relative times on an
// injected clock and zone, the distance from here, the device order and the
// device that stands for a user.
#include "screens/friends/common/FriendsTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/datetime/DateTime.h"
#include "base/system/Geo.h"
#include "base/text/Encoding.h"
#include "platform/TimeZoneProvider.h"
#include "screens/friends/common/DeviceOrder.h"
#include "services/friends/service/FriendsUsers.h"

namespace screens {
namespace {

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// A zone without daylight saving, minutes east of UTC.
platform::TimeZoneInformation zoneEast(std::int32_t minutes) {
    platform::TimeZoneInformation zone;
    // The bias is what must be added to local time to get UTC, hence the sign: 180 minutes east
    // gives -180, and 03:00 local is 00:00 UTC.
    zone.bias = -minutes;
    return zone;
}

// A calendar value that is not marked as UTC. It names no zone, so the moment it stands for
// depends on the zone in force when it is converted.
os::DateTime local(int year, int month, int day, int hour, int minute) {
    return os::DateTime::fromFields(year, month, day, hour, minute, 0, 0, false);
}

// Takes the longitude first, in degrees, and converts both to map units.
os::Point at(double longitude, double latitude) {
    return os::Point{os::geo::degreesToUnits(longitude), os::geo::degreesToUnits(latitude)};
}

TEST(RelativeTimeText, RecentMomentsReadNowOrTheDurationAgo) {
    // The provider is declared before the scope that installs it, so it is still there when the
    // scope ends.
    platform::FixedTimeZoneProvider utc(zoneEast(0), platform::kTimeZoneIdUnknown);
    platform::ScopedTimeZoneProvider zone(utc);
    const os::DateTime now = os::DateTime::fromUnixTime(1800000000);
    struct Case {
        std::int32_t secondsAgo;  // negative: in the future
        bool live;
        const char* text;
    };
    // The cases sit on both sides of the limits: 14 seconds still reads Now and 15 does not, and
    // 21599 is one second short of six hours, the last value that is given in words. Future times
    // count as 0 seconds elapsed, so they read like the most recent ones, with or without the live
    // flag.
    const Case cases[] = {
        {10, true, "Now"},
        {10, false, "Less than one minute ago"},
        {14, true, "Now"},
        {15, true, "Less than one minute ago"},
        {-300, true, "Now"},
        {-300, false, "Less than one minute ago"},
        {3600, true, "One hour ago"},
        {21599, false, "6 hours ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        // Subtracting a negative count moves forward, so -300 gives a moment five minutes after
        // now.
        const os::DateTime then = now.addSeconds(-c.secondsAgo);
        EXPECT_EQ(utf8(relativeTimeText(then, c.live, now)), c.text);
    }
}

TEST(RelativeTimeText, SixHoursOrMoreReadTheLocalDayAndTime) {
    struct Case {
        std::int32_t minutesEast;
        os::DateTime localNow;
        os::DateTime localThen;
        const char* text;
    };
    // The same local evening and morning are tried in several zones because their UTC days differ.
    // At 840 minutes east both moments fall on 1 January in UTC, 06:00 and 13:00, so counting days
    // in UTC would wrongly give Today.
    const Case cases[] = {
        // 20:00 yesterday seen at 03:00: seven hours, but another day.
        {0, local(2027, 1, 2, 3, 0), local(2027, 1, 1, 20, 0), "Yesterday 20:00"},
        {180, local(2027, 1, 2, 3, 0), local(2027, 1, 1, 20, 0), "Yesterday 20:00"},
        {-300, local(2027, 1, 2, 3, 0), local(2027, 1, 1, 20, 0), "Yesterday 20:00"},
        {570, local(2027, 1, 2, 3, 0), local(2027, 1, 1, 20, 0), "Yesterday 20:00"},
        {-600, local(2027, 1, 2, 3, 0), local(2027, 1, 1, 20, 0), "Yesterday 20:00"},
        {840, local(2027, 1, 2, 3, 0), local(2027, 1, 1, 20, 0), "Yesterday 20:00"},
        // Exactly six hours on the same day.
        {120, local(2027, 3, 10, 12, 0), local(2027, 3, 10, 6, 0), "Today 06:00"},
        // Across the end of a year, and further back a date.
        {-480, local(2027, 1, 1, 9, 5), local(2026, 12, 31, 1, 7), "Yesterday 01:07"},
        {60, local(2027, 3, 10, 12, 0), local(2027, 3, 7, 18, 30), "07 March 18:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutesEast);
        platform::FixedTimeZoneProvider provider(zoneEast(c.minutesEast), platform::kTimeZoneIdUnknown);
        // Must be in force before the conversions below, which turn local fields into UTC by the
        // current zone.
        platform::ScopedTimeZoneProvider zone(provider);
        const os::DateTime nowUtc = c.localNow.toUtc();
        EXPECT_EQ(utf8(relativeTimeText(c.localThen.toUtc(), false, nowUtc)), c.text) << "a UTC time";
        // The same moment given as local time must read the same. The live flag is set here to
        // show that it has no effect on older times.
        EXPECT_EQ(utf8(relativeTimeText(c.localThen, true, nowUtc)), c.text) << "a local time";
    }
}

// Gives each test fresh settings and drops them afterwards, so none sees what another left.
class SharedTexts : public ::testing::Test {
protected:
    void SetUp() override { app::testing::freshSettings(); }
    void TearDown() override { app::testing::dropSettings(); }
};

TEST_F(SharedTexts, TheDistanceFromHereNeedsAnOwnPosition) {
    const os::Point point = at(13.40, 52.52);
    // Without an application the own position comes back as (0, 0), which leads to the same empty
    // text as passing (0, 0) on the next line.
    EXPECT_TRUE(distanceFromHereText(point).isEmpty()) << "no program, no own position";
    EXPECT_TRUE(distanceFromHereText(point, os::Point{0, 0}).isEmpty());
    // About 1.1 km to the north.
    const std::string text = utf8(distanceFromHereText(point, at(13.40, 52.51)));
    EXPECT_NE(text.find("1.1"), std::string::npos) << text;
    EXPECT_NE(text.find("km"), std::string::npos) << text;
}

// Entries with their positions, for the order's table.
struct Seen {
    services::DevicePosition position;
    // A time of 0 leaves the position's time as it was by default.
    Seen(std::int32_t kind, os::Point point, std::uint32_t time) {
        position.kind = kind;
        position.point = point;
        if (time != 0) position.time = os::DateTime::fromUnixTime(time);
    }
};

TEST_F(SharedTexts, TheDeviceOrderPutsOnlineNearAndRecentDevicesFirst) {
    const os::Point here = at(10.0, 50.0);
    const Seen nearNow(services::kPlainPosition, at(10.01, 50.0), 1800000000);
    const Seen farNow(services::kPlainPosition, at(10.5, 50.0), 1800000000);
    // Nearest of all to here, roughly 70 m away, yet not a current position, so the order must not
    // use its distance.
    const Seen flagged(services::kFlaggedPosition, at(10.001, 50.0), 1800000000);
    const Seen none(services::kNoPosition, os::Point{0, 0}, 0);
    // Flagged and a degree away, but newer than lastWeek. Among offline devices the time decides,
    // and a flagged position counts as well as a plain one.
    const Seen yesterday(services::kFlaggedPosition, at(11.0, 50.0), 1800000000 - 86400);
    const Seen lastWeek(services::kPlainPosition, at(10.0, 50.0), 1800000000 - 7 * 86400);
    struct Case {
        const char* name;
        std::int32_t mode;
        os::Point reference;
        DeviceOrderEntry first;
        DeviceOrderEntry second;
    };
    // Where a rule other than the name should decide, the first entry is called zed and the second
    // able, so falling back to names would turn the result round. In the name cases the capital
    // letters matter: Baker and BAKER would come before able if case counted. The last case also
    // sets a position of kind kNoPosition against a null pointer, which must rank alike.
    const Case cases[] = {
        {"online before offline",
         DeviceOrder::kNearestFirst,
         here,
         {u"zed", &none.position, true},
         {u"able", &nearNow.position, false}},
        {"online: the nearer first",
         DeviceOrder::kNearestFirst,
         here,
         {u"zed", &nearNow.position, true},
         {u"able", &farNow.position, true}},
        {"online: a current position before a flagged one",
         DeviceOrder::kNearestFirst,
         here,
         {u"zed", &farNow.position, true},
         {u"able", &flagged.position, true}},
        {"online without a reference: a current position first",
         DeviceOrder::kNearestFirst,
         os::Point{0, 0},
         {u"zed", &farNow.position, true},
         {u"able", &none.position, true}},
        {"online without a reference: by name",
         DeviceOrder::kNearestFirst,
         os::Point{0, 0},
         {u"Able", &farNow.position, true},
         {u"baker", &nearNow.position, true}},
        {"by name: no reference, no position rule",
         DeviceOrder::kByName,
         here,
         {u"able", &none.position, true},
         {u"Baker", &nearNow.position, true}},
        {"offline: the newer first",
         DeviceOrder::kNearestFirst,
         here,
         {u"zed", &yesterday.position, false},
         {u"able", &lastWeek.position, false}},
        {"offline: with a position before without",
         DeviceOrder::kByName,
         here,
         {u"zed", &lastWeek.position, false},
         {u"able", &none.position, false}},
        {"offline: by name without case",
         DeviceOrder::kNearestFirst,
         here,
         {u"able", &none.position, false},
         {u"BAKER", nullptr, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceOrder order(c.mode, c.reference);
        EXPECT_LT(order.compare(c.first, c.second), 0);
        // Swapping the entries must turn the sign, and an entry must tie with itself; sorting with
        // this order relies on both.
        EXPECT_GT(order.compare(c.second, c.first), 0);
        EXPECT_EQ(order.compare(c.first, c.first), 0);
    }
    // A reference is kept only when the mode is nearest-first and the point is not (0, 0); the
    // first two lines each break one of these conditions.
    EXPECT_FALSE(DeviceOrder(DeviceOrder::kByName, here).hasReference());
    EXPECT_FALSE(DeviceOrder(DeviceOrder::kNearestFirst, os::Point{0, 0}).hasReference());
    EXPECT_TRUE(DeviceOrder(DeviceOrder::kNearestFirst, here).hasReference());
}

// Adds the devices one at a time, so each new one has to take the place of the previous choice by
// a different rule.
TEST_F(SharedTexts, AUserIsRepresentedByTheFirstDeviceInNearestFirstOrder) {
    const os::Point here = at(10.0, 50.0);
    services::User user(7);
    EXPECT_EQ(primaryDevice(user, here), nullptr) << "no devices, no primary device";

    services::Device offlineNear(1, &user);
    offlineNear.setCustomName(os::String(u"phone"));
    // The nearest and the newest of the three, so only being offline can make it lose.
    offlineNear.position().setPosition(at(10.0001, 50.0), 1800000000, false, false, -1);
    services::Device onlineFar(2, &user);
    onlineFar.setCustomName(os::String(u"car"));
    onlineFar.setOnline(true);
    // Two degrees of longitude away, against a tenth of a degree for the tablet, with the same
    // time for both, so the distance is what separates them.
    onlineFar.position().setPosition(at(12.0, 50.0), 1700000000, false, false, -1);
    services::Device onlineNear(3, &user);
    onlineNear.setCustomName(os::String(u"tablet"));
    onlineNear.setOnline(true);
    onlineNear.position().setPosition(at(10.1, 50.0), 1700000000, false, false, -1);

    user.addDevice(&offlineNear);
    EXPECT_EQ(primaryDevice(user, here), &offlineNear) << "the only one";
    user.addDevice(&onlineFar);
    EXPECT_EQ(primaryDevice(user, here), &onlineFar) << "an online device before an offline one";
    user.addDevice(&onlineNear);
    EXPECT_EQ(primaryDevice(user, here), &onlineNear) << "the nearer of two online devices";
    // Without a reference both online devices have a current position and the name decides: car
    // comes before tablet, although the tablet is nearer.
    EXPECT_EQ(primaryDevice(user, os::Point{0, 0}), &onlineFar) << "without a position: by name";
    // The devices are declared after the user and so destroyed before it; emptying the list keeps
    // the user from holding pointers to dead devices.
    user.clearDevices();
}

}  // namespace
}  // namespace screens
