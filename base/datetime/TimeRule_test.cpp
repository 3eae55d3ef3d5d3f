/*
 * Checks the stored bit layout of TimeRule, the order of TimePoint values, and which moments
 * DateTime::matchesRule accepts for a given rule. Rules are either decoded from packed bits,
 * through a small in-memory reader or the real stream classes, or built directly by the helpers.
 * They are then matched against moments on known dates, with the two condition flags passed as the
 * last arguments. The expected results treat both ends of a window as excluded, and let a window
 * whose start is later than its end wrap over midnight or the new year.
 */
#include "base/datetime/TimeRule.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/datetime/DateTime.h"
#include "base/streams/BitReader.h"
#include "base/streams/BitWriter.h"
#include "base/streams/MemoryStreams.h"

namespace os {
namespace {

// Bits packed least significant first, as map sections store them.
class Bits {
public:
    // Keeps the low n bits of value and places them above what is already stored. Here n must stay
    // below 64, since shifting by the full width is undefined, and the total must not pass 64
    // bits.
    void put(std::uint64_t value, int n) {
        bits_ |= (value & ((std::uint64_t(1) << n) - 1)) << count_;
        count_ += n;
    }
    // Takes the next n bits from the lowest unread position, which is the read(n) that the
    // templates in TimeRule and TimePoint need. After put(0x2B, 6), read(4) gives 11 and read(2)
    // gives 2.
    std::uint32_t read(int n) {
        const std::uint32_t v =
            static_cast<std::uint32_t>((bits_ >> position_) & ((std::uint64_t(1) << n) - 1));
        position_ += n;
        return v;
    }
    std::uint64_t bits() const { return bits_; }
    int count() const { return count_; }
    int position() const { return position_; }

private:
    std::uint64_t bits_ = 0;
    int count_ = 0;
    int position_ = 0;
};

// Takes ints so that callers need no casts; each is narrowed to a byte without a range check. Zero
// for month or day leaves that part out of the point.
TimePoint point(int month, int day, int hour, int minute) {
    TimePoint p;
    p.month = static_cast<std::uint8_t>(month);
    p.day = static_cast<std::uint8_t>(day);
    p.hour = static_cast<std::uint8_t>(hour);
    p.minute = static_cast<std::uint8_t>(minute);
    return p;
}

// The flags keep their defaults, so the rule needs neither condition and ends its group.
TimeRule window(TimePoint start, TimePoint end, int weekdays = 127) {
    TimeRule r;
    r.start = start;
    r.end = end;
    r.weekdays = static_cast<std::uint8_t>(weekdays);
    return r;
}

// Tests that depend on weekdays rely on the year: 6 May is a Monday in 2024, so changing the
// default would break their expectations.
DateTime at(int month, int day, int hour, int minute, int year = 2024) {
    return DateTime::fromFields(year, month, day, hour, minute, 0, 0, true);
}

TEST(TimeRule, StoredFormIsFiftyBitsInFieldOrder) {
    // Every field at a distinct value, packed from bit 0 in field order, each
    // taking its own width.
    std::uint64_t stored = 0;
    int offset = 0;
    const struct {
        // The value is 64 bits wide because later fields are shifted past bit 31: weekdays start
        // at bit 40 and the last flag sits at bit 49.
        std::uint64_t value;
        int width;
    } fields[] = {{11, 4}, {30, 5}, {23, 5},   {59, 6}, {2, 4}, {1, 5},
                  {6, 5},  {15, 6}, {0x55, 7}, {1, 1},  {0, 1}, {1, 1}};
    for (const auto& f : fields) {
        stored |= f.value << offset;
        offset += f.width;
    }
    ASSERT_EQ(offset, 50);
    Bits bits;
    bits.put(stored, 50);
    bits.put(0x3FFF, 14);  // whatever follows is not read
    TimeRule r;
    r.read(bits);
    EXPECT_EQ(bits.position(), 50);
    EXPECT_EQ(r.start.month, 11);
    EXPECT_EQ(r.start.day, 30);
    EXPECT_EQ(r.start.hour, 23);
    EXPECT_EQ(r.start.minute, 59);
    EXPECT_EQ(r.end.month, 2);
    EXPECT_EQ(r.end.day, 1);
    EXPECT_EQ(r.end.hour, 6);
    EXPECT_EQ(r.end.minute, 15);
    EXPECT_EQ(r.weekdays, 0x55);
    EXPECT_EQ(r.needsConditionA, 1);
    EXPECT_EQ(r.needsConditionB, 0);
    EXPECT_EQ(r.lastInGroup, 1);

    Bits two;
    // Twenty set bits give each field its largest value, showing that read does no range check:
    // month 15 and minute 63 come through unchanged.
    two.put(0xFFFFF, 20);
    TimePoint p;
    p.read(two);
    EXPECT_EQ(two.position(), 20);
    EXPECT_EQ(p.month, 15);
    EXPECT_EQ(p.day, 31);
    EXPECT_EQ(p.hour, 31);
    EXPECT_EQ(p.minute, 63);
}

TEST(TimeRule, RulesReadFromAMapBitStream) {
    // Two rules after a 3-bit lead-in, so that both cross word boundaries.
    std::uint8_t data[20] = {};
    CMemoryOutputStream out(data, sizeof data);
    BitWriter writer(out);
    writer.write(3, 5);
    const std::uint32_t first[] = {12, 24, 22, 30, 1, 6, 5, 45, 0x41, 0, 1, 0};
    const std::uint32_t second[] = {0, 0, 7, 0, 0, 0, 19, 0, 0x3E, 0, 0, 1};
    const std::uint32_t widths[] = {4, 5, 5, 6, 4, 5, 5, 6, 7, 1, 1, 1};
    for (const auto* fields : {first, second}) {
        // BitWriter takes the width first and the value second, the reverse of Bits::put above.
        // With the lead-in, the rules fill 3 + 50 + 50 = 103 bits, or 13 of the 20 bytes.
        for (int i = 0; i < 12; ++i) writer.write(widths[i], fields[i]);
    }
    // Must come before the array is read back, so that bits still held by the writer reach it.
    writer.flush();

    CMemoryInputStream in(data, sizeof data);
    BitReader reader(in, 0);
    EXPECT_EQ(reader.read(3), 5u);
    TimeRule a, b;
    a.read(reader);
    b.read(reader);
    EXPECT_EQ(a.start.month, 12);
    EXPECT_EQ(a.start.day, 24);
    EXPECT_EQ(a.start.hour, 22);
    EXPECT_EQ(a.start.minute, 30);
    EXPECT_EQ(a.end.month, 1);
    EXPECT_EQ(a.end.day, 6);
    EXPECT_EQ(a.end.hour, 5);
    EXPECT_EQ(a.end.minute, 45);
    EXPECT_EQ(a.weekdays, 0x41);
    EXPECT_EQ(a.needsConditionA, 0);
    EXPECT_EQ(a.needsConditionB, 1);
    EXPECT_EQ(a.lastInGroup, 0);
    EXPECT_EQ(b.start.hour, 7);
    EXPECT_EQ(b.end.hour, 19);
    EXPECT_EQ(b.weekdays, 0x3E);
    EXPECT_EQ(b.lastInGroup, 1);
    // Nights of weekends over the holidays: 23:00 on Sunday 2022-12-25
    // matches; Saturday 24th is the window's excluded first day.
    EXPECT_TRUE(DateTime::matchesRule(a, at(12, 25, 23, 0, 2022), false, true));
    // Same moment as above, but the rule has needsConditionB set and the last argument is now
    // false.
    EXPECT_FALSE(DateTime::matchesRule(a, at(12, 25, 23, 0, 2022), false, false));
    EXPECT_FALSE(DateTime::matchesRule(a, at(12, 24, 23, 0, 2022), false, true));
    // Tuesday is bit 2, which 0x41 (bits 0 and 6, Sunday and Saturday) lacks; the date also lies
    // before the window.
    EXPECT_FALSE(DateTime::matchesRule(a, at(12, 20, 23, 0, 2022), false, true));  // Tuesday
}

TEST(TimeRule, DefaultRuleAndPointOrder) {
    const TimeRule r;
    EXPECT_EQ(r.weekdays, 127);
    EXPECT_EQ(r.needsConditionA, 0);
    EXPECT_EQ(r.needsConditionB, 0);
    EXPECT_EQ(r.lastInGroup, 1);
    // The month decides before the later fields are looked at, so 23:59 on 31 January still sorts
    // before 00:00 on 1 February.
    EXPECT_TRUE(TimePoint::less(point(1, 31, 23, 59), point(2, 1, 0, 0)));
    EXPECT_TRUE(TimePoint::less(point(3, 5, 6, 7), point(3, 5, 6, 8)));
    EXPECT_FALSE(TimePoint::less(point(3, 5, 6, 8), point(3, 5, 6, 8)));
    EXPECT_TRUE(TimePoint::greater(point(3, 6, 0, 0), point(3, 5, 23, 59)));
    // Equal points are neither less nor greater; the order is strict.
    EXPECT_FALSE(TimePoint::greater(point(3, 5, 0, 0), point(3, 5, 0, 0)));
}

TEST(TimeRule, DefaultRuleMatchesEveryMinuteButMidnight) {
    // Both window ends are excluded, so the all-day rule misses 00:00; the
    // stored data is written for exactly this behaviour.
    const TimeRule r;
    for (int minute = 0; minute < 24 * 60; ++minute) {
        // Minute 754, for example, becomes 12:34.
        const DateTime v = at(5, 7, minute / 60, minute % 60);
        ASSERT_EQ(DateTime::matchesRule(r, v, false, false), minute != 0) << minute;
    }
}

TEST(TimeRule, TimeWindows) {
    // The start is later than the end, so this window runs over midnight: 23:30 and 00:00 fall
    // inside, 12:00 outside.
    const TimeRule night = window(point(0, 0, 22, 0), point(0, 0, 6, 0));
    const TimeRule day = window(point(0, 0, 8, 0), point(0, 0, 20, 0));
    const struct {
        const TimeRule* rule;
        int hour, minute;
        bool match;
    } cases[] = {
        {&night, 23, 30, true}, {&night, 5, 59, true},  {&night, 0, 0, true},  {&night, 22, 0, false},
        {&night, 6, 0, false},  {&night, 12, 0, false}, {&night, 22, 1, true}, {&day, 8, 0, false},
        {&day, 20, 0, false},   {&day, 8, 1, true},     {&day, 19, 59, true},  {&day, 23, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTime::matchesRule(*c.rule, at(5, 7, c.hour, c.minute), false, false), c.match)
            << c.hour << ':' << c.minute;
    }
}

TEST(TimeRule, WeekdaysAndConditions) {
    // 0x3E sets bits 1 to 5. Both points are zero, so the time of day excludes just 00:00, and
    // noon leaves the weekday to decide.
    const TimeRule workdays = window(point(0, 0, 0, 0), point(0, 0, 0, 0), 0x3E);   // Monday..Friday
    EXPECT_TRUE(DateTime::matchesRule(workdays, at(5, 6, 12, 0), false, false));    // Monday
    EXPECT_TRUE(DateTime::matchesRule(workdays, at(5, 10, 12, 0), false, false));   // Friday
    EXPECT_FALSE(DateTime::matchesRule(workdays, at(5, 11, 12, 0), false, false));  // Saturday
    EXPECT_FALSE(DateTime::matchesRule(workdays, at(5, 12, 12, 0), false, false));  // Sunday

    TimeRule a;
    a.needsConditionA = 1;
    TimeRule b;
    b.needsConditionB = 1;
    const DateTime v = at(5, 7, 12, 0);
    EXPECT_FALSE(DateTime::matchesRule(a, v, false, false));
    EXPECT_FALSE(DateTime::matchesRule(a, v, false, true));
    EXPECT_TRUE(DateTime::matchesRule(a, v, true, false));
    EXPECT_FALSE(DateTime::matchesRule(b, v, true, false));
    EXPECT_TRUE(DateTime::matchesRule(b, v, false, true));
    // A weekday outside the week never matches.
    DateTime odd = v;
    // Set by hand after the date is built. The default mask 127 covers bits 0 to 6, and noon
    // passes the time check, so the weekday alone must reject this moment.
    odd.dayOfWeek = 9;
    EXPECT_FALSE(DateTime::matchesRule(TimeRule(), odd, false, false));
}

TEST(TimeRule, DateWindows) {
    // Dates are compared apart from the time of day: noon on 1 June is later than the start point,
    // yet the whole first day is expected not to match.
    const TimeRule summer = window(point(6, 1, 0, 0), point(8, 31, 0, 0));
    const TimeRule winter = window(point(12, 15, 0, 0), point(1, 15, 0, 0));
    // With no days given, whole months are compared and both end months are excluded, so 5
    // November and 10 March fail while 20 December and 28 February match.
    const TimeRule months = window(point(11, 0, 0, 0), point(3, 0, 0, 0));
    // With no month given, the window repeats monthly and covers days 2 to 9.
    const TimeRule days = window(point(0, 1, 0, 0), point(0, 10, 0, 0));
    const struct {
        const TimeRule* rule;
        int month, day;
        bool match;
    } cases[] = {
        {&summer, 7, 15, true},   {&summer, 6, 1, false},  {&summer, 6, 2, true},   {&summer, 8, 31, false},
        {&summer, 9, 1, false},   {&winter, 1, 1, true},   {&winter, 12, 31, true}, {&winter, 7, 1, false},
        {&winter, 12, 15, false}, {&months, 12, 20, true}, {&months, 2, 28, true},  {&months, 3, 10, false},
        {&months, 11, 5, false},  {&days, 4, 5, true},     {&days, 9, 5, true},     {&days, 9, 15, false},
    };
    for (const auto& c : cases) {
        // Noon keeps clear of the excluded 00:00, so a failure here points to the date part.
        EXPECT_EQ(DateTime::matchesRule(*c.rule, at(c.month, c.day, 12, 0), false, false), c.match)
            << c.month << '-' << c.day;
    }
}

}  // namespace
}  // namespace os
