// Where a plan point can begin or end a route over the atlas: the routing
// maps that should answer are asked for the road elements near the point
// (each map's own route end candidates), the closest answer is kept and
// its ids are made global, so that the searches over several maps can seed
// on it.
#pragma once

#include <cstdint>
#include <vector>

namespace app {
class RouteOptions;
struct RoutePlanPoint;
}  // namespace app

namespace routing::multimap {

class AtlasRouting;
struct EndCandidates;

// The maps that answer for the point, in atlas order: the map of the
// point's own element list when it carries one (the first listed element
// decides), else the detailed routing maps (precision above 23) whose
// coverage holds the point, only those of the highest precision among them.
std::vector<std::int32_t> endCandidateMaps(AtlasRouting& atlas, const app::RoutePlanPoint& point);

// The atlas form of a map's route end candidates.  The arguments after the
// point go unchanged to each map's own operation (the point converted to
// the map of its element list when it carries one); on equal distances the map
// later in the list wins.  result is replaced when an element was found: its
// head element and its candidates' road elements carry the map number, the
// candidates' node ids are global node ids (junction ids on borders).
// Returns 1 when an element was found, else 0 (result untouched).
std::int32_t routeEndCandidates(AtlasRouting& atlas, const app::RoutePlanPoint& point, bool isStart,
                                std::int32_t argument, const app::RouteOptions* options,
                                EndCandidates& result, std::int32_t radius);

}  // namespace routing::multimap
