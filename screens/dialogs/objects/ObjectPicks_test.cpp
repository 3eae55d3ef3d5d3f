#include "screens/dialogs/objects/ObjectPicks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/datetime/DateTime.h"
#include "base/geometry/MapUnits.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Units.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/ObjectInfo.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/testing/FakeCardServices.h"
#include "search/history/HistoryItem.h"
#include "search/history/SearchHistory.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using testing::FakeCardMap;
using testing::FakeOnlinePois;
using testing::FakePointDialogs;

// Converts metres to map units, so that the tests can state distances such as the 5 m limit of the
// online search directly.
os::Point pickMetres(float east, float north) {
    return {os::geo::metresToUnits(east), os::geo::metresToUnits(north)};
}

// The two icon bytes are chosen to show the packing: 0x21 stays the low byte, and 0x0C divided by
// 4 gives 3 as the high byte, so the recorded type is 0x0321.
class PickWaypoint final : public CardWaypoint {
public:
    os::String displayName() const override { return os::String(u"Home"); }
    os::String description() const override { return os::String(u"By the gate"); }
    os::Point position() const override { return {700, 800}; }
    std::uint8_t typeByte() const override { return 0x21; }
    std::uint8_t secondTypeByte() const override { return 0x0C; }
};

// The members are built before SetUp runs and destroyed after TearDown, root_ first in and last
// out, so the temporary root outlasts the settings and the dialogs. No pick is given dialogs_; it
// reaches them as the installed PointDialogs.
class ObjectPicksTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        // The last street is static state that would carry over from one test to the next. A
        // recognisable old value also lets a test prove that a pick left it alone.
        LastPickedStreet::set(os::String(u"stale street"), os::String(u"9"));
    }
    void TearDown() override { app::testing::dropSettings(); }

    // Loads the list anew on each call, so a test sees what the pick stored, newest entry first.
    search::HistoryList history() {
        search::HistoryList list;
        search::SearchHistory::load(&list, nullptr);
        return list;
    }

    // A map object whose details are loaded, so that nothing asks a map.
    static void named(map::MapObject& object, std::uint8_t kind, const char16_t* name, os::Point label) {
        object.kind = kind;
        map::MapObjectDetails details;
        details.name = os::String(name);
        // The name is also entered under the object's own name language, because picks look up the
        // name by language and not only in the plain field.
        details.names.add(object.nameLanguage, os::String(name));
        details.labelPoint = label;
        details.scaleByte = 0;
        object.details = details;
        object.flags |= map::MapObject::kDetailsLoaded | map::MapObject::kNamesCompleted;
    }

    os::testing::TempDeviceRoot root_;
    FakePointDialogs dialogs_;
};

