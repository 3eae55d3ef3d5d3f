/*
 * Checks the address directory against maps that a writer builds in memory, so the expected names,
 * parents and positions come from one small layout of records. The fixture opens the written bytes
 * through the format registry and lays an AddressDirectory of its own over the opened map and its
 * stream. A derived fixture also makes that map the current one, so that objects reach the
 * directory by way of the map. Layouts that leave out a level exercise virtual records, which
 * mirror the level above, while other tests overwrite descriptor words by byte offset to reach
 * failing opens and the 32-bit limits. The factory table, the object registry and the current map
 * outlive a single test, so the fixtures reset them in SetUp and TearDown.
 */
#include "map/formats/indexes/AddressDirectory.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/objects/MapObject.h"
#include "map/testing/FuzzSeeds.h"
#include "map/testing/TestMap.h"
#include "map/testing/TestVectorMap.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/VectorMapWriter.h"

namespace map {
namespace {

using testing::ascii;
using testing::asciiTextCode;
using testing::classicLanguage;
using testing::MemorySource;
using testing::putU32;
using testing::TestVectorMap;
using testing::u32At;
using Bytes = std::vector<std::uint8_t>;
namespace w = writer;

// Windows language identifiers: 1031 is German, the main language of the test map, and 1033 is US
// English, its only further language.
constexpr std::uint16_t kGerman = 1031;
constexpr std::uint16_t kEnglish = 1033;

// Main texts by reference.
enum Ref : std::uint32_t {
    // The values index the text lists in mapDescription, so a new entry needs a text at the same
    // place in both the German and the English list. For example kHesse is 9 and finds "Hessen"
    // and "Hesse" as the tenth text of each.
    kTitle,
    kDescription,
    kGermany,
    kBavaria,
    kMunich,
    kSchwabing,
    kLeopold,
    kOldTown,
    kExtra,
    kHesse,
    // A text of three spaces. A record may refer to it like any other name, but the address line
    // treats it as no name; objects without a name of their own carry the same three spaces.
    kPlaceholder,
    // Differs from kMunich only in the case of its first letter, which lets a district and its
    // city share a name for the case-insensitive comparison in the address line.
    kMunichLower,
    kTextCount
};

// An empty name makes a record that exists and has a parent but carries no text, which is
// different from a missing record: readRecord still finds it. The parent is a record index counted
// from 0, also where the level above is numbered from 1.
w::AddressEntry entry(std::optional<std::uint32_t> name, std::uint32_t parent = 0,
                      std::uint8_t sizeClass = 0) {
    return w::AddressEntry{name, parent, sizeClass};
}

// Eight countries (regions need 3 parent bits), two regions, no parishes,
// two cities, three districts, two streets, one sub-area, one extra name.
w::AddressDirectoryLayout directoryLayout() {
    w::AddressDirectoryLayout l;
    // The references run from 0 to kTextCount - 1, so the width is derived from the largest of
    // them and grows by itself when texts are added.
    l.nameWidth = w::bitWidth(kTextCount - 1) + 1;
    l.countries = std::vector<w::AddressEntry>{entry(kGermany)};
    for (int i = 1; i < 8; ++i) l.countries->push_back(entry(std::nullopt));
    // Hesse lies under country 6, one of the unnamed ones, so a walk up from it ends in a country
    // that exists but adds no text. With eight countries the parents 0 to 7 just fill 3 bits.
    l.regions = {entry(kBavaria, 0), entry(kHesse, 6)};
    // With no parish table the parish level mirrors the regions, so these parents 0 and 1 lead to
    // Bavaria and Hesse. The third value is the size class, 7 and 3, which the record tests expect
    // back.
    l.cities = {entry(kMunich, 0, 7), entry(kPlaceholder, 1, 3)};
    // The parents are city indexes: districts 1 and 2 lie in Munich, district 3 in the city with
    // the placeholder name. District 3 has no name itself, so its address line has to start
    // further up.
    l.districts = {entry(kSchwabing, 0, 2), entry(kMunichLower, 0, 1), entry(std::nullopt, 1, 4)};
    // Both streets share one name and differ by parent. The stored 2 is the third district, whose
    // number is 3, so street 2 has parentNumber 2 but an owner with object id 3.
    l.streets = {entry(kLeopold, 0), entry(kLeopold, 2)};
    l.subAreas = std::vector<w::AddressEntry>{entry(kOldTown)};
    l.extraNames = std::vector<w::AddressEntry>{entry(kExtra)};
    return l;
}

// Passing std::nullopt gives a map with no address directory at all, while a layout with single
// levels reset still has a directory and makes those levels virtual or absent.
w::VectorMapDescription mapDescription(std::optional<w::AddressDirectoryLayout> layout = directoryLayout()) {
    w::VectorMapDescription d;
    d.header.version = 21;
    d.header.flags = w::kClassicLayoutFlag;
    d.header.minX = -1000;
    d.header.minY = 200000000;
    d.header.maxX = 4000;
    d.header.maxY = 300000000;
    // The low byte, 0x18, is the value that the tests expect as the scale of records and as the
    // scaleByte of loaded details.
    d.header.level = 0x1218;
    d.header.titleRef = kTitle;
    d.header.descriptionRef = kDescription;
    d.header.language = kGerman;
    d.extension.tableEncoding = 2;
    w::VectorMapTexts texts;
    texts.code = asciiTextCode();
    texts.second = asciiTextCode();
    // The order must follow Ref, since records name their texts by position in this list.
    texts.main = classicLanguage(kGerman, {u"Karte", u"Beschreibung", u"Deutschland", u"Bayern", u"Muenchen",
                                           u"Schwabing", u"Leopoldstrasse", u"Altstadt", u"Extra", u"Hessen",
                                           u"   ", u"muenchen"});
    // An empty string stands for a text with no translation. Reading "Schwabing" from a map opened
    // in English therefore falls back to German, while "Bayern" becomes "Bavaria".
    texts.further = {classicLanguage(kEnglish, {u"Map", u"", u"Germany", u"Bavaria", u"Munich", u"", u"", u"",
                                                u"More", u"Hesse", u"", u""})};
    texts.translationBound = kTextCount;
    d.texts = texts;
    d.addressTables = std::move(layout);
    return d;
}

// 2^31 cities without a table: virtual districts count as many, so a
// street's parent takes 31 bits.  The one street's parent is 2^31 - 1, its
// name absent.
Bytes widestStreetParentMap() {
    w::AddressDirectoryLayout l = directoryLayout();
    // Without a district table each city counts as one district, and without a city table nothing
    // in the file has to back the city count. That is what allows a count of 2^31 in a map of a
    // few bytes.
    l.districts.reset();
    l.cities.reset();
    // Eight records of W bits leave room for one record with a 31-bit parent.
    l.streets = std::vector<w::AddressEntry>(8, entry(kLeopold));
    const w::VectorMapFile file = w::writeVectorMap(mapDescription(l));
    Bytes bytes = file.bytes;
    // Byte 20 of the descriptor is cityCount, the sixth 32-bit word. With 2^31 cities the parent
    // indexes run from 0 to 2^31 - 1, which takes exactly 31 bits.
    putU32(bytes, file.addressDirectory + 20, 0x80000000u);
    // Byte 36 is streetCount. The records are now wider than the writer laid them out, so the
    // count drops from 8 to 1 to keep the table inside the bytes reserved for it.
    putU32(bytes, file.addressDirectory + 36, 1);
    // Byte 32 is streetPosition, which gives the place of the table in the file. The word written
    // there sets 31 bits, the largest parent that the field can hold, and parentNumber(5, 1) has
    // to return it unchanged.
    putU32(bytes, u32At(bytes, file.addressDirectory + 32), 0x7FFFFFFF);
    return bytes;
}

// Replaces the factory for classic vector maps during a test, so that the registry creates a
// TestVectorMap. openBytes depends on this, because its dynamic_cast yields null for another map
// class.
class AddressDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old factory has to be fetched before the new one is set, or TearDown would have
        // nothing to put back and later tests in the same process would keep opening test maps.
        previous_ = MapFormatRegistry::factory(MapClass::ClassicVectorMap);
        MapFormatRegistry::setFactory(MapClass::ClassicVectorMap, &TestVectorMap::create);
        registry_.clear();
    }
    void TearDown() override {
        // Objects obtained by a test are dropped here so that the next test does not find them in
        // the shared registry.
        registry_.clear();
        MapFormatRegistry::setFactory(MapClass::ClassicVectorMap, previous_);
    }

