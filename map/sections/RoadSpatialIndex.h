// The spatial index of a routing map's road graph: which edges lie in a
// rectangle, where a position meets them, and the local path search between
// two sets of route candidates that the road queries run.  The routing
// engine brings the reader of the stored index and installs a factory for
// it; until one is installed a routing map opens without a spatial index.
//
// The ring walker (nearest roads, ring by ring) and the street grid (edges
// around a point of a named street) read further parts of the graph; they
// come from the routing engine the same way.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/sections/GraphRecords.h"

namespace os {
class InputStream;
class ProgressBase;
}  // namespace os

namespace map {

class MapGraphSection;
class RoadGraphData;
class RoutingQueryContext;
// What the query context hands the index (RoutingQueryContext.h).
class TrafficDataView;
class BlockedEdgeTest;
struct TrafficCostRecord;

// A start or end of a local path search: an edge and a position on it.
struct RouteCandidate {
    EdgeRecord edge;
    os::Point reference;
    std::array<std::int32_t, 3> projection{};
    std::int32_t fourth = 0;
    std::uint16_t flagA = 0;
    std::uint16_t flagB = 0;
    std::array<std::int32_t, 2> extra{};
};

// Asked by the index, per rectangle of index cells, whether the area
// matters to the caller.
class IndexAreaFilter {
public:
    virtual ~IndexAreaFilter();
    virtual bool accepts(const os::Rect& indexCells) = 0;
    // A filter whose every answer is whether the cells, moved into map
    // units, overlap one rectangle, and that does nothing else when asked,
    // can give the rectangle; acceptsFor then answers as the filter would
    // for another one.  An index may keep the entries of a wider rectangle
    // and answer later filters inside it from them.  False by default.
    virtual bool area(os::Rect& mapUnits) const;
    virtual bool acceptsFor(const os::Rect& indexCells, const os::Rect& mapUnits) const;
};

class RoadSpatialIndex {
public:
    // A position projected on a stored edge.
    struct Projection {
        std::uint32_t edge = 0;
        os::Point point;
        std::array<std::int32_t, 3> measures{};
        std::int64_t distance = 0;
    };

    using Factory = std::unique_ptr<RoadSpatialIndex> (*)(RoadGraphData& data, MapGraphSection& section);

    virtual ~RoadSpatialIndex();

    // The edges in rect (map units) with their edge-details offsets, in the
    // same order.
    virtual void edgesIn(const os::Rect& rect, std::vector<std::uint32_t>& edges,
                         std::vector<std::uint64_t>& detailOffsets) = 0;
    // False when the position has no projection on the edge.
    virtual bool projectOnEdge(const os::Point& position, std::uint32_t edge, Projection& out) = 0;
    // One projection for each edge within radius of the position.
    virtual void projectWithin(const os::Point& position, std::int32_t radius,
                               std::vector<Projection>& out) = 0;

    // Appends the edge-details offsets of the cells whose areas filter
    // accepts.  An index that cannot tell areas apart appends nothing.
    virtual void detailOffsets(IndexAreaFilter& filter, std::vector<std::uint64_t>& offsets);

    // --- what a routing query context sets for its lifetime ---
    // The edge cost model (0 to 4) and the context whose evaluator the
    // search calls; model 2 without a context is the state between queries.
    virtual void configureCostModel(std::int32_t model, RoutingQueryContext* context,
                                    MapGraphSection* section);
    // Null detaches.  Not owned.
    virtual void attachTrafficData(TrafficDataView* data);
    virtual void attachBlockedEdgeTest(BlockedEdgeTest* test);
    virtual void attachTrafficCostRecord(const TrafficCostRecord* record);
    // Restricts the search's start (end 0) or target (end 1) to an edge;
    // -1 lifts the restriction.
    virtual void restrictEnd(std::int32_t end, std::int32_t value);

    // --- the local path search ---
    // A candidate for edge at node; false when the edge cannot carry one.
    virtual bool makeCandidate(const EdgeRecord& edge, const NodeRecord& node, RouteCandidate& out,
                               os::Rect& area);
    // The cheapest cost from a candidate of from to one of to under the
    // context's evaluator; -1 without a path.  The search stops early when
    // progress is cancelled.
    virtual std::int32_t pathSearch(const std::vector<RouteCandidate>& from,
                                    const std::vector<RouteCandidate>& to, RoutingQueryContext& context,
                                    os::ProgressBase* progress);

    // Null clears it.  Set at start, before maps open.
    static void setFactory(Factory factory);
    static Factory factory();
    // Null without a factory.
    static std::unique_ptr<RoadSpatialIndex> create(RoadGraphData& data, MapGraphSection& section);
};

// Walks the cells of the graph's road spatial index in rings around a
// point, nearest first.
class RoadRingWalker {
public:
    // stream starts at the graph's road spatial index and runs to the end of
    // the graph's stream; the walker owns it.
    using Factory = std::unique_ptr<RoadRingWalker> (*)(RoadGraphData& data,
                                                        std::unique_ptr<os::InputStream> stream,
                                                        const os::Point& center);

    virtual ~RoadRingWalker();
    // The edge-details offsets of the next ring of cells (the first ring
    // when first is set), appended to offsets; none when the walk is over.
    virtual void nextRing(bool first, std::vector<std::uint64_t>& offsets) = 0;
    // The radius searched so far, in cells; 2^32 when the span is a single
    // cell.
    virtual float radius() const = 0;
    // Whether the walker's span has shrunk to a single cell.
    virtual bool isUnitSpan() const = 0;

    static void setFactory(Factory factory);
    static Factory factory();
    // Null without a factory.
    static std::unique_ptr<RoadRingWalker> create(RoadGraphData& data,
                                                  std::unique_ptr<os::InputStream> stream,
                                                  const os::Point& center);
};

// The street grid of a routing map: the edge-details offsets around a
// point, for the streets of the address search.
class StreetGridReader {
public:
    // stream covers the grid; the reader owns it.
    using Factory = std::unique_ptr<StreetGridReader> (*)(RoadGraphData& data,
                                                          std::unique_ptr<os::InputStream> stream);

    virtual ~StreetGridReader();
    // cosine: Q15 cosine of the point's latitude, which scales longitudes.
    virtual void query(const os::Point& point, std::int32_t cosine, std::vector<std::uint64_t>& offsets) = 0;

    static void setFactory(Factory factory);
    static Factory factory();
    // Null without a factory.
    static std::unique_ptr<StreetGridReader> create(RoadGraphData& data,
                                                    std::unique_ptr<os::InputStream> stream);
};

}  // namespace map
