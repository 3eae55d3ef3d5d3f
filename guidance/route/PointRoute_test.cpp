#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/route/JamSource.h"
#include "app/route/RouteRecords.h"
#include "base/system/Geo.h"
#include "base/testing/RefusingHeap.h"
#include "guidance/route/PlanPointRoute.h"
#include "guidance/route/PointRoute.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "render/view/PolylineStore.h"

namespace guidance {
namespace {

using render::testing::calibratedView;
using render::testing::kScreen;

// The route's points, open to the fixtures.
class OpenPointRoute : public PointRoute {
public:
    using PointRouteBase::points_;
};

// A jam source that has a jam everywhere and counts the questions.
class EverywhereJams : public app::JamSource {
public:
    std::int32_t status(std::uint32_t, std::int32_t& a, std::int32_t& b) override {
        ++asked;
        a = 2;
        b = 1;
        return 1;
    }
    bool hasInfo(std::uint32_t) override { return true; }
    std::int32_t statusForDelay(std::uint32_t, std::uint32_t) override { return 1; }
    void attach(app::LocationIndex*, const os::Rect&) override {}
    bool coverage(os::Rect&) override { return false; }
    std::uint32_t stamp() override { return currentStamp; }
    bool isActive(std::int32_t) override { return true; }

    std::uint32_t currentStamp = 1;
    std::uint32_t asked = 0;
};

// Map units from the view's centre, in metres east and north.
os::Point at(double east, double north) {
    const os::Point c = calibratedView().center;
    const double unitsPerMetre = 1073741824.0 / 20037508.0;
    const double latitude = os::geo::unitsToDegrees(c.y) * 3.141592653589793 / 180.0;
    return os::Point{c.x + static_cast<std::int32_t>(std::lround(east * unitsPerMetre / std::cos(latitude))),
                     c.y + static_cast<std::int32_t>(std::lround(north * unitsPerMetre))};
}

os::Vector<app::RoutePlanPoint> description(const std::vector<os::Point>& points) {
    os::Vector<app::RoutePlanPoint> out;
    for (const os::Point& p : points) out.pushBack(app::RoutePlanPoint(p));
    return out;
}

os::Point3 flat(const os::Point& p) { return os::Point3{p.x, p.y, 0}; }

std::int32_t rounded(float metres) { return static_cast<std::int32_t>(std::floor(metres + 0.5f)); }

// --- Building from a description ---------------------------------------------------------------

// Every point of the description but the destination, in driving order.
TEST(PointRouteBuilding, FromDescription) {
    struct Case {
        const char* what;
        std::vector<os::Point> points;
        std::vector<os::Point> expected;
    };
    const os::Point p0 = at(0, 0), p1 = at(100, 0), p2 = at(100, -100), p3 = at(200, -100);
    const Case cases[] = {
        {"empty", {}, {}},
        {"a destination only", {p0}, {}},
        {"two points give the start", {p0, p1}, {p0}},
        {"a repeated position gives one point", {p0, p1, p1, p2, p3}, {p0, p1, p2}},
        {"repeated at the start", {p0, p0, p1}, {p0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::unique_ptr<PointRoute> route = PointRoute::fromDescription(description(k.points));
        ASSERT_NE(route, nullptr);
        std::vector<os::Point> got;
        for (const RoutePoint& p : route->points()) got.push_back(p.position.xy());
        EXPECT_EQ(got, k.expected);
        EXPECT_EQ(route->atEnd(), k.expected.empty());
        EXPECT_EQ(route->bounds().isNull(), k.expected.empty());
        if (k.expected.size() < 2) {
            EXPECT_EQ(route->length(), 0);
        }
    }
}

// Each point measures its stretch to the next one and keeps its distance to
// the route's end; its turn goes into the turn angle, and no point claims
// an element.
TEST(PointRouteBuilding, PointsCarryLengthsDistancesAndTurns) {
    const os::Point p0 = at(0, 0), p1 = at(100, 0), p2 = at(100, -100), p3 = at(200, -100);
    std::unique_ptr<PointRoute> route = PointRoute::fromDescription(description({p0, p1, p1, p2, p3}));
    ASSERT_NE(route, nullptr);
    const os::Vector<RoutePoint>& p = route->points();
    ASSERT_EQ(p.size(), 3u);
    const float d01 = os::geo::distance(p0, p1), d12 = os::geo::distance(p1, p2);

    EXPECT_EQ(p[0].value32, static_cast<std::int32_t>(d01));
    EXPECT_EQ(p[0].value24(), static_cast<std::uint32_t>(d01));
    EXPECT_EQ(p[1].value32, static_cast<std::int32_t>(d12));
    EXPECT_EQ(p[2].value32, 0);
    EXPECT_EQ(route->length(), rounded(d01) + rounded(d12));
    EXPECT_EQ(p[0].distance, rounded(d01) + rounded(d12));
    EXPECT_EQ(p[1].distance, rounded(d12));
    EXPECT_EQ(p[2].distance, 0);

    EXPECT_EQ(p[0].turnAngle(), 0);
    EXPECT_EQ(p[1].turnAngle(), static_cast<std::int32_t>(os::geo::turnAngle(p0, p1, p2)));
    EXPECT_NEAR(p[1].turnAngle(), 90, 1);
    EXPECT_EQ(p[2].turnAngle(), 0);
    for (const RoutePoint& point : p) {
        EXPECT_EQ(point.elementId, -1);
        EXPECT_EQ(point.flags(), 0u);
        EXPECT_EQ(point.maneuver(), nullptr);
    }
    EXPECT_EQ(route->bounds(), os::Rect(p0.x, p2.y, p1.x, p0.y));
}

// A point that finds no room is not appended, and the route is as before.
TEST(PointRouteBuilding, NoRoomChangesNothing) {
    PointRoute route;
    {
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        EXPECT_FALSE(route.appendPoint(app::RoutePlanPoint(at(0, 0))));
    }
    EXPECT_TRUE(route.points().isEmpty());
    EXPECT_TRUE(route.bounds().isNull());
    EXPECT_EQ(route.length(), 0);
}

// A left turn keeps its sign.
TEST(PointRouteBuilding, LeftTurnIsNegative) {
    std::unique_ptr<PointRoute> route =
        PointRoute::fromDescription(description({at(0, 0), at(100, 0), at(100, 100), at(0, 0)}));
    ASSERT_EQ(route->points().size(), 3u);
    EXPECT_NEAR(route->points()[1].turnAngle(), -90, 1);
}

// --- Cost and time -----------------------------------------------------------------------------

// Every point counts: the points of a point route lie on no element, so
// counting once per element would leave all but the first out.
TEST(PointRouteCost, EveryPointCounts) {
    std::unique_ptr<PointRoute> route =
        PointRoute::fromDescription(description({at(0, 0), at(300, 0), at(300, 500), at(0, 0)}));
    ASSERT_EQ(route->points().size(), 3u);
    std::uint32_t cost = 0, seconds = 0;
    for (const RoutePoint& p : route->points()) {
        cost += p.value24();
        seconds += p.value24() >> 4;
    }
    ASSERT_GT(route->points()[1].value24(), 0u);
    EXPECT_EQ(route->pathCost(), static_cast<std::int32_t>(cost));
    EXPECT_EQ(route->jamTime(nullptr), static_cast<std::int32_t>(cost));
    EXPECT_EQ(route->travelTime(nullptr, 50.0f), (TravelTime{static_cast<std::int32_t>(seconds), 0}));

    // The points of value24 160, 160 and 320: 40 s, where the element rule
    // would give 30 s for elements 7, 7, 8 and 10 s for no elements at all.
    OpenPointRoute points;
    RoutePoint p;
    for (const std::uint32_t value : {160u, 160u, 320u}) {
        p.set(flat(at(value, 0)), -1, 0, os::String(), 0, 0, 0, 0, 0, 0, value);
        points.points_.pushBack(p);
    }
    points.points_[0].elementId = points.points_[1].elementId = 7;
    points.points_[2].elementId = 8;
    EXPECT_EQ(points.travelTime(nullptr, 0.0f), (TravelTime{40, 0}));
    EXPECT_EQ(points.pathCost(), 640);
}

// The jam source has nothing to say about points without an element; the
// cached time is computed again only once its stamp grows.
TEST(PointRouteCost, TimeFollowsTheJamStamp) {
    OpenPointRoute route;
    RoutePoint p;
    for (const std::uint32_t value : {160u, 320u}) {
        p.set(flat(at(value, 0)), -1, 0, os::String(), 0, 0, 0, 0, 0, 0, value);
        route.points_.pushBack(p);
    }
    EverywhereJams jams;
    EXPECT_EQ(route.travelTime(&jams, 0.0f), (TravelTime{30, 0}));
    EXPECT_EQ(jams.asked, 0u);

    route.points_[1].setValue24(640);
    EXPECT_EQ(route.travelTime(&jams, 0.0f), (TravelTime{30, 0}));
    EXPECT_EQ(route.travelTime(nullptr, 0.0f), (TravelTime{30, 0}));
    jams.currentStamp = 2;
    EXPECT_EQ(route.travelTime(&jams, 0.0f), (TravelTime{50, 0}));

    // A point on an element is scaled (twice the time here).
    route.points_[1].elementId = 12;
    jams.currentStamp = 3;
    EXPECT_EQ(route.travelTime(&jams, 0.0f), (TravelTime{90, 40}));
    EXPECT_EQ(jams.asked, 1u);
    // The jam source is not asked for the path cost.
    EXPECT_EQ(route.jamTime(&jams), 160 + 640);
}

// --- Advancing, iterators and copies -------------------------------------------------------------

TEST(PointRouteAdvance, AdvanceTable) {
    const os::Point p0 = at(0, 0), p1 = at(100, 0), p2 = at(100, -100);
    struct Case {
        std::uint32_t n;
        std::uint32_t passed;
        bool remains;
        std::int32_t lastPassed;
    };
    const Case cases[] = {
        {0, 0, true, -1}, {1, 1, true, 0},   {2, 2, true, 1},
        {3, 3, false, 2}, {10, 3, false, 2}, {0xFFFFFFFFu, 3, false, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.n);
        std::unique_ptr<PointRoute> route =
            PointRoute::fromDescription(description({p0, p1, p2, at(0, -100)}));
        ASSERT_EQ(route->points().size(), 3u);
        const os::Vector<RoutePoint>& p = route->points();
        const std::int32_t total = route->length();
        RoutePoint out;
        out.elementId = 99;
        std::uint32_t passed = 77;
        EXPECT_EQ(route->advance(k.n, passed, &out), k.remains);
        EXPECT_EQ(passed, k.passed);
        EXPECT_EQ(route->firstUnpassed(), static_cast<std::int32_t>(k.passed));
        if (k.lastPassed < 0) {
            EXPECT_EQ(out.elementId, 99);
        } else {
            EXPECT_EQ(out.position, p[static_cast<std::uint32_t>(k.lastPassed)].position);
        }
        std::int32_t length = total;
        for (std::uint32_t i = 0; i < k.passed; ++i) length -= p[i].value32;
        EXPECT_EQ(route->length(), length);
        EXPECT_EQ(route->atEnd(), !k.remains);
        EXPECT_EQ(route->hasPassedPoints(), k.passed > 0);
        os::Rect ahead;
        for (std::uint32_t i = k.passed; i < p.size(); ++i) ahead.add(p[i].position.xy());
        EXPECT_EQ(route->bounds(), ahead);
    }
}

// Point and shape iterators start at the cursor plus the offset; the route
// has no maneuvers, marks or elements to walk.
TEST(PointRouteIterators, FromTheCursor) {
    std::unique_ptr<PointRoute> route =
        PointRoute::fromDescription(description({at(0, 0), at(10, 0), at(20, 0), at(30, 0), at(40, 0)}));
    std::uint32_t passed = 0;
    route->advance(1, passed, nullptr);
    const os::Vector<RoutePoint>& p = route->points();
    for (RouteIteratorHolder it : {route->createPointIterator(1), route->createShapeIterator(1)}) {
        ASSERT_TRUE(it.isValid());
        EXPECT_EQ(it->currentConst().position, p[2].position);
        RouteIteratorHolder copy(it);
        EXPECT_TRUE(it->next());
        EXPECT_EQ(it->current().position, p[3].position);
        EXPECT_TRUE(it->next());
        EXPECT_FALSE(it.isValid());
        EXPECT_FALSE(it->next());
        EXPECT_EQ(copy->currentConst().position, p[2].position);
    }
    EXPECT_FALSE(route->createPointIterator(3).isValid());
    EXPECT_FALSE(route->createPointIterator(-2).isValid());
    EXPECT_FALSE(route->createManeuverIterator(calibratedView()));
    EXPECT_FALSE(route->createTurnIterator(0));
    EXPECT_FALSE(route->createMarkIterator(0));
    EXPECT_FALSE(route->createElementIterator(0));
    EXPECT_FALSE(route->createContinuationIterator(false));

    // A last index ends the walk before the end.
    os::Vector<RoutePoint>& points = const_cast<os::Vector<RoutePoint>&>(p);
    PointRouteIterator limited(points, 1, 2);
    EXPECT_TRUE(limited.next());
    EXPECT_TRUE(limited.isValid());
    EXPECT_TRUE(limited.next());
    EXPECT_FALSE(limited.isValid());
}

TEST(PointRouteClone, CopyIsIndependent) {
    std::unique_ptr<PointRoute> route =
        PointRoute::fromDescription(description({at(0, 0), at(100, 0), at(100, -100), at(0, -100)}));
    std::uint32_t passed = 0;
    route->advance(1, passed, nullptr);
    const TravelTime time = route->travelTime(nullptr, 0.0f);
    std::unique_ptr<Route> copied = route->clone();
    ASSERT_NE(copied, nullptr);
    auto& copy = static_cast<PointRoute&>(*copied);
    EXPECT_EQ(copy.firstUnpassed(), 1);
    EXPECT_EQ(copy.length(), route->length());
    EXPECT_EQ(copy.bounds(), route->bounds());
    EXPECT_EQ(copy.travelTime(nullptr, 0.0f), time);
    ASSERT_EQ(copy.points().size(), 3u);

    route->advance(5, passed, nullptr);
    route.reset();
    EXPECT_EQ(copy.firstUnpassed(), 1);
    EXPECT_FALSE(copy.atEnd());
    RouteIteratorHolder it = copy.createPointIterator(0);
    ASSERT_TRUE(it.isValid());
    EXPECT_EQ(it->currentConst().position, copy.points()[1].position);
}

// --- The plan route ------------------------------------------------------------------------------

TEST(PlanPointRoute, SumsWhatLiesAhead) {
    PlanPointRoute route;
    RoutePoint p;
    p.set(flat(at(0, 0)), -1, RoutePoint::kPlanTarget, os::String(), 0, 0, 0, 0, 100, 300, 160);
    ASSERT_TRUE(route.appendPoint(p));
    p.set(flat(at(100, 0)), 5, 0, os::String(), 0, 0, 0, 0, 200, 200, 320);
    ASSERT_TRUE(route.appendPoint(p));
    p.set(flat(at(100, 200)), -1, RoutePoint::kPlanTarget, os::String(), 0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(route.appendPoint(p));
    EXPECT_EQ(route.length(), 300);
    EXPECT_EQ(route.pathCost(), 480);
    EXPECT_EQ(route.jamTime(nullptr), 480);
    EXPECT_EQ(route.travelTime(nullptr, 0.0f), (TravelTime{30, 0}));
    EXPECT_TRUE(route.coversElement(5));
    EXPECT_FALSE(route.coversElement(-1));
    EXPECT_EQ(route.bounds(), os::Rect(at(0, 0).x, at(0, 0).y, at(100, 200).x, at(100, 200).y));

    std::unique_ptr<Route> copy = route.clone();
    ASSERT_NE(copy, nullptr);
    std::uint32_t passed = 0;
    RoutePoint out;
    EXPECT_TRUE(route.advance(2, passed, &out));
    EXPECT_EQ(out.elementId, 5);
    EXPECT_EQ(route.length(), 0);
    EXPECT_EQ(route.pathCost(), 0);
    EXPECT_FALSE(route.coversElement(5));
    EXPECT_EQ(route.bounds(), os::Rect(at(100, 200).x, at(100, 200).y, at(100, 200).x, at(100, 200).y));
    EXPECT_FALSE(route.advance(2, passed, &out));
    EXPECT_EQ(passed, 1u);
    EXPECT_TRUE(route.atEnd());

    EXPECT_EQ(copy->length(), 300);
    EXPECT_FALSE(copy->atEnd());
    EXPECT_TRUE(copy->createPointIterator(0).isValid());
}

// --- Geometry for the map frame --------------------------------------------------------------------

// Every geometry test draws in a frame of the polyline store.
class PointRouteGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        view = calibratedView();
        view.visibleMapRectWithMargin(view.screenSize, area);
        pool.beginFrame();
    }
    void TearDown() override {
        if (inFrame) pool.endFrame();
    }

    // A plan route through the points, in driving order.
    static std::unique_ptr<PlanPointRoute> through(const std::vector<os::Point3>& points) {
        auto route = std::make_unique<PlanPointRoute>();
        RoutePoint p;
        for (const os::Point3& position : points) {
            p.set(position, -1, 0, os::String(), 0, 0, 0, 0, 0, 0, 0);
            EXPECT_TRUE(route->appendPoint(p));
        }
        return route;
    }

    os::Point3 inArea(std::int32_t fx, std::int32_t fy) const {
        return os::Point3{area.x0 + static_cast<std::int32_t>(std::int64_t{area.width()} * fx / 100),
                          area.y0 + static_cast<std::int32_t>(std::int64_t{area.height()} * fy / 100), 0};
    }

    std::vector<os::Point3> runPoints(const render::PolylineHandle& handle) const {
        const render::PolylineRecord& record = pool.record(handle.record);
        std::vector<os::Point3> out;
        for (std::int32_t i = 0; i < record.count; ++i) out.push_back(handle.point(i));
        return out;
    }

    render::MapViewport view;
    os::Rect area;
    render::PolylineRecordPool& pool = render::PolylineRecordPool::instance();
    bool inFrame = true;
};

// In, out, back in and out again: two runs, each from the point before it
// enters to the first point whose stretch leaves the area; what lies wholly
// outside is left out.  Records and points come from the polyline store and
// go back at the frame's end.
TEST_F(PointRouteGeometry, CrossingTheViewTwiceGivesTwoRuns) {
    const std::vector<os::Point3> points{
        inArea(-200, 50), inArea(-100, 50), inArea(50, 50),   inArea(200, 50),  inArea(300, 50),
        inArea(300, 300), inArea(50, 60),   inArea(-100, 60), inArea(-200, 60), inArea(-200, 300),
    };
    std::unique_ptr<PlanPointRoute> route = through(points);
    os::Vector<render::PolylineHandle> pieces;
    os::Point from, to;
    std::int32_t status = 0;
    ASSERT_EQ(route->remainingPart(view, from, to, pieces, status, nullptr), 2);
    EXPECT_EQ(status, JamRun::kNoJamInformation);
    EXPECT_EQ(from, points[0].xy());
    EXPECT_EQ(to, points[9].xy());
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(runPoints(pieces[0]), std::vector<os::Point3>(points.begin() + 1, points.begin() + 5));
    EXPECT_EQ(runPoints(pieces[1]), std::vector<os::Point3>(points.begin() + 5, points.begin() + 9));
    // The runs lie one after the other in the buffer, the reservations
    // trimmed.
    EXPECT_EQ(pool.record(pieces[0].record).points3d, 0);
    EXPECT_EQ(pool.record(pieces[1].record).points3d, 4);
    EXPECT_EQ(pool.record(pieces[0].record).points2d, -1);
    EXPECT_EQ(render::PointBuffer::size(), 8u);
    EXPECT_EQ(pool.count(), 2u);

    // Behind the cursor the same split applies to what was passed.
    std::uint32_t passed = 0;
    route->advance(5, passed, nullptr);
    ASSERT_EQ(route->passedPart(view, from, to, pieces), 1);
    EXPECT_EQ(from, points[0].xy());
    EXPECT_EQ(to, points[4].xy());
    EXPECT_EQ(runPoints(pieces[0]), std::vector<os::Point3>(points.begin() + 1, points.begin() + 5));
    ASSERT_EQ(route->remainingPart(view, from, to, pieces, status, nullptr), 1);
    EXPECT_EQ(from, points[5].xy());
    EXPECT_EQ(runPoints(pieces[0]), std::vector<os::Point3>(points.begin() + 5, points.begin() + 9));

    pool.endFrame();
    inFrame = false;
    EXPECT_EQ(pool.count(), 0u);
    EXPECT_EQ(render::PointBuffer::size(), 0u);
}

// A route away from the view gives nothing; so does one with nothing ahead.
TEST_F(PointRouteGeometry, NothingOutsideTheView) {
    std::unique_ptr<PlanPointRoute> route = through({inArea(300, 300), inArea(400, 300), inArea(400, 400)});
    os::Vector<render::PolylineHandle> pieces;
    os::Point from, to;
    std::int32_t status = 0;
    EXPECT_EQ(route->remainingPart(view, from, to, pieces, status, nullptr), 0);
    EXPECT_EQ(route->passedPart(view, from, to, pieces), 0);
    EXPECT_EQ(pool.count(), 0u);
    EXPECT_EQ(render::PointBuffer::size(), 0u);

    std::unique_ptr<PlanPointRoute> inside = through({inArea(10, 10), inArea(90, 90)});
    std::uint32_t passed = 0;
    inside->advance(2, passed, nullptr);
    EXPECT_EQ(inside->remainingPart(view, from, to, pieces, status, nullptr), 0);
    // Both ends are the last point then.
    EXPECT_EQ(from, inArea(90, 90).xy());
    EXPECT_EQ(to, inArea(90, 90).xy());
    EXPECT_EQ(inside->passedPart(view, from, to, pieces), 1);
}

// The view's area reaches a quarter of its size beyond each edge: a route
// that lies there is drawn, one beyond it is not.
TEST_F(PointRouteGeometry, MarginAroundTheViewCounts) {
    os::Rect screen;
    view.visibleMapRect(view.screenSize, screen);
    ASSERT_LT(area.x1, screen.x1 + screen.width() / 4 + 2);
    const std::int32_t margin = area.x1 - screen.x1;
    ASSERT_GT(margin, 8);
    const std::int32_t y = screen.y0 + screen.height() / 2;
    os::Vector<render::PolylineHandle> pieces;
    os::Point from, to;
    std::int32_t status = 0;
    std::unique_ptr<PlanPointRoute> within =
        through({{screen.x1 + margin / 4, y, 0}, {screen.x1 + margin / 2, y, 0}});
    EXPECT_EQ(within->remainingPart(view, from, to, pieces, status, nullptr), 1);
    std::unique_ptr<PlanPointRoute> beyond = through({{area.x1 + 1, y, 0}, {area.x1 + margin, y, 0}});
    EXPECT_EQ(beyond->remainingPart(view, from, to, pieces, status, nullptr), 0);
}

// The passed part's rectangle includes its last point: the stretch that
// ends there may be all of the passed part that shows.
TEST_F(PointRouteGeometry, PassedPartShowsItsLastStretch) {
    std::unique_ptr<PlanPointRoute> route = through({inArea(-400, 50), inArea(50, 50), inArea(60, 50)});
    std::uint32_t passed = 0;
    route->advance(2, passed, nullptr);
    os::Vector<render::PolylineHandle> pieces;
    os::Point from, to;
    ASSERT_EQ(route->passedPart(view, from, to, pieces), 1);
    EXPECT_EQ(runPoints(pieces[0]), (std::vector<os::Point3>{inArea(-400, 50), inArea(50, 50)}));
}

// A run longer than its first reservation grows by at most 128 points at a
// time and keeps every point, also when the buffer moves.
TEST_F(PointRouteGeometry, LongRunsGrow) {
    for (const std::uint32_t count : {129u, 200u, 300u}) {
        SCOPED_TRACE(count);
        std::vector<os::Point3> points;
        for (std::uint32_t i = 0; i < count; ++i)
            points.push_back(inArea(10 + static_cast<std::int32_t>(i * 80 / count), 40 + (i % 3)));
        std::unique_ptr<PlanPointRoute> route = through(points);
        const std::uint32_t before = render::PointBuffer::size();
        os::Vector<render::PolylineHandle> pieces;
        os::Point from, to;
        std::int32_t status = 0;
        ASSERT_EQ(route->remainingPart(view, from, to, pieces, status, nullptr), 1);
        EXPECT_EQ(runPoints(pieces[0]), points);
        EXPECT_EQ(render::PointBuffer::size(), before + count);
    }
}

// In a tilted view a point's height lifts it on the map: a route high above
// the view is not in it.
TEST_F(PointRouteGeometry, TiltLiftsPointsByTheirHeight) {
    const render::testing::RecordedScene scene;
    os::Point3 a = inArea(40, 50), b = inArea(60, 50);
    a.z = b.z = 0x10000000;
    std::unique_ptr<PlanPointRoute> route = through({a, b});
    os::Vector<render::PolylineHandle> pieces;
    os::Point from, to;
    std::int32_t status = 0;
    EXPECT_EQ(route->remainingPart(view, from, to, pieces, status, nullptr), 1);
    EXPECT_EQ(runPoints(pieces[0]), (std::vector<os::Point3>{a, b}));

    render::MapViewport tilted = view;
    tilted.setTilt(kScreen, 25);
    ASSERT_NE(tilted.tilt(), render::MapViewport::topDownTilt());
    os::Rect tiltedArea;
    tilted.visibleMapRectWithMargin(tilted.screenSize, tiltedArea);
    ASSERT_TRUE(tiltedArea.containsPoint(a.xy()));
    EXPECT_EQ(route->remainingPart(tilted, from, to, pieces, status, nullptr), 0);
    EXPECT_TRUE(pieces.isEmpty());
}

// Once the store has room, drawing a route again in a new frame asks the
// heap for nothing.
TEST_F(PointRouteGeometry, SecondFrameAllocatesNothing) {
    std::vector<os::Point3> points{inArea(-200, 50), inArea(-100, 50)};
    for (std::int32_t i = 0; i < 300; ++i) points.push_back(inArea(i % 90, 20 + (i % 7)));
    points.push_back(inArea(300, 50));
    points.push_back(inArea(300, 300));
    points.push_back(inArea(50, 60));
    points.push_back(inArea(-200, 60));
    std::unique_ptr<PlanPointRoute> route = through(points);
    std::uint32_t passed = 0;
    route->advance(150, passed, nullptr);
    os::Vector<render::PolylineHandle> ahead, behind;
    auto frame = [&] {
        pool.beginFrame();
        os::Point from, to;
        std::int32_t status = 0;
        std::vector<std::int32_t> counts;
        counts.push_back(route->remainingPart(view, from, to, ahead, status, nullptr));
        counts.push_back(route->passedPart(view, from, to, behind));
        counts.push_back(static_cast<std::int32_t>(render::PointBuffer::size()));
        pool.endFrame();
        return counts;
    };
    pool.endFrame();
    inFrame = false;
    const std::vector<std::int32_t> first = frame();
    EXPECT_EQ(first[0], 2);
    EXPECT_EQ(first[1], 1);

    os::testing::RefusingHeap heap;
    heap.refuseAll(true);
    EXPECT_EQ(frame(), first);
    EXPECT_EQ(heap.requests(), 0u);
}

}  // namespace
}  // namespace guidance
