// One numbering of object types for all maps of an atlas.  Every map numbers
// its own types; the atlas keeps one entry per distinct type name (names that
// differ only in case are distinct), in name order, and for every map a
// vector that leads from the map's numbers to those entries.  Atlas creation
// adds the maps one by one and renumbers after each, rewriting the type
// numbers it has already collected through the old-to-new map that renumber
// returns.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "map/MapExceptions.h"
#include "map/formats/indexes/TypeTableReader.h"

namespace map {

// Leads from a map's own type numbers to atlas-wide numbers.
class TypeNumberMap {
public:
    static constexpr std::uint16_t kNone = 0xFFFF;

    virtual ~TypeNumberMap() = default;
    // The atlas number of a map's type number; kNone for 0.  Numbers the map
    // never defined have no meaningful answer.
    virtual std::uint16_t translate(std::uint16_t local) const = 0;
    // The highest local number the map has; kNone when there is no vector.
    virtual std::uint16_t maxNumber() const = 0;
    // A slot the stored tables' translators keep in this place; nothing here
    // gives it a meaning, and the translators of this file answer 0.
    virtual std::uint32_t reserved() const;
    // The entry that carries a stored table's own number; the translators of
    // an AtlasTypeTable have no such lookup and answer null.
    virtual const TypeTableEntry* entryOf(std::uint16_t number) const;

protected:
    TypeNumberMap() = default;
};

// Element n is the entry of the map's type n; element 0 and numbers the map
// does not use are null.  The vector does not own the entries.
using TypeEntryVector = std::vector<TypeTableEntry*>;

// A view over one map vector of an AtlasTypeTable.
class MapTypeNumbers : public TypeNumberMap {
public:
    explicit MapTypeNumbers(const TypeEntryVector& entries) : entries_(&entries) {}
    std::uint16_t translate(std::uint16_t local) const override;
    std::uint16_t maxNumber() const override;

private:
    const TypeEntryVector* entries_;
};

// Owns its vector (not the entries, which stay the table's).
class OwnedTypeNumbers : public TypeNumberMap {
public:
    std::uint16_t translate(std::uint16_t local) const override;
    std::uint16_t maxNumber() const override;
    TypeEntryVector& entries() { return entries_; }
    const TypeEntryVector& entries() const { return entries_; }

private:
    TypeEntryVector entries_;
};

// A type table read back from an existing atlas index: its entries with the
// stored numbers, and for each stored map the translation into them.
class StoredTypeTable {
public:
    virtual ~StoredTypeTable() = default;
    // Null when the stored table has no entries.
    virtual std::unique_ptr<TypeTableReader> entries() = 0;
    // Null for a stored map without a type table.
    virtual std::unique_ptr<TypeNumberMap> mapNumbers(std::uint32_t storedMap) = 0;

protected:
    StoredTypeTable() = default;
};

class AtlasTypeTable {
public:
    explicit AtlasTypeTable(std::uint32_t mapCount);
    AtlasTypeTable(const AtlasTypeTable&) = delete;
    AtlasTypeTable& operator=(const AtlasTypeTable&) = delete;
    ~AtlasTypeTable();

    // Merges the cursor's entries (ascending name order) into the table and
    // sets vector[n] for every number n the cursor delivers.  A number 0 is
    // damage (map::MapFormatException): element 0 holds no entry.
    void merge(TypeTableReader& cursor, TypeEntryVector& vector);
    // Merges a map's type table into the map's slot; a cursor without entries
    // leaves the slot unset.
    void addMap(std::uint32_t mapIndex, TypeTableReader& cursor);
    // Numbers the entries 1 ... count in name order.  The old-to-new map
    // (kNone where no entry had that number) when any number changed, else
    // null.
    std::unique_ptr<std::vector<std::uint16_t>> renumber();
    // The map's slot must be set.
    std::unique_ptr<MapTypeNumbers> mapTranslator(std::uint32_t mapIndex) const;
    // Null when there are no entries.
    std::unique_ptr<TypeTableReader> entries() const;
    // The highest number of the map's vector; 0 without one.
    std::int32_t mapNumberCount(std::uint32_t mapIndex) const;
    // The map's entries from number 1 on (null elements included); null
    // without a vector.
    std::unique_ptr<TypeTableReader> mapEntries(std::uint32_t mapIndex) const;
    // Merges a stored table whose maps lie at mapIndexes[i] of this atlas
    // (at i when the list is empty).  The translation of the stored numbers
    // into the entries, or null when the stored table has none.  Throws
    // map::MapFormatException when the stored table contradicts itself; such
    // a table leaves this one as it was.
    std::unique_ptr<OwnedTypeNumbers> addStoredTable(std::uint32_t storedMapCount,
                                                     const std::vector<std::uint16_t>& mapIndexes,
                                                     StoredTypeTable& stored);

    std::uint32_t count() const { return static_cast<std::uint32_t>(entries_.size()); }
    std::uint32_t mapCount() const { return static_cast<std::uint32_t>(mapVectors_.size()); }

private:
    using EntryList = std::list<std::unique_ptr<TypeTableEntry>>;

    TypeEntryVector& newSlot(std::uint32_t mapIndex);
    // The vector of a map that was added, or null.
    const TypeEntryVector* slot(std::uint32_t mapIndex) const;
    std::uint16_t freshNumber() const;
    TypeTableEntry* insertEntry(EntryList::iterator before, const TypeTableEntry& from, std::uint16_t number);

    EntryList entries_;
    std::vector<std::unique_ptr<TypeEntryVector>> mapVectors_;
    // The highest number an entry carries; a first map (or a stored table)
    // may have used 0xFFFF itself.
    std::uint16_t highest_ = 0;
};

}  // namespace map
