// The map view: which map point lies at which screen point, at what scale,
// rotation and tilt, in which projection; and every transform between map
// and screen coordinates.
//
// MapViewport is a plain value record copied whole (assign); every field is
// public because the drawing code, fitting, panning and the gestures read and
// set them directly and then call the update operations.  It also answers
// graphics::MapViewportSeam, so that the drawing code below the render area (the
// position marker, the gauge icons, the globe painter) reads the real view.
//
// Map coordinates: 2^31 units to a full turn, x the longitude and y the
// latitude (0x20000000 is 90 degrees).  Sines and cosines of map angles are
// Q15 (0x8000 = 1.0); the rotation and the tilt terms are Q10 (1024 = 1.0).
// Screen points come in whole pixels, 24.8 or 16.16 fixed point; y grows
// downward.
#pragma once

#include <cstdint>
#include <span>

#include "base/geometry/Geometry.h"
#include "graphics/view/MapViewportSeam.h"

namespace os {
class UnitPreferences;
template <class T>
class Vector;
}  // namespace os

namespace render {

using os::Point;
using os::Point3;
using os::Rect;

// The highest latitude the flat projections show, 85.0511287798066 degrees
// in map units (where the Mercator map is square); the centre and panning
// stop there.
inline constexpr std::int32_t kFlatLatitudeLimit = 507349745;

// The process-wide projection word that every view reads: 2 Mercator, 3 the
// globe at every level, 4 the globe above level 20 and flat below (the value
// at start), anything else flat.  Setting it also tells the settings, which
// keep their own scale-level limits.
class ProjectionMode {
public:
    static constexpr std::int32_t kMercator = 2;
    static constexpr std::int32_t kGlobe = 3;
    static constexpr std::int32_t kGlobeZoomedOut = 4;

    static std::int32_t value();
    static void set(std::int32_t mode);
    static bool isMercator() { return value() == kMercator; }
};

// Told of changes by the setters that take one (null: nobody is told).
class MapViewportListener {
public:
    virtual ~MapViewportListener() = default;
    // The new level, rounded up from the scale and not clamped to the table.
    virtual void scaleChanged(std::int32_t level) = 0;
    virtual void centerChanged(std::int32_t x, std::int32_t y) = 0;
};

// A row of a scale table.  The denominators, one per unit system (0 metric,
// 1 nautical miles with feet, 2 statute miles with feet), are map units for
// 40 pixels at ratio numerator N, filled in at start-up.
struct ScaleLevel {
    std::int32_t zoom;
    float metricValue;
    float imperialValue;
    std::int32_t numerator;
    std::int32_t denominators[3];
};

// A tilt allowed up to a scale level.
struct TiltLimit {
    std::int32_t tilt;
    std::int32_t highestLevel;
    float unused;
};

struct PolylineRecord;

// Screen points written into a vector from an offset on; the vector ends up
// sized to the offset plus the points written.
struct ScreenPointBuffer {
    os::Vector<Point>* points = nullptr;
    std::uint32_t offset = 0;
};

// A view offset: relative to the view centre in projected units (Q30 in
// the globe projection).
struct ViewOffset {
    std::int64_t dx = 0;
    std::int64_t dy = 0;
};

namespace geo {
// Each coordinate of a 24.8 point to whole pixels, halves away from zero.
Point q8Round(const Point& p);
// atan2 of two floats computed in double, returned as float.
float atan2f(float a, float b);
}  // namespace geo

namespace detail {
// The graphics interface's rotation() under another name: the view's field
// of that name would hide it.
class ViewportRotation : public graphics::MapViewportSeam {
public:
    float rotation() const final { return rotationInDegrees(); }

protected:
    virtual float rotationInDegrees() const = 0;
};
}  // namespace detail

class MapViewport : public detail::ViewportRotation {
public:
    // --- Tables ---------------------------------------------------------------
    static constexpr std::uint32_t kDefaultLevels = 29;
    static constexpr std::uint32_t kMercatorLevels = 22;
    static constexpr std::uint32_t kTiltRows = 11;
    // The scale table in use (by the projection word) and its row count.
    static const ScaleLevel* scaleTable();
    static std::uint32_t scaleTableSize();
    static const ScaleLevel* defaultScaleTable();
    static const ScaleLevel* mercatorScaleTable();
    static const TiltLimit* tiltTable();

    // --- Construction and copying ---------------------------------------------
    MapViewport();
    MapViewport(const MapViewport&) = default;
    MapViewport& operator=(const MapViewport&) = default;
    ~MapViewport() override = default;
    static void assign(MapViewport& dst, const MapViewport& src);
    // The main map view, made by a static initialiser before main runs.
    static MapViewport& main();

