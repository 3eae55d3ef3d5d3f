// Writes a map's string section: the texts of the main language and of any
// further languages, each as one block set (one code) or two block sets (two
// codes, the second numbering on from the first), the language table with
// its shared translation bound, and the translation tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapwriter/BitSink.h"
#include "mapwriter/PrefixCodeWriter.h"

namespace map::writer {

// Texts that share one slot width.  bitsPerText 0 takes the widest text's
// coded length; a given width must hold every text of the group.
struct TextGroup {
    std::vector<std::u16string> texts;
    std::uint32_t bitsPerText = 0;
};

// The groups of one block set, in index order.  No groups writes the empty
// set (a group count of 0).
struct BlockSetTexts {
    std::vector<TextGroup> groups;
};

struct StringLanguage {
    std::uint16_t id = 0;
    // One set with one code, two sets with two codes.
    std::vector<BlockSetTexts> sets;
    // Entry a replaces reference a; empty writes no table (position 0).
    std::vector<std::uint32_t> translation;
};

struct StringSection {
    std::vector<std::uint8_t> bytes;
    // Offset of the language table inside the section, 0 without one.
    std::uint32_t languageTableOffset = 0;
};

class StringSectionWriter {
public:
    // second null: every language has one block set coded with first.
    StringSectionWriter(const PrefixCode& first, const PrefixCode* second) : first_(first), second_(second) {}

    // The main language first (its id is the map header's business and is
    // not stored here), then the further languages in table order.  With
    // further languages the section carries a language table with bound d;
    // the translation entries are bitWidth(d) bits wide.
    StringSection write(const StringLanguage& main, const std::vector<StringLanguage>& further,
                        std::uint32_t translationBound) const;

    // One block set coded with code.
    static std::vector<std::uint8_t> blockSet(const BlockSetTexts& set, const PrefixCode& code);
    // The coded characters of text and its ending 0 value.
    static void encodeText(BitSink& out, const std::u16string& text, const PrefixCode& code);

private:
    std::vector<std::uint8_t> texts(const StringLanguage& language) const;

    const PrefixCode& first_;
    const PrefixCode* second_;
};

}  // namespace map::writer
