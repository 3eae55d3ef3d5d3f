// The update server's "index.ind": a 12-byte head (the magic "ysi2", the
// index version, the file's whole length) and then the list of speed-camera
// files with the map each belongs to and its data date.  The file comes from
// outside: its size is bounded, a length that differs from the file's size
// makes it invalid, and a listed name that is no plain "*.ysc" file name is
// refused before it can become a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/files/Path.h"
#include "base/text/String.h"

namespace warnings {

struct SpeedcamIndexHeader {
    // Bytes "ysi2" read as a little-endian word.
    static constexpr std::uint32_t kMagic = 0x32697379u;
    static constexpr std::size_t kSize = 12;

    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    std::int32_t length = 0;
    // The magic matches and the stored length is the file's size.
    bool valid = false;

    // The head of bytes that make a file of fileSize bytes; invalid when
    // fewer than 12 bytes are given.
    static SpeedcamIndexHeader read(const std::uint8_t* data, std::size_t size, std::uint64_t fileSize);
};

// A file the index lists, with the identification of its map.
struct ListedSpeedcamFile {
    // As the server names it, relative to the download base.
    os::String path;
    // The last component of path; empty when refused.
    os::String name;
    os::String mapCode;
    std::uint32_t mapNumber1 = 0;
    std::uint32_t mapNumber2 = 0;
    // Seconds since 1970 (the listed file's creation time).
    std::uint32_t date = 0;
};

class SpeedcamFileIndex {
public:
    static constexpr const char16_t* kFileName = u"index.ind";
    // Larger indexes are not read: even a world's list is far below this.
    static constexpr std::uint64_t kMaxFileBytes = 4u << 20;
    // The longest name taken from the index.
    static constexpr std::uint32_t kMaxNameLength = 128;

    // The head of the file at path; invalid when it cannot be read.
    static SpeedcamIndexHeader readHeader(const os::Path& path);
    // The listed files of a whole index file's bytes; false when the head is
    // invalid or the list cannot be parsed.
    static bool parse(const std::uint8_t* data, std::size_t size, SpeedcamIndexHeader& header,
                      std::vector<ListedSpeedcamFile>& files);
    // parse over the file at path; false as well when it cannot be read or
    // is larger than kMaxFileBytes.
    static bool load(const os::Path& path, SpeedcamIndexHeader& header,
                     std::vector<ListedSpeedcamFile>& files);

    // A name made only of letters, digits, ".", "_" and "-", ending in
    // ".ysc", at most kMaxNameLength units.
    static bool isSafeFileName(const os::String& name);
    // The file name of a server path ("/" or "\" separating, one of them
    // allowed in front); empty when the path is refused: a segment that is
    // empty, "." or "..", or holds other characters than a safe name's, or a
    // last segment that is no safe name.
    static os::String fileNameOfServerPath(const os::String& path);
};

}  // namespace warnings
