// The level lists of the address search over a fake atlas: street names
// with marked proper parts, the names a row falls back to, a search that is
// not repeated for the same text or parent, the empty list's text, and rows
// read only as far as the list reaches.
#include "screens/search/SearchResultList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "base/text/SearchPattern.h"
#include "screens/testing/AddressFakes.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using testing::FakeAddressAtlas;
using testing::kEnglish;
using testing::kGerman;

std::string listUtf8(const os::String& text) { return os::testing::toUtf8(text); }

// U+001E ends the prefix and U+001F starts the suffix; the proper part between them becomes the
// main text. Prefix, suffix and the second line's old text are joined in that order with ", ".
TEST(MarkedName, SplitPutsPrefixAndSuffixOnTheSecondLine) {
    struct Case {
        const char16_t* name;
        const char16_t* oldSecond;
        const char* main;
        const char* second;
        // Where the text after the prefix begins on the second line: the prefix's length plus 2
        // for ", ". "Am " gives 3 + 2 = 5 and "Rue " 4 + 2 = 6; without a prefix it is 0.
        std::int32_t shift;
    };
    // A hex escape takes in every hex digit after it, so "\x1Eb" would be read as the one
    // character 0x1EB. Breaking the literal ends the escape; before M or p no break is needed.
    const Case cases[] = {
        {u"Am \x1E"
         u"Markt\x1F"
         u"platz",
         u"Mitte", "Markt", "Am , platz, Mitte", 5},
        {u"Am \x1E"
         u"Markt\x1F"
         u"platz",
         u"", "Markt", "Am , platz", 5},
        {u"Haupt\x1F"
         u"stra\u00DFe",
         u"", "Haupt", "straße", 0},
        {u"Rue \x1E"
         u"Victor Hugo",
         u"Paris", "Victor Hugo", "Rue , Paris", 6},
        {u"Lindenweg", u"Mitte", "Lindenweg", "Mitte", 0},
        // The last marker of each kind counts.
        {u"a\x1E"
         u"b\x1E"
         u"c\x1F"
         u"d",
         u"", "c",
         "a\x1E"
         "b, d",
         5},
    };
    for (const Case& c : cases) {
        const os::String name(c.name);
        SCOPED_TRACE(listUtf8(name));
        MarkedName marked(name);
        os::String main;
        os::String second(c.oldSecond);
        marked.split(main, second);
        EXPECT_EQ(listUtf8(main), c.main);
        EXPECT_EQ(listUtf8(second), c.second);
        EXPECT_EQ(marked.highlightShift(), c.shift);
    }
}

// A range is a start and a length in the marked name, markers counted. In the proper part it moves
// back by 4; in the suffix it loses the start, 10, and gains the 5 units of "Am , ". {7, 6} covers
// 7 to 12, so it becomes {7 - 4, 2} in the main text and {10 - 10 + 5, 3} on the second line.
TEST(MarkedName, HighlightsMoveToThePartTheyFallInto) {
    // "Am " [0,3) marker 3, "Markt" [4,9), marker 9, "platz" [10,15)
    const os::String name(u"Am \x1EMarkt\x1Fplatz");
    struct Case {
        std::vector<TextRange16> ranges;
        std::vector<TextRange16> main;
        std::vector<TextRange16> second;
    };
    const Case cases[] = {
        {{{4, 3}}, {{0, 3}}, {}},        // "Mar" in the proper part
        {{{0, 2}}, {}, {{0, 2}}},        // "Am" in the prefix
        {{{10, 5}}, {}, {{5, 5}}},       // "platz" after "Am , "
        {{{7, 6}}, {{3, 2}}, {{5, 3}}},  // "kt" + "pla": cut at the marker
        {{{4, 5}}, {{0, 5}}, {}},        // the whole proper part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ranges.front().start);
        MarkedName marked(name);
        os::String main, second;
        std::vector<TextRange16> mainRanges, secondRanges;
        marked.splitHighlighted(c.ranges, main, mainRanges, second, secondRanges);
        EXPECT_EQ(listUtf8(main), "Markt");
        EXPECT_EQ(listUtf8(second), "Am , platz");
        EXPECT_EQ(mainRanges, c.main);
        EXPECT_EQ(secondRanges, c.second);
    }
    // Without markers the name stays whole with its ranges.
    const os::String plain(u"Lindenweg");
    MarkedName unmarked(plain);
    os::String main, second;
    std::vector<TextRange16> mainRanges, secondRanges;
    unmarked.splitHighlighted({{0, 5}}, main, mainRanges, second, secondRanges);
    EXPECT_EQ(listUtf8(main), "Lindenweg");
    EXPECT_EQ(mainRanges, (std::vector<TextRange16>{{0, 5}}));
    EXPECT_TRUE(second.isEmpty());
}

