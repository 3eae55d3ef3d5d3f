/*
 * Checks the conversions from raw speed-camera fields to table values: type codes, vehicle
 * classes, direction flags, scope ends, record lengths and the period in which a controller acts.
 * Most tests loop over a table of inputs and expected results, with a trace naming the row that
 * failed. Where field presence or wire order matters, the input is a handwritten byte string that
 * goes through parsed. The period tests take two steps: controllerPeriod turns a Controller into
 * an os::TimeRule, and controllerActs asks that rule about a time built by at.
 */
#include "proto/speedcam/SpeedCamTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "base/datetime/DateTime.h"
#include "base/streams/ProtobufStreams.h"
#include "proto/speedcam/SpeedCamV2.pb.h"

namespace proto::speedcam_v2 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A failed parse is reported with EXPECT, because ASSERT cannot be used in a function that returns
// a value. The test then goes on with whatever the message holds.
template <class M>
M parsed(const Bytes& bytes) {
    M message;
    EXPECT_TRUE(os::protobuf::parseFromData(message, bytes.data(), bytes.size()));
    return message;
}

// The codes count in decimal digits written as hexadecimal, so 0x109 is followed by 0x110. Type 33
// belongs to 0x399, which stands apart from its run, so 0x301 starts at 34. The flag is true
// throughout because 0x101 and 0x102 give no type without it.
TEST(WarningTypeOfCode, EveryCodeOfTheTableGivesItsType) {
    struct Row {
        std::uint32_t code;
        std::int32_t type;
    };
    const Row table[] = {
        {0x101, 0},  {0x102, 1},  {0x103, 2},  {0x104, 3},  {0x105, 4},  {0x106, 5},  {0x107, 6},
        {0x108, 7},  {0x109, 8},  {0x110, 9},  {0x111, 10}, {0x112, 11}, {0x113, 12}, {0x114, 13},
        {0x115, 14}, {0x116, 15}, {0x117, 16}, {0x118, 17}, {0x201, 18}, {0x202, 19}, {0x203, 20},
        {0x204, 21}, {0x205, 22}, {0x206, 23}, {0x207, 24}, {0x208, 25}, {0x209, 26}, {0x210, 27},
        {0x211, 28}, {0x212, 29}, {0x213, 30}, {0x214, 31}, {0x215, 32}, {0x301, 34}, {0x302, 35},
        {0x303, 36}, {0x304, 37}, {0x305, 38}, {0x306, 39}, {0x307, 40}, {0x308, 41}, {0x399, 33},
    };
    std::set<std::int32_t> types;
    for (const Row& row : table) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(warningTypeOfCode(row.code, true), row.type);
        types.insert(row.type);
    }
    // Each of the 42 types has exactly one code.
    EXPECT_EQ(types.size(), 42u);
    // With 42 different types, a smallest of 0 and a largest of 41 leave no gap in the range.
    EXPECT_EQ(*types.begin(), 0);
    EXPECT_EQ(*types.rbegin(), 41);
}

