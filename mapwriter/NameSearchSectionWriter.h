// Writes a map's name-search section ("YRIS"): a bit-packed trie of the
// map's names, trigrams posted where a word of a name begins, an anchor at
// each name start and one entry record per name naming its object.
//
// Names are folded to lower case (Latin-1, Latin Extended-A, the Greek
// letters U+0386 to U+03CF and Cyrillic U+0400 to U+045F; anything else is
// kept as given) and otherwise stored as they come, the street name markers
// U+001E and U+001F included.  The section is written in version 8 unless asked for an older layout, which
// the reader's tests need; versions 0 and 1 also have header builders of
// their own for hand-made tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace map::writer {

// The object a name stands for, as the map's lookup takes it.
struct NameSearchEntry {
    std::uint32_t objectId = 0;
    // Map units; written when the section carries positions.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Written when the section carries boxes.
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    // The object kind (8 bits) and its type code (24 bits).
    std::uint32_t typeGroup = 0;
    std::uint32_t typeCode = 0;
    // Written when the section carries the flag bit.
    bool flag = true;
};

struct NameSearchName {
    std::u16string name;
    NameSearchEntry entry;
};

struct NameSearchOptions {
    // 0 to 8.  Versions 0 and 1 carry positions only.
    std::uint32_t version = 8;
    bool positions = true;
    bool boxes = false;
    bool flagBit = false;
};

struct NameSearchSection {
    // From the first byte of the character table to the last byte of the
    // header; place it on a 4-byte boundary (the header checksum runs to
    // the end of an aligned word).
    std::vector<std::uint8_t> bytes;
    // The header's byte inside bytes (the position the reader is opened at,
    // less the section's own position).
    std::uint32_t header = 0;
    // entryOrder[k]: the index in the input of entry record k.
    std::vector<std::size_t> entryOrder;
    // Where each table lies inside bytes (its header for the entry table).
    std::uint32_t charTable = 0;
    std::uint32_t entryTable = 0;
    std::uint32_t nodeTable = 0;
    std::uint32_t postingDirectory = 0;
    std::uint32_t trigramTable = 0;
    std::uint32_t runTable = 0;
    std::uint32_t anchorTable = 0;
    // Counts as written.
    std::uint32_t nodeCount = 0;
    std::uint32_t runCount = 0;
    std::uint32_t trigramCount = 0;
    std::uint32_t anchorCount = 0;
};

// The characters after which a word begins.
bool isNameSeparator(char16_t c);
// The lower-case form the section stores.
char16_t foldNameChar(char16_t c);
std::u16string foldName(const std::u16string& name);

// A name shorter than three characters is padded with blanks to three, so
// that it has a trigram to be found by.  Throws std::invalid_argument for a
// version above 8, boxes or flag bits before version 2, an empty name, a
// name longer than 1024 characters, entry records wider than 255 bits, more
// than 65535 anchors (or trigrams before version 7), or child distances
// beyond 65534 in version 0.
NameSearchSection writeNameSearchSection(const std::vector<NameSearchName>& names,
                                         const NameSearchOptions& options = {});

// Headers with fixed 32-bit back offsets for hand-made tables: version 0
// without the magic (trigram, node, posting directory, character, entry,
// anchor and child-distance tables), version 1 with "YRIS", 1 and the run
// table's offset after them.
std::vector<std::uint8_t> writeNameSearchHeaderV0(const std::array<std::uint32_t, 7>& backOffsets);
std::vector<std::uint8_t> writeNameSearchHeaderV1(const std::array<std::uint32_t, 8>& backOffsets);

}  // namespace map::writer
