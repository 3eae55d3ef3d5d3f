// Streets' buildings, crossings and house numbers through the vector map
// operations, on writer-made maps of both entry layouts.  The buildings'
// records come from a table of the test map (their record reader is the map
// class's), and a test-only point coding stands for the class's reading of
// range group points.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/LocalizedNames.h"
#include "base/text/SearchPattern.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/StreamHolder.h"
#include "map/formats/StreetData.h"
#include "map/formats/indexes/TmcLocationTable.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/FoundObjectStreams.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/formats/objects/SubObjectFilter.h"
#include "map/testing/ObjectMap.h"
#include "map/testing/TestMap.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/StreetDataWriter.h"
#include "mapwriter/TmcTableWriter.h"
#include "mapwriter/VectorMapWriter.h"

namespace map {
namespace {

using testing::asciiTextCode;
using testing::classicLanguage;
using testing::MemorySource;
using Bytes = std::vector<std::uint8_t>;
namespace w = writer;

constexpr std::uint16_t kEnglish = 1033;
constexpr std::uint16_t kGerman = 1031;
// Text references of the map.
constexpr std::uint32_t kChurchRoad = 3;
// The values of these references are zero-based places in the text lists of townDescription():
// Church Road is the fourth text and Station Street the fifth, so reordering those lists changes
// the names the crossings get.
constexpr std::uint32_t kStationStreet = 4;

// The street: 12,800 x 6,400 map units at (0x100000, 0x200000); with 24
// coordinate bits (shift 7) its crossings' points take 7 and 6 bits.
const os::Rect kStreetBounds{0x100000, 0x200000, 0x100000 + 12800, 0x200000 + 6400};

// A building record the test map decodes.
ObjectInfo building(const char16_t* number, const char16_t* subArea = u"") {
    // The number goes into each field that the searches may take a house number from, and the sub
    // area is what a house number search compares. Position and bounds corner default to the
    // street's origin, so buildings made here share one place unless a test moves them.
    ObjectInfo item;
    item.read.keyText = number;
    item.read.baseName = number;
    item.name = number;
    item.read.detail.fourthText = number;
    item.read.detail.secondText = subArea;
    item.position = os::Point{0x100000, 0x200000};
    item.read.boundsCorner = item.position;
    return item;
}

// A classic map class (or its traffic variant) whose building records come
// from a table and whose range group points are coded as x in the low half
// and y in the high half of each value (relative to the street's origin).
template <class Base>
class StreetMap : public Base {
public:
    // VectorMapBase is a virtual base, so the most derived class has to construct it; an
    // initializer for it in a class further up is ignored. TrafficStreetMap therefore repeats the
    // same initializer.
    explicit StreetMap(MapFileLocation& location) : VectorMapBase(location, 1) {}

    // Keyed by the full offset handed to decodeObjects(), which is objectIdBase() plus the value
    // stored in the street entry. A test that stores building 0x10 must register it under
    // objectIdBase() + 0x10.
    std::map<std::uint32_t, ObjectInfo> records;
    // While false, the base class reads the points and the searches yield no house numbers from
    // range groups, so a test can look at buildings alone. Set it to true to get numbers as well.
    bool codedPoints = false;
    int decodes = 0;
    // One element per decode call, failed ones included. The tests compare them to tell the two
    // callers apart: hasObjectSubData() is expected to ask with 60 and searchHouses() with 1707.
    std::vector<std::uint32_t> decodeFlags;

    // Stands in for the record reader with a table lookup. An offset without a record returns
    // false and leaves the info untouched, which the callers see as a building that could not be
    // read. The call is counted and its flags are kept before the lookup, so failures show up too.
    bool decodeObjects(std::uint32_t offset, ObjectInfo& info, const os::Point&, std::int32_t cosine,
                       std::uint32_t flags) override {
        ++decodes;
        decodeFlags.push_back(flags);
        EXPECT_EQ(cosine, 0x8000);
        auto it = records.find(offset);
        if (it == records.end()) return false;
        info = it->second;
        return true;
    }
    void readRoutingBlock(std::uint32_t count, std::uint32_t width, os::BitReader& reader,
                          std::vector<os::Point>& out) override {
        if (!codedPoints) return VectorMapBase::readRoutingBlock(count, width, reader, out);
        // Both halves together use up exactly the given width, with the extra bit of an odd width
        // going to y, so whatever follows the points in the entry stays aligned. With 24-bit
        // points x has 12 bits and reaches 4,095: the value 2100 becomes x 2100, y 0.
        const std::uint32_t half = width / 2;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t x = reader.read(half);
            const std::uint32_t y = reader.read(width - half);
            // Adds the origin of the one test street, so the points come out as absolute map
            // units. A test with a street elsewhere would need its own origin here.
            out.push_back(os::Point{kStreetBounds.x0 + static_cast<std::int32_t>(x),
                                    kStreetBounds.y0 + static_cast<std::int32_t>(y)});
        }
    }
};

using ClassicStreetMap = StreetMap<ClassicVectorMap>;

// The traffic variant; its street reading can be switched to the routing
// maps' answer, and it can be handed a location table.
class TrafficStreetMap : public StreetMap<ClassicVectorMapTmc> {
public:
    explicit TrafficStreetMap(MapFileLocation& location)
        : VectorMapBase(location, 1), StreetMap<ClassicVectorMapTmc>(location) {}

    bool traffic = false;
    os::RefPtr<TmcLocationTable> table;

