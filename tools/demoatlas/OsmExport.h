// The demo atlas's model written as OpenStreetMap XML, for renderers and
// routers outside the program: exactly what goes into the maps, with
// positions at the maps' precision, so that reading the file back gives the
// same model.
//
// Every model node is written once, node i with id i + 1, in model order;
// then ways (roads, buildings, house number interpolations, areas,
// waterways, in that order, numbered from 1), then one restriction relation
// per turn restriction.  A point of interest's tags go on its own node, and
// so do an interpolation's end numbers; where a node already carries other
// tags, those tags go on a new node at the same position, numbered after the
// model's.  Each town is a place node named as the town, last.  Names are
// written as name:de and name:en, and as name (the German one) when both are
// given; a street's plain name is its German one, else its English one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/demoatlas/TownModel.h"

namespace map::demo {

class OsmExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The tag that marks the ways of each area type of the drawn maps in the
// export (buildings, parks, water), so that outside renderers can be given
// the maps' look per type.
struct OsmAreaTag {
    std::uint16_t type = 0;
    const char* key = "";
    const char* value = "";
};
const std::vector<OsmAreaTag>& osmAreaTags();
// Likewise the ways of each road type and the nodes of each point of
// interest type (same record: the type of the drawn maps and its tag).
const std::vector<OsmAreaTag>& osmRoadTags();
const std::vector<OsmAreaTag>& osmPointTags();

// Writes the file under a temporary name beside it and then puts it in
// place: on error (an index the model does not hold, a file that cannot be
// written) nothing is left at the path and OsmExportError is thrown.
void writeOsmXml(const Model& model, const std::string& path);

// The same objects in the same order as an OSM PBF file, for tools that
// read only that format and to compare writing it with writing the maps.
// Fails as writeOsmXml does.
void writeOsmPbf(const Model& model, const std::string& path);

}  // namespace map::demo
