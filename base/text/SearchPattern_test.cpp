/*
 * Checks pattern building, the approximate search and the serialised form through tables of small
 * cases. The helpers general and strict build the two tuned configurations that most searches here
 * use, and units and str convert between os::String and std::u16string so results can be compared
 * and printed. In the search tables a start of -1 means that no match is expected. Because
 * searches on one thread share matching state, one test also compares answers given in various
 * orders with answers from fresh threads.
 */
#include "base/text/SearchPattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/text/PatternMatcher.h"
#include "base/text/TextMatch.h"

namespace os {
namespace {

// The length is passed explicitly, so the copy does not depend on a terminator.
std::u16string units(const String& s) { return std::u16string(s.c_str(), s.length()); }

String str(const std::u16string& s) { return String(s.data(), static_cast<std::uint32_t>(s.size())); }

// The general search of the name search screens.
SearchPattern general(const std::u16string& text) {
    // The second argument turns on case folding, so cells such as "Ll" match either case.
    SearchPattern p(str(text), true);
    p.substituteCost = 1;
    p.transposeCost = -1;
    p.strictLastCell = false;
    // A first step at length 2 leaves an exact prefix of one cell: the first letter has to match,
    // and errors may begin at the second. Four cells allow one error, six allow two.
    p.addErrorStep(2, 1);
    p.addErrorStep(5, 2);
    return p;
}

// The strict search: transpositions but no substitutions, last cell matched.
SearchPattern strict(const std::u16string& text) {
    SearchPattern p(str(text), true);
    p.substituteCost = -1;
    p.transposeCost = 1;
    p.strictLastCell = true;
    // The steps are added as 8, 2, 4; ErrorCountTables depends on this disorder to show that
    // addErrorStep sorts.
    p.addErrorStep(8, 2);
    // A step with 0 errors still matters: it brings the exact prefix down to 1 cell. Without it
    // the first step would be at 4 and the prefix 3, and "Brelin" could no longer reach "Berlin"
    // by swapping its second and third letters.
    p.addErrorStep(2, 0);
    p.addErrorStep(4, 1);
    return p;
}

TEST(SearchPatternTest, CellsHoldBothCasesOfLettersUnlessCaseSensitive) {
    // The expected cell lists the given character first and its other case second, so 'a' and 'A'
    // give different cell strings.
    struct Case {
        char16_t ch;
        bool ignoreCase;
        std::u16string cell;
    } cases[] = {
        {u'a', true, u"aA"},
        {u'A', true, u"Aa"},
        {u'1', true, u"1"},
        {u'a', false, u"a"},
        {u'\u0431', true, u"\u0431\u0411"},
        {u'\u00df', true, u"\u00df"},  // no simple upper case
        {u'-', true, u"-"},
    };
    for (const Case& c : cases) {
        SearchPattern p(c.ignoreCase);
        p.addChar(c.ch);
        // Stops the test here if no cell was added, since the next line indexes cell 0.
        ASSERT_EQ(p.cellCount(), 1u);
        EXPECT_EQ(units(p.cells[0]), c.cell) << int(c.ch);
    }
    SearchPattern p(true);
    p.addCharSet(u"aB\u00c4A");
    // The closing 'A' adds nothing: the first 'a' already brought it in as its other case.
    EXPECT_EQ(units(p.cells[0]), u"aABb\u00c4\u00e4");
    p.addCharSet(String());
    // The second cell, made from an empty set, is shown as a blank.
    EXPECT_EQ(units(p.toText()), u"a ");
}

TEST(SearchPatternTest, ErrorCountTables) {
    // The lengths sit on and around the steps: general changes at 2 and 5, strict at 4 and 8. The
    // column none belongs to a pattern without error steps.
    struct Row {
        std::uint32_t length, general, strict, none;
    } rows[] = {
        {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 0},  {4, 1, 1, 0},
        {5, 2, 1, 0}, {7, 2, 1, 0}, {8, 2, 2, 0}, {40, 2, 2, 0},
    };
    // The six letters play no part in the table, because errorsFor looks at the length it is given
    // and not at the pattern's own cells.
    const SearchPattern g = general(u"Berlin");
    const SearchPattern s = strict(u"Berlin");
    const SearchPattern n(u"Berlin", true);
    for (const Row& r : rows) {
        EXPECT_EQ(g.errorsFor(r.length), r.general) << r.length;
        EXPECT_EQ(s.errorsFor(r.length), r.strict) << r.length;
        EXPECT_EQ(n.errorsFor(r.length), r.none) << r.length;
    }
    // Steps are kept sorted whatever the order of adding.
    ASSERT_EQ(s.errorSteps.size(), 3u);
    // After sorting, the lengths are 2, 4, 8, although 8 was added first.
    EXPECT_EQ(s.errorSteps[0].length, 2u);
    EXPECT_EQ(s.errorSteps[2].length, 8u);
    // The exact prefix: the first step's length - 1, or every cell.
    EXPECT_EQ(g.exactPrefixLength(), 1u);
    EXPECT_EQ(s.exactPrefixLength(), 1u);
    // Without error steps the prefix is the whole pattern, here the 6 cells of "Berlin".
    EXPECT_EQ(n.exactPrefixLength(), 6u);
    SearchPattern p(u"abcdef", true);
    p.addErrorStep(4, 1);
    // A first step at 4 leaves 4 - 1 = 3 cells exact.
    EXPECT_EQ(p.exactPrefixLength(), 3u);
    p.clearErrorSteps();
    p.addErrorStep(1, 1);
    // A step at length 1 leaves no exact cell, so even the first letter may be wrong; length 0
    // stays below the step and allows no error.
    EXPECT_EQ(p.exactPrefixLength(), 0u);
    EXPECT_EQ(p.errorsFor(0), 0u);
    EXPECT_EQ(p.errorsFor(1), 1u);
}

// One search and its expected outcome. With a start of -1 the length and errors columns are not
// checked.
struct FindCase {
    const char* name;
    SearchPattern pattern;
    std::u16string text;
    std::int32_t start;  // -1: nothing found
    std::int32_t length;
    std::int32_t errors;
};

TEST(SearchPatternTest, TunedConfigurations) {
    // Some rows traced: "Lodnon" differs from "London" in two places, and 6 cells allow 2. "Lndn"
    // lacks two letters, but 4 cells allow 1. Strict "Berlon" would need a skipped cell plus an
    // extra character, 2 errors where 6 cells allow 1. Strict "Berlni" skips its 'n' and matches
    // the last cell 'i' at the fifth character, hence length 5; swapping "ni" is ruled out because
    // the swap would end on the last cell.
    FindCase cases[] = {
        {"exact", general(u"London"), u"London", 0, 6, 0},
        {"two substitutions", general(u"Lodnon"), u"London", 0, 6, 2},
        {"four cells allow one error", general(u"Lndn"), u"London", -1, 0, 0},
        {"prefix must match", general(u"Xondon"), u"London", -1, 0, 0},
        {"substitution of the last cell", general(u"Berlim"), u"Berlin", 0, 6, 1},
        {"prefix of a name", general(u"Berl"), u"Berlin", 0, 4, 0},
        {"second word", general(u"Mitte"), u"Berlin Mitte", 7, 5, 0},
        {"not inside a word", general(u"erlin"), u"Berlin", -1, 0, 0},
        {"strict transposition", strict(u"Brelin"), u"Berlin", 0, 6, 1},
        {"strict forbids substitution", strict(u"Berlon"), u"Berlin", -1, 0, 0},
        {"strict last cell", strict(u"Berlim"), u"Berlin", -1, 0, 0},
        {"strict skips an inner cell", strict(u"Berlni"), u"Berlin", 0, 5, 1},
        {"strict short pattern exact", strict(u"Ber"), u"Berlin", 0, 3, 0},
        {"strict short pattern no error", strict(u"Bre"), u"Berlin", -1, 0, 0},
    };
    for (FindCase& c : cases) {
        // This overload uses the pattern's own startAtWord, which is true by default; that is why
        // "erlin" is not found inside "Berlin".
        TextMatch m = c.pattern.findIn(str(c.text));
        if (c.start < 0) {
            EXPECT_FALSE(m.found()) << c.name;
            // A failed search also leaves the text empty, so a caller cannot mistake the searched
            // name for a hit.
            EXPECT_TRUE(m.text.isEmpty()) << c.name;
            continue;
        }
        ASSERT_TRUE(m.found()) << c.name;
        EXPECT_EQ(units(m.text), c.text) << c.name;
        EXPECT_EQ(m.start, c.start) << c.name;
        EXPECT_EQ(m.length, c.length) << c.name;
        EXPECT_EQ(m.errors, c.errors) << c.name;
    }
}

TEST(SearchPatternTest, WithoutErrorStepsThePatternMatchesExactlyAtWordStarts) {
    const SearchPattern ab(u"ab", true);
    // The only word start in "xab" is position 0, and without error steps the 'x' there cannot be
    // skipped.
    EXPECT_FALSE(ab.findIn(u"xab").found());
    TextMatch m = ab.findIn(u"x ab");
    ASSERT_TRUE(m.found());
    EXPECT_EQ(m.start, 2);
    EXPECT_EQ(m.errors, 0);
    // A blank before the match makes it a word start but not the start of a name.
    EXPECT_FALSE(m.startsName());
    // Anywhere when word starts are not asked for.
    m = SearchPattern::findIn(ab, u"xab", 0, false, -1, true, nullptr);
    ASSERT_TRUE(m.found());
    // With startAtWord passed as false, the match inside the word is accepted.
    EXPECT_EQ(m.start, 1);
    // From a given start only.
    EXPECT_FALSE(SearchPattern::findIn(ab, u"ab x", 1, true, -1, true, nullptr).found());
    // Case folding was decided by the cells.
    EXPECT_TRUE(ab.findIn(u"AB").found());
    // Case-sensitive cells hold just the lower-case letters, so "AB" has nothing to match.
    EXPECT_FALSE(SearchPattern(u"ab", false).findIn(u"AB").found());
}

// Several literals below are split after the escape because a hex escape takes in as many hex
// digits as follow: "\x1e" directly before 'b' would be read as one longer code.
TEST(SearchPatternTest, WordModeMarkersAndSeparators) {
    // 30 between the letters is matched by a blank cell.
    TextMatch m = SearchPattern(u"a b", true)
                      .findIn(
                          u"a\x1e"
                          u"b");
    ASSERT_TRUE(m.found());
    EXPECT_EQ(m.errors, 0);
    // The separator counts towards the length: 'a', 30 and 'b' make 3.
    EXPECT_EQ(m.length, 3);
    EXPECT_TRUE(SearchPattern(u"a b", true)
                    .findIn(u"a\x1f"
                            u"b")
                    .found());
    // Markers are passed over for free, in the exact prefix and in the matrix.
    m = SearchPattern(u"ab", true)
            .findIn(
                u"\x01"
                u"ab");
    ASSERT_TRUE(m.found());
    // The match starts on the marker itself, since position 0 is a word start, and the marker is
    // included in the length of 3.
    EXPECT_EQ(m.start, 0);
    EXPECT_EQ(m.length, 3);
    m = general(u"xab").findIn(
        u"xa\x02"
        u"b");
    ASSERT_TRUE(m.found());
    // Three cells would allow one error, but passing over the marker uses none of it; the marker
    // shows up in the length alone.
    EXPECT_EQ(m.errors, 0);
    EXPECT_EQ(m.length, 4);
    // ... but a marker never stands in for a cell.
    EXPECT_FALSE(general(u"xabc").findIn(u"x\x01 zz").found());
    // Four cells allow one error, and after the shared 'x' none of 'y', 'z', 'w' occurs in the
    // text.
    EXPECT_FALSE(general(u"xyzw").findIn(u"x\x01\x1b qq").found());
    // A marker is a word break: a word starts behind it.
    m = SearchPattern(u"cd", true)
            .findIn(
                u"ab\x03"
                u"cd");
    ASSERT_TRUE(m.found());
    // Position 2, the marker, follows 'b' and is no word start; position 3 follows the marker and
    // is one.
    EXPECT_EQ(m.start, 3);
}

TEST(SearchPatternTest, MatchesBehind30Or27StartTheName) {
    // "Stadt" and one separator take positions 0 to 5, so "Berlin" starts at 6 in the rows that
    // have it. Codes 30 and 27 open a new name, while a blank and 31 merely open a new word.
    struct Case {
        std::u16string text;
        std::int32_t start;
        bool startsName;
    } cases[] = {
        {u"Berlin", 0, true},
        {u"Stadt\x1e"
         u"Berlin",
         6, true},
        {u"Stadt\x1b"
         u"Berlin",
         6, true},
        {u"Stadt Berlin", 6, false},
        {u"Stadt\x1f"
         u"Berlin",
         6, false},
    };
    for (const Case& c : cases) {
        TextMatch m = general(u"Berlin").findIn(str(c.text));
        ASSERT_TRUE(m.found());
        EXPECT_EQ(m.start, c.start);
        EXPECT_EQ(m.startsName(), c.startsName);
    }
    // At equal errors a match that starts the name replaces an earlier one.
    TextMatch m = general(u"Berlin").findIn(
        u"Berlin\x1e"
        u"Berlin");
    // Both occurrences are errorless and start a name; the first is kept because a tie replaces a
    // candidate only if that candidate does not start a name.
    EXPECT_EQ(m.start, 0);
    m = general(u"Berlim").findIn(
        u"Berlix Neu\x1e"
        u"Berlix");
    ASSERT_TRUE(m.found());
    EXPECT_EQ(m.errors, 1);
    // The same rule with one error in each: both "Berlix" start a name, so the earlier one stays
    // even though the search goes on to the second.
    EXPECT_EQ(m.start, 0);
    // Fewer errors win over an earlier start.
    m = general(u"Berlin").findIn(u"Berlim Berlin");
    // "Berlim" at 0 starts the name but costs 1 error. Errors are compared first, so the errorless
    // "Berlin" behind the blank wins.
    EXPECT_EQ(m.start, 7);
    EXPECT_EQ(m.errors, 0);
}

TEST(SearchPatternTest, EndAtWord) {
    // Takes the pattern by value and returns the changed copy, so word-end mode can be switched on
    // inside the table.
    auto endAt = [](SearchPattern p) {
        p.endAtWord = true;
        return p;
    };
    // "Berl" fails in "Berlin" because reaching the word end would take two extra characters and
    // four cells allow one error; in "Berl-in" the hyphen ends the word after 4. "Berlinn" is
    // accepted whole with one extra character. In the row with a marker, the marker after "ab" is
    // counted, giving 3.
    FindCase cases[] = {
        {"inside a word", endAt(general(u"Berl")), u"Berlin", -1, 0, 0},
        {"before a separator", endAt(general(u"Berl")), u"Berl-in", 0, 4, 0},
        {"first word end within the errors", endAt(general(u"Berlin")), u"Berlix Mitte", 0, 6, 1},
        {"all remaining text within the errors", endAt(general(u"Berlin")), u"Berlinn", 0, 7, 1},
        {"exact pattern at the end", endAt(SearchPattern(u"ab", true)), u"x ab", 2, 2, 0},
        {"exact pattern covers markers", endAt(SearchPattern(u"ab", true)), u"ab\x01 c", 0, 3, 0},
        {"exact pattern inside a word", endAt(SearchPattern(u"ab", true)), u"abc", -1, 0, 0},
        {"limited text ends the word", endAt(SearchPattern(u"ab", true)), u"abc", -1, 0, 0},
    };
    // Turns the last row, a copy of the one before it, into a hit: with 2 characters searched, the
    // limit itself ends the word. The index is tied to the table order, so a row inserted above
    // has to move it.
    cases[7].pattern.maxTextLength = 2;
    cases[7].start = 0;
    cases[7].length = 2;
    for (FindCase& c : cases) {
        TextMatch m = c.pattern.findIn(str(c.text));
        if (c.start < 0) {
            EXPECT_FALSE(m.found()) << c.name;
            continue;
        }
        ASSERT_TRUE(m.found()) << c.name;
        EXPECT_EQ(m.start, c.start) << c.name;
        EXPECT_EQ(m.length, c.length) << c.name;
        EXPECT_EQ(m.errors, c.errors) << c.name;
    }
}

TEST(SearchPatternTest, EmptyPatternAndLimits) {
    // A pattern without cells matches with length 0 instead of failing.
    const SearchPattern empty(true);
    TextMatch m = empty.findIn(u"Berlin");
    ASSERT_TRUE(m.found());
    EXPECT_EQ(m.start, 0);
    EXPECT_EQ(m.length, 0);
    m = SearchPattern::findIn(empty, u"ab cd", 1, true, -1, true, nullptr);
    ASSERT_TRUE(m.found());
    // Position 1 lies inside "ab", so the search moves on to the next word start, at 3.
    EXPECT_EQ(m.start, 3);
    // A start beyond the end of the text finds nothing, even for an empty pattern.
    EXPECT_FALSE(SearchPattern::findIn(empty, u"ab", 7, false, -1, true, nullptr).found());
    // maxTextLength limits the searched part only when asked to.
    SearchPattern p = general(u"Mitte");
    // Six characters cover just "Berlin"; "Mitte" begins at 7 and is out of reach until
    // limitLength is false.
    p.maxTextLength = 6;
    EXPECT_FALSE(p.findIn(u"Berlin Mitte").found());
    EXPECT_TRUE(SearchPattern::findIn(p, u"Berlin Mitte", 0, true, -1, false, nullptr).found());
    // An explicit error count replaces the steps.
    EXPECT_FALSE(SearchPattern::findIn(general(u"Lodnon"), u"London", 0, true, 1, true, nullptr).found());
    // Texts too short for the pattern and its errors are rejected at once.
    EXPECT_FALSE(general(u"Londonderry").findIn(u"London").found());
    // Hostile lengths stay bounded: the text is searched in its first part.
    std::u16string longName(3000, u'a');
    // Puts "Berlin" at position 3001, far past the 1024 characters that are searched.
    longName += u" Berlin";
    EXPECT_FALSE(general(u"Berlin").findIn(str(longName)).found());
    std::u16string words;
    // 1800 characters with a word start at every third one. No word equals "abx", so an errorless
    // match cannot end the search early.
    for (int i = 0; i < 600; ++i) words += u"ab ";
    m = general(u"abx").findIn(str(words));
    ASSERT_TRUE(m.found());
    // One error covers the missing 'x', and three cells allow exactly one.
    EXPECT_EQ(m.errors, 1);
}

TEST(SearchPatternTest, CollectsNextCharacters) {
    Vector<std::uint16_t> next;
    TextMatch m = general(u"Berl").findIn(u"Berlin", &next);
    ASSERT_TRUE(m.found());
    // Required by indexOf as an output; the test looks just at whether the character was found.
    std::uint32_t at;
    EXPECT_TRUE(next.indexOf(u'i', at));
    // Compares each pair once, since a character reached in several ways must be listed a single
    // time.
    for (std::uint32_t i = 0; i < next.size(); ++i) {
        for (std::uint32_t j = i + 1; j < next.size(); ++j) EXPECT_NE(next[i], next[j]);
    }
    // A one-cell pattern lies in the exact prefix: the characters reachable
    // within the raised limit follow it.
    next.resize(0);
    // The vector is emptied before each search because findIn adds to what it already holds.
    ASSERT_TRUE(general(u"B").findIn(u"Berlin", &next).found());
    EXPECT_TRUE(next.indexOf(u'e', at));
    EXPECT_TRUE(next.indexOf(u'r', at));
    // 'e' comes directly after "B" and 'r' one letter later; 'l' is a further letter away and out
    // of reach.
    EXPECT_FALSE(next.indexOf(u'l', at));
    // Nothing is collected from a text that does not match.
    next.resize(0);
    // The exact first cell 'X' fails at the word start, so that start never gets as far as handing
    // over characters.
    EXPECT_FALSE(general(u"Xy").findIn(u"Berlin", &next).found());
    EXPECT_TRUE(next.isEmpty());
}

// Every search shares one matching state per thread: nothing an earlier
// search left in it (kept rows, character masks, collected characters, the
// storage a long text freed) may change a later answer.  A case's answer
// in isolation is its answer on a thread of its own, whose state is new.
struct Answer {
    bool found;
    std::u16string text;
    std::int32_t start, length, errors;
    std::vector<std::uint16_t> collected;
    // Compares each field, the collected characters in order as well, so they have to be sorted
    // before two answers are compared.
    bool operator==(const Answer&) const = default;
};

// GoogleTest finds this function through the namespace of Answer and uses it in failure messages.
// The text is given by its size, as the long case runs to thousands of UTF-16 units.
void PrintTo(const Answer& a, std::ostream* out) {
    *out << (a.found ? "found" : "not found") << " at " << a.start << " length " << a.length << " errors "
         << a.errors << " in " << a.text.size() << " characters, collected";
    for (std::uint16_t ch : a.collected) *out << ' ' << ch;
}

// Each case is first answered on a thread of its own and checked against the table. The same
// searches then run on the test's thread in several orders, and each answer must equal the one
// given in isolation.
TEST(SearchPatternTest, ASearchAnswersAsInIsolationWhateverCameBefore) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        SearchPattern (*make)();
        std::u16string text;
        bool collect;
        std::int32_t start;  // -1: nothing found
        std::int32_t length;
        std::int32_t errors;
    };
    // Patterns are made anew for each search, so that most of them lie at
    // one address: kept rows or masks taken by address would carry over.
    const Case cases[] = {
        {"exact", [] { return general(u"London"); }, u"London", false, 0, 6, 0},
        {"two substitutions", [] { return general(u"Lodnon"); }, u"London", false, 0, 6, 2},
        {"the same text, another pattern", [] { return general(u"Lxndxn"); }, u"London", false, 0, 6, 2},
        {"a longer text with the same start", [] { return general(u"Londin"); }, u"Londinium", false, 0, 6,
         0},
        {"prefix must match", [] { return general(u"Xondon"); }, u"London", false, -1, 0, 0},
        {"second word", [] { return general(u"Mitte"); }, u"Berlin Mitte", false, 7, 5, 0},
        {"strict transposition", [] { return strict(u"Brelin"); }, u"Berlin", false, 0, 6, 1},
        {"strict last cell", [] { return strict(u"Berlim"); }, u"Berlin", false, -1, 0, 0},
        {"case sensitive", [] { return SearchPattern(u"berlin", false); }, u"Berlin", false, -1, 0, 0},
        {"outside the masks", [] { return general(u"\u4e2d\u6587\u5b57"); }, u"\u4e2d\u6587\u5b57", false, 0,
         3, 0},
        {"collects", [] { return general(u"Berl"); }, u"Berlin", true, 0, 4, 0},
        {"collects from another text", [] { return general(u"Bern"); }, u"Bernau", true, 0, 4, 0},
        {"collects nothing", [] { return general(u"Xy"); }, u"Berlin", true, -1, 0, 0},
    };
    const auto answer = [](const SearchPattern& pattern, const std::u16string& text, bool collect) {
        // A new vector for each search, so characters from an earlier case cannot appear in this
        // answer.
        Vector<std::uint16_t> next;
        const TextMatch m = pattern.findIn(str(text), collect ? &next : nullptr);
        Answer a{m.found(), m.text.isEmpty() ? u"" : units(m.text), m.start, m.length, m.errors, {}};
        for (std::uint16_t ch : next) a.collected.push_back(ch);
        // The order in which characters are collected is not part of the answer, so it is removed
        // before comparing.
        std::sort(a.collected.begin(), a.collected.end());
        return a;
    };
    const auto run = [&](const Case& c) { return answer(c.make(), c.text, c.collect); };
    // A pattern and a text whose matrix is beyond the storage the state keeps.
    std::u16string longPattern;
    // Runs through the alphabet again and again to get 200 cells.
    for (int i = 0; i < 200; ++i) longPattern += static_cast<char16_t>(u'a' + i % 26);
    // The text begins with the pattern itself, so a match exists at position 0 although 3000 more
    // characters follow.
    const std::u16string longText = longPattern + std::u16string(3000, u'q');
    const auto runLong = [&] { return answer(general(longPattern), longText, false); };