    // A true answer makes the traffic layout use the range groups alone: buildings are neither
    // listed nor decoded. Tests switch it on an open map, between calls.
    bool tmcCheck(const MapObject&) override { return traffic; }
    // Hands out a plain pointer while the map keeps its reference, so the result lasts no longer
    // than the table member does. It is null until a test assigns a table.
    TmcLocationTable* getTmcLocationTable() override { return table.get(); }
};

// What a test varies about the written map. The defaults give a classic map with crossings; a
// version of 22 or more makes writeTown() choose the traffic layout for the entries.
struct TownPlan {
    std::uint32_t version = 21;
    std::uint8_t sectionVersion = 3;
    // Sets the precision of stored crossing points: the shift is 31 minus this, so 24 bits give
    // steps of 128 map units.
    std::uint8_t coordinateBits = 24;
    // Written to the header together with addressBytes. The two decide jointly whether the country
    // ends the owner text; OwnerTextNamesTheCountryAsTheHeaderSays covers the combinations.
    std::uint16_t addressValue = 0;
    std::uint16_t addressBytes = 0;
    // Zero keeps a traffic map from looking up locations even when it has a table.
    std::uint32_t tmcData = 0;
    std::vector<w::StreetEntry> entries;
    int pointBits = 24;
};

// The finished file along with the places the tests need in order to address it. references and
// outlines run parallel to the plan's entries.
struct Town {
    Bytes bytes;
    std::vector<std::uint32_t> references;
    // Byte position of each entry's outline records.
    std::vector<std::vector<std::uint32_t>> outlines;
    w::StreetSectionHeader header;
    int referenceWidth = 0;
};

// Describes a map without the street entries themselves. The section header's version and widths
// travel in the additional info, so it must be the same header the entries are written with, or
// the map would cut their fields at the wrong bits.
w::VectorMapDescription townDescription(const TownPlan& plan, const w::StreetSectionHeader& header) {
    w::VectorMapDescription d;
    d.header.version = plan.version;
    d.header.flags = w::kClassicLayoutFlag;
    d.header.minX = 0;
    d.header.minY = 0;
    d.header.maxX = 0x400000;
    d.header.maxY = 0x400000;
    d.header.level = plan.coordinateBits;
    d.header.language = kEnglish;
    d.header.titleRef = 0;
    d.header.descriptionRef = 1;
    // Must agree with outlineCountBits in writeTown() and with the 3 in its outline size sum; all
    // three describe the count in front of a crossing's outline points.
    d.header.crossingCountWidth = 3;
    d.header.conflictKind = plan.addressValue;
    d.header.conflictKey = plan.addressBytes;
    d.header.tmcData = plan.tmcData;
    d.extension.tableEncoding = 2;
    w::VectorMapTexts texts;
    texts.code = asciiTextCode();
    texts.second = asciiTextCode();
    texts.main =
        classicLanguage(kEnglish, {u"Town", u"Streets", u"Mill Lane", u"Church Road", u"Station Street"});
    texts.further = {classicLanguage(kGerman, {u"Stadt", u"", u"Muehlweg", u"Kirchweg", u""})};
    // Equals the number of texts in each list. A text added to the lists needs this raised with
    // it.
    texts.translationBound = 5;
    d.texts = texts;
    // The classes need their object table, here an empty one.
    d.objectTable = w::ObjectTableHeader{};
    d.objectRecords = w::ObjectRecordsArea{};
    d.additionalSections = std::array<std::uint32_t, 8>{};
    w::AdditionalInfo info;
    // The a, b and c fields carry the section header's version, count width and extra width. The
    // map takes the entry format from here when a search brings no stream of its own.
    info.a = header.version;
    info.b = header.countWidth;
    info.c = header.extraWidth;
    info.widths = header.widths;
    d.additionalInfo = info;
    return d;
}

// Opens the map once just to learn how wide its text references are. Crossing names are stored
// with that width, so it has to be known before an entry can be written. A failed open is
// reported, but the map is still returned.
std::unique_ptr<ClassicStreetMap> referenceWidthProbe(const Bytes& bytes) {
    MapFileLocation location;
    location.streamSource = new MemorySource(bytes);
    auto map = std::make_unique<ClassicStreetMap>(location);
    map->setLanguage(kEnglish);
    EXPECT_TRUE(map->open(0));
    return map;
}

// The map file with the entries appended at its end (data reference = the
// entry's byte, base 0).
Town writeTown(const TownPlan& plan) {
    // The order matters: the header is fitted to the entries first because the map carries its
    // widths, then the map is written, then it is opened to get the reference width, and only then
    // can the entries be written and appended.
    Town town;
    town.header = w::fitStreetHeader(plan.entries, plan.sectionVersion, plan.pointBits);
    w::VectorMapFile file = w::writeVectorMap(townDescription(plan, town.header));
    town.referenceWidth = referenceWidthProbe(file.bytes)->strings().referenceWidth();
    town.bytes = file.bytes;
    const int shift = 31 - plan.coordinateBits;
    w::StreetCrossingLayout layout;
    layout.referenceWidth = town.referenceWidth;
    // The largest stored x is 12,800 >> 7 = 100, which needs 7 bits, and the largest y is 6,400 >>
    // 7 = 50, which needs 6. The widths follow from the street's bounds, so a search must see a
    // street with these same bounds to read the points correctly.
    layout.xBits = w::bitWidth(static_cast<std::uint32_t>(kStreetBounds.width()) >> shift);
    layout.yBits = w::bitWidth(static_cast<std::uint32_t>(kStreetBounds.height()) >> shift);
    layout.outlineCountBits = 3;
    layout.coordinateBits = plan.coordinateBits;
    const w::StreetLayout kind = plan.version >= 22 ? w::StreetLayout::Traffic : w::StreetLayout::Classic;
    for (const w::StreetEntry& e : plan.entries) {
        // Taken before the entry is appended, so it is the position of the entry's first byte. It
        // becomes the street object's data reference.
        town.references.push_back(static_cast<std::uint32_t>(town.bytes.size()));
        const Bytes entry = w::writeStreetEntry(town.header, e, kind, layout);
        // Outline records end the entry, one per crossing, each a whole
        // number of bytes: found from the end backwards.
        std::vector<std::uint32_t> outlines;
        std::size_t end = town.bytes.size() + entry.size();
        for (auto c = e.crossings.rbegin(); c != e.crossings.rend(); ++c) {
            // A count of 3 bits, then two coordinates per point, rounded up to whole bytes. With
            // 24 bits, two points take 3 + 96 = 99 bits or 13 bytes, one point takes 51 bits or 7
            // bytes, and an outline without points still takes 1 byte.
            const std::size_t bits = 3 + c->outline.size() * 2 * plan.coordinateBits;
            end -= (bits + 7) / 8;
            // The walk runs from the last crossing to the first, so inserting at the front
            // restores the order of the crossings.
            outlines.insert(outlines.begin(), static_cast<std::uint32_t>(end));
        }
        town.outlines.push_back(outlines);
        town.bytes.insert(town.bytes.end(), entry.begin(), entry.end());
    }
    return town;
}

// M picks the map class, which has to suit the written version: the default reads the classic
// layout, and the traffic tests pass a traffic class.
template <class M = ClassicStreetMap>
std::unique_ptr<M> openTown(const Bytes& bytes) {
    MapFileLocation location;
    location.streamSource = new MemorySource(bytes);
    auto map = std::make_unique<M>(location);
    map->setLanguage(kEnglish);
    EXPECT_TRUE(map->open(0));
    return map;
}

// The objects of a street search: the current map answers their names and
// owners, as the atlas does in the program.
struct Objects {
    // Names, owners and languages are looked up by object address, and the objects point at each
    // other too. An Objects must therefore stay where it was built: a copy would still refer to
    // the members of the first one.
    testing::ObjectMap current;
    MapObject country;
    MapObject city;
    MapObject district;
    MapObject street;
    // Not linked to the street at first. A test turns the street into part of a house number
    // search by making this its parent; its name, North, is then what a building's sub area has to
    // match.
    MapObject houseSearch;

