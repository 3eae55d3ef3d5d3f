/*
 * Builds small routing maps in memory, opens them with a test spatial index and checks four
 * queries: the ring-by-ring road search, the listing of roads near a point, the nearest-road test
 * and position snapping. Roads given in grid units pass through roadsMap into the map writer, and
 * RoadsNear opens the written bytes, so expected points and ids can be worked out by hand. A
 * road's place in its list is its stored edge id. The search tests also need a ring walker
 * installed before searchNear, which otherwise gives null.
 */
#include "map/formats/RoutingNearestRoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/system/Geo.h"
#include "base/text/SearchPattern.h"
#include "map/formats/MapObjectList.h"
#include "map/formats/RoadSearchIterator.h"
#include "map/formats/RoutingVectorMap.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/sections/RoutingProfileSection.h"
#include "map/testing/RoutingMaps.h"
#include "map/testing/TestRingWalker.h"
#include "map/testing/TestRoadSpatialIndex.h"
#include "map/testing/TypeCodeRanges.h"
#include "mapwriter/RoutingMapWriter.h"

namespace map {
namespace {

namespace w = writer;
using testing::TestRingWalker;

constexpr std::int32_t kGrid = 128;

// Grid point to map units: at(1000, 1010) is {128000, 129280}.
os::Point at(std::int32_t x, std::int32_t y) { return {x * kGrid, y * kGrid}; }

// One road of its own two nodes, in grid units (128 map units: coordinate
// bits 24), straight from a to b.
struct Road {
    std::array<std::int32_t, 2> a;
    std::array<std::int32_t, 2> b;
    // The details' class value; 0 is no road to find.
    std::uint32_t classValue = 1;
    // 0: category 4; 1: category 22.
    std::uint32_t roadClass = 0;
    // Travel from a to b; backward is from b to a. With both false the road is still written to
    // the map, but closed.
    bool forward = true;
    bool backward = true;
    std::int32_t name = -1;
    // Further names: text ids of the details' extra list.
    std::vector<std::uint32_t> furtherNames = {};
};

// Takes the small test map and replaces its road network. Road i gets nodes 2i and 2i + 1 and
// shares none, so road 3 runs between nodes 6 and 7; the edge and node numbers in the tests rest
// on this order.
w::RoutingMapDescription roadsMap(const std::vector<Road>& roads, std::uint32_t stamp) {
    w::RoutingMapDescription d = testing::smallRoutingMap();
    d.header.stamp = stamp;
    w::RoadNetwork n;
    n.graph = d.graph;
    // Open to every vehicle and route type.
    w::RoadClassRecord plain;
    plain.category = 4;
    plain.classValueA = 2;
    plain.classValueC = 3;
    plain.flag25 = plain.flag26 = plain.flag30 = plain.flag31 = true;
    w::RoadClassRecord major = plain;
    major.category = 22;
    n.graph.classes = {plain, major};
    n.graph.extraEdgeLists = true;
    n.textIdWidth = 1;
    for (std::uint32_t i = 0; i < roads.size(); ++i) {
        const Road& r = roads[i];
        n.nodes.push_back({r.a[0], r.a[1], 0});
        n.nodes.push_back({r.b[0], r.b[1], 0});
        w::RoadNetworkEdge e;
        e.from = 2 * i;
        e.to = 2 * i + 1;
        e.roadClass = r.roadClass;
        e.forward = r.forward;
        e.backward = r.backward;
        e.length = 100;
        // The road search filters on this value; 0 keeps road 3 of aroundCenter out of the
        // expected results although it lies nearest.
        e.flagField = r.classValue;
        e.nameA = r.name;
        e.extra = r.furtherNames;
        n.edges.push_back(e);
    }
    d.network = n;
    return d;
}

// Owns the opened map for one test. map stays null when opening fails, and routing() dereferences
// it unchecked, so the tests assert map first.
struct RoadsNear {
    explicit RoadsNear(const w::RoutingMapDescription& d, std::uint32_t mapWord = 1,
                       std::uint32_t loadFlags = 0x01) {
        // The guard lasts only to the end of the constructor, so the map has to be opened here,
        // while it is in force, to get its spatial index.
        testing::ScopedTestRoadSpatialIndex index;
        map = testing::openRoutingMap(w::writeRoutingMap(d).bytes, loadFlags);
        if (map) routing().setMapWordForTesting(mapWord);
    }
    RoutingVectorMap& routing() const { return *dynamic_cast<RoutingVectorMap*>(map.get()); }
    std::vector<TestRingWalker::Entry> entries() const { return TestRingWalker::entriesOf(routing()); }

