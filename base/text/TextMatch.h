// The result of an approximate text search, and the character classes that
// the matcher gives to the control characters names carry as markers.
//
// Names may hold control characters: 30 and 31 separate words (a blank in a
// pattern matches them in word mode), the part after the first 30 or 27 is
// the part shown, and 1 to 6 and 27 to 29 are skipped without cost in word
// mode.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace os {

// 1 to 6 or 27 to 29.
bool isMarkerChar(std::uint32_t c);
// A separator of os::isSeparatorChar, or 30 or 31.
bool isWordEndChar(std::uint32_t c);
// A word end or a marker.
bool isWordBreakChar(std::uint32_t c);

struct TextMatch {
    // The searched text; empty when nothing was found.
    String text;
    // Index of the first matched character.
    std::int32_t start = 0;
    // Number of text characters the match covers.
    std::int32_t length = 0;
    // Edit cost of the match; -1 while no match is known (compares as the
    // largest value).
    std::int32_t errors = -1;
    // The search ran in word mode (every search of SearchPattern::findIn does).
    bool wordMode = true;

    bool found() const { return errors >= 0; }
    // The match begins the name: at 0, or in word mode right behind a 30 or
    // 27 character.
    bool startsName() const;
    // True when this match's errors are fewer than other's (-1 counts as the
    // largest value).
    bool fewerErrorsThan(const TextMatch& other) const;
};

}  // namespace os
