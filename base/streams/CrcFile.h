// Small data files framed with a CRC-32, so that a half-written or damaged
// file is never used:
//
//     "CRC2" (4 bytes) | payload | complemented CRC-32, little-endian (4 bytes)
//
// The CRC of "CRC2" files covers the tag and the payload.  Readers also
// accept "CRC1" files, whose CRC covers the payload only, and files without
// a tag, taken whole as the payload.  Files under 8 bytes are never accepted.
//
// Writers put COutputStreamCRC32 over a 4096-byte BufferedOutputStream over a
// truncating FileOutputStream on the path with ".tmp" added, and copy that
// file over the real one only after the stream was closed.
#pragma once

#include <cstdint>

#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/text/String.h"

namespace os {

class FileStreamSource;

class COutputStreamCRC32 : public OutputStream {
public:
    // Owns the target (deleted with this stream).  Writes the tag "CRC2",
    // which enters the CRC.
    explicit COutputStreamCRC32(OutputStream* target);
    // Closes, ignoring os::IOException, then deletes the target.
    ~COutputStreamCRC32() override;

    // Writes the check value and flushes the target, which stays open.
    // Later calls write nothing, and later writes are ignored.
    void close() override;
    const String& name() const override { return target_->name(); }
    // Nothing: the target is flushed by close.
    void flush() override {}
    void writeByte(std::uint8_t byte) override;
    // 0 once closed.
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    // The position within the payload.
    std::int64_t tell() override { return target_->tell() - 4; }
    // Always throws os::IOException.
    void seek(std::int64_t offset, std::int32_t origin) override;

private:
    OutputStream* target_;
    std::uint32_t crc_;
    bool closed_;
};

// A framed file, checked once when it is built, handing out streams over its
// payload.  Streams must be deleted before the source.
class CrcFileSource : public StreamSource {
public:
    // A checked source owned by the caller, or null when the file does not
    // exist, cannot be read or fails the check.
    static CrcFileSource* open(const String& path);

    // Checks the file; isValid() tells the result.  Read failures throw
    // os::IOException.
    explicit CrcFileSource(const String& path);
    ~CrcFileSource() override;

    // A window over [offset, offset + length) of the payload (length 0: to
    // its end); null when the source is not valid or the window does not lie
    // within the payload.
    InputStream* openStream(std::uint64_t offset, std::uint32_t length) override;
    // A new source for the path, which checks the file again.
    StreamSource* clone() override;
    // The payload size; 0 when not valid.
    std::uint64_t size() override;
    const String& name() const override { return path_; }

    bool isValid() const { return valid_; }
    // The file began with a "CRC1" or "CRC2" tag (and passed its check);
    // false for a file taken whole as the payload.
    bool hasTag() const { return valid_ && headerSize_ != 0; }

    // Checks a stream standing at 0.  With check, a "CRC1" or "CRC2" tag
    // makes the frame count (header and trailer 4 bytes each) and the CRC
    // must match; otherwise (or without check) the whole stream is payload
    // (header and trailer 0) and only has to be readable.  Streams under 8
    // bytes always fail.
    static bool verify(InputStream& stream, bool check, std::uint32_t& headerSize,
                       std::uint32_t& trailerSize);

private:
    String path_;
    FileStreamSource* fileSource_;
    bool valid_;
    std::uint32_t headerSize_;
    std::uint32_t trailerSize_;
    std::uint32_t fileSize_;
};

}  // namespace os
