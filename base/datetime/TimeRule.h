// Time restrictions that map and speed-camera data attach to objects: a
// window of the day on some weekdays, optionally within a span of the year.
#pragma once

#include <cstdint>

namespace os {

// A point of the year; a zero month or day means that part is not given.
// Points compare byte by byte in field order.
struct TimePoint {
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;

    // Reads 4, 5, 5 and 6 bits from a bit reader (anything with read(n)).
    template <class Reader>
    void read(Reader& reader) {
        month = static_cast<std::uint8_t>(reader.read(4));
        day = static_cast<std::uint8_t>(reader.read(5));
        hour = static_cast<std::uint8_t>(reader.read(5));
        minute = static_cast<std::uint8_t>(reader.read(6));
    }

    static bool less(const TimePoint& a, const TimePoint& b);
    static bool greater(const TimePoint& a, const TimePoint& b) { return less(b, a); }
};

// Consecutive rules up to and including one with lastInGroup set form a
// group; a group applies when any of its rules matches.
struct TimeRule {
    TimePoint start;
    TimePoint end;
    std::uint8_t weekdays = 127;  // bit n: dayOfWeek n (bit 0 Sunday)
    std::uint8_t needsConditionA = 0;
    std::uint8_t needsConditionB = 0;
    std::uint8_t lastInGroup = 1;

    // Every day, both points zero.  As the stored data has it, this rule
    // does not match at 00:00: both ends of a window are excluded.
    TimeRule() = default;

    // The stored form: start and end point, weekdays in 7 bits, then the
    // three flags in one bit each; 50 bits in all.
    template <class Reader>
    void read(Reader& reader) {
        start.read(reader);
        end.read(reader);
        weekdays = static_cast<std::uint8_t>(reader.read(7));
        needsConditionA = static_cast<std::uint8_t>(reader.read(1));
        needsConditionB = static_cast<std::uint8_t>(reader.read(1));
        lastInGroup = static_cast<std::uint8_t>(reader.read(1));
    }
};

static_assert(sizeof(TimeRule) == 12, "rules are stored in arrays of twelve-byte records");

}  // namespace os
