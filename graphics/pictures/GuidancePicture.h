// The junction drawing of the next maneuver: the approach road, the other
// roads of the junction and the route as an arrow, or a roundabout, or a
// U-turn, drawn with the painter's polygons into a rectangle.
//
// The geometry lives in a virtual picture 2 Wv wide and 2 Hv high (Wv = 500,
// Hv = 500 h / w for a w x h rectangle), origin at the centre and y pointing
// up.  Points of roads and arrows are kept relative to the junction, which
// sits at an offset from the centre chosen so that the route has room.
// Angles are radians, 0 pointing right and pi / 2 up (straight on); the
// headings that come in are degrees, 0 straight on and positive to the right.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

class Painter;

// The picture's measures in virtual units, all from m = min(Wv, Hv).
struct GuidanceLayout {
    std::int32_t halfWidth = 0;       // Wv
    std::int32_t halfHeight = 0;      // Hv
    std::int32_t shaftHalfWidth = 0;  // route arrow shaft and approach road
    std::int32_t headHalfWidth = 0;
    std::int32_t headLength = 0;
    std::int32_t roadHalfWidth = 0;  // exit roads and the roundabout ring
    std::int32_t ringRadius = 0;
    std::int32_t uTurnRadius = 0;
    std::int32_t edgeMargin = 0;  // kept free at the arrow's tip and below the approach
    std::int32_t stubLength = 0;  // side roads are cut to this length

    static GuidanceLayout make(std::int32_t halfWidth, std::int32_t halfHeight);
};

// The points with a x + b y + c = 0.
struct GuidanceLine {
    float a = 0;
    float b = 0;
    float c = 0;

    // The line of direction theta at signed distance d from the origin
    // (positive: on the left of the direction).
    static GuidanceLine atDistance(float theta, float d);
    static GuidanceLine through(float theta, float x, float y);
    float xAt(float y) const;
    float yAt(float x) const;
    bool passesThrough(float x, float y) const;
    // The crossing point truncated to integers.  Parallel lines cross only
    // when they are the same line; then a point of it on an axis is given.
    static bool intersect(const GuidanceLine& l1, const GuidanceLine& l2, Point& out);
};

// Where a picture is drawn: the rectangle, its layout and the junction's
// offset from the picture's centre.
struct GuidanceView {
    Rect rect;
    GuidanceLayout layout;
    Point offset;
};

class GuidancePicture {
public:
    // Type 0 draws straight on whatever the turn; 7 a roundabout (flag: traffic on the
    // left); 9 and 10 mirror-image U-turns; any other an ordinary junction.  Colour 1 fills
    // the roads, colour 2 outlines them, colour 3 fills the route.  A rectangle without
    // width draws nothing.  Nor does one without height (or so flat or so tall that the
    // picture has no room), nor a turn that is not a number.
    static void draw(Painter& painter, const Rect& rect, float turnAngle, std::int32_t pictureType,
                     std::uint8_t flag, const std::uint32_t* exitWord, std::uint32_t colour1,
                     std::uint32_t colour2, std::uint32_t colour3);

    // --- Exits and the turn ------------------------------------------------
    // The heading in degrees of exit i of the word (one byte each, lowest
    // first, 2 degrees a step); none for the byte 255 or i beyond the fourth.
    static std::optional<std::int32_t> exitAngle(std::uint32_t word, std::int32_t i);
    // The headings up to the first missing exit.
    static std::vector<float> exitHeadings(std::uint32_t word);
    // Headings in degrees become the picture's roads in radians, sorted, with
    // the route (turn) and the approach road (-pi / 2) among them; roads are
    // kept 30 degrees apart, and the turn becomes the route's angle.  The
    // turn must be a number (draw checks).
    static void normalizeExits(std::vector<float>& exits, float& turn);
    // Spreads the exits on both sides of the turn and puts the turn among
    // them; returns its position.
    static std::size_t placeTurn(std::vector<float>& exits, float turn);
    // Keeps the values of a sorted list 30 apart between its fixed ends; a
    // value that cannot be kept apart from the last merges into it.
    static void spreadAngles(std::vector<float>& list);

