// The decoded objects of one vector map, kept between frames.
//
// Decoding an object's geometry from the bit stream costs far more than
// drawing it, and panning draws the same objects frame after frame, so each
// vector map owns one cache (also known as its map object cache) of 48-byte
// rows, one per decoded object, whose points live in a shared point pool and
// whose ring and triangle lists live in a shared pool of index blocks.
//
// Two hash tables lead into the one row array: the tree walk's leaves are
// keyed by their stream offset, the group sections' objects by their cell's
// bit offset plus their index.  The two kinds of key overlap, so each kind
// has its own table and a lookup never meets a row of the other kind.
//
// Rows belong to one detail level (a new level drops them all).  Rows and
// points together are held to a budget of 716,800 bytes of capacity; when
// fewer than half of the rows are in view the rest are thrown out.  A request
// the budget or the heap refuses answers false (or kNoRow) and changes
// nothing: the caller then decodes into the map's own point buffer and draws
// without caching.  Used only on the thread that draws the map.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"

namespace map {

class MapRenderContextSeam;

// One row, 48 bytes.  The words keep the layout the map readers share:
//   word 1  key
//   word 2  bits 0-27 label offset (a leaf's geometry length in bits; a bit
//           offset within the object's section for a group object), bits
//           28-31 the geometry class (a line's z-row for group line rows)
//   word 3  bits 0-23 the next row of the hash chain, bits 24-31 the height
//           byte (255 marks a line row of a group section)
//   word 4  name index (-1 none)
//   words 5-8  bounds
//   word 9  bits 0-27 the first point in the point pool, bit 28 the object's
//           own flag (one-way for lines, flat-only for areas), bit 29 the
//           second flag (for group objects: the name index is a number),
//           bit 30 used in this frame, bit 31 the row is a group object's
//   word 10 byte offset of the row's index block, -1 none
//   then the type code, the point slots and the draw-order key.
struct DecodedObjectRow {
    std::uint32_t key = 0;
    std::uint32_t labelAndClass = 0;
    std::uint32_t chainAndHeight = 0;
    std::int32_t nameIndex = -1;
    os::Rect bounds{0, 0, 0, 0};
    std::uint32_t pointsAndFlags = 0;
    std::int32_t indexBlock = -1;
    std::uint16_t typeCode = 0;
    std::uint16_t pointSlots = 0;
    std::uint16_t style = 0;

    static constexpr std::uint32_t kLowBits = 0x0FFFFFFFu;
    static constexpr std::uint32_t kChainMask = 0x00FFFFFFu;
    static constexpr std::uint32_t kFlag = 1u << 28;
    static constexpr std::uint32_t kSecondFlag = 1u << 29;
    static constexpr std::uint32_t kUsed = 1u << 30;
    static constexpr std::uint32_t kGroupRow = 1u << 31;

