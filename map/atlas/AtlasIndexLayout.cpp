/*
 * Converts the index header, map entries and file records between little-endian bytes and structs,
 * and computes the stamps that tie an index to its files. Each decoder and its encoder repeat the
 * same offsets, so a field must be moved in both. Header and entry decoding goes through a zeroed
 * full-size buffer, which lets shorter stored forms read as zeros in the fields they lack.
 * Positions and counts are passed on as stored, so checking them against the file is left to the
 * caller. The index stamp runs a CRC over the version and then each file record in order, and a
 * stamp is also mixed into the sub-atlas trailer key.
 */
#include "map/atlas/AtlasIndexLayout.h"

#include <algorithm>
#include <cstring>

#include "base/collections/ByteBuffer.h"
#include "base/system/Checksums.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "map/atlas/AtlasFileRecord.h"

namespace map {

namespace {

// Reads little-endian values at byte offsets, whatever the host's byte order or alignment. It
// neither owns the bytes nor knows their length, so the caller must guarantee that each offset
// lies inside them.
class Fields {
public:
    explicit Fields(const std::uint8_t* bytes) : p_(bytes) {}
    std::uint8_t u8(std::size_t at) const { return p_[at]; }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(p_[at] | (p_[at + 1] << 8)); }
    // Each byte is widened to unsigned first; a byte of 0x80 or more shifted by 24 as an int would
    // reach the sign bit.
    std::uint32_t u32(std::size_t at) const {
        return std::uint32_t{p_[at]} | (std::uint32_t{p_[at + 1]} << 8) | (std::uint32_t{p_[at + 2]} << 16) |
               (std::uint32_t{p_[at + 3]} << 24);
    }
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }

private:
    const std::uint8_t* p_;
};

// Writing counterpart of Fields, with the same byte order and the same lack of a length: the
// target must already have room.
class Out {
public:
    explicit Out(std::uint8_t* bytes) : p_(bytes) {}
    void u8(std::size_t at, std::uint8_t v) { p_[at] = v; }
    void u16(std::size_t at, std::uint16_t v) {
        p_[at] = static_cast<std::uint8_t>(v);
        p_[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void u32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) p_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void i32(std::size_t at, std::int32_t v) { u32(at, static_cast<std::uint32_t>(v)); }

private:
    std::uint8_t* p_;
};

}  // namespace

// length is how many bytes the caller has, which may be fewer or more than kSize. Magic and
// version are copied without being compared, so the caller decides whether this is an index at
// all.
AtlasIndexHeader AtlasIndexHeader::decode(const std::uint8_t* bytes, std::size_t length) {
    std::uint8_t buffer[kSize] = {};
    std::memcpy(buffer, bytes, std::min(length, kSize));
    // The header states its own length in byte 6, and what follows that length belongs to other
    // data even when it was copied. With 100 stored, borderNodeTables at 96 survives while
    // graphStampTable at 100 and all later fields become 0. If fewer than 7 bytes were given, the
    // length reads as 0 and the whole header is cleared. A length above kSize is accepted and the
    // surplus ignored.
    const std::size_t stored = buffer[6];
    if (stored < kSize) std::memset(buffer + stored, 0, kSize - stored);

    const Fields f(buffer);
    AtlasIndexHeader h;
    for (std::size_t i = 0; i < 4; ++i) h.magic[i] = static_cast<char>(buffer[i]);
    h.version = f.u16(4);
    h.headerLength = f.u8(6);
    h.entryLength = f.u8(7);
    h.stamp = f.u32(8);
    h.x0 = f.i32(12);
    h.y0 = f.i32(16);
    h.x1 = f.i32(20);
    h.y1 = f.i32(24);
    h.attributeTable = f.u32(28);
    h.flags = f.u32(32);
    h.nameAlphabet = f.u32(36);
    h.nameTexts = f.u32(40);
    h.entryTable = f.u32(44);
    h.mapCount = f.u32(48);
    h.fileTable = f.u32(52);
    h.fileRecordCount = f.u32(56);
    h.reservedPosition = f.u32(60);
    // The reserved words are kept so that decoding and encoding again returns them unchanged.
    h.reserved64 = f.u32(64);
    h.reserved68 = f.u32(68);
    h.reserved72 = f.u32(72);
    h.graphWordTotal = f.u32(76);
    h.reserved80 = f.u32(80);
    h.objectTypeTable = f.u32(84);
    h.nameSearchData = f.u32(88);
    h.nameSearchExtra = f.u32(92);
    h.borderNodeTables = f.u32(96);
    h.graphStampTable = f.u32(100);
    h.languageTable = f.u32(104);
    h.nameTableA = f.u32(108);
    h.atlasNameRow = f.u32(112);
    h.minimumLevel = f.u32(116);
    h.subAtlasTable = f.u32(120);
    h.borderNodeValues = f.u32(124);
    h.subtypeTable = f.u32(128);
    h.rootAlphabet = f.u32(132);
    h.rootTexts = f.u32(136);
    h.modelsIndex = f.u32(140);
    h.nameTableB = f.u32(144);
    h.tmcTable = f.u32(148);
    h.appendedData = f.u32(152);
    return h;
}

