// The routing levels of one map: path records between two nodes of the road
// graph, each with the routing element ids of its path and per-direction
// values under small value keys, indexed by start and end node; beside them
// a byte map and a coarse element map.
//
// Records are never taken out of the array while the map lives: a record
// whose last value goes is marked deleted, and rebuildIndexes puts it on the
// free list for reuse and closes the gap its id list leaves.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/collections/HashMap.h"
#include "services/traffic/ChunkedArray.h"

namespace os {
class InputStream;
class OutputStream;
}  // namespace os

namespace services::traffic {

// A path record, and the change record that the jams client hands in: the
// same 64 bytes.  The file stores the records as they lie here.
struct PathRecord {
    static constexpr std::uint8_t kDeleted = 1;
    static constexpr std::uint32_t kPrependFlag = 1;

    // Low 4 bits: the operation of a change record (1 add or update,
    // 2 remove values, 3 update values).
    std::uint8_t operation = 0;
    std::uint8_t reserved0[3] = {};
    std::uint8_t flags = 0;
    // Only the low 3 bits go into the index keys.
    std::uint8_t kind = 0;
    // Non-zero when the direction is present.
    std::uint8_t present[2] = {};
    std::uint8_t reserved1[4] = {};
    // Bit 0 prepend flag; bits 1 to 4 the index group; bits 5 and up the
    // record's own index.
    std::uint32_t flagsWord = 0;
    // From node (direction 0) and to node (direction 1).
    std::uint32_t node[2] = {};
    std::uint32_t value[2] = {};
    std::uint8_t reserved2[8] = {};
    std::uint32_t idStart = 0;
    std::uint32_t idCount = 0;
    // The next older record under the same index key, per direction.
    std::uint32_t next[2] = {};
    std::uint32_t valueKey = 0;
    std::uint32_t firstLink = 0;

    bool isDeleted() const { return (flags & kDeleted) != 0; }
    bool hasDirection(std::uint32_t d) const { return present[d] != 0; }
    // Four node indexes exist; a larger group number is taken modulo four.
    std::uint32_t group() const { return (flagsWord >> 1) & 3u; }
    std::uint32_t ownIndex() const { return flagsWord >> 5; }
};
static_assert(sizeof(PathRecord) == 64);

// A value of one direction of a record under one value-key slot, chained to
// the record's next link.
struct LevelLink {
    std::uint32_t word = 0;
    std::uint32_t value = 0;

    std::uint32_t direction() const { return word & 1u; }
    bool otherPresent() const { return (word & 2u) != 0; }
    std::uint32_t next() const { return (word >> 2) & kNextMask; }
    std::uint32_t slot() const { return word >> 26; }
    void setNext(std::uint32_t n) { word = (word & ~(kNextMask << 2)) | ((n & kNextMask) << 2); }

    static constexpr std::uint32_t kNextMask = 0x00FFFFFFu;
};
static_assert(sizeof(LevelLink) == 8);

class MapLevels {
public:
    static constexpr std::uint8_t kDefaultParameter = 31;
    // Value-key slots and link numbers have 6 and 24 bits in a link.
    static constexpr std::uint32_t kMaxSlots = 64;
    static constexpr std::uint32_t kMaxLinks = 1u << 24;

    MapLevels();
    // Copies every array and map; the indexes are rebuilt.
    MapLevels(const MapLevels& other);
    MapLevels& operator=(const MapLevels&) = delete;

    bool byteValue(std::uint32_t key, std::uint8_t& out) const;
    void setByteValue(std::uint32_t key, std::uint8_t value);
    void removeByteValue(std::uint32_t key);

    std::uint8_t shift() const { return shift_; }
    std::uint8_t parameter() const { return parameter_; }
    void setParameter(std::uint8_t value) { parameter_ = value; }

    // Counts the ids per key id >> 4, the first from start; start becomes
    // the shift.
    void setCoarseMap(const std::vector<std::uint32_t>& ids, std::uint8_t start);
    bool coarseValue(std::uint32_t elementId, std::uint8_t& out) const;

    void applyRecord(const PathRecord& change, const std::vector<std::uint32_t>& ids);
    // The live records of node and kind in both directions that hold a value
    // of valueKey, as copies whose values and presence are those of the key.
    bool pathsAt(std::uint32_t valueKey, std::uint32_t node, std::uint32_t kind,
                 std::vector<PathRecord>& out) const;
    // The ids of a live record.
    bool elementIds(std::uint32_t record, std::vector<std::uint32_t>& out) const;

    // Indexes again, puts the deleted records on the free list and compacts
    // the id lists.
    void rebuildIndexes();
    // The byte map, every record and the coarse map; the shift becomes 0.
    void clear();
    // Records, links, id lists and indexes.
    void clearRecords();

    // The map's part of the levels file.  A body whose counts or links do
    // not fit what is there throws os::IOException "IO Exception".
    void writeBody(os::OutputStream& out) const;
    void readBody(os::InputStream& in);

    std::uint32_t recordCount() const { return records_.size(); }
    std::uint32_t idCount() const { return ids_.size(); }
    std::uint32_t linkCount() const { return links_.size(); }

private:
    using IndexMap = os::HashMap<std::uint32_t, std::uint32_t>;

    static std::uint32_t indexKey(std::uint32_t node, std::uint32_t kind, std::uint32_t direction) {
        return 16u * node + 2u * (kind & 7u) + direction;
    }
    std::optional<std::uint32_t> firstId(const PathRecord& record) const;
    std::uint32_t findRecord(const PathRecord& change, std::optional<std::uint32_t> first) const;
    void indexRecord(std::uint32_t index);
    void setValue(std::uint32_t record, std::uint32_t direction, bool otherPresent, std::uint32_t valueKey,
                  std::uint32_t value, bool prepend);
    void removeValue(std::uint32_t record, std::uint32_t valueKey, std::uint32_t direction);
    bool valuesOf(PathRecord& copy, std::uint32_t valueKey) const;
    void compactIds();
    void clearIndexes();
    // Throws when a record's ids or links lie outside the arrays, or links
    // are shared or form a loop.
    void checkLinks() const;

    std::uint8_t parameter_ = kDefaultParameter;
    std::uint8_t shift_ = 0;
    os::HashMap<std::uint32_t, std::uint8_t> coarse_{16};
    ChunkedArray<PathRecord, 64> records_;
    std::uint32_t freeRecord_ = 0;
    IndexMap indexes_[4];
    ChunkedArray<std::uint32_t, 1024> ids_;
    ChunkedArray<LevelLink, 512> links_;
    std::uint32_t freeLink_ = 0;
    IndexMap valueKeys_;
    os::HashMap<std::uint32_t, std::uint8_t> bytes_{16};
};

}  // namespace services::traffic
