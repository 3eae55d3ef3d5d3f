// An atlas held in memory for the tests of routing over several maps: a few
// maps with their nodes (points), edges (costs both ways), border nodes,
// priorities, precisions, feature values and coverage (their bounds, or
// polygons stored in a bit stream the way the atlas index stores them), a
// junction table that joins border nodes of different maps, and per map a
// road graph object that a test sets.
//
// Ids inside a map description are the map's local ids: node i and edge i
// of the lists.  A test that pairs a map with a road graph fake whose edge
// ids differ gives the map those ids (FakeAtlasMap::edgeIds), so that both
// name every edge alike.
//
// Adjacency answers list, for a node, every edge that can be travelled away
// from it: an edge from the node when `along`, an edge to it when `against`.
// Record words: word0 the direction (0 along, 1 against), edge, farNode,
// word3 the cost that way, flags with the far node's kind (2 for a border
// node, 1 for a node the map marks as a junction itself, else 0), word5 the
// length, third the edge's third id.
//
// The maps build their own routes: the cheapest way along their edges from
// the node nearest to the start plan point to the node nearest to the
// destination (FakeMapRoute), read such routes back from a stream with
// every element checked, answer route end candidates from the edges near a
// point, make the route part of a leg from its element list, and answer
// their cost query between an end's place and a node over the road graph
// set for them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/atlas/JunctionTable.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/multimap/data/OverviewGraphData.h"
#include "routing/testing/FakeMapRoute.h"

namespace routing::testing {

struct FakeAtlasEdge {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    // Along (from -> to) and against.
    std::uint32_t cost = 1;
    std::uint32_t backCost = 1;
    std::uint32_t length = 1;
    bool along = true;
    bool against = true;
    // The record's third id (local); -1 for none.
    std::uint32_t third = multimap::kNoElement;
    // Per-element answers of the map.
    std::int32_t attribute = 0;
    std::int32_t directionClass = 0;
    std::int32_t pointTest = 0;
};

struct FakeTurn {
    std::int32_t answer = 1;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    std::int32_t names = 0;
    // The lanes stored at the turn; none without.
    std::optional<multimap::TurnLanes> lanes;
};

struct FakeAtlasMap {
    std::vector<os::Point> nodes;
    std::vector<FakeAtlasEdge> edges;
    // Nodes the map reports with node kind 2 (the atlas looks them up).
    std::vector<std::uint32_t> borderNodes;
    // Nodes the map reports with node kind 1.
    std::vector<std::uint32_t> junctionNodes;
    std::uint32_t priority = 1;
    std::uint8_t precision = 26;
    // The view record's routing flag, and the opened map's own answer.
    bool routing = true;
    bool routable = true;
    std::uint32_t featureValue = 0;
    // Null (default): the nodes' and polygons' bounds.
    bool explicitBounds = false;
    os::Rect bounds{0, 0, 0, 0};
    // Empty: the map covers its bounds.  Points must be multiples of
    // 2^(31 - precision) to be stored exactly.
    std::vector<std::vector<os::Point>> coverage;
    // The answers of the road queries (ids local).  nearest: none when
    // nearestFound is false.
    bool nearestFound = false;
    multimap::NearestRoadRecord nearest;
    std::uint32_t nearestExtra = 0;
    std::vector<multimap::NearbyRoadRecord> nearby;
    // Turns by (from edge, to edge); a pair not listed answers 0.
    std::map<std::pair<std::uint32_t, std::uint32_t>, FakeTurn> turns;
    // Names of the map's named records, in their order (the maps keep them
    // sorted); empty: no list.
    std::vector<os::String> namedRecords;
    std::uint32_t routingParameter = 0;
    // Empty: edge i has local id i.  Otherwise the local id of edge i.
    std::vector<std::uint32_t> edgeIds;
    // What routingAttributeByte answers (the flag is recorded, not used).
    std::uint8_t attributeByte = 0;
    // How many alternatives buildRoute gives at most when asked for some
    // (each a copy of the route it found).
    std::uint32_t alternatives = 0;
    // The file the map lies in (mapFilePath).
    os::String filePath;
};

struct FakeJunction {
    // Global ids (app::RoutingGraph::makeElementId) of the member nodes, in
    // table order.
    std::vector<std::uint32_t> members;
    os::Point point;
};

struct FakeAtlasDescription {
    std::vector<FakeAtlasMap> maps;
    std::vector<FakeJunction> junctions;
    // false: the atlas has no junction table at all.
    bool hasJunctionTable = true;
    std::uint32_t junctionTableFlags = 0;
    std::uint32_t routingFlags = 0x2;
    std::uint32_t routingValue = 0;
    std::vector<multimap::AtlasMapDescription> descriptions;
    std::uint32_t indexVersion = 78;
    multimap::OverviewLocation overview;
};

class FakeJunctionTable final : public map::JunctionTable {
public:
    explicit FakeJunctionTable(std::vector<FakeJunction> junctions, std::uint32_t flags = 0);

