// A small map written from a description opens through the registry and
// reads back what was described: names, the address directory, the type
// table and each object record field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/SearchPattern.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/MapObjectList.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/formats/indexes/AddressDirectory.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/TestMap.h"
#include "map/testing/TypeCodeRanges.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/SmallMapWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

// An empty string is answered without asking for its characters or length.
std::u16string text(const os::String& s) {
    return s.isEmpty() ? std::u16string() : std::u16string(s.c_str(), s.length());
}

// Makes a UTF-16 message printable in a test failure: each unit from 0x80 up becomes a question
// mark, and a null pointer gives an empty string.
std::string narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

// Absolute bit position of a reader in its stream. Base 100, offset 4 and bit 3 give 104 * 8 + 3 =
// 835. The byte sum is widened before it is multiplied, so the bit count cannot overflow 32 bits.
std::uint64_t bitAt(const os::BitReader& r) {
    return static_cast<std::uint64_t>(r.basePosition + r.wordOffset) * 8 + r.bitPosition;
}

// The four points of interest become records 0 to 3 and the six houses records 4 to 9, ten in all.
// Cities and streets are referred to by zero-based index here, and two entries share the type Cafe
// so that the type table has a duplicate to fold.
w::SmallMapDescription townDescription() {
    w::SmallMapDescription d;
    d.country = u"Freedonia";
    d.region = u"North Province";
    d.cities = {u"Springfield", u"Shelbyville"};
    d.streets = {
        {u"Main Street", 0, {{u"1", 1010, 2010}, {u"3", 1012, 2010}}},
        {u"Elm Street", 0, {{u"2", 1030, 2040}}},
        // House "1" again: the same text, so the same reference.
        {u"Oak Avenue", 1, {{u"10", 1500, 2500}, {u"12", 1502, 2500}, {u"1", 1504, 2501}}},
    };
    d.pois = {
        {u"Cafe Luna",
         u"Cafe",
         0x2A00,
         1011,
         2012,
         0u,
         // No fax: the third contact is empty.
         {u"+1 555 0100", u"Open late", u"", u"luna.example", u"luna@example.org"},
         {{u"Terrace", 1013, 2013}, {u"Entrance", 1011, 2011}}},
        {u"Town Bank", u"Bank", 0x2F06, 1031, 2041, 1u, {}, {}},
        {u"Corner Cafe", u"Cafe", 0x2A00, 1501, 2502, 2u, {u"+1 555 0199"}, {}},
        {u"Lookout", u"Viewpoint", 0x2C04, 1000, 2600, std::nullopt, {}, {}},
    };
    return d;
}

struct DecodedRecord {
    // A reference of -1 stands for no text, also among the contacts below.
    std::int32_t name = -1;
    std::uint32_t type = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t category = 0;
    bool hasAddress = false;
    // As the tests read them, the first holds the city number plus one and the third the street's
    // record number; 0 means no reference.
    std::uint32_t refs[4] = {0, 0, 0, 0};
    std::vector<std::int32_t> contacts;
    std::vector<std::int32_t> pointNames;
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
};

// Reads object records as the map's own tables and widths say.
class RecordDecoder {
public:
    // Byte 216 of the file holds the position of the first type record, and the word 4 bytes into
    // that record holds the position of the table. Five 32-bit values follow there: both
    // coordinate bases, both coordinate ranges and the size of the record data.
    RecordDecoder(VectorMapBase& map, const Bytes& bytes)
        : map_(map), stream_(bytes.data(), static_cast<std::uint32_t>(bytes.size())) {
        // The map keeps no more of the first type record than its bytes 8
        // and 9: the table position comes from the file's own bytes.
        const std::uint32_t table = testing::u32At(bytes, testing::u32At(bytes, 216) + 4);
        os::BitReader r = os::BitReader::BitReaderAt(stream_, table, 0);
        xBase_ = static_cast<std::int32_t>(r.read(32));
        yBase_ = static_cast<std::int32_t>(r.read(32));
        // The file stores the range, not the width. A range of 504 needs 9 bits per coordinate,
        // and a range of 0 needs none, so that every record then lies at the base.
        xWidth_ = static_cast<std::uint32_t>(std::bit_width(r.read(32)));
        yWidth_ = static_cast<std::uint32_t>(std::bit_width(r.read(32)));
        dataSize_ = r.read(32);
        // Record offsets take the fewest whole bytes that can hold the data size: 255 bytes of
        // data give 1-byte offsets, 256 give 2-byte ones.
        offsetWidth_ = dataSize_ == 0          ? 0
                       : dataSize_ < 0x100     ? 1
                       : dataSize_ < 0x10000   ? 2
                       : dataSize_ < 0x1000000 ? 3
                                               : 4;
    }

