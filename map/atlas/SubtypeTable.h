// Object subtypes across the maps of an atlas.  Every map numbers its
// subtypes (the entries of its type table) itself; the atlas index keeps one
// list of entries sorted by key text, numbered 1 ... E by position (the
// ordinals), and for every map the list that turns its local numbers into
// ordinals.  SubtypeRegistry builds that list while an atlas is created
// (through the one merge of AtlasTypeTable, so both number alike),
// SubtypeTableWriter writes it as the "1TBI" section and SubtypeTable reads
// it back.  The object attribute table writer lives here too: it is written
// beside the section from the same creation run.
//
// Section layout (little-endian, offsets from the section start):
//   0  "1TBI" (not tested on reading)   4  texts block of the key name store
//   8  entry table                      12 E
//   16 the key name store: alphabet block, then texts block
//   entry table: E x {u32 key text offset, u32 row in localized table A}
//   when E > 0, per map in map number order: u16 n, n x u16 ordinal
//   (0: the map does not use that local number).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/RbTree.h"
#include "base/text/String.h"
#include "map/atlas/IndexTextTables.h"
#include "map/formats/indexes/AtlasTypeTable.h"
#include "map/formats/indexes/TypeTableReader.h"

namespace os {
class OutputStream;
class StreamSource;
}  // namespace os

namespace map {

// A map's (or a sub-atlas group's) way into the entries: local number k
// leads to element k.  Answers for the ordinals of the table it came from;
// borrowed vectors and entries must outlive it.
class SubtypeTranslator : public TypeNumberMap {
public:
    SubtypeTranslator(const std::vector<TypeTableEntry>& entries, const TypeEntryVector& locals)
        : entries_(&entries), locals_(&locals) {}

    // The ordinal of a local number; kNone for 0 and numbers the map does
    // not use.
    std::uint16_t translate(std::uint16_t local) const override;
    // The number of local numbers; kNone when there are none.
    std::uint16_t maxNumber() const override;
    // The entry of an ordinal; null for kNone and ordinals past the end.
    const TypeTableEntry* entryOf(std::uint16_t ordinal) const override;
    // The ordinal of the entry with that key, 0 when absent.
    std::uint16_t find(const os::String& key) const;

private:
    const std::vector<TypeTableEntry>* entries_;
    const TypeEntryVector* locals_;
};

// What the atlas knows of a sub-atlas group to give it a translator: its
// own index (where the group's subtype table lies) and the atlas map
// numbers of its maps in group order.
struct SubtypeGroup {
    // Identifies the group among the atlas's groups; a second request for
    // the same id reuses what the first one built.
    std::uint32_t id = 0;
    os::StreamSource* source = nullptr;
    std::uint32_t subtypeTable = 0;
    // Null: the group has no map list of its own.
    const std::vector<std::uint16_t>* maps = nullptr;
};

class SubtypeTable : public StoredTypeTable {
public:
    SubtypeTable();
    ~SubtypeTable() override;
    SubtypeTable(const SubtypeTable&) = delete;
    SubtypeTable& operator=(const SubtypeTable&) = delete;

    // Reads the section at offset of source with per-map lists for mapCount
    // maps; names come from localized table A when names is given, else the
    // entries get none.  Damage (ordinals past E, lists or entries past the
    // end of the data, a key without terminator) throws
    // map::MapFormatException and leaves the table empty.
    void read(std::uint32_t mapCount, os::StreamSource& source, std::uint32_t offset,
              LocalizedNameTableReader* names);

    std::uint32_t count() const { return static_cast<std::uint32_t>(entries_.size()); }
    std::uint32_t mapCount() const { return static_cast<std::uint32_t>(locals_.size()); }
    // The entry of an ordinal (1 ... count), else null.
    const TypeTableEntry* entry(std::uint16_t ordinal) const;
    std::uint16_t find(const os::String& key) const;

    // Null when the map has no list or an empty one.
    std::unique_ptr<SubtypeTranslator> translatorFor(std::uint32_t map) const;
    // Turns the ordinals stored in this index (the object type table's
    // subtype column) into entries of this table.
    std::unique_ptr<SubtypeTranslator> storedNumbers() const;
    // For a group with a map list of its own: reads the group's section
    // (without names) on first use and leads from the group's ordinals to
    // this table's entries of the same map and local number.  Null for a
    // group without a map list.  Damage in the group's section throws
    // map::MapFormatException.
    std::unique_ptr<SubtypeTranslator> translatorForGroup(const SubtypeGroup& group);

