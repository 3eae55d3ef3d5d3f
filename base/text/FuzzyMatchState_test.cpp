#include "base/text/FuzzyMatchState.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/text/SearchPattern.h"

namespace os {
namespace {

String str(const std::u16string& s) { return String(s.data(), static_cast<std::uint32_t>(s.size())); }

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
    for (std::uint16_t c : state.collected()) o.collected += static_cast<char16_t>(c);
    if (state.hasMatrix()) {
        for (std::uint32_t j = 0; j <= state.textLength(); ++j)
            for (std::uint32_t i = 0; i <= state.cells(); ++i) o.matrix += static_cast<char16_t>(state.entry(j, i));
    }
    return o;
}

// Typing one more character keeps the rows of the previous text; the result,
// the collected characters and the matrix equal those of a fresh search.
TEST(FuzzyMatchStateTest, OneMoreCharacterGivesTheSameResultAsAFreshSearch) {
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
    EXPECT_EQ(state.keptRows(), 4u);
    state.matchAt(p, u"Berlin!!", 0, 8, true, true, -1, true);
    EXPECT_EQ(state.keptRows(), 5u);
    state.matchAt(p, u"Berlin!!", 0, 8, true, true, 0, true);
    EXPECT_EQ(state.keptRows(), 0u);
    state.matchAt(p, u"Berlin!!", 0, 8, true, false, 0, true);
    EXPECT_EQ(state.keptRows(), 0u);
    // Another pattern never sees the rows of this one.
    const SearchPattern q = configured(u"Bonn", false);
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
    EXPECT_TRUE(state.matchAt(ab, u"a\x1e" u"b", 0, 3, false, true, -1, false));
    EXPECT_FALSE(state.matchAt(ab, u"a\x1e" u"b", 0, 3, false, false, -1, false));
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
    EXPECT_TRUE(state.matchAt(cyr, u"\u043c\u043e\u0441\u043a\u0432\u0430\u4e2d", 0, 7, false, true, -1, false));
    EXPECT_EQ(state.bestErrors(), 0u);
}

}  // namespace
}  // namespace os
