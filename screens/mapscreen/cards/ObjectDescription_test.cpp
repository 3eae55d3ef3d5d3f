/*
 * Runs the card texts against a fake map and fake type names and compares whole strings, so the
 * order and punctuation of the parts are pinned too. Tests of the point queries place objects
 * around a point, pass the map in and also inspect the queries and reads it recorded. Tests of
 * cards fill an ObjectCard and pass no map; the title still gets its map code and type names from
 * the fixture's fakes. The expected addresses depend on the address format that SetUp chooses.
 */
#include "screens/mapscreen/cards/ObjectDescription.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "app/testing/FreshSettings.h"
#include "base/geometry/MapUnits.h"
#include "base/testing/Printers.h"
#include "base/text/Units.h"
#include "map/formats/objects/ComposedText.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/testing/FakeCardServices.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using testing::FakeCardMap;
using testing::FakeTypeTexts;

// Offsets from the point (0, 0), where most of these tests ask, so metres(10, 0) lies 10 m east of
// it.
os::Point metres(float east, float north) {
    return {os::geo::metresToUnits(east), os::geo::metresToUnits(north)};
}

// Region, street and house number stay at their defaults, so such an object has no address until
// addressed() fills it in.
map::ObjectInfo object(std::int32_t kind, std::uint16_t type, const char16_t* name, os::Point at) {
    map::ObjectInfo o;
    o.kind = kind;
    o.typeCode = type;
    o.name = os::String(name);
    o.position = at;
    return o;
}

// Works on its own copy and returns it, so calls can be nested around object(). The region goes
// into the field named address, and an empty string stands for a part the object lacks.
map::ObjectInfo addressed(map::ObjectInfo o, const char16_t* region, const char16_t* street,
                          const char16_t* house) {
    o.address = os::String(region);
    o.street = os::String(street);
    o.houseNumber = os::String(house);
    return o;
}

class ObjectDescriptionTest : public ::testing::Test {
protected:
    // The settings must exist before the format is set. Format 1 puts the street first, as in
    // "Main Street, 4, Lane County"; with format 0 the expected texts below would come out in
    // another order.
    void SetUp() override {
        app::testing::freshSettings();
        settings::Settings::instance().OptionPA_StreetAddressFormat.set(1);
    }
    void TearDown() override { app::testing::dropSettings(); }

    // Also answers calls that take no map: Titles changes mapCode here and sees it arrive in the
    // type name lookup.
    FakeCardMap map_;
    FakeTypeTexts types_;
};

