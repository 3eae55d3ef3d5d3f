// When two records, or a record and a card, are the same thing, and the
// two lines a record is shown with.
#include "screens/dialogs/objects/ObjectRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/text/Locale.h"
#include "map/formats/objects/ComposedText.h"
#include "map/formats/objects/ObjectInfo.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/testing/FakeCardServices.h"
#include "settings/Settings.h"

namespace screens {
namespace {

// Windows language identifiers, used as the keys of a record's name list. SetUp makes kGerman the
// map language, so a text stored under kGerman is the one the map-language rules look at.
constexpr std::uint16_t kEnglish = 1033;
constexpr std::uint16_t kGerman = 1031;
constexpr std::uint16_t kFrench = 1036;

// Compared as standard strings so that a failed expectation prints and compares contents. The
// length is passed along, so the control characters used as street marks count like other
// characters.
std::u16string plain(const os::String& s) { return std::u16string(s.c_str(), s.length()); }
std::u16string plain(const map::ComposedText& t) { return plain(t.text()); }

// position and refPoint get the same point, so a test can't tell which of them a comparison reads.
// The names are added in the order given, and sameObject depends on that order when it looks for a
// shared language.
map::ObjectInfo recordOf(std::int32_t kind, std::uint16_t type, const char16_t* name, os::Point at,
                         std::vector<std::pair<std::uint16_t, const char16_t*>> names = {}) {
    map::ObjectInfo r;
    r.kind = kind;
    r.typeCode = type;
    r.name = os::String(name);
    r.position = at;
    r.refPoint = at;
    for (const auto& [language, text] : names) r.names.add(language, os::String(text));
    return r;
}

// Each test starts from fresh settings with German as the map language and the street ahead of the
// house number. Tests that vary the address order set it again for each case.
class ObjectRecords : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        settings::Settings::instance().MapLanguage.set(kGerman);
        settings::Settings::instance().OptionPA_StreetAddressFormat.set(1);
        // Type names are keyed by kind and type code. The same code 0x2B00 has one text for kind 0
        // and another for kind 2, which lets the describe tests see which kind was asked for.
        types_.names[{0, 0x2B00}] = os::String(u"Hotel");
        types_.names[{2, 0x2B00}] = os::String(u"Hotel area");
        types_.names[{0, 0x2800}] = os::String(u"House");
    }
    void TearDown() override { app::testing::dropSettings(); }

    testing::FakeTypeTexts types_;
};

// Covers the defaults of a fresh record and then assignment, as opposed to copy construction. A
// field added to ObjectInfo that its assignment leaves out shows up here only if it's also set and
// expected here.
TEST_F(ObjectRecords, ANewRecordCarriesItsDefaultsAndACopyKeepsEveryField) {
    const map::ObjectInfo fresh;
    EXPECT_EQ(fresh.kind, 0);
    // typeExtra and short2 start at -1 while the other numbers checked start at 0, so zeroing a
    // record isn't the same as making a fresh one.
    EXPECT_EQ(fresh.typeExtra, -1);
    EXPECT_EQ(fresh.short2, -1);
    EXPECT_EQ(fresh.level, 0);
    EXPECT_EQ(fresh.flags, 0u);
    EXPECT_EQ(fresh.objectRef[3], 0);

    map::ObjectInfo r = recordOf(1, 7, u"Road", {5, 6}, {{kEnglish, u"Road"}});
    r.word1 = 11;
    r.byte3 = 3;
    r.word8 = 88;
    r.word10 = 10;
    r.short2 = 22;
    r.text6 = os::String(u"six");
    // Bits at both ends of the 32-bit word are set, so a copy that narrows the flags or keeps only
    // some of them fails.
    r.flags = 0xF0000009u;
    map::ObjectInfo copy;
    copy = r;
    EXPECT_EQ(copy.word1, 11);
    EXPECT_EQ(copy.byte3, 3);
    EXPECT_EQ(copy.word8, 88);
    EXPECT_EQ(copy.word10, 10);
    EXPECT_EQ(copy.short2, 22);
    EXPECT_EQ(plain(copy.text6), u"six");
    EXPECT_EQ(copy.flags, 0xF0000009u);
    EXPECT_EQ(plain(copy.names.find(kEnglish)), u"Road");
}

