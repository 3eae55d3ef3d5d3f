// The walker of one map's drawing data.  A 3D model map owns one painter and
// runs every walk through it: drawing a frame (areas, lines, the label pass),
// identifying one object by its offset, collecting the offsets of the
// objects near a point or of the whole map, and handing every decoded object
// to a caller's sink.  Nothing is decoded ahead of time: the node tree is
// entered through the data block (TinsDataBlock::enterChild) and each leaf
// reached is decoded straight from the stream into the context, the target,
// the results or the sink.
//
// The painter keeps what every walk of its map reuses (room for a point
// group, the index array, the text buffer, the deferred raised areas, the
// level geometry and the map's decoded object cache), so that a frame over
// cached rows allocates nothing.  Walks run on the application thread and
// never re-enter the painter.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/streams/BitReader.h"
#include "base/text/String.h"
#include "map/cache/DecodedObjectCache.h"
#include "map/decode/GroupSections.h"
#include "map/decode/LeafDecoders.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/MapMeshStore.h"
#include "map/formats/MapObjectSink.h"
#include "map/formats/PackedStyle16.h"
#include "map/formats/decoding/TinsNodes.h"
#include "map/formats/geometry/GroupGeometry.h"

namespace os {
class LocalizedNames;
}

namespace map {

class AdditionalIndex;
class MapRenderContextSeam;
class ObjectSelection;
class TinsDataBlock;
class VectorMapBase;
struct ObjectInfo;

// Limits a walk to the objects near a point: those within radius metres of
// center whose type the selection admits (null admits every type).
class ProximityQuery {
public:
    ProximityQuery(const os::Point& center, std::int32_t radius, ObjectSelection* selection);

    const os::Point& center() const { return center_; }
    std::int32_t radius() const { return radius_; }
    ObjectSelection* selection() const { return selection_; }
    // The map units that the radius covers around the center.
    std::int32_t width() const { return area_.width(); }
    std::int32_t height() const { return area_.height(); }

private:
    os::Point center_;
    std::int32_t radius_;
    ObjectSelection* selection_;
    os::Rect area_;
};

// What a map asks of its painter in one request.
struct DrawStyle {
    enum Mode : std::uint8_t { kDescribe = 1, kDraw = 2 };

    TinsDataBlock* data = nullptr;
    std::uint8_t mode = kDraw;
    // 0: the first tree of the data, 1: the second.
    std::uint8_t tree = 0;
    std::uint8_t flagByte = 1;
    // The record mode 1 fills; with no object id set in it, a mode-1 run
    // collects the ids of every object into objectIds.
    ObjectInfo* info = nullptr;
    std::uint32_t requestFlags = 0;
    os::Point extraPoint{0, 0};
    // The detail range of a search: level the lowest, detail the highest.
    std::uint8_t level = 0;
    std::uint8_t detail = 0;
    // The object's level index and point count, for decoding its points.
    std::uint8_t levelIndex = 0;
    std::uint32_t pointCount = 0;
    // Receives pointCount points when an object's points are decoded.
    os::Point* pointsOut = nullptr;
    // Mode 2 within this rectangle (empty: the whole data).
    os::Rect area;
    // The view's level scale, from the render context.
    std::int32_t levelScale = 0;
    // Collect what the walk produces for the later label and model passes.
    bool collect = false;
    os::Rect secondArea;
    MapObjectSink* sink = nullptr;
    std::vector<std::uint32_t>* objectIds = nullptr;
    ObjectSelection* selection = nullptr;
    const ProximityQuery* proximity = nullptr;
    std::int32_t pass = 0;
    std::int32_t lineWidthFactor = 0;
    std::int32_t value = 0;
    // The frame the request draws into; null for searches and describing.
    MapRenderContextSeam* context = nullptr;
};

// Fills what a frame gives every request: the context, the level scale, the
// skin's line width factor and the clip rectangle widened by the search
// margin.
void prepareDrawStyle(DrawStyle& style, MapRenderContextSeam& context);

// The four attribute values of the last identified object: its district
// record, category, street record and code list reference (0 = none).
struct DescribedObjectReferences {
    std::uint32_t district = 0;
    std::uint32_t category = 0;
    std::uint32_t street = 0;
    std::uint32_t codeList = 0;
};

// What the listing of a 3D model map's objects hands over for its search
// index.
class ModelIndexBuilder {
public:
    virtual ~ModelIndexBuilder();
    // kind: 0 point, 1 line, 2 area; references: the object's four
    // attribute values (0 = none); the first is a record of text table 4,
    // the second of table 3.
    virtual void addObject(std::uint8_t kind, std::uint16_t code, std::uint16_t language,
                           const os::Rect& bounds, const DescribedObjectReferences& references) = 0;
    // One entry of a text table (3, 4 or 5) and its texts.
    virtual void addTextEntry(std::uint32_t table, std::int32_t number, const os::String& text) = 0;

protected:
    ModelIndexBuilder() = default;
    ModelIndexBuilder(const ModelIndexBuilder&) = default;
    ModelIndexBuilder& operator=(const ModelIndexBuilder&) = default;
};

// The points of a line taken from the road queue's shared point buffers;
// null points: none taken.
struct RoadPointSpan {
    os::Point* points = nullptr;
    std::uint32_t count = 0;
    std::int32_t first = -1;
    // The frame whose pool the points came from.
    MapRenderContextSeam* ctx = nullptr;
};

class MapPainter {
public:
    // A point group holds at most this many points.
    static constexpr std::uint32_t kGroupRoom = 32;
    // The type code plain polygons (kind 163) are handed on with: the
    // record carries none, and no area type uses this one.
    static constexpr std::uint16_t kPlainPolygonType = 163;