    // Through the registry, as the program opens maps.
    void open(const w::VectorMapDescription& d, std::uint16_t languageId = kGerman) {
        openBytes(w::writeVectorMap(d).bytes, languageId);
    }
    // Can be called again within a test to switch to another map. The object registry is not
    // cleared here, so a test that obtains objects for several maps clears it itself. A failed
    // ASSERT leaves only this helper, not the calling test.
    void openBytes(const Bytes& bytes, std::uint16_t languageId = kGerman) {
        MapFileLocation location;
        location.path = os::String(u"\\maps\\test.ym2");
        Map* opened = MapFormatRegistry::instance().createMap(new MemorySource(bytes), location, 0x2C,
                                                              languageId, nullptr);
        map_.reset(dynamic_cast<TestVectorMap*>(opened));
        ASSERT_TRUE(map_);
        // Built after the map because it keeps references to the map and its stream, and so serves
        // only as long as that map is open.
        directory_ = std::make_unique<AddressDirectory>(*map_, *map_->mapStream());
    }

    std::string line(std::int32_t district, bool full, bool* named = nullptr) {
        // Starts with a text that no map contains, so an expected empty line also proves that
        // addressLine clears its output when it has nothing to say.
        os::String out(u"stale");
        const bool result = directory_->addressLine(district, out, full);
        if (named) *named = result;
        return ascii(out);
    }

    MapObjectRegistry& registry_ = MapObjectRegistry::instance();
    MapFactory previous_ = nullptr;
    // Declared before directory_ so that it is destroyed after it; the directory holds a reference
    // to this map.
    std::unique_ptr<TestVectorMap> map_;
    std::unique_ptr<AddressDirectory> directory_;
};

TEST_F(AddressDirectoryTest, DescriptorPointsAtTheTablesWritten) {
    // The same description is written here for its positions and once more inside open, so the two
    // results can be compared only because both runs receive equal input.
    const w::VectorMapFile file = w::writeVectorMap(mapDescription());
    open(mapDescription());
    const AddressDescriptor* d = directory_->present();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->countryPosition, file.addressTables);
    EXPECT_EQ(d->countryCount, 8u);
    EXPECT_EQ(d->regionCount, 2u);
    // Position 0 means no table. The parish level still answers readRecord and parentNumber, by
    // mirroring the regions.
    EXPECT_EQ(d->parishPosition, 0u);
    EXPECT_EQ(d->districtCount, 3u);
    EXPECT_EQ(d->streetCount, 2u);
    EXPECT_EQ(d->subAreaCount, 1u);
    EXPECT_EQ(d->extraNameCount, 1u);
    EXPECT_GT(d->regionPosition, d->countryPosition);
}