    // --- Projection -------------------------------------------------------------
    // Mode 3, or mode 4 above level 20.
    bool isGlobe() const;
    // Mode 0, or mode 4 at levels up to 20.
    bool isFlatProjection() const;
    // Top-down and not the globe.
    bool isPlainTopDown() const;
    // The continuous scale lies between two levels (a zoom is under way).
    bool isBetweenLevels() const { return scale != static_cast<float>(level); }

    // --- Levels and tables --------------------------------------------------------
    static std::uint32_t maxScaleLevel();
    static std::uint32_t anchorShiftLevel();
    // The highest level of the tilt table that allows a tilt.
    static std::uint32_t rotationLimitLevel();
    static void levelRatio(std::uint32_t& level, std::int32_t& num, std::int32_t& den,
                           std::int32_t unitSystem, std::int32_t density);
    static std::int32_t levelZoom(std::int32_t level);
    std::int32_t currentLevelZoom() const;
    static std::int32_t levelOfZoom(std::int32_t zoom);
    bool canZoomIn() const;
    bool canZoomOut() const;
    static bool isFarLevel(std::uint32_t level);
    static bool isLevelAbove16(std::uint32_t level);
    static bool isLevelAbove11(std::uint32_t level);
    static bool isLevelAbove9(std::uint32_t level);
    static bool isLevelAbove7(std::uint32_t level);
    static bool isCoarseLevel(std::uint32_t level);
    static bool isLevelAbove6(std::uint32_t level);
    static bool isLevelAbove4(std::uint32_t level);
    static bool isLevelBelow2(std::uint32_t level);
    static bool isDetailLevel(std::uint32_t level);
    void scaleRatio(std::int32_t& num, std::int32_t& den) const;
    void snapToLevel();

    // --- Setters --------------------------------------------------------------------
    // size: the screen size {width, height}; units: its distance-unit word
    // picks the denominator column.
    void setScale(const Point& size, const os::UnitPreferences& units, MapViewportListener* listener,
                  float scale);
    void setDensity(std::int32_t density, const Point& size, const os::UnitPreferences& units);
    void setCenter(MapViewportListener* listener, const Point& center);
    void setScreenRect(const Point& size, std::int32_t anchorMode);
    // Moves every edge of the screen out by pixels (in when negative) and
    // every anchor with them, so that the same ground stays under each.
    void growScreen(std::int32_t pixels);
    void setAnchorOverride(std::int32_t x);
    void clearAnchorOverride();
    void screenAnchor(Point& out) const;
    void setRotation(std::int32_t degrees);
    void setTilt(const Point& size, std::int32_t degrees);
    void set3D(const Point& size, bool on);
    void setPerspectivePercent(std::int32_t percent, const Point& size);
    void resetPerspectivePercent(const Point& size);
    void updateAnchor();
    void updatePerspective(const Point& size);

    // --- Tilt queries ---------------------------------------------------------------
    // topDownTilt() (90) comes with graphics::MapViewportSeam.
    static std::int32_t tiltRowFor(std::int32_t tilt, std::uint32_t level);
    static float interpolatedTilt(std::int32_t tilt, std::uint32_t level, float fraction);
    bool canLowerTilt() const;
    bool canRaiseTilt() const;
    std::int32_t skyLine() const;
    // length * sin / cos of a map angle, Q15 trigonometry, product first.
    static std::int32_t lengthTimesTan(std::int32_t length, std::int32_t angle);

    // --- Scale bar ------------------------------------------------------------------
    // The buffer takes the value, a blank and the unit: 32 characters are
    // plenty.
    static void scaleLabel(std::uint32_t level, const os::UnitPreferences& units, char16_t* buffer,
                           bool noSpace);
    static void formatScaleValue(char16_t* buffer, float value);
    std::int32_t scaleBar(const os::UnitPreferences& units, char16_t* buffer) const;
    std::int32_t scaleBarLength() const;

    // --- Comparison and animation ---------------------------------------------------
    static std::int32_t rotationDelta(std::int32_t a, std::int32_t b);
    bool rotationDiffers(std::int32_t angle) const;
    bool scaleDiffers(float s) const;
    bool differs(const MapViewport& other) const;
    void animateTowards(const MapViewport& target, const Point& size, const os::UnitPreferences& units,
                        bool animateScale);
    static void notifyMainCenter(MapViewportListener* listener);

