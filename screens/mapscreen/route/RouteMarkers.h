// The route's markers on the map: a start flag where the route will begin, a
// checkpoint on every via point, a finish on the destination, colour boxes on
// the points that name a skin colour, and the same three markers along the
// track module's point list.  Also the route overview, which fits the whole
// route and its points into the map.
//
// Drawing thread only.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"

namespace graphics {
class Painter;
}  // namespace graphics

namespace render {
class MapViewport;
}  // namespace render

namespace os {
class UnitPreferences;
}  // namespace os

namespace screens {

class ActiveRoute;
class MapWindow;

// Where the markers are drawn and their pictures come from.
class MarkerCanvas {
public:
    virtual ~MarkerCanvas() = default;
    // The size of a map icon at that screen row.
    virtual std::int32_t iconSizeAtRow(std::int32_t row) const = 0;
    // Draws the marker picture with its anchor (anchoredTopLeft) on the
    // screen point (1/256 pixel); false when the picture could not be had.
    virtual bool drawMarkerImage(const graphics::ImageSpec& image, const os::Point& screenQ8) = 0;
    // The skin's colour box of the named colour at that size, its middle on
    // the screen point (1/256 pixel); false when the skin has no such colour.
    virtual bool drawColourBox(const os::String& colourName, const os::Point& middleQ8,
                               std::int32_t size) = 0;
    // The same for the skin's colour of that index.
    virtual bool drawColourBoxForIndex(std::uint32_t index, const os::Point& middleQ8, std::int32_t size) = 0;
};

// The markers of a map frame: the map painter, the frame's view and icons,
// the program's image cache.
class FrameMarkerCanvas final : public MarkerCanvas {
public:
    FrameMarkerCanvas(graphics::Painter& painter, const render::MapViewport& view, std::int32_t iconSize,
                      std::int32_t screenHeight)
        : painter_(painter), view_(view), iconSize_(iconSize), screenHeight_(screenHeight) {}

    // The icon size grows with the ground's scale towards the bottom of a
    // tilted view; a flat view has one size.
    std::int32_t iconSizeAtRow(std::int32_t row) const override;
    bool drawMarkerImage(const graphics::ImageSpec& image, const os::Point& screenQ8) override;
    bool drawColourBox(const os::String& colourName, const os::Point& middleQ8, std::int32_t size) override;
    bool drawColourBoxForIndex(std::uint32_t index, const os::Point& middleQ8, std::int32_t size) override;

private:
    graphics::Painter& painter_;
    const render::MapViewport& view_;
    std::int32_t iconSize_;
    std::int32_t screenHeight_;
};

// The track module's point list: entries of four words, the map x and y in
// the third and fourth.  Nothing is installed until the track module exists.
class TrackPointList {
public:
    virtual ~TrackPointList() = default;
    // Null or an empty list when there is none.
    virtual const os::Vector<std::int32_t>* pointWords() = 0;

    static TrackPointList* installed();
    static void install(TrackPointList* list);
};

class RouteMarkers {
public:
    // Marker kinds.
    static constexpr std::int32_t kStart = 0;
    static constexpr std::int32_t kCheckpoint = 1;
    static constexpr std::int32_t kFinish = 2;

    // Bits of a route point's bits word.
    static constexpr std::uint32_t kTargetBit = 0x200000;
    static constexpr std::uint32_t kColourNameBit = 0x10000000;

    // The marker's width for a map icon of that size: 1.38 times it, plus
    // 0.5, truncated.
    static std::int32_t markerWidth(std::int32_t iconSize);
    // The top-left corner (1/256 pixel) of a picture of that size whose
    // point at 50 % of its width and 41 % of its height stands on the screen
    // point (1/256 pixel).
    static os::Point anchoredTopLeft(const os::Point& screenQ8, const os::Point& size);
    static const graphics::ImageSpec& imageOf(std::int32_t kind);

    // route must outlive the markers.
    explicit RouteMarkers(ActiveRoute& route) : route_(route) {}

    // The start marker, then one per route point.
    void drawRouteMarkers(const render::MapViewport& view, MarkerCanvas& canvas);
    void drawTrackPointMarkers(const render::MapViewport& view, MarkerCanvas& canvas);
    void drawMarker(const render::MapViewport& view, MarkerCanvas& canvas, const os::Point& point,
                    std::int32_t kind);

private:
    ActiveRoute& route_;
};

// The room the route overview leaves for the markers, which stand above and
// to the right of their points: the area's top edge moves down, its right
// edge left, by the marker picture's size less the part of the route's
// bounds that already lies beyond the points.  An area without height (or
// width) keeps that edge: there is no fraction of nothing to take.
os::Rect routeOverviewArea(const os::Rect& routeBounds, const os::Rect& pointBounds,
                           const os::Point& markerSize, const os::Rect& area);

// What the route overview changes of the map window.
class RouteOverviewHost {
public:
    virtual ~RouteOverviewHost() = default;
    virtual render::MapViewport& view() = 0;
    virtual os::Point screenSize() const = 0;
    virtual const os::UnitPreferences& units() const = 0;
    // The screen area into which the view fits content, pixels.
    virtual os::Rect viewArea() const = 0;
    // The size a point marker takes on screen ("rp_green.png").
    virtual os::Point markerSize() const = 0;
    // Copies the view into the saved views, switches to the free view,
    // clears KeepVisible and redraws.
    virtual void leaveForFreeView() = 0;
};

// Fits the route manager's route and its points, north up, into the view
// area less the markers' room.  Nothing changes on a screen without a size.
void showWholeRoute(ActiveRoute& route, RouteOverviewHost& host);
// The same in the map window: the part of the screen its controls leave
// free, the view then free of the vehicle until the window returns to it.
// What MapWindow::fitRoute runs for the main menu's route commands and the
// route manager.
void showWholeRoute(MapWindow& window);

}  // namespace screens