// A parent of -1 accepts any parent; another value must equal the stored one. For example region 1
// is found for parent 6 and for -1, but not for 7. The rows also cover both ends of the number
// range: cities run from 0 to 1, districts from 1 to 3.
TEST_F(AddressDirectoryTest, ReadRecordByLevelParentAndNumber) {
    open(mapDescription());
    struct Case {
        std::int32_t level, parent, number;
        bool found;
        const char* name;
        std::uint8_t sizeClass;
        std::int32_t recordNumber;
    };
    const Case cases[] = {
        {0, -1, 0, true, "Deutschland", 0, 0},
        {0, 5, 0, true, "Deutschland", 0, 0},  // countries have no parent to compare
        {0, -1, 8, false, "", 0, 0},
        {1, -1, 1, true, "Hessen", 0, 1},
        {1, 6, 1, true, "Hessen", 0, 1},
        {1, 7, 1, false, "", 0, 0},
        {2, -1, 1, true, "   ", 0, 1},  // no parish table: mirrors region 1
        {2, 1, 1, true, "   ", 0, 1},
        {2, 0, 1, false, "", 0, 0},
        {2, -1, 2, false, "", 0, 0},
        {3, -1, 0, true, "Muenchen", 7, 0},
        {3, 1, 0, false, "", 0, 0},
        {3, -1, 2, false, "", 0, 0},
        {4, -1, 1, true, "Schwabing", 2, 1},
        {4, 0, 2, true, "muenchen", 1, 2},
        {4, 0, 3, false, "", 0, 0},
        {4, -1, 0, false, "", 0, 0},
        {4, -1, 4, false, "", 0, 0},
        {5, 2, 2, true, "Leopoldstrasse", 0, 2},
        {5, -1, 3, false, "", 0, 0},
        {8, -1, 1, true, "Altstadt", 0, 1},
        {8, 0, 1, true, "Altstadt", 0, 1},
        {8, 1, 1, false, "", 0, 0},
        {8, -1, 0, false, "", 0, 0},
        {6, -1, 0, false, "", 0, 0},
        {7, -1, 0, false, "", 0, 0},
        {9, -1, 0, false, "", 0, 0},
        {-1, -1, 0, false, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "level " << c.level << " parent " << c.parent << " number " << c.number);
        AddressRecord record;
        ASSERT_EQ(directory_->readRecord(c.level, c.parent, c.number, record, 0), c.found);
        // Fields are compared only for found records; what a failed read leaves in the record is
        // not checked.
        if (!c.found) continue;
        EXPECT_EQ(ascii(record.name), c.name);
        EXPECT_EQ(record.sizeClass, c.sizeClass);
        // The record number is returned in the numbering of the caller, so district 1, the first
        // record of its table, reports 1 and not 0.
        EXPECT_EQ(record.recordNumber, c.recordNumber);
        EXPECT_EQ(record.scale, 0x18);
        EXPECT_EQ(record.flags & AddressDirectory::kFromDirectory, AddressDirectory::kFromDirectory);
    }
}

TEST_F(AddressDirectoryTest, NamesFollowTheMapLanguageWithFallbacks) {
    open(mapDescription(), kEnglish);
    AddressRecord record;
    ASSERT_TRUE(directory_->readRecord(3, -1, 0, record, 0));
    EXPECT_EQ(ascii(record.name), "Munich");
    // No English text: the main language's.
    ASSERT_TRUE(directory_->readRecord(4, -1, 1, record, 0));
    EXPECT_EQ(ascii(record.name), "Schwabing");

    AddressRecord all;
    ASSERT_TRUE(directory_->readRecord(1, -1, 0, all, AddressDirectory::kAllLanguages));
    EXPECT_EQ(ascii(all.name), "Bavaria");
    // The flag fills names with both languages, yet name stays the text in the language of the
    // map, here English.
    EXPECT_EQ(all.names.size(), 2u);
    EXPECT_EQ(ascii(all.names.get(kGerman)), "Bayern");
    EXPECT_EQ(ascii(all.names.get(kEnglish)), "Bavaria");

    AddressRecord virtualRecord;
    // A virtual parish has no text of its own, so it gets the placeholder, filed under kNoLanguage
    // as it belongs to no real language.
    ASSERT_TRUE(directory_->readRecord(2, -1, 0, virtualRecord, AddressDirectory::kAllLanguages));
    EXPECT_EQ(ascii(virtualRecord.names.get(MapObject::kNoLanguage)), "   ");
}

TEST_F(AddressDirectoryTest, ParentNumbers) {
    open(mapDescription());
    // Levels 0, 6, 8 and -1 have no stored parent. The other pairs are numbers outside their
    // tables: cities end at 1, streets end at 2, and district numbers start at 1.
    const std::pair<std::int32_t, std::int32_t> noParent[] = {{0, 0}, {6, 0}, {8, 1}, {-1, 0},
                                                              {3, 2}, {5, 3}, {4, 0}};
    for (auto [level, number] : noParent) EXPECT_EQ(directory_->parentNumber(level, number), -1) << level;
    EXPECT_EQ(directory_->parentNumber(1, 1), 6);
    EXPECT_EQ(directory_->parentNumber(2, 1), 1);  // virtual parish: itself
    EXPECT_EQ(directory_->parentNumber(3, 1), 1);
    EXPECT_EQ(directory_->parentNumber(4, 1), 0);
    EXPECT_EQ(directory_->parentNumber(4, 3), 1);
    EXPECT_EQ(directory_->parentNumber(5, 2), 2);

    w::AddressDirectoryLayout l = directoryLayout();
    l.districts.reset();
    l.streets = {entry(kLeopold, 0), entry(kLeopold, 1)};
    open(mapDescription(l));
    // Districts count from 1 and cities from 0, so virtual district 2 belongs to city 1.
    EXPECT_EQ(directory_->parentNumber(4, 2), 1);  // virtual district: the city before its number
    EXPECT_EQ(directory_->parentNumber(5, 2), 1);
}