    // The draw state's mesh store as one leaf uses it: begin a mesh, take
    // its vertex array, finish it or give back what was taken (also when
    // the leaf throws).  Without a draw state every begin is refused.
    class MeshDraft {
    public:
        explicit MeshDraft(MapRenderContextSeam* ctx) : ctx_(ctx) {}
        ~MeshDraft() { abort(); }
        MeshDraft(const MeshDraft&) = delete;
        MeshDraft& operator=(const MeshDraft&) = delete;

        bool begin(const MeshTypeRecord& type);
        // Room for n vertices; null when the store refuses.
        os::Point3* vertices(std::uint32_t n);
        // The mesh's other arrays, each null when refused.
        std::uint16_t* indices(std::uint32_t n);
        std::int8_t* normals(std::uint32_t n);
        std::int32_t* texCoords(std::uint32_t n);
        std::uint32_t* colours(std::uint32_t n);
        void finish(std::uint32_t indexCount);
        void abort();
        // The store while a mesh is open; null otherwise.
        MapMeshStore* store() const { return open_ ? store_ : nullptr; }

    private:
        MapRenderContextSeam* ctx_;
        MapMeshStore* store_ = nullptr;
        bool open_ = false;
    };

    // Where the leaf being decoded lies and what its coordinates count from.
    struct LeafPlace {
        std::uint8_t kind = 0;
        // The leaf's stream offset and the bit its record starts at.
        std::uint32_t offset = 0;
        std::uint8_t startBit = 0;
        // The lower corner of the parent node's box.
        os::Point3 origin;
        // The leaf's entry in its parent's child table; its x0 is INT32_MAX
        // until the leaf's bounds are known.
        TinsBox* box = nullptr;
    };

    // The record of the running walk.
    struct WalkRecord {
        MapDrawParams* params = nullptr;
        // The node whose drawing the draw state is recording, 0 for none.
        std::uint32_t recordingNode = 0;
        std::int32_t savedMode = MapDrawParams::kNoCulling;
        os::Point3 camera;
        bool recordingActive = false;
        bool cacheHit = false;
    };

    MapPainter();
    ~MapPainter();
    MapPainter(const MapPainter&) = delete;
    MapPainter& operator=(const MapPainter&) = delete;

