// Walking the road network outward from a point, cheapest first by road
// length, over every routing map of the atlas: each road node reached is
// shown to the caller's visitor, which also names a set of elements that
// are always admitted and bounds how far the walk may leave that set.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "routing/multimap/globalsearch/SearchLabels.h"

namespace app {
class RouteOptions;
}

namespace routing::multimap {

class AtlasRouteState;
class AtlasRouting;
struct RouteBuildRequest;
class GlobalSearchGraph;
class SearchEdgeBuffer;
class SearchGraphSet;
struct SearchEdgeRef;

// What the visitor is shown of a settled node (thirteen words).
struct ExplorerNodeRecord {
    std::uint32_t label = 0;
    std::uint32_t parentLabel = 0;
    // Element id of the node.
    std::uint32_t node = 0xFFFFFFFFu;
    // The road element taken to it; -1 at the start.
    std::uint32_t element = 0xFFFFFFFFu;
    std::uint32_t directedElement = 0xFFFFFFFFu;
    std::uint32_t total = 0;
    std::uint32_t offSet = 0;
    std::uint32_t weighted = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The parent's point; the node's own at the start.
    std::int32_t parentX = 0;
    std::int32_t parentY = 0;
    // Cosine of the latitude halfway between the two points (Q15).
    std::int32_t cosine = 0;
};
static_assert(sizeof(ExplorerNodeRecord) == 13 * 4);

// Implemented by the caller of the exploration.
class RoadExplorerVisitor {
public:
    virtual ~RoadExplorerVisitor() = default;
    // What step returns for the node; 0 ends the walk.
    virtual std::int32_t visit(const ExplorerNodeRecord& record) = 0;
    // Whether the element (a directed element id) belongs to the caller's
    // set.
    virtual bool inSet(std::uint32_t directedElement) = 0;
    // Metres the walk may go beyond the set (counted as the limited length).
    virtual std::uint32_t maximumLength() = 0;
};

struct ExplorerLimits {
    RoadExplorerVisitor* visitor = nullptr;
    std::uint32_t maximumLength = 0;
};

// The words of an explorer label (nine words, 113 to a page).
struct ExplorerLabel {
    static constexpr std::uint32_t kCost = 0;
    static constexpr std::uint32_t kNode = 1;
    static constexpr std::uint32_t kFlags = 2;
    static constexpr std::uint32_t kElement = 3;
    static constexpr std::uint32_t kTotal = 4;
    // Length since the last element of the visitor's set.
    static constexpr std::uint32_t kOffSet = 5;
    // As offSet, road kinds 7, 8, 9 and 11 counted at a fifth.
    static constexpr std::uint32_t kWeighted = 6;
    // As offSet, road kinds 8, 9 and 11 not counted.
    static constexpr std::uint32_t kLimited = 7;
    static constexpr std::uint32_t kQueuePosition = 8;

    // Flags word.
    static constexpr std::uint32_t kParentMask = 0xFFFFF;
    static constexpr std::uint32_t kCodeShift = 20;
    static constexpr std::uint32_t kExitCodeShift = 24;
    static constexpr std::uint32_t kRestricted = 1u << 28;
    static constexpr std::uint32_t kRestrictionChanged = 1u << 29;
    static constexpr std::uint32_t kSpecial = 1u << 30;
    static constexpr std::uint32_t kAgainst = 1u << 31;

    static std::uint32_t parent(std::uint32_t flags) { return flags & kParentMask; }
    static std::uint32_t code(std::uint32_t flags) { return (flags >> kCodeShift) & 0xF; }
    static std::uint32_t exitCode(std::uint32_t flags) { return (flags >> kExitCodeShift) & 0xF; }
};

// The id under which the visitor knows an element taken in a direction:
// the local id doubled, composed with the map as an element id, plus 1
// against the element's direction.  -1 stays -1.
std::uint32_t directedElementId(std::uint32_t element, bool against);

// How an edge's length counts toward the three lengths past the set: the
// road class of the edge's descriptor.
struct ExplorerLengths {
    std::uint32_t length = 0;
    std::uint32_t weighted = 0;
    std::uint32_t limited = 0;
};
ExplorerLengths explorerLengths(std::uint32_t length, std::uint32_t roadKind);

// The cheapest-first walk itself: one label per node reached.
class ExplorerSearch {
public:
    // graph outlives the search; limits.visitor must not be null.
    ExplorerSearch(GlobalSearchGraph& graph, const ExplorerLimits& limits);
    ~ExplorerSearch();
    ExplorerSearch(const ExplorerSearch&) = delete;
    ExplorerSearch& operator=(const ExplorerSearch&) = delete;

