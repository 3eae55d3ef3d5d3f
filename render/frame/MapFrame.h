// The frame driver of the map screen: the steps with which one frame is
// drawn into a render context — the maps of the atlas, roads, jams, tracks
// and route lines, online points of interest as labels, the progressive
// label passes — and runFrame, which takes a frame through them in order.
// Nothing that goes wrong while a map is decoded leaves a frame: it becomes
// a message drawn on the map and the frame goes on.
//
// The driver owns no state but the frame counter; everything else lives in
// the context and in the frame's point pools, which it empties after the
// roads.  Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "render/context/MapRenderContext.h"
#include "render/frame/FrameSeams.h"

namespace graphics {
class Painter;
}

namespace app {
class VehiclePosition;
}

namespace map {
class Map;
}

namespace render {

class JamOverlay;
class MapDrawState;
class Skin;

// Takes the points of a track apart into the runs that touch the clip
// rectangle, each run in one record of the polyline pool.
class TrackRunSink {
public:
    virtual ~TrackRunSink() = default;
    // The run of the record is complete (its unused room already given
    // back); it may hold no point.
    virtual void finishRun(std::int32_t record) = 0;
};

// What runFrame needs to open a frame.
struct FrameRequest {
    graphics::Painter* painter = nullptr;
    os::Rect drawRect{0, 0, 0, 0};
    const MapViewport* view = nullptr;
    os::RefPtr<Skin> skin;
    FrameScreen screen;
    MapDrawState* drawState = nullptr;
    bool isMain = true;
    // The map screen is busy (a gesture runs): the frame takes the fast path.
    bool busy = false;
    // A second region: the frame clips to the two rectangles.
    bool dualClip = false;
    os::Rect dualA{0, 0, 0, 0};
    os::Rect dualB{0, 0, 0, 0};
    JamOverlay* jams = nullptr;
    const FrameRouteList* routes = nullptr;
    // A frame of the exposed strips of a pan keeps what the painter holds
    // (the window copies the rest of the previous image over it).
    bool fillBackground = true;
    // The vehicle whose marker the frame draws; null: none.
    app::VehiclePosition* vehicle = nullptr;
};

class MapFrame {
public:
    static constexpr const char16_t* kDamagedMapText =
        u"Internal error while rendering map (the file is probably damaged):\n%ls";
    // Points reserved at a time for a run of a track.
    static constexpr std::uint32_t kRunReservation = 128;
    // The line type tracks are drawn with.
    static constexpr std::uint16_t kTrackType = 288;

    // All maps once, memory clean-up held off meanwhile.  Exceptions pass.
    static void drawMapSet(MapRenderContext& ctx, map::Map& atlas, JamOverlay* jams);
    // One label pass over the maps of the current atlas, anything thrown
    // turned into the message on the map; withOnlinePois is only a flag.
    // 1 on success, 0 after an error or without an atlas.
    static std::int32_t drawMapSetGuarded(MapRenderContext& ctx, const void* withOnlinePois);
    // Label passes within the frame's time budget.
    static void drawProgressive(MapRenderContext& ctx);
    static void drawLabels(MapRenderContext& ctx);
    static void finishLabels(MapRenderContext& ctx);
    // The road row lists collected while the maps were decoded.
    static void prepareRoads(MapRenderContext& ctx);
    // Roads, jams, tracks and route lines; the milliseconds the jams took.
    static std::uint32_t drawRoadsAndOverlays(MapRenderContext& ctx, JamOverlay* jams,
                                              const FrameRouteList* routeList, bool withRoutes);
    // Roads and jams, then the routes with the selected one last; extra goes
    // to every route's painter and is destroyed at the end.  The jam time.
    static std::uint32_t drawRoadsAndRoutes(MapRenderContext& ctx, const FrameRouteList& routes,
                                            std::uint32_t selected, std::unique_ptr<RouteDrawExtra> extra,
                                            std::uint32_t routeFlags, JamOverlay* jams);
    static void drawJams(MapRenderContext& ctx, JamOverlay* jams);
    // The 3D objects of a tilted frame: the draw state's batches through GL
    // and the building outlines, then the GL frame laid over the page.  A
    // damaged model draws the damaged-map message; nothing in the top-down
    // view, without a draw state, or while it draws everything flat.
    static void draw3DExtras(MapRenderContext& ctx);
    static void drawRouteLines(MapRenderContext& ctx, const FrameRouteList* routeList);
    static void drawTracks(MapRenderContext& ctx);
    static void drawTrackPolyline(MapRenderContext& ctx, TrackPoints& points);
    // The runs of the points that touch the rectangle (map units,
    // inclusive), handed to the sink; false when no record or room could be
    // had (the runs finished before stay).
    static bool walkTrackRuns(const os::Rect& clip, TrackPoints& points, TrackRunSink& sink);
    static void drawOnlinePoiLabels(MapRenderContext& ctx, const os::Rect* rects, std::uint32_t rectCount,
                                    bool asPending);
    static void reportRenderError(MapRenderContext& ctx, const os::String& message);

    // A whole frame in the map screen's order; true when it is complete.
    static bool runFrame(MapRenderContext& ctx, const FrameRequest& request);
    // Frames whose maps were drawn since the start.
    static std::uint32_t frameCount();
    // The message of the damaged-map error for the current atlas.
    static os::String damagedMapMessage();
};

}  // namespace render
