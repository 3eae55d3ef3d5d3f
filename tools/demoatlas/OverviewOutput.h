// The overview of a region's routing network, as the atlas carries it for
// routes over many maps: the overview node groups (one per junction, a
// border node the roads of several towns share, with that node's element id
// in each town's routing map), and per routing map its overview graph data,
// a routing tile ("YRTR", version 4) between the map's border nodes.
//
// The tile (mapwriter/OverviewTileWriter.h): one node per border
// node of the map, in local id order, keyed by the local id; from each
// border node an edge to every other border node a car reaches inside the
// map, its length the shortest length in metres inside the map, its cost
// value the car's cost of the fastest route inside the map from the one
// (leaving it without a turn) to the other, turns paid as the map's turn
// tables price them: what the map's own search finds between them.  Every
// road element a car may use is keyed too: its list names the border nodes
// a car reaches from either end of it (direction flag set) and those from
// which a car reaches either end (flag clear), one search from each border
// node each way, turns not counted.  Its one road class is open to every
// vehicle, and its profile prices an edge at its cost value (at its length
// on the shortest route).  Index format 78 keeps the tiles in the maps'
// own files: the tile follows the routing map's bytes, on a 4-byte
// boundary.
//
// The index file gets, appended behind what atlas creation wrote: the
// routing data directory (base word, then an 8-byte entry per map of the
// atlas), per map the word that places its tile in its own file (all ones
// for a map without a tile), then the node groups.  The index header has no
// field of its own for where they lie; they go into two of its reserved
// words, the directory's position into the word at byte 64 and the node
// groups' into the word at byte 68, where the routing engine's atlas source
// looks for them.  An index made again by the program loses them with the
// appended data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapwriter/RoutingTileWriter.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/TownModel.h"

namespace map::demo {

// The index header's words that place the overview.
inline constexpr std::uint32_t kOverviewDirectoryWord = 64;
inline constexpr std::uint32_t kOverviewNodesWord = 68;

// Where the overview lies in the index file; 0 positions: none.
struct OverviewPlacement {
    std::uint16_t formatVersion = 0;
    std::uint32_t directoryPosition = 0;
    std::uint32_t nodePosition = 0;
    bool operator==(const OverviewPlacement&) const = default;
};

// The overview tile of town t's routing map; carLists are the model's
// edge lists of the fastest route (edgeLists(model, graph, Fastest)).
map::writer::RoutingTileDescription townOverviewTile(const Model& model, const RoadGraph& graph,
                                                     const EdgeLists& carLists, std::uint32_t town);

// The border nodes of one routing map: their local ids, in local id order,
// and the atlas node of each.
struct MapBorderNodes {
    std::int32_t mapNumber = -1;
    std::vector<std::uint32_t> localIds;
    std::vector<std::uint32_t> atlasNodes;
};

MapBorderNodes townBorderNodes(const TownGraph& town, std::int32_t mapNumber);

// The overview node groups: per junction (in atlas node order) the element
// ids of its node in each map (in the order of maps).
std::vector<std::vector<std::uint32_t>> overviewNodeGroups(const std::vector<MapBorderNodes>& maps);

// What a routing map carries of the overview.
struct MapOverviewPart {
    // Where the tile starts in the map's file.
    std::uint32_t tileOffset = 0;
    // Its map number unknown before the atlas is indexed.
    MapBorderNodes border;
};

// Appends the tile of town t to the routing map's bytes and says where.
MapOverviewPart appendOverviewTile(const Model& model, const RoadGraph& graph, const EdgeLists& carLists,
                                   std::uint32_t town, std::vector<std::uint8_t>& routingMap);

// The overview data of an atlas of mapCount maps: tiles[n] is map n's part
// (tileOffset 0 for a map without a tile).
struct AtlasOverviewData {
    std::uint32_t mapCount = 0;
    std::vector<std::uint32_t> tileOffsets;
    std::vector<std::vector<std::uint32_t>> groups;
};

// The bytes appended to an index of indexSize bytes, and where their parts
// lie; the data starts at the next 4-byte boundary.
std::vector<std::uint8_t> overviewIndexBytes(const AtlasOverviewData& data, std::uint32_t indexSize,
                                             std::uint16_t formatVersion, OverviewPlacement& placement);

// Appends the data to the index file at indexPath and enters the positions
// in its header.  Throws std::runtime_error naming the file when it cannot
// be written or is shorter than an index header.
OverviewPlacement appendOverviewData(const AtlasOverviewData& data, std::uint16_t formatVersion,
                                     const std::string& indexPath);

}  // namespace map::demo
