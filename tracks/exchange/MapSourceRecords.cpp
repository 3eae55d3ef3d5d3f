/*
 * Reads and writes the basic pieces of MapSource files: little-endian numbers, zero-terminated
 * texts, record heads and the fixed header and trailer. RecordInput walks a window of a stream and
 * remembers the first failure, so a caller can read several fields in a row and ask once at the
 * end. Record heads are read through it, and decodeText and encodeText turn raw text bytes into
 * strings and back. A record is a 32-bit length, a type byte and the body; the length counts the
 * body alone.
 */
#include "tracks/exchange/MapSourceRecords.h"

#include <cstring>
#include <vector>

#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/system/Geo.h"
#include "base/text/Encoding.h"

namespace tracks {

namespace {

// Reads exactly count bytes from the stream's current position; false when
// the stream ends first.
bool readFully(os::InputStream& stream, void* out, std::uint32_t count) {
    auto* target = static_cast<std::uint8_t*>(out);
    while (count > 0) {
        // A stream may deliver less than asked for, so the loop goes on until all bytes are there;
        // 0 means the end.
        const std::uint32_t got = stream.read(target, count);
        if (got == 0) {
            return false;
        }
        target += got;
        count -= got;
    }
    return true;
}

// A UTF-8 text cut after keep bytes may end inside a sequence: the length of
// the longest prefix that ends on a sequence boundary.
std::size_t wholeUtf8Prefix(const std::string& bytes) {
    std::size_t end = bytes.size();
    std::size_t start = end;
    // Back over at most three continuation bytes to the lead byte.
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    // No lead byte was found: the text is empty or starts with continuation bytes. There is
    // nothing to cut back to, so it stays as it is.
    if (start == 0) {
        return end;
    }
    const auto lead = static_cast<unsigned char>(bytes[start - 1]);
    std::size_t need = 1;
    if (lead >= 0xF0) {
        need = 4;
    } else if (lead >= 0xE0) {
        need = 3;
    } else if (lead >= 0xC0) {
        need = 2;
    }
    // start - 1 is the lead byte's index. For 54 72 C3 the lead C3 needs 2 bytes and has 1, so the
    // result is 2 and the half character goes.
    return end - (start - 1) >= need ? end : start - 1;
}

}  // namespace

// The limit is pulled back to the stream's size, so a record length that claims too much cannot
// lead past the end. A start beyond the limit fails at once.
RecordInput::RecordInput(os::InputStream& stream, std::uint64_t position, std::uint64_t limit)
    : stream_(stream), position_(position), limit_(limit) {
    const std::uint64_t size = stream.size();
    if (limit_ > size) {
        limit_ = size;
    }
    if (position_ > limit_) {
        position_ = limit_;
        failed_ = true;
    }
}

// The limit itself is a valid target with nothing left to read. A refused seek keeps the old
// position, and a good one does not clear an earlier failure.
void RecordInput::seek(std::uint64_t position) {
    if (position > limit_) {
        failed_ = true;
        return;
    }
    position_ = position;
}

bool RecordInput::skip(std::uint64_t count) {
    if (failed_ || count > remaining()) {
        failed_ = true;
        return false;
    }
    position_ += count;
    return true;
}

// On failure the output is zeroed and the position stays, so the number readers built on this
// return 0, not leftover memory.
bool RecordInput::bytes(void* out, std::uint32_t count) {
    if (failed_ || count > remaining()) {
        failed_ = true;
        std::memset(out, 0, count);
        return false;
    }
    if (count == 0) {
        return true;
    }
    // Positions the stream anew for every read, so other users of the same stream may move it in
    // between.
    stream_.seek(static_cast<std::int64_t>(position_), os::kSeekBegin);
    if (!readFully(stream_, out, count)) {
        failed_ = true;
        std::memset(out, 0, count);
        return false;
    }
    position_ += count;
    return true;
}

std::uint8_t RecordInput::u8() {
    std::uint8_t b = 0;
    bytes(&b, 1);
    return b;
}

std::uint16_t RecordInput::u16() {
    std::uint8_t b[2];
    bytes(b, 2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t RecordInput::u32() {
    std::uint8_t b[4];
    bytes(b, 4);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

double RecordInput::f64() {
    std::uint8_t b[8];
    bytes(b, 8);
    std::uint64_t bits = 0;
    // Starts with the highest byte, b[7], so the value comes out right whatever the byte order of
    // the machine.
    for (int i = 7; i >= 0; --i) {
        bits = bits << 8 | b[i];
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A zero flag uses up one byte, with no value behind it. False means absent or failed; failed()
// tells them apart.
bool RecordInput::optionalDouble(double& value) {
    value = 0;
    if (u8() == 0) {
        return false;
    }
    value = f64();
    return !failed_;
}

// Keeps at most keep bytes but moves past the whole text. With 100 bytes and keep 80, the first
// chunk gives 64, the second has room for 16, and the position ends at 101, behind the zero.
bool RecordInput::text(std::string& out, std::uint32_t keep) {
    out.clear();
    if (failed_) {
        return false;
    }
    // Read in small chunks: a text is usually short, and a long run without a
    // zero is skipped without keeping it.
    char chunk[64];
    for (;;) {
        const std::uint64_t left = remaining();
        if (left == 0) {
            failed_ = true;
            out.clear();
            return false;
        }
        const auto count = static_cast<std::uint32_t>(left < sizeof chunk ? left : sizeof chunk);
        const std::uint64_t at = position_;
        if (!bytes(chunk, count)) {
            out.clear();
            return false;
        }
        const void* zero = std::memchr(chunk, 0, count);
        const std::uint32_t used =
            zero ? static_cast<std::uint32_t>(static_cast<const char*>(zero) - chunk) : count;
        if (out.size() < keep) {
            const std::size_t room = keep - out.size();
            out.append(chunk, used < room ? used : room);
        }
        if (zero) {
            // The chunk may have read into the next field, so the position is set back to just
            // behind the zero.
            position_ = at + used + 1;
            return true;
        }
    }
}

// The window is exactly the five bytes of a head. When it returns false, the fields may be partly
// filled and must not be used.
bool readRecordHead(os::InputStream& stream, std::uint64_t position, RecordHead& head) {
    RecordInput input(stream, position, position + 5);
    head.start = position;
    head.length = input.u32();
    head.type = static_cast<char>(input.u8());
    return !input.failed();
}

os::String decodeText(const std::string& bytes, bool utf8) {
    if (bytes.empty()) {
        return os::String();
    }
    if (utf8) {
        return os::fromUtf8(bytes.data(), wholeUtf8Prefix(bytes));
    }
    return os::fromCodePage(bytes.data(), bytes.size());
}

std::string encodeText(const os::String& text, bool utf8, std::size_t maxBytes) {
    const std::size_t units = text.length();
    // Four bytes a unit covers every UTF-8 form and every code page.
    std::vector<char> buffer(units * 4 + 1);
    std::size_t written = 0;
    if (utf8) {
        written = os::toUtf8(text, buffer.data(), buffer.size());
    } else {
        written = os::toCodePage(text, buffer.data(), buffer.size());
    }
    // The count includes the closing zero, which is not part of the result.
    std::size_t length = written > 0 ? written - 1 : 0;
    if (length > maxBytes) {
        length = maxBytes;
    }
    std::string bytes(buffer.data(), length);
    if (utf8) {
        // Cutting at maxBytes can split a character: four bytes 54 72 C3 A4 cut to 3 leave a lone
        // C3, which is dropped too.
        bytes.resize(wholeUtf8Prefix(bytes));
    }
    return bytes;
}

float semicirclesToDegrees(std::int32_t semicircles) {
    return static_cast<float>(os::geo::unitsToDegrees(semicirclesToUnits(semicircles)));
}

std::int32_t degreesToSemicircles(float degrees) {
    return unitsToSemicircles(os::geo::degreesToUnits(degrees));
}

namespace {

// "OV", the build date and the build time of the 'A' record.
constexpr char kApplicationTexts[] = "OV\0Jan  1 2026\0";

void writeApplication(os::DataWriter& writer, std::uint16_t version, const char* time) {
    // 26 bytes of body: 2 for the version, 15 for the two texts with their zeros and 9 for the
    // time. A text of another length needs a new number here.
    writer.writeU32(0x1A);
    writer.writeBytes("A", 1);
    writer.writeU16(version);
    writer.writeBytes(kApplicationTexts, sizeof kApplicationTexts - 1);
    // Nine bytes are taken whatever is passed, so time must be eight characters and a zero.
    writer.writeBytes(time, 9);
}

}  // namespace

void writeMpsHeader(os::DataWriter& writer) {
    writer.writeBytes("MsRcd\0", 6);
    writer.writeU32(2);
    // The type 'D' followed by a 16-bit version number: 'h' is 104 here, and the 'm' in the
    // database header is 109.
    writer.writeBytes("Dh\0", 3);
    writeApplication(writer, 413, "12:00:00");
}

void writeGdbHeader(os::DataWriter& writer) {
    writer.writeBytes("MsRcf\0", 6);
    writer.writeU32(2);
    writer.writeBytes("Dm\0", 3);
    writeApplication(writer, 600, "11:59:59");
    // Ten bytes, with the closing zero. They stand outside any record, without a head.
    writer.writeBytes("MapSource", 10);
}

void writeTrailer(os::DataWriter& writer) {
    writer.writeU32(2);
    writer.writeBytes("V\0\x01", 3);
}

void writeDouble(os::DataWriter& writer, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writer.writeU64(bits);
}

// The bytes must not contain a zero themselves, because RecordInput::text would end the text
// there.
void writeTerminated(os::DataWriter& writer, const std::string& bytes) {
    writer.writeBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    writer.writeBytes("", 1);
}

}  // namespace tracks
