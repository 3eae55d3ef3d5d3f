// What the atlas's routing operations stand on: the atlas's map count and
// per-map view records, its routing words and junction table position, the
// bit stream that holds the coverage polygons, and the opening of one
// routing map by number, which hands out that map's routing operations.
// The program's adapter answers it from the open atlas; the tests answer it
// from a fake atlas held in memory.
//
// Element ids passed to and returned by a map's operations are map-local;
// the atlas turns them into global ids (app/modules/RoutingGraph.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace app {
class JamSource;
class RouteOptions;
struct RoutePlanPoint;
}  // namespace app

namespace guidance {
class Route;
}

namespace map {
struct AtlasMapState;
class JunctionTable;
class Map;
struct RoadPoint;
class TGraph;
}  // namespace map

namespace os {
class InputStream;
class ProgressBase;
}  // namespace os

namespace routing::multimap {

// The road graph object of one map for one request (MapRoadGraph.h).
class MapRoadGraph;
// A position on a road element (RouteBuildSupport.h).
struct EdgePosition;
// The routing jam data of one map (CostAdjusters.h).
class RoutingJamData;
// Where an atlas keeps its overview and the files it lies in
// (OverviewGraphData.h).
struct OverviewLocation;
class OverviewFiles;

inline constexpr std::uint32_t kNoElement = app::RoutingGraph::kNoElement;

// The lanes at a turn from one element into the next: bit i of a mask is
// lane i counted from the left of the road's direction.
struct TurnLanes {
    // The lanes of the first element that lead into the second, and the
    // lanes of the second they reach.
    std::uint8_t fromLanes = 0;
    std::uint8_t toLanes = 0;
    // The two elements' lane counts; 0 where the map gives none.
    std::uint8_t fromCount = 0;
    std::uint8_t toCount = 0;
};

// One edge at a node, as a map's adjacency answer lists it (seven words).
struct AdjacentEdgeRecord {
    // Node kinds (flags bits 9 and 10).
    static constexpr std::uint32_t kPlainNode = 0;
    static constexpr std::uint32_t kJunction = 1;
    // A node on the map's border, to be looked up in the junction table.
    static constexpr std::uint32_t kBorderNode = 2;
    static constexpr std::uint32_t kNodeKindShift = 9;
    static constexpr std::uint32_t kNodeKindMask = 3u << kNodeKindShift;

    std::uint32_t word0 = 0;
    // The edge; map-local in a map's answer, global after the atlas.
    std::uint32_t edge = kNoElement;
    // The node at the far end, same treatment.
    std::uint32_t farNode = kNoElement;
    std::uint32_t word3 = 0;
    std::uint32_t flags = 0;
    std::uint32_t word5 = 0;
    // A third element id, same treatment.
    std::uint32_t third = kNoElement;

