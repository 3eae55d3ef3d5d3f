// What one route calculation hands to a map and gets back: the two plan
// points, the options, the jam source and the progress in; the route out.
#pragma once

#include <memory>

namespace os {
class ProgressBase;
}

namespace app {

class JamSource;
class RouteOptions;
struct RoutePlanPoint;

// What the layers below guidance know of a route: they hand it along or
// delete it.  Guidance's route base derives from it.
class RouteObject {
public:
    virtual ~RouteObject() = default;
};

struct RouteResult {
    const RoutePlanPoint* from = nullptr;
    const RoutePlanPoint* to = nullptr;
    const RouteOptions* options = nullptr;
    // Null for none.
    JamSource* jams = nullptr;
    // Polled for cancellation; null for none.
    os::ProgressBase* progress = nullptr;
    // Empty when no route was found.
    std::unique_ptr<RouteObject> route;
};

}  // namespace app
