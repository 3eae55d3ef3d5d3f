/*
 * Turns the system's zone settings into a record of biases and two yearly transition rules, and
 * clock readings into calendar fields. readSystemTimeZone tries the footer rule of the zone file
 * first, then TZ itself as a rule, and last a day-by-day scan of the current year; rule and scan
 * both end in normalise, so they give the same kind of record. getTimeZoneInformation and
 * timeZoneChangeCount answer from an installed provider, else from the system, and share their
 * state under one mutex. Scanned transitions and clock readings get their fields from the same
 * integer arithmetic in civilFromDays.
 */
#include "platform/TimeZoneProvider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace platform {

namespace {

constexpr std::uint64_t kIntervalsPerSecond = 10000000ull;
// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kUnixEpochIntervals = 116444736000000000ull;

bool isLeap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes the table directly; a zero month from an unset
// SystemTime must not get here.
int monthLength(std::int64_t year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// Fields of a second count from 1970-01-01 read as wall-clock time.
void fieldsFromSeconds(std::int64_t seconds, SystemTime* t) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates towards zero, so a time before 1970 leaves a negative rest. For -1
    // second, day 0 and rest -1 become day -1 and rest 86399, which is 23:59:59 on 1969-12-31.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t year = 0;
    int month = 0, day = 0;
    civilFromDays(days, &year, &month, &day);
    t->year = static_cast<std::uint16_t>(year);
    t->month = static_cast<std::uint16_t>(month);
    t->day = static_cast<std::uint16_t>(day);
    // The remainder lies in -6..6, and adding 11 keeps the sum positive while giving day 0 the
    // value 4. Day -1 gives 10 % 7 = 3, a Wednesday.
    t->dayOfWeek = static_cast<std::uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    t->hour = static_cast<std::uint16_t>(rest / 3600);
    t->minute = static_cast<std::uint16_t>(rest / 60 % 60);
    t->second = static_cast<std::uint16_t>(rest % 60);
    t->milliseconds = 0;
}

void copyName(const char* from, std::size_t length, char16_t (&to)[32]) {
    std::size_t i = 0;
    // Stops at 31 characters to leave room for the terminator, so a longer name is cut. The cast
    // through unsigned char keeps bytes above 127 from being sign-extended.
    for (; i < length && i < 31 && from[i]; ++i) to[i] = static_cast<unsigned char>(from[i]);
    to[i] = 0;
}

// A zone with "negative" daylight saving (its standard time is the summer
// offset) is turned around, so that daylight time is always the one ahead.
void normalise(TimeZoneInformation* info) {
    // A positive daylightBias means that the "daylight" time lies behind. "IST-1GMT0" arrives with
    // bias -60 and daylightBias 60 and leaves with 0 and -60. The two dates swap without any
    // change of hour, because each is already given in the local time in force just before it.
    if (info->daylightBias <= 0 || info->daylightDate.month == 0) return;
    info->bias += info->daylightBias;
    info->daylightBias = -info->daylightBias;
    const SystemTime start = info->daylightDate;
    info->daylightDate = info->standardDate;
    info->standardDate = start;
    char16_t name[32];
    std::memcpy(name, info->standardName, sizeof name);
    std::memcpy(info->standardName, info->daylightName, sizeof name);
    std::memcpy(info->daylightName, name, sizeof name);
}

// --- POSIX zone rules --------------------------------------------------------------

struct RuleReader {
    const char* p;

    bool digit() const { return *p >= '0' && *p <= '9'; }

    // Checks the limit after every digit, so a long run of digits fails before v can overflow. A
    // failed read may leave p advanced; the callers then give up the whole rule.
    bool number(int* value, int most) {
        if (!digit()) return false;
        int v = 0;
        while (digit()) {
            v = v * 10 + (*p++ - '0');
            if (v > most) return false;
        }
        *value = v;
        return true;
    }

