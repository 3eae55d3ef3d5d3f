// Stream sources: objects that stand for one file, or one window of a file,
// and hand out any number of independent input streams over it.  Maps and
// indexes are opened through sources so that several readers share the
// blocks of the file block cache.
//
// Lifetime: a stream opened from a source refers to the source without
// holding it; every stream must be deleted before its source.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"
#include "base/streams/FileIdentity.h"
#include "base/text/String.h"

namespace os {

class FileInputStream;
class InputStream;

class StreamSource {
public:
    virtual ~StreamSource();
    // A new stream over [offset, offset + length) of the source, owned by the
    // caller; length 0 means up to the end.
    virtual InputStream* openStream(std::uint64_t offset, std::uint32_t length) = 0;
    // A new, independent source for the same data, owned by the caller.
    virtual StreamSource* clone() = 0;
    virtual std::uint64_t size() = 0;
    // The path.
    virtual const String& name() const = 0;

protected:
    StreamSource() = default;
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;
};

// Ties a path to the block cache: registers the file for a file id and reads
// the file's blocks into the cache.  The file is opened when it is first
// needed and stays open until the entry goes; the id is that of the file
// opened then (its identity, not only its path), so a file replaced or
// rewritten under its name is never read through the old one's blocks.
class CacheEntry {
public:
    static constexpr std::uint32_t DefaultBlockSize = 4096;

    explicit CacheEntry(const String& path);
    ~CacheEntry();
    CacheEntry(const CacheEntry&) = delete;
    CacheEntry& operator=(const CacheEntry&) = delete;

    // Opened on the first call: a missing file throws
    // os::FileNotFoundException here.
    FileInputStream& file();
    // Reads straight from the file, bypassing the cache.
    std::uint32_t readAt(std::int64_t offset, void* buffer, std::uint32_t count);
    // The block at the aligned offset, pinned in the cache: its data, with
    // validBytes and the node to release (os::Cache::release) set.  Null
    // when the cache has no block to give.  pinned must be null on entry.
    const std::uint8_t* readBlock(std::int64_t offset, std::uint32_t& validBytes, void*& pinned);

    const String& path() const { return path_; }
    std::uint32_t blockSize() const { return blockSize_; }
    // -1 until the file is open, and when the cache could not register it
    // (reads then go to the file directly).
    std::int32_t fileId() const { return fileId_; }

private:
    FileInputStream* file_;
    String path_;
    std::uint32_t blockSize_;
    std::int32_t fileId_;
    FileIdentity identity_;
};

// A whole file.  Reference counted: the count starts at 1 and the last
// release deletes it; an owner that holds the only reference may delete it.
class FileStreamSource : public StreamSource, public RefObject {
public:
    // Never fails: the file is opened when it is first needed.
    explicit FileStreamSource(const String& path);
    ~FileStreamSource() override;

    // Length 0 needs the file's size, so a missing file throws at once.
    InputStream* openStream(std::uint64_t offset, std::uint32_t length) override;
    StreamSource* clone() override;
    std::uint64_t size() override;
    const String& name() const override { return entry_.path(); }
    const String& path() const { return entry_.path(); }

    CacheEntry& entry() { return entry_; }

private:
    CacheEntry entry_;
};

// A window [start, start + length) of another source.
class FileSourceStream : public StreamSource {
public:
    // Length 0 means up to the end of source.  With ownsSource the window
    // deletes the source with itself.
    FileSourceStream(StreamSource* source, std::uint64_t start, std::uint32_t length, bool ownsSource);
    ~FileSourceStream() override;

    InputStream* openStream(std::uint64_t offset, std::uint32_t length) override;
    // A window that owns a clone of the source when this one owns its
    // source; otherwise one over the same source.
    StreamSource* clone() override;
    std::uint64_t size() override { return length_; }
    const String& name() const override;

private:
    StreamSource* source_;
    std::uint64_t start_;
    std::uint32_t length_;
    bool ownsSource_;
};

}  // namespace os
