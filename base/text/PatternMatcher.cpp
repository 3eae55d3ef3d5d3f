/*
 * Turns a query into word patterns and runs them over candidate names, keeping the hit with the
 * fewest errors. reset stores the pattern and derives the words, the next-character pattern and
 * the query flags from it, so these belong together and change together. Each matching call first
 * fills the shared candidates_ list and then has the const helpers read it, so the list must be
 * filled before a helper runs. A whole-query match is tried first, and separate words come in when
 * that fails or has errors. Next characters are gathered independently of whether the match
 * succeeded.
 */
#include "base/text/PatternMatcher.h"

#include "base/text/CharClass.h"
#include "base/text/LocalizedNames.h"
#include "base/text/TextMatch.h"

namespace os {

namespace {

// A cell holds the alternatives for one query position. An empty cell counts as all separators
// here, but not as having any separator in anySeparator.
bool allSeparators(const String& cell) {
    const char16_t* c = cell.c_str();
    for (std::uint32_t i = 0; i < cell.length(); ++i) {
        if (!isSeparatorChar(c[i])) return false;
    }
    return true;
}

bool anySeparator(const String& cell) {
    const char16_t* c = cell.c_str();
    for (std::uint32_t i = 0; i < cell.length(); ++i) {
        if (isSeparatorChar(c[i])) return true;
    }
    return false;
}

// Keeps the order in which characters were first offered; the linear search is what prevents
// duplicates across names and lists.
void offerOnce(Vector<std::uint16_t>& out, std::uint16_t ch) {
    std::uint32_t at;
    if (!out.indexOf(ch, at)) out.pushBack(ch);  // out of memory: the character is dropped
}

// The separators offered as next characters once the last word can end.
constexpr char16_t kOfferedSeparators[] = u" ,:-&.\\/;\"'()";

// Reads the next number of the serialised pattern form: 1 a number, 0 the
// end of the text, -1 something else.
int nextNumber(const char16_t* t, std::uint32_t length, std::uint32_t& pos, std::uint32_t& value) {
    while (pos < length && (t[pos] == u';' || t[pos] == u',' || t[pos] == u' ')) ++pos;
    if (pos == length) return 0;
    std::uint64_t v = 0;
    std::uint32_t digits = 0;
    while (pos < length && !(t[pos] == u';' || t[pos] == u',' || t[pos] == u' ')) {
        if (t[pos] < u'0' || t[pos] > u'9') return -1;
        v = v * 10 + (t[pos] - u'0');
        // Checked after every digit, so v stays far below the 64-bit limit however many digits
        // follow.
        if (v > 0xFFFFFFFFu) return -1;
        ++digits;
        ++pos;
    }
    value = static_cast<std::uint32_t>(v);
    return digits > 0 ? 1 : -1;
}

}  // namespace

PatternMatcher::PatternMatcher(const SearchPattern* pattern, bool splitWords) : pattern_(false) {
    if (pattern)
        reset(*pattern, splitWords);
    else
        reset(SearchPattern(false), splitWords);
}

PatternMatcher::PatternMatcher(const SearchPattern& pattern, bool splitWords, std::int32_t maxTextLength)
    : pattern_(false) {
    reset(pattern, splitWords, maxTextLength);
}

// The words are derived afresh from other's pattern; its candidates are not taken over, because
// they only point at names from its last call.
PatternMatcher::PatternMatcher(const PatternMatcher& other) : pattern_(false) {
    reset(other.pattern_, other.byWords_, other.pattern_.maxTextLength);
}

void PatternMatcher::assign(const PatternMatcher& other) {
    if (&other == this) return;
    reset(other.pattern_, other.byWords_, -1);
}

// Replaces the pattern alone. The words, the next-character pattern and the flags still describe
// the former query until splitWords runs, which reset takes care of.
void PatternMatcher::setPattern(const SearchPattern& pattern) {
    if (&pattern == &pattern_) return;
    pattern_.cells = pattern.cells;
    pattern_.caseSensitive = pattern.caseSensitive;
    pattern_.copySettings(pattern, 0);
}

void PatternMatcher::reset(const SearchPattern& pattern, bool splitWords, std::int32_t maxTextLength) {
    setPattern(pattern);
    // Must come before the split, because each word copies its settings from pattern_ and match
    // later reads the word's own maxTextLength.
    if (maxTextLength != -1) pattern_.maxTextLength = maxTextLength;
    byWords_ = splitWords;
    candidates_.clearAndFree();
    // The parameter splitWords hides the method of that name, hence the explicit this.
    this->splitWords();
}

void PatternMatcher::splitWords() {
    words_.clearAndFree();
    nextCharPattern_ = SearchPattern(!pattern_.caseSensitive);
    const std::uint32_t n = pattern_.cellCount();
    // Stays true for an empty pattern as well, which is why the flags below also test n.
    bool onlySeparators = true;
    for (const String& cell : pattern_.cells) {
        if (!allSeparators(cell)) {
            onlySeparators = false;
            break;
        }
    }
    trailingSeparator_ = n > 0 && anySeparator(pattern_.cells[n - 1]);
    hasQuery_ = n > 0 && !onlySeparators;
    // An open word is one the user may still be typing: "Berlin Mi" has one, while "Berlin ", " -
    // " and the empty query have none.
    noOpenWord_ = n == 0 || onlySeparators || trailingSeparator_;

    if (byWords_) {
        std::uint32_t i = 0;
        while (i < n && allSeparators(pattern_.cells[i])) ++i;
        // A cell either has a separator or has none, so one of the two inner loops always
        // advances. For " ,Berlin--Mitte " the leading cells are skipped, then "Berlin" and
        // "Mitte" become words and the runs between and after them are dropped.
        while (i < n) {
            SearchPattern word(!pattern_.caseSensitive);
            word.copySettings(pattern_, 0);
            word.startAtWord = true;
            word.endAtWord = true;
            while (i < n && !anySeparator(pattern_.cells[i])) word.addCharSet(pattern_.cells[i++]);
            while (i < n && anySeparator(pattern_.cells[i])) ++i;
            // A cell mixing separators with other characters is not skipped at the front, yet it
            // ends a word at once; the empty word this gives is dropped here.
            if (word.cellCount() > 0) words_.pushBack(static_cast<SearchPattern&&>(word));
        }
        // Inner words must match up to a word end. The last one may match a mere beginning, as
        // "Mi" does in "Mitte", unless a separator closed it.
        if (!words_.isEmpty()) words_.back().endAtWord = trailingSeparator_;
    }
    if (!noOpenWord_) {
        nextCharPattern_ = words_.isEmpty() ? pattern_ : words_.back();
        // With the end required, a hit in collectNextChars means that the typed word is complete,
        // so separators may follow it.
        nextCharPattern_.endAtWord = true;
    }
}

// Stores pointers into names, so names must outlive every use of candidates_. The order matters:
// on equal errors the earlier candidate wins.
void PatternMatcher::chooseCandidates(std::uint16_t language, std::uint16_t secondLanguage,
                                      const LocalizedNames& names) {
    candidates_.resize(0);
    const std::uint32_t count = names.size();
    if (count == 0) return;
    if (language == LocalizedNames::kCurrentLanguage) {
        for (std::uint32_t i = 0; i < count; ++i) candidates_.pushBack(&names[i]);
        return;
    }
    if (secondLanguage == LocalizedNames::kCurrentLanguage) secondLanguage = names[0].language;
    // Names in the language lead, US English follows, then the second
    // language; the first name is always tried, last when it is in none of
    // them.
    Vector<const LocalizedName*> english, second;
    // Set only when the first name falls into no group, so it is never listed twice. With names in
    // 1040, 1031 and 1036, language 1050 and second language 1036, the candidates are the 1036
    // name and then the 1040 one.
    const LocalizedName* first = nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        const LocalizedName* e = &names[i];
        if (e->language == language)
            candidates_.pushBack(e);
        else if (e->language == LocalizedNames::kFallbackLanguage)
            english.pushBack(e);
        else if (e->language == secondLanguage)
            second.pushBack(e);
        else if (i == 0)
            first = e;
    }
    candidates_.append(english.data(), english.size());
    candidates_.append(second.data(), second.size());
    if (first) candidates_.pushBack(first);
}

