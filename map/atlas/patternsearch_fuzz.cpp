// The groups' name tables, their name indexes and the child tables come
// from atlas indexes, which come from outside: whatever they hold, the
// atlas's name searches, its search for an object's children and its object
// resolution must end in results or an exception, never a crash, an endless
// loop or a read outside the file.  An input is an index (written beside the
// three maps its entries name) followed by four bytes: the child table
// offset of the parent objects the searches are given.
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
#include "base/text/SearchPattern.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/MapWithoutRoadGraph.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/MapObjectSources.h"
#include "map/testing/FuzzDeviceRoot.h"
#include "mapwriter/SmallMapWriter.h"

namespace {

// prepared() calls this for what it sets up and drops the returned string.
const std::string& deviceRoot() { return map::testing::fuzzDeviceRoot("patternsearch_fuzz"); }

void removeDeviceRoot() { map::testing::removeFuzzDeviceRoot(u"\\patternsearch_fuzz"); }

// Every object is called "Old Mill" in English: the plain tables' matching
// always has a name to work on.
class NameService final : public map::MapWithoutRoadGraph {
public:
    // Base classes are constructed before members, so the location passed up comes from a static
    // function; a member would not exist yet.
    NameService() : MapWithoutRoadGraph(location()) {}

    bool open(std::uint32_t) override { return true; }
    bool load(std::uint32_t) override { return true; }
    void draw(map::MapRenderContextSeam&, std::int32_t) override {}
    bool hasModelContent() override { return false; }
    bool drawCoverage(map::MapRenderContextSeam&, std::uint32_t) override { return false; }
    // Replaces whatever details the object had, so the name is the same however often this runs,
    // and marks both details and names as done.
    void loadObjectDetails(map::MapObject& object) override {
        map::MapObjectDetails& d = object.details.emplace();
        d.names.set(1033, os::String(u"Old Mill"));
        object.flags |= map::MapObject::kDetailsLoaded | map::MapObject::kNamesCompleted;
    }
    std::uint16_t getObjectLanguage(const map::MapObject&) override { return 1033; }

private:
    static map::MapFileLocation& location() {
        static map::MapFileLocation none;
        return none;
    }
};

// The maps "m0.ym2" to "m2.ym2" that the seeds' entries name.
bool prepared() {
    // The static initialiser runs the set-up on the first input only; later inputs reuse the
    // folder and its maps. An exception here is not caught by the entry point and ends the run.
    static const bool made = [] {
        deviceRoot();
        os::Cache::instance();
        // Exit work runs in reverse order, so statics constructed by the two calls above are
        // destroyed only after this handler has removed the folder.
        std::atexit(removeDeviceRoot);
        map::registerVectorMapClasses();
        map::registerAtlasClass();
        os::File::createDirectory(os::Path(u"\\patternsearch_fuzz"), true);
        map::writer::SmallMapDescription d;
        d.country = u"Freedonia";
        d.cities = {u"Springfield"};
        d.streets = {{u"Main Street", 0, {{u"1", 1010, 2010}}}};
        // One small map is built and its bytes are written under all three names, so the maps
        // differ in name only.
        const std::vector<std::uint8_t> bytes = map::writer::writeSmallMap(d).file.bytes;
        for (const char16_t* name : {u"\\patternsearch_fuzz\\m0.ym2", u"\\patternsearch_fuzz\\m1.ym2",
                                     u"\\patternsearch_fuzz\\m2.ym2"}) {
            map::testing::writeFuzzFile(os::Path(name), bytes.data(), bytes.size());
        }
        return true;
    }();
    return made;
}

// Takes ownership of the source and walks it; null counts as no results. The cap of 10000 ends a
// source that never runs out.
std::size_t drain(map::MapObjectSource* source) {
    std::unique_ptr<map::MapObjectSource> owned(source);
    std::size_t n = 0;
    if (!owned) return n;
    for (map::MapObject* o = owned->current(); o != nullptr && n < 10000; o = owned->next()) ++n;
    return n;
}

// Builds a country, city and street chain (ids 7, 8, 9), with the input's child table offset on
// the city and street, then searches without a parent, below the city and below the street.
void searchAround(map::Atlas& atlas, std::uint32_t childTable) {
    map::MapObjectRegistry& registry = map::MapObjectRegistry::instance();
    map::MapObject* country = registry.obtainTopLevel(map::MapObject::kCountry, 0, 7, 0, nullptr, nullptr,
                                                      1033, map::MapObject::kDefaultTypeCode, 0, false);
    map::MapObject* city = registry.obtain(country, 0, 8, childTable, nullptr, nullptr, 1033,
                                           map::MapObject::kDefaultTypeCode, 0, map::MapObject::kCity, false);
    // Set directly as well as passed to obtain(), so the field holds this input's offset whatever
    // obtain() did with it.
    city->dataReference = childTable;
    const os::Point at{1000, 2000};
    const os::Rect bounds{900, 1900, 1100, 2100};
    map::MapObject* street =
        registry.obtain(city, 1, 9, childTable, &at, &bounds, 1033, map::MapObject::kDefaultTypeCode, 0,
                        map::MapObject::kStreet, false);
    street->dataReference = childTable;

    map::Atlas::NameQuery query;
    query.words = {os::String(u"Old Mill")};
    const map::Atlas::NameQuery none;
    const std::vector<std::uint16_t> noCodes;
    // Both characters occur in "Old Mill": the first letter and the space after "Old".
    const std::vector<std::uint16_t> codes = {u'O', u' '};
    drain(atlas.findObjects(query, noCodes, nullptr, 0));
    drain(atlas.findObjects(none, codes, city, 1));
    drain(atlas.findObjects(query, noCodes, city, 1));
    drain(atlas.findObjects(query, noCodes, city, map::Atlas::kMapFilterMode));
    const std::vector<std::uint16_t> english = {1033};
    // Applies to the one search that follows. If that search throws, the closing call is skipped
    // and the caller destroys the atlas while unwinding.
    atlas.restrictSearches(map::MapObject::kStreet, english);
    drain(atlas.findObjects(query, noCodes, city, 1));
    atlas.endSearchRestriction();

    map::CharacterIndex hints;
    std::unique_ptr<map::FoundObjectIterator> children(
        atlas.findAddressObjects(*street, os::SearchPattern(os::String(u"1"), true), &hints, 0));
    if (children) {
        std::size_t n = 0;
        for (map::FoundObject* f = children->current(); f != nullptr && n < 10000; f = children->next()) ++n;
    }
    (void)atlas.hasObjectSubData(*street, 0);
    // No map may still be in use after the searches. The child iterator is still alive here, so it
    // too must hold no map once walked. An exception from a search skips this check.
    for (std::uint32_t n = 0; n < atlas.mapCount(); ++n) {
        if (atlas.mapState(n).useCount() != 0) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // At least the four offset bytes, at most 16 MiB. prepared() comes last, so rejected input
    // touches no files.
    if (size < 4 || size > (1u << 24) || !prepared()) return 0;
    const std::size_t indexSize = size - 4;
    // Little-endian: the bytes 10 02 00 00 give 0x210. Widening before the shift keeps a top byte
    // of 0x80 or more out of the sign bit of an int.
    const std::uint32_t childTable =
        std::uint32_t(data[indexSize]) | std::uint32_t(data[indexSize + 1]) << 8 |
        std::uint32_t(data[indexSize + 2]) << 16 | std::uint32_t(data[indexSize + 3]) << 24;
    const os::Path file(u"\\patternsearch_fuzz\\Index.yti");
    // Each input overwrites the same index file, next to the maps its entries name.
    map::testing::writeFuzzFile(file, data, indexSize);
    map::MapFileLocation location;
    location.path = file.text();
    static NameService names;
    // Taken outside the try block and given back after it, so a caught exception cannot unbalance
    // the count.
    map::MapObjectRegistry::instance().addRef();
    map::Map::setCurrentMap(&names);
    try {
        std::unique_ptr<map::Map> opened(map::Map::open(location, 0, 1033, nullptr));
        // Anything that opens as another kind of map, or as null, is not searched. The opened map
        // is destroyed at the end of the try block, while the registry reference and current map
        // are still in place.
        if (auto* atlas = dynamic_cast<map::Atlas*>(opened.get())) searchAround(*atlas, childTable);
    } catch (const os::Exception&) {
    }
    map::Map::setCurrentMap(nullptr);
    map::MapObjectRegistry::instance().release();
    return 0;
}
