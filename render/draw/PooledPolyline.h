// What the road drawing, the frame driver and the track drawing do with the
// lines of the frame's polyline pool: project their points in place for the
// view, reverse them, spread heights along them, ask their end heights, draw
// their one-way arrows, and grow runs of flat points while a track is walked.
// The points stay in the pool's shared buffers (FlatPointBuffer for {x, y},
// PointBuffer for {x, y, z}); a record names its run in one of them.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "graphics/raster/core/PixelFormat.h"
#include "render/view/PolylineStore.h"

namespace graphics {
class Painter;
}

namespace render {

class MapViewport;

struct PooledPolyline {
    // Replaces every point by its projection for the view (heights kept);
    // nothing on the globe.
    static void projectPoints(PolylineRecord& line, const MapViewport& view);
    // The points with height when it has them, else the flat points.
    static void drawOneWayArrows(const PolylineRecord& line, const MapViewport& view,
                                 graphics::Painter& painter, graphics::Color fill, graphics::Color outline,
                                 std::uint32_t halfWidth, std::int32_t factor);

    // Runs come from map data: only the part of a run inside its buffer is
    // read or written, and a point outside it reads as 0.
    static void offsetPoint(const PolylineRecord& line, std::int32_t i, std::int32_t dx, std::int32_t dy);
    static void reverse(const PolylineRecord& line);
    // Heights spread linearly by ground distance between the first and the
    // last height.
    static void spreadHeights(const PolylineRecord& line);
    static std::int32_t pointX(const PolylineRecord& line, std::int32_t i);
    static std::int32_t pointY(const PolylineRecord& line, std::int32_t i);
    // No points with height, or both end heights 0.
    static bool isGroundLevel(const PolylineRecord& line);
    // No points with height, or equal end heights.
    static bool endsAtSameHeight(const PolylineRecord& line);
    // An end height below 0.
    static bool goesBelowGround(const PolylineRecord& line);
    // Every field but the point run; of secondFlags only the end-cap bit.
    static void copyStyleFrom(PolylineRecord& to, const PolylineRecord& from);

    // --- Runs of flat points grown while a line is walked ---------------------------
    // Slots a full run grows by.
    static constexpr std::uint32_t kRunGrowth = 128;
    // Appends n slots to the flat buffer (at least 256 more capacity when
    // short); the first new index, or -1 when the room could not be had.
    static std::int32_t framePool2DAppend(std::uint32_t n);
    // Drops the last n slots of the flat buffer and of the record's count
    // (no more than the record holds).
    static void framePool2DTrim(std::int32_t record, std::uint32_t n);
    // Appends a point to the record's run at write (its count so far),
    // reserving 128 more slots in the buffer and the record first when the
    // run is full (capacity: the slots reserved).  A run grows in place only
    // while it ends the buffer.  False, nothing written, when the room could
    // not be had.
    static bool runAppendPoint(const os::Point& point, std::int32_t record, std::int32_t& write,
                               std::int32_t& capacity);
};

}  // namespace render
