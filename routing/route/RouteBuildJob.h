// The last step of every route build: a path between resolved route ends
// becomes an engine route on a graph section of its own, made over the
// map's graph data with streams of its own, so that the route reads the
// map file without touching the streams the map reads on other threads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/memory/RefObject.h"
#include "routing/route/RouteEnds.h"
#include "routing/route/RouteSection.h"
#include "routing/search/BidirectionalSearch.h"

namespace app {
class LocationIndex;
}

namespace map {
class GraphStreamSet;
class MapSectionContext;
class RoadGraphDataRef;
class RoutingVectorMap;
}  // namespace map

namespace routing {

class EngineRoute;

// What a route's section is made of: the map's graph data and section
// context, counted, and the provider of the map file's streams.
class RouteSectionSource {
public:
    // Null members when the map has no graph.
    explicit RouteSectionSource(map::RoutingVectorMap& map);
    RouteSectionSource(const RouteSectionSource& other);
    RouteSectionSource& operator=(const RouteSectionSource&) = delete;
    ~RouteSectionSource();

    bool valid() const { return graph_ && context_ && streams_ != nullptr; }
    // A new section with the options applied, reading through streams of
    // its own.  Null when the source is not valid.
    os::RefPtr<RouteSection> makeSection(const app::RouteOptions& options) const;

private:
    os::RefPtr<os::RefObject> graph_;
    os::RefPtr<os::RefObject> context_;
    map::GraphStreamSet* streams_ = nullptr;
};

class RouteBuildJob {
public:
    RouteBuildJob(const RouteSectionSource& source, const app::RouteOptions& options, const RouteEnds& ends,
                  std::vector<RouteElementRef> path, std::uint8_t modeFlag,
                  std::shared_ptr<app::LocationIndex> locations, bool firstPoint);
    ~RouteBuildJob();

    // A new engine route; null when memory runs out or the source has no
    // graph.
    std::unique_ptr<EngineRoute> build();

private:
    RouteSectionSource source_;
    app::RouteOptions options_;
    RouteEnds ends_;
    std::vector<RouteElementRef> path_;
    std::uint8_t modeFlag_;
    std::shared_ptr<app::LocationIndex> locations_;
    bool firstPoint_;
};

// Owns a job until it is released; invoke builds the job's route.
class RouteBuildJobFunctor {
public:
    explicit RouteBuildJobFunctor(std::unique_ptr<RouteBuildJob> job);
    ~RouteBuildJobFunctor();
    std::unique_ptr<EngineRoute> invoke();

private:
    std::unique_ptr<RouteBuildJob> job_;
};

// A search path as the route's elements.
std::vector<RouteElementRef> routeElementsOf(const std::vector<PathItem>& path);

}  // namespace routing
