// The type tables of the atlas index, written from their layout: the subtype
// section "1TBI" and the object type table with its map lists, alone or
// behind a 156-byte index header whose words at 4 (version), 48 (map count),
// 56 (file record count), 84 (object type table), 108 (localized table A)
// and 128 (subtype section) point at them; the rest of the header stays 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mapwriter/IndexTextWriter.h"

namespace map::writer {

struct SubtypeSectionDescription {
    // Entry order; ordinals are positions from 1.
    std::vector<std::u16string> keys;
    // Per entry, its row in localized table A.
    std::vector<std::uint32_t> rows;
    // Per map, the ordinal of each local number from 1 on (0: unused).
    std::vector<std::vector<std::uint16_t>> maps;
    // Broken forms: E as stored, when set.
    std::optional<std::uint32_t> storedCount;
};

// The section; its offsets count from its own start.
std::vector<std::uint8_t> writeSubtypeSection(const SubtypeSectionDescription& d);

struct ObjectTypeRecord {
    ObjectTypeRecord() = default;
    ObjectTypeRecord(std::uint32_t k, std::uint16_t c, std::uint16_t s, std::vector<std::uint16_t> m)
        : kind(k), code(c), subtype(s), maps(std::move(m)) {}

    std::uint32_t kind = 0;
    std::uint16_t code = 0;
    std::uint16_t subtype = 0;  // as stored: 0 is none
    std::vector<std::uint16_t> maps;
    // Broken forms: the list position stored in the table, when set.
    std::optional<std::uint32_t> listPosition;
};

struct ObjectTypeTableDescription {
    std::vector<ObjectTypeRecord> entries;
    // The subtype width, present when set.
    std::optional<std::uint32_t> subtypeWidth;
    std::uint32_t mapWidth = 0;
    std::uint32_t kindWidth = 3;
    std::uint32_t codeWidth = 16;
    // Broken forms: N as stored, when set.
    std::optional<std::uint32_t> storedCount;
};

struct WrittenObjectTypeTable {
    std::vector<std::uint8_t> bytes;
    std::uint32_t table = 0;
    std::vector<std::uint32_t> listPositions;
};

// Map lists, then the table, as if they stood at position base of a file.
WrittenObjectTypeTable writeObjectTypeTable(const ObjectTypeTableDescription& d, std::uint32_t base);

struct TypeIndexDescription {
    std::uint16_t version = 78;
    std::uint32_t mapCount = 0;
    std::uint32_t fileRecordCount = 0;
    LocalizedTableDescription tableA;
    std::optional<SubtypeSectionDescription> subtypes;
    std::optional<ObjectTypeTableDescription> objectTypes;
};

struct WrittenTypeIndex {
    std::vector<std::uint8_t> bytes;
    std::uint32_t tableA = 0, subtypes = 0, objectTypes = 0;
    std::vector<std::uint32_t> listPositions;
};

WrittenTypeIndex writeTypeIndex(const TypeIndexDescription& d);

}  // namespace map::writer
