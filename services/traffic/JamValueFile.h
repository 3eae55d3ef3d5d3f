// The file form of a map's jam value store, at a base path P ("map_%u" in
// the weights store's folder):
//
// - P: the 16-byte "YWC" header (record count, word count, tag byte), then
//   the value words;
// - P.wit: the 16-byte records, record i at 16 * i;
// - P.wtmp: the record file while it is rewritten;
// - P.scht and P.schd: the key table (key -> start index of its group),
//   with its temporary pairs in the folder "temp" beside P.
//
// A store reads until the first append after opening starts P afresh; it
// reads again after commit.  Lookups go through a cache of value groups
// (16384 bytes), a cache of records (4096) and a map of the keys looked up,
// all of which the memory-pressure registry may empty; the registration's
// lock guards every lookup against that.  Writing is the jams client's
// update task's alone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/BudgetedBlockCache.h"
#include "base/files/Path.h"
#include "base/memory/MemoryPressure.h"
#include "services/traffic/HashTableStore.h"
#include "services/traffic/JamValueStore.h"

namespace os {
class BufferedOutputStream;
class FileOutputStream;
class InputStream;
class OutputStream;
}  // namespace os

namespace services::traffic {

class JamValueFile : public JamValueStore {
public:
    static constexpr std::int32_t kMemoryClass = 2;
    static constexpr std::uint32_t kBufferSize = 4096;
    static constexpr std::uint32_t kRecordSize = 16;

    // Opens P when it exists; a damaged header leaves the store empty.
    explicit JamValueFile(const os::Path& base);
    ~JamValueFile() override;

    // Deletes P and its companions.
    void clearRecords() override;
    // Rewrites P.wit without the removed ids and with the new ones.
    void updateRecords(const std::vector<std::uint32_t>& newIds, const std::vector<std::uint32_t>& removedIds,
                       JamRecordSource& source) override;
    std::uint32_t recordCount() override { return recordCount_; }
    bool getRecord(std::uint32_t index, JamRecord& out) override;
    // Empties the caches and the keys; the next append starts P afresh.
    void clearValues() override;
    std::uint32_t appendValues(const std::vector<std::uint32_t>& values) override;
    void addKey(std::uint32_t key, std::uint32_t start) override;
    std::uint32_t getValues(std::uint32_t key, std::vector<std::uint32_t>& out) override;
    void commit() override;

    // A store opened at the new base over copies of this one's files; null
    // when a copy fails.
    std::unique_ptr<JamValueFile> cloneTo(const os::Path& base);

    // The memory-pressure hook: the key map first, then the records, then
    // the value groups, until bytes are freed.
    std::uint32_t releaseMemory(std::uint32_t bytes);

    // In direct-read mode records are read without the record cache (a
    // store made for an update starts so; commit ends it).
    bool directRead() const { return directRead_; }
    void setDirectRead(bool direct) { directRead_ = direct; }

    const os::Path& basePath() const { return base_; }
    std::uint32_t wordCount() const { return wordCount_; }
    bool isWriting() const { return writer_ != nullptr; }

    static os::Path companion(const os::Path& base, const char16_t* suffix);

private:
    // Opens P, P.wit and the key table; a bad header or a record file too
    // short for the header's count throws routing::jams::JamFormatException.
    void open();
    void closeReaders();
    void openWriter();
    void closeWriter();
    void writeHeader(os::OutputStream& out);
    // Lookups hold its lock, so that a release never runs under one.
    os::CacheBase& holder() { return *os::MemoryPressure::holderOf(memory_); }
    void dropCaches();

    os::Path base_;
    std::unique_ptr<os::InputStream> valueReader_;
    std::unique_ptr<os::InputStream> recordReader_;
    std::unique_ptr<os::BufferedOutputStream> writer_;
    os::FileOutputStream* writerFile_ = nullptr;
    std::uint32_t recordCount_ = 0;
    std::uint32_t wordCount_ = 0;
    std::int64_t valuesStart_ = 16;
    bool directRead_ = false;
    // Set when the values were emptied since the last commit: commit then
    // writes P afresh even without an append.
    bool valuesCleared_ = false;
    os::RecordCache recordCache_{4096, 4096};
    os::BudgetedBlockCache<std::uint32_t> blockCache_{4096, 16384};
    HashTableStore keyTable_;
    os::MemoryPressure::Handle memory_ = nullptr;
};

}  // namespace services::traffic
