// The search graph over one routing map for one route build: the map's road
// graph seen through the build's shared record caches, plus the virtual
// nodes and edges the search adds (seed nodes at the start and the
// destination, virtual links from the cost models), the admission of an
// edge for a class limit and a side, and the expansion of a found path back
// into the map's own elements.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "routing/multimap/mapgraphs/MapRoadGraph.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"

namespace routing::multimap {

class CostModel;
class RoadGrid;
class RoutingGraphCache;

// One step of a found path: the element and whether it is travelled from
// its start node to its end node.
struct PathStep {
    std::uint32_t direction = 0;
    std::uint32_t elementId = 0;
};

// A path being assembled from the back or the front, with the map whose
// local ids its steps are made global with.
struct PathSteps {
    std::int32_t map = 0;
    std::deque<PathStep> steps;
};

// The virtual link records a cost model adds, in pages of 64 that never
// move.
class VirtualLinkPages {
public:
    static constexpr std::uint32_t kPerPage = 64;

    VirtualLinkRecord& append();
    std::uint32_t size() const { return size_; }
    VirtualLinkRecord& operator[](std::uint32_t i) { return (*pages_[i / kPerPage])[i % kPerPage]; }
    const VirtualLinkRecord& operator[](std::uint32_t i) const {
        return (*pages_[i / kPerPage])[i % kPerPage];
    }
    void clear();

private:
    std::vector<std::unique_ptr<std::array<VirtualLinkRecord, kPerPage>>> pages_;
    std::uint32_t size_ = 0;
};

class MapSearchGraph {
public:
    // The graph and the cache outlive the search graph.
    MapSearchGraph(MapRoadGraph& graph, std::int32_t mapNumber, RoutingGraphCache& cache);
    ~MapSearchGraph();
    MapSearchGraph(const MapSearchGraph&) = delete;
    MapSearchGraph& operator=(const MapSearchGraph&) = delete;

    // Holds the cache's reads while it lives (RoutingGraphCache::holdReads).
    class ReadHold {
    public:
        explicit ReadHold(MapSearchGraph& graph);
        ~ReadHold();
        ReadHold(const ReadHold&) = delete;
        ReadHold& operator=(const ReadHold&) = delete;

    private:
        RoutingGraphCache& cache_;
    };

    // Drops what a build added: seed nodes and their edges, the virtual
    // links and the buffers parked with them, the elements met and the
    // special edges admitted.
    void clearRequest();

    MapRoadGraph& roadGraph() const { return graph_; }
    std::int32_t mapNumber() const { return map_; }
    std::uint32_t realNodeCount() const { return nodeCount_; }
    std::uint32_t realEdgeCount() const { return edgeCount_; }
    // Real edges plus virtual edges.
    std::uint32_t edgeCount() const { return edgeCount_ + static_cast<std::uint32_t>(virtualEdges_.size()); }
    std::uint32_t nodeCountWithVirtual() const {
        return nodeCount_ + static_cast<std::uint32_t>(virtualNodes_.size());
    }

    // --- records, through the cache; false when the map cannot give one ---
    bool elementRecord(std::uint32_t edge, EdgeRecord& out);
    bool nodeRecord(std::uint32_t node, NodeRecord& out);
    // The node's extra edges (listed against their own direction).
    void nodeExtraEdges(std::uint32_t node, const NodeRecord& record, std::vector<std::uint32_t>& out);
    // The class record of a node or an edge id.
    bool nodeElementList(std::uint32_t id, ClassRecord& out);

    // A real edge from its record; a virtual one as stored.  False when the
    // record cannot be had (out is then all zero).
    bool edgeDescriptor(SearchEdge& out, std::uint32_t edge, std::uint32_t direction, std::uint32_t part);
    os::Point nodePoint(std::uint32_t node);
    // Where the map's roads lie, made on first use and kept with the graph.
    const RoadGrid& roadGrid();
    // Hands the grid on to the search graph of a road graph made again over
    // the same map; a grid of another road count is dropped.
    std::unique_ptr<RoadGrid> takeRoadGrid();
    void adoptRoadGrid(std::unique_ptr<RoadGrid> grid);

