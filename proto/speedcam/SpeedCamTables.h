// What the numbers of a speed-camera database record stand for, as the
// database reader keeps them: the warning types behind the type codes, the
// routing class behind a vehicle class code, the direction code, the record
// length prefix, the end of a stretch and the period in which a controller
// acts.  Turning a whole record into warnings is the reader's own work; these
// are the tables it goes by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/datetime/TimeRule.h"

namespace os {
struct DateTime;
}  // namespace os

namespace proto::speedcam {

// The routing class of the vehicles a speed limit is meant for: 1 -> 2 (cars
// and every vehicle kind without a row of its own), 2..5 -> 3..6, 6 -> 7
// (trucks), 8 -> 0 (pedestrians), 9 -> 1 (bicycles); no class for any other
// code, so such a limit applies to no vehicle.
std::optional<std::int32_t> routingClassOfVehicleClass(std::uint32_t code);

}  // namespace proto::speedcam

namespace proto::speedcam_v2 {

class Controller;
class ScopeLink;

// The warning types of the warnings subsystem that need a speed to compare
// the vehicle's with.
inline constexpr std::int32_t kSpeedWarningType = 0;
inline constexpr std::int32_t kAverageSpeedWarningType = 1;

// The warning type a controller's type code stands for (0x101.. -> 0..,
// 0x201.. -> 18.., 0x301..0x308 -> 34..41, 0x399 -> 33); none for a code the
// table lacks, and none for the two speed types when the controller has no
// speed limit to check against.
std::optional<std::int32_t> warningTypeOfCode(std::uint32_t code, bool hasSpeedLimit);

// The direction code kept from the two flag bits of `directions`: 3 for
// both, 2 for bit 0 alone, 1 for bit 1 alone, 0 for neither.
std::uint8_t directionsCode(std::uint32_t directions);

// The end of a stretch on its road element, in the 16 bits the reader keeps;
// 0xFFFF (the element's end) when the stretch gives none.
std::uint16_t scopeEndOffset(const ScopeLink& scope);

// The days of the week in the low seven bits (bit 0 Sunday); a mask without
// any of them means every day (127).
std::uint8_t weekDaysMask(std::uint32_t weekDays);

// The period a controller acts in, as hour and minute bytes of its begin and
// end and the week days.  Without a time span, the default period: every
// day, begin and end 00:00 (so every minute but midnight).
os::TimeRule controllerPeriod(const Controller& controller);

// Whether a controller of that period acts at the local time: its week day
// in the mask, and the (hour, minute) strictly between begin and end, or,
// when the period runs over midnight or begin equals end, strictly after
// begin or strictly before end.  Seconds play no part.
bool controllerActs(const os::TimeRule& period, const os::DateTime& localTime);

// Where the records of a database file begin: after the two 32-bit words at
// its start.
inline constexpr std::size_t kFirstRecordOffset = 8;
// The longest record a two-byte length can announce.
inline constexpr std::uint32_t kLongestRecord = 0x7FFF;

// The length prefix in front of each record: one byte below 0x80, else two
// bytes, the first's low seven bits high ((b0 & 0x7F) * 256 + b1).
struct RecordLength {
    std::uint32_t length = 0;
    // 1 or 2: the bytes the prefix takes.
    std::uint32_t prefixSize = 0;
};

// The prefix at the start of the bytes; none when they end inside it.
std::optional<RecordLength> readRecordLength(const std::uint8_t* data, std::size_t size);

}  // namespace proto::speedcam_v2