// The bytes 1 and 19 lie just outside the range 2 to 18 and give 0. Inside it the code falls as
// the byte rises: 2 gives 19 - 2 = 17 and 18 gives 1, each shifted into the second byte.
TEST_F(ObjectPicksTest, DetailCodesOfTheDetailBytes) {
    const struct {
        std::uint8_t byte;
        std::int32_t code;
    } cases[] = {
        {0, 1}, {1, 0}, {2, 17 << 8}, {10, 9 << 8}, {18, 1 << 8}, {19, 0}, {255, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(pickDetailCode(c.byte), c.code) << int(c.byte);
}

// Each row gives a class and a detail byte, then the expected item type and detail value. The
// street row uses detail byte 2, which would give 17 << 8 elsewhere, to show that a street ignores
// its byte.
TEST_F(ObjectPicksTest, ItemTypesAndDetailsByClass) {
    const struct {
        std::uint8_t kind;
        std::uint8_t detail;
        std::int32_t itemType;
        std::int32_t detailValue;
    } cases[] = {
        // A settlement: item type 5 with its detail code.
        {map::MapObject::kCity, 2, kPickSettlement, 17 << 8},
        {map::MapObject::kCity, 1, kPickSettlement, 0},
        // Districts and sub-areas: 10 for a grouped code ((19 - 2) << 8 is
        // code 17 << 8, grouped), 9 for 1 or 0.
        {map::MapObject::kDistrict, 2, kPickGroupedObject, 17 << 8},
        {map::MapObject::kSubArea, 0, kPickObject, 1},
        {map::MapObject::kSubArea, 19, kPickObject, 0},
        // A street: always 2 and 5.
        {map::MapObject::kStreet, 2, kPickStreetClass, kStreetClassDetail},
        // Anything else: 9 and the detail code.
        {map::MapObject::kRegion, 0, kPickObject, 1},
        {map::MapObject::kCountry, 5, kPickObject, 14 << 8},
    };
    for (const auto& c : cases) {
        map::MapObject object;
        object.kind = c.kind;
        object.detail = c.detail;
        const PickEntry entry = pickEntryOf(object);
        EXPECT_EQ(entry.itemType, c.itemType) << int(c.kind) << " detail " << int(c.detail);
        EXPECT_EQ(entry.detail, c.detailValue) << int(c.kind) << " detail " << int(c.detail);
    }
    // 0x0C / 4 is 3, hence 0x0321. The largest second byte gives 0xFF / 4 = 0x3F, so the two top
    // bits of the packed value stay clear.
    EXPECT_EQ(waypointPickDetail(0x21, 0x0C), 0x0321);
    EXPECT_EQ(waypointPickDetail(0xFF, 0xFF), 0x3FFF);
}

TEST_F(ObjectPicksTest, MessageTitlesKeepFiftyCharacters) {
    const std::u16string fifty(50, u'a');
    // 47 + 4 = 51 characters, one over the limit. The shortened title is 47 + 3 = 50 characters
    // long, so it fits the limit itself.
    const std::u16string fiftyOne = std::u16string(47, u'b') + u"cdef";
    EXPECT_EQ(messageTitle(os::String(fifty.c_str())), os::String(fifty.c_str()));
    EXPECT_EQ(messageTitle(os::String(fiftyOne.c_str())),
              os::String((std::u16string(47, u'b') + u"...").c_str()));
    EXPECT_EQ(messageTitle(os::String()), os::String());
}

// The town serves as the street's parent, so the address part of the description has a text to
// come from without a map being asked.
TEST_F(ObjectPicksTest, AStreetClassPickLeavesAnEmptyHouseNumberAndRecordsTwoAndFive) {
    map::MapObject town;
    named(town, map::MapObject::kCity, u"Oldtown", pickMetres(0, 0));
    map::MapObject street;
    named(street, map::MapObject::kStreet, u"Mill Lane", pickMetres(10, 20));
    street.owner = &town;
    street.parent = &town;

    // The caller's point has a zero coordinate: the object's own is used.
    pickMapObject(street, os::Point{0, 5}, 0);

    EXPECT_EQ(LastPickedStreet::street(), u"Mill Lane");
    EXPECT_TRUE(LastPickedStreet::houseNumber().isEmpty());
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    // The point comes from the object's label point, not from the caller's {0, 5}: one zero
    // coordinate is enough to discard both.
    EXPECT_EQ(dialogs_.shown[0].position, pickMetres(10, 20));
    EXPECT_EQ(dialogs_.shown[0].card.name, u"Mill Lane");
    const search::HistoryList list = history();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->kind, kPickStreetClass);
    EXPECT_EQ(list[0]->type, kStreetClassDetail);
    EXPECT_EQ(list[0]->name.text(), u"Mill Lane");
    // The description repeats the name on its first line and puts the parent's name, as the
    // address, on the second.
    EXPECT_EQ(list[0]->description.text(), u"Mill Lane\nOldtown");
    EXPECT_EQ((os::Point{list[0]->x, list[0]->y}), pickMetres(10, 20));
}

TEST_F(ObjectPicksTest, ASettlementPickUsesTheCallersPointAndScale) {
    map::MapObject town;
    named(town, map::MapObject::kCity, u"Oldtown", pickMetres(0, 0));
    // Detail byte 3 gives (19 - 3) << 8, the 16 << 8 expected as the entry's type below.
    town.detail = 3;
    pickMapObject(town, pickMetres(5, 6), 7);

    // Not a street: the last street stays.
    EXPECT_EQ(LastPickedStreet::street(), u"stale street");
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].position, pickMetres(5, 6));
    const search::HistoryList list = history();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->kind, kPickSettlement);
    EXPECT_EQ(list[0]->type, 16 << 8);
    // The third argument of the pick ends up as the entry's scale, while the entry's type comes
    // from the object.
    EXPECT_EQ(list[0]->scale, 7);
}