    // The name is handed back as a pointer into the rule text plus a length, without a terminator.
    // The form in angle brackets also admits digits and signs, as in "<+1030>"; both forms need at
    // least three characters.
    bool name(const char** start, std::size_t* length) {
        if (*p == '<') {
            *start = ++p;
            while (*p && *p != '>') {
                const char c = *p;
                if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '+' || c == '-'))
                    return false;
                ++p;
            }
            if (*p != '>') return false;
            *length = static_cast<std::size_t>(p - *start);
            ++p;
            return *length >= 3;
        }
        *start = p;
        while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) ++p;
        *length = static_cast<std::size_t>(p - *start);
        return *length >= 3;
    }

    // [+-]hh[:mm[:ss]] in seconds.
    bool time(int* seconds, int mostHours) {
        int sign = 1;
        if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
        int h = 0, m = 0, s = 0;
        if (!number(&h, mostHours)) return false;
        if (*p == ':') {
            ++p;
            if (!number(&m, 59)) return false;
            if (*p == ':') {
                ++p;
                if (!number(&s, 59)) return false;
            }
        }
        *seconds = sign * (h * 3600 + m * 60 + s);
        return true;
    }

    // Mm.w.d[/time]; only the month-week-day form fits the device's record.
    bool transition(SystemTime* t) {
        // Each *p++ may step over the terminator, but only when the comparison fails, and then
        // nothing reads from p again.
        if (*p++ != 'M') return false;
        int month = 0, week = 0, weekday = 0;
        if (!number(&month, 12) || month < 1 || *p++ != '.') return false;
        if (!number(&week, 5) || week < 1 || *p++ != '.') return false;
        if (!number(&weekday, 6)) return false;
        // A transition without a time takes place at 02:00.
        int at = 2 * 3600;
        if (*p == '/' && (++p, !time(&at, 167))) return false;
        // The syntax lets the hours run from -167 to 167, but the record holds a plain hour of the
        // day, so "/-1" is refused here.
        if (at < 0 || at >= 86400) return false;
        *t = SystemTime();
        t->month = static_cast<std::uint16_t>(month);
        t->dayOfWeek = static_cast<std::uint16_t>(weekday);
        // The week number goes into day, which in a rule with year 0 means the occurrence; 5 is
        // the last one.
        t->day = static_cast<std::uint16_t>(week);
        t->hour = static_cast<std::uint16_t>(at / 3600);
        t->minute = static_cast<std::uint16_t>(at / 60 % 60);
        t->second = static_cast<std::uint16_t>(at % 60);
        return true;
    }
};

// --- The system's zone and its change notification -------------------------------

std::mutex gMutex;
// Not owned; null means that the system answers. This and the variables below are read and written
// with gMutex held.
TimeZoneProvider* gProvider = nullptr;
std::uint32_t gChanges = 0;      // what timeZoneChangeCount reports
std::uint32_t gSourceCount = 0;  // the installed provider's count when last seen
std::string gSystemKey;          // what the system's zone was last read from
// While this is false, the next system key is stored without being counted as a change.
bool gSystemKeyKnown = false;

// What the system's zone depends on: TZ, the file /etc/localtime points to
// and its identity, and the year (a record built from transitions is the
// current year's).
std::string systemZoneKey() {
    std::string key;
    const char* tz = std::getenv("TZ");
    // The leading digit keeps an unset TZ apart from an empty one: the first means /etc/localtime,
    // the second UTC.
    key += tz ? "1" : "0";
    if (tz) key += tz;
    key += '\n';
    char target[512];
    // readlink writes no terminator, so the result is taken by its length. It fails when the path
    // is a plain file, and then the identity below has to tell the change.
    const ssize_t n = readlink("/etc/localtime", target, sizeof target - 1);
    if (n > 0) key.append(target, static_cast<std::size_t>(n));
    struct stat st {};
    // stat follows the link, so a zone file replaced under the same name still changes the key.
    if (stat("/etc/localtime", &st) == 0) {
        key += '\n' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' +
               std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
               std::to_string(st.st_mtim.tv_nsec);
    }
    const std::time_t now = std::time(nullptr);
    struct tm utc {};
    gmtime_r(&now, &utc);
    key += '\n' + std::to_string(utc.tm_year);
    return key;
}