// With one country the parent can only be record 0, so no bits are spent on it. The reader has to
// supply that 0 itself, both when it compares parents in readRecord and when it answers
// parentNumber.
TEST_F(AddressDirectoryTest, RegionUnderASingleCountryIsJustItsName) {
    w::AddressDirectoryLayout l = directoryLayout();
    l.countries = std::vector<w::AddressEntry>{entry(kGermany)};
    l.regions = {entry(kBavaria), entry(kHesse)};
    open(mapDescription(l));
    // Two records of W bits each: no parent field between them.
    const std::uint32_t width = static_cast<std::uint32_t>(l.nameWidth);
    // With no parish table the city table comes straight after the regions, so the distance
    // between them is the size of the region table, rounded up to whole bytes. Two records of 5
    // bits, for example, would take (10 + 7) / 8 = 2 bytes.
    EXPECT_EQ(directory_->present()->cityPosition - directory_->present()->regionPosition,
              (2 * width + 7) / 8);
    AddressRecord record;
    ASSERT_TRUE(directory_->readRecord(1, 0, 1, record, 0));
    EXPECT_EQ(ascii(record.name), "Hessen");
    EXPECT_EQ(directory_->parentNumber(1, 1), 0);
}

TEST_F(AddressDirectoryTest, SubAreaAndExtraNames) {
    open(mapDescription(), kEnglish);
    // The index counts from 0 here, while readRecord counts sub-areas from 1: index 0 is the
    // record that readRecord(8, -1, 1) reads. Its name has no English text, so the German one is
    // returned.
    EXPECT_EQ(ascii(directory_->subAreaName(0)), "Altstadt");
    EXPECT_EQ(ascii(directory_->subAreaName(1)), "");
    EXPECT_EQ(ascii(directory_->subAreaName(-1)), "");
    std::uint16_t used = 0;
    EXPECT_EQ(ascii(directory_->extraName(0, used)), "More");
    // Reports the language in which the text was found, which matters to callers because a
    // fallback may return another language than that of the map.
    EXPECT_EQ(used, kEnglish);
    EXPECT_EQ(ascii(directory_->extraName(1, used)), "");
}

TEST_F(AddressDirectoryTest, AddressLineWalksUpAndSkipsRepeatsAndPlaceholders) {
    open(mapDescription());
    bool named = false;
    // The walk goes from district 1 to city 0, parish 0, region 0 and country 0. The parish is
    // virtual and has only the placeholder, so it leaves no gap or doubled separator in the line.
    EXPECT_EQ(line(1, true, &named), "Schwabing, Muenchen, Bayern, Deutschland");
    EXPECT_TRUE(named);
    // Without full the walk stops at the district, so the return value and the text both depend on
    // that one record.
    EXPECT_EQ(line(1, false, &named), "Schwabing");
    EXPECT_TRUE(named);
    // The city's name differs from the district's only in case.
    EXPECT_EQ(line(2, true, &named), "muenchen, Bayern, Deutschland");
    // No district name; the city's name is the placeholder; country 6 has none.
    EXPECT_EQ(line(3, true, &named), "Hessen");
    // The result tells whether the district itself is named, not whether the line holds text: here
    // it is false although the line reads "Hessen".
    EXPECT_FALSE(named);
    EXPECT_EQ(line(4, true, &named), "");
    EXPECT_FALSE(named);
    EXPECT_EQ(line(0, true, &named), "");
    EXPECT_FALSE(named);
}

// The country is left out when conflictKind is 1 and either byte of conflictKey is set. The rows
// try each byte alone, a zero key with kind 1, and a full key with kind 0; the last two keep the
// country.
TEST_F(AddressDirectoryTest, AddressLineShowsTheCountryAsTheHeaderSays) {
    struct Case {
        std::uint16_t value;
        std::uint16_t bytes;
        bool country;
    };
    for (const Case& c :
         {Case{0, 0x0101, true}, Case{1, 0, true}, Case{1, 0x0100, false}, Case{1, 0x0001, false}}) {
        w::VectorMapDescription d = mapDescription();
        d.header.conflictKind = c.value;
        d.header.conflictKey = c.bytes;
        open(d);
        EXPECT_EQ(line(1, true),
                  c.country ? "Schwabing, Muenchen, Bayern, Deutschland" : "Schwabing, Muenchen, Bayern")
            << c.value << " " << c.bytes;
    }
}

TEST_F(AddressDirectoryTest, AddressLineThroughAVirtualDistrict) {
    w::AddressDirectoryLayout l = directoryLayout();
    l.districts.reset();
    l.streets = {entry(kLeopold, 1)};
    open(mapDescription(l));
    // Starts as true so that the false expected below has to come from addressLine.
    bool named = true;
    // District 1 mirrors city 0.
    EXPECT_EQ(line(1, true, &named), "Muenchen, Bayern, Deutschland");
    // The text comes from the city that the district mirrors, so the district itself still counts
    // as unnamed.
    EXPECT_FALSE(named);
    // The two cities give virtual districts 1 and 2; number 3 is past the end.
    EXPECT_EQ(line(3, true, &named), "");
}

