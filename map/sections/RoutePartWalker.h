// Expands the composite edges of a list of edge references into the simple
// edges they stand for, in travel order.  The path search walks route parts
// with it, and the section's polylines and expansions use it.
//
// Composite edges name their two parts; data where a part leads back to the
// composite that named it would split forever, so a walk that splits more
// often than the graph could need is damage (MapFormatException).
#pragma once

#include <cstdint>
#include <vector>

#include "map/sections/GraphRecords.h"

namespace map {

class MapGraphSection;

class RoutePartWalker {
public:
    explicit RoutePartWalker(MapGraphSection& section);

    // Positions the walk on the first element of input, which must outlive
    // the walk.
    void start(const std::vector<EdgeReference>& input);
    bool empty() const { return work_.empty(); }
    // The current element: with fullExpansion a simple edge, else the
    // current element split at most once.  Call only when not empty.
    const EdgeReference& next(bool fullExpansion = true);
    // Drops the current element; the next input element follows once the
    // parts of the current one are used up.
    void advance();

private:
    MapGraphSection& section_;
    const std::vector<EdgeReference>* input_ = nullptr;
    std::size_t cursor_ = 0;
    // Back is the front of the walk, so that splitting reuses the storage.
    std::vector<EdgeReference> work_;
    std::uint64_t splits_ = 0;
};

}  // namespace map