    std::uint32_t nodeKind() const { return (flags & kNodeKindMask) >> kNodeKindShift; }
    void setNodeKind(std::uint32_t kind) {
        flags = (flags & ~kNodeKindMask) | ((kind << kNodeKindShift) & kNodeKindMask);
    }
};
static_assert(sizeof(AdjacentEdgeRecord) == 7 * 4);

// The head of an adjacency answer: the node itself.
struct AdjacencyHead {
    // Set when the node is a junction of the atlas.
    bool junction = false;
    // -1 for a junction.
    std::uint32_t node = kNoElement;
    // Written by the atlas for a junction.
    os::Point point;
};

// The road nearest to a point (eleven words).
struct NearestRoadRecord {
    std::uint32_t element = kNoElement;
    std::uint32_t second = kNoElement;
    std::uint32_t words[8] = {};
    // Metres.
    float distance = 0.0f;
};
static_assert(sizeof(NearestRoadRecord) == 11 * 4);

// A road near a point (eleven words), one per way the road is open: words
// 0 and 1 the point of the road nearest to the point, word 2 the way's
// directed id (the road's id doubled, plus 1 against its stored way; the
// map's own, which the atlas leaves as it is), word 3 the index of the
// nearest segment counted in that way, words 4 to 7 that segment's start
// and end; the flag set for a one-way road, else the second id names the
// other way.
struct NearbyRoadRecord {
    std::uint32_t element = kNoElement;
    std::uint32_t words[8] = {};
    // The first byte of word 9: the second id counts only while it is 0.
    std::uint8_t flag = 0;
    std::uint8_t flagWordRest[3] = {};
    std::uint32_t second = kNoElement;
};
static_assert(sizeof(NearbyRoadRecord) == 11 * 4);

// One record of a map's list of named records (eight words, the name in the
// second).
struct NamedRecord {
    std::uint32_t word0 = 0;
    os::String name;
    std::uint32_t words[6] = {};
};

// A cursor over named records, owned by whoever asked for it.
class NamedRecordCursor {
public:
    virtual ~NamedRecordCursor() = default;
    // Null at the end.
    virtual const NamedRecord* current() = 0;
    // Advances and returns the new current record.
    virtual const NamedRecord* next() = 0;
};

// One road element where a plan point can begin or end a route, with the
// three nodes the map names for it: the element's start and end node and
// the node nearest to the point (-1 for one it has not).
struct EndCandidate {
    std::uint32_t element = kNoElement;
    std::uint32_t nodes[3] = {kNoElement, kNoElement, kNoElement};
};

// What a map answers for a route end: the element nearest to the point, the
// candidate elements near it, and the squared distance from the point to the
// nearest element (map units squared, as the map computes it).  Ids are
// map-local in a map's answer, global after the atlas.
struct EndCandidates {
    std::uint32_t element = kNoElement;
    // The point projected onto that element.
    os::Point point{0, 0};
    std::vector<EndCandidate> candidates;
    float distance = 0.0f;
};

// One element of a leg's path, as the searches over the map's road graph
// (routingGraph) found it: direction 1 when it is travelled from the
// element's start node to its end node as that graph names them, 0 the
// other way; the element's map-local id.
struct RoutePartElement {
    std::uint8_t direction = 1;
    std::uint32_t element = kNoElement;
};

// One entry of a map's cost query: a search arriving forward with a cost
// (kind 1) or backward (kind 2), both at the end's place; or a node of the
// map (kind 0) with the word of the overview edge that leads to it.
struct MapCostEntry {
    static constexpr std::int32_t kNode = 0;
    static constexpr std::int32_t kForward = 1;
    static constexpr std::int32_t kBackward = 2;

    std::int32_t kind = kNode;
    // Kind 0: the map-local node.
    std::uint32_t node = kNoElement;
    std::int32_t word = -1;
    // Kind 1: the cost the search arrives with.
    std::int32_t cost = -1;
};

// Where one end of a route lies in a map: the element found for it
// (map-local) and the point on it.
struct MapEndPlace {
    std::uint32_t element = kNoElement;
    os::Point point{0, 0};
};

// The routing operations of one map, in the order of the map's slots.  Ids
// are map-local.  Options may be null: the map's default request.
class RoutingMapOperations {
public:
    virtual ~RoutingMapOperations() = default;

