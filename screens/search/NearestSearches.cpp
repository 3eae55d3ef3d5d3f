// The nearest list's default way to the maps: the current map when it is an
// atlas.  The route's searches come from the program, which installs them.
#include <memory>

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

bool NearestSearches::routePosition(os::Point&) { return false; }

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
