/*
 * Matches a pattern of character cells against a stretch of text while allowing a limited cost of
 * errors. matchAt compares the exact prefix first and then has computeMatrix fill an edit matrix,
 * with a row per text character and a column per remaining cell, from which the best end is read.
 * Rows of the previous call are reused when the pattern, the settings and the start of the text
 * agree. Rows and masks are tied to the pattern's address, so forget() or reset() must come
 * between a change to a pattern and its next match.
 */
#include "base/text/FuzzyMatchState.h"

#include "base/text/SearchPattern.h"
#include "base/text/TextMatch.h"

namespace os {

namespace {

// Costs saturate here, so sums of two never overflow 32 bits.
constexpr std::uint32_t kBig = 0x3FFFFFFF;
// Character codes covered by the mask table; other characters are looked up
// in the cell's text.  The table is rebuilt for every search, so it stays
// small enough to clear cheaply while covering the Latin, Greek and Cyrillic
// letters of most names.
constexpr std::uint32_t kMaskChars = 0x800;
// A matrix larger than this is not built (the match fails).
constexpr std::uint64_t kMaxMatrixEntries = 1u << 22;

// Needs both values at or below kBig: twice 0x3FFFFFFF is 0x7FFFFFFE, which still fits before it
// is cut back.
inline std::uint32_t add(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t s = a + b;
    return s > kBig ? kBig : s;
}

inline std::uint32_t min2(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }

// A step cost: the value, or limit + 1 for a step that is not allowed.
inline std::uint32_t stepCost(std::int32_t cost, std::uint32_t inf) {
    // A negative cost marks a forbidden step. Since inf is limit + 1, a single such step already
    // puts a path over the limit.
    if (cost < 0) return inf;
    return static_cast<std::uint32_t>(cost) > kBig ? kBig : static_cast<std::uint32_t>(cost);
}

}  // namespace

// Gives back the storage of the cached text and the mask table, where forget() keeps small buffers
// for the next search.
void FuzzyMatchState::reset() {
    hasRows_ = false;
    rowsPattern_ = nullptr;
    cachedText_.release();
    masksPattern_ = nullptr;
    charMasks_.clearAndFree();
}

// Marks rows and masks as invalid but keeps buffers of up to 16384 entries, so a run of short
// searches need not allocate again.
void FuzzyMatchState::forget() {
    hasRows_ = false;
    rowsPattern_ = nullptr;
    masksPattern_ = nullptr;
    // A long text's matrix is not kept for the next one.
    constexpr std::uint32_t kKeptEntries = 1u << 14;
    if (matrix_.capacity() > kKeptEntries) matrix_.clearAndFree();
    if (cachedText_.capacity() > kKeptEntries) cachedText_.release();
    if (collected_.capacity() > kKeptEntries) collected_.clearAndFree();
}

bool FuzzyMatchState::buildCharMasks(const SearchPattern& pattern) {
    return prepareAlphabet(kMaskChars, pattern);
}

bool FuzzyMatchState::prepareAlphabet(std::uint32_t alphabetSize, const SearchPattern& pattern) {
    // Cleared first and set again only at the end, so after a failure holds() does not trust a
    // half-built table and searches the cells instead.
    masksPattern_ = nullptr;
    charMasks_.resize(0);
    const std::uint32_t count = pattern.cellCount();
    // Each cell owns one bit of a 32-bit mask, so a 33rd cell has no place.
    if (count > 32) return false;
    if (!charMasks_.resize(alphabetSize)) return false;
    for (std::uint32_t k = 0; k < count; ++k) {
        const String& cell = pattern.cells[k];
        const char16_t* c = cell.c_str();
        for (std::uint32_t x = 0; x < cell.length(); ++x) {
            // A cell may accept several characters. With cell 0 as "ab" and cell 1 as "b", the
            // mask of 'a' is 1 and that of 'b' is 3. Characters outside the alphabet are left out
            // and found by holds() in the cell's text.
            if (c[x] < alphabetSize) charMasks_[c[x]] |= 1u << k;
        }
    }
    masksPattern_ = &pattern;
    return true;
}

// Gives the cost of the whole pattern against the whole span, whereas matchAt also accepts a match
// that ends earlier in the text. Without a matrix there are two answers: 0 if the exact prefix
// used up both, otherwise one above the limit.
std::uint32_t FuzzyMatchState::finalCost() const {
    if (matrixBuilt_) return entry(textLength_, cells_);
    const bool whole = exactCells_ == patternCells_ && exactText_ == matchedLength_;
    return whole ? 0 : limit_ + 1;
}

bool FuzzyMatchState::holds(std::uint32_t cell, char16_t ch) const {
    // In word mode the units 30 and 31 match wherever a space would.
    if (wordMode_ && (ch == 30 || ch == 31)) ch = u' ';
    // Characters beyond the masks (buildCharMasks covers kMaskChars codes,
    // prepareAlphabet the alphabet) are looked up in the cell.
    if (masksPattern_ == pattern_ && ch < charMasks_.size() && !charMasks_.isEmpty())
        return (charMasks_[ch] >> cell) & 1u;
    return pattern_->cells[cell].find(ch) >= 0;
}

void FuzzyMatchState::collect(char16_t ch) {
    std::uint32_t at;
    // Keeps the collected characters free of duplicates.
    if (!collected_.indexOf(ch, at)) collected_.pushBack(ch);  // out of memory: dropped
}

// Records which characters a further cell, added after the pattern's last one, could take. It is
// called for the last two columns, with o as the cheapest way to reach row j and column i before
// any cut at the limit.
void FuzzyMatchState::collectAt(std::uint32_t j, std::uint32_t i, const char16_t* text, std::uint32_t m,
                                std::uint32_t o) {
    if (i == cells_) {
        const std::uint32_t skip = stepCost(pattern_->cellSkipCost, limit_ + 1);
        if (add(o, skip) <= limit_) collect(text[j - 1]);
        if (o <= limit_) {
            // The character after the match could go to the further cell. At the end of the text
            // there is none to name, so more_ is set instead.
            if (j < m)
                collect(text[j]);
            else
                more_ = true;
        }
        return;
    }
    // In the column before the last, the pattern's last cell may swap places with the further one.
    // Then text[j + 1] has to suit the last cell, and text[j] is the character recorded.
    const std::uint32_t transpose = stepCost(pattern_->transposeCost, limit_ + 1);
    if (add(o, transpose) > limit_) return;
    if (j + 1 >= m || !holds(patternCells_ - 1, text[j + 1]))
        more_ = true;
    else
        collect(text[j]);
}

// Entry j * w + i is the least cost of setting the first j characters against the first i
// remaining cells. Rows up to keep are taken over from the last call, so their width must be
// unchanged; matchAt makes sure of that by comparing the cell counts.
bool FuzzyMatchState::computeMatrix(const char16_t* t, std::uint32_t m, std::uint32_t keep) {
    const std::uint32_t n = cells_;
    const std::uint32_t w = n + 1;
    if (!matrix_.resize(w * (m + 1))) return false;
    std::uint32_t* d = matrix_.data();
    const std::uint32_t inf = limit_ + 1;
    const std::uint32_t extraCost = stepCost(pattern_->extraCharCost, inf);
    const std::uint32_t skipCost = stepCost(pattern_->cellSkipCost, inf);
    const std::uint32_t substituteCost = stepCost(pattern_->substituteCost, inf);
    const std::uint32_t transposeCost = stepCost(pattern_->transposeCost, inf);

    d[0] = 0;
    for (std::uint32_t i = 1; i <= n; ++i) d[i] = add(d[i - 1], extraCost);
    for (std::uint32_t j = keep + 1; j <= m; ++j) {
        const bool free = wordMode_ && isMarkerChar(t[j - 1]);
        d[j * w] = add(d[(j - 1) * w], free ? 0 : skipCost);
    }

    for (std::uint32_t i = 1; i <= n; ++i) {
        const std::uint32_t k = exactCells_ + i - 1;
        // A strict last cell must be met by a character it accepts, so it cannot be substituted,
        // swapped or skipped over on any other character.
        const bool strict = strictLast_ && k + 1 == patternCells_;
        const bool collecting = collectMode_ && i + 1 >= n;
        // When collecting, the last two columns start at row 1 even if rows were kept, because
        // collectAt has to see every row.
        for (std::uint32_t j = collecting ? 1 : keep + 1; j <= m; ++j) {
            const char16_t ch = t[j - 1];
            // A marker in word mode is passed over for free, like the
            // markers before the first cell.
            const bool free = wordMode_ && isMarkerChar(ch);
            const std::uint32_t extra = add(d[(j - 1) * w + i], free ? 0 : extraCost);
            // Cutting at inf keeps the entries from growing past limit + 1; the exact size of a
            // failed cost does not matter.
            std::uint32_t best = min2(extra, inf);
            const bool has = holds(k, ch);

            const std::uint32_t skip = add(d[j * w + i - 1], skipCost);
            // The cell is passed without using up a character, so the cost comes from the same
            // row.
            if (skip < best && (has || !strict)) best = skip;

            const std::uint32_t diagonal = d[(j - 1) * w + i - 1];
            const std::uint32_t match = has ? diagonal : add(diagonal, substituteCost);
            if (match < best && (has || !strict)) best = match;

            std::uint32_t transpose = kBig;
            // Two neighbours in the wrong order count as one step. For cells "ab" and text "ba",
            // at j = 2 and i = 2 the 'a' suits the first cell and the 'b' before it the second, so
            // the cost is that of the empty start plus transposeCost.
            if (i >= 2 && j >= 2 && holds(k - 1, ch) && holds(k, t[j - 2]))
                transpose = add(d[(j - 2) * w + i - 2], transposeCost);
            if (transpose < best && !strict) best = transpose;

            d[j * w + i] = best;
            // Passes the minimum over all four steps, including those a strict last cell has just
            // refused.
            if (collecting) collectAt(j, i, t, m, min2(min2(extra, skip), min2(match, transpose)));
        }
    }
    return true;
}

// Returns whether the pattern matches from start on within maxErrors, where a negative value asks
// the pattern for its own limit. The match may end before the text does; with partial set, the
// text may also end before the pattern.
bool FuzzyMatchState::matchAt(const SearchPattern& pattern, const String& text, std::uint32_t start,
                              std::uint32_t end, bool partial, bool wordMode, std::int32_t maxErrors,
                              bool collect) {
    // All results are cleared before the first return, so a failed call never shows those of an
    // earlier one.
    more_ = false;
    collected_.resize(0);
    bestCells_ = bestText_ = bestErrors_ = 0;
    exactCells_ = exactText_ = 0;
    cells_ = textLength_ = rows_ = keptRows_ = 0;
    matrixBuilt_ = false;
    const std::uint32_t length = text.length();
    if (end > length) end = length;
    matchedLength_ = 0;
    if (start > end) return false;
    matchedLength_ = end - start;

    pattern_ = &pattern;
    patternCells_ = pattern.cellCount();
    const std::uint32_t total = patternCells_;
    if (maxErrors < 0) maxErrors = static_cast<std::int32_t>(pattern.errorsFor(total));
    // Keeps limit_ + 1 at or below kBig, so a saturated sum still reads as over the limit.
    if (static_cast<std::uint32_t>(maxErrors) >= kBig) maxErrors = static_cast<std::int32_t>(kBig - 1);
    wordMode_ = wordMode;
    collectMode_ = collect;
    strictLast_ = pattern.strictLastCell;
    limit_ = static_cast<std::uint32_t>(maxErrors);
    // Collecting looks one cell ahead, so the matrix uses the limit of a pattern that is one cell
    // longer. The result is still judged by maxErrors at the end.
    if (collect) {
        const std::uint32_t raised = pattern.errorsFor(total + 1);
        if (raised > limit_) limit_ = raised < kBig ? raised : kBig - 1;
    }
    if (masksPattern_ != &pattern) masksPattern_ = nullptr;

    // The exact prefix.
    const char16_t* t = text.c_str();
    const std::uint32_t exactLength = pattern.exactPrefixLength();
    const std::uint32_t prefix = total < exactLength ? total : exactLength;
    std::uint32_t cell = 0;
    std::uint32_t pos = start;
    while (cell < prefix && pos < end) {
        // Markers before a cell are passed over for free but still count in exactText_. If only
        // markers are left, the text has ended.
        if (wordMode) {
            while (pos < end && isMarkerChar(t[pos])) ++pos;
            if (pos == end) break;
        }
        // No error is tolerated in the prefix, whatever the limit.
        if (!holds(cell, t[pos])) return false;
        ++cell;
        ++pos;
    }
    exactCells_ = bestCells_ = cell;
    exactText_ = bestText_ = pos - start;

    // The pattern is shorter than its exact prefix, so no matrix is needed. Text left over does
    // not matter; only cells left over do, unless partial is set.
    if (total < exactLength) {
        if (collect) {
            if (pos < end)
                this->collect(t[pos]);
            else
                more_ = true;
        }
        return partial || cell == total;
    }
    // The text ended inside the prefix, which is good enough for a partial match only.
    if (cell < prefix) {
        more_ = collect;
        return partial;
    }

    // The edit matrix of the remaining cells and text.
    const std::uint32_t n = total - cell;
    const std::uint32_t m = end - pos;
    // The product is taken in 64 bits, as it could overflow 32. Passing this test also keeps the
    // sizes in computeMatrix within 32 bits.
    if (static_cast<std::uint64_t>(n + 1) * (m + 1) > kMaxMatrixEntries) return false;
    if (masksPattern_ != &pattern && total <= 32) buildCharMasks(pattern);
    const char16_t* rest = t + pos;

    // Rows past the point where the characters that no cell can take
    // already cost more than the limit stay above it in every column (each
    // cell takes at most one character, every other character costs at least
    // one); they are never computed and read as above the limit.
    std::uint32_t rows = m;
    const std::uint32_t inf = limit_ + 1;
    // The cut holds only if both steps cost something; with a free one, later rows could fall back
    // under the limit.
    if (stepCost(pattern.extraCharCost, inf) >= 1 && stepCost(pattern.cellSkipCost, inf) >= 1) {
        std::uint64_t counted = 0;
        for (std::uint32_t j = 1; j <= m; ++j) {
            if (!(wordMode && isMarkerChar(rest[j - 1]))) ++counted;
            // With 3 cells and a limit of 1, the fifth counted character cannot be paid for, so a
            // text of 10 unmarked characters needs only 6 rows.
            if (counted > static_cast<std::uint64_t>(n) + limit_) {
                // One more row, so a transposition from the last live row is seen.
                rows = j + 1 < m ? j + 1 : m;
                break;
            }
        }
    }

    std::uint32_t keep = 0;
    // Everything that shapes the entries has to agree, or the kept rows would hold costs of
    // another matrix.
    if (hasRows_ && rowsPattern_ == &pattern && rowsCells_ == total && rowsExactCells_ == cell &&
        rowsWordMode_ == wordMode && rowsMaxErrors_ == maxErrors && rowsLimit_ == limit_) {
        const std::uint32_t cached = cachedText_.length();
        const char16_t* c = cachedText_.c_str();
        while (keep < cached && keep < rows && c[keep] == rest[keep]) ++keep;
        // After "abc", a text "abd" shares two rows; with a strict last cell or collecting, only
        // one of them is kept.
        if (keep > 0 && (strictLast_ || collect)) --keep;
    }
    keptRows_ = keep;
    cells_ = n;
    textLength_ = m;
    rows_ = rows;
    // The matrix is about to be overwritten, so the rows count as invalid until the new ones are
    // complete.
    hasRows_ = false;
    if (!computeMatrix(rest, rows, keep)) {
        cells_ = textLength_ = rows_ = keptRows_ = 0;
        return false;
    }
    matrixBuilt_ = true;
    cachedText_.assign(rest, rows);
    // A shorter length means the copy failed. This match still stands, but its rows are not
    // offered to the next call.
    if (cachedText_.length() == rows) {
        hasRows_ = true;
        rowsPattern_ = &pattern;
        rowsCells_ = total;
        rowsExactCells_ = cell;
        rowsWordMode_ = wordMode;
        rowsMaxErrors_ = maxErrors;
        rowsLimit_ = limit_;
    }

    // The caller's own limit, which may be lower than limit_ when collecting.
    const std::uint32_t limit = static_cast<std::uint32_t>(maxErrors);
    auto at = [this](std::uint32_t j, std::uint32_t i) { return entry(j, i); };
    // With no cells left computeMatrix has no columns to walk and never calls collectAt, so the
    // characters are gathered here.
    if (n == 0 && collect) {
        for (std::uint32_t j = 0; j < m; ++j) {
            if (at(j, 0) <= limit_ && !(wordMode && isMarkerChar(rest[j]))) this->collect(rest[j]);
        }
        if (at(m, 0) <= limit_) more_ = true;
    }

    std::uint32_t best;
    if (m > 0) {
        best = add(add(n, m), 1);
        if (partial) {
            for (std::uint32_t i = 0; i <= n; ++i) {
                // On equal cost the later column wins, so the match reported covers as many cells
                // as possible.
                if (at(m, i) <= best) {
                    best = at(m, i);
                    bestCells_ = cell + i;
                    bestText_ = exactText_ + m;
                }
            }
            const std::uint32_t transpose = stepCost(pattern.transposeCost, limit_ + 1);
            if (m >= 2 && transpose <= limit) {
                for (std::uint32_t i = 2; i + 1 <= n; ++i) {
                    if (add(at(m - 1, i - 1), transpose) <= limit && holds(cell + i - 1, rest[m - 1])) {
                        more_ = true;
                        break;
                    }
                }
            }
        }
        // The whole pattern may end at any row, so text after the match costs nothing: "ab"
        // against "abc" gives 0 with two characters used. Coming second and accepting ties, it
        // prefers a complete match to a partial one, and the longest at equal cost.
        for (std::uint32_t j = 0; j <= m; ++j) {
            if (at(j, n) <= best) {
                best = at(j, n);
                bestCells_ = total;
                bestText_ = exactText_ + j;
            }
        }
    } else {
        // No text is left after the prefix. A partial match succeeds at once with no errors, and
        // otherwise the remaining cells are judged against empty text.
        if (collect) more_ = true;
        if (partial) return true;
        best = at(0, n);
        bestCells_ = total;
    }
    // Stored even when the match fails, so the cost can be read after a false result.
    bestErrors_ = best;
    return best <= limit;
}

}  // namespace os
