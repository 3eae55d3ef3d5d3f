// The text tables of the atlas index, written from their layout: the name
// store of map file names, the localized name tables and the language table,
// behind a 156-byte index header whose words at 36, 40, 104, 108 and 144
// point at them (the rest of the header stays 0).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace map::writer {

using NameRow = std::vector<std::pair<std::uint16_t, std::u16string>>;

struct LocalizedTableDescription {
    // In file order: the default language first.  A row's name in a language
    // that is not listed is left out.
    std::vector<std::uint16_t> languages;
    std::vector<NameRow> rows;
};

struct LanguageTableDescription {
    std::vector<std::uint16_t> languages;  // as stored (ascending when sound)
    std::uint16_t kind = 1;                // 0: no per-map defaults
    std::vector<std::uint16_t> defaults;
    // Per map, the indexes into languages of its bits.
    std::vector<std::vector<std::uint32_t>> mapLanguages;
};

struct IndexTextsDescription {
    std::vector<std::u16string> storedNames;
    LanguageTableDescription languageTable;
    LocalizedTableDescription tableA;
    LocalizedTableDescription tableB;
};

struct WrittenIndexTexts {
    std::vector<std::uint8_t> bytes;
    std::uint32_t alphabet = 0, texts = 0, languageTable = 0, tableA = 0, tableB = 0;
    // Per stored name, its text offset.
    std::vector<std::uint32_t> nameOffsets;
};

WrittenIndexTexts writeIndexTexts(const IndexTextsDescription& d);

// The localized table alone, as if it stood at position base of a file.
std::vector<std::uint8_t> writeLocalizedTable(const LocalizedTableDescription& d, std::uint32_t base);

// A name store alone: the alphabet block, then the text block.  Repeated
// texts are stored once.
struct WrittenNameStore {
    std::vector<std::uint8_t> alphabet, texts;
    // Per distinct text in order of first appearance, its offset.
    std::vector<std::pair<std::u16string, std::uint32_t>> offsets;
};
WrittenNameStore writeNameStore(const std::vector<std::u16string>& texts);

// The language table alone.
std::vector<std::uint8_t> writeLanguageTable(const LanguageTableDescription& d);

}  // namespace map::writer
