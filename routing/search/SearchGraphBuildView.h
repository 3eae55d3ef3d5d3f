// The route-building view that the alternatives strategy searches, made
// over a search graph: the graph's plain elements (shortcuts, which only a
// search over a node's own elements uses, left out) as element items for
// both search directions, its junctions' turn costs, and the seed nodes of
// a request, which the search graph holds as its extra nodes.  The graph
// carries no restrictions, so every item stays open as the graph has it.
#pragma once

#include <cstdint>
#include <vector>

#include "routing/search/RoadGraphSource.h"
#include "routing/search/RouteGraphAdjacency.h"
#include "routing/search/SearchGraph.h"
#include "routing/search/SeedNodes.h"

namespace routing {

class SearchGraphBuildView final : public RouteBuildGraph {
public:
    // The newer edge query serves both versions alike.
    static constexpr std::uint32_t kVersion = 29;

    // Does not own graph, which outlives the view.
    explicit SearchGraphBuildView(SearchGraph& graph) : graph_(graph) {}

    SearchGraph& graph() const { return graph_; }

    std::uint32_t version() override { return kVersion; }
    std::uint32_t elementCount() override { return graph_.realEdgeCount(); }
    void edgesOfNode(std::uint32_t node, std::vector<RouteBuildItem>& out) override;
    void edgesOfNodeOlder(std::uint32_t node, std::vector<RouteBuildItem>& out) override {
        edgesOfNode(node, out);
    }
    bool restrictionAllows(std::uint32_t, std::uint32_t) override { return true; }
    std::uint8_t parameterByte(std::uint32_t) override { return 0; }
    os::Point nodePosition(std::uint32_t node) override { return graph_.nodePosition(node); }
    std::uint32_t turnCost(std::uint32_t node, std::uint32_t fromClass, std::uint32_t toClass) override;
    bool elementInfo(std::uint32_t element, bool along, RouteBuildElement& out) override;
    // The seed nodes and the cached node records of the request go.
    void clearRequest() override {
        graph_.clearNodeCache();
        graph_.clear();
    }

    std::uint32_t edgeCount() const { return graph_.totalEdgeCount(); }
    // Builds the seed edges of the candidates and adds their seed node at
    // the first candidate's projection: its id, or -1 when no candidate
    // gives a usable edge.
    std::uint32_t addSeedNode(RouteSearcher& searcher, const std::vector<SeedCandidate>& candidates,
                              bool startSide, std::uint32_t& firstEdge);

private:
    SearchGraph& graph_;
    std::vector<SearchEdge> edges_;
    GraphElement read_;
};

// The seed node adder of the alternatives strategy, over the view.
class RouteBuildSeedNodeAdder final : public SeedNodeAdder {
public:
    RouteBuildSeedNodeAdder(RouteSearcher& searcher, SearchGraphBuildView& view)
        : searcher_(searcher), view_(view) {}
    std::uint32_t edgeCount() override { return view_.edgeCount(); }
    std::uint32_t addSeedNode(const std::vector<SeedCandidate>& candidates, bool startSide,
                              std::uint32_t& firstEdge) override {
        return view_.addSeedNode(searcher_, candidates, startSide, firstEdge);
    }

private:
    RouteSearcher& searcher_;
    SearchGraphBuildView& view_;
};

}  // namespace routing