// Tries the whole query, then its words in any order. With words available and a word start
// required, the whole query must match without errors, so that misspelt queries are judged word by
// word.
int PatternMatcher::matchOne(const String& text, bool wordStart, TextMatch& out) const {
    const bool useWords = byWords_ && !words_.isEmpty();
    TextMatch whole =
        SearchPattern::findIn(pattern_, text, 0, wordStart, useWords && wordStart ? 0 : -1, true, nullptr);
    if (whole.found()) {
        out = whole;
        return out.startsName() ? 1 : 2;
    }
    if (!useWords) return 0;
    TextMatch first;
    std::int32_t worst = 0;
    bool anyStartsName = false;
    for (std::uint32_t k = 0; k < words_.size(); ++k) {
        TextMatch m = words_[k].findIn(text);
        if (!m.found()) return 0;
        // The worst word counts here, not the sum that match builds. "Mitte Berlim" in "Berlin
        // Mitte" gives 1 error and start 7 from the first word, yet result 1, because the other
        // word starts the name.
        if (m.errors > worst) worst = m.errors;
        if (m.startsName()) anyStartsName = true;
        if (k == 0) first = m;
    }
    out = first;
    out.errors = worst;
    return anyStartsName ? 1 : 2;
}

int PatternMatcher::matchCandidates(bool wordStart, TextMatch& out, std::uint16_t& language) const {
    int result = 0;
    for (const LocalizedName* c : candidates_) {
        TextMatch m;
        const int r = matchOne(c->name, wordStart, m);
        // The strict comparison keeps the earlier candidate on a tie. Errors alone decide, so an
        // exact match elsewhere beats a faulty one that starts a name. out is compared only once a
        // result has filled it.
        if (r != 0 && (result == 0 || m.errors < out.errors)) {
            result = r;
            out = m;
            language = c->language;
            if (out.errors == 0) break;
        }
    }
    return result;
}

