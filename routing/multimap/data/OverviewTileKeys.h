// The keys of a map's overview tile.  The tile's nodes are the map's
// junction members; the key table leads from a key to link lists of those
// nodes:
// - a member's local node id (below 2^23 - 2) leads to its tile node, and each
//   tile node is keyed by that id;
// - bit 23 set plus a road element's local id leads to the members that
//   element reaches inside the map (the link's direction flag set: reached
//   from the element, where a route starts) and those from which it is
//   reached (flag clear: toward the element, where a route ends).
// Keys are 24 bits wide.  The table finds a key by the range it falls in,
// so each listed key is followed by the next key or by a key of its own
// that leads to an empty list, and the last key (all ones) leads to an
// empty list too.
#pragma once

#include <cstdint>

namespace routing::multimap {

struct OverviewTileKeys {
    static constexpr std::uint32_t kWidth = 24;
    static constexpr std::uint32_t kElementBit = 1u << 23;
    // A key, the one after it and the last key of all fit the width.
    static constexpr std::uint32_t kLocalLimit = kElementBit - 2;
    // Beyond every key of a member or an element.
    static constexpr std::uint32_t kBeyond = (1u << kWidth) - 1;

    static constexpr bool fits(std::uint32_t localId) { return localId < kLocalLimit; }
    static constexpr std::uint32_t memberKey(std::uint32_t localNode) { return localNode; }
    static constexpr std::uint32_t elementKey(std::uint32_t localElement) {
        return kElementBit | localElement;
    }
};

}  // namespace routing::multimap
