// An atlas index comes from outside: whatever it says of its maps' bounds,
// id ranges, flags, conflict keys and groups, a name search over it and two
// nearest-object queries must end in answers or an exception, never a
// crash, an endless loop or a read outside what was allocated.  Each input
// is written as the index beside the maps and group indexes the seeds name;
// the groups' name index reader marks a few fixed global ids, so that the
// candidate sets meet whatever id ranges the input claims.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/BlockCache.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/text/SearchPattern.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasGroupIndexMatch.h"
#include "map/atlas/SearchServices.h"
#include "map/formats/Map.h"
#include "map/formats/SearchJob.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/FoundObject.h"
#include "map/testing/FuzzDeviceRoot.h"
#include "map/testing/SearchAtlas.h"

namespace {

const std::string& deviceRoot() { return map::testing::fuzzDeviceRoot("atlassearch_fuzz"); }

void removeDeviceRoot() { map::testing::removeFuzzDeviceRoot(u"\\atlassearch_fuzz"); }

class FixedIdsReader : public map::GroupNameIndexReader {
public:
    void open(os::StreamSource&, std::uint32_t, bool) override {}
    void positionOnWord(const os::String&) override {}
    void nextWord(const os::String&) override {}
    void report(map::GlobalIdSink& sink) override {
        for (std::uint32_t id : {1000u, 1001u, 2000u, 3001u, 0xFFFFFFF0u}) sink.mark(id, 1);
        sink.mark(2500, 40);
    }
    std::uint32_t stepOverRest() override { return 1; }
    std::uint32_t entryCount() const override { return 1000; }
    bool collectNextCharacters(const map::GlobalIdMarker& marker, os::String& out) override {
        for (std::uint32_t id : {1000u, 2000u, 3001u, 0xFFFFFFF0u}) {
            if (marker.accepts(id)) out.appendChar(u'A');
        }
        return true;
    }
    // Odd maps are not in the index: they match by themselves.
    bool covers(std::uint32_t map) override { return map % 2 == 0; }
};

class FixedIdsReaders : public map::GroupIndexReaders {
public:
    std::unique_ptr<map::GroupNameIndexReader> makeNameIndexReader(const std::vector<map::AtlasIndexEntry>&,
                                                                   const map::AtlasGroup&) override {
        return std::make_unique<FixedIdsReader>();
    }
    std::unique_ptr<map::GroupCategoryIndexReader> makeCategoryIndexReader(
        const std::vector<map::AtlasIndexEntry>&, const map::AtlasGroup&) override {
        return nullptr;
    }
};

class Store : public map::SearchObjectProvider {
public:
    bool entryFor(std::int32_t map, Entry& out) override {
        const auto it = sets.find(map);
        if (it == sets.end()) return false;
        out.filter = &it->second;
        out.groupSetCache = &groups[map];
        return true;
    }
    bool put(std::int32_t map, os::BitSet&& set, std::uint8_t) override {
        sets[map] = std::move(set);
        return true;
    }
    std::map<std::int32_t, os::BitSet> sets;
    std::map<std::int32_t, os::BitSet> groups;
};

class Ignore : public map::SearchCallback {
public:
    void onRecord(std::uint32_t, std::int32_t, void*, std::uint8_t) override {}
};

// The maps and the group indexes that the seeds' indexes name.
bool prepared() {
    static const bool made = [] {
        deviceRoot();
        os::Cache::instance();
        std::atexit(removeDeviceRoot);
        map::registerVectorMapClasses();
        map::registerAtlasClass();
        static FixedIdsReaders readers;
        map::GroupIndexReaders::install(&readers);
        os::File::createDirectory(os::Path(u"\\atlassearch_fuzz\\g1"), true);
        os::File::createDirectory(os::Path(u"\\atlassearch_fuzz\\g2"), true);
        for (const auto& [relative, bytes] :
             map::testing::searchAtlasFiles(map::testing::fuzzSearchMaps(),
                                            map::testing::fuzzSearchGroups())) {
            std::u16string device = u"\\atlassearch_fuzz\\";
            for (char c : relative) device += c == '/' ? u'\\' : static_cast<char16_t>(c);
            map::testing::writeFuzzFile(os::Path(os::String(device.data(),
                                                            static_cast<std::uint32_t>(device.size()))),
                                        bytes);
        }
        return true;
    }();
    return made;
}

void searchAround(map::Atlas& atlas) {
    const os::Point centre{10000 * map::testing::kSearchUnit, 10000 * map::testing::kSearchUnit};
    const os::Rect everywhere;
    os::String hints;
    std::unique_ptr<map::FoundObjectIterator> cursor(
        atlas.searchByText(centre, everywhere, nullptr, os::SearchPattern(os::String(u"cafe"), true), &hints,
                           0));
    int n = 0;
    for (map::FoundObject* f = cursor ? cursor->current() : nullptr; f != nullptr && n < 30;
         f = cursor->next())
        ++n;
    cursor.reset();

    // The nearest search over one source per map, with and without text;
    // its results resolve through the atlas.
    struct CurrentAtlas {
        explicit CurrentAtlas(map::Map* m) { map::Map::setCurrentMap(m); }
        ~CurrentAtlas() { map::Map::setCurrentMap(nullptr); }
    } current(&atlas);
    for (const char16_t* text : {u"cafe", u""}) {
        std::unique_ptr<map::SearchJob> job =
            atlas.findNearest(centre.x, centre.y, nullptr, os::SearchPattern(os::String(text), true), &hints,
                              nullptr);
        n = 0;
        for (map::FoundObject* f = job->current(); f != nullptr && n < 30; f = job->next()) {
            map::FoundObject::info(*f);
            ++n;
        }
    }

    Store store;
    std::vector<std::uint32_t> maps;
    map::SearchRequest request;
    request.matcher.reset(os::SearchPattern(os::String(u"cafe"), true), true);
    request.provider = &store;
    request.mapNumbers = &maps;
    Ignore ignore;
    const os::Rect query(centre.x - 5000, centre.y - 5000, centre.x + 5000, centre.y + 5000);
    atlas.searchObjectsWithCallback(query, request, ignore);
    atlas.searchObjectsWithCallback(query, request, ignore);
    for (std::uint32_t m = 0; m < atlas.mapCount(); ++m) {
        if (atlas.mapState(m).useCount() != 0) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20) || !prepared()) return 0;
    const os::Path file(u"\\atlassearch_fuzz\\Index.yti");
    map::testing::writeFuzzFile(file, std::vector<std::uint8_t>(data, data + size));
    map::MapFileLocation location;
    location.path = file.text();
    try {
        std::unique_ptr<map::Map> opened(map::Map::open(location, map::Atlas::kReadSubtypes, 1033, nullptr));
        auto* atlas = dynamic_cast<map::Atlas*>(opened.get());
        if (atlas) searchAround(*atlas);
    } catch (const os::Exception&) {
    }
    return 0;
}
