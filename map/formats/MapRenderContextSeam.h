// The render context of one map frame, as the map classes draw into it.
// The map view's render context (render/) implements it; the map area only
// calls it.  What the frame shows of the map is its viewport's business
// (graphics::MapViewportSeam).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace graphics {
class MapViewportSeam;
class Painter;
}  // namespace graphics

namespace os {
class UnitPreferences;
}

namespace map {

class DrawnObjectRegistry;
struct MapDrawParams;
class MapGraphSection;
class MapMeshStore;
class ModelsIndex;
class ObjectSelection;
class ObjectTypeSet;
class RoadVisitor;
// A skin's style for point objects; only the context looks into it.
class PointStyle;
struct QueuedLine;

// What a map hands to the label layout for one point object.
struct PointLabelRequest {
    // The category text, which names the skin style.
    os::String styleName;
    os::String labelText;
    os::Point point;
    // The name reference of the object.
    std::int32_t identifier = -1;
    std::uint16_t typeCode = 0;
    // The map's coordinate bits.
    std::uint8_t precision = 0;
    std::uint8_t showText = 0;
    // Flags the label layout ORs into a pinned label of the same object.
    std::uint8_t moreObjects = 0;
    // An online point of interest, not a map object.
    std::uint8_t isOnline = 0;
    std::uint8_t alpha = 255;
    // What ties an online point to the map objects it stands for; null for
    // map points.
    const void* extraObject = nullptr;
    // Queued by a pass that re-collects decoded tiles: laid out even there.
    std::uint8_t pending = 0;
    // 255: the default.
    std::uint8_t priority = 255;
};

class MapRenderContextSeam {
public:
    virtual ~MapRenderContextSeam();

    // The drawing stage of the frame (2, 1, 0; the background pass is 2).
    virtual std::int32_t stage() const = 0;
    virtual void setStage(std::int32_t stage) = 0;
    // Draws the objects queued during the current stage and empties the queue.
    virtual void drawQueuedObjects() = 0;

    // The two-rectangle clip of the view.
    virtual bool dualClip() const = 0;
    virtual void setDualClip(bool on) = 0;

    // The view the frame is drawn for.
    virtual const graphics::MapViewportSeam& viewport() const = 0;
    // The skin's map background colour for the view (a 32-bit raster colour).
    virtual std::uint32_t backgroundColour() const = 0;
    // Fills the painter's whole surface, (0, 0) to its width and height.
    virtual void fillSurface(std::uint32_t colour) = 0;
    // Fills a polygon given in map units.
    virtual void fillPolygon(const os::Point* points, std::uint32_t count, std::uint32_t colour) = 0;
    // The painter of the frame, for the maps that write its pixels
    // themselves (the globe); null when the context has none to offer.
    virtual graphics::Painter* painter() { return nullptr; }

    // Whether a map rectangle may show in the frame; the spatial indexes
    // ask it of every node they visit, so it must be cheap.
    virtual bool isRectVisible(const os::Rect& rect) const = 0;

    // --- what point drawing asks of the view, the skin and the label layout ---
    // Until the view's context answers them, a map draws no points: the
    // frame is not drawing.
    virtual bool isDrawing() const { return false; }
    // The clip rectangle in map units.
    virtual os::Rect clipRect() const { return os::Rect(); }
    // The label pass is running: nothing is drawn, and visibility answers
    // for the label layout's area instead of the clip rectangle.
    virtual bool labelMode() const { return false; }
    virtual bool isPointVisible(const os::Point&) const { return false; }
    // 2 is the Mercator projection.
    virtual std::int32_t projection() const { return 0; }
    virtual std::int32_t scaleLevel() const { return 0; }
    virtual std::int32_t currentLevelScale() const { return 0; }
    virtual std::int32_t mapLengthToPixels(std::int32_t length) const { return length; }
    // The view's type selections for the map: the main one (returned) and a
    // second one whose objects alone get their texts; each may be null.
    virtual ObjectTypeSet* typeSelections(ObjectTypeSet*& second) {
        second = nullptr;
        return nullptr;
    }
    // The skin's style for a type code and style name; null for none.
    virtual const PointStyle* pointStyle(std::uint16_t, const os::String&) { return nullptr; }
    // The style's font is usable.
    virtual bool fontUsable(const PointStyle&) { return false; }
    // The skin has an icon for the type and style name at alpha.
    virtual bool hasPointIcon(std::uint16_t, const os::String&, std::uint8_t) { return false; }
    // The skin's point spacing.
    virtual std::int32_t pointSpacing() { return 0; }
    virtual const os::UnitPreferences& units() const;
    virtual void addPointLabel(const PointLabelRequest&) {}
    // Hands an area's name and outline (count map points, one closed ring)
    // to the label layout, which places the name inside; nothing for an
    // empty text or a type without an area-label style at the view's level.
    virtual void addAreaLabel(std::uint16_t, const os::String&, std::int32_t, const os::Point*,
                              std::uint32_t) {}
    // The registry of the objects drawn in this frame, kept by the map draw
    // state; null while the frame has none.
    virtual DrawnObjectRegistry* drawnObjects() { return nullptr; }

