// The road walk of routing maps, their road drawing and their road point
// queries, on a writer-made map whose spatial index is the test index.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/route/RouteOptions.h"
#include "graphics/display/Screen.h"
#include "graphics/testing/FlatViewport.h"
#include "map/formats/MapRenderContextSeam.h"
#include "map/formats/RoadPointQueries.h"
#include "map/formats/RoutingRoadDrawing.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/sections/RoadEnumeration.h"
#include "map/testing/PlainRenderContext.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "map/testing/TestMap.h"
#include "map/testing/TestRoadSpatialIndex.h"

namespace map::testing {
namespace {

namespace w = map::writer;

// Coordinate bits 24: a grid unit of the writer is 128 map units.
constexpr std::int32_t kGrid = 128;

os::Point at(std::int32_t x, std::int32_t y) { return {x * kGrid, y * kGrid}; }

w::RoadNetworkEdge road(std::uint32_t from, std::uint32_t to, bool forward, bool backward) {
    w::RoadNetworkEdge e;
    e.from = from;
    e.to = to;
    e.forward = forward;
    e.backward = backward;
    e.length = 100;
    return e;
}

// Roads of 100 grid units running east, one above the other:
//   edge 0, y 0: two-way, over a shape point at (50, 20);
//   edges 1 and 2, y 100: a divided road sharing one details entry, 1
//     eastbound, 2 westbound and stored against its direction of travel;
//   edge 3, y 200: closed both ways;
//   edge 4, y 300: passable only against its stored direction (westbound);
//   edge 5, y 360: one-way eastbound, the only road with a street name.
// Node heights: 0 except the east end of edge 0 (node 1), raised by 4.
w::RoutingMapDescription walkMap(bool graphFlag = false) {
    w::RoutingMapDescription d = smallRoutingMap();
    if (graphFlag) d.header.flags |= 1u << 25;
    w::RoadNetwork n;
    // Road classes open to every request, so that routing parameters keep
    // the roads as they are stored.
    n.graph = routingGraph(27);
    n.graph.language = d.graph.language;
    n.graph.coordinateBits = 24;
    n.textIdWidth = 1;
    n.nodes = {{0, 0, 0},     {100, 0, 4}, {0, 100, 0},   {100, 100, 0}, {0, 200, 0},
               {100, 200, 0}, {0, 300, 0}, {100, 300, 0}, {0, 360, 0},   {100, 360, 0}};
    w::RoadNetworkEdge e0 = road(0, 1, true, true);
    e0.shape = {{50, 20}};
    e0.nameA = 0;
    w::RoadNetworkEdge e1 = road(2, 3, true, false);
    e1.shape = {{50, 100}};
    e1.detailEdges = std::vector<std::uint32_t>{1, 2};
    w::RoadNetworkEdge e2 = road(3, 2, true, false);
    e2.reversed = true;
    e2.sharedDetails = 1;
    w::RoadNetworkEdge e5 = road(8, 9, true, false);
    e5.nameB = 1;
    n.edges = {e0, e1, e2, road(4, 5, false, false), road(6, 7, false, true), e5};
    d.network = n;
    return d;
}

struct WalkMap {
    explicit WalkMap(bool graphFlag = false) {
        ScopedTestRoadSpatialIndex scope;
        map = openRoutingMap(w::writeRoutingMap(walkMap(graphFlag)).bytes, 0x01);
    }
    RoutingVectorMap& routing() const { return *dynamic_cast<RoutingVectorMap*>(map.get()); }

    std::unique_ptr<Map> map;
};

struct Visit {
    EdgeVisit record;
    std::vector<os::Point3> points;
};

class RecordingRoadVisitor : public RoadVisitor {
public:
    explicit RecordingRoadVisitor(std::uint32_t flags) : flags_(flags) {}

    void visit(const EdgeVisit& record, const os::Point* points) override {
        Visit v{record, {}};
        for (std::uint32_t i = 0; i < record.pointCount; ++i)
            v.points.push_back({points[i].x, points[i].y, 0});
        visits.push_back(v);
    }
    void visit3D(const EdgeVisit& record, const os::Point3* points) override {
        visits.push_back(Visit{record, std::vector<os::Point3>(points, points + record.pointCount)});
    }
    bool accepts(const os::Rect& area) override {
        asked.push_back(area);
        return area.overlaps(wanted);
    }
    std::uint32_t walkFlags() const override { return flags_; }

