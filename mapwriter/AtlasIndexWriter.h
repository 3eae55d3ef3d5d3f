// A whole atlas index ("YIDX") written from its layout: the header, the name
// stores, the file table, the per-map graph stamp words and outline blocks,
// the localized name tables, the entry table, the language table, sections
// whose bytes other writers make (placed and pointed at), the object
// attribute table, the graph stamp table, the sub-atlas table and the
// trailer; and the ".ym7" container that holds such an index and its maps.
//
// Every position the writer sets is the byte position from the start of the
// index header.  Sections that the layout aligns start at a multiple of 4
// (zero padding).  Values the description leaves open (name offsets, the
// stamp, the bounds, every section position) are worked out the way the
// layout defines them; the "broken" fields let tests make files the readers
// must refuse or survive.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mapwriter/IndexTextWriter.h"
#include "mapwriter/PackedTableHeaderWriter.h"
#include "mapwriter/TypeIndexWriter.h"

namespace map::writer {

// One 27-byte file record; its name offset comes from the name store.
struct IndexFileRecord {
    std::u16string name;  // stored name (added to the name store)
    std::uint32_t mapOffset = 0;
    std::uint32_t fileSize = 0;
    std::uint32_t checkValue = 0;
    std::uint32_t checkKind = 1;  // 1 identity word, 2 word sum
    std::uint16_t year = 0;
    std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

using IndexPoint = std::pair<std::int32_t, std::int32_t>;

// The outline block of a map: rings of points in map coordinates.  Each
// point is stored as (coordinate >> (31 - precision)) - base in the x and y
// widths; base and widths are fitted to the points unless given.
struct IndexOutline {
    std::vector<std::vector<IndexPoint>> rings;
    std::optional<std::int32_t> baseX, baseY;
    std::optional<std::uint8_t> ringWidth, xWidth, yWidth;
};

// One 88-byte map entry.  name, outline position and the outline fields are
// set by the writer.
struct IndexMapEntry {
    std::u16string name;  // stored name (added to the name store)
    std::uint32_t mapOffset = 0;
    std::int32_t secondNameRow = -1;
    std::int32_t firstNameRow = -1;
    std::uint32_t stamp = 0;
    std::uint16_t year = 0;
    std::uint8_t month = 0, day = 0;
    std::uint8_t levelA = 0, levelB = 0;
    std::uint8_t precision = 0;  // also the outline's
    std::uint8_t entryFlags = 0;
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::uint32_t indexWord = 0;
    std::uint32_t capabilityMask = 0;
    std::uint32_t firstElement = 0;
    std::uint32_t elementCount = 0;
    std::uint16_t kindValue = 0, codeValue = 0;
    std::uint32_t featureBits = 0;

    // Written before the outline, aligned to 4, and listed in the graph
    // stamp table with length 4.  Without it the table holds 0, 0.
    std::optional<std::uint32_t> graphStamp;
    std::optional<IndexOutline> outline;
};

// Bytes that another writer makes, placed at the position handed in.
using IndexSectionBytes = std::function<std::vector<std::uint8_t>(std::uint32_t position)>;

struct IndexAttributeRecord {
    std::uint32_t key = 0;  // (map number << 16) | object number
    std::uint32_t value = 0;
    std::uint32_t nameReference = 0;  // 1 + row of localized table B, 0 none
};

// Written as given: head words, one count byte (the low 8 bits of the
// record count unless countByte is set), the records in the order given.
struct IndexAttributeTable {
    std::uint32_t head0 = 1, head1 = 0, head2 = 0;
    std::vector<IndexAttributeRecord> records;
    std::optional<std::uint8_t> countByte;
};

// The search-table layout of the object attribute table, the one an index
// without sub-atlases keeps: the packed table (its records as zero bits),
// the version byte (index versions 71 to 78 only), then, when that byte (0
// without it) is below the record count, the number and the word; the
// data-table word; a count byte and the 16-bit keys; a count byte and the
// records, with their name reference column unless nameReferences is clear.
struct IndexSearchAttributeTable {
    PackedTableHeaderFields table;
    std::uint8_t versionByte = 0;
    std::uint32_t number = 1;               // a 7-bit-group number
    std::optional<std::uint32_t> word = 1;  // absent: the number stands alone
    std::uint32_t dataWord = 0;
    std::vector<std::uint16_t> keys;
    std::vector<IndexAttributeRecord> records;
    bool nameReferences = true;
};

struct IndexSubAtlas {
    std::u16string folder;  // relative to the atlas folder; UTF-8 in the file
    std::uint32_t indexOffset = 0;
    std::uint16_t fileRecordCount = 0;
    std::vector<std::uint16_t> mapNumbers;  // this atlas's number of each of its maps
    std::uint32_t nameSearchData = 0;
    std::uint32_t nameSearchExtra = 0;
    std::uint32_t attributeTable = 0;
    std::uint32_t attributeWord = 0;
    // Its index stamp: the trailer key is the CRC-32 of the upper-cased
    // folder (ASCII letters; zero-filled UTF-8 buffer of 2n + 1 bytes) XOR
    // the stamp, unless trailerKey is given.
    std::uint32_t stamp = 0;
    std::optional<std::uint32_t> trailerKey;
};

struct AtlasIndexDescription {
    // Header values that are not positions.
    std::uint16_t version = 78;
    std::uint8_t headerLength = 156;     // the stored byte; 156 bytes are always written
    std::uint8_t entryLength = 88;       // entries are written with this stride
    std::uint32_t flags = 4;             // bit 2: complete
    std::optional<std::uint32_t> stamp;  // else worked out from the file records
    // The union of the entries' bounds (INT_MAX, INT_MAX, INT_MIN, INT_MIN
    // without entries) unless given: x0, y0, x1, y1.
    std::optional<std::vector<std::int32_t>> bounds;
    std::uint32_t graphWordTotal = 0;
    std::uint32_t atlasNameRow = 0xFFFFFFFF;
    std::uint32_t minimumLevel = 23;
    std::uint32_t tmcTable = 0;
    std::uint32_t appendedData = 0;