    // --- what the drawing of TINS data asks of the frame ---
    // Drawing straight onto the screen painter, past the object sinks.
    virtual bool drawsDirectly() const { return false; }
    // The globe level value, handed to the drawing data as a view parameter.
    virtual std::int32_t globeLevel() const { return 0; }
    // Whether the renderer collects what a walk produces for the later label
    // and model passes (off: it only draws).
    virtual bool collectsObjects() const { return false; }
    // The skin's line width factor and the frame's flag byte for the renderer.
    virtual std::int32_t lineWidthFactor() const { return 0; }
    virtual std::uint8_t drawFlags() const { return 1; }
    // How far around the clip rectangle, in map units, the renderer looks
    // for objects that reach into it.
    virtual std::int32_t searchMargin() const { return 0; }

    // --- what the routing maps' road drawing asks of the frame ---
    // The drawing code's visitor that draws the roads of a map's road graph
    // section; null while the frame draws no roads.  The frame owns it and
    // hands the same one out again, set up for the section of the latest
    // call: it lives until the frame's context does, so a frame asks the
    // heap for no visitor.
    virtual RoadVisitor* roadDrawingVisitor(MapGraphSection& section);

    // --- what the atlas's map selection and drawing ask of the frame ---
    // Until the view's context answers them, the frame has no screen: the
    // atlas then selects no map.
    // The screen in pixels, the margin included.
    virtual os::Point screenSize() const { return os::Point{0, 0}; }
    // Widens the screen by margin pixels on each side (0: the plain
    // screen); the viewport's visible rectangle grows with it.
    virtual void setScreenMargin(std::int32_t) {}
    // While raster is set, fillPolygon, fillSurface and painter() draw into
    // it, one raster pixel a square of cellSize screen pixels, and write
    // their values as they stand (cell codes, not colours); null puts the
    // frame's own painter back.
    virtual void setCellRaster(graphics::Painter*, std::int32_t) {}
    // The current skin's byte that, times 32, is the atlas's cell size in
    // pixels.
    virtual std::uint8_t skinCellFactor() const { return 1; }
    // The map screen's horizon offset in pixels; rows of cells above it are
    // sky in a tilted view.
    virtual std::int32_t horizonOffset() const { return 0; }
    virtual bool is3D() const { return false; }
    // The map screen's 3D detail flag.
    virtual bool modelDetail() const { return false; }
    // The 3D view's object type selection; null when it has none.
    virtual ObjectSelection* modelTypeSelection() { return nullptr; }
    // Starts a frame that only asks what the view shows.
    virtual void beginFrame() {}
    // The map being drawn (-1: none), and whether it is drawn as a detail
    // map over coarser ones.
    virtual void setCurrentMapNumber(std::int32_t) {}
    virtual void setDetailFlag(bool) {}
    // The atlas's models index while a frame draws (null after it), and
    // the highest level value A among the maps drawn.
    virtual void setModelsIndex(ModelsIndex*) {}
    virtual void setHighestLevel(std::int32_t) {}
    // Finishes what the maps of one draw level produced before the maps of
    // the next level draw over it.
    virtual void flushLevel() {}
    // Finishes the passes of one map.
    virtual void finishMapPasses() {}
    // Draws only into the screen cells of cellSize pixels whose cell in
    // mask holds emptyCode; a null mask draws everywhere again.
    virtual void setCellMask(const graphics::Painter*, std::uint32_t, std::int32_t) {}
    // Draws only inside the polygons (map units); null: no clip polygons.
    virtual void setClipPolygons(const std::vector<std::vector<os::Point>>*) {}