TEST_F(ObjectPicksTest, AWaypointPickShowsItsCardAndRecordsItsIconBytes) {
    const PickWaypoint home;
    pickWaypoint(home);
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].card.source, kCardWaypoint);
    // The card points to the waypoint itself and holds no copy, so a waypoint has to live as long
    // as a card that refers to it is in use.
    EXPECT_EQ(dialogs_.shown[0].card.routePoint, &home);
    const search::HistoryList list = history();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->kind, kPickWaypoint);
    EXPECT_EQ(list[0]->type, 0x0321);
    EXPECT_EQ(list[0]->name.text(), u"Home");
    EXPECT_EQ(list[0]->description.text(), u"By the gate");
}

TEST_F(ObjectPicksTest, AMessagePickIsTitledByItsShortenedText) {
    // 47 + 4 = 51 characters: just long enough for the title to be cut, while the description must
    // still carry the whole text.
    const std::u16string text = std::u16string(47, u'x') + u"tail";
    const os::DateTime received = os::DateTime::fromUnixTime(1700000000);
    pickMessage(os::String(u"Ann"), os::String(text.c_str()), pickMetres(1, 2), 4, received);

    os::String when;
    // The expected date is built with the formatter and the current settings instead of being
    // written out, so the test doesn't depend on a date format or time zone.
    os::Units::formatDate(when, received, false);
    const os::String expected = os::String(u"Received from Ann at ")
                                    .concat(when)
                                    .concat(os::String(u":\n"))
                                    .concat(os::String(text.c_str()));
    const search::HistoryList list = history();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->name.text(), os::String((std::u16string(47, u'x') + u"...").c_str()));
    EXPECT_EQ(list[0]->description.text(), expected);
    EXPECT_EQ(list[0]->kind, kPickObject);
    EXPECT_EQ(list[0]->type, 0);
    EXPECT_EQ(list[0]->scale, 4);
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    // The card shows the same full text that the history keeps as the description; the shortened
    // form is for the title alone.
    EXPECT_EQ(dialogs_.shown[0].card.addressLine.text(), expected);
}