// splitMarkedName() works in place: the text goes in with its markers and comes out as the middle
// part. The outer parts come back separately, with no ", " joined in.
TEST(MarkedName, SplitMarkedNameKeepsThePartBetween) {
    struct Case {
        const char16_t* text;
        const char* middle;
        const char* prefix;
        const char* suffix;
    };
    const Case cases[] = {
        {u"Am \x1EMarkt\x1Fplatz", "Markt", "Am ", "platz"},
        {u"Markt", "Markt", "", ""},
        {u"\x1EMarkt", "Markt", "", ""},
        {u"Markt\x1Fplatz", "Markt", "", "platz"},
        // A suffix marker before the first prefix marker leaves nothing between.
        {u"x\x1Fy\x1Ez", "", "x\x1Fy", "y\x1Ez"},
    };
    for (const Case& c : cases) {
        os::String text(c.text);
        SCOPED_TRACE(listUtf8(text));
        os::String prefix, suffix;
        splitMarkedName(text, prefix, suffix);
        EXPECT_EQ(listUtf8(text), c.middle);
        EXPECT_EQ(listUtf8(prefix), c.prefix);
        EXPECT_EQ(listUtf8(suffix), c.suffix);
    }
}

TEST(NameResultAdapter, SymbolSizeFollowsTheSizeClass) {
    // Classes 2 and 18 fit (19 - class) * 256: 17 * 256 = 4352 and 1 * 256 = 256. Class 0 gives 1,
    // while 1, 19 and 255 give 0x1100, the same 4352 as class 2.
    const std::pair<std::uint8_t, std::int32_t> cases[] = {{0, 1},    {1, 0x1100},  {2, 17 * 256},
                                                           {18, 256}, {19, 0x1100}, {255, 0x1100}};
    for (const auto& [sizeClass, value] : cases) {
        EXPECT_EQ(NameResultAdapter::symbolSizeValue(sizeClass), value) << int(sizeClass);
    }
}

// One country with two cities, 41 streets in the first and one in the second. The pointers are
// taken while the atlas is still being filled, so add() has to leave earlier objects where they
// are.
class SearchResultListTest : public testing::PageFixture {
protected:
    SearchResultListTest() {
        country_ = &atlas_.add(map::MapObject::kCountry, nullptr, u"Deutschland", u"Germany");
        city_ = &atlas_.add(map::MapObject::kCity, country_, u"M\u00FCnchen", u"Munich");
        other_ = &atlas_.add(map::MapObject::kCity, country_, u"Augsburg");
        // Forty distinct names from "Weg A" to "Weg h" (65 + 39 = 104), some ending in
        // punctuation. The marked street below makes 41, the number the paging test counts on.
        for (int i = 0; i < 40; ++i)
            atlas_.add(map::MapObject::kStreet, city_, u"Weg " + std::u16string(1, char16_t(u'A' + i)));
        marked_ = &atlas_.add(map::MapObject::kStreet, city_, u"Am \x1EMarkt\x1Fplatz");
        englishOnly_ = &atlas_.add(map::MapObject::kStreet, other_, u"", u"Bridge Road");
    }

    FakeAddressAtlas atlas_;
    map::MapObject* country_;
    map::MapObject* city_;
    map::MapObject* other_;
    map::MapObject* marked_;
    map::MapObject* englishOnly_;
};

// The atlas counts the name searches it is asked for, which shows whether a call reached it or the
// list kept what it had.
TEST_F(SearchResultListTest, SameTextOrParentDoesNotSearchAgain) {
    NameCursorAdapter model(atlas_);
    SearchResultList list(nullptr, &model, atlas_, AddressQueries::kStreetSearch, kGerman);
    list.setParent(city_, true);
    EXPECT_EQ(atlas_.nameSearches, 1u);
    list.setParent(city_, true);
    list.fill();
    EXPECT_EQ(atlas_.nameSearches, 1u) << "the same parent";
    list.setSearchText(os::String(u"Weg"));
    EXPECT_EQ(atlas_.nameSearches, 2u);
    list.setSearchText(os::String(u"Weg"));
    EXPECT_EQ(atlas_.nameSearches, 2u) << "the same text";
    EXPECT_GT(model.count(), 0);
    EXPECT_EQ(model.selectedRow(), 0);
    EXPECT_TRUE(model.hasHighlight());
    list.setParent(other_, true);
    // One search more, not two: dropping the typed text belongs to the change of parent and starts
    // no search of its own.
    EXPECT_EQ(atlas_.nameSearches, 3u);
    EXPECT_TRUE(list.searchText().isEmpty()) << "a new parent clears the typed text";
    EXPECT_EQ(list.currentObject(), englishOnly_);
}