    // --- Panning, fitting and tap tolerance -------------------------------------------
    // Margins: pixels per level (index = level) taken off every side of the
    // area; a level beyond the list has none.
    //
    // Moves the center so that the map point under from comes under to; the
    // listener hears of the new center even when nothing moved.
    void panByScreenDelta(MapViewportListener* listener, const Point& from, const Point& to);
    // The continuous scale whose pixel size is the current one divided by
    // factor; 0 (the finest) when no level is fine enough.
    float scaleForZoomFactor(float factor, const os::UnitPreferences& units) const;
    // Map distances from the anchor to the four edges of a screen area at a
    // level and tilt (x in flat projected units); in a tilted view the sides
    // are those of the ground at the bottom edge, and the top stops at the
    // row 13.3 degrees below the horizontal.
    void groundExtents(const Point& size, const Rect& area, std::int32_t tilt, std::uint32_t level,
                       const os::UnitPreferences& units, std::int32_t& left, std::int32_t& right,
                       std::int32_t& top, std::int32_t& bottom) const;
    // The finest level at which the points fit the area (null: the screen),
    // seen from reference when given; fewer than two points keep the level.
    std::uint32_t fitLevel(const Point& size, const os::UnitPreferences& units, const Point* points,
                           std::uint32_t count, const Rect* area, const Point* reference,
                           std::span<const std::int32_t> margins) const;
    std::uint32_t levelToFitRect(const Point& size, const os::UnitPreferences& units, const Rect& rect,
                                 const Rect* area) const;
    // As seen from another center: the view is moved there and back, without
    // a listener.
    std::uint32_t levelToFitRectAt(const Point& size, const os::UnitPreferences& units, const Point& center,
                                   const Rect& rect);
    // Zooms (to level 2 at the finest) and centers the view on a map
    // rectangle; an empty one changes nothing.
    void showRect(const Point& size, const os::UnitPreferences& units, MapViewportListener* listener,
                  const Rect& rect, const Rect* area);
    // The level at which the points' screen bounds, seen from center (null:
    // the view's), stay inside the screen and clear of the obstacles (none
    // without a list).
    std::uint32_t levelToFitPoints(const Point& size, const os::UnitPreferences& units, const Point* points,
                                   std::uint32_t count, const Rect* obstacles, std::uint32_t obstacleCount,
                                   const Point* center, std::span<const std::int32_t> margins) const;
    // True when the bounds grown by margin leave the area or share a pixel
    // with an obstacle; inverted obstacles are none.
    static bool isRectBlocked(const Rect& area, const Rect* obstacles, std::uint32_t count,
                              const Rect& bounds, std::int32_t margin);
    bool isRectLargeOnScreen(const Rect& rect, std::int32_t minPixels) const;
    // Metres around a tapped screen point worth searching: 11 pixels of
    // ground at the density, at most 500.
    float tapRadiusAt(std::int32_t sx, std::int32_t sy) const;
    float tapRadiusAtMapPoint(const Point& p) const;

    // --- Projection and offsets -------------------------------------------------------
    Point projectPoint(const Point& p) const;
    Point3 projectPoint3(const Point3& p) const;
    Point flatOffset(const Point& p) const;
    void offsetSplit(const Point& p, std::int32_t& dx, std::int32_t& dy) const;
    ViewOffset offsetOf(std::int32_t x, std::int32_t y) const;
    ViewOffset offsetOfProjected(std::int32_t px, std::int32_t py) const;
    Point unprojectOffset(std::int64_t dx, std::int64_t dy) const;
    Point unprojectOffsetPoint(const Point& offset) const;
    static std::int32_t mercatorY(std::int32_t lat);
    static std::int32_t inverseMercatorY(std::int32_t y);
    static std::int32_t roundToInt(double x);
    static std::int64_t divRound(std::int64_t a, std::int32_t c);
    static std::int32_t clampToInt32(std::int64_t v);
    // offset * ratioNum * one / ratioDen, rounded, saturating far outside the
    // 32-bit range where the product would overflow.
    std::int64_t scaledToScreen(std::int64_t offset, std::int32_t one) const;

    // --- Offset to screen --------------------------------------------------------------
    void offsetToScreen(std::int64_t dx, std::int64_t dy, std::int32_t h, Point& out) const;
    void offsetToScreenQ8(std::int64_t dx, std::int64_t dy, std::int32_t h, Point& out) const;
    void offsetToScreenQ16(std::int64_t dx, std::int64_t dy, std::int32_t h, Point& out) const;
    // The height in 16.16 map units.
    void offsetToScreenQ16H(std::int64_t dx, std::int64_t dy, std::int32_t h, Point& out) const;

