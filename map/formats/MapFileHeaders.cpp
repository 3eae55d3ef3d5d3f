/*
 * Decodes the container and map headers from a stream. The container keeps decoded words and a
 * validity flag, and its seeks compute from the last read, so a read must come first; the map
 * header keeps raw bytes, which its accessors decode on demand.
 */
#include "map/formats/MapFileHeaders.h"

#include <cstring>

#include "base/streams/Stream.h"
#include "base/system/Exception.h"

namespace map {

namespace {

std::uint32_t wordAt(const std::uint8_t* b) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would not
    // fit after the shift by 24.
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// "GYM3" as the little-endian word it is read as.
constexpr std::uint32_t kContainerMagic = 0x334D5947;

// A stream may hand out fewer bytes than asked per call, so it is asked
// until it has nothing more.  What did not come stays zero.
std::uint32_t readUpTo(os::InputStream& stream, std::uint8_t* buffer, std::uint32_t count) {
    std::memset(buffer, 0, count);
    std::uint32_t got = 0;
    while (got < count) {
        const std::uint32_t n = stream.read(buffer + got, count - got);
        // Zero bytes is taken as the end; without this a short stream would loop forever.
        if (n == 0) break;
        got += n;
    }
    return got;
}

void throwUnreadable() { throw os::IOException(u"Cannot read ym3 header"); }

}  // namespace

// --- container header ---

bool MapContainerHeader::read(os::InputStream& stream) {
    // A version 0 header does not set these again, so a reused object would keep an earlier
    // header's words.
    word12_ = 0;
    word16_ = 0;
    word20_ = 0;
    valid_ = false;
    std::uint8_t b[kLongSize];
    stream.seek(0, os::kSeekBegin);
    const std::uint32_t got = readUpTo(stream, b, kShortSize);
    magic_ = wordAt(b);
    version_ = wordAt(b + 4);
    word8_ = wordAt(b + 8);
    bool valid = got == kShortSize && magic_ == kContainerMagic && version_ <= kMaxVersion;
    if (valid && version_ != 0) {
        // The long form is read again from the start, since readUpTo zeroes the whole buffer
        // first. Cut at 20 bytes, it leaves word20_ at 0 and the header invalid.
        stream.seek(0, os::kSeekBegin);
        valid = readUpTo(stream, b, kLongSize) == kLongSize;
        word12_ = wordAt(b + 12);
        word16_ = wordAt(b + 16);
        word20_ = wordAt(b + 20);
    }
    valid_ = valid;
    return valid_;
}

bool MapContainerHeader::isValid(std::uint32_t maximumVersion) const {
    return valid_ && magic_ == kContainerMagic && version_ <= maximumVersion;
}

std::uint32_t MapContainerHeader::size(os::InputStream& stream) {
    check(stream);
    return headerSize();
}

void MapContainerHeader::check(os::InputStream& stream) {
    read(stream);
    if (!isValid(kMaxVersion)) throwUnreadable();
}

void MapContainerHeader::seekBehindContent(os::InputStream& stream) const { seekToTrailerWord(stream, 0); }

void MapContainerHeader::seekToTrailerWord(os::InputStream& stream, std::uint32_t i) const {
    // Version 1 with 208 bytes of content and i = 2 gives 24 + 208 + 8 = 240. The 64-bit sum keeps
    // a length near 2^32 from wrapping.
    const std::uint64_t at = std::uint64_t{headerSize()} + contentLength() + std::uint64_t{4} * i;
    stream.seek(static_cast<std::int64_t>(at), os::kSeekBegin);
}

// --- map header ---

bool MapFileHeader::read(os::InputStream& stream) {
    bytesRead_ = readUpTo(stream, bytes_.data(), kSize);
    return hasKnownMagic() && boundsInOrder();
}

bool MapFileHeader::magicIs(const char* magic) const { return std::memcmp(bytes_.data(), magic, 4) == 0; }

bool MapFileHeader::isVectorMap() const { return magicIs("GYRM"); }
bool MapFileHeader::is3dModel() const { return magicIs("GY3d"); }
bool MapFileHeader::isRasterTexture() const { return magicIs("GYRx"); }
bool MapFileHeader::hasKnownMagic() const { return isVectorMap() || is3dModel() || isRasterTexture(); }

bool MapFileHeader::isRoutingMapWithoutDataOffset() const {
    return isVectorMap() && isRoutingMap() && dataOffset() == 0;
}

bool MapFileHeader::sameRelease(const MapFileHeader& a, const MapFileHeader& b) {
    return a.identity() == b.identity() && a.releaseYear() == b.releaseYear() &&
           a.releaseMonth() == b.releaseMonth() && a.releaseDay() == b.releaseDay();
}

// The shift rounds down, so -3 becomes -2.
os::Rect MapFileHeader::bounds() const { return os::Rect(x0() >> 1, y0() >> 1, x1() >> 1, y1() >> 1); }

std::uint32_t MapFileHeader::word(std::size_t offset) const {
    // Tested without adding to offset, so a huge one cannot wrap past the check; 204 is the last
    // that fits.
    if (offset > kSize - 4) return 0;
    return wordAt(bytes_.data() + offset);
}

std::uint16_t MapFileHeader::half(std::size_t offset) const {
    // Unlike word, this has no range test: offset must be at most 206.
    return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
}

}  // namespace map