    std::vector<std::int32_t> ids() const {
        std::vector<std::int32_t> out;
        for (const Visit& v : visits) out.push_back(v.record.directedId);
        return out;
    }

    os::Rect wanted{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    std::vector<Visit> visits;
    std::vector<os::Rect> asked;

private:
    std::uint32_t flags_;
};

TEST(RoadWalkTest, WalkFlagsChooseTheDirectedEdgesReported) {
    WalkMap m;
    ASSERT_TRUE(m.map);
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::vector<std::int32_t> ids;
    };
    const Case cases[] = {
        // Two-way roads in their stored direction only; the closed road
        // never; the road open only against its stored direction as 2e + 1.
        {"plain", 0, {0, 2, 4, 9, 10}},
        {"both directions", RoadVisitor::kBothDirections, {0, 1, 2, 4, 9, 10}},
        {"closed roads too", RoadVisitor::kClosedEdges, {0, 2, 4, 6, 7, 9, 10}},
        // The westbound carriageway shares the eastbound one's details.
        {"first edge only", RoadVisitor::kFirstEdgeOnly, {0, 2, 9, 10}},
        {"named only", RoadVisitor::kNamedOnly, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRoadVisitor v(c.flags);
        m.routing().enumerateRoads(v, nullptr);
        EXPECT_EQ(v.ids(), c.ids);
    }
}

TEST(RoadWalkTest, TheVisitorMaySkipDetailsEntries) {
    // Skips every second entry it is asked about, in the order walked:
    // the divided road's and the westbound road's.
    class SkipEverySecond : public RecordingRoadVisitor {
    public:
        SkipEverySecond() : RecordingRoadVisitor(RoadVisitor::kAskSkip) {}
        bool skip(std::uint32_t category, std::uint32_t detailsClass, std::uint32_t) override {
            categories.push_back(category);
            classes.push_back(detailsClass);
            return categories.size() % 2 == 0;
        }
        std::vector<std::uint32_t> categories;
        std::vector<std::uint32_t> classes;
    };
    WalkMap m;
    ASSERT_TRUE(m.map);
    SkipEverySecond v;
    m.routing().enumerateRoads(v, nullptr);
    EXPECT_EQ(v.ids(), (std::vector<std::int32_t>{0, 10}));
    // One question per details entry, with the road class's category 4.
    EXPECT_EQ(v.categories, (std::vector<std::uint32_t>(5, 4)));
    EXPECT_EQ(v.classes, (std::vector<std::uint32_t>(5, 0)));

    // Without the flag the visitor is never asked.
    class NeverAsked : public RecordingRoadVisitor {
    public:
        NeverAsked() : RecordingRoadVisitor(0) {}
        bool skip(std::uint32_t, std::uint32_t, std::uint32_t) override {
            ADD_FAILURE();
            return true;
        }
    };
    NeverAsked never;
    m.routing().enumerateRoads(never, nullptr);
    EXPECT_EQ(never.ids().size(), 5u);
}

TEST(RoadWalkTest, ReversedEdgesGetThePolylineBackwardsUnlessStoredOrderIsAsked) {
    WalkMap m;
    ASSERT_TRUE(m.map);
    const std::vector<os::Point3> eastbound{{0, 100 * kGrid, 0},
                                            {50 * kGrid, 100 * kGrid, 0},
                                            {100 * kGrid, 100 * kGrid, 0}};
    const std::vector<os::Point3> westbound(eastbound.rbegin(), eastbound.rend());
    for (const std::uint32_t stored : {0u, RoadVisitor::kStoredOrder}) {
        SCOPED_TRACE(stored);
        RecordingRoadVisitor v(RoadVisitor::kBothDirections | stored);
        v.wanted = os::Rect(at(0, 90).x, at(0, 90).y, at(100, 110).x, at(100, 110).y);
        m.routing().enumerateRoads(v, nullptr);
        ASSERT_EQ(v.ids(), (std::vector<std::int32_t>{2, 4}));
        const EdgeVisit& east = v.visits[0].record;
        const EdgeVisit& west = v.visits[1].record;
        EXPECT_FALSE(east.reversed);
        EXPECT_TRUE(east.first);
        EXPECT_TRUE(west.reversed);
        EXPECT_FALSE(west.first);
        EXPECT_EQ(v.visits[0].points, eastbound);
        EXPECT_EQ(v.visits[1].points, stored ? eastbound : westbound);
        EXPECT_EQ(east.pointCount, 3u);
        EXPECT_EQ(east.bounds, os::Rect(at(0, 100).x, at(0, 100).y, at(100, 100).x, at(100, 100).y));
    }
}

TEST(RoadWalkTest, OppositeCarriagewaysPairTheDirectionsOfARoad) {
    WalkMap m;
    ASSERT_TRUE(m.map);
    RecordingRoadVisitor v(RoadVisitor::kOppositeCarriageway | RoadVisitor::kBothDirections);
    m.routing().enumerateRoads(v, nullptr);
    ASSERT_EQ(v.ids(), (std::vector<std::int32_t>{0, 1, 2, 4, 9, 10}));
    struct Expected {
        std::int32_t opposite;
        bool noOpposite;
    };
    // A two-way road is its own opposite; the carriageways of the divided
    // road are each other's; a lone one-way road has none.
    const Expected expected[] = {{1, false}, {0, false}, {4, false}, {2, false}, {-1, true}, {-1, true}};
    for (std::size_t i = 0; i < v.visits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v.visits[i].record.opposite, expected[i].opposite);
        EXPECT_EQ(v.visits[i].record.noOpposite, expected[i].noOpposite);
    }