    // Looks the record up in the offset table, whose entries are counted from the start of the
    // record data. With 2-byte offsets, record 3 has its entry 6 bytes into the table.
    std::uint32_t recordPosition(std::uint32_t id) {
        os::BitReader r = os::BitReader::BitReaderAt(stream_, map_.headerWord(100) + id * offsetWidth_, 0);
        return map_.objectIdBase() + r.read(8 * offsetWidth_);
    }

    // The fields are packed bit by bit with no gaps, and each read moves the one reader on. The
    // order of the reads and the conditions on the optional fields must therefore match the file
    // exactly: one bit too many or too few garbles everything after it.
    DecodedRecord decode(std::uint32_t position) {
        DecodedRecord d;
        os::BitReader r = os::BitReader::BitReaderAt(stream_, position, 0);
        d.name = map_.readNameRef(r);
        d.type = map_.table(5)->decode(r);
        // Coordinates are stored as unsigned distances from the base: with base 1000, a stored 11
        // reads back as 1011.
        d.x = static_cast<std::int32_t>(r.read(xWidth_)) + xBase_;
        d.y = static_cast<std::int32_t>(r.read(yWidth_)) + yBase_;
        if (map_.hasTable30Section()) d.category = map_.table(30)->decode(r);
        // The order of the two tests matters. The presence bit exists only in a map with a
        // directory, so it must not be read in one without.
        if (map_.directoryPresent() && r.read(1) == 1) {
            d.hasAddress = true;
            // Under these three conditions together one more bit stands before the four
            // references, and it has to be passed over to stay in step.
            if (map_.flagBit17() && map_.flagBit20() && map_.typeRecordCount() == 1) r.skip(1);
            for (std::uint32_t i = 0; i < 4; ++i) d.refs[i] = map_.table(12 + i)->decode(r);
        }
        if (map_.flagBit18()) {
            // The length counts bits, measured from just after the length itself. A length of 0
            // means no contacts, and a record with a single contact has a block that ends after
            // it, so absent trailing contacts add nothing to the list.
            const std::uint32_t length = map_.table(16)->decode(r);
            const std::uint64_t start = bitAt(r);
            while (bitAt(r) - start < length && d.contacts.size() < 5)
                d.contacts.push_back(map_.readNameRef(r));
        }
        // The named point list: whole-byte records of type 0xFFFF.
        const std::uint64_t end = map_.objectIdBase() + std::uint64_t{dataSize_};
        // Point records start on whole bytes, so the position is rounded up: bit 835 leads to byte
        // 105, and bit 840 to byte 105 as well. The data's end stops the loop after the last
        // record.
        for (std::uint64_t next = (bitAt(r) + 7) / 8; next < end;) {
            os::BitReader p = os::BitReader::BitReaderAt(stream_, static_cast<std::uint32_t>(next), 0);
            const std::int32_t name = map_.readNameRef(p);
            // Another type code means that the next ordinary object record has begun. The name
            // comes before the type in a record, so it is read first and kept only once the type
            // has been checked.
            if (map_.table(5)->decode(p) != 0xFFFF) break;
            const auto x = static_cast<std::int32_t>(p.read(xWidth_)) + xBase_;
            const auto y = static_cast<std::int32_t>(p.read(yWidth_)) + yBase_;
            d.pointNames.push_back(name);
            d.points.emplace_back(x, y);
            next = (bitAt(p) + 7) / 8;
        }
        return d;
    }

private:
    // Held by reference, so the map must outlive the decoder. Its tables and flags decide how each
    // record is read.
    VectorMapBase& map_;
    os::CMemoryInputStream stream_;
    std::int32_t xBase_ = 0;
    std::int32_t yBase_ = 0;
    std::uint32_t xWidth_ = 0;
    std::uint32_t yWidth_ = 0;
    std::uint32_t dataSize_ = 0;
    std::uint32_t offsetWidth_ = 0;
};

class SmallMapTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests may use both pointers
    // without checking them.
    void SetUp() override {
        written_ = w::writeSmallMap(townDescription());
        map_ = openMap(written_.file.bytes);
        ASSERT_TRUE(map_);
        vector_ = dynamic_cast<VectorMapBase*>(map_.get());
        ASSERT_TRUE(vector_);
    }
    // Tables 5, 12 to 16 and 30 are loaded.
    static std::unique_ptr<Map> openMap(const Bytes& bytes) {
        MapFileLocation location;
        location.path = os::String(u"\\maps\\town.ym2");
        // An exception while opening is turned into a test failure carrying its message and a null
        // result, which is why callers check the pointer they get.
        try {
            return std::unique_ptr<Map>(
                MapFormatRegistry::instance().createMap(new testing::MemorySource(bytes), location, 0x2C,
                                                        1033, nullptr));
        } catch (const os::Exception& e) {
            ADD_FAILURE() << "opening threw: " << narrow(e.message());
            return nullptr;
        }
    }
    void TearDown() override { map_.reset(); }

    std::u16string nameOf(std::int32_t ref) {
        os::String out;
        vector_->nameText(ref, out, nullptr);
        return text(out);
    }
    // A text that was never written makes the lookup throw, so a misspelt name cannot pass as some
    // other reference.
    std::int32_t ref(const std::u16string& s) const {
        return static_cast<std::int32_t>(written_.references.at(s));
    }

    // Declared first and so destroyed last: the map classes stay installed for as long as the
    // fixture's map exists.
    testing::InstalledVectorMapClasses classes_;
    w::SmallMapFile written_;
    std::unique_ptr<Map> map_;
    // Points into the fixture's map without owning it. It is set in SetUp alone, so once a test
    // replaces the map this pointer must no longer be used.
    VectorMapBase* vector_ = nullptr;
};

TEST_F(SmallMapTest, OpensAsAClassicMapWithEveryNameByReference) {
    const Map& opened = *map_;
    // Applied to a reference, typeid gives the class of the object itself. The comparison is
    // exact, so a class derived from the expected one would fail.
    EXPECT_EQ(typeid(opened), typeid(ClassicVectorMap));
    EXPECT_EQ(vector_->headerWord(4), 21u);
    EXPECT_TRUE(vector_->directoryPresent());
    EXPECT_TRUE(vector_->hasTable30Section());
    EXPECT_TRUE(vector_->flagBit18());
    EXPECT_EQ(vector_->strings().referenceWidth(), written_.referenceWidth);
    for (std::uint32_t id : {5u, 12u, 13u, 14u, 15u, 16u, 30u}) {
        ASSERT_NE(vector_->table(id), nullptr) << id;
        EXPECT_TRUE(vector_->table(id)->isLoaded()) << id;
    }
    // Keeps the loop below from passing on a nearly empty set of names.
    ASSERT_GE(written_.references.size(), 20u);
    for (const auto& [name, reference] : written_.references)
        EXPECT_EQ(nameOf(static_cast<std::int32_t>(reference)), name);
}

