// Collects, while an atlas index is created, what the atlas answers without
// opening its maps: which maps hold which object types (the object type
// table), the subtypes of all maps in one numbering (the subtype registry,
// written as the "1TBI" section) and, when the search subsystem has
// installed its builders, the maps' names for the text search index.
//
// Names are never kept in memory: each text search builder streams them
// into a scratch file "aindex.tmp..." in the atlas folder, made with an
// unguessable name and owner-only access, and every scratch file goes with
// the builder, also when creation fails half way.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/files/Path.h"
#include "map/atlas/ObjectTypeTable.h"
#include "map/atlas/SubtypeTable.h"

namespace os {
class OutputStream;
class ProgressBase;
class StreamSource;
class TempFile;
}  // namespace os

namespace map {

class ExtraNameDataCollector;
class Map;
class TextSearchIndexBuilder;
struct AtlasIndexHeader;

class NameSearchIndexBuilder {
public:
    // mapCount: the maps of the index being written, which fixes the map
    // number width.  enabled clear: only the object type table is built.
    NameSearchIndexBuilder(const os::Path& atlasFolder, std::uint32_t mapCount, bool enabled);
    ~NameSearchIndexBuilder();
    NameSearchIndexBuilder(const NameSearchIndexBuilder&) = delete;
    NameSearchIndexBuilder& operator=(const NameSearchIndexBuilder&) = delete;

    // Registers the map's type table as its subtypes, then merges its
    // object types (subtypes in the atlas numbering) with mapNumber, then
    // hands its name data to the text search builders.  A map without an
    // object type cursor only has its subtypes registered.  Maps come in
    // ascending map number order.
    void addMap(std::uint16_t mapNumber, Map& map);
    // Merges the object types (and subtypes) of a sub-atlas index in
    // source, whose map i is map translation[i] of this index (i when the
    // list is empty).  A kind 3 entry counts as kind 2 without subtype.
    // Damage throws map::MapFormatException.
    void mergeSubAtlas(os::StreamSource& source, const AtlasIndexHeader& header,
                       const std::vector<std::uint16_t>& translation);
    // The maps the index finally holds, when fewer than the count given at
    // construction took numbers (maps that could not be opened): the map
    // number width of the table follows the index's map count.
    void setMapCount(std::uint32_t mapCount) { mapCount_ = mapCount; }
    // Writes the map lists and the object type table, then the text search
    // index and its extra data when there are builders (else those two
    // positions are 0).
    void write(os::OutputStream& index, std::uint32_t& typeTable, std::uint32_t& nameSearchData,
               std::uint32_t& nameSearchExtra, os::ProgressBase* progress);

    // The error of the second text search builder; 0: none.
    std::int32_t error() const { return error_; }
    SubtypeRegistry& registry() { return registry_; }
    const std::vector<ObjectTypeEntry>& entries() const { return entries_; }

private:
    ObjectTypeEntry& entryFor(const ObjectKey& key);
    void remapSubtypes();

    os::Path folder_;
    std::uint32_t mapCount_;
    bool enabled_;
    std::int32_t error_ = 0;
    SubtypeRegistry registry_;
    // Sorted by ObjectTypeEntry::key().
    std::vector<ObjectTypeEntry> entries_;
    std::unique_ptr<TextSearchIndexBuilder> textA_, textB_;
    std::unique_ptr<ExtraNameDataCollector> collector_;
    std::unique_ptr<os::TempFile> scratchA_, scratchB_;
};

}  // namespace map
