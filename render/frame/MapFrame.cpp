/*
 * Draws a whole map frame and returns whether it is complete. runFrame opens the context, lets the
 * map decode and queue its content, then draws roads, jams, tracks and routes, the 3D parts, the
 * host's overlays and finally the labels. The label step may run the map again, in label mode, to
 * fill in missing tiles. Decoding steps go through guarded, which turns an exception into a
 * message on the map and sets a flag that stops further label passes in that frame. Track runs are
 * built in shared point pools, which are emptied once roads and routes are drawn.
 */
#include "render/frame/MapFrame.h"

#include <algorithm>
#include <bit>
#include <exception>

#include "app/position/VehiclePosition.h"
#include "base/collections/Vector.h"
#include "base/geometry/MapUnits.h"
#include "base/memory/MemoryPressure.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "graphics/raster/core/Painter.h"
#include "map/formats/Map.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "render/context/MapDrawState.h"
#include "render/context/RenderCounters.h"
#include "render/draw/PooledPolyline.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinRoadRows.h"
#include "render/draw/SkinStores.h"
#include "render/frame/PointLabel.h"
#include "render/view/PolylineStore.h"
#include "render/view/PositionMarker.h"
#include "settings/Settings.h"

namespace render {

namespace {

// The vehicle's marker, as the tilted view's road rows draw it at its height.
class PositionCursor final : public CursorHook {
public:
    // The vehicle is borrowed and may be null, in which case the hook draws nothing. It must
    // outlive the drawing of the roads.
    explicit PositionCursor(app::VehiclePosition* vehicle) : vehicle_(vehicle) {}
    void drawCursor(graphics::Painter& painter, MapRenderContext& ctx, os::Rect& covered) override {
        if (vehicle_ != nullptr) PositionMarker::draw(painter, ctx, *vehicle_, covered);
    }

private:
    app::VehiclePosition* vehicle_;
};

// Advanced by runFrame once the map pass is over, whether or not that pass failed.
std::uint32_t gFrameCount = 0;
// A map failed to decode in the frame that runs: no more label passes.
bool gFrameError = false;

// Memory clean-up waits while the maps are drawn: a release would take
// away what a map decoder holds on to.
class CleanupHold {
public:
    // The same bits go to holdOff and allow, so the destructor lifts just what the constructor
    // set.
    static constexpr std::int32_t kBits = 1;
    CleanupHold() { os::MemoryPressure::instance().holdOff(kBits); }
    ~CleanupHold() { os::MemoryPressure::instance().allow(kBits); }
    // A copy would call allow a second time for a single holdOff.
    CleanupHold(const CleanupHold&) = delete;
    CleanupHold& operator=(const CleanupHold&) = delete;
};

// An exact comparison: the slightest tilt away from the top-down value takes the tilted path.
bool isTopDown(const MapRenderContext& ctx) { return ctx.view().tiltInUse == ctx.view().topDownTilt(); }

// Called last by both road-drawing methods, after the lines and markers that may still read points
// from the buffers.
void emptyPointPools() {
    FlatPointBuffer::clear();
    PointBuffer::clear();
}

// Runs a step that decodes map data; anything it throws becomes the
// damaged-map message.  False after an error.
template <class Step>
bool guarded(MapRenderContext& ctx, Step&& step) {
    try {
        step();
        return true;
    } catch (...) {
    }
    // Set before the message is attempted, so that label passes stay off even if making or drawing
    // the message throws.
    gFrameError = true;
    try {
        MapFrame::reportRenderError(ctx, MapFrame::damagedMapMessage());
    } catch (...) {
        // The message itself could not be made: the frame still goes on.
    }
    return false;
}

// Keeps runs of a track as the frame draws them: trimmed, projected for
// the view and drawn as a road polyline.
class DrawingRunSink final : public TrackRunSink {
public:
    explicit DrawingRunSink(MapRenderContext& ctx) : ctx_(ctx) {}
    // Projection comes first, because the polyline is drawn from the record's projected points.
    // The record is reused for the next run, so this must be finished with it on return.
    void finishRun(std::int32_t record) override {
        PooledPolyline::projectPoints(PolylineRecordPool::instance().record(record), ctx_.view());
        ctx_.drawRoadPolyline(PolylineHandle{record, &pointAt});
    }

private:
    MapRenderContext& ctx_;
};

// The level shift of online points: 33 less the bit length of 50 metres.
std::uint8_t onlinePoiShift() {
    const auto units = static_cast<std::uint32_t>(os::geo::metresToUnits(PoiLabelSource::kReachMetres));
    // Each doubling of the distance lowers the shift by one: 1000 units have a bit length of 10
    // and would give 23, 2000 units give 22.
    return static_cast<std::uint8_t>(33 - std::bit_width(units));
}

os::Vector<OnlinePoiCard>& poiCards() {
    // One list shared by all calls, so whoever uses it has to empty it first.
    static os::Vector<OnlinePoiCard> cards;
    return cards;
}

// A new run in the record: 128 slots reserved at the end of the flat
// buffer, none written.
bool reserveRun(std::int32_t record, std::int32_t& write, std::int32_t& capacity) {
    // A negative index means the pool had no room; the record is then left as it was.
    const std::int32_t first = PooledPolyline::framePool2DAppend(MapFrame::kRunReservation);
    if (first < 0) return false;
    PolylineRecord& line = PolylineRecordPool::instance().record(record);
    line.points2d = first;
    line.points3d = -1;
    // The count covers the full reservation for now, though no slot is written. finishRun gives
    // back the rest, so a run must pass through it before it is drawn.
    line.count = static_cast<std::int32_t>(MapFrame::kRunReservation);
    write = 0;
    capacity = static_cast<std::int32_t>(MapFrame::kRunReservation);
    return true;
}

// Trims before handing over, so that the sink does not see unwritten slots: a run with 10 points
// in 128 slots gives back 118.
void finishRun(std::int32_t record, std::int32_t write, std::int32_t capacity, TrackRunSink& sink) {
    if (capacity > write)
        PooledPolyline::framePool2DTrim(record, static_cast<std::uint32_t>(capacity - write));
    sink.finishRun(record);
}

// The weather icons are the places' only reader: while they are off, the
// frame's labels are not walked for settlements.
void gatherWeatherPlaces(MapRenderContext& ctx) {
    // Switching the icons off clears the list instead of just skipping the walk, so places from an
    // earlier frame do not linger.
    if (settings::Settings::instance().ShowWeatherOnMap.get())
        ctx.collectWeatherPlaces();
    else
        ctx.clearWeatherPlaces();
}

}  // namespace

std::uint32_t MapFrame::frameCount() { return gFrameCount; }

// Without a current map the name stays empty. Building the text can throw, which is why callers
// inside error handling wrap it in a try of its own.
os::String MapFrame::damagedMapMessage() {
    os::String name;
    if (map::Map* atlas = map::Map::currentMap()) atlas->getName(name);
    const os::String format = os::tr(kDamagedMapText);
    return os::String::format(format.c_str(), name);
}

void MapFrame::reportRenderError(MapRenderContext& ctx, const os::String& message) {
    MapScreenHost::current().drawError(ctx, message);
}

// --- Maps ------------------------------------------------------------------------------------

void MapFrame::drawMapSet(MapRenderContext& ctx, map::Map& atlas, JamOverlay* jams) {
    if (jams) jams->prepareFrame(atlas);
    // Declared before the overlay scope and so released after it: the overlay is already detached
    // when memory clean-up may run again.
    CleanupHold hold;
    // The maps' drawing word has no room for the overlay: the jams reach
    // the roads through the road drawing, for as long as the maps draw.
    struct OverlayScope {
        MapRenderContext& ctx;
        // Detaching in a destructor also covers a decoder that throws out of drawPasses; the
        // context would otherwise keep the overlay after the map pass.
        ~OverlayScope() { ctx.setJamOverlay(nullptr); }
    } scope{ctx};
    ctx.setJamOverlay(jams);
    atlas.drawPasses(ctx, 0);
}

// Runs the map in label mode and returns 1 when it decoded, 0 on an error or without a current
// map. withOnlinePois is only tested for null, never read through. Online points are added even
// after a failed decode.
std::int32_t MapFrame::drawMapSetGuarded(MapRenderContext& ctx, const void* withOnlinePois) {
    std::int32_t result = 0;
    ctx.setDrawingMapSet(true);
    {
        LabelModeScope scope(ctx, false);
        if (map::Map* atlas = map::Map::currentMap()) {
            const bool ok = guarded(ctx, [&] {
                // No jams here: this pass is for labels, and the jams were handed over in the
                // frame's first map pass.
                drawMapSet(ctx, *atlas, nullptr);
                TrackModule* module = TrackModule::installed();
                // In label mode this supplies the waypoints' labels; their icons are drawn by
                // drawTracks.
                if (module && settings::Settings::instance().ShowWaypoints.get()) module->drawWaypoints(ctx);
            });
            result = ok ? 1 : 0;
        }
        if (withOnlinePois) {
            const os::Rect area = ctx.clipRect();
            drawOnlinePoiLabels(ctx, &area, 1, false);
        }
    }
    ctx.setDrawingMapSet(false);
    return result;
}

// --- Labels ----------------------------------------------------------------------------------

void MapFrame::drawProgressive(MapRenderContext& ctx) {
    const bool missing = ctx.hasMissingTiles();
    const bool dirty = ctx.hasDirtyTiles();
    if (!missing && !dirty) return;
    if (dirty && !missing) {
        os::Vector<os::Rect> rects;
        ctx.dirtyTileRects(rects);
        LabelModeScope scope(ctx, true);
        drawOnlinePoiLabels(ctx, rects.data(), rects.size(), true);
        return;
    }
    os::Stopwatch watch(true);
    // Only its address matters, as the non-null argument that asks for online points.
    static const char kNonNull = 0;
    if (ctx.quality().level() != RenderQualityGovernor::kFullDetail) {
        ctx.prepareLabelPass(false, false);
        drawMapSetGuarded(ctx, &kNonNull);
        ctx.updateLabelVisibility();
        return;
    }
    if (ctx.prepareLabelPass(true, true) != 0) {
        bool ok = false;
        // Repeats until no tile is missing, a pass fails or no further pass is granted. A missing
        // map also counts as failure, so the loop cannot spin without one.
        do {
            ok = drawMapSetGuarded(ctx, &kNonNull) != 0;
            ctx.updateLabelVisibility();
        } while (ok && ctx.hasMissingTiles() && ctx.prepareLabelPass(true, false) != 0);
    }
    RenderCounters::at(RenderCounters::kLabelProcessingTime) = watch.elapsed();
}

// The user points' texts (the waypoints' labels) after the map's labels.
void MapFrame::drawLabels(MapRenderContext& ctx) {
    ctx.drawLabels();
    ctx.drawTextLabels();
}

void MapFrame::finishLabels(MapRenderContext& ctx) { ctx.finishLabels(); }

// --- Roads, jams, tracks, routes -------------------------------------------------------------

void MapFrame::prepareRoads(MapRenderContext& ctx) { ctx.finishRowLists(); }

void MapFrame::drawJams(MapRenderContext& ctx, JamOverlay* jams) {
    if (map::Map::currentMap() == nullptr || !ctx.jamsVisible()) return;
    ctx.clearCoverage();
    ctx.drawDeferredPolylines();
    // A tilted view gets its queued segments elsewhere: drawRoadsAndOverlays draws them itself at
    // coarse levels and passes the jams on to the road drawing.
    if (isTopDown(ctx)) ctx.drawQueuedRoadSegments(jams);
}

void MapFrame::drawRouteLines(MapRenderContext& ctx, const FrameRouteList* routeList) {
    RoutePainters* painters = RoutePainters::installed();
    if (painters == nullptr || routeList == nullptr || painters->linesHidden()) return;
    for (const FrameRoute* route : *routeList) {
        if (route == nullptr || !route->hasDisplayPoints()) continue;
        // Coverage starts empty for every route, so that what one line marked does not affect the
        // next.
        ctx.clearCoverage();
        painters->drawRouteLine(ctx, *route);
    }
}

// The order depends on the view. From the top, roads come first and jams, tracks and routes are
// painted over them. In a tilted view roads come last, so that raised rows can hide what lies
// beneath. Returns the milliseconds spent on jams, 0 when they are hidden or absent.
std::uint32_t MapFrame::drawRoadsAndOverlays(MapRenderContext& ctx, JamOverlay* jams,
                                             const FrameRouteList* routeList, bool withRoutes) {
    std::uint32_t jamMs = 0;
    RoutePainters* painters = RoutePainters::installed();
    const auto timedJams = [&] {
        if (!ctx.jamsVisible() || jams == nullptr) return;
        os::Stopwatch watch(true);
        drawJams(ctx, jams);
        jamMs = watch.elapsed();
    };
    if (isTopDown(ctx)) {
        ctx.drawRoads(jams);
        timedJams();
        drawTracks(ctx);
        if (withRoutes) {
            os::Stopwatch watch(true);
            drawRouteLines(ctx, routeList);
            if (painters) {
                painters->drawRouteMarkers(ctx);
                painters->drawRoutePointLabels(ctx);
            }
            // Must follow the markers and labels, whose skin overlays it puts on the surface; its
            // time counts towards the routes.
            ctx.flushSkinOverlays();
            RenderCounters::at(RenderCounters::kRoutesRenderingTime) = watch.elapsed();
        }
    } else {
        if (MapViewport::isCoarseLevel(ctx.view().level)) ctx.drawQueuedRoadSegments(jams);
        timedJams();
        drawTracks(ctx);
        if (withRoutes) {
            os::Stopwatch watch(true);
            drawRouteLines(ctx, routeList);
            if (painters) painters->drawRouteMarkers(ctx);
            // Taken before the point labels, so in a tilted view the counter leaves them out,
            // unlike the top-down one.
            RenderCounters::at(RenderCounters::kRoutesRenderingTime) = watch.elapsed();
            if (painters) painters->drawRoutePointLabels(ctx);
        }
        MapScreenHost& host = MapScreenHost::current();
        app::VehiclePosition* vehicle = ctx.vehicle();
        const bool connected = vehicle != nullptr && vehicle->gpsConnected();
        // Height is read only with a GPS connection, which also implies a vehicle; otherwise 0
        // stands in, and the conditions below test connected as well.
        const std::int32_t height = connected ? vehicle->matchedFix(app::MatchedFix::kAll).height : 0;
        Skin* skin = ctx.skin();
        // The road rows draw the marker between the rows of its height, so
        // that a bridge above the vehicle covers it; drawing the roads
        // clears the hook again, before the cursor goes.
        PositionCursor cursor(vehicle);
        if (withRoutes && connected && skin) skin->setCursorHook(height, &cursor);
        os::Point at{0, 0};
        const bool onScreen = vehicle != nullptr && PositionMarker::screenPoint(ctx, *vehicle, at);
        std::uint8_t covered = 0;
        if (onScreen && skin) {
            // While the roads are drawn, the probe notes in covered whether something was painted
            // over the marker's point. It must be taken off right after, because covered is a
            // local variable.
            skin->setProbe(at, &covered);
            ctx.drawRoads(jams);
            skin->setProbe(os::Point{0, 0}, nullptr);
        } else {
            ctx.drawRoads(jams);
        }
        graphics::Painter* painter = ctx.framePainter();
        // Below ground level the image appears whatever the probe says; from 0 to 4 only when a
        // road covered the point; from 5 up not at all. So height 0 with covered 0 draws nothing,
        // while height -1 does.
        if (connected && height < 5 && onScreen && (height < 0 || covered != 0) && painter) {
            // Raised roads hide the cursor: the position image stands on the
            // point instead.
            if (os::RefPtr<graphics::Bitmap> image = host.positionImage()) {
                const graphics::Painter& picture = *image;
                // The image's bottom middle stands on the point: 32 by 40 pixels at (100, 200)
                // start at (84, 160).
                graphics::Painter::blit(picture, *painter,
                                        os::Point{at.x - picture.width() / 2, at.y - picture.height()}, 255,
                                        true);
            }
        }
    }
    emptyPointPools();
    return jamMs;
}

void MapFrame::draw3DExtras(MapRenderContext& ctx) {
    if (isTopDown(ctx)) return;
    MapDrawState* state = ctx.drawState();
    if (state == nullptr || (state->flags() & MapDrawState::kFlatOnly) != 0) return;
    // Only I/O errors are caught here; others pass to the caller. The error flag is not set, so an
    // error in the 3D pass does not stop the label passes.
    try {
        ctx.clearGLSceneOnce();
        ctx.drawState3DPass();
        ctx.drawBuildingOutlinesToSurface();
    } catch (const os::IOException&) {
        try {
            reportRenderError(ctx, damagedMapMessage());
        } catch (...) {
            // The message itself could not be made: the frame still goes on.
        }
    }
}

// Draws several routes with one selected, the selected one last so that it lies on top. An empty
// list or an index beyond it draws nothing and returns 0. The extra is owned here, lent to the
// painters as a plain pointer and freed on return.
std::uint32_t MapFrame::drawRoadsAndRoutes(MapRenderContext& ctx, const FrameRouteList& routes,
                                           std::uint32_t selected, std::unique_ptr<RouteDrawExtra> extra,
                                           std::uint32_t routeFlags, JamOverlay* jams) {
    if (routes.size() == 0 || selected >= routes.size()) return 0;
    std::uint32_t jamMs = 0;
    if (isTopDown(ctx))
        ctx.drawRoads(jams);
    else if (MapViewport::isCoarseLevel(ctx.view().level))
        ctx.drawQueuedRoadSegments(jams);
    if (ctx.jamsVisible() && jams) {
        os::Stopwatch watch(true);
        drawJams(ctx, jams);
        jamMs = watch.elapsed();
    }
    os::Stopwatch watch(true);
    RoutePainters* painters = RoutePainters::installed();
    std::uint32_t others = 0;
    const auto drawOne = [&](std::uint32_t index) {
        const FrameRoute* route = routes[index];
        std::uint32_t style = 1;
        // Bit 4 marks a route that is not selected, and the second such route alone loses bit 1.
        // With three routes and index 1 selected, route 0 gets 5, route 2 gets 4, and route 1 is
        // drawn last with 1.
        if (index != selected) style = (others++ != 1 ? 1u : 0u) | 4u;
        if (painters && route) painters->drawRoute(ctx, *route, extra.get(), routeFlags, style);
        ctx.flushSkinOverlays();
    };
    for (std::uint32_t i = 0; i < routes.size(); ++i)
        if (i != selected) drawOne(i);
    drawOne(selected);
    RenderCounters::at(RenderCounters::kRoutesRenderingTime) = watch.elapsed();
    emptyPointPools();
    return jamMs;
}

void MapFrame::drawTracks(MapRenderContext& ctx) {
    os::Stopwatch watch(true);
    if (TrackModule* module = TrackModule::installed()) {
        const std::uint32_t level = ctx.view().level;
        // An active track takes the place of all loaded ones; without one, the loaded tracks
        // switched on for display are drawn. The current trip and the waypoints depend only on
        // their own settings.
        if (TrackPoints* active = module->activeTrack(level)) {
            drawTrackPolyline(ctx, *active);
        } else {
            for (std::uint32_t i = 0; i < module->loadedTrackCount(); ++i) {
                if (!module->loadedTrackShown(i)) continue;
                if (TrackPoints* track = module->loadedTrack(i, level)) drawTrackPolyline(ctx, *track);
            }
        }
        if (settings::Settings::instance().ShowCurrentTrip.get())
            if (TrackPoints* trip = module->currentTrip(level)) drawTrackPolyline(ctx, *trip);
        // The waypoints' icons; their labels come with the label passes.
        if (settings::Settings::instance().ShowWaypoints.get()) module->drawWaypoints(ctx);
    }
    RenderCounters::at(RenderCounters::kTrackRenderingTime) = watch.elapsed();
}

void MapFrame::drawTrackPolyline(MapRenderContext& ctx, TrackPoints& points) {
    if (points.isEmpty()) return;
    Skin* skin = ctx.skin();
    const LineStyleBand* style = skin ? skin->objectStyle(ctx.view(), kTrackType, 0) : nullptr;
    // Without a style, or with a pen of no width, the track would be invisible, so the walk over
    // its points is spared.
    if (style == nullptr || style->pen1.width <= 0) return;
    if (isTopDown(ctx)) ctx.clearCoverage();
    DrawingRunSink sink(ctx);
    walkTrackRuns(ctx.clipRect(), points, sink);
}

// Cuts a track into runs of segments whose bounding boxes touch the clip and gives them to the
// sink one by one. If only BC, CD and EF of a track A to F overlap, the runs are B C D and E F.
// False means that a record or point slots ran out; the run being built is then not handed over.
bool MapFrame::walkTrackRuns(const os::Rect& clip, TrackPoints& points, TrackRunSink& sink) {
    PolylineRecordPool& pool = PolylineRecordPool::instance();
    const std::int32_t record = pool.allocate();
    if (record < 0) return false;
    {
        PolylineRecord& line = pool.record(record);
        // Set once for all runs: reserveRun replaces only the point indexes and the count.
        line.style = static_cast<std::int16_t>(kTrackType);
        line.roadType = kTrackType;
    }
    std::int32_t write = 0, capacity = 0;
    if (!reserveRun(record, write, capacity)) return false;
    os::Point previous{0, 0}, point{0, 0};
    bool havePrevious = false, previousOverlapped = false;
    while (points.next(point)) {
        if (!havePrevious) {
            previous = point;
            havePrevious = true;
            continue;
        }
        os::Rect bounds(std::min(previous.x, point.x), std::min(previous.y, point.y),
                        std::max(previous.x, point.x), std::max(previous.y, point.y));
        const bool overlaps = bounds.overlaps(clip);
        if (overlaps) {
            if (!previousOverlapped) {
                // A gap lies between this segment and the last one kept. The old run is closed
                // before the record is pointed at new slots; joining them would draw a line across
                // the gap. With nothing written yet, the first reservation is still unused.
                if (write > 0) {
                    finishRun(record, write, capacity, sink);
                    if (!reserveRun(record, write, capacity)) return false;
                }
                // A run opens with the segment's start, even if that point lies outside the clip,
                // so the line reaches the edge of the view.
                if (!PooledPolyline::runAppendPoint(previous, record, write, capacity)) return false;
            }
            if (!PooledPolyline::runAppendPoint(point, record, write, capacity)) return false;
        }
        previousOverlapped = overlaps;
        previous = point;
    }
    // The last run is handed over even when it is empty, as for a track wholly outside the clip,
    // so a sink must cope with a record without points.
    finishRun(record, write, capacity, sink);
    return true;
}

// --- Online points of interest ---------------------------------------------------------------

void MapFrame::drawOnlinePoiLabels(MapRenderContext& ctx, const os::Rect* rects, std::uint32_t rectCount,
                                   bool asPending) {
    if (MapViewport::isLevelAbove7(ctx.view().level)) return;
    OnlinePoiService* service = OnlinePoiService::installed();
    if (service == nullptr || rects == nullptr) return;
    FrameScreen flatScreen = ctx.screen();
    // The scope works on a local copy of the screen, which is declared first so that it outlives
    // the scope.
    FlatDrawScope flat(ctx, flatScreen, ctx.labelMode());
    const map::ObjectTypeSet* primary = nullptr;
    const map::ObjectTypeSet* secondary = nullptr;
    if (MapViewFilters* filters = MapViewFilters::installed())
        filters->typesAtLevel(ctx.view().level, primary, secondary);
    const std::uint8_t shift = onlinePoiShift();
    os::Vector<OnlinePoiCard>& cards = poiCards();
    for (std::uint32_t r = 0; r < rectCount; ++r) {
        cards.resize(0);
        service->pointsIn(rects[r], cards);
        for (const OnlinePoiCard& card : cards) {
            // A null set means no filter: all types are then shown, and likewise all are named
            // below.
            if (primary && !primary->contains(0, card.type)) continue;
            // Fits the priority into a byte: negative values become 255, as does 300, while 40
            // stays 40.
            const auto priority = static_cast<std::uint8_t>(
                card.priority < 0 ? 255 : std::min<std::int32_t>(card.priority, 255));
            const bool named = secondary == nullptr || secondary->contains(0, card.type);
            // Lives for one turn of the loop, and the label points to it, so the pointer is good
            // only until drawPointLabel returns.
            const PoiLabelSource source(card.record, card.point);
            const PointLabel label(card.type, card.icon, card.point, card.name, -1, shift, named, 0, true,
                                   priority, &source, asPending);
            ctx.drawPointLabel(label);
        }
    }
    cards.resize(0);
}

// --- The whole frame -------------------------------------------------------------------------

bool MapFrame::runFrame(MapRenderContext& ctx, const FrameRequest& request) {
    if (request.painter == nullptr || request.view == nullptr) return false;
    MapScreenHost& host = MapScreenHost::current();
    gFrameError = false;
    if (request.dualClip) ctx.setDualClipRects(request.dualA, request.dualB);
    ctx.begin(request.painter, request.drawRect, *request.view, request.skin, request.screen,
              request.drawState, request.isMain, true);
    ctx.setVehicle(request.vehicle);
    // The POI filter decides which of the maps' points this frame draws and names.
    const map::ObjectTypeSet* shownPoints = nullptr;
    const map::ObjectTypeSet* namedPoints = nullptr;
    if (MapViewFilters* filters = MapViewFilters::installed())
        filters->typesAtLevel(ctx.view().level, shownPoints, namedPoints);
    // Set even when both are null, so that the sets of an earlier frame do not stay in force.
    ctx.setTypeSelections(shownPoints, namedPoints);
    RenderCounters::at(RenderCounters::k3DRenderingTrianglesCount) = 0;
    RenderCounters::at(RenderCounters::k3DBuildingsOutlineTime) = 0;
    ctx.beginDraw();
    if (request.fillBackground) ctx.fillSurface(host.backgroundColour(ctx));
    ctx.beginLabelFrame();

    ctx.setDrawingMapSet(true);
    if (map::Map* atlas = map::Map::currentMap())
        guarded(ctx, [&] { drawMapSet(ctx, *atlas, request.jams); });
    ctx.setDrawingMapSet(false);
    ++gFrameCount;

    bool complete = false;
    // While the map moves or the host is busy, the frame is kept short: labels get their passes
    // only at full detail, and complete stays false.
    if (ctx.interactive() || request.busy || host.busy()) {
        prepareRoads(ctx);
        drawRoadsAndOverlays(ctx, request.jams, request.routes, true);
        draw3DExtras(ctx);
        gatherWeatherPlaces(ctx);
        host.drawOverlays(ctx);
        if (ctx.fullDetail()) {
            // After a decoding error the extra passes would meet the same map again, so only the
            // labels gathered so far are drawn.
            if (!gFrameError) drawProgressive(ctx);
            drawLabels(ctx);
        } else {
            finishLabels(ctx);
        }
    } else {
        prepareRoads(ctx);
        RenderCounters::at(RenderCounters::kJamsRenderingTime) = 0;
        const bool wasInteractive = ctx.interactive();
        ctx.setInteractive(false);
        const std::uint32_t jamMs = drawRoadsAndOverlays(ctx, request.jams, request.routes, true);
        ctx.setInteractive(wasInteractive);
        RenderCounters::at(RenderCounters::kJamsRenderingTime) = jamMs;
        draw3DExtras(ctx);
        gatherWeatherPlaces(ctx);
        host.drawOverlays(ctx);
        // Asked again because the host may have become busy since the first test; the label passes
        // are the part that can still be dropped.
        if (!host.busy()) {
            if (!gFrameError) drawProgressive(ctx);
            drawLabels(ctx);
            // The tiles are checked after the label passes, which may have filled them. The host
            // can declare the frame complete regardless.
            complete = host.forcesComplete() ||
                       (!ctx.hasMissingTiles() && !ctx.hasDirtyTiles() && ctx.labelRelayoutNeeded() == 0);
        }
    }

    // Unsigned subtraction survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 gives 32.
    // It is read before endFrame, so closing the frame is not counted.
    const std::uint32_t elapsed = os::getTickCount() - ctx.frameStartTick();
    ctx.endFrame();
    ctx.clearDualClip();
    // The position is the frame's: the next one is handed its own.
    ctx.setVehicle(nullptr);
    // The frame's duration goes to the quality governor, whose level drawProgressive consults when
    // it chooses between one label pass and several.
    ctx.quality().update(elapsed);
    return complete;
}

}  // namespace render