// Needs at least one candidate; the callers test for that first.
void PatternMatcher::firstNameResult(TextMatch& out, std::uint16_t& language) const {
    const LocalizedName* c = candidates_[0];
    out = TextMatch();
    out.text = c->name;
    std::int32_t shown = 0;
    const char16_t* t = c->name.c_str();
    for (std::uint32_t i = 0; i < c->name.length(); ++i) {
        // The first 30 or 27 ends a leading part that is left out of the range: "Stadt", 27,
        // "Mitte" gives start 6 and length 5. The text itself stays whole, and without such a mark
        // the range covers all of it.
        if (t[i] == 30 || t[i] == 27) {
            shown = static_cast<std::int32_t>(i) + 1;
            break;
        }
    }
    out.start = shown;
    out.length = static_cast<std::int32_t>(c->name.length()) - shown;
    out.errors = 0;
    language = c->language;
}

// Appends to out without clearing it, so match can gather over several lists.
void PatternMatcher::collectNextChars(Vector<std::uint16_t>& out) const {
    if (noOpenWord_) {
        for (const LocalizedName* c : candidates_) {
            const char16_t* t = c->name.c_str();
            std::uint32_t length = c->name.length();
            if (length > SearchPattern::kMaxSearchedLength) length = SearchPattern::kMaxSearchedLength;
            for (std::uint32_t p = 0; p < length; ++p) {
                // Offers the first character of each word: "Berlin Mitte" and "Bern" give B and M.
                if ((p == 0 || isWordBreakChar(t[p - 1])) && !isWordBreakChar(t[p])) offerOnce(out, t[p]);
            }
        }
        return;
    }
    bool matched = false;
    for (const LocalizedName* c : candidates_) {
        // Called for the characters it adds to out as much as for the match, so the loop visits
        // every candidate and does not stop at a hit.
        TextMatch m =
            SearchPattern::findIn(nextCharPattern_, c->name, 0, nextCharPattern_.startAtWord, -1, true, &out);
        if (m.found()) matched = true;
    }
    if (matched) {
        for (const char16_t* s = kOfferedSeparators; *s; ++s) offerOnce(out, *s);
    }
}

int PatternMatcher::matchText(const String& text, int mode, Vector<std::uint16_t>* nextChars,
                              TextMatch* result) {
    LocalizedName only;
    only.name = text;
    candidates_.resize(0);
    // The candidate points at a local, so the list has to be emptied again before returning.
    candidates_.pushBack(&only);
    TextMatch m;
    std::uint16_t language = 0;
    int r = 0;
    if (candidates_.isEmpty()) {
        r = 0;
    } else if (!hasQuery_) {
        firstNameResult(m, language);
        r = 1;
    } else {
        if (mode != 2) r = matchCandidates(true, m, language);
        // Runs only after the word-start pass found nothing, so a hit at a word start is kept even
        // if it has errors and an exact one exists inside a word.
        if (r == 0 && mode != 0) r = matchCandidates(false, m, language);
    }
    // Done on a miss too, and before the candidates are dropped.
    if (nextChars) collectNextChars(*nextChars);
    candidates_.resize(0);
    if (r != 0 && result) *result = m;
    return r;
}

