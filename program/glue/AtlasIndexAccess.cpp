#include "program/glue/AtlasIndexAccess.h"

#include "base/collections/Vector.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/log/Log.h"
#include "map/atlas/AtlasIndexFreshness.h"
#include "map/atlas/MapDiscovery.h"
#include "map/formats/MapFormatDetectors.h"

namespace program {

namespace {

// The versioned index name first; an existing plain "Index.yti" is used
// when the versioned one is missing.
map::AtlasLocation locationOf(const os::String& path) {
    map::AtlasLocation location = map::AtlasScan::collectAtlases(path, true);
    if (os::File::exists(os::Path(location.indexPath))) return location;
    return map::AtlasScan::collectAtlases(path, false);
}

}  // namespace

void AtlasIndexAccess::collectAtlas(const os::String& location, std::int32_t withIndex,
                                    os::String& indexPath) {
    if (!map::MapScan::isMapLocation(location)) {
        indexPath = os::String();
        return;
    }
    indexPath = map::AtlasScan::collectAtlases(location, withIndex != 0).indexPath;
}

bool AtlasIndexAccess::isOutOfDate(const os::String& path, bool& mayOpen) {
    const map::AtlasLocation location = locationOf(path);
    std::int32_t mapCount = 0;
    const bool outOfDate = map::AtlasIndex::isOutOfDate(location, &mapCount);
    mayOpen = !outOfDate;
    if (outOfDate)
        os::Log::printf(u"atlas: the index %ls of %ls must be built", location.indexPath, path);
    else
        os::Log::printf(u"atlas: would open %ls (%d maps)", location.indexPath, mapCount);
    return outOfDate;
}

bool AtlasIndexAccess::isMapLocation(const os::String& path) { return map::MapScan::isMapLocation(path); }

void AtlasIndexAccess::storeLocation(const os::String& location) { stored_ = location; }

bool AtlasIndexAccess::buildAtlas(const os::Vector<os::String>& locations) {
    for (const os::String& location : locations)
        os::Log::printf(u"atlas: would build the index of %ls", location);
    return false;
}

}  // namespace program