TEST_F(ObjectPicksTest, AddressItemsAsStreetLinesOrPlainEntries) {
    // Value 1 puts the street before the house number, which the expected name "Market Street, 4"
    // relies on.
    settings::Settings::instance().OptionPA_StreetAddressFormat.set(1);
    map::ObjectInfo record;
    record.kind = 2;
    record.typeCode = 0x1300;
    // A name that differs from the street shows which one titles the entry: the street and number
    // win, and "Town Hall" does not appear in the recorded name.
    record.name = os::String(u"Town Hall");
    record.street = os::String(u"Market Street");
    record.houseNumber = os::String(u"4");
    record.address = os::String(u"Oldtown, Shire");
    record.position = pickMetres(30, 40);

    pickAddressItem(record, 3, 0);
    EXPECT_EQ(LastPickedStreet::street(), u"stale street") << "a plain entry leaves the labels";
    // The same place twice is one history entry: the street line lies apart.
    map::ObjectInfo neighbour = record;
    // 20 m further north, far enough for the history to keep the two picks as separate entries.
    neighbour.position = pickMetres(30, 60);
    pickAddressItem(neighbour, 3, 1);
    EXPECT_EQ(LastPickedStreet::street(), u"Market Street");
    EXPECT_EQ(LastPickedStreet::houseNumber(), u"4");

    ASSERT_EQ(dialogs_.shown.size(), 2u);
    // The same record gives a different card source depending on the last argument: an address
    // card for 0, a search item card for 1.
    EXPECT_EQ(dialogs_.shown[0].card.source, kCardAddress);
    EXPECT_EQ(dialogs_.shown[1].card.source, kCardSearchItem8);
    const search::HistoryList list = history();
    ASSERT_EQ(list.size(), 2u);
    // Newest first: the street line, then the plain entry.
    EXPECT_EQ(list[0]->itemClass(), search::HistoryItem::kClassStreet);
    EXPECT_EQ(list[1]->itemClass(), search::HistoryItem::kClassSingle);
    // The item class is the difference between the two ways of recording; name, type and scale
    // come out the same.
    for (const auto& item : list) {
        EXPECT_EQ(item->name.text(), u"Market Street, 4");
        EXPECT_EQ(item->type, 0x1300);
        EXPECT_EQ(item->scale, 3);
    }
    EXPECT_EQ((os::Point{list[0]->x, list[0]->y}), pickMetres(30, 60));
    EXPECT_EQ((os::Point{list[1]->x, list[1]->y}), pickMetres(30, 40));
    EXPECT_EQ(list[1]->description.text(), u"Oldtown, Shire");

    // A house number that stands in the name.
    map::ObjectInfo number = record;
    // With this flag the name is the house number, so the separate number field is left empty and
    // 12 must be taken from the name.
    number.flags |= map::ObjectInfo::kFlagHouseInName;
    number.name = os::String(u"12");
    number.houseNumber = os::String();
    pickAddressItem(number, 3, 1);
    EXPECT_EQ(LastPickedStreet::houseNumber(), u"12");
}

TEST_F(ObjectPicksTest, ReopeningAHistoryEntryShowsItAgainAndCountsIt) {
    search::HistoryItem house;
    house.kind = search::kHistoryKindHouse;
    house.type = 0x1300;
    house.name = search::composedOf(os::String(u"Market Street, 4"));
    house.description = search::composedOf(os::String(u"Oldtown"));
    house.x = 100;
    house.y = 200;
    search::HistoryItem point;
    point.kind = search::kHistoryKindUntypedPoint;
    // Both entries share type, description and y. They differ in kind, name and x, which keeps
    // them apart in the history and selects the form of the shown text.
    point.type = house.type;
    point.name = search::composedOf(os::String(u"Bench"));
    point.description = house.description;
    point.x = 300;
    point.y = house.y;

    auto icon = std::make_shared<TypeIcon>();
    icon->entries = {7, 8};
    const TypeIconRef shared = icon;
    // Only the address of the filter matters here: the dialogs must receive the very pointer the
    // caller gave.
    const map::ObjectTypeSet filter;
    reopenHistoryItem(house, &filter, shared);
    reopenHistoryItem(point, nullptr);
    // The house is opened a second time after the bench. It must move to the front of the history
    // without adding a third entry, so three cards are shown but two entries remain.
    reopenHistoryItem(house, nullptr);

    ASSERT_EQ(dialogs_.shown.size(), 3u);
    // A house shows its name and then its description; the untyped point below shows its
    // description alone, although it has a name too.
    EXPECT_EQ(dialogs_.shown[0].card.addressLine.text(), u"Market Street, 4\nOldtown");
    EXPECT_EQ(dialogs_.shown[0].card.icon, shared);
    EXPECT_EQ(dialogs_.shown[0].filter, &filter);
    EXPECT_EQ(dialogs_.shown[0].card.source, kCardAddress);
    EXPECT_EQ(dialogs_.shown[1].card.addressLine.text(), u"Oldtown");
    EXPECT_EQ(dialogs_.shown[1].card.source, kCardBarePoint);
    EXPECT_EQ(dialogs_.shown[1].position, (os::Point{300, 200}));

    const search::HistoryList list = history();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->name.text(), u"Market Street, 4");
    EXPECT_EQ(list[1]->name.text(), u"Bench");
}

