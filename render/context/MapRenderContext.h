// The drawing context of one map frame.  One long-lived instance belongs to
// each map window; the window reopens it for every frame with begin(), and
// every drawing routine of the map view receives it.  It holds the screen,
// the working view of the frame and a copy snapped to its level, what the
// frame shows (clip rectangle and visible quadrilateral, in map units and
// projected), the skin of the frame, the point buffers and polygon batches
// the drawing fills, the frame-time governor and the 3D terms of the frame.
//
// It is also the map classes' render context (map::MapRenderContextSeam): their
// calls are answered from the record.  The parts that later subsystems own
// (label layout, 3D draw state, road mesh, object filter) are held behind
// small interfaces; while one is absent its forwarders do nothing and
// answer 0.
//
// Units: map units are 2^31 to a full turn; projected map units are map
// units after MapViewport::projectPoint (the flat projection of the view);
// pixels are screen pixels.  Everything runs on the thread that paints the
// map.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/PtrArray.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/PackedStyle16.h"
#include "map/sections/RoadEnumeration.h"
#include "render/context/FrameProjection.h"
#include "render/context/LabelLayout.h"
#include "render/context/PolygonBatches.h"
#include "render/context/RoadFrameState.h"
#include "render/context/RoadPointPool.h"
#include "render/draw/PolylineStyle.h"
#include "render/view/MapViewport.h"

namespace graphics {
class GLState;
class Painter;
}  // namespace graphics

namespace app {
class VehiclePosition;
}

namespace os {
class UnitPreferences;
}

namespace render {

class MapDrawState;
class MapObjectFilter;
class RoadMesh;
struct OverlaySegment;
struct RoadPiece;
class Skin;
class StripBuilder;

// The screen of a map window: its size in pixels and a third word that is
// only handed on.
struct FrameScreen {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t extra = 0;

    os::Point size() const { return os::Point{width, height}; }
    friend bool operator==(const FrameScreen&, const FrameScreen&) = default;
};

// The pixel rectangle {0, 0, width, height} of a screen.
os::Rect screenRectOf(const FrameScreen& screen);

// Told when a frame starts drawing; the map window is one.
class FrameListener {
public:
    virtual ~FrameListener() = default;
    virtual void frameStarting() = 0;
    // The window keeps the view's anchor low on the screen (anchor mode 2).
    virtual bool anchorsLow() const = 0;
};

// Whatever the window hands the context to keep until it is replaced.
class FrameOwner {
public:
    virtual ~FrameOwner() = default;
};

// The frame-time governor: a moving average of frame times and a detail
// level 0..2 that drops while frames are slow and rises while they are fast.
// Level 2 is full detail with progressive label passes.
class RenderQualityGovernor {
public:
    struct Thresholds {
        std::uint32_t raiseBelow;
        std::uint32_t lowerAbove;
    };
    static constexpr std::int32_t kFullDetail = 2;
    static constexpr Thresholds kThresholds[3] = {{120, 0xFFFFFFFFu}, {290, 450}, {0, 360}};
    // The time one progressive pass may take.
    static constexpr std::uint32_t kPassBudgetMs = kThresholds[2].lowerAbove;

    // Takes one frame time into the average, then moves the level by at
    // most one step.
    void update(std::uint32_t sampleMs);

    std::uint32_t averageMs() const { return averageMs_; }
    std::int32_t level() const { return level_; }

private:
    std::uint32_t averageMs_ = 0;
    std::int32_t level_ = kFullDetail;
};

// A label placed in this frame, for the hit tests of the overlay controls.
struct PlacedLabel {
    os::Point point{0, 0};
    // Pixels; x1 and y1 exclusive.
    os::Rect rect;
    std::uint16_t type = 0;
    std::uint8_t flag = 0;
};

// An area polygon with a height, queued for the tilted view.
struct TiltedPolygon {
    std::uint16_t value = 0;
    std::uint8_t floors = 0;
    std::uint8_t spare = 0;
    const os::Point* points = nullptr;
    // A count followed by that many vertex indices.
    const std::uint16_t* roofTriangles = nullptr;
    // Zero-terminated ring lengths.
    const std::uint16_t* rings = nullptr;
    std::int32_t depthKey = 0;
};

class MapRenderContext final : public map::MapRenderContextSeam {
public:
    // Bits of frameFlags().
    static constexpr std::uint32_t kFrameOpen = 0x1;
    static constexpr std::uint32_t kGLScene = 0x2;
    // stage() after begin: no map pass running.
    static constexpr std::int32_t kIdlePass = 3;

    // The listener and units are not owned and may be null; the owner is.
    MapRenderContext(const FrameScreen& screen, FrameListener* listener,
                     const os::UnitPreferences* viewParams, std::unique_ptr<FrameOwner> owner, bool glMode);
    ~MapRenderContext() override;
    MapRenderContext(const MapRenderContext&) = delete;
    MapRenderContext& operator=(const MapRenderContext&) = delete;