    // --- what the decoding of drawing data asks of the frame ---
    // Fills the drawing members of a walk's parameters: the level zoom, the
    // region, the clip and search rectangles and the icon margin.
    virtual void prepareDrawParams(MapDrawParams&) {}
    // The type is not drawn in this view; sub is the z-row of a line or
    // the slot of the type's style.
    virtual bool isTypeHidden(std::uint16_t, std::uint8_t) const { return false; }
    // z per height step of raised objects (the skin's storey).
    virtual std::int32_t heightUnit() const { return 0; }
    // The map length of 320 pixels (99/100): the measure by which the
    // level lists of version-0 drawing data choose their child.
    virtual std::int32_t objectHeightUnit() const { return 0; }
    // The map draw state's option flags (0x02 flat, 0x20 heights, 0x40 flat
    // areas for low memory); hasDrawState false while the frame has none.
    virtual bool hasDrawState() const { return false; }
    virtual std::uint32_t drawStateFlags() const { return 0; }

    // --- the tree walk's questions (nodes, recordings, object filter) ---
    // The draw state's batch kind switch for a choice node's value
    // (ChoiceTable16): the child to draw; 0 without a draw state.
    virtual std::uint32_t choiceSwitch(std::uint16_t) const { return 0; }
    // The draw state holds a recording of the node or leaf at the offset
    // for the map (near the point): it draws it and answers true.
    virtual bool drawRecorded(std::uint32_t, std::int32_t, const os::Point3&) { return false; }
    // The draw state records what is drawn of the node at the offset until
    // endRecording.
    virtual void beginRecording(std::uint32_t, std::int32_t) {}
    virtual void endRecording() {}
    // The number of the map being drawn; -1 for none.
    virtual std::int32_t currentMap() const { return -1; }
    // The object filter: whether it holds an offset (as an object or as a
    // key), recording one, and selecting the map's level by its shift byte
    // minus 1.
    virtual bool objectFilterHolds(std::uint32_t) const { return false; }
    virtual bool objectFilterHoldsKey(std::uint32_t) const { return false; }
    virtual void objectFilterRecord(std::uint32_t) {}
    virtual void filterSelectMap(std::int32_t) {}
    // The render quality governor's level; a frame without one draws at
    // full detail (1).
    virtual std::int32_t governorLevel() const { return 1; }
    // The label layout's answer for a rectangle in the label pass (0 outside,
    // 1 inside, 2 partly), and whether the pass only refreshes the labels of
    // points (it re-collects tiles whose points of interest changed, and the
    // tiles keep their other labels).
    virtual std::int32_t labelAreaClassify(const os::Rect&) const { return 0; }
    virtual bool labelPassPointsOnly() const { return false; }
    // The 3D camera in map units and the view direction (Q16).
    virtual os::Point3 cameraPosition() const { return os::Point3{}; }
    virtual os::Point3 viewDirection() const { return os::Point3{}; }
    // The horizontal scale factor of the view (Q16).
    virtual std::int32_t xScale() const { return 0x10000; }
    // The globe's shift of landmark coordinates; 0 outside globe mode.
    virtual std::int32_t globeShift() const { return 0; }
    // The byte of the frame record a map with packed style bytes takes its
    // draw-order key from.
    virtual std::uint8_t packedStyleByte() const { return 0; }
    // The draw state's current draw-order key (PackedStyle16), false without
    // a draw state; setting it changes the key of what is drawn next.
    virtual bool drawOrderKey(std::uint16_t&) const { return false; }
    virtual void setDrawOrderKey(std::uint16_t) {}
    // A raised area drawn after the map's other objects: its type, height
    // steps, points, ring list (lengths closed by 0), the triangles of its
    // roof (3T then the indices; null for none), bounds and draw-order key.
    virtual void addRaisedArea(std::uint16_t, std::uint8_t, const os::Point*, const std::uint16_t*,
                               const std::uint16_t*, const os::Rect&, std::uint16_t) {}

    // --- the group section readers' questions (hidden objects, styles) ---
    // The group object at the address (cell bit offset | index << 27) is in
    // the frame's hidden-object set.
    virtual bool isObjectHidden(std::uint32_t) const { return false; }
    // The style selector (a packed 16-bit style) the frame draws with; 0 for
    // none.  The readers switch to an object's selector and back around it.
    virtual std::uint16_t styleVariant() const { return 0; }
    virtual void setStyleVariant(std::uint16_t) {}

