/*
 * Answers questions about a location's atlas index and hands the building to the navigator's
 * dialog. The queries work the location out afresh from the path and keep nothing between calls.
 * Only the stored location and the flag of a running build outlast a call.
 */
#include "program/glue/AtlasIndexAccess.h"

#include "base/collections/Vector.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/log/Log.h"
#include "map/atlas/AtlasIndexFreshness.h"
#include "map/atlas/MapDiscovery.h"
#include "map/formats/MapFormatDetectors.h"
#include "program/root/Navigator.h"

namespace program {

namespace {

// The versioned index name first; an existing plain "Index.yti" is used
// when the versioned one is missing.
map::AtlasLocation locationOf(const os::String& path) {
    map::AtlasLocation location = map::AtlasScan::collectAtlases(path, true);
    if (os::File::exists(os::Path(location.indexPath))) return location;
    // With neither index on disk the plain name is returned, so \Maps yields \Maps\Index.yti.
    return map::AtlasScan::collectAtlases(path, false);
}

}  // namespace

void AtlasIndexAccess::collectAtlas(const os::String& location, std::int32_t withIndex,
                                    os::String& indexPath) {
    if (!map::MapScan::isMapLocation(location)) {
        // Clears whatever path the caller's string still held from an earlier call.
        indexPath = os::String();
        return;
    }
    indexPath = map::AtlasScan::collectAtlases(location, withIndex != 0).indexPath;
}

bool AtlasIndexAccess::isOutOfDate(const os::String& path, bool& mayOpen) {
    const map::AtlasLocation location = locationOf(path);
    // A .ym2 file returns here; a .ym7 container goes on to the freshness check.
    if (location.singleFile && !map::isContainerExtension(os::Path(location.indexPath).extension())) {
        // A map file of its own: the map formats open it as it is, and
        // opening says what is wrong with it.
        mayOpen = true;
        os::Log::printf(u"atlas: %ls is a single map, opened without an index", location.indexPath);
        return false;
    }
    std::int32_t mapCount = 0;
    const bool outOfDate = map::AtlasIndex::isOutOfDate(location, &mapCount);
    mayOpen = !outOfDate;
    if (outOfDate)
        os::Log::printf(u"atlas: the index %ls of %ls must be built", location.indexPath, path);
    else
        os::Log::printf(u"atlas: the index %ls is up to date (%d maps)", location.indexPath, mapCount);
    return outOfDate;
}

bool AtlasIndexAccess::isMapLocation(const os::String& path) { return map::MapScan::isMapLocation(path); }

void AtlasIndexAccess::storeLocation(const os::String& location) { stored_ = location; }

bool AtlasIndexAccess::buildAtlas(const os::Vector<os::String>& locations) {
    if (locations.isEmpty() || navigator_ == nullptr) return false;
    if (building_) {
        os::Log::printf(u"atlas: %ls waits for the index being built", locations[0]);
        return false;
    }
    building_ = true;
    // Clears the flag on every way out, exceptions included. It is set up after the check above,
    // so a refused nested call leaves the outer build's flag set.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{building_};
    // Lives on this stack frame and travels as an integer: the dialog reads folders and fills in
    // built before askWith returns.
    AtlasBuildingRequest request;
    request.folders = &locations;
    if (navigator_->subsystems().askWith(Dialog::AtlasBuilding, reinterpret_cast<std::intptr_t>(&request)) !=
        1) {
        os::Log::printf(u"atlas: no atlas was built of %ls", locations[0]);
        return false;
    }
    os::String index;
    // Works out the versioned index path for the log line only.
    collectAtlas(request.built, 1, index);
    os::Log::printf(u"atlas: built the index %ls of %ls", index, request.built);
    return true;
}

}  // namespace program
