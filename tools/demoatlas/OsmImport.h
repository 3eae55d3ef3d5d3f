// An OpenStreetMap extract read into the demo atlas's model: its roads,
// streets, addresses, points of interest, buildings, parks, water and turn
// restrictions, as one town covering the extract.
//
// Positions are rounded to the maps' precision (Model::coordinateBits); nodes
// of one way that land on the same position become one node, and what is
// left too short to draw (a road of fewer than two nodes, a ring of fewer
// than three) is dropped.  An address node that is no point of interest
// gives its address to the building it stands in.  Addresses whose street
// has no road in the extract are dropped, and so are restrictions over a via
// way or a road that is not there.
//
// Damaged input (a way without nodes, a way naming a node the file does not
// hold, a used node without a valid position, an unreadable file, an extract
// without roads) throws OsmImportError and gives no model at all.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/demoatlas/TownModel.h"

namespace map::demo {

class OsmImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the file in the format its name gives: .osm (XML), .osm.bz2,
// .osm.gz, .pbf.  The town is named after the extract's most important
// place (city, then town, then village), else after the file.
Model importOsm(const std::string& path);

// The same from bytes in memory, in the given format ("osm" for XML,
// "pbf"); `source` names the data in error messages and is the town's name
// when no place is found.
Model importOsmData(std::string_view data, const std::string& format, const std::string& source);

}  // namespace map::demo
