// The models index of an atlas: for each 3D model of the atlas's model maps,
// the objects of the ordinary maps (buildings) that the model stands for, so
// that the 3D view can draw the model in their place.  It is read when the
// atlas opens; a model map's object table is loaded the first time that map
// is drawn and kept.
//
// Section layout (little-endian; every offset counts from the start of the
// index stream):
//   u32 0x3FBAFE41, u32 version 0, u32 N,
//   N x {u32 model map number, u32 offset of its object table}, by map number
// object table: u32 C, u32 S, S x u32 model key (ascending),
//   C x {u32 model key, u32 offset of the block}
// block: u8 K, K x {u32 map number, u8 L, L x {u8 object key, u32 M, M x item}}
// item (20 bytes): u32 object reference, then the object's outline bounds
//   x0, y0, x1, y1.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"

namespace os {
class InputStream;
class StreamSource;
}  // namespace os

namespace map {

class MapRenderContextSeam;

struct ModelItem {
    std::uint32_t object = 0;
    os::Rect bounds;
};

// The objects of one object key in one map.
struct ModelKeyRecord {
    std::uint8_t key = 0;
    std::vector<ModelItem> items;
};

// The objects one model stands for in one ordinary map.
struct ModelMapRecord {
    std::uint32_t map = 0;
    std::vector<ModelKeyRecord> keys;
};

// Everything one model key stands for, across the maps.
struct ModelBlock {
    std::uint32_t modelKey = 0;
    std::vector<ModelMapRecord> maps;
};

// A model map's object table: its blocks by model key and the set of its
// model keys.
struct ModelObjectTable {
    std::vector<ModelBlock> blocks;
    std::vector<std::uint32_t> keys;
};

class ModelsIndex {
public:
    static constexpr std::uint32_t kSignature = 0x3FBAFE41;
    static constexpr std::uint32_t kVersion = 0;
    static constexpr std::uint32_t kNoMap = 0xFFFFFFFF;

    ModelsIndex();
    ~ModelsIndex();
    ModelsIndex(const ModelsIndex&) = delete;
    ModelsIndex& operator=(const ModelsIndex&) = delete;

    // Reads the section at offset of source; length bounds it (0: up to the
    // end of the source).  Clears mapNumbers and fills it with the model map
    // numbers in stored order.  A wrong signature or version, records past
    // the section or out of order throw map::MapFormatException; the index
    // is then empty.  The source must outlive the index.
    void read(os::StreamSource& source, std::uint64_t offset, std::uint64_t length,
              std::vector<std::uint32_t>& mapNumbers);

    std::uint32_t mapCount() const { return static_cast<std::uint32_t>(entries_.size()); }

    // Makes the model map's object table current, loading it on first use.
    // False (and no current table) for a map the index does not list.  A
    // damaged table throws map::MapFormatException and stays unloaded.
    bool select(std::uint32_t modelMap);
    // Drawing is done with the current model map.
    void clearCurrent() { current_ = nullptr; }
    const ModelObjectTable* current() const { return current_; }

    // The current table's key set holds the key (false without a table).
    bool hasModel(std::uint32_t modelKey) const;
    // Adds the current table's block of that key to the collected blocks;
    // nothing without a table or when absent.
    void collect(std::uint32_t modelKey);
    void clearCollected() { collected_.clear(); }

    // The ordinary map being drawn; objectsFor answers only while it is set.
    void setMapKey(std::uint32_t map) { mapKey_ = map; }
    // Adds to objects() the objects of key byte in the current map that the
    // collected blocks hold and whose bounds the view shows; the list stays
    // ascending without duplicates.
    void objectsFor(const MapRenderContextSeam& view, std::uint8_t keyByte);
    const std::vector<std::uint32_t>& objects() const { return objects_; }
    // Empties objects() and unsets the map key.
    void reset();

private:
    struct Entry {
        std::uint32_t map = 0;
        std::uint64_t offset = 0;
        std::unique_ptr<ModelObjectTable> table;
    };

    std::unique_ptr<ModelObjectTable> loadTable(std::uint64_t offset);

    os::StreamSource* source_ = nullptr;
    std::uint64_t begin_ = 0;
    std::uint64_t end_ = 0;
    std::vector<Entry> entries_;
    ModelObjectTable* current_ = nullptr;
    std::vector<const ModelBlock*> collected_;
    std::uint32_t mapKey_ = kNoMap;
    std::vector<std::uint32_t> objects_;
};

}  // namespace map
