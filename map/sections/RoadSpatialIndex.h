// The spatial index of a routing map's road graph: which edges lie in a
// rectangle and where a position meets them.  The routing engine brings the
// reader of the stored index and installs a factory for it; until one is
// installed a routing map opens without a spatial index.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"

namespace map {

class MapGraphSection;
class RoadGraphData;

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

    // Null clears it.  Set at start, before maps open.
    static void setFactory(Factory factory);
    static Factory factory();
    // Null without a factory.
    static std::unique_ptr<RoadSpatialIndex> create(RoadGraphData& data, MapGraphSection& section);
};

}  // namespace map
