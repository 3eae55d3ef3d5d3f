// Atlases of searchable classic maps for the name search and nearest-object
// tests and the name search bench: every map holds named points (with the
// spatial, kind and name prefix indexes the searches read), the index lists
// them with the bounds, flags and conflict keys the caller gives, and
// sub-atlases make further map groups.  Header-only, like AtlasFixtures.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/testing/AtlasFixtures.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/SmallMapWriter.h"

namespace map::testing {

// Points are stored at 24 coordinate bits: one stored unit is 128 map units.
inline constexpr std::uint8_t kSearchBits = 24;
inline constexpr std::int32_t kSearchUnit = 1 << (31 - kSearchBits);

struct SearchPlace {
    std::u16string name;
    // Stored units.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t typeCode = 0x2A00;
};

struct SearchMapDescription {
    std::vector<SearchPlace> places;
    // The entry's bounds in stored units (the index keeps them at twice the
    // map units).
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::uint8_t entryFlags = 0;
    std::uint16_t conflictKind = 0;
    std::uint16_t conflictKey = 0;
    // The first global id of the map's objects; each map gets its own range
    // when left 0.
    std::uint32_t firstId = 0;
};

struct SearchGroupDescription {
    std::vector<std::uint16_t> maps;
    // Non-zero: the group has a name index there.
    std::uint32_t nameIndex = 0;
};

inline std::vector<std::uint8_t> searchMapBytes(const SearchMapDescription& layout) {
    writer::SmallMapDescription d;
    d.coordinateBits = kSearchBits;
    d.indexes = true;
    d.country = u"Freedonia";
    d.region = u"North Province";
    for (const SearchPlace& p : layout.places)
        d.pois.push_back({p.name, u"Place", p.typeCode, p.x, p.y, std::nullopt, {}, {}});
    return writer::writeSmallMap(d).file.bytes;
}

// The identity word of a map header: what the atlas checks against its entry.
inline std::uint32_t mapStampOf(const std::vector<std::uint8_t>& bytes) {
    return static_cast<std::uint32_t>(bytes[12] | bytes[13] << 8 | bytes[14] << 16 |
                                      static_cast<std::uint32_t>(bytes[15]) << 24);
}

// The files of a search atlas by path relative to its folder ('/'
// separated): maps "m<i>.ym2", one sub-atlas index "g<k>/Index.yti" per
// group, and the index "Index.yti" last.
using SearchAtlasFiles = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

inline SearchAtlasFiles searchAtlasFiles(const std::vector<SearchMapDescription>& maps,
                                         const std::vector<SearchGroupDescription>& groups = {}) {
    SearchAtlasFiles files;
    writer::AtlasIndexDescription d;
    d.tableA = {{1033}, {{{1033, u"Search atlas"}}}};
    d.languageTable = {{}, 1, {0xFFFF}, {{}}};
    std::uint32_t nextId = 1000;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const SearchMapDescription& layout = maps[i];
        const std::string name = "m" + std::to_string(i) + ".ym2";
        std::vector<std::uint8_t> bytes = searchMapBytes(layout);
        const std::uint32_t stamp = mapStampOf(bytes);
        d.files.push_back(datedFileRecord(name, bytes.size(), stamp));
        files.emplace_back(name, std::move(bytes));
        writer::IndexMapEntry e = datedMapEntry(name, stamp);
        e.x0 = layout.x0 * kSearchUnit * 2;
        e.y0 = layout.y0 * kSearchUnit * 2;
        e.x1 = layout.x1 * kSearchUnit * 2;
        e.y1 = layout.y1 * kSearchUnit * 2;
        e.entryFlags = layout.entryFlags;
        e.kindValue = layout.conflictKind;
        e.codeValue = layout.conflictKey;
        e.elementCount = static_cast<std::uint32_t>(layout.places.size());
        e.firstElement = layout.firstId != 0 ? layout.firstId : nextId;
        nextId = e.firstElement + e.elementCount + 1000;
        d.entries.push_back(e);
    }
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const std::string sub = "g" + std::to_string(k + 1) + "/Index.yti";
        writer::AtlasIndexDescription own;
        own.tableA = d.tableA;
        own.languageTable = d.languageTable;
        for (std::uint16_t m : groups[k].maps) {
            own.files.push_back(d.files[m]);
            own.entries.push_back(d.entries[m]);
        }
        files.emplace_back(sub, writer::writeAtlasIndex(own).bytes);
        writer::IndexSubAtlas s;
        s.folder = std::u16string(sub.begin(), sub.end());
        s.fileRecordCount = static_cast<std::uint16_t>(groups[k].maps.size());
        s.mapNumbers = groups[k].maps;
        s.nameSearchData = groups[k].nameIndex;
        d.subAtlases.push_back(s);
    }
    files.emplace_back("Index.yti", writer::writeAtlasIndex(d).bytes);
    return files;
}

// Writes the files into folder (relative to the root, '/' separated) and
// returns the index's device path.
inline os::String writeSearchAtlas(const os::testing::TempDeviceRoot& root, const std::string& folder,
                                   const std::vector<SearchMapDescription>& maps,
                                   const std::vector<SearchGroupDescription>& groups = {}) {
    for (const auto& [relative, bytes] : searchAtlasFiles(maps, groups))
        putFile(root, folder + "/" + relative, bytes);
    std::string device = "\\" + folder + "\\Index.yti";
    for (char& c : device) {
        if (c == '/') c = '\\';
    }
    return asciiText(device);
}

// Writes the atlas and opens it in English; null when the index does not
// open as an atlas.
inline std::unique_ptr<Atlas> openSearchAtlas(const os::testing::TempDeviceRoot& root,
                                              const std::string& folder,
                                              const std::vector<SearchMapDescription>& maps,
                                              const std::vector<SearchGroupDescription>& groups = {}) {
    MapFileLocation location;
    location.path = writeSearchAtlas(root, folder, maps, groups);
    Map* map = Map::open(location, 0, 1033, nullptr);
    auto* atlas = dynamic_cast<Atlas*>(map);
    if (map && !atlas) delete map;
    return std::unique_ptr<Atlas>(atlas);
}

// The maps and groups of the search fuzz target; its seeds are indexes over
// them.  Group 1 has a name index, group 2 none.
inline std::vector<SearchMapDescription> fuzzSearchMaps() {
    std::vector<SearchMapDescription> maps(3);
    maps[0].places = {{u"Cafe Alpha", 10000, 10000}, {u"Bar Amber", 10010, 10005}};
    maps[1].places = {{u"Cafe Bravo", 10400, 10000}};
    maps[2].places = {{u"Cafe Charlie", 9000, 9000}, {u"Cafe Delta", 9100, 9050}};
    const std::int32_t bounds[3][4] = {{9500, 9500, 10500, 10500},
                                       {10300, 9500, 11000, 10500},
                                       {8500, 8500, 9500, 9500}};
    for (std::size_t i = 0; i < maps.size(); ++i) {
        maps[i].x0 = bounds[i][0];
        maps[i].y0 = bounds[i][1];
        maps[i].x1 = bounds[i][2];
        maps[i].y1 = bounds[i][3];
        maps[i].firstId = 1000 * static_cast<std::uint32_t>(i + 1);
    }
    return maps;
}
inline std::vector<SearchGroupDescription> fuzzSearchGroups() { return {{{0, 1}, 0x88}, {{2}, 0}}; }

}  // namespace map::testing
