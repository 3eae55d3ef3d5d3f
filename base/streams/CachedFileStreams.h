// Input streams that read files in blocks through the shared file block
// cache, so that readers of one file share its blocks and a re-read costs no
// file access.  os::FileSourceInputStream is the ordinary way to open a file
// for reading.
//
// Blocks are aligned to multiples of the block size in the file, whatever the
// stream's start.  When the cache has no block to give, reads go straight to
// the file and the stream keeps working without caching.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"
#include "base/streams/Stream.h"

namespace os {

class CacheEntry;
class FileStreamSource;

// A stream over the file bytes [start, end) that reads whole blocks.
class BlockInputStream : public InputStream {
public:
    // Afterwards the stream is empty.
    void close() override;
    std::uint64_t size() override { return static_cast<std::uint64_t>(end_ - start_); }
    bool atEnd() override { return next_ - fill_ + readPosition_ >= end_; }
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::int32_t readByte() override;
    std::uint32_t readUInt32() override;
    // A target outside [start, end] throws "File seek exception, file: %ls".
    void seek(std::int64_t offset, std::int32_t origin) override;
    std::int64_t tell() override { return next_ - fill_ + readPosition_ - start_; }

    // The block at the aligned file offset and its valid bytes; null when
    // there is none to give.
    virtual const std::uint8_t* getBlock(std::int64_t offset, std::uint32_t& validBytes) = 0;
    // Reads straight from the file, bypassing the blocks.
    virtual std::uint32_t readDirect(std::int64_t offset, void* buffer, std::uint32_t count) = 0;
    // Gives the current block back.
    virtual void releaseBlock() = 0;

protected:
    BlockInputStream(std::int64_t start, std::int64_t end, std::uint32_t blockSize);

    std::int64_t next_;   // file offset just after the current block
    std::uint32_t fill_;  // bytes of the current block that belong to the stream
    std::uint32_t readPosition_;
    std::int64_t end_;
    const std::uint8_t* data_;
    std::uint32_t blockSize_;
    std::int64_t start_;

private:
    // Makes the block holding next current; true when it has a byte to read
    // at the position.
    bool loadBlock();
    std::uint32_t unread() const { return fill_ > readPosition_ ? fill_ - readPosition_ : 0; }
};

// Reads through the block cache by a cache entry that it does not own: the
// entry's source must outlive the stream.
class CachedFileInputStream : public BlockInputStream {
public:
    CachedFileInputStream(CacheEntry& entry, std::int64_t start, std::uint32_t length,
                          std::uint32_t blockSize);
    ~CachedFileInputStream() override;

    const String& name() const override;
    // A stream on the same entry; length 0 means up to the end.  Null when it
    // would not lie within this stream.
    InputStream* subStream(std::uint64_t offset, std::uint32_t length) override;

    const std::uint8_t* getBlock(std::int64_t offset, std::uint32_t& validBytes) override;
    std::uint32_t readDirect(std::int64_t offset, void* buffer, std::uint32_t count) override;
    void releaseBlock() override;

private:
    CacheEntry* entry_;
    void* pinned_;  // the cache block this stream holds
};

// A whole file, read through its own counted file source.  Opening needs the
// file's size, so a missing file throws os::FileNotFoundException at once.
class FileSourceInputStream : public InputStream {
public:
    explicit FileSourceInputStream(String path);
    ~FileSourceInputStream() override;

    void close() override;
    const String& name() const override;
    std::uint64_t size() override;
    bool atEnd() override;
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::int32_t readByte() override;
    void seek(std::int64_t offset, std::int32_t origin) override;
    std::int64_t tell() override;
    // Shares the source, so the window outlives this stream.
    InputStream* subStream(std::uint64_t offset, std::uint32_t length) override;

private:
    FileSourceInputStream(const RefPtr<FileStreamSource>& source, InputStream* stream);

    RefPtr<FileStreamSource> source_;
    InputStream* stream_;
};

}  // namespace os
