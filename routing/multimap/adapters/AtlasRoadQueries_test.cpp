// The road matcher's queries over the atlas of the demo tool's region (four
// towns, each a routing map, joined at their border nodes), judged by the
// tool's own road graph: which road lies where, which way it may be driven
// and what meets at each node.
#include "routing/multimap/adapters/AtlasRoadQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteResult.h"
#include "base/system/Geo.h"
#include "guidance/matching/RoadMatcher.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "guidance/testing/FakeRoadNetwork.h"
#include "map/formats/RoadPoint.h"
#include "map/formats/RoadPointQueries.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoadSpatialIndex.h"
#include "map/testing/RoutingMaps.h"
#include "routing/graph/MapRoadIndex.h"
#include "routing/multimap/adapters/AtlasRouteEngine.h"
#include "routing/multimap/data/AtlasRoutingSource.h"
#include "routing/testing/RegionAtlasSuite.h"
#include "tools/demoatlas/RoutingMapOutput.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;

// With the overview, over which the atlas builds routes across its maps.
class AtlasRoadQueriesTest : public testing::RegionAtlasSuite<true> {
protected:
    void SetUp() override {
        RegionAtlasSuite::SetUp();
        if (HasFatalFailure()) return;
        queries_ = AtlasRoadQueries::forAtlas(*made_->atlas);
        ASSERT_NE(queries_, nullptr);
    }
    void TearDown() override {
        queries_.reset();
        RegionAtlasSuite::TearDown();
    }

    std::int32_t mapOf(std::uint32_t t) const { return static_cast<std::int32_t>(made_->number[t]); }
    // The directed id of town t's edge e, the stored way or against it.
    std::uint32_t directed(std::uint32_t t, std::uint32_t e, bool against) const {
        return AtlasRoadQueries::globalDirectedId(mapOf(t), 2 * e + (against ? 1u : 0u));
    }
    os::Point modelPoint(std::uint32_t modelNode) const {
        const map::demo::Node& n = model().nodes[modelNode];
        return os::Point{n.x, n.y};
    }
    // The middle of segment k of town t's edge e.
    os::Point segmentMiddle(std::uint32_t t, std::uint32_t e, std::uint32_t k) const {
        const os::Point a = modelPoint(town(t).edges[e].points[k]);
        const os::Point b = modelPoint(town(t).edges[e].points[k + 1]);
        return os::Point{static_cast<std::int32_t>((std::int64_t{a.x} + b.x) / 2),
                         static_cast<std::int32_t>((std::int64_t{a.y} + b.y) / 2)};
    }
    // Which ways of town t's edge e the map stores as open: those of roads
    // that cars may use.
    bool openAlong(std::uint32_t t, std::uint32_t e) const {
        const map::demo::GraphEdge& g = town(t).edges[e];
        return g.forward && map::demo::carsMayUse(model().roads[g.road].kind);
    }
    bool openAgainst(std::uint32_t t, std::uint32_t e) const {
        const map::demo::GraphEdge& g = town(t).edges[e];
        return g.backward && map::demo::carsMayUse(model().roads[g.road].kind);
    }
    // The first edge of town t that the predicate accepts; -1 for none.
    template <class Accept>
    std::uint32_t findEdge(std::uint32_t t, Accept accept) const {
        for (std::uint32_t e = 0; e < town(t).edges.size(); ++e)
            if (accept(e)) return e;
        return 0xFFFFFFFFu;
    }

    std::unique_ptr<AtlasRoadQueries> queries_;
    const app::RouteOptions options_ = testing::regionCarOptions();
};

const guidance::RoadHit* hitOf(const std::vector<guidance::RoadHit>& hits, std::uint32_t element) {
    for (const guidance::RoadHit& h : hits)
        if (h.element == element) return &h;
    return nullptr;
}

