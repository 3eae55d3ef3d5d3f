// The atlas index file, section by section: the one reader that the atlas,
// its groups, the freshness checks and the sub-atlas merge open over an
// index file (or over the index inside a ".ym7" atlas file).  The writers of
// the sections that atlas creation writes itself are in
// indexwriter/IndexSectionWriters.h.
//
// Every position stored in an index counts from the start of its header, so
// the reader works on a window of the source that starts there.  Index files
// come from outside: every count is checked against the window before
// anything is allocated, and damaged data throws MapFormatException (or the
// stream's os::IOException), never reads past the end.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "map/atlas/AtlasFileRecord.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/IndexTextTables.h"

namespace os {
class InputStream;
class StreamSource;
}  // namespace os

namespace map {

class MapFileHeader;

// Where a map's graph stamp word lies in the index; both 0 for a map that
// is not a routing map or wrote no word.
struct AtlasGraphStampSlot {
    std::uint32_t position = 0;
    std::uint32_t length = 0;

    friend bool operator==(const AtlasGraphStampSlot&, const AtlasGraphStampSlot&) = default;
};

// One merged sub-atlas as the index lists it.
struct AtlasSubAtlasRecord {
    os::String folder;              // relative to the atlas folder
    std::uint32_t indexOffset = 0;  // of its index in its file; 0 for an index file
    std::uint16_t fileRecordCount = 0;
    std::vector<std::uint16_t> mapNumbers;  // this atlas's number of each of its maps
    std::uint32_t nameSearchData = 0;
    std::uint32_t nameSearchExtra = 0;
    std::uint32_t attributeTable = 0;
    std::uint32_t attributeWord = 0;
};

struct AtlasAttributeRecord {
    std::uint32_t key = 0;  // (map number << 16) | object number
    std::uint32_t value = 0;
    std::uint32_t nameReference = 0;  // 1 + row of localized table B; 0 none

    friend bool operator==(const AtlasAttributeRecord&, const AtlasAttributeRecord&) = default;
};

// The object attribute table.  An index that merged sub-atlases keeps it
// plain (three head words, then the records); any other index keeps it in
// the search-table layout (a packed table, the version byte, the data-table
// word and the key list, then the records).
struct AtlasAttributeTable {
    bool searchLayout = false;
    std::uint32_t head[3] = {0, 0, 0};  // the plain layout's words
    // The version byte (search-table layout of index versions 71 to 78).
    std::uint8_t version = 0;
    // The position of the per-map object data table: the plain layout's
    // third word, or the word in front of the key list.
    std::uint32_t dataWord = 0;
    bool hasKeys = false;
    std::vector<std::uint16_t> keys;
    std::vector<AtlasAttributeRecord> records;
};

using AtlasOutlineRing = std::vector<os::Point>;

class AtlasIndexFile {
public:
    // Where the index lies in a file: right behind the container header of a
    // ".ym7" file, else at 0; either way to the end of the file, as the atlas
    // opens it.  Inside a container the index is followed by its maps and
    // the map table, so its own end (and a trailer) cannot be found there.
    struct Window {
        static constexpr std::uint64_t kToEnd = ~std::uint64_t{0};
        std::uint64_t offset = 0;
        std::uint64_t length = kToEnd;
        bool container = false;
    };
    static Window locate(os::StreamSource& source);
    // The 156 header bytes at offset of source, decoded but not judged (the
    // checks that only need the stamp take any header); false when fewer
    // bytes are there.
    static bool readHeader(os::StreamSource& source, std::uint64_t offset, AtlasIndexHeader& out);

    // Reads the header.  The source must outlive the reader.  Throws
    // MapFormatException when the window holds fewer than 156 bytes or does
    // not start with "YIDX"; the version and the completion flag are the
    // caller's to judge.
    AtlasIndexFile(os::StreamSource& source, Window window);
    ~AtlasIndexFile();
    AtlasIndexFile(const AtlasIndexFile&) = delete;
    AtlasIndexFile& operator=(const AtlasIndexFile&) = delete;

    const AtlasIndexHeader& header() const { return header_; }
    // Bytes of the index from its header on.
    std::uint64_t size() const { return size_; }
    // The window over the index: stream positions are index positions.
    os::StreamSource& source() { return *window_; }