    // The root name store (header 132, 136): written when set.
    std::optional<std::u16string> rootFolder;
    // Name store texts are added in this order: extraNames, then the file
    // records' names, then the entries' names.
    std::vector<std::u16string> extraNames;
    std::vector<IndexFileRecord> files;
    std::vector<IndexMapEntry> entries;
    LocalizedTableDescription tableA;
    LanguageTableDescription languageTable;
    LocalizedTableDescription tableB;

    // Sections made by other writers; absent ones take no bytes and leave
    // their header words 0.
    IndexSectionBytes subtypeTable;      // "1TBI", header 128
    IndexSectionBytes borderNodeTables;  // header 96
    IndexSectionBytes borderNodeValues;  // header 124, right after the tables
    IndexSectionBytes modelsIndex;       // header 140
    // The object type table: its map lists, then the table that header 84
    // points at (88 and 92 stay 0).
    std::optional<ObjectTypeTableDescription> objectTypes;
    // Header 28: the plain layout, or else the search-table layout.
    std::optional<IndexAttributeTable> attributeTable;
    std::optional<IndexSearchAttributeTable> searchAttributeTable;
    std::vector<IndexSubAtlas> subAtlases;  // header 120 and the trailer keys

    // Broken variants.
    std::optional<std::uint32_t> mapCountOverride;         // header 48
    std::optional<std::uint32_t> fileRecordCountOverride;  // header 56
    std::optional<std::uint32_t> graphStampTableWord;      // the table's first word
    std::size_t truncateTo = 0;                            // 0: whole file
};

struct WrittenAtlasIndex {
    std::vector<std::uint8_t> bytes;
    // The positions the header points at (0 when absent).
    std::uint32_t rootAlphabet = 0, rootTexts = 0;
    std::uint32_t nameAlphabet = 0, nameTexts = 0;
    std::uint32_t fileTable = 0;
    std::uint32_t tableA = 0, entryTable = 0, languageTable = 0, subtypeTable = 0, tableB = 0;
    std::uint32_t borderNodeTables = 0, borderNodeValues = 0, attributeTable = 0;
    // The object type section starts with the map lists; header 84 points
    // behind them, at the table.
    std::uint32_t objectTypeSection = 0, objectTypeTable = 0;
    std::vector<std::uint32_t> objectTypeLists;
    std::uint32_t graphStampTable = 0, subAtlasTable = 0, modelsIndex = 0, trailer = 0;
    std::uint32_t stamp = 0;
    // Per entry: graph stamp word position (0 none) and outline position.
    std::vector<std::uint32_t> graphStampPositions, outlinePositions;
    // Text offsets in the name store, in the order texts were added.
    std::vector<std::pair<std::u16string, std::uint32_t>> nameOffsets;
    std::uint32_t nameOffsetOf(const std::u16string& name) const;
};

WrittenAtlasIndex writeAtlasIndex(const AtlasIndexDescription& d);

// CRC-32 (reflected, initial all ones, final complement) as the index uses
// it for its stamp and trailer keys.
std::uint32_t indexCrc32(const std::uint8_t* bytes, std::size_t length, std::uint32_t crc = 0);

// The index stamp of a list of file records for a version.
std::uint32_t indexStampOf(std::uint16_t version, const std::vector<IndexFileRecord>& files);

// Appends data (the atlas's routing graph image) to the bytes of an index,
// at their end rounded up to 4 (zero padding), and sets the index header's
// appended data position (offset 152) to where it starts.  Returns that
// position.  Throws std::invalid_argument when the bytes are shorter than an
// index header or the data would lie beyond 32-bit positions.
std::uint32_t appendIndexData(std::vector<std::uint8_t>& index, const std::vector<std::uint8_t>& data);

// A ".ym7" atlas file: container header of the version, then the content
// (the index followed by the maps, one after the other), then the map table:
// word i is where map i starts, counted from the start of the content.
// mapWords, when given, is written as the map table instead; contentLength,
// when given, is written in place of the true content length.
//
// appendedData (the atlas's routing graph image), when not empty, lies
// between the index and the maps, at the index's end rounded up to 4, and
// the index header's appended data position (offset 152) is set to where it
// starts, counted from the start of the index; appendedPosition, when given,
// is written there instead.
struct IndexContainer {
    std::uint32_t version = 1;
    std::vector<std::uint8_t> index;
    std::vector<std::vector<std::uint8_t>> maps;
    std::optional<std::vector<std::uint32_t>> mapWords;
    std::optional<std::uint32_t> contentLength;
    std::vector<std::uint8_t> appendedData;
    std::optional<std::uint32_t> appendedPosition;
};

struct WrittenIndexContainer {
    std::vector<std::uint8_t> bytes;
    std::uint32_t headerSize = 0;
    // Where the appended data starts, from the start of the index (0 without).
    std::uint32_t appendedPosition = 0;
    // Per map, its file offset (container header size + its word).
    std::vector<std::uint32_t> mapOffsets;
};

WrittenIndexContainer writeIndexContainer(const IndexContainer& c);

}  // namespace map::writer