    // False when the first pages could not be had.
    bool ok() const;

    // The root label at node (cost 0, no element) with total as its total
    // length; its number, 0 when out of memory.
    std::uint32_t seed(std::uint32_t node, std::uint32_t total);
    // Settles the cheapest queued label and enters or lowers the labels of
    // the nodes its admitted edges reach; the settled label, 0 when nothing
    // is left.
    std::uint32_t expandNext();

    const std::uint32_t* label(std::uint32_t n) const { return labels_.record(n); }
    // Labels, the placeholder 0 included.
    std::uint32_t labelCount() const { return labels_.count(); }
    // The label of the node, 0 when none.
    std::uint32_t labelOf(std::uint32_t node) const { return index_.find(0, node, 0); }
    GlobalSearchGraph& graph() { return graph_; }

private:
    // A queued label for node, entered in the index; 0 when out of memory.
    std::uint32_t newLabel(std::uint32_t node, std::uint32_t cost);
    // Enters or lowers the label of the edge's target from label from;
    // false when the edge is refused.
    bool relax(std::uint32_t from, const SearchEdgeRef& edge);

    GlobalSearchGraph& graph_;
    ExplorerLimits limits_;
    ExplorerLabelQueue labels_;
    LabelIndex index_;
    std::unique_ptr<SearchEdgeBuffer> buffer_;
    std::vector<SearchEdgeRef> edges_;
};

// What the atlas hands out for an exploration; the caller owns and deletes
// it.
class RoadExplorer {
public:
    // Walks from point p (startElement -1: seeded on the routing map whose
    // coverage holds p) or from the node startElement.  The root's total is
    // initialLength.  Null when memory fails; an explorer without a search
    // when no start was found (its first step answers 0).
    static std::unique_ptr<RoadExplorer> create(AtlasRouteState& atlas, const os::Point& point,
                                                const app::RouteOptions& options,
                                                RoadExplorerVisitor& visitor, std::uint32_t initialLength,
                                                std::uint32_t startElement);

    virtual ~RoadExplorer();
    RoadExplorer(const RoadExplorer&) = delete;
    RoadExplorer& operator=(const RoadExplorer&) = delete;

    // 0 when there is no search, nothing is left or the visitor answers 0;
    // otherwise the visitor's answer for the node just settled.
    virtual std::int32_t step();
    // The record of a label of the search (all zero without a search).
    virtual void nodeRecord(std::uint32_t label, ExplorerNodeRecord& out);

    bool hasSearch() const { return search_ != nullptr; }
    // The start map; -1 when no start was found.
    std::int32_t startMap() const { return startMap_; }

private:
    RoadExplorer(AtlasRouteState& atlas, const os::Point& point, const app::RouteOptions& options,
                 RoadExplorerVisitor& visitor);
    void start(std::uint32_t initialLength, std::uint32_t startElement);
    // The seed node of the point on the routing map whose coverage holds
    // it; -1 when there is none or seeding fails.
    std::uint32_t seedAtPoint();

    AtlasRouteState& atlas_;
    // The point, the options and the start map; it releases nothing.
    std::unique_ptr<RouteBuildRequest> request_;
    RoadExplorerVisitor& visitor_;
    ExplorerLimits limits_;
    std::int32_t startMap_ = -1;
    std::unique_ptr<SearchGraphSet> graphSet_;
    std::unique_ptr<GlobalSearchGraph> graph_;
    std::unique_ptr<ExplorerSearch> search_;
};

// Map::exploreRoads on the atlas.
std::unique_ptr<RoadExplorer> exploreRoads(AtlasRouteState& atlas, const os::Point& point,
                                           const app::RouteOptions& options, RoadExplorerVisitor& visitor,
                                           std::uint32_t initialLength, std::uint32_t startElement);

}  // namespace routing::multimap