// The distance matters through one threshold, 100 m, so the cases sit on either side of it.
TEST_F(ObjectDescriptionTest, Ranks) {
    struct Case {
        map::ObjectInfo object;
        float metres;
        std::uint32_t rank;
    };
    // Has every address part, so its two cases differ in distance alone: 99.9 m gives 1, and
    // exactly 100 m gives 1 + 22 = 23.
    const map::ObjectInfo full =
        addressed(object(0, 0x2B01, u"Inn", {0, 0}), u"Lane County", u"Main Street", u"4");
    // The house number field is empty and the name carries the "4". With the flag set below, the
    // object still ranks 1 like a house.
    map::ObjectInfo houseInName =
        addressed(object(2, 0x1300, u"4", {0, 0}), u"Lane County", u"Main Street", u"");
    houseInName.flags = (true) ? (houseInName.flags | map::ObjectInfo::kFlagHouseInName)
                               : (houseInName.flags & ~map::ObjectInfo::kFlagHouseInName);
    // Near addresses rank 1 for a house, 2 plus the road class rank for a line, and 22 for the
    // rest. Type 0x0048 has class rank 18, so it gives 20 near and 42 at 150 m. Since a far house
    // starts at 23, a near address of any sort comes before it. Kind 4 ranks 22 even with a house
    // number.
    const Case cases[] = {
        // Named places of those type ranges rank first when they have a name.
        {object(0, 0x5900, u"Gate", {0, 0}), 300, 0},
        {object(0, 0x5905, u"Gate", {0, 0}), 300, 0},
        {object(0, 0x5906, u"Gate", {0, 0}), 300, 0xFFFE},
        {object(0, 0xF005, u"Pier", {0, 0}), 300, 0},
        {object(0, 0xF008, u"Pier", {0, 0}), 300, 0},
        {object(0, 0xF004, u"Pier", {0, 0}), 300, 0xFFFE},
        {object(0, 0xF009, u"Pier", {0, 0}), 300, 0xFFFE},
        {object(0, 0x5900, u"", {0, 0}), 300, 0xFFFF},
        {object(1, 0x5900, u"Gate", {0, 0}), 300, 0xFFFE},
        // Without region or street.
        {addressed(object(0, 0x2B01, u"Inn", {0, 0}), u"Lane County", u"", u""), 1, 0xFFFD},
        {addressed(object(0, 0x2B01, u"", {0, 0}), u"", u"Main Street", u""), 1, 0xFFFF},
        {addressed(object(0, 0x2B01, u"Inn", {0, 0}), u"", u"Main Street", u""), 1, 0xFFFE},
        // With an address: houses, then lines by road class; 22 more from
        // 100 m on.
        {full, 99.9f, 1},
        {full, 100, 23},
        {houseInName, 10, 1},
        {addressed(object(3, 0x1300, u"Hall", {0, 0}), u"R", u"S", u"1"), 10, 1},
        {addressed(object(0, 0x2B01, u"Inn", {0, 0}), u"R", u"S", u""), 10, 22},
        {addressed(object(1, 0x0001, u"S", {0, 0}), u"R", u"S", u""), 10, 3},
        {addressed(object(1, 0x0048, u"S", {0, 0}), u"R", u"S", u""), 10, 20},
        {addressed(object(1, 0x0048, u"S", {0, 0}), u"R", u"S", u""), 150, 42},
        {addressed(object(1, 0x0099, u"S", {0, 0}), u"R", u"S", u""), 10, 21},
        {addressed(object(4, 0x0001, u"S", {0, 0}), u"R", u"S", u"9"), 10, 22},
    };
    // The index goes into the message because the cases carry no names of their own.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ObjectDescription::rank(cases[i].object, cases[i].metres), cases[i].rank) << "case " << i;
}

