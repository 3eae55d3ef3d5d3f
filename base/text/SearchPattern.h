// A search pattern: a sequence of character sets ("cells") matched
// approximately against names.  Case folding, and any other equivalence a
// caller wants, is decided once when the cells are built, so the search
// itself only asks whether a cell holds a character.
//
// The number of errors allowed grows with the pattern's length through the
// error steps; the leading cells before the first step must match exactly,
// which rejects most names before the edit matrix is built.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace os {

struct TextMatch;

struct ErrorStep {
    std::uint32_t length = 0;
    std::uint32_t errors = 0;

    static int compare(const ErrorStep& a, const ErrorStep& b) {
        if (a.length != b.length) return a.length < b.length ? -1 : 1;
        if (a.errors != b.errors) return a.errors < b.errors ? -1 : 1;
        return 0;
    }
    bool operator==(const ErrorStep& other) const { return length == other.length && errors == other.errors; }
};

class SearchPattern {
public:
    // A cell of the serialised form holds at most this many characters.
    static constexpr std::uint32_t kMaxSerializedCell = 63;

    explicit SearchPattern(bool ignoreCase = true);
    SearchPattern(const String& text, bool ignoreCase);

    // --- Building -------------------------------------------------------

    // Appends the cell {ch}, plus the other case of a letter when the
    // pattern ignores case.
    void addChar(char16_t ch);
    // Replaces the cells by one cell per character of text.
    void assign(const String& text);
    // Appends one cell holding every character of text (each letter with
    // its other case when case is ignored); a character is held once.
    void addCharSet(const String& text);
    void clearCells();
    void addErrorStep(std::uint32_t length, std::uint32_t errors);
    void clearErrorSteps();
    // Copies the flags (but not the case flag), the costs, maxTextLength and
    // the error steps, every step's length shifted by offset.
    void copySettings(const SearchPattern& from, std::int32_t offset);

    // --- Reading --------------------------------------------------------

    std::uint32_t cellCount() const { return cells.size(); }
    // The errors allowed for a pattern of length cells: those of the last
    // step whose length is <= length, 0 when none is.
    std::uint32_t errorsFor(std::uint32_t length) const;
    // Leading cells that must match without error: all cells without error
    // steps, else the first step's length - 1 (0 for a length of 0 or 1).
    std::uint32_t exactPrefixLength() const;
    // The first character of each cell, a blank for an empty cell.
    String toText() const;
    // "<case flag> <cell count> " then "<length> <code> <code> ... " per
    // cell; PatternMatcher::parsePattern reads it back.
    String serialize() const;

    // Equal error steps, flags (the case flag too: a search that folds case
    // cannot continue one that did not), costs and maxTextLength (cells not
    // compared).
    static bool sameSettings(const SearchPattern& a, const SearchPattern& b);
    // a has no cells, or b has at least as many and a's cells equal b's
    // first ones.
    static bool cellsArePrefixOf(const SearchPattern& a, const SearchPattern& b);

    // --- Searching ------------------------------------------------------

    // Finds pattern in text from position start.  maxErrors -1 takes
    // errorsFor(cellCount()); limitLength searches only the first
    // maxTextLength characters; collect, when given, receives the characters
    // that could be typed next.  Nothing found gives a match with errors -1
    // and an empty text.  Text beyond kMaxSearchedLength is not searched.
    static TextMatch findIn(const SearchPattern& pattern, const String& text, std::uint32_t start,
                            bool startAtWord, std::int32_t maxErrors, bool limitLength,
                            Vector<std::uint16_t>* collect);
    // The common call: the pattern's own startAtWord, its error steps and
    // its maxTextLength.
    TextMatch findIn(const String& text, Vector<std::uint16_t>* collect = nullptr) const;

    // Names are short; a longer text is searched in its first characters
    // only, so a hostile name cannot make a search quadratic in its length.
    static constexpr std::uint32_t kMaxSearchedLength = 1024;

    // --- Data (a value type, copied field by field) -----------------------

    Vector<String> cells;
    Vector<ErrorStep> errorSteps;
    bool caseSensitive = false;
    bool startAtWord = true;
    bool endAtWord = false;
    // The last cell must be matched by a text character: it may be neither
    // skipped nor substituted, and no transposition ends on it.
    bool strictLastCell = false;
    // Costs of the edit steps; -1 means the step is not allowed.
    std::int32_t cellSkipCost = 1;
    std::int32_t extraCharCost = 1;
    std::int32_t substituteCost = 1;
    std::int32_t transposeCost = -1;
    // With limitLength, only this many leading characters are searched (-1:
    // the whole text).
    std::int32_t maxTextLength = -1;

private:
    void appendWithOtherCase(String& cell, char16_t ch) const;
};

}  // namespace os