TEST_F(ObjectPicksTest, CardIconsFromTheRecordOrTheMapObject) {
    // The value already in the vector shows that icons are appended and that a card without icons
    // leaves the vector as it was.
    std::vector<std::uint32_t> icons{99};
    ObjectCard bare;
    EXPECT_EQ(cardIcons(bare, icons), 0u);
    EXPECT_EQ(icons, std::vector<std::uint32_t>{99});

    ObjectCard emptyIcon;
    // An icon that is present but has no entries counts as no icon at all.
    emptyIcon.icon = std::make_shared<TypeIcon>();
    EXPECT_EQ(cardIcons(emptyIcon, icons), 0u);

    ObjectCard withIcon;
    auto icon = std::make_shared<TypeIcon>();
    icon->entries = {3, 4, 5};
    withIcon.icon = icon;
    // The card also refers to a map object, yet its own three entries are the ones used: the map's
    // icon is a fallback and is not added to them.
    withIcon.objectRef[3] = 1;
    EXPECT_EQ(cardIcons(withIcon, icons), 3u);
    EXPECT_EQ(icons, (std::vector<std::uint32_t>{99, 3, 4, 5}));

    ObjectCard mapObject;
    mapObject.kind = 2;
    mapObject.typeCode = 0x1300;
    // This card has no icon entries but does have an object reference, so it gets one icon, the
    // number that follows from its kind and type code.
    mapObject.objectRef[2] = 77;
    icons.clear();
    EXPECT_EQ(cardIcons(mapObject, icons), 1u);
    EXPECT_EQ(icons, std::vector<std::uint32_t>{typeIconNumber(2, 0x1300)});
}

TEST_F(ObjectPicksTest, NamesOfTheVariantsOfTheCardsObject) {
    FakeCardMap map;
    map::ObjectInfo bridge;
    bridge.kind = 1;
    bridge.typeCode = 0x0500;
    bridge.position = pickMetres(0, 0);
    bridge.objectRef[2] = 5;
    bridge.objectRef[3] = 6;
    map::ObjectInfo other = bridge;
    // One differing reference word makes this another object, though its type and position are the
    // same. It is added first, so a search that ignored the reference would stop at it and return
    // one name instead of two.
    other.objectRef[2] = 9;
    map.add(other);
    const std::size_t at = map.add(bridge);
    os::LocalizedNames first, empty, second;
    first.add(os::LocalizedNames::kFallbackLanguage, os::String(u"Old Bridge"));
    second.add(os::LocalizedNames::kFallbackLanguage, os::String(u"Stone Bridge"));
    // The middle variant has no name and must be skipped without leaving an empty string in the
    // result. The names stand under the fallback language alone and are still found.
    map.variants[at] = {first, empty, second};
    map.variants[0] = {first};

    ObjectCard card;
    ObjectCard::fillFromObject(card, bridge, kCardMapObject);
    // Names are appended after whatever the caller already has, so the first of the three is the
    // one put in here.
    std::vector<os::String> names{os::String(u"kept")};
    objectNames(card, names);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[1], u"Old Bridge");
    EXPECT_EQ(names[2], u"Stone Bridge");

    // Without a map there is nothing to look up, and the list stays empty.
    map.present = false;
    names.clear();
    objectNames(card, names);
    EXPECT_TRUE(names.empty());
}