// Fills all kSize bytes whatever headerLength says; that field is only stored in byte 6 and does
// not shorten the output.
void AtlasIndexHeader::encode(std::uint8_t (&out)[kSize]) const {
    std::memset(out, 0, kSize);
    Out o(out);
    for (std::size_t i = 0; i < 4; ++i) o.u8(i, static_cast<std::uint8_t>(magic[i]));
    o.u16(4, version);
    o.u8(6, headerLength);
    o.u8(7, entryLength);
    o.u32(8, stamp);
    o.i32(12, x0);
    o.i32(16, y0);
    o.i32(20, x1);
    o.i32(24, y1);
    o.u32(28, attributeTable);
    o.u32(32, flags);
    o.u32(36, nameAlphabet);
    o.u32(40, nameTexts);
    o.u32(44, entryTable);
    o.u32(48, mapCount);
    o.u32(52, fileTable);
    o.u32(56, fileRecordCount);
    o.u32(60, reservedPosition);
    o.u32(64, reserved64);
    o.u32(68, reserved68);
    o.u32(72, reserved72);
    o.u32(76, graphWordTotal);
    o.u32(80, reserved80);
    o.u32(84, objectTypeTable);
    o.u32(88, nameSearchData);
    o.u32(92, nameSearchExtra);
    o.u32(96, borderNodeTables);
    o.u32(100, graphStampTable);
    o.u32(104, languageTable);
    o.u32(108, nameTableA);
    o.u32(112, atlasNameRow);
    o.u32(116, minimumLevel);
    o.u32(120, subAtlasTable);
    o.u32(124, borderNodeValues);
    o.u32(128, subtypeTable);
    o.u32(132, rootAlphabet);
    o.u32(136, rootTexts);
    o.u32(140, modelsIndex);
    o.u32(144, nameTableB);
    o.u32(148, tmcTable);
    o.u32(152, appendedData);
}

// An entry carries no length of its own, so the caller passes it. With 60 bytes, outlineBaseX at
// 56 is still read, while outlineBaseY at 60 and everything after it, the widths included, come
// out as 0.
AtlasIndexEntry AtlasIndexEntry::decode(const std::uint8_t* bytes, std::size_t length) {
    std::uint8_t buffer[kSize] = {};
    std::memcpy(buffer, bytes, std::min(length, kSize));
    const Fields f(buffer);
    AtlasIndexEntry e;
    e.name = f.u32(0);
    e.mapOffset = f.u32(4);
    e.secondNameRow = f.i32(8);
    e.firstNameRow = f.i32(12);
    e.stamp = f.u32(16);
    e.releaseYear = f.u16(20);
    e.releaseMonth = f.u8(22);
    e.releaseDay = f.u8(23);
    e.levelA = f.u8(24);
    e.levelB = f.u8(25);
    e.precision = f.u8(26);
    e.entryFlags = f.u8(27);
    e.x0 = f.i32(28);
    e.y0 = f.i32(32);
    e.x1 = f.i32(36);
    e.y1 = f.i32(40);
    e.indexWord = f.u32(44);
    e.outlinePosition = f.u32(48);
    e.outlineRingCount = f.u32(52);
    e.outlineBaseX = f.i32(56);
    e.outlineBaseY = f.i32(60);
    e.ringWidth = f.u8(64);
    e.xWidth = f.u8(65);
    e.yWidth = f.u8(66);
    e.reserved67 = f.u8(67);
    e.capabilityMask = f.u32(68);
    e.firstElement = f.u32(72);
    e.elementCount = f.u32(76);
    e.kindValue = f.u16(80);
    e.codeValue = f.u16(82);
    e.featureBits = f.u32(84);
    return e;
}

