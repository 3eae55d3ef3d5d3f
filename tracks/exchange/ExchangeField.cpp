/*
 * Reads and writes single fields of comma-separated lines. A reader alternates next, which finds
 * where a field ends, with read, which decodes the bytes before that point; the writers put out
 * bare fields and leave separators to the caller. A comma inside text travels as one substitute
 * byte, put in by writeText and turned back by read, so next can split on plain commas without
 * quoting rules.
 */
#include "tracks/exchange/ExchangeField.h"

#include <cmath>
#include <cstddef>

#include "base/collections/Vector.h"
#include "base/streams/DataWriter.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"

namespace tracks {

namespace {

constexpr char kComma = ',';
constexpr unsigned char kEscapedComma = 0xD1;
// Also sizes the buffer in writeDigits, whose callers pass their digit count through decimalCount
// first.
constexpr std::int32_t kMaxDecimals = 5;

bool isTrailingBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

std::int32_t decimalCount(std::int32_t decimals) {
    if (decimals < 0) {
        return 0;
    }
    return decimals <= kMaxDecimals ? decimals : kMaxDecimals;
}

// Files hold 32-bit integer parts; converting NaN, infinity or anything at or
// past 2^32 to an unsigned integer is undefined, so such values are held to
// the range instead (NaN counts as 0).
std::uint32_t clampToUnsigned(double value) {
    // Negated so that NaN, for which > is false, returns here instead of reaching the cast.
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= 4294967295.0) {
        return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

void writeChar(os::DataWriter& writer, char c) { writer.writeBytes(&c, 1); }

// Exactly count digits of value, with leading zeros.
void writeDigits(os::DataWriter& writer, std::uint32_t value, std::int32_t count) {
    char digits[kMaxDecimals];
    for (std::int32_t i = count - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    writer.writeBytes(digits, static_cast<std::uint32_t>(count));
}

}  // namespace

const char* ExchangeField::next(const char* position, const char* end) {
    for (const char* p = position; p < end; ++p) {
        if (*p == kComma) {
            return p + 1;
        }
    }
    return end;
}

void ExchangeField::read(const char* start, const char* end, os::String& text) {
    // The byte taken off is the field's comma: "ab," spans 3 bytes and leaves 2. An empty range is
    // caught first because 0 - 1 would wrap to a huge size_t.
    std::size_t length = start && end > start ? static_cast<std::size_t>(end - start) - 1 : 0;
    while (length > 0 && isTrailingBlank(start[length - 1])) {
        --length;
    }
    text = os::fromCodePage(start, length);

    // Decoding may stop early (the system code page ends at a zero byte), so
    // only the bytes that became characters are counted.
    const std::uint32_t decoded = text.length();
    std::uint32_t commas = 0;
    std::uint32_t others = 0;
    for (std::uint32_t i = 0; i < decoded; ++i) {
        const auto byte = static_cast<unsigned char>(start[i]);
        if (byte == kEscapedComma) {
            ++commas;
        } else if (byte >= 0x80) {
            ++others;
        }
    }
    // The bytes D1 E5 78 hold one other high byte, so D1 becomes a comma; D1 E5 F0 hold two, and
    // D1 stays a letter.
    if (commas == 0 || others >= 2) {
        return;
    }
    // Byte i and character i are taken as the same position, which holds while each byte decodes
    // to one character.
    for (std::uint32_t i = 0; i < decoded; ++i) {
        if (static_cast<unsigned char>(start[i]) == kEscapedComma) {
            *text.charAt(i) = u',';
        }
    }
}

void ExchangeField::writeUnsigned(os::DataWriter& writer, std::uint32_t value) {
    char digits[10];
    std::uint32_t count = 0;
    // The lowest digit comes out first, so the buffer fills from its end. Ten places just hold
    // 4294967295, and testing after the first pass lets 0 give one digit.
    do {
        digits[sizeof digits - 1 - count] = static_cast<char>('0' + value % 10);
        value /= 10;
        ++count;
    } while (value != 0);
    writer.writeBytes(digits + sizeof digits - count, count);
}

void ExchangeField::writeText(os::DataWriter& writer, const os::String& text, std::uint32_t maxLength) {
    if (text.isEmpty()) {
        return;
    }
    os::Vector<char> buffer;
    // A refused buffer writes nothing: the field stays empty.
    if (!buffer.resizeNoInit(3 * text.length() + 1)) {
        return;
    }
    const std::size_t written = os::toCodePage(text, buffer.data(), buffer.size());
    // The count from toCodePage includes a terminator, which is not part of the field.
    std::uint32_t count = written > 0 ? static_cast<std::uint32_t>(written - 1) : 0;
    if (count > maxLength) {
        count = maxLength;
    }
    char* bytes = buffer.data();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            bytes[i] = ' ';
        } else if (bytes[i] == kComma) {
            bytes[i] = static_cast<char>(kEscapedComma);
        }
    }
    writer.writeBytes(bytes, count);
}

void ExchangeField::writeFloat(os::DataWriter& writer, float value, std::int32_t decimals) {
    if (value < 0.0f) {
        writeChar(writer, '-');
        value = -value;
    }
    const std::int32_t n = decimalCount(decimals);
    const auto scale = static_cast<float>(std::pow(10.0, n));
    value = value + 0.5f / scale;
    const float whole = std::floor(value);
    writeUnsigned(writer, clampToUnsigned(whole));
    writeChar(writer, '.');
    // For infinity the subtraction gives NaN, which clampToUnsigned turns into 0, so the decimals
    // are zeros.
    writeDigits(writer, clampToUnsigned(std::floor((value - whole) * scale)), n);
}

void ExchangeField::writeDouble(os::DataWriter& writer, double value, std::int32_t decimals) {
    if (value < 0.0) {
        writeChar(writer, '-');
        value = -value;
    }
    const std::int32_t n = decimalCount(decimals);
    const auto scale = static_cast<double>(static_cast<float>(std::pow(10.0, n)));
    // Adding half a unit of the last place before the split lets a carry reach the integer part:
    // 2.9999999 with 3 decimals becomes about 3.0005, so whole is 3 and the digits are 000.
    value = value + 0.5 / scale;
    const double whole = std::trunc(value);
    writeUnsigned(writer, clampToUnsigned(whole));
    writeChar(writer, '.');
    writeDigits(writer, clampToUnsigned(std::trunc((value - whole) * scale)), n);
}

}  // namespace tracks