TEST_F(ObjectPicksTest, CompletingARecordFromItsMapObject) {
    FakeCardMap map;
    map::ObjectInfo object;
    object.kind = 0;
    object.typeCode = 0x2B01;
    // The object lies 2 m east and north of the record, so the match has to come from a search
    // around the position and not from equal points.
    object.position = pickMetres(2, 2);
    object.objectRef[2] = 11;
    object.objectRef[3] = 12;
    object.name = os::String(u"Riverside");
    object.place = os::String(u"Oldtown");
    object.address = os::String(u"Shire");
    object.street = os::String(u"Mill Lane");
    object.houseNumber = os::String(u"3");
    object.info = os::String(u"Rooms");
    map.add(object);

    map::ObjectInfo record;
    record.typeCode = 0x2B01;
    record.position = pickMetres(0, 0);
    record.objectRef[2] = 11;
    record.objectRef[3] = 12;
    record.level = 2;
    ASSERT_TRUE(completeFromMap(record, map));
    EXPECT_EQ(record.name, u"Riverside");
    EXPECT_EQ(record.place, u"Oldtown");
    EXPECT_EQ(record.address, u"Shire");
    EXPECT_EQ(record.street, u"Mill Lane");
    EXPECT_EQ(record.houseNumber, u"3");
    EXPECT_EQ(record.info, u"Rooms");
    ASSERT_FALSE(map.asked.empty());
    // The record's detail level, 2, is the scale level the map was asked at.
    EXPECT_EQ(map.asked.back().query.lowLevel, 2u);

    map::ObjectInfo elsewhere;
    elsewhere.objectRef[2] = 13;
    elsewhere.objectRef[3] = 12;
    elsewhere.name = os::String(u"kept");
    // No object in the map carries this reference. The call must fail and leave the texts alone,
    // so a caller can keep using the record.
    EXPECT_FALSE(completeFromMap(elsewhere, map));
    EXPECT_EQ(elsewhere.name, u"kept");
}

TEST_F(ObjectPicksTest, OnlinePoiByIdentityElseCloseByName) {
    FakeOnlinePois pois;
    OnlinePOI hotel;
    hotel.objectId = 41;
    hotel.type = OnlinePOI::kTypeCode;
    // 30 m is well outside the 5 m limit of the search by name, so a hit at this distance proves
    // that the identity was used.
    const os::Point at = pickMetres(30, 0);
    hotel.x = at.x;
    hotel.y = at.y;
    hotel.name = os::String(u"Riverside");
    hotel.stars = 4;
    pois.points.push_back(hotel);

    // Known by its identity: found 30 m away.
    ObjectCard known;
    known.name = os::String(u"Riverside");
    ObjectCard::setObjectId(known, 41);
    EXPECT_TRUE(findOnlinePoi(known, 9, OnlinePOI::kTypeCode, known.name, true));
    std::uint32_t stars = 0;
    EXPECT_TRUE(ObjectCard::stars(known, stars));
    EXPECT_EQ(stars, 4u);

    // Without the identity, 30 m is too far; 4 m is close enough.
    ObjectCard far;
    far.name = os::String(u"Riverside");
    EXPECT_FALSE(findOnlinePoi(far, 9, OnlinePOI::kTypeCode, far.name, true));
    // A failed search must not leave online values behind on the card.
    EXPECT_FALSE(ObjectCard::stars(far, stars));
    ObjectCard close = far;
    // 30 - 26 = 4 m from the hotel, inside the 5 m limit.
    close.position = pickMetres(26, 0);
    EXPECT_TRUE(findOnlinePoi(close, 9, OnlinePOI::kTypeCode, close.name, true));
    // Another name, or a type that is no online type, finds nothing.
    ObjectCard renamed = close;
    // The copy is taken after the successful search filled in the card. With its properties
    // emptied, the two searches below start without what that search left there.
    renamed.properties = os::StringMap();
    EXPECT_FALSE(findOnlinePoi(renamed, 9, OnlinePOI::kTypeCode, os::String(u"Lakeside"), true));
    EXPECT_FALSE(findOnlinePoi(renamed, 9, 0x2F00, renamed.name, true));
}

// --- The cards of history entries -------------------------------------------------------

