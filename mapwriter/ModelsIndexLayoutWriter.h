// The models index section of an atlas index, written from its layout: the
// signature, version and model map count, the model map table, then per
// model map its object table (block count, key count, the keys, the block
// table) followed by its blocks.  Everything is written in the order given:
// the description is what the file holds, sorted or not, so tests can make
// sections a reader must refuse.  Offsets count from the start of the index,
// the section standing at the position handed in.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace map::writer {

struct ModelsIndexItem {
    std::uint32_t object = 0;
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct ModelsIndexKeyRecord {
    std::uint8_t key = 0;
    std::vector<ModelsIndexItem> items;
    std::optional<std::uint32_t> storedItemCount;  // broken forms: M as stored
};

struct ModelsIndexMapRecord {
    std::uint32_t map = 0;
    std::vector<ModelsIndexKeyRecord> keys;
};

struct ModelsIndexBlock {
    std::uint32_t modelKey = 0;
    std::vector<ModelsIndexMapRecord> maps;
    // Broken forms: the block position stored in the table.
    std::optional<std::uint32_t> storedPosition;
};

struct ModelsIndexModelMap {
    std::uint32_t map = 0;
    std::vector<std::uint32_t> keys;
    std::vector<ModelsIndexBlock> blocks;
    // Broken forms: C as stored; the table position stored in the map table.
    std::optional<std::uint32_t> storedBlockCount;
    std::optional<std::uint32_t> storedPosition;
};

struct ModelsIndexDescription {
    std::uint32_t signature = 0x3FBAFE41;
    std::uint32_t version = 0;
    std::vector<ModelsIndexModelMap> maps;
    std::optional<std::uint32_t> storedCount;  // broken forms: N as stored
};

struct WrittenModelsIndex {
    std::vector<std::uint8_t> bytes;
    // Per model map, where its object table starts (index positions).
    std::vector<std::uint32_t> tablePositions;
};

WrittenModelsIndex writeModelsIndex(const ModelsIndexDescription& d, std::uint32_t position);

}  // namespace map::writer
