/*
 * Runs a search for places along the route over the current atlas and hands out its finds one at a
 * time. The factory gathers the route's element ids from the path provider and gives them to the
 * guidance search together with a corridor made for the atlas. Callers then read the present find
 * and step on. Each read first converts the search's result into the fields of the found object
 * itself, so the object is complete only once it has been read here.
 */
#include "program/glue/AtlasCorridorSearch.h"

#include <cmath>
#include <utility>
#include <vector>

#include "app/route/RouteOptions.h"
#include "guidance/ahead/PathAhead.h"
#include "guidance/corridor/RouteCorridorSearch.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/objects/FoundObject.h"
#include "routing/multimap/adapters/AtlasCorridor.h"

namespace program {

namespace {

// Takes the iterator over and walks it to its end, appending to what the list already holds; an
// invalid iterator adds nothing.
void collectCorridorElements(guidance::RouteIteratorHolder items, std::vector<std::int32_t>& out) {
    for (; items.isValid(); items->next()) out.push_back(items->currentConst().elementId);
}

void fillCorridorResult(const guidance::CorridorResult& result) {
    map::FoundObject& object = *result.object;
    object.routeDistance = static_cast<float>(result.routeDistance);
    // The remainder keeps its sign, so -90 becomes 270 below, while 725 becomes 5.
    std::int32_t bearing = result.bearing % 360;
    if (bearing < 0) bearing += 360;
    object.bearing = static_cast<std::uint16_t>(bearing);
    // The search weighs a place by how much farther the drive to it is
    // than the way along the route: its detour, in whole metres.
    const double detour = std::round(double(object.priority()) - double(object.routeDistance));
    // Clamped before the cast to 16 bits: priority 1500 at route distance 1200 gives 300, a
    // negative detour gives 0.
    object.routeCost = static_cast<std::uint16_t>(detour < 0 ? 0.0 : (detour > 65535.0 ? 65535.0 : detour));
    std::vector<map::RoutePoint> path;
    path.reserve(result.path.size());
    for (const os::Point& p : result.path) path.push_back({p.x, p.y, 0});
    object.setRouteGeometry(path);
}

}  // namespace

AtlasCorridorSearch::AtlasCorridorSearch(std::unique_ptr<routing::multimap::AtlasCorridor> corridor,
                                         std::unique_ptr<guidance::RouteCorridorSearch> search)
    : corridor_(std::move(corridor)), search_(std::move(search)) {}

// The search was created on the corridor's raw pointer, so it goes first, whatever order the
// members are declared in.
AtlasCorridorSearch::~AtlasCorridorSearch() { search_.reset(); }

std::unique_ptr<AtlasCorridorSearch> AtlasCorridorSearch::create(os::Point start, const os::Rect& area,
                                                                 guidance::PathProvider& path,
                                                                 const app::RouteOptions& options,
                                                                 const map::SearchRequest& request,
                                                                 std::int32_t budgetMs) {
    // Null also when the current map is not an atlas; callers must expect no search.
    auto* atlas = dynamic_cast<map::Atlas*>(map::Map::currentMap());
    if (atlas == nullptr) return nullptr;
    std::unique_ptr<routing::multimap::AtlasCorridor> corridor =
        routing::multimap::AtlasCorridor::forAtlas(*atlas);
    if (corridor == nullptr) return nullptr;
    guidance::CorridorPath walk;
    guidance::RouteIteratorHolder continuation;
    path.createContinuationIterator(continuation);
    collectCorridorElements(std::move(continuation), walk.continuation);
    guidance::RouteIteratorHolder elements;
    path.createElementIterator(elements);
    collectCorridorElements(std::move(elements), walk.elements);
    std::unique_ptr<guidance::RouteCorridorSearch> search =
        guidance::RouteCorridorSearch::create(corridor.get(), options, start, start, area, walk, request,
                                              budgetMs);
    if (search == nullptr) return nullptr;
    return std::unique_ptr<AtlasCorridorSearch>(
        new AtlasCorridorSearch(std::move(corridor), std::move(search)));
}

// Null when the search has no result or the result carries no object.
map::FoundObject* AtlasCorridorSearch::current() {
    const guidance::CorridorResult* result = search_->current();
    if (result == nullptr || result->object == nullptr) return nullptr;
    fillCorridorResult(*result);
    return result->object;
}

void AtlasCorridorSearch::next() { search_->next(); }

bool AtlasCorridorSearch::timedOut() const { return search_->timedOut(); }

}  // namespace program
