// The orders of result cards, the cards around a point, the merge of a map
// search with the online points, the online source and the result list
// adapter's texts.
#include "screens/dialogs/objects/SearchResultLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Geo.h"
#include "base/text/SearchPattern.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/testing/FakeCardServices.h"
#include "screens/testing/ObjectRecordFakes.h"
#include "settings/Settings.h"

namespace screens {
namespace {

// SetUp makes this the map language and placeAt files its names under it, so a lookup in the map
// language finds them.
constexpr std::uint16_t kGerman = 1031;
// Map units per metre near the equator.
constexpr double kUnitsPerMetre = 1.0 / static_cast<double>(os::geo::metresPerUnit);
// At x 0 on the equator a longitude step is not shortened by the cosine, so metresEast(30) is 30 m
// from here.
const os::Point kCenter{0, 0};

// Copies by length into a standard string, which gtest can compare and print.
std::u16string text16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// The cast drops the fraction, so a point may lie up to one map unit short of the metres asked
// for; checks in metres therefore allow a tolerance. Negative metres lead west.
os::Point metresEast(double metres) {
    return os::Point{static_cast<std::int32_t>(metres * kUnitsPerMetre), 0};
}

// Position and reference point start out the same; a test that needs to tell them apart moves
// refPoint afterwards. An empty name adds no entry to names either, which leaves an object with no
// name in any language. The name must not be null, as its first character is read.
map::ObjectInfo placeAt(const char16_t* name, double metres, std::int32_t kind = 0,
                        std::uint16_t type = 0x2B00) {
    map::ObjectInfo r;
    r.kind = kind;
    r.typeCode = type;
    r.name = os::String(name);
    r.position = metresEast(metres);
    r.refPoint = r.position;
    if (*name != 0) r.names.add(kGerman, os::String(name));
    return r;
}

// The distance is stored as given, already squared, and is not worked out from a position. The
// position is not set here, so tests that search around a card fill it in themselves.
ObjectCard cardOf(const char16_t* name, std::int32_t kind, const char16_t* street, const char16_t* house,
                  std::int64_t distance, bool chosen = false) {
    ObjectCard c;
    c.kind = kind;
    c.typeCode = 0x2B00;
    c.name = os::String(name);
    c.street = os::String(street);
    c.houseNumber = os::String(house);
    c.squaredDistance = distance;
    if (chosen) c.flags |= ObjectCard::kChosen;
    return c;
}

// Keeps the order of the cards, so one comparison checks which cards came, how many and in what
// sequence.
std::vector<std::u16string> namesOf(const std::vector<ObjectCard>& cards) {
    std::vector<std::u16string> out;
    for (const ObjectCard& c : cards) out.push_back(text16(c.name));
    return out;
}

// The fakes are not handed to the functions under test: a test fills them before the call and
// afterwards reads what they were asked, for example map_.asked.
class ResultLists : public ::testing::Test {
protected:
    // The settings are renewed before the language is written, so the value lands in the settings
    // the test goes on to use.
    void SetUp() override {
        app::testing::freshSettings();
        settings::Settings::instance().MapLanguage.set(kGerman);
    }
    void TearDown() override { app::testing::dropSettings(); }

