// The nearest list's default way to the maps: the current map when it is an
// atlas, and the vehicle's place on the path ahead.  The search along the
// route needs the routing's corridor over the atlas: the program installs it.
#include <memory>

#include "app/core/Application.h"
#include "guidance/ahead/PathAhead.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/SearchJob.h"
#include "screens/search/FindNearestDlg.h"

namespace screens {

namespace {

NearestSearches*& installedSearches() {
    static NearestSearches* searches = nullptr;
    return searches;
}

}  // namespace

std::unique_ptr<map::FoundObjectIterator> NearestSearches::findNearest(const os::Point& center,
                                                                       map::ObjectTypeSet* types,
                                                                       const os::SearchPattern& pattern,
                                                                       os::String* hints,
                                                                       const std::uint8_t* stop) {
    auto* atlas = dynamic_cast<map::Atlas*>(map::Map::currentMap());
    if (atlas == nullptr) return nullptr;
    return atlas->findNearest(center.x, center.y, types, pattern, hints, stop);
}

bool NearestSearches::positionOnPath(guidance::PathAheadModule* ahead, os::Point& out) {
    if (ahead == nullptr) return false;
    const os::RefPtr<guidance::PathProvider> path = ahead->currentProvider();
    if (!path) return false;
    os::Point at{0, 0};
    path->position(at);
    // {0, 0}: the position could not be read.
    if (at.x == 0 && at.y == 0) return false;
    out = at;
    return true;
}

bool NearestSearches::routePosition(os::Point& out) {
    app::Application* application = app::Application::instance();
    return positionOnPath(application != nullptr ? application->modules().find<guidance::PathAheadModule>()
                                                 : nullptr,
                          out);
}

std::unique_ptr<map::FoundObjectIterator> NearestSearches::routeCorridor(const os::Point&,
                                                                         map::SearchRequest&) {
    return nullptr;
}

NearestSearches& NearestSearches::current() {
    static NearestSearches defaults;
    NearestSearches* installed = installedSearches();
    return installed != nullptr ? *installed : defaults;
}

void NearestSearches::install(NearestSearches* searches) { installedSearches() = searches; }

}  // namespace screens
