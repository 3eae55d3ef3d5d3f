// The overview tile of one routing map as the overview route build reads
// it: one node per junction member keyed by its local node id, edges
// between members at what crossing the map between them costs, and the
// element keys that say which members a road element reaches.
#pragma once

#include <cstdint>
#include <vector>

#include "mapwriter/RoutingTileWriter.h"

namespace map::writer {

// The tile's keys: a member's local node id, or bit 23 plus a road
// element's local id; 24 bits wide, the last key (all ones) closing the
// table.  The writer stands alone, so it keeps its own copy of the layout
// the routing code reads; a routing test holds the two together.
struct OverviewTileKeyLayout {
    static constexpr std::uint32_t kWidth = 24;
    static constexpr std::uint32_t kElementBit = 1u << 23;
    static constexpr std::uint32_t kLocalLimit = kElementBit - 2;
    static constexpr std::uint32_t kBeyond = (1u << kWidth) - 1;

    static constexpr bool fits(std::uint32_t localId) { return localId < kLocalLimit; }
    static constexpr std::uint32_t memberKey(std::uint32_t localNode) { return localNode; }
    static constexpr std::uint32_t elementKey(std::uint32_t localElement) {
        return kElementBit | localElement;
    }
};

struct OverviewTilePlan {
    // The members' local node ids, ascending, each below 2^23 - 2.
    std::vector<std::uint32_t> members;
    // A way inside the map from member `from` to member `to` (indexes into
    // members): its length in metres and its cost.
    struct Crossing {
        std::uint32_t from = 0;
        std::uint32_t to = 0;
        std::uint32_t length = 0;
        std::uint32_t cost = 0;
    };
    std::vector<Crossing> crossings;
    // A road element (local id below 2^23 - 2) and the members (indexes) it
    // reaches and those that reach it.
    struct Element {
        std::uint32_t element = 0;
        std::vector<std::uint32_t> reached;
        std::vector<std::uint32_t> reaching;
    };
    // Ascending by element.
    std::vector<Element> elements;
};

// A version 4 tile of the plan.  Its one road class is open to every
// vehicle and its profile prices an edge at its cost value (at its length
// on the shortest route).  std::invalid_argument for a plan out of order or
// out of the key space.
RoutingTileDescription overviewTileDescription(const OverviewTilePlan& plan);

}  // namespace map::writer
