// The nearest list's way along the route, as the program gives it: the
// vehicle's place on the path ahead of the active route, and the route
// corridor search over the open atlas from there to the route's finish.
// Around a point the list searches the current map as its default does.
#pragma once

#include <memory>

#include "base/geometry/Geometry.h"
#include "screens/search/FindNearestDlg.h"

namespace guidance {
class PathAheadModule;
class RouteManager;
}  // namespace guidance
namespace map {
class FoundObjectIterator;
struct SearchRequest;
}  // namespace map

namespace program {

class ProgramNearestSearches final : public screens::NearestSearches {
public:
    // routes null: the running navigator's route manager, looked up at each
    // search; pathAhead null: the running application's path-ahead module,
    // likewise.  Both, when given, must outlive this.
    explicit ProgramNearestSearches(guidance::RouteManager* routes,
                                    guidance::PathAheadModule* pathAhead = nullptr);

    // The vehicle's position on the path ahead while a route is followed.
    bool routePosition(os::Point& out) override;
    // The request's objects within the route's bounds, walked along the
    // route from start to its finish: nearest along the route first, each
    // with its distance along the route (routeDistance) and that plus the
    // way off the route as its priority.  Null without a route, a path
    // ahead or an atlas with roads.
    std::unique_ptr<map::FoundObjectIterator> routeCorridor(const os::Point& start,
                                                            map::SearchRequest& request) override;

private:
    guidance::RouteManager* routes() const;
    guidance::PathAheadModule* pathAhead() const;

    guidance::RouteManager* routes_;
    guidance::PathAheadModule* pathAhead_;
};

// Makes the nearest list search along the route through the program's
// searches over routes (see ProgramNearestSearches); until uninstalled.
void installNearestSearches(guidance::RouteManager* routes = nullptr);
// Puts the list's default searches back.
void uninstallNearestSearches();

}  // namespace program