    explicit Objects(std::uint32_t dataReference) {
        country.kind = MapObject::kCountry;
        city.kind = MapObject::kCity;
        city.parent = &country;
        district.kind = MapObject::kDistrict;
        district.parent = &city;
        street.kind = MapObject::kStreet;
        // Found objects are expected to take over this number from their street.
        street.mapNumber = 7;
        street.dataReference = dataReference;
        const os::Point middle{kStreetBounds.x0 + 6400, kStreetBounds.y0 + 3200};
        street.setGeometry(&middle, &kStreetBounds);
        current.names[&country] = {{kEnglish, u"Freedonia"}};
        current.names[&city] = {{kEnglish, u"Springfield"}};
        current.names[&district] = {{kEnglish, u"Old Town"}};
        current.names[&street] = {{kEnglish, u"Mill Lane"}, {kGerman, u"Muehlweg"}};
        // The searches follow this chain to build the owner text, from the district up to the
        // country: Old Town, Springfield, Freedonia. The street's parent stays unset, since a
        // parent there is what marks a house number search.
        current.owners[&street] = &district;
        current.owners[&district] = &city;
        current.owners[&city] = &country;
        for (MapObject* m : {&country, &street, &houseSearch}) current.languages[m] = kEnglish;
        houseSearch.detail = 22;
        current.names[&houseSearch] = {{kEnglish, u"North"}};
    }
};

// Walks the list from its current element to its end, so it is meant to be used once per list. A
// null list and an empty one give the same result; tests that care about the difference compare
// the pointer itself.
std::vector<std::u16string> keys(FoundObjectIterator* list) {
    std::vector<std::u16string> out;
    if (list == nullptr) return out;
    for (FoundObject* f = list->current(); f != nullptr; f = list->next()) {
        const os::String& key = FoundObject::info(*f).read.keyText;
        out.emplace_back(key.c_str(), key.length());
    }
    return out;
}

// Bundles a search text with everything the filter refers to and with the two result lists. The
// mode should match the query passed to searchHouses(): the tests use 0 for buildings and numbers
// and 1 for crossings.
struct Search {
    explicit Search(const char16_t* typed, std::int32_t mode = 0)
        : pattern(os::String(typed), true),
          characterSet(SubObjectFilter::kCharacterSetBytes, 0),
          filter(pattern, &hints, characterSet.data(), mode, kEnglish, kEnglish) {}
    // Lists that searchHouses() puts into a and b belong to this object and are freed here. That
    // includes a list a test has placed there beforehand.
    ~Search() {
        delete a;
        delete b;
    }
    // Members are initialized in the order of declaration, and the filter is built from the three
    // before it, so it must stay below them. The character set must not be resized later, because
    // the filter was given a pointer to its data.
    os::SearchPattern pattern;
    CharacterIndex hints;
    std::vector<std::uint8_t> characterSet;
    SubObjectFilter filter;
    // Receives the matches at the start of a name, while b receives those further inside: typing 1
    // puts 1 and 12 here and Annex 1 into b. Both stay null when nothing was assigned.
    FoundObjectIterator* a = nullptr;
    FoundObjectIterator* b = nullptr;
};

// The coordinates are in stored units, before the shift: an x of 10 lies 1,280 map units from the
// street's origin. The outline's points are mere filler, as the tests look at the position of the
// outline and not at its content.
w::StreetCrossing crossing(std::optional<std::uint32_t> name, std::uint32_t x1, std::uint32_t y1,
                           std::uint32_t x2, std::uint32_t y2, std::size_t outlinePoints) {
    w::StreetCrossing c;
    c.name = name;
    c.x1 = x1;
    c.y1 = y1;
    c.x2 = x2;
    c.y2 = y2;
    for (std::size_t i = 0; i < outlinePoints; ++i) c.outline.push_back({static_cast<std::uint32_t>(i), 5});
    return c;
}

// One range group along the street's bottom edge: 0 to 2,100 map units.
w::StreetRangeGroup numbersAlong(std::uint32_t first, std::uint32_t last) {
    w::StreetRangeGroup g;
    g.points = {0, 2100};
    // The range runs from point 0 to point 1. For 1 to 9 the odd numbers are spread evenly in four
    // steps of 525 units: 1 at 0, 3 at 525, 5 at 1,050, 7 at 1,575 and 9 at 2,100. The closing
    // zeros add no further numbers.
    g.ranges = {{0, 1, first, last, 0, 0}};
    return g;
}

// No building records are registered and the points are not coded, so for an ordinary street the
// true answers show that the presence of buildings, crossings or groups in the entry is enough;
// nothing has to be decoded.
TEST(VectorMapStreets, SubDataIsAnsweredFromTheEntry) {
    w::StreetEntry full;
    full.buildings = {0x10, 0x20};
    full.crossings = {crossing(kChurchRoad, 1, 2, 3, 4, 1)};
    full.groups = {numbersAlong(1, 9)};
    w::StreetEntry crossingsOnly;
    crossingsOnly.crossings = {crossing(kChurchRoad, 1, 2, 3, 4, 0)};
    w::StreetEntry groupsOnly;
    groupsOnly.groups = {numbersAlong(1, 9)};
    w::StreetEntry buildingsOnly;
    buildingsOnly.buildings = {0x10};
    TownPlan plan;
    plan.entries = {full, w::StreetEntry{}, crossingsOnly, groupsOnly, buildingsOnly};
    const Town town = writeTown(plan);
    auto map = openTown(town.bytes);

    struct Case {
        const char* name;
        std::uint32_t reference;
        bool point;
        bool answers[3];
    };
    const Case cases[] = {
        {"full", town.references[0], false, {true, true, true}},
        {"empty", town.references[1], false, {false, false, false}},
        {"crossings", town.references[2], false, {false, true, false}},
        // A street whose bounds are one point has no room for crossings.
        {"crossings of a point", town.references[2], true, {false, false, false}},
        // Queries 0 and 1 without buildings or crossings fall through to the
        // range groups.
        {"groups", town.references[3], false, {true, true, true}},
        {"buildings", town.references[4], false, {true, false, false}},
        {"no reference", 0, false, {false, false, false}},
        {"no data", MapObject::kNoDataReference, false, {false, false, false}},
    };
    for (const Case& c : cases) {
        Objects o(c.reference);
        if (c.point) {
            // The bounds shrink to the street's origin while the entry stays the same, so the
            // changed answer is due to the geometry alone.
            const os::Point p{kStreetBounds.x0, kStreetBounds.y0};
            const os::Rect r{p.x, p.y, p.x, p.y};
            o.street.setGeometry(&p, &r);
        }
        for (std::int32_t query = 0; query < 3; ++query) {
            EXPECT_EQ(map->hasObjectSubData(o.street, query), c.answers[query])
                << c.name << " query " << query;
        }
    }

    // A street without geometry, and a map without street data.
    Objects noGeometry(town.references[0]);
    noGeometry.street.flags &= static_cast<std::uint8_t>(~MapObject::kGeometrySet);
    EXPECT_FALSE(map->hasObjectSubData(noGeometry.street, 0));
    w::VectorMapDescription bare = townDescription(plan, town.header);
    // Without these two the written map says nothing about the format of street entries, and a
    // query has to answer false rather than read the entry.
    bare.additionalInfo.reset();
    bare.additionalSections.reset();
    Bytes bareBytes = w::writeVectorMap(bare).bytes;
    // Pads the file to the length of the full one, so the reference still points inside it. The
    // false answer then comes from the missing street data and not from a read past the end.
    bareBytes.resize(town.bytes.size());
    Objects o(town.references[0]);
    EXPECT_FALSE(openTown(bareBytes)->hasObjectSubData(o.street, 0));
}

TEST(VectorMapStreets, BuildingsOfAHouseNumberSearchMatchTheirSubArea) {
    w::StreetEntry entry;
    entry.buildings = {0x10, 0x20};
    TownPlan plan;
    plan.entries = {entry};
    const Town town = writeTown(plan);
    auto map = openTown(town.bytes);
    Objects o(town.references[0]);
    // From here on a building counts only if its sub area matches the name of this parent, so the
    // records have to be decoded, unlike for an ordinary street.
    o.street.parent = &o.houseSearch;

    struct Case {
        const char16_t* secondNumber;
        const char16_t* secondSubArea;
        bool found;
    };
    const Case cases[] = {
        {u"2", u"South", false},
        {u"2", u"North", true},
        // A building needs its house number.
        {u"", u"North", false},
    };
    for (const Case& c : cases) {
        // Its sub area never matches, so the answer depends on the second building. That also
        // shows that the query goes on after a building that does not fit.
        map->records[map->objectIdBase() + 0x10] = building(u"1", u"West");
        map->records[map->objectIdBase() + 0x20] = building(c.secondNumber, c.secondSubArea);
        map->decodeFlags.clear();
        EXPECT_EQ(map->hasObjectSubData(o.street, 0), c.found) << (&c - cases);
        for (std::uint32_t flags : map->decodeFlags) EXPECT_EQ(flags, 60u);
    }
}

TEST(VectorMapStreets, CrossingsBecomeFoundObjects) {
    w::StreetEntry entry;
    entry.buildings = {0x10};
    // The outlines take 13, 1 and 7 bytes in this order, so counted back from the end of the entry
    // they start 21, 8 and 7 bytes before it.
    entry.crossings = {crossing(kChurchRoad, 10, 20, 100, 50, 2), crossing(kStationStreet, 0, 0, 1, 1, 0),
                       crossing(std::nullopt, 5, 5, 6, 6, 1)};
    entry.groups = {numbersAlong(1, 9)};
    TownPlan plan;
    plan.entries = {entry};
    const Town town = writeTown(plan);
    auto map = openTown(town.bytes);
    Objects o(town.references[0]);

    // The entry has a building and house numbers as well, but this mode must list crossings only.
    Search all(u"", 1);
    map->searchHouses(o.street, all.filter, 1, all.a, all.b, nullptr);
    ASSERT_NE(all.a, nullptr);
    EXPECT_EQ(all.b, nullptr);
    std::map<std::u16string, ObjectInfo> found;
    std::vector<std::u16string> order;
    for (FoundObject* f = all.a->current(); f != nullptr; f = all.a->next()) {
        const ObjectInfo& item = FoundObject::info(*f);
        const std::u16string key(item.read.keyText.c_str(), item.read.keyText.length());
        order.push_back(key);
        found[key] = item;
        EXPECT_EQ(f->mapNumber, 7);
    }
    // The unnamed crossing matches no name.
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Church Road", u"Station Street"}));
    const ObjectInfo& church = found[u"Church Road"];
    // Stored values are shifted by 31 - 24 = 7 from the street's origin.
    EXPECT_EQ(church.position, (os::Point{kStreetBounds.x0 + (10 << 7), kStreetBounds.y0 + (20 << 7)}));
    EXPECT_EQ(church.read.boundsCorner,
              (os::Point{kStreetBounds.x0 + (100 << 7), kStreetBounds.y0 + (50 << 7)}));
    // The position is absolute in the map file, not relative to the entry.
    EXPECT_EQ(church.read.outlinePosition, town.outlines[0][0]);
    // This crossing's outline has no points but still has its count, so it has a position of its
    // own, right behind the 13 bytes of the first outline.
    EXPECT_EQ(found[u"Station Street"].read.outlinePosition, town.outlines[0][1]);
    EXPECT_EQ(church.names.get(kGerman), os::String(u"Kirchweg"));
    EXPECT_EQ(church.street, os::String(u"Mill Lane"));
    // A crossing names just its nearest owner, whereas buildings and house numbers get the whole
    // chain up to the country.
    EXPECT_EQ(church.address, os::String(u"Old Town"));
    EXPECT_EQ(church.read.coordinateBits, 24);

    // Typed text sorts into whole and partial matches.
    Search typed(u"Road", 1);
    map->searchHouses(o.street, typed.filter, 1, typed.a, typed.b, nullptr);
    // Road stands inside Church Road and not at its start, so the crossing goes to the second
    // list.
    EXPECT_EQ(keys(typed.a), std::vector<std::u16string>{});
    EXPECT_EQ(keys(typed.b), std::vector<std::u16string>{u"Church Road"});

    // No owner: nothing, the lists untouched.
    o.current.owners.erase(&o.street);
    MapObject other;
    other.kind = MapObject::kStreet;
    other.dataReference = town.references[0];
    // Same entry and same bounds as the street before, with no position given. What it lacks is an
    // entry among the owners, and that alone is enough for the search to give nothing.
    other.setGeometry(nullptr, &kStreetBounds);
    Search orphan(u"", 1);
    map->searchHouses(other, orphan.filter, 1, orphan.a, orphan.b, nullptr);
    EXPECT_EQ(orphan.a, nullptr);
    EXPECT_EQ(orphan.b, nullptr);
}

TEST(VectorMapStreets, BuildingsAndHouseNumbersAreListedAndMerged) {
    w::StreetEntry entry;
    entry.buildings = {0x10, 0x20, 0x30, 0x40, 0x50};
    entry.crossings = {crossing(kChurchRoad, 1, 1, 2, 2, 1)};
    // 1 to 9 on the left along 2,100 units: 3 sits at 525.
    entry.groups = {numbersAlong(1, 9)};
    TownPlan plan;
    plan.entries = {entry};
    const Town town = writeTown(plan);
    auto map = openTown(town.bytes);
    map->records[map->objectIdBase() + 0x10] = building(u"1");
    map->records[map->objectIdBase() + 0x20] = building(u"12");
    map->records[map->objectIdBase() + 0x30] = building(u"Annex 1");
    // A record without a house number is no building.
    map->records[map->objectIdBase() + 0x40] = building(u"");
    // Placed exactly where the range group puts number 3, so that the two can be merged. Building
    // 1 needs no move, since number 1 falls on the street's origin.
    ObjectInfo three = building(u"3");
    three.position = os::Point{kStreetBounds.x0 + 525, kStreetBounds.y0};
    three.read.boundsCorner = three.position;
    map->records[map->objectIdBase() + 0x50] = three;
    Objects o(town.references[0]);

    // The base reading of points gives no numbers.
    Search typed(u"1");
    map->searchHouses(o.street, typed.filter, 0, typed.a, typed.b, nullptr);
    EXPECT_EQ(keys(typed.a), (std::vector<std::u16string>{u"1", u"12"}));
    EXPECT_EQ(keys(typed.b), std::vector<std::u16string>{u"Annex 1"});
    // Each of the five buildings is decoded once, including those the text or the missing house
    // number then rules out.
    EXPECT_EQ(map->decodeFlags, std::vector<std::uint32_t>(5, 1707u));

    // With points, the numbers join the buildings; building 3 and number 3
    // at the same place are one result.
    map->codedPoints = true;
    Search all(u"");
    map->searchHouses(o.street, all.filter, 0, all.a, all.b, nullptr);
    EXPECT_EQ(all.b, nullptr);
    ASSERT_NE(all.a, nullptr);
    // Buildings 1 and 3 stand where the numbers 1 and 3 fall: one result
    // each.  5 to 9 are numbers only.
    std::vector<std::u16string> listed;
    std::vector<std::u16string> numbers;
    for (FoundObject* f = all.a->current(); f != nullptr; f = all.a->next()) {
        const ObjectInfo& item = FoundObject::info(*f);
        const std::u16string key(item.read.keyText.c_str(), item.read.keyText.length());
        listed.push_back(key);
        EXPECT_EQ(item.address, os::String(u"Old Town, Springfield, Freedonia"));
        EXPECT_EQ(item.street, os::String(u"Mill Lane"));
        // The type code tells results made from range groups from buildings. Such a result has no
        // record behind it, hence no data reference, and its position is computed along the
        // group's points.
        if (item.typeCode == 0x2800) {
            numbers.push_back(key);
            EXPECT_EQ(item.read.dataReference, MapObject::kNoDataReference);
            EXPECT_EQ(item.position.y, kStreetBounds.y0);
        }
    }
    // The order is by numeric value, so 9 comes before 12, and texts come after the numbers.
    // Buildings 1, 12 and Annex 1 share one place yet stay separate: merging needs the same number
    // as well as the same position.
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"1", u"3", u"5", u"7", u"9", u"12", u"Annex 1"}));
    EXPECT_EQ(numbers, (std::vector<std::u16string>{u"5", u"7", u"9"}));

    // A house number search lists matching buildings only, no numbers.
    o.street.parent = &o.houseSearch;
    // The other records have an empty sub area, so this is the one building that can match North.
    map->records[map->objectIdBase() + 0x20] = building(u"12", u"North");
    Search north(u"");
    map->searchHouses(o.street, north.filter, 0, north.a, north.b, nullptr);
    EXPECT_EQ(keys(north.a), std::vector<std::u16string>{u"12"});
}

