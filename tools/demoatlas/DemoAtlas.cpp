/*
 * Turns a town model into a folder of map files with an atlas index, then opens that folder
 * through the map library and compares what it finds with the model. demoAtlasMaps makes the files
 * in memory; writeDemoAtlas stores them, has them indexed and then appends overview, address
 * tables, routing graph and traffic table to the index. readBackDemoAtlas derives the expected
 * values from the model again and gathers differences as problem texts. makeDemoAtlas runs these
 * steps in a staging folder and replaces the target only when no problem is left. The device root,
 * the current map, the object registry and the routing factories are shared by the whole process,
 * so the code that changes them puts them back.
 */
#include "tools/demoatlas/DemoAtlas.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/route/RouteResult.h"
#include "base/files/Path.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/text/SearchPattern.h"
#include "base/threads/Progress.h"
#include "guidance/route/Route.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasJunctionTable.h"
#include "map/atlas/AtlasResultList.h"
#include "map/atlas/MapDiscovery.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/formats/Map.h"
#include "map/formats/MapTypes.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/VectorMapBase.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/indexes/AddressDirectory.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/MapObjectSources.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/sections/DirectedEdgeView.h"
#include "map/sections/RoadGraphSection.h"
#include "map/sections/RoadSpatialIndex.h"
#include "map/sections/TGraph.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/AtlasTmcTableWriter.h"
#include "mapwriter/Utf8Text.h"
#include "platform/FileSystem.h"
#include "routing/multimap/adapters/AtlasRouteEngine.h"
#include "routing/multimap/adapters/AtlasRouteHookImpl.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/multimap/data/OverviewGraphData.h"
#include "routing/route/RouteList.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DrawingMapOutput.h"
#include "tools/demoatlas/EarthTexture.h"
#include "tools/demoatlas/EdgeLists.h"
#include "tools/demoatlas/OverviewOutput.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingGraphOutput.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownTmc.h"

namespace map::demo {

namespace fs = std::filesystem;

namespace {

// 2026-01-01 00:00:00 UTC, the maps' own date.
constexpr time_t kFileTime = 1767225600;
// The atlas draws no routing map of a lower precision.
constexpr std::uint8_t kDrawnRoutingBits = 25;

// Copies by length, so a zero inside the text does not end it. An empty string returns before its
// character pointer is used.
std::u16string text(const os::String& s) {
    return s.isEmpty() ? std::u16string() : std::u16string(s.c_str(), s.length());
}

// UTF-8 for the messages.
std::string narrow(const std::u16string& s) { return writer::utf8Of(s); }

// The program reaches files through device paths below a root: the folder's
// parent is the root while the library works on it, and what was the root
// before comes back afterwards.
class FolderAsDevicePath {
public:
    // The initializer saves the old root before the body sets the new one. For the folder
    // "/tmp/demo/atlas" the root becomes "/tmp/demo" and the device path "\atlas".
    explicit FolderAsDevicePath(const std::string& folder) : previous_(platform::deviceRoot()) {
        const fs::path path = fs::absolute(fs::path(folder)).lexically_normal();
        // A path written with a trailing slash has no file name after normalizing. Then its first
        // parent only drops the slash and the second is the real parent, so "/tmp/demo/atlas/"
        // gives the same root as without the slash.
        const fs::path parent = path.has_filename() ? path.parent_path() : path.parent_path().parent_path();
        const std::string name = (path.has_filename() ? path : path.parent_path()).filename().string();
        platform::setDeviceRoot(parent.string().c_str());
        const std::string device = "\\" + name;
        path_ = os::fromUtf8(device.data(), device.size());
    }
    // Restores what was the root when this object was made, so objects of this type have to nest:
    // one made later must go first.
    ~FolderAsDevicePath() { platform::setDeviceRoot(previous_.c_str()); }
    // A copy would put the old root back a second time, perhaps over a root that was set in
    // between.
    FolderAsDevicePath(const FolderAsDevicePath&) = delete;
    FolderAsDevicePath& operator=(const FolderAsDevicePath&) = delete;