// Writes the full-length form. The buffer is cleared first so that no byte depends on what the
// caller had there.
void AtlasIndexEntry::encode(std::uint8_t (&out)[kSize]) const {
    std::memset(out, 0, kSize);
    Out o(out);
    o.u32(0, name);
    o.u32(4, mapOffset);
    o.i32(8, secondNameRow);
    o.i32(12, firstNameRow);
    o.u32(16, stamp);
    o.u16(20, releaseYear);
    o.u8(22, releaseMonth);
    o.u8(23, releaseDay);
    o.u8(24, levelA);
    o.u8(25, levelB);
    o.u8(26, precision);
    o.u8(27, entryFlags);
    o.i32(28, x0);
    o.i32(32, y0);
    o.i32(36, x1);
    o.i32(40, y1);
    o.u32(44, indexWord);
    o.u32(48, outlinePosition);
    o.u32(52, outlineRingCount);
    o.i32(56, outlineBaseX);
    o.i32(60, outlineBaseY);
    o.u8(64, ringWidth);
    o.u8(65, xWidth);
    o.u8(66, yWidth);
    o.u8(67, reserved67);
    o.u32(68, capabilityMask);
    o.u32(72, firstElement);
    o.u32(76, elementCount);
    o.u16(80, kindValue);
    o.u16(82, codeValue);
    o.u32(84, featureBits);
}

// Reads straight from the caller's bytes up to offset 26, with no buffer for short input, so a
// whole record must be present.
AtlasFileRecord decodeFileRecord(const std::uint8_t* bytes) {
    const Fields f(bytes);
    AtlasFileRecord r;
    r.nameOffset = f.u32(0);
    r.mapOffset = f.u32(4);
    r.fileSize = f.u32(8);
    r.checkValue = f.u32(12);
    r.checkKind = f.u32(16);
    r.year = f.u16(20);
    r.month = f.u8(22);
    r.day = f.u8(23);
    r.hour = f.u8(24);
    r.minute = f.u8(25);
    r.second = f.u8(26);
    return r;
}

// Sets offsets 0 to 26 and leaves any later byte of out as the caller had it.
void encodeFileRecord(const AtlasFileRecord& r, std::uint8_t (&out)[kAtlasFileRecordSize]) {
    Out o(out);
    o.u32(0, r.nameOffset);
    o.u32(4, r.mapOffset);
    o.u32(8, r.fileSize);
    o.u32(12, r.checkValue);
    o.u32(16, r.checkKind);
    o.u16(20, r.year);
    o.u8(22, r.month);
    o.u8(23, r.day);
    o.u8(24, r.hour);
    o.u8(25, r.minute);
    o.u8(26, r.second);
}

// The version enters first, so the same records under another version give another stamp, and an
// empty list still yields the CRC of the version.
IndexStampBuilder::IndexStampBuilder(std::uint32_t version) { addWord(version); }

// The value is split into bytes by hand so that the CRC, and with it the stamp, is the same on
// hosts of either byte order.
void IndexStampBuilder::addWord(std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    crc_ = os::crc32Update(crc_, bytes, 4);
}

// Only the check value and the packed date count, in that order; a changed name offset or map
// offset leaves the stamp alone.
void IndexStampBuilder::add(const AtlasFileRecord& record) {
    addWord(record.checkValue);
    addWord(record.packedDate());
}

// One-call form of the builder. Two records feed 4 + 2 * 8 = 20 bytes to the CRC, and swapping two
// different records generally changes the result.
std::uint32_t indexStamp(std::uint32_t version, const std::vector<AtlasFileRecord>& records) {
    IndexStampBuilder stamp(version);
    for (const AtlasFileRecord& r : records) stamp.add(r);
    return stamp.value();
}

// Upper-casing first makes paths that differ only in case share a key. The XOR ties the key to the
// stamp, and applying the same stamp again gives back the CRC of the path. That CRC covers
// buffer.size() bytes, so a change in how toUtf8Buffer sizes the buffer would change the keys.
std::uint32_t subAtlasTrailerKey(const os::String& relativePath, std::uint32_t stamp) {
    const os::String upper = relativePath.upperCopy();
    os::ByteBuffer buffer;  // toUtf8Buffer sizes it and zero-fills the room
    os::toUtf8Buffer(upper, buffer);
    return os::crc32(buffer.data(), buffer.size()) ^ stamp;
}

}  // namespace map
