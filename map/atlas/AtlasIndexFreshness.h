// Whether an atlas index still matches the maps on disk.  Building an index
// reads every map, so it is rebuilt only when this says so.  The checks
// themselves are AtlasIndex's (map/formats/MapFormatDetectors.h, defined in
// AtlasIndexFreshness.cpp); here is the quick check's view of the containers
// and the counter that times the checks.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "base/text/String.h"

namespace map {

class AtlasIndexFile;
class AtlasLocation;

// Milliseconds spent checking and building indexes, summed over the run.
struct AtlasStatistics {
    static std::int32_t indexMilliseconds;
};

// The containers of an atlas, each carrying its own index: the sub-atlases
// that an index built over the folder has merged.
class SubAtlasSet {
public:
    // Lists "*.ym7" then "*.ym3" below the location's folders and keeps the
    // recognised containers that have an index header behind their
    // container header.
    explicit SubAtlasSet(const AtlasLocation& location);

    // Full paths of the usable containers, ym7 before ym3, in listing order.
    const std::vector<os::String>& paths() const { return paths_; }
    // One trailer key per container: its path relative to the folder it was
    // found in, keyed with its index stamp.
    const std::set<std::uint32_t>& keys() const { return keys_; }
    const os::String& atlasPath() const { return atlasPath_; }

    // The index's sub-atlas table against the containers: true when the
    // count differs or a container is not named there.
    bool tableDiffers(AtlasIndexFile& index) const;
    // The index's trailer against the containers' keys.
    bool trailerDiffers(AtlasIndexFile& index) const;

private:
    std::vector<os::String> paths_;
    std::set<std::uint32_t> keys_;
    os::String atlasPath_;
};

}  // namespace map