    // --- Point operations ---------------------------------------------------------------
    void mapToScreenInt(std::int32_t x, std::int32_t y, Point& out) const;
    void mapToScreenH(std::int32_t x, std::int32_t y, std::int32_t h, Point& out) const;
    void mapToScreenQ8(std::int32_t x, std::int32_t y, Point& out) const;
    void mapToScreenQ8H(std::int32_t x, std::int32_t y, std::int32_t h, Point& out) const;
    void mapToScreenQ16(std::int32_t x, std::int32_t y, Point& out) const;
    void mapToScreenQ16Copy(std::int32_t x, std::int32_t y, Point& out) const;
    void mapToScreenQ16H(std::int32_t x, std::int32_t y, std::int32_t h, Point& out) const;
    void mapToScreenQ16HCopy(std::int32_t x, std::int32_t y, std::int32_t h, Point& out) const;
    void projectedToScreen(std::int32_t px, std::int32_t py, Point& out) const;
    void projectedToScreenH(std::int32_t px, std::int32_t py, std::int32_t h, Point& out) const;
    void projectedToScreenQ8(std::int32_t px, std::int32_t py, Point& out) const;
    void projectedToScreenQ8H(std::int32_t px, std::int32_t py, std::int32_t h, Point& out) const;
    void projectedToScreenQ16(std::int32_t px, std::int32_t py, Point& out) const;
    void projectedToScreenQ16H(std::int32_t px, std::int32_t py, std::int32_t h, Point& out) const;
    // 16.16 when q16, else whole pixels.
    void mapToScreen(std::int32_t x, std::int32_t y, bool q16, Point& out) const;
    // 16.16 with a 16.16 height when q16, else whole pixels with a whole one.
    void mapToScreen3(std::int32_t x, std::int32_t y, std::int32_t h, bool q16, Point& out) const;
    void mapPoint3ToScreenQ16(const Point3& p, Point& out) const;
    void mapToScreenPoint(const Point& p, Point& out) const;
    void mapPoint3ToScreenQ8(const Point3& p, Point& out) const;
    void projectedPointToScreen(const Point& p, bool q16, Point& out) const;
    void projectedToScreenSel(const Point& p, bool q16, Point& out) const;
    void projectedPoint3ToScreen(const Point3& p, bool q16, Point& out) const;
    void projectedPointToScreenQ8(const Point& p, Point& out) const;
    void projectedPoint3ToScreenQ8(const Point3& p, Point& out) const;

    // --- Screen to map --------------------------------------------------------------------
    // Off the globe the answer is (0, 0x40000000), a latitude no map point has.
    void screenToMapEx(std::int32_t sx, std::int32_t sy, bool relative, Point& out) const;
    void screenToMap(std::int32_t sx, std::int32_t sy, Point& out) const;
    void shiftForHeight(const Point3& p, Point3& out) const;

    // --- Visible area -----------------------------------------------------------------------
    // corners, projectedOut and projectedCorners may be null; screenRect null
    // is the whole screen.
    void visibleMapArea(const Point& size, Rect& out, Point* corners, Rect* projectedOut,
                        Point* projectedCorners, const Rect* screenRect) const;
    void visibleMapRect(const Point& size, Rect& out) const;
    void visibleMapRectWithMargin(const Point& size, Rect& out) const;

    // --- Depth and ground ---------------------------------------------------------------------
    bool isBeyondDepth(const Point& projected) const;
    bool isPointBeyondDepth(const Point& projected) const;
    bool isBeyondDepth3(const Point3& projected) const;
    bool isPoint3BeyondDepth(const Point3& projected) const;
    void layOnGround(const Point& ref, Point* points, std::uint32_t count) const;
    void layOnGroundQ8(const Point& ref, Point* points, std::uint32_t count) const;
    void layShapeOnGround(const Point& ref, Point* points, std::uint32_t count) const;
    void layShapeOnGroundQ8(const Point& ref, Point* points, std::uint32_t count) const;

    // --- Lengths ------------------------------------------------------------------------------
    std::int32_t mapToPixels(std::int32_t length, bool xLength) const override;
    std::int32_t metresToPixels(std::int32_t metres) const;
    std::int32_t pixelsToMap(std::int32_t length, std::int32_t shift) const;
    std::int32_t pixelsToMapX(std::int32_t length) const;
    std::int32_t pixelsToMapXAtLevel(std::int32_t length, std::uint32_t& level,
                                     const os::UnitPreferences& units) const;
    float pixelsToMetres(std::int32_t length) const;