std::unique_ptr<search::HistoryItem> entryOf(std::int32_t kind, std::int32_t type = 0x1234) {
    auto item = std::make_unique<search::HistoryItem>();
    item->name = search::composedOf(os::String(u"Cafe"));
    item->description = search::composedOf(os::String(u"Main street 1"));
    item->kind = kind;
    item->type = type;
    item->x = 100;
    item->y = -200;
    return item;
}

// Kind 1 is missing from the table because such an entry is looked up in the map; it has a test of
// its own. The kinds 11 and -1 stand for values outside the known range, which give a plain card.
TEST_F(ObjectPicksTest, TheItemKindGivesSourceKindAndFlag) {
    const struct {
        std::int32_t itemKind, kind, source;
        std::uint8_t flags;
    } cases[] = {
        {0, 0, 0, 0},  {2, 1, 0, 0},  {3, 2, 0, 0}, {4, 0, 4, 0}, {5, 0, 0, 0},
        {6, 0, 1, 0},  {7, 2, 2, 0},  {8, 0, 3, 0}, {9, 0, 5, 0}, {10, 0, 0, ObjectCard::kMarine},
        {11, 0, 0, 0}, {-1, 0, 0, 0},
    };
    FakeCardMap map;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.itemKind);
        // The entry is a temporary that is gone after this statement, so the checks below also
        // need the card to hold its own texts.
        const ObjectCard card = objectCardOfHistoryItem(*entryOf(c.itemKind));
        EXPECT_EQ(card.kind, c.kind);
        EXPECT_EQ(card.source, c.source);
        EXPECT_EQ(card.flags, c.flags);
        EXPECT_EQ(card.position, (os::Point{100, -200}));
        EXPECT_EQ(card.name, u"Cafe");
        EXPECT_EQ(card.addressLine.text(), u"Main street 1");
        // For a waypoint the type is rearranged: 0x1234 keeps 0x34 as its low byte, and 0x12 moves
        // up to bit 10 as 0x4800, together 0x4834. Other kinds keep the type as it is.
        EXPECT_EQ(card.typeCode, c.itemKind == 4 ? 0x4834 : 0x1234);
    }
    // Only object entries (kind 1) ask the map.
    EXPECT_TRUE(map.asked.empty());

    // Pairs of argument and expected result; 4 and -1 lie outside the range 0 to 3 and give 0.
    const std::int32_t levels[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& l : levels) EXPECT_EQ(ObjectCard::detailsKindOf(l[0]), l[1]) << l[0];
    // Again argument and expected result: the kinds 3 and 7 share group 2, and a kind without a
    // group gives 0.
    const std::int32_t groups[][2] = {{2, 1}, {3, 2}, {7, 2}, {1, 0}, {4, 0}, {-1, 0}};
    for (const auto& g : groups) EXPECT_EQ(mainMenuGroupOf(g[0]), g[1]) << g[0];
}

// The result joins three parts. In the fifth row they are 0x0300 kept from the word, 0x00FF from
// the low byte of the detail and 0x3F00 shifted up by two bits to 0xFC00, together 0xFFFF.
TEST_F(ObjectPicksTest, WaypointTypeWords) {
    const struct {
        std::uint16_t word, detail, expected;
    } words[] = {
        {0x0000, 0x00AB, 0x00AB}, {0x0000, 0x0100, 0x0400},  // detail bit 8 goes to bit 10
        {0x0000, 0x3F00, 0xFC00},                            // bits 8-13 fill bits 10-15
        {0x0000, 0xC000, 0x0000},                            // bits 14 and 15 are dropped
        {0x0300, 0x3FFF, 0xFFFF},                            // bits 8 and 9 keep their value
        {0xFCFF, 0x0001, 0x0001},                            // everything else is replaced
    };
    for (const auto& w : words) {
        EXPECT_EQ(poiTypeWord(w.word, w.detail), w.expected) << std::hex << w.word << " " << w.detail;
    }
}