    std::unique_ptr<Map> map;
};

SearchRequest requestAt(const os::Point& center) {
    SearchRequest r;
    r.center = center;
    return r;
}

// Every road the iterator gives, by edge id, until it gives null; then
// one more next, which must be null as well.
std::vector<std::uint32_t> drain(RoadSearchIterator& it, std::vector<float>* distances = nullptr) {
    std::vector<std::uint32_t> edges;
    // Starts at current(), not next(): the iterator already stands on its first road, and a caller
    // that has looked at current() loses nothing.
    for (FoundObject* f = it.current(); f != nullptr; f = it.next()) {
        edges.push_back(f->objectKey[0]);
        if (distances) distances->push_back(f->priority());
    }
    EXPECT_EQ(it.next(), nullptr);
    EXPECT_EQ(it.current(), nullptr);
    return edges;
}

// Around grid point (1000, 1000): roads 0 and 1 ten units above and below,
// road 2 (category 22, class value 2) twenty to the right, named, with a
// further name; road 3 five to the left but of class value 0.
std::vector<Road> aroundCenter() {
    // Seen from (1000, 1000) the nearest points are (1000, 1010), (1000, 990), (1020, 1000) and
    // (995, 1000), so the distances are 10, 10, 20 and 5 grid units.
    return {
        {{990, 1010}, {1010, 1010}},
        {{990, 990}, {1010, 990}},
        {{1020, 980}, {1020, 1020}, 2, 1, true, true, 1, {0}},
        {{995, 990}, {995, 1010}, 0},
    };
}

// Roads 0 and 1 tie at ten units and the walker hands out edge 1 before edge 0, so the expected
// order 0, 1 has to come from the tie rule and not from the order of arrival.
TEST(RoadSearchTest, YieldsRoadsNearestFirstEqualDistancesByEdgeIdThenNullTwice) {
    RoadsNear net(roadsMap(aroundCenter(), 0x4E500001));
    ASSERT_TRUE(net.map);
    std::vector<TestRingWalker::Entry> entries = net.entries();
    // Handed out by the walker in descending edge order.
    std::reverse(entries.begin(), entries.end());
    testing::ScopedTestRingWalker walker(entries);

    std::unique_ptr<RoadSearchIterator> it(net.routing().searchNear(requestAt(at(1000, 1000))));
    ASSERT_TRUE(it);
    FoundObject* first = it->current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind, 1);
    EXPECT_EQ(first->typeCode, 4);
    // The nearest point on the road, not one of its ends.
    EXPECT_EQ(first->position, at(1000, 1010));
    EXPECT_EQ(first->center, at(1000, 1000));
    EXPECT_EQ(first->dataReference, 0u);
    const ObjectInfo& info = FoundObject::info(*first);
    EXPECT_EQ(info.position, at(1000, 1010));
    EXPECT_EQ(info.read.firstPoint, at(990, 1010));
    EXPECT_EQ(info.read.pointCount, 2u);
    ASSERT_NE(first->handleObject(), nullptr);
    EXPECT_EQ(first->handleObject()->pointData()->pointCount(), 2u);