TEST(VectorMapStreets, OwnerTextNamesTheCountryAsTheHeaderSays) {
    struct Case {
        std::uint16_t value;
        std::uint16_t bytes;
        const char16_t* owner;
    };
    // The country is dropped only in the last case, where the value is non-zero and the bytes are
    // 0x0100. The first two show that either condition alone leaves it in the text.
    const Case cases[] = {
        {0, 0x0101, u"Old Town, Springfield, Freedonia"},
        {5, 0, u"Old Town, Springfield, Freedonia"},
        {5, 0x0100, u"Old Town, Springfield"},
    };
    for (const Case& c : cases) {
        w::StreetEntry entry;
        entry.buildings = {0x10};
        TownPlan plan;
        plan.addressValue = c.value;
        plan.addressBytes = c.bytes;
        plan.entries = {entry};
        const Town town = writeTown(plan);
        auto map = openTown(town.bytes);
        map->records[map->objectIdBase() + 0x10] = building(u"1");
        Objects o(town.references[0]);
        Search all(u"");
        map->searchHouses(o.street, all.filter, 0, all.a, all.b, nullptr);
        // Stops the test here if there is no list, since the next line reads its first element
        // without a check.
        ASSERT_NE(all.a, nullptr);
        EXPECT_EQ(FoundObject::info(*all.a->current()).address, os::String(c.owner)) << c.value;
    }
}