    // Not owned; null when the map has no road graph for the request.
    virtual MapRoadGraph* routingGraph(const app::RouteOptions* options) = 0;
    virtual bool isRoutable() = 0;
    virtual std::uint32_t routingFeatureMask(const app::RouteOptions* options) = 0;
    // 0 or not 0.
    virtual std::int32_t pointEdgeTest(const os::Point& point, std::uint32_t edge, std::int32_t value) = 0;
    // Null when the map has no list of named records.
    virtual std::unique_ptr<NamedRecordCursor> namedRecordCursor() = 0;
    // As nearestRoad, with a further answer in extra; 0 when none.
    virtual std::int32_t nearestRoadEx(std::uint32_t& extra, const os::Point& point, std::int32_t kind,
                                       std::int32_t argument, NearestRoadRecord& out) = 0;
    // 0 when no road was found.
    virtual std::int32_t nearestRoad(const os::Point& point, const app::RouteOptions* options,
                                     NearestRoadRecord& out) = 0;
    // Appends the roads within radius metres open under options (null: as
    // the map's roads were last asked); 0 when none.
    virtual std::int32_t roadsNear(const os::Point& point, float radius, std::vector<NearbyRoadRecord>& out,
                                   std::int32_t value, const app::RouteOptions* options) = 0;
    virtual std::uint32_t routingParameter() = 0;
    virtual void nodePoint(std::uint32_t node, os::Point& out) = 0;
    // Fills head and appends the records of the edges at node; from is the
    // arriving edge as the atlas got it (global, or -1); the edges are those
    // open under options (null: as the map's roads were last asked).
    // Returns the number of records appended.
    virtual std::uint32_t adjacentEdges(std::uint32_t from, std::uint32_t node, AdjacencyHead& head,
                                        std::vector<AdjacentEdgeRecord>& out, std::int32_t value,
                                        const app::RouteOptions* options) = 0;
    // Where maps overlap, the edges of the map with the higher priority win.
    virtual std::uint32_t routingPriority() = 0;
    // Part bit 0 (map::RoadPoint::kSummary) fills the element's start and
    // end node.  False on failure.
    virtual bool loadElementParts(std::uint32_t element, map::RoadPoint& out, std::uint32_t parts,
                                  const app::RouteOptions* options) = 0;
    virtual std::int32_t elementAttribute(std::uint32_t element) = 0;
    virtual std::int32_t directionClass(std::uint32_t element) = 0;
    virtual std::int32_t turnRule(std::uint32_t from, std::uint32_t to, std::uint8_t& first,
                                  std::uint8_t& second, std::int32_t value) = 0;
    virtual std::int32_t turnNames(std::uint32_t from, std::uint32_t to, std::int32_t value) = 0;
    // The lanes the map stores at the turn from one directed element into
    // the next; false, out cleared, when it stores none there.
    virtual bool turnLanes(std::uint32_t from, std::uint32_t to, TurnLanes& out) = 0;

    // --- The map's own route building -------------------------------------------------

    // The route the map builds within itself between two plan points (their
    // element lists map-local), weighted with the map's jam data (null for
    // none) and polled for cancellation through progress (null for none).
    // Null when no route was found or the build was cancelled.  When
    // alternatives is given and the options ask for alternatives, the ones
    // the map finds are appended to it.
    virtual std::unique_ptr<guidance::Route> buildRoute(
        const app::RoutePlanPoint& from, const app::RoutePlanPoint& to, const app::RouteOptions* options,
        RoutingJamData* jams, os::ProgressBase* progress,
        std::vector<std::unique_ptr<guidance::Route>>* alternatives) = 0;
    // The map's own route read from the stream its route's save wrote.  Null
    // when the map has no road graph to read it against; a damaged stream
    // throws os::FormatException (or an exception derived from it).
    virtual std::unique_ptr<guidance::Route> readRoute(os::InputStream& stream) = 0;
    // Where the plan point can begin (isStart) or end a route within radius
    // (map units) of its position; argument is passed on unchanged.  1 when
    // an element was found (out filled), else 0.
    virtual std::int32_t routeEndCandidates(const app::RoutePlanPoint& point, bool isStart,
                                            std::int32_t argument, const app::RouteOptions* options,
                                            EndCandidates& out, std::int32_t radius) = 0;
    // The position of an element: the first point of its shape.  Nodes have
    // nodePoint.  False when the map has no such element.
    virtual bool elementPosition(std::uint32_t element, os::Point& out) = 0;
    // The attribute byte the map hands to the route parts of a leg; first is
    // set for the route's first leg only.
    virtual std::uint8_t routingAttributeByte(bool first) = 0;
    // The route part of one leg: the leg's elements from the start position
    // on the first one to the end position on the last one, over graph (the
    // leg's map graph of the request, or null: the map's own), with the
    // attribute byte and the first-part flag.  cost is what the search found
    // the leg to cost (its edges, the shares of its end elements and its
    // turns), which the part reports as its path cost; below 0 the map
    // works it out itself.  Null when the elements do not make a path of
    // the map or memory runs out.
    virtual std::unique_ptr<guidance::Route> routePart(MapRoadGraph* graph, const app::RouteOptions* options,
                                                       const EdgePosition& start, const EdgePosition& end,
                                                       const std::vector<RoutePartElement>& elements,
                                                       std::uint8_t attributeByte, bool firstPart,
                                                       std::int32_t cost) = 0;
    // The same, the map working the cost out.
    std::unique_ptr<guidance::Route> routePart(MapRoadGraph* graph, const app::RouteOptions* options,
                                               const EdgePosition& start, const EdgePosition& end,
                                               const std::vector<RoutePartElement>& elements,
                                               std::uint8_t attributeByte, bool firstPart);

