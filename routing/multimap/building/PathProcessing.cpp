// A path of the search over all maps cut into legs, one per stretch inside
// one map.  The path runs from the start's seed edge to the destination's;
// consecutive elements of different maps (the search leaves the junction
// links out) or a junction element of map 158 mark where one leg ends and
// the next begins.  The first leg starts at the start's seed position and
// the last ends at the destination's; the legs between start and end at
// their elements' nodes.
//
// Each leg lists the elements the map travels, the partly travelled
// elements of the seed positions included, so that a map can make the
// leg's route from its start position on the first element to its end
// position on the last.  A seed element of which nothing is travelled (the
// position lies on the node its virtual edge reaches) is left out.
#include <cstdint>
#include <iterator>

#include "app/modules/RoutingGraph.h"
#include "routing/multimap/building/RouteBuilder.h"
#include "routing/multimap/building/SearchGraphSet.h"
#include "routing/multimap/globalsearch/GlobalSearchGraph.h"
#include "routing/multimap/mapgraphs/MapSearchGraph.h"

namespace routing::multimap {

namespace {

constexpr std::uint32_t kPathNoId = app::RoutingGraph::kNoElement;

std::int32_t pathMapOf(std::uint32_t id) { return app::RoutingGraph::mapOfElementId(id); }

std::uint32_t pathLocalOf(std::uint32_t id) {
    std::int32_t map = -1;
    return app::RoutingGraph::decodeElementId(id, map);
}

// The descriptor of a step as it is travelled (direction 0: along the
// element, the orientation-1 descriptor).
SearchEdgeRef pathStepRecord(GlobalSearchGraph& graph, const PathStep& step) {
    return graph.recordOf(step.elementId, step.direction == 0 ? 1 : 0);
}

// A junction link costs 1 whatever its descriptor says.
std::uint32_t pathEdgeCost(const SearchEdgeRef& ref) { return ref.isVirtual ? 1 : ref.edge.cost(); }

std::uint32_t pathTurnCost(GlobalSearchGraph& graph, std::uint32_t fromEdge, std::uint32_t node,
                           std::uint32_t toEdge) {
    TurnResult turn;
    graph.turnCost(turn, fromEdge, node, toEdge);
    // A forbidden turn is none the search took; it must not wrap the sum.
    return turn.cost == kPathNoId ? 0 : turn.cost;
}

// Which seed position a seed edge leaves from, and which way its element
// is travelled; false when the id is no virtual edge of that seed.
struct PathSeedChoice {
    const EdgePosition* position = nullptr;
    // n even: the virtual edge toward the element's end node.
    bool even = false;
};

bool pathSeedChoice(std::uint32_t elementId, std::uint32_t firstVirtual,
                    const std::vector<EdgePosition>& positions, PathSeedChoice& out) {
    const std::uint32_t local = pathLocalOf(elementId);
    if (local < firstVirtual) return false;
    const std::uint32_t n = local - firstVirtual;
    if (n / 2 >= positions.size()) return false;
    out.position = &positions[n / 2];
    out.even = n % 2 == 0;
    return true;
}

// Whether the part of the seed's element between its position and the
// node its virtual edge reaches is empty (n even: the end node).
bool pathSeedPartEmpty(const PathSeedChoice& seed) {
    const std::uint32_t length = seed.position->record.passage() & 0x3FFFFFFu;
    const std::uint32_t offset = seed.position->offset < length ? seed.position->offset : length;
    return (seed.even ? length - offset : offset) == 0;
}

// The leg being collected while the path is walked.
struct PathLegBuilder {
    PathLegBuilder(AtlasRouteState& a, SearchGraphSet& set, RouteLegList& list)
        : atlas(a), graphSet(set), legs(list) {}

    AtlasRouteState& atlas;
    SearchGraphSet& graphSet;
    RouteLegList& legs;
    std::int32_t map = -1;
    std::uint32_t firstId = kPathNoId;
    LegElementList elements;
    std::uint64_t cost = 0;
    const EdgePosition* start = nullptr;
    bool startFlag = false;

    void add(std::uint8_t direction, std::uint32_t localId) {
        elements.pushBack(LegElement{direction, localId});
    }

