/*
 * Checks that handle records match, byte for byte, those of a separate writer, and that they read
 * back as the objects they were made from. The usual path is to build objects, write them, clear
 * the registry and read, since an object still registered would be returned as found and the
 * record's fields would go untested. Other tests feed records with a wrong stamp, damage, missing
 * bytes or too great a length and expect null. The fixture's map and the writer have to use the
 * same stamp, or the check values differ.
 */
#include "map/formats/objects/MapObjectHandleRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "map/formats/objects/MapObject.h"
#include "map/testing/ObjectMap.h"
#include "mapwriter/HandleRecordWriter.h"

namespace map {
namespace {

using writer::HandleDamage;
using writer::HandleEntry;
using writer::HandleGeometry;
using writer::HandleObject;

constexpr std::uint32_t kStamp = 0x600DF00D;

std::vector<std::uint8_t> bytesOf(const os::ByteBuffer& buffer) {
    return std::vector<std::uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

// What the writer makes of an object, field for field.
HandleObject described(const MapObject& o, bool subData, bool ambiguous) {
    HandleObject h;
    h.mapNumber = o.mapNumber;
    h.objectId = o.objectId;
    // Handed over as it stands, 0xFFFFFFFF included, although the record holds 0 for it; the byte
    // comparison passes only if the writer makes the same change.
    h.dataReference = o.dataReference;
    h.kind = o.kind;
    if (o.flags & MapObject::kGeometrySet) {
        h.geometry =
            HandleGeometry{o.position.x, o.position.y, o.bounds.x0, o.bounds.y0, o.bounds.x1, o.bounds.y1};
    }
    h.nameLanguage = o.nameLanguage;
    h.typeCode = o.typeCode;
    h.detail = o.detail;
    h.subData = subData;
    h.ambiguous = ambiguous;
    return h;
}

class HandleRecordTest : public ::testing::Test {
protected:
    HandleRecordTest() {
        registry.clear();
        map.stamp = kStamp;
    }
    // The registry is one instance shared by the tests, so it is emptied on both sides of each.
    // This body runs before the members are destroyed, so the map still exists while the objects
    // go.
    ~HandleRecordTest() override { registry.clear(); }

    // An unplaced city makes a 32-byte record and a placed one 56 bytes, which is how the tests
    // choose between the two sizes.
    MapObject* city(std::uint32_t id, bool placed = false) {
        const os::Point p{100, 200};
        const os::Rect b(90, 190, 110, 210);
        return registry.obtain(nullptr, 3, id, 0, placed ? &p : nullptr, placed ? &b : nullptr, 1031, 0x0400,
                               6, MapObject::kCity, false);
    }
    // The default reference is the value for none, so writing such a street asks for its sub-data;
    // one with a reference like 0x1234 is written without asking.
    MapObject* street(MapObject* parent, std::uint32_t id, std::uint32_t reference = 0xFFFFFFFF) {
        return registry.obtain(parent, 3, id, reference, nullptr, nullptr, 1031, 0x0500, 1,
                               MapObject::kStreet, false);
    }
    // Reads from a heap copy of exactly the record's size, so that a read
    // past its end is a sanitizer report.
    MapObject* read(const std::vector<std::uint8_t>& bytes, MapObject* parent = nullptr) {
        auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), copy.get());
        // For an empty vector the zero-length array still gives a non-null pointer, so it is the
        // length test in read that refuses it.
        return MapObjectHandleRecord::read(copy.get(), static_cast<std::uint32_t>(bytes.size()), parent);
    }

    testing::ObjectMap map;
    MapObjectRegistry& registry = MapObjectRegistry::instance();
};

TEST_F(HandleRecordTest, RecordsOf36And60BytesMatchTheWriterAndReadBack) {
    for (bool placed : {false, true}) {
        SCOPED_TRACE(placed);
        registry.clear();
        MapObject* object = city(77, placed);
        const std::vector<std::uint8_t> bytes = bytesOf(MapObjectHandleRecord::write(object, true));
        // 32 or 56 bytes of record and 4 of check value; the city has no parent to add, though
        // withParent is set.
        ASSERT_EQ(bytes.size(), placed ? 60u : 36u);
        // No data reference: the sub-data answer is kept (none here).
        EXPECT_EQ(bytes,
                  writer::writeHandleRecord({{described(*object, false, false), std::nullopt}}, kStamp));
        // With a single object and no parent, the two forms differ by the four check bytes alone.
        EXPECT_EQ(bytesOf(MapObjectHandleRecord::writeOne(object, true)),
                  std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 4));

        registry.clear();
        MapObject* back = read(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->objectId, 77u);
        EXPECT_EQ(back->mapNumber, 3);
        EXPECT_EQ(back->kind, MapObject::kCity);
        EXPECT_EQ(back->nameLanguage, 1031);
        EXPECT_EQ(back->typeCode, 0x0400u);
        EXPECT_EQ(back->detail, 6);
        EXPECT_EQ((back->flags & MapObject::kGeometrySet) != 0, placed);
        if (placed) {
            EXPECT_EQ(back->position, (os::Point{100, 200}));
            EXPECT_EQ(back->bounds, (os::Rect(90, 190, 110, 210)));
        }
        // One object only: the check bytes left behind the record did not turn into a chain
        // member.
        EXPECT_EQ(registry.objectCount(), 1u);
    }
    EXPECT_TRUE(MapObjectHandleRecord::write(nullptr, true).size() == 0);
    EXPECT_TRUE(MapObjectHandleRecord::writeOne(nullptr, false).size() == 0);
}