    // Not asked for, none is looked up.
    RecordingRoadVisitor plain(RoadVisitor::kBothDirections);
    m.routing().enumerateRoads(plain, nullptr);
    for (const Visit& visit : plain.visits) {
        EXPECT_EQ(visit.record.opposite, -1);
        EXPECT_TRUE(visit.record.noOpposite);
    }
}

TEST(RoadWalkTest, TheIndexAsksInCellsAndTheVisitorAnswersInMapUnits) {
    class Recorder : public RoadVisitor {
    public:
        bool accepts(const os::Rect& area) override {
            seen = area;
            return false;
        }
        std::uint32_t walkFlags() const override { return 0; }
        os::Rect seen;
    };
    // 24 coordinate bits: a cell is 128 map units; negative cells stay
    // negative.
    Recorder visitor;
    RoadAreaFilter filter(visitor, 24);
    EXPECT_FALSE(filter.accepts(os::Rect(-3, -1, 5, 7)));
    EXPECT_EQ(visitor.seen, os::Rect(-3 * 128, -128, 5 * 128, 7 * 128));

    // The walk hands the visitor's answers back to the index: an area it
    // refuses walks nothing, and every area it saw was a road's.
    WalkMap m;
    ASSERT_TRUE(m.map);
    RecordingRoadVisitor v(0);
    v.wanted = os::Rect(at(-10, 350).x, at(-10, 350).y, at(10, 370).x, at(10, 370).y);
    m.routing().enumerateRoads(v, nullptr);
    EXPECT_EQ(v.ids(), std::vector<std::int32_t>{10});
    EXPECT_EQ(v.asked.front(), os::Rect(at(0, 0).x, at(0, 0).y, at(100, 20).x, at(100, 20).y));
}

TEST(RoadWalkTest, TheThreeDimensionalWalkCarriesHeights) {
    WalkMap m;
    ASSERT_TRUE(m.map);
    RecordingRoadVisitor v(0);
    v.wanted = os::Rect(at(0, -5).x, at(0, -5).y, at(100, 25).x, at(100, 25).y);
    m.routing().enumerateRoads3D(v, nullptr);
    ASSERT_EQ(v.ids(), std::vector<std::int32_t>{0});
    const std::vector<os::Point3>& points = v.visits[0].points;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points.front().z, 0);
    EXPECT_GT(points.back().z, 0);
}

// A frame whose road drawing is a recording visitor.
class RoadFrame : public PlainRenderContext {
public:
    std::int32_t stage() const override { return pass; }
    RoadVisitor* roadDrawingVisitor(MapGraphSection& section) override {
        sections.push_back(&section);
        return &drawing;
    }

