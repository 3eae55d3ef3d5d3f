/*
 * Turns numbers, strings and text into bytes and hands them to the output stream. Most methods
 * fill a small buffer on the stack and pass it on with OutputStream::writeAll, emptying it before
 * they return, so nothing is pending between calls. Text goes through writeStringRaw, which picks
 * writeChars or writeUtf16Chars by the mode; newLine, writeLine and vprint are built on it and so
 * follow the same mode and mark flag. The 8-bit methods writeAnsi and vprintAnsi bypass the mode
 * and write bytes as they are.
 */
#include "base/streams/DataWriter.h"

#include <bit>

#include "base/streams/Stream.h"
#include "base/text/Locale.h"
#include "base/text/Printf.h"
#include "base/text/String.h"

namespace os {

namespace {

// Shifting instead of copying memory gives the same bytes on any machine: 0x1234 with n 2 becomes
// 34 12.
void putLittleEndian(std::uint8_t* p, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i, v >>= 8) p[i] = std::uint8_t(v);
}

// The range [start, end) of a text that a (start, count) pair names; count
// npos or past the end runs to the end.
void unitRange(const String& text, std::uint32_t start, std::uint32_t count, std::uint32_t& from,
               std::uint32_t& to) {
    const std::uint32_t length = text.length();
    // A start past the end is pulled back to the end, which gives an empty range.
    from = start < length ? start : length;
    // Compares count with what is left rather than adding first, because from + count could wrap.
    // Length 10, start 8 and count 5 give 5 > 2, so the range is 8 to 10.
    to = count == String::npos || count > length - from ? length : from + count;
}

}  // namespace

void DataWriter::writeRepeated(std::uint8_t byte, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) stream_->writeByte(byte);
}

void DataWriter::writeU16(std::uint16_t value) {
    std::uint8_t b[2];
    putLittleEndian(b, value, 2);
    OutputStream::writeAll(*stream_, b, 2);
}

void DataWriter::writeU32(std::uint32_t value) {
    std::uint8_t b[4];
    putLittleEndian(b, value, 4);
    OutputStream::writeAll(*stream_, b, 4);
}

void DataWriter::writeU64(std::uint64_t value) {
    std::uint8_t b[8];
    putLittleEndian(b, value, 8);
    OutputStream::writeAll(*stream_, b, 8);
}

void DataWriter::writeBytes(const void* data, std::uint32_t count) {
    OutputStream::writeAll(*stream_, data, count);
}

void DataWriter::writeVarUInt(std::uint32_t value) {
    // Five bytes are enough: four groups hold 28 bits and the fifth the remaining 4.
    std::uint8_t b[5];
    int n = 0;
    // 300 gives AC (0x2C with the top bit set) and leaves 2, which is written after the loop as
    // the final byte.
    for (; value > 127; value >>= 7) b[n++] = std::uint8_t((value & 0x7F) | 0x80);
    b[n++] = std::uint8_t(value);
    OutputStream::writeAll(*stream_, b, std::uint32_t(n));
}

// Writes the mark whether or not the write-mark flag is set; the flag is looked at in
// writeUtf16Chars. Unknown modes write nothing.
void DataWriter::writeMark() {
    static const std::uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
    static const std::uint8_t kBigEndianMark[] = {0xFE, 0xFF};
    static const std::uint8_t kLittleEndianMark[] = {0xFF, 0xFE};
    switch (mode_) {
    case kUtf8:
        OutputStream::writeAll(*stream_, kUtf8Mark, 3);
        break;
    case kUtf16BigEndian:
        OutputStream::writeAll(*stream_, kBigEndianMark, 2);
        break;
    case kUtf16LittleEndian:
        OutputStream::writeAll(*stream_, kLittleEndianMark, 2);
        break;
    default:
        break;
    }
}

void DataWriter::writeString(const String& text, bool longLength) {
    std::uint32_t length = text.length();
    if (longLength) {
        writeU32(length);
    } else {
        // Must come before the length byte, since the same variable also limits the units: a text
        // of 300 gives the byte 255 and 510 bytes of text.
        if (length > 255) length = 255;
        stream_->writeByte(std::uint8_t(length));
    }
    if (length == 0) return;
    // On a little-endian machine the units already lie in memory in the order to be written, so
    // they need no copy.
    if constexpr (std::endian::native == std::endian::little) {
        // Written in pieces so that the byte count never overflows.
        const char16_t* p = text.c_str();
        for (std::uint32_t done = 0; done < length;) {
            // 0x40000000 units are 0x80000000 bytes, which still fits 32 bits. Doubling a length
            // of 0x80000000 in one go would give 0.
            const std::uint32_t n = length - done < 0x40000000u ? length - done : 0x40000000u;
            OutputStream::writeAll(*stream_, p + done, n * 2);
            done += n;
        }
    } else {
        std::uint8_t buffer[512];
        const char16_t* p = text.c_str();
        for (std::uint32_t done = 0; done < length;) {
            std::uint32_t n = 0;
            // Fills up to 256 units, two bytes each, and moves n and done together, so the outer
            // loop goes on where this one stopped.
            for (; n < 256 && done < length; ++n, ++done) putLittleEndian(buffer + 2 * n, p[done], 2);
            OutputStream::writeAll(*stream_, buffer, n * 2);
        }
    }
}

