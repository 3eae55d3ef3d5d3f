/*
 * Keeps one label per map number in a flat table, so asking for a component is a single lookup,
 * while joining two components rewrites labels across the whole table. Merging takes neighbouring
 * junction members pair by pair, enters both maps and gives the maps of the larger label the
 * smaller one. The queries read the table and enter nothing.
 */
#include "routing/multimap/data/MapComponents.h"

#include <new>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "map/atlas/JunctionTable.h"

namespace routing::multimap {

std::uint32_t RoutingComponents::enter(std::uint32_t mapNumber) {
    if (const std::uint32_t* component = table_.find(mapNumber)) return *component;
    if (table_.insert(mapNumber, mapNumber) == nullptr) throw std::bad_alloc();
    return mapNumber;
}

// Scans the whole table and overwrites values in place; the keys stay as they are, so the
// iteration is not disturbed.
void RoutingComponents::relabel(std::uint32_t from, std::uint32_t to) {
    os::HashMap<std::uint32_t, std::uint32_t>::Iterator it(table_);
    for (std::uint32_t* component = it.next(); component; component = it.next()) {
        if (*component == from) *component = to;
    }
}

void RoutingComponents::mergeByJunctions(const map::JunctionTable& junctions) {
    std::vector<map::JunctionTable::Member> members;
    for (std::uint32_t j = 0; j < junctions.junctionCount(); ++j) {
        junctions.members(static_cast<std::int32_t>(j), members);
        for (std::size_t i = 1; i < members.size(); ++i) {
            const std::int32_t a = app::RoutingGraph::mapOfElementId(members[i - 1].elementId);
            const std::int32_t b = app::RoutingGraph::mapOfElementId(members[i].elementId);
            // A member that names no element joins nothing.
            if (a < 0 || b < 0) continue;
            // Both maps are entered before the labels are compared, so a pair within one map, such
            // as 6 and 6, still puts that map in the table.
            const std::uint32_t ca = enter(static_cast<std::uint32_t>(a));
            const std::uint32_t cb = enter(static_cast<std::uint32_t>(b));
            // The smaller number names the joined component.
            if (ca < cb) {
                relabel(cb, ca);
            } else if (cb < ca) {
                relabel(ca, cb);
            }
        }
    }
}

bool RoutingComponents::connected(std::int32_t a, std::int32_t b) const {
    if (a == b) return true;
    const std::int32_t ca = componentOf(a);
    // Without the -1 test, two maps missing from the table would compare equal and count as
    // connected.
    return ca != -1 && ca == componentOf(b);
}

std::int32_t RoutingComponents::componentOf(std::int32_t mapNumber) const {
    if (mapNumber < 0) return -1;
    const std::uint32_t* component = table_.find(static_cast<std::uint32_t>(mapNumber));
    return component ? static_cast<std::int32_t>(*component) : -1;
}

}  // namespace routing::multimap