// The low bits of the type code say which levels an object has: 0x8 district, 0x4 city, 0x2
// parish, 0x1 region. The search climbs past levels whose bit is missing. Street 1 with 0x7 lacks
// the district bit, so its owner is city 0, reached through district 1.
TEST_F(AddressDirectoryTest, OwnersFollowTheTypeCodeBits) {
    open(mapDescription());
    struct Case {
        std::uint8_t kind;
        std::uint32_t id;
        std::uint32_t typeCode;
        // An int, since kinds are unsigned bytes and could not hold the -1 that marks a missing
        // owner.
        int ownerKind;  // -1: none
        std::uint32_t ownerId;
        const char* ownerName;
    };
    const Case cases[] = {
        {MapObject::kStreet, 2, 0xF, MapObject::kDistrict, 3, ""},
        {MapObject::kStreet, 1, 0x7, MapObject::kCity, 0, "Muenchen"},  // not in a district
        {MapObject::kDistrict, 3, 0xF, MapObject::kCity, 1, "   "},
        {MapObject::kDistrict, 3, 0x1, MapObject::kRegion, 1, "Hessen"},  // no city bit
        {MapObject::kDistrict, 3, 0x0, MapObject::kCountry, 1, ""},
        {MapObject::kCity, 1, 0x3, MapObject::kParish, 1, "   "},
        {MapObject::kRegion, 1, 0x0, MapObject::kCountry, 6, ""},  // regions ignore the bits
        {MapObject::kRegion, 0, 0x0, MapObject::kCountry, 0, "Deutschland"},
        {MapObject::kSubArea, 1, 0xF, MapObject::kCity, 0, "Muenchen"},
        {MapObject::kCountry, 0, 0xF, -1, 0, ""},
        {MapObject::kStreet, 3, 0xF, -1, 0, ""},
        {MapObject::kDistrict, 0, 0xF, -1, 0, ""},
        {6, 1, 0xF, -1, 0, ""},  // no address levels
        {40, 1, 0xF, -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " id " << c.id);
        // Several rows use the same kind and id with another type code, such as district 3, so
        // objects left by an earlier row must not answer for a later one.
        registry_.clear();
        // The 0x5500 lies outside the four level bits. It checks that the owner receives the whole
        // type code, which it needs for its own climb to the next level.
        MapObject* object = registry_.obtainTopLevel(c.kind, 4, c.id, MapObject::kNoDataReference, nullptr,
                                                     nullptr, kGerman, 0x5500 | c.typeCode, 3, false);
        MapObject* owner = directory_->getObjectOwner(*object);
        if (c.ownerKind < 0) {
            EXPECT_EQ(owner, nullptr);
            continue;
        }
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner->kind, c.ownerKind);
        EXPECT_EQ(owner->objectId, c.ownerId);
        EXPECT_EQ(owner->mapNumber, 4);
        EXPECT_EQ(owner->typeCode, 0x5500 | c.typeCode);
        EXPECT_EQ(owner->nameLanguage, kGerman);
        EXPECT_EQ(owner->detail, 0);
        // The owner's name comes from the directory.
        directory_->loadObjectDetails(*owner);
        ASSERT_TRUE(owner->details);
        EXPECT_EQ(ascii(owner->details->name), c.ownerName);
    }
}

TEST_F(AddressDirectoryTest, LoadObjectDetails) {
    open(mapDescription(), kEnglish);
    MapObject* region = registry_.obtainTopLevel(MapObject::kRegion, 1, 0, MapObject::kNoDataReference,
                                                 nullptr, nullptr, kGerman, 0, 0, false);
    directory_->loadObjectDetails(*region);
    ASSERT_TRUE(region->details);
    EXPECT_EQ(ascii(region->details->name), "Bavaria");
    // Loading details reads every language of a name, so the German text is present although the
    // map is opened in English.
    EXPECT_EQ(ascii(region->details->names.get(kGerman)), "Bayern");
    EXPECT_EQ(region->details->scaleByte, 0x18);
    EXPECT_TRUE(region->flags & MapObject::kDetailsLoaded);

    // Out of range: nothing read, still marked loaded.
    MapObject* nowhere = registry_.obtainTopLevel(MapObject::kCity, 1, 9, MapObject::kNoDataReference,
                                                  nullptr, nullptr, kGerman, 0, 0, false);
    directory_->loadObjectDetails(*nowhere);
    ASSERT_TRUE(nowhere->details);
    EXPECT_TRUE(nowhere->details->name.isEmpty());
    // The mark is set even when no record was read, so the object is not asked for again each time
    // its details are needed.
    EXPECT_TRUE(nowhere->flags & MapObject::kDetailsLoaded);

    const os::Point at{1200, 3400};
    const os::Rect box{1000, 3000, 1500, 3900};
    MapObject* district = registry_.obtainTopLevel(MapObject::kDistrict, 1, 1, MapObject::kNoDataReference,
                                                   nullptr, nullptr, kGerman, 0xF, 0, false);
    // Unlike the region above, the street is obtained under a parent and with a point and a box.
    // The record supplies its name, and the label point has to survive the load.
    MapObject* street =
        registry_.obtain(district, 1, 1, 0, &at, &box, kGerman, 0xF, 1, MapObject::kStreet, false);
    directory_->loadObjectDetails(*street);
    ASSERT_TRUE(street->details);
    EXPECT_EQ(ascii(street->details->name), "Leopoldstrasse");
    EXPECT_EQ(ascii(street->details->names.get(kGerman)), "Leopoldstrasse");
    EXPECT_EQ(street->details->labelPoint, at);
    EXPECT_EQ(street->details->scaleByte, 0x18);
    EXPECT_TRUE(street->flags & MapObject::kDetailsLoaded);

    // Streets without a parent, or past the table, get the placeholder.
    MapObject* orphan = registry_.obtainTopLevel(MapObject::kStreet, 1, 1, MapObject::kNoDataReference,
                                                 nullptr, nullptr, kGerman, 0xF, 0, false);
    MapObject* past =
        registry_.obtain(district, 1, 7, 0, nullptr, nullptr, kGerman, 0xF, 1, MapObject::kStreet, false);
    for (MapObject* object : {orphan, past}) {
        directory_->loadObjectDetails(*object);
        ASSERT_TRUE(object->details);
        EXPECT_EQ(ascii(object->details->name), "   ");
        EXPECT_EQ(ascii(object->details->names.get(MapObject::kNoLanguage)), "   ");
        EXPECT_TRUE(object->flags & MapObject::kDetailsLoaded);
    }
}