    // --- what the map asks of its painter ---
    // Runs a request over the data: mode 1 describes one object (or, with
    // no object id in the record, lists every object), mode 2 draws into
    // the request's context, sink and ids.
    void drawMap(TinsDataBlock& data, DrawStyle& style);
    // A frame that draws straight onto the screen: the walk in the context.
    void drawPlain(MapRenderContextSeam& ctx, TinsDataBlock& data);
    // drawMap; what a frame finishes of the collected objects (the draw
    // state's meshes and labels) belongs to later stages of the frame.
    void drawAndFinish(TinsDataBlock& data, DrawStyle& style);
    DescribedObjectReferences lastReferences() const;
    // The further names of an object: the text of its code list reference
    // (table 6) when the object is identified and has one.
    bool readObjectCodesChecked(TinsDataBlock& data, const ObjectInfo& item,
                                std::vector<os::LocalizedNames>& out);
    // listObjects into the map's additional index.
    void contributeAdditionalIndex(VectorMapBase& map, TinsDataBlock& data, AdditionalIndex& index);

    // --- the walk ---
    // A frame's walk: visibility mode kTestEach, the context's bytes and
    // height unit, MapDrawParams::init.
    void drawInContext(MapRenderContextSeam& ctx, TinsDataBlock& data);
    void draw(MapDrawParams& params);
    // Versions 1 to 8 walk the tree under the data's lock; version 0 is the
    // older walk (drawMapV0); others draw nothing.
    void drawMap(MapDrawParams& params);
    // --- the walk of version-0 data ---
    // Byte-aligned nodes at absolute stream offsets whose only drawn leaves
    // are meshes, for the mesh store.  It serves a frame's areas pass alone:
    // without a render context, in the label pass, in other passes and for
    // callers (identify, results, sink) it draws nothing.  A root offset of
    // 0 or at the end of the data is a tree the data does not have.
    void drawMapV0(MapDrawParams& params);
    // Reads the node at the offset: a style node (kind 5) pushes its key
    // for the node after its style byte; lists (1 to 3), a language node
    // (4) and a mesh (160); other kinds draw nothing.
    void drawNodeV0(std::uint32_t offset, MapDrawParams& params);
    // The rest of a list of the kind, from the count on.
    void drawListV0(std::uint8_t kind, MapDrawParams& params);
    // One child with its region result; false when it was not drawn.
    bool drawChildV0(std::int32_t region, std::uint32_t offset, MapDrawParams& params);
    void drawLanguageNodeV0(MapDrawParams& params);
    void drawMeshV0(MapDrawParams& params);
    // A Q16 normal as three signed bytes (>> 9, clamped).
    static void packNormal(const os::Point3& normal, std::int8_t* out);

    // One child of the node on top of the path (the root for an empty path).
    void drawSections(std::uint32_t childIndex, MapDrawParams& params);
    void drawNodeChildren(TinsInnerNode& node, MapDrawParams& params);
    void drawChild(TinsInnerNode& node, std::uint32_t index, MapDrawParams& params);
    // Prepares the level geometry for a level's shift byte.
    static void setupLevelGeometry(MapDecodeContext& state, std::uint8_t shiftByte,
                                   const MapDrawParams& params);

    // 0 outside, 1 inside, 2 partly inside.
    static std::int32_t regionTest(const MapDrawParams& params, const TinsBox& box);
    static bool isBoxVisible(const MapDrawParams& params, const TinsBox& box);
    static bool isRectHidden(const os::Rect& rect, const MapDrawParams& params);
    static bool isPointInRegion(const MapDrawParams& params, const os::Point& point);

    // Makes key the context's draw-order key while it lives; nothing
    // without a draw state, for a kind-0 key or an equal key.
    class StyleScope {
    public:
        StyleScope(MapRenderContextSeam* ctx, PackedStyle16 key) { pushStyle(ctx, key); }
        ~StyleScope() { popStyle(); }
        StyleScope(const StyleScope&) = delete;
        StyleScope& operator=(const StyleScope&) = delete;

        void pushStyle(MapRenderContextSeam* ctx, PackedStyle16 key);
        void popStyle();

    private:
        MapRenderContextSeam* ctx_ = nullptr;
        std::uint16_t previous_ = 0;
    };

    // Kind 2, the 5-bit field from the style byte, the index.
    static PackedStyle16 styleForLevel(std::uint8_t styleByte, std::uint32_t index);
    // Kind 3 from the map's base shift byte and the program-wide default.
    static PackedStyle16 defaultStyle(const MapDrawParams& params);
    // The program-wide default key (kind 3, code 26, level 2).
    static PackedStyle16 programDefaultStyle();