    class Drawing : public RoadVisitor {
    public:
        explicit Drawing(RoadFrame& frame) : frame_(frame) {}
        void visit3D(const EdgeVisit& record, const os::Point3*) override {
            frame_.drawn.push_back(record.directedId);
        }
        bool accepts(const os::Rect&) override { return true; }
        std::uint32_t walkFlags() const override { return RoadVisitor::kBothDirections; }

    private:
        RoadFrame& frame_;
    };

    Drawing drawing{*this};
    std::int32_t pass = 1;
    std::vector<MapGraphSection*> sections;
    std::vector<std::int32_t> drawn;
};

TEST(RoadDrawingTest, RoadsAreDrawnInTheRoadPassAtDetailedLevelsOnly) {
    WalkMap m;
    ASSERT_TRUE(m.map);
    struct Case {
        std::int32_t pass;
        std::int32_t level;
        bool drawn;
    };
    const Case cases[] = {{1, 0, true}, {1, 6, true}, {1, 7, false}, {0, 3, false}, {2, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pass " << c.pass << " level " << c.level);
        RoadFrame frame;
        frame.pass = c.pass;
        frame.view.level = c.level;
        m.map->draw(frame, 0);
        if (c.drawn) {
            ASSERT_EQ(frame.sections.size(), 1u);
            EXPECT_EQ(frame.sections[0], m.routing().roadSection());
            EXPECT_EQ(frame.drawn, (std::vector<std::int32_t>{0, 1, 2, 4, 9, 10}));
        } else {
            EXPECT_TRUE(frame.sections.empty());
            EXPECT_TRUE(frame.drawn.empty());
        }
    }
}

TEST(RoadDrawingTest, ALayerFilterNarrowsTheRoadsToItsArea) {
    class Layer : public RoadLayerFilter {
    public:
        os::Rect rect() const override {
            return os::Rect(at(0, 250).x, at(0, 250).y, at(100, 400).x, at(100, 400).y);
        }
    };
    WalkMap m;
    ASSERT_TRUE(m.map);
    RoadFrame frame;
    const Layer layer;
    m.routing().draw(frame, &layer);
    EXPECT_EQ(frame.drawn, (std::vector<std::int32_t>{9, 10}));
}

TEST(RoadPointQueriesTest, ASegmentOfATwoWayRoadComesWithItsTwinInTheOtherDirection) {
    WalkMap m;
    ASSERT_TRUE(m.map);
    // Near the second segment of edge 0 ((50, 20) to (100, 0)), about 11 m
    // off it and 61 m from the first.
    const os::Point p = at(75, 15);
    std::vector<RoadSegmentRecord> near;
    ASSERT_TRUE(m.routing().segmentsNear(p, 20.0f, near, nullptr));
    ASSERT_EQ(near.size(), 4u);
    // Each visit of the road gives the segment in its direction and its
    // twin: index i of n = 3 points is index n - i - 2 the other way.
    for (std::size_t k = 0; k < near.size(); k += 2) {
        const RoadSegmentRecord& a = near[k];
        const RoadSegmentRecord& b = near[k + 1];
        EXPECT_EQ(a.otherId, b.directedId);
        EXPECT_EQ(b.otherId, a.directedId);
        EXPECT_EQ(a.segmentIndex + b.segmentIndex, 1u);
        EXPECT_EQ(a.start, b.end);
        EXPECT_EQ(a.end, b.start);
        EXPECT_EQ(a.projection, b.projection);
        EXPECT_EQ(a.distance, b.distance);
        EXPECT_FALSE(a.noOpposite);
    }
    EXPECT_EQ(near[0].directedId, 0);
    EXPECT_EQ(near[0].segmentIndex, 1u);
    EXPECT_EQ(near[0].start, at(50, 20));
    EXPECT_EQ(near[0].end, at(100, 0));
    EXPECT_EQ(near[1].directedId, 1);
    EXPECT_EQ(near[1].segmentIndex, 0u);
    // The stored direction's visit and the reverse one's find the same pair.
    EXPECT_EQ(near[2].directedId, 1);
    EXPECT_EQ(near[2].segmentIndex, 0u);
    EXPECT_EQ(near[3], near[0]);

    // A one-way road alone has no twin; nothing within a metre of p.
    near.clear();
    ASSERT_TRUE(m.routing().segmentsNear(at(50, 365), 20.0f, near, nullptr));
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0].directedId, 10);
    EXPECT_EQ(near[0].otherId, -1);
    EXPECT_TRUE(near[0].noOpposite);
    near.clear();
    EXPECT_FALSE(m.routing().segmentsNear(p, 1.0f, near, nullptr));
    EXPECT_TRUE(near.empty());
}

