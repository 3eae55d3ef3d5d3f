// The object records of a classic map, read through the map's own readers
// from writer-made towns: decoding by flags, contacts, named points, the
// point record of the drawing, found objects, the type table and the object
// table with its hostile variants.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/system/Exception.h"
#include "map/formats/ClassicVectorMap.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/indexes/AdditionalIndex.h"
#include "map/formats/indexes/AtlasTypeTable.h"
#include "map/formats/indexes/CategoryTable.h"
#include "map/formats/indexes/ObjectKindIndex.h"
#include "map/formats/indexes/TypeTableReader.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/formats/objects/ObjectInfoExtras.h"
#include "map/formats/objects/ObjectPoints.h"
#include "map/formats/objects/PoiContactKeys.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/TestMap.h"
#include "map/testing/TypeCodeRanges.h"
#include "map/testing/WrittenMapTexts.h"
#include "mapwriter/SmallMapWriter.h"
#include "mapwriter/VectorMapWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;
using testing::putU32;
using testing::u32At;

// An empty string is answered without using its c_str().
std::u16string text(const os::String& s) {
    return s.isEmpty() ? std::u16string() : std::u16string(s.c_str(), s.length());
}

// The numbers here are the expected values of the tests. The cafe and the bank each name a street
// by index, the corner cafe names none and so has no address; two of the three share the category
// Cafe.
w::SmallMapDescription town() {
    w::SmallMapDescription d;
    d.country = u"Freedonia";
    d.region = u"North Province";
    d.cities = {u"Springfield", u"Shelbyville"};
    d.streets = {
        {u"Main Street", 0, {{u"1", 1010, 2010}, {u"3", 1012, 2010}}},
        {u"Oak Avenue", 1, {{u"10", 1500, 2500}}},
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
        {u"Corner Cafe", u"Cafe", 0x2A00, 1501, 2502, std::nullopt, {u"+1 555 0199"}, {}},
    };
    return d;
}

// The written bytes stay at hand because tests look up record positions in them. The classic
// pointer is a view of map, not a second owner, and is null if the map is of another class.
struct OpenedMap {
    w::SmallMapFile written;
    std::unique_ptr<Map> map;
    ClassicVectorMap* classic = nullptr;
};

class ClassicObjectsTest : public ::testing::Test {
protected:
    // The path matters: its last part, town.ym2, is what the file name flag must produce. The
    // language 1033 is the one the tests ask localized names for. A damaged file makes this throw.
    static std::unique_ptr<Map> openBytes(const Bytes& bytes, std::uint32_t loadFlags = 0x2C) {
        MapFileLocation location;
        location.path = os::String(u"\\maps\\town.ym2");
        return std::unique_ptr<Map>(MapFormatRegistry::instance().createMap(new testing::MemorySource(bytes),
                                                                            location, loadFlags, 1033,
                                                                            nullptr));
    }
    static OpenedMap open(const w::SmallMapDescription& d) {
        OpenedMap opened;
        opened.written = w::writeSmallMap(d);
        opened.map = openBytes(opened.written.file.bytes);
        opened.classic = dynamic_cast<ClassicVectorMap*>(opened.map.get());
        return opened;
    }

    // A member, so it is constructed before a test body opens its first map and destroyed after
    // the body's maps are gone.
    testing::InstalledVectorMapClasses classes_;
};

