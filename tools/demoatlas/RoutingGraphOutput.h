// The atlas's routing graph image ("YRTG") of a model, the graph that joins
// an atlas's routing maps.  The atlas finds it as the appended data of its
// index (DemoAtlas.h).
//
// Graph slot t is town t's routing map, known by its identity (the release
// date of the demo maps as number and parts, and the map's stamp).  Local id
// n is node n of the town's graph; its record lists, slot by slot, the ends
// of the edges at the node: w0 the stored edge of the town's map (bits
// 0-17), no condition group; w1 the node at the edge's other end (bits
// 0-18), usable in the forward search where a car may leave the node along
// it (bit 20), in the backward search where a car may reach the node along
// it (bit 21), the edge's slot at this node (bits 23-26) and at the other
// end (bits 27-30), and bit 31 (no delay applies).  The turn table of a node
// is the one its routing map gives it; the tables are the routing maps'
// (row the slot one arrives by, column the slot one leaves by, cell the
// turn code).
//
// One cost class of two columns: the car's time in sixteenths of a second
// (column 0) and the length in metres (column 1).  Profile keys are the
// requests' feature masks (vehicle kind, route type and roads to avoid), as
// a search looks its column up; the time applies to a car on every route
// type but the shortest, the length to the others.  The
// profiles are the routing maps' 32, after "TGRC".  No conditions or rules.
// A town's border nodes (its first local ids) are its slot's shared
// elements, and the equivalence list joins the ids that one border node has
// in the towns that share it (the group is its atlas node), so that a search
// over the graph goes on into the next town where the maps' junctions lead.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/TownModel.h"

namespace map::demo {

// The image of the model's towns; stamps[t] is town t's routing map stamp.
// Throws std::invalid_argument when the stamps do not match the towns, a
// town has more than 256 maps' worth of slots, a node more than 31 ends, or
// a border node follows a node that is none.
std::vector<std::uint8_t> writeRoutingGraphImage(const Model& model, const RoadGraph& graph,
                                                 const std::vector<std::uint32_t>& stamps);

// The stamp a written map file carries (header bytes 12 to 15).
std::uint32_t mapFileStamp(const std::vector<std::uint8_t>& bytes);

}  // namespace map::demo
