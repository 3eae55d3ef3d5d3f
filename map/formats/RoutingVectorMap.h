// The vector maps that carry a road graph (header word at 92 not zero):
// header versions 19 to 21, and 22 with the traffic location part.  Opening
// reads the header and its extension, the section table and the
// additional-index directory, takes the shared road graph of the map's
// release and builds the map's sections over it; the graph's further tables
// wait for load.
//
// Routes come from the routing engine through a hook it installs.  The road
// queries that walk the graph's spatial index, its rings of cells or its
// street grid use the readers the routing engine installs for them
// (RoadSpatialIndex.h); without those they find no roads.  The slots whose
// arguments cannot carry what the queries answer (matchRoads, snapToRoad,
// findNearestRoad, findRoadsNear, describeEdge) still answer as a map
// without a road network.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/memory/RefObject.h"
#include "map/formats/RoadPoint.h"
#include "map/formats/RoadPointQueries.h"
#include "map/formats/RoutingEdgeQueries.h"
#include "map/formats/RoutingTmcIndex.h"
#include "map/formats/StreetExpansion.h"
#include "map/formats/TmcLocationTables.h"
#include "map/formats/VectorMapBase.h"
#include "map/sections/DirectedEdgeView.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/MapJamsReader.h"
#include "map/sections/MapSectionContext.h"
#include "map/sections/RoadGraphData.h"
#include "map/sections/RoadGraphSection.h"
#include "map/sections/RoadSpatialIndex.h"
#include "map/sections/RoutingProfileSection.h"

namespace graphics {
class MapViewportSeam;
}

namespace map {

class RoadLayerFilter;
class RoadSearchIterator;
class RoadVisitor;
class RoutingVectorMap;
class TrafficProvider;
struct SnapRequest;
struct SnapResult;

// What the routing engine does for a routing map: build a route and read a
// stored route part.  Without a hook a routing map gives no route.
class RoutingMapRouteHook {
public:
    virtual ~RoutingMapRouteHook() = default;
    virtual app::RouteResult& buildRoute(RoutingVectorMap& map, app::RouteResult& result,
                                         const app::RouteOptions* options) = 0;
    virtual std::unique_ptr<app::RouteObject> readRoutePart(RoutingVectorMap& map,
                                                            os::InputStream& stream) = 0;
};

class RoutingVectorMap : public virtual VectorMapBase {
public:
    // One entry of the section table: a map offset (0: the section is
    // absent) and a length.
    struct SectionEntry {
        std::uint32_t position = 0;
        std::uint32_t length = 0;
        bool operator==(const SectionEntry&) const = default;
    };
    using SectionTable = std::array<SectionEntry, 8>;
    using OutlineRecord = std::array<std::uint8_t, 176>;
    using Directory = std::array<std::uint8_t, 32>;

    // What open has loaded: the graph header and its first table (bits 2
    // and 3); load adds the graph's further tables (bits 0, 1 and 4).
    static constexpr std::uint32_t kOpenedSections = 0x0C;
    static constexpr std::uint32_t kGraphTables = 0x13;
    // The byte of the outline record that takes the graph's coordinate bits.
    static constexpr std::size_t kOutlineCoordinateBits = 160;

    explicit RoutingVectorMap(MapFileLocation& location);
    ~RoutingVectorMap() override;

    static Map* create(MapFileLocation& location) { return new RoutingVectorMap(location); }

    // Installed by the routing engine at start (not owned); null removes it.
    static void setRouteHook(RoutingMapRouteHook* hook);
    static RoutingMapRouteHook* routeHook();

    // False when the map cannot be opened: no texts in any language it may
    // show, no additional-index directory, or a damaged graph.  A header,
    // extension, section table or directory outside the file throws
    // MapFormatException.
    bool open(std::uint32_t loadFlags) override;
    // Flags with any of kGraphTables load the graph's further tables once;
    // their exceptions pass on and a later load tries again.
    bool load(std::uint32_t loadFlags) override;