// Crossing fields are part of the entry from section version 3 on.
TEST(VectorMapStreets, OlderEntriesHaveNoCrossings) {
    for (std::uint8_t version : {2, 3}) {
        w::StreetEntry entry;
        entry.crossings = {crossing(kChurchRoad, 1, 1, 2, 2, 1)};
        entry.groups = {numbersAlong(1, 9)};
        TownPlan plan;
        plan.sectionVersion = version;
        plan.entries = {entry};
        const Town town = writeTown(plan);
        auto map = openTown(town.bytes);
        map->codedPoints = true;
        Objects o(town.references[0]);
        // For version 2 the answer is false although the entry has range groups. That differs from
        // a version 3 entry with groups and no crossings, where this query answers true.
        EXPECT_EQ(map->hasObjectSubData(o.street, 1), version == 3);
        EXPECT_TRUE(map->hasObjectSubData(o.street, 2));
        Search crossings(u"", 1);
        map->searchHouses(o.street, crossings.filter, 1, crossings.a, crossings.b, nullptr);
        EXPECT_EQ(crossings.a != nullptr, version == 3);
        Search numbers(u"");
        map->searchHouses(o.street, numbers.filter, 0, numbers.a, numbers.b, nullptr);
        // Getting the numbers right in both versions shows that the groups are read from the
        // correct bit, whether or not crossing fields are in the entry.
        EXPECT_EQ(keys(numbers.a), (std::vector<std::u16string>{u"1", u"3", u"5", u"7", u"9"}))
            << int(version);
    }
}

