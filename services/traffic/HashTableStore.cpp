/*
 * Merges queued additions and removals with the open pair of files and writes the result as a new
 * pair, bucket by bucket. Queuing touches memory only; writeMerged does the rewriting, and both
 * flush and saveTo rely on it, flush for a temporary pair that it then opens, saveTo for the
 * caller's path. Counts and offsets read from the files are held against the file sizes before
 * entries are read. A merge reads the old pair while it writes the new one, so a previous
 * temporary pair is deleted only after its readers are closed.
 */
#include "services/traffic/HashTableStore.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "base/files/File.h"
#include "base/memory/Memory.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "services/traffic/StoreFile.h"

namespace services::traffic {

namespace {

constexpr std::uint32_t kFlushMinimum = 1000;
// Enough for any sizes these 32-bit offsets can describe.
constexpr std::uint32_t kMaxBuckets = 1u << 28;

// Serves failed reads and failed writes alike. The type matters: flush and saveTo catch
// os::IOException to clear away temporary files before they pass it on.
[[noreturn]] void throwBadTable() { throw os::IOException(u"IO Exception"); }

// A stream may hand out fewer bytes than asked, so this reads on until count is reached; a read of
// zero bytes before that means the file is too short and throws.
void readExactly(os::InputStream& in, void* buffer, std::uint32_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint32_t got = 0;
    while (got < count) {
        const std::uint32_t n = in.read(bytes + got, count - got);
        if (n == 0) throwBadTable();
        got += n;
    }
}

// Put together byte by byte, so the result does not depend on the machine's byte order or on p
// being aligned.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

HashTableStore::HashTableStore(const os::Path& folder, Entries entries)
    : entries_(entries), temporaryFolder_(folder.join(os::String(u"temp"))) {}

// Changes still pending are not written; an owner that wants them kept calls saveTo first.
HashTableStore::~HashTableStore() {
    closeReaders();
    if (!temporaryBase_.isEmpty()) deletePair(temporaryBase_, true);
}

os::Path HashTableStore::tablePath(const os::Path& base) { return os::Path(base.text() + os::String(u"t")); }

os::Path HashTableStore::dataPath(const os::Path& base) { return os::Path(base.text() + os::String(u"d")); }

// For point keys both halves take part: x = 6 and y = 3 give hash 5. For the other kinds the upper
// half is ignored.
std::uint32_t HashTableStore::hashOf(std::uint64_t key) const {
    const auto low = static_cast<std::uint32_t>(key);
    return entries_ == Entries::PointKeys ? low ^ static_cast<std::uint32_t>(key >> 32) : low;
}

void HashTableStore::add(std::uint64_t key, std::uint32_t value) {
    // The files hold 32 bits of such a key, so the upper half is cut here; otherwise a pending key
    // would never equal the decoded one in writeMerged.
    if (entries_ != Entries::PointKeys) key &= 0xFFFFFFFFu;
    if (entries_ == Entries::ByteValues) value &= 0xFF;
    additions_.push_back(Entry{key, value});
}

void HashTableStore::remove(std::uint64_t key) {
    if (entries_ != Entries::PointKeys) key &= 0xFFFFFFFFu;
    removals_.push_back(key);
}

bool HashTableStore::needsFlush(std::size_t availableBytes, bool forRemoval) const {
    const std::size_t size = forRemoval ? removals_.size() : additions_.size();
    const std::size_t capacity = forRemoval ? removals_.capacity() : additions_.capacity();
    // A vector with room left grows without a new allocation, so there is nothing to decide yet.
    // Exactly 1000 entries still count as too few.
    if (size < capacity || size <= kFlushMinimum) return false;
    const std::size_t pending =
        additions_.capacity() * sizeof(Entry) + removals_.capacity() * sizeof(std::uint64_t);
    // Capacity is counted rather than size, as that is the memory really held. With 16-byte
    // entries, room for 1024 additions and none for removals is 16384 bytes, so a flush is due
    // once fewer than 163840 bytes are available.
    return availableBytes / 10 < pending;
}

bool HashTableStore::needsFlush(bool forRemoval) const {
    return needsFlush(os::Memory::availableBytes(), forRemoval);
}

HashTableStore::Entry HashTableStore::decode(const std::uint8_t* bytes) const {
    switch (entries_) {
    case Entries::ByteValues:
        return Entry{le32(bytes), bytes[4]};
    case Entries::WordValues:
        return Entry{le32(bytes), le32(bytes + 4)};
    case Entries::PointKeys:
        break;
    }
    return Entry{std::uint64_t{le32(bytes)} | std::uint64_t{le32(bytes + 4)} << 32, le32(bytes + 8)};
}

void HashTableStore::encode(const Entry& entry, std::uint8_t* bytes) const {
    put32(bytes, static_cast<std::uint32_t>(entry.key));
    switch (entries_) {
    case Entries::ByteValues:
        // Writing the byte as a 32-bit value also yields the three zero bytes after it, so byte
        // entries are 8 bytes long like word entries.
        put32(bytes + 4, entry.value & 0xFF);
        break;
    case Entries::WordValues:
        put32(bytes + 4, entry.value);
        break;
    case Entries::PointKeys:
        put32(bytes + 4, static_cast<std::uint32_t>(entry.key >> 32));
        put32(bytes + 8, entry.value);
        break;
    }
}

// Returns to the state of an empty table. The bucket count goes to 1, not 0, because writeMerged
// starts doubling from it and lookup divides by it.
void HashTableStore::closeReaders() {
    table_.reset();
    data_.reset();
    tableSource_ = nullptr;
    dataSource_ = nullptr;
    dataBytes_ = 0;
    bucketCount_ = 1;
    entryCount_ = 0;
    openBase_ = os::Path();
}

bool HashTableStore::open(const os::Path& base) {
    closeReaders();
    const os::Path tableFile = tablePath(base);
    const os::Path dataFile = dataPath(base);
    if (!os::File::isFile(tableFile) || !os::File::isFile(dataFile)) return false;
    try {
        auto tableSource =
            os::RefPtr<os::FileStreamSource>::adopt(new os::FileStreamSource(tableFile.text()));
        auto dataSource = os::RefPtr<os::FileStreamSource>::adopt(new os::FileStreamSource(dataFile.text()));
        std::unique_ptr<os::InputStream> table(tableSource->openStream(0, 0));
        std::unique_ptr<os::InputStream> data(dataSource->openStream(0, 0));
        std::uint8_t header[kHeaderBytes];
        readExactly(*table, header, kHeaderBytes);
        // A pair with 2 buckets and 3 word entries must have a table file of 8 + 2 * 8 = 24 bytes
        // and a data file of 3 * 8 = 24 bytes.
        const std::uint32_t buckets = le32(header);
        const std::uint32_t total = le32(header + 4);
        // Every count is held against the files: a table that disagrees
        // with them is as good as none.
        if (buckets == 0 || buckets > kMaxBuckets ||
            table->size() != kHeaderBytes + std::uint64_t{buckets} * kBucketBytes ||
            data->size() != std::uint64_t{total} * entrySize())
            return false;
        // The members are set only after the checks have passed, so a rejected pair leaves the
        // store closed.
        tableSource_ = std::move(tableSource);
        dataSource_ = std::move(dataSource);
        table_ = std::move(table);
        data_ = std::move(data);
        dataBytes_ = std::uint64_t{total} * entrySize();
        bucketCount_ = buckets;
        entryCount_ = total;
        openBase_ = base;
        return true;
    } catch (const os::Exception&) {
        closeReaders();
        return false;
    }
}

HashTableStore::Bucket HashTableStore::readBucket(std::uint32_t index) {
    std::uint8_t record[kBucketBytes];
    table_->seek(kHeaderBytes + std::int64_t{index} * kBucketBytes, os::kSeekBegin);
    readExactly(*table_, record, kBucketBytes);
    Bucket bucket{le32(record), std::uint32_t{record[4]} | std::uint32_t{record[5]} << 8};
    // The offset alone marks an empty bucket; its count is turned into 0 so that readEntries
    // returns at once.
    if (bucket.offset == kEmptyOffset) return Bucket{kEmptyOffset, 0};
    // The sum is formed in 64 bits, so a large offset and count cannot wrap round and pass the
    // check.
    if (bucket.count == kEmptyCount ||
        std::uint64_t{bucket.offset} + std::uint64_t{bucket.count} * entrySize() > dataBytes_)
        throwBadTable();
    return bucket;
}

void HashTableStore::readEntries(const Bucket& bucket, std::vector<Entry>& out, std::uint64_t* seen) {
    if (bucket.count == 0) return;
    // Buckets that overlap would hand out the same entries again and again:
    // all of them together hold no more than the header's total.
    if (seen != nullptr) {
        *seen += bucket.count;
        if (*seen > entryCount_) throwBadTable();
    }
    const std::uint32_t size = entrySize();
    data_->seek(bucket.offset, os::kSeekBegin);
    // Room for 64 entries of 12 bytes or 96 of 8, so a long bucket is read in blocks and not entry
    // by entry.
    std::uint8_t block[64 * 12];
    const std::uint32_t perBlock = sizeof block / size;
    for (std::uint32_t done = 0; done < bucket.count;) {
        const std::uint32_t n = std::min(perBlock, bucket.count - done);
        readExactly(*data_, block, n * size);
        for (std::uint32_t i = 0; i < n; ++i) out.push_back(decode(block + i * size));
        done += n;
    }
}

bool HashTableStore::lookup(std::uint64_t key, std::uint32_t& value) {
    if (!isOpen()) return false;
    if (entries_ != Entries::PointKeys) key &= 0xFFFFFFFFu;
    try {
        const Bucket bucket = readBucket(hashOf(key) % bucketCount_);
        std::vector<Entry> found;
        readEntries(bucket, found);
        // Different keys can share a bucket, so the full key is compared. With duplicates the
        // entry first in the file wins.
        for (const Entry& e : found) {
            if (e.key == key) {
                value = e.value;
                return true;
            }
        }
    } catch (const os::Exception&) {
    }
    return false;
}

bool HashTableStore::forEachEntry(const std::function<void(std::uint64_t key, std::uint32_t value)>& visit) {
    if (!isOpen()) return true;
    try {
        std::vector<Entry> bucketEntries;
        std::uint64_t seen = 0;
        for (std::uint32_t i = 0; i < bucketCount_; ++i) {
            bucketEntries.clear();
            // A bucket is read completely before its entries are visited, so a bucket that fails
            // to read delivers none of them; the buckets before it have already been visited.
            readEntries(readBucket(i), bucketEntries, &seen);
            for (const Entry& e : bucketEntries) visit(e.key, e.value);
        }
    } catch (const os::Exception&) {
        return false;
    }
    return true;
}

std::uint64_t HashTableStore::writeMerged(const os::Path& base, const ValueRewrite& rewrite) {
    // With the count at 1, 15 additions want 16 buckets and get 16; 16 additions want 17 and get
    // 32. The count never shrinks, and it follows the pending additions, not the entries already
    // stored.
    const std::uint64_t wanted = std::uint64_t{additions_.size()} * 16 / 15;
    std::uint32_t buckets = bucketCount_ == 0 ? 1 : bucketCount_;
    while (buckets < wanted && buckets < kMaxBuckets) buckets *= 2;

    // The pending additions by bucket, each bucket's in the order they came.
    std::vector<std::uint32_t> order(additions_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort works on indexes and leaves additions_ untouched. Being stable, it keeps additions
    // of the same key in the order they were queued.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return hashOf(additions_[a].key) % buckets < hashOf(additions_[b].key) % buckets;
    });
    std::vector<bool> used(additions_.size(), false);
    std::unordered_map<std::uint64_t, std::uint32_t> removals;
    // Removals are counted per key, as one removal takes out one entry: a key queued twice removes
    // two duplicates.
    for (std::uint64_t key : removals_) ++removals[key];