    testing::FakeCardMap map_;
    testing::FakeTypeTexts types_;
    testing::FakeOnlinePois online_;
    testing::FakeResultListMap results_;
};

TEST_F(ResultLists, CardOrderPutsTheBaseCardFirstThenItsStreetLineByKindThenTheNearer) {
    const CardOrder line(os::String(u"Ring"), os::String(u"4"));
    const CardOrder noHouse(os::String(u"Ring"), os::String());
    // The result is -1 when a comes first, 1 when b does and 0 for a tie. The table refers to the
    // two orders rather than copying them, so both must outlive it. The last case guards the width
    // of the comparison: cut to 32 bits, 0x100000000 would become 0 and wrongly win over
    // 0xFFFFFFFF.
    const struct Case {
        const char* what;
        const CardOrder& order;
        ObjectCard a, b;
        int result;
    } cases[] = {
        {"the base card before a nearer one", line, cardOf(u"a", 0, u"", u"", 90, true),
         cardOf(u"b", 0, u"", u"", 1), -1},
        {"the base card as b", line, cardOf(u"a", 0, u"", u"", 1), cardOf(u"b", 0, u"", u"", 90, true), 1},
        {"the street line before a nearer card", line, cardOf(u"a", 1, u"Ring", u"4", 90),
         cardOf(u"b", 0, u"Ring", u"5", 1), -1},
        {"among the street line a point before an area", line, cardOf(u"a", 2, u"Ring", u"4", 1),
         cardOf(u"b", 0, u"Ring", u"4", 90), 1},
        {"kinds 2 and 3 are one class, then distance", line, cardOf(u"a", 3, u"Ring", u"4", 1),
         cardOf(u"b", 2, u"Ring", u"4", 90), -1},
        {"an area before a line", line, cardOf(u"a", 1, u"Ring", u"4", 1), cardOf(u"b", 2, u"Ring", u"4", 90),
         1},
        {"without a house number only distance counts", noHouse, cardOf(u"a", 1, u"Ring", u"", 90),
         cardOf(u"b", 0, u"Gasse", u"", 1), 1},
        {"equal distances", noHouse, cardOf(u"a", 1, u"", u"", 7), cardOf(u"b", 0, u"", u"", 7), 0},
        {"distances beyond 32 bits", noHouse, cardOf(u"a", 0, u"", u"", 0x100000000LL),
         cardOf(u"b", 0, u"", u"", 0xFFFFFFFFLL), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.order.compare(c.a, c.b), c.result);
    }
    // A street without a house number makes no street line; both parts are needed.
    EXPECT_TRUE(line.hasStreetLine());
    EXPECT_FALSE(noHouse.hasStreetLine());
}

TEST_F(ResultLists, DistanceOrderScalesLongitudeByTheSquaredCosineAndSortsNearestFirst) {
    const DistanceOrder equator(os::Point{0, 0});
    // At latitude 0 the cosine is 1, so the offsets 3 and 4 give 9 + 16 = 25.
    EXPECT_EQ(equator.squaredDistance({3, 4}), 25);
    // 60 degrees north: a third of half a turn.
    const DistanceOrder north(os::Point{0, 0x40000000 / 3});
    // Both points share the latitude, so only the 1000 units of longitude count. The cosine of 60
    // degrees is 0.5, its square 0.25, and 1000 * 1000 * 0.25 = 250000. The tolerance absorbs
    // rounding.
    EXPECT_NEAR(static_cast<double>(north.squaredDistance({1000, 0x40000000 / 3})), 250000.0, 50.0);
    // Across the whole world the square stays in range.
    EXPECT_GT(equator.squaredDistance({0x7FFFFFFF, 0x3FFFFFFF}), 0);

    std::vector<OnlinePOI> pois(3);
    pois[0].name = os::String(u"far");
    pois[0].x = 900;
    pois[1].name = os::String(u"near");
    pois[1].y = -10;
    pois[2].name = os::String(u"middle");
    pois[2].x = -300;
    // The squared distances are 810000 for far, 100 for near and 90000 for middle, so the sign of
    // an offset plays no part.
    sortOnlinePois(pois, equator);
    EXPECT_EQ(text16(pois[0].name), u"near");
    EXPECT_EQ(text16(pois[1].name), u"middle");
    EXPECT_EQ(text16(pois[2].name), u"far");
    // Equal distances give 1 here and not 0, unlike CardOrder, so a 0 cannot be used to detect a
    // tie.
    EXPECT_EQ(equator.compare(pois[0], pois[0]), 1);
}

TEST_F(ResultLists, ObjectsNearListsEachNamedObjectOnceWithItsExtrasAndDistance) {
    os::StringMap phone;
    phone.set(os::String(u"PHONE_ID"), os::String(u"123"));
    map::ObjectInfo inn = placeAt(u"Inn", 30);
    inn.refPoint = metresEast(20);
    map_.add(inn, phone);
    // The record's own name stays empty; the card has to take its name from the entry in the map
    // language.
    map::ObjectInfo mapNamed = placeAt(u"", 40);
    mapNamed.names.add(kGerman, os::String(u"Bäckerei"));
    map_.add(mapNamed);
    map_.add(placeAt(u"", 50));     // no name at all
    map_.add(placeAt(u"Inn", 30));  // the same again
    map_.add(placeAt(u"Far", 400));

    // Starts with two blank cards to show that the list is replaced and not appended to. Two is
    // also the expected size, so the names below are what tells old cards from new.
    std::vector<ObjectCard> cards(2);
    objectsNear(kCenter, 100, cards);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(text16(cards[0].name), u"Inn");
    EXPECT_EQ(text16(cards[1].name), u"Bäckerei");
    os::String value;
    EXPECT_TRUE(cards[0].properties.get(os::String(u"PHONE_ID"), value));
    EXPECT_EQ(text16(value), u"123");
    // Measured from the reference point, not the position.
    EXPECT_EQ(cards[0].squaredDistance, DistanceOrder(kCenter).squaredDistance(inn.refPoint));
    EXPECT_EQ(cards[0].source, kCardMapObject);
    ASSERT_FALSE(map_.asked.empty());
    // The query covers objects of all types, and its radius is the 100 passed in.
    EXPECT_TRUE(map_.asked.back().allTypes);
    EXPECT_FLOAT_EQ(map_.asked.back().query.radius, 100.0f);
}

TEST_F(ResultLists, CardsAroundMarksTheBaseCardAndTakesItsPlace) {
    // The distance 12345 is deliberately stale: as the centre of its own list the card must come
    // back with 0.
    ObjectCard base = cardOf(u"Inn", 0, u"", u"", 12345);
    base.position = metresEast(1000);
    base.properties.set(os::String(u"WEBPAGE_ID"), os::String(u"https://inn.example"));

    // Nothing within 500 m: the base card alone.
    std::vector<ObjectCard> cards;
    cardsAround(base, 5, cards);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_TRUE(cards[0].chosen());
    EXPECT_EQ(cards[0].squaredDistance, 0);
    // Neither the 100 m nor the 500 m query found the five wanted objects, so both were made.
    EXPECT_EQ(map_.asked.size(), 2u);

    // The base card's own object is replaced by it, not listed twice.
    map_.add(placeAt(u"Inn", 1010));
    // Seen from the base card at 1000 m, Mill is 50 m away and Church 30 m. Mill is added first,
    // so the expected order can only come from sorting.
    map_.add(placeAt(u"Mill", 1050));
    map_.add(placeAt(u"Church", 1030));
    map_.asked.clear();
    // The count decides whether the search widens and does not cap the list: two are wanted, yet
    // all three objects found within 100 m come back.
    cardsAround(base, 2, cards);
    EXPECT_EQ(map_.asked.size(), 1u);  // 100 m gave enough
    EXPECT_EQ(namesOf(cards), (std::vector<std::u16string>{u"Inn", u"Church", u"Mill"}));
    EXPECT_TRUE(cards[0].chosen());
    EXPECT_EQ(cards[0].squaredDistance, 0);
    // The web page exists only on the base card, which shows that the card itself took the place
    // of the map's Inn and not the other way round.
    EXPECT_EQ(text16(cards[0].properties.find(os::String(u"WEBPAGE_ID"))->value), u"https://inn.example");
    EXPECT_FALSE(cards[1].chosen());

    // Too few within 100 m: the 500 m answer replaces them.
    map_.add(placeAt(u"Station", 1300));
    map_.asked.clear();
    // Station is 300 m from the base card, so the first query finds three of the four wanted. Were
    // the second answer appended to the first, Church and Mill would be listed twice.
    cardsAround(base, 4, cards);
    ASSERT_EQ(map_.asked.size(), 2u);
    EXPECT_FLOAT_EQ(map_.asked[1].query.radius, 500.0f);
    EXPECT_EQ(namesOf(cards), (std::vector<std::u16string>{u"Inn", u"Church", u"Mill", u"Station"}));
}

TEST_F(ResultLists, CardsAroundAnAddressPutItsStreetLineFirst) {
    ObjectCard base = cardOf(u"Ring 4", 1, u"Ring", u"4", 0);
    base.position = metresEast(0);
    map::ObjectInfo near = placeAt(u"Kiosk", 5);
    // Kind 2 at 40 m against kind 0 at 60 m with the same address: the kind has to outweigh the
    // distance.
    map::ObjectInfo area = placeAt(u"Block", 40, 2);
    area.street = os::String(u"Ring");
    area.houseNumber = os::String(u"4");
    map::ObjectInfo point = placeAt(u"Shop", 60, 0);
    point.street = os::String(u"Ring");
    point.houseNumber = os::String(u"4");
    map_.add(near);
    map_.add(area);
    map_.add(point);
    std::vector<ObjectCard> cards;
    cardsAround(base, 3, cards);
    // The base card leads because it is chosen. Shop and Block share Ring 4, and Shop's kind 0
    // goes before Block's kind 2. Kiosk has no address and comes last although it is only 5 m
    // away.
    EXPECT_EQ(namesOf(cards), (std::vector<std::u16string>{u"Ring 4", u"Shop", u"Block", u"Kiosk"}));
}

TEST_F(ResultLists, MergeResultsSkipsRepeatsStopsBeyondTheLimitAndKeepsTheBaseCard) {
    os::StringMap fax;
    fax.set(os::String(u"FAX_ID"), os::String(u"99"));
    results_.add(placeAt(u"Inn", 10), 10);
    // One metre apart and with the same name, the two count as one object; the nearer one is kept.
    results_.add(placeAt(u"Inn", 11), 11);  // the same object from another map
    map::ObjectInfo mill = placeAt(u"Mill", 30);
    results_.add(mill, 30, fax);
    results_.add(placeAt(u"Edge", 50), 50);  // at the limit: taken
    results_.add(placeAt(u"Beyond", 60), 60);
    OnlinePOI hotel;
    hotel.name = os::String(u"Seaview");
    hotel.objectId = 7;
    const os::Point hotelAt = metresEast(20);
    hotel.x = hotelAt.x;
    hotel.y = hotelAt.y;
    online_.points.push_back(hotel);

    ObjectCard base;
    // The base card is built from the same record as the Mill result, so the merge can recognise
    // that result as the base card. The phone number and address line added next exist only on the
    // card, the fax number only on the result.
    ObjectCard::fillFromObject(base, mill, kCardMapObject);
    base.properties.set(os::String(u"PHONE_ID"), os::String(u"5"));
    base.addressLine.append(os::String(u"Mill Lane"), os::String());

    const os::PatternMatcher pattern(os::SearchPattern(os::String(), true), true, -1);
    std::vector<ObjectCard> cards;
    mergeResults(kCenter, 50, base, pattern, nullptr, 10, cards);
    // Mill leads as the base card despite its 30 m. The others follow by distance, with the online
    // point at 20 m sorted in between Inn at 10 m and Edge at 50 m. Beyond, at 60 m, is past the
    // limit of 50.
    EXPECT_EQ(namesOf(cards), (std::vector<std::u16string>{u"Mill", u"Inn", u"Seaview", u"Edge"}));
    ASSERT_EQ(cards.size(), 4u);
    // The base card's own texts stay, the result's are added.
    EXPECT_EQ(text16(cards[0].properties.find(os::String(u"PHONE_ID"))->value), u"5");
    EXPECT_EQ(text16(cards[0].properties.find(os::String(u"FAX_ID"))->value), u"99");
    EXPECT_EQ(text16(cards[0].addressLine.text()), u"Mill Lane");
    // Unlike cardsAround, the merge puts the base card first without marking it as chosen.
    EXPECT_FALSE(cards[0].chosen());
    EXPECT_EQ(cards[0].squaredDistance, DistanceOrder(kCenter).squaredDistance(mill.refPoint));
    // The online point keeps its values.
    std::uint32_t id = 0;
    EXPECT_TRUE(ObjectCard::objectId(cards[2], id));
    EXPECT_EQ(id, 7u);
    ASSERT_EQ(online_.inAsked.size(), 1u);
    // The online points are asked for by area, and that area has to cover the point 20 m out.
    EXPECT_TRUE(online_.inAsked[0].containsPoint(hotelAt));

    // The wanted count ends the merge early.
    cards.clear();
    // A blank base card takes no place in the list, so the two wanted are Inn at 10 m and Seaview
    // at 20 m; Mill at 30 m is not reached.
    mergeResults(kCenter, 50, ObjectCard(), pattern, nullptr, 2, cards);
    EXPECT_EQ(namesOf(cards), (std::vector<std::u16string>{u"Inn", u"Seaview"}));
    // Without a map the online points still come.
    results_.present = false;
    cards.clear();
    mergeResults(kCenter, 50, ObjectCard(), pattern, nullptr, 10, cards);
    EXPECT_EQ(namesOf(cards), (std::vector<std::u16string>{u"Seaview"}));
}

TEST_F(ResultLists, TheOnlineSourceHandsOutMatchingPointsNearestFirstWithTheirTexts) {
    // The points differ only in name, distance and id; street and city are shared, so any of them
    // can serve to check the address.
    auto poiAt = [](const char16_t* name, double metres, std::uint32_t id) {
        OnlinePOI p;
        p.name = os::String(name);
        p.street = os::String(u"Quay");
        p.city = os::String(u"Port");
        p.objectId = id;
        const os::Point at = metresEast(metres);
        p.x = at.x;
        p.y = at.y;
        return p;
    };
    online_.points = {poiAt(u"Seaview Lodge", 80, 1), poiAt(u"Harbour", 20, 2), poiAt(u"Seaside", 40, 3),
                      poiAt(u"Seaview Far", 5000, 4)};
    // Of the four points Harbour fails the pattern and Seaview Far lies outside the 200 m radius.
    // The lower-case pattern still matches names that begin with a capital.
    OnlinePoiAreaSource source(200, kCenter, os::String(u"sea"), nullptr);
    ASSERT_EQ(source.size(), 2u);
    // current() gives the first point without a call to next(); next() then moves on, and at the
    // end it returns null however often it is called.
    map::FoundObject* first = source.current();
    ASSERT_NE(first, nullptr);
    const map::ObjectInfo& record = map::FoundObject::info(*first);
    EXPECT_EQ(text16(record.name), u"Seaside");
    EXPECT_EQ(text16(record.names.find(kGerman)), u"Seaside");
    EXPECT_EQ(record.typeCode, OnlinePOI::kTypeCode);
    EXPECT_EQ(record.refPoint, record.position);
    EXPECT_EQ(text16(record.street), u"Quay");
    EXPECT_EQ(text16(record.address), u"Quay, Port");
    // The priority is the distance in metres, here 40 for Seaside.
    EXPECT_NEAR(first->priority(), 40.0f, 1.0f);
    const os::StringMap* extras = map::FoundObject::handle(*first).contacts();
    ASSERT_NE(extras, nullptr);
    EXPECT_NE(extras->find(CardAttributeKeys::objectId()), nullptr);
    map::FoundObject* second = source.next();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(text16(map::FoundObject::info(*second).name), u"Seaview Lodge");
    EXPECT_EQ(source.next(), nullptr);
    EXPECT_EQ(source.next(), nullptr);

    // When the online points take no part nothing is asked.
    results_.online = false;
    online_.inAsked.clear();
    // The source held two points before, so this also shows that a refresh drops the old ones when
    // nothing new may be fetched.
    source.refresh();
    EXPECT_EQ(source.size(), 0u);
    EXPECT_EQ(source.current(), nullptr);
    EXPECT_TRUE(online_.inAsked.empty());
}

// A result list over records kept in a vector.
class RecordAdapter final : public SearchResultAdapter {
public:
    std::int32_t count() override { return static_cast<std::int32_t>(records.size()); }
    // A row out of range, negative ones included, returns false and leaves out untouched.
    bool item(std::int32_t row, map::ObjectInfo& out) override {
        if (row < 0 || row >= count()) return false;
        out = records[static_cast<std::size_t>(row)];
        return true;
    }
    std::vector<map::ObjectInfo> records;
};

TEST_F(ResultLists, TheAdapterDescribesItsRowsAndMeasuresFromTheReferencePoint) {
    settings::Settings::instance().OptionPA_StreetAddressFormat.set(0);
    // With the reference 100 m west and the Inn 150 m east of the centre, the row's distance has
    // to be 250 m. Measured from the centre it would be 150 m.
    results_.reference = metresEast(-100);
    RecordAdapter adapter;
    EXPECT_EQ(text16(adapter.emptyText()),
              u"Please define the search criteria (fill out the upper fields) and press \"Find\".");
    EXPECT_EQ(adapter.languageWord(), -1);
    EXPECT_EQ(adapter.referencePoint(), results_.reference);

    map::ObjectInfo inn = placeAt(u"Inn", 150);
    inn.street = os::String(u"Ring");
    inn.houseNumber = os::String(u"4");
    adapter.records.push_back(inn);
    map::ComposedText title, address;
    adapter.rowTexts(0, title, address);
    EXPECT_EQ(text16(title.text()), u"Inn");
    // Address format 0 puts the house number before the street.
    EXPECT_EQ(text16(address.text()), u"4, Ring");

    float distance = 0, second = 0;
    adapter.rowDistance(0, distance, second);
    EXPECT_NEAR(distance, 250.0f, 1.0f);
    // A second distance of -1 stands for none; distanceText leaves it out, as it does with 0.
    EXPECT_FLOAT_EQ(second, -1.0f);

    // A row that cannot be had shows nothing.
    adapter.rowTexts(5, title, address);
    // Both texts still held the Inn's from the first call, so a failed row has to clear them and
    // not just return.
    EXPECT_TRUE(title.text().isEmpty());
    EXPECT_TRUE(address.text().isEmpty());
}

TEST_F(ResultLists, WithAPatternTheRowShowsTheNameThatMatched) {
    RecordAdapter adapter;
    map::ObjectInfo inn = placeAt(u"Inn", 10);
    inn.names.add(kGerman, os::String(u"Inn"));
    adapter.records.push_back(inn);
    os::LocalizedNames variant;
    variant.add(kGerman, os::String(u"Gasthof Krone"));
    // The variants are keyed by the record's name. Only this variant contains the pattern; the
    // record itself knows nothing but "Inn".
    results_.variants[u"Inn"] = {variant};
    os::PatternMatcher pattern(os::SearchPattern(os::String(u"kro"), true), true, -1);
    adapter.setPattern(&pattern);
    map::ComposedText title, address;
    adapter.rowTexts(0, title, address);
    EXPECT_NE(text16(title.text()).find(u"Gasthof Krone"), std::u16string::npos);

    // No variant matches: the record's own names are tried.
    results_.variants.clear();
    map::ObjectInfo mill = placeAt(u"Mill", 10);
    mill.names.add(kGerman, os::String(u"Krone Mühle"));
    // This record has two German names, "Mill" from placeAt and the one added here; the row has to
    // show the one that matches and not simply the first.
    adapter.records[0] = mill;
    adapter.rowTexts(0, title, address);
    // Only the first 11 characters, the length of the matched name, are compared, so the title may
    // carry more text after it.
    EXPECT_EQ(text16(title.text()).substr(0, 11), u"Krone Mühle");
}

TEST_F(ResultLists, TheDistanceTextShowsASecondDistanceOnlyAboveZero) {
    const struct Case {
        float distance, second;
        const char16_t* text;
    } cases[] = {
        {250, -1, u"250 m"},
        {250, 0, u"250 m"},
        {250, 40, u"250 m (+40 m)"},
    };
    for (const Case& c : cases) {
        // The first distance is 250 in every case, so the second one names the case that failed.
        SCOPED_TRACE(c.second);
        EXPECT_EQ(text16(SearchResultAdapter::distanceText(c.distance, c.second)), std::u16string(c.text));
    }
}

}  // namespace
}  // namespace screens
