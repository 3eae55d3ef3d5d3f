// The fixed headers of the map files: the 208-byte map header that every map
// file but the atlas files starts with, the 288-byte extension behind it in a
// vector map, the 156-byte atlas index header and the "GYM3" container
// header.  All values little-endian, at the offsets of the file layouts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace map::writer {

struct MapHeader {
    std::string magic = "GYRM";  // 0, four bytes in file order
    std::uint32_t version = 21;  // 4
    std::uint32_t dataSize = 0;  // 8: size of the map data
    std::uint32_t stamp = 0;     // 12
    std::int32_t minX = 0;       // 20
    std::int32_t minY = 0;       // 24
    std::int32_t maxX = 0;       // 28
    std::int32_t maxY = 0;       // 32
    // 36: the upper end of the view levels the map is drawn in; the map
    // readers also take its low byte as the coordinate bits, so a value
    // from 1 to 31 serves both.
    std::uint16_t level = 0;
    std::uint16_t secondLevel = 0;         // 38: the lower end of the view levels
    std::uint16_t year = 0;                // 40
    std::uint8_t month = 0;                // 42
    std::uint8_t day = 0;                  // 43
    std::uint32_t titleRef = 0;            // 44
    std::uint32_t descriptionRef = 0;      // 48
    std::uint32_t descriptionWordA = 0;    // 60
    std::uint32_t descriptionWordB = 0;    // 64
    std::uint32_t flags = 0;               // 68: bit 21 road graph, 24, 25 graph flag, 27 classic layout
    std::uint32_t options = 0;             // 72: bit 0 names flag
    std::uint32_t language = 0;            // 76: low 16 bits
    std::uint32_t stringSection = 0;       // 80
    std::uint32_t languageTable = 0;       // 84
    std::uint32_t spatialIndex = 0;        // 88
    std::uint32_t dataOffset = 0;          // 92: 0 classic layout, else routing layout
    std::uint32_t crossingCountWidth = 0;  // 96: low 4 bits
    std::uint32_t recordOffsets = 0;       // 100
    std::uint32_t table30 = 0;             // 104
    // 108 and 110: the conflict kind and its key.  The map's addresses name
    // their country when either is 0; a map that is to be usable beside
    // others of its kind takes a key other than 0 and 0xFFFF.
    std::uint16_t conflictKind = 0;
    std::uint16_t conflictKey = 0;
    std::uint32_t tmcData = 0;            // 112: non-zero with location codes
    std::uint32_t thirdSpatialIndex = 0;  // 116
    // 120: where the atlas's routing graph image lies, low word first;
    // read from format 76 on.
    std::uint64_t routingGraphOffset = 0;
};

// The flags word bit that the classic layout requires.
inline constexpr std::uint32_t kClassicLayoutFlag = 1u << 27;

// The vector map extension, bytes 208 to 495 of the file.
struct MapHeaderExtension {
    std::uint32_t typeRecords = 0;          // 216
    std::uint32_t typeRecordCount = 0;      // 220
    std::uint32_t addressDirectory = 0;     // 240
    std::uint32_t additionalSections = 0;   // 252
    std::uint32_t decodingTables = 0;       // 256
    std::uint32_t objectIdBase = 0;         // 268
    std::uint8_t tableEncoding = 0;         // 281
    std::array<std::uint8_t, 176> block{};  // 320 to 495
};

inline constexpr std::size_t kMapHeaderBytes = 208;
inline constexpr std::size_t kMapExtensionBytes = 288;

// The 208 header bytes.
std::vector<std::uint8_t> writeMapHeader(const MapHeader& header);
// The 288 extension bytes.
std::vector<std::uint8_t> writeMapHeaderExtension(const MapHeaderExtension& extension);
// Header and extension, padded with zeros to fileSize bytes (at least 496).
std::vector<std::uint8_t> writeVectorMapFile(const MapHeader& header, const MapHeaderExtension& extension,
                                             std::size_t fileSize);

struct AtlasIndexHeader {
    std::string magic = "YIDX";           // 0
    std::uint16_t version = 78;           // 4
    std::uint8_t headerLength = 156;      // 6
    std::uint8_t entryLength = 88;        // 7
    std::uint32_t stamp = 0;              // 8
    std::int32_t minX = 0x7FFFFFFF;       // 12
    std::int32_t minY = 0x7FFFFFFF;       // 16
    std::int32_t maxX = -0x7FFFFFFF - 1;  // 20
    std::int32_t maxY = -0x7FFFFFFF - 1;  // 24
    std::uint32_t flags = 4;              // 32: bit 2 written completely
    std::uint32_t mapCount = 0;           // 48
    std::uint32_t minimumLevel = 23;      // 116
};

inline constexpr std::size_t kAtlasIndexHeaderBytes = 156;

// The 156 index header bytes.
std::vector<std::uint8_t> writeAtlasIndexHeader(const AtlasIndexHeader& header);

// A "GYM3" container header: 12 bytes for version 0 (content length at 8),
// 24 bytes otherwise (content length at 12, the words at 8, 16, 20 zero).
std::vector<std::uint8_t> writeContainerHeader(std::uint32_t version, std::uint32_t contentLength,
                                               const std::string& magic = "GYM3");

// A container file: the header of that version, the content (a map or an
// atlas index), then one 32-bit word a map of the content.  Any version is
// written, so that files the readers refuse (above 4) can be made too.
struct ContainerFile {
    std::uint32_t version = 0;
    std::string magic = "GYM3";
    std::vector<std::uint8_t> content;
    std::vector<std::uint32_t> trailerWords;
    // Written at 8 in the 24-byte form, where readers ignore it.
    std::uint32_t ignoredWord8 = 0;
    // Behind the words: where an atlas description record would lie.
    std::vector<std::uint8_t> trailingBytes;
};
std::vector<std::uint8_t> writeContainerFile(const ContainerFile& file);

// An atlas container: the content is the index header followed by the maps,
// one after the other; word i is where map i starts, counted from the start
// of the content.  The header's map count becomes the number of maps.
// Change the words or add trailing bytes on the result before writing it.
ContainerFile atlasContainer(AtlasIndexHeader index, const std::vector<std::vector<std::uint8_t>>& maps,
                             std::uint32_t version = 0);
// The same around index bytes of any length (a whole index, or a broken one).
ContainerFile atlasContainerOf(std::vector<std::uint8_t> index,
                               const std::vector<std::vector<std::uint8_t>>& maps, std::uint32_t version = 0);

}  // namespace map::writer