    void getGraphDataRef(os::RefPtr<os::RefObject>& out) override;
    void getSectionContextRef(os::RefPtr<os::RefObject>& out) override;
    // The graph's coordinate bits; 31 without a graph.
    std::int32_t getGraphLevel() override;
    bool hasVectorContent() override { return true; }
    bool hasModelFlag3() override { return false; }
    // Texts are decoded with the graph's first table.
    bool readString(std::int32_t ref, os::String& out, std::uint16_t languageId) override;
    // The text of ref in the language the map was opened in, then in each
    // further language of the graph's text area that has one.  False when
    // the first cannot be read.
    bool localizedNames(std::int32_t ref, os::LocalizedNames& out) override;

    // Through the route hook.
    std::unique_ptr<app::RouteObject> readRoutePart(os::InputStream& stream) override;
    app::RouteResult& buildRoute(app::RouteResult& result, const app::RouteOptions* options) override;

    // Draws the roads without a layer filter.
    void draw(MapRenderContextSeam& context, std::int32_t value) override;
    // Answered as a map without a road network for now.
    bool drawCoverage(MapRenderContextSeam& context, std::uint32_t colour) override;
    bool decodeObjects(std::uint32_t offset, ObjectInfo& info, const os::Point& reference,
                       std::int32_t referenceCosine, std::uint32_t flags) override;
    os::StreamSource* locateNamePrefixIndex(std::int32_t& offset) override;
    os::StreamSource* locateKindIndex(std::int32_t& offset, std::int32_t& kind) override;
    std::int32_t matchRoads(const os::Point* points, std::uint32_t count, RoadMatch* out) override;
    std::int32_t snapToRoad(const os::Point& point, std::int32_t viewLevel, RoadMatch& out) override;
    std::int32_t findNearestRoad(const os::Point& point, std::int32_t radius, RoadMatch& out) override;
    std::int32_t findRoadsNear(const os::Point& point, std::int32_t radius, std::vector<RoadMatch*>& out,
                               std::int32_t limit) override;
    std::int32_t getElementIdBits() override;
    std::int32_t countGraphElements(std::int32_t a, std::int32_t b) override;
    std::int32_t describeEdge(std::int32_t a, std::int32_t localId, EdgeInfo& out,
                              std::int32_t value) override;
    // The outline, under the names the map interface gives these slots.
    bool hasGraphTable() override { return hasOutline(); }
    void drawGraphTable(MapRenderContextSeam& context, std::int32_t value) override {
        fillOutline(context, value);
    }
    GraphTableReader* createGraphTableReader() override { return outlineIterator(); }

    // --- the outline ---
    // Whether the outline record locates rings.
    bool hasOutline() const;
    // A new reader on the first ring (the caller owns it); null without an
    // outline, without rings, or when memory runs out.  An outline whose
    // widths no file can hold throws MapFormatException.
    GraphTableReader* outlineIterator();
    // Fills every ring that the context can see with value.  A ring that
    // the clip rectangle does not fully span is cut to it first, the clip
    // moved to the ring's side of the 180-degree meridian.
    void fillOutline(MapRenderContextSeam& context, std::int32_t value);
    // Appends the rings cut to area and then makes area the bounds of what
    // was appended (the empty rectangle when nothing was).
    void clipOutline(os::Rect& area, PolygonList& rings);

