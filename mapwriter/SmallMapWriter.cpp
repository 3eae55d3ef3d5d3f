/*
 * Turns a description of places, streets and houses into a finished vector map and reports where
 * its records landed. Control runs straight through writeSmallMap: texts are numbered, records
 * built from those numbers, codes derived from the records, and everything is gathered in one
 * VectorMapDescription that is written near the end. Each step relies on values settled before it,
 * so their order matters. A record's id is its place in a single list, points of interest before
 * houses, and the indexes, offsets and results all count by that order.
 */
#include "mapwriter/SmallMapWriter.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "mapwriter/KindIndexWriter.h"
#include "mapwriter/SmallMapStreets.h"
#include "mapwriter/SpatialIndexWriter.h"
#include "mapwriter/TrieWriter.h"

namespace map::writer {

namespace {

// With both ends below this limit, the span between any two coordinates stays under 2^31 and fits
// the object table's unsigned 32-bit fields.
constexpr std::int64_t kCoordinateLimit = std::int64_t{1} << 30;

// Numbers each distinct text by its first appearance. The map finds a text's number, the vector
// gives the texts back in number order, and both must grow together.
class Texts {
public:
    std::uint32_t add(const std::u16string& text) {
        // An existing text is left alone and keeps its number; a new one takes the current size,
        // which is its index once appended.
        const auto [it, added] = references_.emplace(text, static_cast<std::uint32_t>(order_.size()));
        if (added) order_.push_back(text);
        return it->second;
    }
    // Throws for a text that was never added, so a forgotten text stops the writing instead of
    // yielding a wrong reference.
    std::uint32_t at(const std::u16string& text) const { return references_.at(text); }
    const std::vector<std::u16string>& order() const { return order_; }
    const std::map<std::u16string, std::uint32_t>& references() const { return references_; }

private:
    std::map<std::u16string, std::uint32_t> references_;
    std::vector<std::u16string> order_;
};

// A code for every value seen; one value alone still gets a one-bit code so
// that each record spends a bit on it, as the readers expect of a tree.
PrefixCode codeFor(const std::map<std::uint32_t, std::uint64_t>& frequencies) {
    // With no values, as in a map without records, the code is made for the value 0 alone.
    if (frequencies.empty()) return PrefixCode::fromFrequencies({{0, 1}}, 32, true);
    return PrefixCode::fromFrequencies(frequencies, 32, true);
}

// The smallest box around the points added, all zero while there are none.
struct Bounds {
    std::int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    void add(std::int32_t x, std::int32_t y) {
        // Widened to 64 bits first, because the absolute value of the smallest 32-bit number does
        // not fit in 32 bits.
        if (std::abs(std::int64_t{x}) >= kCoordinateLimit || std::abs(std::int64_t{y}) >= kCoordinateLimit)
            throw std::invalid_argument("coordinate beyond 2^30");
        // The first point replaces the zeros; merging it with them would pull the origin into
        // every box.
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            return;
        }
        minX = std::min<std::int64_t>(minX, x);
        minY = std::min<std::int64_t>(minY, y);
        maxX = std::max<std::int64_t>(maxX, x);
        maxY = std::max<std::int64_t>(maxY, y);
    }
};

}  // namespace

