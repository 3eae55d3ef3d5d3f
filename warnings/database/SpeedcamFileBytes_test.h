// Bytes of the files the speed-camera file set handles, written out by hand
// for its tests: the server's "index.ind" (head and list of files) and tiny
// database files that open (a magic, the header offset, an index of one
// empty leaf and a header with the date and the index offset) or do not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace warnings::testing {

using FileBytes = std::vector<std::uint8_t>;

struct IndexListing {
    std::string path;
    std::string mapCode;
    std::uint32_t number1 = 0;
    std::uint32_t number2 = 0;
    std::uint32_t date = 0;
};

inline void putVarint(FileBytes& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

inline void putWord(FileBytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void putField(FileBytes& out, std::uint32_t number, const FileBytes& body) {
    putVarint(out, number << 3 | 2);
    putVarint(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
}

inline void putText(FileBytes& out, std::uint32_t number, const std::string& text) {
    putField(out, number, FileBytes(text.begin(), text.end()));
}

// proto.common.Time: field 1, fixed32 seconds.
inline FileBytes timeMessage(std::uint32_t seconds) {
    FileBytes time{0x0D};
    putWord(time, seconds);
    return time;
}

// The WarnsFiles message of the listings: path (4), created (3), map code
// (7) and the two map numbers (8, 9).
inline FileBytes indexList(const std::vector<IndexListing>& files) {
    FileBytes list;
    for (const IndexListing& file : files) {
        FileBytes entry;
        putField(entry, 3, timeMessage(file.date));
        putText(entry, 4, file.path);
        putText(entry, 7, file.mapCode);
        putVarint(entry, 8 << 3);
        putVarint(entry, file.number1);
        putVarint(entry, 9 << 3);
        putVarint(entry, file.number2);
        putField(list, 1, entry);
    }
    return list;
}

// "ysi2", the version, the whole length (lengthChange added to it) and the list.
inline FileBytes indexFile(std::uint32_t version, const std::vector<IndexListing>& files,
                           std::int32_t lengthChange = 0, std::uint32_t magic = 0x32697379u) {
    const FileBytes list = indexList(files);
    FileBytes out;
    putWord(out, magic);
    putWord(out, version);
    putWord(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(12 + list.size()) + lengthChange));
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

// A database that opens: no records, an index whose root is one empty leaf,
// and a header with the date (field 5) and the index offset (field 6).
inline FileBytes tinyDatabase(std::uint32_t date) {
    constexpr std::uint32_t kIndexOffset = 8;
    constexpr std::uint32_t kIndexBytes = 24;
    FileBytes out;
    putWord(out, 0x66637302u);
    putWord(out, kIndexOffset + kIndexBytes);
    FileBytes index(kIndexBytes, 0);
    // N = 0 and C = 0; the root entry's rectangle (bits 35 to 162) is zero,
    // then its leaf flag and last flag.
    index[20] = 0x18;
    out.insert(out.end(), index.begin(), index.end());
    putField(out, 5, timeMessage(date));
    putVarint(out, 6 << 3);
    putVarint(out, kIndexOffset);
    return out;
}

// Starts like a database but is none.
inline FileBytes damagedDatabase() {
    return {0x02, 0x73, 0x63, 0x67, 'n', 'o', 't', ' ', 'a', ' ', 'd', 'b'};
}

inline std::string asText(const FileBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace warnings::testing