    // --- Screen formats -----------------------------------------------------------------------
    static Point q16ToPixel(const Point& p);
    static Point q8ToPixel(const Point& p);
    static void q8PointsToPixels(const Point* in, std::uint32_t count, Point* out);
    static std::uint32_t q8PointsToPixelsCount(const Point* in, std::uint32_t count, Point* out);

    // --- Globe visibility ---------------------------------------------------------------------
    bool onVisibleHemisphere(const Point& p) const;
    bool isPointVisible(const Rect& r, const Point& p) const;
    bool screenExceedsGlobe(const Point& size, std::int32_t* radius) const;

    // --- Meridian wrapping --------------------------------------------------------------------
    Point wrapPointToRect(const Rect& ref, const Point& p) const;
    Point3 wrapPoint3ToRect(const Rect& ref, const Point3& p) const;
    using graphics::MapViewportSeam::wrapRectLongitude;
    Rect wrapRectLongitude(const Rect& ref, const Rect& r) const;
    // A rectangle as two points with height {x0, y0, h0} {x1, y1, h1}.
    void wrapRect6ToRect(const Rect& ref, const Point3* in, Point3* out) const;
    static std::int32_t angleDelta(std::int32_t a, std::int32_t b);

    // --- Polylines and polygons --------------------------------------------
    // Whole lines through the view: clipped at constant depth in a tilted
    // view, the globe's hidden side cut away and closed along its rim,
    // consecutive duplicate screen points dropped.  Scratch space is the
    // calling thread's; outputs stop at their capacity, and space that
    // cannot be had ends the output there.

    // Depth clipping of tilted views against near (cameraDist / -2 for plain
    // points, cameraDist * -2 / 3 for points with height) and farLimit.
    // The clipped line goes to out (at most capacity points); the count.
    std::uint32_t clipToDepth(const os::Point* points, std::uint32_t n, os::Point* out,
                              std::uint32_t capacity, bool closed) const;
    std::uint32_t clipProjectedToDepth(const os::Point* points, std::uint32_t n, os::Point* out,
                                       std::uint32_t capacity, bool closed) const;
    std::uint32_t clip3ToDepth(const os::Point3* points, std::uint32_t n, os::Point3* out,
                               std::uint32_t capacity, bool closed) const;
    std::uint32_t clipProjected3ToDepth(const os::Point3* points, std::uint32_t n, os::Point3* out,
                                        std::uint32_t capacity, bool closed) const;
    // Against one depth: keepFar keeps depths at or beyond threshold, else
    // those below it.
    std::uint32_t clipAtDepth(const os::Point* points, std::uint32_t n, os::Point* out,
                              std::uint32_t capacity, bool closed, std::int32_t threshold,
                              bool keepFar) const;
    std::uint32_t clipProjectedAtDepth(const os::Point* points, std::uint32_t n, os::Point* out,
                                       std::uint32_t capacity, bool closed, std::int32_t threshold,
                                       bool keepFar) const;
    std::uint32_t clip3AtDepth(const os::Point3* points, std::uint32_t n, os::Point3* out,
                               std::uint32_t capacity, bool closed, std::int32_t threshold,
                               bool keepFar) const;
    std::uint32_t clipProjected3AtDepth(const os::Point3* points, std::uint32_t n, os::Point3* out,
                                        std::uint32_t capacity, bool closed, std::int32_t threshold,
                                        bool keepFar) const;

    // Globe rings, subdivided into pieces of about ten pixels; bounds, when
    // given, grow by every output point.  Fewer than two points give 0.
    std::uint32_t projectGlobeRingQ8(const os::Point* points, std::uint32_t n, ScreenPointBuffer buffer,
                                     bool closed, os::Rect* bounds) const;
    std::uint32_t projectGlobeRing(const os::Point* points, std::uint32_t n, os::Vector<os::Point>& out,
                                   bool closed, os::Rect* bounds) const;
    // Angles of two screen points around the anchor, counter-clockwise from
    // the screen's +x direction, in map angle units.
    void screenAnglesOf(const os::Point& p, const os::Point& q, std::int32_t& a, std::int32_t& b) const;
    void screenAnglesOfQ8(const os::Point& p, const os::Point& q, std::int32_t& a, std::int32_t& b) const;
    // count rim points from startAngle + delta / count to startAngle + delta
    // at radius pixels around the anchor into out (room for count); the
    // points kept (a point on the previous one's pixel is dropped).
    std::uint32_t horizonArc(std::int32_t startAngle, std::int32_t delta, std::int32_t radius,
                             std::uint32_t count, os::Point* out, os::Rect* bounds) const;
    std::uint32_t horizonArcQ8(std::int32_t startAngle, std::int32_t delta, std::int32_t radius,
                               std::uint32_t count, os::Point* out, os::Rect* bounds) const;
    std::uint32_t horizonArcScaled(std::int32_t startAngle, std::int32_t delta, std::int32_t radius,
                                   std::uint32_t count, os::Point* out, std::int32_t xDivisor,
                                   std::int32_t yDivisor) const;