// The zone file that TZ names, or /etc/localtime; empty when TZ is a rule.
std::string zoneFilePath(const char* tz) {
    if (!tz) return "/etc/localtime";
    // A leading colon marks a file name and is not part of it: ":Europe/Berlin" and
    // "Europe/Berlin" give the same path.
    if (*tz == ':') ++tz;
    if (*tz == '/') return tz;
    if (!*tz) return std::string();
    const char* dir = std::getenv("TZDIR");
    std::string path = dir && *dir ? dir : "/usr/share/zoneinfo";
    return path + '/' + tz;
}

std::uint32_t readBigEndian(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

// Counts years from 1 March, which puts the leap day at the end of the year, and works in eras of
// 400 years, or 146097 days. Day 0 gives z = 719468, era 4, dayOfEra 135080, yearOfEra 369,
// dayOfYear 306 and mp 10, hence 1 January; January and February belong to the next calendar year,
// so 369 + 1600 + 1 = 1970.
void civilFromDays(std::int64_t days, std::int64_t* year, int* month, int* day) {
    const std::int64_t z = days + 719468;  // days from 0000-03-01
    // Rounds down for negative z as well, so that dayOfEra stays within 0..146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // mp counts months from March = 0. The factor 153 is the length of five months from March on,
    // whose pattern of 31 and 30 days repeats.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

// --- POSIX rules and zone files ------------------------------------------------------

bool timeZoneFromPosixRule(const char* rule, TimeZoneInformation* info) {
    if (!rule || !info) return false;
    // The record is built in a local copy and stored at the end, so a refused rule leaves the
    // caller's record untouched.
    TimeZoneInformation z;
    RuleReader r{rule};
    const char* stdName = nullptr;
    std::size_t stdLength = 0;
    int stdOffset = 0;
    if (!r.name(&stdName, &stdLength) || !r.time(&stdOffset, 24)) return false;
    // POSIX offsets count west of UTC as positive, just as bias does, so the sign stays: "CET-1"
    // gives -3600 / 60 = -60.
    z.bias = stdOffset / 60;
    copyName(stdName, stdLength, z.standardName);
    if (*r.p) {
        const char* dstName = nullptr;
        std::size_t dstLength = 0;
        if (!r.name(&dstName, &dstLength)) return false;
        // Without an offset of its own, daylight time is one hour ahead: "EST5EDT" gives 18000 and
        // 14400, hence a daylightBias of -60.
        int dstOffset = stdOffset - 3600;
        if (*r.p && *r.p != ',' && !r.time(&dstOffset, 24)) return false;
        // Without rules the C library falls back to built-in ones; leave
        // that case to the transitions it computes.
        if (*r.p++ != ',') return false;
        // The first date starts daylight time and the second ends it, in either hemisphere.
        if (!r.transition(&z.daylightDate) || *r.p++ != ',' || !r.transition(&z.standardDate)) return false;
        if (*r.p) return false;
        z.daylightBias = (dstOffset - stdOffset) / 60;
        copyName(dstName, dstLength, z.daylightName);
        // Two names with the same offset describe no change of the clock; zero months report that
        // as no daylight saving.
        if (z.daylightBias == 0) {
            z.daylightDate = SystemTime();
            z.standardDate = SystemTime();
        }
    }
    normalise(&z);
    *info = z;
    return true;
}

// Finds the footer by computing block sizes from the two headers, without reading the tables
// between them. rule is made empty before the file is opened, so a failure there leaves an empty
// string.
bool readTzifFooter(const char* path, char* rule, std::uint32_t size) {
    if (!rule || size == 0) return false;
    rule[0] = 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = false;
    struct stat st {};
    unsigned char header[44];
    // A regular file is required because open also succeeds on a folder. Version '2' is the first
    // with a second block and a footer.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && pread(fd, header, sizeof header, 0) == sizeof header &&
        std::memcmp(header, "TZif", 4) == 0 && header[4] >= '2') {
        const auto counts = [](const unsigned char* h, std::uint64_t timeSize, std::uint64_t leapSize) {
            const std::uint64_t isUt = readBigEndian(h + 20), isStd = readBigEndian(h + 24),
                                leaps = readBigEndian(h + 28), times = readBigEndian(h + 32),
                                types = readBigEndian(h + 36), chars = readBigEndian(h + 40);
            // Each transition has a time and a one-byte type index, and each type takes six bytes.
            // Times and leap records are wider in the second block, hence the parameters. The
            // counts have 32 bits, so the 64-bit sum cannot overflow.
            return times * timeSize + times + types * 6 + chars + leaps * leapSize + isStd + isUt;
        };
        const std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);
        const std::uint64_t second = 44 + counts(header, 4, 8);
        unsigned char header2[44];
        if (second + 44 <= fileSize && pread(fd, header2, sizeof header2, static_cast<off_t>(second)) == 44 &&
            std::memcmp(header2, "TZif", 4) == 0) {
            const std::uint64_t footer = second + 44 + counts(header2, 8, 12);
            // "\n" rule "\n"; the rule may be empty.
            if (footer < fileSize && fileSize - footer <= size + 1) {
                char buffer[256];
                // n includes both newlines, so the rule and its terminator need n - 1 bytes; that
                // is why the test above allows size + 1.
                const std::uint64_t n = fileSize - footer;
                if (n <= sizeof buffer &&
                    pread(fd, buffer, n, static_cast<off_t>(footer)) == static_cast<ssize_t>(n) && n >= 2 &&
                    buffer[0] == '\n' && buffer[n - 1] == '\n' &&
                    std::memchr(buffer + 1, '\n', n - 2) == nullptr) {
                    std::memcpy(rule, buffer + 1, n - 2);
                    rule[n - 2] = 0;
                    // Two bare newlines mean that the zone has no rule: the text is empty and the
                    // result false, which sends readSystemTimeZone on to its other sources.
                    ok = n > 2;
                }
            }
        }
    }
    close(fd);
    return ok;
}