TEST_F(ObjectDescriptionTest, RoadClassRanks) {
    // Listed from best to worst, so a type's index plus one is its rank: type 1 gives 1, type 0
    // gives 12 and type 72, the last, gives 18.
    const std::uint16_t order[] = {1, 2, 3, 12, 4, 67, 5, 9, 8, 11, 6, 0, 73, 7, 66, 10, 22, 72};
    for (std::uint32_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(ObjectDescription::roadClassRank(order[i]), i + 1) << order[i];
    // Neighbours of the listed types and the largest value, which share the one rank after the
    // last class.
    for (std::uint16_t other : {13, 14, 21, 23, 65, 68, 71, 74, 0xFFFF})
        EXPECT_EQ(ObjectDescription::roadClassRank(other), 19u) << other;
}

// The two houses rank 1 and the road of type 2 ranks 2 + 2 = 4, so the road loses although it is
// nearest at 5 m. Between the houses distance decides, 6 m against 10 m.
TEST_F(ObjectDescriptionTest, NameAtTakesTheBestRankThenTheNearest) {
    // Needed for the second half, where a named place shows its type in brackets.
    types_.names[{0, 0x5901}] = os::String(u"Airport");
    map_.add(addressed(object(0, 0x2B01, u"Inn", metres(10, 0)), u"Lane County", u"Main Street", u"4"));
    map_.add(addressed(object(1, 0x0002, u"Main Street", metres(5, 0)), u"Lane County", u"Main Street", u""));
    std::size_t nearHouse =
        map_.add(addressed(object(0, 0x2B02, u"Shop", metres(0, 6)), u"Lane County", u"Mill Lane", u"7"));
    (void)nearHouse;

    os::String out;
    ObjectDescription::nameAt(out, &map_, 0, 0, 100);
    EXPECT_EQ(out, u"Mill Lane, 7, Lane County") << "the nearer of the two houses";
    ASSERT_EQ(map_.asked.size(), 1u);
    EXPECT_EQ(map_.asked[0].query.mode, 1);
    EXPECT_EQ(map_.asked[0].query.lowLevel, 0u);
    EXPECT_TRUE(map_.asked[0].allTypes);
    // Every object was read for its rank, then the best once more.
    EXPECT_EQ(map_.readFlags, (std::vector<std::uint32_t>{308, 308, 308, 52}));

    // A named place outranks every address, with its type.
    map_.add(object(0, 0x5901, u"Field", metres(90, 0)));
    ObjectDescription::nameAt(out, &map_, 0, 0, 100);
    EXPECT_EQ(out, u"Field (Airport)");
}

TEST_F(ObjectDescriptionTest, NameAtTiesAndTheTextsOfEachRank) {
    // Equal rank and equal distance: the first read wins.
    map_.add(addressed(object(0, 0x2B01, u"A", {536, 0}), u"Region A", u"", u""));
    map_.add(addressed(object(0, 0x2B01, u"B", {-536, 0}), u"Region B", u"", u""));
    os::String out;
    ObjectDescription::nameAt(out, &map_, 0, 0, 100);
    EXPECT_EQ(out, u"Region A");

    FakeCardMap names;
    // No region, so the rank is 0xFFFE and the text is the name itself. Characters 30 and 31 turn
    // into blanks, the second of them at the end, while character 1 disappears.
    names.add(object(0, 0x2B01, u"Old\x1eMill\x01X\x1f", metres(10, 0)));
    ObjectDescription::nameAt(out, &names, 0, 0, 100);
    EXPECT_EQ(out, u"Old MillX ") << "control characters go, 30 and 31 become blanks";

    // An object of rank 0xFFFF is taken when it lies within the radius, and
    // gives no text.
    FakeCardMap nothing;
    nothing.add(object(0, 0x2B01, u"", metres(10, 0)));
    // Filled beforehand to show that a search without a text empties the output instead of leaving
    // the old value.
    out = os::String(u"stale");
    ObjectDescription::nameAt(out, &nothing, 0, 0, 100);
    EXPECT_EQ(out, u"");
    // One read to rank the object and one more to make its text, so even the worst rank goes
    // through both steps.
    EXPECT_EQ(nothing.readFlags.size(), 2u);
    nothing.present = false;
    ObjectDescription::nameAt(out, &nothing, 0, 0, 100);
    EXPECT_EQ(out, u"");
    ObjectDescription::nameAt(out, nullptr, 0, 0, 100);
    EXPECT_EQ(out, u"");
}

TEST_F(ObjectDescriptionTest, NameNearWidensOnlyWhenNothingNearGivesAText) {
    // At 300 m it lies outside the first radius and inside the second, so two queries are
    // expected.
    map_.add(addressed(object(0, 0x2B01, u"Inn", metres(300, 0)), u"Lane County", u"", u""));
    os::String out;
    ObjectDescription::nameNear(out, &map_, 0, 0);
    EXPECT_EQ(out, u"Lane County");
    ASSERT_EQ(map_.asked.size(), 2u);
    EXPECT_FLOAT_EQ(map_.asked[0].query.radius, 100.0f);
    EXPECT_FLOAT_EQ(map_.asked[1].query.radius, 500.0f);

    map_.add(addressed(object(0, 0x2B01, u"Near", metres(30, 0)), u"Near County", u"", u""));
    // Forgets the two earlier queries, so the count below belongs to this call. The object at 30 m
    // answers the first query and the wider one is not made.
    map_.asked.clear();
    ObjectDescription::nameNear(out, &map_, 0, 0);
    EXPECT_EQ(out, u"Near County");
    EXPECT_EQ(map_.asked.size(), 1u);
}

// The nearest object, at 1 m, has neither a name nor a known type and is passed over. The nameless
// hotel at 3 m then comes before the named bakery at 4 m, so distance counts for more than having
// a name.
TEST_F(ObjectDescriptionTest, DescribeTellsTheNearestObjectWithAText) {
    types_.names[{0, 0x2B01}] = os::String(u"Hotel");
    types_.names[{0, 0x2E00}] = os::String(u"Shop");
    map_.add(object(0, 0x2B01, u"", metres(3, 0)));
    map_.add(object(0, 0x2E00, u"Bakery", metres(4, 0)));
    map_.add(object(0, 0x9999, u"", metres(1, 0)));  // no text at all

    os::String out;
    std::int32_t type = 0;
    ObjectDescription::describe(out, &map_, 0, 0, 5, 3, -1, ObjectDescription::kModeName, os::String(u"none"),
                                &type);
    EXPECT_EQ(out, u"(Hotel)") << "a nameless point of interest by its type";
    EXPECT_EQ(type, 0x2B01);
    ASSERT_EQ(map_.asked.size(), 1u);
    EXPECT_EQ(map_.asked[0].query.mode, 2);
    // The one level given bounds the query at both ends.
    EXPECT_EQ(map_.asked[0].query.lowLevel, 3u);
    EXPECT_EQ(map_.asked[0].query.highLevel, 3u);
    EXPECT_EQ(map_.references.size(), 1u);
    EXPECT_EQ(map_.readFlags.front(), 319u);

    // Of one type only, and with the type after the name in mode 2.
    ObjectDescription::describe(out, &map_, 0, 0, 5, 3, 0x2E00, ObjectDescription::kModeNameAndType,
                                os::String(u"none"), &type);
    EXPECT_EQ(out, u"Bakery, Shop");
    EXPECT_FALSE(map_.asked.back().allTypes);
    ObjectDescription::describe(out, &map_, 0, 0, 5, 3, 0x2E00, ObjectDescription::kModeName,
                                os::String(u"none"), nullptr);
    EXPECT_EQ(out, u"Bakery");
}

TEST_F(ObjectDescriptionTest, DescribeScalesTheEastWestDistanceByTheLatitude) {
    // At 60 degrees north a unit east is half a unit north: the object 150
    // units east is nearer than the one 100 units north.
    const std::int32_t y = 0x20000000 / 90 * 60;
    map_.add(object(0, 0x2E00, u"North", {0, y + 100}));
    // The cosine of 60 degrees is 0.5, so 150 units east count as 75, less than the 100 of the
    // other object. Without the scaling North would win.
    map_.add(object(0, 0x2E00, u"East", {150, y}));
    os::String out;
    ObjectDescription::describe(out, &map_, 0, y, 500, 1, -1, ObjectDescription::kModeName, os::String(),
                                nullptr);
    EXPECT_EQ(out, u"East");
}

TEST_F(ObjectDescriptionTest, DescribeFallsBackWithoutAskingAtLevelZero) {
    map_.add(object(0, 0x2E00, u"Bakery", metres(1, 0)));
    os::String out;
    // Starts at a value that is neither a result nor -1, so the check shows that the call wrote
    // it.
    std::int32_t type = 5;
    ObjectDescription::describe(out, &map_, 0, 0, 5, 0, -1, 1, os::String(u"fallback"), &type);
    EXPECT_EQ(out, u"fallback");
    EXPECT_EQ(type, -1);
    EXPECT_TRUE(map_.asked.empty());
    ObjectDescription::describe(out, nullptr, 0, 0, 5, 2, -1, 1, os::String(u"fallback"), &type);
    EXPECT_EQ(out, u"fallback");
    // Nothing found, and nothing with a text.
    ObjectDescription::describe(out, &map_, 1000000, 0, 5, 2, -1, 1, os::String(u"far"), &type);
    EXPECT_EQ(out, u"far");
    // This test registers no type name for 0x2E00, so without its name the object is found but has
    // nothing to say, and the type is reported as -1 again.
    map_.objects[0].name = os::String();
    ObjectDescription::describe(out, &map_, 0, 0, 5, 2, -1, 1, os::String(u"mute"), &type);
    EXPECT_EQ(out, u"mute");
    EXPECT_EQ(type, -1);
}

// The same object is asked in both modes: the address comes first in mode 0, the name in mode 1.
TEST_F(ObjectDescriptionTest, DescribeInAddressModeGivesTheAddressFirst) {
    map_.add(addressed(object(0, 0x2B01, u"Inn", metres(1, 0)), u"Lane County", u"Main Street", u"4"));
    os::String out;
    ObjectDescription::describe(out, &map_, 0, 0, 5, 2, -1, ObjectDescription::kModeAddress, os::String(),
                                nullptr);
    EXPECT_EQ(out, u"Main Street, 4, Lane County");
    ObjectDescription::describe(out, &map_, 0, 0, 5, 2, -1, ObjectDescription::kModeName, os::String(),
                                nullptr);
    EXPECT_EQ(out, u"Inn");
    // A name that is the street gives the address in its place.
    map_.objects[0].name = os::String(u"Main Street");
    ObjectDescription::describe(out, &map_, 0, 0, 5, 2, -1, ObjectDescription::kModeName, os::String(),
                                nullptr);
    EXPECT_EQ(out, u"Main Street, 4, Lane County");
}

// The remaining fields keep their defaults: no street, no description and no flags until a test
// sets them.
ObjectCard card(std::uint16_t type, const char16_t* name) {
    ObjectCard c;
    c.typeCode = type;
    c.name = os::String(name);
    return c;
}

// Follows the order of choice for a title: the card's own name, then the description, then the
// type's name, and the coordinates for a card with none of these. hasName is true for the first
// alone.
TEST_F(ObjectDescriptionTest, Titles) {
    types_.names[{0, 0x2B01}] = os::String(u"Hotel");
    map::ComposedText out;
    bool hasName = true;

    ObjectDescription::title(card(0x2B01, u"Riverside"), out, hasName);
    EXPECT_EQ(out.text(), u"Riverside");
    EXPECT_TRUE(hasName);

    // A name that is the street: the description, else the type's name.
    ObjectCard street = card(0x2B01, u"Main Street");
    // Equal to the name, which therefore no longer counts as one. The description is still empty
    // here, so the type's name is used.
    street.street = os::String(u"Main Street");
    ObjectDescription::title(street, out, hasName);
    EXPECT_EQ(out.text(), u"Hotel");
    EXPECT_FALSE(hasName);
    // With a description present, the type's name is no longer reached.
    street.addressLine.appendWithSeparator(os::String(u"Main Street, 4"), 0);
    ObjectDescription::title(street, out, hasName);
    EXPECT_EQ(out.text(), u"Main Street, 4");
    // The marine names are names even then.
    street.flags |= ObjectCard::kMarine;
    ObjectDescription::title(street, out, hasName);
    EXPECT_EQ(out.text(), u"Main Street");
    EXPECT_TRUE(hasName);

    // The type name asks with the card's map code when known, else with the
    // one at the card's position.
    map_.mapCode = 40;
    ObjectCard nameless = card(0x2B01, u"");
    ObjectDescription::title(nameless, out, hasName);
    EXPECT_EQ(types_.lastMapCode, 40u);
    // Without this flag the card's own code is ignored and the map is asked, as the 40 above
    // shows.
    nameless.flags = ObjectCard::kMapCodeKnown;
    nameless.mapCode = 41;
    ObjectDescription::title(nameless, out, hasName);
    EXPECT_EQ(types_.lastMapCode, 41u);

    // A bare point: its coordinates, unless its map hides them.
    ObjectCard bare;
    bare.position = metres(100, 200);
    map_.mapCode = 2;
    ObjectDescription::title(bare, out, hasName);
    os::String coordinates;
    // Made with the same formatter and setting as the title, so the test does not depend on the
    // default position format.
    os::Units::formatPoint(coordinates, bare.position,
                           static_cast<std::int32_t>(
                               settings::Settings::instance().OptionPositionFormat.get()));
    // Keeps the comparison below from passing on two empty texts.
    EXPECT_FALSE(coordinates.isEmpty());
    EXPECT_EQ(out.text(), coordinates);
    EXPECT_FALSE(hasName);
    map_.mapCode = 3;
    ObjectDescription::title(bare, out, hasName);
    EXPECT_EQ(out.text(), u"");
}

TEST_F(ObjectDescriptionTest, BuildAddsTheTypeToANameClosingItsMarkup) {
    types_.names[{0, 0x2B01}] = os::String(u"Hotel");
    map::ComposedText out;
    ObjectDescription::build(card(0x2B01, u"Riverside"), out, true);
    EXPECT_EQ(out.text(), u"Riverside, Hotel");
    ObjectDescription::build(card(0x2B01, u"Riverside"), out, false);
    EXPECT_EQ(out.text(), u"Riverside");
    // Character 2 opens a run that the name never closes, so a closing 0x1c goes in before the
    // separator. Otherwise ", Hotel" would fall inside the name's markup.
    ObjectDescription::build(card(0x2B01, u"River\x02side"), out, true);
    EXPECT_EQ(out.text(), u"River\x02side\x1c, Hotel");
    ObjectDescription::build(card(0x2B01, u"\x02River\x1fside"), out, true);
    EXPECT_EQ(out.text(), u"\x02River\x1fside, Hotel") << "a run closed already";
    // A title that is not a name gets no type.
    ObjectDescription::build(card(0x2B01, u""), out, true);
    EXPECT_EQ(out.text(), u"Hotel");
}

TEST_F(ObjectDescriptionTest, AddressesOfCards) {
    ObjectCard c = card(0x2B01, u"Inn");
    c.place = os::String(u"Oldtown");
    c.address = os::String(u"Lane County");
    c.street = os::String(u"Main Street");
    c.houseNumber = os::String(u"4");
    map::ComposedText out;
    ObjectDescription::address(c, out);
    EXPECT_EQ(out.text(), u"Main Street, 4, Oldtown, Lane County");
    // Same card, other source: street and house number drop out and the place and region remain.
    c.source = kCardSearchItem8;
    ObjectDescription::address(c, out);
    EXPECT_EQ(out.text(), u"Oldtown, Lane County");
    // Reverses the order to region before place. SetUp sets format 1 again for the next test.
    settings::Settings::instance().OptionPA_StreetAddressFormat.set(0);
    ObjectDescription::address(c, out);
    EXPECT_EQ(out.text(), u"Lane County, Oldtown");

    // Has no address part at all, so addressOrDescription has to turn to the description line.
    ObjectCard plain = card(0x2B01, u"Inn");
    plain.addressLine.appendWithSeparator(os::String(u"(Hotel)"), 0);
    ObjectDescription::addressOrDescription(plain, out);
    EXPECT_EQ(out.text(), u"(Hotel)");
}

TEST_F(ObjectDescriptionTest, NearestCityWithinFiftyKilometres) {
    map::ObjectInfo town = object(0, 0x0300, u"Oldtown", metres(40000, 0));
    map_.add(town);
    // Much nearer than the town but not of a city type, so it must not be the answer.
    map_.add(object(0, 0x2B01, u"Inn", metres(10, 0)));
    os::String out;
    ObjectDescription::nearestCityName(&map_, metres(0, 0), out);
    EXPECT_EQ(out, u"Oldtown");
    // Moves the town from 40 km to 50.5 km, just past the limit. The inn is still in range and
    // still gives no name.
    map_.objects[0].position = metres(50500, 0);
    ObjectDescription::nearestCityName(&map_, metres(0, 0), out);
    EXPECT_EQ(out, u"");
    // Now well within range at 100 m, so the type code is the one reason left for an empty result.
    map_.objects[0].typeCode = 0x0600;
    map_.objects[0].position = metres(100, 0);
    ObjectDescription::nearestCityName(&map_, metres(0, 0), out);
    EXPECT_EQ(out, u"") << "not a city type";
}

}  // namespace
}  // namespace screens
