// Writes the models index section of an atlas being created (layout in
// ModelsIndex.h) from the model map records that creation gathered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "map/atlas/ModelsIndex.h"

namespace os {
class OutputStream;
}

namespace map {

// One model map as creation gathered it.
struct ModelMapObjects {
    std::uint32_t map = 0;
    // Left out of the index: another model map already stands for all of its
    // models.
    bool skipped = false;
    // Any order; written ascending without duplicates.
    std::vector<std::uint32_t> modelKeys;
    // One per model key, written in list order.
    std::vector<ModelBlock> blocks;
};

class ModelsIndexWriter {
public:
    // A block's map count and a map record's key count are stored in one
    // byte each.
    static constexpr std::size_t kMaxCount = 255;

    // Writes the section at the stream's position, whose tell() must be the
    // position in the index, and leaves the stream at its end.  Sorts every
    // block first (items by object reference, key records by key byte, map
    // records by map number).  A block with more than 255 map records or a
    // map record with more than 255 key records throws
    // map::CreateAtlasException naming the models index: the count byte
    // cannot hold it.  Returns the section's position.
    static std::uint32_t write(os::OutputStream& stream, std::vector<ModelMapObjects>& records);
};

}  // namespace map