bool timeZoneFromLocaltime(int year, TimeZoneInformation* info) {
    if (!info || year < 1900 || year > 9999) return false;
    // localtime_r need not look at TZ itself, so a changed value has to be loaded first.
    tzset();
    struct tm first {};
    first.tm_year = year - 1900;
    first.tm_mday = 1;
    // timegm reads the fields as UTC, so the year scanned runs between UTC midnights and is a
    // whole number of days long.
    const std::time_t begin = timegm(&first);
    first.tm_year = year + 1 - 1900;
    const std::time_t end = timegm(&first);

    struct State {
        bool dst;
        long offset;  // seconds east of UTC
        std::string name;
    };
    const auto stateAt = [](std::time_t t) {
        struct tm local {};
        localtime_r(&t, &local);
        return State{local.tm_isdst > 0, local.tm_gmtoff, local.tm_zone ? local.tm_zone : ""};
    };
    // The first moment after a (in state s) whose state differs, at most b.
    const auto changeAfter = [&](std::time_t a, std::time_t b, const State& s) {
        // Bisects with a always in state s and b always outside it. One day narrows to a single
        // second in about 17 steps. The name is not compared, so a mere renaming is no change.
        while (b - a > 1) {
            const std::time_t m = a + (b - a) / 2;
            const State x = stateAt(m);
            if (x.dst == s.dst && x.offset == s.offset)
                a = m;
            else
                b = m;
        }
        return b;
    };

    TimeZoneInformation z;
    State standard = stateAt(begin);
    State daylight{false, 0, std::string()};
    bool haveStart = false, haveEnd = false, haveStandard = !standard.dst;
    State previous = standard;
    // Steps one day at a time, so two changes that cancel out within a day go unseen. The bound
    // reaches past end to let the last probe fall on end itself.
    for (std::time_t t = begin + 86400; t <= end + 86400; t += 86400) {
        const std::time_t probe = t < end ? t : end;
        const State s = stateAt(probe);
        if (s.dst != previous.dst || s.offset != previous.offset) {
            const std::time_t at = changeAfter(probe - 86400, probe, previous);
            // A change exactly at end belongs to the following year.
            if (at < end) {
                // The first change of each kind is kept if the year has several.
                if (!previous.dst && s.dst && !haveStart) {
                    // The wall clock read in standard time when it switched.
                    fieldsFromSeconds(at + previous.offset, &z.daylightDate);
                    daylight = s;
                    haveStart = true;
                } else if (previous.dst && !s.dst && !haveEnd) {
                    // Daylight time still holds just before this switch, so previous.offset yields
                    // the local daylight time that standardDate calls for.
                    fieldsFromSeconds(at + previous.offset, &z.standardDate);
                    daylight = previous;
                    haveEnd = true;
                }
            }
            if (!s.dst) {
                // The latest standard state wins, so a zone that moves its standard offset during
                // the year is described by the newer one.
                standard = s;
                haveStandard = true;
            }
        }
        previous = s;
        if (probe == end) break;
    }
    if (!haveStandard) return false;  // daylight time all year: nothing to describe
    z.bias = static_cast<std::int32_t>(-standard.offset / 60);
    copyName(standard.name.data(), standard.name.size(), z.standardName);
    // One transition alone cannot make a yearly rule, so both dates are then cleared and
    // daylightBias stays 0.
    if (haveStart && haveEnd) {
        z.daylightBias = static_cast<std::int32_t>(-(daylight.offset - standard.offset) / 60);
        copyName(daylight.name.data(), daylight.name.size(), z.daylightName);
        for (SystemTime* t : {&z.daylightDate, &z.standardDate}) {
            const int occurrence = (t->day - 1) / 7 + 1;
            // 25 October 2026 is the fourth Sunday, but 25 + 7 exceeds 31, so it is stored as 5,
            // the last. monthLength needs the real year, which is why the year is cleared
            // afterwards.
            t->day = static_cast<std::uint16_t>(t->day + 7 > monthLength(t->year, t->month) ? 5 : occurrence);
            t->year = 0;
        }
    } else {
        z.daylightDate = SystemTime();
        z.standardDate = SystemTime();
    }
    normalise(&z);
    *info = z;
    return true;
}

