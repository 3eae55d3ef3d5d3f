/*
 * Builds patterns out of character cells and searches a text for the place where those cells fit
 * with the fewest errors. Typed text becomes cells through appendWithOtherCase, which settles case
 * folding at that moment, so changing the case flag later leaves existing cells as they are. The
 * error steps are kept sorted, and errorsFor and exactPrefixLength read the error budget and the
 * exact prefix from that order. The static findIn takes both, tries the permitted starts from left
 * to right through one FuzzyMatchState per thread, and keeps the best candidate.
 */
#include "base/text/SearchPattern.h"

#include "base/text/FuzzyMatchState.h"
#include "base/text/Locale.h"
#include "base/text/TextMatch.h"

namespace os {

namespace {

bool cellHas(const String& cell, char16_t ch) { return cell.find(ch) >= 0; }

// The blank follows each number, the last one too, so the serialised form ends in a blank.
void appendNumber(String& out, std::uint32_t value) {
    out.append(String::fromUInt(value));
    out.appendChar(u' ');
}

void collectOnce(Vector<std::uint16_t>& out, std::uint16_t ch) {
    std::uint32_t at;
    if (!out.indexOf(ch, at)) out.pushBack(ch);  // out of memory: the character is dropped
}

}  // namespace

SearchPattern::SearchPattern(bool ignoreCase) : caseSensitive(!ignoreCase) {}

// The case flag is set in the initialiser list because assign consults it for each letter it turns
// into a cell.
SearchPattern::SearchPattern(const String& text, bool ignoreCase) : caseSensitive(!ignoreCase) {
    assign(text);
}

// The given character goes in before its other case; toText shows the first character of a cell,
// so this order is what brings back the text as typed.
void SearchPattern::appendWithOtherCase(String& cell, char16_t ch) const {
    if (!cellHas(cell, ch)) cell.appendChar(ch);
    if (caseSensitive || !Locale::isLetter(ch)) return;
    const std::uint32_t other = Locale::isLower(ch) ? Locale::toUpper(ch) : Locale::toLower(ch);
    // A letter without a counterpart maps to itself, and a counterpart above 0xFFFF does not fit
    // in one UTF-16 unit; in both cases the cell keeps just the given form.
    if (other == ch || other > 0xFFFF) return;
    const char16_t o = static_cast<char16_t>(other);
    if (!cellHas(cell, o)) cell.appendChar(o);
}

void SearchPattern::addChar(char16_t ch) {
    String cell;
    appendWithOtherCase(cell, ch);
    cells.pushBack(static_cast<String&&>(cell));
}

// Replaces the cells but leaves flags, costs and error steps alone, so a tuned pattern can be
// given new text.
void SearchPattern::assign(const String& text) {
    clearCells();
    const char16_t* t = text.c_str();
    for (std::uint32_t i = 0, n = text.length(); i < n; ++i) addChar(t[i]);
}

// An empty text still appends a cell, an empty one, so cellCount grows by one with each call
// unless memory runs out.
void SearchPattern::addCharSet(const String& text) {
    String cell;
    const char16_t* t = text.c_str();
    for (std::uint32_t i = 0, n = text.length(); i < n; ++i) appendWithOtherCase(cell, t[i]);
    cells.pushBack(static_cast<String&&>(cell));
}

void SearchPattern::clearCells() { cells.clearAndFree(); }

void SearchPattern::addErrorStep(std::uint32_t length, std::uint32_t errors) {
    ErrorStep step;
    step.length = length;
    step.errors = errors;
    // Sorting after each insertion lets callers add steps in any order. Steps of equal length are
    // not merged: the one with more errors sorts last and is the one errorsFor returns.
    if (errorSteps.pushBack(step)) errorSteps.sort();
}

void SearchPattern::clearErrorSteps() { errorSteps.clearAndFree(); }

// The case flag stays behind because the cells here were already folded, or not, under this
// pattern's own flag.
void SearchPattern::copySettings(const SearchPattern& from, std::int32_t offset) {
    startAtWord = from.startAtWord;
    endAtWord = from.endAtWord;
    strictLastCell = from.strictLastCell;
    cellSkipCost = from.cellSkipCost;
    extraCharCost = from.extraCharCost;
    substituteCost = from.substituteCost;
    transposeCost = from.transposeCost;
    maxTextLength = from.maxTextLength;
    // Copying from itself shifts the steps in place; the path below would clear the very list it
    // is about to read.
    if (&from == this) {
        for (ErrorStep& step : errorSteps) {
            // The sum is taken in 64 bits so that a negative offset gives a negative number
            // instead of wrapping: length 2 with offset -3 gives -1, which becomes 0.
            const std::int64_t shifted = static_cast<std::int64_t>(step.length) + offset;
            step.length = shifted < 0 ? 0 : static_cast<std::uint32_t>(shifted);
        }
        return;
    }
    clearErrorSteps();
    for (const ErrorStep& step : from.errorSteps) {
        const std::int64_t shifted = static_cast<std::int64_t>(step.length) + offset;
        addErrorStep(shifted < 0 ? 0 : static_cast<std::uint32_t>(shifted), step.errors);
    }
}

std::uint32_t SearchPattern::errorsFor(std::uint32_t length) const {
    std::uint32_t errors = 0;
    for (const ErrorStep& step : errorSteps) {
        // Relies on ascending lengths: each step that applies overwrites the one before. With
        // steps (2,0), (4,1), (8,2), a length of 5 passes the first two and yields 1.
        if (step.length <= length) errors = step.errors;
    }
    return errors;
}

std::uint32_t SearchPattern::exactPrefixLength() const {
    if (errorSteps.isEmpty()) return cellCount();
    // The first step counts even if it allows 0 errors: (2,0) already cuts the exact prefix to 1
    // cell. The result can also exceed the cell count, as a first step at 8 gives 7 for a
    // three-cell pattern.
    const std::uint32_t first = errorSteps[0].length;
    return first > 1 ? first - 1 : 0;
}

String SearchPattern::toText() const {
    String out;
    out.reserve(cellCount());
    for (const String& cell : cells) out.appendChar(cell.isEmpty() ? u' ' : *cell.c_str());
    return out;
}

// Of the settings, just the case flag is written; costs, error steps and word flags have to be
// carried separately.
String SearchPattern::serialize() const {
    String out;
    out.appendChars(caseSensitive ? u"1 " : u"0 ");
    appendNumber(out, cellCount());
    for (const String& cell : cells) {
        appendNumber(out, cell.length());
        const char16_t* c = cell.c_str();
        for (std::uint32_t i = 0; i < cell.length(); ++i) appendNumber(out, c[i]);
    }
    return out;
}

bool SearchPattern::sameSettings(const SearchPattern& a, const SearchPattern& b) {
    if (a.errorSteps.size() != b.errorSteps.size()) return false;
    // Comparing index by index is enough because addErrorStep keeps both lists sorted, whatever
    // order the steps came in.
    for (std::uint32_t i = 0; i < a.errorSteps.size(); ++i) {
        if (!(a.errorSteps[i] == b.errorSteps[i])) return false;
    }
    return a.caseSensitive == b.caseSensitive && a.startAtWord == b.startAtWord &&
           a.endAtWord == b.endAtWord && a.strictLastCell == b.strictLastCell &&
           a.cellSkipCost == b.cellSkipCost && a.extraCharCost == b.extraCharCost &&
           a.substituteCost == b.substituteCost && a.transposeCost == b.transposeCost &&
           a.maxTextLength == b.maxTextLength;
}

bool SearchPattern::cellsArePrefixOf(const SearchPattern& a, const SearchPattern& b) {
    if (a.cells.isEmpty()) return true;
    if (b.cellCount() < a.cellCount()) return false;
    for (std::uint32_t i = 0; i < a.cellCount(); ++i) {
        if (!a.cells[i].equals(b.cells[i])) return false;
    }
    return true;
}

TextMatch SearchPattern::findIn(const String& text, Vector<std::uint16_t>* collect) const {
    return findIn(*this, text, 0, startAtWord, -1, true, collect);
}

TextMatch SearchPattern::findIn(const SearchPattern& pattern, const String& text, std::uint32_t start,
                                bool startAtWord, std::int32_t maxErrors, bool limitLength,
                                Vector<std::uint16_t>* collect) {
    TextMatch result;
    const std::uint32_t fullLength = text.length();
    // Caps the part that is searched; the match returned still carries the complete text.
    const std::uint32_t length = fullLength < kMaxSearchedLength ? fullLength : kMaxSearchedLength;
    const char16_t* t = text.c_str();
    const std::uint32_t cells = pattern.cellCount();
    auto atWordStart = [&](std::uint32_t s) { return s == 0 || isWordBreakChar(t[s - 1]); };

    // An empty pattern gives an empty match at the first permitted position, which may be the end
    // of the text. In "ab cd" from position 1 with word starts required, that is 3.
    if (cells == 0) {
        std::uint32_t s = start;
        if (startAtWord) {
            while (s <= length && !atWordStart(s)) ++s;
        }
        if (s > length) return result;
        result.text = text;
        result.start = static_cast<std::int32_t>(s);
        result.length = 0;
        result.errors = 0;
        return result;
    }

    if (maxErrors < 0) maxErrors = static_cast<std::int32_t>(pattern.errorsFor(cells));
    // Rejects early when even using up the error budget could not make the text long enough: 11
    // cells with 2 errors against 6 characters gives 6 + 2 < 0 + 11.
    if (static_cast<std::uint64_t>(fullLength) + pattern.errorsFor(cells) <
        static_cast<std::uint64_t>(start) + cells)
        return result;
    std::uint32_t end = length;
    if (limitLength && pattern.maxTextLength >= 0 && static_cast<std::uint32_t>(pattern.maxTextLength) < end)
        end = static_cast<std::uint32_t>(pattern.maxTextLength);

    // When the exact prefix covers the whole pattern, the word-end check below works on the text
    // directly instead of reading matrix entries.
    const bool wholeInPrefix = cells <= pattern.exactPrefixLength();
    // One state per thread, forgotten at every search: a fresh one would
    // ask the heap for its character masks and matrix each time.
    thread_local FuzzyMatchState reused;
    FuzzyMatchState& state = reused;
    state.forget();
    // A bestErrors of -1 means no candidate yet; the first accepted start replaces it whatever its
    // error count.
    std::int32_t bestStart = 0, bestLength = 0, bestErrors = -1;
    bool bestStartsName = false;

    // Stops once too few characters remain: 6 cells, 2 errors and an end of 6 allow starts 0 to 2.
    // The 64-bit counter keeps s + cells from wrapping.
    for (std::uint64_t s64 = start; s64 <= end && s64 + cells <= static_cast<std::uint64_t>(maxErrors) + end;
         ++s64) {
        const std::uint32_t s = static_cast<std::uint32_t>(s64);
        if (startAtWord && !atWordStart(s)) continue;
        if (!state.matchAt(pattern, text, s, end, false, true, maxErrors, collect != nullptr)) continue;
        // Characters are gathered from each start that matches, before the word-end check, so a
        // start rejected below still contributes.
        if (collect) {
            for (std::uint16_t ch : state.collected()) collectOnce(*collect, ch);
        }
        std::uint32_t candLength = state.bestText();
        std::uint32_t candErrors = state.bestErrors();
        if (pattern.endAtWord) {
            if (wholeInPrefix) {
                // Markers right after the match are taken into it before the word end is tested:
                // "ab", marker, blank gives length 3. Reaching end counts as a word end too.
                std::uint32_t pos = s + candLength;
                while (pos < end && isMarkerChar(t[pos])) ++pos;
                if (pos < end && !isWordEndChar(t[pos])) continue;
                candLength = pos - s;
            } else {
                const std::uint32_t m = state.textLength();
                const std::uint32_t n = state.cells();
                const std::uint32_t base = s + state.exactText();
                // First choice is the whole remaining text: "Berlin" against "Berlinn" costs 1 and
                // takes all 7 characters.
                if (state.entry(m, n) <= static_cast<std::uint32_t>(maxErrors)) {
                    candLength = end - s;
                    candErrors = state.entry(m, n);
                } else {
                    bool found = false;
                    // Otherwise the first word end within the budget is taken, even if a later one
                    // would cost less. For "Berlin" in "Berlix Mitte" the exact part is 1
                    // character and j = 5 reaches the blank, giving length 6 with 1 error.
                    for (std::uint32_t j = 0; j <= m; ++j) {
                        const std::uint32_t v = state.entry(j, n);
                        if (v <= static_cast<std::uint32_t>(maxErrors) &&
                            (base + j >= end || isWordEndChar(t[base + j]))) {
                            candLength = state.exactText() + j;
                            candErrors = v;
                            found = true;
                            break;
                        }
                    }
                    if (!found) continue;
                }
            }
        }
        const bool startsName = s == 0 || t[s - 1] == 30 || t[s - 1] == 27;
        const std::int32_t errors = static_cast<std::int32_t>(candErrors);
        // Fewer errors win; at a tie, a match that starts a name replaces one that does not, and
        // otherwise the earlier start stays.
        if (bestErrors < 0 || errors < bestErrors ||
            (errors == bestErrors && startsName && !bestStartsName)) {
            bestStart = static_cast<std::int32_t>(s);
            bestLength = static_cast<std::int32_t>(candLength);
            bestErrors = errors;
            bestStartsName = startsName;
        }
        // Nothing can beat an errorless match at a name start, but when collecting, later starts
        // may still add characters.
        if (bestErrors == 0 && bestStartsName && !collect) break;
    }
    if (bestErrors < 0) return result;
    result.text = text;
    result.start = bestStart;
    result.length = bestLength;
    result.errors = bestErrors;
    return result;
}

}  // namespace os
