// The address tables of the demo atlas: the names by which the address
// search finds the country, the towns below it and a town's streets, and
// where each street's data lies in its map, appended to the atlas index as
// its object attribute table (header word 28, flag bit 0).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapwriter/AddressNameTables.h"

namespace map {
class Atlas;
}

namespace map::demo {

// A classic map's streets as written: per street, its record number in the
// map's address directory, where its data lies in the file (0: none) and
// the bounds that data is stored against (x0, y0, x1, y1).
struct MapStreetPart {
    std::vector<std::uint32_t> records;
    std::vector<std::uint32_t> dataEntries;
    std::vector<std::array<std::int32_t, 4>> bounds;
};

// One classic map of the atlas and its streets.
struct StreetMap {
    std::uint32_t mapNumber = 0;
    MapStreetPart streets;
};

// The maps' countries, towns and streets with their names from the maps'
// address directories (in German and English), read through the open atlas.
// Countries of one German name are one object, whose towns are those of
// every map.  Maps that do not open or keep no directory give none.
map::writer::AddressTables collectAddressTables(map::Atlas& atlas, const std::vector<StreetMap>& maps);

// Appends the tables to the index file at indexPath (no atlas may have it
// open) and points its header at them; nothing for tables without objects.
// Throws std::runtime_error when the index cannot be read or written.
void appendAddressTables(const map::writer::AddressTables& tables, const std::string& indexPath);

}  // namespace map::demo
