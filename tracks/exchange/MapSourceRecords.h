// The record layer shared by the MapSource and Garmin GPS database readers
// and writers: bounded reads over the file, the record heads, the texts in
// the code page or UTF-8, and the fixed header and trailer bytes.
#pragma once

#include <cstdint>
#include <string>

#include "base/text/String.h"

namespace os {
class DataWriter;
class InputStream;
}  // namespace os

namespace tracks {

// Byte access to [start, limit) of a stream.  A read that would pass the
// limit reads nothing, leaves the position and marks the input failed, so a
// damaged count can never take a reader beyond its record or the file.
class RecordInput {
public:
    RecordInput(os::InputStream& stream, std::uint64_t position, std::uint64_t limit);

    bool failed() const { return failed_; }
    std::uint64_t position() const { return position_; }
    std::uint64_t limit() const { return limit_; }
    std::uint64_t remaining() const { return limit_ - position_; }
    // A position within [0, limit]; beyond it the input fails.
    void seek(std::uint64_t position);
    bool skip(std::uint64_t count);

    bool bytes(void* out, std::uint32_t count);
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::int32_t s32() { return static_cast<std::int32_t>(u32()); }
    double f64();
    // A presence byte (any non-zero value counts) and, only when present,
    // the double behind it.
    bool optionalDouble(double& value);
    // The bytes of a zero-terminated text, the zero consumed; at most keep of
    // them are kept and the rest up to the zero skipped.  Failed (and out
    // empty) when no zero comes before the limit.
    bool text(std::string& out, std::uint32_t keep);

private:
    os::InputStream& stream_;
    std::uint64_t position_;
    std::uint64_t limit_;
    bool failed_ = false;
};

// The head of a record: a 32-bit body length and a type letter.
struct RecordHead {
    std::uint64_t start = 0;  // the position of the length
    std::uint32_t length = 0;
    char type = 0;
    // start + 5 + length, whatever a reader makes of the body.
    std::uint64_t next() const { return start + 5 + length; }
    std::uint64_t body() const { return start + 5; }
};

// The head at position; false when fewer than five bytes are left.
bool readRecordHead(os::InputStream& stream, std::uint64_t position, RecordHead& head);

// The first record of every file.
constexpr std::uint64_t kFirstRecord = 6;
// Versions of the database's 'D' record: up to 108 the texts are in the code
// page and the older layout holds; above it UTF-8 and the later layout.
constexpr std::uint16_t kGdbCodePageVersion = 108;
constexpr std::uint16_t kGdbWrittenVersion = 109;
// The oldest MapSource document version whose waypoints are read.
constexpr std::uint16_t kMpsOldestVersion = 103;

// Text bytes as the file holds them: UTF-8 or the 8-bit code page.  Bytes
// cut off in the middle of a UTF-8 sequence are dropped rather than losing
// the whole text.
os::String decodeText(const std::string& bytes, bool utf8);
// At most maxBytes bytes of the text, without a terminator.
std::string encodeText(const os::String& text, bool utf8, std::size_t maxBytes);

// Semicircles (2^31 to 180 degrees) are map units doubled.
inline std::int32_t unitsToSemicircles(std::int32_t units) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(units) << 1);
}
inline std::int32_t semicirclesToUnits(std::int32_t semicircles) { return semicircles >> 1; }
float semicirclesToDegrees(std::int32_t semicircles);
std::int32_t degreesToSemicircles(float degrees);

// The fixed 44-byte MapSource header and 54-byte database header, and the
// 7-byte trailer of both.
void writeMpsHeader(os::DataWriter& writer);
void writeGdbHeader(os::DataWriter& writer);
void writeTrailer(os::DataWriter& writer);

void writeDouble(os::DataWriter& writer, double value);
// The text's bytes and a zero byte.
void writeTerminated(os::DataWriter& writer, const std::string& bytes);

}  // namespace tracks