    std::vector<Answer> alone;
    for (const Case& c : cases) {
        Answer a;
        // A new thread starts with a new thread_local state. Joining at once means that a is
        // written before it is read and that no two searches overlap.
        std::thread([&] { a = run(c); }).join();
        alone.push_back(a);
        // Checks the isolated answers against the table; otherwise the comparisons below could
        // pass on answers that are equally wrong.
        if (c.start < 0) {
            EXPECT_FALSE(a.found) << c.name;
        } else {
            EXPECT_TRUE(a.found) << c.name;
            EXPECT_EQ(a.text, c.text) << c.name;
            EXPECT_EQ(a.start, c.start) << c.name;
            EXPECT_EQ(a.length, c.length) << c.name;
            EXPECT_EQ(a.errors, c.errors) << c.name;
        }
        // Characters are expected exactly when the case asks for them and has a match.
        EXPECT_EQ(!a.collected.empty(), c.collect && c.start >= 0) << c.name;
    }
    Answer longAlone;
    // The long case needs an isolated answer too, because it is itself repeated between the others
    // below.
    std::thread([&] { longAlone = runLong(); }).join();
    EXPECT_TRUE(longAlone.found);

    const std::size_t n = std::size(cases);
    // Here each case after the first runs on the state left by the case before it.
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(run(cases[i]), alone[i]) << "in order: " << cases[i].name;
    // Going backwards gives the cases other predecessors. The test i-- > 0 ends the loop without
    // letting the unsigned index wrap inside the body.
    for (std::size_t i = n; i-- > 0;) EXPECT_EQ(run(cases[i]), alone[i]) << "reversed: " << cases[i].name;
    for (std::size_t i = 0; i < n; ++i) {
        // Alternates long and short: the long search follows a different short one in each round
        // after the first, and each short case directly follows the long one.
        EXPECT_EQ(runLong(), longAlone) << "before " << cases[i].name;
        EXPECT_EQ(run(cases[i]), alone[i]) << "after the long text: " << cases[i].name;
    }

