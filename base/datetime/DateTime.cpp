/*
 * Converts dates and times between separate fields, a 32-bit count of seconds since 1970, OLE day
 * numbers, system times and text, and matches them against recurring time windows. The second
 * count is the hub: arithmetic, zone changes and week rollover turn fields into a count, shift it
 * and build new fields from the result. Weekday and day of year are stored beside the date, so
 * code that changes a date by hand must refresh them too. Counts wrap modulo 2^32, which bounds
 * the range to 1970 through early 2106.
 */
#include "base/datetime/DateTime.h"

#include <cmath>

#include "base/datetime/TimeRule.h"
#include "base/datetime/TimeZone.h"
#include "base/text/CharClass.h"
#include "base/text/Printf.h"
#include "base/text/String.h"
#include "base/text/Translate.h"

namespace os {

namespace {

// Month keys for the weekday sum in dayOfWeek. January and February of a leap year are one lower,
// modulo 7, because y / 4 already counts that year's leap day, which has not come yet.
constexpr int kWeekdayKey[2][12] = {
    {0, 3, 3, 6, 1, 4, 6, 2, 5, 0, 3, 5},  // common years
    {6, 2, 3, 6, 1, 4, 6, 2, 5, 0, 3, 5},  // leap years
};

// Days of the year before each month begins: 7 May 2024 is day 121 + 7 = 128.
constexpr int kDaysBefore[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kUnixEpochIntervals = 116444736000000000ull;

constexpr std::int64_t k1024Weeks = 619315200;
constexpr std::int64_t k512Weeks = 309657600;

// The constants of the class, computed without the clock or the zone.
constexpr DateTime utcConstant(int year, int month, int day, int weekday, int yearDay) {
    DateTime v;
    v.year = year;
    v.month = month;
    v.day = day;
    v.dayOfWeek = weekday;
    v.dayOfYear = yearDay;
    v.utc = true;
    return v;
}

SystemTime systemTimeFromUnix(std::uint32_t seconds) {
    SystemTime t;
    // The count is widened before the multiplication, because seconds times ten million does not
    // fit in 32 bits.
    platform::fileTimeToSystemTime(std::uint64_t(seconds) * 10000000ull + kUnixEpochIntervals, &t);
    return t;
}

int zoneBias(const TimeZoneInformation& zone, bool daylight) {
    // Biases are minutes to add to local time to reach UTC, so zones east of Greenwich are
    // negative. A bias of -60 with a daylight bias of -60 gives -120, two hours ahead of UTC.
    return zone.bias + (daylight ? zone.daylightBias : 0);
}

}  // namespace

// Weekday and day of year are given by hand and must agree with the calendar functions, or isValid
// fails: 1970-01-01 is a Thursday, 4, and day 1. constinit rejects initialization at start-up, so
// other static objects can read these values at any time.
constinit const DateTime DateTime::epoch = utcConstant(1970, 1, 1, 4, 1);
constinit const DateTime DateTime::gpsRolloverReference = utcConstant(2020, 9, 9, 3, 253);

// Index 0 is Sunday here and January in the month tables, matching dayOfWeek and month0. nameText
// passes the English texts through tr when a name is needed.
const TrText weekdayShortNames[7] = {{u"Sun", nullptr}, {u"Mon", nullptr}, {u"Tue", nullptr},
                                     {u"Wed", nullptr}, {u"Thu", nullptr}, {u"Fri", nullptr},
                                     {u"Sat", nullptr}};
const TrText weekdayNames[7] = {{u"Sunday", nullptr},    {u"Monday", nullptr},   {u"Tuesday", nullptr},
                                {u"Wednesday", nullptr}, {u"Thursday", nullptr}, {u"Friday", nullptr},
                                {u"Saturday", nullptr}};
const TrText monthShortNames[12] = {{u"Jan", nullptr}, {u"Feb", nullptr}, {u"Mar", nullptr},
                                    {u"Apr", nullptr}, {u"May", nullptr}, {u"Jun", nullptr},
                                    {u"Jul", nullptr}, {u"Aug", nullptr}, {u"Sep", nullptr},
                                    {u"Oct", nullptr}, {u"Nov", nullptr}, {u"Dec", nullptr}};
const TrText monthNames[12] = {{u"January", nullptr}, {u"February", nullptr}, {u"March", nullptr},
                               {u"April", nullptr},   {u"May", nullptr},      {u"June", nullptr},
                               {u"July", nullptr},    {u"August", nullptr},   {u"September", nullptr},
                               {u"October", nullptr}, {u"November", nullptr}, {u"December", nullptr}};

// --- Calendar functions ---------------------------------------------------------------

int dayOfWeek(int day, int month, int year) {
    // A month past December has no key; it gets the same answer as zero.
    if (day <= 0 || month <= 0 || year <= 0 || month > 12) return -1;
    // For 7 May 2024: c = 20, y = 24 and the key is 1, so 1 + 24 + 6 + 2 * 3 + 7 = 44, and 44 % 7
    // = 2 is Tuesday.
    const int c = year / 100;
    const int y = year % 100;
    const int k = kWeekdayKey[year % 4 == 0][month - 1];
    return (k + y + y / 4 + 2 * (3 - c % 4) + day) % 7;
}

int dayOfYear(int day, int month, int year) {
    // Valid results start at 1, so -1 is free to report a bad date. TimeFields counts from 0,
    // hence the - 1 and + 1 where the two meet.
    if (day <= 0 || month <= 0 || year <= 0 || month > 12) return -1;
    return day + kDaysBefore[year % 4 == 0][month - 1];
}

int daysInMonth(int year, int month) {
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 2:
        return year % 4 == 0 ? 29 : 28;
    default:
        return 30;
    }
}

TimeFields timeFieldsFromUnix(std::uint32_t seconds) {
    const SystemTime t = systemTimeFromUnix(seconds);
    TimeFields f;
    f.second = t.second;
    f.minute = t.minute;
    f.hour = t.hour;
    f.dayOfMonth = t.day;
    f.dayOfWeek = t.dayOfWeek;
    f.month0 = t.month - 1;
    f.yearsSince1900 = t.year - 1900;
    f.dayOfYear0 = dayOfYear(t.day, t.month, t.year) - 1;
    f.daylight = 0;
    return f;
}

// --- Construction -------------------------------------------------------------------------

DateTime::DateTime(bool utcTime) {
    SystemTime t;
    if (utcTime)
        platform::getSystemTime(&t);
    else
        platform::getLocalTime(&t);
    *this = fromSystemTime(t, utcTime);
    // Set after the copy above, since fromSystemTime does not decide daylight and the seconds are
    // taken from the new fields.
    daylight = !utc && isDaylightSaving(toUnixSeconds());
}

DateTime DateTime::fromSystemTime(const SystemTime& t, bool utc) {
    DateTime v;
    v.year = t.year;
    v.month = t.month;
    v.day = t.day;
    v.hour = t.hour;
    v.minute = t.minute;
    v.second = t.second;
    v.millisecond = t.milliseconds;
    v.dayOfWeek = t.dayOfWeek;
    v.dayOfYear = os::dayOfYear(t.day, t.month, t.year);
    v.utc = utc;
    return v;
}

DateTime DateTime::fromFields(int year, int month, int day, int hour, int minute, int second, int millisecond,
                              bool utc) {
    DateTime v;
    v.year = year;
    v.month = month;
    v.day = day;
    v.hour = hour;
    v.minute = minute;
    v.second = second;
    v.millisecond = millisecond;
    v.dayOfWeek = os::dayOfWeek(day, month, year);
    v.dayOfYear = os::dayOfYear(day, month, year);
    v.utc = utc;
    // Must stay last: toUnixSeconds reads the fields set above.
    v.daylight = !utc && isDaylightSaving(v.toUnixSeconds());
    return v;
}

// Does not touch millisecond and utc; the caller sets them, as fromUnixTime does with utc.
void DateTime::fromTimeFields(const TimeFields& f) {
    year = f.yearsSince1900 + 1900;
    month = f.month0 + 1;
    day = f.dayOfMonth;
    hour = f.hour;
    minute = f.minute;
    second = f.second;
    dayOfWeek = f.dayOfWeek;
    dayOfYear = f.dayOfYear0 + 1;
    daylight = f.daylight != 0;
}

DateTime DateTime::fromUnixTime(std::uint32_t seconds) {
    DateTime v;
    v.fromTimeFields(timeFieldsFromUnix(seconds));
    v.utc = true;
    v.daylight = false;
    return v;
}

DateTime DateTime::fromOleDate(double days) {
    // 25569 is the OLE day number of 1970-01-01, and adding 0.5 before floor rounds to the nearest
    // millisecond. 25569.5 gives 43200000 ms, noon of that day.
    const double ms = std::floor((days - 25569.0) * 86400000.0 + 0.5);
    // Dates before 1970 (and NaN) have no count; they become the epoch
    // rather than an undefined conversion.  Counts past the range wrap, as
    // every time beyond 2106 does.
    std::uint64_t count = 0;
    if (ms >= 18446744073709551616.0)
        count = ~std::uint64_t(0);
    else if (ms > 0)
        count = static_cast<std::uint64_t>(ms);
    DateTime v = fromUnixTime(static_cast<std::uint32_t>(count / 1000));
    v.millisecond = static_cast<std::int32_t>(count % 1000);
    return v;
}

DateTime DateTime::fromIso8601(const String& text) {
    TimeFields f;
    int offset = 0;
    bool isUtc = false;
    if (!parseIso8601(text, &f, &offset, &isUtc)) return DateTime();
    // The fields are read as if they were UTC, then the offset is taken off: 12:00+02:00 has
    // offset 120 and becomes 10:00 UTC. Text without a zone has offset 0 and so counts as UTC too.
    const DateTime v =
        fromFields(f.yearsSince1900 + 1900, f.month0 + 1, f.dayOfMonth, f.hour, f.minute, f.second, 0, true);
    return isUtc ? v : v.addSeconds(static_cast<std::int32_t>(-60 * offset));
}

// --- Tests and comparison ------------------------------------------------------------------

bool DateTime::isValid() const {
    // Computing both again exposes a date that was changed without them: after month is set to 13
    // the functions return -1, while the stored numbers stay as they were.
    return day != 0 && month != 0 && year != 0 && dayOfWeek == os::dayOfWeek(day, month, year) &&
           dayOfYear == os::dayOfYear(day, month, year);
}

int DateTime::compare(const DateTime& a, const DateTime& b) {
    // Readings with different daylight flags are not on one scale, so both become UTC day numbers.
    // With equal flags the fields are compared from year down to millisecond without a look at
    // utc, so both values should be local or both UTC.
    if (a.daylight != b.daylight) {
        const double x = a.toOleDate();
        const double y = b.toOleDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const std::int32_t left[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.millisecond};
    const std::int32_t right[] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.millisecond};
    for (int i = 0; i < 7; ++i) {
        if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

// --- Arithmetic and zones ------------------------------------------------------------------

DateTime DateTime::addSeconds(std::int32_t seconds) const {
    // The sum is made on the UTC count, so adding 3600 to a local time moves it by one elapsed
    // hour even across a daylight switch. Negative seconds work through unsigned wrapping: -1 adds
    // 2^32 - 1, which is one less.
    const std::uint32_t u = toUnixTime() + static_cast<std::uint32_t>(seconds);
    DateTime r = fromUnixTime(u);
    r.millisecond = millisecond;
    // toLocal calls back into addSeconds, but on a value whose utc flag is set, so that second
    // call returns r directly and the recursion ends.
    return utc ? r : r.toLocal();
}

DateTime DateTime::addMilliseconds(std::int64_t milliseconds) const {
    const std::int64_t t = static_cast<std::int64_t>(static_cast<std::uint64_t>(milliseconds) +
                                                     static_cast<std::uint64_t>(std::int64_t(millisecond)));
    std::int64_t s = t / 1000;
    // Division truncates toward zero, but the milliseconds must end in 0..999. Taking 1 ms from a
    // whole second gives t = -1: s goes from 0 to -1, and the remainder becomes -1 + 1000 = 999.
    if (t % 1000 < 0) --s;  // floor
    DateTime r = addSeconds(static_cast<std::int32_t>(static_cast<std::uint32_t>(s)));
    r.millisecond = static_cast<std::int32_t>(t - 1000 * s);
    return r;
}

DateTime DateTime::toLocal() const {
    TimeZoneInformation zone;
    getTimeZoneInfo(&zone);
    // The transitions are in local standard time, so the decision is made on
    // the local standard time of this instant, not on its UTC count: with the
    // UTC count the switch would come |bias| hours late or early.
    const std::uint32_t standard = toUnixSeconds() - static_cast<std::uint32_t>(60 * zone.bias);
    const bool d = isDaylightSavingAt(zone, standard);
    // The bias leads from local to UTC, so its sign is turned here: -120 minutes adds 7200
    // seconds. For a UTC value the result still carries the UTC flag, and the next two lines
    // relabel it.
    DateTime r = addSeconds(static_cast<std::int32_t>(-60 * zoneBias(zone, d)));
    r.utc = false;
    r.daylight = d;
    return r;
}

DateTime DateTime::toUtc() const {
    TimeZoneInformation zone;
    getTimeZoneInfo(&zone);
    // The local clock is counted as if it were UTC, and adding the bias then gives the real count.
    // The daylight decision comes from the zone, not from the stored flag.
    const std::uint32_t s = toUnixSeconds();
    const bool d = isDaylightSavingAt(zone, s);
    DateTime r = fromUnixTime(s + static_cast<std::uint32_t>(60 * zoneBias(zone, d)));
    r.millisecond = millisecond;
    return r;
}

// The UTC count of the instant, whereas toUnixSeconds counts the fields as written and applies no
// zone.
std::uint32_t DateTime::toUnixTime() const { return utc ? toUnixSeconds() : toUtc().toUnixSeconds(); }

std::uint32_t DateTime::toUnixSeconds() const {
    const TimeFields f = toTimeFields();
    const std::int64_t m = f.month0;
    // Brings a month outside 0..11 into range by moving the year: month0 12 is January of the next
    // year, and -1 becomes r = 11 of the year before. The r < 0 step is needed because % keeps the
    // sign.
    std::int64_t y = std::int64_t(f.yearsSince1900) + 1900 + m / 12;
    std::int64_t r = m % 12;
    if (r < 0) {
        y -= 1;
        r += 12;
    }
    std::int64_t days = (y - 1970) * 365 + kDaysBefore[0][r];
    // In January and February this year's leap day is still ahead, so leap days are counted up to
    // the year before. For 7 May 2024 days is 54 * 365 + 120, plus 1 - 1 + 14 leap days, plus 6:
    // 19850 days, or 1715040000 seconds.
    const std::int64_t y2 = r <= 1 ? y - 1 : y;
    days += (y2 - 1600) / 400 - (y2 - 1900) / 100 + (y2 - 1968) / 4 + f.dayOfMonth - 1;
    const std::int64_t seconds = ((days * 24 + f.hour) * 60 + f.minute) * 60 + f.second;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
}

double DateTime::toOleDate() const {
    // Built on toUnixTime, so a local value becomes UTC here; compare relies on that.
    return double(toUnixTime()) / 86400.0 + double(millisecond) / 86400000.0 + 25569.0;
}

TimeFields DateTime::toTimeFields() const {
    TimeFields f;
    f.second = second;
    f.minute = minute;
    f.hour = hour;
    f.dayOfMonth = day;
    f.month0 = month - 1;
    f.yearsSince1900 = year - 1900;
    f.dayOfWeek = dayOfWeek;
    f.dayOfYear0 = dayOfYear - 1;
    f.daylight = daylight ? 1 : 0;
    return f;
}

SystemTime DateTime::toSystemTime() const {
    SystemTime t;
    t.year = static_cast<std::uint16_t>(year);
    t.month = static_cast<std::uint16_t>(month);
    t.dayOfWeek = static_cast<std::uint16_t>(dayOfWeek);
    t.day = static_cast<std::uint16_t>(day);
    t.hour = static_cast<std::uint16_t>(hour);
    t.minute = static_cast<std::uint16_t>(minute);
    t.second = static_cast<std::uint16_t>(second);
    t.milliseconds = static_cast<std::uint16_t>(millisecond);
    return t;
}

DateTime DateTime::fixWeekRollover(const DateTime& value, const DateTime& reference) {
    // Moves a date that lies too early by whole periods of 1024 weeks, after which a ten-bit week
    // counter starts again. n is the distance to the reference in periods, rounded to the nearest:
    // 630000000 seconds give (630000000 + 309657600) / 619315200 = 1. Less than half a period
    // gives 0, and the value stays.
    if (compare(value, reference) >= 0) return value;
    const std::int64_t d = std::int64_t(reference.toUnixTime()) - std::int64_t(value.toUnixTime());
    const std::int64_t n = (d + k512Weeks) / k1024Weeks;
    if (n <= 0) return value;
    // addSeconds counts modulo 2^32, so the product may pass the signed range.
    return value.addSeconds(static_cast<std::int32_t>(static_cast<std::uint32_t>(n * k1024Weeks)));
}

// --- Text ---------------------------------------------------------------------------------

String DateTime::format(const char16_t* pattern) const {
    char16_t buffer[128];
    // Output that does not fit is cut at 127 characters; the buffer is terminated in either case,
    // so the return value is not needed.
    formatTimeFields(buffer, 128, pattern, toTimeFields());
    return String(buffer);
}

String DateTime::formatIso8601() const {
    String text = format(u"%Y-%m-%dT%H:%M:%S");
    if (utc) {
        text.appendChar(u'Z');
        return text;
    }
    // ISO offsets have the opposite sign of the bias, hence -q below. A bias of -330 gives q = -5
    // and r = -30, written +05:30. Without zone information the bias counts as 0.
    std::int32_t b = 0;
    const SharedRef<TimeZone> zone = currentTimeZone();
    if (zone && zone->info()) b = zone->info()->bias;
    if (daylight) b -= 60;
    const int q = b / 60;
    const int r = b % 60;
    text.append(String::format(u"%+2.2d:%2.2d", -q, r < 0 ? -r : r));
    return text;
}

bool parseIso8601(const String& text, TimeFields* fields, int* offsetMinutes, bool* isUtc) {
    *fields = TimeFields();
    *offsetMinutes = 0;
    *isUtc = false;
    const std::uint32_t length = text.length();
    bool ok = true;
    // Reads a number of fixed width and only records a failure, so ok has to be tested before the
    // value is relied on.
    const auto number = [&](std::uint32_t at, std::uint32_t count) {
        bool failed = false;
        const std::int32_t v = text.substr(at, count).toInt(&failed);
        if (failed) ok = false;
        return v;
    };
    const auto charAt = [&](std::uint32_t at) -> char16_t { return at < length ? *text.charAt(at) : 0; };

    fields->yearsSince1900 = number(0, 4) - 1900;
    if (!ok) return false;
    if (length <= 4) {
        fields->dayOfMonth = 1;
        return true;
    }
    // Separators are optional in the date and between hour and minute: "20240507T2105" is read
    // like "2024-05-07T21:05".
    std::uint32_t p = charAt(4) == u'-' ? 5 : 4;
    fields->month0 = number(p, 2) - 1;
    if (!ok) return false;
    p += 2;
    if (p >= length) {
        fields->dayOfMonth = 1;
        return true;
    }
    if (charAt(p) == u'-') ++p;
    fields->dayOfMonth = number(p, 2);
    if (!ok) return false;
    p += 2;
    if (p >= length || charAt(p) != u'T') return true;
    ++p;
    fields->hour = number(p, 2);
    if (!ok) return false;
    p += 2;
    if (charAt(p) == u':') ++p;
    fields->minute = number(p, 2);
    if (!ok) return false;
    p += 2;
    if (charAt(p) == u':') {
        fields->second = number(p + 1, 2);
        if (!ok) return false;
        p += 3;
        // The fraction is passed over and not stored, so fromIso8601 yields millisecond 0.
        if (charAt(p) == u'.') {
            ++p;
            while (p < length && isDigit(charAt(p))) ++p;
        }
    }
    if (p >= length) return true;
    const char16_t zone = charAt(p);
    if (zone == u'Z') {
        *isUtc = true;
        return true;
    }
    if (zone != u'+' && zone != u'-') return false;
    const int sign = zone == u'+' ? 1 : -1;
    // p is at the sign, so the hours stand at p + 1 and the minutes at p + 4, behind the colon:
    // -03:30 gives -(3 * 60 + 30) = -210.
    const int hours = number(p + 1, 2);
    const int minutes = number(p + 4, 2);
    if (!ok) return false;
    *offsetMinutes = sign * (hours * 60 + minutes);
    return true;
}

namespace {

// One conversion's text: at most 25 characters.
constexpr int kScratch = 26;

int copyCut(char16_t* scratch, const char16_t* text, std::uint32_t length) {
    const std::uint32_t n = length < kScratch - 1 ? length : kScratch - 1;
    for (std::uint32_t i = 0; i < n; ++i) scratch[i] = text[i];
    scratch[n] = 0;
    return static_cast<int>(n);
}

// An index outside its table (the fields of a cleared value) gives no name.
int nameText(char16_t* scratch, const TrText* table, int count, int index) {
    if (index < 0 || index >= count) return copyCut(scratch, u"", 0);
    const String name = tr(table[index]);
    return copyCut(scratch, name.c_str(), name.length());
}

template <class... A>
int numberText(char16_t* scratch, const char16_t* format, const A&... args) {
    const int n = formatToBufferN(scratch, kScratch, format, args...);
    // A negative count or one that does not fit is treated as a full buffer, which is terminated
    // by hand.
    if (n < 0 || n >= kScratch) {
        scratch[kScratch - 1] = 0;
        return kScratch - 1;
    }
    scratch[n] = 0;
    return n;
}

int conversionText(char16_t* s, char16_t c, const TimeFields& f) {
    // Hours 0 and 12 both leave remainder 0 and are shown as 12; 21 becomes 9.
    const int hour12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
    switch (c) {
    case u'a':
        return nameText(s, weekdayShortNames, 7, f.dayOfWeek);
    case u'A':
        return nameText(s, weekdayNames, 7, f.dayOfWeek);
    case u'b':
        return nameText(s, monthShortNames, 12, f.month0);
    case u'B':
        return nameText(s, monthNames, 12, f.month0);
    case u'c': {
        char16_t weekday[kScratch], month[kScratch];
        nameText(weekday, weekdayShortNames, 7, f.dayOfWeek);
        nameText(month, monthShortNames, 12, f.month0);
        const String text =
            String::format(u"%ls %ls %2.2d %2.2d:%2.2d:%2.2d %4.4d", static_cast<const char16_t*>(weekday),
                           static_cast<const char16_t*>(month), f.dayOfMonth, f.hour, f.minute, f.second,
                           f.yearsSince1900 + 1900);
        return copyCut(s, text.c_str(), text.length());
    }
    case u'd':
        return numberText(s, u"%2.2d", f.dayOfMonth);
    case u'h':
        return numberText(s, u"%d", f.hour);
    case u'H':
        return numberText(s, u"%2.2d", f.hour);
    case u'i':
        return numberText(s, u"%d", hour12);
    case u'I':
        return numberText(s, u"%2.2d", hour12);
    case u'j':
        return numberText(s, u"%3.3d", f.dayOfYear0 + 1);
    case u'm':
        return numberText(s, u"%2.2d", f.month0 + 1);
    case u'M':
        return numberText(s, u"%2.2d", f.minute);
    case u'p':
        return copyCut(s, f.hour <= 11 ? u"AM" : u"PM", 2);
    case u'S':
        return numberText(s, u"%2.2d", f.second);
    case u'U':
        return numberText(s, u"%2.2d", f.dayOfYear0 / 7 + (f.dayOfYear0 % 7 > f.dayOfWeek ? 1 : 0));
    case u'w':
        return numberText(s, u"%1.1d", f.dayOfWeek);
    case u'W': {
        // Weeks start on Monday here, so the weekday is renumbered to Monday 0 through Sunday 6. 7
        // May 2024 has dayOfYear0 127 and m = 1, giving 133 / 7 = 19.
        const int m = f.dayOfWeek == 0 ? 6 : f.dayOfWeek - 1;
        return numberText(s, u"%2.2d", (f.dayOfYear0 - m + 7) / 7);
    }
    case u'x':
        return numberText(s, u"%2.2d/%2.2d/%2.2d", f.month0 + 1, f.dayOfMonth, f.yearsSince1900 + 1900);
    case u'X':
        return numberText(s, u"%2.2d:%2.2d:%2.2d", f.hour, f.minute, f.second);
    case u'y':
        return numberText(s, u"%2.2d", f.yearsSince1900 % 100);
    case u'Y':
        return numberText(s, u"%4.4d", f.yearsSince1900 + 1900);
    case u'%':
        return copyCut(s, u"%", 1);
    default: {
        const char16_t text[2] = {u'%', c};
        return copyCut(s, text, 2);
    }
    }
}

}  // namespace

int formatTimeFields(char16_t* buffer, int size, const char16_t* pattern, const TimeFields& fields) {
    // The result is the length without the terminator, or 0 when the text did not fit; the buffer
    // then holds the part that did. An empty pattern gives 0 as well.
    if (!buffer || size <= 0) return 0;
    int written = 0;
    const auto put = [&](char16_t c) {
        if (written >= size - 1) return false;
        buffer[written++] = c;
        return true;
    };
    for (const char16_t* p = pattern; p && *p; ++p) {
        if (*p != u'%') {
            if (!put(*p)) {
                buffer[size - 1] = 0;
                return 0;
            }
            continue;
        }
        char16_t scratch[kScratch];
        int n = 0;
        // A percent sign at the very end has no letter after it. Stepping on would put p on the
        // terminator, and the loop's ++p would then move beyond the pattern.
        if (p[1] == 0) {
            n = copyCut(scratch, u"%", 1);
        } else {
            ++p;
            n = conversionText(scratch, *p, fields);
        }
        for (int i = 0; i < n; ++i) {
            if (!put(scratch[i])) {
                buffer[size - 1] = 0;
                return 0;
            }
        }
    }
    buffer[written] = 0;
    return written;
}

// --- Time rules -------------------------------------------------------------------------------

bool TimePoint::less(const TimePoint& a, const TimePoint& b) {
    if (a.month != b.month) return a.month < b.month;
    if (a.day != b.day) return a.day < b.day;
    if (a.hour != b.hour) return a.hour < b.hour;
    return a.minute < b.minute;
}

namespace {

// Both ends excluded; S >= E is a window that wraps (over midnight, or over
// the turn of the year).
bool inWindow(const TimePoint& s, const TimePoint& e, const TimePoint& t) {
    // 22:00 to 06:00 takes the second return: 23:00 passes its first test and 05:00 its second,
    // while 22:00 and 06:00 pass neither. Equal ends leave out just that one point.
    if (TimePoint::less(s, e)) return TimePoint::less(s, t) && TimePoint::less(t, e);
    return TimePoint::less(s, t) || TimePoint::less(t, e);
}

}  // namespace

bool DateTime::matchesRule(const TimeRule& rule, const DateTime& v, bool conditionA, bool conditionB) {
    if (rule.needsConditionA && !conditionA) return false;
    if (rule.needsConditionB && !conditionB) return false;
    // Bit 0 is Sunday, so 62 means Monday to Friday. The day tested is that of v: in a window over
    // midnight, the hours after midnight need the next day's bit. The range test comes first
    // because a negative shift is undefined.
    if (v.dayOfWeek < 0 || v.dayOfWeek > 6 || !(rule.weekdays >> v.dayOfWeek & 1)) return false;
    const auto clock = [](int hour, int minute) {
        TimePoint p;
        p.hour = static_cast<std::uint8_t>(hour);
        p.minute = static_cast<std::uint8_t>(minute);
        return p;
    };
    if (!inWindow(clock(rule.start.hour, rule.start.minute), clock(rule.end.hour, rule.end.minute),
                  clock(v.hour, v.minute)))
        return false;
    // A zero month or day at either end drops that part from both ends and from the value, so
    // zeros are not weighed against real numbers. Days 10 to 20 without months match the 15th of
    // any month.
    const bool noMonth = rule.start.month == 0 || rule.end.month == 0;
    const bool noDay = rule.start.day == 0 || rule.end.day == 0;
    if (noMonth && noDay) return true;
    const auto date = [&](int month, int day) {
        TimePoint p;
        p.month = static_cast<std::uint8_t>(noMonth ? 0 : month);
        p.day = static_cast<std::uint8_t>(noDay ? 0 : day);
        return p;
    };
    return inWindow(date(rule.start.month, rule.start.day), date(rule.end.month, rule.end.day),
                    date(v.month, v.day));
}

std::int64_t TimeStamp::diffMs(const DateTime& a, const DateTime& b) {
    // The counts are widened before the subtraction, so an earlier a gives a negative result
    // instead of a wrapped one. 7.100 s against 5.600 s is 2 * 1000 + (100 - 600) = 1500. No zone
    // is applied, so both values must be on the same clock.
    return (static_cast<std::int64_t>(a.toUnixSeconds()) - static_cast<std::int64_t>(b.toUnixSeconds())) *
               1000 +
           (a.millisecond - b.millisecond);
}

}  // namespace os
