// The event table of one store folder: a point-keyed hash table pair that
// maps each event's position to a reference to its record, plus the records.
// A reference below 0 names a record held in memory (-i for the i-th) until
// the next generation is written; one of 0 or more is the byte offset of the
// record in the generation's record file.
//
// Record, little-endian: type (1), lanes (1), time added (4), n (2), the
// description in UTF-8 with its zero byte (n); the record file holds each
// behind its length L = 8 + n (2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/modules/StatusText.h"
#include "app/modules/TrafficSource.h"
#include "base/files/Path.h"
#include "base/geometry/Geometry.h"
#include "services/traffic/HashTableStore.h"

namespace services::traffic {

class RoadEventTable final : public HashTableStore {
public:
    static constexpr std::uint32_t kRecordHeaderBytes = 8;
    // L is 16 bits.
    static constexpr std::uint32_t kMaxRecordBytes = 0xFFFF;

    // The record bytes of an event, without the length in front; the
    // description is cut at a character so that the record fits its length.
    static std::string encodeRecord(const app::StatusText& description);
    // False when the bytes are not a whole record.
    static bool decodeRecord(const std::uint8_t* bytes, std::uint32_t length, app::StatusText& out);

    static std::uint64_t keyOf(const os::Point& position);
    static os::Point positionOf(std::uint64_t key);

    explicit RoadEventTable(const os::Path& folder);

    // Keeps the record in memory and queues the addition, flushing first
    // when the pending changes take too much memory.
    void addEvent(const os::Point& position, const app::StatusText& description);
    void removeEvent(const os::Point& position);
    // No pair, no records, nothing pending; the generation's files stay.
    void clearAll();

    // Opens the pair and the record file of a generation base; false when
    // one of them is missing or unreadable (nothing is open then).
    bool openGeneration(const os::Path& base);
    // Writes the open pair merged with the pending changes as the generation
    // base, each record copied into its record file; the in-memory records
    // go and the new generation is open afterwards.
    void writeGeneration(const os::Path& base);

    // The events of the open generation inside the rectangle (bounds
    // inclusive), in file order; an entry whose record cannot be read is
    // skipped.
    void forEachInRect(const os::Rect& rectangle, app::TrafficEventSink& sink);

    // Where the flush rule reads the memory left (os::Memory by default).
    void setAvailableMemory(std::function<std::size_t()> available) { available_ = std::move(available); }

    const os::Path& recordPath() const { return recordPath_; }
    std::size_t recordsInMemory() const { return records_.empty() ? 0 : records_.size() - 1; }

private:
    // {L, record} at offset of the record file; false when it cannot be read.
    bool readRecord(std::uint32_t offset, std::string& out);

    os::Path recordPath_;
    // {L, record bytes}; index 0 is left empty.
    std::vector<std::string> records_;
    std::function<std::size_t()> available_;
};

}  // namespace services::traffic
