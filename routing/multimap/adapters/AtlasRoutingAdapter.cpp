// The atlas routing source over the program's atlas: its map table and view
// records, its index header, the junction table of its index, and its maps
// opened through Atlas::getMap.  A map's routing operations are the Map
// slots that the slot table at the top of map/formats/Map.h names for them;
// on a routing map (map::RoutingVectorMap) the road graph, the road queries,
// the adjacency and the route operations answer from the map's road graph
// section, its road point queries and its own route hook.  Any other map
// answers as a map that finds nothing.
//
// The map-level answers (adjacency, nearest road, roads near, route end
// candidates, element parts) keep the section's own orientation of an
// edge; the road graph object (SectionRoadGraph) shows every edge turned
// round, and the route part of a leg, whose elements come from searches
// over that object, turns their directions and positions back.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "app/route/JamSource.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteRecords.h"
#include "app/route/RouteResult.h"
#include "base/geometry/MapUnits.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "guidance/route/Route.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasGroups.h"
#include "map/atlas/AtlasJunctionTable.h"
#include "map/formats/RoadPoint.h"
#include "map/formats/RoadPointQueries.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/MapGraphSection.h"
#include "map/sections/RoadGraphSection.h"
#include "map/sections/TGraph.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/multimap/data/OverviewGraphData.h"
#include "routing/multimap/mapgraphs/CostAdjusters.h"
#include "routing/multimap/mapgraphs/InMapCost.h"
#include "routing/multimap/mapgraphs/SearchEdge.h"
#include "routing/multimap/mapgraphs/SectionRoadGraph.h"
#include "routing/route/EngineRoute.h"
#include "routing/route/RouteBuildJob.h"
#include "routing/route/RouteEnds.h"
#include "routing/route/RouteList.h"
#include "routing/route/RouteSection.h"
#include "routing/search/MapGraphSource.h"

namespace routing::multimap {

namespace {

// A map's routing jam data as the per-map engine asks a jam source.  Both
// speak the same kinds (4 closed, 5 nothing known) for the same directed
// element references.
class AdapterJamSource final : public app::JamSource {
public:
    explicit AdapterJamSource(RoutingJamData& data) : data_(data) {}
    std::int32_t status(std::uint32_t ref, std::int32_t& a, std::int32_t& b) override {
        a = 1;
        b = 1;
        return data_.jamFactor(ref, a, b);
    }
    bool hasInfo(std::uint32_t ref) override {
        std::int32_t a = 1;
        std::int32_t b = 1;
        return data_.jamFactor(ref, a, b) != kNoInfo;
    }
    std::int32_t statusForDelay(std::uint32_t delayedCost, std::uint32_t baseCost) override {
        return delayedCost > baseCost ? kFree - 1 : kFree;
    }
    void attach(app::LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override {
        std::uint32_t out = 0;
        data_.stamp(out);
        return out;
    }
    bool isActive(std::int32_t) override { return true; }

private:
    RoutingJamData& data_;
};

// A route object of the map's own as the route interface, or null.
std::unique_ptr<guidance::Route> adapterRouteOf(std::unique_ptr<app::RouteObject> made) {
    auto* route = dynamic_cast<guidance::Route*>(made.get());
    if (route == nullptr) return nullptr;
    made.release();
    return std::unique_ptr<guidance::Route>(route);
}

bool adapterPassable(const map::EdgeRecord& edge, std::uint32_t bit) {
    return !edge.isNewerComposite() && !edge.isOlderComposite() && edge.cost >= 0 && (edge.flags & bit) != 0;
}

std::int32_t adapterSegmentCount(map::MapGraphSection& section, const map::EdgeRecord& edge) {
    std::vector<os::Point3> points;
    section.edgePolyline3D(edge, points);
    return static_cast<std::int32_t>(points.size());
}

// The section's seed candidate of a position of the road graph object on
// element e (SectionRoadGraph's orientation: offsets count from the
// section's end of the element, segment s ends at point s of the turned
// shape).
SeedCandidate adapterCandidate(map::MapGraphSection& section, std::uint32_t e, const EdgePosition& position) {
    SeedCandidate c;
    MapGraphSource source(section);
    source.element(e, c.element);
    map::EdgeRecord record;
    section.readEdge(e, record);
    const std::int32_t points = adapterSegmentCount(section, record);
    c.query = position.point;
    c.projected = position.pointWithHeight;
    // Both name a segment by the point that ends it in their own order of
    // the points: the turned shape's segment that ends at its point s (from
    // point s - 1) is the section's that ends at point n - s.
    c.segment = std::clamp(points - position.segment, 1, std::max(points - 1, 1));
    c.along = SectionRoadGraph::toSectionOffset(position.offset, c.element.length());
    c.offRoad = position.further;
    return c;
}

// One map of the atlas seen through its routing slots.
class AtlasMapSlots final : public RoutingMapOperations {
public:
    // Gives up the road graph object and the road queries' section, which
    // must go before their map.
    void dropGraph() {
        graph_.reset();
        hasGraphOptions_ = false;
        querySection_.reset();
    }

