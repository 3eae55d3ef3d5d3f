#include <cmath>
#include <initializer_list>
#include <list>
#include <vector>

#include <gtest/gtest.h>

#include "base/collections/Vector.h"
#include "guidance/route/Maneuver.h"
#include "guidance/testing/RoutePoints.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace guidance {
namespace {

// Map units along the equator per metre.
constexpr double kUnitsPerMetre = 1073741824.0 / 20037508.342789244;

std::int32_t metres(double m) { return static_cast<std::int32_t>(std::lround(m * kUnitsPerMetre)); }

// A route of ten points P0..P9, 10 m apart along the equator, and maneuver
// points on it whose shapes and tails are runs of those points.  The
// maneuver list walks from the route end backwards.
class ManeuverShapeTest : public ::testing::Test {
protected:
    static constexpr float kLimit = 80.0f;

    void SetUp() override {
        for (std::int32_t i = 0; i < 10; ++i)
            route_.pushBack(testing::pointAt(metres(10.0 * i), 90 - 10 * i));
    }
    void TearDown() override {
        maneuvers_.clearAndFree();
        runs_.clear();
    }

    RouteIteratorHolder run(std::initializer_list<std::int32_t> indices) {
        os::Vector<RoutePoint>& points = runs_.emplace_back();
        for (std::int32_t i : indices) points.pushBack(route_[static_cast<std::uint32_t>(i)]);
        return testing::iterate(points);
    }
    RouteIteratorHolder runOf(const os::Vector<RoutePoint>& given) {
        runs_.emplace_back(given);
        return testing::iterate(runs_.back());
    }

    // A maneuver point at route point at with the given distance to the end.
    void addManeuver(std::int32_t at, std::int32_t distance, std::int32_t angle, RouteIteratorHolder shape,
                     RouteIteratorHolder tail) {
        const RoutePoint& p = route_[static_cast<std::uint32_t>(at)];
        RoutePoint m;
        m.setWithManeuver(p.position, 100 + at, RoutePoint::kBuilt, os::String(u"M"), 0, 0, 0, angle,
                          Maneuver::turn(angle, at, std::move(shape), std::move(tail)), 10, distance, 0);
        maneuvers_.pushBack(m);
    }

    // Indices into the route of the shape of the iterator's current point.
    std::vector<std::int32_t> shapeOf(const ManeuverShapeIterator& it) {
        std::vector<std::int32_t> out;
        for (RouteIteratorHolder points = it.currentConst().maneuver()->shapeIterator(); points.isValid();
             points->next()) {
            std::int32_t index = -1;
            for (std::uint32_t i = 0; i < route_.size(); ++i)
                if (route_[i].position == points->currentConst().position)
                    index = static_cast<std::int32_t>(i);
            out.push_back(index);
        }
        return out;
    }