// The first position is the origin in each case, so b is also the distance. Levels 5 and 8 differ
// by 3 and reach 2^(3-1) = 4: an offset of 4 on both axes is near, 5 on one axis is not. Swapping
// the levels must not change the answer.
TEST_F(ObjectRecords, NearByLevelReachesTwoToTheLevelDifferenceLessOne) {
    const struct Case {
        const char* what;
        os::Point b;
        std::uint8_t levelA, levelB;
        bool near;
    } cases[] = {
        {"equal positions are near at any levels", {0, 0}, 3, 3, true},
        {"one level: only equal positions", {1, 0}, 4, 4, false},
        {"levels 5 and 8, 4 apart", {4, -4}, 5, 8, true},
        {"levels 8 and 5, 4 apart", {-4, 4}, 8, 5, true},
        {"levels 5 and 8, 5 apart in y", {0, 5}, 5, 8, false},
        {"adjacent levels reach 1", {1, 1}, 2, 3, true},
        {"adjacent levels not 2", {2, 0}, 2, 3, false},
        {"a difference of 32 reaches 2^31", {0x7FFFFFFF, 0}, 0, 32, true},
        {"a difference of 33 is never near", {1, 0}, 0, 33, false},
    };
    // The last two cases hold the ends of the range. At a difference of 32 the reach is 2^31, one
    // more than a signed 32-bit integer holds, so it has to be computed in a wider or unsigned
    // type. At 33 even an offset of 1 is expected to be not near.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nearByLevel({0, 0}, c.levelA, c.b, c.levelB), c.near);
    }
}

// The records compared with base leave their plain name empty while base has "Inn", and some still
// match: sameObject goes by the language list and not by the name field.
TEST_F(ObjectRecords, SameObjectWantsTypeKindReachAndTheFirstSharedName) {
    // The order English, then German matters. Against a record listing German "Gasthof" and then
    // English "Pub", English is tried first because base lists it first; "Inn" and "Pub" differ,
    // and the equal German names are no longer consulted.
    const map::ObjectInfo base =
        recordOf(0, 0x2B00, u"Inn", {1000, 1000}, {{kEnglish, u"Inn"}, {kGerman, u"Gasthof"}});
    const struct Case {
        const char* what;
        map::ObjectInfo other;
        bool same;
    } cases[] = {
        {"100 units apart in x", recordOf(0, 0x2B00, u"", {1100, 1000}, {{kEnglish, u"INN"}}), true},
        {"101 units apart in x", recordOf(0, 0x2B00, u"", {1101, 1000}, {{kEnglish, u"Inn"}}), false},
        {"101 units apart in y", recordOf(0, 0x2B00, u"", {1000, 899}, {{kEnglish, u"Inn"}}), false},
        {"another type", recordOf(0, 0x2B01, u"", {1000, 1000}, {{kEnglish, u"Inn"}}), false},
        {"another kind", recordOf(1, 0x2B00, u"", {1000, 1000}, {{kEnglish, u"Inn"}}), false},
        {"the first shared language decides",
         recordOf(0, 0x2B00, u"", {1000, 1000}, {{kGerman, u"Gasthof"}, {kEnglish, u"Pub"}}), false},
        {"a later shared language counts when the first is not shared",
         recordOf(0, 0x2B00, u"", {1000, 1000}, {{kFrench, u"Auberge"}, {kGerman, u"gasthof"}}), true},
        {"no shared language", recordOf(0, 0x2B00, u"", {1000, 1000}, {{kFrench, u"Inn"}}), false},
    };
    // The distance limit is inclusive and holds on each axis by itself: 1000 to 1100 is 100 and
    // matches, while 1000 to 1101 and 1000 to 899 are both 101 and don't.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sameObject(base, c.other), c.same);
    }
    // Lines and areas are not compared by position.
    const map::ObjectInfo road = recordOf(1, 7, u"", {0, 0}, {{kEnglish, u"High St"}});
    // The two lines lie 900000 units apart and still match, because the 100-unit limit applies to
    // point objects alone. The names differ in case only.
    EXPECT_TRUE(sameObject(road, recordOf(1, 7, u"", {900000, 0}, {{kEnglish, u"high st"}})));
    // Only the first record's list orders the languages: the French text of
    // the second is not looked at before the German one both have.
    const map::ObjectInfo german = recordOf(0, 1, u"", {0, 0}, {{kGerman, u"Mühle"}});
    EXPECT_TRUE(sameObject(german, recordOf(0, 1, u"", {0, 0}, {{kFrench, u"Moulin"}, {kGerman, u"Mühle"}})));
}