// A street's name is the text in the map's language, else the main one; its
// names hold every language that has a text, the main one first.
TEST_F(AddressDirectoryTest, StreetNameFollowsTheMapLanguage) {
    w::AddressDirectoryLayout layout = directoryLayout();
    layout.streets = {entry(kHesse, 0), entry(kLeopold, 0)};
    struct Case {
        std::uint16_t language;
        std::uint32_t street;
        const char* name;
        std::vector<std::pair<std::uint16_t, const char*>> names;
    };
    const Case cases[] = {
        {kGerman, 1, "Hessen", {{kGerman, "Hessen"}, {kEnglish, "Hesse"}}},
        {kEnglish, 1, "Hesse", {{kGerman, "Hessen"}, {kEnglish, "Hesse"}}},
        {kEnglish, 2, "Leopoldstrasse", {{kGerman, "Leopoldstrasse"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "language " << c.language << " street " << c.street);
        // Has to come before the objects are obtained, since clearing drops them. The district and
        // street of the previous language would otherwise stay in the registry.
        registry_.clear();
        open(mapDescription(layout), c.language);
        MapObject* district =
            registry_.obtainTopLevel(MapObject::kDistrict, 1, 1, MapObject::kNoDataReference, nullptr,
                                     nullptr, c.language, 0xF, 0, false);
        MapObject* street = registry_.obtain(district, 1, c.street, 0, nullptr, nullptr, c.language, 0xF, 1,
                                             MapObject::kStreet, false);
        // Twice: the second read finds the texts in the map's string cache.
        for (int pass = 0; pass < 2; ++pass) {
            // Empties the details so that the second pass has to fill them anew. Without this the
            // checks could pass on the result of the first load.
            street->details.reset();
            directory_->loadObjectDetails(*street);
            ASSERT_TRUE(street->details);
            EXPECT_EQ(ascii(street->details->name), c.name);
            // An ASSERT, because the loop below indexes names by the expected count and must not
            // run past a shorter list.
            ASSERT_EQ(street->details->names.size(), c.names.size());
            for (std::size_t i = 0; i < c.names.size(); ++i) {
                EXPECT_EQ(street->details->names[static_cast<std::uint32_t>(i)].language, c.names[i].first);
                EXPECT_EQ(ascii(street->details->names[static_cast<std::uint32_t>(i)].name),
                          c.names[i].second);
            }
        }
    }
}

TEST_F(AddressDirectoryTest, MapWithoutDirectoryAnswersNothing) {
    open(mapDescription(std::nullopt));
    EXPECT_EQ(directory_->present(), nullptr);
    AddressRecord record;
    EXPECT_FALSE(directory_->readRecord(0, -1, 0, record, 0));
    // Parishes can be virtual, but only in a map that has a directory; without one this level
    // fails like the others.
    EXPECT_FALSE(directory_->readRecord(2, -1, 0, record, 0));
    EXPECT_EQ(directory_->parentNumber(2, 0), -1);
    EXPECT_EQ(directory_->parentNumber(4, 1), -1);
    EXPECT_EQ(line(1, true), "");
    EXPECT_EQ(ascii(directory_->subAreaName(0)), "");
    std::uint16_t used = 0;
    EXPECT_EQ(ascii(directory_->extraName(0, used)), "");
    MapObject* district = registry_.obtainTopLevel(MapObject::kDistrict, 1, 1, MapObject::kNoDataReference,
                                                   nullptr, nullptr, kGerman, 0xF, 0, false);
    EXPECT_EQ(directory_->getObjectOwner(*district), nullptr);
    MapObject* street =
        registry_.obtain(district, 1, 1, 0, nullptr, nullptr, kGerman, 0xF, 1, MapObject::kStreet, false);
    directory_->loadObjectDetails(*street);
    // The street gets the placeholder here too, so a caller sees the same name whether the record
    // or the whole directory is missing.
    EXPECT_EQ(ascii(street->details->name), "   ");
}

// Changes one descriptor word at a time in a good map. The rows cover positions past the end,
// counts too large for the file, and values near 2^32, where multiplying by the record width needs
// more than 32 bits. The row for 0xFFFFFFF0 shows that a position is checked even when its count
// is 0.
TEST_F(AddressDirectoryTest, DamagedDirectoriesThrow) {
    const w::VectorMapFile good = w::writeVectorMap(mapDescription());
    const std::uint32_t size = static_cast<std::uint32_t>(good.bytes.size());
    struct Case {
        const char* what;
        std::size_t field;  // byte offset in the descriptor
        std::uint32_t value;
    };
    const Case cases[] = {
        {"country table past the end", 0, size + 1},
        {"street table at the last byte with records", 32, size - 1},
        {"region count beyond the file", 12, 1000000},
        {"street count of 2^32 - 1", 36, 0xFFFFFFFF},
        {"extra name count beyond the file", 44, size * 8},
        {"parish table far outside", 48, 0xFFFFFFF0},
        {"district count beyond the file", 60, 0x10000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good.bytes;
        // Writes the value in little-endian order, lowest byte first, as the descriptor stores its
        // words.
        for (int i = 0; i < 4; ++i)
            bytes[good.addressDirectory + c.field + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(c.value >> (8 * i));
        MapFileLocation location;
        location.path = os::String(u"\\maps\\test.ym2");
        // The map builds its directory when it opens, so the damage fails
        // the open itself.
        EXPECT_THROW(MapFormatRegistry::instance().createMap(new MemorySource(bytes), location, 0x2C, kGerman,
                                                             nullptr),
                     MapFormatException);
    }
}

// Descriptor words and record bits come from the file: the numbers built
// from them reach the ends of the 32-bit range.
TEST_F(AddressDirectoryTest, NumbersAtTheEndsOfTheirRangeDoNotOverflow) {
    const Bytes bytes = widestStreetParentMap();
    openBytes(bytes);
    // An ASSERT, since the rows below mean nothing unless the patched map really yields the widest
    // parent.
    ASSERT_EQ(directory_->parentNumber(5, 1), 0x7FFFFFFF);

    struct Case {
        const char* what;
        std::uint8_t kind;
        std::uint32_t id;
        bool hasOwner;
        std::uint32_t ownerId;
    };
    // The owner of the street is the stored parent plus one: 0x7FFFFFFF + 1 = 0x80000000, which
    // fits an unsigned object id but not an int32. The two district ids become negative as signed
    // numbers and have to be refused as out of range.
    const Case cases[] = {
        {"street under the last district", MapObject::kStreet, 1, true, 0x80000000u},
        {"district of number -2^31", MapObject::kDistrict, 0x80000000u, false, 0},
        {"district of number -1", MapObject::kDistrict, 0xFFFFFFFFu, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        registry_.clear();
        MapObject* object = registry_.obtainTopLevel(c.kind, 4, c.id, MapObject::kNoDataReference, nullptr,
                                                     nullptr, kGerman, 0xF, 0, false);
        MapObject* owner = directory_->getObjectOwner(*object);
        ASSERT_EQ(owner != nullptr, c.hasOwner);
        if (owner) {
            EXPECT_EQ(owner->objectId, c.ownerId);
        }
    }
    // District numbers are turned into indexes by subtracting 1, which for INT32_MIN would
    // overflow a signed integer, so the range has to be tested first.
    for (std::int32_t number : {INT32_MIN, -1, 0}) {
        EXPECT_EQ(directory_->parentNumber(4, number), -1) << number;
    }
    EXPECT_EQ(line(INT32_MIN, true), "");
}

// The map itself answers for its address objects, as the objects ask it.
class OpenedMapAnswersTest : public AddressDirectoryTest {
protected:
    void TearDown() override {
        // Comes first because the fixture destroys map_ after TearDown, and the current map must
        // not point to it by then.
        Map::setCurrentMap(nullptr);
        AddressDirectoryTest::TearDown();
    }
    // Needed by tests that call ensureDetails and getOwner, as those take no map argument and ask
    // the current one.
    void openCurrent(std::optional<w::AddressDirectoryLayout> layout) {
        open(mapDescription(std::move(layout)));
        Map::setCurrentMap(map_.get());
    }
};

TEST_F(OpenedMapAnswersTest, DetailsAndOwnerChainComeFromTheDirectory) {
    openCurrent(directoryLayout());
    ASSERT_NE(map_->directory(), nullptr);
    ASSERT_NE(map_->directory()->present(), nullptr);

    const os::Point at{1200, 3400};
    const os::Rect box{1000, 3000, 1500, 3900};
    MapObject* district = registry_.obtainTopLevel(MapObject::kDistrict, 1, 1, MapObject::kNoDataReference,
                                                   nullptr, nullptr, kGerman, 0xF, 0, false);
    MapObject* street =
        registry_.obtain(district, 1, 1, 0, &at, &box, kGerman, 0xF, 1, MapObject::kStreet, false);
    // Goes through the object and the current map, where earlier tests called the directory
    // directly; the answers have to be the same.
    const MapObjectDetails* details = street->ensureDetails();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(ascii(details->name), "Leopoldstrasse");
    EXPECT_EQ(details->labelPoint, at);
    EXPECT_EQ(details->bounds, box);
    EXPECT_EQ(details->scaleByte, 0x18);
    EXPECT_TRUE(street->flags & MapObject::kDetailsLoaded);

    // street -> district -> city -> (virtual) parish -> region -> country.
    struct Step {
        std::uint8_t kind;
        std::uint32_t id;
        const char* name;
        std::uint8_t sizeClass;
        std::int32_t recordNumber;
    };
    const Step chain[] = {
        {MapObject::kDistrict, 1, "Schwabing", 2, 1},  {MapObject::kCity, 0, "Muenchen", 7, 0},
        {MapObject::kParish, 0, "   ", 0, 0},          {MapObject::kRegion, 0, "Bayern", 0, 0},
        {MapObject::kCountry, 0, "Deutschland", 0, 0},
    };
    // Each owner becomes the object asked in the next round, so the chain holds only if an owner
    // passes on the map number and type code it was given.
    MapObject* current = street;
    for (const Step& step : chain) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(step.kind));
        MapObject* owner = current->getOwner(false);
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner->kind, step.kind);
        EXPECT_EQ(owner->objectId, step.id);
        EXPECT_EQ(owner->mapNumber, 1);
        const MapObjectDetails* d = owner->ensureDetails();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(ascii(d->name), step.name);
        EXPECT_EQ(d->sizeClass, step.sizeClass);
        EXPECT_EQ(d->recordNumber, step.recordNumber);
        EXPECT_EQ(d->flags & AddressDirectory::kFromDirectory, AddressDirectory::kFromDirectory);
        EXPECT_EQ(d->scaleByte, 0x18);
        current = owner;
    }
    // The last object is the country, the top level, where the climb ends with null.
    EXPECT_EQ(current->getOwner(false), nullptr);

    // The city's details reloaded into existing details lose nothing stale.
    MapObject* city = registry_.obtainTopLevel(MapObject::kCity, 1, 1, MapObject::kNoDataReference, nullptr,
                                               nullptr, kGerman, 0xF, 0, false);
    // Fills the details with values that the record of city 1 does not have, to show that a load
    // replaces them and does not merge: the size class goes from 9 to 3 and the box is emptied.
    city->details.emplace();
    city->details->bounds = box;
    city->details->sizeClass = 9;
    map_->loadObjectDetails(*city);
    EXPECT_EQ(city->details->sizeClass, 3);
    EXPECT_EQ(city->details->bounds, os::Rect(0, 0, 0, 0));
    EXPECT_EQ(city->details->recordNumber, 1);
}

TEST_F(OpenedMapAnswersTest, OtherObjectsKeepTheirAnswer) {
    openCurrent(directoryLayout());
    // Kind 6 is no address level.
    MapObject other;
    other.kind = 6;
    other.objectId = 1;
    // The map leaves an object of a kind without address level untouched, so neither details nor
    // the loaded mark appear. This differs from a city with a bad number, which is marked as
    // loaded.
    map_->loadObjectDetails(other);
    EXPECT_FALSE(other.details.has_value());
    EXPECT_FALSE(other.flags & MapObject::kDetailsLoaded);
    EXPECT_EQ(map_->getObjectOwner(other), nullptr);
}

// Without a directory there is nothing to read, but the objects' details are
// still loaded: streets carry the placeholder, as every unnamed object does,
// and no object is asked for again.
TEST_F(OpenedMapAnswersTest, AMapWithoutDirectoryStillLoadsEmptyDetails) {
    openCurrent(std::nullopt);
    // The map keeps no directory object at all in this case, whereas the one that the fixture
    // builds itself exists and returns null from present().
    EXPECT_EQ(map_->directory(), nullptr);
    const os::Point at{1200, 3400};
    MapObject* district = registry_.obtainTopLevel(MapObject::kDistrict, 1, 1, MapObject::kNoDataReference,
                                                   nullptr, nullptr, kGerman, 0xF, 0, false);
    MapObject* street =
        registry_.obtain(district, 1, 1, 0, &at, nullptr, kGerman, 0xF, 1, MapObject::kStreet, false);
    MapObject* city = registry_.obtainTopLevel(MapObject::kCity, 1, 0, MapObject::kNoDataReference, nullptr,
                                               nullptr, kGerman, 0xF, 0, false);
    struct Case {
        MapObject* object;
        const char* name;
        std::size_t names;
    };
    // Only the street has an entry in names, the placeholder under kNoLanguage; the district and
    // the city stay empty.
    for (const Case& c : {Case{district, "", 0}, Case{city, "", 0}, Case{street, "   ", 1}}) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.object->kind));
        const MapObjectDetails* details = c.object->ensureDetails();
        ASSERT_NE(details, nullptr);
        EXPECT_TRUE(c.object->flags & MapObject::kDetailsLoaded);
        EXPECT_EQ(ascii(details->name), c.name);
        ASSERT_EQ(details->names.size(), c.names);
        if (c.names) {
            EXPECT_EQ(ascii(details->names.get(MapObject::kNoLanguage)), "   ");
        }
        // Holds for the street as well, although it was obtained with a point: without a directory
        // the point is not carried into the details.
        EXPECT_EQ(details->labelPoint, (os::Point{0, 0}));
        EXPECT_EQ(details->flags & AddressDirectory::kFromDirectory, 0);
        EXPECT_EQ(c.object->getOwner(false), nullptr);
    }
}

