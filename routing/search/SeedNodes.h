// Routes between positions rather than nodes: a position is projected onto
// a road element (a seed candidate), a list of candidates becomes one extra
// node of the search graph whose seed edges lead to the ends of each
// element with its share of the element's weight, and one search runs
// between the start and the target seed nodes, with the direct route along
// an element that holds both kept.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "routing/search/BidirectionalSearch.h"
#include "routing/search/RoadGraphSource.h"

namespace os {
class ProgressBase;
}

namespace routing {

class SearchGraph;
class SearchRunner;
class WeightAdjuster;

struct SeedCandidate {
    GraphElement element;
    os::Point query;
    // x, y and the interpolated third coordinate.
    os::Point3 projected;
    // The polyline point that ends the segment holding the projection.
    std::int32_t segment = 0;
    std::uint16_t endPartFactor = 1;
    std::uint16_t startPartFactor = 1;
    // Metres from the element's start to the projection.
    std::uint32_t along = 0;
    // Map units from the query position to the projection.
    std::uint32_t offRoad = 0;
};

class ElementFilter {
public:
    virtual ~ElementFilter() = default;
    virtual bool excludes(const GraphElement& element) = 0;
};

class ClosureSource {
public:
    virtual ~ClosureSource() = default;
    // -1 when the element is closed in the direction (0 along, 1 against).
    virtual std::int32_t closure(std::uint32_t element, std::uint32_t direction) = 0;
};

class SeedNodeAdder {
public:
    virtual ~SeedNodeAdder() = default;
    virtual std::uint32_t edgeCount() = 0;
    // The new node's id, or -1 when no candidate gives a usable edge.
    virtual std::uint32_t addSeedNode(const std::vector<SeedCandidate>& candidates, bool startSide,
                                      std::uint32_t& firstEdge) = 0;
};

// What the route searcher needs of a search strategy.
class SearchStrategy {
public:
    virtual ~SearchStrategy() = default;
    virtual SeedNodeAdder& seedNodeAdder() = 0;
    virtual SearchRunner& runner() = 0;
    // Null without one.
    virtual WeightAdjuster* weightAdjuster() = 0;
    virtual void setClosureSource(ClosureSource* source) = 0;
};

struct RouteSearcher {
    RoadGraphSource* graph = nullptr;
    ElementFilter* elementFilter = nullptr;
    ClosureSource* closureSource = nullptr;
    std::vector<SeedCandidate> startCandidates;
    std::vector<SeedCandidate> targetCandidates;
    std::uint32_t startSeedEdgeBase = 0;
    std::uint32_t targetSeedEdgeBase = 0;
    SearchStrategy* activeStrategy = nullptr;
    SearchStrategy* secondStrategy = nullptr;
};

struct PositionRoute {
    SeedCandidate startCandidate;
    // The seed node's id in the node's id word until resolveSeeds reads
    // the node where the path enters the road network; -1 for a direct
    // route.
    GraphNode startNode;
    GraphNode targetNode;
    SeedCandidate targetCandidate;
    std::uint32_t weight = kNoWeight;
};

// The seed node adder of a strategy over a SearchGraph.
class GraphSeedNodeAdder final : public SeedNodeAdder {
public:
    GraphSeedNodeAdder(RouteSearcher& searcher, SearchGraph& graph) : searcher_(searcher), graph_(graph) {}
    std::uint32_t edgeCount() override;
    std::uint32_t addSeedNode(const std::vector<SeedCandidate>& candidates, bool startSide,
                              std::uint32_t& firstEdge) override;

private:
    RouteSearcher& searcher_;
    SearchGraph& graph_;
    std::vector<SearchEdge> edges_;
};

bool projectOnElement(RouteSearcher& searcher, std::uint32_t element, const os::Point& position,
                      const os::Rect* filter, SeedCandidate& out, os::Rect& bounds);
void expandElements(RouteSearcher& searcher, std::vector<std::uint32_t>& elements);
std::uint32_t seedEdgeWeight(RouteSearcher& searcher, const SeedCandidate& candidate, bool startSide,
                             bool towardStart);
std::uint32_t buildSeedEdges(RouteSearcher& searcher, const std::vector<SeedCandidate>& candidates,
                             bool startSide, std::vector<SearchEdge>& out);
std::uint32_t routeBetweenPositions(RouteSearcher& searcher, const std::vector<SeedCandidate>& starts,
                                    const std::vector<SeedCandidate>& targets, PositionRoute& result);
std::uint32_t routeBetweenCandidates(RouteSearcher& searcher, PositionRoute& result);
void resolveSeeds(RouteSearcher& searcher, PositionRoute& result, std::vector<PathItem>& path);
std::uint32_t pathBetweenPositions(RouteSearcher& searcher, PositionRoute& result,
                                   std::vector<PathItem>& path);
std::uint32_t nextAlternativeBetweenPositions(RouteSearcher& searcher, PositionRoute& result,
                                              std::vector<PathItem>& path, os::ProgressBase* progress);
// reference: the path to follow, in the graph's elements.
std::uint32_t selectAlternativeByReference(RouteSearcher& searcher, PositionRoute& result,
                                           const std::vector<PathItem>& reference,
                                           std::vector<PathItem>& path, os::ProgressBase* progress);
void setClosureSource(RouteSearcher& searcher, ClosureSource* source);
void setRunnerEndEdge(RouteSearcher& searcher, std::uint32_t direction, std::int32_t edge);

}  // namespace routing