    // What the walk reads of the data.
    static std::uint8_t baseShiftByte(const TinsDataBlock& data);
    static bool hasModelSection(const TinsDataBlock& data);
    static bool usesAlternativeShifts(const TinsDataBlock& data);
    // Text tables 3, 5, 6 and 8 of the address directory; never 4.
    static bool hasTextTable(const TinsDataBlock& data, std::uint32_t kind);
    // Every point and named line and area of the map, identified, with its
    // bounds and attribute references, then the entries of text tables 3, 4
    // and 5 that the map has.
    void listObjects(TinsDataBlock& data, ModelIndexBuilder& builder);

    // --- the leaves (point groups, lines, areas, meshes) ---
    // Kinds 160, 161, 162 and 164, the reader at the record.
    void drawSection(std::uint8_t kind, MapDrawParams& params, os::BitReader& bits, PackedStyle16 key);
    // Kind 163.
    void drawPlainArea(MapDrawParams& params, os::BitReader& bits);
    // A leaf of kind 162, 163 or 164 drawn from its row of the object cache
    // (a frame's walk without caller); false when it has no row and must be
    // decoded.
    bool drawCachedLeaf(std::uint8_t kind, MapDrawParams& params);
    // Fills the identify target when offset is its offset; true then.
    // kind: 0 point, 1 line, 2 area; a point passes its anchor alone.
    bool identifyObject(MapDrawParams& params, std::uint32_t offset, std::uint8_t kind, std::uint16_t code,
                        const MapNameRecord& record, std::uint32_t count, const os::Point* points,
                        const std::uint16_t* indices, std::uint32_t indexCount, const os::Rect& bounds);
    void setIdentifyAttributes(MapDrawParams& params, const std::int32_t (&attributes)[4],
                               ObjectInfo& target);
    // The points of an identified line or area read again: at most count
    // into out, or all into outVector when it is given; the points read.
    std::uint32_t readObjectGeometry(std::uint32_t offset, MapDrawParams& params, os::Point* out,
                                     std::uint32_t count, std::vector<os::Point>* outVector,
                                     std::uint8_t shiftByte);
    // Identify inside a kind-8 node's own group cells: address names one
    // of its cells and the object's index in it.
    void identifyInBlock(std::uint32_t address, MapDrawParams& params, TinsInnerNode& node);
    // The points of a group object read again: up to maximum into out (the
    // count returned), each mesh part's vertex count into partLengths.  The
    // coordinates are those of the level the parameters' shift stands for;
    // style is the selector of the object's group.
    std::uint32_t fetchObjectPoints(std::uint32_t address, MapDrawParams& params, os::Point* out,
                                    std::uint32_t maximum, os::Vector<std::uint16_t>& partLengths,
                                    std::uint16_t style);
    // The text of table 6 for the fourth attribute of the last identified
    // object; false when there is none.
    bool lastAttributeText(TinsDataBlock& data, os::String& out);
    void trimRoadPoints(RoadPointSpan& span, std::uint32_t count);
    void releaseRoadPoints(RoadPointSpan& span);
    // Makes the vertices [first, end) relative to origin and culls; true
    // when the mesh is not to be drawn.
    bool placeMesh(const os::Point3& origin, os::Point3* first, os::Point3* end, MapDrawParams& params,
                   TinsBox& box, std::int32_t heightOffset, bool* tooBig, std::int32_t* extent);
    // The distance cull of meshes against the walk's camera.
    bool isLargeEnough(const TinsBox& box, const MapRenderContextSeam& ctx) const;
    // One point of a group: its type and name record; point is the previous
    // point on entry and this one on return.
    void readPointRecord(os::BitReader& bits, const LeafDecodeScope& scope, MapDrawParams& params,
                         std::uint32_t index, os::Point& point, std::uint16_t& code, MapNameRecord& record);