    // --- routing map operations ---
    // What the map can do for a request: bit 0 when it cannot route it (no
    // request bit in its capability mask); bits 2 and 3 the graph's two
    // capability bytes, 4 graph version 27 on, 5 conditional rules; bits 6
    // and 7 when the graph carries the profiles of the second option and of
    // route type 2.  Applies parameters to the map's road section.
    std::uint32_t routingFeatureMask(const app::RouteOptions* parameters);
    // The request bits the map's graph serves.
    std::uint32_t routingCapabilityMask();
    // A section weighing the graph for one request (owned by the caller,
    // which gives it up before the map); null without a graph or when memory
    // runs out.  The streams it reads are made on the first call and shared
    // by the later ones.
    RoutingProfileSection* createRoutingSection(const app::RouteOptions* parameters) override;
    // A section like the map's own, its caches included, under a request of
    // its own, for queries that must not change the request of the section
    // drawing walks; the same terms as createRoutingSection.
    std::unique_ptr<RoadGraphSection> createQuerySection(const app::RouteOptions* parameters);
    // The low word of the graph stamp as a little-endian word; false (and
    // nothing written) without a graph or a stamp.
    bool writeGraphStamp(os::OutputStream& stream) override;
    // The position of the map's routing tile data, and a copy of the map's
    // source to read it through (owned by the caller); null without a graph
    // or a stamp.
    os::StreamSource* graphStamp(std::uint64_t& out) override;
    // The types of the map's additional index (owned by the caller); null
    // when the map has no such index.
    ObjectKindCursor* objectTypes();
    // The body every map class shares for three queries it has nothing for.
    static std::int32_t emptyQuery(std::uint32_t& out);
    // A text of the road graph in language.
    bool getText(std::int32_t textId, os::String& out, std::uint16_t language);
    // The entry count of the additional index.
    std::uint32_t additionalIndexCount() const { return mapWord_; }
    // The map's copy of the additional-index directory, null when the map
    // has none; position (when given) receives the directory's position.
    const Directory* additionalIndexDirectory(std::uint64_t* position) const;
    std::uint32_t getRoutingFeatures(const app::RouteOptions* parameters) override {
        return routingFeatureMask(parameters);
    }
    std::uint32_t getRoutingGraphFlags() override { return routingCapabilityMask(); }
    // Its edges, which the road search finds.
    std::uint32_t elementCount() override;
    TypeCursor* createTypeCursor() override { return objectTypes(); }

    // --- junctions ---
    // Edges are directed ids: 2e is edge e travelled the stored way, 2e + 1
    // against it.
    struct LaneSign {
        std::uint8_t kind = 0;
        std::uint16_t value = 0;
        std::uint16_t distance = 0;
        os::String text;
    };
    struct SignpostItem {
        std::vector<os::String> texts;
        std::vector<LaneSign> lanes;
    };
    // The two junction values of the turn from one edge to the next; false
    // only for a forbidden turn.  A pair without junction data is allowed
    // with both values 0.
    bool turnInfo(std::uint32_t from, std::uint32_t to, std::uint8_t& first, std::uint8_t& second,
                  const app::RouteOptions* parameters);
    // Appends the signposts standing at the turn (lane signs that carry no
    // guidance left out, items left empty dropped); the size of list.
    std::uint32_t junctionSignposts(std::uint32_t from, std::uint32_t to, std::vector<SignpostItem>& list);
    // The lanes stored at a turn: lane items of the junction's signpost
    // groups.  One of kind kLaneConnectionKind gives the lanes of the from
    // edge that lead into the to edge (value bits 0-7, bit i lane i counted
    // from the left) and the lanes of the to edge they reach (bits 8-15);
    // one of kind kLaneCountKind the two edges' lane counts (bits 0-7 the
    // from edge's, 8-15 the to edge's).
    static constexpr std::uint16_t kLaneConnectionKind = 1;
    static constexpr std::uint16_t kLaneCountKind = 2;
    struct TurnLanes {
        std::uint8_t fromLanes = 0;
        std::uint8_t toLanes = 0;
        std::uint8_t fromCount = 0;
        std::uint8_t toCount = 0;
    };
    // False, out cleared, when the turn carries no lane connection, is
    // forbidden or names an edge beyond the graph.
    bool turnLanes(std::uint32_t from, std::uint32_t to, TurnLanes& out);
    // turnInfo for the parameters last applied.
    std::int32_t getEdgePair(std::int32_t a, std::int32_t b, std::uint8_t& out1, std::uint8_t& out2,
                             std::int32_t value) override;
    // The number of signposts at the turn from a to b; c is not used.
    std::int32_t connectElements(std::int32_t a, std::int32_t b, std::int32_t c) override;

