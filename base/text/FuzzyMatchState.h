// The working state of an approximate search: the edit matrix of one start
// position, the rows kept from the previous text, the optional character
// masks and the characters collected as possible next input.
//
// Matrix row j stands for the first j text characters after the exact
// prefix and holds one entry per remaining cell plus one; entry i of row j
// is the cost of matching the first i remaining cells against those j
// characters.  Rows shared with the previous text are kept, so a text that
// grows by one character costs one new row.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace os {

class SearchPattern;

class FuzzyMatchState {
public:
    FuzzyMatchState() = default;
    FuzzyMatchState(const FuzzyMatchState&) = delete;
    FuzzyMatchState& operator=(const FuzzyMatchState&) = delete;

    // Matches pattern against text[start, end) (end is clamped to the text
    // length).  partial accepts a text that ends before the pattern does;
    // wordMode skips markers for free and lets a blank cell match 30 and 31;
    // maxErrors -1 takes the pattern's errorsFor of its cell count; collect
    // gathers possible next characters (collected()).  True on a match, whose
    // extent is bestCells/bestText/bestErrors.
    //
    // The kept rows belong to the pattern object last used: after changing a
    // pattern in place, call reset() before matching with it again.
    bool matchAt(const SearchPattern& pattern, const String& text, std::uint32_t start, std::uint32_t end,
                 bool partial, bool wordMode, std::int32_t maxErrors, bool collect);

    // Builds the character masks of a pattern of at most 32 cells; false (no
    // masks) for a longer pattern or when memory runs out.
    bool buildCharMasks(const SearchPattern& pattern);
    // The masks of a pattern whose cells hold indexes into an alphabet of
    // alphabetSize characters (as the name index's queries do): one mask per
    // index, bit i set when cell i holds it.  Like buildCharMasks, a pattern
    // of more than 32 cells gets no masks (false).
    bool prepareAlphabet(std::uint32_t alphabetSize, const SearchPattern& pattern);
    // Drops the kept rows and the masks.
    void reset();
    // As a new state, but with the storage it has, up to a bound: what it
    // knew of earlier patterns and texts is gone.
    void forget();

    std::uint32_t bestCells() const { return bestCells_; }
    std::uint32_t bestText() const { return bestText_; }
    std::uint32_t bestErrors() const { return bestErrors_; }
    std::uint32_t exactCells() const { return exactCells_; }
    std::uint32_t exactText() const { return exactText_; }
    // The text ended while the pattern could still continue.
    bool more() const { return more_; }
    // The cost of the whole text of the last match against the whole
    // pattern.  Without a matrix (the exact prefix decided) it is 0 when the
    // prefix took every cell and every character, and the limit plus 1
    // otherwise.  A cost the matrix could tell to be above the limit without
    // computing it reads as kAboveLimit.
    std::uint32_t finalCost() const;
    // The characters collected by the last match (each once).
    const Vector<std::uint16_t>& collected() const { return collected_; }
    // Entry (j, i) of the current matrix; the caller keeps j <= textLength()
    // and i <= cells().  Rows the search could tell to be above the error
    // limit everywhere were not computed and read as kAboveLimit.
    static constexpr std::uint32_t kAboveLimit = 0x3FFFFFFF;
    std::uint32_t entry(std::uint32_t j, std::uint32_t i) const {
        return j <= rows_ ? matrix_[j * (cells_ + 1) + i] : kAboveLimit;
    }
    std::uint32_t cells() const { return cells_; }
    // The last match got as far as the matrix (entry() describes it).
    bool hasMatrix() const { return matrixBuilt_; }
    std::uint32_t textLength() const { return textLength_; }
    // Rows reused from the previous text by the last match (for tests).
    std::uint32_t keptRows() const { return keptRows_; }

private:
    bool holds(std::uint32_t cell, char16_t ch) const;
    void collect(char16_t ch);
    bool computeMatrix(const char16_t* text, std::uint32_t m, std::uint32_t keep);
    void collectAt(std::uint32_t j, std::uint32_t i, const char16_t* text, std::uint32_t m, std::uint32_t o);

    const SearchPattern* pattern_ = nullptr;
    std::uint32_t patternCells_ = 0;   // cell count of the whole pattern
    std::uint32_t cells_ = 0;          // remaining cells (matrix width - 1)
    std::uint32_t textLength_ = 0;     // remaining characters
    std::uint32_t matchedLength_ = 0;  // characters of the last text searched, prefix included
    std::uint32_t rows_ = 0;           // rows computed (matrix height - 1)
    std::uint32_t exactCells_ = 0;
    std::uint32_t exactText_ = 0;
    Vector<std::uint32_t> matrix_;
    std::uint32_t bestCells_ = 0;
    std::uint32_t bestText_ = 0;
    std::uint32_t bestErrors_ = 0;

    // The rows in matrix_ belong to cachedText_ under these settings.
    String cachedText_;
    bool hasRows_ = false;
    const SearchPattern* rowsPattern_ = nullptr;
    std::uint32_t rowsCells_ = 0;
    std::uint32_t rowsExactCells_ = 0;
    bool rowsWordMode_ = false;
    std::int32_t rowsMaxErrors_ = 0;
    std::uint32_t rowsLimit_ = 0;
    std::uint32_t keptRows_ = 0;
    bool matrixBuilt_ = false;

    bool wordMode_ = false;
    bool collectMode_ = false;
    bool strictLast_ = false;
    bool more_ = false;
    std::uint32_t limit_ = 0;

    const SearchPattern* masksPattern_ = nullptr;
    Vector<std::uint32_t> charMasks_;
    Vector<std::uint16_t> collected_;
};

}  // namespace os