    // One pattern object changed in place between searches of one text: its
    // address alone must not bring back the rows or masks of its old cells.
    SearchPattern p = general(u"Lond");
    // The answer for the original cells, kept to compare with after they have been replaced and
    // restored.
    const Answer before = answer(p, u"Londinium", false);
    EXPECT_TRUE(before.found);
    // Clearing the cells leaves the error steps, so the new four cells still allow one error.
    p.clearCells();
    for (char16_t ch : std::u16string(u"Lxyz")) p.addChar(ch);
    // "Lxyz" shares the exact first cell with "Lond" but misses on the other three. A hit here
    // would mean that rows or masks of the old cells were still in use.
    EXPECT_FALSE(answer(p, u"Londinium", false).found);
    p.clearCells();
    for (char16_t ch : std::u16string(u"Lond")) p.addChar(ch);
    // With the old cells back, the answer has to be the first one again, unaffected by the failed
    // search in between.
    EXPECT_EQ(answer(p, u"Londinium", false), before);
}

TEST(SearchPatternTest, SettingsCopiesAndComparisons) {
    SearchPattern a = strict(u"Berlin");
    a.endAtWord = true;
    a.maxTextLength = 9;
    // Made case-sensitive, unlike a, so that the case flag is one of the differences.
    SearchPattern b(u"xyz", false);
    EXPECT_FALSE(SearchPattern::sameSettings(a, b));
    b.copySettings(a, 0);
    EXPECT_FALSE(b.caseSensitive == a.caseSensitive);  // not copied ...
    EXPECT_FALSE(SearchPattern::sameSettings(a, b));   // ... but compared
    b.caseSensitive = a.caseSensitive;
    EXPECT_TRUE(SearchPattern::sameSettings(a, b));
    // Copying settings does not touch the cells.
    EXPECT_EQ(units(b.toText()), u"xyz");
    b.copySettings(a, 2);
    // Still three steps after a second copy: the old ones are replaced, not added to. The offset
    // turns 2, 4, 8 into 4, 6, 10.
    ASSERT_EQ(b.errorSteps.size(), 3u);
    EXPECT_EQ(b.errorSteps[0].length, 4u);
    EXPECT_EQ(b.errorSteps[2].length, 10u);
    EXPECT_FALSE(SearchPattern::sameSettings(a, b));
    // Source and target are the same object, so the steps have to be shifted in place; -2 undoes
    // the earlier shift and makes the settings equal again.
    b.copySettings(b, -2);
    EXPECT_TRUE(SearchPattern::sameSettings(a, b));
    // One differing cost is enough to make the settings unequal.
    b.transposeCost = -1;
    EXPECT_FALSE(SearchPattern::sameSettings(a, b));

    const SearchPattern ber(u"Ber", true), berlin(u"Berlin", true), bar(u"Bar", true);
    EXPECT_TRUE(SearchPattern::cellsArePrefixOf(ber, berlin));
    // A pattern without cells is a prefix of any pattern.
    EXPECT_TRUE(SearchPattern::cellsArePrefixOf(SearchPattern(true), bar));
    EXPECT_FALSE(SearchPattern::cellsArePrefixOf(berlin, ber));
    EXPECT_FALSE(SearchPattern::cellsArePrefixOf(bar, berlin));
    // The letters agree but the cells do not: "B" in the case-sensitive pattern against "Bb" in
    // the other.
    EXPECT_FALSE(SearchPattern::cellsArePrefixOf(SearchPattern(u"Ber", false), berlin));
}

