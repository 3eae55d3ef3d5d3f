// A persistent hash table from keys to small values in a pair of files: the
// table file (the base path with "t" appended) holds the bucket records, the
// data file (with "d") the entries, bucket after bucket.  Changes wait in
// memory until they are merged into a new pair; lookups read only the files
// (the owner keeps its recent additions itself).
//
// Table file, little-endian: bucket count C, entry total, then per bucket
// {offset of its first entry in the data file or 0xFFFFFFFF, entry count or
// 0xFFFF, 0}.  A key lives in bucket hash(key) mod C.
//
// No locks: the owner serialises every call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/files/Path.h"
#include "base/memory/RefObject.h"

namespace os {
class FileStreamSource;
class InputStream;
}  // namespace os

namespace services::traffic {

class HashTableStore {
public:
    // What an entry holds.
    enum class Entries : std::uint8_t {
        // {u32 key, u8 value, three zero bytes}; hash = key.
        ByteValues,
        // {u32 key, u32 value}; hash = key.
        WordValues,
        // {u32 x, u32 y, u32 value}: the key is x | y << 32, hash = x XOR y.
        PointKeys,
    };

    struct Entry {
        std::uint64_t key;
        std::uint32_t value;
    };

    // Given each entry writeMerged writes, in file order; returns the value
    // to store.
    using ValueRewrite = std::function<std::uint32_t(std::uint64_t key, std::uint32_t value)>;

    static constexpr std::uint32_t kEmptyOffset = 0xFFFFFFFFu;
    static constexpr std::uint16_t kEmptyCount = 0xFFFF;
    // The count of a bucket is 16 bits and 0xFFFF marks an empty bucket.
    static constexpr std::uint32_t kMaxBucketEntries = 0xFFFE;
    static constexpr std::uint32_t kHeaderBytes = 8;
    static constexpr std::uint32_t kBucketBytes = 8;
    static constexpr std::uint32_t kBufferSize = 4096;

    // Temporary pairs go to "temp" inside folder, made when first needed.
    explicit HashTableStore(const os::Path& folder, Entries entries = Entries::WordValues);
    // Closes the pair and deletes a temporary one.
    virtual ~HashTableStore();
    HashTableStore(const HashTableStore&) = delete;
    HashTableStore& operator=(const HashTableStore&) = delete;

    static os::Path tablePath(const os::Path& base);
    static os::Path dataPath(const os::Path& base);

    // Queued for the next write.  Byte tables keep the low 8 bits.
    void add(std::uint64_t key, std::uint32_t value);
    void remove(std::uint64_t key);
    // The value of the first entry of key in the open pair; false when there
    // is none, no pair is open, or the files cannot be read.
    bool lookup(std::uint64_t key, std::uint32_t& value);

    // The owners' rule before queueing one more addition (or, with
    // forRemoval, one more removal): flush when that vector has no room
    // left, holds more than 1000 entries, and the pending changes take more
    // than a tenth of availableBytes.
    bool needsFlush(std::size_t availableBytes, bool forRemoval = false) const;
    // The same against the memory the system has left.
    bool needsFlush(bool forRemoval = false) const;

    // Merges the open pair and the pending changes into a temporary pair
    // ("hts..." in the temporary folder), which becomes the open one; the
    // previous temporary pair goes.  When writing fails, both temporary
    // pairs are deleted and the os::IOException passes on.
    void flush();
    // Writes the table to base and returns its entry total; the pending
    // changes are merged in, and a temporary pair goes.  Afterwards no pair
    // is open: the owner opens base.
    std::uint32_t saveTo(const os::Path& base);
    // Writes the open pair merged with the pending changes to base (each
    // file under a temporary name, then renamed over the old one) and
    // empties the pending changes.  rewrite, when given, decides the value
    // of every entry written.  Returns the bytes written to both files.
    // The bucket count doubles from the current one while it is below
    // n * 16 / 15 for n pending additions.
    std::uint64_t writeMerged(const os::Path& base, const ValueRewrite& rewrite = {});

    // Opens the pair of base: false when a file is missing or the header
    // does not agree with the files' sizes (no pair is open then).
    bool open(const os::Path& base);
    // Closes the open pair (bucket count 1, entry total 0); with deleteFiles
    // its files, and a temporary pair's base file, are deleted.
    void close(bool deleteFiles);
    // Deletes the temporary pair, if any, and drops the pending changes.
    void discardTemporary();
    void discardPending();

    // Every entry of the open pair in file order; false when the files
    // cannot be read or disagree with their table (the visit stops there).
    bool forEachEntry(const std::function<void(std::uint64_t key, std::uint32_t value)>& visit);

    bool isOpen() const { return data_ != nullptr; }
    std::uint32_t bucketCount() const { return bucketCount_; }
    std::uint32_t entryCount() const { return entryCount_; }
    std::uint32_t entrySize() const { return entries_ == Entries::PointKeys ? 12 : 8; }
    Entries entries() const { return entries_; }
    const std::vector<Entry>& pendingAdditions() const { return additions_; }
    const std::vector<std::uint64_t>& pendingRemovals() const { return removals_; }
    // The entry total of the last write.
    std::uint32_t lastWrittenTotal() const { return lastTotal_; }
    const os::Path& temporaryFolder() const { return temporaryFolder_; }
    // Empty when the open pair is not a temporary one.
    const os::Path& temporaryBase() const { return temporaryBase_; }
    const os::Path& openBase() const { return openBase_; }

    std::uint32_t hashOf(std::uint64_t key) const;

private:
    struct Bucket {
        std::uint32_t offset;
        std::uint32_t count;
    };

    void closeReaders();
    Bucket readBucket(std::uint32_t index);
    // seen, when given, counts the entries read so far against the total.
    void readEntries(const Bucket& bucket, std::vector<Entry>& out, std::uint64_t* seen = nullptr);
    Entry decode(const std::uint8_t* bytes) const;
    void encode(const Entry& entry, std::uint8_t* bytes) const;
    void deletePair(const os::Path& base, bool withBase);
    // Closes the temporary pair when it is open and deletes it.
    void dropTemporaryPair();

    Entries entries_;
    os::RefPtr<os::FileStreamSource> tableSource_;
    os::RefPtr<os::FileStreamSource> dataSource_;
    std::unique_ptr<os::InputStream> table_;
    std::unique_ptr<os::InputStream> data_;
    std::uint64_t dataBytes_ = 0;
    std::uint32_t bucketCount_ = 1;
    std::uint32_t entryCount_ = 0;
    std::vector<Entry> additions_;
    std::vector<std::uint64_t> removals_;
    os::Path temporaryBase_;
    std::uint32_t lastTotal_ = 0;
    os::Path temporaryFolder_;
    os::Path openBase_;
};

}  // namespace services::traffic