// The outputs are written only on a match. candidates_ goes on pointing into names afterwards,
// which holds because every matching call refills the list before reading it.
int PatternMatcher::matchRanges(std::uint16_t language, std::uint16_t secondLanguage,
                                const LocalizedNames& names, int mode, Vector<std::uint16_t>* nextChars,
                                TextMatch* result, std::uint16_t* matchedLanguage) {
    chooseCandidates(language, secondLanguage, names);
    TextMatch m;
    std::uint16_t found = 0;
    int r = 0;
    if (candidates_.isEmpty()) {
        r = 0;
    } else if (!hasQuery_) {
        firstNameResult(m, found);
        r = 1;
    } else {
        if (mode != 2) r = matchCandidates(true, m, found);
        if (r == 0 && mode != 0) r = matchCandidates(false, m, found);
    }
    if (nextChars) collectNextChars(*nextChars);
    if (r != 0) {
        if (result) *result = m;
        if (matchedLanguage) *matchedLanguage = found;
    }
    return r;
}

int PatternMatcher::bestCandidate(const LocalizedNames& names, std::uint16_t language,
                                  std::uint16_t secondLanguage, TextMatch& out) {
    chooseCandidates(language, secondLanguage, names);
    std::uint16_t found = 0;
    return matchCandidates(true, out, found);
}

// Reads the candidates chosen last, so the caller must select the list's names first. Ties go to
// the earlier candidate.
bool PatternMatcher::bestWordIn(const SearchPattern& word, TextMatch& out) const {
    bool found = false;
    for (const LocalizedName* c : candidates_) {
        TextMatch m = word.findIn(c->name);
        if (m.found() && (!found || m.errors < out.errors)) {
            out = m;
            found = true;
            if (out.errors == 0) break;
        }
    }
    return found;
}

int PatternMatcher::match(std::uint16_t language, std::uint16_t secondLanguage,
                          const LocalizedNames* const* lists, std::uint32_t listCount,
                          Vector<std::uint16_t>* nextChars, TextMatch* result, String* displayText) {
    // Overwrites candidates_, so it may run only after the results have been taken from them. It
    // covers every list, not just the one that matched.
    auto fillNextChars = [&]() {
        if (!nextChars) return;
        for (std::uint32_t l = 0; l < listCount; ++l) {
            if (!lists[l]) continue;
            chooseCandidates(language, secondLanguage, *lists[l]);
            collectNextChars(*nextChars);
        }
    };
    if (listCount == 0 || !lists) return 0;

    if (!hasQuery_) {
        if (!lists[0]) return 0;
        chooseCandidates(language, secondLanguage, *lists[0]);
        if (candidates_.isEmpty()) {
            fillNextChars();
            return 0;
        }
        TextMatch m;
        std::uint16_t found = 0;
        firstNameResult(m, found);
        if (result) *result = m;
        // The display name comes from get, so it can be in another language than the candidate
        // placed in result.
        if (displayText) *displayText = lists[0]->get(language);
        fillNextChars();
        return 1;
    }

    TextMatch best;
    int bestResult = 0;
    String display;
    for (std::uint32_t l = 0; l < listCount; ++l) {
        if (!lists[l]) continue;
        TextMatch m;
        const int r = bestCandidate(*lists[l], language, secondLanguage, m);
        // On equal errors the earlier list wins. "Berlin C" matches "Berlin City", while the
        // display text is that list's name in the language, "Berlin".
        if (r != 0 && (bestResult == 0 || m.errors < best.errors)) {
            best = m;
            bestResult = r;
            display = lists[l]->get(language);
            if (best.errors == 0) break;
        }
    }

    // An exact whole match is final. Otherwise each word may be found in a different list, and a
    // result built this way replaces the earlier one.
    if ((bestResult == 0 || best.errors > 0) && !words_.isEmpty()) {
        TextMatch first;
        bool firstFound = false;
        String wordDisplay;
        for (std::uint32_t l = 0; l < listCount; ++l) {
            if (!lists[l]) continue;
            chooseCandidates(language, secondLanguage, *lists[l]);
            TextMatch m;
            if (bestWordIn(words_[0], m) && (!firstFound || m.errors < first.errors)) {
                first = m;
                firstFound = true;
                wordDisplay = lists[l]->get(language);
                if (first.errors == 0) break;
            }
        }
        if (firstFound) {
            // The matched name is already in result, so it is not repeated; the display text may
            // then begin with the ", " put before the next word's text.
            if (wordDisplay.equals(first.text)) wordDisplay.release();
            std::int32_t total = first.errors;
            for (std::uint32_t k = 1; k < words_.size(); ++k) {
                const SearchPattern& word = words_[k];
                TextMatch own;
                bool found = false;
                for (std::uint32_t l = 0; l < listCount; ++l) {
                    if (!lists[l]) continue;
                    chooseCandidates(language, secondLanguage, *lists[l]);
                    TextMatch m;
                    if (bestWordIn(word, m) && (!found || m.errors < own.errors)) {
                        own = m;
                        found = true;
                        if (own.errors == 0) break;
                    }
                }
                if (!found) {
                    // Next characters are still offered when a word is found in no list.
                    fillNextChars();
                    return 0;
                }
                // A word found equally well in the first word's name, or in the display text built
                // so far, adds neither text nor errors. For "Berlim Berl" the second word is
                // already in "Berlin", so the total stays 1 and the display text stays empty.
                TextMatch again = word.findIn(first.text);
                bool covered = again.found() && again.errors <= own.errors;
                if (!covered) {
                    again = word.findIn(wordDisplay);
                    covered = again.found() && again.errors <= own.errors;
                }
                if (covered) continue;
                total += own.errors;
                String shown = own.text;
                // The text is marked, not cut: with a limit of 8, "Hauptstraße" becomes
                // "Hauptstr", 31, "aße". The test for a negative limit must precede the cast to
                // unsigned.
                if (word.maxTextLength >= 0 &&
                    shown.length() > static_cast<std::uint32_t>(word.maxTextLength))
                    shown =
                        shown.insert(static_cast<std::uint32_t>(word.maxTextLength), String::fromChar(31));
                wordDisplay.append(String(u", "));
                wordDisplay.append(shown);
            }
            best = first;
            // Errors add up over the words: "Berlim" with 1 and "Hauptstrasse" with 2 give 3. The
            // result code below depends on the first word alone.
            best.errors = total;
            bestResult = first.startsName() ? 1 : 2;
            display = wordDisplay;
        }
    }

    fillNextChars();
    if (bestResult == 0) return 0;
    if (result) *result = best;
    if (displayText) *displayText = display;
    return bestResult;
}

