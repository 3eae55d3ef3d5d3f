// An engine route over a road graph section written by the map file writer:
// what the route reads of the section's records (lengths, shapes, speed
// classes, toll and road kinds) gives its lengths, times and features.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "map/sections/GraphRecords.h"
#include "map/testing/GraphSectionMaps.h"
#include "map/testing/RoutingNetworks.h"
#include "routing/graph/SharedGraphSection.h"
#include "routing/route/EngineRoute.h"
#include "settings/Settings.h"

namespace routing {
namespace {

namespace w = map::writer;

// Five nodes in a row, 1000 grid units apart; roads of 1000, 600, 800 and
// 400 m of the classes slow (speed class 3), toll (with a timed wait), ferry
// (road kind 26) and unpaved (road kind 10); the first road bends through
// two inner points.
w::RoadNetwork rowOfClasses() {
    w::RoadNetwork net;
    net.graph = map::testing::routingGraph(29);
    // The toll road's class entry group 1 holds its booth: a wait of 3 minutes
    // for profile 0 (and one of 7 for profile 1).
    w::RoadClassRecord toll = map::testing::openClass(0, 4, 1);
    toll.flag7 = true;
    w::ClassEntryRecord other;
    other.kind = 3;
    other.value = 0x01;
    w::ClassEntryRecord booth;
    booth.kind = 6;
    booth.b = 3;
    booth.value = 0x01;
    w::ClassEntryRecord elsewhere;
    elsewhere.kind = 6;
    elsewhere.b = 7;
    elsewhere.value = 0x02;
    net.graph.classEntryGroups = std::vector<std::vector<w::ClassEntryRecord>>{{other}, {booth, elsewhere}};
    net.graph.newerClassEntryLayout = true;
    // Four classes, as many as the graph's class index codes.
    net.graph.classes = {map::testing::openClass(3, 4, 0), toll, map::testing::openClass(0, 26, 0),
                         map::testing::openClass(0, 10, 0)};
    net.graph.coordinateBits = 24;
    net.graph.maskA = 0xFFFF0000u;
    for (std::int32_t i = 0; i < 5; ++i) net.nodes.push_back({i * 1000, 0, 0});
    const std::uint32_t classes[] = {0, 1, 2, 3};
    const std::uint32_t lengths[] = {1000, 600, 800, 400};
    for (std::uint32_t i = 0; i < 4; ++i) {
        w::RoadNetworkEdge e;
        e.from = i;
        e.to = i + 1;
        e.roadClass = classes[i];
        e.length = lengths[i];
        e.slots = {1, 1};
        net.edges.push_back(e);
    }
    net.edges[0].shape = {{250, 100}, {750, 100}};
    net.edges[1].conditional = true;
    return net;
}

class MapRouteSectionTest : public ::testing::Test {
protected:
    void SetUp() override { app::testing::freshSettings(); }
    void TearDown() override { app::testing::freshSettings(); }

    // From the first node to the last over the four roads.
    std::unique_ptr<EngineRoute> wholeRow() {
        std::vector<RouteElementRef> path;
        for (std::int32_t i = 0; i < 4; ++i) path.push_back({1, i});
        RouteEnds ends;
        auto candidate = [this](std::int32_t id, bool atEnd) {
            RouteElementRecord r;
            EXPECT_TRUE(section_->readElement(id, r));
            std::vector<os::Point3> shape;
            section_->readShape(r, shape);
            SeedCandidate c;
            c.element.index = static_cast<std::uint32_t>(id);
            c.element.cost = r.cost;
            c.element.startNode = r.startNode;
            c.element.endNode = r.endNode;
            c.element.lengthFlags = r.lengthWord;
            c.along = atEnd ? r.length() : 0;
            c.segment = atEnd ? static_cast<std::int32_t>(shape.size()) - 1 : 0;
            c.projected = atEnd ? shape.back() : shape.front();
            c.query = c.projected.xy();
            return c;
        };
        ends.start = candidate(0, false);
        ends.target = candidate(3, true);
        ends.startNode.id = 1;
        ends.targetNode.id = 3;
        ends.weight = 77;
        return EngineRoute::create(section_, ends, path, 0, nullptr, false);
    }