    // Polylines: the globe ring in the globe, else depth-clipped when tilted
    // and projected.  The 24.8 form answers 0 when fewer than two points
    // remain after clipping, the whole-pixel form only when none do.
    std::uint32_t projectPolylineQ8(const os::Point* points, std::uint32_t n, ScreenPointBuffer buffer,
                                    bool closed, os::Rect* bounds) const;
    std::uint32_t projectPolylineQ8Public(const os::Point* points, std::uint32_t n, ScreenPointBuffer buffer,
                                          bool closed, os::Rect* bounds) const {
        return projectPolylineQ8(points, n, buffer, closed, bounds);
    }
    std::uint32_t projectPolyline(const os::Point* points, std::uint32_t n, os::Vector<os::Point>& out,
                                  bool closed, os::Rect* bounds) const;
    std::uint32_t projectPolylinePublic(const os::Point* points, std::uint32_t n, os::Vector<os::Point>& out,
                                        bool closed, os::Rect* bounds) const {
        return projectPolyline(points, n, out, closed, bounds);
    }
    // Whole pixels divided by the sub-sampling factors; in the globe a ring
    // around a pole closes along the whole rim.
    std::uint32_t projectPolygonScaled(const os::Point* points, std::uint32_t n, os::Vector<os::Point>& out,
                                       bool closed, std::int32_t xDivisor, std::int32_t yDivisor) const;
    void screenBoundsOfPoints(const os::Point* points, std::uint32_t n, os::Rect& out) const;

    // Point operations of the visible hemisphere: false, nothing written,
    // for a point on the far side.
    bool visibleToScreen(const os::Point& p, os::Point& out) const;
    bool visibleToScreenQ8(const os::Point& p, os::Point& out) const;
    bool visibleProjectedToScreenQ8(const os::Point& p, os::Point& out) const;

    // Converters: n points one by one into out (room for n), consecutive
    // duplicates dropped, and of a ring a last point equal to the first.
    std::uint32_t mapPointsToScreen(const os::Point* in, std::uint32_t n, os::Point* out, bool closed) const;
    std::uint32_t visibleMapPointsToScreen(const os::Point* in, std::uint32_t n, os::Point* out,
                                           bool closed) const;
    std::uint32_t mapPoints3ToScreen(const os::Point3* in, std::uint32_t n, os::Point* out,
                                     bool closed) const;
    std::uint32_t mapPoints3HToScreen(const os::Point3* in, std::uint32_t n, os::Point* out,
                                      bool closed) const;
    std::uint32_t projPoints3ToScreen(const os::Point3* in, std::uint32_t n, os::Point* out,
                                      bool closed) const;
    std::uint32_t projPoints3HToScreen(const os::Point3* in, std::uint32_t n, os::Point* out,
                                       bool closed) const;
    std::uint32_t mapPointsToQ8(const os::Point* in, std::uint32_t n, os::Point* out, bool closed) const;
    std::uint32_t visibleMapPointsToQ8(const os::Point* in, std::uint32_t n, os::Point* out,
                                       bool closed) const;
    std::uint32_t projPointsToQ8(const os::Point* in, std::uint32_t n, os::Point* out, bool closed) const;
    std::uint32_t visibleProjPointsToQ8(const os::Point* in, std::uint32_t n, os::Point* out,
                                        bool closed) const;
    std::uint32_t projPoints3ToQ8(const os::Point3* in, std::uint32_t n, os::Point* out, bool closed) const;
    std::uint32_t projPoints3HToQ8(const os::Point3* in, std::uint32_t n, os::Point* out, bool closed) const;
    // Every point, duplicates kept.
    std::uint32_t projectedPointsToQ8(const os::Point* in, std::uint32_t n, os::Point* out) const;
    std::uint32_t projectedPointsToQ8Public(const os::Point* in, std::uint32_t n, os::Point* out) const {
        return projectedPointsToQ8(in, n, out);
    }
    std::uint32_t projectedPoints3ToQ8(const os::Point3* in, std::uint32_t n, os::Point* out) const;
    std::uint32_t projectedPoints3ToQ8Public(const os::Point3* in, std::uint32_t n, os::Point* out) const {
        return projectedPoints3ToQ8(in, n, out);
    }