    // --- Later subsystems' parts (null: absent) --------------------------------
    void setLabelLayout(std::unique_ptr<LabelLayout> labels) { labels_ = std::move(labels); }
    LabelLayout* labelLayout() const { return labels_.get(); }
    void setRoadMesh(std::unique_ptr<RoadMesh> mesh);
    RoadMesh* roadMesh() const { return roadMesh_.get(); }
    void setMeshStrips(std::unique_ptr<StripBuilder> strips);
    StripBuilder* meshStrips() const { return meshStrips_.get(); }
    void setObjectFilter(MapObjectFilter* filter) { objectFilter_ = filter; }
    MapDrawState* drawState() const { return drawState_; }

    // --- The frame --------------------------------------------------------------
    // Opens a frame: drawRect is the window's pixel rectangle; the view is
    // copied; the skin is taken over.  isMain registers this context as the
    // main one until the frame ends; addElapsed adds the time since the
    // last begin to accumulatedMs().
    void begin(graphics::Painter* painter, const os::Rect& drawRect, const MapViewport& view,
               os::RefPtr<Skin> skin, const FrameScreen& screen, MapDrawState* drawState, bool isMain,
               bool addElapsed);
    // The start of drawing: visible area, point buffer, listener, batches,
    // road mesh and the frame counters.
    void beginDraw();
    // Releases what begin took: the skin, the main registration, the
    // polyline pool's lock.
    void endFrame();

    // A main context is registered, and the milliseconds since its frame
    // began (0 without one).
    static bool mainExists();
    static std::uint32_t mainElapsedMs();

    void setInteractive(bool on) { interactive_ = on; }
    bool interactive() const { return interactive_ != 0; }
    // The vehicle position the frame draws and places labels around; null
    // while the frame has none (a map without GPS).
    void setVehicle(app::VehiclePosition* vehicle) { vehicle_ = vehicle; }
    app::VehiclePosition* vehicle() const { return vehicle_; }
    void setShowJams(bool on) { showJams_ = on; }
    // The jams of the frame whose maps are being drawn (null: none); the
    // routing maps' roads get their side lines from it.
    void setJamOverlay(JamOverlay* jams) { jamOverlay_ = jams; }
    JamOverlay* jamOverlay() const { return jamOverlay_; }
    bool fullDetail() const;
    bool jamsVisible() const;
    // What is left of a progressive pass's budget since begin, never
    // negative.
    std::uint32_t remainingBudgetMs() const;
    RenderQualityGovernor& quality() { return quality_; }
    const RenderQualityGovernor& quality() const { return quality_; }

    // --- Visible area and clip --------------------------------------------------
    void computeVisibleArea(const FrameScreen& screen);
    void setScreen(const FrameScreen& screen);
    // Puts a quadrilateral into the winding the visibility tests expect:
    // reversed unless its edge sum is positive (degenerate ones too).
    static void normaliseQuad(os::Point quad[4]);

    bool isPointVisible(const os::Point& p, bool ignoreLabelMode) const;
    bool isRectVisible(const os::Rect& r, bool ignoreLabelMode) const;
    bool isRectVisibleAndLarge(const os::Rect& r, std::int32_t minPixels) const;
    // A rectangle of projected map units; strict overlap.
    bool isScreenRectVisible(const os::Rect& r) const;

    const os::Point* visibleQuad() const { return visibleQuad_; }
    const os::Point* screenQuad() const { return screenQuad_; }
    const os::Rect& screenClipRect() const { return screenClipRect_; }
    const os::Rect& frameClipRect() const { return clipRect_; }

    void setDualClipRects(const os::Rect& a, const os::Rect& b);
    void clearDualClip() { dualClip_ = 0; }
    const os::Rect& dualClipRectA() const { return dualClipRectA_; }
    const os::Rect& dualClipRectB() const { return dualClipRectB_; }
    const os::Rect& dualScreenRectA() const { return dualScreenRectA_; }
    const os::Rect& dualScreenRectB() const { return dualScreenRectB_; }

    // --- Flat drawing: north-up, top-down, over the current clip area ------------
    void beginFlatDraw(FrameScreen& out);
    void endFlatDraw();

    // --- Painter, passes and overlays ------------------------------------------
    void clearCoverage();
    void startRoadBatch();
    // The 3D batches of the draw state, through its GL scene when it has one.
    void drawState3DPass();

    // --- Label layout forwarders -------------------------------------------------
    // What a label pass collects: everything for missing tiles, the points
    // alone when it re-collects dirty tiles.
    static constexpr std::uint8_t kLabelModeFull = 1;
    static constexpr std::uint8_t kLabelModeDirtyOnly = 2;
    bool hasMissingTiles() const;
    bool hasDirtyTiles() const;
    void dirtyTileRects(os::Vector<os::Rect>& out) const;
    std::int32_t prepareLabelPass(bool limitByTime, bool force);
    void updateLabelVisibility();
    void finishLabels();
    void beginLabelFrame();
    void drawTextLabels();
    void queueTextLabel(const os::Point& p, const os::String& text);
    void collectIconPoints(os::Vector<os::Point>& out) const;
    void markLabelsDirty(const os::Vector<os::Rect>& rects);
    std::int32_t classifyLabelArea(const os::Rect& r) const;
    std::uint8_t labelPendingMode() const;
    std::uint8_t labelRelayoutNeeded() const;
    void setLabelMask(graphics::Painter* painter, std::uint32_t colour, std::int32_t scale);
    void clearLabelMask();
    bool pendingLabelScreenRect(os::Rect& out) const;
    bool pinnedLabelScreenRect(const PinnedLabel& label, os::Rect& out) const;
    void removePinnedLabel(const PinnedLabel& label);
    void detachLabels();

