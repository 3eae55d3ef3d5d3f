// The routing index of a map: a header of seven 32-bit values P0-P6 and
// seven 5-bit widths W0-W6 (bits low first), then the tables at the byte
// positions the header gives:
//   P1 entries:   start (W0), count (W1), two 32-bit values
//   P0 links:     element id (32), value (W4), flag (1)
//   P3 map rows:  row index (W5), row count (W6)
//   P4 rows:      W4 filler bits, first value record (W2), count (W3)
//   P2 values:    element id (32), value (bitlen(P5)), one spare bit
// P5 is the largest value of P2, P6 the number of map rows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace map::writer {

struct RoutingIndexLink {
    std::uint32_t element = 0;
    std::uint32_t value = 0;
    bool flag = false;
};

struct RoutingIndexEntry {
    // Written one after the other in table P0; the entry's start and count
    // name them unless overridden.
    std::vector<RoutingIndexLink> links;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::optional<std::uint32_t> start;
    std::optional<std::uint32_t> count;
};

struct RoutingIndexDescription {
    std::vector<RoutingIndexEntry> entries;
    // Per map number: its (element id, value) records, written as given
    // (sorted by id for a sound table).  A map without records gets a row
    // count of 0.
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> valuesByMap;
    // Bytes before the header (the header offset; at least 1).
    std::uint32_t leading = 4;
    // Written in place of the real ones (broken tables).
    std::optional<std::array<std::uint32_t, 7>> positions;
    std::optional<std::array<std::uint32_t, 7>> widths;
};

struct WrittenRoutingIndex {
    std::vector<std::uint8_t> bytes;
    std::uint32_t headerOffset = 0;
    std::array<std::uint32_t, 7> positions{};
    std::array<std::uint32_t, 7> widths{};
};

WrittenRoutingIndex writeRoutingIndex(const RoutingIndexDescription& d);

}  // namespace map::writer
