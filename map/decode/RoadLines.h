// Line objects on their way to the screen.  Roads are not drawn where they
// are decoded: they go to the frame's road queue by z-row, so that bridges,
// ground roads and tunnels are drawn in order later; every other line is
// drawn at once with its type's style.  Beside a road with traffic a side
// line runs for each direction of travel, in the style of the direction's
// traffic class: the road's polyline offset sideways by the side style's
// width, split where a sharp turn would make the mitre run away.  The tree
// walk's polylines and the group sections' line objects both come through
// here; the 3D-model maps hand theirs to a TrafficSink.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "map/formats/MapObjectSink.h"

namespace map {

class MapRenderContextSeam;
class TrafficProvider;
struct MapDrawParams;

// A line record as the road queue takes it: a run of points in the frame's
// road point pool.
struct QueuedLine {
    static constexpr std::uint8_t kOneWayOrSide = 0x40;

    // The run's first point in the road point pool; -1 for none.
    std::int32_t first = -1;
    std::uint32_t count = 0;
    std::uint16_t typeCode = 0;
    std::uint8_t zRow = 0;
    // Bit 6: one-way for a road, set on every side line.
    std::uint8_t flags = 0;
};

// A run of points taken from the road point pool by a decoder; drawLine
// takes it over (first -1, count 0 afterwards).
struct RoadRun {
    std::int32_t first = -1;
    std::uint32_t count = 0;
};

// A polyline with its type and z-row: a road whose side lines are drawn, or
// a line to offset with the type and z-row its pieces get.  The points must
// not move while they are offset (road point pool runs do not move while a
// frame lasts).
struct SideLineRequest {
    const os::Point* points = nullptr;
    std::uint32_t count = 0;
    std::uint16_t typeCode = 0;
    std::uint8_t zRow = 0;
};

// What the line drawing needs of the map the line belongs to.
struct MapLineTraits {
    // The style selector (its family's default style) the map's lines are
    // drawn with.
    std::uint16_t styleFamily = 0;
    // Bit 0 of the map's flags word: side lines go on the other side
    // (left-hand traffic).
    bool mirroredSides = false;
};

// Type codes 0 to 12, 22, 26, 27, 66, 67, 72 and 73.
bool isRoadLine(std::uint32_t typeCode);
// The road lines less 7, 22, 26, 27 and 72.
bool hasSideLines(std::uint32_t typeCode);

// The type code of the side line of traffic class v.
constexpr std::uint16_t sideLineType(std::int32_t v) { return static_cast<std::uint16_t>(256 + v); }

class RoadLines {
public:
    // One line: a road is queued (taking over pooled when given, else its
    // points copied into the road point pool) and followed by its side lines
    // when the walk has a traffic provider; any other line is drawn at once
    // in the map's style family.  The context's style variant is the same
    // afterwards, also when drawing throws.
    static void drawLine(MapDrawParams& params, const MapLineTraits& map, const os::Point* points,
                         std::uint32_t count, std::uint16_t typeCode, std::uint8_t zRow, bool oneWay,
                         std::uint32_t key, RoadRun* pooled);

    // Both sides of a road whose object offset is key: direction id key * 2
    // along the line, and unless one-way key * 2 + 1 against it.
    static void drawSideLines(TrafficProvider& provider, MapRenderContextSeam& ctx, bool mirrored,
                              const SideLineRequest& road, bool oneWay, std::uint32_t key);
    // One side; nothing for a direction without traffic or a traffic style
    // without width.
    static void drawSideLine(TrafficProvider& provider, MapRenderContextSeam& ctx, bool mirrored,
                             const SideLineRequest& road, bool alongDirection, std::uint32_t directionId);

    // The offset in pixels of a side line in a style width pixels wide beside
    // a road whose own style is roadWidth pixels wide (0: none); mercator is
    // the projection of the view.
    static std::int32_t sideLineOffset(std::int32_t width, std::int32_t roadWidth, bool mercator);

    // Queues the polyline offset by offsetPixels (signed; positive to the
    // right of the walking direction, y growing northward) as side lines,
    // walking the points first to last, or last to first.  Sharp or
    // straight-on turns break it into pieces; only the first piece carries
    // the line's first point as its anchor, only the last its last point.
    static void offsetLine(const SideLineRequest& line, MapRenderContextSeam& ctx, std::int32_t offsetPixels);
    static void offsetLineReversed(const SideLineRequest& line, MapRenderContextSeam& ctx,
                                   std::int32_t offsetPixels);
};

// Draws the side lines of the road polylines a 3D-model map's walk hands
// over (leaves of kind 162 only); nothing without a traffic provider in the
// walk's parameters.  The class a polyline comes with is its z-row.
class TrafficSink final : public MapObjectSink {
public:
    TrafficSink(MapDrawParams& params, const MapLineTraits& map) : params_(params), map_(map) {}

    void onPolyline(std::uint16_t typeCode, std::uint8_t roadClass, bool oneWay, const os::Point* points,
                    std::uint32_t count, std::uint32_t offset) override;
    std::int32_t chooseLevel() override { return -1; }
    bool wantsKind(std::uint8_t kind) override { return kind == kPolylineKind; }

private:
    static constexpr std::uint8_t kPolylineKind = 162;

    MapDrawParams& params_;
    MapLineTraits map_;
};

}  // namespace map