    // --- Draw state and object filter forwarders ----------------------------------
    std::uint32_t currentDrawKey() const;
    void selectDrawKey(std::uint32_t key);
    bool filterHasObject(std::uint32_t object) const;
    bool filterHasKey(std::uint32_t key) const;
    void filterAddMap(std::int32_t map);
    void filterSelectMap(std::int32_t map) override;
    // Replaces the owner (the previous one is destroyed) and detaches the
    // labels.
    void setOwner(std::unique_ptr<FrameOwner> owner);

    // --- Hit tests of the last frame (screen points) -------------------------------
    bool hitsPinnedLabel(const os::Point& p) const;
    bool objectAt(const os::Point& p, std::uint16_t& type, os::Point& point, std::uint8_t& flag) const;
    // Keeps a copy of a pooled polyline's points until the next begin.
    void keepPolylinePoints(std::int32_t record);

    // --- The selected object and the icons of the last frame -------------------------------
    // The map object the user picked is drawn on top of the labels with its
    // icon and name until the selection is cleared; rating (0 to 5 stars,
    // 255 unrated) chooses its icon as it does for the map's own labels.
    // A new selection replaces the old one.
    void selectObject(std::uint16_t type, const os::String& name, const os::Point& position,
                      std::uint8_t rating);
    // Whether an object was selected.
    bool clearSelection();
    bool hasSelection() const { return selected_; }
    // The pixel rectangle the selected object took in the last frame that
    // drew it; false while it is not shown.
    bool selectionRect(os::Rect& out) const;
    // The tap square around the screen point meets the selected object.
    bool selectionHit(const os::Point& p) const { return selected_ && hitsPinnedLabel(p); }
    // The icon the last frame drew under the tap square around the screen
    // point: its object's type, map position and level byte.
    bool iconAt(const os::Point& p, std::uint16_t& type, os::Point& position, std::uint8_t& id) const {
        return objectAt(p, type, position, id);
    }

    // --- Weather places of the frame ----------------------------------------------------------
    // The settlements the frame's labels show, collected afresh; the frame
    // driver calls it before the overlays are drawn, and clears the places
    // instead while the map shows no weather icons.
    void collectWeatherPlaces();
    void clearWeatherPlaces() { weatherPlaces_.resize(0); }
    const os::Vector<WeatherPlace>& weatherPlaces() const { return weatherPlaces_; }

    // --- Drawing entry points ------------------------------------------------------
    void fillPolygon(const os::Point* points, std::uint32_t count, std::uint32_t colour) override;
    void eraseArea(const os::Point* points, std::uint32_t count) override;
    void addLineObstacle(const os::Point3* points, std::uint32_t count, std::int32_t width);
    void drawSkinPolyline(std::uint16_t type, std::uint16_t subtype, const os::Point* points,
                          std::uint32_t count);
    // Projects the rings (a zero-terminated list of lengths) after the
    // vectors' ends; false, nothing appended, when no ring was usable.
    bool appendRings(const os::Point* points, const std::uint16_t* rings, os::Vector<os::Point>& pointsOut,
                     os::Vector<std::uint16_t>& countsOut);
    void fillRingsNow(std::uint16_t value, const os::Point* points, const std::uint16_t* rings);
    void drawPolygonBatches();
    void queueAreaLabel(std::uint16_t type, const os::String& text, std::int32_t nameId,
                        const os::Point* points, std::uint32_t count, bool flag) override;
    void queueAreaLabelAt(const os::Point3& at, const os::String& text, std::uint16_t type) override;
    void queueLineLabel(std::uint16_t type, std::int32_t roadClass, const os::String& text,
                        std::int32_t nameId, const os::Point* points, std::uint32_t count, std::int32_t wordA,
                        std::int32_t wordB);
    void queueLineLabel3D(std::uint16_t type, std::int32_t roadClass, const os::String& text,
                          std::int32_t nameId, const os::Point3* points, std::uint32_t count,
                          std::int32_t wordA, std::int32_t wordB);
    void drawPointLabel(const map::PointLabelRequest& label);
    // sub is the z-row of a line or the slot of the type's style.
    bool isTypeHidden(std::uint16_t type, std::uint8_t sub) const override;
    void drawLabels();
    void clearPendingLabel();
    void pinLabel(PinnedLabel& out, std::uint16_t type, const os::String& text, const os::Point& point,
                  const void* object, std::uint8_t flagA, std::uint8_t flagB);
    void setPendingLabel(std::uint16_t type, const os::String& text, const os::Point& point,
                         const void* object, std::uint8_t flagA, std::uint8_t flagB);
    const PinnedLabel& pendingLabel() const { return pendingLabel_; }
    // Twice the skin's display scale, and the square of that half size
    // around a screen point.
    std::int32_t tapHalfSize() const { return 2 * displayScale(); }
    os::Rect tapSquare(const os::Point& p) const {
        const std::int32_t h = tapHalfSize();
        return os::Rect(p.x - h, p.y - h, p.x + h, p.y + h);
    }
    // The first label placed in this frame that shares a pixel with the
    // rectangle; null for none.
    const PlacedLabel* placedLabelAt(const os::Rect& pixels) const {
        for (const PlacedLabel& placed : placedLabelRects_)
            if (placed.rect.overlapsPixels(pixels)) return &placed;
        return nullptr;
    }
    os::Vector<PlacedLabel>& placedLabels() { return placedLabelRects_; }
    // The 3D terms of the frame, set up by begin.
    const FramePerspective& perspective() const { return perspective_; }
    // A model matrix (16 Q16 values, column order) that the 3D passes of
    // the blended, model and kind-6 batches load over the model-view while
    // they draw; null (the default) for none.  Kept until replaced.
    void setModelMatrix(const std::int32_t* matrix) {
        hasModelMatrix_ = matrix != nullptr;
        for (int i = 0; i < 16; ++i) modelMatrix_[i] = matrix != nullptr ? matrix[i] : 0;
    }
    const std::int32_t* modelMatrix() const { return hasModelMatrix_ ? modelMatrix_ : nullptr; }