// Throws std::invalid_argument for descriptions it rejects. Positions in the result are offsets
// into the written file, while street and type numbers count from 1.
SmallMapFile writeSmallMap(const SmallMapDescription& d) {
    if (d.coordinateBits < 1 || d.coordinateBits > 31)
        throw std::invalid_argument("coordinate bits outside 1 to 31");
    // Street and city indices are tested once here; the loops below use them without a further
    // check.
    for (const SmallMapStreet& street : d.streets)
        if (street.city >= d.cities.size()) throw std::invalid_argument("street in a city that is not there");
    for (const SmallMapPoi& poi : d.pois) {
        if (poi.street && *poi.street >= d.streets.size())
            throw std::invalid_argument("point of interest on a street that is not there");
        if (poi.contacts.size() > kMaxContacts) throw std::invalid_argument("at most five contact strings");
    }

    // The order of these additions fixes every reference number, with the country at 0. All texts
    // must be in before the reference width is taken, or a later one might not fit it.
    Texts texts;
    texts.add(d.country);
    texts.add(d.region);
    for (const auto& city : d.cities) texts.add(city);
    for (const auto& street : d.streets) {
        texts.add(street.name);
        for (const auto& house : street.houses) texts.add(house.number);
    }
    std::vector<std::u16string> typeNames;
    for (const auto& poi : d.pois) {
        texts.add(poi.name);
        texts.add(poi.typeName);
        if (std::find(typeNames.begin(), typeNames.end(), poi.typeName) == typeNames.end())
            typeNames.push_back(poi.typeName);
        // Empty contacts get no text; the record holds an empty slot for them instead, so the ones
        // after keep their place.
        for (const auto& contact : poi.contacts)
            if (!contact.empty()) texts.add(contact);
        for (const auto& point : poi.namedPoints) texts.add(point.name);
    }
    for (const auto& [poi, names] : d.furtherNames) {
        if (poi >= d.pois.size()) throw std::invalid_argument("further names of a point that is not there");
        for (const auto& further : names) texts.add(further);
    }
    std::optional<SmallMapStreetData> streetData;
    if (d.streetData) {
        // Its tables are built from the description at once, so the texts it names can still join
        // the numbering.
        streetData.emplace(d);
        for (const auto& text : streetData->texts()) texts.add(text);
    }
    // The atlas merges type tables in name order: the map stores its table so.
    std::sort(typeNames.begin(), typeNames.end());
    const auto textCount = static_cast<std::uint32_t>(texts.order().size());
    // One bit more than the highest reference needs: with 12 texts that is 11, four bits, so the
    // width is 5. The country is always present, so the count is never 0 here.
    const int width = bitWidth(textCount - 1) + 1;

    SmallMapFile result;
    result.references = texts.references();
    result.referenceWidth = width;

    // The records, points of interest first.
    std::vector<ObjectRecord> records;
    std::map<std::size_t, std::vector<std::uint32_t>> furtherNames;
    Bounds bounds;
    // Decided for the whole map: if one point of interest has a contact, the lists of all are
    // stored and a code for block lengths is made.
    const bool anyContacts = std::any_of(d.pois.begin(), d.pois.end(), [](const SmallMapPoi& p) {
        return std::any_of(p.contacts.begin(), p.contacts.end(), [](const auto& c) { return !c.empty(); });
    });
    for (std::uint32_t p = 0; p < d.pois.size(); ++p) {
        const SmallMapPoi& poi = d.pois[p];
        ObjectRecord r;
        r.name = texts.at(poi.name);
        if (const auto further = d.furtherNames.find(p); further != d.furtherNames.end())
            for (const auto& name : further->second) furtherNames[p].push_back(texts.at(name));
        r.typeCode = poi.typeCode;
        r.x = poi.x;
        r.y = poi.y;
        // The position is taken after the sort, so it matches the stored type table. With "Bank"
        // and "Cafe", a café gets 2; 0 is left for houses.
        const auto type = std::find(typeNames.begin(), typeNames.end(), poi.typeName) - typeNames.begin();
        r.category = static_cast<std::uint32_t>(type + 1);
        result.poiTypeNumbers.push_back(*r.category);
        // City and street count from 1 in an address, as 0 means no reference: the first street in
        // the first city gives 1, 0, 1, 0.
        if (poi.street) r.address = AddressRefs{d.streets[*poi.street].city + 1, 0, *poi.street + 1, 0};
        // A second reference given for a point without a street is dropped, as there is no address
        // to hold it.
        if (const auto second = d.secondRefs.find(p); second != d.secondRefs.end() && r.address)
            r.address->second = second->second;
        if (anyContacts)
            for (const auto& contact : poi.contacts)
                r.contacts.push_back(contact.empty() ? std::nullopt
                                                     : std::optional<std::uint32_t>(texts.at(contact)));
        bounds.add(poi.x, poi.y);
        for (const SmallMapPoint& point : poi.namedPoints) {
            r.namedPoints.push_back(NamedPoint{texts.at(point.name), point.x, point.y});
            // Named points widen the box too, since the object table's origin and spans must cover
            // them along with the records.
            bounds.add(point.x, point.y);
        }
        records.push_back(std::move(r));
    }
    // Houses follow street by street. The loops that later collect names, building offsets and
    // record positions walk the same way and would pair the wrong records if this order changed.
    for (std::uint32_t s = 0; s < d.streets.size(); ++s) {
        for (std::size_t h = 0; h < d.streets[s].houses.size(); ++h) {
            const SmallMapHouse& house = d.streets[s].houses[h];
            ObjectRecord r;
            r.name = texts.at(house.number);
            r.typeCode = d.buildingTypeCode;
            r.x = house.x;
            r.y = house.y;
            // Without points of interest there is no type table, so houses carry no category at
            // all rather than 0.
            if (!d.pois.empty()) r.category = 0;
            r.address = AddressRefs{d.streets[s].city + 1, 0, s + 1, 0};
            if (streetData) {
                r.address->second = streetData->subAreaRef(s, h);
                r.address->fourth = streetData->extraNameRef(s, h);
            }
            bounds.add(house.x, house.y);
            records.push_back(std::move(r));
        }
    }

    // The codes, from what the records hold.
    ObjectRecordCodes codes;
    codes.referenceWidth = width;
    // Versions 20 and 21 read references without the "more" bit whatever
    // flags bit 31 says.
    codes.referenceFlag = d.version >= 22 && (d.extraFlags & (1u << 31)) != 0;
    codes.directory = true;
    // Both flag bits must be set and there must be exactly one type record; any other combination
    // leaves the bit out.
    codes.extraAddressBit =
        (d.extraFlags & (1u << 17)) && (d.extraFlags & (1u << 20)) && d.typeRecordCount == 1;
    // How often each value occurs. Every value a record will encode has to be counted here,
    // because a value missing from the frequencies gets no code.
    std::map<std::uint32_t, std::uint64_t> types, categories, lengths;
    std::array<std::map<std::uint32_t, std::uint64_t>, 4> address;
    for (const ObjectRecord& r : records) {
        ++types[r.typeCode];
        // Each named point is counted as a type of its own, beside the type of its record.
        if (!r.namedPoints.empty()) types[kNamedPointType] += r.namedPoints.size();
        if (r.category) ++categories[*r.category];
        if (r.address) {
            ++address[0][r.address->address];
            ++address[1][r.address->second];
            ++address[2][r.address->third];
            ++address[3][r.address->fourth];
        }
        // Houses are counted as well, with the length of an empty contact list, since they share
        // the code for block lengths.
        ++lengths[contactBlockLength(r.contacts, width)];
    }
    codes.types = codeFor(types);
    // Whether this code exists also decides below if the map gets a type table and if the kind
    // index carries subtypes.
    if (!d.pois.empty()) codes.categories = codeFor(categories);
    for (std::size_t i = 0; i < 4; ++i) codes.addressCodes[i].code = codeFor(address[i]);
    if (anyContacts) codes.blockLengths = codeFor(lengths);

    VectorMapDescription m;
    m.header.version = d.version;
    m.header.flags = kClassicLayoutFlag | d.extraFlags;
    if (d.typeRecordCount < 1) throw std::invalid_argument("a classic map has at least one type record");
    m.typeRecords.assign(std::size_t{d.typeRecordCount} * 10, 0);
    m.header.language = d.language;
    m.header.stamp = d.stamp;
    m.header.year = d.year;
    m.header.month = d.month;
    m.header.day = d.day;
    m.header.level = d.coordinateBits;
    // Stored points become map units shifted by 31 - bits; the header holds
    // map units doubled.
    const auto headerValue = [&d](std::int64_t stored) {
        // Computed in 64 bits so that the range test sees the true product. With 24 coordinate
        // bits the factor is 256: 8388607 gives 2147483392 and passes, 8388608 gives 2^31 and
        // throws.
        const std::int64_t value = stored * (std::int64_t{1} << (32 - d.coordinateBits));
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max())
            throw std::invalid_argument("coordinate beyond the header's bounds");
        return static_cast<std::int32_t>(value);
    };
    m.header.minX = headerValue(bounds.minX);
    m.header.minY = headerValue(bounds.minY);
    m.header.maxX = headerValue(bounds.maxX);
    m.header.maxY = headerValue(bounds.maxY);
    m.extension.tableEncoding = 2;
    m.tables.encoding = 2;

    // Each further language numbers its texts as the main one does, so a
    // reference needs no translation table in any language.
    std::vector<std::vector<std::u16string>> translated;
    for (const SmallMapLanguage& language : d.furtherLanguages) {
        // Two languages under one id could not be told apart, so the main id may not appear again.
        if (language.id == d.language)
            throw std::invalid_argument("a further language equal to the main one");
        translated.emplace_back();
        for (const auto& text : texts.order()) {
            const auto it = language.texts.find(text);
            // A text without a translation keeps its main form; skipping it would shift the number
            // of every text after it.
            translated.back().push_back(it != language.texts.end() ? it->second : text);
        }
    }
    VectorMapTexts mapTexts;
    // The zero character is counted once for each text in each language: 12 texts in two languages
    // give 24. One code serves all languages, so the characters of every translation go into it
    // too.
    std::map<std::uint32_t, std::uint64_t> characters{{0, textCount * (1 + translated.size())}};
    for (const auto& text : texts.order())
        for (char16_t c : text) ++characters[c];
    for (const auto& language : translated)
        for (const auto& text : language)
            for (char16_t c : text) ++characters[c];
    mapTexts.code = codeFor(characters);
    // The classic layout codes its texts with tables 1 and 3: every text is
    // in the first block set, the second is empty.
    mapTexts.second = mapTexts.code;
    mapTexts.main.id = d.language;
    mapTexts.main.sets = {BlockSetTexts{{TextGroup{texts.order(), 0}}}, BlockSetTexts{}};
    for (std::size_t i = 0; i < translated.size(); ++i) {
        StringLanguage language;
        language.id = d.furtherLanguages[i].id;
        language.sets = {BlockSetTexts{{TextGroup{translated[i], 0}}}, BlockSetTexts{}};
        mapTexts.further.push_back(std::move(language));
    }
    m.texts = mapTexts;

    AddressDirectoryLayout directory;
    directory.nameWidth = width;
    directory.countries = std::vector<AddressEntry>{{texts.at(d.country), 0, 0}};
    directory.regions = std::vector<AddressEntry>{{texts.at(d.region), 0, 0}};
    // A map without cities leaves the table out instead of adding an empty one; streets are
    // handled alike.
    if (!d.cities.empty()) {
        directory.cities.emplace();
        for (const auto& city : d.cities) directory.cities->push_back({texts.at(city), 0, 0});
    }
    if (!d.streets.empty()) {
        directory.streets.emplace();
        for (std::uint32_t s = 0; s < d.streets.size(); ++s) {
            // The city is an index from 0 here, unlike the addresses in the records, where it
            // counts from 1.
            directory.streets->push_back({texts.at(d.streets[s].name), d.streets[s].city, 0});
            result.streetRecords.push_back(s + 1);
        }
    }
    if (streetData)
        streetData->addTables(directory, [&texts](const std::u16string& t) { return texts.at(t); });
    m.addressTables = directory;

    // The map must carry the very codes the record writer uses below, otherwise the records could
    // not be read back.
    m.tables.tables[5].code = codes.types;
    for (std::uint32_t i = 0; i < 4; ++i) m.tables.tables[12 + i].code = codes.addressCodes[i].code;
    if (codes.blockLengths) {
        m.tables.table16 = true;
        m.tables.tables[16].code = *codes.blockLengths;
    }
    if (codes.categories) {
        m.tables.tables[30].code = *codes.categories;
        std::vector<TypeTableEntryRefs> entries;
        // Both references of a type entry name the same text. The entries follow the sorted names,
        // so entry 2 belongs to category 2.
        for (const auto& name : typeNames) entries.push_back({texts.at(name), texts.at(name)});
        m.typeTable = writeTypeTableSection(entries, width);
    }

    ObjectRecordsArea area;
    if (!records.empty()) {
        // The box goes to the record writer and into the map alike; the spans are subtracted in 64
        // bits before they are narrowed.
        const ObjectTableHeader header{static_cast<std::int32_t>(bounds.minX),
                                       static_cast<std::int32_t>(bounds.minY),
                                       static_cast<std::uint32_t>(bounds.maxX - bounds.minX),
                                       static_cast<std::uint32_t>(bounds.maxY - bounds.minY)};
        ObjectRecordWriter writer(codes, header);
        writer.setFurtherNames(std::move(furtherNames));
        area = writer.write(records);
        m.objectTable = header;
        m.objectRecords = area;
    } else {
        // Without records the table is still written, with an empty header, and the list of
        // offsets stays empty.
        m.objectTable = ObjectTableHeader{};
    }

    if (d.indexes) {
        // The depth below is the coordinate bits less 10, so 11 bits give the smallest depth, 1.
        if (d.coordinateBits < 11) throw std::invalid_argument("indexes need 11 coordinate bits or more");
        const int shift = 31 - d.coordinateBits;
        std::vector<SpatialRecord> spatial;
        // (type, subtype) -> record ids, ascending.
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::int32_t>> kinds;
        for (std::uint32_t id = 0; id < records.size(); ++id) {
            const ObjectRecord& r = records[id];
            // The index works in map units: the stored value is shifted up by 31 less the
            // coordinate bits, so with 21 bits a stored 3 becomes 3072.
            spatial.push_back({id, static_cast<std::int32_t>(static_cast<std::uint32_t>(r.x) << shift),
                               static_cast<std::int32_t>(static_cast<std::uint32_t>(r.y) << shift),
                               static_cast<std::uint16_t>(r.typeCode)});
            kinds[{r.typeCode, r.category.value_or(0)}].push_back(static_cast<std::int32_t>(id));
        }
        SpatialIndexShape shape;
        if (d.version >= 23) shape.versionByte = 0;
        shape.gridVariant = d.version >= 22 ? 1 : 0;
        shape.depth = static_cast<std::uint8_t>(d.coordinateBits - 10);
        m.spatialIndex = writeSpatialIndex(spatial, shape).bytes;
        if (d.thirdIndex) {
            // The same records and depth as the first index, but with version byte and grid
            // variant fixed whatever the map's version.
            SpatialIndexShape third = shape;
            third.versionByte = 0;
            third.gridVariant = 1;
            m.thirdSpatialIndex = writeSpatialIndex(spatial, third).bytes;
        }
        // Records of a map with a type table carry a subtype.
        KindIndexWriter kindIndex(false, codes.categories.has_value());
        for (const auto& [key, ids] : kinds) {
            // Neighbouring ids are merged into runs of a first id and a count: 3, 4, 5, 9 become 3
            // with 3 and 9 with 1. This needs ascending ids, which the walk over the records
            // gives.
            for (std::size_t i = 0; i < ids.size();) {
                std::size_t j = i + 1;
                while (j < ids.size() && ids[j] == ids[j - 1] + 1) ++j;
                kindIndex.add(0, static_cast<std::uint16_t>(key.first), ids[i],
                              static_cast<std::int32_t>(j - i), static_cast<std::uint16_t>(key.second));
                i = j;
            }
        }
        m.kindIndex = kindIndex.bytes();
        // Every word of every record's name, upper-cased (the searches
        // compare that way), filed under the record id.
        std::vector<std::u16string> recordNames;
        // The position in this list is taken as the record id, so it must repeat the order of the
        // records exactly: points first, then houses by street.
        for (const SmallMapPoi& poi : d.pois) recordNames.push_back(poi.name);
        for (const SmallMapStreet& street : d.streets)
            for (const SmallMapHouse& house : street.houses) recordNames.push_back(house.number);
        TrieWriter names;
        for (std::uint32_t id = 0; id < recordNames.size(); ++id) {
            std::u16string word;
            // Runs one step past the end, where a space is supplied, so that the last word is
            // filed like the others. "Alter Markt" gives ALTER and MARKT.
            for (std::size_t i = 0; i <= recordNames[id].size(); ++i) {
                const char16_t c = i < recordNames[id].size() ? recordNames[id][i] : u' ';
                if (c == u' ') {
                    // Leading, trailing or doubled spaces produce empty words, which are skipped.
                    if (!word.empty()) names.add(word, id);
                    word.clear();
                } else {
                    // Only a to z are raised; letters such as ä are filed as they stand.
                    word.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c);
                }
            }
        }
        m.nameIndex = names.write(TrieWriter::HeaderForm::Fixed);
    } else if (d.thirdIndex) {
        throw std::invalid_argument("a third index needs the indexes");
    }

    if (streetData) {
        std::vector<std::vector<std::uint32_t>> buildingOffsets;
        // Houses begin behind the points of interest: with two points, the first house's offset is
        // at index 2.
        std::size_t building = d.pois.size();
        for (const SmallMapStreet& street : d.streets) {
            buildingOffsets.emplace_back();
            for (std::size_t h = 0; h < street.houses.size(); ++h)
                buildingOffsets.back().push_back(area.offsets[building++]);
        }
        // Must run after the records are written, for their offsets, and before the map is,
        // because it fills in header fields of m.
        streetData->prepare(m, buildingOffsets, width,
                            [&texts](const std::u16string& t) { return texts.at(t); });
    }
    if (d.nameSearch) {
        const int shift = 31 - d.coordinateBits;
        auto mapUnits = [shift](std::int32_t v) {
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << shift);
        };
        // A name in the main language and in every further one that reads
        // differently.
        auto add = [&d, &result](const std::u16string& name, const NameSearchEntry& e) {
            result.nameSearch.push_back({name, e});
            // Holds the spellings already entered, so two languages that share a translation add
            // it only once.
            std::vector<std::u16string> seen{name};
            for (const SmallMapLanguage& language : d.furtherLanguages) {
                const auto other = language.texts.find(name);
                if (other == language.texts.end() || other->second.empty()) continue;
                if (std::find(seen.begin(), seen.end(), other->second) != seen.end()) continue;
                seen.push_back(other->second);
                result.nameSearch.push_back({other->second, e});
            }
        };
        // A city has no position of its own; it takes that of the first house on its first street
        // that has any. A city without houses stays at 0, 0.
        std::vector<std::optional<std::pair<std::int32_t, std::int32_t>>> cityAt(d.cities.size());
        for (const SmallMapStreet& street : d.streets)
            if (!cityAt[street.city] && !street.houses.empty())
                cityAt[street.city] = {mapUnits(street.houses.front().x), mapUnits(street.houses.front().y)};
        for (std::uint32_t c = 0; c < d.cities.size(); ++c) {
            if (d.cities[c].empty()) continue;
            NameSearchEntry e{c + 1, 0, 0, 0, 0, 0, 0, 3, 0, true};
            if (cityAt[c]) std::tie(e.x, e.y) = *cityAt[c];
            add(d.cities[c], e);
        }
        for (std::uint32_t s = 0; s < d.streets.size(); ++s) {
            const SmallMapStreet& street = d.streets[s];
            if (street.name.empty()) continue;
            // Streets and cities are entered under numbers from 1, points of interest further down
            // under their record id from 0.
            NameSearchEntry e{s + 1, 0, 0, 0, 0, 0, 0, 5, 0, true};
            if (!street.houses.empty()) {
                e.x = mapUnits(street.houses.front().x);
                e.y = mapUnits(street.houses.front().y);
            }
            add(street.name, e);
        }
        for (std::uint32_t p = 0; p < d.pois.size(); ++p) {
            const SmallMapPoi& poi = d.pois[p];
            if (poi.name.empty()) continue;
            add(poi.name,
                NameSearchEntry{p, mapUnits(poi.x), mapUnits(poi.y), 0, 0, 0, 0, 0, poi.typeCode, true});
        }
        // The list stays in the result, so a caller can compare it with the section made from it.
        NameSearchSection section = writeNameSearchSection(result.nameSearch);
        m.nameSearch = std::move(section.bytes);
        m.nameSearchHeader = section.header;
    }
    result.file = writeVectorMap(m);
    // One counter runs on through points and houses, as the offsets do. They count from the start
    // of the record area, whose place in the file is known only after writing.
    std::size_t id = 0;
    for (std::size_t i = 0; i < d.pois.size(); ++i, ++id)
        result.poiRecords.push_back(result.file.objectRecords + area.offsets[id]);
    for (const SmallMapStreet& street : d.streets) {
        result.buildingRecords.emplace_back();
        for (std::size_t h = 0; h < street.houses.size(); ++h, ++id)
            result.buildingRecords.back().push_back(result.file.objectRecords + area.offsets[id]);
    }
    // Comes last because it adds bytes behind the finished map; the positions noted above stay
    // valid.
    if (streetData) streetData->append(result);
    return result;
}

}  // namespace map::writer