TEST(VectorMapStreets, FindAddressObjectsListsWholeThenPartialMatches) {
    w::StreetEntry entry;
    entry.buildings = {0x10, 0x20, 0x30};
    w::StreetEntry empty;
    TownPlan plan;
    plan.entries = {entry, empty};
    const Town town = writeTown(plan);
    auto map = openTown(town.bytes);
    map->records[map->objectIdBase() + 0x10] = building(u"21");
    map->records[map->objectIdBase() + 0x20] = building(u"Annex 2");
    map->records[map->objectIdBase() + 0x30] = building(u"2");

    Objects o(town.references[0]);
    CharacterIndex hints;
    // Filled with old text so that the checks below can tell whether the search replaced the hints
    // or left them as they were.
    hints.characters = u"stale";
    hints.nextCharacters = u"stale";
    std::unique_ptr<FoundObjectIterator> both(
        map->findAddressObjects(o.street, os::SearchPattern(os::String(u"2"), true), &hints, 0));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->tag(), kEnglish);
    // The entry stores 21, Annex 2 and 2. The result is one list, sorted by value among the
    // matches at the start, with the match inside a name behind them.
    EXPECT_EQ(keys(both.get()), (std::vector<std::u16string>{u"2", u"21", u"Annex 2"}));
    EXPECT_NE(hints.characters, os::String(u"stale"));
    EXPECT_NE(hints.nextCharacters, os::String(u"stale"));

    // The hints are optional: the same search has to work with a null pointer. The caller owns the
    // returned list in both calls.
    std::unique_ptr<FoundObjectIterator> whole(
        map->findAddressObjects(o.street, os::SearchPattern(os::String(u"21"), true), nullptr, 0));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->tag(), kEnglish);
    EXPECT_EQ(keys(whole.get()), std::vector<std::u16string>{u"21"});

    // A street with nothing to list gives a null pointer instead of an empty list, even for an
    // empty search text that would match everything.
    Objects none(town.references[1]);
    EXPECT_EQ(map->findAddressObjects(none.street, os::SearchPattern(os::String(u""), true), nullptr, 0),
              nullptr);
}