    // --- Roads of the frame (MapRenderContextRoads.cpp) --------------------------------------
    // The decode-and-draw code registers each road polyline by its row.
    void registerRoadPolyline(const PolylineHandle& ref);
    void deferPolyline(const os::Point& start, const PolylineHandle& ref, const os::Point& end);
    void drawDeferredPolylines();
    // Clears the end caps at mixed-height joints, then drawRowLists.
    void finishRowLists();
    void drawRowLists();
    void resetRowLists();
    // Builds the style of one road polyline and draws it, holding pieces
    // back in chain mode.
    void drawRoadPolyline(const PolylineHandle& ref);
    // record: a record of the polyline pool, consumed piece by piece (its
    // point run is empty afterwards).
    void drawPolylineWithStyle(std::int32_t record, PolylineStyle& style, std::uint16_t roadType,
                               bool arrowsAllowed, const os::Point& start, const os::Point& end);
    void drawQueuedRoadSegments(const JamOverlay* jams);
    // The road step of the frame driver (both views), and the atlas's.
    void drawRoads(const JamOverlay* jams);
    void drawRoads3D(const JamOverlay* jams);
    // Ends chain mode: the held piece is drawn with the chain's end cap.
    void flushRoadChain();
    // Cuts a piece with heights where it first reaches a level (a multiple
    // of 512) on its way from its first to its last height; rest gets the
    // part from there on.  False, rest empty, when there is no cut.
    bool splitAtHeightLevel(PolylineRecord& piece, PolylineRecord& rest);
    // The junction piece over the joint of two overlay roads that meet on a
    // level (first read from the joint backwards, second from the joint on):
    // both joint ends are pulled back and the shapes put into the point
    // buffers.  False, nothing built, when they get none; height is the
    // joint's.
    bool buildJunction(const PolylineHandle& first, const PolylineHandle& second, std::int32_t& height,
                       OverlaySegment& out);
    // buildJunction, handed to the skin's rows.
    void addJunction(const PolylineHandle& first, const PolylineHandle& second);
    // Enters a queued piece's ends ({0, 0}: none) in the point indexes of
    // the chevron chains: both or neither when it has both.
    void registerSegmentEnds(const os::Point& start, const os::Point& end, std::int32_t value);
    // The arrow queue's segments as joined chains of moving chevrons.
    void joinQueuedSegments(std::uint32_t phase);
    // The chain of queued segments through the seed (roadState().chain, in
    // drawing order; their slots are emptied); false when the seed's slot
    // is empty.
    bool collectQueuedChain(std::uint32_t seed);
    // The chain's points merged at its joints into roadState().chainPoints
    // (segments with flat points) and chainPoints3 (with heights).
    void mergeQueuedChain();
    // The style of a road line from the skin, with its own caps (caps null)
    // or the given ones; false when it draws nothing.
    bool buildRoadStyle(const PolylineRecord& line, const std::uint8_t* caps, PolylineStyle& style);
    // The skin's ground-row overlays after the route lines, then cleared.
    void flushSkinOverlays();
    // accumulatedMs() when the jams animate chevrons, else 0.
    std::uint32_t chevronPhase(const JamOverlay* jams) const;
    RoadFrameState& roadState() { return roads_; }

    // --- Road pieces of the tilted view (MapRenderContextRoad3D.cpp) ---------------------------
    // Roads drawn by height rows; 1 when the polyline was taken (0 only for
    // an empty one).
    std::int32_t addRoad3D(std::int32_t record, std::uint8_t flag, std::uint16_t roadType,
                           const PolylineStyle& style, const os::Point& start, const os::Point& end);
    void addRoadPiece(std::int32_t row, RoadPiece& piece, const os::Point3* points);
    void addFlatRoadPiece(std::int32_t row, RoadPiece& piece, const os::Point* points);
    // The pieces collected in roadState().roadLines as joined chevron chains
    // (nothing for phase 0); the list is emptied.
    void drawChevronChains(std::uint32_t phase);
    void drawChevronChainsOf(os::Vector<RoadPieceRef>& list, std::uint32_t phase);
    // The tilted areas with a height as lit walls and roofs through GL,
    // farthest first, with their outlines collected in the mesh strips.
    // Nothing without a GL map renderer or a complete GL table.
    void drawTiltedPolygons3D();
    // One of them: the walls that face the camera, and the roof when a wall
    // was drawn.
    void drawExtrudedPolygon(const TiltedPolygon& record, const graphics::GLState& gl);