// A record decoded with flags: the fields each flag promises, and nothing
// else where flags stop early.
TEST_F(ClassicObjectsTest, DecodeFlagsSelectTheWork) {
    OpenedMap town = open(::map::town());
    ASSERT_TRUE(town.classic);
    // A flag byte in the first type record that 0x200 copies.
    Bytes patched = town.written.file.bytes;
    // The word at 216 is the position of the first type record. Its byte 8 is one of the two that
    // readTypeRecords keeps.
    patched[u32At(patched, 216) + 8] = 0x5A;
    std::unique_ptr<Map> flagged = openBytes(patched);
    auto& map = dynamic_cast<ClassicVectorMap&>(*flagged);
    const std::uint32_t cafe = town.written.poiRecords[0];
    // A position no record here has, so an early stop shows as an untouched value.
    const os::Point sentinel{-7, -7};

    struct Case {
        std::uint32_t flags;
        bool positioned;  // position, category and the rest decoded
    };
    // 2 and 3 stop right after the type; 6 adds the address bit and so goes on. 0 asks for no text
    // at all and still decodes the position and the category.
    const Case cases[] = {{0x02, false}, {0x03, false}, {0x06, true}, {0x00, true}, {0xFFFFFFFF, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ObjectInfo info;
        info.position = sentinel;
        info.typeCode = 0x1234;
        info.brandName = os::String(u"untouched");
        ASSERT_TRUE(map.decodeObjects(cafe, info, os::Point(), 0, c.flags));
        EXPECT_EQ(info.typeCode, 0x2A00);
        EXPECT_EQ(info.read.recordOffset, cafe);
        EXPECT_EQ(text(info.name), (c.flags & 0x02) ? u"Cafe Luna" : u"");
        // The key text follows the name, so both are empty when names were not asked for.
        EXPECT_EQ(text(info.read.keyText), text(info.name));
        if (!c.positioned) {
            EXPECT_EQ(info.position.x, sentinel.x);
            EXPECT_EQ(text(info.brandName), u"untouched");
            continue;
        }
        EXPECT_EQ(info.position.x, 1011);
        EXPECT_EQ(info.position.y, 2012);
        // The table is sorted: Bank, Cafe, Viewpoint.
        EXPECT_EQ(info.brandNumber, 1);
        EXPECT_EQ(text(info.brandName), u"Cafe");
        // The address goes from the street's city up to the country, so all three levels of the
        // directory are needed.
        EXPECT_EQ(text(info.read.addressText),
                  (c.flags & 0x04) ? u"Springfield, North Province, Freedonia" : u"");
        EXPECT_EQ(text(info.read.detail.thirdText), (c.flags & 0x10) ? u"Main Street" : u"");
        EXPECT_EQ(text(info.read.detail.fileName), (c.flags & 0x40) ? u"town.ym2" : u"");
        EXPECT_EQ(info.read.detail.mapFlagByte, (c.flags & 0x200) ? 0x5A : 0);
        EXPECT_EQ(info.read.hasBounds, (c.flags & 0x180) != 0);
        if (c.flags & 0x180) {
            EXPECT_EQ(info.read.boundsCorner.y, 2012);
        }
        // No flag controls the contact position: it is there even for 0.
        EXPECT_NE(info.read.additionalInfo.byte, 0u);
        if (c.flags & 0x8000) {
            // The end lies behind the cafe's own start and before the bank's, because the cafe's
            // two named points stand in between.
            EXPECT_GT(info.read.recordEnd, cafe);
            EXPECT_LT(info.read.recordEnd, town.written.poiRecords[1]);
            EXPECT_EQ(info.read.recordsAreaEnd, town.written.file.objectRecords + map.objectDataSize());
        } else {
            EXPECT_EQ(info.read.recordEnd, 0u);
        }
    }

    // An offset equal to the file size is the first one outside and gives false, not an exception.
    ObjectInfo info;
    EXPECT_FALSE(map.decodeObjects(static_cast<std::uint32_t>(patched.size()), info, os::Point(), 0, 0x02));
}

TEST_F(ClassicObjectsTest, ANamedPointRecordDecodesToFalseWithItsNamesKept) {
    OpenedMap town = open(::map::town());
    ASSERT_TRUE(town.classic);
    ObjectInfo cafe;
    // The record end is asked for alone; it is the position of the cafe's first named point,
    // Terrace.
    ASSERT_TRUE(town.classic->decodeObjects(town.written.poiRecords[0], cafe, os::Point(), 0, 0x8000));
    ASSERT_NE(cafe.read.recordEnd, 0u);

    ObjectInfo point;
    point.typeCode = 0x1234;
    // The names come before the type in a record, so they are already decoded when the type code
    // ends the work.
    EXPECT_FALSE(town.classic->decodeObjects(cafe.read.recordEnd, point, os::Point(), 0, 0xFFFFFFFF));
    EXPECT_EQ(point.typeCode, 0x1234);
    EXPECT_EQ(text(point.names.get(1033)), u"Terrace");
}

TEST_F(ClassicObjectsTest, ContactsAreReadUntilTheBlockEndsAndEmptyOnesAreLeftOut) {
    OpenedMap town = open(::map::town());
    ASSERT_TRUE(town.classic);
    // Flags of 0 are enough, since the contact position is stored regardless. The map that
    // readContacts returns belongs to the caller, hence the unique_ptr.
    const auto contactsOf = [&town](std::uint32_t poi) {
        ObjectInfo info;
        EXPECT_TRUE(town.classic->decodeObjects(town.written.poiRecords[poi], info, os::Point(), 0, 0));
        return std::unique_ptr<os::StringMap>(town.classic->readContacts(info));
    };
    // A missing key gives (none), which cannot be mistaken for an empty contact.
    const auto value = [](os::StringMap& contacts, int key) {
        os::String out;
        return contacts.get(PoiContactKeys::get(key), out) ? text(out) : u"(none)";
    };

    const std::unique_ptr<os::StringMap> luna = contactsOf(0);
    ASSERT_TRUE(luna);
    // Five texts were written and the third is empty, which leaves four. The two behind it must
    // still be found under their own keys.
    EXPECT_EQ(luna->count(), 4u);
    EXPECT_EQ(value(*luna, 0), u"+1 555 0100");
    EXPECT_EQ(value(*luna, 1), u"Open late");
    EXPECT_EQ(luna->find(os::String(u"FAX_ID")), nullptr);
    EXPECT_EQ(value(*luna, 3), u"luna.example");
    EXPECT_EQ(value(*luna, 4), u"luna@example.org");

    const std::unique_ptr<os::StringMap> corner = contactsOf(2);
    ASSERT_TRUE(corner);
    // Only the first contact was given, so the block ends after one text.
    EXPECT_EQ(corner->count(), 1u);
    EXPECT_EQ(value(*corner, 0), u"+1 555 0199");

    // The bank's block is empty: no information position at all.
    EXPECT_FALSE(contactsOf(1));
}

TEST_F(ClassicObjectsTest, NamedPointsFollowTheirRecordToTheNextRecordOrTheAreaEnd) {
    // The town: the cafe's points end at the bank's record.  The lone cafe:
    // its points are the last bytes of the records area.
    w::SmallMapDescription lone = ::map::town();
    // With the streets gone the cafe must lose its street index too, as it would point at nothing.
    // One point of interest then remains as the only record with points behind it.
    lone.streets.clear();
    lone.pois.resize(1);
    lone.pois[0].street.reset();
    // The first map ends the list at an ordinary record, the second at the end of the area: the
    // two ways out of the loop in readNamedPoints.
    for (const w::SmallMapDescription& d : {::map::town(), lone}) {
        OpenedMap opened = open(d);
        ASSERT_TRUE(opened.classic);
        ObjectInfo info;
        ASSERT_TRUE(
            opened.classic->decodeObjects(opened.written.poiRecords[0], info, os::Point(), 0, 0x8000));
        std::vector<os::Point> points;
        std::vector<os::String> names;
        opened.classic->readNamedPoints(info, points, names);
        ASSERT_EQ(names.size(), 2u);
        // The order is that of the file, and names and points correspond by index: Terrace at x
        // 1013, Entrance at y 2011.
        EXPECT_EQ(text(names[0]), u"Terrace");
        EXPECT_EQ(text(names[1]), u"Entrance");
        EXPECT_EQ(points[0].x, 1013);
        EXPECT_EQ(points[1].y, 2011);
    }
    // Without 0x8000 there is no record end and so no list.
    OpenedMap opened = open(::map::town());
    ObjectInfo info;
    // Both limits are 0 after this decoding, so the loop is never entered.
    ASSERT_TRUE(opened.classic->decodeObjects(opened.written.poiRecords[0], info, os::Point(), 0, 0));
    std::vector<os::Point> points;
    std::vector<os::String> names;
    opened.classic->readNamedPoints(info, points, names);
    EXPECT_TRUE(points.empty());
}

// The unused bit after a set presence bit exists only with flags 17 and 20
// and exactly one type record: the writer writes it so, and decoding must
// agree, or every address reference after it is off by one bit.
TEST_F(ClassicObjectsTest, TheUnusedAddressBitFollowsFlags17And20WithOneTypeRecord) {
    // Only the fourth combination has the extra bit. Each flag alone and both flags with two type
    // records must do without it.
    const struct {
        std::uint32_t flags;
        std::uint32_t typeRecords;
    } cases[] = {
        {0, 1}, {1u << 17, 1}, {1u << 20, 1}, {(1u << 17) | (1u << 20), 1}, {(1u << 17) | (1u << 20), 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.typeRecords));
        w::SmallMapDescription d = ::map::town();
        d.extraFlags = c.flags;
        d.typeRecordCount = c.typeRecords;
        OpenedMap opened = open(d);
        ASSERT_TRUE(opened.classic);
        EXPECT_EQ(opened.classic->typeRecordCount(), c.typeRecords);
        // The cafe and the bank, the two points of interest with a street. Two different streets
        // show that the references are really decoded and do not merely hit the first entry.
        for (std::uint32_t poi : {0u, 1u}) {
            ObjectInfo info;
            ASSERT_TRUE(
                opened.classic->decodeObjects(opened.written.poiRecords[poi], info, os::Point(), 0, 0x14));
            EXPECT_EQ(text(info.read.detail.thirdText), poi == 0 ? u"Main Street" : u"Oak Avenue");
            EXPECT_EQ(text(info.read.addressText), poi == 0 ? u"Springfield, North Province, Freedonia"
                                                            : u"Shelbyville, North Province, Freedonia");
        }
        // After the address block the contacts must still be found.
        ObjectInfo info;
        // The contact block lies behind the four address references, so one bit too many or too
        // few would also spoil its start.
        ASSERT_TRUE(opened.classic->decodeObjects(opened.written.poiRecords[0], info, os::Point(), 0, 0));
        std::unique_ptr<os::StringMap> contacts(opened.classic->readContacts(info));
        ASSERT_TRUE(contacts);
        EXPECT_EQ(contacts->count(), 4u);
    }
}