    void bind(map::Map* map, std::int32_t mapNumber) {
        if (map != map_) dropGraph();
        map_ = map;
        mapNumber_ = mapNumber;
        routing_ = dynamic_cast<map::RoutingVectorMap*>(map);
    }

    MapRoadGraph* routingGraph(const app::RouteOptions* options) override {
        if (routing_ == nullptr || routing_->roadSection() == nullptr) return nullptr;
        const app::RouteOptions wanted = options != nullptr ? *options : app::RouteOptions();
        if (graph_ && hasGraphOptions_ && graphOptions_ == wanted) return graph_.get();
        dropGraph();
        std::unique_ptr<map::MapGraphSection> section(routing_->createRoutingSection(&wanted));
        if (!section) return nullptr;
        graph_.reset(new (std::nothrow) SectionRoadGraph(std::move(section)));
        if (!graph_) return nullptr;
        graphOptions_ = wanted;
        hasGraphOptions_ = true;
        return graph_.get();
    }
    bool isRoutable() override { return map_->hasRoutingGraph(); }
    std::uint32_t routingFeatureMask(const app::RouteOptions* options) override {
        return map_->getRoutingFeatures(options);
    }
    std::int32_t pointEdgeTest(const os::Point& point, std::uint32_t edge, std::int32_t value) override {
        return map_->findElementNear(point, static_cast<std::int32_t>(edge), value);
    }
    std::unique_ptr<NamedRecordCursor> namedRecordCursor() override { return nullptr; }
    // Words 0 and 1 the projection, 2 and 3 the directed ids of the road's
    // two ways (element x 2, plus 1 against its stored way; -1 for none);
    // extra the first directed id.
    std::int32_t nearestRoadEx(std::uint32_t& extra, const os::Point& point, std::int32_t, std::int32_t,
                               NearestRoadRecord& out) override {
        if (nearestRoad(point, nullptr, out) == 0) return 0;
        extra = out.words[2];
        return 1;
    }
    std::int32_t nearestRoad(const os::Point& point, const app::RouteOptions* options,
                             NearestRoadRecord& out) override {
        if (routing_ == nullptr || routing_->roadSection() == nullptr) return 0;
        map::NearestPointResult found;
        try {
            if (!routing_->nearestRoadPoint(point, options, found) || found.directedId < 0) return 0;
        } catch (const os::Exception&) {
            return 0;
        }
        out = NearestRoadRecord{};
        out.element = static_cast<std::uint32_t>(found.directedId) >> 1;
        out.second = found.secondId >= 0 ? static_cast<std::uint32_t>(found.secondId) >> 1 : kNoElement;
        out.words[0] = static_cast<std::uint32_t>(found.projection.x);
        out.words[1] = static_cast<std::uint32_t>(found.projection.y);
        out.words[2] = static_cast<std::uint32_t>(found.directedId);
        out.words[3] = static_cast<std::uint32_t>(found.secondId);
        out.distance = os::geo::distance(point, found.projection);
        return 1;
    }
    // One record per way a road can be travelled, nearest first, each with
    // its nearest segment: words 0 and 1 the projection, word 2 the
    // directed id, word 3 the segment's index counted in that direction,
    // words 4 to 7 its start and end.  A road open both ways leaves the flag
    // clear and names its other way as the second id; a one-way road sets
    // the flag.
    std::int32_t roadsNear(const os::Point& point, float radius, std::vector<NearbyRoadRecord>& out,
                           std::int32_t, const app::RouteOptions* options) override {
        std::vector<map::RoadSegmentRecord> segments;
        if (!waysNear(point, radius, options, segments)) return 0;
        const std::size_t before = out.size();
        for (const map::RoadSegmentRecord& s : segments) {
            const auto directed = static_cast<std::uint32_t>(s.directedId);
            // The walk reports both ways of a two-way road with the same
            // segments, so the other way is among the records whenever it
            // is open.
            const bool twoWay =
                std::any_of(segments.begin(), segments.end(), [&](const map::RoadSegmentRecord& k) {
                    return static_cast<std::uint32_t>(k.directedId) == (directed ^ 1u);
                });
            NearbyRoadRecord r;
            r.element = directed >> 1;
            r.words[0] = static_cast<std::uint32_t>(s.projection.x);
            r.words[1] = static_cast<std::uint32_t>(s.projection.y);
            r.words[2] = directed;
            r.words[3] = s.segmentIndex;
            r.words[4] = static_cast<std::uint32_t>(s.start.x);
            r.words[5] = static_cast<std::uint32_t>(s.start.y);
            r.words[6] = static_cast<std::uint32_t>(s.end.x);
            r.words[7] = static_cast<std::uint32_t>(s.end.y);
            r.flag = twoWay ? 0 : 1;
            r.second = twoWay ? directed ^ 1u : kNoElement;
            out.push_back(r);
        }
        return out.size() > before ? 1 : 0;
    }
    std::uint32_t routingParameter() override { return static_cast<std::uint32_t>(map_->getElementIdBits()); }
    void nodePoint(std::uint32_t node, os::Point& out) override {
        map::MapGraphSection* section = roadSection();
        if (section == nullptr || node >= section->nodeCount()) {
            map_->getElementPoint(static_cast<std::int32_t>(node), out);
            return;
        }
        try {
            os::Point3 p;
            out = section->nodePoint(node, p).xy();
        } catch (const os::Exception&) {
            out = os::Point{0, 0};
        }
    }
    // The edges that can be travelled away from the node: its outgoing
    // edges the stored way (word0 0), its arriving ones against it (word0
    // 1); word3 the cost, word5 the length, the far node's kind 2 when it
    // lies on the map's border.
    std::uint32_t adjacentEdges(std::uint32_t, std::uint32_t node, AdjacencyHead& head,
                                std::vector<AdjacentEdgeRecord>& out, std::int32_t,
                                const app::RouteOptions* options) override {
        map::MapGraphSection* section = options != nullptr ? querySection(*options) : roadSection();
        if (section == nullptr || node >= section->nodeCount()) return 0;
        const std::size_t before = out.size();
        try {
            map::NodeRecord record;
            section->readNode(node, record);
            head.junction = false;
            head.node = node;
            os::Point3 p;
            head.point = section->nodePoint(node, p).xy();
            std::vector<map::EdgeRecord> edges;
            section->outgoingEdges(record, edges);
            for (const map::EdgeRecord& e : edges) {
                if (adapterPassable(e, map::EdgeRecord::kForward)) append(*section, e, 0, e.nodeB, out);
            }
            edges.clear();
            section->incomingEdges(record, edges);
            for (const map::EdgeRecord& e : edges) {
                if (adapterPassable(e, map::EdgeRecord::kBackward))
                    append(*section, e, 1, section->edgeStartNode(e), out);
            }
        } catch (const os::Exception&) {
            out.resize(before);
            return 0;
        }
        return static_cast<std::uint32_t>(out.size() - before);
    }
    std::uint32_t routingPriority() override { return static_cast<std::uint32_t>(map_->getGraphLevel()); }
    bool loadElementParts(std::uint32_t element, map::RoadPoint& out, std::uint32_t parts,
                          const app::RouteOptions*) override {
        try {
            return map_->loadElementParts(static_cast<std::int32_t>(element), &out, parts, 0);
        } catch (const os::Exception&) {
            return false;
        }
    }
    std::int32_t elementAttribute(std::uint32_t element) override {
        return map_->elementHeaderFlag(static_cast<std::int32_t>(element)) ? 1 : 0;
    }
    // Over the road graph object, whose edges are turned round: the search
    // reads every element through it, so the place's element and the
    // node are taken in its terms alike.
    std::int32_t entryCost(const MapCostEntry& from, const MapCostEntry& to, const MapEndPlace& place,
                           const app::RouteOptions* options, RoutingJamData* jams) override {
        MapRoadGraph* graph = routingGraph(options);
        if (graph == nullptr) return -1;
        return inMapEntryCost(*graph, mapNumber_, from, to, place, jams);
    }
    std::int32_t directionClass(std::uint32_t element) override {
        return map_->getElementValue(static_cast<std::int32_t>(element));
    }
    std::int32_t turnRule(std::uint32_t from, std::uint32_t to, std::uint8_t& first, std::uint8_t& second,
                          std::int32_t value) override {
        return map_->getEdgePair(static_cast<std::int32_t>(from), static_cast<std::int32_t>(to), first,
                                 second, value);
    }
    std::int32_t turnNames(std::uint32_t from, std::uint32_t to, std::int32_t value) override {
        return map_->connectElements(static_cast<std::int32_t>(from), static_cast<std::int32_t>(to), value);
    }
    bool turnLanes(std::uint32_t from, std::uint32_t to, TurnLanes& out) override {
        out = {};
        map::RoutingVectorMap::TurnLanes lanes;
        if (routing_ == nullptr || !routing_->turnLanes(from, to, lanes)) return false;
        out = {lanes.fromLanes, lanes.toLanes, lanes.fromCount, lanes.toCount};
        return true;
    }

