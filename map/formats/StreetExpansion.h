// What the street geometry of a routing map keeps between calls: the nodes
// still to expand, ordered by cost, the nodes reached with how, and the
// edge details already looked at.
#pragma once

#include <compare>
#include <cstdint>
#include <unordered_map>

#include "map/formats/LeftLeaningTree.h"

namespace map {

struct StreetExpansionKey {
    std::uint32_t cost = 0;
    std::uint32_t node = 0;
    std::uint64_t detailsOffset = 0;

    auto operator<=>(const StreetExpansionKey&) const = default;
};

// The nodes still to expand, cheapest first; a key is held once.
using StreetExpansionTree = LeftLeaningTree<StreetExpansionKey>;

// How a node of the street was reached: from predecessor (-1 for a node
// the street itself gave), at cost, over the edge details at detailsOffset.
struct StreetNodeEntry {
    std::int64_t predecessor = -1;
    std::uint32_t cost = 0;
    std::uint64_t detailsOffset = 0;
};

// The caller's record of a street's collection.  mode 0 starts from the
// street object; any other value expands from the nodes the tree holds,
// within the limit, toward further pieces of the same street.  Marks of the
// visited details: 1 drawn, 0 passed over.
struct StreetSeeds {
    std::uint32_t mode = 0;
    StreetExpansionTree tree;
    std::unordered_map<std::uint32_t, StreetNodeEntry> nodes;
    std::unordered_map<std::uint64_t, std::uint8_t> visited;
};

}  // namespace map