    // --- Polygon batches ------------------------------------------------------------
    void resetPolygonBatches();
    void flushPolygonBatches();
    void addPolygon(std::uint16_t value, std::uint8_t floors, const os::Point* points,
                    const std::uint16_t* rings, const std::uint16_t* roofTriangles, const os::Rect& bounds,
                    map::PackedStyle16 key);
    bool addPolygonToBatch(std::uint16_t value, const os::Point* points, const std::uint16_t* rings,
                           map::PackedStyle16 key);
    void drawBuildingOutlines();
    // The outlines into the GL scene, then the scene laid over the frame's
    // painter (its key colour left out): only after GL drew triangles in
    // this frame, and only while the scene is bound at the painter's size.
    void drawBuildingOutlinesToSurface();
    // The first GL drawing of a frame starts from the scene's key colour
    // (nothing is counted yet): what the last frame left must not show.
    void clearGLSceneOnce();

    // --- The record, read ------------------------------------------------------------
    const FrameScreen& screen() const { return screen_; }
    const MapViewport& view() const { return view_; }
    MapViewport& view() { return view_; }
    const MapViewport& viewCopy() const { return viewCopy_; }
    Skin* skin() const { return skin_.get(); }
    graphics::Painter* framePainter() const { return painter_; }
    std::int32_t anchorMode() const { return anchorMode_; }
    std::uint32_t frameFlags() const { return frameFlags_; }
    std::uint32_t frameStartTick() const { return frameStartTick_; }
    std::uint32_t accumulatedMs() const { return accumulatedMs_; }
    bool labelMode() const override { return labelMode_ != 0; }
    void setTransparentBackground(bool on) { transparentBackground_ = on; }
    bool glMode() const { return glMode_ != 0; }
    std::int32_t currentMap() const override { return currentMap_; }
    std::int32_t filterMap() const { return filterMap_; }
    bool drawingMapSet() const { return drawingMapSet_ != 0; }
    void setDrawingMapSet(bool on) { drawingMapSet_ = on; }
    bool polylinePending() const { return polylinePending_ != 0; }
    bool objectsDrawn() const { return objectsDrawn_ != 0; }
    void setObjectsDrawn() { objectsDrawn_ = 1; }
    bool simplifiedTypes() const { return simplifiedTypes_ != 0; }
    void setSimplifiedTypes(bool on) { simplifiedTypes_ = on; }
    os::Vector<os::Point>& points() { return points_; }
    // The frame's batched areas: keys with their items, the items' shared
    // points and ring lists, and the areas kept for the tilted view.
    const PolygonBatchTree& polygonBatches() const { return polygonBatches_; }
    const os::Vector<os::Point>& batchPoints() const { return batchPoints_; }
    const os::Vector<std::uint16_t>& batchCounts() const { return batchCounts_; }
    const os::Vector<TiltedPolygon>& tiltedPolygons() const { return tiltedPolygons_; }
    const os::PtrArray<os::Vector<os::Point>>& pointLists() const { return pointLists_; }
    std::uint16_t nextJunctionSeq() { return junctionSeq_++; }
    // The low byte of the skin's "LogPixel": 1, or 2 on dense screens.
    std::int32_t displayScale() const;

