/*
 * Decodes little-endian numbers, length-prefixed strings and UTF-8 or UTF-16 text from an input
 * stream. Numbers are read straight from the stream, while text passes from nextByte through one
 * of two character decoders to the string and line readers. mode_ selects the decoder, and in
 * detect mode the first UTF-16 pair settles the byte order for later calls too. The string readers
 * build their result in a local and swap it into out at the end, whereas readLine fills out as it
 * goes.
 */
#include "base/streams/DataReader.h"

#include <bit>

#include "base/streams/Stream.h"
#include "base/text/String.h"

namespace os {

namespace {

// Goes from the last byte to the first, so p[0] ends up lowest whatever the byte order of the
// machine: 34 12 gives 0x12, then 0x1234.
std::uint64_t littleEndian(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

}  // namespace

DataReader DataReader::DataReaderAt(InputStream& stream, std::int64_t offset) {
    DataReader reader(stream);
    stream.seek(offset, kSeekBegin);
    return reader;
}

std::uint8_t DataReader::readU8() {
    std::uint8_t b = 0;
    stream_->read(&b, 1);
    return b;
}

std::uint16_t DataReader::readU16() {
    std::uint8_t b[2] = {0, 0};
    stream_->read(b, 2);
    return std::uint16_t(littleEndian(b, 2));
}

std::int16_t DataReader::readS16() { return std::int16_t(readU16()); }

std::uint32_t DataReader::readU24() {
    std::uint8_t b[3] = {0, 0, 0};
    stream_->read(b, 3);
    return std::uint32_t(littleEndian(b, 3));
}

std::uint32_t DataReader::readU32() {
    std::uint8_t b[4] = {0, 0, 0, 0};
    stream_->read(b, 4);
    return std::uint32_t(littleEndian(b, 4));
}

std::int32_t DataReader::readS32() { return std::int32_t(stream_->readUInt32()); }

std::uint64_t DataReader::readU64() {
    std::uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    stream_->read(b, 8);
    return littleEndian(b, 8);
}

// Seven bits a byte, lowest group first; a set top bit means that more follow. AC 02 gives 0x2C +
// (2 << 7) = 300.
std::uint32_t DataReader::readVarUInt() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t b = std::uint32_t(stream_->readByte());
        value |= (b & 0x7F) << (7 * i);
        if (!(b & 0x80)) return value;
    }
    // The fifth byte holds bits 28 to 31 and has no continuation bit.
    return value | std::uint32_t(stream_->readByte()) << 28;
}

void DataReader::readString(String& out, bool longLength) {
    // Counts UTF-16 units, not bytes.
    const std::uint32_t length = longLength ? stream_->readUInt32() : readU8();
    // The length comes from the file: the text grows with what actually
    // arrives, so a damaged length cannot make us reserve gigabytes.
    constexpr std::uint32_t kChunk = 16384;
    String result;
    std::uint32_t done = 0;
    while (done < length) {
        const std::uint32_t chunk = length - done < kChunk ? length - done : kChunk;
        if (result.capacity() < done + chunk) {
            // Doubles the capacity, but no further than the stated length and no less than this
            // chunk needs. With exact reserves, 40000 units take 16384, 32768 and then 40000. The
            // 64-bit type keeps the doubling from wrapping.
            std::uint64_t grow = std::uint64_t(result.capacity()) * 2;
            if (grow > length) grow = length;
            if (grow < done + chunk) grow = done + chunk;
            result.reserve(std::uint32_t(grow));
        }
        result.resize(done + chunk, 0);
        // Fetched again for each chunk, because reserve may have moved the text.
        auto* bytes = reinterpret_cast<std::uint8_t*>(result.charAt(done));
        const std::uint32_t want = chunk * 2;
        std::uint32_t got = 0;
        // A read may return less than asked; only 0 counts as the end.
        while (got < want) {
            const std::uint32_t n = stream_->read(bytes + got, want - got);
            if (n == 0) break;
            got += n;
        }
        // Half a unit at the end is dropped: 7 bytes make 3 units.
        const std::uint32_t units = got / 2;
        if constexpr (std::endian::native != std::endian::little) {
            char16_t* p = result.charAt(done);
            // Works in place: each unit is put together from its own two bytes before it
            // overwrites them.
            for (std::uint32_t i = 0; i < units; ++i) p[i] = char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        }
        done += units;
        if (got < want) {
            // Cuts off the zeros that resize put where no data arrived.
            result.setLength(done);
            break;
        }
    }
    out.swap(result);
}

