// The attribute dictionary of a road graph ("YRCR"): turn tables, each a
// matrix of turn codes (and, from version 2, 24-bit extras) between a node's
// incoming and outgoing edges, found through an array of offsets by a small
// code, plus the code table of the one-byte slots that edge records carry.
//
// Layout, bits low first: magic, version (8), table encoding (8), entry
// count (32), offset width (5), the offsets, byte alignment; then the size,
// cell and slot code tables and, in version 2, the extra code table, each
// followed by byte alignment; then the turn tables, each starting on a byte
// at its offset from there: rows and columns (size codes), then the cells in
// row order, each a cell code and, in version 2, an extra code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mapwriter/BitSink.h"
#include "mapwriter/PrefixCodeWriter.h"

namespace map::writer {

struct TurnTableContent {
    // Stored as given, so that broken tables may claim more than 255.
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    // rows x columns turn codes in row order.
    std::vector<std::uint32_t> codes;
    // Version 2: one 24-bit extra per cell; missing ones are 0.
    std::vector<std::uint32_t> extras;
};

struct AttributeDictionaryDescription {
    std::string magic = "YRCR";
    std::uint32_t version = 2;
    // 0, 1 or 2, as the code tables are written (encodings 0 and 1 hold
    // 16-bit values only).
    std::uint32_t tableEncoding = 2;
    std::vector<TurnTableContent> tables;
    // The values the slot code table codes; none writes an empty table.
    std::vector<std::uint32_t> slotValues;
    // Written in place of the real ones (broken dictionaries).
    std::optional<std::uint32_t> entryCount;
    std::optional<std::uint32_t> offsetWidth;
    std::optional<std::vector<std::uint32_t>> offsets;
};

struct WrittenAttributeDictionary {
    std::vector<std::uint8_t> bytes;
    // Byte position of the first turn table.
    std::size_t dataBase = 0;
    // Turn table i lies at dataBase + offsets[i].
    std::vector<std::uint32_t> offsets;
    // Bits of a dictionary code in a node record: the width of the count.
    int codeWidth = 0;
    // What slot values are written with in edge records.
    PrefixCode slotCode;
};

WrittenAttributeDictionary writeAttributeDictionary(const AttributeDictionaryDescription& d);

// A slot value as an edge record stores it; nothing for an empty slot table.
void encodeSlot(BitSink& out, const WrittenAttributeDictionary& dictionary, std::uint32_t value);

}  // namespace map::writer
