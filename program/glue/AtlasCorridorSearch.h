// The route corridor search as the program runs it: over the roads of the
// current map's atlas, along a path ahead, with the route's options.  Both
// the places ahead of the warnings and the nearest list's search along the
// route read their results through it, each result's walk written onto its
// found object.
#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry/Geometry.h"

namespace app {
class RouteOptions;
}
namespace guidance {
class PathProvider;
class RouteCorridorSearch;
}  // namespace guidance
namespace map {
class FoundObject;
struct SearchRequest;
}  // namespace map
namespace routing::multimap {
class AtlasCorridor;
}

namespace program {

class AtlasCorridorSearch final {
public:
    // Along the path's elements and continuation from start, in area; null
    // without an atlas with roads to walk.  budgetMs -1: no time budget.
    static std::unique_ptr<AtlasCorridorSearch> create(os::Point start, const os::Rect& area,
                                                       guidance::PathProvider& path,
                                                       const app::RouteOptions& options,
                                                       const map::SearchRequest& request,
                                                       std::int32_t budgetMs);
    ~AtlasCorridorSearch();
    AtlasCorridorSearch(const AtlasCorridorSearch&) = delete;
    AtlasCorridorSearch& operator=(const AtlasCorridorSearch&) = delete;

    // The current object with its route distance, bearing, detour cost and
    // road path filled in; null when none is ready (see timedOut) or none is
    // left.
    map::FoundObject* current();
    void next();
    // The last step stopped because its time budget ran out.
    bool timedOut() const;

private:
    AtlasCorridorSearch(std::unique_ptr<routing::multimap::AtlasCorridor> corridor,
                        std::unique_ptr<guidance::RouteCorridorSearch> search);

    // Declared first: the search walks the corridor until it goes.
    std::unique_ptr<routing::multimap::AtlasCorridor> corridor_;
    std::unique_ptr<guidance::RouteCorridorSearch> search_;
};

}  // namespace program