TEST_F(ClassicObjectsTest, PointRecordsGiveTheCategoryOnlyWithATypeTable) {
    // Without points of interest the map has no type table, and its first record is a building:
    // type 0x2800 at x 1010, the house number 1 of Main Street.
    w::SmallMapDescription streetsOnly = ::map::town();
    streetsOnly.pois.clear();
    const struct {
        w::SmallMapDescription description;
        std::uint16_t type;
        std::int32_t categoryIndex;
        std::u16string categoryText;
    } cases[] = {{::map::town(), 0x2A00, 1, u"Cafe"}, {streetsOnly, 0x2800, -1, u""}};
    for (const auto& c : cases) {
        OpenedMap opened = open(c.description);
        ASSERT_TRUE(opened.classic);
        // recordOffset counts from the start of the records area, so the base has to be added to
        // get a file position.
        const std::uint32_t first =
            opened.classic->objectIdBase() + static_cast<std::uint32_t>(opened.classic->recordOffset(0));
        // Uses the second stream, as the map's own record reading does; name lookups may move the
        // map stream meanwhile.
        os::BitReader reader = os::BitReader::BitReaderAt(*opened.classic->secondStream(), first, 0);
        PointRecord record;
        std::int32_t nameRef = -2;
        os::Point point;
        opened.classic->readPointRecord(reader, record, nameRef, point);
        EXPECT_EQ(record.typeCode, c.type);
        EXPECT_EQ(record.categoryIndex, c.categoryIndex);
        // The text pointer is set even without a category: it then points to the shared empty
        // text.
        ASSERT_NE(record.categoryText, nullptr);
        EXPECT_EQ(text(*record.categoryText), c.categoryText);
        EXPECT_NE(nameRef, -1);
        EXPECT_EQ(point.x, c.type == 0x2A00 ? 1011 : 1010);
    }
}