    os::Vector<RoutePoint> route_;
    std::list<os::Vector<RoutePoint>> runs_;
    os::Vector<RoutePoint> maneuvers_;
};

TEST_F(ManeuverShapeTest, CloseManeuversShareOneJoinedShape) {
    // Tail of the earlier maneuver bridges to the later one's shape.
    addManeuver(6, 30, 90, run({5, 6, 7}), run({8, 9}));
    addManeuver(3, 60, -90, run({2, 3, 4}), run({5, 6, 7}));
    addManeuver(0, 1000, 45, run({0, 1}), RouteIteratorHolder());

    ManeuverShapeIterator it(testing::iterate(maneuvers_), kLimit);
    ASSERT_TRUE(it.isValid());
    // The last maneuver taken, with its own data and a joined shape.
    EXPECT_EQ(it.currentConst().position, route_[3].position);
    EXPECT_EQ(it.currentConst().distance, 60);
    EXPECT_EQ(it.currentConst().elementId, 103);
    EXPECT_EQ(it.currentConst().turnAngle(), -90);
    EXPECT_EQ(it.currentConst().maneuver()->turnCode(), kTurnLeft);
    EXPECT_EQ(it.currentConst().maneuver()->value(), 3);
    EXPECT_FALSE(it.currentConst().maneuver()->tail());
    EXPECT_EQ(shapeOf(it), (std::vector<std::int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));

    // Far from the two before: a group of its own.
    EXPECT_TRUE(it.next());
    ASSERT_TRUE(it.isValid());
    EXPECT_EQ(it.currentConst().distance, 1000);
    EXPECT_EQ(shapeOf(it), (std::vector<std::int32_t>{0, 1}));

    EXPECT_TRUE(it.next());
    EXPECT_FALSE(it.isValid());
    EXPECT_FALSE(it.next());
}

TEST_F(ManeuverShapeTest, OverlappingShapesAreCutWhereTheyMeet) {
    addManeuver(6, 30, 90, run({5, 6, 7}), run({8, 9}));
    addManeuver(5, 40, 30, run({4, 5, 6, 7}), run({8, 9}));
    ManeuverShapeIterator it(testing::iterate(maneuvers_), kLimit);
    ASSERT_TRUE(it.isValid());
    EXPECT_EQ(shapeOf(it), (std::vector<std::int32_t>{4, 5, 6, 7, 8, 9}));
    it.next();
    EXPECT_FALSE(it.isValid());
}

TEST_F(ManeuverShapeTest, APointMetTwiceIsNoOverlapUnlessTheEndsAgree) {
    // The earlier maneuver's shape passes P6 and turns back to P2: its last
    // point does not continue the later shape, so its tail bridges instead.
    addManeuver(6, 30, 90, run({5, 6, 7}), run({8, 9}));
    addManeuver(5, 40, 170, run({5, 6, 2}), run({3, 6, 7}));
    ManeuverShapeIterator it(testing::iterate(maneuvers_), kLimit);
    ASSERT_TRUE(it.isValid());
    EXPECT_EQ(shapeOf(it), (std::vector<std::int32_t>{5, 6, 2, 3, 6, 7, 8, 9}));
}

TEST_F(ManeuverShapeTest, TheGapIsMeasuredFromTheStartOfTheShape) {
    // 100 m between the maneuvers; the later one's shape covers two
    // segments before its last two points.
    for (double spacing : {9.0, 11.0}) {
        maneuvers_.clearAndFree();
        os::Vector<RoutePoint> shape;
        for (std::int32_t i = 0; i < 5; ++i) shape.pushBack(testing::pointAt(metres(1000 + spacing * i)));
        addManeuver(8, 100, 90, run({8, 9}), RouteIteratorHolder());
        addManeuver(1, 200, 90, runOf(shape), RouteIteratorHolder());

        ManeuverShapeIterator it(testing::iterate(maneuvers_), kLimit);
        ASSERT_TRUE(it.isValid());
        const bool grouped = spacing > 10.0;
        EXPECT_EQ(it.currentConst().distance, grouped ? 200 : 100) << spacing;
        it.next();
        EXPECT_EQ(it.isValid(), !grouped) << spacing;
    }
}

TEST_F(ManeuverShapeTest, ClonesWalkOnTheirOwn) {
    addManeuver(6, 30, 90, run({5, 6, 7}), RouteIteratorHolder());
    addManeuver(0, 1000, 45, run({0, 1}), RouteIteratorHolder());
    ManeuverShapeIterator it(testing::iterate(maneuvers_), kLimit);
    RouteIteratorHolder copy(it.clone());
    ASSERT_TRUE(copy.isValid());
    copy->next();
    EXPECT_EQ(copy->currentConst().distance, 1000);
    EXPECT_EQ(it.currentConst().distance, 30);
    it.next();
    EXPECT_EQ(it.currentConst().distance, 1000);
}

TEST_F(ManeuverShapeTest, NoManeuversNoItems) {
    EXPECT_FALSE(ManeuverShapeIterator(RouteIteratorHolder(), kLimit).isValid());
    EXPECT_FALSE(ManeuverShapeIterator(testing::iterate(maneuvers_), kLimit).isValid());
}

TEST(ManeuverShapeLimitTest, TwiceTheLargerOf40MetresAnd25PixelsOfTheView) {
    const render::testing::FixedUnits metric;
    render::MapViewport view = render::testing::calibratedView();

    view.setScale(render::testing::kScreen, metric, nullptr, 0.5f);
    ASSERT_LT(view.pixelsToMetres(25), 40.0f);
    EXPECT_FLOAT_EQ(ManeuverShapeIterator::mergeLimitFor(view), 80.0f);

    view.setScale(render::testing::kScreen, metric, nullptr, 20.0f);
    const float ground = view.pixelsToMetres(25);
    ASSERT_GT(ground, 40.0f);
    EXPECT_FLOAT_EQ(ManeuverShapeIterator::mergeLimitFor(view), 2.0f * ground);
    os::Vector<RoutePoint> none;
    EXPECT_FLOAT_EQ(ManeuverShapeIterator(testing::iterate(none), view).mergeLimit(), 2.0f * ground);
}

}  // namespace
}  // namespace guidance