TEST(RoadPointQueriesTest, OnlyTheCarriagewayOnTheMapsSideOfADividedRoadIsTaken) {
    struct Case {
        bool graphFlag;
        std::int32_t y;
        std::int32_t id;
    };
    // Eastbound 2 and westbound 4 share the road at y 100; with side
    // selector 0 a point north of it takes the eastbound carriageway.
    // Without a heading the other direction stays open as the second id.
    const Case cases[] = {{false, 110, 2}, {false, 90, 4}, {true, 110, 4}, {true, 90, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "graph flag " << c.graphFlag << " y " << c.y);
        WalkMap m(c.graphFlag);
        ASSERT_TRUE(m.map);
        const app::RouteOptions params;
        NearestPointResult r;
        ASSERT_TRUE(m.routing().nearestRoadPoint(at(30, c.y), &params, r));
        EXPECT_EQ(r.directedId, c.id);
        EXPECT_EQ(r.secondId, c.id == 2 ? 4 : 2);
        EXPECT_EQ(r.projection, at(30, 100));
        EXPECT_EQ(r.value, 100.0f * kGrid * kGrid);
    }
}

TEST(RoadPointQueriesTest, AnAvoidedSegmentLosesToAnEquallyNearOne) {
    WalkMap m;
    ASSERT_TRUE(m.map);
    // Half-way between the westbound road at y 300 and the eastbound one at
    // y 360: the first walked wins a tie.
    const os::Point p = at(30, 330);
    const app::RouteOptions params;
    NearestPointResult r;
    ASSERT_TRUE(m.routing().nearestRoadPoint(p, &params, r));
    EXPECT_EQ(r.directedId, 9);
    EXPECT_EQ(r.start, (os::Point3{100 * kGrid, 300 * kGrid, 0}));

    // Heading east, the westbound road runs against the heading.
    app::RouteOptions eastward;
    eastward.headingKnown = true;
    eastward.heading = 90.0f;
    NearestPointResult avoided;
    ASSERT_TRUE(m.routing().nearestRoadPoint(p, &eastward, avoided));
    EXPECT_EQ(avoided.directedId, 10);
    EXPECT_EQ(avoided.secondId, -1);
    EXPECT_EQ(avoided.projection, at(30, 360));
    EXPECT_EQ(avoided.value, 30.0f * kGrid * 30.0f * kGrid);
}

TEST(RoadPointQueriesTest, TheScreenQueryFindsTheRoadUnderTheTapAndItsHeight) {
    WalkMap m;
    ASSERT_TRUE(m.map);
    // The divided road lies on the ground 10 units south of the tap.  Its
    // carriageways are equally near; the later one walked, westbound, wins.
    const os::Point p{at(30, 100).x, at(30, 100).y + 10};
    // One pixel to a map unit, the tap in the middle of the screen.
    graphics::testing::FlatViewport view;
    view.anchor = {10000, 3000};
    view.center = p;
    view.screenSize = {20000, 6000};
    view.altitudeLifts = true;
    const os::Rect screen(0, 0, 19999, 5999);

    std::int32_t height = -1;
    NearestPointResult r;
    ASSERT_TRUE(m.routing().nearestRoadToScreenPoint(height, p, view, screen, r));
    EXPECT_EQ(r.directedId, 4);
    EXPECT_EQ(r.secondId, 2);
    EXPECT_EQ(r.start, (os::Point3{50 * kGrid, 100 * kGrid, 0}));
    EXPECT_EQ(r.end, (os::Point3{0, 100 * kGrid, 0}));
    EXPECT_EQ(r.projection, at(30, 100));
    EXPECT_EQ(r.value, 100.0f);
    EXPECT_EQ(height, 0);

    // Nothing within 50 units of the tap, or outside the screen area.
    EXPECT_FALSE(m.routing().nearestRoadToScreenPoint(height, at(50, 60), view, screen, r));
    EXPECT_EQ(height, 0);
    EXPECT_FALSE(m.routing().nearestRoadToScreenPoint(height, p, view, os::Rect(15000, 0, 19999, 5999), r));
}

