// Street entries of a map's additional information: the buildings on a
// street, its crossings with other streets and its house number range
// groups, in the classic layout or in the traffic layout (range groups
// first, then buildings, no crossings).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace map::writer {

struct StreetRange {
    std::uint32_t firstPoint = 0;
    std::uint32_t lastPoint = 0;
    std::uint32_t leftFirst = 0;
    std::uint32_t leftLast = 0;
    std::uint32_t rightFirst = 0;
    std::uint32_t rightLast = 0;
};

struct StreetRangeGroup {
    // Raw point values of the header's point width; their coding belongs to
    // the map class that reads them.
    std::vector<std::uint64_t> points;
    std::vector<StreetRange> ranges;
};

struct StreetCrossing {
    // Reference index of the other street's name; none writes the field
    // with its presence bit clear.
    std::optional<std::uint32_t> name;
    // Stored values: offsets from the street's bounds origin, shifted right
    // by 31 - coordinate bits.
    std::uint32_t x1 = 0;
    std::uint32_t y1 = 0;
    std::uint32_t x2 = 0;
    std::uint32_t y2 = 0;
    // Outline points, two values of the coordinate bits each.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> outline;
};

struct StreetEntry {
    // Building record offsets from the map's object id base.
    std::vector<std::uint32_t> buildings;
    // 0: the width of the largest id; 32 is written as 0.
    std::uint8_t buildingIdWidth = 0;
    std::vector<StreetCrossing> crossings;
    std::vector<StreetRangeGroup> groups;
    // Counts written in place of the real ones (broken entries).
    std::optional<std::uint32_t> buildingCount;
    std::optional<std::uint32_t> crossingCount;
    std::optional<std::uint32_t> groupCount;
};

enum class StreetLayout { Classic, Traffic };

struct StreetSectionHeader {
    std::uint8_t version = 3;
    std::uint8_t countWidth = 0;
    // Written in the traffic layout's own header from version 5 on.
    std::uint8_t extraWidth = 0;
    // Range group count, point count, point, range count, the six range
    // fields.
    std::array<std::uint8_t, 10> widths{};
};

// What the crossing fields of an entry are sized by: the map's name
// reference width (presence bit included), the bit lengths of the street's
// bounds width and height (shifted), the outline point count width (header
// word 96) and the coordinate bits.
struct StreetCrossingLayout {
    int referenceWidth = 0;
    int xBits = 0;
    int yBits = 0;
    int outlineCountBits = 0;
    int coordinateBits = 31;
};

// Widths that hold every count (forced ones too) and value of the entries;
// pointBits is the width of the raw point values.
StreetSectionHeader fitStreetHeader(const std::vector<StreetEntry>& entries, std::uint8_t version,
                                    int pointBits);

// One entry, padded to a byte at its end.  Crossings are written from
// version 3 on, and only in the classic layout.
std::vector<std::uint8_t> writeStreetEntry(const StreetSectionHeader& header, const StreetEntry& entry,
                                           StreetLayout layout, const StreetCrossingLayout& crossings);

// The header of a street-data stream of its own: version, count width, the
// extra width (traffic layout, version above 4) and the ten widths, 5 bits
// each, padded to a byte.  Entries follow; an entry at byte p of the stream
// has the data reference p - (header size - 1).
std::vector<std::uint8_t> writeStreetSectionHeader(const StreetSectionHeader& header, StreetLayout layout);

}  // namespace map::writer
