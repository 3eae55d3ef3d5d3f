// The fixed-size records of the atlas index file: the 156-byte header, the
// 88-byte map entry and the 27-byte file record, each decoded and encoded in
// one place.  Every reader of an index (the atlas, the freshness checks, the
// sub-atlas reader) and every writer of one goes through these.
//
// All integers are little-endian and unaligned.  A record that comes short
// (a header length or entry length below the full size) reads as if the
// missing bytes were zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace os {
class String;
}

namespace map {

struct AtlasFileRecord;

struct AtlasIndexHeader {
    static constexpr std::size_t kSize = 156;
    static constexpr std::uint16_t kVersion = 78;
    static constexpr std::uint16_t kOldestVersion = 68;
    static constexpr std::uint32_t kNoRow = 0xFFFFFFFF;

    // Flag word bits.
    static constexpr std::uint32_t kHasAttributeTable = 1u << 0;
    static constexpr std::uint32_t kHasRoadGraph = 1u << 1;
    static constexpr std::uint32_t kComplete = 1u << 2;
    static constexpr std::uint32_t kSubAtlasBit3 = 1u << 3;
    static constexpr std::uint32_t kHasRootName = 1u << 4;
    static constexpr std::uint32_t kFullPaths = 1u << 5;
    static constexpr std::uint32_t kGraphExtension = 1u << 6;

    std::array<char, 4> magic{{'Y', 'I', 'D', 'X'}};           // 0
    std::uint16_t version = kVersion;                          // 4
    std::uint8_t headerLength = kSize;                         // 6
    std::uint8_t entryLength = 88;                             // 7
    std::uint32_t stamp = 0;                                   // 8: CRC over the file records
    std::int32_t x0 = 0x7FFFFFFF;                              // 12: union of the map bounds
    std::int32_t y0 = 0x7FFFFFFF;                              // 16
    std::int32_t x1 = static_cast<std::int32_t>(0x80000000u);  // 20
    std::int32_t y1 = static_cast<std::int32_t>(0x80000000u);  // 24
    std::uint32_t attributeTable = 0;                          // 28
    std::uint32_t flags = 0;                                   // 32
    std::uint32_t nameAlphabet = 0;                            // 36
    std::uint32_t nameTexts = 0;                               // 40
    std::uint32_t entryTable = 0;                              // 44
    std::uint32_t mapCount = 0;                                // 48
    std::uint32_t fileTable = 0;                               // 52
    std::uint32_t fileRecordCount = 0;                         // 56
    std::uint32_t reservedPosition = 0;                        // 60
    std::uint32_t reserved64 = 0;                              // 64
    std::uint32_t reserved68 = 0;                              // 68
    std::uint32_t reserved72 = 0;                              // 72
    std::uint32_t graphWordTotal = 0;                          // 76
    std::uint32_t reserved80 = 0;                              // 80
    std::uint32_t objectTypeTable = 0;                         // 84
    std::uint32_t nameSearchData = 0;                          // 88
    std::uint32_t nameSearchExtra = 0;                         // 92
    std::uint32_t borderNodeTables = 0;                        // 96
    std::uint32_t graphStampTable = 0;                         // 100
    std::uint32_t languageTable = 0;                           // 104
    std::uint32_t nameTableA = 0;                              // 108
    std::uint32_t atlasNameRow = kNoRow;                       // 112
    std::uint32_t minimumLevel = 23;                           // 116
    std::uint32_t subAtlasTable = 0;                           // 120
    std::uint32_t borderNodeValues = 0;                        // 124
    std::uint32_t subtypeTable = 0;                            // 128
    std::uint32_t rootAlphabet = 0;                            // 132
    std::uint32_t rootTexts = 0;                               // 136
    std::uint32_t modelsIndex = 0;                             // 140
    std::uint32_t nameTableB = 0;                              // 144
    std::uint32_t tmcTable = 0;                                // 148
    std::uint32_t appendedData = 0;                            // 152

