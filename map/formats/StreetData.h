// The street entries of a vector map's additional information: the buildings
// on a street, its crossings with other streets and the house number ranges
// along its geometry, from which single house numbers are interpolated.
// These are the readers that need no map; the map operations over them live
// with the vector maps (VectorMapStreets.cpp, TmcLocationTables.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"

namespace os {
class BitReader;
class InputStream;
}  // namespace os

namespace map {

// The section header values a street entry is read with.  w0 to w9 are the
// widths of: range group count, point count, point, range count, then the
// six fields of a range.
struct StreetDataHeader {
    std::uint8_t version = 0;
    std::uint8_t countWidth = 0;
    // Only the traffic layout from version 5 on has one.
    std::uint8_t extraWidth = 0;
    std::array<std::uint8_t, 10> widths{};
    // Entries start at byte data reference + base of stream.
    std::uint32_t base = 0;
    // Not owned: the map's stream or the caller's.
    os::InputStream* stream = nullptr;
};

struct HouseNumberRange {
    std::uint32_t firstPoint = 0;
    std::uint32_t lastPoint = 0;
    std::uint32_t leftFirst = 0;
    std::uint32_t leftLast = 0;
    std::uint32_t rightFirst = 0;
    std::uint32_t rightLast = 0;
};

struct HouseNumber {
    std::uint32_t number = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const HouseNumber&) const = default;
};

class AdditionalInfo {
public:
    // The most numbers one interpolation call appends: one range gives up
    // to 200,000, and a few bytes of a damaged entry could ask for millions
    // (each becomes a found object).
    static constexpr std::size_t kMaxHouseNumbers = 1u << 18;

    // The header at the start of a street-data stream of its own: version,
    // count width, the extra width (withExtraWidth and version > 4) and the
    // ten widths, 5 bits each, then aligned to a byte; base = that byte - 1.
    static void readExternalHeader(os::InputStream& stream, bool withExtraWidth, StreetDataHeader& out);
    // Passes over count range groups.  A group larger than what is left of
    // the stream throws os::IOException.
    static void skipRangeGroups(std::uint32_t count, const std::array<std::uint8_t, 10>& widths,
                                os::BitReader& reader);
    // The number of groups worth reading: 0 when a group has no bits (its
    // point and range counts are then 0); a count that cannot fit in what
    // is left of the stream throws os::IOException.
    static std::uint32_t checkRangeGroupCount(std::uint32_t count, const std::array<std::uint8_t, 10>& widths,
                                              os::BitReader& reader);
    // The six fields of one range, widths w4 to w9.
    static HouseNumberRange readRange(const std::array<std::uint8_t, 10>& widths, os::BitReader& reader);
};

// Moves the reader forward by n bits; more than are left throws
// os::IOException.
void skipStreetBits(os::BitReader& reader, std::uint64_t n);

// Appends the house numbers of every range whose point indexes lie in
// points, in walking order; cosine scales x differences (Q15, 32768 = 1.0).
void interpolateHouseNumbers(const std::vector<os::Point>& points,
                             const std::vector<HouseNumberRange>& ranges, std::int32_t cosine,
                             std::vector<HouseNumber>& out);

}  // namespace map
