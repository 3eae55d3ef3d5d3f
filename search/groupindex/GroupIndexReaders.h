// The readers of an atlas group's own indexes, through which the atlas's
// name and category searches narrow a group's maps before opening any: the
// name index is the group's merged name-search section (the group's word
// 88), the category index the node type summary that the atlas creation
// writes behind it (word 92).
//
// The merged section's entries name their map by the extra value (the
// atlas map number, or the place in the group's map list for a group with
// a list of its own) and their object by its id in that map.  The readers
// turn them into global ids through the maps' id ranges (index entry
// offsets 72 and 76).  Only entries of the maps' own objects have global
// ids: a map's address directory (its settlements and streets, numbered
// from 1 apart from the objects) is found by the address search, not here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/atlas/SearchServices.h"

namespace map {
struct AtlasGroup;
struct AtlasIndexEntry;
}  // namespace map

namespace search {

struct NameIndexEntry;

// The entries' group that names a map's own objects (its records); the
// address directory's settlements and streets have groups of their own.
inline constexpr std::uint32_t kObjectEntryGroup = 0;

// How a group's index entries name the maps of the atlas.
class GroupMapIds {
public:
    // Both must outlive this.
    GroupMapIds(const std::vector<map::AtlasIndexEntry>& entries, const map::AtlasGroup& group);

    // The number the section's extra width is sized by.
    std::uint32_t extraNumber() const;
    // The atlas map number an entry's extra value names; false when it
    // names none.
    bool mapOf(std::uint16_t extra, std::uint32_t& map) const;
    // The global id of an entry: false for an entry of no searched map, of
    // the address directory, or with an id outside its map's range.
    bool globalId(const NameIndexEntry& entry, std::uint32_t& id) const;

private:
    const std::vector<map::AtlasIndexEntry>& entries_;
    const map::AtlasGroup& group_;
};

// Installed at start-up by the program; make_demo_atlas and the tests use
// it too.
class GroupIndexReaderFactory final : public map::GroupIndexReaders {
public:
    static GroupIndexReaderFactory& instance();

    std::unique_ptr<map::GroupNameIndexReader> makeNameIndexReader(
        const std::vector<map::AtlasIndexEntry>& entries, const map::AtlasGroup& group) override;
    std::unique_ptr<map::GroupCategoryIndexReader> makeCategoryIndexReader(
        const std::vector<map::AtlasIndexEntry>& entries, const map::AtlasGroup& group) override;
};

}  // namespace search