    // With another bucket count the current entries are spread anew; with
    // the same one they are read bucket by bucket as they are.
    const bool reuseBuckets = isOpen() && buckets == bucketCount_;
    std::vector<Entry> spread;
    std::uint64_t seen = 0;
    if (isOpen() && !reuseBuckets) {
        for (std::uint32_t i = 0; i < bucketCount_; ++i) readEntries(readBucket(i), spread, &seen);
        // Stable again, so duplicates of a key keep their file order and lookup goes on finding
        // the same one first.
        std::stable_sort(spread.begin(), spread.end(), [&](const Entry& a, const Entry& b) {
            return hashOf(a.key) % buckets < hashOf(b.key) % buckets;
        });
    }

    SafeFileWriter tableFile(tablePath(base), nullptr, os::String(u"IO Exception"));
    SafeFileWriter dataFile(dataPath(base), nullptr, os::String(u"IO Exception"));
    os::DataWriter& table = tableFile.writer();
    os::DataWriter& data = dataFile.writer();
    table.writeU32(buckets);
    // The second word is a placeholder for the entry total, which is known only after the last
    // bucket.
    table.writeU32(buckets);

    const std::uint32_t size = entrySize();
    std::uint64_t offset = 0;
    std::uint32_t total = 0;
    std::size_t nextAddition = 0;
    std::size_t nextSpread = 0;
    std::vector<Entry> current;
    std::uint8_t bytes[12];
    for (std::uint32_t i = 0; i < buckets; ++i) {
        current.clear();
        if (reuseBuckets) {
            readEntries(readBucket(i), current, &seen);
        } else {
            // spread is sorted by bucket, so one cursor moving forward finds each bucket's entries
            // without a search.
            while (nextSpread < spread.size() && hashOf(spread[nextSpread].key) % buckets == i)
                current.push_back(spread[nextSpread++]);
        }
        std::size_t additionsEnd = nextAddition;
        while (additionsEnd < order.size() && hashOf(additions_[order[additionsEnd]].key) % buckets == i)
            ++additionsEnd;

        const std::uint64_t first = offset;
        std::uint32_t count = 0;
        auto write = [&](Entry entry) {
            // The count must stay below the 0xFFFF that marks an empty bucket, and the data file
            // must stay within 32-bit offsets. Going over either limit fails the whole write.
            if (count == kMaxBucketEntries || offset + size > 0xFFFFFFFFu) throwBadTable();
            if (rewrite) entry.value = rewrite(entry.key, entry.value);
            encode(entry, bytes);
            data.writeBytes(bytes, size);
            offset += size;
            ++count;
        };
        for (Entry entry : current) {
            // Removals are applied before additions. A key removed and added again loses its old
            // entry, and the addition is then written as a new one at the end of the bucket.
            auto removal = removals.find(entry.key);
            if (removal != removals.end() && removal->second != 0) {
                if (--removal->second == 0) removals.erase(removal);
                continue;
            }
            // An addition for a stored key replaces the value in place, and one addition serves
            // one entry. With 5 -> 1 stored and 5 -> 2, 5 -> 3 queued, the first turns the entry
            // into 5 -> 2 and the second is appended as 5 -> 3, so lookup gives 2.
            for (std::size_t k = nextAddition; k < additionsEnd; ++k) {
                const std::uint32_t a = order[k];
                if (!used[a] && additions_[a].key == entry.key) {
                    entry.value = additions_[a].value;
                    used[a] = true;
                    break;
                }
            }
            write(entry);
        }
        for (std::size_t k = nextAddition; k < additionsEnd; ++k) {
            const std::uint32_t a = order[k];
            if (!used[a]) write(additions_[a]);
        }
        nextAddition = additionsEnd;
        total += count;
        table.writeU32(count == 0 ? kEmptyOffset : static_cast<std::uint32_t>(first));
        table.writeU16(count == 0 ? kEmptyCount : static_cast<std::uint16_t>(count));
        table.writeU16(0);
    }
    // Goes back to the placeholder at byte 4 of the header.
    tableFile.stream().seek(4, os::kSeekBegin);
    table.writeU32(total);
    dataFile.commit();
    tableFile.commit();