    std::unique_ptr<guidance::Route> buildRoute(
        const app::RoutePlanPoint& from, const app::RoutePlanPoint& to, const app::RouteOptions* options,
        RoutingJamData* jams, os::ProgressBase* progress,
        std::vector<std::unique_ptr<guidance::Route>>* alternatives) override {
        std::unique_ptr<AdapterJamSource> jamSource;
        if (jams != nullptr) jamSource = std::make_unique<AdapterJamSource>(*jams);
        app::RouteResult result;
        result.from = &from;
        result.to = &to;
        result.options = options;
        result.jams = jamSource.get();
        result.progress = progress;
        map_->buildRoute(result, options);
        if (auto* list = dynamic_cast<RouteList*>(result.route.get())) {
            std::unique_ptr<guidance::Route> main = list->take(0);
            for (std::size_t i = 1; alternatives != nullptr && i < list->size(); ++i) {
                if (std::unique_ptr<guidance::Route> alternative = list->take(i))
                    alternatives->push_back(std::move(alternative));
            }
            return main;
        }
        return adapterRouteOf(std::move(result.route));
    }
    std::unique_ptr<guidance::Route> readRoute(os::InputStream& stream) override {
        return adapterRouteOf(map_->readRoutePart(stream));
    }
    // The road nearest to the point is the head (distance: the squared
    // distance in map units, longitudes scaled); every road within radius
    // (map units) is a candidate, nearest first, with its start and end node
    // and the one of them nearer to the point.
    std::int32_t routeEndCandidates(const app::RoutePlanPoint& point, bool, std::int32_t,
                                    const app::RouteOptions* options, EndCandidates& out,
                                    std::int32_t radius) override {
        map::MapGraphSection* section = roadSection();
        if (section == nullptr || radius <= 0) return 0;
        const float metres = static_cast<float>(radius) * os::geo::metresPerUnit;
        std::vector<map::RoadSegmentRecord> segments;
        if (!segmentsNear(point.position(), metres, options, segments)) return 0;
        std::vector<std::uint32_t> own;
        for (const std::int32_t id : point.elementIds) own.push_back(static_cast<std::uint32_t>(id));
        out.candidates.clear();
        bool headSet = false;
        try {
            for (const map::RoadSegmentRecord& s : segments) {
                const auto element = static_cast<std::uint32_t>(s.directedId) >> 1;
                if (!own.empty() && std::find(own.begin(), own.end(), element) == own.end()) continue;
                map::EdgeRecord record;
                section->readEdge(element, record);
                EndCandidate c;
                c.element = element;
                c.nodes[0] = section->edgeStartNode(record);
                c.nodes[1] = record.nodeB;
                os::Point3 a;
                os::Point3 b;
                const double toStart = squared(point.position(), section->nodePoint(c.nodes[0], a).xy());
                const double toEnd = squared(point.position(), section->nodePoint(c.nodes[1], b).xy());
                c.nodes[2] = toStart <= toEnd ? c.nodes[0] : c.nodes[1];
                if (!headSet) {
                    out.element = element;
                    out.point = s.projection;
                    out.distance = s.distance;
                    headSet = true;
                }
                out.candidates.push_back(c);
            }
        } catch (const os::Exception&) {
            out.candidates.clear();
            return 0;
        }
        return headSet ? 1 : 0;
    }
    bool elementPosition(std::uint32_t element, os::Point& out) override {
        map::MapGraphSection* section = roadSection();
        if (section == nullptr || element >= section->edgeCount()) return false;
        try {
            map::EdgeRecord record;
            section->readEdge(element, record);
            std::vector<os::Point3> points;
            section->edgePolyline3D(record, points);
            if (points.empty()) return false;
            out = points.front().xy();
            return true;
        } catch (const os::Exception&) {
            return false;
        }
    }
    bool attachJams(app::JamSource& jams) override {
        if (routing_ == nullptr || routing_->tmcLocationIndex() == nullptr) return false;
        jams.attach(routing_->tmcLocationIndex(), map_->bounds());
        return true;
    }
    // The map's mode flag, which its engine routes take for their full
    // reversals.
    std::uint8_t routingAttributeByte(bool) override {
        return routing_ != nullptr && routing_->optionFlag() ? 1 : 0;
    }
    using RoutingMapOperations::routePart;
    std::unique_ptr<guidance::Route> routePart(MapRoadGraph* graph, const app::RouteOptions* options,
                                               const EdgePosition& start, const EdgePosition& end,
                                               const std::vector<RoutePartElement>& elements,
                                               std::uint8_t attributeByte, bool firstPart,
                                               std::int32_t cost) override {
        if (routing_ == nullptr || elements.empty()) return nullptr;
        const app::RouteOptions used = options != nullptr ? *options : app::RouteOptions();
        auto* weighed = dynamic_cast<SectionRoadGraph*>(graph);
        map::MapGraphSection* section = weighed != nullptr ? &weighed->section() : roadSection();
        if (section == nullptr) return nullptr;
        const RouteSectionSource source(*routing_);
        if (!source.valid()) return nullptr;
        try {
            std::vector<RouteElementRef> path;
            if (!sectionPath(*section, elements, path)) return nullptr;
            MapGraphSource nodes(*section);
            RouteEnds ends;
            ends.start = adapterCandidate(*section, elements.front().element, start);
            ends.target = adapterCandidate(*section, elements.back().element, end);
            if (path.size() == 1) {
                ends.startNode.id = static_cast<std::uint32_t>(RouteEnds::kNoNode);
                ends.targetNode.id = static_cast<std::uint32_t>(RouteEnds::kNoNode);
            } else {
                const GraphElement& first = ends.start.element;
                const GraphElement& last = ends.target.element;
                nodes.readNode(path.front().forward != 0 ? first.endNode : first.startNode, ends.startNode);
                nodes.readNode(path.back().forward != 0 ? last.startNode : last.endNode, ends.targetNode);
            }
            // The engine route reports its ends' weight as its path cost.
            const std::uint64_t weight =
                cost >= 0 ? static_cast<std::uint64_t>(cost) : pathWeight(*section, path, ends);
            ends.weight = static_cast<std::uint32_t>(std::min<std::uint64_t>(weight, 0xFFFFFFFEu));
            RouteBuildJob job(source, used, ends, std::move(path), attributeByte,
                              routing_->sharedTmcLocationIndex(), firstPart);
            return job.build();
        } catch (const os::Exception&) {
            return nullptr;
        }
    }

private:
    map::MapGraphSection* roadSection() const {
        return routing_ != nullptr ? routing_->roadSection() : nullptr;
    }
    // The section of the road queries asked with a request: one of their
    // own, since the ways a request may drive come from its profile, and a
    // request applied to the map's own section would change what drawing
    // walks there.  Null when it cannot be made.
    map::MapGraphSection* querySection(const app::RouteOptions& options) {
        if (routing_ == nullptr || routing_->roadSection() == nullptr) return nullptr;
        if (querySection_) {
            querySection_->apply(&options);
        } else {
            querySection_ = routing_->createQuerySection(&options);
        }
        return querySection_.get();
    }
    static double squared(const os::Point& a, const os::Point& b) {
        const double dx = static_cast<double>(a.x) - b.x;
        const double dy = static_cast<double>(a.y) - b.y;
        return dx * dx + dy * dy;
    }
    // One segment per road, nearest first.
    bool segmentsNear(const os::Point& point, float radius, const app::RouteOptions* options,
                      std::vector<map::RoadSegmentRecord>& out) {
        if (routing_ == nullptr || routing_->roadSection() == nullptr) return false;
        std::vector<map::RoadSegmentRecord> found;
        try {
            if (!routing_->segmentsNear(point, radius, found, options)) return false;
        } catch (const os::Exception&) {
            return false;
        }
        nearestOfEach(found, false, out);
        return !out.empty();
    }
    // One segment per way a road is open, nearest first: under the request
    // over the queries' own section, else over the map's as it stands.
    bool waysNear(const os::Point& point, float radius, const app::RouteOptions* options,
                  std::vector<map::RoadSegmentRecord>& out) {
        map::MapGraphSection* section = options != nullptr ? querySection(*options) : roadSection();
        if (section == nullptr) return false;
        std::vector<map::RoadSegmentRecord> found;
        try {
            if (!routing_->segmentsNear(point, radius, found, *section)) return false;
        } catch (const os::Exception&) {
            return false;
        }
        nearestOfEach(found, true, out);
        return !out.empty();
    }
    // The nearest record of each road (of each way with eachWay), nearest
    // first.
    static void nearestOfEach(std::vector<map::RoadSegmentRecord>& found, bool eachWay,
                              std::vector<map::RoadSegmentRecord>& out) {
        std::stable_sort(found.begin(), found.end(),
                         [](const map::RoadSegmentRecord& a, const map::RoadSegmentRecord& b) {
                             return a.distance < b.distance;
                         });
        out.clear();
        for (const map::RoadSegmentRecord& s : found) {
            if (s.directedId < 0) continue;
            const std::int32_t key = eachWay ? s.directedId : s.directedId >> 1;
            const bool seen = std::any_of(out.begin(), out.end(), [&](const map::RoadSegmentRecord& k) {
                return (eachWay ? k.directedId : k.directedId >> 1) == key;
            });
            if (!seen) out.push_back(s);
        }
    }
    // The weight of a path as the searches add it up: each element's cost
    // (of the end elements the share of the part travelled, by length), and
    // the turn at every node between two elements.
    static std::uint64_t pathWeight(map::MapGraphSection& section, const std::vector<RouteElementRef>& path,
                                    const RouteEnds& ends) {
        std::uint64_t weight = 0;
        map::EdgeRecord previous;
        for (std::size_t i = 0; i < path.size(); ++i) {
            map::EdgeRecord record;
            section.readEdge(static_cast<std::uint32_t>(path[i].id), record);
            std::uint64_t c = record.cost > 0 ? static_cast<std::uint32_t>(record.cost) : 0;
            const std::uint64_t length = std::max<std::uint32_t>(record.length(), 1);
            const bool forward = path[i].forward != 0;
            if (path.size() == 1) {
                const std::uint32_t a = ends.start.along;
                const std::uint32_t b = ends.target.along;
                c = c * (a < b ? b - a : a - b) / length;
            } else if (i == 0) {
                c = c *
                    (forward ? length - std::min<std::uint64_t>(ends.start.along, length)
                             : ends.start.along) /
                    length;
            } else if (i + 1 == path.size()) {
                c = c *
                    (forward ? ends.target.along
                             : length - std::min<std::uint64_t>(ends.target.along, length)) /
                    length;
            }
            weight += c;
            if (i > 0) {
                // The node between the two: where the previous one ends.
                const bool previousForward = path[i - 1].forward != 0;
                const std::uint32_t node = previousForward ? previous.nodeB : section.edgeStartNode(previous);
                const std::uint8_t from = previousForward ? previous.slots[1] : previous.slots[0];
                const std::uint8_t to = forward ? record.slots[0] : record.slots[1];
                map::NodeRecord at;
                section.readNode(node, at);
                os::Point3 turn;
                section.turnCost(at.dictionaryValue, from, to, turn);
                if (turn.z > 0) weight += static_cast<std::uint32_t>(turn.z);
            }
            previous = record;
        }
        return weight;
    }
    // The leg's elements in the section's directions; false unless each
    // exists and begins where the one before ends.
    static bool sectionPath(map::MapGraphSection& section, const std::vector<RoutePartElement>& elements,
                            std::vector<RouteElementRef>& out) {
        std::uint32_t reached = kNoElement;
        for (const RoutePartElement& e : elements) {
            if (e.element >= section.edgeCount()) return false;
            map::EdgeRecord record;
            section.readEdge(e.element, record);
            const std::uint8_t forward = SectionRoadGraph::toSectionDirection(e.direction);
            const std::uint32_t a = section.edgeStartNode(record);
            const std::uint32_t from = forward != 0 ? a : record.nodeB;
            if (reached != kNoElement && from != reached) return false;
            reached = forward != 0 ? record.nodeB : a;
            out.push_back(RouteElementRef{forward, static_cast<std::int32_t>(e.element)});
        }
        return true;
    }
    void append(map::MapGraphSection& section, const map::EdgeRecord& e, std::uint32_t direction,
                std::uint32_t far, std::vector<AdjacentEdgeRecord>& out) {
        AdjacentEdgeRecord r;
        r.word0 = direction;
        r.edge = e.edgeId;
        r.farNode = far;
        r.word3 = static_cast<std::uint32_t>(e.cost);
        r.word5 = e.length();
        map::NodeRecord farRecord;
        section.readNode(far, farRecord);
        r.setNodeKind(farRecord.isBorder() ? AdjacentEdgeRecord::kBorderNode
                                           : AdjacentEdgeRecord::kPlainNode);
        out.push_back(r);
    }

