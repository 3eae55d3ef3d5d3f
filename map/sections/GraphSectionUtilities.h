// Small lookups the road graph sections share.
#pragma once

#include <cstdint>
#include <vector>

#include "map/sections/GraphRecords.h"

namespace map {

class MapGraphSection;

// The column of key among the graph's sorted class masks: 0 for graphs
// before version 29, which keep no such masks, and for a key not among them.
std::uint32_t classMaskColumn(const MapGraphSection& section, std::uint32_t key);

// Reads the condition record list the graph header locates and appends its
// records to out; returns out's size.  Counts, widths and positions that do
// not fit the map throw MapFormatException.
std::size_t readConditionRecords(MapGraphSection& section, std::vector<ConditionRecord>& out);

}  // namespace map
