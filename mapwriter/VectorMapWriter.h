// Writes a small but complete vector map: the header and its extension, the
// string section, the decoding-table stream, the type records, the address
// directory block and the additional-sections record with its "YRAI"
// header, the object records with their table and the type table.  Each part
// also has its own writer, for tests that damage or rearrange one part.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "mapwriter/AddressDirectoryWriter.h"
#include "mapwriter/MapHeaderWriter.h"
#include "mapwriter/ObjectRecordWriter.h"
#include "mapwriter/PrefixCodeWriter.h"
#include "mapwriter/StringSectionWriter.h"

namespace map::writer {

// The flags word bits that shape the decoding-table stream.
inline constexpr std::uint32_t kTable16Flag = 1u << 18;
inline constexpr std::uint32_t kShortTableListFlag = 1u << 24;

// One table of the stream.  Tables 12 to 15 may be in the fixed-width form.
struct DecodingTable {
    std::optional<PrefixCode> code;
    bool fixed = false;
    std::uint32_t fixedCount = 0;
};

struct DecodingTables {
    int encoding = 2;
    // Flag bit 24: the list without the ids 12 to 15.
    bool shortList = false;
    // The map has an address directory: ids 12 to 15 are in the long list.
    bool directoryTables = false;
    // Flag bit 18.
    bool table16 = false;
    // The map's word at 104 is not 0.
    bool table30 = false;
    // Tables by id; an id of the stream without an entry is written as a
    // minimal code.
    std::map<std::uint32_t, DecodingTable> tables;
};

// The ids the stream holds for this description, in stream order.
std::vector<std::uint32_t> decodingTableIds(const DecodingTables& tables);
// The stream: each table in its form, padded to the next byte.
std::vector<std::uint8_t> writeDecodingTables(const DecodingTables& tables);

// The "YRAI" header of the additional information.
struct AdditionalInfo {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    // Written only when a >= 5.
    std::uint8_t c = 0;
    std::uint8_t n = 16;
    // Positions the header points back to; stored as header position - p.
    std::array<std::uint32_t, 5> positions{};
    std::array<std::uint8_t, 10> widths{};
};

// The header as it lies at byte position headerPosition of the file.
std::vector<std::uint8_t> writeAdditionalInfo(const AdditionalInfo& info, std::uint32_t headerPosition);
// The 32-byte additional-sections record: eight little-endian words.
std::vector<std::uint8_t> writeAdditionalSectionsRecord(const std::array<std::uint32_t, 8>& words);

struct VectorMapTexts {
    // Table 1 (and table 3 for a second block set) of the decoding tables.
    PrefixCode code = PrefixCode::fromLengths({{0, 1}, {1, 1}});
    std::optional<PrefixCode> second;
    StringLanguage main;
    std::vector<StringLanguage> further;
    std::uint32_t translationBound = 0;
};

struct VectorMapDescription {
    // Offsets, the size and the flag bits of the tables are filled in.
    MapHeader header;
    MapHeaderExtension extension;
    // No texts: the word at 76 stays as the header says (normally 0).
    std::optional<VectorMapTexts> texts;
    DecodingTables tables;
    std::vector<std::uint8_t> typeRecords;  // 10 bytes each
    std::optional<std::array<std::uint8_t, 64>> addressDirectory;
    // Tables written into the file with a block that points to them; takes
    // the place of addressDirectory.
    std::optional<AddressDirectoryLayout> addressTables;
    // The record's word 4 (offset 16) is set to the info header's place.
    std::optional<std::array<std::uint32_t, 8>> additionalSections;
    std::optional<AdditionalInfo> additionalInfo;
    // Object records with their table header; type record 0 (written when
    // typeRecords is empty) gets the header's position in its bytes 4 to 7,
    // the word at 100 the offsets table's, the word at 268 the records'.
    std::optional<ObjectTableHeader> objectTable;
    std::optional<ObjectRecordsArea> objectRecords;
    // The data size the table header states in place of the records' own
    // (it also sets the width of the record offsets): wide offsets without
    // megabytes of records, or a size that runs past the file.
    std::optional<std::uint32_t> declaredDataSize;
    // Spatial index sections: the first goes to the word at 88 (indexes A
    // and B), the third to the word at 116.
    std::optional<std::vector<std::uint8_t>> spatialIndex;
    std::optional<std::vector<std::uint8_t>> thirdSpatialIndex;
    // The object kind index, placed behind the additional-sections record
    // (which is written, zero, when not described) with the record's word
    // at 12 pointing to it.
    std::optional<std::vector<std::uint8_t>> kindIndex;
    // The name prefix index, placed the same way; the record's word at 24
    // points to it.
    std::optional<std::vector<std::uint8_t>> nameIndex;
    // A name-search section (NameSearchSectionWriter.h), placed the same way
    // on a 4-byte boundary; the record's word at 20 points to its header
    // (nameSearchHeader bytes into it), the word at 28 to its first byte.
    std::optional<std::vector<std::uint8_t>> nameSearch;
    std::uint32_t nameSearchHeader = 0;
    // The type table section; its position goes into the word at 104, which
    // thereby also announces table 30.
    std::optional<std::vector<std::uint8_t>> typeTable;
};

struct VectorMapFile {
    std::vector<std::uint8_t> bytes;
    // Where each part went (0 for a part not written).
    std::uint32_t stringSection = 0;
    std::uint32_t languageTable = 0;
    std::uint32_t decodingTables = 0;
    std::uint32_t typeRecords = 0;
    std::uint32_t addressDirectory = 0;
    std::uint32_t addressTables = 0;
    std::uint32_t additionalSections = 0;
    std::uint32_t additionalInfo = 0;
    std::uint32_t objectTable = 0;
    // The first record's byte, which is the object id base.
    std::uint32_t objectRecords = 0;
    std::uint32_t recordOffsets = 0;
    std::uint32_t typeTable = 0;
    std::uint32_t spatialIndex = 0;
    std::uint32_t thirdSpatialIndex = 0;
    std::uint32_t kindIndex = 0;
    std::uint32_t nameIndex = 0;
    std::uint32_t nameSearch = 0;
    std::uint32_t nameSearchHeader = 0;
};

VectorMapFile writeVectorMap(const VectorMapDescription& description);

}  // namespace map::writer