// A point in the middle of a segment of a known road finds that road in
// each way it may be driven, with the segment counted in that way, its ends
// in that order and the point itself as the closest one; a one-way road
// only its own way.  The other ways name each other as opposites.  The
// queries leave the map's own section as drawing walks it.
TEST_F(AtlasRoadQueriesTest, APointOnADemoRoadFindsItsOpenWaysWithTheirSegment) {
    struct Case {
        const char* name;
        bool forward;
        bool backward;
    };
    const Case cases[] = {{"two-way", true, true}, {"one-way", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t e = findEdge(0, [&](std::uint32_t f) {
            return openAlong(0, f) == c.forward && openAgainst(0, f) == c.backward &&
                   town(0).edges[f].points.size() >= 3;
        });
        ASSERT_NE(e, 0xFFFFFFFFu);
        const map::demo::GraphEdge& edge = town(0).edges[e];
        const auto last = static_cast<std::uint32_t>(edge.points.size() - 2);
        const std::uint32_t k = last / 2;
        const os::Point p = segmentMiddle(0, e, k);
        std::vector<guidance::RoadHit> hits;
        queries_->findRoadElements(p, 15.0f, options_, hits);

        const guidance::RoadHit* along = hitOf(hits, directed(0, e, false));
        ASSERT_NE(along, nullptr);
        EXPECT_EQ(along->segment, k);
        EXPECT_EQ(along->segmentStart, modelPoint(edge.points[k]));
        EXPECT_EQ(along->segmentEnd, modelPoint(edge.points[k + 1]));
        EXPECT_LT(along->distance, 1.0f);
        EXPECT_LT(os::geo::distance(along->closest, p), 1.0f);
        EXPECT_EQ(along->oneWay, !c.backward);

        const guidance::RoadHit* against = hitOf(hits, directed(0, e, true));
        if (!c.backward) {
            EXPECT_EQ(against, nullptr);
            EXPECT_EQ(along->oppositeId, RoutingGraph::kNoElement);
            continue;
        }
        ASSERT_NE(against, nullptr);
        EXPECT_EQ(against->segment, last - k);
        EXPECT_EQ(against->segmentStart, along->segmentEnd);
        EXPECT_EQ(against->segmentEnd, along->segmentStart);
        EXPECT_FALSE(against->oneWay);
        EXPECT_EQ(along->oppositeId, against->element);
        EXPECT_EQ(against->oppositeId, along->element);
    }

    // The map's own section, which drawing walks, keeps its request: around
    // a one-way road it shows what the same map freshly opened shows.
    auto* own = dynamic_cast<map::RoutingVectorMap*>(made_->atlas->getMapAll(made_->number[0], 1));
    ASSERT_NE(own, nullptr);
    std::unique_ptr<map::Map> fresh =
        map::testing::openRoutingMap(made_->region->maps[0], map::RoutingVectorMap::kGraphTables);
    auto* freshRouting = dynamic_cast<map::RoutingVectorMap*>(fresh.get());
    ASSERT_NE(freshRouting, nullptr);
    const std::uint32_t oneWay =
        findEdge(0, [&](std::uint32_t f) { return openAlong(0, f) && !openAgainst(0, f); });
    ASSERT_NE(oneWay, 0xFFFFFFFFu);
    const os::Point beside = segmentMiddle(0, oneWay, 0);
    std::vector<guidance::RoadHit> asked;
    queries_->findRoadElements(beside, 30.0f, options_, asked);
    std::vector<guidance::RoadLink> links;
    queries_->elementLinks(directed(0, oneWay, false),
                           RoutingGraph::makeElementId(mapOf(0), town(0).edges[oneWay].to), options_, links);
    ASSERT_NE(hitOf(asked, directed(0, oneWay, false)), nullptr);
    std::vector<map::RoadSegmentRecord> drawn;
    own->segmentsNear(beside, 30.0f, drawn, nullptr);
    std::vector<map::RoadSegmentRecord> drawnFresh;
    freshRouting->segmentsNear(beside, 30.0f, drawnFresh, nullptr);
    EXPECT_EQ(drawn, drawnFresh);

    // Far from every road nothing is found.
    std::vector<guidance::RoadHit> none;
    const os::Point far{modelPoint(0).x + 50000000, modelPoint(0).y};
    queries_->findRoadElements(far, 100.0f, options_, none);
    EXPECT_TRUE(none.empty());
}

// The element information of every hit near a few points agrees with the
// hit: the hit's segment is the element's own in the hit's way, the element
// runs between the points of its two nodes, its length is the road's, and
// the hit's opposite runs between the same nodes the other way.  Ids that name nothing have no information
// and no links.
TEST_F(AtlasRoadQueriesTest, ElementInformationAgreesWithTheHitsAndTheirOpposites) {
    for (std::uint32_t e = 0; e < town(0).edges.size(); e += 7) {
        if (!openAlong(0, e)) continue;
        SCOPED_TRACE("edge " + std::to_string(e));
        const map::demo::GraphEdge& edge = town(0).edges[e];
        std::vector<guidance::RoadHit> hits;
        queries_->findRoadElements(segmentMiddle(0, e, 0), 30.0f, options_, hits);
        ASSERT_FALSE(hits.empty());
        for (const guidance::RoadHit& hit : hits) {
            map::RoadPoint info;
            ASSERT_TRUE(queries_->elementInfo(hit.element, info)) << hit.element;
            EXPECT_GT(info.length, 0u);
            // The hit's segment is the element's own, counted in its way,
            // and the element runs from its start node to its end node.
            map::RoadPoint shape;
            ASSERT_TRUE(
                queries_->routing().loadElementParts(hit.element, shape, map::RoadPoint::kPolyline, nullptr));
            ASSERT_LT(hit.segment + 1, shape.pointCount);
            EXPECT_EQ(shape.polyline[hit.segment], hit.segmentStart);
            EXPECT_EQ(shape.polyline[hit.segment + 1], hit.segmentEnd);
            os::Point start;
            os::Point end;
            queries_->routing().nodePoint(info.startNode, start);
            queries_->routing().nodePoint(info.endNode, end);
            EXPECT_EQ(shape.polyline[0], start);
            EXPECT_EQ(shape.polyline[shape.pointCount - 1], end);
            if (hit.oppositeId == RoutingGraph::kNoElement) continue;
            map::RoadPoint back;
            ASSERT_TRUE(queries_->elementInfo(hit.oppositeId, back));
            EXPECT_EQ(back.startNode, info.endNode);
            EXPECT_EQ(back.endNode, info.startNode);
            EXPECT_EQ(back.length, info.length);
        }
        map::RoadPoint along;
        ASSERT_TRUE(queries_->elementInfo(directed(0, e, false), along));
        EXPECT_EQ(along.length, edge.length);
        if (!town(0).border[edge.from]) {
            EXPECT_EQ(along.startNode, RoutingGraph::makeElementId(mapOf(0), edge.from));
        }
        if (!town(0).border[edge.to]) {
            EXPECT_EQ(along.endNode, RoutingGraph::makeElementId(mapOf(0), edge.to));
        }
    }

    map::RoadPoint info;
    EXPECT_FALSE(queries_->elementInfo(RoutingGraph::kNoElement, info));
    const auto beyond = static_cast<std::uint32_t>(2 * town(0).edges.size() + 10);
    EXPECT_FALSE(queries_->elementInfo(AtlasRoadQueries::globalDirectedId(mapOf(0), beyond), info));
    EXPECT_FALSE(queries_->elementInfo(RoutingGraph::junctionId(0), info));
    std::vector<guidance::RoadLink> links(3);
    EXPECT_EQ(queries_->elementLinks(RoutingGraph::kNoElement, RoutingGraph::kNoElement, options_, links),
              0u);
    EXPECT_TRUE(links.empty());
    // A local id too wide for its map's field has no global id.
    EXPECT_EQ(AtlasRoadQueries::globalDirectedId(40, 1u << 24), RoutingGraph::kNoElement);
    EXPECT_EQ(AtlasRoadQueries::globalDirectedId(RoutingGraph::junctionMapNumber, 2),
              RoutingGraph::kNoElement);
}

// From every edge of a town, the links at its end node are the ways that
// leave that node in the tool's graph (its own road's way back left out),
// each starting at the node and ending at the link's far node with the
// link's length; at a border node they reach into the neighbouring town's
// map through the junction.
TEST_F(AtlasRoadQueriesTest, LinksLeadToTheWaysThatLeaveTheNode) {
    bool crossedABorder = false;
    for (std::uint32_t e = 0; e < town(0).edges.size(); ++e) {
        const map::demo::GraphEdge& edge = town(0).edges[e];
        if (!openAlong(0, e)) continue;
        SCOPED_TRACE("edge " + std::to_string(e));
        const std::uint32_t element = directed(0, e, false);
        map::RoadPoint info;
        ASSERT_TRUE(queries_->elementInfo(element, info));
        std::vector<guidance::RoadLink> links;
        const std::uint32_t count = queries_->elementLinks(element, info.endNode, options_, links);
        ASSERT_EQ(count, links.size());

        std::set<std::uint32_t> expected;
        for (std::uint32_t f = 0; f < town(0).edges.size(); ++f) {
            const map::demo::GraphEdge& other = town(0).edges[f];
            if (f == e) continue;
            if (other.from == edge.to && openAlong(0, f)) expected.insert(directed(0, f, false));
            if (other.to == edge.to && openAgainst(0, f)) expected.insert(directed(0, f, true));
        }
        std::set<std::uint32_t> inTown;
        for (const guidance::RoadLink& link : links) {
            EXPECT_NE(link.element | 1u, element | 1u);
            map::RoadPoint next;
            ASSERT_TRUE(queries_->elementInfo(link.element, next)) << link.element;
            EXPECT_EQ(next.startNode, info.endNode);
            EXPECT_EQ(next.endNode, link.farNode);
            EXPECT_EQ(link.length(), next.length);
            if (RoutingGraph::mapOfElementId(link.element) == mapOf(0)) {
                inTown.insert(link.element);
            } else {
                EXPECT_TRUE(RoutingGraph::isJunctionId(info.endNode));
                crossedABorder = true;
            }
        }
        EXPECT_EQ(inTown, expected);
    }
    EXPECT_TRUE(crossedABorder);
}

// A route the engine builds over the atlas between two points; null for
// none.
std::unique_ptr<app::RouteObject> atlasRouteBetween(map::Atlas& atlas, const os::Point& start,
                                                    const os::Point& end, const app::RouteOptions& options) {
    const AtlasRoutingSourceFactory sourcesBefore = installedAtlasRoutingSources();
    installAtlasRoutingSources(&makeAtlasRoutingSource);
    const app::RoutePlanPoint from(start);
    const app::RoutePlanPoint to(end);
    app::RouteResult result;
    result.from = &from;
    result.to = &to;
    result.options = &options;
    AtlasRouteEngine engine;
    engine.buildRoute(atlas, result, &options);
    installAtlasRoutingSources(sourcesBefore);
    return std::move(result.route);
}

// Fixes every second at 10 m a second along the shape, off by a normal
// noise of 3 m.
std::vector<app::GpsFix> roadQueryTrace(const std::vector<os::Point>& shape) {
    std::mt19937 random(65);
    const auto gaussian = [&random] {
        const double u1 = (static_cast<double>(random()) + 1.0) / 4294967297.0;
        const double u2 = static_cast<double>(random()) / 4294967296.0;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2);
    };
    const double unitsPerMetre = 1.0 / os::geo::metresPerUnit;
    std::vector<app::GpsFix> fixes;
    double carried = 0.0;
    for (std::size_t i = 0; i + 1 < shape.size(); ++i) {
        const double length = os::geo::distance(shape[i], shape[i + 1]);
        const float heading = os::geo::bearing(shape[i], shape[i + 1]);
        const double cosine = std::cos(os::geo::unitsToDegrees(shape[i].y) * 3.14159265358979323846 / 180.0);
        for (; carried < length; carried += 10.0) {
            const double t = carried / length;
            const double x =
                shape[i].x + t * (shape[i + 1].x - shape[i].x) + 3.0 * gaussian() * unitsPerMetre / cosine;
            const double y =
                shape[i].y + t * (shape[i + 1].y - shape[i].y) + 3.0 * gaussian() * unitsPerMetre;
            fixes.push_back(guidance::testing::fixAt(os::Point{static_cast<std::int32_t>(std::lround(x)),
                                                               static_cast<std::int32_t>(std::lround(y))},
                                                     static_cast<double>(fixes.size()), 36.0f, heading,
                                                     5.0f));
        }
        carried -= length;
    }
    return fixes;
}

