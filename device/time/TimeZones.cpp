/*
 * Sets and reads the one time zone of the process, which lives in the TZ environment variable as a
 * POSIX rule. setTimeZone turns a zone's bias, dates and names into such a rule and keeps the full
 * names beside it; getTimeZoneInformation puts those names back into what the os layer reports,
 * and the daylight and name queries go through it. The remaining functions convert dates and set
 * the device clock.
 */
#include "device/time/TimeZones.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/RegistryStore.h"

namespace device {

namespace {

// What the last setTimeZone made of the process's zone: while TZ still holds
// its rule, the zone's full names are these (a TZ rule only carries short
// ones).
struct ProcessZone {
    // Guards rule and both names, and is held while TZ changes, so getTimeZoneInformation cannot
    // pair a new rule with old names.
    std::mutex lock;
    std::string rule;
    char16_t standardName[32] = {};
    char16_t daylightName[32] = {};
};

ProcessZone& processZone() {
    static ProcessZone zone;
    return zone;
}

void copyName(const os::String& from, char16_t (&to)[32]) {
    std::uint32_t n = 0;
    // Cuts at 31 characters to leave room for the zero, so a key name of the full 32 loses its
    // last one.
    for (; n < 31 && n < from.length() && from.c_str()[n]; ++n) to[n] = from.c_str()[n];
    to[n] = 0;
}

// A name as a rule may quote it: letters, digits, '+' and '-'.
std::string ruleName(const char16_t* name, const char* fallback) {
    std::string out;
    for (std::uint32_t i = 0; i < 32 && name[i] && out.size() < 30; ++i) {
        const char16_t c = name[i];
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
            c == u'-')
            out += static_cast<char>(c);
    }
    // POSIX wants at least three characters. "West Standard Time" becomes <WestStandardTime>,
    // while a name wholly in another script loses every letter and gets the fallback.
    if (out.size() < 3) out = fallback;
    return '<' + out + '>';
}

// Minutes west of UTC as a rule's offset.
std::string ruleOffset(std::int32_t minutes) {
    std::string out;
    // The sign is written apart, because -30 / 60 is 0 and would lose it: -30 gives "-0:30", -330
    // gives "-5:30".
    if (minutes < 0) {
        out += '-';
        minutes = -minutes;
    }
    out += std::to_string(minutes / 60);
    if (minutes % 60)
        out += ':' + (minutes % 60 < 10 ? std::string("0") : std::string()) + std::to_string(minutes % 60);
    return out;
}

// In a rule, day is the week of the month, 1 to 5, with 5 the last, and weekday 0 is Sunday. Month
// 0, the usual mark for a zone without daylight time, fails here.
bool fitsRule(const platform::SystemTime& t) {
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 5 && t.dayOfWeek <= 6 && t.hour < 24 &&
           t.minute < 60;
}

std::string ruleTransition(const platform::SystemTime& t) {
    std::string out =
        ",M" + std::to_string(t.month) + '.' + std::to_string(t.day) + '.' + std::to_string(t.dayOfWeek);
    out += '/' + std::to_string(t.hour) + ':' + (t.minute < 10 ? "0" : "") + std::to_string(t.minute);
    return out;
}

// Both names of the zone's registry key; false unless both are texts.
bool registryNames(const os::String& keyName, char16_t (&standard)[32], char16_t (&daylight)[32]) {
    os::String path(u"Time Zones\\");
    path.append(keyName);
    platform::RegKey key = 0;
    if (platform::regOpenKey(platform::kRegLocalMachine, path.c_str(), &key) != 0) return false;
    bool ok = true;
    char16_t* targets[2] = {standard, daylight};
    const char16_t* names[2] = {u"Std", u"Dlt"};
    char16_t buffer[2][32] = {};
    for (int i = 0; i < 2 && ok; ++i) {
        std::uint32_t type = 0;
        std::uint32_t size = sizeof buffer[i];
        ok = platform::regQueryValue(key, names[i], &type, buffer[i], &size) == 0 && type == platform::kRegSz;
        buffer[i][31] = 0;
    }
    platform::regCloseKey(key);
    if (!ok) return false;
    // Copied only when both values were read, so on failure the caller's arrays are untouched and
    // can take the fallback names.
    for (int i = 0; i < 2; ++i) std::memcpy(targets[i], buffer[i], sizeof buffer[i]);
    return true;
}

}  // namespace

PackedDate readPackedDate(const std::uint8_t* bytes) {
    PackedDate date;
    date.year = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    date.month = bytes[2];
    date.dayOfWeek = bytes[3];
    date.day = bytes[4];
    date.hour = bytes[5];
    date.minute = bytes[6];
    return date;
}

platform::SystemTime packedDateToSystemTime(const PackedDate& date) {
    platform::SystemTime t;
    // Year 0 marks a date that recurs every year.
    t.year = 0;
    t.month = date.month;
    t.dayOfWeek = date.dayOfWeek;
    t.day = date.day;
    t.hour = date.hour;
    t.minute = date.minute;
    return t;
}