    std::vector<float> distances;
    EXPECT_EQ(drain(*it, &distances), (std::vector<std::uint32_t>{0, 1, 2}));
    ASSERT_EQ(distances.size(), 3u);
    EXPECT_EQ(distances[0], distances[1]);
    EXPECT_LT(distances[1], distances[2]);
    EXPECT_FLOAT_EQ(distances[2], os::geo::distance(at(1000, 1000), at(1020, 1000)));
}

// From (1030, 1000) road 2 is 10 units away, while roads 0 and 1 end at x = 1010, about 22 units
// away, so road 2 comes first.
TEST(RoadSearchTest, TheLastRoadCarriesItsCategoryAndName) {
    RoadsNear net(roadsMap(aroundCenter(), 0x4E500002));
    ASSERT_TRUE(net.map);
    testing::ScopedTestRingWalker walker(net.entries());
    // Only road 2 lies to the right of x = 1015.
    SearchRequest request = requestAt(at(1030, 1000));
    std::unique_ptr<RoadSearchIterator> it(net.routing().searchNear(request));
    ASSERT_TRUE(it);
    ASSERT_NE(it->current(), nullptr);
    EXPECT_EQ(it->current()->objectKey[0], 2u);
    EXPECT_EQ(it->current()->typeCode, 22);
    EXPECT_EQ(FoundObject::info(*it->current()).name, os::String(u"River Road"));
    // Its details have further names: their offset comes along.
    EdgeRecord edge;
    net.routing().roadSection()->readEdge(2, edge);
    EXPECT_EQ(it->current()->dataReference, net.routing().roadSection()->edgeGeometryOffset(edge));
    // Rules out that the equality above holds merely because both sides are zero.
    EXPECT_NE(it->current()->dataReference, 0u);
}

// The point lies near the right side of its cell: road A crosses that cell
// at its left side, road B runs through the next cell, nearer.  The first
// ring finds A only, but nothing is handed out before the next ring is
// searched.
TEST(RoadSearchTest, ACandidateBeyondTheSearchedRadiusWaitsForTheNextRing) {
    RoadsNear net(roadsMap({{{1000, 990}, {1000, 1010}}, {{1001, 990}, {1001, 1010}}}, 0x4E500003));
    ASSERT_TRUE(net.map);
    testing::ScopedTestRingWalker walker(net.entries());
    // In map units x is 128120: 120 from road A at 128000 and 8 from road B at 128128.
    const os::Point point{1000 * kGrid + 120, 1000 * kGrid + 64};
    std::unique_ptr<RoadSearchIterator> it(net.routing().searchNear(requestAt(point)));
    ASSERT_TRUE(it);
    ASSERT_NE(testing::ScopedTestRingWalker::lastWalker(), nullptr);
    // Both rings are walked while the iterator is being made, before current() is first called.
    EXPECT_EQ(testing::ScopedTestRingWalker::lastWalker()->rings(), 2u);
    ASSERT_NE(it->current(), nullptr);
    EXPECT_EQ(it->current()->objectKey[0], 1u);
    // One ring of 128 map units searched, and one unit more.
    EXPECT_EQ(it->nextRadius(), 129.0f);
    EXPECT_EQ(drain(*it), (std::vector<std::uint32_t>{1, 0}));
}

TEST(RoadSearchTest, ServesOnlyWhatTheMapAndTheRequestAllow) {
    struct Case {
        const char* name;
        std::uint32_t version;
        std::uint32_t mapWord;
        std::uint32_t textWord;
        bool withText;
        std::vector<testing::CodeRange> types;
        bool allTypes;
        std::vector<std::uint32_t> found;
    };
    // Each type range is a kind and a span of codes, and roads are kind 1. The code compared here
    // is the class value: {1, 2, 3} admits road 2 by its class value 2, though its category is 22.
    // In the last case the span starts at 0, yet road 3 with class value 0 stays out.
    const std::vector<Case> cases = {
        {"plain", 21, 1, 0, false, {}, true, {0, 1, 2}},
        {"version 19", 19, 1, 0, false, {}, true, {}},
        {"no additional index entries", 21, 0, 0, false, {}, true, {}},
        {"text without a text search", 21, 1, 0, true, {}, true, {}},
        {"text with a text search", 21, 1, 7, true, {}, true, {0, 1, 2}},
        {"no road class", 21, 1, 0, false, {{0, 0, 0x10000}, {2, 0, 0x10000}}, false, {}},
        {"class value 2 only", 21, 1, 0, false, {{1, 2, 3}}, false, {2}},
        {"class values 1 and up", 21, 1, 0, false, {{0, 5, 9}, {1, 0, 0x10000}}, false, {0, 1, 2}},
    };
    std::uint32_t stamp = 0x4E500100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w::RoutingMapDescription d = roadsMap(aroundCenter(), ++stamp);
        d.header.version = c.version;
        // For a request with text, 0 in this word gives null and 7 gives roads. Road 2, named
        // River Road, is still found for "main", so this search does not narrow its roads by name.
        d.directory[6] = c.textWord;
        RoadsNear net(d, c.mapWord);
        ASSERT_TRUE(net.map);
        testing::ScopedTestRingWalker walker(net.entries());
        ObjectTypeSet types = c.allTypes ? testing::allTypes() : testing::typeCodes(c.types);
        SearchRequest request = requestAt(at(1000, 1000));
        request.types = &types;
        if (c.withText) request.matcher.reset(os::SearchPattern(os::String(u"main"), true), false);
        // Through the map interface.
        std::unique_ptr<FoundObjectIterator> found(net.map->searchObjects(request));
        // A search that is not served gives null, not an iterator without roads; an empty index,
        // tested further down, gives the iterator.
        if (c.found.empty()) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        auto* it = dynamic_cast<RoadSearchIterator*>(found.get());
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(drain(*it), c.found);
    }
}