    std::int32_t junctionOf(std::uint32_t elementId) const override;
    std::uint32_t memberIn(std::int32_t junction, std::int32_t mapNumber) const override;
    void members(std::int32_t junction, std::vector<Member>& out) const override;
    os::Point point(std::int32_t junction) const override;
    std::uint32_t flags() const override { return flags_; }
    std::uint32_t junctionCount() const override { return static_cast<std::uint32_t>(junctions_.size()); }

private:
    std::vector<FakeJunction> junctions_;
    std::map<std::uint32_t, std::int32_t> junctionOf_;
    std::uint32_t flags_;
};

// One map of the fake atlas as the atlas opens it.
class FakeRoutingMap final : public multimap::RoutingMapOperations {
public:
    explicit FakeRoutingMap(const FakeAtlasMap& description, std::int32_t mapNumber = 0);

    // Borrowed; what routingGraph answers (null by default).
    void setRoadGraph(multimap::MapRoadGraph* graph) { graph_ = graph; }
    // The local id of edge i, and the edge of a local id (-1 when none).
    std::uint32_t edgeId(std::uint32_t i) const;
    std::uint32_t edgeOf(std::uint32_t localId) const;

    multimap::MapRoadGraph* routingGraph(const app::RouteOptions* options) override;
    bool isRoutable() override { return description_.routable; }
    std::uint32_t routingFeatureMask(const app::RouteOptions* options) override;
    std::int32_t pointEdgeTest(const os::Point& point, std::uint32_t edge, std::int32_t value) override;
    std::unique_ptr<multimap::NamedRecordCursor> namedRecordCursor() override;
    std::int32_t nearestRoadEx(std::uint32_t& extra, const os::Point& point, std::int32_t kind,
                               std::int32_t argument, multimap::NearestRoadRecord& out) override;
    std::int32_t nearestRoad(const os::Point& point, const app::RouteOptions* options,
                             multimap::NearestRoadRecord& out) override;
    std::int32_t roadsNear(const os::Point& point, float radius, std::vector<multimap::NearbyRoadRecord>& out,
                           std::int32_t value, const app::RouteOptions* options) override;
    std::uint32_t routingParameter() override { return description_.routingParameter; }
    void nodePoint(std::uint32_t node, os::Point& out) override;
    std::uint32_t adjacentEdges(std::uint32_t from, std::uint32_t node, multimap::AdjacencyHead& head,
                                std::vector<multimap::AdjacentEdgeRecord>& out, std::int32_t value,
                                const app::RouteOptions* options) override;
    std::uint32_t routingPriority() override { return description_.priority; }
    bool loadElementParts(std::uint32_t element, map::RoadPoint& out, std::uint32_t parts,
                          const app::RouteOptions* options) override;
    std::int32_t elementAttribute(std::uint32_t element) override;
    std::int32_t directionClass(std::uint32_t element) override;
    std::int32_t turnRule(std::uint32_t from, std::uint32_t to, std::uint8_t& first, std::uint8_t& second,
                          std::int32_t value) override;
    std::int32_t turnNames(std::uint32_t from, std::uint32_t to, std::int32_t value) override;
    bool turnLanes(std::uint32_t from, std::uint32_t to, multimap::TurnLanes& out) override;