TEST(VectorMapStreets, DamagedEntriesGiveTheStreamError) {
    w::StreetEntry tooMany;
    tooMany.buildings = {0x10};
    // Overrides the written count while a single building is stored, so reading on for the other
    // 999 runs past the end of the file. The group count below does the same for range groups.
    tooMany.buildingCount = 1000;
    w::StreetEntry groups;
    groups.groups = {numbersAlong(1, 9)};
    groups.groupCount = 200;
    TownPlan plan;
    plan.entries = {tooMany, groups};
    const Town town = writeTown(plan);
    auto map = openTown(town.bytes);
    map->codedPoints = true;
    Objects buildings(town.references[0]);
    Search first(u"");
    EXPECT_THROW(map->searchHouses(buildings.street, first.filter, 0, first.a, first.b, nullptr),
                 os::IOException);
    Objects numbers(town.references[1]);
    Search second(u"");
    EXPECT_THROW(map->searchHouses(numbers.street, second.filter, 0, second.a, second.b, nullptr),
                 os::IOException);
    // The exception leaves the caller's list as it was, so no half-filled result is handed over.
    EXPECT_EQ(second.a, nullptr);
}

// --- the traffic layout ---

TEST(VectorMapStreets, TrafficEntriesHaveRangeGroupsBeforeBuildings) {
    w::StreetEntry entry;
    // Three 20-bit points, then the buildings.
    w::StreetRangeGroup g;
    g.points = {0, 700, 2100};
    // The range spans all three points, from index 0 to index 2, and gives the numbers 1, 3 and 5.
    g.ranges = {{0, 2, 1, 5, 0, 0}};
    entry.groups = {g};
    entry.buildings = {0x10, 0x20};
    w::StreetEntry buildingsOnly;
    buildingsOnly.buildings = {0x10};
    w::StreetEntry groupsOnly;
    groupsOnly.groups = {g};
    TownPlan plan;
    plan.version = 22;
    plan.pointBits = 20;
    plan.entries = {entry, buildingsOnly, groupsOnly};
    const Town town = writeTown(plan);
    auto map = openTown<TrafficStreetMap>(town.bytes);
    map->records[map->objectIdBase() + 0x10] = building(u"10");
    map->records[map->objectIdBase() + 0x20] = building(u"11", u"North");
    Objects o(town.references[0]);

    // The base reading passes over the points: the buildings still come.
    Search plain(u"");
    // This works only if the base reading uses up all the bits of the points, because the
    // buildings are stored behind them and would otherwise be read from the wrong place.
    map->searchHouses(o.street, plain.filter, 0, plain.a, plain.b, nullptr);
    EXPECT_EQ(keys(plain.a), (std::vector<std::u16string>{u"10", u"11"}));
    map->codedPoints = true;
    Search all(u"");
    map->searchHouses(o.street, all.filter, 0, all.a, all.b, nullptr);
    EXPECT_EQ(keys(all.a), (std::vector<std::u16string>{u"1", u"3", u"5", u"10", u"11"}));

    // No crossings in this layout: the lists stay as they were.
    Search crossings(u"", 1);
    // An empty list serves as a marker: if the call replaced or cleared a, the pointer would
    // differ afterwards. The Search frees it at the end.
    FoundObjectIterator* sentinel = new SortedFoundObjectStream(1, TextOrder::natural());
    crossings.a = sentinel;
    map->searchHouses(o.street, crossings.filter, 1, crossings.a, crossings.b, nullptr);
    EXPECT_EQ(crossings.a, sentinel);
    EXPECT_EQ(crossings.b, nullptr);

    // A house number search passes over the numbers.
    o.street.parent = &o.houseSearch;
    Search north(u"");
    map->searchHouses(o.street, north.filter, 0, north.a, north.b, nullptr);
    EXPECT_EQ(keys(north.a), std::vector<std::u16string>{u"11"});

    struct Case {
        const char* name;
        std::uint32_t reference;
        bool houseSearch;
        bool traffic;
        std::int32_t query;
        bool answer;
    };
    // Query 2 goes the other way here than in the classic layout: an entry with ranges alone
    // answers false and one with buildings alone answers true. Under the routing reading only
    // ranges count, so a house number search finds nothing even though building 11 would match.
    const Case cases[] = {
        {"ranges and buildings", town.references[0], false, false, 0, true},
        {"ranges only", town.references[2], false, false, 0, true},
        {"buildings only", town.references[1], false, false, 0, true},
        {"ranges only, query 2", town.references[2], false, false, 2, false},
        {"buildings only, query 2", town.references[1], false, false, 2, true},
        {"house search, building matches", town.references[0], true, false, 0, true},
        {"house search, none matches", town.references[1], true, false, 0, false},
        {"crossings of a classic map", town.references[0], false, false, 1, false},
        {"routing reading, house search", town.references[0], true, true, 0, false},
        {"routing reading, no ranges", town.references[1], false, true, 0, false},
        {"routing reading, ranges", town.references[0], false, true, 0, true},
    };
    for (const Case& c : cases) {
        // Built anew for each case, because the parent set on the earlier street would turn every
        // case into a house number search.
        Objects objects(c.reference);
        if (c.houseSearch) objects.street.parent = &objects.houseSearch;
        map->traffic = c.traffic;
        EXPECT_EQ(map->hasObjectSubData(objects.street, c.query), c.answer) << c.name;
    }

    // The routing maps' reading: numbers only, the buildings are not read.
    map->traffic = true;
    map->decodes = 0;
    Search routing(u"");
    // This street still has the house number search as its parent, the one below has not. The
    // numbers come from the plain street, and the decode count covers both calls.
    map->searchHouses(o.street, routing.filter, 0, routing.a, routing.b, nullptr);
    Objects plainStreet(town.references[0]);
    map->searchHouses(plainStreet.street, routing.filter, 0, routing.a, routing.b, nullptr);
    EXPECT_EQ(keys(routing.a), (std::vector<std::u16string>{u"1", u"3", u"5"}));
    EXPECT_EQ(map->decodes, 0);
}