    map::testing::GraphSectionFiles files_{w::writeRoutingGraph(rowOfClasses())};
    SharedGraphSection* graph_ =
        new SharedGraphSection(files_.data(), files_.streams(), files_.context(), nullptr);
    os::RefPtr<RouteSection> section_ = os::RefPtr<RouteSection>::adopt(new MapRouteSection(graph_, 0));
};

TEST_F(MapRouteSectionTest, RecordsAndShapesAsTheWriterStoredThem) {
    ASSERT_EQ(section_->elementCount(), 4u);
    RouteElementRecord r;
    EXPECT_FALSE(section_->readElement(4, r));
    EXPECT_FALSE(section_->readElement(-1, r));
    struct Case {
        std::int32_t id;
        std::uint32_t length;
        std::uint32_t speedClass;
        bool toll;
        std::uint32_t roadKind;
    };
    const Case cases[] = {{0, 1000, 3, false, 4},
                          {1, 600, 0, true, 4},
                          {2, 800, 0, false, 26},
                          {3, 400, 0, false, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(section_->readElement(c.id, r));
        EXPECT_EQ(r.length(), c.length);
        EXPECT_EQ(r.speedClass(), c.speedClass);
        EXPECT_EQ(r.isToll(), c.toll);
        EXPECT_EQ(r.roadKind(), c.roadKind);
        EXPECT_FALSE(r.isShortcut());
        EXPECT_EQ(r.startNode, static_cast<std::uint32_t>(c.id));
        EXPECT_EQ(r.endNode, static_cast<std::uint32_t>(c.id + 1));
    }
    // Grid units of 24 coordinate bits are 128 map units.
    ASSERT_TRUE(section_->readElement(0, r));
    std::vector<os::Point3> shape;
    section_->readShape(r, shape);
    ASSERT_EQ(shape.size(), 4u);
    EXPECT_EQ(shape[1].xy(), (os::Point{250 * 128, 100 * 128}));
    EXPECT_EQ(shape[3].xy(), (os::Point{1000 * 128, 0}));
    EXPECT_EQ(section_->profileMask(), 0);
    // The wait is an attribute of the toll road's list for profile 0 only.
    ASSERT_TRUE(section_->readElement(1, r));
    EXPECT_TRUE(r.hasTimedAttributes());
    EXPECT_EQ(r.attributeList(), 1u);
    std::vector<RouteAttribute> attributes;
    section_->attributes(0, r.attributeList(), attributes);
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].kind, 6u);
    EXPECT_EQ(attributes[0].value, 3u);
    EXPECT_EQ(attributes[0].profileMask, 1u);
    EXPECT_TRUE(section_->conditionHolds(attributes[0].condition));
    EXPECT_EQ(attributes[1].profileMask, 2u);
    EXPECT_GT(section_->plainCost(1000), 0u);
}

TEST_F(MapRouteSectionTest, LengthsTimesAndFeaturesOfARouteOverTheSection) {
    auto route = wholeRow();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->length(), 2800);
    EXPECT_EQ(route->pathCost(), 77);
    EXPECT_EQ(route->features(0xF),
              guidance::Route::kTollRoad | guidance::Route::kFerry | guidance::Route::kUnpavedRoad);

    settings::Settings::instance().RoutingVehicle.set(0);
    EXPECT_EQ(route->travelTime(nullptr, 0.0f), (guidance::TravelTime{2016, 0}));
    settings::Settings::instance().RoutingVehicle.set(1);
    EXPECT_EQ(route->travelTime(nullptr, 0.0f), (guidance::TravelTime{672, 0}));
    settings::Settings::instance().RoutingVehicle.set(2);
    // A car at the speeds of the section's profile, road by road.
    std::int32_t expected = 0;
    const std::uint32_t lengths[] = {1000, 600, 800, 400};
    const std::uint32_t speedIndex[] = {3, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        expected +=
            EngineRoute::timeForLength(lengths[i], static_cast<float>(section_->speed(speedIndex[i])));
    }
    // With the booth's wait for profile 0.
    EXPECT_EQ(route->travelTime(nullptr, 0.0f).seconds, expected + 180);

    // The bend's points are the route's first points; the lengths of its
    // segments add up to the road's.
    std::uint32_t passed = 0;
    guidance::RoutePoint p;
    std::int32_t firstRoad = 0;
    for (int i = 0; i < 3; ++i) {
        route->advance(1, passed, &p);
        EXPECT_EQ(p.elementId, 0);
        firstRoad += p.value32;
    }
    EXPECT_EQ(firstRoad, 1000);
    EXPECT_EQ(route->length(), 1800);
    EXPECT_TRUE(route->coversElement(static_cast<std::int32_t>(RouteElementRef{1, 3}.directed())));
    EXPECT_FALSE(route->coversElement(static_cast<std::int32_t>(RouteElementRef{1, 0}.directed() + 1)));
    EXPECT_EQ(route->features(0xF),
              guidance::Route::kTollRoad | guidance::Route::kFerry | guidance::Route::kUnpavedRoad);
    route->advance(1, passed, &p);
    EXPECT_EQ(route->features(guidance::Route::kTollRoad), 0u);
}

}  // namespace
}  // namespace routing