TEST(SearchPatternTest, SerialisedFormRoundTrip) {
    SearchPattern p(u"ab", true);
    // Reads as: case ignored, 2 cells, then 2 characters 97 65 for "aA" and 2 characters 98 66 for
    // "bB".
    EXPECT_EQ(units(p.serialize()), u"0 2 2 97 65 2 98 66 ");
    p.addCharSet(u"x-\u0416");
    // The largest value one UTF-16 unit can hold; 65536, one more, is refused in the reading test
    // below.
    p.addChar(0xFFFF);
    // Starts with the opposite case flag, so the comparison below passes only if the flag really
    // comes from the text.
    SearchPattern back(false);
    ASSERT_TRUE(PatternMatcher::parsePattern(p.serialize(), back));
    EXPECT_EQ(back.caseSensitive, p.caseSensitive);
    ASSERT_EQ(back.cellCount(), p.cellCount());
    for (std::uint32_t i = 0; i < p.cellCount(); ++i) EXPECT_EQ(units(back.cells[i]), units(p.cells[i]));

    const SearchPattern sensitive(u"Zz", false);
    ASSERT_TRUE(PatternMatcher::parsePattern(sensitive.serialize(), back));
    EXPECT_TRUE(back.caseSensitive);
    // The pattern is reused, and the cells of the first reading are gone.
    EXPECT_EQ(units(back.toText()), u"Zz");
    // Reading takes the codes as written and does not add the other case.
    EXPECT_EQ(back.cells[0].length(), 1u);
}