    map::Map* map_ = nullptr;
    map::RoutingVectorMap* routing_ = nullptr;
    std::int32_t mapNumber_ = -1;
    std::unique_ptr<SectionRoadGraph> graph_;
    std::unique_ptr<map::RoadGraphSection> querySection_;
    app::RouteOptions graphOptions_;
    bool hasGraphOptions_ = false;
};

class AtlasRoutingAdapter final : public AtlasRoutingSource {
public:
    explicit AtlasRoutingAdapter(map::Atlas& atlas) : atlas_(atlas), slots_(atlas.mapCount()) {}

    std::uint32_t mapCount() override { return atlas_.mapCount(); }

    MapViewRecord viewRecord(std::uint32_t n) override { return viewRecordOf(atlas_.mapState(n)); }

    std::uint32_t featureValue(std::uint32_t n, const app::RouteOptions& options) override {
        return map::Atlas::routingRefusal(atlas_.mapState(n), options);
    }

    RoutingMapOperations* openMap(std::uint32_t n, std::uint32_t flags, std::uint32_t kind,
                                  std::uint32_t loadMode) override {
        if (n >= slots_.size()) return nullptr;
        map::Map* map = atlas_.getMap(n, flags, kind, loadMode);
        if (map == nullptr) return nullptr;
        if (!slots_[n]) slots_[n] = std::make_unique<AtlasMapSlots>();
        // The table may have closed and opened the map again since.
        slots_[n]->bind(map, static_cast<std::int32_t>(n));
        return slots_[n].get();
    }

