// ZipReader: reads the central directory of a zip archive and opens its
// entries as windows of the archive file, read through the file block cache.
// Entries are used as stored: nothing is decompressed.
//
// Archives come from outside (skins, voice packs), so every count, length and
// offset is checked against the file: a damaged archive gives no entries,
// false or null, never a read outside the file or an unbounded allocation.
#pragma once

#include <cstdint>

#include "base/streams/StreamSource.h"
#include "base/text/String.h"

namespace os {

class DataReader;
class DataWriter;
class InputStream;
struct ZipListEntry;

struct ZipEntry {
    virtual ~ZipEntry() = default;

    // Lower-cased (ASCII letters only).
    String name;
    // Uncompressed size.
    std::uint32_t size = 0;
    // -1 until the local header has been read.
    std::int32_t dataOffset = -1;
    std::uint32_t localHeaderOffset = 0;

    // A chain of list entries, per entry: the name (one-byte length, at most
    // 255 UTF-16 units, longer names cut), size, data offset, local header
    // offset and value (4 bytes each, little-endian), then 1 when another
    // entry follows, else 0.
    static void write(const ZipListEntry* first, DataWriter& writer);
    // Fills first and builds the rest of the chain as it reads.
    static void read(ZipListEntry* first, DataReader& reader);
};

// An entry of a kept list: owns the rest of the chain.
struct ZipListEntry : ZipEntry {
    ZipListEntry() = default;
    ~ZipListEntry() override;
    ZipListEntry(const ZipListEntry&) = delete;
    ZipListEntry& operator=(const ZipListEntry&) = delete;

    ZipListEntry* next = nullptr;
    std::int32_t value = -1;
};

class ZipReader : public FileStreamSource {
public:
    // A reader of a missing or damaged file exists but has no entries.
    static ZipReader* open(const String& path);

    explicit ZipReader(const String& path);
    ~ZipReader() override;

    bool hasEntries() const;
    // Positions the walk at the central directory; the entry count (0 when
    // there are none or the directory lies outside the file).
    std::uint32_t beginEntries();
    // The next directory entry; false when none remain or the header is bad.
    bool readEntry(ZipEntry& entry);
    void endEntries() { remaining_ = 0; }
    // False when the entry's local header is not valid.
    bool resolveDataOffset(ZipEntry& entry);
    // A new stream (the caller's) over the entry's stored bytes; null when the
    // local header is not valid or the data do not lie inside the file.
    InputStream* openEntry(ZipEntry& entry);

    // Searched bytes at the end of the file: the longest comment plus the
    // end record plus one.
    static constexpr std::uint32_t EndSearchBytes = 65558;

private:
    // The end record's file position, or -1.
    std::int64_t locateEndRecord();
    void readZip64(std::int64_t endPosition);
    // Reads exactly count bytes at the stream's position; false on a short
    // read or a stream error.
    bool readExact(void* buffer, std::uint32_t count);
    bool seekTo(std::uint64_t position);

    InputStream* archive_ = nullptr;
    std::uint8_t endRecord_[22] = {};
    std::uint8_t zip64Record_[56] = {};
    std::uint32_t remaining_ = 0;
    std::uint64_t archiveSize_ = 0;
    // Where the walk's next directory header starts, so that opening an
    // entry in the middle of a walk does not derail it.
    std::uint64_t walkPosition_ = 0;
};

}  // namespace os