    // The cheapest way along the edges between the nodes nearest to the two
    // plan points (the lowest node number on equal distances); null when
    // both are the same node, no way exists or progress is cancelled.
    // Given room for alternatives and options asking for n of them
    // (RouteOptions::extra), it appends min(n, the description's
    // alternatives) copies of the route.
    std::unique_ptr<guidance::Route> buildRoute(
        const app::RoutePlanPoint& from, const app::RoutePlanPoint& to, const app::RouteOptions* options,
        multimap::RoutingJamData* jams, os::ProgressBase* progress,
        std::vector<std::unique_ptr<guidance::Route>>* alternatives) override;
    // A FakeMapRoute whose steps are the map's edges as they are travelled.
    std::unique_ptr<guidance::Route> readRoute(os::InputStream& stream) override;
    // The edge nearest to the point within radius (map units) is the head;
    // every edge within radius is a candidate, nearest first, with its start
    // and end node and the one of them nearer to the point.  With the plan
    // point's own element list only those edges count.
    std::int32_t routeEndCandidates(const app::RoutePlanPoint& point, bool isStart, std::int32_t argument,
                                    const app::RouteOptions* options, multimap::EndCandidates& out,
                                    std::int32_t radius) override;
    // The point of the edge's start node.
    bool elementPosition(std::uint32_t element, os::Point& out) override;
    std::uint8_t routingAttributeByte(bool first) override;
    // A FakeMapRoute of the listed elements; null unless each exists, may be
    // travelled that way and begins where the one before ends.  Like every
    // route operation of the fake, std::bad_alloc when memory runs out.
    // The cost is recorded, not used: the part's path cost is its steps'.
    using RoutingMapOperations::routePart;
    std::unique_ptr<guidance::Route> routePart(
        multimap::MapRoadGraph* graph, const app::RouteOptions* options, const multimap::EdgePosition& start,
        const multimap::EdgePosition& end, const std::vector<multimap::RoutePartElement>& elements,
        std::uint8_t attributeByte, bool firstPart, std::int32_t cost) override;

    // Over the road graph set with setRoadGraph (-1 without one).
    std::int32_t entryCost(const multimap::MapCostEntry& from, const multimap::MapCostEntry& to,
                           const multimap::MapEndPlace& place, const app::RouteOptions* options,
                           multimap::RoutingJamData* jams) override;
    // How often entryCost was asked.
    std::uint32_t entryCostCalls() const { return entryCostCalls_; }

    // The step of travelling local element `element` that way; false when
    // the map has no such element or it may not be travelled so.
    bool stepOf(std::uint32_t element, std::uint8_t direction, FakeRouteStep& out) const;

    // What the atlas asked last: the arriving edge of adjacentEdges.
    std::uint32_t lastFrom() const { return lastFrom_; }

    // What the route operations were asked last.
    struct RouteCall {
        std::uint32_t count = 0;
        multimap::RoutingJamData* jams = nullptr;
        os::ProgressBase* progress = nullptr;
        std::vector<std::uint32_t> fromElements;
        std::vector<std::uint32_t> toElements;
    };
    struct PartCall {
        std::uint32_t count = 0;
        multimap::MapRoadGraph* graph = nullptr;
        std::uint8_t attributeByte = 0;
        bool firstPart = false;
        std::int32_t cost = -1;
        std::vector<multimap::RoutePartElement> elements;
    };
    const RouteCall& lastRouteCall() const { return routeCall_; }
    const PartCall& lastPartCall() const { return partCall_; }
    // The flag routingAttributeByte was asked with last.
    bool lastAttributeFlag() const { return attributeFlag_; }

private:
    // The node nearest to p; -1 without nodes.
    std::uint32_t nearestNode(const os::Point& p) const;