std::uint32_t readSystemTimeZone(TimeZoneInformation* info) {
    *info = TimeZoneInformation();
    const char* tz = std::getenv("TZ");
    bool known = false;
    // An empty TZ, or a colon alone, means UTC and must not lead to /etc/localtime.
    if (tz && (!*tz || (*tz == ':' && !tz[1]))) {
        known = timeZoneFromPosixRule("UTC0", info);
    } else {
        char rule[256];
        const std::string file = zoneFilePath(tz);
        if (!file.empty() && readTzifFooter(file.c_str(), rule, sizeof rule))
            known = timeZoneFromPosixRule(rule, info);
        // The file goes first because a text such as "EST5EDT" can name a zone file as well as
        // begin a rule. With a colon or slash in front it can only be a file name.
        if (!known && tz && *tz != ':' && *tz != '/') known = timeZoneFromPosixRule(tz, info);
    }
    tzset();
    const std::time_t now = std::time(nullptr);
    if (!known) {
        struct tm utc {};
        gmtime_r(&now, &utc);
        // When the scan fails too, the zeroed record stands for UTC without daylight saving.
        if (!timeZoneFromLocaltime(utc.tm_year + 1900, info)) *info = TimeZoneInformation();
    }
    if (info->daylightDate.month == 0 || info->standardDate.month == 0) return kTimeZoneIdUnknown;
    struct tm local {};
    localtime_r(&now, &local);
    // bias is in minutes west and tm_gmtoff in seconds east. In Berlin's summer, -60 * (-60 - 60)
    // = 7200 matches, so the id is daylight.
    const long daylightOffset = -60L * (info->bias + info->daylightBias);
    return local.tm_gmtoff == daylightOffset ? kTimeZoneIdDaylight : kTimeZoneIdStandard;
}

