#include "guidance/ahead/RoadTracing.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/system/Exception.h"
#include "base/system/Geo.h"
#include "guidance/ahead/PathPointCursor.h"
#include "guidance/ahead/RoadAheadRoute.h"
#include "guidance/route/CompositeRoute.h"
#include "guidance/route/RoutePoint.h"
#include "guidance/testing/FakeRoadShapes.h"
#include "map/formats/RoadPoint.h"
#include "settings/Settings.h"

namespace guidance {
namespace {

using testing::FakeRoadShapes;

class RoadTracingTest : public ::testing::Test {
protected:
    void SetUp() override { app::testing::freshSettings(); }
    void TearDown() override { app::testing::dropSettings(); }

    // The traced points: those of the path's one leg (the path's own
    // iterator adds its target after them).
    static std::vector<RoutePoint> pathPoints(CompositeRoute& path) {
        std::vector<RoutePoint> out;
        if (path.legs().empty()) return out;
        for (RouteIteratorHolder it = path.legs().front()->createShapeIterator(0); it.isValid(); it->next())
            out.push_back(it->currentConst());
        return out;
    }
    // count straight elements of metres each eastward from the origin, each
    // with a point halfway.
    static std::vector<std::int32_t> straightRoad(FakeRoadShapes& net, int count, double metres) {
        std::vector<std::int32_t> elements;
        std::uint32_t node = net.addNode(0.0, 0.0);
        for (int i = 0; i < count; ++i) {
            const std::uint32_t next = net.addNode(metres * (i + 1), 0.0);
            elements.push_back(net.addElement(node, next, {{metres * i + metres / 2, 0.0}}));
            node = next;
        }
        return elements;
    }
};

// An element arriving eastward at a junction on the equator, and one
// candidate leaving it per heading (degrees, positive to the left).
struct Junction {
    FakeRoadShapes net;
    std::int32_t arriving = -1;
    std::vector<std::int32_t> leaving;

