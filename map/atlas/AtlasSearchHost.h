// The atlas as the group index match sees it, shared by the name search and
// the nearest-object query.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/atlas/AtlasGroupIndexMatch.h"

namespace os {
class PatternMatcher;
}

namespace map {

class Atlas;
class FoundObjectIterator;

class AtlasSearchHost final : public GroupSearchHost {
public:
    explicit AtlasSearchHost(Atlas& atlas);
    ~AtlasSearchHost() override;

    const std::vector<AtlasIndexEntry>& mapEntries() const override;
    MapConflictResolver& conflicts() override;
    os::StreamSource& groupSource(AtlasGroup& group) override;
    bool mapHasObjectTypes(std::uint32_t map, const ObjectTypeSet& selection) override;
    const TypeNumberMap* atlasSubtypes() override;
    std::unique_ptr<TypeNumberMap> subtypesForGroup(const AtlasGroup& group) override;
    std::unique_ptr<GroupNameIndexReader> makeNameIndexReader(const AtlasGroup& group) override;
    std::unique_ptr<GroupCategoryIndexReader> makeCategoryIndexReader(const AtlasGroup& group) override;
    std::uint32_t categoryCount() override;
    std::uint32_t namedCategories(const ObjectTypeSet* selection) override;
    bool categoryTypeSetEmpty(const ObjectTypeSet* selection) override;
    bool acceptsEveryType(const ObjectTypeSet* selection) override;
    float scoreEstimate(const os::Point& reference, const MapFilterRecord& record) override;
    // Destroys the record's result cursor (a FoundObjectIterator) and gives
    // its map back.
    void releaseRecord(MapSearchRecord& record) override;

    Atlas& atlas() { return atlas_; }

private:
    Atlas& atlas_;
    std::unique_ptr<TypeNumberMap> atlasSubtypes_;
    bool atlasSubtypesMade_ = false;
};

// The words of a query as the group indexes take them: the matcher's words,
// or its whole pattern when it does not split; none for an empty query.
std::vector<os::String> queryWords(const os::PatternMatcher& matcher);

}  // namespace map