    // Reached only after both commits, so a write that throws leaves the pending changes queued.
    additions_.clear();
    removals_.clear();
    lastTotal_ = total;
    return kHeaderBytes + std::uint64_t{buckets} * kBucketBytes + offset;
}

void HashTableStore::deletePair(const os::Path& base, bool withBase) {
    os::File::remove(tablePath(base), false);
    os::File::remove(dataPath(base), false);
    if (withBase) os::File::remove(base, false);
}

void HashTableStore::flush() {
    if (!os::File::isDirectory(temporaryFolder_)) os::File::createDirectory(temporaryFolder_, true);
    // Declared outside the try block so that the handler can delete a half-made pair.
    os::Path fresh;
    const os::Path previous = temporaryBase_;
    try {
        fresh = os::File::privateTempFileName(temporaryFolder_, os::String(u"hts"));
        if (fresh.isEmpty()) throwBadTable();
        writeMerged(fresh);
        // Opening the new pair closes the readers of the previous one, which is why the previous
        // pair can be deleted further down.
        if (!open(fresh)) throwBadTable();
    } catch (const os::IOException&) {
        if (!previous.isEmpty()) {
            // The readers are closed only if they belong to the pair being deleted; another open
            // pair stays open.
            if (openBase_.equals(previous)) closeReaders();
            deletePair(previous, true);
        }
        if (!fresh.isEmpty()) {
            if (openBase_.equals(fresh)) closeReaders();
            deletePair(fresh, true);
        }
        temporaryBase_ = os::Path();
        throw;
    }
    if (!previous.isEmpty()) deletePair(previous, true);
    // Set last, so temporaryBase_ names a new pair only once it is written and open.
    temporaryBase_ = fresh;
}

std::uint32_t HashTableStore::saveTo(const os::Path& base) {
    const bool temporaryOpen = !temporaryBase_.isEmpty() && openBase_.equals(temporaryBase_);
    // Any pending change rules out the move, because the files would then lack it.
    if (temporaryOpen && additions_.empty() && removals_.empty()) {
        // The files are closed before they are moved. This clears openBase_ but not
        // temporaryBase_, which the moves below still need.
        closeReaders();
        // The temporary pair is the table as it stands: it is moved into
        // place rather than copied and left behind.
        const os::Path from[2] = {dataPath(temporaryBase_), tablePath(temporaryBase_)};
        const os::Path to[2] = {dataPath(base), tablePath(base)};
        for (int i = 0; i < 2; ++i) {
            if (os::File::replace(from[i], to[i])) continue;
            // If the replace fails, the target is removed and the file copied instead; the source
            // is deleted with the temporary pair afterwards.
            os::File::remove(to[i], false);
            if (!os::File::copyEx(from[i], to[i], nullptr, nullptr)) {
                dropTemporaryPair();
                throwBadTable();
            }
        }
        dropTemporaryPair();
        return lastTotal_;
    }
    try {
        writeMerged(base);
    } catch (const os::IOException&) {
        dropTemporaryPair();
        throw;
    }
    // The merge read from the open pair, so it is closed only now.
    closeReaders();
    dropTemporaryPair();
    return lastTotal_;
}

void HashTableStore::close(bool deleteFiles) {
    // Copied first, because closeReaders empties openBase_.
    const os::Path base = openBase_;
    closeReaders();
    if (deleteFiles && !base.isEmpty()) {
        const bool temporary = base.equals(temporaryBase_);
        deletePair(base, temporary);
        // Forgotten here so that the destructor does not try to delete the same pair again.
        if (temporary) temporaryBase_ = os::Path();
    }
}

void HashTableStore::dropTemporaryPair() {
    if (temporaryBase_.isEmpty()) return;
    // The open pair may be another one, such as a saved table, and must then stay open.
    if (openBase_.equals(temporaryBase_)) closeReaders();
    deletePair(temporaryBase_, true);
    temporaryBase_ = os::Path();
}

void HashTableStore::discardTemporary() {
    dropTemporaryPair();
    discardPending();
}

void HashTableStore::discardPending() {
    additions_.clear();
    removals_.clear();
}

}  // namespace services::traffic
