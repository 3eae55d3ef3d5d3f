// The atlas index's table of junctions: a node on the border of several
// routing maps exists once in each of them, and the table joins those
// copies into one junction, so that a route can leave one map and go on in
// the next.  The routing engine reaches the table through this interface;
// the atlas index holds it bit-packed.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"

namespace map {

class JunctionTable {
public:
    // One member of a junction: the border node of one map, under its
    // routing element id, and the flag bit stored with it.
    struct Member {
        std::uint32_t elementId = 0xFFFFFFFFu;
        bool flag = false;
    };

    virtual ~JunctionTable() = default;

    // The index of the junction that the routing element id belongs to;
    // -1 when it belongs to none, also when the id's map number lies beyond
    // the table.
    virtual std::int32_t junctionOf(std::uint32_t elementId) const = 0;
    // The element id of the junction's member in that map; 0xFFFFFFFF when
    // the junction has none there or the junction index is unknown.
    virtual std::uint32_t memberIn(std::int32_t junction, std::int32_t mapNumber) const = 0;
    // Replaces out with the junction's members in table order; empty for an
    // unknown junction index.
    virtual void members(std::int32_t junction, std::vector<Member>& out) const = 0;
    // Where the junction lies, in map units; {0, 0} for an unknown index.
    virtual os::Point point(std::int32_t junction) const = 0;
    // The table's flags word.
    virtual std::uint32_t flags() const = 0;
    // How many junctions the table holds.
    virtual std::uint32_t junctionCount() const = 0;
};

}  // namespace map
