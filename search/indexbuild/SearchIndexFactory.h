// The search subsystem's text search index for atlas creation: the index
// builder merges the maps' name-search sections into the atlas index (its
// word 88) and the node type summary follows it (word 92).  The program and
// the demo atlas tool install it before an atlas index is created.
#pragma once

#include <cstdint>
#include <memory>

#include "map/atlas/indexwriter/TextSearchIndex.h"

namespace search {

class SearchIndexFactory : public map::TextSearchIndexFactory {
public:
    static SearchIndexFactory& instance();

    std::unique_ptr<map::TextSearchIndexBuilder> createBuilder(std::uint32_t contentEntries,
                                                               const map::SubtypeRegistry& subtypes) override;
    std::unique_ptr<map::ExtraNameDataCollector> createCollector(const os::Path& atlasFolder) override;
    // A stream over the map's section, standing at its header.
    std::unique_ptr<os::InputStream> nameData(map::Map& map, std::uint32_t& length) override;
};

}  // namespace search