TEST_F(HandleRecordTest, ARecordOfAnotherAtlasReadsAsNothing) {
    const std::vector<std::uint8_t> bytes = bytesOf(MapObjectHandleRecord::write(city(5), false));
    registry.clear();
    map.stamp = kStamp + 1;
    EXPECT_EQ(read(bytes), nullptr);
    // Putting the stamp back shows that the bytes themselves were good and that the stamp alone
    // caused the refusal.
    map.stamp = kStamp;
    EXPECT_NE(read(bytes), nullptr);
}

TEST_F(HandleRecordTest, AStreetWithItsParentsAndItsChainMembersInHandleOrder) {
    MapObject* townA = city(7, true);
    MapObject* townB = city(9);
    MapObject* head = street(townA, 40, 0);
    MapObject* late = street(townB, 60, 0x1234);
    MapObject* early = street(townB, 50, 0xFFFFFFFF);
    // The same identity as early under another parent: written once.
    MapObject* twin = street(townA, 50, 0);
    // Linked as 60, 50, 50 on purpose, so that the expected order of 40, 50, 60 can come only from
    // the sorting in write.
    head->linkParts(late);
    head->linkParts(early);
    head->linkParts(twin);
    map.subData[{head, 0}] = true;

    const std::vector<std::uint8_t> bytes = bytesOf(MapObjectHandleRecord::write(head, true));
    const HandleObject townADescribed = described(*townA, false, false);
    const HandleObject townBDescribed = described(*townB, false, false);
    const std::vector<HandleEntry> expected = {
        {described(*head, true, false), townADescribed},
        {described(*early, true, false), townBDescribed},
        {described(*late, false, false), townBDescribed},
    };
    EXPECT_EQ(bytes, writer::writeHandleRecord(expected, kStamp));
    // Offset 6 holds the low byte of the parent's length: the placed town behind the head takes 56
    // bytes, the unplaced one behind the others 32.
    EXPECT_EQ(bytes[6], 56);

    registry.clear();
    MapObject* back = read(bytes);
    ASSERT_NE(back, nullptr);
    std::vector<std::uint32_t> chain;
    for (MapObject* m = back->chainHead; m; m = m->nextPart) {
        chain.push_back(m->objectId);
        ASSERT_NE(m->parent, nullptr);
        EXPECT_EQ(m->parent->kind, MapObject::kCity);
        // A street's parent is known by its data reference too.
        EXPECT_TRUE(m->parent->identityFlag);
    }
    // parse makes the objects from the last record back to the first, 60, 50, 40, so this order
    // comes from the linking and not from the order of creation.
    EXPECT_EQ(chain, (std::vector<std::uint32_t>{40, 50, 60}));
    EXPECT_EQ(back->chainHead, back);
    EXPECT_EQ(back->parent->objectId, 7u);
    EXPECT_EQ(back->parent->position, (os::Point{100, 200}));
    // The two towns' records made two objects, whose chains are joined as
    // their streets' are.
    EXPECT_EQ(back->nextPart->parent->objectId, 9u);
    EXPECT_EQ(back->nextPart->parent->chainHead, back->parent->chainHead);
    EXPECT_EQ(back->subDataState(), MapObject::kSubDataPresent);
    EXPECT_EQ(back->nextPart->nextPart->dataReference, 0x1234u);
    // 0xFFFFFFFF went out as 0 and comes back as 0.
    EXPECT_EQ(back->nextPart->dataReference, 0u);
    // Three streets and two towns. Town 9 stands in the bytes twice, but its second record finds
    // the object that the first one made.
    EXPECT_EQ(registry.objectCount(), 5u);
}

TEST_F(HandleRecordTest, AnObjectThatExistsIsReturnedAsItIs) {
    MapObject* town = city(7);
    MapObject* a = street(town, 40);
    MapObject* b = street(town, 41);
    a->linkParts(b);
    const std::vector<std::uint8_t> bytes = bytesOf(MapObjectHandleRecord::write(a, false));
    // Only the head exists now: reading finds it, reads no further and
    // leaves its chain as it is.
    registry.clear();
    // The record was written without a parent, so the town made again here is handed to read for
    // the lookup.
    town = city(7);
    MapObject* existing = street(town, 40);
    EXPECT_EQ(read(bytes, town), existing);
    EXPECT_EQ(existing->nextPart, nullptr);
    // The town and street 40; a third object would mean that the record of street 41 had been read
    // as well.
    EXPECT_EQ(registry.objectCount(), 2u);
}