// The matcher over the atlas, fed a noisy 1 Hz trace driven along the shape
// of a route the atlas built, publishes as its best match the route's own
// elements, in the route's order: within a town, and across the border
// into the next town's map.
TEST_F(AtlasRoadQueriesTest, TheMatcherFollowsTheElementsOfARouteDrivenOnTheAtlas) {
    const os::Point start = modelPoint(town(0).modelNodes[0]);
    os::Point farthest = start;
    for (const std::uint32_t node : town(0).modelNodes)
        if (os::geo::distance(start, modelPoint(node)) > os::geo::distance(start, farthest))
            farthest = modelPoint(node);
    const os::Point nextTown = modelPoint(town(1).modelNodes[town(1).modelNodes.size() / 2]);
    struct Case {
        const char* name;
        os::Point end;
        std::size_t maps;
    };
    const Case cases[] = {{"within a town", farthest, 1}, {"across a border", nextTown, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<app::RouteObject> made = atlasRouteBetween(*made_->atlas, start, c.end, options_);
        auto* route = dynamic_cast<guidance::Route*>(made.get());
        ASSERT_NE(route, nullptr);
        std::vector<std::uint32_t> elements;
        std::set<std::int32_t> maps;
        for (guidance::RouteIteratorHolder it = route->createElementIterator(0); it.isValid(); it->next()) {
            elements.push_back(static_cast<std::uint32_t>(it->currentConst().elementId));
            maps.insert(RoutingGraph::mapOfElementId(elements.back()));
        }
        std::vector<os::Point> shape;
        for (guidance::RouteIteratorHolder it = route->createShapeIterator(0); it.isValid(); it->next()) {
            const os::Point p = it->currentConst().position.xy();
            if (shape.empty() || shape.back() != p) shape.push_back(p);
        }
        ASSERT_GE(elements.size(), 5u);
        ASSERT_EQ(maps.size(), c.maps);
        const std::vector<app::GpsFix> fixes = roadQueryTrace(shape);
        ASSERT_GE(fixes.size(), 20u);

        guidance::RoadMatcher matcher([this] { return queries_.get(); });
        matcher.setRouteOptions(options_);
        std::size_t reached = 0;
        for (std::size_t i = 0; i < fixes.size(); ++i) {
            matcher.onFix(fixes[i]);
            if (i < 3) continue;
            const guidance::RoadCandidate* best = matcher.bestCandidate();
            ASSERT_NE(best, nullptr) << "fix " << i;
            const auto at = std::find(elements.begin(), elements.end(), best->element.element);
            ASSERT_NE(at, elements.end()) << "fix " << i << " matched " << best->element.element;
            const auto index = static_cast<std::size_t>(at - elements.begin());
            EXPECT_GE(index, reached) << "fix " << i << " went back along the route";
            reached = std::max(reached, index);
        }
        EXPECT_GE(reached + 2, elements.size());
    }
}

// Maps that load while it lives make their road index with factory.
class RoadIndexFactoryScope {
public:
    explicit RoadIndexFactoryScope(map::RoadSpatialIndex::Factory factory)
        : kept_(map::RoadSpatialIndex::factory()) {
        map::RoadSpatialIndex::setFactory(factory);
    }
    ~RoadIndexFactoryScope() { map::RoadSpatialIndex::setFactory(kept_); }
    RoadIndexFactoryScope(const RoadIndexFactoryScope&) = delete;
    RoadIndexFactoryScope& operator=(const RoadIndexFactoryScope&) = delete;

private:
    map::RoadSpatialIndex::Factory kept_;
};

void expectSameRoadHits(const std::vector<guidance::RoadHit>& plain,
                        const std::vector<guidance::RoadHit>& kept) {
    ASSERT_EQ(plain.size(), kept.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE("hit " + std::to_string(i));
        EXPECT_EQ(plain[i].element, kept[i].element);
        EXPECT_EQ(plain[i].segment, kept[i].segment);
        EXPECT_EQ(plain[i].segmentStart, kept[i].segmentStart);
        EXPECT_EQ(plain[i].segmentEnd, kept[i].segmentEnd);
        EXPECT_EQ(plain[i].closest, kept[i].closest);
        EXPECT_EQ(plain[i].distance, kept[i].distance);
        EXPECT_EQ(plain[i].oneWay, kept[i].oneWay);
        EXPECT_EQ(plain[i].oppositeId, kept[i].oppositeId);
    }
}

// The road index keeps the entries around the latest fixes and answers the
// next ones from them: along a drive across the region the hits, in their
// order (ties at a junction included), are those of maps that read the
// stored tree for every query; through a jump far beyond the kept entries
// and back, a change of the options, an area too large to keep and the
// atlas closed and opened again, whose maps start with nothing kept.
TEST_F(AtlasRoadQueriesTest, KeptIndexEntriesAnswerEveryFixAsTheStoredTreeDoes) {
    const os::String indexPath = map::AtlasLocation(u"\\Region", true).indexPath;
    std::unique_ptr<map::Atlas> plainAtlas;
    std::unique_ptr<AtlasRoadQueries> plain;
    {
        RoadIndexFactoryScope scope(&routing::makeUnwindowedRoadSpatialIndex);
        plainAtlas = testing::openRegionAtlas(indexPath);
        ASSERT_NE(plainAtlas, nullptr);
        plain = AtlasRoadQueries::forAtlas(*plainAtlas);
        ASSERT_NE(plain, nullptr);
    }
    std::unique_ptr<map::Atlas> keptAtlas = testing::openRegionAtlas(indexPath);
    ASSERT_NE(keptAtlas, nullptr);
    std::unique_ptr<AtlasRoadQueries> kept = AtlasRoadQueries::forAtlas(*keptAtlas);
    ASSERT_NE(kept, nullptr);

    app::RouteOptions bicycle = options_;
    bicycle.vehicleClass = map::demo::kBicycle;
    struct Fix {
        std::string what;
        os::Point at;
        float radius;
        bool byBicycle = false;
        bool reopen = false;
    };
    // From the first town's first node across its neighbour, 20 m a fix
    // with the radii the matcher asks; the jump lands in the last town.
    const os::Point from = modelPoint(town(0).modelNodes[0]);
    const os::Point to = modelPoint(town(1).modelNodes[town(1).modelNodes.size() / 2]);
    const os::Point elsewhere = modelPoint(town(3).modelNodes[town(3).modelNodes.size() / 3]);
    const auto steps = static_cast<std::int32_t>(os::geo::distance(from, to) / 20.0f);
    ASSERT_GE(steps, 60);
    const float radii[] = {25.0f, 60.0f, 150.0f, 500.0f};
    std::vector<Fix> drive;
    for (std::int32_t i = 0; i <= steps; ++i) {
        const os::Point at{static_cast<std::int32_t>(from.x + std::int64_t{to.x - from.x} * i / steps),
                           static_cast<std::int32_t>(from.y + std::int64_t{to.y - from.y} * i / steps)};
        drive.push_back({"fix " + std::to_string(i), at, radii[static_cast<std::size_t>(i) % 4]});
        if (i == steps / 4) {
            drive.push_back({"jump away", elsewhere, 60.0f});
            drive.push_back({"jump back", at, 60.0f});
        }
        if (i > steps / 3 && i < steps / 3 + 6) drive.back().byBicycle = true;
        if (i == steps / 2) drive.push_back({"larger than kept", at, 700.0f});
        if (i == 2 * steps / 3) drive.back().reopen = true;
    }

    std::size_t found = 0;
    for (const Fix& f : drive) {
        SCOPED_TRACE(f.what);
        if (f.reopen) {
            kept.reset();
            keptAtlas.reset();
            keptAtlas = testing::openRegionAtlas(indexPath);
            ASSERT_NE(keptAtlas, nullptr);
            kept = AtlasRoadQueries::forAtlas(*keptAtlas);
            ASSERT_NE(kept, nullptr);
        }
        const app::RouteOptions& options = f.byBicycle ? bicycle : options_;
        std::vector<guidance::RoadHit> plainHits;
        {
            RoadIndexFactoryScope scope(&routing::makeUnwindowedRoadSpatialIndex);
            plain->findRoadElements(f.at, f.radius, options, plainHits);
        }
        std::vector<guidance::RoadHit> keptHits;
        kept->findRoadElements(f.at, f.radius, options, keptHits);
        expectSameRoadHits(plainHits, keptHits);
        if (!plainHits.empty()) ++found;
    }
    // The drive runs among roads, not beside them.
    EXPECT_GE(found, drive.size() * 3 / 4);
}

}  // namespace
}  // namespace routing::multimap
