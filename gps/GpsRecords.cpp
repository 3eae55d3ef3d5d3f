/*
 * Orders two small record types three-way by sign, so that callers can test for equality or for
 * order: texts by their bytes and then by length, triples member by member until one differs.
 */
#include "gps/GpsRecords.h"

#include <cstdint>

namespace gps {

std::int32_t GpsFixedText::compare(const char* other, std::uint32_t otherLength) const {
    if (other == nullptr || otherLength == 0) return length == 0 ? 0 : 1;
    // The record never holds more than its 16 bytes, whatever its length says.
    const std::uint32_t stored = length < kCapacity ? length : kCapacity;
    const std::uint32_t common = stored < otherLength ? stored : otherLength;
    for (std::uint32_t i = 0; i < common; ++i) {
        const int a = static_cast<unsigned char>(text[i]);
        const int b = static_cast<unsigned char>(other[i]);
        if (a != b) return a - b;
    }
    // Wide enough that a huge length still compares as longer.
    const std::int64_t difference =
        static_cast<std::int64_t>(length) - static_cast<std::int64_t>(otherLength);
    // Two bytes against a length of 0xFFFFFFFF differ by -4294967293, which a plain cast would
    // turn into a positive 3.
    if (difference < INT32_MIN) return INT32_MIN;
    if (difference > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(difference);
}

std::int32_t SirfTriple::compare(const SirfTriple& a, const SirfTriple& b) {
    if (a.first != b.first) return static_cast<std::int32_t>(a.first) - static_cast<std::int32_t>(b.first);
    if (a.second != b.second)
        return static_cast<std::int32_t>(a.second) - static_cast<std::int32_t>(b.second);
    // A NaN on either side fails this test and the next, and so ends at 1.
    if (a.value < b.value) return -1;
    if (a.value == b.value) return 0;
    return 1;
}

}  // namespace gps