// With load flags 0 the map opens with section bits 2 and 3 (0x0C). The first searchNear adds bits
// 0, 1 and 4 (0x1F) even though it returns null for want of a walker, so the loading does not
// depend on one.
TEST(RoadSearchTest, LoadsTheGraphTablesItNeedsAndNeedsARingWalker) {
    RoadsNear net(roadsMap(aroundCenter(), 0x4E500004), 1, 0);
    ASSERT_TRUE(net.map);
    EXPECT_EQ(net.routing().loadedSections(), 0x0Cu);
    // No walker installed: nothing can be found.
    EXPECT_EQ(net.routing().searchNear(requestAt(at(1000, 1000))), nullptr);
    EXPECT_EQ(net.routing().loadedSections(), 0x1Fu);

    testing::ScopedTestRingWalker walker(net.entries());
    std::unique_ptr<RoadSearchIterator> it(net.routing().searchNear(requestAt(at(1000, 1000))));
    ASSERT_TRUE(it);
    EXPECT_EQ(testing::ScopedTestRingWalker::walkersMade(), 1u);
}

TEST(RoadSearchTest, AnEmptyIndexEndsTheSearchAtOnce) {
    RoadsNear net(roadsMap(aroundCenter(), 0x4E500005));
    ASSERT_TRUE(net.map);
    testing::ScopedTestRingWalker walker({});
    std::unique_ptr<RoadSearchIterator> it(net.routing().searchNear(requestAt(at(1000, 1000))));
    ASSERT_TRUE(it);
    EXPECT_EQ(it->current(), nullptr);
    EXPECT_EQ(it->next(), nullptr);
    EXPECT_EQ(it->next(), nullptr);
}

// --- findObjectsNear ---

std::vector<std::uint32_t> listed(MapObjectList& list) {
    std::vector<std::uint32_t> edges;
    ObjectInfo item;
    for (std::uint32_t i = 0; i < list.count(); ++i) {
        EXPECT_TRUE(list.get(i, item, 0));
        // The stored edge id is in objectRef[2] here, where the road search gives it in
        // objectKey[0].
        edges.push_back(item.objectRef[2]);
    }
    EXPECT_FALSE(list.get(list.count(), item, 0));
    // Sorted because the tests leave the order of the list open.
    std::sort(edges.begin(), edges.end());
    return edges;
}

// The codes are matched against the road category here: {1, 22, 23} admits road 2 by its category
// 22, where the road search went by class value 2 for the same road. When nothing is found the
// list is null, not empty.
TEST(RoadsNearAPointTest, ListsTheRoadsOfTheAreaThatTheTypesAdmit) {
    struct Case {
        const char* name;
        std::uint32_t version;
        std::uint32_t mapWord;
        std::int32_t metres;
        std::vector<testing::CodeRange> types;
        bool allTypes;
        std::vector<std::uint32_t> found;
    };
    // Road 0 and 1 lie 23.9 m from the point, road 2 47.8 m.
    const std::vector<Case> cases = {
        {"every type", 21, 1, 60, {}, true, {0, 1, 2}},
        {"near ones", 21, 1, 30, {}, true, {0, 1}},
        {"none that near", 21, 1, 10, {}, true, {}},
        {"category 22", 21, 1, 60, {{1, 22, 23}}, false, {2}},
        {"category 4 among others", 21, 1, 60, {{0, 0, 100}, {1, 3, 5}}, false, {0, 1}},
        {"no roads", 21, 1, 60, {{0, 0, 0x10000}}, false, {}},
        {"version 19", 19, 1, 60, {}, true, {}},
        {"no additional index entries", 21, 0, 60, {}, true, {}},
    };
    std::uint32_t stamp = 0x4E500200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w::RoutingMapDescription d = roadsMap(aroundCenter(), ++stamp);
        d.header.version = c.version;
        RoadsNear net(d, c.mapWord);
        ASSERT_TRUE(net.map);
        ObjectTypeSet types = c.allTypes ? testing::allTypes() : testing::typeCodes(c.types);
        const os::Point p = at(1000, 1000);
        std::unique_ptr<MapObjectList> list(net.map->findObjectsNear({}, p.x, p.y, c.metres, &types));
        if (c.found.empty()) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(listed(*list), c.found);
    }
}