TEST(SearchPatternTest, SerialisedFormReading) {
    // For rows with ok false, the case flag and cells columns are not checked.
    struct Case {
        std::u16string text;
        bool ok;
        bool caseSensitive;
        std::u16string cells;  // cells joined by '|'
    } cases[] = {
        {u"1;2,1 120;1 121", true, true, u"x|y"},
        {u"0 2 2 97 65 2 98 66", true, false, u"aA|bB"},
        {u"0 1 1 97 1 98", true, false, u"a"},    // stops at the declared count
        {u"0 3 1 97 0 1 98", true, false, u"a"},  // stops at an empty cell
        {u"0 5 1 97", true, false, u"a"},         // stops at the end
        {u"", true, false, u""},
        {u"  ,; ", true, false, u""},
        {u"0 1 3 97 98", false, false, u""},  // codes missing
        {u"0 1 1 7x", false, false, u""},     // not a number
        {u"0 1 1 65536", false, false, u""},  // not a UTF-16 unit
        {u"0 1 1 99999999999", false, false, u""},
        {u"0 -1", false, false, u""},
    };
    for (const Case& c : cases) {
        // Starts with known cells, so the loop can tell a reading that replaced them from a
        // refused one that left them alone.
        SearchPattern p(u"keep", true);
        const bool ok = PatternMatcher::parsePattern(str(c.text), p);
        // The case texts are plain ASCII, so narrowing them for the message loses nothing.
        EXPECT_EQ(ok, c.ok) << std::string(c.text.begin(), c.text.end());
        if (!ok) {
            EXPECT_EQ(units(p.toText()), u"keep");  // left as it was
            continue;
        }
        EXPECT_EQ(p.caseSensitive, c.caseSensitive);
        // Joining with '|' shows the cell borders: "aA|bB" is two cells, "aAbB" would be one.
        std::u16string joined;
        for (std::uint32_t i = 0; i < p.cellCount(); ++i) {
            if (i) joined += u'|';
            joined += units(p.cells[i]);
        }
        EXPECT_EQ(joined, c.cells);
    }
    // A cell holds at most 63 characters.
    auto cellOf = [](int n) {
        // Declares one cell of n characters and then supplies exactly n codes, so a refusal comes
        // from the size and not from missing codes.
        std::u16string t = u"0 1 " + units(String::fromUInt(n));
        for (int i = 0; i < n; ++i) t += u" 97";
        return t;
    };
    SearchPattern p(true);
    // 63 equals SearchPattern::kMaxSerializedCell and is still accepted; 64 is the first size
    // refused.
    EXPECT_TRUE(PatternMatcher::parsePattern(str(cellOf(63)), p));
    EXPECT_EQ(p.cells[0].length(), 63u);
    EXPECT_FALSE(PatternMatcher::parsePattern(str(cellOf(64)), p));
}

}  // namespace
}  // namespace os