TEST_F(SmallMapTest, DirectoryHoldsTheStreetsUnderTheirCities) {
    AddressDirectory* directory = vector_->directory();
    ASSERT_NE(directory, nullptr);
    ASSERT_NE(directory->present(), nullptr);
    EXPECT_EQ(directory->present()->streetCount, 3u);
    EXPECT_EQ(directory->present()->cityCount, 2u);
    EXPECT_EQ(directory->present()->parishPosition, 0u);
    EXPECT_EQ(directory->present()->districtPosition, 0u);

    const w::SmallMapDescription d = townDescription();
    // Record numbers of streets start at 1, so street index 0 is record 1.
    ASSERT_EQ(written_.streetRecords, (std::vector<std::uint32_t>{1, 2, 3}));
    for (std::uint32_t s = 0; s < d.streets.size(); ++s) {
        AddressRecord record;
        ASSERT_TRUE(directory->readRecord(5, AddressDirectory::kAnyParent,
                                          static_cast<std::int32_t>(written_.streetRecords[s]), record, 0));
        EXPECT_EQ(text(record.name), d.streets[s].name);
        // Parent numbers count cities from 0, unlike the street records: Oak Avenue, record 3,
        // answers 1 for Shelbyville.
        EXPECT_EQ(directory->parentNumber(5, static_cast<std::int32_t>(written_.streetRecords[s])),
                  static_cast<std::int32_t>(d.streets[s].city));
    }
    EXPECT_EQ(directory->parentNumber(3, 1), 0);  // Shelbyville in the region (by a virtual parish)
    os::String line;
    // Here the city is given as its number plus one, so 2 is Shelbyville. With true the line goes
    // on to region and country; with false, as used further down, it stops at the city.
    directory->addressLine(2, line, true);
    EXPECT_EQ(text(line), u"Shelbyville, North Province, Freedonia");
}

TEST_F(SmallMapTest, TypeTableNamesEachTypeOnceInNameOrder) {
    const Bytes& bytes = written_.file.bytes;
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    ASSERT_NE(vector_->headerWord(104), 0u);
    os::BitReader r = os::BitReader::BitReaderAt(stream, vector_->headerWord(104), 0);
    // The table opens with a 16-bit count. Four points of interest give three entries, since Cafe
    // occurs twice.
    ASSERT_EQ(r.read(16), 3u);
    const std::u16string expected[] = {u"Bank", u"Cafe", u"Viewpoint"};
    for (const auto& name : expected) {
        // An entry is two references in a row, first to the plain name and then to the localized
        // names. Both come from the same reader, so each must be read exactly once and in this
        // order.
        EXPECT_EQ(nameOf(vector_->readNameRef(r)), name);
        os::LocalizedNames names;
        ASSERT_TRUE(vector_->localizedNames(vector_->readNameRef(r), names));
        EXPECT_EQ(text(names.get(1033)), name);
    }
    // Type numbers start at 1 and follow the name order: Bank 1, Cafe 2, Viewpoint 3, listed here
    // in the order of the points of interest.
    EXPECT_EQ(written_.poiTypeNumbers, (std::vector<std::uint32_t>{2, 1, 2, 3}));
}

