/*
 * Keeps groups of 32-bit words in the base file, records of fixed size in .wit and a key table
 * that leads from a key to the word index where its group starts. An update appends groups and
 * keys or replaces the record file, and commit then writes the final header, saves the table and
 * opens the value reader again. Between the first append and that commit getValues finds no group,
 * because the reader is closed. The caches are shared with the memory registry, so code using them
 * takes CacheWork, while releaseMemory runs under the registry's lock.
 */
#include "services/traffic/JamValueFile.h"

#include <algorithm>
#include <unordered_set>

#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/CachedFileStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "services/traffic/YwcHeader.h"

namespace services::traffic {

namespace {

[[noreturn]] void throwShortRead() { throw os::IOException(u"IO Exception"); }

// A stream may deliver fewer bytes than asked for, so the loop goes on until all n are there; a
// read of 0 bytes means the data ended too early and throws.
void readValueBytes(os::InputStream& in, void* to, std::uint32_t n) {
    auto* at = static_cast<std::uint8_t*>(to);
    while (n > 0) {
        const std::uint32_t got = in.read(at, n);
        if (got == 0) throwShortRead();
        at += got;
        n -= got;
    }
}

std::uint32_t valueWordAt(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// Writes the lowest byte first on every host, the order valueWordAt reads: 0x01020304 becomes 04
// 03 02 01.
void putValueWord(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::unique_ptr<os::InputStream> openBufferedReader(const os::Path& path) {
    return std::make_unique<os::BufferedInputStream>(new os::FileSourceInputStream(path.text()),
                                                     JamValueFile::kBufferSize);
}

}  // namespace

os::Path JamValueFile::companion(const os::Path& base, const char16_t* suffix) {
    return os::Path(base.text() + os::String(suffix));
}

JamValueFile::JamValueFile(const os::Path& base) : base_(base), keyTable_(base.parent()) {
    memory_ = os::MemoryPressure::instance().add(this, &JamValueFile::releaseMemory, kMemoryClass);
    try {
        if (os::File::isFile(base_)) open();
    } catch (const routing::jams::JamFormatException&) {
        closeReaders();
        keyTable_.close(false);
        // Nothing of the damaged file is kept: the next commit writes P whole.
        valuesCleared_ = true;
    } catch (...) {
        // The destructor does not run when a constructor throws, so without this the registry
        // would keep a pointer to an object that no longer exists.
        os::MemoryPressure::instance().remove(memory_);
        throw;
    }
}

JamValueFile::~JamValueFile() {
    // Removing waits for a release that is running.
    os::MemoryPressure::instance().remove(memory_);
    // Words appended without a commit are flushed here, but the header still counts none of them.
    // Exceptions stop here because a destructor must not throw.
    try {
        closeWriter();
    } catch (const os::Exception&) {
    }
    closeReaders();
}

void JamValueFile::open() {
    valueReader_ = openBufferedReader(base_);
    YwcHeader header;
    header.read(*valueReader_);
    if (header.tag > 0xFF) throw routing::jams::JamFormatException(u"Incorrect jam packet format");
    const os::Path records = companion(base_, u".wit");
    // With a count of 0 no record file is needed and recordReader_ stays null. The size is
    // computed in 64 bits so that a large count cannot wrap to a small product; a longer file is
    // accepted, as reads stop at the count.
    if (header.recordCount > 0) {
        // The records the header counts must all be there.
        if (!os::File::isFile(records) ||
            os::File::size(records) < std::uint64_t{header.recordCount} * kRecordSize) {
            throw routing::jams::JamFormatException(u"Incorrect jam packet format");
        }
        recordReader_ = openBufferedReader(records);
    }
    recordCount_ = header.recordCount;
    wordCount_ = header.wordCount;
    tag_ = static_cast<std::uint8_t>(header.tag);
    valuesStart_ = header.valuesStart;
    keyTable_.open(companion(base_, u".sch"));
}

void JamValueFile::closeReaders() {
    valueReader_.reset();
    recordReader_.reset();
    recordCount_ = 0;
    wordCount_ = 0;
}

void JamValueFile::dropCaches() {
    os::CacheWork work(holder());
    recordCache_.clear();
    blockCache_.freeEntries();
    keys_.clear(true);
}

void JamValueFile::writeHeader(os::OutputStream& out) {
    YwcHeader header;
    header.recordCount = recordCount_;
    header.wordCount = wordCount_;
    header.tag = tag_;
    header.write(out);
}

// Starts an empty value file, so an update that appends anything has to append all groups again.
// The header written here counts 0 words and holds the place until commit overwrites it.
void JamValueFile::openWriter() {
    {
        // Every start index of the old words is void now.
        os::CacheWork work(holder());
        valueReader_.reset();
        dropCaches();
    }
    auto* file = new os::FileOutputStream(base_.text(), true);
    writer_ = std::make_unique<os::BufferedOutputStream>(file, kBufferSize);
    writerFile_ = file;
    wordCount_ = 0;
    writeHeader(*writer_);
    valuesStart_ = YwcHeader::kSize;
}

void JamValueFile::closeWriter() {
    if (writer_ == nullptr) return;
    // Taken out of the members first: if the flush throws, writer_ is already null and the
    // destructor does not try again. The local stream also keeps file valid until it is closed.
    std::unique_ptr<os::BufferedOutputStream> writer = std::move(writer_);
    os::FileOutputStream* file = writerFile_;
    writerFile_ = nullptr;
    writer->flush();
    file->close();
}

// Returns an index in words, not bytes: on a new file {5} and then {6, 7} give 0 and 1, and
// wordCount_ ends at 3. Only the first word of a list is marked as a group start; no length is
// stored.
std::uint32_t JamValueFile::appendValues(const std::vector<std::uint32_t>& values) {
    if (writer_ == nullptr) openWriter();
    const std::uint32_t start = wordCount_;
    std::uint8_t word[4];
    for (std::size_t i = 0; i < values.size(); ++i) {
        putValueWord(word, encode(values[i], i == 0));
        writer_->write(word, 4);
    }
    wordCount_ += static_cast<std::uint32_t>(values.size());
    return start;
}

void JamValueFile::addKey(std::uint32_t key, std::uint32_t start) {
    if (keyTable_.needsFlush()) keyTable_.flush();
    keyTable_.add(key, start);
}

// An unknown key returns 0 before out is cleared, so the caller's old content stays. Only keys
// that were found are remembered. Groups are cached by start index, so keys with the same start
// share one entry.
std::uint32_t JamValueFile::getValues(std::uint32_t key, std::vector<std::uint32_t>& out) {
    os::CacheWork work(holder());
    std::uint32_t start = 0;
    if (const std::uint32_t* known = keys_.find(key)) {
        start = *known;
    } else {
        if (!keyTable_.lookup(key, start)) return 0;
        keys_.insert(key, start);
    }
    out.clear();
    if (const auto* cached = blockCache_.lookup(start)) {
        out.assign(cached->block, cached->block + cached->count);
        return static_cast<std::uint32_t>(out.size());
    }
    if (valueReader_ == nullptr || start >= wordCount_) return 0;
    // The index counts words of 4 bytes: start 3 lies 12 bytes behind valuesStart_.
    valueReader_->seek(valuesStart_ + std::int64_t{4} * start, os::kSeekBegin);
    std::uint8_t word[4];
    for (std::uint32_t i = start; i < wordCount_; ++i) {
        readValueBytes(*valueReader_, word, 4);
        const std::uint32_t w = valueWordAt(word);
        // The first word carries the mark itself and is therefore not tested; the group ends
        // before the next marked word or at the end of the words. The shift below drops the mark
        // bit.
        if (i != start && startsGroup(w)) break;
        out.push_back(w >> 1);
    }
    // A group larger than the budget is simply not kept.
    blockCache_.insert(start, out.data(), static_cast<std::uint32_t>(out.size()));
    return static_cast<std::uint32_t>(out.size());
}

// An index past the end, or a missing record file, returns false and leaves out as it was. With
// directRead_ set the cache is neither asked nor filled.
bool JamValueFile::getRecord(std::uint32_t index, JamRecord& out) {
    os::CacheWork work(holder());
    if (index >= recordCount_ || recordReader_ == nullptr) return false;
    if (!directRead_) {
        if (const os::CachedRecord* cached = recordCache_.lookup(index)) {
            std::copy(cached->bytes, cached->bytes + kRecordSize, out.bytes);
            return true;
        }
    }
    recordReader_->seek(std::int64_t{kRecordSize} * index, os::kSeekBegin);
    readValueBytes(*recordReader_, out.bytes, kRecordSize);
    if (!directRead_) {
        os::CachedRecord record;
        std::copy(out.bytes, out.bytes + kRecordSize, record.bytes);
        recordCache_.insert(index, record);
    }
    return true;
}

// Kept records stay in their old order and new ones follow: from ids 4, 7, 9 with 7 removed and 7,
// 12 new come 4, 9, 7, 12. Indices shift by this, so the record cache is emptied. The header on
// disk takes the new count only in commit.
void JamValueFile::updateRecords(const std::vector<std::uint32_t>& newIds,
                                 const std::vector<std::uint32_t>& removedIds, JamRecordSource& source) {
    const std::unordered_set<std::uint32_t> removed(removedIds.begin(), removedIds.end());
    const os::Path temporary = companion(base_, u".wtmp");
    const os::Path records = companion(base_, u".wit");
    // Counted as written: ids to remove that are not there, or that several
    // records share, must not make the count disagree with the file.
    std::uint32_t written = 0;
    {
        auto* file = new os::FileOutputStream(temporary.text(), true);
        os::BufferedOutputStream out(file, kBufferSize);
        JamRecord record;
        if (recordReader_ != nullptr) {
            recordReader_->seek(0, os::kSeekBegin);
            for (std::uint32_t i = 0; i < recordCount_; ++i) {
                readValueBytes(*recordReader_, record.bytes, kRecordSize);
                if (removed.count(record.id()) != 0) continue;
                out.write(record.bytes, kRecordSize);
                ++written;
            }
        }
        for (const std::uint32_t id : newIds) {
            // Reset for each id, so that a field the source does not fill cannot keep bytes of the
            // record before.
            record = JamRecord{};
            source.fillRecord(id, record);
            out.write(record.bytes, kRecordSize);
            ++written;
        }
        out.flush();
        file->close();
    }
    recordReader_.reset();
    // Renamed over the old file in one step, so that the record file is
    // never missing.
    if (!os::File::replace(temporary, records)) throw os::IOException(u"IO Exception");
    recordCount_ = written;
    {
        os::CacheWork work(holder());
        recordCache_.clear();
    }
    recordReader_ = openBufferedReader(records);
}

void JamValueFile::commit() {
    // After a clear, or without a file yet, a commit with nothing appended still has to write an
    // empty value file; otherwise the old words would stay on disk or the header would have no
    // file to go into.
    if (writer_ == nullptr && (valuesCleared_ || !os::File::isFile(base_))) openWriter();
    if (writer_ != nullptr) {
        writer_->seek(0, os::kSeekBegin);
        writeHeader(*writer_);
        closeWriter();
    } else {
        // Nothing appended since P was opened: its words stay, and only the
        // header takes the record count and the tag.
        {
            os::CacheWork work(holder());
            valueReader_.reset();
        }
        os::FileOutputStream out(base_.text(), false);
        writeHeader(out);
        out.close();
    }
    valuesStart_ = YwcHeader::kSize;
    const os::Path table = companion(base_, u".sch");
    keyTable_.saveTo(table);
    keyTable_.open(table);
    // Opened before the lock is taken, so that cache work does not wait for the file; only the
    // swap of the reader happens under the lock.
    std::unique_ptr<os::InputStream> reader = openBufferedReader(base_);
    os::CacheWork work(holder());
    valueReader_ = std::move(reader);
    directRead_ = false;
    valuesCleared_ = false;
}

void JamValueFile::clearRecords() {
    // A failed flush does not matter here, because the file it was meant for is deleted a few
    // lines below.
    try {
        closeWriter();
    } catch (const os::IOException&) {
    }
    closeReaders();
    keyTable_.discardTemporary();
    keyTable_.close(true);
    for (const char16_t* suffix : {u"", u".wit", u".wtmp"}) os::File::remove(companion(base_, suffix), false);
    records_.clear();
    dropCaches();
    valuesCleared_ = true;
}

// Leaves the records, their count and their reader alone and deletes no value file. The flag makes
// the next commit write that file anew, even if nothing is appended before.
void JamValueFile::clearValues() {
    os::CacheWork work(holder());
    recordCache_.clear();
    blockCache_.freeEntries();
    keyTable_.discardTemporary();
    keyTable_.close(false);
    words_.clear();
    keys_.clear(true);
    valuesCleared_ = true;
}

std::unique_ptr<JamValueFile> JamValueFile::cloneTo(const os::Path& base) {
    // The record file exists only once records were written, and a store
    // never committed has no files at all: what exists is copied, and every
    // copy must succeed.
    for (const char16_t* suffix : {u"", u".wit", u".scht", u".schd"}) {
        const os::Path from = companion(base_, suffix);
        const os::Path to = companion(base, suffix);
        // Removed even if this store has no such file, so that an old file at the target is not
        // combined with the copied ones. A failed copy returns null and leaves the files copied so
        // far.
        os::File::remove(to, false);
        if (os::File::isFile(from) && !os::File::copyEx(from, to, nullptr, nullptr)) return nullptr;
    }
    return std::make_unique<JamValueFile>(base);
}

std::uint32_t JamValueFile::releaseMemory(std::uint32_t bytes) {
    // The registry holds the lock of this store's entry meanwhile.
    using Node = decltype(keys_)::Node;
    // Measured before the clear, while the pool and the buckets still have their size.
    std::uint64_t freed = std::uint64_t{keys_.poolElements()} * sizeof(Node) +
                          std::uint64_t{keys_.bucketCount()} * sizeof(Node*);
    keys_.clear(true);
    // The caches are given up step by step: if 1000 bytes are asked for and the keys free 600, the
    // record cache is asked for 400, and the groups go only if that is still too little. Just
    // cached copies are lost, which later reads fetch again.
    if (freed < bytes) freed += recordCache_.releaseMemory(static_cast<std::uint32_t>(bytes - freed));
    if (freed < bytes) {
        freed += blockCache_.memoryUsage();
        blockCache_.freeEntries();
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(freed, 0xFFFFFFFFu));
}

}  // namespace services::traffic