TEST(RoadPointQueriesTest, ARaisedRoadIsFoundWhereItIsDrawn) {
    WalkMap m;
    ASSERT_TRUE(m.map);
    graphics::testing::FlatViewport view;
    view.anchor = {0, 3000};
    view.screenSize = {20000, 6000};
    view.altitudeLifts = true;
    const os::Rect screen(0, 0, 19999, 5999);
    // The east end of edge 0 is raised: where it is drawn lies north of
    // where it is on the ground by its height in pixels.
    RecordingRoadVisitor v(0);
    m.routing().enumerateRoads3D(v, nullptr);
    const os::Point3 east = v.visits.at(0).points.back();
    ASSERT_GT(east.z, 0);
    const os::Point drawn{east.x, east.y + east.z};
    std::int32_t height = -1;
    NearestPointResult r;
    ASSERT_TRUE(m.routing().nearestRoadToScreenPoint(height, drawn, view, screen, r));
    // Found at its raised end, last in the westbound visit.
    EXPECT_EQ(r.directedId, 1);
    EXPECT_EQ(r.secondId, 0);
    EXPECT_EQ(r.start, east);
    EXPECT_EQ(r.projection, east.xy());
    EXPECT_EQ(r.value, 0.0f);
    EXPECT_EQ(height, east.z);
}

// Refuses the load the road queries ask for.
class RefusingLoad : public RoutingVectorMap {
public:
    // The virtual base is built by the most derived class.
    explicit RefusingLoad(MapFileLocation& location) : VectorMapBase(location, 0), RoutingVectorMap() {}
    bool load(std::uint32_t flags) override { return flags == 2 ? false : RoutingVectorMap::load(flags); }
};

TEST(RoadPointQueriesTest, MapsThatDidNotOpenOrDoNotLoadAnswerNothing) {
    const std::vector<std::uint8_t> bytes = w::writeRoutingMap(walkMap()).bytes;
    ScopedTestRoadSpatialIndex scope;
    graphics::testing::FlatViewport view;
    const app::RouteOptions params;
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened);
        MapFileLocation location;
        location.streamSource = new MemorySource(bytes);
        RefusingLoad map(location);
        if (opened) {
            ASSERT_TRUE(map.open(0x01));
        }
        std::vector<RoadSegmentRecord> near;
        NearestPointResult r;
        std::int32_t height = -1;
        EXPECT_FALSE(map.segmentsNear(at(75, 15), 20.0f, near, &params));
        EXPECT_FALSE(map.nearestRoadPoint(at(75, 15), &params, r));
        EXPECT_FALSE(map.nearestRoadToScreenPoint(height, at(75, 15), view, os::Rect(0, 0, 199, 199), r));
        EXPECT_EQ(height, 0);
        EXPECT_TRUE(near.empty());
    }
}

TEST(RoadPointQueriesTest, WithoutASpatialIndexNoRoadIsWalked) {
    const std::unique_ptr<Map> map = openRoutingMap(w::writeRoutingMap(walkMap()).bytes, 0x01);
    ASSERT_TRUE(map);
    auto& routing = *dynamic_cast<RoutingVectorMap*>(map.get());
    ASSERT_EQ(routing.spatialIndex(), nullptr);
    std::vector<RoadSegmentRecord> near;
    EXPECT_FALSE(routing.segmentsNear(at(75, 15), 20.0f, near, nullptr));
    RoadFrame frame;
    routing.draw(frame, nullptr);
    EXPECT_TRUE(frame.sections.empty());
}

}  // namespace
}  // namespace map::testing