void DataWriter::alignTo(std::uint32_t n) {
    // The remainder below would otherwise divide by zero.
    if (n == 0) return;
    const std::int64_t position = stream_->tell();
    static const std::uint8_t kZeros[64] = {};
    // The outer remainder turns a full n into 0 when the position is already aligned. With n 4,
    // position 5 needs (4 - 1) % 4 = 3 bytes and position 8 needs 4 % 4 = 0.
    for (std::int64_t left = (n - position % n) % n; left > 0;) {
        const std::uint32_t chunk = left < 64 ? std::uint32_t(left) : 64;
        OutputStream::writeAll(*stream_, kZeros, chunk);
        left -= chunk;
    }
}

std::uint32_t DataWriter::writeChars(const String& text, std::uint32_t start, std::uint32_t count) {
    std::uint32_t from, to;
    unitRange(text, start, count, from, to);
    const char16_t* p = text.c_str();
    std::uint8_t buffer[3 * 256];
    std::uint32_t n = 0;
    for (std::uint32_t i = from; i < to; ++i) {
        std::uint32_t c = p[i];
        // Units are encoded one by one: pairs are not joined.
        if (c >= 0xD800 && c <= 0xDBFF) c = 0xFFFD;
        if (c < 0x80) {
            buffer[n++] = std::uint8_t(c);
        } else if (c < 0x800) {
            // U+00E9 becomes C3 A9.
            buffer[n++] = std::uint8_t(0xC0 | c >> 6);
            buffer[n++] = std::uint8_t(0x80 | (c & 0x3F));
        } else {
            // U+20AC becomes E2 82 AC.
            buffer[n++] = std::uint8_t(0xE0 | c >> 12);
            buffer[n++] = std::uint8_t(0x80 | ((c >> 6) & 0x3F));
            buffer[n++] = std::uint8_t(0x80 | (c & 0x3F));
        }
        // Empties the buffer as soon as fewer than three bytes are free, so the longest encoding
        // of the next unit fits without a check.
        if (n > sizeof(buffer) - 3) {
            OutputStream::writeAll(*stream_, buffer, n);
            n = 0;
        }
    }
    if (n) OutputStream::writeAll(*stream_, buffer, n);
    // Counts units, not bytes, so that writeStringRaw can compare it with the text's length.
    return to - from;
}

std::uint32_t DataWriter::writeUtf16Chars(const String& text, std::uint32_t start, std::uint32_t count) {
    std::uint32_t from, to;
    unitRange(text, start, count, from, to);
    // Comes before the range is looked at, so an empty text still writes a mark. writeLine gets
    // two, one before the text and one before the line end.
    if (writeMark_) writeMark();
    const bool bigEndian = mode_ == kUtf16BigEndian;
    const char16_t* p = text.c_str();
    std::uint8_t buffer[512];
    std::uint32_t n = 0;
    for (std::uint32_t i = from; i < to; ++i) {
        const char16_t c = p[i];
        buffer[n++] = std::uint8_t(bigEndian ? c >> 8 : c);
        buffer[n++] = std::uint8_t(bigEndian ? c : c >> 8);
        // Equality is enough, as n grows by two and the size is even.
        if (n == sizeof(buffer)) {
            OutputStream::writeAll(*stream_, buffer, n);
            n = 0;
        }
    }
    if (n) OutputStream::writeAll(*stream_, buffer, n);
    return to - from;
}

bool DataWriter::writeStringRaw(const String& text) {
    switch (mode_) {
    case kUtf8:
        return writeChars(text, 0, String::npos) == text.length();
    case kUtf16BigEndian:
    case kUtf16LittleEndian:
        return writeUtf16Chars(text, 0, String::npos) == text.length();
    default:
        return false;
    }
}

bool DataWriter::newLine() { return writeStringRaw(lineEnd()); }

bool DataWriter::writeLine(const String& text) {
    const bool wrote = writeStringRaw(text);
    // newLine stands first so that the line end is written even when the text was not.
    return newLine() && wrote;
}

bool DataWriter::vprint(const char16_t* format, FormatArgList& args) {
    return writeStringRaw(String::vformatNew(format, args));
}

void DataWriter::writeAnsi(const char* text, std::int32_t count) {
    if (!text) return;
    // The count is tested before the byte is read, so a text of exactly count bytes needs no
    // terminating zero.
    for (std::int32_t i = 0; (count < 0 || i < count) && text[i]; ++i)
        stream_->writeByte(std::uint8_t(text[i]));
}

bool DataWriter::vprintAnsi(const char* format, FormatArgList& args) {
    // One more than the limit, for the terminating zero.
    char buffer[kPrintAnsiLimit + 1];
    const int n = formatCoreAnsi(buffer, int(sizeof(buffer)), format, args);
    // Formatting is finished before anything is written, so a failure leaves the stream unchanged.
    if (n < 0) return false;
    writeAnsi(buffer, n);
    return true;
}

}  // namespace os
