/*
 * Tests the approximate search by checking it against simpler computations of the same answer.
 * reference() fills an uncut edit matrix for random queries and texts, and run() packs what a
 * search reports into an Outcome, so that a state with kept rows can be compared with a fresh one,
 * or a state with masks with one without. The random tests also count how often the optimised
 * paths were taken and fail if that was too rare. The remaining tests pin traced results for short
 * names, where the order of the calls on one state matters because each call may reuse rows of the
 * call before.
 */
#include "base/text/FuzzyMatchState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/text/SearchPattern.h"
#include "base/text/TextMatch.h"

namespace os {
namespace {

String str(const std::u16string& s) { return String(s.data(), static_cast<std::uint32_t>(s.size())); }

// Both settings give longer patterns a higher error limit, and addErrorStep(5, 2) allows two
// errors from five cells on. The strict setting has a negative substituteCost, which reference()
// reads as an operation that is not allowed, and guards the last cell.
SearchPattern configured(const std::u16string& text, bool strictConfig) {
    SearchPattern p(str(text), true);
    if (strictConfig) {
        p.substituteCost = -1;
        p.transposeCost = 1;
        p.strictLastCell = true;
        p.addErrorStep(2, 0);
        p.addErrorStep(4, 1);
        p.addErrorStep(8, 2);
    } else {
        p.addErrorStep(2, 1);
        p.addErrorStep(5, 2);
    }
    return p;
}

// The plain members have no initialisers, so run() has to assign all five before it returns. A new
// member must also be added to operator==, or differences in it go unnoticed.
struct Outcome {
    bool ok;
    std::uint32_t cells, text, errors;
    bool more;
    std::u16string collected;
    std::u16string matrix;  // the entries, as units, for a byte-exact comparison

