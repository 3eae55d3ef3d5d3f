// The two headers in front of map data: the 208-byte map header at the start
// of every map file, and the "GYM3" container header in front of a map or an
// atlas index that sits inside a larger file.  Every reader of these headers
// (the format detectors, the map classes, the atlas) takes its fields from
// these two classes, so each field is decoded in one place.
//
// All integers are little-endian.  Nothing here trusts the stream: a header
// that does not come whole is zero-filled behind the bytes that came.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/geometry/Geometry.h"

namespace os {
class InputStream;
}

namespace map {

class MapContainerHeader {
public:
    // Every caller accepts container versions 0 to 4.
    static constexpr std::uint32_t kMaxVersion = 4;
    static constexpr std::uint32_t kShortSize = 12;
    static constexpr std::uint32_t kLongSize = 24;

    // Reads the header from the start of the stream (the stream is left
    // behind what was read).  Valid when 12 bytes came, the magic is "GYM3",
    // the version is at most 4 and, for versions 1 to 4, all 24 bytes came.
    // The result is also kept as the validity flag.
    bool read(os::InputStream& stream);
    // The validity flag, the magic and the version not above maximumVersion.
    bool isValid(std::uint32_t maximumVersion) const;
    // Reads the header and gives its size (12 or 24); throws os::IOException
    // "Cannot read ym3 header" when it is not valid.
    std::uint32_t size(os::InputStream& stream);
    // The same test and exception, without a result.
    void check(os::InputStream& stream);

    // 12 for version 0, 24 otherwise.
    std::uint32_t headerSize() const { return version_ == 0 ? kShortSize : kLongSize; }
    // The word at 8 for version 0, else the word at 12.
    std::uint32_t contentLength() const { return version_ == 0 ? word8_ : word12_; }
    // Positions the stream at header size + content length: where the table
    // of per-map words begins.  A position past the stream's end throws the
    // stream's os::IOException.
    void seekBehindContent(os::InputStream& stream) const;
    // ... and at word i of that table.
    void seekToTrailerWord(os::InputStream& stream, std::uint32_t i) const;

    // The magic as a little-endian word ("GYM3" is 0x334D5947).
    std::uint32_t magic() const { return magic_; }
    std::uint32_t version() const { return version_; }
    // The raw words; those of the 24-byte form read 0 after a 12-byte header.
    std::uint32_t word8() const { return word8_; }
    std::uint32_t word12() const { return word12_; }
    std::uint32_t word16() const { return word16_; }
    std::uint32_t word20() const { return word20_; }

private:
    std::uint32_t magic_ = 0;
    std::uint32_t version_ = 0;
    std::uint32_t word8_ = 0;
    std::uint32_t word12_ = 0;
    std::uint32_t word16_ = 0;
    std::uint32_t word20_ = 0;
    bool valid_ = false;
};

class MapFileHeader {
public:
    static constexpr std::size_t kSize = 208;
    // A vector map of either layout is at least this long: the header and
    // its 288-byte extension.
    static constexpr std::uint32_t kVectorMapMinimumSize = 496;

    // Flag word bits.
    static constexpr std::uint32_t kRoutingMapFlag = 1u << 21;
    static constexpr std::uint32_t kFlag24 = 1u << 24;
    static constexpr std::uint32_t kGraphFlag = 1u << 25;
    static constexpr std::uint32_t kFirstLayoutFlag = 1u << 27;

    // Reads 208 bytes from the stream's current position.  True when the
    // magic is one of the three known ones and y0 is not above y1; how many
    // bytes came is not part of the answer (bytesRead tells).
    bool read(os::InputStream& stream);
    std::uint32_t bytesRead() const { return bytesRead_; }

    bool isVectorMap() const;
    bool is3dModel() const;
    bool isRasterTexture() const;
    bool hasKnownMagic() const;
    // A vector map with a road graph in the first layout (no data offset).
    bool isRoutingMapWithoutDataOffset() const;
    // The same identity word and release date.
    static bool sameRelease(const MapFileHeader& a, const MapFileHeader& b);

    // --- the fields ---
    std::uint32_t version() const { return word(4); }
    // The map's size in bytes.
    std::uint32_t size() const { return word(8); }
    std::uint32_t identity() const { return word(12); }
    // The stored bounds, 2^32 units to a full turn, signed.
    std::int32_t x0() const { return signedWord(20); }
    std::int32_t y0() const { return signedWord(24); }
    std::int32_t x1() const { return signedWord(28); }
    std::int32_t y1() const { return signedWord(32); }
    bool boundsInOrder() const { return y0() <= y1(); }
    // The bounds in map coordinates (2^31 units to a full turn): each value
    // shifted right by one, arithmetically.
    os::Rect bounds() const;
    // The 16-bit field at 36 has two readers: the atlas takes it as the
    // upper end of the view levels the map is drawn in, the map's own
    // readers take its low byte as the precision of the map's points (they
    // shift by 31 minus it).  Maps are written so that both hold.
    std::uint16_t levelValueA() const { return half(36); }
    std::uint8_t coordinateBits() const { return bytes_[36]; }
    // The lower end of the view levels.
    std::uint16_t levelValueB() const { return half(38); }
    std::uint16_t releaseYear() const { return half(40); }
    std::uint8_t releaseMonth() const { return bytes_[42]; }
    std::uint8_t releaseDay() const { return bytes_[43]; }
    std::uint32_t descriptionWordA() const { return word(60); }
    std::uint32_t descriptionWordB() const { return word(64); }
    std::uint32_t flagWord() const { return word(68); }
    bool isRoutingMap() const { return (flagWord() & kRoutingMapFlag) != 0; }
    bool flag24() const { return (flagWord() & kFlag24) != 0; }
    bool graphFlag() const { return (flagWord() & kGraphFlag) != 0; }
    bool hasFirstLayoutFlag() const { return (flagWord() & kFirstLayoutFlag) != 0; }
    std::uint32_t optionWord() const { return word(72); }
    // The Windows language id of the map's own names.
    std::uint16_t language() const { return half(76); }
    // Non-zero only in the second vector layout.
    std::uint32_t dataOffset() const { return word(92); }
    // The bytes at 108 and 110 have two readers too: the conflict kind and
    // its key for the atlas, and whether addresses name their country for
    // the map's own texts (they do when either is 0).
    std::uint16_t kindValue() const { return half(108); }
    std::uint16_t codeValue() const { return half(110); }
    std::uint32_t locationCodes() const { return word(112); }
    // Where the atlas's routing graph image lies in the file (64-bit at 120,
    // low word first), from format 76 on; 0 for none and before 76.
    static constexpr std::uint32_t kFirstRoutingGraphVersion = 76;
    std::uint64_t routingGraphOffset() const {
        return version() < kFirstRoutingGraphVersion
                   ? 0
                   : std::uint64_t{word(120)} | std::uint64_t{word(124)} << 32;
    }

    // The 208 bytes as read, for the fields of one layout that travel with
    // the header uninterpreted.
    const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }
    // The 32-bit word at offset; 0 for a word that does not lie inside the
    // header.
    std::uint32_t word(std::size_t offset) const;

private:
    std::int32_t signedWord(std::size_t offset) const { return static_cast<std::int32_t>(word(offset)); }
    std::uint16_t half(std::size_t offset) const;
    bool magicIs(const char* magic) const;

    std::array<std::uint8_t, kSize> bytes_{};
    std::uint32_t bytesRead_ = 0;
};

}  // namespace map
