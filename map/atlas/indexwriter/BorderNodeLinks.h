// Where the road graph of one routing map continues in another: the border
// nodes of neighbouring maps that lie at (nearly) the same place are linked
// into groups while the atlas index is built, and the groups go into the
// index as bit-packed tables and as a byte list of values per group, which
// the routing engine reads to cross from map to map.
#pragma once

#include <cstdint>
#include <vector>

#include "base/collections/HashMap.h"
#include "map/atlas/AtlasRTree.h"

namespace os {
class OutputStream;
class ProgressBase;
}  // namespace os

namespace map {

class Map;
class RoutingVectorMap;

// One border node of a routing map.  The groups are rings: `ring` is the
// list index of the next member, and the members point round to each other.
struct BorderNode {
    static constexpr std::uint32_t kNoRing = 0xFFFFFFFFu;

    // The routing element id: map number and node id.
    std::uint32_t id = 0;
    // Whether the map found edges at the node; written with the node.
    std::uint8_t flag = 0;
    // The map's coordinate precision p: the node's own box reaches
    // 2^(30 - p) to each side, the search for partners 2^(31 - p).
    std::uint8_t precision = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t ring = kNoRing;

    bool inGroup() const { return ring != kNoRing; }
    std::int32_t mapNumber() const;
};

// Every border node of every routing map of the atlas, in the order they
// were collected: the first member of a group met in this order leads it.
// Rings hold indices, so the list may move, but a linked list must not be
// reordered.
using BorderNodeList = std::vector<BorderNode>;

// Routing element id to routing element id.
using ElementIdValues = os::HashMap<std::uint32_t, std::uint32_t>;

// Appends a BorderNode for every border node of map (map number mapNumber)
// and returns how many.  A node is flagged when it has edges that leave it;
// they are read into a scratch array of edgeSlots entries, the map's graph
// word, so that with no slots no node is flagged.
std::uint32_t collectBorderLinks(RoutingVectorMap& map, std::int32_t mapNumber, std::uint32_t edgeSlots,
                                 BorderNodeList& nodes);

// The search visitor of linking: takes a free node of another map into the
// anchor's group, right behind the anchor.
class BorderRingLinker {
public:
    BorderRingLinker(BorderNodeList& nodes, std::uint32_t anchor) : nodes_(nodes), anchor_(anchor) {}

    // Always goes on.
    bool operator()(BorderNode* candidate, const RTreeBox& box);

private:
    BorderNodeList& nodes_;
    std::uint32_t anchor_;
};

class BorderNodeLinker {
public:
    // Each free node in list order takes the free nodes of other maps whose
    // boxes meet its search box into its group; a grouped node neither
    // searches nor moves to another group.  Returns the number of grouped
    // nodes.  Stops where progress reports cancellation.  Throws
    // std::bad_alloc when the spatial index cannot grow.
    static std::uint32_t link(BorderNodeList& nodes, os::ProgressBase& progress);
};

class BorderNodeLinks {
public:
    // The group tables, each flushed to whole bytes, and behind them their
    // directory, whose position is returned.  Nodes in no group appear in
    // none of them.
    static std::uint32_t writeTables(os::OutputStream& stream, const BorderNodeList& nodes);
    // One list per group, at its leader: a count byte and the values of its
    // members as little-endian words, then a zero byte after the last list.
    // Values are taken out of `values` as they are used, and a group gets a
    // list only when two or more of its members have one.  Returns where the
    // lists start, or 0 (and nothing written) when no group got one.  More
    // than 255 values in one group throw CreateAtlasException.
    static std::uint32_t writeValues(os::OutputStream& stream, const BorderNodeList& nodes,
                                     ElementIdValues& values);
    // Writes the map's graph stamp word to stream, then fills values from
    // the map's routing tile: map node id to tile node id, both as element
    // ids of mapNumber.  False only when the map wrote no stamp; a damaged
    // tile ends the walk where it is.
    static bool collectIdTranslations(Map& map, os::OutputStream& stream, std::int32_t mapNumber,
                                      ElementIdValues& values);
};

}  // namespace map