    // --- edge and node queries ---
    // Ids are directed edge ids (2e: edge e as stored, 2e + 1: against
    // it) and node numbers.  Null parameters apply nothing: the request
    // last applied to the map's section stays.
    //
    // The parts of the directed edge that `what` asks for (RoadPoint's part
    // bits), read under params.  False for an id beyond the edges, for a
    // composite edge unless `what` admits its layout, and when a polyline
    // array cannot be had; parts not asked for stay as they were.
    bool edgeAttributes(std::uint32_t edge, RoadPoint& out, std::uint32_t what,
                        const app::RouteOptions* params);
    // The node and, into edges (room for capacity entries, null for none),
    // the directed edges that leave it under params (null: the default
    // request, shortest route).  Returns the entries written; 0 for a node
    // beyond the graph.
    std::uint32_t readNodeWithEdges(std::uint32_t node, RoutingNode& out, RouteEdgeEntry* edges,
                                    std::uint32_t capacity, const app::RouteOptions* params);
    // (0, 0) for a node beyond the graph.
    void nodePosition(std::uint32_t node, os::Point& out);
    // Hands out the border nodes one by one, last first; restart -1 fills
    // the list again.  -1 when it is empty.
    std::int32_t nextPendingNode(std::int32_t restart, os::Point& out);
    // Of the edge's information word: bits 6-10 for an even id, 11-15 for
    // an odd one; 0 for an id beyond the edges.
    std::uint8_t edgeDirectionValue(std::uint32_t edge);
    // Null when the graph carries no condition rules.  It must not outlive
    // the map.
    std::unique_ptr<ConditionIterator> createConditionIterator();
    // One list of names per extra name of the edge details at
    // detailsOffset (0: none), appended to names.
    void getStreetNames(std::uint32_t detailsOffset, std::vector<os::LocalizedNames>& names);
    // Reads count edge ids of `bits` bits and appends the polyline of the
    // road they form, each edge joined to the chain at a shared end; the
    // chain stops at the first edge that cannot be read or does not join.
    // The reader is left behind the ids.
    void readRoadChain(std::uint32_t count, std::uint32_t bits, os::BitReader& reader,
                       std::vector<os::Point>& out);
    // The ranges of house numbers lie along road chains.
    void readRoutingBlock(std::uint32_t count, std::uint32_t width, os::BitReader& reader,
                          std::vector<os::Point>& out) override;
    // Gives found its information record (its ids) and, when it asks for
    // its points (FoundObject::kWantNamedPoints), its geometry, read from
    // objects (the map's own stream when null) at the bit offset that is
    // its first id.  0 when the object has no id, else 1.
    std::int32_t completeFoundObject(FoundObject& found, os::InputStream* objects);
    // The points of the object whose record starts at bit found.objectId[0]
    // of objects: a count and coordinates relative to the map's corner.
    virtual void readObjectPolyline(os::InputStream& objects, const FoundObject& found,
                                    std::vector<os::Point>& out);
    // The slots of these queries; value stands for the routing parameters,
    // and is not used.
    void getElementPoint(std::int32_t localId, os::Point& out) override {
        nodePosition(static_cast<std::uint32_t>(localId), out);
    }
    // nextPendingNode; the slot has no room for the node's point.
    std::int32_t nextGraphElement(std::int32_t element, std::int32_t& out) override;
    bool loadElementParts(std::int32_t localId, RoadPoint* data, std::uint32_t parts,
                          std::int32_t value) override;
    std::int32_t getElementValue(std::int32_t localId) override {
        return edgeDirectionValue(static_cast<std::uint32_t>(localId));
    }