    std::uint32_t labelOffset() const { return labelAndClass & kLowBits; }
    std::uint8_t geometryClass() const { return static_cast<std::uint8_t>(labelAndClass >> 28); }
    std::uint32_t next() const { return chainAndHeight & kChainMask; }
    std::uint8_t height() const { return static_cast<std::uint8_t>(chainAndHeight >> 24); }
    std::uint32_t firstPoint() const { return pointsAndFlags & kLowBits; }
    bool flag() const { return (pointsAndFlags & kFlag) != 0; }
    bool secondFlag() const { return (pointsAndFlags & kSecondFlag) != 0; }
    bool used() const { return (pointsAndFlags & kUsed) != 0; }
};
static_assert(sizeof(DecodedObjectRow) == 48, "rows are 48 bytes: the budget counts them so");

// What a lookup of a tree leaf gives back.  The points stay valid until the
// next call that adds, drops or moves rows.
struct CachedLeaf {
    std::int32_t row = 0;
    const os::Point* points = nullptr;
    std::uint32_t pointCount = 0;
    std::uint16_t typeCode = 0;
    std::uint8_t geometryClass = 0;
    bool flag = false;
    bool secondFlag = false;
    std::uint32_t geometryLength = 0;
    os::Rect bounds{0, 0, 0, 0};
    std::int32_t nameId = -1;
    std::uint8_t height = 0;
    std::uint16_t drawOrder = 0;
    // The row's index block (its 16-bit length in bytes, then the data);
    // null when it has none.
    const std::uint16_t* indexBlock = nullptr;
};

// A group section's object as the object decoder fills it for its consumer;
// the fields its cache row keeps are read and written by the cache.  A
// label-side copy reads class and label offset, a draw-side copy also the
// z-row and, for line rows, every point slot.  An empty object has type 0,
// class 2, an empty box, name index -1 and no row.
struct DecodedObject {
    // The object's row, kNoRow when it has none.
    std::int32_t row = 0xFFFFFF;
    std::uint16_t typeCode = 0;
    // 5 for a thick segment.
    std::uint16_t detail = 0;
    // Copied from the walk's parameters.
    std::uint16_t consumerTag = 0;
    std::uint8_t geometryClass = 2;
    std::uint8_t zRow = 0;
    // 0 flat, 255 a line row.
    std::uint8_t height = 0;
    bool oneWay = false;
    // The name index is a number.
    bool numberFlag = false;
    std::uint16_t style = 0;
    std::uint32_t labelOffset = 0;
    std::int32_t nameIndex = -1;
    os::Rect box;
    std::uint32_t pointCount = 0;
    // The row's points (after insert: its zeroed point slots).
    os::Point* points = nullptr;
    // A raised object's vertex list (a count, then that many vertex numbers)
    // and the part list (vertex count per part, closed by 0), read from the
    // row's index block; null when the row keeps none.
    const std::uint16_t* vertexList = nullptr;
    const std::uint16_t* partList = nullptr;
    // The cell's bit offset plus the object's index; 0 for none.
    std::uint32_t meshKey = 0;
    // Bit 24 of the type word: only the draw pass reads it (the object is
    // not drawn while a draw state lacks its flat option).
    bool flatOnly = false;
    // Where the object's further names start (byte offset * 8 + bit); 0 for
    // none.
    std::uint64_t nameListPosition = 0;
    // 1 when the geometry is an outline, 0 for a mesh.
    bool outline = false;
};

class DecodedObjectCache {
public:
    static constexpr std::int32_t kNoRow = 0xFFFFFF;
    static constexpr std::uint32_t kEmpty = 0xFFFFFF;
    static constexpr std::uint32_t kBudgetBytes = 716800;
    static constexpr std::uint8_t kLineRowHeight = 255;

    DecodedObjectCache();
    DecodedObjectCache(const DecodedObjectCache&) = delete;
    DecodedObjectCache& operator=(const DecodedObjectCache&) = delete;

    // The key of a group section's object: its cell's bit offset plus its
    // index, with the top bit flipped while refinements merge (the merged
    // geometry is another object).
    static std::uint32_t groupObjectKey(std::uint32_t cellBitOffset, std::uint32_t index,
                                        bool mergeRefinements) {
        return (cellBitOffset + index) ^ (mergeRefinements ? 0x80000000u : 0u);
    }

    // Level 0, no visibility rectangle; the hash tables are made (4096 slots)
    // when they do not exist yet.  False when the heap refuses them.
    bool init();
    // Once per visit of a level-of-detail node: a new level drops every row;
    // the same level with a moved clip rectangle marks the rows in view and,
    // when fewer than half are, throws the others out.
    void beginLevel(const MapRenderContextSeam& context, std::int32_t level);

    // --- tree leaves, keyed by stream offset ---
    // Finds the leaf, fills out and marks the row used.
    bool find(std::uint32_t offset, CachedLeaf& out);
    // Appends a row for a new leaf with room for its points (returned in
    // points); false when the budget or the heap does not allow it.
    bool addRow(std::uint32_t offset, std::uint32_t pointCount, os::Point*& points);
    // Completes the last row.
    void fillRow(std::uint16_t code, std::uint8_t geometryClass, bool flag, bool secondFlag,
                 std::uint32_t geometryLength, const os::Rect& bounds, std::int32_t nameId,
                 std::uint8_t height = 0, std::uint16_t drawOrder = 0);

