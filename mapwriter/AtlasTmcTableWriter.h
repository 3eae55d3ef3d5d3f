// The traffic location table an atlas index may carry for its group: a bit
// block of a small header and three tables of fixed-width records, each
// keyed by (country index, location table number, location code) and sorted
// by that key, written back to back without alignment:
//
//   16 record count, 8 country width, 8 table width, 8 country base,
//   8 table base; the link records {key, link 0, link 1}; a 16-bit count and
//   the segment records {key, first, second, third}; a 16-bit count and the
//   alias records {key, further}.
//
// Countries and table numbers are given whole; the writer stores them less
// the bases, in the widths, both fitted to the records unless given.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace map::writer {

struct AtlasTmcKey {
    std::uint32_t country = 0;  // row of the country table
    std::uint32_t table = 0;    // location table number
    std::uint16_t code = 0;
};

// The next location code in direction 0 and in direction 1; 0 = none.
struct AtlasTmcLink {
    AtlasTmcKey key;
    std::uint16_t link0 = 0;
    std::uint16_t link1 = 0;
};

struct AtlasTmcSegment {
    AtlasTmcKey key;
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint16_t third = 0;
};

struct AtlasTmcAlias {
    AtlasTmcKey key;
    std::uint16_t further = 0;
};

struct AtlasTmcTableDescription {
    std::vector<AtlasTmcLink> links;
    std::vector<AtlasTmcSegment> segments;
    std::vector<AtlasTmcAlias> aliases;
    // Fitted unless given: the bases are the smallest country and table
    // number of all records (0 without records), the widths the bit widths
    // of the largest stored values.
    std::optional<std::uint8_t> countryBase, tableBase;
    std::optional<std::uint8_t> countryWidth, tableWidth;
    // False keeps the records in the given order.
    bool sortRecords = true;
    // Counts written in place of the real ones, for tables that claim more
    // records than they hold.
    std::optional<std::uint16_t> linkCount, segmentCount, aliasCount;
};

std::vector<std::uint8_t> writeAtlasTmcTable(const AtlasTmcTableDescription& table);

// An atlas index (as writeAtlasIndex makes it) with the table appended at
// the next multiple of 4 and header offset 148 pointing at it; the table's
// position is returned through position when given.
std::vector<std::uint8_t> withAtlasTmcTable(std::vector<std::uint8_t> index,
                                            const std::vector<std::uint8_t>& table,
                                            std::uint32_t* position = nullptr);

}  // namespace map::writer
