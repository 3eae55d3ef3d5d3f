#include "base/datetime/TimeZone.h"

#include <mutex>
#include <new>

#include "base/system/StaticInit.h"

namespace os {

namespace {

constexpr int kDaysBefore[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// The zone record as the system last reported it; read again when the
// system's change count moves.
struct ZoneCache {
    std::mutex mutex;
    bool filled = false;
    std::uint32_t changeCount = 0;
    std::uint32_t id = platform::kTimeZoneIdUnknown;
    TimeZoneInformation info;
};

ZoneCache& zoneCache() {
    static ZoneCache cache;
    return cache;
}

// The process-wide snapshot.  A refresh and copies out of it may come from
// different threads, so both go through the slot's lock.
struct ZoneSlot {
    std::mutex mutex;
    SharedRef<TimeZone> zone;
};

ZoneSlot& zoneSlot() {
    // The snapshot holds strings: the pool must outlive the slot.
    static const bool ready = (ensureBaseServices(), true);
    static_cast<void>(ready);
    static ZoneSlot slot;
    return slot;
}

String nameOf(const char16_t (&name)[32]) {
    std::uint32_t n = 0;
    while (n < 32 && name[n]) ++n;
    return String(n ? name : nullptr, n);
}

}  // namespace

// --- The zone record -----------------------------------------------------------------------

std::uint32_t getTimeZoneInfo(TimeZoneInformation* info) {
    ZoneCache& cache = zoneCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    const std::uint32_t changes = platform::timeZoneChangeCount();
    if (!cache.filled || changes != cache.changeCount) {
        cache.info = TimeZoneInformation();
        cache.id = platform::getTimeZoneInformation(&cache.info);
        cache.changeCount = changes;
        cache.filled = true;
    }
    *info = cache.info;
    return cache.id;
}

TimeZone::TimeZone() : info_(new (std::nothrow) TimeZoneInfo) {
    if (!info_) return;
    TimeZoneInformation z;
    const std::uint32_t id = getTimeZoneInfo(&z);
    info_->bias = z.bias;
    info_->daylightBias = z.daylightBias;
    info_->daylightInForce = id == platform::kTimeZoneIdDaylight;
    info_->standardName = nameOf(z.standardName);
    info_->daylightName = nameOf(z.daylightName);
}

TimeZone::~TimeZone() { delete info_; }

// --- Daylight saving ------------------------------------------------------------------------

std::uint32_t dstTransitionTime(const TimeZoneInformation& zone, int year, bool start) {
    if (year < 1969 || year > 2038) return 0;
    const SystemTime& rule = start ? zone.daylightDate : zone.standardDate;
    // A month outside the year has no row; such a record describes nothing.
    if (rule.month < 1 || rule.month > 12) return 0;
    const std::int64_t base = std::int64_t(year - 1970) * 365 + (year - 1969) / 4;
    const int* row = kDaysBefore[year % 4 == 0];
    const std::int64_t before = row[rule.month - 1];
    std::int64_t dayIndex = 0;
    if (rule.year != 0) {
        dayIndex = before + rule.day - 1;
    } else {
        const std::int64_t first = ((base + before + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
        dayIndex = before + 7 * (std::int64_t(rule.day) - 1) + (rule.dayOfWeek - first + 7) % 7;
        if (rule.day == 5 && dayIndex >= row[rule.month]) dayIndex -= 7;
    }
    std::int64_t seconds = (((base + dayIndex) * 24 + rule.hour) * 60 + rule.minute) * 60 + rule.second;
    if (!start) seconds += 60 * std::int64_t(zone.daylightBias);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
}

bool isDaylightSavingAt(const TimeZoneInformation& zone, std::uint32_t seconds) {
    if (zone.standardDate.month == 0 || zone.daylightDate.month == 0) return false;
    SystemTime t;
    platform::fileTimeToSystemTime(std::uint64_t(seconds) * 10000000ull + 116444736000000000ull, &t);
    const std::uint32_t begin = dstTransitionTime(zone, t.year, true);
    const std::uint32_t end = dstTransitionTime(zone, t.year, false);
    if (begin < end) return begin <= seconds && seconds < end;
    if (begin > end) return seconds < end || seconds >= begin;
    return false;
}

bool isDaylightSaving(std::uint32_t seconds) {
    TimeZoneInformation zone;
    if (getTimeZoneInfo(&zone) == platform::kTimeZoneIdUnknown) return false;
    return isDaylightSavingAt(zone, seconds);
}

SystemTime transitionToSystemTime(const std::uint8_t* record) {
    SystemTime t;
    t.year = 0;
    t.month = record[2];
    t.dayOfWeek = record[3];
    t.day = record[4];
    t.hour = record[5];
    t.minute = record[6];
    return t;
}

// --- The current snapshot --------------------------------------------------------------------

SharedRef<TimeZone> currentTimeZone() {
    ZoneSlot& slot = zoneSlot();
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        if (!slot.zone.isEmpty()) return slot.zone;
    }
    refreshCurrentTimeZone();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.zone;
}

void refreshCurrentTimeZone() {
    // Built outside the lock: it reads the system's zone.
    SharedRef<TimeZone> fresh(new (std::nothrow) TimeZone);
    ZoneSlot& slot = zoneSlot();
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        slot.zone.assign(fresh);
    }
    fresh.release();
}

}  // namespace os