TEST_F(SmallMapTest, RecordsDecodeFieldByFieldAtTheirOffsets) {
    const w::SmallMapDescription d = townDescription();
    RecordDecoder decoder(*vector_, written_.file.bytes);
    AddressDirectory& directory = *vector_->directory();

    for (std::uint32_t i = 0; i < d.pois.size(); ++i) {
        SCOPED_TRACE("poi " + std::to_string(i));
        const w::SmallMapPoi& poi = d.pois[i];
        // Fatal on a mismatch, because decoding from a wrong position would only report
        // meaningless fields.
        ASSERT_EQ(decoder.recordPosition(i), written_.poiRecords[i]);
        const DecodedRecord r = decoder.decode(written_.poiRecords[i]);
        EXPECT_EQ(nameOf(r.name), poi.name);
        EXPECT_EQ(r.type, poi.typeCode);
        EXPECT_EQ(r.x, poi.x);
        EXPECT_EQ(r.y, poi.y);
        EXPECT_EQ(r.category, written_.poiTypeNumbers[i]);
        EXPECT_EQ(r.hasAddress, poi.street.has_value());
        if (poi.street) {
            const w::SmallMapStreet& street = d.streets[*poi.street];
            // City references are shifted by one so that 0 can mean none: Springfield, index 0, is
            // stored as 1.
            EXPECT_EQ(r.refs[0], street.city + 1);
            EXPECT_EQ(r.refs[1], 0u);
            EXPECT_EQ(r.refs[3], 0u);
            AddressRecord record;
            // The street reference is followed through the directory to its name, which ties the
            // object record to the address data instead of comparing bare numbers.
            ASSERT_TRUE(directory.readRecord(5, AddressDirectory::kAnyParent,
                                             static_cast<std::int32_t>(r.refs[2]), record, 0));
            EXPECT_EQ(text(record.name), street.name);
            os::String line;
            directory.addressLine(static_cast<std::int32_t>(r.refs[0]), line, false);
            EXPECT_EQ(text(line), d.cities[street.city]);
        }
        // The sizes must agree before the loop indexes both lists. An entry such as Cafe Luna's
        // missing fax still counts, as a reference of -1 that reads as an empty text.
        ASSERT_EQ(r.contacts.size(), poi.contacts.size());
        for (std::size_t c = 0; c < poi.contacts.size(); ++c)
            EXPECT_EQ(r.contacts[c] == -1 ? std::u16string() : nameOf(r.contacts[c]), poi.contacts[c]);
        ASSERT_EQ(r.points.size(), poi.namedPoints.size());
        for (std::size_t p = 0; p < poi.namedPoints.size(); ++p) {
            EXPECT_EQ(nameOf(r.pointNames[p]), poi.namedPoints[p].name);
            EXPECT_EQ(r.points[p], std::make_pair(poi.namedPoints[p].x, poi.namedPoints[p].y));
        }
    }

    // Houses are numbered on from the points of interest, street by street, so the counter is not
    // reset between streets. Oak Avenue's first house is record 7 and its last record 9.
    std::uint32_t id = static_cast<std::uint32_t>(d.pois.size());
    for (std::uint32_t s = 0; s < d.streets.size(); ++s) {
        for (std::size_t h = 0; h < d.streets[s].houses.size(); ++h, ++id) {
            SCOPED_TRACE("street " + std::to_string(s) + " house " + std::to_string(h));
            const w::SmallMapHouse& house = d.streets[s].houses[h];
            ASSERT_EQ(decoder.recordPosition(id), written_.buildingRecords[s][h]);
            const DecodedRecord r = decoder.decode(written_.buildingRecords[s][h]);
            // Compared by reference, not by text: the two houses numbered 1 on different streets
            // must share one stored text.
            EXPECT_EQ(r.name, ref(house.number));
            EXPECT_EQ(r.type, d.buildingTypeCode);
            EXPECT_EQ(std::make_pair(r.x, r.y), std::make_pair(house.x, house.y));
            // Type numbers start at 1, so 0 says that a house has no entry in the type table.
            EXPECT_EQ(r.category, 0u);
            ASSERT_TRUE(r.hasAddress);
            EXPECT_EQ(r.refs[0], d.streets[s].city + 1);
            EXPECT_EQ(r.refs[2], written_.streetRecords[s]);
            // No contacts: an empty block; no named points follow.
            EXPECT_TRUE(r.contacts.empty());
            // The search for points ends at once here, either at the next ordinary record or at
            // the end of the data.
            EXPECT_TRUE(r.points.empty());
        }
    }
}