    // Dispatchers: clipped to depth and converted when tilted, else the
    // visible points of the globe, else every point.  out has room for
    // capacity points, which also bounds the clipped copy.
    std::uint32_t mapPointsToScreenClipped(const os::Point* in, std::uint32_t n, os::Point* out,
                                           std::uint32_t capacity, bool closed) const;
    std::uint32_t mapPoints3ToScreenClipped(const os::Point3* in, std::uint32_t n, os::Point* out,
                                            std::uint32_t capacity, bool closed) const;
    std::uint32_t projPoints3ToScreenClipped(const os::Point3* in, std::uint32_t n, os::Point* out,
                                             std::uint32_t capacity, bool closed) const;
    std::uint32_t mapPointsToQ8Clipped(const os::Point* in, std::uint32_t n, os::Point* out,
                                       std::uint32_t capacity, bool closed) const;
    std::uint32_t projPointsToQ8Clipped(const os::Point* in, std::uint32_t n, os::Point* out,
                                        std::uint32_t capacity, bool closed) const;
    std::uint32_t projPoints3ToQ8Clipped(const os::Point3* in, std::uint32_t n, os::Point* out,
                                         std::uint32_t capacity, bool closed) const;
    std::uint32_t mapPointsToScreenClippedPublic(const os::Point* in, std::uint32_t n, os::Point* out,
                                                 std::uint32_t capacity, bool closed) const {
        return mapPointsToScreenClipped(in, n, out, capacity, closed);
    }
    std::uint32_t mapPoints3ToScreenClippedPublic(const os::Point3* in, std::uint32_t n, os::Point* out,
                                                  std::uint32_t capacity, bool closed) const {
        return mapPoints3ToScreenClipped(in, n, out, capacity, closed);
    }
    std::uint32_t projPoints3ToScreenClippedPublic(const os::Point3* in, std::uint32_t n, os::Point* out,
                                                   std::uint32_t capacity, bool closed) const {
        return projPoints3ToScreenClipped(in, n, out, capacity, closed);
    }
    std::uint32_t mapPointsToQ8ClippedPublic(const os::Point* in, std::uint32_t n, os::Point* out,
                                             std::uint32_t capacity, bool closed) const {
        return mapPointsToQ8Clipped(in, n, out, capacity, closed);
    }
    std::uint32_t projPointsToQ8ClippedPublic(const os::Point* in, std::uint32_t n, os::Point* out,
                                              std::uint32_t capacity, bool closed) const {
        return projPointsToQ8Clipped(in, n, out, capacity, closed);
    }
    std::uint32_t projPoints3ToQ8ClippedPublic(const os::Point3* in, std::uint32_t n, os::Point* out,
                                               std::uint32_t capacity, bool closed) const {
        return projPoints3ToQ8Clipped(in, n, out, capacity, closed);
    }

    // Point runs of the shared point buffers (a record's first three
    // fields).  The run's points, projected, into out (16.16 or whole
    // pixels; duplicates judged on whole pixels when pixelDedup).  In the
    // globe a run that goes behind it and comes back stops there: the run
    // keeps the part drawn so far and rest, which starts at the point where
    // it reappears, is for the caller to project next (rest is empty
    // otherwise).
    std::uint32_t projectPointRun(PolylineRecord& run, PolylineRecord& rest, os::Vector<os::Point>& out,
                                  bool q16, bool pixelDedup) const;
    std::uint32_t projectPointRunPublic(PolylineRecord& run, PolylineRecord& rest, os::Vector<os::Point>& out,
                                        bool q16, bool pixelDedup) const {
        return projectPointRun(run, rest, out, q16, pixelDedup);
    }
    // rest starts at point index + gap of run (a copy of the points from
    // index on when gap is 0); run keeps index + 1 points.
    static void splitPointRun(PolylineRecord& run, std::int32_t index, PolylineRecord& rest,
                              std::int32_t gap);
    // count points from index copied to new space at the end of the flat
    // buffer or the buffer with heights; the new index, -1 without room.
    static std::int32_t copyPointRun8(std::int32_t index, std::int32_t count);
    static std::int32_t copyPointRun12(std::int32_t index, std::int32_t count);