// sameItem is looser than sameObject on kind, since 2 and 3 count as one, and replaces the fixed
// 100-unit limit with the reach given by the two levels.
TEST_F(ObjectRecords, SameItemTakesKindsTwoAndThreeAsOneAndPointsNearByLevel) {
    // Builds records that agree in type, name, street, house number and German name, so a case
    // differs only in what it passes in or overwrites afterwards.
    auto item = [](std::int32_t kind, os::Point at, std::uint8_t level) {
        map::ObjectInfo r = recordOf(kind, 0x2B00, u"Park", at, {{kGerman, u"Park"}});
        r.street = os::String(u"Ring");
        r.houseNumber = os::String(u"4");
        r.level = level;
        return r;
    };
    map::ObjectInfo otherStreet = item(0, {0, 0}, 5);
    otherStreet.street = os::String(u"Gasse");
    map::ObjectInfo otherMapName = item(0, {0, 0}, 5);
    // set replaces the German text that item added. The plain name stays "Park", so only the
    // comparison in the map language can tell the two records apart.
    otherMapName.names.set(kGerman, os::String(u"Parkanlage"));
    const struct Case {
        const char* what;
        map::ObjectInfo a, b;
        bool same;
    } cases[] = {
        {"kinds 2 and 3 with equal texts", item(2, {0, 0}, 1), item(3, {90000, 0}, 7), true},
        {"kinds 0 and 2 never", item(0, {0, 0}, 5), item(2, {0, 0}, 5), false},
        {"points at levels 5 and 8, 4 apart", item(0, {0, 0}, 5), item(0, {4, 4}, 8), true},
        {"points at levels 5 and 8, 5 apart", item(0, {0, 0}, 5), item(0, {5, 0}, 8), false},
        {"points of one level apart", item(0, {0, 0}, 5), item(0, {1, 0}, 5), false},
        {"another street", item(0, {0, 0}, 5), otherStreet, false},
        {"another name in the map language", item(0, {0, 0}, 5), otherMapName, false},
    };
    // The area pair is 90000 units apart at levels 1 and 7, where the reach would be 2^5 = 32. It
    // still matches because positions are compared for point objects alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sameItem(c.a, c.b), c.same);
    }
}

