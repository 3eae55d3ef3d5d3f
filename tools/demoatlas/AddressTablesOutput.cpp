/*
 * Gathers the address records of several maps into one list of named objects and appends that list
 * to an index file. Each map is walked from countries through regions and towns to streets, so a
 * parent already has its index in the list when a child refers to it. Countries and regions are
 * shared between maps by their German names, while towns and streets are added for each map
 * separately. Collecting works on the open atlas; appending afterwards needs only the finished
 * tables and the path.
 */
#include "tools/demoatlas/AddressTablesOutput.h"

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/formats/VectorMapBase.h"
#include "map/formats/indexes/AddressDirectory.h"
#include "map/formats/objects/MapObject.h"
#include "mapwriter/AddressNameTables.h"
#include "tools/demoatlas/TownModel.h"

namespace map::demo {

namespace {

namespace w = map::writer;

// Where the index header keeps its object attribute table and its flags.
constexpr std::size_t kAttributeTableWord = 28;
constexpr std::size_t kFlagsWord = 32;

using RecordNames = std::vector<std::pair<std::uint16_t, std::u16string>>;

std::u16string plainText(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// The record's names in the two languages of the atlas; a name missing in
// English is the German one, as the maps show it.
std::optional<RecordNames> namesOf(map::AddressDirectory& directory, std::int32_t level,
                                   std::int32_t number) {
    map::AddressRecord record;
    if (!directory.readRecord(level, map::AddressDirectory::kAnyParent, number, record,
                              map::AddressDirectory::kAllLanguages))
        return std::nullopt;
    // The German name falls back to the record's plain name, and the English one to the German. A
    // record with only the plain name "Bonn" gets "Bonn" in both languages; one with neither a
    // German nor a plain name counts as nameless.
    std::u16string de = plainText(record.names.find(kGerman));
    std::u16string en = plainText(record.names.find(kEnglish));
    if (de.empty()) de = plainText(record.name);
    if (de.empty()) return std::nullopt;
    if (en.empty()) en = de;
    // German stays first: addMap takes front() as the key for merging, and the order matches the
    // languages set in the TableCollector constructor.
    return RecordNames{{kGerman, de}, {kEnglish, en}};
}

// The country a town of the directory lies in: through its region when the
// map has regions.
std::int32_t countryOfTown(map::AddressDirectory& directory, const map::AddressDescriptor& present,
                           std::int32_t town) {
    // Levels here are 0 for countries, 1 for regions and 3 for towns. What lies above a town is a
    // region number only if the map has regions; otherwise it is already the country. A negative
    // number means no parent and is returned as it is, so the caller's lookup finds nothing.
    std::int32_t up = directory.parentNumber(3, town);
    if (present.regionCount > 0 && up >= 0) up = directory.parentNumber(1, up);
    return up;
}

// The town a street of the directory lies in: through its district when the
// map has districts.
std::int32_t townOfStreet(map::AddressDirectory& directory, const map::AddressDescriptor& present,
                          std::int32_t street) {
    // Level 5 is streets and level 4 districts. With districts, a street in district 3, which lies
    // in town 1, takes two steps to reach 1; without them the first step gives the town.
    std::int32_t up = directory.parentNumber(5, street);
    if (present.districtCount > 0 && up >= 0) up = directory.parentNumber(4, up);
    return up;
}

// Builds the tables over several addMap calls. The name maps are members because merging crosses
// map borders; the maps from record numbers to objects are local to addMap, since a record number
// means something only within its own directory.
class TableCollector {
public:
    explicit TableCollector(std::uint32_t mapCount) {
        tables_.languages = {kGerman, kEnglish};
        tables_.mapCount = mapCount;
    }

    // The caller must have checked that present() is not null. Of the streets, only those listed
    // in the part are taken up.
    void addMap(std::uint32_t mapNumber, map::AddressDirectory& directory, const MapStreetPart& part) {
        const map::AddressDescriptor& present = *directory.present();
        // From the record number in this directory to the index in tables_.objects; regions and
        // towns below get the same kind of map.
        std::map<std::int32_t, std::uint32_t> countries;
        for (std::uint32_t c = 0; c < present.countryCount; ++c) {
            std::optional<RecordNames> names = namesOf(directory, 0, static_cast<std::int32_t>(c));
            // A nameless record gets no entry in the map, so its children do not find it as a
            // parent.
            if (!names) continue;
            // If an earlier map brought "Deutschland", added is false and this map's number leads
            // to the existing object, which keeps the map number and record of its first
            // appearance. The 0 only holds the place until add() returns the index.
            auto [known, added] = countryByName_.try_emplace(names->front().second, 0);
            if (added) {
                known->second = add(map::MapObject::kCountry, mapNumber, c, std::move(*names), std::nullopt);
            }
            countries[static_cast<std::int32_t>(c)] = known->second;
        }
        // Regions of one German name in one country are one object too.
        std::map<std::int32_t, std::uint32_t> regions;
        for (std::uint32_t r = 0; r < present.regionCount; ++r) {
            const auto number = static_cast<std::int32_t>(r);
            std::optional<RecordNames> names = namesOf(directory, 1, number);
            if (!names) continue;
            auto country = countries.find(directory.parentNumber(1, number));
            // As with towns below, a map with a single country takes in regions whose stored
            // parent is not found. With several countries such a region is left out.
            if (country == countries.end() && countries.size() == 1) country = countries.begin();
            if (country == countries.end()) continue;
            // The country is part of the key, so regions of one name in two countries stay apart.
            auto [known, added] = regionByName_.try_emplace({country->second, names->front().second}, 0);
            if (added)
                known->second =
                    add(map::MapObject::kRegion, mapNumber, r, std::move(*names), country->second);
            regions[number] = known->second;
        }
        std::map<std::int32_t, std::uint32_t> towns;
        for (std::uint32_t t = 0; t < present.cityCount; ++t) {
            const auto number = static_cast<std::int32_t>(t);
            std::optional<RecordNames> names = namesOf(directory, 3, number);
            if (!names) continue;
            // A town is found below its region and below its country.
            const auto region =
                present.regionCount > 0 ? regions.find(directory.parentNumber(3, number)) : regions.end();
            std::optional<std::uint32_t> country;
            if (region != regions.end()) {
                // Every region object is added with its country as parent, so this is set whenever
                // the region was found.
                country = tables_.objects[region->second].parent;
            } else {
                auto stored = countries.find(countryOfTown(directory, present, number));
                // A map of one country keeps its towns in it whatever they store.
                if (stored == countries.end() && countries.size() == 1) stored = countries.begin();
                if (stored != countries.end()) country = stored->second;
            }
            // Without a country the town is left out, and its streets with it, as they look for
            // their town in this map.
            if (!country) continue;
            const std::uint32_t i = add(map::MapObject::kCity, mapNumber, t, std::move(*names),
                                        region != regions.end() ? region->second : *country);
            // The region is the main parent and the country a further one. The object is reached
            // by index because add() may have moved the vector's storage.
            if (region != regions.end()) tables_.objects[i].furtherParents.push_back(*country);
            towns[number] = i;
        }
        // The three vectors of the part belong together by position. Data entries and bounds may
        // be shorter than the records; streets past their end keep the defaults.
        for (std::size_t s = 0; s < part.records.size(); ++s) {
            const auto number = static_cast<std::int32_t>(part.records[s]);
            std::optional<RecordNames> names = namesOf(directory, 5, number);
            const auto town = towns.find(townOfStreet(directory, present, number));
            if (!names || town == towns.end()) continue;
            const std::uint32_t i =
                add(map::MapObject::kStreet, mapNumber, part.records[s], std::move(*names), town->second);
            if (s < part.dataEntries.size()) tables_.objects[i].streetData = part.dataEntries[s];
            if (s < part.bounds.size()) tables_.objects[i].bounds = part.bounds[s];
        }
    }

    const w::AddressTables& tables() const { return tables_; }

private:
    // Returns the new object's index, which stays valid because objects are only ever appended.
    // References to objects do not survive the next call. Only countries come without a parent.
    std::uint32_t add(std::int32_t kind, std::uint32_t mapNumber, std::uint32_t id, RecordNames names,
                      std::optional<std::uint32_t> parent) {
        w::AddressTableObject o;
        o.kind = kind;
        o.mapIndex = mapNumber;
        o.objectId = id;
        o.names = std::move(names);
        o.parent = parent;
        tables_.objects.push_back(std::move(o));
        return static_cast<std::uint32_t>(tables_.objects.size() - 1);
    }

    w::AddressTables tables_;
    std::map<std::u16string, std::uint32_t> countryByName_;
    std::map<std::pair<std::uint32_t, std::u16string>, std::uint32_t> regionByName_;
};

// Overwrites four bytes, low byte first: 0x1234 becomes 34 12 00 00. The caller makes sure that at
// + 4 is within the vector.
void putWordAt(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

map::writer::AddressTables collectAddressTables(map::Atlas& atlas, const std::vector<StreetMap>& maps) {
    TableCollector collector(atlas.mapCount());
    for (const StreetMap& m : maps) {
        // A map that does not open, or keeps no directory, gives no objects;
        // the read-back tells.
        map::Map* opened = atlas.getMapAll(m.mapNumber, map::AtlasMapTable::kUse);
        if (opened == nullptr) continue;
        try {
            // Gives null for a map of another class, which is then released without adding
            // objects.
            auto* vector = dynamic_cast<map::VectorMapBase*>(opened);
            map::AddressDirectory* directory = vector != nullptr ? vector->directory() : nullptr;
            if (directory != nullptr && directory->present() != nullptr)
                collector.addMap(m.mapNumber, *directory, m.streets);
        } catch (...) {
            // Each map that opened is released once on either path, also when reading its
            // directory throws.
            atlas.releaseMap(m.mapNumber, map::AtlasMapTable::kUse);
            throw;
        }
        atlas.releaseMap(m.mapNumber, map::AtlasMapTable::kUse);
    }
    // Copies the tables, since the reference ends with the collector.
    return collector.tables();
}

void appendAddressTables(const map::writer::AddressTables& tables, const std::string& indexPath) {
    if (tables.objects.empty()) return;
    std::vector<std::uint8_t> index;
    {
        // The enclosing block closes this stream before the same path is opened for writing.
        std::ifstream in(indexPath, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + indexPath);
        index.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The header must reach past its flags word, that is 36 bytes, or the two header changes below
    // would write outside the vector.
    if (index.size() < kFlagsWord + 4) throw std::runtime_error(indexPath + " is no atlas index");
    while (index.size() % 4 != 0) index.push_back(0);
    w::WrittenAddressTables written;
    try {
        // The tables are told where in the file they will start, so the padding has to come first:
        // an index of 1001 bytes grows to 1004, and 1004 is passed.
        written = w::writeAddressTables(tables, static_cast<std::uint32_t>(index.size()));
    } catch (const std::invalid_argument& e) {
        // Turned into the exception type that the header file promises.
        throw std::runtime_error("cannot write the address tables of " + indexPath + ": " + e.what());
    }
    index.insert(index.end(), written.bytes.begin(), written.bytes.end());
    putWordAt(index, kAttributeTableWord, written.ownTable);
    // The flags word is little-endian, so its first byte holds bit 0. Or-ing keeps the flags
    // already set.
    index[kFlagsWord] |= static_cast<std::uint8_t>(map::AtlasIndexHeader::kHasAttributeTable);
    // The file is truncated only now, with the new contents complete in memory, so a failure while
    // building the tables leaves it as it was.
    std::ofstream out(indexPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + indexPath);
}

}  // namespace map::demo