    // Decodes the first length bytes (at most kSize); the bytes from the
    // stored header length on count as zero, as do those past length.
    static AtlasIndexHeader decode(const std::uint8_t* bytes, std::size_t length);
    void encode(std::uint8_t (&out)[kSize]) const;

    bool hasMagic() const { return magic[0] == 'Y' && magic[1] == 'I' && magic[2] == 'D' && magic[3] == 'X'; }
};

struct AtlasIndexEntry {
    static constexpr std::size_t kSize = 88;

    // Entry flag bits.
    static constexpr std::uint8_t kRoutingMap = 1u << 0;
    static constexpr std::uint8_t kHeaderFlag24 = 1u << 1;

    std::uint32_t name = 0;                       // 0: offset in the name store
    std::uint32_t mapOffset = 0;                  // 4
    std::int32_t secondNameRow = -1;              // 8
    std::int32_t firstNameRow = -1;               // 12
    std::uint32_t stamp = 0;                      // 16: the header's identity word
    std::uint16_t releaseYear = 0;                // 20
    std::uint8_t releaseMonth = 0;                // 22
    std::uint8_t releaseDay = 0;                  // 23
    std::uint8_t levelA = 0;                      // 24
    std::uint8_t levelB = 0;                      // 25
    std::uint8_t precision = 0;                   // 26: routing maps only
    std::uint8_t entryFlags = 0;                  // 27
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // 28
    std::uint32_t indexWord = 0;                  // 44
    std::uint32_t outlinePosition = 0;            // 48
    std::uint32_t outlineRingCount = 0;           // 52
    std::int32_t outlineBaseX = 0;                // 56
    std::int32_t outlineBaseY = 0;                // 60
    std::uint8_t ringWidth = 0;                   // 64
    std::uint8_t xWidth = 0;                      // 65
    std::uint8_t yWidth = 0;                      // 66
    std::uint8_t reserved67 = 0;                  // 67
    std::uint32_t capabilityMask = 0;             // 68
    std::uint32_t firstElement = 0;               // 72
    std::uint32_t elementCount = 0;               // 76
    std::uint16_t kindValue = 0;                  // 80
    std::uint16_t codeValue = 0;                  // 82
    std::uint32_t featureBits = 0;                // 84

    std::uint32_t packedReleaseDate() const {
        return (std::uint32_t{releaseYear} << 16) | (std::uint32_t{releaseMonth} << 8) | releaseDay;
    }

    // Decodes the first length bytes (at most kSize); the rest reads zero.
    static AtlasIndexEntry decode(const std::uint8_t* bytes, std::size_t length);
    void encode(std::uint8_t (&out)[kSize]) const;
};

inline constexpr std::size_t kAtlasFileRecordSize = 27;

AtlasFileRecord decodeFileRecord(const std::uint8_t* bytes);
void encodeFileRecord(const AtlasFileRecord& record, std::uint8_t (&out)[kAtlasFileRecordSize]);

// The index stamp: CRC-32 over the version (4 bytes) and, per file record,
// its check value and packed date (4 bytes each).  It changes whenever a map
// of the atlas is replaced, so nested indexes and sub-atlases can be matched
// without reading their maps.
std::uint32_t indexStamp(std::uint32_t version, const std::vector<AtlasFileRecord>& records);

// The same stamp taken record by record, as a writer produces them.
class IndexStampBuilder {
public:
    explicit IndexStampBuilder(std::uint32_t version);
    void add(const AtlasFileRecord& record);
    // The stamp of the records added so far.
    std::uint32_t value() const { return ~crc_; }

private:
    void addWord(std::uint32_t value);

    std::uint32_t crc_ = 0xFFFFFFFFu;
};

// The trailer key of a sub-atlas: CRC-32 of its path relative to the atlas
// folder, upper-cased, as UTF-8 in a zero-filled buffer of 2n + 1 bytes (n
// the path's length in UTF-16 units; longer when the UTF-8 needs more),
// XOR the sub-atlas's index stamp.
std::uint32_t subAtlasTrailerKey(const os::String& relativePath, std::uint32_t stamp);

}  // namespace map