    // The map's own cost between an end's place and a node: from {1, -1, -1,
    // cost in} the cost in plus the way from the place to the node, from {2,
    // -1, -1} the way from the node to the place; to {0, node, word}.
    // Turns are paid as the map's turn tables price them, with the jam data
    // when given.  -1 when there is no passage.
    virtual std::int32_t entryCost(const MapCostEntry& from, const MapCostEntry& to, const MapEndPlace& place,
                                   const app::RouteOptions* options, RoutingJamData* jams) = 0;
    // Binds the map's jams to its traffic location table (TMC), for its
    // area, before their statuses are asked; false, and nothing done, for
    // a map without one.
    virtual bool attachJams(app::JamSource&) { return false; }
};

// One description of the maps of an atlas: the name the user may list
// among the regions to avoid, and the file its maps lie in (the same path
// as mapFilePath gives for those maps).
struct AtlasMapDescription {
    os::String name;
    os::String path;
};

// Where a map's coverage polygons lie in the atlas bit stream.
struct CoveragePolygons {
    // Byte position of the first polygon; 0: none.
    std::uint32_t position = 0;
    std::uint32_t count = 0;
    // Bit widths of a polygon's point count and of a point's x and y.
    std::uint8_t countWidth = 0;
    std::uint8_t xWidth = 0;
    std::uint8_t yWidth = 0;
    std::int32_t xOrigin = 0;
    std::int32_t yOrigin = 0;

    bool present() const { return position != 0 && count != 0; }
};

// What the atlas's view record of one map tells routing.
struct MapViewRecord {
    os::Rect bounds{0, 0, 0, 0};
    bool routing = false;
    // Coverage coordinates are (origin + value) << (31 - precision).
    std::uint8_t precision = 0;
    CoveragePolygons coverage;

    // Takes part in the nearest-road search.
    bool isDetailedRoutingMap() const { return routing && precision > 23; }
    // Counts for the feature merge and the named records.
    bool isFineRoutingMap() const { return routing && precision > 25; }
};

class AtlasRoutingSource {
public:
    // Kinds of openMap.
    static constexpr std::uint32_t kRoutingMapsOnly = 0;
    static constexpr std::uint32_t kRoutingOrFlagMaps = 1;
    static constexpr std::uint32_t kAnyMap = 2;
    // Flags of openMap.
    static constexpr std::uint32_t kRecordUse = 1;
    static constexpr std::uint32_t kRoutingUse = 2;
    // Load modes of openMap.
    static constexpr std::uint32_t kLoadTouch = 1;
    static constexpr std::uint32_t kLoadRouting = 3;
    static constexpr std::uint32_t kLoadAll = 0xFFFF;

