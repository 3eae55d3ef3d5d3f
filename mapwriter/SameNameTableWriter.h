// The same-name table block ("YISS"): per language, sorted upper-case names,
// each with the sorted owner names of one real object.  Version 0 stores its
// counts in fixed little-endian words, version 1 in 7-bit groups; texts are
// a character count and UTF-8.  Each language's id comes just before its
// entries.
//
// The writer writes what it is given, unsorted or unequal entry lists
// included, and the fields below the content let tests and fuzz seeds make
// the damaged blocks a reader must refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mapwriter/Utf8Text.h"

namespace map::writer {

struct SameNameBlock {
    struct Entry {
        std::u16string key;
        std::vector<std::u16string> owners;
    };
    struct Language {
        std::uint16_t id = 0;
        std::vector<Entry> entries;
    };

    // 0 or 1; any other number is written as it is, followed by the body of
    // version 1.
    std::uint32_t version = 1;
    std::vector<Language> languages;

    // The four magic bytes.
    std::string magic = "YISS";
    // The entry count written in place of the first language's; version 0
    // writes it as a signed 32-bit word.
    std::optional<std::int64_t> entryCount;
};

std::vector<std::uint8_t> writeSameNameTable(const SameNameBlock& block);

// The character count a reader takes of a text written with utf8Of: pairs
// count once, byte-order marks not at all.
std::uint32_t countedCharacters(const std::u16string& text);

}  // namespace map::writer
