#include "program/glue/AtlasIndexAccess.h"

#include "app/host/ApplicationHost.h"
#include "base/collections/Vector.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/log/Log.h"
#include "base/text/Translate.h"
#include "map/atlas/AtlasIndexFreshness.h"
#include "map/atlas/MapDiscovery.h"
#include "map/formats/MapFormatDetectors.h"
#include "program/glue/AtlasIndexBuild.h"
#include "program/root/Navigator.h"

namespace program {

namespace {

// How long the waiting thread sleeps between looks at the worker when no
// message wakes it.
constexpr std::uint32_t kPollMilliseconds = 20;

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

void AtlasIndexAccess::reportLeftOut(const std::vector<map::LeftOutMap>& leftOut, const os::String& heading) {
    for (const map::LeftOutMap& map : leftOut)
        os::Log::printf(u"atlas: the map %ls was not opened: %ls", map.path, map.reason);
    if (navigator_ == nullptr) return;
    // A box that must fit the screen: the first files, and how many more.
    constexpr std::size_t kNamed = 5;
    os::String text = heading;
    for (std::size_t i = 0; i < leftOut.size() && i < kNamed; ++i)
        text = os::String::format(u"%ls\n%ls: %ls", text, leftOut[i].path, leftOut[i].reason);
    if (leftOut.size() > kNamed)
        text = os::String::format(os::tr(u"%ls\n... and %d more").c_str(), text,
                                  static_cast<int>(leftOut.size() - kNamed));
    navigator_->showErrorBox(navigator_->translatedProductName(), text);
}

bool AtlasIndexAccess::isMapLocation(const os::String& path) { return map::MapScan::isMapLocation(path); }

void AtlasIndexAccess::storeLocation(const os::String& location) { stored_ = location; }

bool AtlasIndexAccess::buildAtlas(const os::Vector<os::String>& locations) {
    if (locations.isEmpty()) return false;
    // The wait below handles messages, and one of them may open maps again
    // (a map path another start handed over): one build at a time.
    if (building_) {
        os::Log::printf(u"atlas: %ls waits for the index being built", locations[0]);
        return false;
    }
    building_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{building_};
    const os::String path = locations[0];
    AtlasIndexBuild build(path, os::StatusFlags::make());
    if (!build.start()) return false;
    if (navigator_ != nullptr) {
        // The status entry and its Cancel reach the worker through the
        // messages of this thread: they are handled while it waits.
        while (!build.waitFor(0)) navigator_->host().pump().pumpOnce(kPollMilliseconds);
    } else {
        build.waitFor(-1);
    }
    switch (build.outcome()) {
    case AtlasIndexBuild::Outcome::Built: {
        const bool opened = navigator_ == nullptr || navigator_->openAtlasAt(path, true);
        if (!build.leftOut().empty())
            reportLeftOut(build.leftOut(), os::tr(u"These map files were not opened:"));
        return opened;
    }
    case AtlasIndexBuild::Outcome::NoMaps:
        reportLeftOut(build.leftOut(),
                      os::String::format(os::tr(u"No map of %ls could be opened.").c_str(), path));
        return false;
    case AtlasIndexBuild::Outcome::Failed:
        if (navigator_ != nullptr)
            navigator_->showErrorBox(navigator_->translatedProductName(), build.message());
        return false;
    default:
        return false;
    }
}

}  // namespace program