    // StoredTypeTable: the entries in key order numbered by ordinal, and per
    // map its translator; how AtlasTypeTable merges a sub-atlas's table.
    std::unique_ptr<TypeTableReader> entries() override;
    std::unique_ptr<TypeNumberMap> mapNumbers(std::uint32_t storedMap) override;

private:
    std::vector<TypeTableEntry> entries_;
    // Per map: element k is the entry of local number k (element 0 null).
    std::vector<TypeEntryVector> locals_;
    // Element n is entry n: the ordinals as this index stores them.
    TypeEntryVector byOrdinal_;
    // Group id -> index into groupVectors_.
    os::RbTreeMap groups_;
    std::vector<std::unique_ptr<TypeEntryVector>> groupVectors_;
};

// The subtypes of all maps of an atlas being created.  One merge for both
// the maps' type tables and the sections of sub-atlases: AtlasTypeTable's,
// renumbered after every registration so that an entry's number is its
// ordinal.
class SubtypeRegistry {
public:
    explicit SubtypeRegistry(std::uint32_t mapCount) : table_(mapCount) {}

    // Merges a map's type table (entries in key order, its local numbers).
    // Afterwards remap() leads from the ordinals before to those after.
    void registerMap(std::uint32_t mapNumber, TypeTableReader& cursor);
    // Merges a sub-atlas's section whose map i is map translation[i] here
    // (i when the list is empty).  Returns the translation of the stored
    // ordinals into entries of this registry (null without entries); it
    // holds entries only, so it stays right after later registrations.
    std::unique_ptr<OwnedTypeNumbers> registerSubAtlas(std::uint32_t storedMapCount,
                                                       const std::vector<std::uint16_t>& translation,
                                                       StoredTypeTable& stored);
    // Old ordinal -> new ordinal of the last registration; null when no
    // ordinal changed.
    const std::vector<std::uint16_t>* remap() const { return remap_.get(); }

    // Null when the map registered no table.
    std::unique_ptr<MapTypeNumbers> translatorFor(std::uint32_t map) const;
    std::uint32_t count() const { return table_.count(); }
    std::uint32_t mapCount() const { return table_.mapCount(); }
    std::unique_ptr<TypeTableReader> entries() const { return table_.entries(); }
    // The map's local numbers 1 ... n, null where it uses none.
    std::vector<const TypeTableEntry*> mapEntries(std::uint32_t map) const;

private:
    AtlasTypeTable table_;
    std::unique_ptr<std::vector<std::uint16_t>> remap_;
};

// Writes a registry as the "1TBI" section.
class SubtypeTableWriter {
public:
    explicit SubtypeTableWriter(const SubtypeRegistry& registry) : registry_(&registry) {}

    // Every key into the section's name store, every entry's names as a row
    // of the atlas's localized table A (kept for write).
    void registerTexts(LocalizedNameTableBuilder& tableA);
    // Writes the section at the stream's position and leaves the stream at
    // its end; returns its position, or 0 and writes nothing when the
    // registry has no entries.  registerTexts must have run.
    std::uint32_t write(os::OutputStream& stream);

private:
    const SubtypeRegistry* registry_;
    NameStoreBuilder keys_;
    LocalizedNameTableBuilder* tableA_ = nullptr;
};

// The object attribute table: records {key = (map number << 16) + object
// id, flag word, 1-based row of localized table B or 0}, stored behind a
// one-byte count.
class AttributeTableWriter {
public:
    static constexpr std::uint32_t kMaxEntries = 255;

    void add(std::uint32_t key, std::uint32_t flags, std::uint32_t nameRow);
    std::uint32_t count() const { return static_cast<std::uint32_t>(entries_.size()); }
    // Writes u32 1, u32 0, u32 0, the count byte and the records sorted by
    // key as signed values; returns the position, or 0 and writes nothing
    // without records.  More than 255 records cannot be counted in the byte
    // and throw map::CreateAtlasException naming the table.
    std::uint32_t write(os::OutputStream& stream);

private:
    struct Entry {
        std::uint32_t key;
        std::uint32_t flags;
        std::uint32_t nameRow;
    };
    std::vector<Entry> entries_;
};

}  // namespace map
