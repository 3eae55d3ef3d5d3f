/*
 * Checks the cards by filling, merging, reading and showing them, then comparing fields and
 * display texts with worked-out values. Records and online points come from small builder
 * functions. Map, type names, online points and dialogs are played by fakes that the card
 * functions reach without being handed them, so a test declares its fakes before the call it
 * checks. The map and dialog fakes also record queries and shown cards, which is how lookups and
 * dialogs are verified. Address order and map language live in the shared settings, which the
 * fixture renews around each test.
 */
#include "screens/mapscreen/cards/ObjectCard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/geometry/MapUnits.h"
#include "base/testing/Printers.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "render/frame/FrameSeams.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/testing/FakeCardServices.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using testing::FakeCardMap;
using testing::FakeOnlinePois;
using testing::FakePointDialogs;
using testing::FakeTypeTexts;

// A point east and north of the origin, near the equator where a metre is
// about 53.6 map units either way.
os::Point metres(float east, float north) {
    // One scale serves both axes, so 10 m is about 536 units east or north. That holds near the
    // equator, which is why the tests stay within some tens of metres of the origin.
    return {os::geo::metresToUnits(east), os::geo::metresToUnits(north)};
}

// Address format and map language are read from the one shared settings object, so a value set in
// one test would change the texts expected in the next without this renewal.
class ObjectCardTest : public ::testing::Test {
protected:
    void SetUp() override { app::testing::freshSettings(); }
    void TearDown() override { app::testing::dropSettings(); }

    // With on, the pair reads "Main Street, 12"; with off, "12, Main Street". Call it before
    // composing, since the order is taken from the setting and is not stored in the card.
    static void streetFirst(bool on) {
        settings::Settings::instance().OptionPA_StreetAddressFormat.set(on ? 1 : 0);
    }
};

// A null value leaves the key out altogether, while u"" stores an empty text. The readers must
// refuse both, so the two states are kept apart here.
ObjectCard withAttribute(const os::String& key, const char16_t* value) {
    ObjectCard card;
    if (value != nullptr) card.properties.set(key, os::String(value));
    return card;
}