TEST_F(ClassicObjectsTest, ResolvingAFoundObjectAttachesTheExtrasItsFlagsAskFor) {
    OpenedMap town = open(::map::town());
    ASSERT_TRUE(town.classic);
    // Paired with removeUser and clear at the end of the test; the objects acquired in between are
    // all released before that.
    SharedObjectList::instance().addUser();
    // kWantPoints alone still creates the extras, but they stay empty because classic records have
    // no such data.
    const struct {
        std::uint32_t flags;
        bool extras;
        bool contacts;
        bool points;
    } cases[] = {{0, false, false, false},
                 {FoundObject::kWantContacts, true, true, false},
                 {FoundObject::kWantNamedPoints, true, false, true},
                 {FoundObject::kWantPoints, true, false, false},
                 {FoundObject::kWantContacts | FoundObject::kWantNamedPoints, true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        FoundObject* found = FoundObject::acquire();
        found->objectIndex = town.written.poiRecords[0];
        found->setPartsMask(c.flags);
        ASSERT_TRUE(town.classic->resolveObjectInfo(*found));
        EXPECT_TRUE(found->isResolved());
        EXPECT_EQ(text(FoundObject::info(*found).name), u"Cafe Luna");
        // Without a handle the cast yields null, which is what the first case expects.
        auto* extras = dynamic_cast<ObjectInfoExtras*>(found->handleObject());
        EXPECT_EQ(extras != nullptr, c.extras);
        if (extras) {
            EXPECT_EQ(extras->contacts() != nullptr, c.contacts);
            if (c.contacts) {
                EXPECT_EQ(extras->contacts()->count(), 4u);
            }
            // Null in each case, including the one that asks for point data.
            EXPECT_EQ(extras->pointData(), nullptr);
            EXPECT_EQ(extras->namesAndPoints() != nullptr, c.points);
            if (c.points) {
                EXPECT_EQ(extras->namesAndPoints()->pointCount(), 2u);
            }
        }
        FoundObject::release(found);
    }
    // A position past the file: false, and the object stays as it was.
    FoundObject* found = FoundObject::acquire();
    // The first position behind the file, where decodeObjects returns false; the wanted contacts
    // must not lead to extras then.
    found->objectIndex = static_cast<std::uint32_t>(town.written.file.bytes.size());
    found->setPartsMask(FoundObject::kWantContacts);
    EXPECT_FALSE(town.classic->resolveObjectInfo(*found));
    EXPECT_FALSE(found->isResolved());
    EXPECT_EQ(found->handleObject(), nullptr);
    FoundObject::release(found);
    SharedObjectList::instance().removeUser();
    SharedObjectList::instance().clear();
}

TEST_F(ClassicObjectsTest, TheTypeTableIsKeptAndItsCursorFeedsTheAtlasMerge) {
    OpenedMap town = open(::map::town());
    ASSERT_TRUE(town.classic);
    TypeTable* table = town.classic->getTypeTable();
    ASSERT_TRUE(table);
    // The same pointer twice: the second call does not read the table again.
    EXPECT_EQ(town.classic->getTypeTable(), table);
    const std::u16string names[] = {u"Bank", u"Cafe"};
    ASSERT_EQ(table->entries.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(text(table->entries[i].name), names[i]);
        EXPECT_EQ(text(table->entries[i].names.get(1033)), names[i]);
        // Numbers count from 1 while the vector counts from 0.
        EXPECT_EQ(table->entries[i].number, i + 1);
    }

    // The reader works on a stream of its own, independent of the table the map already keeps.
    std::unique_ptr<TypeTableReader> cursor(town.classic->createTypeTable());
    ASSERT_TRUE(cursor);
    std::vector<std::u16string> read;
    for (const TypeTableEntry* e = cursor->current(); e; e = cursor->advance()) {
        read.push_back(text(e->name));
        // The size after the push equals the number of the entry just read: 1 for Bank, 2 for
        // Cafe.
        EXPECT_EQ(e->number, read.size());
    }
    EXPECT_EQ(read, (std::vector<std::u16string>{u"Bank", u"Cafe"}));
    // Advancing past the end again must stay at null and read nothing further.
    EXPECT_EQ(cursor->advance(), nullptr);

    // The merge takes the map's entries in name order.
    AtlasTypeTable atlas(1);
    // The first reader is used up and cannot go back, so the merge gets a new one.
    std::unique_ptr<TypeTableReader> again(town.classic->createTypeTable());
    atlas.addMap(0, *again);
    EXPECT_EQ(atlas.count(), 2u);
    EXPECT_EQ(atlas.mapNumberCount(0), 2);

    // A map without points of interest has no table.
    w::SmallMapDescription streetsOnly = ::map::town();
    streetsOnly.pois.clear();
    OpenedMap plain = open(streetsOnly);
    ASSERT_TRUE(plain.classic);
    // Both ways to the table see a section word of 0 and answer null without an error.
    EXPECT_EQ(plain.classic->getTypeTable(), nullptr);
    EXPECT_EQ(plain.classic->createTypeTable(), nullptr);
}

TEST_F(ClassicObjectsTest, FurtherNamesOfARecordAreReadUpToEight) {
    w::SmallMapDescription d = ::map::town();
    d.version = 22;
    d.extraFlags = 1u << 31;
    std::vector<std::u16string> further;
    // Ten names, Alias A to Alias J, two more than are read back.
    for (int i = 0; i < 10; ++i)
        further.push_back(u"Alias " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    d.furtherNames[0] = further;
    OpenedMap opened = open(d);
    ASSERT_TRUE(opened.classic);

    ObjectInfo cafe;
    // Flag 0x02 stops after the type, yet the position of the further names is already stored by
    // then.
    ASSERT_TRUE(opened.classic->decodeObjects(opened.written.poiRecords[0], cafe, os::Point(), 0, 0x02));
    EXPECT_EQ(text(cafe.name), u"Cafe Luna");
    EXPECT_NE(cafe.read.furtherNames.byte, 0u);
    // Starts with one element to show that names are appended: 1 + 8 = 9, and the first alias is
    // at index 1.
    std::vector<os::LocalizedNames> out(1);
    opened.map->readObjectCodes(cafe, out);
    ASSERT_EQ(out.size(), 9u);  // appended to the one there
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(text(out[i + 1].get(1033)), further[i]);

    // The bank has none: the list stays as it is.
    ObjectInfo bank;
    // A record without further names stores position 0, so the call below adds nothing.
    ASSERT_TRUE(opened.classic->decodeObjects(opened.written.poiRecords[1], bank, os::Point(), 0, 0x02));
    EXPECT_EQ(bank.read.furtherNames.byte, 0u);
    opened.map->readObjectCodes(bank, out);
    EXPECT_EQ(out.size(), 9u);
    // And the record after the long name still decodes.
    EXPECT_EQ(text(bank.name), u"Town Bank");
}

// Address references go to the category their second reference names.
// Unlike decoding, the enumeration skips the unused bit after the presence
// bit on flags 17 and 20 alone: with two type records (where the writer
// writes no such bit) it reads other references than decoding does.
TEST_F(ClassicObjectsTest, AddressReferencesGoToTheirCategoriesInRecordOrder) {
    // Writes a town, opens it and enumerates it into two categories. A format error gives null
    // instead of ending the test, because the shifted reading at the end may run into one.
    const auto enumerate = [](std::uint32_t flags, std::uint32_t typeRecords) {
        w::SmallMapDescription d = ::map::town();
        d.coordinateBits = 24;
        d.indexes = true;
        d.extraFlags = flags;
        d.typeRecordCount = typeRecords;
        // The cafe refers to category 1 and the bank to 2, which are entries 0 and 1 of the table.
        // The corner cafe has no address, so neither entry gets a second object from it.
        d.secondRefs = {{0, 1}, {1, 2}};
        OpenedMap opened = open(d);
        EXPECT_TRUE(opened.classic);
        auto categories = std::make_unique<CategoryTable>();
        categories->build({os::String(u"A"), os::String(u"B")});
        try {
            opened.classic->enumerateAddressRefs(*categories);
        } catch (const MapFormatException&) {
            categories.reset();
        }
        return categories;
    };
    const std::uint32_t both = (1u << 17) | (1u << 20);
    // Without the flags there is no extra bit to read; with both and one type record the writer
    // adds it and the enumeration skips it. The results must be equal.
    for (const std::uint32_t flags : {0u, both}) {
        SCOPED_TRACE(flags);
        const std::unique_ptr<CategoryTable> categories = enumerate(flags, 1);
        ASSERT_TRUE(categories);
        const struct {
            std::uint16_t type;
            std::int32_t x, y;
            std::uint32_t street;
        } expected[] = {{0x2A00, 1011, 2012, 1}, {0x2F06, 1031, 2041, 2}};
        for (std::uint32_t i = 0; i < 2; ++i) {
            const CategoryEntry* entry = categories->entry(i);
            ASSERT_NE(entry, nullptr);
            ASSERT_EQ(entry->objects.size(), 1u);
            EXPECT_EQ(entry->objects[0].typeCode, expected[i].type);
            // 24 coordinate bits shift by 31 - 24 = 7, so x 1011 is entered as 129408.
            EXPECT_EQ(entry->objects[0].x, expected[i].x << 7);
            EXPECT_EQ(entry->objects[0].y, expected[i].y << 7);
            EXPECT_NE(entry->streets.find(expected[i].street), nullptr);
            // District numbers count from 1: Springfield, the first city, is 1 and Shelbyville is
            // 2.
            EXPECT_NE(entry->districts.find(i + 1), nullptr);
        }
    }
    // Through the additional index's callback: the same categories.
    {
        w::SmallMapDescription d = ::map::town();
        d.coordinateBits = 24;
        d.indexes = true;
        d.secondRefs = {{0, 1}, {1, 2}};
        OpenedMap opened = open(d);
        ASSERT_TRUE(opened.classic);
        // Constructing the index with the map is enough: the map is called back through invoke and
        // fills the categories.
        AdditionalIndex index(0, {os::String(u"A"), os::String(u"B")}, opened.classic);
        ASSERT_NE(index.categories().entry(1), nullptr);
        ASSERT_EQ(index.categories().entry(1)->objects.size(), 1u);
        EXPECT_EQ(index.categories().entry(1)->objects[0].typeCode, 0x2F06);
    }
    // Two type records: the same file decodes right (see above) but
    // enumerates otherwise, or not at all.
    const std::unique_ptr<CategoryTable> shifted = enumerate(both, 2);
    // Null is an accepted outcome too: the misread references ended in a format error.
    if (shifted) {
        const CategoryEntry* a = shifted->entry(0);
        const CategoryEntry* b = shifted->entry(1);
        // True only if both categories hold exactly the objects and streets of the correct
        // reading.
        const bool same = a && b && a->objects.size() == 1 && b->objects.size() == 1 &&
                          a->objects[0].typeCode == 0x2A00 && b->objects[0].typeCode == 0x2F06 &&
                          a->streets.find(1u) != nullptr && b->streets.find(2u) != nullptr;
        EXPECT_FALSE(same);
    }
}

// The kind index of a map with a type table: 12-byte records whose subtype
// is the type table number; a selection marks its records' ids.
TEST_F(ClassicObjectsTest, TheKindIndexCarriesTheTypeTableNumbersAsSubtypes) {
    w::SmallMapDescription d = ::map::town();
    d.coordinateBits = 24;
    // Without indexes there would be no kind index to open and no object count from index A.
    d.indexes = true;
    OpenedMap opened = open(d);
    ASSERT_TRUE(opened.classic);
    ASSERT_TRUE(opened.classic->kindIndex().isKnown());
    EXPECT_TRUE(opened.classic->kindIndex().carriesSubtype());
    std::int32_t offset = 0;
    // Starts as 3 so that the 0 set by the classic map is visible.
    std::int32_t kind = 3;
    opened.map->locateKindIndex(offset, kind);
    EXPECT_EQ(kind, 0);

    std::unique_ptr<ObjectKindCursor> cursor(opened.map->createTypeCursor());
    ASSERT_TRUE(cursor);
    std::vector<ObjectKey> keys;
    // The cursor gives a key for each record, so equal neighbours are dropped: the two cafes leave
    // one key.
    for (const ObjectKey* key = cursor->current(); key; key = cursor->next())
        if (keys.empty() || !(keys.back() == *key)) keys.push_back(*key);
    // Buildings (no category), cafes (Cafe is number 2), the bank (1).
    EXPECT_EQ(keys, (std::vector<ObjectKey>{{0, 0x2800, 0}, {0, 0x2A00, 2}, {0, 0x2F06, 1}}));

    // The range covers 0x2A00, the type of both cafes, but not the bank's 0x2F06.
    ObjectTypeSet cafes = testing::typeCodes({{0, 0x2A00, 0x2A01}});
    os::BitSet bits;
    opened.classic->fillObjectFilter(&cafes, bits);
    // One bit for each record, so that a record id can be used as the index.
    ASSERT_EQ(bits.size(), opened.classic->getObjectCount());
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < bits.size(); ++i)
        if (bits.test(i)) ids.push_back(i);
    // The points of interest come first in the record order: cafe 0, bank 1, corner cafe 2.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 2}));
}

// A hand-made map whose table header states a data size: the record
// offsets' width follows it.
Bytes tableMap(std::uint32_t declaredSize, std::uint32_t xRange, std::uint8_t coordinateBits = 31) {
    w::VectorMapDescription m;
    m.header.version = 21;
    m.header.flags = w::kClassicLayoutFlag;
    m.header.maxX = 1000;
    m.header.maxY = 1000;
    // The header's level field is where the map finds its coordinate bits.
    m.header.level = coordinateBits;
    m.extension.tableEncoding = 2;
    // Base 100 and 200, the given x range and a y range of 7, which takes 3 bits.
    const w::ObjectTableHeader header{100, 200, xRange, 7};
    w::ObjectRecordCodes codes;
    std::vector<w::ObjectRecord> records(3);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].typeCode = static_cast<std::uint32_t>(i % 2);
        // With a range of 0 there are no bits for a distance, so each x must be the base itself.
        records[i].x = 100 + (xRange ? static_cast<std::int32_t>(i) : 0);
        records[i].y = 207;
    }
    m.objectTable = header;
    m.objectRecords = w::ObjectRecordWriter(codes, header).write(records);
    // Only the stated size changes; the three records take six bytes whatever it says.
    m.declaredDataSize = declaredSize;
    return w::writeVectorMap(m).bytes;
}

