// What the frame driver asks of the parts of the program that sit above the
// map drawing: the map screen (its draw flags, background, messages and the
// position image), the route painters and markers, the track and
// waypoint module, the online points of interest and the map view's
// object-type filters.  Each is installed once by the code that owns it;
// while one is absent the frame draws nothing for it, and the map screen's
// part falls back to the plain behaviour of a map without a screen.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"

namespace graphics {
class Bitmap;
}

namespace map {
class ObjectTypeSet;
}

namespace render {

class MapRenderContext;

// --- The map screen -------------------------------------------------------------------------------

class MapScreenHost {
public:
    // Bits of drawFlags(): what a plain map window draws.
    static constexpr std::uint32_t kDefaultDrawFlags = 0x01 | 0x04 | 0x20;

    virtual ~MapScreenHost() = default;
    virtual std::uint32_t drawFlags() const { return kDefaultDrawFlags; }
    // The colour the map is cleared with: the skin's background (type 75).
    virtual std::uint32_t backgroundColour(const MapRenderContext& ctx) const;
    // Shows a message on the map: the text in the middle of the map with the
    // skin's font 4.
    virtual void drawError(MapRenderContext& ctx, const os::String& message);
    // The screen's overlays after the roads (gauges, buttons); none here.
    virtual void drawOverlays(MapRenderContext&) {}
    // The screen became busy (a gesture, a dialog): the frame stops early.
    virtual bool busy() const { return false; }
    // The frame is reported complete even with labels left to place.
    virtual bool forcesComplete() const { return false; }
    // The position image of the tilted view ("arr.png" of the skin images);
    // null while no image cache is set up.
    virtual os::RefPtr<graphics::Bitmap> positionImage() const;

    // The installed host, else the plain one (never null).
    static MapScreenHost& current();
    // The installed host; null while the plain one serves.
    static MapScreenHost* installed();
    static void install(MapScreenHost* host);
};

// --- Routes -----------------------------------------------------------------------------------------

// A route the map screen hands the frame; the frame only passes it on.
class FrameRoute {
public:
    virtual ~FrameRoute() = default;
    // The route's display object has points to draw.
    virtual bool hasDisplayPoints() const = 0;
};

using FrameRouteList = os::Vector<const FrameRoute*>;

// What a route overview hands its route painter along with every route; the
// frame destroys it when the routes are drawn.
class RouteDrawExtra {
public:
    virtual ~RouteDrawExtra() = default;
};

class RoutePainters {
public:
    virtual ~RoutePainters() = default;
    // The route manager is in the state that shows no route lines (5).
    virtual bool linesHidden() const = 0;
    virtual void drawRouteLine(MapRenderContext& ctx, const FrameRoute& route) = 0;
    // The route start, checkpoint and finish markers.
    virtual void drawRouteMarkers(MapRenderContext& ctx) = 0;
    virtual void drawRoutePointLabels(MapRenderContext& ctx) = 0;
    // The route overview's painter: style 1 for the selected route, 4 or 5
    // for the others.
    virtual void drawRoute(MapRenderContext& ctx, const FrameRoute& route, RouteDrawExtra* extra,
                           std::uint32_t routeFlags, std::uint32_t style) = 0;

    static RoutePainters* installed();
    static void install(RoutePainters* painters);
};

// --- Tracks and waypoints ----------------------------------------------------------------------------

// The points of one track at one view level, walked once.
class TrackPoints {
public:
    virtual ~TrackPoints() = default;
    virtual bool isEmpty() const = 0;
    // The next point in map units; false after the last.
    virtual bool next(os::Point& out) = 0;
};

// Track points held in an array the caller keeps.
class TrackPointArray final : public TrackPoints {
public:
    TrackPointArray(const os::Point* points, std::uint32_t count) : points_(points), count_(count) {}
    bool isEmpty() const override { return count_ == 0; }
    bool next(os::Point& out) override {
        if (next_ >= count_) return false;
        out = points_[next_++];
        return true;
    }

private:
    const os::Point* points_;
    std::uint32_t count_;
    std::uint32_t next_ = 0;
};

class TrackModule {
public:
    virtual ~TrackModule() = default;
    // The track being recorded at the level; null for none.  What these
    // answer stays valid until the next call.
    virtual TrackPoints* activeTrack(std::uint32_t level) = 0;
    virtual std::uint32_t loadedTrackCount() const = 0;
    virtual bool loadedTrackShown(std::uint32_t index) const = 0;
    virtual TrackPoints* loadedTrack(std::uint32_t index, std::uint32_t level) = 0;
    virtual TrackPoints* currentTrip(std::uint32_t level) = 0;
    // The user's waypoints as labels of the frame.
    virtual void drawWaypoints(MapRenderContext& ctx) = 0;

    static TrackModule* installed();
    static void install(TrackModule* module);
};

// --- Online points of interest ----------------------------------------------------------------------

// An online point as its object card gives it.
struct OnlinePoiCard {
    std::uint16_t type = 0;
    os::Point point{0, 0};
    // The text that names the point's icon style, and the name shown.
    os::String icon;
    os::String name;
    // -1: the card has none.
    std::int32_t priority = -1;
    // The service's own record.
    const void* record = nullptr;
};

class OnlinePoiService {
public:
    virtual ~OnlinePoiService() = default;
    // Appends the cards of the points in the map rectangle.
    virtual void pointsIn(const os::Rect& rect, os::Vector<OnlinePoiCard>& out) = 0;
    // Adds the types of the online points of interest to the set.
    virtual void addOnlinePoiTypes(map::ObjectTypeSet& out) const = 0;
    // The online record stands for the map object.
    virtual bool matches(const void* record, const void* object, const os::Point& point,
                         std::uint16_t type) const = 0;

    static OnlinePoiService* installed();
    static void install(OnlinePoiService* service);
};

// --- The map view's object filters --------------------------------------------------------------------

class MapViewFilters {
public:
    virtual ~MapViewFilters() = default;
    // The type sets of the view's scale level: the shown types and the
    // named ones; null for "no selection", which shows every type.
    virtual void typesAtLevel(std::uint32_t level, const map::ObjectTypeSet*& primary,
                              const map::ObjectTypeSet*& secondary) = 0;

    static MapViewFilters* installed();
    static void install(MapViewFilters* filters);
};

}  // namespace render
