// Small records that the NMEA sentence parser and the SiRF receiver keep in
// their state: a short fixed text (talker and sentence names), an item of the
// parser's queue of pending items, and the triple the SiRF receiver compares
// to notice a change.
#pragma once

#include <cstdint>

#include "base/collections/ByteBuffer.h"

namespace gps {

// Up to 16 8-bit characters, not terminated.
struct GpsFixedText {
    static constexpr std::uint32_t kCapacity = 16;

    char text[kCapacity];
    std::uint32_t length;  // bytes in use, 0..16

    // Zero means equal.  A null or empty text gives 0 against an empty
    // record and 1 otherwise; else the first differing byte of the common
    // part decides (its unsigned difference, as memcmp), and with a common
    // part alike the record's length minus length.
    std::int32_t compare(const char* other, std::uint32_t otherLength) const;
};

struct NmeaPendingItem {
    std::int32_t kind = 0;
    std::int32_t value = 0;
    os::ByteBuffer bytes;
};

struct SirfTriple {
    std::uint16_t first;
    std::uint16_t second;
    float value;

    // first, then second, then value decide; values that do not order
    // (NaN) count as greater, so a stored NaN is always taken as a change.
    static std::int32_t compare(const SirfTriple& a, const SirfTriple& b);
};

}  // namespace gps
