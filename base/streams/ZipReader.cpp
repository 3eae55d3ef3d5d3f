/*
 * Finds a zip archive's end record in the tail of the file, walks the central directory it names,
 * and opens entry data as windows of the file. The constructor does the locating and keeps raw
 * copies of the end records; the entry counts and the directory offset are later decoded from
 * those bytes. beginEntries must run before readEntry, which fills a caller's entry from the
 * directory, while resolveDataOffset reads the local header only once the data are wanted. Header
 * reads share one stream, archive_, so each of them seeks first. Chains of kept entries can also
 * be saved and loaded through ZipEntry::write and read.
 */
#include "base/streams/ZipReader.h"

#include <cstring>

#include "base/collections/Vector.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"

namespace os {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t kZip64RecordSignature = 0x06064B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
// These sizes cover only the fixed part of each record; names, extra fields and comments follow
// it.
constexpr std::uint32_t kEndSize = 22;
constexpr std::uint32_t kLocatorSize = 20;
constexpr std::uint32_t kZip64Size = 56;
constexpr std::uint32_t kCentralSize = 46;
constexpr std::uint32_t kLocalSize = 30;
constexpr std::uint16_t kUtf8Flag = 0x800;
constexpr std::uint32_t kMaxListName = 255;

std::uint16_t u16At(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t u32At(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::uint64_t u64At(const std::uint8_t* p) {
    return std::uint64_t(u32At(p)) | (std::uint64_t(u32At(p + 4)) << 32);
}

}  // namespace

// --- Entry lists --------------------------------------------------------------

ZipListEntry::~ZipListEntry() {
    // Iteratively, so that a long chain cannot exhaust the stack.
    ZipListEntry* rest = next;
    next = nullptr;
    while (rest) {
        ZipListEntry* following = rest->next;
        // Detached before the delete, so that the node's own destructor finds no chain and the
        // recursion stays one level deep.
        rest->next = nullptr;
        delete rest;
        rest = following;
    }
}

void ZipEntry::write(const ZipListEntry* first, DataWriter& writer) {
    for (const ZipListEntry* e = first; e; e = e->next) {
        // The cut keeps the length within the single byte that stores it.
        writer.writeString(e->name.length() > kMaxListName ? e->name.substr(0, kMaxListName) : e->name,
                           false);
        writer.writeU32(e->size);
        // An unresolved offset of -1 goes out as 0xFFFFFFFF, which read casts back to -1.
        writer.writeU32(static_cast<std::uint32_t>(e->dataOffset));
        writer.writeU32(e->localHeaderOffset);
        writer.writeU32(static_cast<std::uint32_t>(e->value));
        const std::uint8_t more = e->next ? 1 : 0;
        writer.writeBytes(&more, 1);
    }
}

void ZipEntry::read(ZipListEntry* first, DataReader& reader) {
    for (ZipListEntry* e = first; e;) {
        reader.readString(e->name, false);
        e->size = reader.readU32();
        e->dataOffset = static_cast<std::int32_t>(reader.readU32());
        e->localHeaderOffset = reader.readU32();
        e->value = static_cast<std::int32_t>(reader.readU32());
        // Any value other than 1 ends the chain.
        if (reader.readU8() != 1) break;
        // Nodes already chained behind first are refilled; a new one is made only where the chain
        // ends.
        if (!e->next) e->next = new ZipListEntry();
        e = e->next;
    }
}

// --- Reader -------------------------------------------------------------------

ZipReader* ZipReader::open(const String& path) { return new ZipReader(path); }

ZipReader::ZipReader(const String& path) : FileStreamSource(path) {
    try {
        archive_ = openStream(0, 0);
        archiveSize_ = archive_->size();
    } catch (const Exception&) {
        // size() can throw after the stream was opened, so the stream is freed here. The null
        // pointer is what seekTo, beginEntries and readEntry test later.
        delete archive_;
        archive_ = nullptr;
        return;
    }
    try {
        const std::int64_t end = locateEndRecord();
        if (end >= 0) readZip64(end);
    } catch (const Exception&) {
        // A directory that cannot be read leaves the reader without entries.
        std::memset(endRecord_, 0, sizeof(endRecord_));
        // Both records are cleared because the end record may already be copied when readZip64
        // throws; hasEntries takes zero counts as an empty archive.
        std::memset(zip64Record_, 0, sizeof(zip64Record_));
    }
}

ZipReader::~ZipReader() { delete archive_; }

// One read may deliver fewer bytes than asked, so it loops until count is reached; a read of 0
// bytes means the data ran out.
bool ZipReader::readExact(void* buffer, std::uint32_t count) {
    std::uint32_t done = 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (done < count) {
        const std::uint32_t got = archive_->read(bytes + done, count - done);
        if (got == 0) return false;
        done += got;
    }
    return true;
}

bool ZipReader::seekTo(std::uint64_t position) {
    // A position equal to the file size is accepted, as the end of the last record may lie there.
    if (!archive_ || position > archiveSize_) return false;
    archive_->seek(static_cast<std::int64_t>(position), kSeekBegin);
    return true;
}

std::int64_t ZipReader::locateEndRecord() {
    if (archiveSize_ < kEndSize) return -1;
    const std::uint32_t n =
        archiveSize_ < EndSearchBytes ? static_cast<std::uint32_t>(archiveSize_) : EndSearchBytes;
    const std::uint64_t tailStart = archiveSize_ - n;
    Vector<std::uint8_t> tail;
    if (!tail.resize(n) || !seekTo(tailStart) || !readExact(tail.data(), n)) return -1;
    // Starts at the last place where a whole record fits and goes backwards, so the match nearest
    // the end wins. For a 100-byte file, i runs from 78 down to 0.
    for (std::int64_t i = n - kEndSize; i >= 0; --i) {
        if (u32At(tail.data() + i) != kEndSignature) continue;
        std::memcpy(endRecord_, tail.data() + i, kEndSize);
        seekTo(u32At(endRecord_ + 16));
        return static_cast<std::int64_t>(tailStart) + i;
    }
    return -1;
}

void ZipReader::readZip64(std::int64_t endPosition) {
    if (endPosition < static_cast<std::int64_t>(kLocatorSize)) return;
    std::uint8_t locator[kLocatorSize];
    // The locator, when there is one, sits in the 20 bytes directly before the end record.
    if (!seekTo(static_cast<std::uint64_t>(endPosition) - kLocatorSize) || !readExact(locator, kLocatorSize))
        return;
    if (u32At(locator) != kZip64LocatorSignature) return;
    const std::uint64_t recordOffset = u64At(locator + 8);
    // Written as a subtraction because recordOffset + 56 could wrap for an offset near the 64-bit
    // limit.
    if (recordOffset > archiveSize_ || archiveSize_ - recordOffset < kZip64Size) return;
    std::uint8_t record[kZip64Size];
    if (!seekTo(recordOffset) || !readExact(record, kZip64Size)) return;
    if (u32At(record) != kZip64RecordSignature) return;
    // Copied only after the signature matched; until then the zeroed member makes beginEntries use
    // the plain end record.
    std::memcpy(zip64Record_, record, kZip64Size);
    seekTo(u64At(zip64Record_ + 48));
}

bool ZipReader::hasEntries() const { return u16At(endRecord_ + 10) != 0 || u64At(zip64Record_ + 32) != 0; }

std::uint32_t ZipReader::beginEntries() {
    remaining_ = 0;
    if (!archive_ || !hasEntries()) return 0;
    std::uint64_t directory;
    std::uint32_t count;
    if (u64At(zip64Record_ + 32) != 0) {
        directory = u64At(zip64Record_ + 48);
        count = static_cast<std::uint32_t>(u64At(zip64Record_ + 32));
    } else {
        directory = u32At(endRecord_ + 16);
        count = u16At(endRecord_ + 10);
    }
    // Success also proves directory <= archiveSize_, so the subtraction below cannot wrap.
    if (!seekTo(directory)) return 0;
    // Every entry takes at least a header's bytes: a larger count is a lie
    // that would only make the walk fail later.
    const std::uint64_t room = (archiveSize_ - directory) / kCentralSize;
    if (count > room) count = static_cast<std::uint32_t>(room);
    remaining_ = count;
    walkPosition_ = directory;
    return count;
}

bool ZipReader::readEntry(ZipEntry& entry) {
    if (remaining_ == 0 || !archive_) return false;
    try {
        std::uint8_t header[kCentralSize];
        if (!seekTo(walkPosition_) || !readExact(header, kCentralSize) ||
            u32At(header) != kCentralSignature) {
            // Clearing the count ends the walk for good: later calls return false until
            // beginEntries runs again.
            remaining_ = 0;
            return false;
        }
        const std::uint16_t nameLength = u16At(header + 28);
        // Extra field plus entry comment, summed in 32 bits because two 16-bit lengths can reach
        // 131070.
        const std::uint32_t skip = std::uint32_t(u16At(header + 30)) + u16At(header + 32);
        Vector<std::uint8_t> name;
        if (!name.resize(nameLength) || (nameLength != 0 && !readExact(name.data(), nameLength))) {
            remaining_ = 0;
            return false;
        }
        const std::uint64_t position = walkPosition_ + kCentralSize + nameLength;
        if (!seekTo(position + skip)) {
            remaining_ = 0;
            return false;
        }
        // Moves on only after the whole header proved to lie inside the file.
        walkPosition_ = position + skip;
        // Lowering the raw bytes before decoding is sound for both encodings: ASCII letters are
        // single bytes, and the bytes of a multi-byte UTF-8 character are all 0x80 or above.
        for (std::uint8_t& c : name) {
            if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c + ('a' - 'A'));
        }
        const char* bytes = reinterpret_cast<const char*>(name.data());
        entry.name =
            (u16At(header + 8) & kUtf8Flag) ? fromUtf8(bytes, nameLength) : fromLatin1(bytes, nameLength);
        entry.size = u32At(header + 24);
        // Callers may pass the same entry for the whole walk; without this reset,
        // resolveDataOffset would return the previous entry's offset.
        entry.dataOffset = -1;
        entry.localHeaderOffset = u32At(header + 42);
        --remaining_;
        return true;
    } catch (const IOException&) {
        remaining_ = 0;
        return false;
    }
}

bool ZipReader::resolveDataOffset(ZipEntry& entry) {
    if (entry.dataOffset != -1) return true;
    if (!archive_) return false;
    try {
        std::uint8_t header[kLocalSize];
        if (!seekTo(entry.localHeaderOffset) || !readExact(header, kLocalSize) ||
            u32At(header) != kLocalSignature) {
            return false;
        }
        // The lengths come from the local header because its extra field may differ from the
        // directory's. A header at 0 with a 5-byte name and 13 extra bytes puts the data at 30 + 5
        // + 13 = 48.
        const std::uint64_t offset =
            std::uint64_t(entry.localHeaderOffset) + kLocalSize + u16At(header + 26) + u16At(header + 28);
        // dataOffset is signed and reserves -1 for "unresolved", so larger offsets are refused.
        if (offset > archiveSize_ || offset > 0x7FFFFFFFu) return false;
        entry.dataOffset = static_cast<std::int32_t>(offset);
        return true;
    } catch (const IOException&) {
        return false;
    }
}

InputStream* ZipReader::openEntry(ZipEntry& entry) {
    if (!resolveDataOffset(entry)) return nullptr;
    const std::uint64_t start = static_cast<std::uint32_t>(entry.dataOffset);
    // The sum is taken in 64 bits, where two 32-bit values cannot wrap.
    if (start + entry.size > archiveSize_) return nullptr;
    // A length of 0 would mean "to the end of the file".
    if (entry.size == 0) return new CMemoryInputStream(nullptr, 0);
    return openStream(start, entry.size);
}

}  // namespace os
