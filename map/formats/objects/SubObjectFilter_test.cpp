/*
 * Runs the filter on hand-made items and checks the result, the match start, the changes to the
 * item and the characters gathered for the keyboard. A fixture ties a typed pattern to a filter
 * with its own hints and character set, and several tests feed it items in sequence because the
 * repeat check and the collected characters build up between calls. The last two tests turn items
 * into found objects and read them back from a sorted list; they empty the shared object pool
 * first, as it outlives a single test.
 */
#include "map/formats/objects/SubObjectFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/text/LocalizedNames.h"
#include "base/text/SearchPattern.h"
#include "map/formats/MapTypes.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/FoundObjectStreams.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {
namespace {

// Fills just the three fields that the repeat check compares; the rest keep their defaults.
ObjectInfo building(const char16_t* key, std::uint8_t level, const char16_t* address) {
    ObjectInfo item;
    item.read.keyText = key;
    item.read.levelIndex = level;
    item.read.addressText = address;
    return item;
}

// The filter holds pointers to the hints and the character set, so it is declared after them:
// members are built in declaration order and destroyed in reverse. The set must not be resized
// while the filter is in use. The map language is 1031 and the object language 1033.
struct FilterFixture {
    explicit FilterFixture(const char16_t* typed, std::int32_t mode = SubObjectFilter::kBuildings,
                           bool withHints = true)
        : pattern(os::String(typed), true),
          characterSet(SubObjectFilter::kCharacterSetBytes, 0),
          filter(pattern, withHints ? &hints : nullptr, characterSet.data(), mode, 1031, 1033) {}
    os::SearchPattern pattern;
    CharacterIndex hints;
    std::vector<std::uint8_t> characterSet;
    SubObjectFilter filter;
};

TEST(SubObjectFilter, RepeatedNamesCountOnceAndEachCharacterIsCollectedOnce) {
    // Nothing typed yet: every name is a match.
    FilterFixture f(u"");
    // The characters field is the whole text collected so far, not what the step itself adds.
    struct Step {
        const char16_t* key;
        std::uint8_t level;
        const char16_t* address;
        bool accepted;
        const char16_t* characters;
    };
    // The order of the steps matters, since each is judged against the last accepted one before
    // it. "21" is a new name but brings no new character, while "13" adds just the 3, and its
    // level 0 does no harm because the name differs from the last.
    const Step steps[] = {
        {u"12", 3, u"A", true, u"12"},
        // The same name again right after: same level and address, or a
        // lower level, are dropped.
        {u"12", 3, u"A", false, u"12"},
        {u"12", 2, u"B", false, u"12"},
        // A higher level counts again and becomes the last.
        {u"12", 4, u"A", true, u"12"},
        // Same level, another address: counts.
        {u"12", 4, u"B", true, u"12"},
        {u"21", 4, u"B", true, u"12"},
        {u"13", 0, u"", true, u"123"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(&s - steps);
        ObjectInfo item = building(s.key, s.level, s.address);
        // A value the filter would not produce, so that the check on dropped items shows that the
        // start was really set to 0.
        std::int32_t start = -7;
        const int result = f.filter.classify(item, &start, nullptr);
        EXPECT_EQ(result != 0, s.accepted) << result;
        EXPECT_EQ(f.hints.characters, os::String(s.characters));
        if (!s.accepted) {
            EXPECT_EQ(start, 0);
        }
    }
    // The set marks exactly what was collected.
    EXPECT_EQ(f.characterSet[u'1' >> 3], (1 << (u'1' & 7)) | (1 << (u'2' & 7)) | (1 << (u'3' & 7)));
    // The characters '1', '2' and '3' are 0x31 to 0x33 and share byte 6 as bits 1 to 3, so the
    // other 8191 bytes must still be zero.
    EXPECT_EQ(std::count(f.characterSet.begin(), f.characterSet.end(), 0),
              static_cast<std::ptrdiff_t>(SubObjectFilter::kCharacterSetBytes - 1));
}

// "Main Hall" begins with the typed text and gives 1 at start 0; "Old Main Hall" has it after the
// four units of "Old " and gives 2 at start 4. The first adds "Main Hl" to the characters and the
// second just O and d. "Station" is refused, so its S, t and o must not appear.
TEST(SubObjectFilter, AWholeMatchAndAPartialOneAreTold) {
    FilterFixture f(u"Main");
    ObjectInfo whole = building(u"Main Hall", 0, u"");
    ObjectInfo partial = building(u"Old Main Hall", 0, u"");
    ObjectInfo none = building(u"Station", 0, u"");
    std::int32_t start = -1;
    EXPECT_EQ(f.filter.classify(whole, &start, nullptr), 1);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(f.filter.classify(partial, &start, nullptr), 2);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(f.filter.classify(none, nullptr, nullptr), 0);
    // Names that do not match still feed nothing but the matcher's offers;
    // the names of accepted items are collected, control codes left out.
    EXPECT_EQ(f.hints.characters, os::String(u"Main HlOd"));
    // The units 0x1b and 0x02 are dropped, while the X and Y that follow them are ordinary text
    // and join the collected characters.
    ObjectInfo coded = building(u"Main\x1bX\x02Y", 0, u"");
    EXPECT_NE(f.filter.classify(coded, nullptr, nullptr), 0);
    EXPECT_EQ(f.hints.characters, os::String(u"Main HlOdXY"));
}

// The key text "X" does not match "1a", so the further name decides. The expected characters "1aX"
// also show the order of collection: further names on entry, the item's own name after it is
// accepted.
TEST(SubObjectFilter, AFurtherNameThatMatchesReplacesTheKeyText) {
    FilterFixture f(u"1a");
    ObjectInfo item = building(u"X", 0, u"");
    std::vector<os::LocalizedNames> further(1);
    further[0].add(1033, u"1a");
    std::int32_t start = -1;
    EXPECT_NE(f.filter.classify(item, &start, &further), 0);
    EXPECT_EQ(item.read.keyText, os::String(u"1a"));
    EXPECT_EQ(item.read.flags & ObjectInfo::ReadState::kFurtherName, ObjectInfo::ReadState::kFurtherName);
    EXPECT_EQ(start, 0);
    // Further names feed the characters whatever the outcome; the repeat
    // check compares the name the item came with.
    EXPECT_EQ(f.hints.characters, os::String(u"1aX"));
    // This item is dropped because the filter remembered "X". Had it remembered the "1a" that was
    // put in its place, the item would be matched afresh and accepted.
    ObjectInfo again = building(u"X", 0, u"");
    EXPECT_EQ(f.filter.classify(again, &start, &further), 0);

    // The item's own name wins over a further name.
    FilterFixture own(u"1");
    ObjectInfo both = building(u"1", 0, u"");
    std::vector<os::LocalizedNames> other(1);
    other[0].add(1033, u"1b");
    // Both "1" and "1b" match the typed "1", so this checks that a further name takes over only
    // when the key text fails.
    EXPECT_NE(own.filter.classify(both, nullptr, &other), 0);
    EXPECT_EQ(both.read.keyText, os::String(u"1"));
    EXPECT_EQ(both.flags, 0u);
}

// The typed "Main" is found only in the 1033 name, so that name replaces the "Hauptstr" the item
// came with and its language is recorded. Both names are collected in the order they were added:
// "Hauptstr" gives "Hauptsr", then "Main St" adds M, i, n, the space and S.
TEST(SubObjectFilter, CrossingsMatchOverTheNamesInEveryLanguage) {
    FilterFixture f(u"Main", SubObjectFilter::kCrossings);
    ObjectInfo crossing;
    crossing.read.keyText = u"Hauptstr";
    crossing.names.add(1031, u"Hauptstr");
    crossing.names.add(1033, u"Main St");
    std::int32_t start = -1;
    EXPECT_EQ(f.filter.classify(crossing, &start, nullptr), 1);
    EXPECT_EQ(crossing.read.keyText, os::String(u"Main St"));
    EXPECT_EQ(crossing.name, os::String(u"Main St"));
    EXPECT_EQ(crossing.read.nameLanguage, 1033);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(f.hints.characters, os::String(u"HauptsrMin S"));
}

// Mode 2 is neither buildings nor crossings, so classify returns before the start is written and
// the 5 survives.
TEST(SubObjectFilter, OtherModesAcceptNothingAndNoHintsTouchNothing) {
    FilterFixture other(u"1", 2);
    ObjectInfo item = building(u"1", 0, u"");
    std::int32_t start = 5;
    EXPECT_EQ(other.filter.classify(item, &start, nullptr), 0);
    EXPECT_EQ(start, 5);
    EXPECT_TRUE(other.hints.characters.isEmpty());

    // The fixture still passes a character set here, but with null hints nothing may be marked in
    // it. The item can be used again because the first filter left it unchanged, and this filter
    // has no last name that would drop it.
    FilterFixture silent(u"1", SubObjectFilter::kBuildings, false);
    std::vector<os::LocalizedNames> further(1);
    further[0].add(1033, u"17");
    EXPECT_NE(silent.filter.classify(item, nullptr, &further), 0);
    EXPECT_TRUE(std::all_of(silent.characterSet.begin(), silent.characterSet.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

// "12" and "12a" both continue the typed "1" with a 2, which must be offered once although it
// comes from two separate calls. The keys all differ, so none is dropped as a repeat.
TEST(SubObjectFilter, TheMatchersOffersReachTheCallerOnceEach) {
    FilterFixture f(u"1");
    for (const char16_t* key : {u"12", u"13", u"12a", u"14"}) {
        ObjectInfo item = building(key, 0, key);
        f.filter.classify(item, nullptr, nullptr);
    }
    const os::String& offered = f.hints.nextCharacters;
    EXPECT_FALSE(offered.isEmpty());
    for (char16_t c : {u'2', u'3', u'4'}) EXPECT_NE(offered.find(c), -1) << static_cast<int>(c);
    // Searching for a character gives its first position, which equals i only if it does not occur
    // earlier in the text.
    for (std::uint32_t i = 0; i < offered.length(); ++i) {
        EXPECT_EQ(offered.find(*offered.charAt(i)), static_cast<int>(i)) << "offered twice";
    }
}

// Each number is different, so a field copied from the wrong source would show. The object key
// comes from the third and fourth elements of the object reference, and the category index from
// the brand number.
TEST(SubObjectFilter, AnAcceptedItemBecomesAFoundObjectInTheList) {
    SharedObjectList::instance().clear();
    SortedFoundObjectStream list(1, TextOrder::natural());
    ObjectInfo item = building(u"12", 0, u"");
    item.objectRef[2] = 0x11;
    item.objectRef[3] = 0x22;
    item.read.dataReference = 0x33;
    item.kind = 9;
    item.typeCode = 0x4401;
    item.brandNumber = 17;
    addFoundItem(item, 4, &list, 2);
    FoundObject* found = list.current();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->mapNumber, 4);
    EXPECT_EQ(found->objectKey[0], 0x11u);
    EXPECT_EQ(found->objectKey[1], 0x22u);
    EXPECT_EQ(found->dataReference, 0x33u);
    EXPECT_EQ(found->kind, 9);
    EXPECT_EQ(found->typeCode, 0x4401);
    EXPECT_EQ(found->categoryIndex, 17);
    EXPECT_EQ(found->matchStart, 2);
    EXPECT_TRUE(found->isResolved());
    EXPECT_EQ(FoundObject::info(*found).read.keyText, os::String(u"12"));
    // Without a list the object stays with the pool until it empties.
    addFoundItem(item, 4, nullptr, 0);
    // The pool's size less its free objects is the number in use: the one in the list and the one
    // just made without a list.
    EXPECT_EQ(SharedObjectList::instance().size() - SharedObjectList::instance().freeCount(), 2u);
}

// The key texts are equal, so the text order cannot separate the two buildings. Both push orders
// are tried because a list that merely kept the order of arrival would pass when the near one
// comes first and fail when it comes second.
TEST(SubObjectFilter, FoundBuildingsStandWhereTheirRecordsPutThem) {
    // Two buildings of one number far apart are no duplicates: the one
    // nearer the view's centre comes first, whatever order they came in.
    // That needs the found objects to stand at their records' centres.
    const std::int32_t degree = 2147483648.0 / 360.0;
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near pushed first" : "far pushed first");
        SharedObjectList::instance().clear();
        SortedFoundObjectStream list(1, TextOrder::natural());
        ObjectInfo nearItem = building(u"5", 0, u"");
        // One degree is 5965232 units after truncation, so this building lies 596523 units from
        // zero along x and the far one ten times as far.
        nearItem.position = os::Point{degree / 10, 0};
        nearItem.read.boundsCorner = nearItem.position;
        ObjectInfo farItem = building(u"5", 0, u"");
        farItem.position = os::Point{degree, 0};
        farItem.read.boundsCorner = farItem.position;
        addFoundItem(nearFirst ? nearItem : farItem, 1, &list, 0);
        addFoundItem(nearFirst ? farItem : nearItem, 1, &list, 0);
        FoundObject* first = list.current();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->position, nearItem.position);
        FoundObject* second = list.next();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->position, farItem.position);
    }
}

}  // namespace
}  // namespace map