TEST_F(ClassicObjectsTest, TheObjectTableHeaderSetsWidthsAndRecordOffsets) {
    // The sizes stand on both sides of each step: 255 and 256, 65535 and 65536, 0xFFFFFF and
    // 0x1000000.
    const struct {
        std::uint32_t dataSize;
        std::uint32_t width;
    } cases[] = {{0, 0}, {255, 1}, {256, 2}, {300, 2}, {65535, 2}, {65536, 3}, {0xFFFFFF, 3}, {0x1000000, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataSize);
        const Bytes bytes = tableMap(c.dataSize, 1000);
        std::unique_ptr<Map> map = openBytes(bytes);
        auto* classic = dynamic_cast<ClassicVectorMap*>(map.get());
        ASSERT_TRUE(classic);
        EXPECT_EQ(classic->recordOffsetWidth(), c.width);
        EXPECT_EQ(classic->xWidth(), 10u);
        EXPECT_EQ(classic->yWidth(), 3u);
        EXPECT_EQ(classic->objectDataSize(), c.dataSize);
        // Each record is 1 + 1 + 10 + 3 bits: two bytes.
        for (std::uint32_t id = 0; id < 3; ++id) EXPECT_EQ(classic->recordOffset(id), c.width ? 2 * id : 0);
        // The point comes back whatever the offsets say.
        if (c.width) {
            ObjectInfo info;
            // Two bytes a record, so 4 behind the base is the third: x = 100 + 2, y = 200 + 7.
            ASSERT_TRUE(classic->decodeObjects(classic->objectIdBase() + 4, info, os::Point(), 0, 0));
            EXPECT_EQ(info.position.x, 102);
            EXPECT_EQ(info.position.y, 207);
        }
    }
    // A range of 0 takes no bits.
    std::unique_ptr<Map> map = openBytes(tableMap(6, 0));
    EXPECT_EQ(dynamic_cast<ClassicVectorMap&>(*map).xWidth(), 0u);
}