// Starts from a matching house and card and changes copies of them one property at a time, so each
// expectation isolates one rule of matchesCard or sameCard.
TEST_F(ObjectRecords, ACardMatchesItsRecordAndCardsAreTheSameByTypeKindAndName) {
    map::ObjectInfo house = recordOf(0, 0x2800, u"12", {100, 100});
    house.street = os::String(u"Ring");
    house.houseNumber = os::String(u"12");
    house.level = 5;
    ObjectCard card;
    card.kind = 0;
    card.typeCode = 0x2800;
    card.name = os::String(u"12");
    card.street = os::String(u"Ring");
    card.houseNumber = os::String(u"12");
    // The card is 4 units off the house on both axes. With levels 5 and 8 that is exactly the
    // reach, so the match sits on the limit, and the copy at x = 105 falls just outside it.
    card.position = {104, 96};
    card.level = 8;
    EXPECT_TRUE(matchesCard(house, card));

    ObjectCard far = card;
    far.position = {105, 100};
    EXPECT_FALSE(matchesCard(house, far));
    ObjectCard otherHouse = card;
    otherHouse.houseNumber = os::String(u"14");
    EXPECT_FALSE(matchesCard(house, otherHouse));
    // With the house number in the name the card's house number is not read.
    map::ObjectInfo inName = house;
    // The record's own number is still "12" and the card's "14", the pair that failed just above.
    // The flag alone turns it into a match.
    inName.flags |= map::ObjectInfo::kFlagHouseInName;
    EXPECT_TRUE(matchesCard(inName, otherHouse));
    // An area matches wherever its card lies, in either area kind.
    map::ObjectInfo area = house;
    area.kind = 2;
    // Copied from the card that was out of reach, so the match with the area shows that position
    // is ignored there. It also pairs kind 2 with kind 3.
    ObjectCard areaCard = far;
    areaCard.kind = 3;
    EXPECT_TRUE(matchesCard(area, areaCard));
    ObjectCard lineCard = areaCard;
    lineCard.kind = 1;
    EXPECT_FALSE(matchesCard(area, lineCard));

    // Cards are compared without position: far lies elsewhere and is still the same card. The next
    // expectation does likewise for the street and for kinds 2 and 3.
    EXPECT_TRUE(sameCard(card, far));
    EXPECT_TRUE(sameCard(areaCard, [&] {
        ObjectCard c = areaCard;
        c.kind = 2;
        c.street = os::String(u"elsewhere");
        return c;
    }()));
    EXPECT_FALSE(sameCard(card, areaCard));
    ObjectCard renamed = card;
    renamed.name = os::String(u"14");
    EXPECT_FALSE(sameCard(card, renamed));
}

// Both lines of a record are checked together because they depend on each other: a name that is
// the whole address line empties that line, and a name equal to the house number gives the title
// over to the type name.
TEST_F(ObjectRecords, DescribeMakesTheTitleAndTheAddressLine) {
    const struct Case {
        const char* what;
        std::int32_t streetFirst;
        std::int32_t kind;
        const char16_t *name, *street, *house, *place, *address, *mapName;
        std::uint32_t flags;
        const char16_t *title, *addressLine;
    } cases[] = {
        {"street before the house number", 1, 0, u"Inn", u"Ring", u"4", u"Oldtown", u"Lane", u"", 0, u"Inn",
         u"Ring, 4, Oldtown, Lane"},
        {"house number before the street", 0, 0, u"Inn", u"Ring", u"4", u"", u"", u"", 0, u"Inn", u"4, Ring"},
        {"no name: the type in parentheses", 1, 0, u"", u"Ring", u"4", u"", u"", u"", 0, u"(Hotel)",
         u"Ring, 4"},
        {"a name equal to its house number", 1, 0, u"4A", u"Ring", u"4a", u"", u"", u"", 0, u"(Hotel)",
         u"Ring, 4a"},
        {"a name that is the whole address line", 1, 0, u"oldtown", u"", u"", u"Oldtown", u"", u"", 0,
         u"oldtown", u""},
        {"the map language's name follows", 1, 0, u"Inn", u"", u"", u"Oldtown", u"", u"Gasthof", 0,
         u"Inn (Gasthof)", u"Oldtown"},
        {"the same name in the map language is not repeated", 1, 0, u"Inn", u"", u"", u"", u"", u"Inn", 0,
         u"Inn", u""},
        {"marine objects take the marine type name", 1, 0, u"", u"", u"", u"Port", u"", u"",
         map::ObjectInfo::kFlagMarine, u"(Marine Hotel)", u"Port"},
        {"an area takes its kind's type name", 1, 2, u"", u"", u"", u"Port", u"", u"", 0, u"(Hotel area)",
         u"Port"},
        {"the house number in the name", 1, 0, u"4", u"Ring", u"", u"", u"", u"",
         map::ObjectInfo::kFlagHouseInName, u"(Hotel)", u"Ring, 4"},
    };
    // Texts are compared ignoring case but shown as stored. "4A" against house number "4a" counts
    // as equal and yields the title "(Hotel)"; "oldtown" against the address "Oldtown" keeps the
    // name's own spelling as the title and leaves the address empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings::Settings::instance().OptionPA_StreetAddressFormat.set(
            static_cast<std::uint32_t>(c.streetFirst));
        map::ObjectInfo r = recordOf(c.kind, 0x2B00, c.name, {0, 0});
        r.street = os::String(c.street);
        r.houseNumber = os::String(c.house);
        r.place = os::String(c.place);
        r.address = os::String(c.address);
        // With kFlagHouseInName the house number is taken from the name: name "4", street "Ring"
        // and an empty houseNumber give the address "Ring, 4", and the title becomes the type
        // name.
        r.flags = c.flags;
        r.mapNumber = 77;
        // A case without a map name leaves the language list empty instead of adding an empty
        // text, so it covers records that have no name in the map language at all.
        if (*c.mapName != 0) r.names.add(kGerman, os::String(c.mapName));
        map::ComposedText title, address;
        describe(r, title, address);
        EXPECT_EQ(plain(title), std::u16string(c.title));
        EXPECT_EQ(plain(address), std::u16string(c.addressLine));
    }
    // The record's mapNumber must reach the type name lookup as the map code. The last case shows
    // a type name, so the value seen there is the 77 set in the loop.
    EXPECT_EQ(types_.lastMapCode, 77u);
}