    FakeAtlasMap description_;
    std::int32_t mapNumber_;
    multimap::MapRoadGraph* graph_ = nullptr;
    std::uint32_t entryCostCalls_ = 0;
    std::uint32_t lastFrom_ = multimap::kNoElement;
    RouteCall routeCall_;
    PartCall partCall_;
    bool attributeFlag_ = false;
};

class FakeAtlas final : public multimap::AtlasRoutingSource {
public:
    struct OpenCall {
        std::uint32_t map = 0;
        std::uint32_t flags = 0;
        std::uint32_t kind = 0;
        std::uint32_t loadMode = 0;
    };

    explicit FakeAtlas(FakeAtlasDescription description);
    ~FakeAtlas() override;

    FakeRoutingMap& map(std::uint32_t n) { return *maps_[n]; }
    void setRoadGraph(std::uint32_t n, multimap::MapRoadGraph* graph) { maps_[n]->setRoadGraph(graph); }
    // Opening map n throws os::Exception (as an atlas whose index is out of
    // date does), or finds nothing.
    void setOpenThrows(std::uint32_t n, bool throws);
    void setMissing(std::uint32_t n, bool missing);
    const std::vector<OpenCall>& openCalls() const { return openCalls_; }
    // The global id of node / edge i of map n.
    std::uint32_t nodeId(std::uint32_t n, std::uint32_t node) const;
    std::uint32_t edgeId(std::uint32_t n, std::uint32_t edge) const;
    // The global id of junction k.
    static std::uint32_t junctionId(std::uint32_t k);
    const FakeAtlasDescription& description() const { return description_; }
    // The bit stream the coverage polygons were stored in.
    const std::vector<std::uint8_t>& coverageData() const { return coverageData_; }

    std::uint32_t mapCount() override { return static_cast<std::uint32_t>(maps_.size()); }
    multimap::MapViewRecord viewRecord(std::uint32_t n) override { return records_[n]; }
    std::uint32_t featureValue(std::uint32_t n, const app::RouteOptions& options) override;
    multimap::RoutingMapOperations* openMap(std::uint32_t n, std::uint32_t flags, std::uint32_t kind,
                                            std::uint32_t loadMode) override;
    std::uint32_t routingFlags() override { return description_.routingFlags; }
    std::uint32_t routingValue() override { return description_.routingValue; }
    std::uint32_t junctionTablePosition() override { return description_.hasJunctionTable ? 1 : 0; }
    std::unique_ptr<map::JunctionTable> createJunctionTable() override;
    std::unique_ptr<os::InputStream> openCoverageData() override;
    void releaseOpenFlags(std::uint32_t flags) override { releasedFlags_.push_back(flags); }
    void mapDescriptions(std::vector<multimap::AtlasMapDescription>& out) override {
        out = description_.descriptions;
    }
    os::String mapFilePath(std::uint32_t n) override;
    std::uint32_t indexVersion() override { return description_.indexVersion; }
    void overviewLocation(multimap::OverviewLocation& out) override { out = description_.overview; }
    multimap::OverviewFiles* overviewFiles() override { return overviewFiles_; }
    map::TGraph* graphFile() override { return graphFile_; }

    // Borrowed; what overviewFiles and graphFile answer (null by default).
    void setOverviewFiles(multimap::OverviewFiles* files) { overviewFiles_ = files; }
    void setGraphFile(map::TGraph* graph) { graphFile_ = graph; }
    // The flags of every releaseOpenFlags call, in order.
    const std::vector<std::uint32_t>& releasedFlags() const { return releasedFlags_; }

private:
    void storeCoverage(std::uint32_t n);

    FakeAtlasDescription description_;
    std::vector<std::unique_ptr<FakeRoutingMap>> maps_;
    std::vector<multimap::MapViewRecord> records_;
    std::vector<bool> throws_;
    std::vector<bool> missing_;
    std::vector<OpenCall> openCalls_;
    std::vector<std::uint8_t> coverageData_;
    std::vector<std::uint32_t> releasedFlags_;
    multimap::OverviewFiles* overviewFiles_ = nullptr;
    map::TGraph* graphFile_ = nullptr;
};

}  // namespace routing::testing