    // The map count's entries, each read with the stored entry length into a
    // zero-filled 88-byte record.  An entry length of 0 is refused.
    std::vector<AtlasIndexEntry> readEntries();
    std::vector<AtlasFileRecord> readFileRecords();

    // The name store of the map file names.  An alphabet without code unit
    // 0, which ends every stored text, is refused.
    std::unique_ptr<NameStoreReader> openNameStore();
    // The stored name at offset; MapFormatException when it does not read.
    os::String readName(NameStoreReader& store, std::uint32_t offset);
    // The atlas folder that the root name store holds (flag bit 4); false
    // when there is none.
    bool readRootFolder(os::String& out);

    // Loaded on first use, kept with their streams; a table position of 0
    // gives an empty table.
    LocalizedNameTableReader& tableA();
    LocalizedNameTableReader& tableB();
    LanguageTableReader readLanguageTable();

    // One slot per map.  A table found at a position other than the one its
    // first word holds moves every stored position by the difference.
    std::vector<AtlasGraphStampSlot> readGraphStampTable();
    // The 32-bit word at position; MapFormatException when it is not all
    // there.
    std::uint32_t readWord(std::uint64_t position);
    // The word a slot points at; false for an empty slot.
    bool readGraphStampWord(const AtlasGraphStampSlot& slot, std::uint32_t& word);

    // The entry's outline in map coordinates; empty without one.
    std::vector<AtlasOutlineRing> readOutline(const AtlasIndexEntry& entry);

    // Empty without a sub-atlas table.
    std::vector<AtlasSubAtlasRecord> readSubAtlasTable();
    // The count in front of the sub-atlas table, as a signed 16-bit value
    // (the map count an index of merged containers reports); 0 without one.
    std::int32_t readSubAtlasCount();
    // The table at header offset 28 in the layout this index keeps it in.
    // False when there is none, or when its packed table does not read.
    // The name reference of a record is stored only beside localized name
    // table B (0 otherwise).
    bool readAttributeTable(AtlasAttributeTable& out);
    // A group's table at position (the group's own index keeps no pointer
    // to it; the sub-atlas table does) as far as the groups need it: the
    // version byte and, when the words in front say there is one, the key
    // list.  Its other fields stay empty.  False when its packed table does
    // not read.
    bool readGroupAttributeKeys(std::uint32_t position, AtlasAttributeTable& out);

    // The sub-atlas keys at the end of the index (none: the single word 0).
    // An index inside an atlas file has none to find: MapFormatException.
    std::vector<std::uint32_t> readTrailer();

private:
    std::unique_ptr<os::InputStream> streamAt(std::uint64_t position, std::uint64_t bytesNeeded);
    // The packed table at position and the version byte behind it; the
    // stream is left behind that byte.  False when the table does not read.
    bool readSearchTableHead(os::InputStream& stream, std::uint32_t position, std::uint32_t& recordCount,
                             AtlasAttributeTable& out);
    void loadTable(std::uint32_t position, std::unique_ptr<os::InputStream>& stream,
                   LocalizedNameTableReader& table, bool& loaded);

    std::unique_ptr<os::StreamSource> window_;
    std::uint64_t size_ = 0;
    bool inContainer_ = false;
    AtlasIndexHeader header_;
    std::unique_ptr<os::InputStream> tableAStream_, tableBStream_;
    LocalizedNameTableReader tableA_, tableB_;
    bool tableALoaded_ = false, tableBLoaded_ = false;
};

// The minimum map level of the header (offset 116), as creation lowers it
// from 23 while it opens the maps: an old map format or an old sub-atlas
// keeps newer readers from taking the index.
class MinimumMapLevel {
public:
    static constexpr std::uint32_t kStart = 23;

    // A map that opened: a "GYRM" map lowers the level to its version, a
    // "GY3d" map of version 0 to 8 to the level of that version.
    void addMap(const MapFileHeader& header);
    // A merged sub-atlas's own header value.
    void addSubAtlas(std::uint32_t level);
    std::uint32_t value() const { return value_; }

private:
    std::uint32_t value_ = kStart;
};

}  // namespace map
