/*
 * Turns gathered model map records into one binary section: a header with the record count, a
 * table of (map, position) pairs, then for each record its model keys, a table of (model key,
 * position) pairs and the blocks themselves. A position is known only when the data it points to
 * is reached, so both kinds of table go out as zeros first and are patched later, which needs a
 * stream that can seek. All counts are checked before the first byte, so refused records leave the
 * stream as it was. Blocks are sorted in place just before they are written, which changes the
 * caller's records.
 */
#include "map/atlas/indexwriter/ModelsIndexWriter.h"

#include <algorithm>
#include <utility>

#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "map/MapExceptions.h"

namespace map {

namespace {

std::uint32_t modelsPosition(os::OutputStream& stream) {
    const std::int64_t at = stream.tell();
    // A negative tell() ends in the same exception as a position above 0xFFFFFFFF, the largest
    // value the four-byte table fields can hold.
    if (at < 0 || at > 0xFFFFFFFF) throw CreateAtlasException(u"Atlas index larger than 4 GB", 0);
    return static_cast<std::uint32_t>(at);
}

// The counts go into one byte each; a larger one would silently wrap and
// the reader would lose the records behind it.
void checkModelCounts(const std::vector<ModelMapObjects>& records) {
    for (const ModelMapObjects& record : records) {
        if (record.skipped) continue;
        for (const ModelBlock& block : record.blocks) {
            if (block.maps.size() > ModelsIndexWriter::kMaxCount)
                throw CreateAtlasException(u"Models index: a model stands for objects of more than 255 maps",
                                           static_cast<std::int32_t>(record.map));
            for (const ModelMapRecord& map : block.maps)
                if (map.keys.size() > ModelsIndexWriter::kMaxCount)
                    throw CreateAtlasException(u"Models index: more than 255 object keys in one map",
                                               static_cast<std::int32_t>(record.map));
        }
    }
}

// Records with equal numbers are neither merged nor dropped; the stable sorts keep them in the
// order they were gathered, so the same input gives the same bytes.
void sortModelBlock(ModelBlock& block) {
    for (ModelMapRecord& map : block.maps) {
        for (ModelKeyRecord& keys : map.keys)
            std::stable_sort(keys.items.begin(), keys.items.end(),
                             [](const ModelItem& a, const ModelItem& b) { return a.object < b.object; });
        std::stable_sort(map.keys.begin(), map.keys.end(),
                         [](const ModelKeyRecord& a, const ModelKeyRecord& b) { return a.key < b.key; });
    }
    std::stable_sort(block.maps.begin(), block.maps.end(),
                     [](const ModelMapRecord& a, const ModelMapRecord& b) { return a.map < b.map; });
}

// The cast keeps only the low eight bits, so 256 would come out as 0. Counts passed here rely on
// checkModelCounts having run.
void writeModelsByte(os::DataWriter& out, std::size_t value) {
    const std::uint8_t byte = static_cast<std::uint8_t>(value);
    out.writeBytes(&byte, 1);
}

void writeModelBlock(os::DataWriter& out, const ModelBlock& block) {
    writeModelsByte(out, block.maps.size());
    for (const ModelMapRecord& map : block.maps) {
        out.writeU32(map.map);
        writeModelsByte(out, map.keys.size());
        for (const ModelKeyRecord& keys : map.keys) {
            writeModelsByte(out, keys.key);
            // The item count has four bytes, which is why checkModelCounts puts no limit on it.
            out.writeU32(static_cast<std::uint32_t>(keys.items.size()));
            for (const ModelItem& item : keys.items) {
                out.writeU32(item.object);
                // The casts keep the bit pattern of signed coordinates: -5 is stored as
                // 0xFFFFFFFB.
                out.writeU32(static_cast<std::uint32_t>(item.bounds.x0));
                out.writeU32(static_cast<std::uint32_t>(item.bounds.y0));
                out.writeU32(static_cast<std::uint32_t>(item.bounds.x1));
                out.writeU32(static_cast<std::uint32_t>(item.bounds.y1));
            }
        }
    }
}

// Writes the (word, position) pairs into the room left for them at place and
// returns to the end of what was written.
void patchModelsTable(os::OutputStream& stream, std::uint32_t place,
                      const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
    // The end must be taken before seeking back; without the return to it, the next record would
    // overwrite the data behind the table.
    const std::int64_t end = stream.tell();
    stream.seek(place, os::kSeekBegin);
    os::DataWriter out(stream);
    for (const auto& [word, position] : pairs) {
        out.writeU32(word);
        out.writeU32(position);
    }
    stream.seek(end, os::kSeekBegin);
}

}  // namespace

std::uint32_t ModelsIndexWriter::write(os::OutputStream& stream, std::vector<ModelMapObjects>& records) {
    checkModelCounts(records);
    const std::uint32_t section = modelsPosition(stream);
    os::DataWriter out(stream);

    // This must count exactly the records that the loop below adds to maps, since it fixes the
    // room for the table. Three records with one skipped give a count of 2 and 16 bytes; one more
    // pair would run into the first record's data.
    std::uint32_t count = 0;
    for (const ModelMapObjects& record : records)
        if (!record.skipped) ++count;
    out.writeU32(ModelsIndex::kSignature);
    out.writeU32(ModelsIndex::kVersion);
    out.writeU32(count);
    const std::uint32_t mapTable = modelsPosition(stream);
    out.writeRepeated(0, 8 * count);

    std::vector<std::pair<std::uint32_t, std::uint32_t>> maps;
    for (ModelMapObjects& record : records) {
        if (record.skipped) continue;
        maps.emplace_back(record.map, modelsPosition(stream));
        // Sorting a copy leaves the caller's modelKeys in their order. Keys {5, 2, 5} become {2,
        // 5}.
        std::vector<std::uint32_t> keys = record.modelKeys;
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

        // The two counts are taken separately and the blocks are not reordered, so keys {2, 5} can
        // stand before a block table that begins with 5.
        out.writeU32(static_cast<std::uint32_t>(record.blocks.size()));
        out.writeU32(static_cast<std::uint32_t>(keys.size()));
        for (std::uint32_t key : keys) out.writeU32(key);
        const std::uint32_t blockTable = modelsPosition(stream);
        out.writeRepeated(0, 8 * static_cast<std::uint32_t>(record.blocks.size()));

        std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;
        for (ModelBlock& block : record.blocks) {
            // The position is noted before the block goes out, so the table points at its map
            // count byte. A block without maps is just that byte, 0.
            blocks.emplace_back(block.modelKey, modelsPosition(stream));
            sortModelBlock(block);
            writeModelBlock(out, block);
        }
        patchModelsTable(stream, blockTable, blocks);
    }
    // This table comes last because it needs the start of every written record. With no such
    // record it writes nothing and the stream stays at the end of the header.
    patchModelsTable(stream, mapTable, maps);
    return section;
}

}  // namespace map
