// Atlas indexes and atlas files come from outside: whatever one holds,
// opening it as an atlas and asking a fixed round of questions (bounds,
// stamp, names, languages, the first map's entry and the first map itself,
// objects near a point, object details) must end in answers or an exception,
// never a crash, an endless loop or a read outside the file, and must give
// back every map it took.  Each input is written as an index beside a
// map the seeds name, or as an atlas file when it starts with a container
// header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/BlockCache.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/MapObjectList.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/MapObject.h"
#include "map/testing/FuzzDeviceRoot.h"
#include "mapwriter/SmallMapWriter.h"

namespace {

const std::string& deviceRoot() { return map::testing::fuzzDeviceRoot("atlasopen_fuzz"); }

void removeDeviceRoot() { map::testing::removeFuzzDeviceRoot(u"\\atlasopen_fuzz"); }

// The map "m0.ym2" that the seeds' entries name.
bool prepared() {
    static const bool made = [] {
        deviceRoot();
        os::Cache::instance();
        std::atexit(removeDeviceRoot);
        map::registerVectorMapClasses();
        map::registerAtlasClass();
        os::File::createDirectory(os::Path(u"\\atlasopen_fuzz"), true);
        map::writer::SmallMapDescription d;
        d.country = u"Freedonia";
        d.cities = {u"Springfield"};
        d.streets = {{u"Main Street", 0, {{u"1", 1010, 2010}}}};
        d.pois = {{u"Cafe Luna", u"Cafe", 0x2A00, 1011, 2012, 0u, {}, {}}};
        map::testing::writeFuzzFile(os::Path(u"\\atlasopen_fuzz\\m0.ym2"),
                                    map::writer::writeSmallMap(d).file.bytes);
        return true;
    }();
    return made;
}

void askAround(map::Atlas& atlas) {
    (void)atlas.bounds();
    (void)atlas.getStamp();
    (void)atlas.isAtlasFlag3();
    (void)atlas.hasTable30Section();
    os::String name;
    atlas.getName(name);
    std::vector<std::uint16_t> languages;
    atlas.getLanguages(languages);
    if (atlas.mapCount() == 0) return;
    if (!atlas.mapEntry(0) || atlas.mapEntry(atlas.mapCount())) __builtin_trap();
    std::unique_ptr<map::MapInfoReader> info(atlas.createInfoReader());
    map::MapInfo record;
    info->fill(0, record, 0x7F);
    map::Map* map = atlas.getMap(0, map::AtlasMapTable::kUse, map::Atlas::kAnyMap, 0);
    if (map) {
        if (atlas.mapTable().alive() != 1) __builtin_trap();
        atlas.releaseMap(0, map::AtlasMapTable::kUse);
    }
    // Objects around the first map's middle, then the details of a place
    // and of a country of that map, which merge and climb across the groups
    // the index names.
    const os::Rect& b = atlas.mapState(0).bounds;
    const std::int32_t x = static_cast<std::int32_t>((std::int64_t{b.x0} + b.x1) / 2);
    const std::int32_t y = static_cast<std::int32_t>((std::int64_t{b.y0} + b.y1) / 2);
    for (std::int32_t mode : {0, 2}) {
        map::NearLevels levels;
        levels.mode = mode;
        levels.lowest = levels.highest = 12;
        std::unique_ptr<map::MapObjectList> near(atlas.findObjectsNear(levels, x, y, 500, nullptr));
        if (near && near->count() == 0) __builtin_trap();
    }
    // The objects a merge links go with the registry's last holder, here
    // at the end of each input.
    struct Objects {
        map::MapObjectRegistry& registry = map::MapObjectRegistry::instance();
        Objects() { registry.addRef(); }
        ~Objects() { registry.release(); }
    } objects;
    for (std::uint8_t kind : {map::MapObject::kCountry, map::MapObject::kCity}) {
        map::MapObject* object = objects.registry.obtainTopLevel(kind, 0, 0, map::MapObject::kNoDataReference,
                                                                 nullptr, nullptr, 1033, 0, 0, false);
        atlas.loadObjectDetails(*object);
        if (!(object->flags & map::MapObject::kDetailsLoaded)) __builtin_trap();
        (void)atlas.topLevelFlags(*object);
        (void)atlas.getObjectOwner(*object);
    }
    for (std::uint32_t n = 0; n < atlas.mapCount(); ++n) {
        if (atlas.mapState(n).held()) __builtin_trap();
    }
    atlas.closeIdleMaps(os::Rect{0, 0, 0, 0}, 0xFFFFFFFFu);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 24) || !prepared()) return 0;
    const bool container = size >= 4 && data[0] == 'G' && data[1] == 'Y' && data[2] == 'M' && data[3] == '3';
    const os::Path file(container ? u"\\atlasopen_fuzz\\pack.ym7" : u"\\atlasopen_fuzz\\Index.yti");
    map::testing::writeFuzzFile(file, std::vector<std::uint8_t>(data, data + size));
    map::MapFileLocation location;
    location.path = file.text();
    try {
        std::unique_ptr<map::Map> opened(map::Map::open(location, map::Atlas::kReadSubtypes, 1033, nullptr));
        auto* atlas = dynamic_cast<map::Atlas*>(opened.get());
        if (atlas) askAround(*atlas);
    } catch (const os::Exception&) {
    }
    return 0;
}