// One table drives both number readers over the same texts, because they share the number form and
// differ in the upper limit of 5 for stars.
TEST_F(ObjectCardTest, NumbersOfTheAttributesReadOnlyWhenTheWholeTextIsOne) {
    struct Case {
        const char16_t* value;  // null: absent
        // An empty optional means that the reader must return false.
        std::optional<std::uint32_t> id;
        std::optional<std::uint32_t> stars;
    };
    // Leading zeros are accepted, so "007" is id 7, while as stars it fails for being above 5.
    // Signs, blanks and trailing characters are refused. 4294967295 is the largest 32-bit value;
    // the next number must be refused and not wrap round to 0.
    const Case cases[] = {
        {u"3", 3, 3},
        {u"0", 0, 0},
        {u"5", 5, 5},
        {u"6", 6, std::nullopt},
        {u"007", 7, std::nullopt},
        {u"12x", std::nullopt, std::nullopt},
        {u" 12", std::nullopt, std::nullopt},
        {u"-1", std::nullopt, std::nullopt},
        {u"+4", std::nullopt, std::nullopt},
        {u"4.0", std::nullopt, std::nullopt},
        {u"", std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt},
        {u"4294967295", 4294967295u, std::nullopt},
        {u"4294967296", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The absent case has no text to convert, so it gets a label of its own for the failure
        // message.
        const std::string shown = c.value ? os::testing::toUtf8(c.value) : "(absent)";
        // No row expects 0xDEAD, so a reader that returns true without writing its result shows
        // up.
        std::uint32_t out = 0xDEAD;
        const ObjectCard idCard = withAttribute(CardAttributeKeys::objectId(), c.value);
        EXPECT_EQ(ObjectCard::objectId(idCard, out), c.id.has_value()) << shown;
        if (c.id) {
            EXPECT_EQ(out, *c.id) << shown;
        }
        // Set again because the id reader may have written its own result, which would hide
        // whether the stars reader wrote anything.
        out = 0xDEAD;
        const ObjectCard starCard = withAttribute(CardAttributeKeys::starsRating(), c.value);
        EXPECT_EQ(ObjectCard::stars(starCard, out), c.stars.has_value()) << shown;
        if (c.stars) {
            EXPECT_EQ(out, *c.stars) << shown;
        } else {
            // For "6" the text is a sound number but too large for stars, so the limit has to be
            // checked before the out value is written.
            EXPECT_EQ(out, 0xDEADu) << shown << ": a refused value leaves the out value alone";
        }
    }
}

// Rating and count sit under separate keys, and the review is read when both parse. One good half
// is not enough.
TEST_F(ObjectCardTest, AReviewNeedsBothItsParts) {
    struct Case {
        const char16_t* rating;
        const char16_t* voices;
        bool read;
        float expectRating;
        std::uint32_t expectVoices;
    };
    // The decimal sign is '.', so "8,6" is refused. A rating may be negative or have no fraction,
    // but needs a digit, hence "." fails. "nan" fails too, although the standard float parsers
    // take it. The count must be a whole number, so "1.5" spoils an otherwise good review.
    const Case cases[] = {
        {u"8.6", u"312", true, 8.6f, 312}, {u"7", u"1", true, 7.0f, 1},   {u"-0.5", u"2", true, -0.5f, 2},
        {u"8.6", nullptr, false, 0, 0},    {nullptr, u"12", false, 0, 0}, {u"", u"12", false, 0, 0},
        {u"8.6", u"", false, 0, 0},        {u"8,6", u"12", false, 0, 0},  {u"4.5.1", u"12", false, 0, 0},
        {u"4.5", u"1.5", false, 0, 0},     {u".", u"3", false, 0, 0},     {u"nan", u"3", false, 0, 0},
    };
    for (const Case& c : cases) {
        ObjectCard card;
        if (c.rating) card.properties.set(CardAttributeKeys::reviewRating(), os::String(c.rating));
        if (c.voices) card.properties.set(CardAttributeKeys::reviewVoices(), os::String(c.voices));
        // Start values that no accepted row expects. What they hold after a refused review is not
        // checked.
        float rating = -99;
        std::uint32_t voices = 99;
        const std::string shown = os::testing::toUtf8(c.rating ? c.rating : u"-") + " / " +
                                  os::testing::toUtf8(c.voices ? c.voices : u"-");
        EXPECT_EQ(ObjectCard::review(card, rating, voices), c.read) << shown;
        if (c.read) {
            EXPECT_FLOAT_EQ(rating, c.expectRating) << shown;
            EXPECT_EQ(voices, c.expectVoices) << shown;
        }
    }
}

// The stored texts are read back under literal keys, so a changed key or number format fails here
// even when setter and reader still agree with each other.
TEST_F(ObjectCardTest, SettersWriteTheTextFormsTheReadersTakeBack) {
    ObjectCard card;
    // 4000000000 lies above the signed 32-bit maximum of 2147483647, so a detour through a signed
    // number would be stored as a negative text.
    ObjectCard::setObjectId(card, 4000000000u);
    ObjectCard::setStars(card, 4);
    ObjectCard::setReview(card, 4.5f, 12);
    ObjectCard::setBookingUrl(card, os::String(u"https://example.org/h"));
    ObjectCard::setOnlineDescription(card, os::String(u"By the river"));

    os::String text;
    ASSERT_TRUE(card.properties.get(os::String(u"OBJECT_ID"), text));
    EXPECT_EQ(text, u"4000000000");
    ASSERT_TRUE(card.properties.get(os::String(u"STARS_RATING_ID"), text));
    EXPECT_EQ(text, u"4");
    ASSERT_TRUE(card.properties.get(os::String(u"REVIEW_RATING_ID"), text));
    // 4.5 is exact in binary, and its text must come out without padding zeros or an exponent.
    EXPECT_EQ(text, u"4.5");
    ASSERT_TRUE(card.properties.get(os::String(u"REVIEW_VOICES_ID"), text));
    EXPECT_EQ(text, u"12");

    os::String url, description;
    EXPECT_TRUE(ObjectCard::bookingUrl(card, url));
    EXPECT_EQ(url, u"https://example.org/h");
    EXPECT_TRUE(ObjectCard::onlineDescription(card, description));
    EXPECT_EQ(description, u"By the river");
    // A fresh card has no properties, so both text readers must report false and not an empty
    // success.
    EXPECT_FALSE(ObjectCard::bookingUrl(ObjectCard(), url));
    EXPECT_FALSE(ObjectCard::onlineDescription(ObjectCard(), description));

    // Replacing the attributes takes a copy; null leaves them.
    os::StringMap other;
    // The card holds six properties by now, as the review takes two. A count of 1 afterwards shows
    // that the old ones are replaced and not merged with the new.
    other.set(CardAttributeKeys::starsRating(), os::String(u"2"));
    ObjectCard::setAttributes(card, &other);
    EXPECT_EQ(card.properties.count(), 1u);
    ObjectCard::setAttributes(card, nullptr);
    EXPECT_EQ(card.properties.count(), 1u);
}

// The region never appears in the description. It serves to decide whether the name would repeat
// what the address already says.
TEST_F(ObjectCardTest, DescriptionLeavesOutANameTheOtherPartsAlreadySay) {
    struct Case {
        const char16_t* name;
        const char16_t* region;
        const char16_t* street;
        const char16_t* house;
        bool streetFirst;
        const char16_t* expect;
    };
    // The comparison is exact: the blank before the comma in "Springfield , Lane County" and the
    // small s in "springfield" both keep the name. Something must follow the comma too, so
    // "Springfield," keeps it and "Springfield,X" drops it. When the name is dropped, the street
    // line comes first with no line break before it.
    const Case cases[] = {
        // The region begins with the name and a comma at once.
        {u"Springfield", u"Springfield, Lane County", u"", u"", true, u""},
        {u"Springfield", u"Springfield , Lane County", u"", u"", true, u"Springfield"},
        {u"Springfield", u"springfield, Lane County", u"", u"", true, u"Springfield"},
        // A region of the name and the comma alone is too short to say it.
        {u"Springfield", u"Springfield,", u"", u"", true, u"Springfield"},
        {u"Springfield", u"Springfield,X", u"", u"", true, u""},
        // The name is the house number or the street.
        {u"12", u"", u"Main Street", u"12", true, u"Main Street, 12"},
        {u"Main Street", u"", u"Main Street", u"", true, u"Main Street"},
        {u"Town Hall", u"", u"Main Street", u"12", true, u"Town Hall\nMain Street, 12"},
        {u"Town Hall", u"", u"Main Street", u"12", false, u"Town Hall\n12, Main Street"},
        {u"Town Hall", u"", u"", u"12", true, u"Town Hall\n12"},
        {u"", u"", u"", u"", true, u""},
    };
    for (const Case& c : cases) {
        // Set for each row, as the rows mix both orders and the setting outlasts a pass of the
        // loop.
        streetFirst(c.streetFirst);
        map::ComposedText out;
        // Old text in the target must vanish. Without a reset in composeDescription, the rows that
        // expect an empty text would show "stale".
        out.appendWithSeparator(os::String(u"stale"), 0);
        ObjectCard::composeDescription(os::String(c.name), os::String(c.region), os::String(c.street),
                                       os::String(c.house), out);
        EXPECT_EQ(out.text(), c.expect)
            << os::testing::toUtf8(c.name) << " / " << os::testing::toUtf8(c.region);
    }
}

// The setting orders the street and house pair alone; city and region follow in that order either
// way. Empty parts must leave no stray ", " behind.
TEST_F(ObjectCardTest, AddressesFollowTheAddressFormat) {
    map::ComposedText out;
    streetFirst(true);
    formatAddress(os::String(u"Oldtown"), os::String(u"Lane County"), os::String(u"Main Street"),
                  os::String(u"12"), out);
    EXPECT_EQ(out.text(), u"Main Street, 12, Oldtown, Lane County");
    streetFirst(false);
    // out still holds the first address here, so these calls also show that formatAddress replaces
    // its target and does not append to it.
    formatAddress(os::String(), os::String(u"Lane County"), os::String(u"Main Street"), os::String(), out);
    EXPECT_EQ(out.text(), u"Main Street, Lane County");
    formatAddress(os::String(u"Oldtown"), os::String(), os::String(u"Main Street"), os::String(u"12"), out);
    EXPECT_EQ(out.text(), u"12, Main Street, Oldtown");
}

// Builds a point record, kind 0, with just a name, a type and a place. Tests that need a line or
// an area change kind afterwards, and address parts stay as the record starts them.
map::ObjectInfo poi(const char16_t* name, std::uint16_t type, os::Point at) {
    map::ObjectInfo o;
    o.kind = 0;
    o.typeCode = type;
    o.name = os::String(name);
    o.position = at;
    return o;
}

// One card is filled again and again from different records, so anything a fill fails to reset
// from the record before turns up in a later check.
TEST_F(ObjectCardTest, FillingFromAnObjectTakesItsFieldsAndDescribesIt) {
    // The fills are not handed this fake, yet its type names appear in their texts, so it has to
    // stay in scope for all of them. Names are keyed by kind and type code; buildings lists the
    // area types described by their address.
    FakeTypeTexts types;
    types.names[{0, 0x2B01}] = os::String(u"Hotel");
    types.names[{2, 0x1300}] = os::String(u"Building");
    types.buildings = {0x1300};
    streetFirst(true);

    // A point of interest without address parts: its type in parentheses.
    map::ObjectInfo hotel = poi(u"Riverside", 0x2B01, metres(10, 20));
    hotel.objectRef[0] = 1;
    hotel.objectRef[3] = 4;
    hotel.level = 7;
    hotel.rank = 9;
    hotel.mapNumber = 33;
    hotel.text6 = os::String(u"map");
    // Sets the record's marine bit. The fill carries it to the card's kMarine and puts "Marine"
    // before the type name.
    hotel.flags =
        (true) ? (hotel.flags | map::ObjectInfo::kFlagMarine) : (hotel.flags & ~map::ObjectInfo::kFlagMarine);
    ObjectCard card;
    // Leftovers from an earlier use of the card. The fill must clear both, since a new object is
    // neither chosen nor measured yet.
    card.flags = ObjectCard::kChosen;
    card.squaredDistance = 99;
    ObjectCard::fillFromObject(card, hotel, kCardMapObject);
    EXPECT_EQ(card.name, u"Riverside");
    EXPECT_EQ(card.addressLine.text(), u"(Marine Hotel)");
    // The result is 0x02 | 0x04 = 0x06; the chosen bit 0x01 set above is gone.
    EXPECT_EQ(card.flags, ObjectCard::kMarine | ObjectCard::kMapCodeKnown);
    EXPECT_EQ(card.squaredDistance, 0);
    EXPECT_EQ(card.position, hotel.position);
    EXPECT_EQ(card.objectRef[3], 4);
    EXPECT_EQ(card.level, 7);
    EXPECT_EQ(card.rank, 9);
    EXPECT_EQ(card.mapCode, 33u);
    EXPECT_EQ(card.provider, u"map");

    // The name in the map language wins; without one the plain name stays.
    settings::Settings::instance().MapLanguage.set(7);
    map::ObjectInfo named = hotel;
    named.flags = (false) ? (named.flags | map::ObjectInfo::kFlagMarine)
                          : (named.flags & ~map::ObjectInfo::kFlagMarine);
    // Names are stored by language number. With the setting at 7 this one replaces the plain name;
    // at 8 there is no entry, so the plain name returns.
    named.names.set(7, os::String(u"Flussblick"));
    ObjectCard::fillFromObject(card, named, kCardMapObject);
    EXPECT_EQ(card.name, u"Flussblick");
    settings::Settings::instance().MapLanguage.set(8);
    ObjectCard::fillFromObject(card, named, kCardMapObject);
    EXPECT_EQ(card.name, u"Riverside");
    // The marine bit was cleared in this record, so the word disappears from the text as well.
    EXPECT_EQ(card.addressLine.text(), u"(Hotel)");

    // An address point whose name is its house number: the pair only.
    map::ObjectInfo address = poi(u"12", ObjectCard::kAddressPointType, metres(0, 0));
    address.street = os::String(u"Main Street");
    address.houseNumber = os::String(u"12");
    ObjectCard::fillFromObject(card, address, kCardMapObject);
    EXPECT_EQ(card.addressLine.text(), u"Main Street, 12");

    // A house number found along a street carries the number as its name.
    map::ObjectInfo number = poi(u"14", 0x0001, metres(0, 0));
    // With this bit the record's name is the house number and its own house field stays unset. The
    // fill copies "14" across, and the name then equals the house, so it is left out of the line.
    number.flags = (true) ? (number.flags | map::ObjectInfo::kFlagHouseInName)
                          : (number.flags & ~map::ObjectInfo::kFlagHouseInName);
    number.street = os::String(u"Main Street");
    ObjectCard::fillFromObject(card, number, kCardAddress);
    EXPECT_EQ(card.houseNumber, u"14");
    EXPECT_EQ(card.addressLine.text(), u"Main Street, 14");

    // A building area is described by its address; another area by its type.
    map::ObjectInfo building = poi(u"Town Hall", 0x1300, metres(0, 0));
    // Type 0x1300 is in the fake's building list, so the name and address are composed first and
    // the type is added behind them.
    building.kind = 2;
    building.street = os::String(u"Main Street");
    building.houseNumber = os::String(u"1");
    ObjectCard::fillFromObject(card, building, kCardMapObject);
    EXPECT_EQ(card.addressLine.text(), u"Town Hall\nMain Street, 1 (Building)");
    // 0x1301 is neither in the building list nor named by the fake. The address is therefore not
    // composed and there is no type name to show, so the line must be empty: no "()" and nothing
    // left from the building before.
    building.typeCode = 0x1301;
    ObjectCard::fillFromObject(card, building, kCardMapObject);
    EXPECT_EQ(card.addressLine.text(), u"");

    // A street's card: the name is the street, so the description is the
    // street alone.
    map::ObjectInfo street = poi(u"Main Street", 0x0006, metres(0, 0));
    // Kind 1 with type 6 counts as a street. The name is dropped for equalling the street, and the
    // pair without a house is the street itself, so it appears once.
    street.kind = 1;
    street.street = os::String(u"Main Street");
    ObjectCard::fillFromObject(card, street, kCardMapObject);
    EXPECT_TRUE(ObjectCard::isStreet(card));
    EXPECT_EQ(card.addressLine.text(), u"Main Street");
}

// Pins the starting values as well, because isEmpty relies on kind and source both beginning at
// zero.
TEST_F(ObjectCardTest, EmptyCardsAndBuildings) {
    const ObjectCard fresh;
    EXPECT_TRUE(ObjectCard::isEmpty(fresh));
    EXPECT_EQ(fresh.typeCode, ObjectCard::kNoType);
    EXPECT_EQ(fresh.typeExtra, 0);
    EXPECT_EQ(fresh.flags, 0);
    EXPECT_EQ(fresh.rank, 0);
    EXPECT_EQ(fresh.level, 0);
    EXPECT_EQ(fresh.icon, nullptr);
    EXPECT_EQ(fresh.routePoint, nullptr);
    EXPECT_TRUE(fresh.addressLine.text().isEmpty());
    EXPECT_EQ(fresh.properties.count(), 0u);

    // Emptiness looks at kind and source alone, so the first row is empty despite type 19. Source
    // 2 makes a building whatever the type. Otherwise the kind must be 2 or 3: 107 and 112 sit
    // just outside the accepted run 108 to 111. 0x1300 is refused too, as these fixed codes are
    // separate from the building list used when filling.
    const struct {
        std::int32_t kind, source;
        std::uint16_t typeCode;
        bool empty, building;
    } cases[] = {
        {0, 0, 19, true, false},      {1, 0, 0, false, false},  {0, 4, 0, false, false},
        {2, 0, 19, false, true},      {2, 5, 19, false, true},  {3, 0, 6, false, true},
        {2, 0, 108, false, true},     {3, 0, 111, false, true}, {2, 0, 107, false, false},
        {2, 0, 112, false, false},    {1, 0, 19, false, false}, {0, 2, 0x2F00, false, true},
        {3, 0, 0x1300, false, false},
    };
    for (const auto& c : cases) {
        ObjectCard card;
        card.kind = c.kind;
        card.source = c.source;
        card.typeCode = c.typeCode;
        EXPECT_EQ(ObjectCard::isEmpty(card), c.empty) << c.kind << " " << c.source << " " << c.typeCode;
        EXPECT_EQ(ObjectCard::isBuilding(card), c.building) << c.kind << " " << c.source << " " << c.typeCode;
    }
}

// The count of the shared pointer shows how many cards hold the record, so a copy that duplicated
// the entries or failed to let go would be seen.
TEST_F(ObjectCardTest, CopiesCountTheSharedIcon) {
    auto record = std::make_shared<TypeIcon>();
    record->entries = {1, 2};
    const TypeIconRef icon = record;
    // Drops the writable reference so that icon is the sole owner. Otherwise every count below
    // would be one higher.
    record.reset();
    ObjectCard card;
    card.icon = icon;
    EXPECT_EQ(icon.use_count(), 2);
    // Onto itself: the count stays.
    ObjectCard& same = card;
    // A self-assignment must not let go of the record before taking it again.
    card = same;
    EXPECT_EQ(icon.use_count(), 2);

    // Three copies, the card and the local reference make 5.
    std::vector<ObjectCard> cards(3, card);
    EXPECT_EQ(icon.use_count(), 5);
    // Resizing three cards to one destroys exactly the last two.
    cards.resize(1);
    // Two of the five holders are gone: icon, card and cards[0] remain.
    EXPECT_EQ(icon.use_count(), 3);
    ObjectCard other;
    // Assigning a card without an icon must release the old record, which leaves icon and
    // cards[0].
    card = other;
    EXPECT_EQ(icon.use_count(), 2);
    cards.clear();
    // Clearing the vector destroys the last card that holds the record, leaving the local
    // reference.
    EXPECT_EQ(icon.use_count(), 1);
}

TEST_F(ObjectCardTest, FillingCopiesTheRecordsWordsAndTexts) {
    FakeTypeTexts types;
    types.names[{2, 19}] = os::String(u"House");
    streetFirst(true);
    map::ObjectInfo house = poi(u"", 19, metres(3, 4));
    house.kind = 2;
    house.typeExtra = 0x1234;
    house.street = os::String(u"Mill Lane");
    house.houseNumber = os::String(u"7");
    house.info = os::String(u"extra");
    house.level = 5;
    house.rank = 3;
    // This record bit has no effect on the card's flags, which come out as kFromRecord alone. The
    // record's flag word must therefore not be copied as a whole.
    house.flags = map::ObjectInfo::kFlagCarried0;
    house.objectRef[2] = 8;
    ObjectCard card;
    card.flags = ObjectCard::kChosen;
    card.squaredDistance = 12;
    ObjectCard::fillFromObject(card, house, kCardMapObject);
    EXPECT_EQ(card.flags, ObjectCard::kFromRecord) << "bit 0 cleared, bit 2 set";
    EXPECT_EQ(card.typeExtra, 0x1234);
    EXPECT_EQ(card.info, u"extra");
    EXPECT_EQ(card.level, 5);
    EXPECT_EQ(card.rank, 3);
    EXPECT_EQ(card.objectRef[2], 8);
    EXPECT_EQ(card.squaredDistance, 0);
    // The builder sets no bounds, yet the corners checked here must fall on the object's position.
    EXPECT_EQ(card.bounds.x0, card.position.x);
    EXPECT_EQ(card.bounds.y1, card.position.y);
    // No name: the line starts with the street line, the type follows.
    EXPECT_EQ(card.addressLine.text(), u"Mill Lane, 7 (House)");

    // Nothing to compose: no line and no type.
    map::ObjectInfo blank = poi(u"", 19, metres(0, 0));
    // The fake does name this type "House". For a building, though, the type follows a composed
    // address, so without name, street and house nothing is written, unlike a point of interest,
    // whose type can stand alone.
    blank.kind = 2;
    ObjectCard::fillFromObject(card, blank, kCardMapObject);
    EXPECT_TRUE(card.addressLine.text().isEmpty());
}

TEST_F(ObjectCardTest, CopiesShareTheShapeAndSwapExchangesEverything) {
    ObjectCard a;
    a.name = os::String(u"A");
    a.shape = std::make_shared<const ObjectCard::Shape>(ObjectCard::Shape{{1, 2}, {3, 4}});
    ObjectCard::setStars(a, 3);
    ObjectCard b(a);
    EXPECT_EQ(b.shape.get(), a.shape.get());
    EXPECT_EQ(a.shape.use_count(), 2);
    b.name = os::String(u"B");
    // Lets go of b's reference only. The shape lives on through a, so the swap has one card with a
    // shape and one without to exchange.
    b.shape.reset();
    ObjectCard::swap(a, b);
    EXPECT_EQ(a.name, u"B");
    EXPECT_EQ(a.shape, nullptr);
    EXPECT_EQ(b.name, u"A");
    ASSERT_NE(b.shape, nullptr);
    EXPECT_EQ(b.shape->size(), 2u);
    std::uint32_t stars = 0;
    // b took its own stars when it was copied from a, so both cards still answer after the swap.
    EXPECT_TRUE(ObjectCard::stars(a, stars));
    EXPECT_TRUE(ObjectCard::stars(b, stars));
}

// Gives an online card in which the fields a merge may carry over hold recognisable "Online"
// texts. The stars are 4, so tests can give the target another number and see which one wins.
ObjectCard onlineCard(std::uint32_t id, const char16_t* name, os::Point at) {
    ObjectCard card;
    card.kind = 0;
    card.typeCode = OnlinePOI::kTypeCode;
    card.provider = OnlinePOI::providerName();
    card.name = os::String(name);
    card.position = at;
    card.level = 3;
    card.address = os::String(u"Online Region");
    card.place = os::String(u"Online City");
    card.street = os::String(u"Online Street");
    card.addressLine.appendWithSeparator(os::String(u"Online text"), 0);
    ObjectCard::setObjectId(card, id);
    ObjectCard::setStars(card, 4);
    return card;
}

// Covers the three outcomes of a merge: gaps filled, everything replaced, nothing done. The ids of
// the two cards decide which one applies.
TEST_F(ObjectCardTest, MergingAnOnlineCard) {
    const ObjectCard online = onlineCard(77, u"Riverside Hotel", metres(5, 5));

    // Into a map object's card: its own address and name stay, the gaps
    // fill, the position, type and provider come from the online point.
    ObjectCard card;
    card.kind = 2;
    card.typeCode = 0x2B01;
    card.name = os::String(u"Riverside");
    card.address = os::String(u"Map Region");
    // House number without a street: street and house count as one address, so "Online Street"
    // must not be joined to a house number from the map.
    card.houseNumber = os::String(u"3");
    card.position = metres(0, 0);
    // Differs from the online card's 4, to show whose value survives.
    ObjectCard::setStars(card, 2);
    ObjectCard::mergeOnline(online, card);
    EXPECT_EQ(card.name, u"Riverside");
    EXPECT_EQ(card.address, u"Map Region");
    EXPECT_EQ(card.place, u"Online City");
    EXPECT_EQ(card.street, u"") << "a house number alone keeps the street out";
    EXPECT_EQ(card.addressLine.text(), u"Online text");
    EXPECT_EQ(card.position, online.position);
    EXPECT_EQ(card.level, 3);
    EXPECT_EQ(card.kind, 0);
    EXPECT_EQ(card.typeCode, OnlinePOI::kTypeCode);
    EXPECT_EQ(card.provider, u"hotelbooking");
    std::uint32_t value = 0;
    // The card had no id before the merge, so its 2 stars stay while the missing id is added.
    // Whether the card has an id must be settled before 77 is stored; afterwards the card would
    // look like one that takes everything, and the stars would become 4.
    ASSERT_TRUE(ObjectCard::stars(card, value));
    EXPECT_EQ(value, 2u) << "an existing value stays unless the card has an id";
    ASSERT_TRUE(ObjectCard::objectId(card, value));
    EXPECT_EQ(value, 77u);

    // Into a card that has an object id already: everything is replaced.
    ObjectCard known = onlineCard(5, u"Old Name", metres(0, 0));
    // These differ from the online texts, so fields that the first merge left alone can be seen to
    // change in this one.
    known.address = os::String(u"Old Region");
    known.street = os::String(u"Old Street");
    ObjectCard::setStars(known, 1);
    ObjectCard::mergeOnline(online, known);
    EXPECT_EQ(known.name, u"Riverside Hotel");
    EXPECT_EQ(known.address, u"Online Region");
    EXPECT_EQ(known.street, u"Online Street");
    ASSERT_TRUE(ObjectCard::stars(known, value));
    EXPECT_EQ(value, 4u);
    ASSERT_TRUE(ObjectCard::objectId(known, value));
    EXPECT_EQ(value, 77u);

    // An online card without an id brings nothing.
    ObjectCard noId = online;
    // "12x" is not wholly a number, so it counts as no id, and the merge stops before it touches
    // the type or the properties.
    noId.properties.set(CardAttributeKeys::objectId(), os::String(u"12x"));
    ObjectCard untouched;
    untouched.name = os::String(u"Kept");
    ObjectCard::mergeOnline(noId, untouched);
    EXPECT_EQ(untouched.typeCode, ObjectCard::kNoType);
    EXPECT_EQ(untouched.properties.count(), 0u);
}

// Both tests need closeness and an equal name. matchesOnline also asks for the type, while
// objectMatches asks for an object id instead.
TEST_F(ObjectCardTest, OnlineMatchesWithinFiftyMetresAndByNameIgnoringCase) {
    map::ObjectTypeSet hotels;
    hotels.add(0, 0x2B01, 0);
    const ObjectCard online = onlineCard(1, u"Riverside", metres(0, 0));
    struct Case {
        os::Point at;
        const char16_t* name;
        std::uint16_t type;
        bool matches;
        // The object test asks no type.
        bool objectMatches;
    };
    // 49 m and 51 m bracket the 50 m limit, with a margin for rounding to whole units. "Riverside
    // Inn" shows that a shared beginning is not an equal name. In the last row the type is outside
    // the set, which stops the first test but not the second.
    const Case cases[] = {
        {metres(49, 0), u"RIVERSIDE", 0x2B01, true, true},
        {metres(0, 49), u"riverside", 0x2B01, true, true},
        {metres(51, 0), u"Riverside", 0x2B01, false, false},
        {metres(0, 0), u"Riverside Inn", 0x2B01, false, false},
        {metres(0, 0), u"Riverside", 0x2B02, false, true},
    };
    for (const Case& c : cases) {
        ObjectCard card;
        card.kind = 0;
        card.typeCode = c.type;
        card.name = os::String(c.name);
        card.position = c.at;
        EXPECT_EQ(ObjectCard::matchesOnline(online, card, hotels), c.matches) << os::testing::toUtf8(c.name);
        EXPECT_EQ(ObjectCard::objectMatches(online, poi(c.name, c.type, c.at)), c.objectMatches)
            << os::testing::toUtf8(c.name);
    }
    // Without an object id the card matches no object.
    ObjectCard plain = online;
    // Empties the properties and so removes the id. Name and place still match exactly, which
    // leaves the missing id as the reason for the refusal.
    plain.properties = os::StringMap();
    EXPECT_FALSE(ObjectCard::objectMatches(plain, poi(u"Riverside", 0x2B01, metres(0, 0))));
}

// Id, name and place vary; the rest is fixed. No street is set, so a street seen on a merged card
// must come from the map object.
OnlinePOI hotelPoi(std::uint32_t id, const char16_t* name, os::Point at) {
    OnlinePOI p;
    p.objectId = id;
    p.type = OnlinePOI::kTypeCode;
    p.x = at.x;
    p.y = at.y;
    p.name = os::String(name);
    p.city = os::String(u"Oldtown");
    p.bookingUrl = os::String(u"https://example.org/1");
    p.stars = 3;
    p.reviewCount = 10;
    p.reviewRating = 8.5f;
    p.description = os::String(u"Quiet rooms");
    return p;
}

// The map is searched around the online point. A hit is filled first and then takes the online
// details; without one the card is made from the online point itself.
TEST_F(ObjectCardTest, AnOnlinePointTakesOverTheMapObjectOfItsName) {
    FakeCardMap map;
    FakeOnlinePois online;
    // The first object has the type but another name. The one added last has the name and lies
    // nearest, 1 m away, but its type is wrong. The middle one must be chosen at 20 m, so neither
    // order nor distance may decide alone.
    map.add(poi(u"Riverside Inn", OnlinePOI::kTypeCode, metres(10, 0)));
    map::ObjectInfo same = poi(u"Riverside", OnlinePOI::kTypeCode, metres(20, 0));
    same.street = os::String(u"Mill Lane");
    same.scale = 9;
    map.add(same);
    // The same name, but not of an online point type.
    map.add(poi(u"Riverside", 0x2B01, metres(1, 0)));

    ObjectCard card;
    ObjectCard::fromOnlinePoi(hotelPoi(42, u"RIVERSIDE", metres(0, 0)), card);
    // Stops the test here if no query was made, since the lines below index into the list.
    ASSERT_EQ(map.asked.size(), 1u);
    EXPECT_EQ(map.asked[0].query.mode, 2);
    EXPECT_EQ(map.asked[0].query.lowLevel, 0u);
    EXPECT_FLOAT_EQ(map.asked[0].query.radius, 50.0f);
    EXPECT_FALSE(map.asked[0].allTypes);
    // The map object's card with the online details merged in.
    EXPECT_EQ(card.name, u"Riverside");
    EXPECT_EQ(card.street, u"Mill Lane");
    EXPECT_EQ(card.place, u"Oldtown");
    EXPECT_EQ(card.position, metres(0, 0));
    EXPECT_EQ(card.provider, u"hotelbooking");
    EXPECT_EQ(card.source, kCardMapObject);
    std::uint32_t value = 0;
    ASSERT_TRUE(ObjectCard::objectId(card, value));
    EXPECT_EQ(value, 42u);
    ASSERT_TRUE(ObjectCard::stars(card, value));
    EXPECT_EQ(value, 3u);

    // Without a map object of its name the card is the online point's.
    ObjectCard alone;
    // No map object has this name, so the online description fills the display line, where a map
    // object's type or address would otherwise stand.
    ObjectCard::fromOnlinePoi(hotelPoi(43, u"Elsewhere", metres(0, 0)), alone);
    EXPECT_EQ(alone.name, u"Elsewhere");
    EXPECT_EQ(alone.typeCode, OnlinePOI::kTypeCode);
    EXPECT_EQ(alone.addressLine.text(), u"Quiet rooms");
    float rating = 0;
    ASSERT_TRUE(ObjectCard::review(alone, rating, value));
    EXPECT_FLOAT_EQ(rating, 8.5f);
    EXPECT_EQ(value, 10u);
}

TEST_F(ObjectCardTest, FindingOnlinePoints) {
    FakeOnlinePois online;
    // At 0, 30 and 80 m, so searches from the origin have one point on the spot, one within 50 m
    // and one beyond.
    online.points = {hotelPoi(1, u"First", metres(0, 0)), hotelPoi(2, u"Second", metres(30, 0)),
                     hotelPoi(3, u"Far", metres(80, 0))};
    OnlinePOI found;
    // Without a name: the points at the point itself.
    ASSERT_TRUE(OnlinePOI::findAt(metres(0, 0), 0, OnlinePOI::kTypeCode, os::String(), found));
    EXPECT_EQ(found.objectId, 1u);
    // The search without a name goes through the service's query for an exact place, which the
    // fake records here.
    EXPECT_EQ(online.atAsked.size(), 1u);
    // With a name: within 50 m, the first whose name matches.
    ASSERT_TRUE(OnlinePOI::findAt(metres(0, 0), 0, OnlinePOI::kTypeCode, os::String(u"second"), found));
    EXPECT_EQ(found.objectId, 2u);
    // The name fits, but 80 m is too far, so an equal name does not override the distance.
    EXPECT_FALSE(OnlinePOI::findAt(metres(0, 0), 0, OnlinePOI::kTypeCode, os::String(u"Far"), found));
    // Only for an online point type.
    EXPECT_FALSE(OnlinePOI::findAt(metres(0, 0), 0, 0x2B01, os::String(), found));
    // The type code is right but the kind is 2. Both have to agree, as a type is a pair of kind
    // and code.
    EXPECT_FALSE(OnlinePOI::findAt(metres(0, 0), 2, OnlinePOI::kTypeCode, os::String(), found));

    // A map object's card of an online type takes the details of the point
    // of its name.
    ObjectCard card;
    card.kind = 0;
    card.typeCode = OnlinePOI::kTypeCode;
    card.name = os::String(u"Second");
    // 20 m from "Second", so within reach. Afterwards the card has moved to the online point's own
    // place at 30 m.
    card.position = metres(10, 0);
    ObjectCard::addOnlineDetails(card);
    std::uint32_t id = 0;
    ASSERT_TRUE(ObjectCard::objectId(card, id));
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(card.position, metres(30, 0));
    ObjectCard other;
    // Same name and place as the card before, with a type that is not an online one. No id may be
    // added.
    other.typeCode = 0x2B01;
    other.name = os::String(u"Second");
    other.position = metres(10, 0);
    ObjectCard::addOnlineDetails(other);
    EXPECT_FALSE(ObjectCard::objectId(other, id));
}

TEST_F(ObjectCardTest, WithoutTheOnlineServiceTheOnlineTypesAreTheMapDrawings) {
    class DrawnPois final : public render::OnlinePoiService {
    public:
        void pointsIn(const os::Rect&, os::Vector<render::OnlinePoiCard>&) override {}
        void addOnlinePoiTypes(map::ObjectTypeSet& out) const override { out.add(0, 0x2B05, 0); }
        bool matches(const void*, const void*, const os::Point&, std::uint16_t) const override {
            return false;
        }
    } drawn;
    // Taken before the drawing is installed and used again afterwards. The answer changes through
    // the same reference, so the types must be asked for at each call and not remembered.
    OnlinePoiService& source = OnlinePoiService::current();
    EXPECT_FALSE(source.isOnlinePoiType(0, 0x2B05));
    render::OnlinePoiService::install(&drawn);
    EXPECT_TRUE(source.isOnlinePoiType(0, 0x2B05));
    EXPECT_FALSE(source.isOnlinePoiType(0, 0x2B06));
    // drawn is a local object, so it has to be uninstalled before the test ends, or the service
    // would keep a pointer to a destroyed object. The checks above do not stop the test, so this
    // line is reached even when one fails.
    render::OnlinePoiService::install(nullptr);
    OnlinePOI found;
    EXPECT_FALSE(OnlinePOI::findAt(metres(0, 0), 0, 0x2B05, os::String(), found));
}

// Three objects lie 2, 3 and 4 m from the origin, so kind, type, name and radius can each be shown
// to pick or exclude one.
TEST_F(ObjectCardTest, TheMapObjectBehindACard) {
    FakeCardMap map;
    os::StringMap contacts;
    // These attributes belong to the mill alone and must reach the card together with its object.
    contacts.set(CardAttributeKeys::objectId(), os::String(u"9"));
    map.add(poi(u"Bakery", 0x2E00, metres(2, 0)));
    map::ObjectInfo line = poi(u"Bakery", 0x0006, metres(3, 0));
    line.kind = 1;
    map.add(line);
    map.add(poi(u"Mill", 0x2E00, metres(4, 0)), contacts);

    ObjectCard card;
    // Of the kind asked, with every type: the line.
    ASSERT_TRUE(ObjectCard::fromMapObject(5, metres(0, 0), 0, 1, 0, os::String(), false, card));
    // The point 2 m away is nearer and was added first, but has kind 0. Asking for kind 1 without
    // a type must pass over it.
    EXPECT_EQ(card.kind, 1);
    EXPECT_TRUE(map.asked.back().allTypes);
    EXPECT_EQ(map.asked.back().query.mode, 2);
    // By type, with the name: the mill, with the list's attributes.
    ASSERT_TRUE(ObjectCard::fromMapObject(5, metres(0, 0), 3, 0, 0x2E00, os::String(u"Mill"), true, card));
    EXPECT_EQ(card.name, u"Mill");
    // A search by type uses mode 0 where the one by kind above used mode 2, and the level 3 is
    // passed on as the query's lowest level.
    EXPECT_EQ(map.asked.back().query.mode, 0);
    EXPECT_EQ(map.asked.back().query.lowLevel, 3u);
    std::uint32_t id = 0;
    EXPECT_TRUE(ObjectCard::objectId(card, id));
    // Nothing of that name, nothing in range, no map.
    EXPECT_FALSE(ObjectCard::fromMapObject(5, metres(0, 0), 0, 0, 0x2E00, os::String(u"Inn"), true, card));
    // The nearest object is 2 m away, so a radius of 1 m finds nothing even without a name to
    // match.
    EXPECT_FALSE(ObjectCard::fromMapObject(1, metres(0, 0), 0, 0, 0x2E00, os::String(), true, card));
    map.present = false;
    EXPECT_FALSE(ObjectCard::fromMapObject(5, metres(0, 0), 0, 0, 0x2E00, os::String(), true, card));
    EXPECT_EQ(card.name, u"Mill") << "a failed lookup leaves the card";
}

// The three arrays are read side by side by index, so a new item type needs an entry in each. Type
// 7 gives 2 for both source and kind, but 8 gives source 3 and kind 0: neither follows from the
// other.
TEST_F(ObjectCardTest, KindsAndSourcesOfFoundItems) {
    const std::int32_t itemTypes[] = {0, 2, 3, 4, 6, 7, 8, 9, 10, 11};
    const std::int32_t sources[] = {0, 0, 0, 4, 1, 2, 3, 5, 0, 0};
    const std::int32_t kinds[] = {0, 1, 2, 0, 0, 2, 0, 0, 0, 0};
    for (std::size_t i = 0; i < std::size(itemTypes); ++i) {
        EXPECT_EQ(ObjectCard::sourceOfItemType(itemTypes[i]), sources[i]) << itemTypes[i];
        EXPECT_EQ(ObjectCard::kindOfItemType(itemTypes[i]), kinds[i]) << itemTypes[i];
    }
    // Both area kinds share details kind 3. Values outside 0 to 3, including a negative one, must
    // give 0.
    const std::int32_t cardKinds[] = {0, 1, 2, 3, 4, -1};
    const std::int32_t detailKinds[] = {1, 2, 3, 3, 0, 0};
    for (std::size_t i = 0; i < std::size(cardKinds); ++i)
        EXPECT_EQ(ObjectCard::detailsKindOf(cardKinds[i]), detailKinds[i]) << cardKinds[i];
}

// A waypoint with a fixed name and place. Its two type bytes are chosen by the test, because the
// type code is built from them.
class Flag final : public CardWaypoint {
public:
    Flag(std::uint8_t a, std::uint8_t b) : a_(a), b_(b) {}
    os::String displayName() const override { return os::String(u"Home"); }
    os::String description() const override { return os::String(u"By the gate"); }
    os::Point position() const override { return {100, 200}; }
    std::uint8_t typeByte() const override { return a_; }
    std::uint8_t secondTypeByte() const override { return b_; }

private:
    std::uint8_t a_, b_;
};

TEST_F(ObjectCardTest, WaypointTypeCodes) {
    const Flag flag(0x12, 0x0C);
    ObjectCard card;
    // The two top bits are set on purpose: 0xC123 & 0x3FFF = 0x0123 shows them being removed.
    card.typeCode = 0xC123;
    EXPECT_EQ(ObjectCard::waypointTypeCode(card), 0xFFFF) << "not a waypoint card";
    card.source = kCardWaypoint;
    EXPECT_EQ(ObjectCard::waypointTypeCode(card), 0x0123) << "the low 14 bits of the card's type";
    card.routePoint = &flag;
    // A route point takes precedence over the card's own 0xC123. Its first byte 0x12 becomes the
    // low byte, and 0x0C arrives as 3 in the high byte, that is without its two low zero bits.
    EXPECT_EQ(ObjectCard::waypointTypeCode(card), 0x0312);
}

// Goes through the ways of opening the dialog in turn. The fake collects the shown cards, so each
// size check also proves that a call opened exactly one.
TEST_F(ObjectCardTest, ShowingFoundItemsOpensThePointDialogWithTheCard) {
    FakeCardMap map;
    FakePointDialogs dialogs;
    FakeOnlinePois online;

    // Nothing behind the item: the card keeps what it was given and the
    // given description.
    const std::vector<os::Point> shape = {{1, 1}, {2, 2}};
    ObjectCard::showFoundItem(os::String(u"Lake"), os::String(u"A lake"), metres(0, 0), 10, 0x3C00,
                              os::String(u"search"), shape, nullptr, nullptr, nullptr, true);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // Refers into the fake's list, so it is read before the next dialog is recorded; a growing
    // list may move its entries.
    const ObjectCard& lake = dialogs.shown[0].card;
    EXPECT_EQ(dialogs.shown[0].radius, 0.0f);
    EXPECT_EQ(lake.name, u"Lake");
    EXPECT_EQ(lake.addressLine.text(), u"A lake");
    // No map object was found that could supply this bit, and showFoundItem has no argument for
    // it.
    EXPECT_TRUE(lake.marine());
    EXPECT_EQ(lake.provider, u"search");
    ASSERT_NE(lake.shape, nullptr);
    EXPECT_EQ(lake.shape->size(), 2u);
    // The map was asked within 5 m at level 0 for that type.
    ASSERT_EQ(map.asked.size(), 1u);
    EXPECT_FLOAT_EQ(map.asked[0].query.radius, 5.0f);

    // A map object behind it: the card is filled from the object.
    map::ObjectInfo station = poi(u"Station", 0x2F08, metres(1, 0));
    // The call below passes no street, so seeing "Rail Road" on the card proves that it was filled
    // from this record.
    station.street = os::String(u"Rail Road");
    map.add(station);
    ObjectCard::showFoundItem(os::String(u"Station"), os::String(u"ignored"), metres(0, 0), 0, 0x2F08,
                              os::String(), {}, nullptr, nullptr, nullptr, true);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].card.street, u"Rail Road");
    // An empty outline leaves the pointer null, so users of a card can test the pointer alone.
    EXPECT_EQ(dialogs.shown[1].card.shape, nullptr);

    // A waypoint, and a map object as an address.
    const Flag flag(1, 0);
    ObjectCard::showWaypoint(flag);
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[2].card.source, kCardWaypoint);
    // The card keeps the waypoint's address and not a copy, so the waypoint must live as long as
    // the card uses it.
    EXPECT_EQ(dialogs.shown[2].card.routePoint, &flag);
    EXPECT_EQ(dialogs.shown[2].position, (os::Point{100, 200}));
    // The same record is shown twice, so the flag alone accounts for the different sources: 1
    // gives 3, and 0 gives 2.
    ObjectCard::showMapObjectAs(station, 1);
    ObjectCard::showMapObjectAs(station, 0);
    ASSERT_EQ(dialogs.shown.size(), 5u);
    EXPECT_EQ(dialogs.shown[3].card.source, kCardSearchItem8);
    EXPECT_EQ(dialogs.shown[4].card.source, kCardAddress);
}

}  // namespace
}  // namespace screens
