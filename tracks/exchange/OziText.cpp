/*
 * Loads a whole comma file into memory and hands it out as lines, and a line as fields. OziText
 * owns the bytes; lines and fields are pointers into its buffer, so they are valid only as long as
 * it is. A caller moves on by passing the end of one line as the start of the next, and OziFields
 * reads the columns strictly from left to right.
 */
#include "tracks/exchange/OziText.h"

#include <cstddef>
#include <cstring>

#include "base/streams/Stream.h"
#include "base/text/NumberParse.h"
#include "base/text/String.h"
#include "tracks/exchange/ExchangeField.h"

namespace tracks {

namespace {

constexpr std::uint32_t kChunk = 64 * 1024;
constexpr char kWgs84[] = "WGS 84";

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

OziFields::OziFields(const OziLine& line)
    : position_(line.begin), end_(line.end), done_(line.begin == line.end) {}

bool OziFields::next(const char*& begin, const char*& after) {
    if (done_) {
        return false;
    }
    begin = position_;
    after = ExchangeField::next(position_, end_);
    // A line whose last byte is a comma has no field after it.
    done_ = after == end_;
    position_ = after;
    return true;
}

// Counts what next would still give, without consuming it: a,b,c leaves 3, and a,b, leaves 2
// because the final comma opens no field.
std::uint32_t OziFields::remaining() const {
    if (done_) {
        return 0;
    }
    std::uint32_t count = 1;
    for (const char* p = position_; p < end_; ++p) {
        if (*p == ',' && p + 1 < end_) {
            ++count;
        }
    }
    return count;
}

bool OziFields::skip(std::uint32_t count) {
    const char* begin;
    const char* after;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!next(begin, after)) {
            return false;
        }
    }
    return true;
}

// False means either no field left or a failed parse; in the second case the field is consumed all
// the same, so the next read goes on with the following column.
bool OziFields::readDouble(double& value) {
    const char* begin;
    const char* after;
    if (!next(begin, after)) {
        return false;
    }
    const char* stop;
    return os::parseDoubleAnsi(begin, after, stop, value);
}

bool OziFields::readFloat(float& value) {
    const char* begin;
    const char* after;
    if (!next(begin, after)) {
        return false;
    }
    const char* stop;
    return os::parseFloatAnsi(begin, after, stop, value);
}

bool OziFields::readUnsigned(std::uint32_t& value) {
    const char* begin;
    const char* after;
    if (!next(begin, after)) {
        return false;
    }
    const char* stop;
    return os::parseUIntAnsi(begin, after, stop, value);
}

bool OziFields::readText(os::String& text) {
    const char* begin;
    const char* after;
    if (!next(begin, after)) {
        return false;
    }
    ExchangeField::read(begin, after, text);
    return true;
}

OziText::OziText(os::InputStream& stream) {
    // The size a stream reports is only a hint: what can be read decides.
    std::size_t used = 0;
    for (;;) {
        bytes_.resize(used + kChunk);
        const std::uint32_t got = stream.read(bytes_.data() + used, kChunk);
        if (got == 0) {
            break;
        }
        // A read may return less than a chunk, so the next one starts right after the bytes
        // received; the buffer is trimmed once a read gives 0.
        used += got;
    }
    bytes_.resize(used);
    fileSize_ = used;
    // The added feed is not counted in fileSize_, and lineAt relies on it: memchr then finds an
    // end even for a last line without one.
    if (bytes_.empty() || bytes_.back() != '\n') {
        bytes_.push_back('\n');
    }
}

bool OziText::lineAt(const char* position, OziLine& line) const {
    if (position < begin() || position >= end()) {
        return false;
    }
    const void* feed = std::memchr(position, '\n', static_cast<std::size_t>(end() - position));
    line.begin = position;
    line.end = static_cast<const char*>(feed) + 1;
    return true;
}

std::int32_t OziText::progress(const char* position, std::int32_t scale) const {
    if (fileSize_ == 0) {
        return 0;
    }
    std::size_t at = position > begin() ? static_cast<std::size_t>(position - begin()) : 0;
    // The end of the buffer can lie one byte past the file size because of the added feed.
    if (at > fileSize_) {
        at = fileSize_;
    }
    // With 50 of 200 bytes and a scale of 100 this gives 25. The product is 64-bit because
    // position times scale can exceed 32 bits.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(at) * scale /
                                     static_cast<std::int64_t>(fileSize_));
}

bool OziText::isWgs84(const char* begin, const char* end) {
    std::size_t length = 0;
    while (begin + length < end && begin[length] != ',' && begin[length] != '\r' && begin[length] != '\n') {
        ++length;
    }
    return length <= sizeof kWgs84 - 1 && std::memcmp(begin, kWgs84, length) == 0;
}

bool OziText::startsWithNoCase(const char* begin, const char* end, const char* literal) {
    const std::size_t length = std::strlen(literal);
    if (static_cast<std::size_t>(end - begin) < length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (lowerAscii(begin[i]) != lowerAscii(literal[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace tracks