// The order is case flag, cell count, then for each cell its length and character codes:
// "0;2;1;97;2;98;66" gives the cells "a" and "bB", ignoring case. Cells and flag are collected in
// locals, so a failure leaves pattern as it was.
bool PatternMatcher::parsePattern(const String& text, SearchPattern& pattern) {
    const char16_t* t = text.c_str();
    const std::uint32_t length = text.length();
    std::uint32_t pos = 0;
    std::uint32_t value = 0;
    Vector<String> cells;
    // Empty text is valid: it clears the cells and keeps the present case flag.
    bool caseSensitive = pattern.caseSensitive;
    int r = nextNumber(t, length, pos, value);
    if (r < 0) return false;
    if (r > 0) {
        caseSensitive = value != 0;
        std::uint32_t count = 0;
        r = nextNumber(t, length, pos, count);
        if (r < 0) return false;
        for (std::uint32_t c = 0; r > 0 && c < count; ++c) {
            std::uint32_t cellLength = 0;
            r = nextNumber(t, length, pos, cellLength);
            if (r < 0) return false;
            // A count larger than the cells present is accepted; the end of the text or a zero
            // length simply ends the list.
            if (r == 0 || cellLength == 0) break;
            // Must stay ahead of the loop, since it bounds the writes into chars.
            if (cellLength > SearchPattern::kMaxSerializedCell) return false;
            char16_t chars[SearchPattern::kMaxSerializedCell];
            for (std::uint32_t x = 0; x < cellLength; ++x) {
                std::uint32_t code = 0;
                // Inside a cell the end of the text is an error too, so anything but 1 fails.
                if (nextNumber(t, length, pos, code) != 1 || code > 0xFFFF) return false;
                chars[x] = static_cast<char16_t>(code);
            }
            if (!cells.pushBack(String(chars, cellLength))) return false;
        }
    }
    pattern.cells = static_cast<Vector<String>&&>(cells);
    pattern.caseSensitive = caseSensitive;
    return true;
}

}  // namespace os