    // --- group section objects, keyed by groupObjectKey ---
    // Finds the row and reads it into the object; the row number, or kNoRow.
    std::int32_t find(std::uint32_t key, DecodedObject& object);
    std::int32_t findForDraw(std::uint32_t key, DecodedObject& object);
    // Reads a row by number; false for kNoRow (the object is left alone).
    bool get(std::int32_t row, DecodedObject& object);
    // Appends a row with the object's point count (+1 with extra) of zeroed
    // point slots and points the object at them; kNoRow when the room test
    // fails, and then nothing changes.
    std::int32_t insert(std::uint32_t key, DecodedObject& object, bool extra);
    std::int32_t insertForDraw(std::uint32_t key, DecodedObject& object, bool extra);
    // Write the object's box, name and label fields back; kNoRow does nothing.
    void updateRow(std::int32_t row, const DecodedObject& object);
    void updateRowForDraw(std::int32_t row, const DecodedObject& object);
    void readRow(std::int32_t row, DecodedObject& object) const;
    void readRowForDraw(std::int32_t row, DecodedObject& object) const;

    // --- the last row and its storage ---
    // Removes the last row again: out of its chain, its points and its index
    // block given back.
    void dropLastRow();
    // Gives back the last n points of the last row.
    void shrinkLastRow(std::uint32_t n);
    // Gives the row an index block of byteCount bytes (rounded up to whole
    // 16-bit entries) and returns its data; null when the heap refuses.
    std::uint16_t* allocBlock(std::int32_t row, std::uint32_t byteCount);
    // Makes the row's block shorter (never longer).
    void shrinkBlock(std::int32_t row, std::uint32_t byteCount);
    // Room for one more row and pointCount more points within the budget.
    bool reserve(std::uint32_t pointCount);

    // --- state, for the owner and the tests ---
    std::int32_t level() const { return level_; }
    std::uint32_t rowCount() const { return rows_.size(); }
    std::uint32_t pointCount() const { return points_.size(); }
    std::uint32_t indexBytes() const { return blocks_.size() * 2; }
    std::uint32_t slotCount() const { return leafSlots_.size(); }
    // Bytes of capacity that count against the budget.
    std::uint32_t budgetBytesHeld() const;
    const DecodedObjectRow& row(std::int32_t n) const { return rows_[static_cast<std::uint32_t>(n)]; }
    const os::Point* points(const DecodedObjectRow& row) const { return points_.data() + row.firstPoint(); }

private:
    std::uint32_t lookup(const os::Vector<std::uint32_t>& slots, std::uint32_t key, bool groupRow) const;
    std::int32_t appendRow(std::uint32_t key, std::uint32_t slots, bool groupRow);
    void readCommon(const DecodedObjectRow& r, DecodedObject& object) const;
    const std::uint16_t* blockData(const DecodedObjectRow& r, std::uint32_t& entries) const;
    // Capacity for need rows (points), keeping room in the budget for at
    // least floor points (rows).
    bool growRows(std::uint32_t need, std::uint32_t pointFloor);
    bool growPoints(std::uint32_t need, std::uint32_t rowFloor);
    void clearAll();
    void compact(std::uint32_t visible);
    bool rebuildSlots(std::uint32_t visibleLeaves, std::uint32_t visibleGroups);

    os::Vector<std::uint32_t> leafSlots_;
    os::Vector<std::uint32_t> groupSlots_;
    os::Vector<DecodedObjectRow> rows_;
    os::Vector<os::Point> points_;
    // Index blocks: a 16-bit length in bytes, then that many bytes.
    os::Vector<std::uint16_t> blocks_;
    std::int32_t level_ = 0;
    os::Rect checked_;
};

// The name its tree walk knows it by.
using MapObjectCache = DecodedObjectCache;

}  // namespace map
