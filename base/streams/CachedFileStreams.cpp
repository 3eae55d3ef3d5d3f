/*
 * Serves reads over a window of a file from one held block at a time, loading the next when it is
 * used up. The position in the file is next_ - fill_ + readPosition_, so code that changes one of
 * these must keep the sum right. A read that starts with no block to be had goes straight to the
 * file. The cached stream gets its blocks from a cache entry, and the outer stream owns it
 * together with a counted source that keeps the entry alive.
 */
#include "base/streams/CachedFileStreams.h"

#include <cstring>

#include "base/streams/BlockCache.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"

namespace os {

// --- BlockInputStream ----------------------------------------------------------------

BlockInputStream::BlockInputStream(std::int64_t start, std::int64_t end, std::uint32_t blockSize)
    : next_(start),
      fill_(0),
      readPosition_(0),
      end_(end),
      data_(nullptr),
      blockSize_(blockSize),
      start_(start) {}

// Call it only when no unread bytes are left: it takes next_ as the position and would skip them.
// On false the block fields are zero and next_ is unchanged, so the position holds and readDirect
// can go on from it.
bool BlockInputStream::loadBlock() {
    releaseBlock();
    data_ = nullptr;
    fill_ = 0;
    readPosition_ = 0;
    if (next_ >= end_ || blockSize_ == 0) return false;
    // With 4096-byte blocks and next_ at 5000, r is 904 and blockStart 4096, so reading begins 904
    // bytes into the block.
    const std::int64_t r = next_ % blockSize_;
    const std::int64_t blockStart = next_ - r;
    std::uint32_t valid = 0;
    const std::uint8_t* data = getBlock(blockStart, valid);
    // A block that ends at or before the position (the file is shorter than
    // the stream says) has nothing to give either.
    if (!data || blockStart + valid <= next_) {
        if (data) releaseBlock();
        return false;
    }
    data_ = data;
    readPosition_ = static_cast<std::uint32_t>(r);
    // fill_ is cut at the window's end: with end_ at 8290, the block at 8192 gets fill_ 98.
    if (blockStart + valid > end_) {
        fill_ = static_cast<std::uint32_t>(end_ - blockStart);
        next_ = end_;
    } else {
        fill_ = valid;
        next_ = blockStart + valid;
    }
    return fill_ > readPosition_;
}

std::int32_t BlockInputStream::readByte() {
    if (unread() == 0 && !loadBlock()) {
        if (next_ >= end_) return -1;
        std::uint8_t byte;
        if (readDirect(next_, &byte, 1) != 1) return -1;
        ++next_;
        return byte;
    }
    return data_[readPosition_++];
}

std::uint32_t BlockInputStream::read(void* buffer, std::uint32_t count) {
    const std::int64_t position = next_ - fill_ + readPosition_;
    if (position >= end_ || count == 0) return 0;
    const std::int64_t left = end_ - position;
    const std::uint32_t n = left < count ? static_cast<std::uint32_t>(left) : count;
    auto* out = static_cast<std::uint8_t*>(buffer);
    // Without a block to read from, the file serves the whole request.
    if (unread() == 0 && !loadBlock()) {
        const std::uint32_t got = readDirect(next_, out, n);
        next_ += got;
        return got;
    }
    std::uint32_t copied = 0;
    for (;;) {
        const std::uint32_t available = unread();
        const std::uint32_t take = n - copied < available ? n - copied : available;
        std::memcpy(out + copied, data_ + readPosition_, take);
        readPosition_ += take;
        copied += take;
        // A failed load ends the read short of n even inside the window: if the block ends at 4096
        // and no other is to be had, a read from 101 gives 3995 bytes and the next call goes on at
        // 4096.
        if (copied == n || !loadBlock()) break;
    }
    return copied;
}

std::uint32_t BlockInputStream::readUInt32() {
    if (unread() == 0) loadBlock();
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    // A word that crosses into the next block goes through read, which joins the parts. Bytes it
    // does not deliver stay zero, so a last 0x34 0x12 gives 0x1234.
    if (unread() < 4) {
        read(bytes, 4);
    } else {
        std::memcpy(bytes, data_ + readPosition_, 4);
        readPosition_ += 4;
    }
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

void BlockInputStream::seek(std::int64_t offset, std::int32_t origin) {
    std::int64_t from;
    switch (origin) {
    case kSeekCurrent:
        if (offset == 0) return;
        from = next_ - fill_ + readPosition_;
        break;
    case kSeekEnd:
        from = end_;
        break;
    default:
        from = start_;
        break;
    }
    std::int64_t target;
    // Checked before any field changes, so a failed seek keeps the position and the block. The
    // overflow test catches offsets such as INT64_MAX from a position above zero.
    if (__builtin_add_overflow(from, offset, &target) || target < start_ || target > end_)
        throw IOException(String::format(u"File seek exception, file: %ls", name()), -1);
    const std::int64_t blockStart = next_ - fill_;
    // Inside the held block only readPosition_ moves. The block may begin before start_, but such
    // targets were refused above.
    if (data_ && target >= blockStart && target < next_) {
        readPosition_ = static_cast<std::uint32_t>(target - blockStart);
        return;
    }
    releaseBlock();
    data_ = nullptr;
    fill_ = 0;
    readPosition_ = 0;
    next_ = target;
}

void BlockInputStream::close() {
    data_ = nullptr;
    releaseBlock();
    fill_ = 0;
    readPosition_ = 0;
    end_ = 0;
    blockSize_ = 0;
    // Empty: size, position and the end all 0.
    start_ = 0;
    next_ = 0;
}

// --- CachedFileInputStream -----------------------------------------------------------

CachedFileInputStream::CachedFileInputStream(CacheEntry& entry, std::int64_t start, std::uint32_t length,
                                             std::uint32_t blockSize)
    : BlockInputStream(start, start + length, blockSize), entry_(&entry), pinned_(nullptr) {}

// Done here because the base class declares releaseBlock pure, so its destructor could not reach
// this override.
CachedFileInputStream::~CachedFileInputStream() { releaseBlock(); }

const String& CachedFileInputStream::name() const { return entry_->path(); }

InputStream* CachedFileInputStream::subStream(std::uint64_t offset, std::uint32_t length) {
    const std::uint64_t total = size();
    if (offset > total) return nullptr;
    if (length == 0) {
        const std::uint64_t rest = total - offset;
        length = rest > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(rest);
    }
    // offset is at most total, so the sum cannot wrap. An offset equal to total gives an empty
    // window.
    if (offset + length > total) return nullptr;
    return new CachedFileInputStream(*entry_, start_ + static_cast<std::int64_t>(offset), length, blockSize_);
}

const std::uint8_t* CachedFileInputStream::getBlock(std::int64_t offset, std::uint32_t& validBytes) {
    releaseBlock();
    return entry_->readBlock(offset, validBytes, pinned_);
}

std::uint32_t CachedFileInputStream::readDirect(std::int64_t offset, void* buffer, std::uint32_t count) {
    return entry_->readAt(offset, buffer, count);
}

void CachedFileInputStream::releaseBlock() {
    if (!pinned_) return;
    auto* block = static_cast<Cache::Block*>(pinned_);
    // Cleared before the release, so a second call, as from close and then the destructor, does
    // not give the block back twice.
    pinned_ = nullptr;
    Cache::instance().release(&block);
}

// --- FileSourceInputStream -----------------------------------------------------------

FileSourceInputStream::FileSourceInputStream(String path)
    : source_(RefPtr<FileStreamSource>::adopt(new FileStreamSource(path))), stream_(nullptr) {
    stream_ = source_->openStream(0, 0);
}

// Takes over stream, which the destructor deletes, and shares the source so that its entry
// outlives the stream.
FileSourceInputStream::FileSourceInputStream(const RefPtr<FileStreamSource>& source, InputStream* stream)
    : source_(source), stream_(stream) {}

FileSourceInputStream::~FileSourceInputStream() {
    // The stream reads through the source's cache entry: it goes first.
    delete stream_;
    stream_ = nullptr;
    source_.release();
}

void FileSourceInputStream::close() { stream_->close(); }

const String& FileSourceInputStream::name() const { return stream_->name(); }

std::uint64_t FileSourceInputStream::size() { return stream_->size(); }

bool FileSourceInputStream::atEnd() { return stream_->atEnd(); }

std::uint32_t FileSourceInputStream::read(void* buffer, std::uint32_t count) {
    return stream_->read(buffer, count);
}

std::int32_t FileSourceInputStream::readByte() { return stream_->readByte(); }

void FileSourceInputStream::seek(std::int64_t offset, std::int32_t origin) { stream_->seek(offset, origin); }

std::int64_t FileSourceInputStream::tell() { return stream_->tell(); }

InputStream* FileSourceInputStream::subStream(std::uint64_t offset, std::uint32_t length) {
    InputStream* inner = stream_->subStream(offset, length);
    if (!inner) return nullptr;
    try {
        return new FileSourceInputStream(source_, inner);
    } catch (...) {
        // The wrapper never came to own inner, so it is deleted here.
        delete inner;
        throw;
    }
}

}  // namespace os