    // Closes the leg up to lastId, with the end position when given; false
    // when it cannot be made.  A stretch without elements (two junctions
    // in a row) gives no leg.
    bool close(std::uint32_t lastId, const EdgePosition* end, bool endFlag) {
        bool made = true;
        if (!elements.isEmpty() || start != nullptr || end != nullptr) {
            MapSearchGraph* graph = graphSet.graphOf(map);
            made = graph != nullptr && RouteBuilder::addLeg(atlas, map, *graph, firstId, lastId, elements,
                                                            static_cast<std::int32_t>(cost), legs, start,
                                                            startFlag, end, endFlag) == 1;
        }
        elements.clear();
        cost = 0;
        start = nullptr;
        return made;
    }
};

}  // namespace

std::int32_t RouteBuilder::processPath(AtlasRouteState& atlas, SearchGraphSet& graphSet,
                                       const std::vector<EdgePosition>& startPositions,
                                       std::uint32_t startSeed, const std::vector<EdgePosition>& endPositions,
                                       std::uint32_t endSeed, GlobalSearchGraph& globalGraph,
                                       std::uint32_t startId, std::uint32_t endId, const PathList& path,
                                       RouteLegList& legs) {
    if (path.size() < 2) return 0;
    const PathStep& first = path.front();
    const PathStep& last = path.back();
    const std::int32_t startMap = pathMapOf(startId);
    const std::int32_t endMap = pathMapOf(endId);
    PathSeedChoice from;
    PathSeedChoice to;
    // The path must leave the start's seed node and reach the
    // destination's: anything else names positions that do not exist.
    if (pathMapOf(first.elementId) != startMap || pathMapOf(last.elementId) != endMap ||
        !pathSeedChoice(first.elementId, startSeed, startPositions, from) ||
        !pathSeedChoice(last.elementId, endSeed, endPositions, to)) {
        return 0;
    }

    const SearchEdgeRef firstRef = pathStepRecord(globalGraph, first);
    PathLegBuilder leg(atlas, graphSet, legs);
    leg.map = startMap;
    leg.firstId = startId;
    leg.cost = pathEdgeCost(firstRef);
    leg.startFlag = from.even;
    // The start's virtual edge toward the end node travels its element
    // along from the position on.  A position on the node the edge reaches
    // leaves nothing of its element to travel: the leg then starts at the
    // next element's start, the same place.
    if (!pathSeedPartEmpty(from) || path.size() == 2) {
        leg.start = from.position;
        leg.add(from.even ? 1 : 0, from.position->record.id());
    }

    std::uint32_t previousNode = firstRef.reachedNodeId();
    std::uint32_t previousElement = first.elementId;
    bool junctionPending = false;
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        const PathStep& step = path[i];
        const std::int32_t map = pathMapOf(step.elementId);
        const SearchEdgeRef ref = pathStepRecord(globalGraph, step);
        if (map == GlobalSearchGraph::kJunctionMap) {
            if (!leg.close(previousNode, nullptr, false)) return 0;
            // The junction link reaches the member the next leg starts at.
            leg.firstId = ref.reachedNodeId();
            leg.map = pathMapOf(leg.firstId);
            junctionPending = i + 2 == path.size();
        } else if (map == leg.map) {
            leg.add(step.direction == 0 ? 1 : 0, pathLocalOf(step.elementId));
            leg.cost +=
                pathEdgeCost(ref) + pathTurnCost(globalGraph, previousElement, previousNode, step.elementId);
        } else {
            // Maps joined without a junction element between them.
            if (!leg.close(previousNode, nullptr, false)) return 0;
            leg.map = map;
            leg.firstId = ref.reachedNodeId();
            leg.cost = pathEdgeCost(ref);
            leg.add(step.direction == 0 ? 1 : 0, pathLocalOf(step.elementId));
        }
        previousNode = ref.reachedNodeId();
        previousElement = step.elementId;
    }
    if (junctionPending) leg.map = endMap;

    const SearchEdgeRef lastRef = pathStepRecord(globalGraph, last);
    if (leg.map != endMap) {
        // The destination's seed edge lies in the next map already: the
        // stretch so far is a leg of its own.
        if (!leg.close(previousNode, nullptr, false)) return 0;
        leg.map = endMap;
        leg.firstId = previousNode;
    }
    leg.cost +=
        pathEdgeCost(lastRef) + pathTurnCost(globalGraph, previousElement, previousNode, last.elementId);
    // The destination's virtual edge toward the end node is searched
    // backwards: the element is travelled from its end node to the
    // position, against its direction.  As at the start, a position on the
    // node reached adds nothing but the leg's end.
    if (pathSeedPartEmpty(to) && !leg.elements.isEmpty()) return leg.close(endId, nullptr, false) ? 1 : 0;
    leg.add(to.even ? 0 : 1, to.position->record.id());
    return leg.close(endId, to.position, to.even) ? 1 : 0;
}

std::int32_t RouteBuilder::addLeg(AtlasRouteState&, std::int32_t mapNumber, MapSearchGraph& graph,
                                  std::uint32_t firstId, std::uint32_t lastId, const LegElementList& elements,
                                  std::int32_t cost, RouteLegList& legs, const EdgePosition* startPosition,
                                  bool, const EdgePosition* endPosition, bool) {
    RouteLeg leg;
    leg.map = mapNumber;
    for (const LegElement& element : elements) leg.elements.pushBack(element);

    // A leg that starts at a junction starts at the node its first element
    // leaves; the element records describe the first and the last element
    // (the ids of the nodes at the ends have none).
    std::uint32_t startElement = pathLocalOf(firstId);
    if (startPosition != nullptr) {
        leg.start = *startPosition;
        startElement = startPosition->record.id();
    } else if (!elements.isEmpty()) {
        if (!atElementEnd(leg.start, graph.roadGraph(), *elements.begin(), true)) return 0;
        startElement = elements.begin()->elementId;
    } else if (endPosition != nullptr) {
        leg.start = *endPosition;
        startElement = endPosition->record.id();
    } else {
        leg.start = freshEdgePosition();
    }

    std::uint32_t endElement = pathLocalOf(lastId);
    if (endPosition != nullptr) {
        leg.end = *endPosition;
        endElement = endPosition->record.id();
    } else if (!elements.isEmpty()) {
        if (!atElementEnd(leg.end, graph.roadGraph(), *std::prev(elements.end()), false)) return 0;
        endElement = std::prev(elements.end())->elementId;
    } else {
        leg.end = leg.start;
        endElement = startElement;
    }
    if (!graph.elementRecord(startElement, leg.startElement)) leg.startElement = EdgeRecord{};
    if (!graph.elementRecord(endElement, leg.endElement)) leg.endElement = EdgeRecord{};
    leg.cost = cost;
    legs.pushBack(leg);
    return 1;
}

}  // namespace routing::multimap
