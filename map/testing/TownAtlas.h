// A "town" atlas for the tests of the atlas's object operations: a few
// classic maps, each a town with a country, one city, a street and named
// points of interest, listed by an index whose entries a test adjusts
// (levels, flags, conflict keys, bounds) and which may split its maps into
// groups (each group a sub-atlas folder with an index file of its own).  An
// object type table lists the points' types per map, so type selections can
// choose maps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "map/formats/Map.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/TestMap.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/SmallMapWriter.h"
#include "mapwriter/TypeIndexWriter.h"

namespace map::testing {

// Town maps keep 24 coordinate bits: a stored unit is 128 map units.
inline constexpr std::uint8_t kTownBits = 24;
inline constexpr std::int32_t kTownUnit = 1 << (31 - kTownBits);

// The map point of a stored position.
inline os::Point townPoint(std::int32_t x, std::int32_t y) { return {x * kTownUnit, y * kTownUnit}; }

// A town around the stored position (x, y): its points of interest stand 2
// stored units apart eastwards from there, all of one type; its one house
// stands 150 stored units south-west, out of the way of searches near them.
inline writer::SmallMapDescription townMap(const std::u16string& city, std::int32_t x, std::int32_t y,
                                           const std::vector<std::u16string>& pois,
                                           std::uint32_t typeCode = 0x2A00) {
    writer::SmallMapDescription d;
    d.coordinateBits = kTownBits;
    d.indexes = true;
    d.country = u"Freedonia";
    d.cities = {city};
    d.streets = {{u"Main Street", 0, {{u"1", x - 150, y - 150}}}};
    for (std::size_t i = 0; i < pois.size(); ++i) {
        d.pois.push_back(
            {pois[i], u"Place", typeCode, x + 2 * static_cast<std::int32_t>(i), y, std::nullopt, {}, {}});
    }
    return d;
}

struct TownPlace {
    // Relative to the atlas folder: "a.ym2", or "g1/a.ym2" for group 1.
    std::string file;
    writer::SmallMapDescription map;
    // The fixture sets the name, stamp and date, and the bounds (the map's
    // places and 100 stored units around them) unless the test set them.
    writer::IndexMapEntry entry;
    // 0: the atlas's own index lists it; k: sub-atlas "g<k>".
    std::uint32_t group = 0;
};

// Writes the maps, each group's index and the atlas's index "Index.yti"
// under folder; adjust sees the index description last.  Returns the
// description written.  The registry must know the vector map classes.
inline writer::AtlasIndexDescription writeTownAtlas(
    const os::testing::TempDeviceRoot& root, const std::string& folder, std::vector<TownPlace>& places,
    const std::function<void(writer::AtlasIndexDescription&)>& adjust = {}) {
    writer::AtlasIndexDescription d;
    d.tableA = {{1033}, {{{1033, u"Town atlas"}}}};
    d.languageTable = {{}, 1, {0xFFFF}, {{}}};
    std::map<std::uint32_t, std::vector<std::uint16_t>> groups;
    std::map<std::uint16_t, std::set<std::uint16_t>> types;
    for (std::size_t i = 0; i < places.size(); ++i) {
        TownPlace& place = places[i];
        const std::vector<std::uint8_t> bytes = writer::writeSmallMap(place.map).file.bytes;
        putFile(root, folder + "/" + place.file, bytes);
        MapFileLocation location;
        location.path = os::String(u"\\town.ym2");
        std::unique_ptr<Map> opened(
            MapFormatRegistry::instance().createMap(new MemorySource(bytes), location, 0, 1033, nullptr));
        const std::uint32_t stamp = opened ? opened->getStamp() : 0;
        d.files.push_back(datedFileRecord(place.file, bytes.size(), stamp));
        writer::IndexMapEntry e = place.entry;
        const writer::IndexMapEntry dated = datedMapEntry(place.file, stamp);
        e.name = dated.name;
        e.stamp = stamp;
        e.year = dated.year;
        e.month = dated.month;
        e.day = dated.day;
        if (e.x0 == 0 && e.y0 == 0 && e.x1 == 0 && e.y1 == 0) {
            std::int32_t x0 = place.map.streets[0].houses[0].x, x1 = x0;
            std::int32_t y0 = place.map.streets[0].houses[0].y, y1 = y0;
            for (const writer::SmallMapPoi& p : place.map.pois) {
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
            }
            // Index bounds are at twice the map's resolution.
            e.x0 = 2 * (x0 - 100) * kTownUnit;
            e.y0 = 2 * (y0 - 100) * kTownUnit;
            e.x1 = 2 * (x1 + 100) * kTownUnit;
            e.y1 = 2 * (y1 + 100) * kTownUnit;
        }
        place.entry = e;
        d.entries.push_back(e);
        if (place.group != 0) groups[place.group].push_back(static_cast<std::uint16_t>(i));
        for (const writer::SmallMapPoi& p : place.map.pois)
            types[static_cast<std::uint16_t>(p.typeCode)].insert(static_cast<std::uint16_t>(i));
    }
    for (const auto& [group, maps] : groups) {
        const std::string sub = "g" + std::to_string(group);
        putFile(root, folder + "/" + sub + "/Index.yti", writeAtlasIndex(oneMapIndex()).bytes);
        writer::IndexSubAtlas s;
        s.folder = std::u16string(sub.begin(), sub.end()) + u"/Index.yti";
        s.fileRecordCount = 1;
        s.mapNumbers = maps;
        d.subAtlases.push_back(s);
    }
    writer::ObjectTypeTableDescription table;
    // Map numbers take the bit length of the map count.
    for (std::size_t n = places.size(); n != 0; n >>= 1) ++table.mapWidth;
    for (const auto& [code, maps] : types)
        table.entries.push_back({0, code, 0, std::vector<std::uint16_t>(maps.begin(), maps.end())});
    d.objectTypes = table;
    if (adjust) adjust(d);
    const std::vector<std::uint8_t> index = writer::writeAtlasIndex(d).bytes;
    putFile(root, folder + "/Index.yti", index);
    return d;
}

}  // namespace map::testing