    // --- the state the walk and its leaves share ---
    const WalkRecord& walk() const { return walk_; }
    const LeafPlace& leaf() const { return leaf_; }
    bool coarsening() const { return coarsening_ != 0; }
    MapDecodeContext& levelGeometry() { return levelGeometry_; }
    DecodedObjectCache& cache() { return cache_; }
    os::Vector<std::uint16_t>& indexArray() { return indices_; }
    // Room for an object's points when the map's point buffer is smaller
    // than the object (counts are 16-bit, so it stays bounded).
    os::Vector<os::Point3>& pointRoom() { return pointRoom_; }
    os::String& textBuffer() { return text_; }
    os::Vector<std::uint32_t>& deferredRows() { return deferredRows_; }
    std::array<MapNameRecord, kGroupRoom>& groupNames() { return groupNames_; }
    std::array<std::uint16_t, kGroupRoom>& groupTypes() { return groupTypes_; }
    std::array<std::uint32_t, kGroupRoom>& groupOffsets() { return groupOffsets_; }
    std::array<std::int32_t, 4>& lastAttributes() { return lastAttributes_; }

private:
    struct WalkScope;
    struct LockScope;

    // The kind-3 levels to draw for the node's children.
    void drawLevels(TinsLongNode& node, MapDrawParams& params);
    // box: the leaf's entry in its parent (null for a root leaf).
    void drawLeaf(TinsNode& leaf, std::uint32_t offset, TinsBox* box, MapDrawParams& params, bool pointsOnly,
                  PackedStyle16 key);
    // The child of the node whose offset range holds the identify target.
    std::int32_t identifyChild(const TinsInnerNode& node, std::uint32_t first,
                               const MapDrawParams& params) const;
    // The run of the deferred rows after a walk.
    void drawDeferredRows(MapDrawParams& params);
    // The walk's draw-order byte: the render context's when the data's flags
    // ask for it, else the data's base shift byte.
    static std::uint8_t walkStyleByte(const TinsDataBlock& data, const MapDrawParams& params);
    // The group reader over the data's point buffer with the data's group
    // codes for the style family.
    GroupSectionReader& prepareGroups(TinsDataBlock& data, std::uint8_t styleFamily);
    // A kind-8 node's own cells after its node children: identified, or
    // read for the frame, the search or the visitor.
    void drawGroupCells(TinsInnerNode& node, MapDrawParams& params, bool pointsOnly);

    WalkRecord walk_;
    LeafPlace leaf_;
    static constexpr std::uint32_t kMaxDepth = 128;
    // Nodes on the way down; damaged positions can point back up the tree,
    // so the depth is bounded.
    std::uint32_t depth_ = 0;
    // Nodes a walk may still enter, and the size of the data it walks.
    std::uint64_t nodeBudget_ = 0;
    std::uint64_t dataSize_ = 0;
    // The bytes a version-0 walk may still read: a sound tree reads each
    // byte of its nodes once, so damaged offsets that lead back into the
    // tree or share children cannot multiply the walk.
    std::uint64_t byteBudget_ = 0;
    // The box of the node on top of the path; its lower corner is the
    // origin of its leaves.
    const TinsBox* nodeBox_ = nullptr;
    // The data's content box: the root's box and the origin of its leaves.
    TinsBox rootBox_;
    std::array<MapNameRecord, kGroupRoom> groupNames_{};
    std::array<std::uint16_t, kGroupRoom> groupTypes_{};
    std::array<std::uint32_t, kGroupRoom> groupOffsets_{};
    os::Vector<std::uint16_t> indices_;
    os::Vector<os::Point3> pointRoom_;
    os::String text_;
    os::Vector<std::uint32_t> deferredRows_;
    std::uint8_t coarsening_ = 0;
    // Identify: the target was found in this walk; and the second walk that
    // looks into every group section for an address the first walk's choice
    // of children did not lead to (group addresses are bit positions of
    // cells, which the children's byte positions cannot place).
    bool identified_ = false;
    bool identifyScan_ = false;
    MapDecodeContext levelGeometry_;
    std::array<std::int32_t, 4> lastAttributes_{};
    DecodedObjectCache cache_;
    // Group sections: the code set of the walk's data and the reader over
    // the level geometry, the data's point buffer, the object cache and the
    // deferred rows.
    GroupCodeSet groupCodes_;
    std::optional<GroupSectionReader> groups_;
};

}  // namespace map