// The fixture covers version 21; these are the other three, each with the exact class that must
// open it. The layout of the records must not depend on the version.
TEST_F(SmallMapTest, EveryClassicVersionReadsTheSameRecords) {
    const struct {
        std::uint32_t version;
        const std::type_info& type;
    } cases[] = {{20, typeid(ClassicVectorMap)},
                 {22, typeid(ClassicVectorMapTmc)},
                 {23, typeid(ClassicVectorMapV23)}};
    for (const auto& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        w::SmallMapDescription d = townDescription();
        d.version = c.version;
        const w::SmallMapFile file = w::writeSmallMap(d);
        std::unique_ptr<Map> map = openMap(file.file.bytes);
        ASSERT_TRUE(map);
        const Map& opened = *map;
        EXPECT_EQ(typeid(opened), c.type);
        auto& vector = dynamic_cast<VectorMapBase&>(*map);
        RecordDecoder decoder(vector, file.file.bytes);
        const DecodedRecord r = decoder.decode(file.poiRecords[0]);
        // The reference comes from this file's own list, because the fixture's lookup helper knows
        // only the file written in SetUp.
        EXPECT_EQ(r.name, static_cast<std::int32_t>(file.references.at(d.pois[0].name)));
        EXPECT_EQ(r.type, d.pois[0].typeCode);
        EXPECT_EQ(r.contacts.size(), 5u);
        EXPECT_EQ(r.points.size(), 2u);
    }
}

TEST_F(SmallMapTest, BoundsCoverThePointsAtEveryCoordinatePrecision) {
    for (std::uint8_t bits : {31, 24, 16}) {
        SCOPED_TRACE("coordinate bits " + std::to_string(bits));
        w::SmallMapDescription d = townDescription();
        d.coordinateBits = bits;
        std::unique_ptr<Map> map = openMap(w::writeSmallMap(d).file.bytes);
        ASSERT_TRUE(map);
        // The description's extremes, in map units.
        const std::int32_t unit = 1 << (31 - bits);
        const os::Rect& b = map->bounds();
        EXPECT_EQ(b.x0, 1000 * unit);  // the lookout
        EXPECT_EQ(b.y0, 2010 * unit);  // Main Street's houses
        EXPECT_EQ(b.x1, 1504 * unit);  // Oak Avenue's last house
        EXPECT_EQ(b.y1, 2600 * unit);
    }
}

