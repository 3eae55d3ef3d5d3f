// A junction table held as lists, for tests of what is built over junctions:
// each junction its members in the order given, flags clear, point {0, 0}.
#pragma once

#include <cstdint>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "map/atlas/JunctionTable.h"

namespace routing::testing {

// Finds junctions by scanning plain lists, where a junction's number is its place in the order of
// the add() calls. Numbers are checked before a list is read, so an unknown one gives an empty or
// invalid result and is not an error.
class ListedJunctions final : public map::JunctionTable {
public:
    void add(const std::vector<std::uint32_t>& members) { junctions_.push_back(members); }

    // An element listed in several junctions belongs to the first of them; -1 means it is in none.
    std::int32_t junctionOf(std::uint32_t elementId) const override {
        for (std::size_t j = 0; j < junctions_.size(); ++j) {
            for (const std::uint32_t m : junctions_[j])
                if (m == elementId) return static_cast<std::int32_t>(j);
        }
        return -1;
    }
    // Gives the first member that lies in the map; 0xFFFFFFFF stands both for an unknown junction
    // and for one without a member there.
    std::uint32_t memberIn(std::int32_t junction, std::int32_t mapNumber) const override {
        if (!known(junction)) return 0xFFFFFFFFu;
        for (const std::uint32_t m : junctions_[static_cast<std::size_t>(junction)])
            if (app::RoutingGraph::mapOfElementId(m) == mapNumber) return m;
        return 0xFFFFFFFFu;
    }
    void members(std::int32_t junction, std::vector<Member>& out) const override {
        out.clear();
        if (!known(junction)) return;
        for (const std::uint32_t m : junctions_[static_cast<std::size_t>(junction)])
            out.push_back({m, false});
    }
    os::Point point(std::int32_t) const override { return {0, 0}; }
    std::uint32_t flags() const override { return 0; }
    std::uint32_t junctionCount() const override { return static_cast<std::uint32_t>(junctions_.size()); }

private:
    bool known(std::int32_t junction) const {
        return junction >= 0 && static_cast<std::size_t>(junction) < junctions_.size();
    }

    std::vector<std::vector<std::uint32_t>> junctions_;
};

}  // namespace routing::testing