TEST(RoadsNearAPointTest, DescribesEachRoadFromTheReferencePoint) {
    RoadsNear net(roadsMap(aroundCenter(), 0x4E500006));
    ASSERT_TRUE(net.map);
    RoadGraphSection& section = *net.routing().roadSection();
    // Raw mode is off before the query and has to be off after it, so a query that switched it on
    // and left it on would be noticed.
    section.setRawMode(false);
    const os::Point p = at(1015, 1000);
    std::unique_ptr<MapObjectList> list(net.map->findObjectsNear({}, p.x, p.y, 60, nullptr));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(section.isRawMode());
    ObjectInfo item;
    bool sawRoad2 = false;
    for (std::uint32_t i = 0; i < list->count(); ++i) {
        ASSERT_TRUE(list->get(i, item, 0));
        EXPECT_EQ(item.kind, 1);
        if (item.objectRef[2] != 2) {
            // Details without further names: no offset is kept.
            EXPECT_EQ(item.read.dataReference, 0u);
            continue;
        }
        sawRoad2 = true;
        EXPECT_EQ(item.typeCode, 22);
        EXPECT_EQ(item.read.firstPoint, at(1020, 980));
        EXPECT_EQ(item.position, at(1020, 1000));
        EXPECT_EQ(item.name, os::String(u"River Road"));
        EdgeRecord edge;
        section.readEdge(2, edge);
        EXPECT_NE(item.read.dataReference, 0u);
        EXPECT_EQ(item.read.dataReference, section.edgeGeometryOffset(edge));
        os::Point points[4];
        EXPECT_EQ(list->readPoints(item, points, 4), 2u);
        EXPECT_EQ(points[1], at(1020, 1020));
    }
    // Without this a list lacking road 2 would pass, as the checks for it in the loop would never
    // run.
    EXPECT_TRUE(sawRoad2);
}

// --- the nearest road and snapping ---

// Around grid point (1000, 1000): road 0 ten units above, road 1 fifteen
// below, road 2 five above but closed both ways, road 3 thirty to the right
// and one-way.
std::vector<Road> closeRoads() {
    return {
        {{990, 1010}, {1010, 1010}},
        {{990, 985}, {1010, 985}},
        {{990, 1005}, {1010, 1005}, 1, 0, false, false},
        {{1030, 980}, {1030, 1020}, 1, 0, true, false},
    };
}