    // --- map::MapRenderContextSeam ----------------------------------------------------
    std::int32_t stage() const override { return drawPass_; }
    void setStage(std::int32_t stage) override { drawPass_ = stage; }
    void drawQueuedObjects() override { flushPolygonBatches(); }
    bool dualClip() const override { return dualClip_ != 0; }
    // On: the clip rectangle becomes the union of the two rectangles again.
    void setDualClip(bool on) override;
    const graphics::MapViewportSeam& viewport() const override { return view_; }
    std::uint32_t backgroundColour() const override;
    void fillSurface(std::uint32_t colour) override;
    graphics::Painter* painter() override { return painter_; }
    bool isRectVisible(const os::Rect& r) const override { return isRectVisible(r, false); }
    bool isDrawing() const override { return (frameFlags_ & kFrameOpen) != 0; }
    // The label pass's area in label mode, else the frame's clip rectangle.
    os::Rect clipRect() const override;
    bool isPointVisible(const os::Point& p) const override { return isPointVisible(p, false); }
    std::int32_t projection() const override { return view_.projectionMode(); }
    std::int32_t scaleLevel() const override { return view_.scaleLevel(); }
    std::int32_t currentLevelScale() const override { return view_.currentLevelZoom(); }
    std::int32_t mapLengthToPixels(std::int32_t length) const override {
        return view_.mapLengthToPixels(length);
    }
    const os::UnitPreferences& units() const override;
    // Point objects: the skin's point band of the type and brand (the map's
    // category text) for the view, handed to the map as an opaque style.
    const map::PointStyle* pointStyle(std::uint16_t type, const os::String& brand) override;
    bool fontUsable(const map::PointStyle& style) override;
    bool hasPointIcon(std::uint16_t type, const os::String& brand, std::uint8_t alpha) override;
    // The point types the maps draw, and those of them that get their names
    // (the POI filter at the view's level); null for "every type".
    map::ObjectTypeSet* typeSelections(map::ObjectTypeSet*& second) override;
    // Copied for the frame; null takes a selection out.
    void setTypeSelections(const map::ObjectTypeSet* shown, const map::ObjectTypeSet* named);
    // A frame collects the maps' point labels in its label passes, which
    // decode each tile that lacks them; handed over in the frame's drawing
    // pass too, a label would be laid out twice in a tile not yet decoded
    // (and shown twice, side by side).
    void addPointLabel(const map::PointLabelRequest& request) override {
        if (isDrawing() && !labelMode()) return;
        drawPointLabel(request);
    }
    void addAreaLabel(std::uint16_t type, const os::String& text, std::int32_t value, const os::Point* points,
                      std::uint32_t count) override {
        queueAreaLabel(type, text, value, points, count, false);
    }
    os::Point screenSize() const override;
    void setScreenMargin(std::int32_t pixels) override;
    void setCellRaster(graphics::Painter* raster, std::int32_t cellSize) override;
    std::uint8_t skinCellFactor() const override { return static_cast<std::uint8_t>(displayScale()); }
    bool is3D() const override { return view_.tiltInUse != view_.topDownTilt(); }
    void beginFrame() override { beginDraw(); }
    void setCurrentMapNumber(std::int32_t map) override { currentMap_ = map; }
    // The atlas draws what one draw level or one map queued before the next
    // draws over it.
    void flushLevel() override { flushPolygonBatches(); }
    void finishMapPasses() override { flushPolygonBatches(); }
    // The frame keeps its pixels of the moment; when the mask or the clip
    // is taken away again, what was drawn where they forbid it is put back.
    void setCellMask(const graphics::Painter* mask, std::uint32_t emptyCode, std::int32_t cellSize) override;
    void setClipPolygons(const std::vector<std::vector<os::Point>>* polygons) override;
    // --- What the map decoding asks of the frame ----------------------------------------
    // The tree walk: the governor's level, the object filter, the label
    // layout's area, the camera and the view's horizontal scale.
    std::int32_t governorLevel() const override { return quality_.level(); }
    bool objectFilterHolds(std::uint32_t offset) const override { return filterHasObject(offset); }
    bool objectFilterHoldsKey(std::uint32_t offset) const override { return filterHasKey(offset); }
    void objectFilterRecord(std::uint32_t offset) override;
    std::int32_t labelAreaClassify(const os::Rect& r) const override { return classifyLabelArea(r); }
    // A label pass is running with a layout to place its labels.
    // The pass that re-collects dirty tiles refreshes only their points.
    bool labelPassPointsOnly() const override {
        return labelMode_ == kLabelModeDirtyOnly && labels_ != nullptr;
    }
    os::Point3 cameraPosition() const override { return perspective_.eye; }
    os::Point3 viewDirection() const override;
    std::int32_t xScale() const override { return perspective_.xScale; }
    std::int32_t globeShift() const override {
        return perspective_.isGlobeProjection ? perspective_.globeShift : 0;
    }
    // The draw state's key, which the batches of what follows go under.
    bool drawOrderKey(std::uint16_t& key) const override;
    void setDrawOrderKey(std::uint16_t key) override { selectDrawKey(key); }
    // Into the batches, or kept for the tilted view's 3D pass.
    void addRaisedArea(std::uint16_t type, std::uint8_t floors, const os::Point* points,
                       const std::uint16_t* rings, const std::uint16_t* roofTriangles, const os::Rect& bounds,
                       std::uint16_t key) override;
    // A leaf's line label: the leaf's offset is the first word passed on.
    void queueLineLabel(std::uint16_t type, std::uint8_t roadClass, const os::String& text,
                        std::int32_t nameId, const os::Point* points, std::uint32_t count,
                        std::uint32_t offset) override {
        queueLineLabel(type, roadClass, text, nameId, points, count, static_cast<std::int32_t>(offset), 0);
    }
    // The packed style the group objects' fills are batched under (0: none).
    std::uint16_t styleVariant() const override { return styleVariant_; }
    void setStyleVariant(std::uint16_t variant) override { styleVariant_ = variant; }
    // The frame's road point pool, emptied by beginDraw.
    std::int32_t allocateRoadPoints(std::uint32_t count) override { return roadPoints_.allocate(count); }
    os::Point* roadPoints(std::int32_t first) override { return roadPoints_.points(first); }
    void shrinkRoadPoints(std::int32_t first, std::uint32_t count, std::uint32_t kept) override {
        roadPoints_.shrink(first, count, kept);
    }
    // A road becomes a line of the frame's polyline pool registered by its
    // row; a side line piece one drawn after the map sections, with its
    // anchors as the ends its chevrons join by.  The points are copied out
    // of the road point pool, whose runs the decoder still reads.
    void queueRoadLine(const map::QueuedLine& line) override;
    void queueSideLine(const map::QueuedLine& line, const os::Point& firstAnchor,
                       const os::Point& lastAnchor) override;
    // Each edge a routing map's road walk hands it becomes a line with
    // heights registered by row.  One visitor, made at the first call, serves
    // every map of every frame.
    map::RoadVisitor* roadDrawingVisitor(map::MapGraphSection& section) override;
    // A line that is no road, drawn at once with the style of its type at
    // the z-row (one-way marks are the road drawing's).
    void drawLine(std::uint16_t type, std::uint8_t zRow, const os::Point* points, std::uint32_t count,
                  bool oneWay) override;
    // The first pen's width in pixels of the skin's style of the type at the
    // z-row for the view; 0 without one.
    std::int32_t lineStyleWidth(std::uint16_t type, std::uint8_t zRow) const override;
    std::int32_t pixelsToMap(std::int32_t pixels) const override { return view_.pixelsToMap(pixels, 0); }
    os::Point toLocalPlane(const os::Point& p) const override;
    os::Point fromLocalPlane(const os::Point& p) const override;
    bool isRectVisibleWithMargin(const os::Rect& r, std::int32_t minimumSize) const override {
        return isRectVisibleAndLarge(r, minimumSize);
    }
    // A group object's area into the batches under the style variant (the
    // draw state's key while no variant is set), with the type's fill: its
    // triangles (each one a ring of three) when it has any, else the rings
    // of its parts.  Vertex numbers past the points and parts past them are
    // left out.
    void fillMesh(std::uint16_t type, const os::Point* points, std::uint32_t count,
                  const std::uint16_t* indices, std::uint32_t indexCount,
                  const std::uint16_t* parts) override;