    // --- road enumeration, drawing and road point queries ---
    // The road walk over the map's road graph section and spatial index,
    // flat or 3D, after parameters (null: none) are applied to the section.
    // Walks nothing without a spatial index.
    void enumerateRoads(RoadVisitor& visitor, const app::RouteOptions* parameters);
    void enumerateRoads3D(RoadVisitor& visitor, const app::RouteOptions* parameters);
    // Roads are drawn in pass 1 of views at scale level 6 or finer, by the
    // context's road drawing visitor (nothing while it offers none); filter
    // (may be null) narrows them to a layer's area.
    void draw(MapRenderContextSeam& context, const RoadLayerFilter* filter);
    // The segments with a point within radius metres of point, both
    // directions of edges that have two; true when one was found.
    bool segmentsNear(const os::Point& point, float radius, std::vector<RoadSegmentRecord>& out,
                      const app::RouteOptions* parameters);
    // The same over another section of the map's road graph (one that
    // createRoutingSection made), under the request its owner applied to
    // it: the map's own section, which drawing walks, keeps its request.
    bool segmentsNear(const os::Point& point, float radius, std::vector<RoadSegmentRecord>& out,
                      MapGraphSection& section);
    // The road point nearest to point for a request: segments against the
    // request's heading (heading class 2) count as farther, and of a divided road only the
    // carriageway on the map's driving side counts.
    bool nearestRoadPoint(const os::Point& point, const app::RouteOptions* parameters,
                          NearestPointResult& out);
    // The road nearest on screen to map point, within 50 pixels (scaled) of
    // it and inside what the view shows of screenArea; height gets the
    // height at which the road passes under the point.
    bool nearestRoadToScreenPoint(std::int32_t& height, const os::Point& point,
                                  const graphics::MapViewportSeam& viewport, const os::Rect& screenArea,
                                  NearestPointResult& out);

    // --- nearest road, snapping and the road search ---
    // The roads within radius metres of (x, y) whose type {1, road category}
    // the selection admits (null admits every type); the levels do not
    // matter.  Null unless the selection admits roads, the header version
    // is 20 or more and the additional index has entries, and when no road
    // is there.  The list's objects are decoded on demand; it must not
    // outlive the map.
    MapObjectList* findObjectsNear(const NearLevels& levels, std::int32_t x, std::int32_t y,
                                   std::int32_t radius, ObjectSelection* selection) override;
    FoundObjectIterator* searchObjects(SearchRequest& request) override;
    // The roads around the request's center, nearest first; null when the
    // header version is below 20, the additional index has no entries, the
    // request has text that the map cannot search, its type selection
    // admits no road class, or the map has no ring walker.  Owned by the
    // caller; it must not outlive the map.
    RoadSearchIterator* searchNear(const SearchRequest& request);
    // Whether no passable road lies nearer to point than the directed
    // edge's road.  Null parameters, or vehicle class 7, stand for the
    // default request.
    bool isNearestRoad(const os::Point& point, std::uint32_t directedEdge,
                       const app::RouteOptions* parameters);
    // isNearestRoad for the directed edge localId under the default
    // request: 1 or 0.
    std::int32_t findElementNear(const os::Point& point, std::int32_t localId, std::int32_t radius) override;
    // The directed edges on which the request's position may lie, appended
    // to result's candidates: the first of the request's own edges that the
    // position projects on, else every edge within radius.  False without
    // a projection.
    bool snapPosition(const SnapRequest& request, std::int32_t radius, const app::RouteOptions* parameters,
                      SnapResult& result);
    // The additional index has no stored layout, so its entry count stays
    // 0 and the road searches never answer on real maps; tests set it.
    void setMapWordForTesting(std::uint32_t count) { mapWord_ = count; }