// This overload picks the type name from the search item type: 3 asks for the kind 2 text, 10 for
// the marine one. A nameless entry with no address gets the type as its title only; the address
// stays empty, without even a line break.
TEST_F(ObjectRecords, TheTextVariantPutsTheAddressOnALineOfItsOwn) {
    const struct Case {
        const char* what;
        const char16_t *name, *street, *house, *place;
        std::int32_t itemType;
        std::uint16_t type;
        const char16_t *title, *addressLine;
    } cases[] = {
        {"an address under the name", u"Inn", u"Ring", u"4", u"Oldtown", 0, 0x2B00, u"Inn",
         u"\nRing, 4, Oldtown"},
        {"a name without an address is addressed by its type", u"Inn", u"", u"", u"", 0, 0x2B00, u"Inn",
         u"\n(Hotel)"},
        {"no name: the title is the type", u"", u"Ring", u"4", u"", 0, 0x2800, u"(House)", u"\nRing, 4"},
        {"item type 3 is an area", u"Lake", u"", u"", u"", 3, 0x2B00, u"Lake", u"\n(Hotel area)"},
        {"item type 10 is marine", u"Buoy", u"", u"", u"", 10, 0x2B00, u"Buoy", u"\n(Marine Hotel)"},
        {"nothing at all", u"", u"", u"", u"", 0, 0x2B00, u"(Hotel)", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map::ComposedText title, address;
        // Both outputs are filled beforehand to show that describe replaces what they hold.
        // Without clearing, "stale" would be left in front of the expected texts.
        title.append(os::String(u"stale"), os::String());
        address.append(os::String(u"stale"), os::String());
        describe(os::String(c.name), os::String(c.street), os::String(c.house), os::String(c.place),
                 os::String(), c.itemType, c.type, 5, title, address);
        EXPECT_EQ(plain(title), std::u16string(c.title));
        EXPECT_EQ(plain(address), std::u16string(c.addressLine));
    }
}

// In the cases the first and second part follow the address setting: street then house number at
// 1, the reverse at 0. A mark on the second part alone swaps the two; marks on both keep the order
// and turn the second into plain text, so "12" in marks followed by "b" reads "12 b".
TEST_F(ObjectRecords, NormaliseStreetLineReordersMarkedParts) {
    const struct Case {
        const char* what;
        std::int32_t streetFirst;
        const char16_t *street, *house;
        bool changed;
        const char16_t *newStreet, *newHouse;
    } cases[] = {
        {"no street", 1, u"",
         u"\x01"
         u"12\x06",
         false, u"",
         u"\x01"
         u"12\x06"},
        {"no house number", 1,
         u"\x01"
         u"A1\x06",
         u"", false,
         u"\x01"
         u"A1\x06",
         u""},
        {"no marks", 1, u"Ring", u"12", false, u"Ring", u"12"},
        {"only the first is marked", 1,
         u"\x01"
         u"A1\x06"
         u"Ring",
         u"12", false,
         u"\x01"
         u"A1\x06"
         u"Ring",
         u"12"},
        {"only the second is marked: they swap", 1, u"Ring",
         u"\x02"
         u"B7\x06",
         true,
         u"\x02"
         u"B7\x06",
         u"Ring"},
        {"both marked: the second decoded with a blank after its mark", 1,
         u"\x01"
         u"A1\x06",
         u"\x01"
         u"12\x06"
         u"b",
         true,
         u"\x01"
         u"A1\x06",
         u"12 b"},
        {"an open mark is closed by the first character", 1, u"Ring",
         u"\x01"
         u"12",
         true,
         u"\x01"
         u"12\x01",
         u"Ring"},
        {"house number first: the street is the second", 0,
         u"\x02"
         u"B7\x06",
         u"12", true, u"12",
         u"\x02"
         u"B7\x06"},
    };
    // The literals are split after each mark because a hex escape takes in all hex digits that
    // follow: \x01 and "12" written together would be one character, and so would \x06 and "b".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings::Settings::instance().OptionPA_StreetAddressFormat.set(
            static_cast<std::uint32_t>(c.streetFirst));
        // The name and its English entry start out equal, so the checks below can see whether both
        // follow a changed house number.
        map::ObjectInfo r = recordOf(1, 0x2800, u"name", {0, 0}, {{kEnglish, u"name"}});
        r.street = os::String(c.street);
        r.houseNumber = os::String(c.house);
        // A field that has nothing to do with the street line; it must survive in the spare copy
        // too.
        r.word5 = 55;
        map::ObjectInfo spare;
        // The result refers either to r or to spare, so both have to outlive it. Comparing
        // addresses shows which was returned, and that an unchanged record isn't copied.
        const map::ObjectInfo& out = normaliseStreetLine(r, spare);
        EXPECT_EQ(&out == &spare, c.changed);
        EXPECT_EQ(plain(out.street), std::u16string(c.newStreet));
        EXPECT_EQ(plain(out.houseNumber), std::u16string(c.newHouse));
        EXPECT_EQ(out.word5, 55);
        // When the house number changes, the name and the name in the current language both take
        // the new number. In the swap of "Ring" with a marked number, the house number becomes
        // "Ring" and so does the name.
        if (c.changed && !out.houseNumber.equals(r.houseNumber)) {
            EXPECT_EQ(plain(out.name), std::u16string(c.newHouse));
            EXPECT_EQ(plain(out.names.get(os::LocalizedNames::kCurrentLanguage)), std::u16string(c.newHouse));
        } else {
            EXPECT_EQ(plain(out.name), u"name");
        }
    }

    // A decoded text keeps to the 64-character buffer.
    settings::Settings::instance().OptionPA_StreetAddressFormat.set(1);
    map::ObjectInfo r = recordOf(1, 0x2800, u"", {0, 0});
    // The street is marked as well, because only then is the house number decoded; with an
    // unmarked street the two would merely swap and the length limit wouldn't be reached.
    r.street = os::String(
        u"\x01"
        u"A1\x06");
    // 100 digits between the marks are far more than the buffer takes. The decoded number is cut
    // to 63, one less than the buffer's size, and the marks themselves are gone.
    const std::u16string longHouse = u"\x01" + std::u16string(100, u'9') + u"\x06";
    r.houseNumber = os::String(longHouse.c_str());
    map::ObjectInfo spare;
    EXPECT_EQ(plain(normaliseStreetLine(r, spare).houseNumber), std::u16string(63, u'9'));
}

}  // namespace
}  // namespace screens