// The addressdirectory_fuzz corpus: whole maps with a directory, with
// virtual levels, without one, cut short and with damaged descriptors.
TEST(AddressDirectoryFuzzSeeds, AreCommitted) {
    const Bytes full = w::writeVectorMap(mapDescription()).bytes;
    w::AddressDirectoryLayout virtualLevels = directoryLayout();
    virtualLevels.districts.reset();
    virtualLevels.streets = {entry(kLeopold, 1)};
    const w::VectorMapFile file = w::writeVectorMap(mapDescription());
    // Patches one descriptor word in a fresh copy, so the seeds do not affect each other. The
    // field is a byte offset: 36 is the street count, 8 the region position and 12 the region
    // count.
    auto damaged = [&](std::size_t field, std::uint32_t value) {
        Bytes bytes = file.bytes;
        for (int i = 0; i < 4; ++i)
            bytes[file.addressDirectory + field + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(value >> (8 * i));
        return bytes;
    };
    const testing::FuzzSeeds seeds = {
        {"directory", full},
        {"virtual-levels", w::writeVectorMap(mapDescription(virtualLevels)).bytes},
        {"no-directory", w::writeVectorMap(mapDescription(std::nullopt)).bytes},
        {"cut-in-tables", Bytes(full.begin(), full.begin() + file.addressTables + 3)},
        {"street-count-huge", damaged(36, 0x7FFFFFFF)},
        {"region-table-past-end", damaged(8, static_cast<std::uint32_t>(full.size()))},
        {"region-count-beyond-file", damaged(12, 200)},
        {"street-parent-widest", widestStreetParentMap()},
    };
    testing::expectCommittedFuzzSeeds(__FILE__, "addressdirectory_fuzz", seeds);
}

}  // namespace
}  // namespace map
