/*
 * Translates the raw numbers of speed-camera records into the values the reader works with. The
 * functions hold no state and can be called in any order. Codes without a meaning and cut prefixes
 * come back as an empty optional, while an absent offset, time span or set of week days is
 * replaced by a default.
 */
#include "proto/speedcam/SpeedCamTables.h"

#include "base/datetime/DateTime.h"
#include "proto/speedcam/SpeedCamV2.pb.h"

namespace proto::speedcam {

std::optional<std::int32_t> routingClassOfVehicleClass(std::uint32_t code) {
    // Code 7 has no class although its neighbours do, so the cases cannot be folded into one
    // range.
    switch (code) {
    case 1:
        return 2;
    case 2:
    case 3:
    case 4:
    case 5:
        return static_cast<std::int32_t>(code) + 1;
    case 6:
        return 7;
    case 8:
        return 0;
    case 9:
        return 1;
    default:
        return std::nullopt;
    }
}

}  // namespace proto::speedcam

namespace proto::speedcam_v2 {

namespace {

// The codes run in groups whose low byte counts in hexadecimal digits, as the
// files write them: 0x101..0x109 and then 0x110..0x118 follow each other.
struct CodeRun {
    std::uint32_t first;
    std::uint32_t last;
    std::int32_t firstType;
};

// The runs must not overlap, as the first match decides. Their types cover 0 to 41 without a gap,
// 0x399 filling in 33; codes between runs, such as 0x10A, have none.
constexpr CodeRun kCodeRuns[] = {
    {0x101, 0x109, 0},  {0x110, 0x118, 9},  {0x201, 0x209, 18},
    {0x210, 0x215, 27}, {0x301, 0x308, 34}, {0x399, 0x399, 33},
};

}  // namespace

std::optional<std::int32_t> warningTypeOfCode(std::uint32_t code, bool hasSpeedLimit) {
    for (const CodeRun& run : kCodeRuns) {
        if (code < run.first || code > run.last) continue;
        // For example, 0x212 lies in the run from 0x210: 27 + 2 = 29.
        const std::int32_t type = run.firstType + static_cast<std::int32_t>(code - run.first);
        if (!hasSpeedLimit && (type == kSpeedWarningType || type == kAverageSpeedWarningType))
            return std::nullopt;
        return type;
    }
    return std::nullopt;
}

std::uint8_t directionsCode(std::uint32_t directions) {
    // Bit 0 weighs 2 and bit 1 weighs 1 in the kept code.
    return static_cast<std::uint8_t>((directions & 1u) << 1 | (directions >> 1 & 1u));
}

std::uint16_t scopeEndOffset(const ScopeLink& scope) {
    return scope.has_to_offset() ? static_cast<std::uint16_t>(scope.to_offset()) : std::uint16_t{0xFFFF};
}

std::uint8_t weekDaysMask(std::uint32_t weekDays) {
    // Higher bits are dropped before the test for zero, so 0x80 also means every day.
    const std::uint8_t days = static_cast<std::uint8_t>(weekDays & 0x7Fu);
    return days != 0 ? days : std::uint8_t{0x7F};
}

os::TimeRule controllerPeriod(const Controller& controller) {
    os::TimeRule period;
    if (!controller.has_time_span()) return period;
    const TimeSpan& span = controller.time_span();
    // An absent begin or end reads from the default instance: 00:00.
    period.start.hour = static_cast<std::uint8_t>(span.begin().hour());
    period.start.minute = static_cast<std::uint8_t>(span.begin().minute());
    period.end.hour = static_cast<std::uint8_t>(span.end().hour());
    period.end.minute = static_cast<std::uint8_t>(span.end().minute());
    period.weekdays = weekDaysMask(span.week_days());
    return period;
}

bool controllerActs(const os::TimeRule& period, const os::DateTime& localTime) {
    return os::DateTime::matchesRule(period, localTime, false, false);
}

std::optional<RecordLength> readRecordLength(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return std::nullopt;
    // Tested before asking for a second byte, so a one-byte prefix at the very end still reads.
    if (data[0] < 0x80) return RecordLength{data[0], 1};
    if (size < 2) return std::nullopt;
    // 81 05 gives 1 * 256 + 5 = 261. Only the prefix is checked against size, not the record it
    // announces.
    return RecordLength{(data[0] & 0x7Fu) << 8 | data[1], 2};
}

}  // namespace proto::speedcam_v2