TEST_F(ObjectPicksTest, AnObjectEntryIsCompletedFromTheMapWhenFound) {
    FakeCardMap map;
    map::ObjectInfo cafe;
    cafe.kind = 0;
    cafe.typeCode = 0x1234;
    // Position, type code and name equal those of entryOf, so this object qualifies as the one
    // behind the entry.
    cafe.position = os::Point{100, -200};
    cafe.name = os::String(u"Cafe");
    cafe.address = os::String(u"Map address");
    cafe.street = os::String(u"Main Street");
    map.add(cafe);
    const ObjectCard completed = objectCardOfHistoryItem(*entryOf(search::kHistoryKindPoint));
    EXPECT_EQ(completed.address, u"Map address");
    EXPECT_EQ(completed.street, u"Main Street");
    ASSERT_FALSE(map.asked.empty());
    EXPECT_EQ(map.asked.back().query.lowLevel, 0u);

    // Another name at the point: the card stays as built.
    map.objects[0].name = os::String(u"Bakery");
    const ObjectCard asBuilt = objectCardOfHistoryItem(*entryOf(search::kHistoryKindPoint));
    EXPECT_EQ(asBuilt.name, u"Cafe");
    EXPECT_TRUE(asBuilt.address.isEmpty());
    EXPECT_EQ(asBuilt.addressLine.text(), u"Main street 1");
}

// Records what the details action asks for and shows, and answers with fixed values so that the
// caller's handling can be checked.
class DetailsServices final : public HistoryDetailsServices {
public:
    std::vector<ObjectCard> nearbyCards(const ObjectCard& card, std::int32_t maximum) override {
        nearbyMaximum = maximum;
        // Returns the entry's card followed by extra blank ones and disregards the maximum, so
        // that the caller's own limit is put to the test.
        std::vector<ObjectCard> cards(extra, ObjectCard());
        cards.insert(cards.begin(), card);
        return cards;
    }
    std::int32_t runDetails(const std::vector<ObjectCard>& cards, const os::Point& point) override {
        ++runs;
        shown = cards;
        position = point;
        // A fixed answer that is neither 0 nor the default 1 card count, to show that it is passed
        // back unchanged.
        return 2;
    }

    std::size_t extra = 1;
    std::int32_t nearbyMaximum = 0;
    std::int32_t runs = 0;
    std::vector<ObjectCard> shown;
    os::Point position{-1, -1};
};

TEST_F(ObjectPicksTest, TheDetailsShowAtMostTenCardsAtTheEntrysPosition) {
    DetailsServices services;
    // Kind 7 is completed neither from the map nor online, so this test needs no fake map.
    std::unique_ptr<search::HistoryItem> owned = entryOf(7);
    search::HistoryItem& entry = *owned;
    entry.x = 5;
    entry.y = 6;
    entry.name = search::composedOf(os::String(u"Second"));
    EXPECT_EQ(showHistoryItemDetails(entry, services), 2);
    EXPECT_EQ(services.nearbyMaximum, 10);
    EXPECT_EQ(services.runs, 1);
    EXPECT_EQ(services.position, (os::Point{5, 6}));
    ASSERT_EQ(services.shown.size(), 2u);
    EXPECT_EQ(services.shown[0].name, u"Second");

    // A list longer than asked for is cut; an empty one shows the entry alone.
    services.extra = 14;
    showHistoryItemDetails(entry, services);
    EXPECT_EQ(services.shown.size(), 10u);
    class Nothing final : public HistoryDetailsServices {
    public:
        std::vector<ObjectCard> nearbyCards(const ObjectCard&, std::int32_t) override { return {}; }
        std::int32_t runDetails(const std::vector<ObjectCard>& cards, const os::Point&) override {
            // Answers with the number of cards, so the 1 expected below means that the entry's own
            // card was supplied when the service found none.
            return static_cast<std::int32_t>(cards.size());
        }
    } nothing;
    EXPECT_EQ(showHistoryItemDetails(entry, nothing), 1);
}

}  // namespace
}  // namespace screens