TEST_F(HandleRecordTest, TheAmbiguousNameFlagComesBackOnTheChainHeadWithOwnersMerged) {
    MapObject* town = city(7);
    MapObject* a = street(town, 40);
    MapObject* b = street(town, 41);
    a->linkParts(b);
    a->flags |= MapObject::kAmbiguousName;
    const std::vector<std::uint8_t> bytes = bytesOf(MapObjectHandleRecord::write(a, true));
    // Only the head writes the flag.
    EXPECT_EQ(bytes[29] & 2, 2);
    EXPECT_EQ(bytes[64 + 29] & 2, 0);

    registry.clear();
    // Both streets have the same town, so a merge would show little in the objects; a rise in the
    // map's owner queries during the read shows that the owners were asked for.
    const int ownerQueries = map.ownerQueries;
    MapObject* back = read(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->chainHead->flags & MapObject::kAmbiguousName, 0);
    EXPECT_GT(map.ownerQueries, ownerQueries);
}

TEST_F(HandleRecordTest, RecordsThatDoNotHoldTogetherReadAsNothing) {
    HandleObject object;
    object.mapNumber = 3;
    object.objectId = 40;
    object.kind = MapObject::kStreet;
    HandleObject parent;
    parent.mapNumber = 3;
    parent.objectId = 7;
    parent.kind = MapObject::kCity;
    const std::vector<HandleEntry> entries = {{object, parent}, {object, parent}};
    // The undamaged record reads.
    ASSERT_NE(read(writer::writeHandleRecord(entries, kStamp)), nullptr);

    const HandleDamage damages[] = {
        HandleDamage::ShortRecord,   HandleDamage::WrongMagic,          HandleDamage::OldVersion,
        HandleDamage::OddSize,       HandleDamage::SizeWithoutGeometry, HandleDamage::GeometryWithoutSize,
        HandleDamage::ParentPastEnd, HandleDamage::OddParentLength,     HandleDamage::ParentWithParent,
        HandleDamage::OtherStamp,
    };
    for (HandleDamage damage : damages) {
        SCOPED_TRACE(static_cast<int>(damage));
        registry.clear();
        EXPECT_EQ(read(writer::damagedHandleRecord(entries, damage, kStamp)), nullptr);
        // An empty registry shows that the refusal came before any object was obtained, not
        // halfway through building the chain.
        EXPECT_EQ(registry.objectCount(), 0u);
    }

    // Lengths the check value alone cannot refuse: 11 bytes and fewer, and
    // sealed pieces of 12 to 31 bytes of a good record.
    const std::vector<std::uint8_t> good = writer::writeHandleRecord({{object, std::nullopt}}, kStamp);
    for (std::size_t n = 0; n < 32; ++n) {
        std::vector<std::uint8_t> piece(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        // Cutting to n - 4 and sealing again gives n bytes with a matching check value. From 12
        // on, read therefore gets past the seal, and the 32-byte minimum in recordFits has to
        // refuse the piece.
        if (n >= 4) {
            piece.resize(n - 4);
            writer::sealHandleRecord(piece, kStamp);
        }
        EXPECT_EQ(read(piece), nullptr) << n;
        EXPECT_EQ(MapObjectHandleRecord::parse(piece.data(), static_cast<std::uint32_t>(n), nullptr, false),
                  nullptr)
            << n;
    }
    // The length is that of a good plain record, so only the null test can refuse this call.
    EXPECT_EQ(MapObjectHandleRecord::read(nullptr, 36, nullptr), nullptr);
    EXPECT_EQ(registry.objectCount(), 0u);
}

TEST_F(HandleRecordTest, AVeryLongChainIsRefusedRatherThanNested) {
    HandleObject object;
    object.kind = MapObject::kStreet;
    std::vector<HandleEntry> entries;
    for (std::uint32_t id = 0; id < 2050; ++id) {
        object.objectId = id;
        entries.push_back({object, std::nullopt});
    }
    // 2050 records of 32 bytes and the check value make 65604 bytes, over the limit of 65536. The
    // 2000 below make 64004, which is accepted and nests one parse call for each record.
    EXPECT_EQ(read(writer::writeHandleRecord(entries, kStamp)), nullptr);
    entries.resize(2000);
    MapObject* back = read(writer::writeHandleRecord(entries, kStamp));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(registry.objectCount(), 2000u);
}

}  // namespace
}  // namespace map
