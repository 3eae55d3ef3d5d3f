// A map's store of jam value groups under 32-bit keys (routing element ids)
// and its table of 16-byte records, as the jams client keeps them for
// routing.  This class is the interface and its in-memory form;
// JamValueFile keeps the same in files.
//
// A value v (31 bits) is kept as the word (v << 1) | start bit; the first
// word of a group has the start bit set, and a group runs up to the next
// word with the start bit, or to the end.
#pragma once

#include <cstdint>
#include <vector>

#include "base/collections/HashMap.h"

namespace services::traffic {

// A record of the record table; its first word (little-endian) is its id.
struct JamRecord {
    std::uint8_t bytes[16] = {};

    std::uint32_t id() const {
        return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
               std::uint32_t{bytes[3]} << 24;
    }
};

// Fills the records of new ids in a record update.
class JamRecordSource {
public:
    virtual ~JamRecordSource() = default;
    // record comes zeroed.
    virtual void fillRecord(std::uint32_t id, JamRecord& record) = 0;
};

class JamValueStore {
public:
    static constexpr std::uint8_t kNoTag = 255;

    JamValueStore();
    JamValueStore(const JamValueStore&) = delete;
    JamValueStore& operator=(const JamValueStore&) = delete;
    virtual ~JamValueStore();

    virtual void clearRecords();
    // Drops the records whose id is among removedIds, then adds a record for
    // each of newIds, filled by source.
    virtual void updateRecords(const std::vector<std::uint32_t>& newIds,
                               const std::vector<std::uint32_t>& removedIds, JamRecordSource& source);
    virtual std::uint32_t recordCount();
    // False when there is no record at index.
    virtual bool getRecord(std::uint32_t index, JamRecord& out);
    virtual void clearValues();
    // Returns the start index of the new group.
    virtual std::uint32_t appendValues(const std::vector<std::uint32_t>& values);
    virtual void addKey(std::uint32_t key, std::uint32_t start);
    // The group of key into out; 0, with out as it was, when key is absent.
    virtual std::uint32_t getValues(std::uint32_t key, std::vector<std::uint32_t>& out);
    virtual std::uint8_t tag();
    virtual void setTag(std::uint8_t tag);
    // Makes the changes lasting; the in-memory form has nothing to do.
    virtual void commit() {}

    // The words as they are kept, for the stores that write them.
    static std::uint32_t encode(std::uint32_t value, bool first) { return value << 1 | (first ? 1u : 0u); }
    static bool startsGroup(std::uint32_t word) { return (word & 1u) != 0; }

protected:
    std::vector<JamRecord> records_;
    std::vector<std::uint32_t> words_;
    // key -> start index; the file form keeps the keys it looked up here.
    os::HashMap<std::uint32_t, std::uint32_t> keys_{16};
    std::uint8_t tag_ = kNoTag;
};

}  // namespace services::traffic
