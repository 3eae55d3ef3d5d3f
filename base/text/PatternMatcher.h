// Matches a typed query against the names of objects: splits the query into
// words, chooses the names to try by language, ranks matches that start a
// name before others, builds the display text of a match, and collects the
// characters that could be typed next.
//
// Results: 0 no match, 1 a match that starts a name, 2 a match elsewhere.
// Modes of matchText and matchRanges: 0 matches must begin at a word start,
// 1 word starts are sought first and then any position, 2 any position.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"

namespace os {

struct LocalizedName;
class LocalizedNames;
struct TextMatch;

class PatternMatcher {
public:
    // An absent pattern counts as an empty case-sensitive one.
    explicit PatternMatcher(const SearchPattern* pattern = nullptr, bool splitWords = false);
    PatternMatcher(const SearchPattern& pattern, bool splitWords, std::int32_t maxTextLength);
    // Reset from other's query, word splitting and maxTextLength.
    PatternMatcher(const PatternMatcher& other);
    PatternMatcher& operator=(const PatternMatcher&) = delete;

    // Reset from other's query and word splitting.
    void assign(const PatternMatcher& other);
    // Takes the pattern's cells, case flag and settings, then maxTextLength
    // (unless -1), then splits the query into words when splitWords is set.
    void reset(const SearchPattern& pattern, bool splitWords, std::int32_t maxTextLength = -1);
    void setPattern(const SearchPattern& pattern);

    // Matches one text.
    int matchText(const String& text, int mode, Vector<std::uint16_t>* nextChars, TextMatch* result);
    // Matches the names of one object: the candidates in language (0xFFFF:
    // every name in order) and secondLanguage (0xFFFF: the first name's).
    int matchRanges(std::uint16_t language, std::uint16_t secondLanguage, const LocalizedNames& names,
                    int mode, Vector<std::uint16_t>* nextChars, TextMatch* result,
                    std::uint16_t* matchedLanguage);
    // Matches an object described by several name lists (a street and its
    // settlement, say); displayText receives the list's name in language and
    // the texts that the further query words matched.
    int match(std::uint16_t language, std::uint16_t secondLanguage, const LocalizedNames* const* lists,
              std::uint32_t listCount, Vector<std::uint16_t>* nextChars, TextMatch* result,
              String* displayText);

    // Reads SearchPattern::serialize's form into pattern (cells exactly as
    // written, no case variants).  False for a missing character code, a
    // number that is not one, or a cell longer than 63 characters.
    static bool parsePattern(const String& text, SearchPattern& pattern);

    const SearchPattern& pattern() const { return pattern_; }
    const Vector<SearchPattern>& words() const { return words_; }
    const SearchPattern& nextCharPattern() const { return nextCharPattern_; }
    bool byWords() const { return byWords_; }
    bool hasQuery() const { return hasQuery_; }
    bool noOpenWord() const { return noOpenWord_; }
    bool trailingSeparator() const { return trailingSeparator_; }

private:
    void splitWords();
    void chooseCandidates(std::uint16_t language, std::uint16_t secondLanguage, const LocalizedNames& names);
    int matchOne(const String& text, bool wordStart, TextMatch& out) const;
    int matchCandidates(bool wordStart, TextMatch& out, std::uint16_t& language) const;
    int bestCandidate(const LocalizedNames& names, std::uint16_t language, std::uint16_t secondLanguage,
                      TextMatch& out);
    bool bestWordIn(const SearchPattern& word, TextMatch& out) const;
    void collectNextChars(Vector<std::uint16_t>& out) const;
    void firstNameResult(TextMatch& out, std::uint16_t& language) const;

    SearchPattern pattern_;
    Vector<SearchPattern> words_;
    SearchPattern nextCharPattern_;
    Vector<const LocalizedName*> candidates_;
    bool byWords_ = false;
    bool hasQuery_ = false;
    bool noOpenWord_ = true;
    bool trailingSeparator_ = false;
};

}  // namespace os
