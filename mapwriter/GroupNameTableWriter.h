// The name table of an atlas group in its search layout: a packed table
// header whose fields describe the object records (flag bit 0 a position,
// bit 1 bounds, bit 2 a detail; A and B the coordinate bases, C and D their
// widths, F the kind, G the map position, H the object id, I and J the base
// and width of the child table offset, K and L those of the detail), the
// records right behind the header's bits, and then, in this order, what is
// asked for: the attribute version byte; the first kind mask with one
// 32-bit name index position per kind; an extra 32-bit word (the marked
// names' index); a map filter list; a second kind mask with its positions;
// and, for an atlas's own table, its data-table word, its key list and its
// attribute records.  Name indexes are placed behind all that, each at a
// multiple of 4, and the positions written are where the table's first
// byte lies plus their offsets.
//
// A child table (where an object lives in the maps) is a count and per map
// a 16-bit position, a 32-bit object id and a 32-bit data offset; with a
// count of 1 only the data offset.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mapwriter/ObjectRecordTableWriter.h"

namespace map::writer {

// One kind's name index; empty bytes write the position 0.
struct NameTableKind {
    std::uint32_t kind = 0;
    std::vector<std::uint8_t> index;
};

struct OwnTableTail {
    std::uint32_t dataTable = 0;
    std::vector<std::uint16_t> keys;
    struct Record {
        std::uint32_t key = 0, value = 0, nameReference = 0;
    };
    std::vector<Record> records;
    // The name reference column (the index has localized table B).
    bool withNames = false;
};

struct GroupNameTable {
    // Tag and number in front (index versions up to 70).
    bool tagged = false;
    // The record layout; its recordBits is ignored (the header's widths
    // make the record size).
    ObjectRecordLayout layout;
    std::vector<ObjectRecordRow> rows;
    // Stored in place of the row count when set.
    std::optional<std::uint32_t> recordCount;

    std::optional<std::uint8_t> versionByte;
    std::optional<std::vector<NameTableKind>> kinds;
    std::optional<std::vector<std::uint8_t>> extraIndex;  // empty: the word 0
    std::optional<std::vector<std::uint16_t>> mapFilter;
    std::optional<std::vector<NameTableKind>> secondKinds;
    std::optional<OwnTableTail> tail;
};

// The table as it lies at position of its file.
std::vector<std::uint8_t> writeGroupNameTable(const GroupNameTable& table, std::uint32_t position);

struct ChildTableEntry {
    std::uint16_t position = 0;
    std::uint32_t objectId = 0;
    std::uint32_t dataOffset = 0;
};

// entries.size() as the count (or count when given); one entry writes only
// its data offset.
std::vector<std::uint8_t> writeChildTable(const std::vector<ChildTableEntry>& entries,
                                          std::optional<std::uint32_t> count = std::nullopt);

}  // namespace map::writer