    // --- Group objects the frame leaves out, by address ----------------------------
    // False when the set could not grow.
    bool hideObject(std::uint32_t address);
    void showAllObjects() { hiddenObjects_.resize(0); }
    bool isObjectHidden(std::uint32_t address) const override;

    // The level zoom, the frame's region, the clip rectangle (the label
    // layout's area in label mode) and the search rectangle a display pixel
    // wider, the icon margin and the height unit.
    void prepareDrawParams(map::MapDrawParams& params) override;
    // The skin's storey ("GLFloorHeight", in centimetres) in map units; 0
    // without a skin.
    std::int32_t heightUnit() const override;
    std::int32_t objectHeightUnit() const override { return perspective_.objectHeightUnit; }
    bool hasDrawState() const override { return drawState_ != nullptr; }
    std::uint32_t drawStateFlags() const override;
    map::DrawnObjectRegistry* drawnObjects() override;
    map::MapMeshStore* meshStore() override;

private:
    friend class LabelModeScope;
    friend class FlatDrawScope;

    // The 3D terms of the frame from the drawing rectangle.
    void setUpProjection(const os::Rect& drawRect);

    // The pixels of a painter as they were when a drawing restriction
    // began; no painter when there was nothing to keep.
    struct PixelSnapshot {
        graphics::Painter* painter = nullptr;
        os::Vector<std::uint8_t> bytes;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t bytesPerPixel = 0;
    };
    static void takeSnapshot(PixelSnapshot& snapshot, graphics::Painter* painter);
    static void restorePixel(const PixelSnapshot& snapshot, std::int32_t x, std::int32_t y);
    void endCellMask();
    void endClipPolygons();