// 0x10101 would pass for 0x101 if the lookup kept only the low 16 bits.
TEST(WarningTypeOfCode, CodesBetweenAndAroundTheRunsStandForNoType) {
    // The gaps are where the codes' hexadecimal digits would be read as
    // decimal ones (0x10A..0x10F) and the edges of every run.
    for (const std::uint32_t code :
         {0x0u, 0x100u, 0x10Au, 0x10Fu, 0x119u, 0x120u, 0x200u, 0x20Au, 0x20Fu, 0x216u, 0x300u, 0x309u,
          0x310u, 0x398u, 0x39Au, 0x401u, 0x10101u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(warningTypeOfCode(code, true), std::nullopt);
        // An unknown code has to give no type whatever the speed limit flag says.
        EXPECT_EQ(warningTypeOfCode(code, false), std::nullopt);
    }
}

TEST(WarningTypeOfCode, TheSpeedTypesNeedTheControllersSpeedLimitPresent) {
    struct Case {
        const char* name;
        Bytes controller;  // warning_types 0x101, 0x102, 0x103 and maybe a limit
        std::optional<std::int32_t> speed, averageSpeed;
    };
    // In these bytes 0x18 is the tag of field 3 and 0x81 0x02 is the varint 1 + 2 * 128 = 0x101.
    // The tag 0x20 is field 4, the speed limit, and 0x3C is 60.
    const Case cases[] = {
        {"no limit", {0x18, 0x81, 0x02, 0x18, 0x82, 0x02, 0x18, 0x83, 0x02}, std::nullopt, std::nullopt},
        // Presence counts, not the value: a limit of 0 is still a limit.
        {"limit 0", {0x18, 0x81, 0x02, 0x18, 0x82, 0x02, 0x18, 0x83, 0x02, 0x20, 0x00}, 0, 1},
        {"limit 60", {0x18, 0x81, 0x02, 0x18, 0x82, 0x02, 0x18, 0x83, 0x02, 0x20, 0x3C}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Controller controller = parsed<Controller>(c.controller);
        // Has to stop the test on failure, since the lines below index elements 0 to 2.
        ASSERT_EQ(controller.warning_types_size(), 3);
        EXPECT_EQ(warningTypeOfCode(controller.warning_types(0), controller.has_speed_limit()), c.speed);
        EXPECT_EQ(warningTypeOfCode(controller.warning_types(1), controller.has_speed_limit()),
                  c.averageSpeed);
        // Other types do not care.
        EXPECT_EQ(warningTypeOfCode(controller.warning_types(2), controller.has_speed_limit()), 2);
    }
}

// Classes 1 to 6 map to one more than themselves, while 8 and 9 map to 0 and 1. Code 0x101 guards
// against a lookup by the low byte, which would find class 1.
TEST(RoutingClassOfVehicleClass, FollowsTheTable) {
    struct Row {
        std::uint32_t code;
        std::optional<std::int32_t> routingClass;
    };
    const Row table[] = {
        {0, std::nullopt},
        {1, 2},
        {2, 3},
        {3, 4},
        {4, 5},
        {5, 6},
        {6, 7},
        {7, std::nullopt},
        {8, 0},
        {9, 1},
        {10, std::nullopt},
        {0x101, std::nullopt},
        {0xFFFFFFFFu, std::nullopt},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(speedcam::routingClassOfVehicleClass(row.code), row.routingClass);
    }
}

// Bit 0 of the input becomes bit 1 of the code and bit 1 becomes bit 0. So 5, binary 101, gives 2:
// its lowest bit moves up and bit 2 is dropped.
TEST(DirectionsCode, SwapsTheTwoFlagBitsAndIgnoresTheRest) {
    struct Row {
        std::uint32_t directions;
        std::uint8_t code;
    };
    const Row table[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {4, 0}, {5, 2}, {0xFFFFFFFEu, 1}, {0xFFFFFFFFu, 3}};
    for (const Row& row : table) {
        SCOPED_TRACE(row.directions);
        EXPECT_EQ(directionsCode(row.directions), row.code);
    }
}

TEST(ScopeEndOffset, AnAbsentEndReachesTheEndOfTheElement) {
    struct Case {
        Bytes scope;
        std::uint16_t end;
    };
    // Tag 0x18 carries the end offset. For 0xC5 0xE8 0x04 the varint is 0x45 + (0x68 << 7) + (4 <<
    // 14) = 0x13445, which is cut to 0x3445. The last row, 0xFFFE, is a given end just below the
    // value that an absent one gets.
    const Case cases[] = {
        {{0x08, 0x07, 0x10, 0x05}, 0xFFFF},              // link 7 from 5, no end
        {{0x08, 0x07, 0x18, 0x00}, 0},                   // an end of 0 is kept as 0
        {{0x08, 0x07, 0x18, 0xC8, 0x01}, 200},           //
        {{0x08, 0x07, 0x18, 0xC5, 0xE8, 0x04}, 0x3445},  // 0x13445: the low 16 bits
        {{0x08, 0x07, 0x18, 0xFE, 0xFF, 0x03}, 0xFFFE},  //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        EXPECT_EQ(scopeEndOffset(parsed<ScopeLink>(c.scope)), c.end);
    }
}

// In the long form the low seven bits of the first byte are the high part of the length, and the
// second byte is the low part: 0x81 0x05 is 1 * 256 + 5 = 261. This is not a varint, and its
// largest value is 0x7FFF.
TEST(RecordLength, OneByteBelow0x80ElseTwo) {
    struct Case {
        Bytes bytes;
        std::optional<std::uint32_t> length;
        std::uint32_t prefixSize;
    };
    const Case cases[] = {
        {{0x00}, 0, 1},         {{0x05, 0x81}, 5, 1},  // the next byte is the record's
        {{0x7F}, 127, 1},       {{0x81, 0x05}, 261, 2},
        {{0x80, 0x7F}, 127, 2},  // a long form of a short length is read as it stands
        {{0x80, 0x80}, 128, 2}, {{0xFF, 0xFF, 0x01}, 32767, 2},
        {{}, std::nullopt, 0},  {{0x81}, std::nullopt, 0},  // cut between the two bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const std::optional<RecordLength> length = readRecordLength(c.bytes.data(), c.bytes.size());
        // Stops on a mismatch, so that the expected length is not dereferenced below when it is
        // empty.
        ASSERT_EQ(length.has_value(), c.length.has_value());
        // Rows without a length end here, so their prefixSize of 0 is not compared.
        if (!length) continue;
        EXPECT_EQ(length->length, *c.length);
        EXPECT_EQ(length->prefixSize, c.prefixSize);
    }
}

// A local time on a day of the week of 5 to 11 May 2024 (Sunday to Saturday).
os::DateTime at(int dayOfWeek, int hour, int minute, int second = 0) {
    const os::DateTime t = os::DateTime::fromFields(2024, 5, 5 + dayOfWeek, hour, minute, second, 0, false);
    // The weekday mask tests rely on days counted from Sunday as 0, so the date's own weekday is
    // checked against the argument.
    EXPECT_EQ(t.dayOfWeek, dayOfWeek);
    return t;
}

// Leaves the weekdays unset; a test that cares about them sets them afterwards. The begin may be
// later than the end, which makes a period over midnight.
Controller withTimeSpan(int beginHour, int beginMinute, int endHour, int endMinute) {
    Controller controller;
    TimeSpan* span = controller.mutable_time_span();
    span->mutable_begin()->set_hour(static_cast<std::uint32_t>(beginHour));
    span->mutable_begin()->set_minute(static_cast<std::uint32_t>(beginMinute));
    span->mutable_end()->set_hour(static_cast<std::uint32_t>(endHour));
    span->mutable_end()->set_minute(static_cast<std::uint32_t>(endMinute));
    return controller;
}

TEST(ControllerPeriod, WeekDaysWithoutTheLowSevenBitsMeanEveryDay) {
    struct Case {
        std::uint32_t weekDays;
        std::uint8_t mask;
    };
    // Only the low seven bits count, and if they are all zero the mask becomes 0x7F. So 0x181
    // keeps 0x01, while 0x80 keeps nothing and means every day.
    const Case cases[] = {{0x80, 0x7F}, {0x00, 0x7F},  {0x41, 0x41},
                          {0x7F, 0x7F}, {0x181, 0x01}, {0xC2, 0x42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weekDays);
        EXPECT_EQ(weekDaysMask(c.weekDays), c.mask);
        // A period from 00:00 to 00:00 leaves out only midnight itself, so at noon the weekday
        // alone decides.
        Controller controller = withTimeSpan(0, 0, 0, 0);
        controller.mutable_time_span()->set_week_days(c.weekDays);
        const os::TimeRule period = controllerPeriod(controller);
        EXPECT_EQ(period.weekdays, c.mask);
        // Bit 0 is Sunday: the mask 0x41 acts on days 0 and 6 and on none between.
        for (int day = 0; day < 7; ++day)
            EXPECT_EQ(controllerActs(period, at(day, 12, 0)), (c.mask >> day & 1) != 0) << "day " << day;
    }
}

TEST(ControllerPeriod, WithoutATimeSpanEveryDayFromMidnightToMidnight) {
    Controller controller;
    // Gives the controller some content while its time span stays absent.
    controller.set_speed_limit(50);
    const os::TimeRule period = controllerPeriod(controller);
    EXPECT_EQ(period.weekdays, 0x7F);
    EXPECT_EQ(period.start.hour, 0);
    EXPECT_EQ(period.start.minute, 0);
    EXPECT_EQ(period.end.hour, 0);
    EXPECT_EQ(period.end.minute, 0);
    // A time span without begin and end reads the same, its days aside.
    Controller empty;
    empty.mutable_time_span()->set_week_days(0x02);
    const os::TimeRule emptyPeriod = controllerPeriod(empty);
    EXPECT_EQ(emptyPeriod.start.hour, 0);
    EXPECT_EQ(emptyPeriod.end.minute, 0);
    EXPECT_EQ(emptyPeriod.weekdays, 0x02);
}

TEST(ControllerPeriod, ReadsTheTimesOfDayMinuteFirst) {
    // 08 1E 10 07: field 1 (minute) 30, field 2 (hour) 7.
    const TimeSpan_TimeOfDay time = parsed<TimeSpan_TimeOfDay>({0x08, 0x1E, 0x10, 0x07});
    Controller controller;
    *controller.mutable_time_span()->mutable_begin() = time;
    // The end was never set and reads as 00:00, so the period runs from 07:30 to midnight. The
    // begin minute itself lies outside it, which is why 07:31 acts and 07:30 does not.
    const os::TimeRule period = controllerPeriod(controller);
    EXPECT_EQ(period.start.hour, 7);
    EXPECT_EQ(period.start.minute, 30);
    EXPECT_TRUE(controllerActs(period, at(3, 7, 31)));
    EXPECT_FALSE(controllerActs(period, at(3, 7, 30)));
}

// Covers a begin before the end, a begin after it, and both equal. With equal ends the period is
// the whole day but for that one minute.
TEST(ControllerActs, StrictlyInsideThePeriodToTheMinute) {
    struct Case {
        const char* name;
        Controller controller;
        // Expected result for a minute counted from midnight. For 08:00-20:00 the first acting
        // minute is 481 and the last is 1199, as both ends are excluded.
        bool (*acts)(int minuteOfDay);
    };
    const Case cases[] = {
        {"08:00-20:00", withTimeSpan(8, 0, 20, 0),
         [](int m) { return m >= 8 * 60 + 1 && m <= 19 * 60 + 59; }},
        {"22:00-06:00", withTimeSpan(22, 0, 6, 0),
         [](int m) { return m >= 22 * 60 + 1 || m <= 5 * 60 + 59; }},
        {"12:30-12:30", withTimeSpan(12, 30, 12, 30), [](int m) { return m != 12 * 60 + 30; }},
        {"no time span", Controller(), [](int m) { return m != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const os::TimeRule period = controllerPeriod(c.controller);
        // Tries all 1440 minutes on the same day, so a period over midnight is tested for its late
        // and its early part alike.
        for (int m = 0; m < 24 * 60; ++m) {
            // Seconds play no part: the last second of a minute counts as its first.
            EXPECT_EQ(controllerActs(period, at(2, m / 60, m % 60)), c.acts(m)) << m / 60 << ":" << m % 60;
            EXPECT_EQ(controllerActs(period, at(2, m / 60, m % 60, 59)), c.acts(m))
                << m / 60 << ":" << m % 60;
        }
    }
}

}  // namespace
}  // namespace proto::speedcam_v2