std::uint32_t getTimeZoneInformation(platform::TimeZoneInformation* info) {
    const std::uint32_t result = os::getTimeZoneInfo(info);
    ProcessZone& zone = processZone();
    std::lock_guard<std::mutex> hold(zone.lock);
    const char* tz = std::getenv("TZ");
    // If TZ was changed by other means since, the kept names no longer belong to it and the os
    // layer's names stand.
    if (!zone.rule.empty() && tz && zone.rule == tz) {
        std::memcpy(info->standardName, zone.standardName, sizeof zone.standardName);
        std::memcpy(info->daylightName, zone.daylightName, sizeof zone.daylightName);
    }
    return result;
}

os::TimeZoneInfo currentTimeZoneInfo() {
    platform::TimeZoneInformation z;
    const std::uint32_t result = device::getTimeZoneInformation(&z);
    os::TimeZoneInfo info;
    info.bias = z.bias;
    info.daylightBias = z.daylightBias;
    info.daylightInForce = result == platform::kTimeZoneIdDaylight;
    std::uint32_t n = 0;
    while (n < 32 && z.standardName[n]) ++n;
    info.standardName = os::String(n ? z.standardName : nullptr, n);
    n = 0;
    while (n < 32 && z.daylightName[n]) ++n;
    info.daylightName = os::String(n ? z.daylightName : nullptr, n);
    return info;
}

// A bias counts minutes west, so it is subtracted: -60 adds 3600 seconds. The cast of a negative
// bias wraps, and the unsigned subtraction wraps back to the right sum.
bool TimeZoneInfoHolder::isDaylightTime(const os::DateTime& when) const {
    platform::TimeZoneInformation zone;
    device::getTimeZoneInformation(&zone);
    // The rules are in local standard time.
    const std::uint32_t seconds =
        when.utc ? when.toUnixSeconds() - static_cast<std::uint32_t>(zone.bias * 60) : when.toUnixSeconds();
    return os::isDaylightSavingAt(zone, seconds);
}

// With bias and daylight bias both -60 this gives, for example,
// "<East>-1<EastSummer>-2,M3.5.0/2:00,M10.5.0/3:00". If either date does not fit, the rule ends
// after the standard offset and the zone has no daylight time.
std::string posixRuleFor(const platform::TimeZoneInformation& zone) {
    std::string rule = ruleName(zone.standardName, "STD") + ruleOffset(zone.bias + zone.standardBias);
    if (!fitsRule(zone.daylightDate) || !fitsRule(zone.standardDate)) return rule;
    rule += ruleName(zone.daylightName, "DST") + ruleOffset(zone.bias + zone.daylightBias);
    rule += ruleTransition(zone.daylightDate) + ruleTransition(zone.standardDate);
    return rule;
}

bool setTimeZone(const os::String& keyName, const os::String& daylightFallbackName, std::int16_t bias,
                 std::int16_t daylightBias, const PackedDate& standardDate, const PackedDate& daylightDate) {
    // A rule's offsets reach 24 hours at most.
    constexpr std::int32_t kMostMinutes = 24 * 60;
    // The sum is checked as well: a bias of -1400 fits, but with a daylight bias of -60 it makes
    // -1460 and is refused. Nothing has been changed at this point.
    if (bias < -kMostMinutes || bias > kMostMinutes || bias + daylightBias < -kMostMinutes ||
        bias + daylightBias > kMostMinutes)
        return false;

    platform::TimeZoneInformation zone;
    if (!registryNames(keyName, zone.standardName, zone.daylightName)) {
        copyName(keyName, zone.standardName);
        copyName(daylightFallbackName, zone.daylightName);
    }
    zone.bias = bias;
    zone.standardBias = 0;
    zone.daylightBias = daylightBias;
    zone.standardDate = packedDateToSystemTime(standardDate);
    zone.daylightDate = packedDateToSystemTime(daylightDate);

    const std::string rule = posixRuleFor(zone);
    {
        ProcessZone& process = processZone();
        std::lock_guard<std::mutex> hold(process.lock);
        process.rule = rule;
        std::memcpy(process.standardName, zone.standardName, sizeof zone.standardName);
        std::memcpy(process.daylightName, zone.daylightName, sizeof zone.daylightName);
        // The program changes its zone on the application thread only.
        setenv("TZ", rule.c_str(), 1);
        // setenv alone does not tell the C library; tzset makes it read TZ again.
        tzset();
    }
    // Comes after tzset, to pick up the new zone, and outside the lock, which is not recursive.
    os::refreshCurrentTimeZone();
    return true;
}

bool setSystemClock(const os::DateTime& when, platform::DeviceClock& clock) {
    const os::DateTime utc = when.utc ? when : when.toUtc();
    return clock.set(utc.toSystemTime());
}

// A tm counts years from 1900 and months and days of the year from 0: tm_year 125 with tm_mon 5 is
// June 2025.
os::DateTime dateTimeFromTm(const std::tm& time) {
    os::DateTime value;
    value.year = time.tm_year + 1900;
    value.month = time.tm_mon + 1;
    value.dayOfWeek = time.tm_wday;
    value.day = time.tm_mday;
    value.hour = time.tm_hour;
    value.minute = time.tm_min;
    value.second = time.tm_sec;
    value.dayOfYear = time.tm_yday + 1;
    value.daylight = time.tm_isdst != 0;
    return value;
}

}  // namespace device