TEST_F(SearchResultListTest, AnEmptyResultNamesTheTypedText) {
    NameCursorAdapter model(atlas_);
    SearchResultList list(nullptr, &model, atlas_, map::MapObject::kCity, kGerman);
    list.setParent(country_, true);
    list.setSearchText(os::String(u"Xyz"));
    EXPECT_EQ(model.count(), 0);
    EXPECT_FALSE(model.hasSource());
    EXPECT_EQ(listUtf8(model.emptyText()), "No items found: 'Xyz'");
    // Nothing at all under a parent, with nothing typed.
    list.setParent(marked_, true);
    // A street has no cities under it, and the change of parent has dropped "Xyz", so the quotes
    // stand empty.
    EXPECT_EQ(listUtf8(model.emptyText()), "No items found: ''");
}

TEST_F(SearchResultListTest, RowsAreReadOneScreenAtATime) {
    NameCursorAdapter model(atlas_);
    SearchResultList list(nullptr, &model, atlas_, AddressQueries::kStreetSearch, kGerman);
    list.setParent(city_, true);
    // Taken before a far row is asked for: rowObject(40) below pulls the rest in, after which the
    // next checks could no longer hold.
    const std::int32_t first = model.loadedCount();
    EXPECT_GE(first, NameCursorAdapter::kMinimumRows);
    EXPECT_LT(first, 41) << "not every street at once";
    EXPECT_FALSE(model.endReached());
    // Rows count from 0, so 40 is the last of the 41 streets, and asking for it loads everything
    // up to it.
    EXPECT_NE(model.rowObject(40), nullptr);
    EXPECT_EQ(model.loadedCount(), 41);
    EXPECT_TRUE(model.endReached());
    EXPECT_EQ(model.rowObject(41), nullptr);
}

TEST_F(SearchResultListTest, RowTextsFallBackAndSplitStreetNames) {
    settings::Settings& s = settings::Settings::instance();
    struct Case {
        const char* what;
        std::int32_t mapLanguage;
        map::MapObject* object;
        const char* typed;
        const char* main;
        const char* description;
    };
    // The fallback goes name by name, not row by row: Augsburg has no English name and keeps its
    // own, while its country still reads Germany.
    const Case cases[] = {
        {"the name in the map language with the own one", kEnglish, city_, "", "Munich (München)", "Germany"},
        {"no English name: the own one", kEnglish, other_, "", "Augsburg", "Germany"},
        {"no German name, map language German: US English", kGerman, englishOnly_, "", "Bridge Road",
         "Augsburg, Deutschland"},
        {"a marked street: proper part first, the rest below", kGerman, marked_, "", "Markt",
         "Am , platz, München, Deutschland"},
        {"typed text that the shown name lacks: the matched name", kGerman, city_, "Muni", "Munich (München)",
         "Germany"},
    };
    NameCursorAdapter model(atlas_);
    model.setDetailKind(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings are one shared instance, so each case sets the language itself and does not
        // depend on the case before.
        s.MapLanguage.set(c.mapLanguage);
        // Widens the typed text char by char, which is right for ASCII only. With nothing typed
        // the pattern is built but not used.
        os::SearchPattern pattern(
            os::String(std::u16string(c.typed, c.typed + std::char_traits<char>::length(c.typed)).c_str()),
            true);
        if (*c.typed) {
            // Tells the model which name the text matched. "Muni" is in Munich but not in München,
            // so the row turns to English although the map language is German. city_ serves two
            // cases, hence the reset in the other branch.
            c.object->matchLanguage = kEnglish;
            model.resetHighlight(pattern);
        } else {
            c.object->matchLanguage = map::MapObject::kNoLanguage;
            model.clearHighlight();
        }
        const NameResultAdapter::RowTexts texts = model.rowTexts(*c.object);
        EXPECT_EQ(listUtf8(texts.main), c.main);
        EXPECT_EQ(listUtf8(texts.description), c.description);
    }
}

TEST_F(SearchResultListTest, TypedTextIsHighlightedInTheProperPart) {
    settings::Settings::instance().MapLanguage.set(kGerman);
    NameCursorAdapter model(atlas_);
    // The pattern goes straight to the model, so no search takes part. "mar" matches "Mar" at 4 in
    // the marked name; less the proper part's start, 4, that is {0, 3}.
    model.resetHighlight(os::SearchPattern(os::String(u"mar"), true));
    const NameResultAdapter::RowTexts texts = model.rowTexts(*marked_);
    EXPECT_EQ(listUtf8(texts.main), "Markt");
    EXPECT_EQ(texts.mainRanges, (std::vector<TextRange16>{{0, 3}}));
    EXPECT_TRUE(texts.descriptionRanges.empty());
}

}  // namespace
}  // namespace screens
