// The object type table of the atlas index: every object type of the atlas's
// maps with the sorted list of the maps that hold it, so that the atlas can
// tell which maps to open for a type without opening any.
//
// At header offset 84: u32 N, then one bit block: the widths (5 bits each:
// kind kw, code, subtype sw only when the index stores subtypes, position pw)
// and N entries {kind, code, subtype (0 stands for none), position of the
// entry's map list}.  A map list is a bit block of its own: the count, then
// the map numbers ascending, each in the map number width, which is the bit
// length of the map count of the index that holds the table (writer and
// readers alike).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/formats/indexes/ObjectSelection.h"

namespace os {
class InputStream;
class OutputStream;
class StreamSource;
}  // namespace os

namespace map {

class TypeNumberMap;

// The map number width for an index of mapCount maps.
std::uint32_t mapNumberWidth(std::uint32_t mapCount);

struct ObjectTypeEntry {
    static constexpr std::uint16_t kNone = 0xFFFF;

    std::uint32_t kind = 4;
    std::uint16_t code = kNone;
    std::uint16_t subtype = kNone;
    std::uint32_t position = 0;
    std::vector<std::uint16_t> maps;

    ObjectKey key() const { return ObjectKey{static_cast<std::int32_t>(kind), code, subtype}; }
};

// Writes the entries' map lists (sorted and made unique first), then the
// table; returns the table's position.  subtypeCount 0: no subtype width.
// A map number that does not fit the width of mapCount throws
// map::CreateAtlasException.
std::uint32_t writeObjectTypeTable(os::OutputStream& stream, std::vector<ObjectTypeEntry>& entries,
                                   std::uint32_t subtypeCount, std::uint32_t mapCount);

// The stored table as it is: widths, raw entries and map lists.  Shared by
// the atlas's reader and the sub-atlas merge of the index builder.  The
// stream must outlive it.
class StoredObjectTypes {
public:
    struct Entry {
        std::uint32_t kind = 0;
        std::uint16_t code = 0;
        std::uint16_t subtype = 0;  // as stored: 0 is none
        std::uint32_t position = 0;
    };

    // Reads the count and, when it is not 0, the widths.  Entries that do
    // not fit the data throw map::MapFormatException.
    StoredObjectTypes(os::InputStream& stream, std::uint32_t position, bool storesSubtypes);

    std::uint32_t count() const { return count_; }
    Entry entry(std::uint32_t index);
    // The map list at position; lists that do not fit the data throw
    // map::MapFormatException.
    std::vector<std::uint16_t> mapList(std::uint32_t position, std::uint32_t width);
    bool mapListHas(std::uint32_t position, std::uint32_t width, std::uint16_t map);

private:
    std::uint32_t listCount(std::uint32_t position, std::uint32_t width);
    std::uint32_t listValue(std::uint32_t position, std::uint32_t width, std::uint32_t index);

    os::InputStream* stream_;
    std::uint64_t size_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t kindWidth_ = 0, codeWidth_ = 0, subtypeWidth_ = 0, positionWidth_ = 0;
    std::uint64_t firstBit_ = 0;
    std::uint32_t entryBits_ = 0;
};

class ObjectTypeTableIterator {
public:
    ObjectTypeTableIterator(std::unique_ptr<os::InputStream> stream, std::uint32_t position,
                            bool storesSubtypes, const TypeNumberMap* translator);
    ~ObjectTypeTableIterator();

    // The next type, null at the end; an entry of a kind above 2 ends the
    // walk.  Subtypes come through the translator, none without one.
    const ObjectKey* next();

private:
    std::unique_ptr<os::InputStream> stream_;
    StoredObjectTypes table_;
    const TypeNumberMap* translator_;
    std::uint32_t index_ = 0;
    bool ended_ = false;
    ObjectKey current_;
};

class ObjectTypeTableReader {
public:
    // position: header offset 84; mapCount: header offset 48, which gives
    // the map number width.  storesSubtypes: the index holds a subtype table
    // (version above 60 and a non-zero header word 128), so the table has a
    // subtype width; translator turns the stored subtypes into this run's
    // (none without one).  Borrowed; all must outlive the reader.
    ObjectTypeTableReader(os::StreamSource& source, std::uint32_t position, std::uint32_t mapCount,
                          bool storesSubtypes, const TypeNumberMap* translator);

    // True when the table holds the type; a subtype of 0 matches every
    // stored subtype.
    bool find(const ObjectKey& type);
    // True when some entry that selection admits lists map (0xFFFF: any
    // map).
    bool forMap(std::uint16_t map, ObjectSelection& selection);
    bool isEmpty();
    // Null for an empty table.
    std::unique_ptr<ObjectTypeTableIterator> iterator();

private:
    std::unique_ptr<os::InputStream> open();
    ObjectKey keyOf(const StoredObjectTypes::Entry& e) const;

    os::StreamSource* source_;
    std::uint32_t position_;
    std::uint32_t mapWidth_;
    bool storesSubtypes_;
    const TypeNumberMap* translator_;
};

}  // namespace map