    explicit Junction(const std::vector<double>& headings, std::uint16_t kind = 3) {
        const std::uint32_t west = net.addNode(-400.0, 0.0);
        const std::uint32_t node = net.addNode(0.0, 0.0);
        arriving = net.addElement(west, node);
        for (const double h : headings) leaving.push_back(net.addElementAt(node, h, 300.0, kind));
    }
    // The index of the chosen candidate, -1 for none.
    int choose() {
        map::RoadPoint record;
        std::int32_t next = -2;
        const bool found = nextRoadElement(&net, arriving, record, next);
        EXPECT_EQ(found, next != -1);
        for (std::size_t i = 0; i < leaving.size(); ++i)
            if (leaving[i] == next) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(RoadTracingTest, TakesTheStraightestLinkWithinFortyFiveDegrees) {
    struct Case {
        std::vector<double> headings;
        int chosen;
    };
    const Case cases[] = {
        {{30.0, -40.0}, 0},
        {{-40.0, 30.0}, 1},
        {{45.0}, 0},   // exactly at the threshold: still taken
        {{46.0}, -1},  // beyond it: a dead end
        {{-46.0, 45.0}, 1},
        {{90.0, -120.0, 180.0}, -1},
        {{20.0, 20.0}, 1},  // a later candidate as good replaces an earlier one
        {{10.0, 0.0, -5.0}, 1},
    };
    for (const Case& c : cases) {
        Junction j(c.headings);
        EXPECT_EQ(j.choose(), c.chosen) << "first heading " << c.headings.front();
    }
}

TEST_F(RoadTracingTest, ALinkExactlyStraightOnEndsTheSearchAtOnce) {
    Junction j({0.0, 5.0, -5.0});
    EXPECT_EQ(j.choose(), 0);
    // The arriving element, the straight one, then the straight one again
    // for its record: the two later candidates are never looked at.
    EXPECT_EQ(j.net.loads, (std::vector<std::int32_t>{j.arriving, j.leaving[0], j.leaving[0]}));
}

TEST_F(RoadTracingTest, RoadKind22IsClosedFromVehicleTwoOn) {
    struct Case {
        std::int32_t vehicle;
        int chosen;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 1}}) {
        settings::Settings::instance().RoutingVehicle.set(c.vehicle);
        // The straight one is of kind 22.
        Junction closed({});
        closed.leaving.push_back(closed.net.addElementAt(1, 0.0, 300.0, 22));
        closed.leaving.push_back(closed.net.addElementAt(1, 20.0, 300.0));
        EXPECT_EQ(closed.choose(), c.chosen) << "vehicle " << c.vehicle;
    }
}

TEST_F(RoadTracingTest, TracesUpToTheLimitAndKeepsEachJointOnceWithTheLaterElement) {
    // Ten straight elements of 500 m eastward, each with a point halfway.
    FakeRoadShapes net;
    const std::vector<std::int32_t> elements = straightRoad(net, 10, 500.0);
    CompositeRoute path;
    std::int32_t tracingEnd = elements[0];
    const std::int32_t length = traceRoadAhead(&net, tracingEnd, path, kRoadAheadLimit);

    EXPECT_NEAR(length, 3000, 2);
    EXPECT_EQ(path.length(), length);
    // Six elements make 3000 m; the seventh is where tracing goes on.
    EXPECT_EQ(tracingEnd, elements[6]);
    const std::vector<RoutePoint> points = pathPoints(path);
    ASSERT_EQ(points.size(), 13u);
    EXPECT_EQ(points.front().distance, length);
    EXPECT_EQ(points.back().distance, 0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Point 2k is the joint ending element k - 1, point 2k + 1 the middle
        // of element k; a joint belongs to the element that follows it.
        const std::size_t element = i == points.size() - 1 ? 5 : i / 2;
        EXPECT_EQ(points[i].elementId, elements[element]) << "point " << i;
        EXPECT_EQ(points[i].kind(), 5u);
    }
    EXPECT_EQ(path.plan().size(), 1u);
    EXPECT_EQ(path.plan().front().position.xy(), points.back().position.xy());

    // Tracing again from where it stopped replaces the path.
    const std::int32_t rest = traceRoadAhead(&net, tracingEnd, path, kRoadAheadLimit);
    EXPECT_NEAR(rest, 2000, 2);
    EXPECT_EQ(tracingEnd, -1);
    EXPECT_EQ(pathPoints(path).front().elementId, elements[6]);
}

TEST_F(RoadTracingTest, ADeadEndStopsTheTraceAndAMissingStartGivesAnEmptyPath) {
    FakeRoadShapes net;
    const std::uint32_t a = net.addNode(0.0, 0.0);
    const std::uint32_t b = net.addNode(400.0, 0.0);
    const std::uint32_t c = net.addNode(800.0, 0.0);
    const std::uint32_t d = net.addNode(1200.0, 0.0);
    const std::int32_t first = net.addElement(a, b);
    net.addElement(b, c);
    net.addElement(c, d);
    // A sharp turn at the end is no way on.
    net.addElementAt(d, 100.0, 500.0);

    CompositeRoute path;
    std::int32_t tracingEnd = first;
    EXPECT_NEAR(traceRoadAhead(&net, tracingEnd, path, kRoadAheadLimit), 1200, 1);
    EXPECT_EQ(tracingEnd, -1);
    EXPECT_EQ(pathPoints(path).size(), 4u);

    // Without a start element nothing is traced and the path stays.
    EXPECT_EQ(traceRoadAhead(&net, tracingEnd, path, kRoadAheadLimit), 0);
    EXPECT_EQ(pathPoints(path).size(), 4u);

    // A start element that cannot be loaded: a path without points.
    net.unloadable = first;
    tracingEnd = first;
    EXPECT_EQ(traceRoadAhead(&net, tracingEnd, path, kRoadAheadLimit), 0);
    EXPECT_EQ(tracingEnd, -1);
    EXPECT_TRUE(pathPoints(path).empty());
    EXPECT_EQ(path.length(), 0);
    EXPECT_EQ(traceRoadAhead(nullptr, tracingEnd = first, path, kRoadAheadLimit), 0);
}

TEST_F(RoadTracingTest, TheTracedLengthCountsEachElementsOwnLength) {
    // The chosen link is looked at before a longer one that is not taken;
    // its own length, not the last candidate's, must count towards the limit.
    FakeRoadShapes net;
    const std::uint32_t a = net.addNode(-100.0, 0.0);
    const std::uint32_t node = net.addNode(0.0, 0.0);
    const std::int32_t first = net.addElement(a, node);
    const std::int32_t straight = net.addElementAt(node, 0.0, 100.0);
    net.addElementAt(node, 60.0, 5000.0);
    CompositeRoute path;
    std::int32_t tracingEnd = first;
    EXPECT_NEAR(traceRoadAhead(&net, tracingEnd, path, 150), 200, 1);
    EXPECT_EQ(tracingEnd, -1);
    EXPECT_EQ(pathPoints(path).back().elementId, straight);
}

TEST_F(RoadTracingTest, DistancesAlongTheRoadAndViaAPoint) {
    FakeRoadShapes net;
    const std::uint32_t a = net.addNode(0.0, 0.0);
    const std::uint32_t b = net.addNode(100.0, 100.0);
    const std::int32_t bent = net.addElement(a, b, {{100.0, 0.0}});
    EXPECT_NEAR(distanceAlongRoad(&net, bent, FakeRoadShapes::unitsAt(100.0, 40.0)), 140.0f, 0.5f);
    EXPECT_NEAR(distanceAlongRoad(&net, bent, FakeRoadShapes::unitsAt(30.0, 2.0)), 30.0f, 0.5f);
    EXPECT_EQ(distanceAlongRoad(&net, -1, FakeRoadShapes::unitsAt(30.0, 0.0)), 0.0f);
    EXPECT_EQ(distanceAlongRoad(nullptr, bent, FakeRoadShapes::unitsAt(30.0, 0.0)), 0.0f);

    RoutePoint point;
    point.position = {FakeRoadShapes::unitsAt(0.0, 30.0).x, FakeRoadShapes::unitsAt(0.0, 30.0).y, 0};
    point.distance = 500;
    EXPECT_NEAR(distanceVia(FakeRoadShapes::unitsAt(0.0, 0.0), point), 530.0f, 0.5f);
}

TEST_F(RoadTracingTest, TheTracedRouteCoversItsElementsAndShortensAsItIsPassed) {
    FakeRoadShapes net;
    const std::uint32_t a = net.addNode(0.0, 0.0);
    const std::uint32_t b = net.addNode(300.0, 0.0);
    const std::uint32_t c = net.addNode(600.0, 0.0);
    const std::int32_t first = net.addElement(a, b);
    const std::int32_t second = net.addElement(b, c);
    std::unique_ptr<RoadAheadRoute> route(new RoadAheadRoute);
    route->appendPoint({FakeRoadShapes::unitsAt(600.0, 0.0).x, 0, 0}, 5, second);
    route->appendPoint({FakeRoadShapes::unitsAt(300.0, 0.0).x, 0, 0}, 5, second);
    route->appendPoint({0, 0, 0}, 5, first);
    route->finish();
    EXPECT_NEAR(route->length(), 600, 1);
    EXPECT_TRUE(route->coversElement(second));
    EXPECT_FALSE(route->coversElement(second + 1));
    EXPECT_FALSE(route->hasPathCost());
    EXPECT_FALSE(route->createElementIterator(0).isValid());
    std::uint32_t passed = 0;
    EXPECT_TRUE(route->advance(1, passed, nullptr));
    EXPECT_NEAR(route->length(), 300, 1);
    const std::unique_ptr<Route> copy = route->clone();
    EXPECT_EQ(copy->length(), route->length());
    EXPECT_TRUE(copy->createPointIterator(0).isValid());
}

// A point sequence that fails to read beyond its second point.
class FailingIterator final : public RouteIterator {
public:
    explicit FailingIterator(std::vector<RoutePoint>& points) : points_(points) {}
    RoutePoint& current() override { return points_[index_]; }
    const RoutePoint& currentConst() const override { return points_[index_]; }
    bool next() override {
        if (index_ == 1) throw os::IOException(u"unreadable");
        ++index_;
        return true;
    }
    bool isValid() const override { return index_ < points_.size(); }
    RouteIterator* clone() const override { return new FailingIterator(*this); }

private:
    std::vector<RoutePoint>& points_;
    std::size_t index_ = 0;
};

TEST_F(RoadTracingTest, CursorMeasuresAheadOfItsBaseAndMarksWhereElementsBegin) {
    FakeRoadShapes net;
    const std::vector<std::int32_t> elements = straightRoad(net, 3, 200.0);
    CompositeRoute path;
    std::int32_t tracingEnd = elements[0];
    const std::int32_t base = traceRoadAhead(&net, tracingEnd, path, kRoadAheadLimit);
    ASSERT_NEAR(base, 600, 1);

    PathPointCursor cursor(base, path.createShapeIterator(0), 15);
    ASSERT_TRUE(cursor.isValid());
    EXPECT_EQ(cursor.elementId(), elements[0]);
    EXPECT_EQ(cursor.distanceAhead(), 0);
    EXPECT_EQ(cursor.elementStart(), -15);
    ASSERT_TRUE(cursor.next());
    EXPECT_NEAR(cursor.distanceAhead(), 100, 1);
    EXPECT_EQ(cursor.elementStart(), -15);

    // Started further on, the first element still begins where it did.
    PathPointCursor further(base, path.createShapeIterator(1), 100);
    ASSERT_TRUE(further.isValid());
    EXPECT_NEAR(further.distanceAhead(), 100, 1);
    EXPECT_NEAR(further.elementStart(), 0, 1);

    // A copy walks on its own.
    PathPointCursor copy = cursor;
    ASSERT_TRUE(copy.nextElement());
    EXPECT_EQ(copy.elementId(), elements[1]);
    EXPECT_NEAR(copy.distanceAhead(), 200, 1);
    EXPECT_EQ(copy.elementStart(), copy.distanceAhead());
    ASSERT_TRUE(copy.next());
    EXPECT_NEAR(copy.distanceAhead(), 300, 1);
    EXPECT_NEAR(copy.elementStart(), 200, 1);
    EXPECT_EQ(cursor.elementId(), elements[0]);
    EXPECT_NEAR(cursor.distanceAhead(), 100, 1);

    // To the end: the last point, then nothing.
    while (copy.nextElement()) {
    }
    EXPECT_FALSE(copy.isValid());
    EXPECT_EQ(copy.elementId(), -1);
    EXPECT_EQ(copy.position(), os::Point3());

    cursor.clear();
    EXPECT_FALSE(cursor.isValid());
    EXPECT_EQ(cursor.elementId(), -1);
    EXPECT_TRUE(PathPointCursor::samePosition({1, 2, 3}, {1, 2, 3}));
    EXPECT_FALSE(PathPointCursor::samePosition({1, 2, 3}, {1, 2, 4}));
}

TEST_F(RoadTracingTest, ACursorWhosePathFailsToReadBecomesEmpty) {
    std::vector<RoutePoint> points(3);
    for (int i = 0; i < 3; ++i) {
        points[static_cast<std::size_t>(i)].elementId = 7;
        points[static_cast<std::size_t>(i)].distance = 100 - 10 * i;
    }
    PathPointCursor cursor(100, RouteIteratorHolder(new FailingIterator(points)), 0);
    ASSERT_TRUE(cursor.next());
    EXPECT_EQ(cursor.distanceAhead(), 10);
    EXPECT_FALSE(cursor.next());
    EXPECT_FALSE(cursor.isValid());
    EXPECT_EQ(cursor.base(), 0);
    EXPECT_EQ(cursor.distanceAhead(), 0);
    EXPECT_FALSE(cursor.next());
}

}  // namespace
}  // namespace guidance