TEST(NearestRoadTest, AnEdgeIsNearestUnlessAPassableRoadLiesNearer) {
    RoadsNear net(roadsMap(closeRoads(), 0x4E500007));
    ASSERT_TRUE(net.map);
    struct Case {
        os::Point point;
        std::uint32_t directedEdge;
        bool nearest;
    };
    // Directed edge 2i runs along road i and 2i + 1 against it: 0 and 1 are road 0, 4 is the
    // closed road 2, and 8 belongs to no road of this map. At the halfway point y is 127680, 1600
    // map units from road 0 at 129280 and 1600 from road 1 at 126080, so a tie counts as nearest
    // for both.
    const Case cases[] = {
        // The closed road between does not count, in either direction.
        {at(1000, 1000), 0, true},
        {at(1000, 1000), 1, true},
        {at(1000, 1000), 2, false},
        {at(1000, 1000), 4, false},
        // Only road 3 in the rectangle.
        {at(1040, 1000), 6, true},
        // Halfway between roads 0 and 1: neither is nearer than the other.
        {{1000 * kGrid, 1995 * kGrid / 2}, 0, true},
        {{1000 * kGrid, 1995 * kGrid / 2}, 2, true},
        {at(1000, 1020), 0, true},
        {at(1000, 1020), 2, false},
        {at(1000, 1000), 8, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(net.routing().isNearestRoad(c.point, c.directedEdge, nullptr), c.nearest)
            << c.point.x / kGrid << "," << c.point.y / kGrid << " edge " << c.directedEdge;
        EXPECT_EQ(net.map->findElementNear(c.point, static_cast<std::int32_t>(c.directedEdge), 0),
                  c.nearest ? 1 : 0);
    }
    // Asks again with route options instead of null; road 0 stays nearest for vehicle class 7.
    app::RouteOptions pedestrian;
    pedestrian.vehicleClass = 7;
    EXPECT_TRUE(net.routing().isNearestRoad(at(1000, 1000), 0, &pedestrian));
    // The query context is gone again.
    EXPECT_EQ(testing::testIndexOf(net.routing())->context, nullptr);
}

TEST(NearestRoadTest, WithoutASpatialIndexNothingIsNear) {
    // Opened directly and not through RoadsNear, so no test spatial index is in force. Both
    // queries then answer false, though road 0 is only ten grid units away.
    std::unique_ptr<Map> bare =
        testing::openRoutingMap(w::writeRoutingMap(roadsMap(closeRoads(), 0x4E500008)).bytes);
    ASSERT_TRUE(bare);
    auto& routing = *dynamic_cast<RoutingVectorMap*>(bare.get());
    EXPECT_FALSE(routing.isNearestRoad(at(1000, 1000), 0, nullptr));
    SnapResult result;
    EXPECT_FALSE(
        routing.snapPosition(SnapRequest{{1000 * kGrid, 1000 * kGrid, 0}, {}}, 1000, nullptr, result));
}

TEST(SnapPositionTest, GivesOneCandidatePerPassableDirection) {
    RoadsNear net(roadsMap(closeRoads(), 0x4E500009));
    ASSERT_TRUE(net.map);
    MapGraphSection& section = *net.routing().roadSection();
    struct Case {
        const char* name;
        os::Point point;
        std::vector<std::uint32_t> candidateEdges;
        std::int32_t radius;
        std::int32_t edge;
        // From and to node of each candidate, in order.
        std::vector<std::array<std::int32_t, 2>> ends;
    };
    // The radius is 384 map units, and road 0 is 256 from (1000, 1012). Given edge 7 leads to road
    // 3 (7 / 2 = 3), 30 grid units or 3840 map units away, so the radius does not limit the given
    // edges. Its single candidate still runs from node 6 to node 7, the open direction, and 99,
    // which fits no road here, is passed over.
    const std::vector<Case> cases = {
        {"two-way road", at(1000, 1012), {}, 3 * kGrid, 0, {{0, 1}, {1, 0}}},
        {"one-way road", at(1032, 1000), {}, 3 * kGrid, 3, {{6, 7}}},
        // The first edge given that the position projects on, though road
        // 0 lies nearer.
        {"given edges", at(1000, 1012), {99, 7, 0}, 3 * kGrid, 3, {{6, 7}}},
        {"nothing near", at(1060, 1060), {}, 3 * kGrid, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SnapRequest request{{c.point.x, c.point.y, 77}, c.candidateEdges};
        SnapResult result;
        EXPECT_EQ(net.routing().snapPosition(request, c.radius, nullptr, result), !c.ends.empty());
        ASSERT_EQ(result.candidates.size(), c.ends.size());
        EXPECT_EQ(result.edge, c.edge);
        EXPECT_EQ(result.edgeAgain, c.edge);
        // The edge is -1 in this case and must not reach readEdge as an unsigned id.
        if (c.ends.empty()) continue;
        EXPECT_EQ(result.position, request.position);
        EdgeRecord edge;
        section.readEdge(static_cast<std::uint32_t>(c.edge), edge);
        // The expected point, measures and distance come from projecting on the same edge once
        // more, so the candidate is compared with the index and not with fixed numbers.
        RoadSpatialIndex::Projection p;
        ASSERT_TRUE(
            net.routing().spatialIndex()->projectOnEdge(c.point, static_cast<std::uint32_t>(c.edge), p));
        // Converted before multiplying, so a long distance cannot overflow the integer type.
        EXPECT_EQ(result.squaredDistance, static_cast<float>(p.distance) * static_cast<float>(p.distance));
        DrawFlags drawFlags;
        DrawFlags::assign(drawFlags, edge.classWords[0]);
        EXPECT_EQ(drawFlags.first & 7, 2);
        for (std::size_t i = 0; i < c.ends.size(); ++i) {
            const MatchCandidate& m = *result.candidates[i];
            EXPECT_EQ(m.drawFlags, drawFlags);
            EXPECT_EQ(m.edge, c.edge);
            EXPECT_EQ(m.edgeAgain, c.edge);
            EXPECT_EQ(m.fromNode, c.ends[i][0]);
            EXPECT_EQ(m.toNode, c.ends[i][1]);
            EXPECT_EQ(m.cost, static_cast<std::uint32_t>(edge.cost) & 0x7FFFFFFFu);
            // The edge's bits move up by 11: edge flags of 0x3 would give 0x1801. Equality also
            // requires bits 9 and 10 to be clear, so the candidate is filled and its to node is no
            // border node.
            EXPECT_EQ(m.flags, 1u | (edge.flags & 0x1FFFFFu) << 11);
            EXPECT_EQ(m.projected, p.point);
            EXPECT_EQ(m.measures, p.measures);
            EXPECT_EQ(m.distance, p.distance);
        }
    }
}

}  // namespace
}  // namespace map