    // --- travel cost ---
    // A position on an edge, as a projection gave it: the projected point
    // and four further words (height, segment, metres along, metres off).
    struct EdgePosition {
        std::uint32_t edge = 0;
        os::Point point;
        std::array<std::int32_t, 4> words{};
    };
    struct EdgePositionGroup {
        os::Point reference;
        std::vector<EdgePosition> positions;
    };
    // Where a travel cost starts or ends: a node (kNode, optionally bound
    // to one of its edges), or groups of edge positions (kStartGroups for
    // the start, kEndGroups for the end).
    struct TravelPosition {
        static constexpr std::int32_t kNode = 0;
        static constexpr std::int32_t kStartGroups = 1;
        static constexpr std::int32_t kEndGroups = 2;
        std::int32_t kind = kNode;
        std::uint32_t node = 0;
        std::int32_t restrictedEdge = -1;
        std::vector<EdgePositionGroup> groups;
    };

    // The cost of the cheapest local path from start to end in the path
    // search's units; -1 when none is found.  Vehicle class 7 (or no
    // parameters) travels with the default parameters.  A provider that
    // cannot weigh edges is left out.  Node to node there is never a path:
    // the graph gives no direct cost between two nodes.
    std::int32_t travelCost(const TravelPosition& start, const TravelPosition& end,
                            const app::RouteOptions* parameters, TrafficProvider* provider);

    // Appends n candidates; storage too small grows to twice the count when
    // n is below it, else to n more than the count.
    static void appendCandidates(std::vector<RouteCandidate>& to, const RouteCandidate* items, std::size_t n);
    static void appendCandidates(std::vector<RouteCandidate>& to, const std::vector<RouteCandidate>& from);
    // A candidate for every outgoing (incoming) edge of node that the index
    // can carry one on; returns how many were appended.
    static std::uint32_t collectNodeCandidates(MapGraphSection& section, RoadSpatialIndex& index,
                                               std::uint32_t node, bool incoming,
                                               std::vector<RouteCandidate>& out);
    // The smallest distance between the reference points of the two sets,
    // as cost: in traffic mode 0 the time at 140 km/h in 1/16 s, otherwise
    // whole metres; at least 1.  -1 when a set is empty.
    static std::int32_t travelLowerBound(const std::vector<RouteCandidate>& a,
                                         const std::vector<RouteCandidate>& b);

    // --- street geometry and street addresses ---
    // The polylines of the named street, one per edge, appended to out; the
    // road network's names decide what belongs to it (the street's name and
    // its owner's name, both exact).  Only the variant with traffic
    // locations keeps street references: this one appends nothing.
    virtual void collectStreetGeometry(std::uint32_t limit, MapObject& street,
                                       std::vector<std::vector<os::Point>>& out, StreetSeeds& seeds);
    // The addresses stored with the street that the request matches: whole
    // matches into exact, the others into other, each made on first use.
    // Nothing in this variant.
    virtual void listStreetAddresses(MapObject& street, SubObjectFilter& request, FoundObjectIterator*& exact,
                                     FoundObjectIterator*& other);

    // --- jams ---
    // The traffic location codes of the map's roads (header word 112, see
    // RoutingTmcIndex.h): the table that routing hands to the traffic
    // sources, and the point of a code by direction.  Null and {0, 0} for
    // a map without codes.  A route keeps the shared table of the map it
    // was built on, since it may outlive the map.
    RoutingTmcIndex* tmcLocationIndex() const { return tmcIndex_.get(); }
    std::shared_ptr<RoutingTmcIndex> sharedTmcLocationIndex() const { return tmcIndex_; }
    TmcLocationTable* getTmcLocationTable() override;
    void lookupTmcLocation(TmcLocation& out, std::uint32_t locationCode) override;

    // jams packets for graph versions up to 26, overlay packets from 27 on;
    // null without a graph or when memory runs out.
    JamsPacketReader* createJamsReader(const os::String& name);

