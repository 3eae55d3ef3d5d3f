#include "device/time/TimeZones.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "base/system/Registry.h"
#include "base/testing/TempDeviceRoot.h"
#include "platform/RegistryStore.h"
#include "platform/testing/ScopedEnv.h"

namespace device {
namespace {

std::u16string text(const char16_t (&name)[32]) {
    std::u16string out;
    for (char16_t c : name) {
        if (!c) break;
        out += c;
    }
    return out;
}

platform::TimeZoneInformation centralEurope() {
    platform::TimeZoneInformation z;
    z.bias = -60;
    z.daylightBias = -60;
    std::u16string standard = u"Central Standard";
    std::u16string daylight = u"Central Daylight";
    standard.copy(z.standardName, standard.size());
    daylight.copy(z.daylightName, daylight.size());
    z.daylightDate.month = 3;
    z.daylightDate.day = 5;
    z.daylightDate.hour = 2;
    z.standardDate.month = 10;
    z.standardDate.day = 5;
    z.standardDate.hour = 3;
    return z;
}

TEST(PackedDate, BecomesATransitionRule) {
    const std::uint8_t bytes[7] = {0xDA, 0x07, 10, 0, 5, 3, 0};
    const PackedDate date = readPackedDate(bytes);
    EXPECT_EQ(date.year, 2010);
    const platform::SystemTime t = packedDateToSystemTime(date);
    EXPECT_EQ(t.year, 0);
    EXPECT_EQ(t.month, 10);
    EXPECT_EQ(t.dayOfWeek, 0);
    EXPECT_EQ(t.day, 5);
    EXPECT_EQ(t.hour, 3);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.milliseconds, 0);
}

class SetTimeZone : public ::testing::Test {
protected:
    void SetUp() override { platform::regDiscardCache(); }
    void TearDown() override { platform::regDiscardCache(); }

    static void writeKey(const char16_t* path, const char16_t* std, const char16_t* dlt, bool dltAsNumber) {
        os::Registry::Key key;
        ASSERT_EQ(key.create(os::Registry::LocalMachine, path), 0u);
        if (std) key.writeString(u"Std", std);
        if (dlt) key.writeString(u"Dlt", dlt);
        if (dltAsNumber) key.writeDword(u"Dlt", 7);
    }

    os::testing::TempDeviceRoot root_;
    platform::testing::ScopedEnv tz_{"TZ", "UTC0"};
};

TEST_F(SetTimeZone, NamesComeFromTheRegistryOnlyWhenItHasBoth) {
    struct Case {
        const char16_t* key;
        const char16_t* std;
        const char16_t* dlt;
        bool dltAsNumber;
        bool makeKey;
        const char16_t* standardName;
        const char16_t* daylightName;
    };
    // Each case has a key of its own; the names fall back to the key and the
    // daylight name given, both together.
    const Case cases[] = {
        {u"Zone A", u"Registry Standard", u"Registry Daylight", false, true, u"Registry Standard",
         u"Registry Daylight"},
        {u"Zone B", u"Registry Standard", nullptr, false, true, u"Zone B", u"Test Daylight"},
        {u"Zone C", u"Registry Standard", nullptr, true, true, u"Zone C", u"Test Daylight"},
        {u"Zone D", nullptr, nullptr, false, false, u"Zone D", u"Test Daylight"},
    };
    const PackedDate toStandard{0, 10, 0, 5, 3, 0};
    const PackedDate toDaylight{0, 3, 0, 5, 2, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key, c.key + std::u16string(c.key).size()));
        if (c.makeKey)
            writeKey((u"Time Zones\\" + std::u16string(c.key)).c_str(), c.std, c.dlt, c.dltAsNumber);