    std::uint32_t routingFlags() override { return atlas_.header().flags; }
    // The index keeps no routing value of its own.
    std::uint32_t routingValue() override { return 0; }
    std::uint32_t junctionTablePosition() override { return atlas_.header().borderNodeTables; }
    std::unique_ptr<map::JunctionTable> createJunctionTable() override {
        return map::openJunctionTable(atlas_);
    }
    std::unique_ptr<os::InputStream> openCoverageData() override {
        return std::unique_ptr<os::InputStream>(atlas_.indexSource().openStream(0, 0));
    }

    // The maps may close now: their road graph objects go first.
    void releaseOpenFlags(std::uint32_t flags) override {
        for (const std::unique_ptr<AtlasMapSlots>& slots : slots_) {
            if (slots) slots->dropGraph();
        }
        atlas_.releaseAllMaps(flags);
    }
    void mapDescriptions(std::vector<AtlasMapDescription>& out) override {
        std::vector<std::unique_ptr<map::MapDescription>> descriptions;
        atlas_.getMapDescriptions(descriptions);
        out.clear();
        for (const auto& d : descriptions) {
            const auto* entry = dynamic_cast<const map::AtlasEntryExt*>(d.get());
            if (entry != nullptr) out.push_back(AtlasMapDescription{entry->entry.name, entry->path});
        }
    }
    os::String mapFilePath(std::uint32_t n) override {
        return n < atlas_.mapCount() ? atlas_.mapPath(n) : os::String();
    }
    std::uint32_t indexVersion() override { return atlas_.header().version; }
    // The index keeps the routing data directory at byte 64 and the overview
    // node data at byte 68 of its header.
    void overviewLocation(OverviewLocation& out) override {
        out.formatVersion = atlas_.header().version;
        out.directoryPosition = atlas_.header().reserved64;
        out.nodePosition = atlas_.header().reserved68;
    }
    OverviewFiles* overviewFiles() override {
        if (atlas_.header().reserved64 == 0) return nullptr;
        if (!files_) files_ = std::make_unique<AtlasOverviewFiles>(atlas_);
        return files_.get();
    }
    map::TGraph* graphFile() override {
        if (atlas_.header().version >= kGraphFileVersion) atlas_.loadRoutingGraph();
        map::TGraph* graph = atlas_.routingGraph();
        return graph != nullptr && graph->isLoaded() ? graph : nullptr;
    }

private:
    map::Atlas& atlas_;
    std::vector<std::unique_ptr<AtlasMapSlots>> slots_;
    std::unique_ptr<AtlasOverviewFiles> files_;
};

AtlasRoutingSourceFactory& installedFactory() {
    static AtlasRoutingSourceFactory factory = nullptr;
    return factory;
}

}  // namespace

std::unique_ptr<guidance::Route> RoutingMapOperations::routePart(
    MapRoadGraph* graph, const app::RouteOptions* options, const EdgePosition& start, const EdgePosition& end,
    const std::vector<RoutePartElement>& elements, std::uint8_t attributeByte, bool firstPart) {
    return routePart(graph, options, start, end, elements, attributeByte, firstPart, -1);
}

MapViewRecord viewRecordOf(const map::AtlasMapState& state) {
    MapViewRecord record;
    record.bounds = state.bounds;
    record.routing = (state.mapFlags & map::AtlasMapState::kRoutingMap) != 0;
    record.precision = state.precision;
    const map::AtlasOutlineRef& o = state.outline;
    record.coverage.position = o.position;
    record.coverage.count = o.ringCount;
    record.coverage.countWidth = o.ringWidth;
    record.coverage.xWidth = o.xWidth;
    record.coverage.yWidth = o.yWidth;
    record.coverage.xOrigin = o.baseX;
    record.coverage.yOrigin = o.baseY;
    return record;
}

std::unique_ptr<AtlasRoutingSource> makeAtlasRoutingSource(map::Map& map) {
    auto* atlas = dynamic_cast<map::Atlas*>(&map);
    if (atlas == nullptr) return nullptr;
    return std::make_unique<AtlasRoutingAdapter>(*atlas);
}

void installAtlasRoutingSources(AtlasRoutingSourceFactory factory) { installedFactory() = factory; }

AtlasRoutingSourceFactory installedAtlasRoutingSources() { return installedFactory(); }

std::unique_ptr<AtlasRoutingSource> atlasRoutingSourceFor(map::Map& map) {
    const AtlasRoutingSourceFactory factory = installedFactory();
    return factory == nullptr ? nullptr : factory(map);
}

}  // namespace routing::multimap