TEST_F(ClassicObjectsTest, PointsAreShiftedByTheCoordinateBits) {
    std::unique_ptr<Map> map = openBytes(tableMap(6, 1000, 24));
    auto& classic = dynamic_cast<ClassicVectorMap&>(*map);
    EXPECT_EQ(classic.coordinateBits(), 24);
    ObjectInfo info;
    // The second record, at byte 2: x is 100 + 1 and is shifted by 31 - 24 = 7, giving 12928.
    ASSERT_TRUE(classic.decodeObjects(classic.objectIdBase() + 2, info, os::Point(), 0, 0));
    EXPECT_EQ(info.position.x, 101 << 7);
    EXPECT_EQ(info.position.y, 207 << 7);
}

TEST_F(ClassicObjectsTest, OnlyTheFirstTypeRecordIsKept) {
    OpenedMap opened = open([] {
        w::SmallMapDescription d = ::map::town();
        d.typeRecordCount = 3;
        return d;
    }());
    ASSERT_TRUE(opened.classic);
    Bytes bytes = opened.written.file.bytes;
    const std::uint32_t records = u32At(bytes, 216);
    // Fills all three records with recognisable values but spares bytes 4 to 7, the position of
    // the object table, without which the map would not open.
    for (std::uint32_t i = 0; i < 30; ++i)
        if (i < 4 || i >= 8) bytes[records + i] = static_cast<std::uint8_t>(0xA0 + i);
    std::unique_ptr<Map> map = openBytes(bytes);
    auto& classic = dynamic_cast<ClassicVectorMap&>(*map);
    EXPECT_EQ(classic.objectTablePosition(), opened.written.file.objectTable);
    ASSERT_EQ(classic.typeRecords().size(), 30u);
    // Byte 8 keeps 0xA8 and byte 9 keeps 0xA9. The rest is cleared, including the position just
    // used and the whole of the second and third record.
    for (std::uint32_t i = 0; i < 30; ++i)
        EXPECT_EQ(classic.typeRecords()[i], (i == 8 || i == 9) ? 0xA0 + i : 0) << i;
}