        ASSERT_TRUE(
            setTimeZone(os::String(c.key), os::String(u"Test Daylight"), -60, -60, toStandard, toDaylight));
        platform::TimeZoneInformation z;
        device::getTimeZoneInformation(&z);
        EXPECT_EQ(text(z.standardName), c.standardName);
        EXPECT_EQ(text(z.daylightName), c.daylightName);
        EXPECT_EQ(z.bias, -60);
        EXPECT_EQ(z.daylightBias, -60);
        EXPECT_EQ(z.daylightDate.month, 3);
        EXPECT_EQ(z.daylightDate.day, 5);
        EXPECT_EQ(z.daylightDate.hour, 2);
        EXPECT_EQ(z.standardDate.month, 10);
        EXPECT_EQ(z.standardDate.hour, 3);
        const TimeZoneInfoHolder holder;
        EXPECT_TRUE(holder.standardName() == c.standardName);
    }
}

TEST_F(SetTimeZone, TheProcessClockFollowsTheNewZone) {
    struct Case {
        const char* name;
        std::int16_t bias;
        std::int16_t daylightBias;
        PackedDate toStandard;
        PackedDate toDaylight;
        int summerHour;
        int summerMinute;
        int winterHour;
        int winterMinute;
    };
    // Noon UTC on 1 July and on 15 January 2024.
    const Case cases[] = {
        {"central Europe", -60, -60, {0, 10, 0, 5, 3, 0}, {0, 3, 0, 5, 2, 0}, 14, 0, 13, 0},
        {"no daylight saving, half hour", -330, 0, {}, {}, 17, 30, 17, 30},
        {"west of UTC", 300, -60, {0, 11, 0, 1, 2, 0}, {0, 3, 0, 2, 2, 0}, 8, 0, 7, 0},
        {"bad rule month: no daylight saving",
         -120,
         -60,
         {0, 13, 0, 5, 3, 0},
         {0, 3, 0, 5, 2, 0},
         14,
         0,
         14,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setTimeZone(os::String(u"Zone"), os::String(u"Zone Daylight"), c.bias, c.daylightBias,
                                c.toStandard, c.toDaylight));
        const os::DateTime summer = os::DateTime::fromFields(2024, 7, 1, 12, 0, 0, 0, true).toLocal();
        const os::DateTime winter = os::DateTime::fromFields(2024, 1, 15, 12, 0, 0, 0, true).toLocal();
        EXPECT_EQ(summer.hour, c.summerHour);
        EXPECT_EQ(summer.minute, c.summerMinute);
        EXPECT_EQ(winter.hour, c.winterHour);
        EXPECT_EQ(winter.minute, c.winterMinute);
    }
}

TEST_F(SetTimeZone, BiasesBeyondADayChangeNothing) {
    ASSERT_TRUE(setTimeZone(os::String(u"Zone"), os::String(u"Zone Daylight"), -60, 0, {}, {}));
    const std::string before = std::getenv("TZ");
    EXPECT_FALSE(setTimeZone(os::String(u"Zone"), os::String(u"Zone Daylight"), 1500, 0, {}, {}));
    EXPECT_FALSE(setTimeZone(os::String(u"Zone"), os::String(u"Zone Daylight"), -1400, -60, {}, {}));
    EXPECT_EQ(std::getenv("TZ"), before);
}

TEST(PosixRule, CarriesTheRecord) {
    platform::TimeZoneInformation zone = centralEurope();
    zone.daylightDate.minute = 5;
    const std::string rule = posixRuleFor(zone);
    platform::TimeZoneInformation back;
    ASSERT_TRUE(platform::timeZoneFromPosixRule(rule.c_str(), &back)) << rule;
    EXPECT_EQ(back.bias, -60);
    EXPECT_EQ(back.daylightBias, -60);
    EXPECT_EQ(back.daylightDate.month, 3);
    EXPECT_EQ(back.daylightDate.minute, 5);
    EXPECT_EQ(back.standardDate.month, 10);
    EXPECT_EQ(back.standardDate.day, 5);
    EXPECT_EQ(text(back.standardName), u"CentralStandard");
}

