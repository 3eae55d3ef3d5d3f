/*
 * Opens input streams over a whole file or over a window of another source. A file source keeps
 * one cache entry, which opens the file on first use and takes a file id from the block cache, and
 * gives that entry to the streams it creates. A window adds its start to the offset and passes the
 * request down, so nested windows add up until a file source makes the stream. The entry has a
 * single file position for its direct reads and its block loads, so both seek before they read.
 */
#include "base/streams/StreamSource.h"

#include "base/streams/BlockCache.h"
#include "base/streams/CachedFileStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"

namespace os {

namespace {

// Lengths are 32-bit: a longer rest is cut rather than wrapped.
std::uint32_t lengthOfRest(std::uint64_t size, std::uint64_t offset, const String& name) {
    // Checked before the subtraction, which is unsigned and would wrap. An offset equal to the
    // size passes and gives 0.
    if (offset > size) throw IOException(String::format(u"File seek exception, file: %ls", name), -1);
    const std::uint64_t rest = size - offset;
    // From offset 0 of a file of 5,000,000,000 bytes the result is 4,294,967,295.
    return rest > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(rest);
}

}  // namespace

StreamSource::~StreamSource() = default;

// --- CacheEntry ----------------------------------------------------------------------

CacheEntry::CacheEntry(const String& path)
    : file_(nullptr), path_(path), blockSize_(DefaultBlockSize), fileId_(-1) {}

CacheEntry::~CacheEntry() {
    delete file_;
    // An id below 0 means there was no registration to undo. The path and identity are the same
    // pair that was registered.
    if (fileId_ >= 0) Cache::instance().unregisterFile(path_, identity_);
}

FileInputStream& CacheEntry::file() {
    // When the open throws, file_ stays null and the next call tries again. The identity comes
    // from the reader already open, so it belongs to the file really being read even if the path
    // changes meanwhile.
    if (!file_) {
        auto* reader = new FileReader(path_);
        identity_ = reader->identity();
        file_ = new FileInputStream(reader);
        // Registered for the file this entry reads: blocks cached from
        // another file at the same path are never found through it.
        fileId_ = Cache::instance().registerFile(path_, identity_);
    }
    return *file_;
}

std::uint32_t CacheEntry::readAt(std::int64_t offset, void* buffer, std::uint32_t count) {
    FileInputStream& f = file();
    f.seek(offset, kSeekBegin);
    return f.read(buffer, count);
}

const std::uint8_t* CacheEntry::readBlock(std::int64_t offset, std::uint32_t& validBytes, void*& pinned) {
    validBytes = 0;
    // Called for its effect: fileId_ has no valid value before the file has been opened and
    // registered.
    file();
    if (fileId_ < 0) return nullptr;
    Cache& cache = Cache::instance();
    const auto id = static_cast<std::uint32_t>(fileId_);
    Cache::Block* block = cache.find(id, offset);
    if (!block) {
        // On a miss the cache calls back to fill the new block. The read is limited to the smaller
        // of the two block sizes so that it stays inside b.data. The last block of a file is
        // short: with 4096-byte blocks, a file of 10,000 bytes gives 1808 valid bytes at offset
        // 8192.
        block = cache.insert(id, offset, [this, offset](Cache::Block& b) {
            FileInputStream& f = file();
            f.seek(offset, kSeekBegin);
            b.validBytes = f.read(b.data, blockSize_ < Cache::BlockSize ? blockSize_ : Cache::BlockSize);
        });
        if (!block) return nullptr;
    }
    validBytes = block->validBytes;
    // Set only on success; after a null return pinned is unchanged and there is nothing to
    // release.
    pinned = block;
    return block->data;
}

// --- FileStreamSource ----------------------------------------------------------------

FileStreamSource::FileStreamSource(const String& path) : entry_(path) {}

FileStreamSource::~FileStreamSource() = default;

InputStream* FileStreamSource::openStream(std::uint64_t offset, std::uint32_t length) {
    if (length == 0) length = lengthOfRest(size(), offset, name());
    // Offsets may come from damaged data: the stream's end must still be a
    // file offset.
    if (offset > static_cast<std::uint64_t>(INT64_MAX) - length)
        throw IOException(String::format(u"File seek exception, file: %ls", name()), -1);
    return new CachedFileInputStream(entry_, static_cast<std::int64_t>(offset), length, entry_.blockSize());
}

// Only the path is carried over. The clone has its own entry and opens the file anew, so it reads
// whatever file is at the path by then.
StreamSource* FileStreamSource::clone() { return new FileStreamSource(entry_.path()); }

std::uint64_t FileStreamSource::size() { return entry_.file().size(); }

// --- FileSourceStream ----------------------------------------------------------------

FileSourceStream::FileSourceStream(StreamSource* source, std::uint64_t start, std::uint32_t length,
                                   bool ownsSource)
    : source_(source), start_(start), length_(length), ownsSource_(ownsSource) {
    if (!source_) throw IOException(u"IO Exception", -1);
    try {
        if (length_ == 0) length_ = lengthOfRest(source_->size(), start_, source_->name());
    } catch (...) {
        // A constructor that throws never reaches the destructor, so an owned source has to be
        // deleted here.
        if (ownsSource_) delete source_;
        throw;
    }
}

FileSourceStream::~FileSourceStream() {
    if (ownsSource_) delete source_;
}

InputStream* FileSourceStream::openStream(std::uint64_t offset, std::uint32_t length) {
    if (length == 0) length = lengthOfRest(length_, offset, name());
    // In a window that starts at 1000, a request for 20 bytes at offset 50 becomes [1050, 1070) of
    // the source.
    return source_->openStream(start_ + offset, length);
}

StreamSource* FileSourceStream::clone() {
    // The copy borrows the same source and must not outlive it.
    if (!ownsSource_) return new FileSourceStream(source_, start_, length_, false);
    return new FileSourceStream(source_->clone(), start_, length_, true);
}

const String& FileSourceStream::name() const { return source_->name(); }

}  // namespace os
