// How the edges of one node of a map are listed for a search over several
// maps.  The start and the destination map list every edge whose class
// reaches the node's class limit (the hierarchy distance to the nearer
// seed), with the jam cost model where the map has one; the maps between
// them list only the edges at or above their graph's own class.  Graphs of
// header version 29 and later carry turn restriction lists, which the
// listing then follows.
#pragma once

#include <cstdint>
#include <vector>

#include "routing/multimap/mapgraphs/MapRoadGraph.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"

namespace routing::multimap {

class MapSearchGraph;
class CostModel;

// From this header version on, a map graph lists its edges with their turn
// restriction lists.
inline constexpr std::uint32_t kRestrictedListingVersion = 29;

// The lister of the start and the destination map.
class EdgeLister {
public:
    EdgeLister() = default;
    EdgeLister(const EdgeLister&) = delete;
    EdgeLister& operator=(const EdgeLister&) = delete;

    // The hierarchy values of the two seeds the class limit is measured
    // against.
    void setSeedValues(std::uint32_t first, std::uint32_t second) {
        seedValues_[0] = first;
        seedValues_[1] = second;
    }
    std::uint32_t seedValue(int i) const { return seedValues_[i]; }
    // The jam cost model of the start map, or null.
    void setCostModel(CostModel* model) { costModel_ = model; }
    CostModel* costModel() const { return costModel_; }

    // Appends the admitted edges of node on side to out; returns how many.
    std::uint32_t operator()(MapSearchGraph& graph, std::int32_t side, std::uint32_t node,
                             std::vector<SearchEdge>& out);

    // The node's class limit: the smaller hierarchy distance of its value
    // to the two seed values.
    std::int32_t classLimit(MapSearchGraph& graph, std::uint32_t value) const;

private:
    std::uint32_t seedValues_[2] = {0, 0};
    CostModel* costModel_ = nullptr;
    std::vector<AdjacencyItem> items_;
    std::vector<std::uint32_t> restrictions_;
    std::vector<std::uint32_t> listed_;
};

// The lister of every other map: class limit = the graph header's class.
class ClassEdgeLister {
public:
    ClassEdgeLister() = default;
    ClassEdgeLister(const ClassEdgeLister&) = delete;
    ClassEdgeLister& operator=(const ClassEdgeLister&) = delete;

    std::uint32_t operator()(MapSearchGraph& graph, std::int32_t side, std::uint32_t node,
                             std::vector<SearchEdge>& out);

private:
    std::vector<AdjacencyItem> items_;
    std::vector<std::uint32_t> restrictions_;
    std::vector<std::uint32_t> listed_;
};

}  // namespace routing::multimap