TEST_F(SmallMapTest, WithItsIndexesTheTownAnswersAreaNearestAndTextSearches) {
    w::SmallMapDescription d = townDescription();
    d.coordinateBits = 24;
    d.indexes = true;
    const w::SmallMapFile file = w::writeSmallMap(d);
    std::unique_ptr<Map> map = openMap(file.file.bytes);
    ASSERT_TRUE(map);
    // The map is local to this test, so the current-map pointer has to be unset again before the
    // function ends and destroys it.
    Map::setCurrentMap(map.get());
    EXPECT_EQ(map->getObjectCount(), 10u);
    // Turns description coordinates into map units at 24 bits: 31 - 24 = 7 places, so 1030 becomes
    // 131840.
    const auto at = [](std::int32_t x, std::int32_t y) { return os::Point{x << 7, y << 7}; };

    // 60 m around Elm Street's house: the house and the bank, not Main Street.
    const os::Point elm = at(1030, 2040);
    std::unique_ptr<MapObjectList> near(map->findObjectsNear({}, elm.x, elm.y, 60, nullptr));
    ASSERT_TRUE(near);
    std::vector<std::u16string> names;
    for (std::uint32_t i = 0; i < near->count(); ++i) {
        ObjectInfo item;
        ASSERT_TRUE(near->get(i, item, 0x02));
        names.push_back(text(item.name));
    }
    // Only the set of hits is checked for this search, so the names are sorted to make the
    // comparison independent of delivery order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"2", u"Town Bank"}));

    // Nearest first from the lookout: the lookout, then Main Street's corner.
    SearchRequest request;
    // With only the centre set, the request has no type restriction, no name pattern and no radius
    // limit, so all ten records must come back.
    request.center = at(1000, 2600);
    std::unique_ptr<FoundObjectIterator> found(map->searchObjects(request));
    ASSERT_TRUE(found);
    ASSERT_TRUE(found->current());
    EXPECT_EQ(text(FoundObject::info(*found->current()).name), u"Lookout");
    // Starts at 1 because the iterator already stands on its first result; each further call to
    // next adds one.
    std::uint32_t count = 1;
    while (found->next()) ++count;
    EXPECT_EQ(count, 10u);
    found.reset();

    // By text: the objects with a word "Cafe" in their names, nearest first
    // from the lookout; with the bank's type alone, none.
    const os::Rect area = map->bounds();
    // A null iterator counts as no hits. The parameter hides the helper function of the same name,
    // hence the qualified call inside the loop.
    const auto byText = [&](const char16_t* text, ObjectTypeSet* types) {
        std::vector<std::u16string> out;
        std::unique_ptr<FoundObjectIterator> hits(map->searchByText(at(1000, 2600), area, types,
                                                                    os::SearchPattern(os::String(text), true),
                                                                    nullptr, 0));
        for (FoundObject* f = hits ? hits->current() : nullptr; f; f = hits->next())
            out.push_back(::map::text(FoundObject::info(*f).name));
        return out;
    };
    // The order shows that distance decides: Corner Cafe lies about 510 steps from the lookout and
    // Cafe Luna about 588, although both the description and the alphabet put Cafe Luna first.
    EXPECT_EQ(byText(u"Cafe", nullptr), (std::vector<std::u16string>{u"Corner Cafe", u"Cafe Luna"}));
    // The lower-case query matches the capitalised second word of the name, so neither case nor
    // the word's place in the name matters.
    EXPECT_EQ(byText(u"bank", nullptr), (std::vector<std::u16string>{u"Town Bank"}));
    ObjectTypeSet banks = testing::typeCodes({{0, 0x2F06, 0x2F07}});
    // The type set holds the bank's code but not the cafes', so a matching name alone is not
    // enough. The next check shows that the same set does let the bank through.
    EXPECT_TRUE(byText(u"Cafe", &banks).empty());
    EXPECT_EQ(byText(u"Town", &banks), (std::vector<std::u16string>{u"Town Bank"}));
    Map::setCurrentMap(nullptr);
}

// Written as the description leaves them, the buildings read back as house
// numbers, not as settlements.
TEST_F(SmallMapTest, BuildingsReadBackAsHouseNumbers) {
    w::SmallMapDescription d = townDescription();
    d.coordinateBits = 24;
    d.indexes = true;
    const w::SmallMapFile file = w::writeSmallMap(d);
    std::unique_ptr<Map> map = openMap(file.file.bytes);
    ASSERT_TRUE(map);
    Map::setCurrentMap(map.get());
    std::unique_ptr<MapObjectList> near(map->findObjectsNear({}, 1030 << 7, 2040 << 7, 10, nullptr));
    ASSERT_TRUE(near);
    std::uint32_t houses = 0;
    for (std::uint32_t i = 0; i < near->count(); ++i) {
        ObjectInfo item;
        ASSERT_TRUE(near->get(i, item, 0x02));
        // The circle may take in neighbours such as the bank, one step away in both directions, so
        // other names are passed over rather than counted as errors.
        if (text(item.name) != u"2") continue;
        ++houses;
        EXPECT_EQ(item.typeCode, 0x2800);  // the house-number type
        EXPECT_FALSE(ObjectType::isGroupedCode(item.typeCode));
    }
    // Without this count the test would pass even if the house were never found.
    EXPECT_EQ(houses, 1u);
    Map::setCurrentMap(nullptr);
}

// What a stored handle keeps of a street and of its city.
struct StreetHandle {
    std::uint16_t mapNumber = 0;
    std::uint32_t streetId = 0;
    // Zero-based, as the directory counts parents, while the street id above is a record number
    // starting at 1.
    std::uint32_t cityId = 0;
    os::Point position;
};

