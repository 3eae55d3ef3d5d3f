// Which routing maps a route can join: maps that share a junction are in
// one connected component, and a route between maps of different
// components cannot exist.  A component is named by the smallest map
// number in it.
#pragma once

#include <cstdint>

#include "base/collections/HashMap.h"

namespace map {
class JunctionTable;
}

namespace routing::multimap {

class RoutingComponents {
public:
    RoutingComponents() = default;
    RoutingComponents(const RoutingComponents&) = delete;
    RoutingComponents& operator=(const RoutingComponents&) = delete;

    // Joins the maps of consecutive members of every junction; a map met
    // for the first time starts as its own component.  std::bad_alloc when
    // the table cannot grow.
    void mergeByJunctions(const map::JunctionTable& junctions);
    // True when a equals b, or both maps are in the table with one component.
    bool connected(std::int32_t a, std::int32_t b) const;
    // The component of the map; -1 when no junction reaches it.
    std::int32_t componentOf(std::int32_t mapNumber) const;
    // Maps in the table.
    std::uint32_t mapCount() const { return table_.count(); }

private:
    // Every map of component from joins component to.
    void relabel(std::uint32_t from, std::uint32_t to);
    std::uint32_t enter(std::uint32_t mapNumber);

    // Map number to component.
    os::HashMap<std::uint32_t, std::uint32_t> table_{16};
};

}  // namespace routing::multimap
