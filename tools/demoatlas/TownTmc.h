// The town's traffic location codes: point locations along the ring road
// and along the motorway, in one location table of one country, so that
// traffic messages about them land on the town's roads.
//
// Ring road: a location at every junction of the ring, numbered from
// kRingFirstCode in the ring's own order (counter-clockwise); direction 0
// runs that way, direction 1 against it, and the ring closes on itself.
// Motorway: a location at each end and at each junction of the two
// carriageways, numbered from kMotorwayFirstCode from north to south;
// direction 0 is the southbound carriageway, direction 1 the northbound.
//
// A reference {location, direction} of a road element says that the
// element lies between that location and the next one in that direction.
// The atlas index carries the links between the codes (AtlasTmcTableWriter),
// each town's routing map the references of its elements and the points
// of its locations (TmcTableWriter, in the block RoutingTmcIndex reads).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapwriter/AtlasTmcTableWriter.h"
#include "mapwriter/TmcTableWriter.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/TownModel.h"

namespace map::demo {

// The table's country (row kTmcCountryRow of the atlas's country table) and
// number, and the service id the demo broadcast gives.
inline constexpr std::uint8_t kTmcCountryCode = 0xD;
inline constexpr std::uint8_t kTmcExtendedCountryCode = 0xE0;
inline constexpr std::uint8_t kTmcCountryRow = 58;
inline constexpr std::uint8_t kTmcTableNumber = 1;
inline constexpr std::uint8_t kTmcServiceId = 7;
inline constexpr std::uint16_t kRingFirstCode = 1000;
inline constexpr std::uint16_t kMotorwayFirstCode = 2000;

struct TownTmcLocation {
    std::uint16_t code = 0;
    // The neighbours in direction 0 and 1; 0 for none.
    std::uint16_t next0 = 0;
    std::uint16_t next1 = 0;
    // Its point on the road taken in direction 0 and in direction 1.
    Node point0;
    Node point1;
    std::uint32_t town = 0;
};

struct TmcElementRef {
    std::uint32_t town = 0;
    std::uint32_t element = 0;  // the edge of the town's graph
    std::uint16_t code = 0;
    std::uint8_t direction = 0;
};

struct TownTmc {
    std::vector<TownTmcLocation> locations;
    std::vector<TmcElementRef> refs;
};

// Towns without a ring road (imported ones) get no codes.
TownTmc townTmc(const Model& model, const RoadGraph& graph);

map::writer::AtlasTmcTableDescription atlasTmcTable(const TownTmc& tmc);
map::writer::TmcTableDescription townTmcTable(const TownTmc& tmc, std::uint32_t town);
// The block a routing map carries at its header word 112; empty for a
// town without codes.
std::vector<std::uint8_t> townTmcBlock(const TownTmc& tmc, std::uint32_t town);
// Appends the town's block to its routing map and points word 112 at it.
void appendTownTmc(std::vector<std::uint8_t>& routingMap, const TownTmc& tmc, std::uint32_t town);

// The demo broadcast: the station's system groups, then a closure (event
// 24) of the ring road at its first location in direction 0, each message
// sent twice as stations do; empty without codes; in the replay file format (one group a line
// as four hexadecimal blocks, "#" comments).
std::string townTmcReplay(const TownTmc& tmc);
inline constexpr const char* kTownTmcReplayFile = "town_tmc.rds";

}  // namespace map::demo
