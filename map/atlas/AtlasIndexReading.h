// Strict reading of an atlas index for the freshness checks and the
// sub-atlas reader: every read either gets all its bytes or throws
// os::EOFException, and every seek stays inside the stream, so a damaged
// index ends in the os::IOException those callers turn into "out of date"
// or "stop the creation", never in values made up from missing bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/IndexTextTables.h"

namespace os {
class InputStream;
}

namespace map {

// The index at offset of file (0 for an index file of its own, the container
// header's size for one inside a container), read through 4096-byte blocks;
// positions count from the index header.
std::unique_ptr<os::InputStream> openIndexStream(const os::String& file, std::uint64_t offset);

// "/" as "\": stored names may come with either separator.
os::String withBackslashes(const os::String& text);

class IndexStreamReader {
public:
    explicit IndexStreamReader(os::InputStream& stream) : stream_(stream) {}

    os::InputStream& stream() const { return stream_; }

    // The 156 header bytes at the stream's position, decoded.
    AtlasIndexHeader readHeader();
    void seek(std::uint64_t position);
    void skip(std::uint64_t count);
    // Throws unless count more bytes are there.
    void require(std::uint64_t count);
    void readBytes(void* buffer, std::uint32_t count);
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint32_t varUInt();
    // Zero-terminated UTF-8 (a byte order mark skipped, a bad sequence
    // gives U+FFFD).
    os::String utf8Text();

private:
    os::InputStream& stream_;
};

// The name store of an index's map file names, read over an index stream.
class IndexNameStore {
public:
    IndexNameStore(os::InputStream& stream, std::uint32_t alphabetPosition, std::uint32_t textPosition);
    // Throws os::EOFException when the text at offset does not read.
    void read(std::uint32_t offset, os::String& out);

private:
    os::InputStream& stream_;
    std::uint32_t textPosition_;
    IndexAlphabet alphabet_;
};

}  // namespace map
