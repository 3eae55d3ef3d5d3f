/*
 * Answers the group index match's questions from one atlas. Entries, conflicts, group streams and
 * type queries pass straight to the atlas, category questions go to the PoiCategoriesSeam
 * instance, and index readers come from the installed GroupIndexReaders. The host holds the atlas
 * by reference and must not outlive it. The one result it keeps is the atlas's own subtype map,
 * made on first request.
 */
#include "map/atlas/AtlasSearchHost.h"

#include "base/text/PatternMatcher.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/SearchServices.h"
#include "map/atlas/SubtypeTable.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/FoundObject.h"

namespace map {

AtlasSearchHost::AtlasSearchHost(Atlas& atlas) : atlas_(atlas) {}
AtlasSearchHost::~AtlasSearchHost() = default;

const std::vector<AtlasIndexEntry>& AtlasSearchHost::mapEntries() const { return atlas_.mapEntries(); }
MapConflictResolver& AtlasSearchHost::conflicts() { return atlas_.conflicts(); }
os::StreamSource& AtlasSearchHost::groupSource(AtlasGroup& group) { return atlas_.groups().source(group); }

bool AtlasSearchHost::mapHasObjectTypes(std::uint32_t map, const ObjectTypeSet& selection) {
    // The selection's range walk moves its own position; the set itself
    // stays as the caller made it.
    return atlas_.typeQueries().mapHasObjectTypes(static_cast<std::uint16_t>(map),
                                                  const_cast<ObjectTypeSet&>(selection));
}

// The flag is set before the table is asked, so an atlas without a subtype table is remembered too
// and later calls return null at once. The host owns the map; callers only borrow it.
const TypeNumberMap* AtlasSearchHost::atlasSubtypes() {
    if (!atlasSubtypesMade_) {
        atlasSubtypesMade_ = true;
        if (const SubtypeTable* table = atlas_.subtypeTable()) atlasSubtypes_ = table->storedNumbers();
    }
    return atlasSubtypes_.get();
}

std::unique_ptr<TypeNumberMap> AtlasSearchHost::subtypesForGroup(const AtlasGroup& group) {
    SubtypeTable* table = atlas_.subtypeTable();
    if (table == nullptr || !group.hasMapList) return nullptr;
    std::vector<AtlasGroup>& groups = atlas_.groups().groups();
    SubtypeGroup g;
    // The group's id is its index in the atlas's list, found by address, so the caller must pass
    // an element of that list; an equal copy matches nothing.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (&groups[i] == &group) g.id = static_cast<std::uint32_t>(i);
    }
    g.source = &atlas_.groups().source(groups[g.id]);
    g.subtypeTable = group.subtypeTable;
    g.maps = &group.maps;
    return table->translatorForGroup(g);
}

std::unique_ptr<GroupNameIndexReader> AtlasSearchHost::makeNameIndexReader(const AtlasGroup& group) {
    // With no readers installed the result is null, so the caller has to check it.
    GroupIndexReaders* readers = GroupIndexReaders::installed();
    return readers != nullptr ? readers->makeNameIndexReader(mapEntries(), group) : nullptr;
}

std::unique_ptr<GroupCategoryIndexReader> AtlasSearchHost::makeCategoryIndexReader(const AtlasGroup& group) {
    GroupIndexReaders* readers = GroupIndexReaders::installed();
    return readers != nullptr ? readers->makeCategoryIndexReader(mapEntries(), group) : nullptr;
}

std::uint32_t AtlasSearchHost::categoryCount() { return PoiCategoriesSeam::instance().count(); }

std::uint32_t AtlasSearchHost::namedCategories(const ObjectTypeSet* selection) {
    if (selection == nullptr) return 0;
    return PoiCategoriesSeam::instance().namedCategories(const_cast<ObjectTypeSet&>(*selection));
}

// No selection counts as not empty, in line with acceptsEveryType, where null accepts everything.
bool AtlasSearchHost::categoryTypeSetEmpty(const ObjectTypeSet* selection) {
    if (selection == nullptr) return false;
    return PoiCategoriesSeam::instance().generalTypeSetEmpty(const_cast<ObjectTypeSet&>(*selection));
}

bool AtlasSearchHost::acceptsEveryType(const ObjectTypeSet* selection) {
    return selection == nullptr || selection->isAll();
}

float AtlasSearchHost::scoreEstimate(const os::Point& reference, const MapFilterRecord& record) {
    return searchScoreEstimate(reference, os::Rect(record.x0, record.y0, record.x1, record.y1));
}

void AtlasSearchHost::releaseRecord(MapSearchRecord& record) {
    // The cursor is deleted through its real type and before the map is given back. Both pointers
    // are cleared, so a second call on the same record neither deletes nor releases again.
    delete static_cast<FoundObjectIterator*>(record.cursor);
    record.cursor = nullptr;
    record.cursorPositioned = false;
    if (record.openMap != nullptr) {
        record.openMap = nullptr;
        atlas_.releaseMap(record.map, AtlasMapTable::kUse);
    }
}

std::vector<os::String> queryWords(const os::PatternMatcher& matcher) {
    std::vector<os::String> words;
    if (!matcher.hasQuery()) return words;
    // A matcher set to split by words but holding none falls through to the whole pattern, so a
    // non-empty query yields at least one entry.
    if (matcher.byWords() && matcher.words().size() != 0) {
        for (const os::SearchPattern& word : matcher.words()) words.push_back(word.toText());
    } else {
        words.push_back(matcher.pattern().toText());
    }
    return words;
}

}  // namespace map
