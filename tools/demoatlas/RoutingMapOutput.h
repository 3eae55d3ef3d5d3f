// One town's routing map: its road graph (graph version 31) with the turn
// tables, the road classes and the routing profiles, the street names in
// German (the graph's language) and English, and its border nodes, in a
// routing map file (header version 21) written by the map file writer.
//
// Road classes are the road kinds in their order, each its own speed class.
// Footways are closed to motor vehicles (their category closes them);
// motorways and their links to pedestrians and bicycles (the profiles of
// those two go by the class value that names the option states a road may
// be used in, which is none for motorways).
//
// Profiles by route type and vehicle kind (route type + 4 x vehicle kind):
// vehicle kinds 0 and 1 walk and cycle, 2 to 7 drive with the car's speeds.
// Costs are the reader's: a car's time in sixteenths of a second on the
// fastest route (route types 0, 2, 3), the length in metres on the shortest
// route (route type 1), on foot and by bicycle.  Turns cost the fastest
// route's turn table; the shortest-route profile charges none, as the reader
// charges none on the shortest route, but forbids the forbidden code.
//
// The turns of the roads with lanes carry them (TownLanes.h) in the
// graph's junction records.
//
// The map's outline, which the atlas keeps to know where it lies, is the
// box of the town's bounds and its graph's nodes.
//
// The header's coordinate bits (word 36) are the model's, the graph's those
// of routingMapBits; the map's conflict
// words (108, 110) 0 and there are no traffic location codes.  The stamp, by
// which the program tells maps and shares their graphs, is a hash of the
// written graph and the town's number, so that every town of an atlas has
// its own and one model always gives the same.
#pragma once

#include <cstdint>
#include <vector>

#include "mapwriter/GraphRecordWriter.h"
#include "mapwriter/RoutingProfileWriter.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/TownModel.h"

namespace map::demo {

// Speeds in km/h of the car by road kind.
inline constexpr std::int32_t kCarSpeeds[8] = {120, 60, 80, 60, 50, 30, 20, 5};

// Vehicle kinds of the routing requests.
inline constexpr std::int32_t kPedestrian = 0;
inline constexpr std::int32_t kBicycle = 1;
inline constexpr std::int32_t kCar = 2;

// The release every demo routing map carries.
inline constexpr std::uint16_t kReleaseYear = 2026;
inline constexpr std::uint8_t kReleaseMonth = 1;
inline constexpr std::uint8_t kReleaseDay = 1;

// Route types.
inline constexpr std::int32_t kFastestRoute = 0;
inline constexpr std::int32_t kShortestRoute = 1;

// The precision of a routing map's points: the model's, but never below
// 25, since the atlas draws no routing map of a lower precision (a model's
// points stay exact at a finer grid).
std::uint8_t routingMapBits(const Model& model);

// Whether the class of the kind lets motor vehicles on.
bool carsMayUse(RoadKind kind);

map::writer::RoutingProfileRecord shortestRouteProfile();
// The 32 profiles in the order the graph stores them.
std::vector<map::writer::RoutingProfileRecord> routingProfiles();

// The town's graph as the writer takes it; the texts its edges name are
// those of townTexts.
map::writer::RoadNetwork townRoadNetwork(const Model& model, const RoadGraph& graph, std::uint32_t town);

// The graph's texts in German and in English, the same ids in both: the
// town's name first, then the names of its roads.
struct TownTexts {
    std::vector<std::u16string> german;
    std::vector<std::u16string> english;
};
TownTexts townTexts(const Model& model, const RoadGraph& graph, std::uint32_t town);

// The whole map file.  Throws std::invalid_argument when the town is not
// one of the model's.  With roadIndex the graph carries its road spatial
// index, through which the program finds the town's roads.  With
// searchedAsOne the header carries the graph flag (bit 25 of its flags
// word): an atlas indexing such a map searches routes across its maps over
// all of them at once.
std::vector<std::uint8_t> writeTownRoutingMap(const Model& model, const RoadGraph& graph, std::uint32_t town,
                                              bool roadIndex = false, bool searchedAsOne = false);

// The roads of every town of a region as one model of one town (named as
// the region, its bounds those of all the towns): what the benchmarks
// search as one graph.  Only the nodes, roads and turn restrictions come
// along.
Model regionAsOneTown(const Model& model);

// The routing map of regionAsOneTown(model), with its road spatial index.
std::vector<std::uint8_t> writeRegionRoutingMap(const Model& model);

}  // namespace map::demo
