#include "program/glue/NearestWiring.h"

#include <cstdint>
#include <utility>

#include "app/core/Application.h"
#include "app/route/RouteOptions.h"
#include "guidance/ahead/PathAhead.h"
#include "guidance/manager/RouteManager.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/objects/FoundObject.h"
#include "program/glue/AtlasCorridorSearch.h"
#include "program/root/Navigator.h"

namespace program {

namespace {

// The corridor search as the nearest list reads it: a plain stream of found
// objects.  The list reads its rows one at a time as they are shown, so the
// walk runs without a time budget and never ends a stream early.
class CorridorFoundObjects final : public map::FoundObjectIterator {
public:
    explicit CorridorFoundObjects(std::unique_ptr<AtlasCorridorSearch> search) : search_(std::move(search)) {}

    map::FoundObject* current() override { return search_->current(); }
    map::FoundObject* next() override {
        search_->next();
        return search_->current();
    }

private:
    std::unique_ptr<AtlasCorridorSearch> search_;
};

std::unique_ptr<ProgramNearestSearches>& installedNearestSearches() {
    static std::unique_ptr<ProgramNearestSearches> searches;
    return searches;
}

}  // namespace

ProgramNearestSearches::ProgramNearestSearches(guidance::RouteManager* routes,
                                               guidance::PathAheadModule* pathAhead)
    : routes_(routes), pathAhead_(pathAhead) {}

guidance::RouteManager* ProgramNearestSearches::routes() const {
    if (routes_ != nullptr) return routes_;
    Navigator* navigator = Navigator::instance();
    return navigator != nullptr ? navigator->routes() : nullptr;
}

guidance::PathAheadModule* ProgramNearestSearches::pathAhead() const {
    if (pathAhead_ != nullptr) return pathAhead_;
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->modules().find<guidance::PathAheadModule>() : nullptr;
}

bool ProgramNearestSearches::routePosition(os::Point& out) {
    guidance::RouteManager* manager = routes();
    guidance::PathAheadModule* ahead = pathAhead();
    if (manager == nullptr || !manager->hasRoute()) return false;
    return positionOnPath(ahead, out);
}

std::unique_ptr<map::FoundObjectIterator> ProgramNearestSearches::routeCorridor(const os::Point& start,
                                                                                map::SearchRequest& request) {
    guidance::RouteManager* manager = routes();
    guidance::PathAheadModule* ahead = pathAhead();
    if (manager == nullptr || !manager->hasRoute() || ahead == nullptr) return nullptr;
    // The walk follows the path ahead's elements, which run on to the
    // route's finish; the route's bounds hold every place beside it.
    const os::RefPtr<guidance::PathProvider> path = ahead->currentProvider();
    if (!path) return nullptr;
    os::Rect bounds;
    if (manager->getRouteBounds(bounds) == 0) return nullptr;
    std::unique_ptr<AtlasCorridorSearch> search =
        AtlasCorridorSearch::create(start, bounds, *path, manager->holder().options, request, -1);
    if (search == nullptr) return nullptr;
    return std::make_unique<CorridorFoundObjects>(std::move(search));
}

void installNearestSearches(guidance::RouteManager* routes) {
    std::unique_ptr<ProgramNearestSearches>& installed = installedNearestSearches();
    auto searches = std::make_unique<ProgramNearestSearches>(routes);
    screens::NearestSearches::install(searches.get());
    installed = std::move(searches);
}

void uninstallNearestSearches() {
    screens::NearestSearches::install(nullptr);
    installedNearestSearches().reset();
}

}  // namespace program
