/*
 * Turns a record into its fixed byte layout and back, and reads house numbers out of names.
 * write() picks the length from the object index alone, while read() checks length, magic and
 * version before it takes a field. Both walk the bytes with a running offset, so the puts and the
 * takes must keep the same order and widths.
 */
#include "screens/search/StreetObjectRecord.h"

#include <limits>

namespace screens {
namespace {

// Every field is a whole number of bytes wide and starts on a byte, so the
// low-bit-first stream is the fields' little-endian bytes one after another.
class RecordBytes {
public:
    explicit RecordBytes(std::uint8_t* out) : out_(out) {}
    // The buffer must hold the sum of the widths put: 27 bytes, or 31 with the house number.
    void put(std::uint32_t value, std::uint32_t bytes) {
        for (std::uint32_t i = 0; i < bytes; ++i) out_[at_++] = static_cast<std::uint8_t>(value >> (8 * i));
    }

private:
    std::uint8_t* out_;
    std::uint32_t at_ = 0;
};

class RecordReader {
public:
    explicit RecordReader(const std::uint8_t* bytes) : bytes_(bytes) {}
    std::uint32_t take(std::uint32_t bytes) {
        std::uint32_t value = 0;
        // Widened before the shift, so that a high byte moved up by 24 stays unsigned.
        for (std::uint32_t i = 0; i < bytes; ++i) value |= std::uint32_t{bytes_[at_++]} << (8 * i);
        return value;
    }

private:
    const std::uint8_t* bytes_;
    std::uint32_t at_ = 0;
};

}  // namespace

os::ByteBuffer StreetObjectRecord::write() const {
    os::ByteBuffer out;
    const std::uint32_t size = objectIndex == 0 ? kLongSize : kShortSize;
    std::uint8_t* bytes = out.assign(size, nullptr);
    if (bytes == nullptr) return out;
    RecordBytes w(bytes);
    w.put(kMagic, 4);
    // The constant, not the version member: a record read as version 1 is written back as version
    // 2.
    w.put(kVersion, 1);
    w.put(mapNumber, 4);
    w.put(objectIndex, 4);
    w.put(kind, 4);
    w.put(typeCode, 2);
    w.put(static_cast<std::uint32_t>(x), 4);
    w.put(static_cast<std::uint32_t>(y), 4);
    if (size == kLongSize) w.put(isNumberedHouse() ? houseNumber.value_or(0) : 0, 4);
    return out;
}

std::optional<StreetObjectRecord> StreetObjectRecord::read(const std::uint8_t* bytes, std::size_t length) {
    // Checked first because the takes below rely on it: they use 27 bytes, and the house number is
    // taken only from 31.
    if (bytes == nullptr || (length != kShortSize && length != kLongSize)) return std::nullopt;
    RecordReader r(bytes);
    if (r.take(4) != kMagic) return std::nullopt;
    StreetObjectRecord out;
    out.version = static_cast<std::uint8_t>(r.take(1));
    if (out.version != kVersion && out.version != kFirstVersion) return std::nullopt;
    out.mapNumber = r.take(4);
    out.objectIndex = r.take(4);
    out.kind = r.take(4);
    out.typeCode = static_cast<std::uint16_t>(r.take(2));
    out.x = static_cast<std::int32_t>(r.take(4));
    out.y = static_cast<std::int32_t>(r.take(4));
    if (out.version == kVersion && length == kLongSize && out.isNumberedHouse()) out.houseNumber = r.take(4);
    return out;
}

std::optional<std::uint32_t> StreetObjectRecord::houseNumberOf(const os::String& name) {
    std::uint32_t i = 0;
    const std::uint32_t n = name.length();
    while (i < n && (*name.charAt(i) == u' ' || *name.charAt(i) == u'\t')) ++i;
    if (i == n || *name.charAt(i) < u'0' || *name.charAt(i) > u'9') return std::nullopt;
    std::uint64_t value = 0;
    for (; i < n && *name.charAt(i) >= u'0' && *name.charAt(i) <= u'9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(*name.charAt(i) - u'0');
        // Tested after each digit, so value stays below 2^32 before the next step and the 64-bit
        // product cannot overflow.
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace screens
