// The dashboard gauges' icons: the next maneuver as a curved turn arrow or a
// roundabout arrow with its island, a target's direction as a straight
// arrow, and the two-coloured compass needle.  Outlines are built in a design
// space of their own and fitted into the gauge's rectangle.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {
class Canvas;
class Painter;
class MapViewportSeam;

struct ArrowIcon {
    static constexpr std::int32_t kArrowPoints = 71;
    static constexpr std::int32_t kIslandPoints = 62;
    static constexpr std::int32_t kStraightPoints = 7;
    static constexpr std::int32_t kHeadPoints = 5;

    // Kind 0 the turn arrow colours, 1 those of automatic guidance, 2 those
    // off the road; any other kind a white fill with a black outline.
    static void colours(std::int32_t kind, Color& outline, Color& fill);

    // The turn arrow for a turn of angle radians (0 straight on, positive to
    // the right): writes kArrowPoints points.
    static void turnArrow(float angle, Point* points);
    // The roundabout arrow for the exit angle in radians (0 straight on,
    // positive to the right): writes kArrowPoints points.
    static void roundaboutArrow(float angle, Point* points);
    // The roundabout's island: writes kIslandPoints points.
    static void island(Point* points);
    // The straight arrow about (x, y) pointing along angle radians (0 to the
    // right, y down): writes kStraightPoints points.
    static void straightArrow(std::int32_t x, std::int32_t y, float angle, std::int32_t d, std::int32_t e,
                              std::int32_t f, Point* points);
    // Appends the five points of an arrow head at (x, y) pointing along angle;
    // returns the position after them.
    static Point* addHead(Point* points, std::int32_t x, std::int32_t y, float angle, std::int32_t d,
                          std::int32_t e, std::int32_t f);
    // Scales and centres the points into the rectangle, keeping proportions.
    static void fitToRect(Point* points, std::int32_t count, const Rect& rect);

    // Each draws into a bitmap of the rectangle's size and puts it onto the
    // canvas at the rectangle's corner.
    static void drawTurnIcon(Canvas& canvas, const Rect& rect, float degrees, std::int32_t colourKind);
    // Type 7 the roundabout for the exit angle; 0 to 6 and 8 to 10 the turn
    // arrow; any other type nothing.
    static void drawManeuverIcon(Canvas& canvas, const Rect& rect, float degrees, std::int32_t type,
                                 std::int32_t colourKind, Color islandColour);
    // Bearing 0 points up, 90 to the right.
    static void drawDirection(Canvas& canvas, const Rect& rect, float bearing, std::int32_t colourKind);
};

struct CompassNeedle {
    // The needle about (x, y): length from the centre to the tip, half width
    // at the centre, angle in degrees (0 up, 90 right).  The blue half points
    // along the angle, the red half away from it.  With a viewport the points
    // follow the view's tilt.
    static void draw(Painter& painter, std::int32_t x, std::int32_t y, std::int32_t length,
                     std::int32_t halfWidth, float degrees, const MapViewportSeam* viewport);
    static void placePoints(std::int32_t x, std::int32_t y, Point* points, std::uint32_t count,
                            const MapViewportSeam* viewport);
};

}  // namespace graphics
