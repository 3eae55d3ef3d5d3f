// What crossing part of one map costs, as the map's own cost query answers
// it: the cheapest way over the map's road graph between the place where a
// route ends (an element and the point on it) and a node of the map, turns
// paid as the map's turn tables price them, with the map's jam data when
// given.  The fake maps of the tests and the atlas's real maps answer
// through the same search.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "routing/multimap/data/AtlasRoutingSource.h"

namespace routing::multimap {

class CostModel;
class MapRoadGraph;
class MapSearchGraph;
class RoutingJamData;

// A node where an in-map search starts, with what reaching it costs and
// the element it is reached by (-1: none, no turn is paid there).
struct InMapSource {
    std::uint32_t node;
    std::uint32_t cost;
    std::uint32_t element = kNoElement;
};

// Node -> cheapest cost inside one map.
using InMapCosts = std::unordered_map<std::uint32_t, std::uint32_t>;

// Cheapest costs inside one map from the sources on a side (0 along the
// roads, 1 against them), turns paid as the map's turn tables say, with the
// cost model when given.  The search runs over (node, element reached by)
// so that a turn forbidden after one road does not close the node.  With a
// target node it stops once that node is settled.
void inMapSearch(MapSearchGraph& graph, std::uint32_t side, const std::vector<InMapSource>& sources,
                 CostModel* model, InMapCosts& out, std::uint32_t target = kNoElement);

// The sources of an end's place: each node of the element that may be
// travelled to from the point (forward) or from which the point may be
// reached (backward), at the share of the element between them.
std::vector<InMapSource> inMapPlaceSources(MapSearchGraph& graph, bool forward, const MapEndPlace& place);

// The map's cost query over its road graph: from {1, -1, -1, cost in} (the
// place toward the node, cost in added) or {2, -1, -1} (the node toward the
// place) to {0, node, word}; -1 when there is no passage or the entries
// are of other kinds.
std::int32_t inMapEntryCost(MapRoadGraph& roads, std::int32_t mapNumber, const MapCostEntry& from,
                            const MapCostEntry& to, const MapEndPlace& place, RoutingJamData* jams);

}  // namespace routing::multimap