    virtual ~AtlasRoutingSource() = default;

    // The number of numbered maps.
    virtual std::uint32_t mapCount() = 0;
    // The view record of map n (below mapCount).
    virtual MapViewRecord viewRecord(std::uint32_t n) = 0;
    // The stored flag bits (2 to 7) of map n's record, bit 0 set when its
    // feature mask has none of the bits the request needs.
    virtual std::uint32_t featureValue(std::uint32_t n, const app::RouteOptions& options) = 0;
    // Map n opened for routing, its operations owned by the source and
    // valid until the next call for the same map; null when n is out of
    // range, the kind refuses the map or it cannot be opened.  May throw
    // os::Exception (an index the map no longer matches).
    virtual RoutingMapOperations* openMap(std::uint32_t n, std::uint32_t flags, std::uint32_t kind,
                                          std::uint32_t loadMode) = 0;
    // routingFlags bits.
    static constexpr std::uint32_t kCanRoute = 1u << 1;
    static constexpr std::uint32_t kGlobalSearch = 1u << 6;
    // Index versions from this one on may carry the atlas-level graph file.
    static constexpr std::uint32_t kGraphFileVersion = 76;

    // Bit 1: the atlas can route; bit 6: routes are built by the global
    // search.
    virtual std::uint32_t routingFlags() = 0;
    virtual std::uint32_t routingValue() = 0;
    // Where the junction table lies; 0: the atlas has none.
    virtual std::uint32_t junctionTablePosition() = 0;
    // The junction table at that position; null when there is none.  May
    // throw map::MapFormatException for a damaged table.
    virtual std::unique_ptr<map::JunctionTable> createJunctionTable() = 0;
    // A stream over the data that the coverage positions point into; null
    // when there is none.
    virtual std::unique_ptr<os::InputStream> openCoverageData() = 0;

    // Clears the given open flags (kRecordUse, kRoutingUse) in every map's
    // view record and closes the maps no longer held.  The road graph
    // objects the maps handed out are gone afterwards.
    virtual void releaseOpenFlags(std::uint32_t flags) = 0;
    // The descriptions of the atlas's maps, in the atlas's order.
    virtual void mapDescriptions(std::vector<AtlasMapDescription>& out) = 0;
    // The path of the file map n lies in (joined to the atlas folder); empty
    // when n is out of range.
    virtual os::String mapFilePath(std::uint32_t n) = 0;
    // The atlas index version.
    virtual std::uint32_t indexVersion() = 0;
    // Where the overview lies (format version and positions; 0 positions:
    // the atlas has no overview).
    virtual void overviewLocation(OverviewLocation& out) = 0;
    // The files the overview lies in; owned by the source, null when the
    // atlas has no overview.
    virtual OverviewFiles* overviewFiles() = 0;
    // The atlas-level routing graph file, made on first need when the index
    // version is at least kGraphFileVersion; owned by the atlas, null when
    // absent or unreadable.
    virtual map::TGraph* graphFile() = 0;
};

// What routing reads of the atlas's state of one map.
MapViewRecord viewRecordOf(const map::AtlasMapState& state);

// The adapter over the program's atlas (map::Atlas); null for any other map.
std::unique_ptr<AtlasRoutingSource> makeAtlasRoutingSource(map::Map& map);

// How route building finds the routing source of an open atlas: the program
// installs makeAtlasRoutingSource at start-up.  Null removes it.
using AtlasRoutingSourceFactory = std::unique_ptr<AtlasRoutingSource> (*)(map::Map& map);
void installAtlasRoutingSources(AtlasRoutingSourceFactory factory);
AtlasRoutingSourceFactory installedAtlasRoutingSources();
// Through the installed factory; null while none is installed or when the
// map is no atlas.
std::unique_ptr<AtlasRoutingSource> atlasRoutingSourceFor(map::Map& map);

}  // namespace routing::multimap