    const os::String& path() const { return path_; }

private:
    std::string previous_;
    os::String path_;
};

// The map classes the program installs before it opens a map.
void installMapClasses() {
    // writeDemoAtlas, readBackDemoAtlas and OpenedDemoAtlas each call this before they touch a
    // map, and makeDemoAtlas runs the first two in a row. The registrations therefore have to bear
    // being repeated in one process.
    map::registerVectorMapClasses();
    map::registerModelAndTextureMapClasses();
    map::registerAtlasClass();
}

// The folder's index opened as an atlas (not yet asked to open its maps).
struct IndexAtlas {
    // Builds the atlas without opening it: callers call open(0) themselves and decide what a
    // failure means. The path is a device path, so the FolderAsDevicePath has to stay alive as
    // long as this object.
    explicit IndexAtlas(const FolderAsDevicePath& device) {
        location.path = os::Path::joinPath(device.path(), map::AtlasLocation::indexName(true)).text();
        location.streamSource = map::Map::createStreamSource(location);
        atlas = std::make_unique<map::Atlas>(location);
    }
    // Declared before atlas, so it is there when the atlas is made from it and is destroyed after
    // it.
    map::MapFileLocation location;
    std::unique_ptr<map::Atlas> atlas;
};

// The atlas's map numbers by the names of their files.
std::map<std::string, std::int32_t> mapsByFileName(map::Atlas& atlas) {
    std::map<std::string, std::int32_t> out;
    for (std::uint32_t n = 0; n < atlas.mapCount(); ++n) {
        // The key is what follows the last separator of either kind: "\atlas\town00.ym2" gives
        // "town00.ym2". Without a separator find_last_of returns npos, and npos + 1 is 0, so the
        // whole path is the key. Of two maps with the same file name the first one stays.
        const std::string path = narrow(text(atlas.mapPath(n)));
        out.emplace(path.substr(path.find_last_of("\\/") + 1), static_cast<std::int32_t>(n));
    }
    return out;
}

// Appends the overview of the routing maps that carry tiles to the index.
void writeOverview(const std::vector<AtlasFile>& files, const std::string& folder,
                   const FolderAsDevicePath& device) {
    // The index has to exist already, because the overview refers to maps by their number in the
    // atlas, which is known only after indexing.
    IndexAtlas opened(device);
    map::Atlas& atlas = *opened.atlas;
    if (!atlas.open(0)) throw std::runtime_error("the index of " + folder + " does not open as an atlas");
    const std::map<std::string, std::int32_t> numbers = mapsByFileName(atlas);
    AtlasOverviewData data;
    data.mapCount = atlas.mapCount();
    // One offset per map of the atlas, indexed by map number. Maps without an overview tile keep
    // 0.
    data.tileOffsets.assign(data.mapCount, 0);
    std::vector<MapBorderNodes> borders;
    for (const AtlasFile& file : files) {
        if (!file.overview) continue;
        const auto found = numbers.find(file.name);
        if (found == numbers.end())
            throw std::runtime_error("the index of " + folder + " lacks " + file.name);
        data.tileOffsets[static_cast<std::size_t>(found->second)] = file.overview->tileOffset;
        borders.push_back(file.overview->border);
        // The town's border nodes get the atlas's number for their map, since the order of the
        // towns need not be the order of the atlas. Only the copy in borders changes.
        // overviewNodeGroups needs these numbers, so it runs after the loop.
        borders.back().mapNumber = found->second;
    }
    data.groups = overviewNodeGroups(borders);
    // Read while the atlas is still open, since the header belongs to it.
    const std::uint16_t version = atlas.header().version;
    atlas.releaseAllMaps(map::AtlasMapTable::kUse);
    // The atlas is closed before appendOverviewData works on the same index file.
    opened.atlas.reset();
    appendOverviewData(data, version,
                       (fs::path(folder) / narrow(text(map::AtlasLocation::indexName(true)))).string());
}

// Appends the address tables of the classic maps that carry their streets
// to the index.
void writeAddressIndex(const std::vector<AtlasFile>& files, const std::string& folder,
                       const FolderAsDevicePath& device) {
    // Declared outside the block in which the atlas is open. When that block ends the atlas is
    // closed, and only then are the tables appended to its file.
    writer::AddressTables tables;
    try {
        IndexAtlas opened(device);
        map::Atlas& atlas = *opened.atlas;
        if (!atlas.open(0)) throw std::runtime_error("the index of " + folder + " does not open as an atlas");
        const std::map<std::string, std::int32_t> numbers = mapsByFileName(atlas);
        std::vector<StreetMap> maps;
        for (const AtlasFile& file : files) {
            if (!file.streets) continue;
            // A map the index left out has no tables; the read-back tells.
            const auto found = numbers.find(file.name);
            if (found == numbers.end()) continue;
            // Pairs the atlas's number of the map with the street records, entries and bounds that
            // were kept when the map was written.
            maps.push_back({static_cast<std::uint32_t>(found->second), *file.streets});
        }
        tables = collectAddressTables(atlas, maps);
        atlas.releaseAllMaps(map::AtlasMapTable::kUse);
    } catch (const os::Exception& e) {
        throw std::runtime_error("the address tables of " + folder +
                                 " cannot be written: " + narrow(text(e.messageText())));
    }
    appendAddressTables(tables,
                        (fs::path(folder) / narrow(text(map::AtlasLocation::indexName(true)))).string());
}

// Appends the routing graph image to the index as its appended data.
void appendRoutingGraph(const std::vector<std::uint8_t>& image, const std::string& indexPath) {
    // The index is read whole, extended in memory and written back. The inner block closes the
    // input before the same file is opened for writing.
    std::vector<std::uint8_t> index;
    {
        std::ifstream in(indexPath, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + indexPath);
        index.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    try {
        // Extends index in place. The file is truncated only further down, so an image that is
        // refused leaves the index on disk as it was.
        map::writer::appendIndexData(index, image);
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error("cannot append the routing graph to " + indexPath + ": " + e.what());
    }
    std::ofstream out(indexPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
    // Closing writes out what is still buffered, so a full disk may show only here. The state is
    // therefore tested after the close.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + indexPath);
}

// Takes the same steps as appendRoutingGraph, except that the extended index comes back as a new
// vector. A table that is refused throws before the file is truncated.
void appendTmcTable(const std::vector<std::uint8_t>& table, const std::string& indexPath) {
    std::vector<std::uint8_t> index;
    {
        std::ifstream in(indexPath, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + indexPath);
        index.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    try {
        index = map::writer::withAtlasTmcTable(std::move(index), table);
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error("cannot append the traffic location table to " + indexPath + ": " +
                                 e.what());
    }
    std::ofstream out(indexPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + indexPath);
}

// Compares the code with that of every category, which needs the categories to be numbered from 0
// without gaps. readBackTown uses it to pick the points of interest out of everything that lies
// near a centre.
bool isPoiType(std::uint32_t typeCode) {
    for (int c = 0; c < kPoiCategoryCount; ++c)
        if (poiCategoryType(static_cast<PoiCategory>(c)).typeCode == typeCode) return true;
    return false;
}

// The house numbers of each street as the model has them: the numbers of
// its buildings and of its interpolations, gathered in one pass (a region's
// model is large).
struct StreetNumbers {
    // A set, so a number that both a building and an interpolation give counts once, and the order
    // in which the map lists the numbers does not matter.
    std::set<std::u16string> numbers;
    // Tells where the numbers come from. askedStreet prefers a street with both sources, because
    // one street then checks both.
    bool built = false;
    bool interpolated = false;
};

// The result is indexed by the street's place in the model, not by its place in a town's map.
std::vector<StreetNumbers> streetNumbers(const Model& model) {
    std::vector<StreetNumbers> out(model.streets.size());
    for (const Building& b : model.buildings) {
        // Buildings without a street, with a street index out of range or without a number give
        // nothing to expect.
        if (!b.street || *b.street >= out.size() || b.number.empty()) continue;
        out[*b.street].numbers.insert(b.number);
        out[*b.street].built = true;
    }
    for (const Interpolation& i : model.interpolations) {
        if (i.street >= out.size()) continue;
        for (const InterpolatedNumber& n : interpolatedNumbers(model, i))
            out[i.street].numbers.insert(n.number);
        out[i.street].interpolated = true;
    }
    return out;
}

// The street the check asks for: the first street of the town with both
// buildings and interpolated numbers, else the first with any; and its
// place among the town's streets, which is its place in the map.
struct AskedStreet {
    std::uint32_t street = 0;
    std::uint32_t mapStreet = 0;
};

// Returns nothing when no street of the town has a number. readBackTown then leaves out the street
// and address checks for that town.
std::optional<AskedStreet> askedStreet(const TownFeatures& town, const std::vector<StreetNumbers>& numbers) {
    std::optional<AskedStreet> any;
    std::uint32_t mapStreet = 0;
    for (std::uint32_t s : town.streets) {
        // The place in the map counts every street of the town, also those passed over. For a town
        // with the model streets 4, 7 and 9, street 7 gets mapStreet 1.
        const AskedStreet asked{s, mapStreet++};
        if (numbers[s].built && numbers[s].interpolated) return asked;
        if (!any && !numbers[s].numbers.empty()) any = asked;
    }
    return any;
}

// The map numbers of the atlas by the stamps its index lists, so that no
// map needs opening to be found.
std::map<std::uint32_t, std::uint32_t> mapsByStamp(map::Atlas& atlas) {
    std::map<std::uint32_t, std::uint32_t> out;
    // A map without an index entry is left out, and of two maps with the same stamp the first
    // stays. Looking up a town's map by stamp thus needs the stamps to differ.
    for (std::uint32_t n = 0; n < atlas.mapCount(); ++n)
        if (const map::AtlasIndexEntry* entry = atlas.mapEntry(n)) out.emplace(entry->stamp, n);
    return out;
}

// The street found by its names in the map's directory: its record number,
// 0 when no record carries both names.
std::int32_t findStreet(map::AddressDirectory& directory, const Names& names, TownReadBack& out) {
    const map::AddressDescriptor* present = directory.present();
    if (!present) return 0;
    // Records are numbered from 1, which leaves 0 free to mean that no street was found.
    for (std::uint32_t n = 1; n <= present->streetCount; ++n) {
        map::AddressRecord record;
        // Any parent will do, since the street is told by its names alone. All languages are asked
        // for because both names are compared.
        if (!directory.readRecord(5, map::AddressDirectory::kAnyParent, static_cast<std::int32_t>(n), record,
                                  map::AddressDirectory::kAllLanguages))
            continue;
        const std::u16string de = text(record.names.find(kGerman));
        const std::u16string en = text(record.names.find(kEnglish));
        // Where the model has no English name the map is expected to give the German one in both
        // languages. The names go to the report only when both match, so they stay empty for a
        // street that was not found.
        if (de == names.de && en == (names.en.empty() ? names.de : names.en)) {
            out.streetDe = de;
            out.streetEn = en;
            return static_cast<std::int32_t>(n);
        }
    }
    return 0;
}

// The street's house numbers as the map lists them for its street object,
// made as a search result makes it: under its city, with the street data
// reference and bounds the map was written with.
std::vector<std::u16string> houseNumbers(map::Map& opened, std::uint16_t mapNumber, std::uint32_t record,
                                         std::uint32_t dataReference, const std::array<std::int32_t, 4>& b) {
    map::MapObjectRegistry& registry = map::MapObjectRegistry::instance();
    // The current map is shared by the whole process. It is remembered here and put back on the
    // normal way out as well as after an exception.
    map::Map* previous = map::Map::currentMap();
    map::Map::setCurrentMap(&opened);
    std::vector<std::u16string> out;
    try {
        map::MapObject* city =
            registry.obtainTopLevel(map::MapObject::kCity, mapNumber, 0, map::MapObject::kNoDataReference,
                                    nullptr, nullptr, kGerman, 0x1, 0, false);
        // The four numbers are x0, y0, x1 and y1, as the map was written with them. The first two
        // also serve as the street's own point.
        const os::Rect bounds{b[0], b[1], b[2], b[3]};
        const os::Point corner{b[0], b[1]};
        map::MapObject* street = registry.obtain(city, mapNumber, record, dataReference, &corner, &bounds,
                                                 kGerman, 0x5, 1, map::MapObject::kStreet, false);
        map::CharacterIndex hints;
        // Lives only inside the try block, so the iterator is gone before the registry below it is
        // cleared, whichever way the block is left.
        std::unique_ptr<map::FoundObjectIterator> found(
            opened.findAddressObjects(*street, os::SearchPattern(os::String(u""), true), &hints, 0));
        for (map::FoundObject* f = found ? found->current() : nullptr; f != nullptr; f = found->next())
            out.push_back(text(map::FoundObject::info(*f).read.keyText));
    } catch (...) {
        map::Map::setCurrentMap(previous);
        registry.clear();
        throw;
    }
    map::Map::setCurrentMap(previous);
    // Drops the city and street objects made above. The numbers have been copied out as text by
    // then, so nothing returned refers to the registry.
    registry.clear();
    return out;
}

// The one object found by text below parent (the top level without one)
// whose German name is name, in map mapNumber when given.
map::MapObject* foundByName(map::Atlas& atlas, const std::u16string& typed, map::MapObject* parent,
                            const std::u16string& name, std::optional<std::uint32_t> mapNumber) {
    // The result is not owned by the caller and the search that found it ends on return. The
    // registry must therefore be held by the caller for as long as the object is used, as
    // readBackAddressSearch does.
    map::Atlas::NameQuery query;
    query.words.push_back(os::String(typed.c_str()));
    // The search goes down one level from the parent, or starts at the top when there is none.
    std::unique_ptr<map::MapObjectSource> found(atlas.findObjects(query, {}, parent, parent ? 1 : 0));
    for (map::MapObject* o = found ? found->current() : nullptr; o != nullptr; o = found->next()) {
        if (mapNumber && o->mapNumber != *mapNumber) continue;
        // What was typed is only the beginning of the name, so other objects can match it. Only
        // the one whose full German name is equal counts.
        if (text(o->nameInLanguage(kGerman)) == name) return o;
    }
    return nullptr;
}

// What the address search finds through the index's address tables: the
// town's country and the town by the first letters of their names, the
// street by the first letters of its German name, and its house numbers.
void readBackAddressSearch(map::Atlas& atlas, const Model& model, std::uint32_t town, const Names& street,
                           TownReadBack& out, AtlasReadBack& report) {
    // The search goes down step by step: the country at the top, the town below it, the street
    // below the town, and last the street's house numbers. Each object found is the parent of the
    // next search. out.mapNumber has to be set before the call, since town and street must come
    // from the town's own map.
    const std::string which = "town " + std::to_string(town) + ": ";
    // At most the first four characters: "Hauptstraße" is searched as "Haup", and a shorter name
    // is used whole.
    auto prefix = [](const std::u16string& s) { return s.substr(0, std::min<std::size_t>(4, s.size())); };
    map::MapObjectRegistry& registry = map::MapObjectRegistry::instance();
    map::Map* previous = map::Map::currentMap();
    map::Map::setCurrentMap(&atlas);
    // The objects found stay while the registry is held, also when a
    // search's results are let go.
    registry.addRef();
    try {
        if (!atlas.hasAdditionalIndexData()) {
            report.problems.push_back(which + "the index offers no address search");
        } else if (map::MapObject* country = foundByName(atlas, prefix(model.country.de), nullptr,
                                                         model.country.de, std::nullopt)) {
            const std::u16string& townName = model.towns[town].name.de;
            map::MapObject* place = foundByName(atlas, prefix(townName), country, townName, out.mapNumber);
            // The town is found below its region as well.
            const std::u16string& regionName = model.region.de;
            // A model without a region name skips this second way to the town. With a name, both
            // the region and the town below it have to be found.
            map::MapObject* region = regionName.empty() ? nullptr
                                                        : foundByName(atlas, prefix(regionName), country,
                                                                      regionName, std::nullopt);
            if (!regionName.empty() &&
                (region == nullptr || !foundByName(atlas, prefix(townName), region, townName, out.mapNumber)))
                report.problems.push_back(which + "the address search finds the town below no region " +
                                          narrow(regionName));
            // Set only once the country was found. readBackTown takes a prefix that is still empty
            // as a sign that the street search was not reached, and then compares no numbers.
            out.typedPrefix = prefix(street.de);
            // When the town itself was not found there is nothing to search below, and the report
            // names the missing street.
            map::MapObject* found =
                place ? foundByName(atlas, out.typedPrefix, place, street.de, out.mapNumber) : nullptr;
            if (found == nullptr) {
                report.problems.push_back(which + "the address search finds no street " + narrow(street.de) +
                                          " by " + narrow(out.typedPrefix));
            } else {
                map::CharacterIndex hints;
                std::unique_ptr<map::FoundObjectIterator> houses(
                    atlas.findAddressObjects(*found, os::SearchPattern(os::String(u""), true), &hints, 0));
                for (map::FoundObject* f = houses ? houses->current() : nullptr; f != nullptr;
                     f = houses->next())
                    out.indexedHouseNumbers.push_back(text(map::FoundObject::info(*f).read.keyText));
            }
        } else {
            report.problems.push_back(which + "the address search finds no country " +
                                      narrow(model.country.de));
        }
    } catch (...) {
        map::Map::setCurrentMap(previous);
        registry.release();
        throw;
    }
    map::Map::setCurrentMap(previous);
    registry.release();
}

// The junction the check asks for: a node of the town's graph where a road
// a car may drive only one way ends, else one of three or more ends.
std::optional<std::uint32_t> askedJunction(const Model& model, const TownGraph& g) {
    // Nodes with fewer than three ends are passed over even for the fallback. The first junction
    // is kept in any, and a later one with a one-way road for cars takes precedence. The result is
    // a node of the town's graph, not of the model.
    std::optional<std::uint32_t> any;
    for (std::uint32_t n = 0; n < g.turns.size(); ++n) {
        const std::vector<EdgeEnd>& ends = g.turns[n].ends;
        if (ends.size() < 3) continue;
        if (!any) any = n;
        for (const EdgeEnd& end : ends) {
            const GraphEdge& e = g.edges[end.edge];
            // Exactly one of the two directions being open makes the road one-way.
            if (carsMayUse(model.roads[e.road].kind) && e.forward != e.backward) return n;
        }
    }
    return any;
}

// The directed edges by which a car leaves and reaches junction n, as the
// graph has them: (edge, whether in its own direction).
void expectedEdges(const Model& model, const TownGraph& g, std::uint32_t n,
                   std::set<std::pair<std::uint32_t, bool>>& leaving,
                   std::set<std::pair<std::uint32_t, bool>>& arriving) {
    // Adds to the two sets without clearing them, so they have to come in empty.
    for (const EdgeEnd& end : g.turns[n].ends) {
        const GraphEdge& e = g.edges[end.edge];
        if (!carsMayUse(model.roads[e.road].kind)) continue;
        // Leaving by the `from` end runs forward, by the `to` end backward.
        if (end.atTo ? e.backward : e.forward) leaving.insert({end.edge, !end.atTo});
        // A one-way edge 7 from A to B gives (7, true) as leaving at A and (7, true) as arriving
        // at B. A two-way edge is in both sets at either end: at B it leaves as (7, false) and
        // arrives as (7, true).
        if (end.atTo ? e.forward : e.backward) arriving.insert({end.edge, end.atTo});
    }
}

void readBackJunction(map::Atlas& atlas, const std::map<std::uint32_t, std::uint32_t>& maps,
                      const Model& model, const RoadGraph& graph, std::uint32_t town, TownReadBack& out,
                      AtlasReadBack& report) {
    const std::string which = "town " + std::to_string(town) + ": ";
    const TownGraph& g = graph.towns.at(town);
    const std::optional<std::uint32_t> junction = askedJunction(model, g);
    // A town without a suitable junction has nothing to compare, so this is no problem to report.
    if (!junction) return;
    // The map is written again just to learn its stamp, which finds it in the atlas. demoAtlasMaps
    // passes one more argument for a region and appends further data, so the stamp has to be the
    // same with and without them.
    const std::vector<std::uint8_t> written = writeTownRoutingMap(model, graph, town, true);
    // The stamp lies in bytes 12 to 15, low byte first.
    const std::uint32_t stamp = static_cast<std::uint32_t>(written.at(12)) |
                                (std::uint32_t{written.at(13)} << 8) | (std::uint32_t{written.at(14)} << 16) |
                                (std::uint32_t{written.at(15)} << 24);
    const auto found = maps.find(stamp);
    map::Map* candidate =
        found != maps.end() ? atlas.getMapAll(found->second, map::AtlasMapTable::kUse) : nullptr;
    auto* routing = dynamic_cast<map::RoutingVectorMap*>(candidate);
    // The map opened but is not of the kind needed. It is released here, because the function
    // returns before the release further down; a map that did not open has nothing to release.
    if (candidate && (!routing || !routing->directedView() || !routing->roadSection())) {
        atlas.releaseMap(found->second, map::AtlasMapTable::kUse);
        routing = nullptr;
    }
    if (!routing) {
        report.problems.push_back(which + "its routing map does not open from the atlas");
        return;
    }
    const std::uint32_t n = found->second;
    const os::Rect b = candidate->bounds();
    // Widens the town's bounds to hold the routing map as well. They must already hold those of
    // the classic map, which readBackTown sets first.
    out.bounds[0] = std::min(out.bounds[0], b.x0);
    out.bounds[1] = std::min(out.bounds[1], b.y0);
    out.bounds[2] = std::max(out.bounds[2], b.x1);
    out.bounds[3] = std::max(out.bounds[3], b.y1);
    app::RouteOptions params;
    params.vehicleClass = kCar;
    params.optimization = kFastestRoute;
    // Has to come before the edges are read: the filter below takes a negative cost under these
    // options as closed to the car.
    routing->roadSection()->apply(&params);
    map::DirectedEdgeView& view = *routing->directedView();
    map::NodeRecord record;
    view.readNode(*junction, record);
    std::vector<map::EdgeRecord> edges;
    view.outgoingEdges(record, edges);
    // An edge id holds the edge and its direction: id 14 is edge 7 in its own direction, id 15 the
    // same edge against it. That gives the same pairs as expectedEdges.
    for (const map::EdgeRecord& e : edges)
        if (e.cost >= 0) out.leaving.insert({e.edgeId / 2, e.edgeId % 2 == 0});
    // The vector is used twice, and no outgoing edge may be counted as an arriving one.
    edges.clear();
    view.incomingEdges(record, edges);
    for (const map::EdgeRecord& e : edges)
        if (e.cost >= 0) out.arriving.insert({e.edgeId / 2, e.edgeId % 2 == 0});
    atlas.releaseMap(n, map::AtlasMapTable::kUse);
    // Reported as a node of the model, while the junction was asked for by its place in the town's
    // graph.
    out.junction = g.modelNodes[*junction];
    std::set<std::pair<std::uint32_t, bool>> leaving, arriving;
    expectedEdges(model, g, *junction, leaving, arriving);
    // Compared as sets, so the order in which the map lists the edges does not matter, but a
    // missing, extra or wrongly directed edge does.
    if (out.leaving != leaving || out.arriving != arriving)
        report.problems.push_back(which + "the junction at node " + std::to_string(out.junction) + " has " +
                                  std::to_string(out.leaving.size()) + " edges out and " +
                                  std::to_string(out.arriving.size()) + " in, not the model's " +
                                  std::to_string(leaving.size()) + " and " + std::to_string(arriving.size()));
}

// What the atlas keeps of each map to choose the maps of a frame: bounds
// where the map lies, and for a routing map a precision at which the atlas
// draws it at all.
void readBackDrawingChoice(map::Atlas& atlas, AtlasReadBack& report) {
    // Goes through every map of the atlas. Each map that opens is released at the end of its turn,
    // and one that does not open is reported without ending the check.
    for (std::uint32_t n = 0; n < atlas.mapCount(); ++n) {
        const map::AtlasMapState& state = atlas.mapState(n);
        map::Map* opened = atlas.getMapAll(n, map::AtlasMapTable::kUse);
        if (!opened) {
            report.problems.push_back("map " + std::to_string(n) + " does not open from the atlas");
            continue;
        }
        const std::string which = "map " + std::to_string(n) + " (" + narrow(text(opened->path())) + "): ";
        // The map's own bounds may be those of its data, snapped to its grid:
        // the index's must hold their middle.
        const os::Rect own = opened->bounds();
        // The sum is formed in 64 bits, because two large coordinates do not fit 32: 2000000000
        // and 2100000000 add up to 4100000000, although their middle, 2050000000, fits again.
        const os::Point middle{static_cast<std::int32_t>((std::int64_t{own.x0} + own.x1) / 2),
                               static_cast<std::int32_t>((std::int64_t{own.y0} + own.y1) / 2)};
        // A map whose own bounds are null has no middle to look for and is not checked.
        if (!own.isNull() && !state.bounds.contains(middle))
            report.problems.push_back(
                which + "the index keeps bounds " + std::to_string(state.bounds.x0) + ", " +
                std::to_string(state.bounds.y0) + ", " + std::to_string(state.bounds.x1) + ", " +
                std::to_string(state.bounds.y1) + " away from the map's " + std::to_string(own.x0) + ", " +
                std::to_string(own.y0) + ", " + std::to_string(own.x1) + ", " + std::to_string(own.y1));
        // Applies to routing maps alone: a precision of 24 is reported, 25 passes.
        if ((state.mapFlags & map::AtlasMapState::kRoutingMap) != 0 && state.precision < kDrawnRoutingBits)
            report.problems.push_back(which + "a routing map of precision " +
                                      std::to_string(state.precision) + ", which the atlas never draws");
        atlas.releaseMap(n, map::AtlasMapTable::kUse);
    }
}

// What the check knows of the model before it asks the atlas.
struct ModelFacts {
    // Worked out once for the whole read-back, since each part takes a pass through the model. The
    // features are indexed by town, the numbers by the street's place in the model.
    RoadGraph graph;
    std::vector<TownFeatures> features;
    std::vector<StreetNumbers> numbers;
};

void readBackTown(map::Atlas& atlas, const std::map<std::uint32_t, std::uint32_t>& maps, const Model& model,
                  const ModelFacts& facts, std::uint32_t town, AtlasReadBack& report) {
    const RoadGraph& graph = facts.graph;
    const std::vector<StreetNumbers>& numbers = facts.numbers;
    const std::string which = "town " + std::to_string(town) + ": ";
    // The classic map is described and written once more in memory. The description gives the
    // stamp that finds the map in the atlas, the written map gives the street entries and bounds
    // for the house number query, so writing the same model twice must give the same result.
    const map::writer::SmallMapDescription description = classicMapDescription(model, facts.features, town);
    const map::writer::SmallMapFile written = map::writer::writeSmallMap(description);
    TownReadBack out;
    const auto found = maps.find(description.stamp);
    map::Map* opened =
        found != maps.end() ? atlas.getMapAll(found->second, map::AtlasMapTable::kUse) : nullptr;
    if (!opened) {
        report.problems.push_back(which + "its classic map does not open from the atlas");
        // Every town adds one entry, also when its map does not open. readBackOverview and
        // readBackRoutingGraph take entry t for town t, so a missing entry would shift all that
        // follow.
        report.towns.push_back(out);
        return;
    }
    // Set before the address search, which keeps to the objects of this map.
    out.mapNumber = found->second;
    const os::Rect classicBounds = opened->bounds();
    out.bounds[0] = classicBounds.x0;
    out.bounds[1] = classicBounds.y0;
    out.bounds[2] = classicBounds.x1;
    out.bounds[3] = classicBounds.y1;
    auto* vector = dynamic_cast<map::VectorMapBase*>(opened);
    map::AddressDirectory* directory = vector ? vector->directory() : nullptr;
    if (const std::optional<AskedStreet> asked = askedStreet(facts.features[town], numbers)) {
        out.street = asked->street;
        const Names& names = model.streets[asked->street].name;
        // A map that has no directory counts as one in which the street is not found.
        const std::int32_t record = directory ? findStreet(*directory, names, out) : 0;
        if (record == 0) {
            report.problems.push_back(which + "no street named " + narrow(names.de) + " / " +
                                      narrow(names.en));
        } else {
            const auto mapNumber = static_cast<std::uint16_t>(out.mapNumber + 1);
            // The entries and bounds are indexed by the street's place in the town's map, not in
            // the model.
            out.houseNumbers = houseNumbers(*opened, mapNumber, static_cast<std::uint32_t>(record),
                                            written.streetEntries.at(asked->mapStreet),
                                            written.streetBounds.at(asked->mapStreet));
            const std::set<std::u16string> listed(out.houseNumbers.begin(), out.houseNumbers.end());
            const std::set<std::u16string>& expected = numbers[asked->street].numbers;
            if (listed != expected)
                report.problems.push_back(which + "the house numbers of " + narrow(names.de) + " are " +
                                          std::to_string(listed.size()) + " numbers, not the model's " +
                                          std::to_string(expected.size()));
            // A model without a country name (an imported extract) gives the
            // address search nothing to start from.
            if (!model.country.de.empty()) readBackAddressSearch(atlas, model, town, names, out, report);
            // Stays empty when the address search was skipped or ended early; the test on the
            // prefix below keeps that from being reported as missing numbers.
            const std::set<std::u16string> indexed(out.indexedHouseNumbers.begin(),
                                                   out.indexedHouseNumbers.end());
            if (!out.typedPrefix.empty() && indexed != expected)
                report.problems.push_back(which + "the address search lists " +
                                          std::to_string(indexed.size()) + " house numbers of " +
                                          narrow(names.de) + ", not the model's " +
                                          std::to_string(expected.size()));
        }
    }
    // The numbers and names have been copied, so neither the map nor its directory is used after
    // this.
    atlas.releaseMap(out.mapNumber, map::AtlasMapTable::kUse);

    const Node& centre = model.towns[town].centre;
    map::NearLevels every;
    every.mode = 1;
    // German comes last on purpose: the atlas is left in the language that readBackDemoAtlas
    // chose, and the checks of the next town start from there.
    for (std::uint16_t language : {kEnglish, kGerman}) {
        atlas.setLanguage(language);
        std::unique_ptr<map::AtlasResultList> near(
            atlas.findObjectsNear(every, centre.x, centre.y, kNearCentreMetres, nullptr, nullptr));
        for (std::uint32_t i = 0; near && i < near->count(); ++i) {
            map::ObjectInfo item;
            // Roads and houses near the centre are no points of interest.
            if (!near->get(i, item, 0x02) || !isPoiType(item.typeCode)) continue;
            // The type code is the same in both languages, so it goes to one set, while the names
            // go to one set per language.
            out.poiTypesNearCentre.insert(item.typeCode);
            (language == kGerman ? out.poiNamesDe : out.poiNamesEn).insert(text(item.name));
        }
    }
    readBackJunction(atlas, maps, model, graph, town, out, report);
    // A town whose model has no points of interest may have none near its centre.
    if (!facts.features[town].pois.empty() && out.poiTypesNearCentre.empty())
        report.problems.push_back(which + "no point of interest near its centre");
    report.towns.push_back(std::move(out));
}

// Takes its own copy, so the caller's list keeps its order. Two groups compare equal after sorting
// when they have the same members.
std::vector<std::uint32_t> sortedIds(std::vector<std::uint32_t> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The junctions of the index's junction table, each sorted, in the order of
// their smallest members.
std::vector<std::vector<std::uint32_t>> junctionsOf(map::Atlas& atlas) {
    std::vector<std::vector<std::uint32_t>> out;
    // Without a table the result is empty, which the caller compares with the model's groups like
    // any other result. It matches only when the model has no such groups.
    const std::unique_ptr<map::JunctionTable> table = map::openJunctionTable(atlas);
    if (!table) return out;
    std::vector<map::JunctionTable::Member> members;
    for (std::uint32_t j = 0; j < table->junctionCount(); ++j) {
        table->members(static_cast<std::int32_t>(j), members);
        std::vector<std::uint32_t> ids;
        for (const map::JunctionTable::Member& m : members) ids.push_back(m.elementId);
        out.push_back(sortedIds(std::move(ids)));
    }
    // The order of the junctions is not checked, so both sides are sorted before the comparison;
    // readBackOverview does the same with the expected ones.
    std::sort(out.begin(), out.end());
    return out;
}

// The overview of a region as the routing engine reads it: the nodes in
// their order, and per town the border nodes its tile finds by their ids.
void readBackOverviewData(map::Atlas& atlas, const std::vector<MapBorderNodes>& borders,
                          const std::vector<std::vector<std::uint32_t>>& groups, AtlasReadBack& report) {
    const map::AtlasIndexHeader& header = atlas.header();
    // Where the overview lies, as the header tells. The same three values then serve to open it.
    report.overviewPlacement = {header.version, header.reserved64, header.reserved68};
    routing::multimap::AtlasOverviewFiles files(atlas);
    routing::multimap::AtlasOverview overview(files, {header.version, header.reserved64, header.reserved68});
    if (overview.loadOverviewNodes() != 1 || !overview.overviewNodes()) {
        report.problems.push_back("the index has no overview nodes");
        return;
    }
    const routing::multimap::OverviewNodeTable& nodes = *overview.overviewNodes();
    std::vector<std::uint32_t> elements;
    for (std::uint32_t g = 0; g < nodes.nodeCount(); ++g) {
        // Only the members within a node are sorted. The order of the nodes stays as the index has
        // it, because it has to match the order of the groups, unlike in junctionsOf.
        nodes.elementsOf(static_cast<std::int32_t>(g), elements);
        report.overviewNodes.push_back(sortedIds(elements));
    }
    std::vector<std::vector<std::uint32_t>> expected;
    for (const std::vector<std::uint32_t>& g : groups) expected.push_back(sortedIds(g));
    if (report.overviewNodes != expected)
        report.problems.push_back("the index has " + std::to_string(report.overviewNodes.size()) +
                                  " overview nodes, not the model's " + std::to_string(expected.size()) +
                                  " junctions in their order");

    app::RouteOptions options;
    options.vehicleClass = kCar;
    options.optimization = kFastestRoute;
    for (const MapBorderNodes& border : borders) {
        const std::string which = "map " + std::to_string(border.mapNumber) + ": ";
        std::uint32_t found = 0;
        routing::multimap::OverviewGraphData* data = overview.overviewGraphData(border.mapNumber, options);
        if (!data) {
            report.problems.push_back(which + "no overview tile");
            // Keeps one count per town, also for a town without a tile.
            report.tileBorderNodes.push_back(0);
            continue;
        }
        std::vector<map::TileLink> links;
        for (const std::uint32_t local : border.localIds) {
            links.clear();
            // A border node must be found under its id exactly once. With no link or with several
            // it is not counted, and the shortfall is reported after the loop.
            if (!data->tile().linksAtKey(local, true, links) || links.size() != 1) continue;
            std::uint64_t firstEdge = 0;
            // Looks from the other side as well: the node the link leads to must carry the same
            // id, and the node table must know it for this map.
            if (data->tile().readNode(links[0].node, firstEdge).key != local ||
                nodes.nodeOf(border.mapNumber, static_cast<std::int32_t>(local)) < 0)
                continue;
            ++found;
            // A car may take every edge of the tile.
            std::vector<map::TileEdge> edges;
            data->tile().edgesOfNode(links[0].node, edges);
            for (const map::TileEdge& e : edges)
                if (e.cost < 0)
                    report.problems.push_back(which + "its overview tile closes an edge from border node " +
                                              std::to_string(local) + " to cars");
        }
        report.tileBorderNodes.push_back(found);
        // Every border node has to pass all the tests above, so a single miss shows as a lower
        // count.
        if (found != border.localIds.size())
            report.problems.push_back(which + "its overview tile finds " + std::to_string(found) +
                                      " of its " + std::to_string(border.localIds.size()) + " border nodes");
    }
}

// The slots of the towns' routing maps in the routing graph that the atlas
// loads from its index, as the route search asks for it.
void readBackRoutingGraph(map::Atlas& atlas, AtlasReadBack& report) {
    atlas.loadRoutingGraph();
    const map::TGraph* graph = atlas.routingGraph();
    // A missing graph is no problem here, since an atlas may be written without one. The list of
    // slots stays empty, and makeDemoAtlas reports that when it did write a graph.
    if (graph == nullptr || !graph->isLoaded()) return;
    for (std::size_t t = 0; t < report.towns.size(); ++t) {
        // Filled in by readBackOverview, which therefore has to run first. A town whose routing
        // map was not found gets slot -1.
        const std::int32_t n = report.towns[t].routingMapNumber;
        const std::int32_t slot = n < 0 ? -1 : graph->graphSlotOfMap(n);
        report.graphSlots.push_back(slot);
        // The slots follow the towns because demoRoutingGraphImage lists the maps' stamps in that
        // order, so town 2 has to be in slot 2.
        if (slot != static_cast<std::int32_t>(t))
            report.problems.push_back("town " + std::to_string(t) + ": its routing map has slot " +
                                      std::to_string(slot) + " in the atlas's routing graph");
    }
}

// A region's junction table and overview against the model's border nodes.
void readBackOverview(map::Atlas& atlas, const Model& model, const RoadGraph& graph, AtlasReadBack& report) {
    const std::map<std::string, std::int32_t> numbers = mapsByFileName(atlas);
    std::vector<MapBorderNodes> borders;
    for (std::uint32_t t = 0; t < model.towns.size(); ++t) {
        const auto found = numbers.find(routingMapFileName(t, model.towns.size()));
        const std::int32_t n = found == numbers.end() ? -1 : found->second;
        // Stored before the test, so that the routing graph check sees -1 for a map that is
        // missing.
        if (t < report.towns.size()) report.towns[t].routingMapNumber = n;
        if (n < 0) {
            report.problems.push_back("town " + std::to_string(t) + ": its routing map is not in the atlas");
            // Without this town's border nodes the expected groups would be wrong, so the
            // comparisons are left out altogether.
            return;
        }
        borders.push_back(townBorderNodes(graph.towns[t], n));
    }
    // groups keeps the order that the overview nodes must have. expected is a copy sorted inside
    // and out, for the junction table.
    const std::vector<std::vector<std::uint32_t>> groups = overviewNodeGroups(borders);
    std::vector<std::vector<std::uint32_t>> expected;
    for (const std::vector<std::uint32_t>& g : groups) expected.push_back(sortedIds(g));
    std::sort(expected.begin(), expected.end());
    report.junctions = junctionsOf(atlas);
    if (report.junctions != expected)
        report.problems.push_back("the junction table has " + std::to_string(report.junctions.size()) +
                                  " junctions, not the model's " + std::to_string(expected.size()) +
                                  " border nodes with their members");
    // A single town is written without an overview tile, so there is none to read.
    if (model.towns.size() > 1) readBackOverviewData(atlas, borders, groups, report);
}

// The road node a car may reach farthest from the town's centre.
Node farthestCarNode(const Model& model, const RoadGraph& graph, std::uint32_t town) {
    const TownGraph& g = graph.towns[town];
    const Node& centre = model.towns[town].centre;
    // Stays the answer when the town has no edge for cars. Otherwise the first node examined
    // replaces it, even at distance 0, because the search starts at -1. Of nodes equally far away
    // the first one stays.
    Node out = centre;
    double farthest = -1;
    for (const GraphEdge& e : g.edges) {
        if (!carsMayUse(model.roads[e.road].kind)) continue;
        for (const std::uint32_t end : {e.from, e.to}) {
            const Node& n = model.nodes[g.modelNodes[end]];
            const double d = distanceMetres(centre, n);
            if (d > farthest) {
                farthest = d;
                out = n;
            }
        }
    }
    return out;
}

// The route's cost: of the route, or of the main route of a route list.
std::int64_t routeCost(app::RouteObject* object) {
    // Casting a null pointer gives null, so a missing route falls through to -1 like an empty list
    // or an object of another kind. The caller takes a negative cost as no route.
    if (auto* route = dynamic_cast<guidance::Route*>(object)) return route->pathCost();
    if (auto* list = dynamic_cast<routing::RouteList*>(object); list && list->size() > 0)
        return list->main().pathCost();
    return -1;
}

void readBackRoute(map::Atlas& atlas, const Model& model, const RoadGraph& graph, AtlasReadBack& report) {
    if (model.towns.empty()) return;
    // Towns that share no border node are no region: a route stays in the
    // first of them.
    const bool region = std::any_of(graph.towns.begin(), graph.towns.end(), [](const TownGraph& g) {
        // The flags stand one per node, and one border node in one town is enough to make a
        // region.
        return std::find(g.border.begin(), g.border.end(), true) != g.border.end();
    });
    const Node from = model.towns.front().centre;
    // In a region the route runs from the first town to the last and so has to cross from one map
    // into another. Otherwise it stays in town 0 but goes as far out as a car can.
    const Node to = region ? model.towns.back().centre : farthestCarNode(model, graph, 0);
    RouteReadBack& out = report.route;
    out.from[0] = from.x;
    out.from[1] = from.y;
    out.to[0] = to.x;
    out.to[1] = to.y;
    // The result holds only pointers to the two points and the options, so all three have to live
    // until the route is built and its cost read.
    const app::RoutePlanPoint start(os::Point{from.x, from.y});
    const app::RoutePlanPoint destination(os::Point{to.x, to.y});
    app::RouteOptions options;
    options.vehicleClass = kCar;
    options.optimization = kFastestRoute;
    options.useJams = false;
    app::RouteResult result;
    result.from = &start;
    result.to = &destination;
    result.options = &options;
    routing::multimap::AtlasRouteEngine engine;
    engine.buildRoute(atlas, result, &options);
    out.cost = routeCost(result.route.get());
    out.found = out.cost >= 0;
    const std::string between =
        region ? "from the centre of town 0 to the centre of town " + std::to_string(model.towns.size() - 1)
               : std::string("from the town's centre to its farthest road");
    // Three outcomes are told apart: a negative cost means no route, 0 means a route that leads
    // nowhere, and a positive cost passes.
    if (!out.found)
        report.problems.push_back("the atlas builds no route " + between);
    else if (out.cost == 0)
        report.problems.push_back("the atlas's route " + between + " costs nothing");
}

}  // namespace

struct DemoRoutingSeams::Saved {
    // The member initializers read what is installed at the moment this object is made, so it must
    // be made before anything is replaced.
    map::RoadSpatialIndex::Factory roadIndex = map::RoadSpatialIndex::factory();
    map::RoadRingWalker::Factory ringWalker = map::RoadRingWalker::factory();
    map::StreetGridReader::Factory streetGrid = map::StreetGridReader::factory();
    map::TGraphFactory graphFile = map::tGraphFactory();
    map::RoutingMapRouteHook* mapRoutes = map::RoutingVectorMap::routeHook();
    routing::multimap::AtlasRoutingSourceFactory atlasSources =
        routing::multimap::installedAtlasRoutingSources();
    map::AtlasRouteHook* atlasRoutes = map::atlasRouteHook();
};

// The initializer saves the present factories and hooks, and only then does the body install the
// routing.
DemoRoutingSeams::DemoRoutingSeams() : saved_(std::make_unique<Saved>()) {
    routing::multimap::installAtlasRouting();
}

DemoRoutingSeams::~DemoRoutingSeams() {
    // Puts back each value that Saved holds. A factory or hook added to the one needs its line in
    // the other, or it stays installed after the object is gone.
    map::RoadSpatialIndex::setFactory(saved_->roadIndex);
    map::RoadRingWalker::setFactory(saved_->ringWalker);
    map::StreetGridReader::setFactory(saved_->streetGrid);
    map::installTGraphFactory(saved_->graphFile);
    map::RoutingVectorMap::setRouteHook(saved_->mapRoutes);
    routing::multimap::installAtlasRoutingSources(saved_->atlasSources);
    map::setAtlasRouteHook(saved_->atlasRoutes);
}

struct OpenedDemoAtlas::Parts {
    explicit Parts(const std::string& folder) : device(folder), index(device) {}
    // Declared before index, since the atlas is located through the device path. Members go in
    // reverse order, so the atlas closes while its root is still set.
    FolderAsDevicePath device;
    IndexAtlas index;
};

OpenedDemoAtlas::OpenedDemoAtlas(const std::string& folder) {
    installMapClasses();
    parts_ = std::make_unique<Parts>(folder);
    if (!parts_->index.atlas->open(0)) {
        // Closes the atlas and puts the device root back before the exception leaves. The
        // destructor does not run for an object whose constructor throws.
        parts_.reset();
        throw std::runtime_error("the index of " + folder + " does not open as an atlas");
    }
}

OpenedDemoAtlas::~OpenedDemoAtlas() {
    // The maps are released while the atlas is alive; the atlas and then the device root go
    // afterwards with parts_.
    if (parts_) parts_->index.atlas->releaseAllMaps(map::AtlasMapTable::kUse);
}

// The reference is good only as long as this object lives.
map::Atlas& OpenedDemoAtlas::atlas() { return *parts_->index.atlas; }

std::string classicMapFileName(std::uint32_t town, std::size_t towns) {
    // A single town gets "town.ym2". In a region the number has at least two digits: town 3 gives
    // "town03.ym2", town 12 "town12.ym2" and town 100 "town100.ym2".
    if (towns <= 1) return "town.ym2";
    std::string number = std::to_string(town);
    if (number.size() < 2) number.insert(0, 1, '0');
    return "town" + number + ".ym2";
}

std::string routingMapFileName(std::uint32_t town, std::size_t towns) {
    // Cuts the four letters "town" off the classic name, so "town03.ym2" gives "roads03.ym2". The
    // prefix of classicMapFileName may not change its length without this line.
    return "roads" + classicMapFileName(town, towns).substr(4);
}

std::vector<AtlasFile> demoAtlasMaps(const Model& model, std::uint32_t seed) {
    std::vector<AtlasFile> files;
    // The graph, the features, the car lists and the traffic data are made once for all towns.
    // Each town then adds four files, classic, routing, drawing and model map, and the earth
    // texture follows once at the end.
    const RoadGraph graph = buildRoadGraph(model);
    const std::vector<TownFeatures> features = featuresByTown(model);
    const EdgeLists carLists =
        model.towns.size() > 1 ? edgeLists(model, graph, ListedRoute::Fastest) : EdgeLists{};
    const TownTmc tmc = townTmc(model, graph);
    for (std::uint32_t t = 0; t < model.towns.size(); ++t) {
        {
            const writer::SmallMapFile classic =
                writer::writeSmallMap(classicMapDescription(model, features, t));
            AtlasFile file{classicMapFileName(t, model.towns.size()), classic.file.bytes, {}};
            // Keeps the street data beside the bytes: its presence makes writeDemoAtlas add the
            // address tables to the index.
            file.streets = MapStreetPart{classic.streetRecords, classic.streetEntries, classic.streetBounds};
            files.push_back(std::move(file));
        }
        // A region's maps are searched as one, the overview kept for
        // atlases that are not.
        AtlasFile routing{routingMapFileName(t, model.towns.size()),
                          writeTownRoutingMap(model, graph, t, true, model.towns.size() > 1), std::nullopt};
        // The overview tile joins the routing map's bytes before the traffic data does. The offset
        // of the tile is kept with the file, for writeOverview to put into the index.
        if (model.towns.size() > 1)
            routing.overview = appendOverviewTile(model, graph, carLists, t, routing.bytes);
        appendTownTmc(routing.bytes, tmc, t);
        files.push_back(std::move(routing));
        files.push_back({drawingMapFileName(t, model.towns.size()), writeTownDrawingMap(model, t).bytes, {}});
        files.push_back({modelMapFileName(t, model.towns.size()), writeTownModelMap(model, t).bytes, {}});
    }
    files.push_back({kEarthTextureFile, writeEarthTexture(seed), {}});
    return files;
}

std::vector<std::uint8_t> demoTmcTable(const Model& model) {
    // An empty result, here or for a model without traffic locations, tells writeDemoAtlas to
    // append no table.
    if (model.towns.empty()) return {};
    const TownTmc tmc = townTmc(model, buildRoadGraph(model));
    if (tmc.locations.empty()) return {};
    return map::writer::writeAtlasTmcTable(atlasTmcTable(tmc));
}

std::vector<std::uint8_t> demoRoutingGraphImage(const Model& model, const std::vector<AtlasFile>& maps) {
    if (model.towns.empty()) return {};
    const RoadGraph graph = buildRoadGraph(model);
    // The stamps are taken from the finished files rather than worked out again, so the graph
    // refers to the very maps it is stored with. Their order is that of the towns.
    std::vector<std::uint32_t> stamps;
    for (std::uint32_t t = 0; t < model.towns.size(); ++t) {
        const std::string name = routingMapFileName(t, model.towns.size());
        const auto file =
            std::find_if(maps.begin(), maps.end(), [&](const AtlasFile& f) { return f.name == name; });
        // One missing routing map gives no image at all instead of a graph with a gap in it.
        if (file == maps.end()) return {};
        stamps.push_back(mapFileStamp(file->bytes));
    }
    return writeRoutingGraphImage(model, graph, stamps);
}

std::int32_t writeDemoAtlas(const std::vector<AtlasFile>& files, const std::string& folder,
                            const std::vector<std::uint8_t>& routingGraphImage,
                            const std::vector<std::uint8_t>& tmcTable) {
    std::error_code error;
    // Also returns false, but without an error, when the folder is already there; the message then
    // has no reason after it. The files thus go only into a folder made by this call, and its
    // parent has to exist.
    if (!fs::create_directory(folder, error))
        throw std::runtime_error("cannot make the folder " + folder + (error ? ": " + error.message() : ""));
    for (const AtlasFile& file : files) {
        const fs::path path = fs::path(folder) / file.name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.bytes.data()),
                  static_cast<std::streamsize>(file.bytes.size()));
        // Closed before the time is set, since writing out the rest later would change it again.
        out.close();
        if (!out) throw std::runtime_error("cannot write " + path.string());
        // The index keeps each file's time: one time for every run, so that
        // one seed gives one index.
        const struct timespec times[2] = {{kFileTime, 0}, {kFileTime, 0}};
        if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
            throw std::runtime_error("cannot set the time of " + path.string());
    }

    installMapClasses();
    // Made after the folder and kept to the end, because the indexing and the reopening of the
    // index below both go through the device path.
    const FolderAsDevicePath device(folder);
    std::int32_t indexed = 0;
    try {
        const map::AtlasLocation location = map::AtlasScan::collectAtlases(device.path(), true);
        if (location.singleFile)
            throw std::runtime_error("the folder " + folder + " reads as a single atlas file");
        const map::AtlasContent content(location);
        os::Progress progress(os::String(), os::String(), 0, 100);
        indexed = map::CreateAtlas(content, progress);
    } catch (const std::runtime_error&) {
        // Lets the error about a single file through as it is, with its own text.
        throw;
    } catch (const os::Exception& e) {
        throw std::runtime_error("the index of " + folder +
                                 " cannot be created: " + narrow(text(e.messageText())));
    }
    // An index without a map is treated as a failure, since the steps below look the maps up in
    // it.
    if (indexed <= 0) throw std::runtime_error("the index of " + folder + " lists no map");
    // From here on each step changes the index that CreateAtlas made, one after the other. The
    // overview and the address tables need the atlas open first to learn its map numbers; the
    // routing graph and the traffic table work on the bytes of the file alone.
    if (std::any_of(files.begin(), files.end(), [](const AtlasFile& f) { return f.overview.has_value(); })) {
        try {
            writeOverview(files, folder, device);
        } catch (const os::Exception& e) {
            throw std::runtime_error("the overview of " + folder +
                                     " cannot be written: " + narrow(text(e.messageText())));
        }
    }
    if (std::any_of(files.begin(), files.end(), [](const AtlasFile& f) { return f.streets.has_value(); }))
        writeAddressIndex(files, folder, device);
    // An empty image or table means there is nothing to append, and the index stays as it is.
    if (!routingGraphImage.empty())
        appendRoutingGraph(routingGraphImage,
                           (fs::path(folder) / narrow(text(map::AtlasLocation::indexName(true)))).string());
    if (!tmcTable.empty())
        appendTmcTable(tmcTable,
                       (fs::path(folder) / narrow(text(map::AtlasLocation::indexName(true)))).string());
    return indexed;
}

AtlasReadBack readBackDemoAtlas(const Model& model, const std::string& folder, std::uint32_t expectedMaps) {
    installMapClasses();
    // Before any map opens: the routing maps take their road index from it.
    const DemoRoutingSeams routing;
    AtlasReadBack report;
    // Made outside the try block in which the atlas lives, so the atlas closes before the device
    // root is put back, also after an exception.
    const FolderAsDevicePath device(folder);
    try {
        IndexAtlas opened(device);
        map::Atlas& atlas = *opened.atlas;
        if (!atlas.open(0)) {
            report.problems.push_back("the index does not open as an atlas");
            return report;
        }
        // The names are compared in German unless a check asks for another language.
        atlas.setLanguage(kGerman);
        report.mapCount = atlas.mapCount();
        if (report.mapCount != expectedMaps)
            report.problems.push_back("the atlas has " + std::to_string(report.mapCount) + " maps, not " +
                                      std::to_string(expectedMaps));
        atlas.getLanguages(report.languages);
        for (std::uint16_t language : {kGerman, kEnglish})
            if (std::find(report.languages.begin(), report.languages.end(), language) ==
                report.languages.end())
                report.problems.push_back("the atlas does not list language " + std::to_string(language));
        const os::Rect bounds = atlas.bounds();
        report.bounds[0] = bounds.x0;
        report.bounds[1] = bounds.y0;
        report.bounds[2] = bounds.x1;
        report.bounds[3] = bounds.y1;
        // What the model says is worked out here once and passed to the checks of all towns.
        const ModelFacts facts{buildRoadGraph(model), featuresByTown(model), streetNumbers(model)};
        readBackDrawingChoice(atlas, report);
        // The tilted view stands each town's blocks up from its model map:
        // the atlas must list one model map per town.
        if (atlas.modelMaps().size() != model.towns.size())
            report.problems.push_back("the atlas lists " + std::to_string(atlas.modelMaps().size()) +
                                      " model maps, not one per town");
        // Made from the index entries, so each town can find its classic and its routing map by
        // stamp.
        const std::map<std::uint32_t, std::uint32_t> maps = mapsByStamp(atlas);
        for (std::uint32_t t = 0; t < model.towns.size(); ++t)
            readBackTown(atlas, maps, model, facts, t, report);
        // The order matters: the towns' entries must be there first, this call adds the routing
        // map numbers to them, and the routing graph check reads those numbers.
        readBackOverview(atlas, model, facts.graph, report);
        readBackRoute(atlas, model, facts.graph, report);
        readBackRoutingGraph(atlas, report);
        atlas.releaseAllMaps(map::AtlasMapTable::kUse);
    } catch (const os::Exception& e) {
        // An exception ends the checks but not the report: the problems found until then stay in
        // it, followed by this one.
        report.problems.push_back("reading the atlas failed: " + narrow(text(e.messageText())));
    } catch (const std::runtime_error& e) {
        report.problems.push_back(std::string("reading the atlas failed: ") + e.what());
    }
    return report;
}

AtlasReadBack makeDemoAtlas(const Model& model, const std::vector<AtlasFile>& maps,
                            const std::vector<AtlasExport>& exports, const std::string& out) {
    const fs::path target = fs::absolute(fs::path(out)).lexically_normal();
    // A trailing slash leaves the path without a file name, and its parent is then the folder that
    // was meant. The test below refuses a path with no name at all, such as the root.
    const fs::path place = target.has_filename() ? target : target.parent_path();
    if (place.filename().empty()) throw std::runtime_error("no folder name in " + out);
    if (!fs::is_directory(place.parent_path()))
        throw std::runtime_error("the folder " + place.parent_path().string() + " does not exist");
    // Only an earlier atlas gives way: a folder that holds anything else is
    // not this tool's to remove.
    if (fs::exists(place)) {
        if (!fs::is_directory(place)) throw std::runtime_error(place.string() + " is not a folder");
        // Looks at every entry before anything is removed. One file with another extension, or any
        // subfolder, is enough to refuse the whole folder.
        for (const fs::directory_entry& e : fs::directory_iterator(place)) {
            const std::string extension = e.path().extension().string();
            static const std::set<std::string> kWritten = {".ym2", ".y3d",   ".ytx", ".yti",
                                                           ".osm", ".edges", ".png", ".rds"};
            if (!e.is_regular_file() || !kWritten.count(extension))
                throw std::runtime_error(place.string() + " holds " + e.path().filename().string() +
                                         ", which is no part of a demo atlas: it is left as it is");
        }
    }
    // A folder of its own beside the target; a run that stopped before left
    // its folder, which a later run does not take over.  The atlas is made
    // in it, so that what the map library leaves in the device root while it
    // indexes and reads the atlas goes with it.
    fs::path staging;
    // Tries the names in turn: for the target "/tmp/demo" first "/tmp/.demo.part0", then
    // "/tmp/.demo.part1", until one is free.
    for (unsigned attempt = 0;; ++attempt) {
        staging = place.parent_path() / ("." + place.filename().string() + ".part" + std::to_string(attempt));
        if (!fs::exists(staging)) break;
    }
    try {
        // Returns false when the folder has come into being since the test above; that ends the
        // run too, so the folder is not shared.
        if (!fs::create_directory(staging))
            throw std::runtime_error("cannot make the folder " + staging.string());
        // One level further down, because the parent of the atlas folder becomes the device root;
        // that parent is then the staging folder and not the place of the target.
        const fs::path atlas = staging / "atlas";
        // Kept in a variable, because it decides after the read-back whether slots of a routing
        // graph must have been found.
        const std::vector<std::uint8_t> graphImage = demoRoutingGraphImage(model, maps);
        writeDemoAtlas(maps, atlas.string(), graphImage, demoTmcTable(model));
        // The exports are written after indexing, so they are not counted among the maps. They lie
        // in the atlas folder and move to the target with it.
        for (const AtlasExport& e : exports) {
            std::vector<std::string> paths;
            for (const std::string& name : e.names) paths.push_back((atlas / name).string());
            e.write(paths);
            // Each named file is looked for, so an export that wrote nothing and threw nothing
            // still ends the run.
            for (const std::string& name : e.names)
                if (!fs::is_regular_file(atlas / name))
                    throw std::runtime_error("the export " + name + " was not written");
        }
        AtlasReadBack check =
            readBackDemoAtlas(model, atlas.string(), static_cast<std::uint32_t>(maps.size()));
        if (!graphImage.empty() && check.graphSlots.empty())
            check.problems.push_back("the atlas loads no routing graph from its index");
        // All problems go into one message, a line each, and the exception leaves the target
        // untouched.
        if (!check.problems.empty()) {
            std::string reasons;
            for (const std::string& p : check.problems) reasons += "\n  " + p;
            throw std::runtime_error("the atlas does not read back as written:" + reasons);
        }
        // The earlier atlas gives way only here, after the new one has passed its checks. Staging
        // folder and target have the same parent, so the rename stays within one folder.
        if (fs::exists(place)) fs::remove_all(place);
        fs::rename(atlas, place);
        fs::remove_all(staging);
        return check;
    } catch (...) {
        // The form with an error code does not throw, so trouble while removing the staging folder
        // cannot replace the exception that is being passed on.
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        throw;
    }
}

}  // namespace map::demo