    // Shapes on the segment seg[0] -> seg[1]: 1, or 0 when it is too short.
    // Widths and lengths of 0x4000 and more work in 1/64 units; shift moves
    // the shape along the segment.
    static int arrowHead(const os::Point seg[2], std::int32_t width, std::int32_t length, os::Point out[3],
                         std::int32_t& segLength, std::int32_t shift);
    static int arrowBody(const os::Point seg[2], std::int32_t width, std::int32_t length, os::Point out[4],
                         std::int32_t shift);
    static int arrowHead3(const os::Point3 seg[2], std::int32_t width, std::int32_t length, os::Point3 out[3],
                          std::int32_t& segLength, std::int32_t shift);
    static int arrowBody3(const os::Point3 seg[2], std::int32_t width, std::int32_t length, os::Point3 out[4],
                          std::int32_t shift);

    // --- What the drawing code below the render area reads --------------------------------------
    Point screenAnchor() const override;
    // Screen points around the given reference laid on the tilted ground.
    void perspectivePoints(const Point& ref, Point* points, std::uint32_t count) const override;
    std::int32_t tilt() const override;
    // holderFlag set: the view's centre stands for the vehicle position.
    bool overrideActive() const override;
    Point overridePoint() const override;
    // L * ratioNum / lengthDen; 1 for 0 or less.
    std::int32_t mapLengthToPixels(std::int32_t length) const override;
    Point mapToScreenClipped(const Point& map, const std::int32_t* altitude) const override;
    Point projectFixed8(const Point& map, std::int32_t altitude) const override;
    // 24.8 points laid on the ground around the anchor.
    void transformTilted(Point* points, std::uint32_t count) const override;
    // Needs the screen size: the view keeps it from setScreenRect.
    Rect visibleMapRect() const override;
    Point screenToMap(const Point& screen, std::int32_t height) const override;
    std::int32_t projectionMode() const override;
    std::int32_t scaleLevel() const override;
    const graphics::GlobeViewValues& globeValues() const override;

    // --- The record ------------------------------------------------------------------------------
    std::int32_t holderWord = 0;
    std::uint8_t holderFlag = 0;
    Point center{0, 0};
    Point projectedCenter{0, 0};
    float scale = 0;
    std::uint32_t level = 0;
    std::int32_t ratioNum = 0;
    std::int32_t ratioDen = 0;
    std::int32_t lengthDen = 0;
    std::int32_t levelDen = 0;
    std::int32_t density = 1;
    std::int32_t rotation = 0;
    std::int32_t rotationCos = 1024;
    std::int32_t rotationSin = 0;
    std::int32_t globeSin = 0;
    std::int32_t globeCos = 0x8000;
    std::int32_t latSin = 0;
    std::int32_t latCos = 0x8000;
    std::int32_t unitsPerPixelHi = 0;
    std::int32_t tiltAsked = 90;
    std::int32_t tiltInUse = 90;
    float tiltInUseF = 90.0f;
    std::int32_t tiltCos = 0;
    std::int32_t tiltSin = 1024;
    std::int32_t last3DTilt = 90;
    std::uint32_t scaleAnimStart = 0;
    std::uint32_t rotationAnimStart = 0;
    std::int32_t rotationAnimTarget = 0;
    std::int32_t rotationAnimSpeed = 0;
    float defaultPerspectiveAngle = 10.9f;
    std::int32_t perspectivePercent = 100;
    float perspectiveAngle = 10.9f;
    std::int32_t farRow = 0;
    std::int32_t skyRow = 0;
    std::int32_t fitTopRow = 0;
    std::int32_t row18 = 0;
    std::int32_t cameraDist = 0;
    std::int32_t horizonDist = 0;
    std::int32_t cameraDistPx = 0;
    std::int32_t horizonPx = 0;
    std::int32_t farLimit = 0;
    Point anchor{0, 0};
    std::int32_t modeAnchorY = 0;
    std::int32_t centerAnchorY = 0;
    std::int32_t modeAnchorX = 0;
    std::int32_t centerAnchorX = 0;
    std::int32_t anchorOverrideX = -1;
    // The screen size of the last setScreenRect, for the graphics side's
    // visibleMapRect, which is not given one.
    Point screenSize{0, 0};

protected:
    float rotationInDegrees() const override { return static_cast<float>(rotation); }

private:
    // The variants of the transform chain, after the offset.
    struct Chain {
        std::int64_t v;
        std::int64_t u;
    };
    Chain chain(std::int64_t dx, std::int64_t dy, std::int64_t lift) const;
    std::int64_t heightLift(std::int32_t h) const;
    std::int64_t heightLiftQ16(std::int32_t h) const;
    // screenToMapEx for a ground raised by lift (map units on the depth axis).
    void screenToGround(std::int32_t sx, std::int32_t sy, bool relative, std::int64_t lift, Point& out) const;

    mutable graphics::GlobeViewValues globe_;
};

}  // namespace render