void DataReader::alignTo(std::uint32_t n) {
    if (n == 0) return;
    const std::int64_t position = stream_->tell();
    // For n = 4, position 6 gives a skip of 2. At position 8 the inner term is 4, and the outer
    // remainder turns it into 0 instead of a whole step.
    const std::int64_t skip = (n - position % n) % n;
    if (skip) stream_->seek(skip, kSeekCurrent);
}

namespace {

char16_t endOfData(bool* ended) {
    if (ended) *ended = true;
    return DataReader::kEndOfData;
}

}  // namespace

std::int32_t DataReader::nextByte() {
    if (stream_->atEnd()) return -1;
    return stream_->readByte();
}

char16_t DataReader::readUtf8Char(bool keepMarks, bool* ended) {
    if (ended) *ended = false;
    // The offsets of the classic reference converter: what the lead-byte
    // marks and continuation marks add up to for each sequence length.
    static constexpr std::uint32_t kOffsets[6] = {0, 0x3080, 0xE2080, 0x3C82080, 0xFA082080, 0x82082080};
    for (;;) {
        const std::int32_t lead = nextByte();
        if (lead < 0) return endOfData(ended);
        // Bytes 0x80 to 0xBF in the lead place count as single and come out as U+0080 to U+00BF.
        const int extra = lead < 0xC0   ? 0
                          : lead < 0xE0 ? 1
                          : lead < 0xF0 ? 2
                          : lead < 0xF8 ? 3
                          : lead < 0xFC ? 4
                                        : 5;
        std::uint32_t value = std::uint32_t(lead);
        for (int i = 0; i < extra; ++i) {
            const std::int32_t next = nextByte();
            if (next < 0) return endOfData(ended);
            value = value * 64 + std::uint32_t(next);
        }
        // The loop adds bytes with their marks still on, and one subtraction removes them all. E2
        // 82 AC adds up to 0xE412C; less 0xE2080 that is 0x20AC, the euro sign.
        value -= kOffsets[extra];
        // Skips the mark wherever it occurs, not just at the start.
        if (value == 0xFEFF && !keepMarks) continue;
        // The result is a single UTF-16 unit, so a character beyond that range, such as F0 9F 98
        // 80, becomes one U+FFFD after all its bytes were consumed.
        if (value > 0xFFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
        return char16_t(value);
    }
}

char16_t DataReader::readUtf16Char(bool keepMarks, bool* ended) {
    if (ended) *ended = false;
    for (;;) {
        const std::int32_t first = nextByte();
        // A lone last byte is dropped.
        if (first < 0 || stream_->atEnd()) return endOfData(ended);
        const std::int32_t second = nextByte();
        if (second < 0) return endOfData(ended);
        if (mode_ == kUtf16Detect) {
            // FE FF read low byte first is 0xFFFE, which means big-endian. Any other pair settles
            // on little-endian, and the pair is still decoded below, so text without a mark loses
            // nothing.
            mode_ = char16_t(first | second << 8) == 0xFFFE ? kUtf16BigEndian : kUtf16LittleEndian;
        }
        const char16_t c =
            mode_ == kUtf16BigEndian ? char16_t(first << 8 | second) : char16_t(first | second << 8);
        if ((c == 0xFEFF || c == 0xFFFE) && !keepMarks) continue;
        return c;
    }
}

char16_t DataReader::readChar() { return mode_ == kUtf8 ? readUtf8Char() : readUtf16Char(); }

namespace {

// Appends a character, doubling the capacity from 16 as needed.
void appendDoubling(String& s, char16_t c) {
    const std::uint32_t capacity = s.capacity();
    if (s.length() == capacity) s.reserve(capacity ? capacity * 2 : 16);
    s.appendChar(c);
}

}  // namespace

void DataReader::readTerminated(String& out, std::uint32_t maxCount) {
    String result;
    for (std::uint32_t i = 0; i < maxCount; ++i) {
        const char16_t c = readUtf8Char();
        // The terminator is consumed but not stored. When maxCount is reached first, the stream
        // stays right behind the last character taken.
        if (c == 0 || c == kEndOfData) break;
        appendDoubling(result, c);
    }
    out.swap(result);
}

void DataReader::readUtf16Chars(String& out, std::uint32_t maxCount) {
    String result;
    for (std::uint32_t i = 0; i < maxCount; ++i) {
        const char16_t c = readUtf16Char();
        if (c == 0 || c == kEndOfData) break;
        appendDoubling(result, c);
    }
    out.swap(result);
}

void DataReader::readStringByMode(String& out, std::uint32_t maxCount) {
    if (mode_ == kUtf8) {
        readTerminated(out, maxCount);
    } else if (mode_ >= kUtf16Detect && mode_ <= kUtf16LittleEndian) {
        readUtf16Chars(out, maxCount);
    } else {
        // A mode outside both groups reads nothing from the stream.
        out.release();
    }
}

void DataReader::readCharacters(String& out, std::uint32_t count) {
    String result;
    const bool utf16 = mode_ >= kUtf16Detect && mode_ <= kUtf16LittleEndian;
    if (mode_ == kUtf8 || utf16) {
        for (std::uint32_t i = 0; i < count; ++i) {
            // U+FFFF is a character like any other here, so the end is told
            // apart by the flag.
            bool ended = false;
            // Marks are kept and zeros do not stop the loop, so exactly count characters are taken
            // unless the data ends first.
            const char16_t c = utf16 ? readUtf16Char(true, &ended) : readUtf8Char(true, &ended);
            if (ended) break;
            appendDoubling(result, c);
        }
    }
    out.swap(result);
}

void DataReader::readLine(String& out) {
    out.release();
    char16_t buffer[255];
    std::uint32_t n = 0;
    // Each full buffer lands in out, whose capacity doubles when it runs
    // short: a long line costs linear time, not a copy of the line so far
    // for every buffer.
    auto flush = [&] {
        const std::uint32_t length = out.length();
        // Compares the free room with n. With exact reserves, full buffers of 255 take the
        // capacity to 255, 510 and 1020, and the fourth fits without a new reserve.
        if (out.capacity() - length < n) out.reserve(length + (length > n ? length : n));
        out.appendChars(buffer, n);
        n = 0;
    };
    auto store = [&](char16_t c) {
        // Empties a full buffer only when another character needs the room.
        if (n == sizeof(buffer) / sizeof(buffer[0])) flush();
        buffer[n++] = c;
    };
    bool heldReturn = false;
    for (;;) {
        const char16_t c = readChar();
        // The line end is consumed but not stored. An empty line and the end of data both leave
        // out empty.
        if (c == kEndOfData || c == 0 || c == u'\n') break;
        // A carriage return counts only when something other than the line
        // end follows it.
        if (heldReturn) store(u'\r');
        // In "a\r\r\n" the second return releases the first and is then held itself; the newline
        // drops it, so the line is "a\r".
        heldReturn = c == u'\r';
        if (!heldReturn) store(c);
    }
    // Brings over the last partial buffer. A return still held is left out, also when a zero or
    // the end of data came after it.
    if (n) flush();
}

}  // namespace os