// Damaged and hostile files: the map format error, never a crash.
TEST_F(ClassicObjectsTest, DamagedTablesGiveTheMapFormatError) {
    const w::SmallMapFile written = w::writeSmallMap(::map::town());
    const Bytes good = written.file.bytes;
    const auto size = static_cast<std::uint32_t>(good.size());
    const std::uint32_t typeRecords = u32At(good, 216);

    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas can capture nothing and get the file size and
        // the type records' position as arguments.
        void (*damage)(Bytes&, std::uint32_t size, std::uint32_t typeRecords);
        // True if opening must already fail; otherwise the damage lies in a part that is read only
        // on demand.
        bool atOpen;
    };
    // The patched words are the type record count at 220, their position at 216, the object table
    // position at byte 4 of the first record, the coordinate bits at 36 and the offsets table at
    // 100.
    const Case cases[] = {
        {"no type records", [](Bytes& b, std::uint32_t, std::uint32_t) { putU32(b, 220, 0); }, true},
        {"type records beyond the file",
         [](Bytes& b, std::uint32_t s, std::uint32_t) { putU32(b, 216, s - 4); }, true},
        {"table header beyond the file",
         [](Bytes& b, std::uint32_t s, std::uint32_t t) { putU32(b, t + 4, s - 10); }, true},
        {"coordinate bits 32", [](Bytes& b, std::uint32_t, std::uint32_t) { b[36] = 32; }, true},
        {"offsets table cut short", [](Bytes& b, std::uint32_t s, std::uint32_t) { putU32(b, 100, s - 1); },
         false},
        {"type table count beyond the section",
         [](Bytes& b, std::uint32_t, std::uint32_t) {
             const std::uint32_t section = u32At(b, 104);
             // A count of 65535 would need at least 131070 bits, far more than the file has left.
             b[section] = 0xFF;
             b[section + 1] = 0xFF;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy, so the cases cannot influence one another.
        Bytes bytes = good;
        c.damage(bytes, size, typeRecords);
        if (c.atOpen) {
            EXPECT_THROW(openBytes(bytes), MapFormatException);
            continue;
        }
        std::unique_ptr<Map> map = openBytes(bytes);
        ASSERT_TRUE(map);
        auto& classic = dynamic_cast<ClassicVectorMap&>(*map);
        // One block serves both late cases: the cut offsets table throws in recordOffset, because
        // entry 1 lies beyond the last byte, and the excessive count throws in getTypeTable.
        EXPECT_THROW(
            {
                classic.recordOffset(1);
                classic.getTypeTable();
            },
            MapFormatException);
    }
}

}  // namespace
}  // namespace map
