/*
 * Serialises a models index in one pass over its description. Tables that point forward are first
 * written as zeros and patched once the position of each target is known. Stored values given in
 * the description replace the computed ones without moving any other byte.
 */
#include "mapwriter/ModelsIndexLayoutWriter.h"

#include "mapwriter/ByteSink.h"

namespace map::writer {

WrittenModelsIndex writeModelsIndex(const ModelsIndexDescription& d, std::uint32_t position) {
    ByteSink out;
    // Index position of the next byte to be written: with position 0x100 and 20 bytes out, 0x114.
    const auto here = [&] { return static_cast<std::uint32_t>(position + out.size()); };

    out.u32(d.signature);
    out.u32(d.version);
    out.u32(d.storedCount.value_or(static_cast<std::uint32_t>(d.maps.size())));
    const std::size_t mapTable = out.size();
    // Eight bytes per model map, its number and its table position, filled in by the loop below.
    out.zeros(8 * d.maps.size());

    WrittenModelsIndex written;
    for (std::size_t m = 0; m < d.maps.size(); ++m) {
        const ModelsIndexModelMap& map = d.maps[m];
        // Records the true position, even where storedPosition puts another one into the map
        // table.
        written.tablePositions.push_back(here());
        out.patchU32(mapTable + 8 * m, map.map);
        out.patchU32(mapTable + 8 * m + 4, map.storedPosition.value_or(here()));

        out.u32(map.storedBlockCount.value_or(static_cast<std::uint32_t>(map.blocks.size())));
        out.u32(static_cast<std::uint32_t>(map.keys.size()));
        for (std::uint32_t key : map.keys) out.u32(key);
        const std::size_t blockTable = out.size();
        out.zeros(8 * map.blocks.size());

        for (std::size_t b = 0; b < map.blocks.size(); ++b) {
            const ModelsIndexBlock& block = map.blocks[b];
            out.patchU32(blockTable + 8 * b, block.modelKey);
            // Must be patched before the block's first byte is written, as here() moves on with
            // each write.
            out.patchU32(blockTable + 8 * b + 4, block.storedPosition.value_or(here()));
            // One byte holds this count, so it can state 255 maps at most.
            out.u8(static_cast<std::uint32_t>(block.maps.size()));
            for (const ModelsIndexMapRecord& record : block.maps) {
                out.u32(record.map);
                out.u8(static_cast<std::uint32_t>(record.keys.size()));
                for (const ModelsIndexKeyRecord& keys : record.keys) {
                    out.u8(keys.key);
                    out.u32(keys.storedItemCount.value_or(static_cast<std::uint32_t>(keys.items.size())));
                    for (const ModelsIndexItem& item : keys.items) {
                        out.u32(item.object);
                        out.i32(item.x0);
                        out.i32(item.y0);
                        out.i32(item.x1);
                        out.i32(item.y1);
                    }
                }
            }
        }
    }
    written.bytes = out.data();
    return written;
}

}  // namespace map::writer