class CountingProvider final : public platform::TimeZoneProvider {
public:
    explicit CountingProvider(const platform::TimeZoneInformation& zone) : zone_(zone) {}
    std::uint32_t read(platform::TimeZoneInformation& info) override {
        ++reads;
        info = zone_;
        return platform::kTimeZoneIdStandard;
    }
    std::uint32_t changeCount() override { return changes.load(); }
    std::atomic<int> reads{0};
    std::atomic<std::uint32_t> changes{0};

private:
    platform::TimeZoneInformation zone_;
};

TEST(TimeZoneRecord, IsReadAgainOnlyAfterAChange) {
    CountingProvider provider(centralEurope());
    platform::ScopedTimeZoneProvider installed(provider);
    platform::TimeZoneInformation z;
    device::getTimeZoneInformation(&z);
    device::getTimeZoneInformation(&z);
    EXPECT_EQ(provider.reads.load(), 1);
    EXPECT_EQ(text(z.standardName), u"Central Standard");
    provider.changes = 1;
    device::getTimeZoneInformation(&z);
    device::getTimeZoneInformation(&z);
    EXPECT_EQ(provider.reads.load(), 2);
}

TEST(TimeZoneInfoHolder, KnowsTheNamesAndWhenDaylightTimeApplies) {
    platform::FixedTimeZoneProvider provider(centralEurope(), platform::kTimeZoneIdDaylight);
    platform::ScopedTimeZoneProvider installed(provider);
    const TimeZoneInfoHolder holder;
    EXPECT_TRUE(holder.standardName() == u"Central Standard");
    EXPECT_TRUE(holder.daylightName() == u"Central Daylight");
    EXPECT_TRUE(holder.info().daylightInForce);
    EXPECT_EQ(holder.info().bias, -60);
    EXPECT_TRUE(holder.isDaylightTime(os::DateTime::fromFields(2024, 7, 1, 12, 0, 0, 0, true)));
    EXPECT_FALSE(holder.isDaylightTime(os::DateTime::fromFields(2024, 1, 15, 12, 0, 0, 0, true)));
    // 31 March 2024, the last Sunday: 00:30 UTC is 01:30 standard, before
    // the change at 02:00; 01:30 UTC is after it.
    EXPECT_FALSE(holder.isDaylightTime(os::DateTime::fromFields(2024, 3, 31, 0, 30, 0, 0, true)));
    EXPECT_TRUE(holder.isDaylightTime(os::DateTime::fromFields(2024, 3, 31, 1, 30, 0, 0, true)));
}

TEST(SetSystemClock, AskesInUtcAndIsRefused) {
    platform::TimeZoneInformation zone;
    zone.bias = -60;
    platform::FixedTimeZoneProvider provider(zone, platform::kTimeZoneIdUnknown);
    platform::ScopedTimeZoneProvider installed(provider);
    platform::HostClockStandIn clock;
    EXPECT_FALSE(setSystemClock(os::DateTime::fromFields(2024, 5, 7, 12, 30, 15, 0, false), clock));
    EXPECT_EQ(clock.requestCount(), 1u);
    platform::SystemTime t = clock.lastRequest();
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.day, 7);
    EXPECT_EQ(t.hour, 11);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 15);
    EXPECT_FALSE(setSystemClock(os::DateTime::fromFields(2024, 5, 7, 12, 30, 15, 0, true), clock));
    EXPECT_EQ(clock.lastRequest().hour, 12);
}

TEST(DateTimeFromTm, TakesTheCFields) {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 1;
    t.tm_mday = 29;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
    t.tm_wday = 4;
    t.tm_yday = 59;
    t.tm_isdst = 1;
    const os::DateTime d = dateTimeFromTm(t);
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 29);
    EXPECT_EQ(d.hour, 23);
    EXPECT_EQ(d.minute, 59);
    EXPECT_EQ(d.second, 58);
    EXPECT_EQ(d.dayOfWeek, 4);
    EXPECT_EQ(d.dayOfYear, 60);
    EXPECT_TRUE(d.daylight);
    EXPECT_TRUE(d.isValid());
}

}  // namespace
}  // namespace device
