// The walk over the road edges of an area: the spatial index names the
// edge-details entries of the areas a visitor cares about, and each directed
// edge of those entries is handed to the visitor with its polyline.  Road
// drawing and the road point queries of the routing maps are visitors of
// this walk; it runs in two forms, with flat and with 3D polylines.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/sections/GraphRecords.h"
#include "map/sections/RoadSpatialIndex.h"

namespace map {

class MapGraphSection;

// What the walk tells a visitor about one directed edge.
struct EdgeVisit {
    // 2e in the edge's stored direction, 2e + 1 against it.
    std::int32_t directedId = -1;
    // The street name and the second name of the edge's details; -1 when
    // absent.
    std::int32_t nameId = -1;
    std::int32_t secondNameId = -1;
    // Bits 16-22 of the details' first class word.
    std::uint32_t roadCategory = 0;
    // Bits 1-4 of the details' 16-bit flags.
    std::uint32_t detailsClass = 0;
    // No opposite carriageway was found, or none was asked for.
    bool noOpposite = true;
    // The first directed edge reported for its details entry.
    bool first = false;
    // Bit 0 of the details' 16-bit flags: the details carry no carriageway
    // pair.
    bool detailsFlag = false;
    // The points are handed over against the order of the polyline.
    bool reversed = false;
    std::uint32_t pointCount = 0;
    os::Rect bounds;
    // The directed id of the opposite carriageway, or -1.
    std::int32_t opposite = -1;
};

// The lists one walk fills: a visitor walked again and again (the frame's
// road drawing) keeps them, so that a walk over an area it walked before
// asks the heap for nothing.
struct RoadWalkScratch {
    std::vector<std::uint64_t> offsets;
    EdgeDetails details;
    std::vector<os::Point> points;
    std::vector<os::Point> reversedPoints;
    std::vector<os::Point3> points3;
    std::vector<os::Point3> reversedPoints3;
};

class RoadVisitor {
public:
    // Walk flags.
    // After the first directed edge reported for a details entry, go on
    // with the next entry.
    static constexpr std::uint32_t kFirstEdgeOnly = 1u << 0;
    // Find the opposite carriageway of edges whose details flag is clear.
    static constexpr std::uint32_t kOppositeCarriageway = 1u << 1;
    // Report both directions of two-way edges, not only the stored one.
    static constexpr std::uint32_t kBothDirections = 1u << 2;
    // Only details with a street name (read with part mask 17, not 1).
    static constexpr std::uint32_t kNamedOnly = 1u << 4;
    // Ask skip for every details entry.
    static constexpr std::uint32_t kAskSkip = 1u << 5;
    // Also edges that are passable in neither direction.
    static constexpr std::uint32_t kClosedEdges = 1u << 6;
    // Always hand over the polyline in stored order.
    static constexpr std::uint32_t kStoredOrder = 1u << 7;

    virtual ~RoadVisitor();

    // One directed edge with its record.pointCount points; the flat walk
    // calls the first, the 3D walk the second (heights in z).  A visitor
    // answers the form it is walked in.
    virtual void visit(const EdgeVisit& record, const os::Point* points);
    virtual void visit3D(const EdgeVisit& record, const os::Point3* points);
    // Whether an area (map units, inclusive) is of interest.
    virtual bool accepts(const os::Rect& area) = 0;
    virtual std::uint32_t walkFlags() const = 0;
    // With kAskSkip: true leaves out the details entry.  detailsClass is
    // bits 1-4 and detailsBits bits 1-8 of the details' 16-bit flags.
    virtual bool skip(std::uint32_t roadCategory, std::uint32_t detailsClass, std::uint32_t detailsBits);
    // The lists the walk fills, kept by the visitor; null: the walk's own.
    virtual RoadWalkScratch* walkScratch() { return nullptr; }
    // When accepts, while the index is read, answers whether the area
    // overlaps one rectangle and does nothing else, that rectangle; false
    // by default.
    virtual bool fixedArea(os::Rect& out) const;
};

// Lets the spatial index ask a road visitor about rectangles of index cells:
// each coordinate moves left by 31 minus the graph's coordinate bits into
// map units before the visitor's accepts sees it.
class RoadAreaFilter final : public IndexAreaFilter {
public:
    RoadAreaFilter(RoadVisitor& visitor, std::uint32_t coordinateBits);
    bool accepts(const os::Rect& indexCells) override;
    bool area(os::Rect& mapUnits) const override;
    bool acceptsFor(const os::Rect& indexCells, const os::Rect& mapUnits) const override;

private:
    os::Rect toMapUnits(const os::Rect& cells) const;

    RoadVisitor& visitor_;
    std::uint32_t shift_;
};

// The walk over section's edges that index names in the areas the visitor
// accepts, with flat or 3D polylines.
void enumerateRoads(RoadVisitor& visitor, MapGraphSection& section, RoadSpatialIndex& index);
void enumerateRoads3D(RoadVisitor& visitor, MapGraphSection& section, RoadSpatialIndex& index);

}  // namespace map