    // --- what open built ---
    // Null before a successful open reached them.
    RoadGraphData* graph() const { return graph_ ? &graph_->data() : nullptr; }
    MapSectionContext* sectionContext() const { return sectionContext_.get(); }
    GraphStreamSet* streamSet() const { return streams_.get(); }
    RoadGraphSection* roadSection() const { return roadSection_.get(); }
    DirectedEdgeView* directedView() const { return directedView_.get(); }
    // Null while no spatial index reader is installed.
    RoadSpatialIndex* spatialIndex() const { return spatialIndex_.get(); }
    bool sectionTablePresent() const { return sectionTablePresent_; }
    const SectionTable& sectionTable() const { return sectionTable_; }
    std::uint64_t directoryPosition() const { return directoryPosition_; }
    const Directory& directory() const { return directory_; }
    const OutlineRecord& outlineRecord() const { return outline_; }
    bool optionFlag() const { return optionFlag_; }
    std::uint32_t loadedSections() const { return loadedSections_; }
    // The entry count of the additional index; the index has no stored
    // layout yet, so this stays 0.
    std::uint32_t mapWord() const { return mapWord_; }

protected:
    // For RoutingVectorMapTmc, which constructs VectorMapBase itself.
    RoutingVectorMap();

private:
    struct StreamSetRelease {
        void operator()(GraphStreamSet* set) const { set->release(); }
    };

    bool build(std::uint32_t loadFlags, os::InputStream& graphStream);

    os::RefPtr<RoadGraphDataRef> graph_;
    os::RefPtr<MapSectionContext> sectionContext_;
    std::unique_ptr<GraphStreamSet, StreamSetRelease> streams_;
    std::unique_ptr<RoadGraphSection> roadSection_;
    std::unique_ptr<DirectedEdgeView> directedView_;
    std::unique_ptr<RoadSpatialIndex> spatialIndex_;
    bool sectionTablePresent_ = false;
    SectionTable sectionTable_{};
    std::uint64_t directoryPosition_ = 0;
    Directory directory_{};
    OutlineRecord outline_{};
    bool optionFlag_ = false;
    std::uint32_t loadedSections_ = 0;
    std::uint32_t mapWord_ = 0;
    std::shared_ptr<RoutingTmcIndex> tmcIndex_;

    // routing map operations
    std::unique_ptr<GraphStreamSet, StreamSetRelease> routingStreams_;

    // edge and node queries
    // The border nodes nextPendingNode has still to hand out.
    std::vector<std::uint32_t> pendingNodes_;

    // nearest road, snapping and the road search

    // street geometry and street addresses

    // jams
};

// Header version 22: adds the traffic location part.
class RoutingVectorMapTmc : public RoutingVectorMap, public TmcLocationTables {
public:
    explicit RoutingVectorMapTmc(MapFileLocation& location);

    static Map* create(MapFileLocation& location) { return new RoutingVectorMapTmc(location); }

    bool tmcCheck(const MapObject&) override { return true; }
    // The map's own table, as the lower version has it.
    TmcLocationTable* getTmcLocationTable() override { return RoutingVectorMap::getTmcLocationTable(); }
    void lookupTmcLocation(TmcLocation& out, std::uint32_t locationCode) override {
        RoutingVectorMap::lookupTmcLocation(out, locationCode);
    }

    void collectStreetGeometry(std::uint32_t limit, MapObject& street,
                               std::vector<std::vector<os::Point>>& out, StreetSeeds& seeds) override;
    void listStreetAddresses(MapObject& street, SubObjectFilter& request, FoundObjectIterator*& exact,
                             FoundObjectIterator*& other) override;
    // A first point (the found object's position, unless it is (0, 0)),
    // then the points of a chain of nodes.
    void readObjectPolyline(os::InputStream& objects, const FoundObject& found,
                            std::vector<os::Point>& out) override;
};

}  // namespace map
