// Judges the buildings or crossings of a chosen street against what the user
// typed: drops a name that comes again right after itself, tells whole from
// partial matches, and collects every character seen in the names so that
// the keyboard offers only characters that lead somewhere.
#pragma once

#include <cstdint>
#include <vector>

#include "base/collections/Vector.h"
#include "base/text/PatternMatcher.h"
#include "base/text/String.h"

namespace os {
class LocalizedNames;
class SearchPattern;
}  // namespace os

namespace map {

struct CharacterIndex;
struct ObjectInfo;
class SortedFoundObjectStream;

class SubObjectFilter {
public:
    // What the filter asks of the street's sub-data.
    static constexpr std::int32_t kBuildings = 0;
    static constexpr std::int32_t kCrossings = 1;
    // One bit per UTF-16 code unit.
    static constexpr std::uint32_t kCharacterSetBytes = 8192;

    // hints: the matcher's offers go to nextCharacters, every character of
    // the names seen to characters; null collects nothing.  characterSet:
    // kCharacterSetBytes zeroed bytes, the caller's, marking what
    // characters already holds (bit c & 7 of byte c >> 3).
    SubObjectFilter(const os::SearchPattern& pattern, CharacterIndex* hints, std::uint8_t* characterSet,
                    std::int32_t mode, std::uint16_t mapLanguage, std::uint16_t objectLanguage);
    SubObjectFilter(const SubObjectFilter&) = delete;
    SubObjectFilter& operator=(const SubObjectFilter&) = delete;

    // 0 no match (or dropped), 1 a whole match, other values a partial one.
    // Buildings are matched by their key text and further names (a further
    // name that matches replaces the key text), crossings by their names in
    // every language.  matchStart may be null.
    int classify(ObjectInfo& item, std::int32_t* matchStart,
                 const std::vector<os::LocalizedNames>* furtherNames);

private:
    int classifyByName(ObjectInfo& item, std::int32_t& matchStart,
                       const std::vector<os::LocalizedNames>* furtherNames);
    int classifyByRanges(ObjectInfo& item, std::int32_t& matchStart);
    void collectCharacters(const os::String& text);
    void collectNames(const os::LocalizedNames& names);
    os::Vector<std::uint16_t>* matcherHints() { return hints_ != nullptr ? &matcherHints_ : nullptr; }
    // Hands the matcher's new offers on to the caller.
    void passMatcherHints();

    os::PatternMatcher matcher_;
    CharacterIndex* hints_;
    std::uint8_t* characterSet_;
    os::String lastName_;
    os::String lastAddressText_;
    std::uint8_t lastLevel_ = 0;
    std::int32_t mode_;
    std::uint16_t mapLanguage_;
    std::uint16_t objectLanguage_;
    // The matcher offers each character once per vector: one vector for
    // the whole search keeps that true across the items.
    os::Vector<std::uint16_t> matcherHints_;
    std::uint32_t matcherHintsPassed_ = 0;
};

// A found object from the pool made of an accepted item; pushed into list
// when one is given (else it stays with the pool until the pool empties).
void addFoundItem(const ObjectInfo& item, std::uint16_t mapNumber, SortedFoundObjectStream* list,
                  std::int32_t matchStart);

}  // namespace map