    // --- turns ---
    // The edge's slot at the node (0 = none).
    std::uint32_t turnSlot(std::uint32_t edge, std::uint32_t node);
    void turnEntryAt(TurnResult& out, std::uint32_t fromSlot, std::uint32_t node, std::uint32_t toSlot);
    void turnEntry(TurnResult& out, std::uint32_t turnTableId, std::uint32_t fromSlot, std::uint32_t toSlot);
    void turnCost(TurnResult& out, std::uint32_t fromEdge, std::uint32_t node, std::uint32_t toEdge);

    // --- listing ---
    // The node's own edges (direction 0), then its extra edges (direction 1),
    // each rewritten by the adjuster and dropped when it closes them; a seed
    // node's virtual edges as they are.
    void nodeEdges(std::uint32_t direction, std::uint32_t node, std::vector<SearchEdge>& out,
                   CostModel* adjuster);
    // False when the adjuster closes the edge.
    static bool applyCostAdjuster(std::uint32_t direction, SearchEdge& edge, CostModel* adjuster);
    bool inElementList(std::uint32_t id) const;

    // --- virtual elements ---
    // A seed node whose edges are the records given (their edge ids are
    // renumbered); returns its node number.
    std::uint32_t addSeedNode(const std::vector<SearchEdge>& records, os::Point point);
    // The node's adjacency items (a seed node's carry only the edge).
    void adjacentItems(std::uint32_t node, std::vector<AdjacencyItem>& out);
    // Appends the item's edge to out when it is admitted for class limit L on
    // side s; f marks a listing that never takes special edges.
    void acceptEdge(std::vector<SearchEdge>& out, const AdjacencyItem& item, std::uint32_t classLimit,
                    std::uint32_t side, CostModel* adjuster, bool f);
    void addVirtualLink(std::uint32_t side, std::vector<SearchEdge>& out, std::uint32_t node,
                        const VirtualLinkRecord& link, const VirtualLinkSource* model);
    // The map elements a found step (node a, edge b) stands for: at the end
    // of the path (front = false) or at its front.
    void appendPathSteps(PathSteps& path, std::uint32_t node, std::uint32_t edge, bool front);

    // Word 8 of every special edge admitted so far.
    const std::vector<std::uint32_t>& specialEdges() const { return specialEdges_; }
    // Elements met while expanding links and compound edges.
    const std::vector<std::uint32_t>& elementList() const { return elementList_; }
    VirtualLinkPages& virtualLinks() { return virtualLinks_; }

private:
    struct VirtualNode {
        std::uint32_t firstEdge = 0;
        std::uint32_t edgeCount = 0;
        os::Point point;
    };
    struct LinkMap;

    bool isVirtualNode(std::uint32_t node) const { return node >= nodeCount_; }
    const ExtendedSearchEdge* findLink(std::uint32_t key) const;
    void walkElements(PathSteps& path, const std::vector<std::uint32_t>& elements, std::uint32_t node,
                      bool reverse, bool front);

    MapRoadGraph& graph_;
    std::int32_t map_;
    RoutingGraphCache& cache_;
    std::uint32_t nodeCount_;
    std::uint32_t edgeCount_;
    std::vector<VirtualNode> virtualNodes_;
    std::vector<SearchEdge> virtualEdges_;
    std::unique_ptr<LinkMap> links_;
    std::vector<std::uint32_t> elementList_;
    std::vector<std::uint32_t> specialEdges_;
    RoadGraphWork work_;
    VirtualLinkPages virtualLinks_;
    std::unique_ptr<RoadGrid> roadGrid_;
};

}  // namespace routing::multimap