// --- Provider and change notification ----------------------------------------------

std::uint32_t getTimeZoneInformation(TimeZoneInformation* info) {
    // The lock is held while the provider runs, so a provider must not call back into this
    // function, timeZoneChangeCount or setTimeZoneProvider; the mutex is not recursive.
    std::lock_guard<std::mutex> lock(gMutex);
    if (gProvider) return gProvider->read(*info);
    return readSystemTimeZone(info);
}

std::uint32_t timeZoneChangeCount() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gProvider) {
        const std::uint32_t count = gProvider->changeCount();
        // Any difference counts as one change, however many steps the provider's own count took
        // since the last call.
        if (count != gSourceCount) {
            gSourceCount = count;
            ++gChanges;
        }
    } else {
        std::string key = systemZoneKey();
        if (!gSystemKeyKnown || key != gSystemKey) {
            // The first key after a switch of providers is only remembered, since
            // setTimeZoneProvider has already counted that switch.
            if (gSystemKeyKnown) ++gChanges;
            gSystemKey = std::move(key);
            gSystemKeyKnown = true;
        }
    }
    return gChanges;
}

TimeZoneProvider* setTimeZoneProvider(TimeZoneProvider* provider) {
    std::lock_guard<std::mutex> lock(gMutex);
    TimeZoneProvider* previous = gProvider;
    gProvider = provider;
    // Taking the provider's present count here keeps the next poll from counting the installation
    // twice.
    if (provider) gSourceCount = provider->changeCount();
    gSystemKeyKnown = false;
    ++gChanges;
    return previous;
}

// --- Clocks ---------------------------------------------------------------------------

bool fileTimeToSystemTime(std::uint64_t intervals, SystemTime* time) {
    const std::uint64_t milliseconds = intervals / 10000;
    const std::uint64_t seconds = milliseconds / 1000;
    const std::int64_t days1601 = static_cast<std::int64_t>(seconds / 86400);
    // 1601-01-01 is 134774 days before 1970-01-01.
    std::int64_t year = 0;
    int month = 0, day = 0;
    civilFromDays(days1601 - 134774, &year, &month, &day);
    // The year is checked before fieldsFromSeconds narrows it to 16 bits, and before anything is
    // written to the caller.
    if (year > 30827) return false;
    SystemTime t;
    fieldsFromSeconds((days1601 - 134774) * 86400 + static_cast<std::int64_t>(seconds % 86400), &t);
    t.milliseconds = static_cast<std::uint16_t>(milliseconds % 1000);
    *time = t;
    return true;
}

void getSystemTime(SystemTime* time) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::uint64_t intervals = kUnixEpochIntervals +
                                    static_cast<std::uint64_t>(now.tv_sec) * kIntervalsPerSecond +
                                    static_cast<std::uint64_t>(now.tv_nsec) / 100;
    fileTimeToSystemTime(intervals, time);
}

void getLocalTime(SystemTime* time) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tzset();
    struct tm local {};
    localtime_r(&now.tv_sec, &local);
    // Adding the offset lets the UTC arithmetic produce local fields; for a zone west of UTC the
    // offset is negative.
    fieldsFromSeconds(static_cast<std::int64_t>(now.tv_sec) + local.tm_gmtoff, time);
    time->milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
}

}  // namespace platform