TEST(VectorMapStreets, AStreetDataStreamOfItsOwn) {
    w::StreetEntry entry;
    entry.buildings = {0x10};
    entry.groups = {numbersAlong(1, 5)};
    for (std::uint8_t version : {4, 5}) {
        TownPlan plan;
        plan.version = 22;
        plan.sectionVersion = version;
        plan.entries = {entry};
        const Town town = writeTown(plan);
        auto map = openTown<TrafficStreetMap>(town.bytes);
        map->codedPoints = true;
        map->records[map->objectIdBase() + 0x10] = building(u"8");

        // The stream starts with its own section header, whose extra width differs from the one in
        // the map. The map must therefore work with the header that belongs to the stream.
        w::StreetSectionHeader header = town.header;
        header.extraWidth = 9;
        Bytes stream = w::writeStreetSectionHeader(header, w::StreetLayout::Traffic);
        const std::uint32_t base = static_cast<std::uint32_t>(stream.size() - 1);
        EXPECT_EQ(base, version == 4 ? 7u : 8u);
        // A filler byte between header and entry, which gives the entry a reference of 2. For
        // version 4 the header has 8 bytes, the base is 7, the filler is byte 8 and the entry
        // starts at byte 9 = 7 + 2; for version 5 all of this moves up by one.
        stream.push_back(0xEE);
        const Bytes e = Bytes(town.bytes.begin() + town.references[0], town.bytes.end());
        stream.insert(stream.end(), e.begin(), e.end());
        // The input stream reads directly from the vector's memory, so the vector must be complete
        // by now and must outlive the holder.
        StreamHolder holder(new MemorySource(stream),
                            new os::CMemoryInputStream(stream.data(),
                                                       static_cast<std::uint32_t>(stream.size())));
        Objects o(2);
        Search all(u"");
        // Only the street entry is taken from the separate stream. The building's record is still
        // looked up through the map's own object base.
        map->searchHouses(o.street, all.filter, 0, all.a, all.b, &holder);
        EXPECT_EQ(keys(all.a), (std::vector<std::u16string>{u"1", u"3", u"5", u"8"})) << int(version);
        EXPECT_TRUE(map->hasObjectSubData(o.street, 0, &holder));
    }
}

TEST(VectorMapStreets, TrafficLocationsNeedATableAndTheHeaderWord) {
    w::TmcTableDescription t;
    t.firstCode = 1000;
    t.codeWidth = 8;
    t.codeRange = 200;
    t.keyWidth = 8;
    t.digitWidths = {4};
    // Code 1003 is the one location in the table, with a digit list here and a point at 300, 400
    // below. The other codes in the test either have no entry or differ from it in higher bits.
    t.digitLists = {{1003, false, {1}}};
    t.scale = 31;
    t.xWidth = 16;
    t.yWidth = 16;
    t.points = {{1003, false, 300, 400}};
    auto table = os::RefPtr<TmcLocationTable>::adopt(new TmcLocationTable());
    table->open(std::make_unique<MemorySource>(w::writeTmcTable(t)));

    for (std::uint32_t word : {0u, 1u}) {
        TownPlan plan;
        plan.version = 22;
        plan.tmcData = word;
        const Town town = writeTown(plan);
        // The map classes have no table of their own.
        auto plain = openTown<StreetMap<ClassicVectorMapTmc>>(town.bytes);
        EXPECT_EQ(plain->getTmcLocationTable(), nullptr);
        // Preset to values that are no valid answer here, so the zeros afterwards prove that a
        // failed lookup clears the result instead of leaving it alone.
        TmcLocation out{5, 6};
        plain->lookupTmcLocation(out, 1003);
        EXPECT_EQ(out.first, 0);
        EXPECT_EQ(out.second, 0);

        auto map = openTown<TrafficStreetMap>(town.bytes);
        map->table = table;
        // The lookup uses the low 24 bits of a code. 1003 | 0x10000 is 66,539 within those bits
        // and is not found, while 0x1000000 lies above them, so that code still finds 1003.
        for (std::uint32_t code : {1003u, 1004u, 1003u | 0x10000u, 1003u | 0x1000000u}) {
            out = TmcLocation{5, 6};
            map->lookupTmcLocation(out, code);
            const bool found = word != 0 && (code & 0xFFFFFF) == 1003;
            EXPECT_EQ(out.first, found ? 300 : 0) << word << " " << code;
            EXPECT_EQ(out.second, found ? 400 : 0) << word << " " << code;
        }
    }
}

}  // namespace
}  // namespace map