    bool operator==(const Outcome& o) const {
        return ok == o.ok && cells == o.cells && text == o.text && errors == o.errors && more == o.more &&
               collected == o.collected && matrix == o.matrix;
    }
};

Outcome run(FuzzyMatchState& state, const SearchPattern& p, const std::u16string& text, bool partial,
            bool wordMode, bool collect) {
    const String t = str(text);
    Outcome o;
    o.ok = state.matchAt(p, t, 0, t.length(), partial, wordMode, -1, collect);
    o.cells = state.bestCells();
    o.text = state.bestText();
    o.errors = state.bestErrors();
    o.more = state.more();
    // The order counts as well: two searches that gather the same characters in a different
    // sequence compare unequal.
    for (std::uint16_t c : state.collected()) o.collected += static_cast<char16_t>(c);
    // Both bounds are inclusive, because row 0 and column 0 belong to the matrix. An entry that
    // was not computed reads as 0x3FFFFFFF and becomes 0xFFFF in the cast, so a row cut in just
    // one of two searches can show up as a difference.
    if (state.hasMatrix()) {
        for (std::uint32_t j = 0; j <= state.textLength(); ++j)
            for (std::uint32_t i = 0; i <= state.cells(); ++i)
                o.matrix += static_cast<char16_t>(state.entry(j, i));
    }
    return o;
}

// A plain edit matrix with no row cut, no row reuse, no masks and no
// saturation: what the optimised search must agree with.
struct Reference {
    bool ok = false;
    std::uint32_t cells = 0, text = 0, errors = 0;
    std::uint32_t exactText = 0;
    // Stays empty when the exact prefix decides the search.
    std::vector<std::vector<std::uint64_t>> d;  // d[j][i]
};

// Works in three steps: walk the exact prefix, fill the matrix for the remaining cells and
// characters, then pick the cheapest end. The search always starts at character 0 and takes its
// limit from the pattern, which corresponds to matchAt with start 0 and maxErrors -1.
Reference reference(const SearchPattern& p, const std::u16string& text, bool partial, bool wordMode) {
    Reference r;
    const std::uint32_t total = p.cellCount();
    const std::uint64_t maxErrors = p.errorsFor(total);
    // One above the limit is enough to stand for a forbidden operation: with a limit of 2 it costs
    // 3, so any path through it fails however cheap the rest is.
    const std::uint64_t inf = maxErrors + 1;
    auto cost = [&](std::int32_t c) -> std::uint64_t { return c < 0 ? inf : static_cast<std::uint64_t>(c); };
    auto holds = [&](std::uint32_t k, char16_t ch) {
        if (wordMode && (ch == 30 || ch == 31)) ch = u' ';
        return p.cells[k].find(ch) >= 0;
    };
    // The first error step may lie beyond the last cell, as a step at 10 does for a pattern of
    // three cells. The minimum keeps the walk below inside p.cells.
    const std::uint32_t prefix = std::min(total, p.exactPrefixLength());
    std::uint32_t cell = 0, pos = 0;
    const std::uint32_t end = static_cast<std::uint32_t>(text.size());
    while (cell < prefix && pos < end) {
        if (wordMode) {
            while (pos < end && isMarkerChar(text[pos])) ++pos;
            // Markers at the end can use up the text, and text[pos] must not be read then. pos has
            // already moved past them, so they count in r.text.
            if (pos == end) break;
        }
        // A mismatch here returns r as initialised, with zero extents even if earlier cells
        // matched. Callers may compare the extents only when ok is set.
        if (!holds(cell, text[pos])) return r;
        ++cell;
        ++pos;
    }
    r.cells = cell;
    r.text = r.exactText = pos;
    // The text ended inside the prefix: "Ber" against an exact "Berlin" gives cells 3 and text 3,
    // and is accepted in partial mode only.
    if (cell < prefix) {
        r.ok = partial;
        return r;
    }
    const std::uint32_t n = total - cell, m = end - pos;
    const char16_t* t = text.data() + pos;
    std::vector<std::vector<std::uint64_t>>& d = r.d;
    d.assign(m + 1, std::vector<std::uint64_t>(n + 1, 0));
    for (std::uint32_t i = 1; i <= n; ++i) d[0][i] = d[0][i - 1] + cost(p.extraCharCost);
    for (std::uint32_t j = 1; j <= m; ++j)
        d[j][0] = d[j - 1][0] + (wordMode && isMarkerChar(t[j - 1]) ? 0 : cost(p.cellSkipCost));
    // Going column by column is enough, since an entry needs only its left, upper and diagonal
    // neighbours and the one two steps back on the diagonal, all filled by then.
    for (std::uint32_t i = 1; i <= n; ++i) {
        const std::uint32_t k = cell + i - 1;
        // A strict last cell cannot be substituted or transposed, and it can be skipped only at a
        // character it holds. Extra characters remain allowed there.
        const bool strictCell = p.strictLastCell && k + 1 == total;
        for (std::uint32_t j = 1; j <= m; ++j) {
            const char16_t ch = t[j - 1];
            const bool has = holds(k, ch);
            // Capping at inf bounds every entry outside row 0 and column 0, because the steps that
            // follow only lower best. With a limit of 2, a neighbour of 3 plus an extra character
            // gives 3, not 4.
            std::uint64_t best =
                std::min(d[j - 1][i] + (wordMode && isMarkerChar(ch) ? 0 : cost(p.extraCharCost)), inf);
            if ((has || !strictCell) && d[j][i - 1] + cost(p.cellSkipCost) < best)
                best = d[j][i - 1] + cost(p.cellSkipCost);
            if (has && d[j - 1][i - 1] < best) best = d[j - 1][i - 1];
            if (!has && !strictCell && d[j - 1][i - 1] + cost(p.substituteCost) < best)
                best = d[j - 1][i - 1] + cost(p.substituteCost);
            // Two neighbouring cells met in swapped order: for cells "ab" and text "ba", at i = 2
            // and j = 2, cell a holds the second character and cell b the first, so the cost is
            // d[0][0] plus transposeCost. With i at least 2, cell k - 1 is never one of the exact
            // prefix.
            if (i >= 2 && j >= 2 && !strictCell && holds(k - 1, ch) && holds(k, t[j - 2]) &&
                d[j - 2][i - 2] + cost(p.transposeCost) < best)
                best = d[j - 2][i - 2] + cost(p.transposeCost);
            d[j][i] = best;
        }
    }
    std::uint64_t best;
    if (m > 0) {
        best = n + m + 1;
        // In partial mode the text may end at any cell, so the last row is searched too. For
        // "Berl" against "Berlin" it finds cost 0 after four cells, which the cost 2 of the whole
        // pattern does not displace.
        if (partial) {
            for (std::uint32_t i = 0; i <= n; ++i) {
                if (d[m][i] <= best) {
                    best = d[m][i];
                    r.cells = cell + i;
                    r.text = r.exactText + m;
                }
            }
        }
        // The match may end before the text does, so every row is tried. With <= a tie goes to the
        // whole pattern and to the longer text, which takes free markers at the end into the
        // extent.
        for (std::uint32_t j = 0; j <= m; ++j) {
            if (d[j][n] <= best) {
                best = d[j][n];
                r.cells = total;
                r.text = r.exactText + j;
            }
        }
    } else {
        // No characters are left after the prefix. Partial mode accepts that with zero errors and
        // the extent of the prefix; otherwise all remaining cells must be paid for.
        if (partial) {
            r.ok = true;
            return r;
        }
        best = d[0][n];
        r.cells = total;
    }
    r.errors = static_cast<std::uint32_t>(best);
    r.ok = best <= maxErrors;
    return r;
}

// Long names with few live rows: the row cut, the masks and the saturating
// costs give the plain matrix's answers, and every entry a caller reads is
// either the plain value or above the limit where the plain value is too.
TEST(FuzzyMatchStateTest, AgreesWithAPlainEditMatrix) {
    std::mt19937 rng(7);
    // Queries draw from the first five units, so they hold letters only, with a and b twice as
    // likely as c. Texts draw from all nine.
    const char16_t alphabet[] = u"abcab -\x01\x1e";
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    int cut = 0;
    for (int round = 0; round < 3000; ++round) {
        std::u16string query;
        // Every 40th round has 34 to 37 cells, more than the 32 that masks can cover; the others
        // have 1 to 9.
        const std::uint32_t cells = 1 + (round % 40 == 0 ? 33 + pick(4) : pick(9));
        for (std::uint32_t i = 0; i < cells; ++i) query += alphabet[pick(5)];
        const SearchPattern p = configured(query, round % 2 == 1);
        std::u16string text = query.substr(0, pick(static_cast<std::uint32_t>(query.size()) + 1));
        // Up to 59 further characters make texts far longer than the query, which is what drives
        // whole rows above the limit and lets them be cut.
        const std::uint32_t extra = pick(60);
        for (std::uint32_t k = 0; k < extra; ++k) text += alphabet[pick(9)];
        if (pick(3) == 0) std::shuffle(text.begin(), text.end(), rng);
        const bool partial = pick(2) == 1, wordMode = pick(4) != 0;

        FuzzyMatchState state;
        const String t = str(text);
        const bool ok = state.matchAt(p, t, 0, t.length(), partial, wordMode, -1, false);
        const Reference r = reference(p, text, partial, wordMode);
        const std::string where = "query '" + std::string(query.begin(), query.end()) + "' text '" +
                                  std::string(text.begin(), text.end()) + "'";
        ASSERT_EQ(ok, r.ok) << where;
        if (ok) {
            EXPECT_EQ(state.bestCells(), r.cells) << where;
            EXPECT_EQ(state.bestText(), r.text) << where;
            EXPECT_EQ(state.bestErrors(), r.errors) << where;
        }
        if (!state.hasMatrix()) continue;
        const std::uint64_t maxErrors = p.errorsFor(p.cellCount());
        const std::uint32_t m = state.textLength(), n = state.cells();
        // Must be an ASSERT: r.d is indexed up to row m below, and it would be empty if the
        // reference had stopped in the prefix.
        ASSERT_EQ(r.d.size(), m + 1u) << where;
        bool anyCut = false;
        for (std::uint32_t j = 0; j <= m; ++j) {
            for (std::uint32_t i = 0; i <= n; ++i) {
                const std::uint64_t plain = r.d[j][i];
                const std::uint32_t got = state.entry(j, i);
                // An uncomputed entry is accepted only where the plain cost exceeds the limit;
                // anything else must be equal to the unit.
                if (got == FuzzyMatchState::kAboveLimit && plain != got) {
                    anyCut = true;
                    EXPECT_GT(plain, maxErrors) << where << " at " << j << "," << i;
                } else {
                    EXPECT_EQ(got, plain) << where << " at " << j << "," << i;
                }
            }
        }
        if (anyCut) ++cut;
    }
    EXPECT_GT(cut, 300);
}

// Typing one more character keeps the rows of the previous text; the result,
// the collected characters and the matrix equal those of a fresh search.
TEST(FuzzyMatchStateTest, OneMoreCharacterGivesTheSameResultAsAFreshSearch) {
    // The fixed seed and the plain modulo in pick repeat the same rounds on each run, so a failure
    // can be reproduced.
    std::mt19937 rng(20261214);
    const char16_t alphabet[] = u"abcab \x01\x1e";
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    int reused = 0;
    int matched = 0;
    for (int round = 0; round < 1500; ++round) {
        std::u16string query;
        const std::uint32_t cells = 1 + (round % 50 == 0 ? 33 + pick(6) : pick(8));
        for (std::uint32_t i = 0; i < cells; ++i) query += alphabet[pick(5)];
        const SearchPattern p = configured(query, round % 2 == 1);
        const bool partial = pick(2) == 1, wordMode = pick(4) != 0, collect = pick(2) == 1;

        FuzzyMatchState typing;
        std::u16string text;
        // Often start from the query itself so that matches are common.
        if (pick(2)) text = query.substr(0, pick(static_cast<std::uint32_t>(query.size()) + 1));
        const std::uint32_t extra = 1 + pick(8);
        // Gives the state its first rows; the outcome itself is checked only from the next
        // character on.
        run(typing, p, text, partial, wordMode, collect);
        for (std::uint32_t k = 0; k < extra; ++k) {
            text += alphabet[pick(8)];
            const Outcome incremental = run(typing, p, text, partial, wordMode, collect);
            if (typing.keptRows() > 0) ++reused;
            if (incremental.ok) ++matched;
            FuzzyMatchState fresh;
            const Outcome scratch = run(fresh, p, text, partial, wordMode, collect);
            ASSERT_TRUE(incremental == scratch)
                << "query '" << std::string(query.begin(), query.end()) << "' text '"
                << std::string(text.begin(), text.end()) << "' partial " << partial << " word " << wordMode
                << " collect " << collect;
        }
    }
    // The property must have been exercised, not passed vacuously.
    EXPECT_GT(reused, 1000);
    EXPECT_GT(matched, 500);
}

TEST(FuzzyMatchStateTest, KeepsTheRowsOfTheSharedText) {
    const SearchPattern p = configured(u"Berlin", false);
    FuzzyMatchState state;
    ASSERT_TRUE(state.matchAt(p, u"Berli", 0, 5, true, true, -1, false));
    EXPECT_EQ(state.keptRows(), 0u);
    ASSERT_TRUE(state.matchAt(p, u"Berlin", 0, 6, true, true, -1, false));
    EXPECT_EQ(state.keptRows(), 4u);  // "erli" after the exact prefix
    EXPECT_EQ(state.bestErrors(), 0u);
    EXPECT_EQ(state.bestCells(), 6u);
    // Collecting keeps one row less, and a change of the error limit none.
    state.matchAt(p, u"Berlin!", 0, 7, true, true, -1, true);
    // "Berlin" left five rows after the exact B, and collecting gives up one of them.
    EXPECT_EQ(state.keptRows(), 4u);
    state.matchAt(p, u"Berlin!!", 0, 8, true, true, -1, true);
    EXPECT_EQ(state.keptRows(), 5u);
    state.matchAt(p, u"Berlin!!", 0, 8, true, true, 0, true);
    EXPECT_EQ(state.keptRows(), 0u);
    // The limit is the same as in the call before, so the change of word mode alone must drop the
    // rows.
    state.matchAt(p, u"Berlin!!", 0, 8, true, false, 0, true);
    EXPECT_EQ(state.keptRows(), 0u);
    // Another pattern never sees the rows of this one.
    const SearchPattern q = configured(u"Bonn", false);
    // Text, limit and modes are unchanged, which leaves the pattern as the only reason to keep
    // nothing.
    state.matchAt(q, u"Berlin!!", 0, 8, true, false, 0, true);
    EXPECT_EQ(state.keptRows(), 0u);
}

TEST(FuzzyMatchStateTest, PartialMatchesAndTheMoreFlag) {
    const SearchPattern p = configured(u"Berlin", false);
    FuzzyMatchState state;
    // A typed prefix of the name matches in partial mode only.
    EXPECT_TRUE(state.matchAt(p, u"Berl", 0, 4, true, true, -1, true));
    EXPECT_EQ(state.bestCells(), 4u);
    EXPECT_EQ(state.bestText(), 4u);
    EXPECT_TRUE(state.more());
    // "Berl" lacks two cells, one more than the limit of 1 passed here. The next call passes -1
    // and gets the pattern's own limit, 2 for six cells.
    EXPECT_FALSE(state.matchAt(p, u"Berl", 0, 4, false, true, 1, false));
    EXPECT_TRUE(state.matchAt(p, u"Berl", 0, 4, false, true, -1, false));  // two skipped cells
    EXPECT_EQ(state.bestErrors(), 2u);
    // The text ends inside the exact prefix.
    SearchPattern exact(u"Berlin", true);
    EXPECT_TRUE(state.matchAt(exact, u"Ber", 0, 3, true, true, -1, true));
    EXPECT_TRUE(state.more());
    EXPECT_FALSE(state.matchAt(exact, u"Ber", 0, 3, false, true, -1, true));
    // A start beyond the text fails.
    EXPECT_FALSE(state.matchAt(p, u"Berlin", 7, 6, true, true, -1, false));
    // Word mode decides whether markers are free and 30 is a blank.
    SearchPattern ab(u"a b", true);
    // The literal is split because b is a hex digit: written together, the escape would read as
    // \x1eb.
    EXPECT_TRUE(state.matchAt(ab,
                              u"a\x1e"
                              u"b",
                              0, 3, false, true, -1, false));
    EXPECT_FALSE(state.matchAt(ab,
                               u"a\x1e"
                               u"b",
                               0, 3, false, false, -1, false));
}

TEST(FuzzyMatchStateTest, CharacterMasksAgreeWithCellSearches) {
    std::u16string long33;
    for (int i = 0; i < 33; ++i) long33 += static_cast<char16_t>(u'a' + i % 26);
    FuzzyMatchState state;
    EXPECT_TRUE(state.buildCharMasks(configured(u"Berlin", false)));
    EXPECT_FALSE(state.buildCharMasks(configured(long33, false)));
    // Characters outside the mask table fall back to the cell text.
    const SearchPattern cyr = configured(u"\u041c\u043e\u0441\u043a\u0432\u0430\u4e2d", false);
    state.reset();
    EXPECT_TRUE(
        state.matchAt(cyr, u"\u043c\u043e\u0441\u043a\u0432\u0430\u4e2d", 0, 7, false, true, -1, false));
    // The pattern begins with a capital and the text with its small letter, so zero errors also
    // shows that the first cell accepts both cases.
    EXPECT_EQ(state.bestErrors(), 0u);
}

// Patterns over an alphabet's indexes, as the name index translates its
// queries: masks sized to the alphabet must decide exactly as the cells do,
// also for indexes beyond the table of buildCharMasks.
TEST(FuzzyMatchStateTest, AlphabetMasksAgreeWithCellSearches) {
    constexpr std::uint32_t kAlphabet = 3000;
    std::mt19937 random(27);
    for (int round = 0; round < 200; ++round) {
        SearchPattern p(false);
        const std::uint32_t cells = 1 + random() % 8;
        for (std::uint32_t k = 0; k < cells; ++k) {
            std::u16string cell;
            // A cell gets no, one or two indexes, from 0 to 5 or from 2000 to 2999, all below
            // kAlphabet. An empty cell holds no character and can only be skipped or substituted.
            for (std::uint32_t x = 0, n = random() % 3; x < n; ++x)
                cell += static_cast<char16_t>(random() % 2 ? random() % 6 : 2000 + random() % 1000);
            p.addCharSet(str(cell));
        }
        p.addErrorStep(2, 1);
        p.addErrorStep(5, 2);
        std::u16string text;
        for (std::uint32_t j = 0, n = random() % 10; j < n; ++j)
            text += static_cast<char16_t>(random() % 2 ? random() % 6 : 2000 + random() % 1000);
        const bool partial = random() % 2;
        FuzzyMatchState withMasks, plain;
        ASSERT_TRUE(withMasks.prepareAlphabet(kAlphabet, p));
        // Word mode is off, so indexes are compared as they are and none is skipped or read as a
        // blank.
        const Outcome a = run(withMasks, p, text, partial, false, true);
        // A pattern of more than 32 cells gets no masks: the cells decide.
        SearchPattern other = p;
        // Together with the one to eight cells of p this makes 34 to 41, above the bound in every
        // round.
        for (int k = 0; k < 33; ++k) other.addCharSet(u"\x01");
        EXPECT_FALSE(plain.prepareAlphabet(kAlphabet, other));
        plain.reset();
        const Outcome b = run(plain, p, text, partial, false, true);
        EXPECT_TRUE(a == b) << round;
        // Compared separately because Outcome does not carry it.
        EXPECT_EQ(withMasks.finalCost(), plain.finalCost()) << round;
    }
}

TEST(FuzzyMatchStateTest, FinalCostIsTheWholeTextAgainstTheWholePattern) {
    struct Case {
        std::u16string pattern, text;
        bool steps;  // {2 -> 1, 5 -> 2}; none: every cell exact
        bool partial;
        std::uint32_t cost;
    };
    // The cost can differ from that of the match: "MAINZ" contains "MAIN" without error, yet its Z
    // adds 1. "MA" is accepted as a prefix although its cost of 2 is above the limit of 1 for four
    // cells.
    const Case cases[] = {
        {u"MAIN", u"MAIN", true, false, 0},  {u"MAIN", u"MAIX", true, false, 1},
        {u"MAIN", u"MAINZ", true, false, 1},  // matched, but one character more
        {u"MAIN", u"MA", true, true, 2},      // a prefix: two cells left over
        {u"MAI", u"MAI", false, false, 0},   {u"MAI", u"MAIN", false, false, 1},  // beyond the limit of 0
    };
    for (const Case& c : cases) {
        SearchPattern p(str(c.pattern), false);
        if (c.steps) {
            p.addErrorStep(2, 1);
            p.addErrorStep(5, 2);
        }
        FuzzyMatchState state;
        state.matchAt(p, str(c.text), 0, static_cast<std::uint32_t>(c.text.size()), c.partial, false, -1,
                      false);
        EXPECT_EQ(state.finalCost(), c.cost) << std::string(c.text.begin(), c.text.end());
    }
    // Decided by the exact prefix alone (no matrix): 0 only when it took
    // every cell and every character, else the limit plus 1.
    SearchPattern shortOne(u"MAI", false);
    shortOne.addErrorStep(10, 1);  // the first 9 cells are exact
    FuzzyMatchState state;
    EXPECT_TRUE(state.matchAt(shortOne, u"MAI", 0, 3, false, false, -1, false));
    EXPECT_FALSE(state.hasMatrix());
    EXPECT_EQ(state.finalCost(), 0u);
    // The pattern is complete, so the match succeeds, but N is left over. The limit for three
    // cells is 0, which makes the cost 1.
    EXPECT_TRUE(state.matchAt(shortOne, u"MAIN", 0, 4, false, false, -1, false));
    EXPECT_EQ(state.finalCost(), 1u);
    // Here a cell is left over instead. The 1 is again the limit plus 1 and not a count of missing
    // cells.
    EXPECT_TRUE(state.matchAt(shortOne, u"MA", 0, 2, true, false, -1, false));
    EXPECT_EQ(state.finalCost(), 1u);
}

}  // namespace
}  // namespace os