    // --- Placing the junction and mapping to pixels ------------------------
    static Point junctionOffset(float turn, std::int32_t pictureType, const GuidanceLayout& layout);
    // Bottom, top, left and right border, relative to the junction.
    static std::array<GuidanceLine, 4> borderLines(const GuidanceLayout& layout, const Point& offset);
    // Where a road edge of direction a leaves the picture; (0, 0) when it
    // meets no border.
    static Point borderPoint(const GuidanceLayout& layout, const Point& offset, const GuidanceLine& edge,
                             float direction);
    // Junction-relative virtual points to pixels, in place.
    static void toPixels(Point* points, std::size_t count, const GuidanceView& view);

    // --- Roads ---------------------------------------------------------------
    // The outline of all roads, three points a road (its left edge's end, the
    // corner with the next road, that road's right edge's end), unmapped.
    // Side roads are cut to stubs; startRadius lengthens stubs that start
    // inside a roundabout.
    static std::vector<Point> roadOutline(const GuidanceLayout& layout, const Point& offset,
                                          const std::vector<float>& exits, float turn,
                                          std::int32_t startRadius);
    static void addRoadPoints(std::vector<Point>& points, const GuidanceLayout& layout, const Point& offset,
                              float road, float next, float turn, std::int32_t startRadius);
    // Squares a road's end: the end farther from the junction moves along
    // the road onto the perpendicular through the nearer one.
    static void alignEnds(Point& a, Point& b, float direction);
    static void alignAcross(Point& moving, const Point& fixed, float direction);
    // Cuts the shorter edge of a road (corner to end) to length, moving the
    // other edge's end by the same vector.
    static void shortenStub(const Point& cornerA, Point& endA, const Point& cornerB, Point& endB,
                            std::int32_t length, std::int32_t startRadius);
    // The point at length from base toward end (edgeLength its distance).
    static Point shortenRoad(const Point& base, const Point& end, std::int32_t length,
                             std::int32_t edgeLength);
    static void drawRoads(Painter& painter, const GuidanceView& view, const std::vector<float>& exits,
                          float turn, std::int32_t startRadius, std::uint32_t fill, std::uint32_t outline);

    // --- Route ---------------------------------------------------------------
    // The approach road from y = -startY down to the bottom margin, rounded
    // at its top.
    static void drawApproach(Painter& painter, const GuidanceView& view, std::int32_t startY,
                             std::uint32_t colour);
    // The seven points of the route arrow along direction from distance
    // start to edgeMargin short of the border; false when it has no length.
    static bool arrowPoints(const GuidanceView& view, float direction, std::int32_t start,
                            std::array<Point, 7>& points);
    static void drawArrow(Painter& painter, const GuidanceView& view, float direction, std::int32_t start,
                          std::uint32_t colour, bool cap);
    // The approach from the junction and the arrow along the turn.
    static void drawRoute(Painter& painter, const GuidanceView& view, float turn, std::uint32_t colour);

    // --- Roundabouts ---------------------------------------------------------
    static void drawRoundabout(Painter& painter, const GuidanceView& view, std::uint32_t fill,
                               std::uint32_t outline);
    // Segments (less one) of the route's arc for the swept angle.
    static std::int32_t arcSteps(float sweep);
    // The route's points on the ring from its bottom to the exit; the flag
    // (traffic on the left) runs them clockwise.
    static std::vector<Point> roundaboutRoutePoints(const GuidanceLayout& layout, float turn,
                                                    std::uint8_t flag);
    static void drawRoundaboutRoute(Painter& painter, const GuidanceView& view, float turn,
                                    std::uint32_t colour, std::uint8_t flag);
    static void drawRoundaboutUTurn(Painter& painter, const GuidanceView& view, std::uint32_t colour);

    // --- U-turns -------------------------------------------------------------
    static void drawUTurnRoads(Painter& painter, const GuidanceView& view, std::uint32_t fill,
                               std::uint32_t outline);
    // The outline of the U-turn arrow in picture coordinates; type 9 is the
    // mirror image of the others.
    static std::array<Point, 30> uTurnArrow(const GuidanceLayout& layout, std::int32_t pictureType);
    // The six points of an arrow head of the layout's measures, its base at
    // distance along angle and its tip beyond.
    static void addHeadPoints(Point* out, std::int32_t distance, float angle, const GuidanceLayout& layout);
};

}  // namespace graphics
