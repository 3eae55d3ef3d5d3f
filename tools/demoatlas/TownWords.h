// The words the demo town is named from, each in German and English.  Names
// are built from them (a street is a base word and a kind, a town a prefix,
// a suffix and sometimes a qualifier), so a generated place reads like a
// place without being one.
#pragma once

#include <span>

#include "tools/demoatlas/TownModel.h"

namespace map::demo::words {

struct WordPair {
    const char16_t* de;
    const char16_t* en;
};

// German streets join base and kind into one word ("Linden" + "straße"), the
// English ones put a space between ("Linden" + "Street").
std::span<const WordPair> streetBases();
std::span<const WordPair> streetKinds();
// Names for the two main streets crossing in the centre.
std::span<const WordPair> mainStreets();
std::span<const WordPair> ringRoads();

// Town names: prefix and suffix join into one word in both languages
// ("Neu" + "stadt", "New" + "town"); a qualifier follows after a space, the
// first qualifier is empty.
std::span<const WordPair> townPrefixes();
std::span<const WordPair> townSuffixes();
std::span<const WordPair> townQualifiers();

std::span<const WordPair> rivers();
std::span<const WordPair> parks();
std::span<const WordPair> lakes();
std::span<const WordPair> countries();
std::span<const WordPair> regions();

// Names of points of interest of one category; at least four each.
std::span<const WordPair> poiNames(PoiCategory category);

Names compound(const WordPair& first, const WordPair& second, bool spaceInEnglish);

}  // namespace map::demo::words