    FrameScreen screen_;
    std::unique_ptr<RoadMesh> roadMesh_;
    MapDrawState* drawState_ = nullptr;
    std::uint8_t objectsDrawn_ = 0;
    std::uint8_t interactive_ = 0;
    app::VehiclePosition* vehicle_ = nullptr;
    std::uint8_t showJams_ = 0;
    RenderQualityGovernor quality_;
    std::uint8_t polylinePending_ = 0;
    std::uint32_t frameStartTick_ = 0;
    graphics::Painter* painter_ = nullptr;
    std::int32_t painterValid_ = 0;
    MapViewport view_;
    MapViewport viewCopy_;
    std::int32_t anchorMode_ = 1;
    os::Rect clipRect_;
    os::Point visibleQuad_[4] = {};
    os::Rect screenClipRect_{0, 0, 0, 0};
    os::Point screenQuad_[4] = {};
    std::unique_ptr<LabelLayout> labels_;
    os::RefPtr<Skin> skin_;
    std::int32_t drawPass_ = kIdlePass;
    os::Vector<os::Point> points_;
    PolygonBatchTree polygonBatches_;
    os::Vector<os::Point> batchPoints_;
    os::Vector<std::uint16_t> batchCounts_;
    os::Vector<TiltedPolygon> tiltedPolygons_;
    os::Vector<os::Point3> meshVertices_;
    std::unique_ptr<StripBuilder> meshStrips_;
    // Scratch of the tilted view's road pieces: the points of the piece
    // being cut; the chevron chains' pieces, starts, taken marks and the
    // points of one.
    os::Vector<os::Point3> piecePoints_;
    os::Vector<std::int32_t> chainPieces_;
    os::Vector<std::uint32_t> chainStarts_;
    os::Vector<std::uint8_t> chainTaken_;
    os::Vector<os::Point3> chainPoints_;
    FrameListener* frameListener_ = nullptr;
    const os::UnitPreferences* viewParams_ = nullptr;
    std::uint8_t dualClip_ = 0;
    std::uint8_t simplifiedTypes_ = 0;
    os::Rect dualClipRectA_;
    os::Rect dualClipRectB_;
    os::Rect dualScreenRectA_{0, 0, 0, 0};
    os::Rect dualScreenRectB_{0, 0, 0, 0};
    FramePerspective perspective_;
    bool hasModelMatrix_ = false;
    std::int32_t modelMatrix_[16] = {};
    os::Vector<PlacedLabel> placedLabelRects_;
    PinnedLabel pendingLabel_;
    bool selected_ = false;
    os::Vector<WeatherPlace> weatherPlaces_;
    std::unique_ptr<FrameOwner> owner_;
    // The frame's copies of the type selections; null while there is none.
    std::unique_ptr<map::ObjectTypeSet> shownTypes_;
    std::unique_ptr<map::ObjectTypeSet> namedTypes_;
    std::int32_t currentMap_ = -1;
    os::PtrArray<os::Vector<os::Point>> pointLists_{true};
    // The point lines of earlier frames, kept for their storage.
    os::PtrArray<os::Vector<os::Point>> sparePointLists_{true};
    std::uint8_t labelMode_ = 0;
    std::uint8_t transparentBackground_ = 0;
    std::uint8_t glMode_ = 0;
    std::uint8_t drawingMapSet_ = 0;
    std::uint8_t savedTilted_ = 0;
    os::Point savedCenter_{0, 0};
    std::int32_t savedRotation_ = 0;
    std::int32_t savedAnchorMode_ = 2;
    float savedScale_ = 0;
    std::uint32_t frameFlags_ = 0;
    MapObjectFilter* objectFilter_ = nullptr;
    std::uint32_t drawStartTick_ = 0;
    std::uint32_t accumulatedMs_ = 0;
    std::uint16_t junctionSeq_ = 0;
    std::uint8_t filterMap_ = 0;
    // The atlas's cell raster: the frame's painter while it draws there, and
    // the screen margin it widened the view by.
    graphics::Painter* savedPainter_ = nullptr;
    std::int32_t cellSize_ = 0;
    std::int32_t screenMargin_ = 0;
    // The polyline pool's lock is held by this context's open frame.
    bool holdsPolylinePool_ = false;
    // The atlas's restrictions: the cell mask with its empty code and cell
    // size, the clip polygons (map units), and the pixels each keeps.
    const graphics::Painter* cellMask_ = nullptr;
    std::uint32_t cellMaskEmpty_ = 0;
    std::int32_t cellMaskSize_ = 0;
    PixelSnapshot maskSnapshot_;
    const std::vector<std::vector<os::Point>>* clipPolygons_ = nullptr;
    PixelSnapshot clipSnapshot_;
    os::Vector<os::Point> clipRing_;
    os::Vector<std::int64_t> clipCrossings_;
    os::Vector<std::uint8_t> clipInside_;
    // Sorted.
    os::Vector<std::uint32_t> hiddenObjects_;
    std::uint16_t styleVariant_ = 0;
    // A mesh's triangles as rings of three, and their ring list.
    os::Vector<os::Point> meshRings_;
    os::Vector<std::uint16_t> meshRingCounts_;
    // The road drawing's steps (MapRenderContextRoads.cpp).
    // Steps of one road line with its own caps (caps null) or the given ones.
    void drawStyledRoad(std::int32_t record, const std::uint8_t* caps);
    void drawQueuedSegmentsAt(std::uint32_t phase);
    // A record of the frame's pool holding a copy of a queued line's run;
    // -1 when there is no run or no room.
    std::int32_t pooledLineRecord(const map::QueuedLine& line);

    RoadPointPool roadPoints_;
    RoadFrameState roads_;
    std::unique_ptr<map::RoadVisitor> roadVisitor_;
    std::unique_ptr<map::RoadVisitor> roadLabelVisitor_;
    std::unique_ptr<map::RoadVisitor> roadSideVisitor_;
    JamOverlay* jamOverlay_ = nullptr;
};

// Makes the context work for the label layout: nothing reaches the screen
// (the 1-pixel default painter stands in) while the layout's lock is held.
class LabelModeScope {
public:
    LabelModeScope(MapRenderContext& ctx, bool dirtyOnly);
    ~LabelModeScope();
    LabelModeScope(const LabelModeScope&) = delete;
    LabelModeScope& operator=(const LabelModeScope&) = delete;

private:
    MapRenderContext& ctx_;
    graphics::Painter* saved_;
    bool dirtyOnly_;
};

// Flat drawing for the length of a scope, with the view's anchor override
// put aside.
class FlatDrawScope {
public:
    FlatDrawScope(MapRenderContext& ctx, FrameScreen& screen, bool enable);
    ~FlatDrawScope();
    FlatDrawScope(const FlatDrawScope&) = delete;
    FlatDrawScope& operator=(const FlatDrawScope&) = delete;

private:
    static constexpr std::int32_t kNotSaved = -2;
    void restoreAnchor();

    MapRenderContext& ctx_;
    bool enabled_;
    std::int32_t savedAnchorX_ = kNotSaved;
};

}  // namespace render