    // --- the tree leaves' hand-over (fills, erased areas, labels, meshes) ---
    // A line's name along its points (label pass); offset: the leaf's.
    virtual void queueLineLabel(std::uint16_t, std::uint8_t, const os::String&, std::int32_t,
                                const os::Point*, std::uint32_t, std::uint32_t) {}
    // An area's name at the middle of its points' bounds; the flag marks
    // objects of class 5.
    virtual void queueAreaLabel(std::uint16_t, const os::String&, std::int32_t, const os::Point*,
                                std::uint32_t, bool) {}
    // An area's name at a point.
    virtual void queueAreaLabelAt(const os::Point3&, const os::String&, std::uint16_t) {}
    // Fills a polygon (map units) with the background colour; nothing
    // below 3 points.
    virtual void eraseArea(const os::Point*, std::uint32_t) {}
    // The draw state's mesh store; null while the frame has none (meshes
    // are then not drawn).
    virtual MapMeshStore* meshStore() { return nullptr; }

    // --- the labels and searches of group objects ---
    // (Their labels go through queueLineLabel, queueAreaLabelAt and
    // addAreaLabel; their searches ask isTypeHidden.)
    // Objects whose label stands at the center of their box: thick segments
    // and areas of type 6, and the types 19 and 108 to 111.
    static bool isLabelledAtCenter(std::uint16_t typeCode, std::uint8_t geometryClass) {
        return (geometryClass == 0 && typeCode == 6) || typeCode == 19 ||
               (typeCode >= 108 && typeCode <= 111);
    }

    // --- road lines, side lines and fills of group objects ---
    // Lines and fills look their styles up in the current style variant
    // (styleVariant above).
    // A run of count points in the frame's road point pool: its first index,
    // or -1 when refused.  Runs do not move until the frame ends.
    virtual std::int32_t allocateRoadPoints(std::uint32_t) { return -1; }
    // The points of the run at first; null for -1.
    virtual os::Point* roadPoints(std::int32_t) { return nullptr; }
    // The run at first keeps only its first kept of count points.
    virtual void shrinkRoadPoints(std::int32_t, std::uint32_t, std::uint32_t) {}
    // Queues a road on the road layer of its z-row; the record's run
    // passes to the queue.
    virtual void queueRoadLine(const QueuedLine&) {}
    // Queues a side line piece with the road's first and last points as
    // anchors ((0, 0): none).
    virtual void queueSideLine(const QueuedLine&, const os::Point&, const os::Point&) {}
    // Draws a line that is no road at once with its type's style at z-row.
    virtual void drawLine(std::uint16_t, std::uint8_t, const os::Point*, std::uint32_t, bool) {}
    // The width in pixels of the style of a line type at a z-row; 0 when the
    // skin has none or it draws nothing.
    virtual std::int32_t lineStyleWidth(std::uint16_t, std::uint8_t) const { return 0; }
    // A length in pixels as map units at the view's scale, sign kept.
    virtual std::int32_t pixelsToMap(std::int32_t) const { return 0; }
    // The plane in which lines are offset: the point relative to the view
    // centre, x wrapped and scaled by the view's cosine, in a globe view;
    // the point itself otherwise.
    virtual os::Point toLocalPlane(const os::Point& p) const { return p; }
    virtual os::Point fromLocalPlane(const os::Point& p) const { return p; }
    // Visible, and larger than the clip rectangle or at least minimumSize
    // pixels on screen.
    virtual bool isRectVisibleWithMargin(const os::Rect&, std::int32_t) const { return false; }
    // Fills an area with its type's style: the triangles of indices (vertex
    // numbers into points) when there are any, else the rings of parts (the
    // vertex count of each ring, closed by 0).
    virtual void fillMesh(std::uint16_t, const os::Point*, std::uint32_t, const std::uint16_t*, std::uint32_t,
                          const std::uint16_t*) {}

protected:
    MapRenderContextSeam() = default;
    MapRenderContextSeam(const MapRenderContextSeam&) = default;
    MapRenderContextSeam& operator=(const MapRenderContextSeam&) = default;
};

}  // namespace map