TEST_F(SmallMapTest, StreetHandlesSurviveARoundTripThroughAClearedRegistryAndAReopenedMap) {
    MapObjectRegistry& registry = MapObjectRegistry::instance();
    // The fixture does not empty the shared registry, so the test does it itself, here and again
    // at its end.
    registry.clear();
    Map::setCurrentMap(map_.get());
    const w::SmallMapDescription d = townDescription();

    // Every street by its record, with its city as parent, named and owned
    // as the directory says; the handles are kept as plain fields.
    auto obtain = [&registry](const StreetHandle& h) {
        MapObject* city =
            registry.obtainTopLevel(MapObject::kCity, h.mapNumber, h.cityId, MapObject::kNoDataReference,
                                    nullptr, nullptr, 1033, 0x1, 0, false);
        return registry.obtain(city, h.mapNumber, h.streetId, 0, &h.position, nullptr, 1033, 0x5, 1,
                               MapObject::kStreet, false);
    };
    std::vector<StreetHandle> handles;
    for (std::uint32_t s = 0; s < d.streets.size(); ++s) {
        // Made-up positions, (5, 7), (105, 207) and (205, 407), that occur nowhere in the
        // description. When they come back as label points, they can only have come from the
        // handle.
        const os::Point at{static_cast<std::int32_t>(100 * s + 5), static_cast<std::int32_t>(200 * s + 7)};
        handles.push_back({1, written_.streetRecords[s], d.streets[s].city, at});
        MapObject* street = obtain(handles.back());
        // The details are asked for before they are used; the pointer read on the next line is
        // checked here first.
        ASSERT_NE(street->ensureDetails(), nullptr);
        EXPECT_EQ(text(street->details->name), d.streets[s].name);
    }

    // Every object gone, the map closed and opened again from its bytes.
    registry.clear();
    // Unset before the assignment below, which opens the new map first and then destroys the old
    // one.
    Map::setCurrentMap(nullptr);
    map_ = openMap(written_.file.bytes);
    ASSERT_TRUE(map_);
    Map::setCurrentMap(map_.get());

    // Plain pointers to objects that the registry keeps; they hold until it is cleared at the end.
    std::vector<MapObject*> again;
    for (std::uint32_t s = 0; s < handles.size(); ++s) {
        MapObject* street = obtain(handles[s]);
        again.push_back(street);
        // Looking up by the same parent, map number, street id and data reference must return this
        // very object, not an equal one.
        EXPECT_EQ(registry.find(street->parent, 1, handles[s].streetId, 0, MapObject::kStreet, false),
                  street);
        ASSERT_NE(street->ensureDetails(), nullptr);
        EXPECT_EQ(text(street->details->name), d.streets[s].name);
        EXPECT_EQ(street->details->labelPoint.x, handles[s].position.x);
        EXPECT_EQ(street->details->labelPoint.y, handles[s].position.y);
        MapObject* owner = street->getOwner(false);
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner->kind, MapObject::kCity);
        // The owner must be the identical city object given as parent, so its name below also
        // proves the stored city id right.
        EXPECT_EQ(owner, street->parent);
        ASSERT_NE(owner->ensureDetails(), nullptr);
        EXPECT_EQ(text(owner->details->name), d.cities[d.streets[s].city]);
    }
    // Distinct handles stay distinct objects; the same handle is one object.
    EXPECT_NE(again[0], again[1]);
    // Obtaining a handle a second time must return the registered object instead of making
    // another.
    EXPECT_EQ(obtain(handles[2]), again[2]);
    // Both streets lie in the same city and map, so the street id decides: 1 is less than 2, and
    // the comparison must be negative.
    EXPECT_EQ(MapObjectHandle::compare(*again[0], *again[1]) < 0, handles[0].streetId < handles[1].streetId);
    Map::setCurrentMap(nullptr);
    registry.clear();
}

}  // namespace
}  // namespace map
