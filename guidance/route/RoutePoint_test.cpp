/*
 * Checks the packed fields of a route point, the reference counting of its maneuver and the trip
 * of a plan target into a route point and back. The maneuver tests build their records around a
 * counted shape iterator, so the number of live iterators tells whether a record has been
 * destroyed, while refCount tells how many points share it. The fixture checks after each test
 * that none is left. The plan tests start from one filled sample, so that both lost values and
 * leftovers show.
 */
#include "guidance/route/RoutePoint.h"

#include <gtest/gtest.h>

#include "app/route/RouteRecords.h"
#include "base/collections/Vector.h"
#include "guidance/route/Maneuver.h"
#include "guidance/testing/RoutePoints.h"

namespace guidance {
namespace {

using testing::CountedIterator;

// Reads the raw nine-bit field, so the offset of 180 can be checked apart from turnAngle, which
// subtracts it again.
std::uint32_t storedAngle(const RoutePoint& point) { return (point.bits() >> 11) & 0x1FF; }

TEST(RoutePointTest, DefaultPointIsUnboundStraightAndEmpty) {
    const RoutePoint point;
    EXPECT_EQ(point.position, (os::Point3{0, 0, 0}));
    EXPECT_EQ(point.elementId, -1);
    EXPECT_EQ(point.costWord(), 0u);
    EXPECT_EQ(point.flags(), 0u);
    EXPECT_EQ(point.kind(), 0u);
    EXPECT_EQ(point.tagByte(), 0);
    // A zeroed bits word would read as -180, so this depends on the member's initial value of 180
    // in the angle field.
    EXPECT_EQ(point.turnAngle(), 0);
    EXPECT_TRUE(point.name.isEmpty());
    EXPECT_EQ(point.maneuver(), nullptr);
    EXPECT_FALSE(point.isMarked());
}

TEST(RoutePointTest, TurnAnglesAreClampedAndStoredPlus180) {
    struct Case {
        std::int32_t given;
        std::uint32_t stored;
        std::int32_t read;
    };
    // Values beyond either end are clamped before the offset is added: 200 becomes 180 and is
    // stored as 360, while -720 becomes -180 and is stored as 0.
    const Case cases[] = {
        {200, 360, 180}, {-720, 0, -180}, {0, 180, 0},    {180, 360, 180},
        {-180, 0, -180}, {37, 217, 37},   {-91, 89, -91}, {1000000, 360, 180},
    };
    for (const Case& c : cases) {
        RoutePoint point;
        // All neighbouring bits are set to one first, so an angle mask that is too wide would
        // clear some of them and fail the checks below.
        point.setTagByte(0xFF);
        point.setKind(7);
        point.setFlags(0xFFF);
        point.setTurnAngle(c.given);
        EXPECT_EQ(storedAngle(point), c.stored) << c.given;
        EXPECT_EQ(point.turnAngle(), c.read) << c.given;
        // The neighbours in the word are untouched.
        EXPECT_EQ(point.tagByte(), 0xFF) << c.given;
        EXPECT_EQ(point.kind(), 7u) << c.given;
        EXPECT_EQ(point.flags(), 0xFFFu) << c.given;
    }
}

TEST(RoutePointTest, SetMasksEachFieldToItsWidth) {
    struct Case {
        std::uint32_t flags, kind, value24;
        std::uint8_t attr, tag;
        std::int32_t angle;
        std::uint32_t wantFlags, wantKind, wantValue24;
    };
    // The first row overflows three fields at once: flags 0x1FFF keep 0xFFF, kind 9 (binary 1001)
    // keeps 1, and value24 loses its top digit. In the last row 0x1000000 has no bit within the
    // low 24, so 0 remains.
    const Case cases[] = {
        {0x1FFF, 9, 0x1234567, 0xAB, 0xCD, -45, 0xFFF, 1, 0x234567},
        {0x200, 7, 0xFFFFFF, 0x00, 0xFF, 180, 0x200, 7, 0xFFFFFF},
        {0, 0, 0x1000000, 0xFF, 0x00, -180, 0, 0, 0},
    };
    for (const Case& c : cases) {
        RoutePoint point;
        point.set(os::Point3{10, -20, 30}, 77, c.flags, os::String(u"Main"), c.kind, c.attr, c.tag, c.angle,
                  120, 900, c.value24);
        EXPECT_EQ(point.position, (os::Point3{10, -20, 30}));
        EXPECT_EQ(point.elementId, 77);
        EXPECT_EQ(point.flags(), c.wantFlags);
        EXPECT_EQ(point.kind(), c.wantKind);
        EXPECT_EQ(point.value24(), c.wantValue24);
        // An overflowing value24 leaves the attribute byte as given.
        EXPECT_EQ(point.attrByte(), c.attr);
        EXPECT_EQ(point.tagByte(), c.tag);
        EXPECT_EQ(point.turnAngle(), c.angle);
        EXPECT_EQ(point.name, u"Main");
        EXPECT_EQ(point.value32, 120);
        EXPECT_EQ(point.distance, 900);
        // Ties the two forms of the flag together: 0x200 in the 12-bit field, shifted up by 20, is
        // bit 29 of the whole word.
        EXPECT_EQ(point.hasFlags(RoutePoint::kMarked), (point.bits() & RoutePoint::kMarkedBit) != 0);
    }
}

// A maneuver whose shape iterator shows when the record is destroyed.
class RoutePointManeuverTest : public ::testing::Test {
protected:
    // Returns a record with one reference that the caller must hand on or release; the tests pass
    // it straight to a point.
    Maneuver* makeManeuver(std::uint8_t vignette = Maneuver::kNoVignette) {
        Maneuver* turn = Maneuver::turn(60, 0, RouteIteratorHolder(new CountedIterator(shapePoints_)),
                                        RouteIteratorHolder());
        if (vignette == Maneuver::kNoVignette) return turn;
        Maneuver* marked = Maneuver::copyWithVignette(*turn, vignette);
        // The caller receives only the marked copy, so the reference to the plain record has to be
        // dropped here or the count at teardown would not reach 0.
        turn->release();
        return marked;
    }
    // Stands in for a count of records: the first holder given to a test maneuver has a counted
    // iterator and the second is empty.
    static std::int32_t liveRecords() { return CountedIterator::live(); }

    // Runs after the points local to the test body are destroyed, so a reference that was never
    // released shows up here.
    void TearDown() override { EXPECT_EQ(liveRecords(), 0); }

    os::Vector<RoutePoint> shapePoints_;
};

// Passes the caller's reference on to the point. The default flags lack kHasManeuver, so finding
// it set afterwards proves that setWithManeuver added it.
void attach(RoutePoint& point, Maneuver* maneuver, std::uint32_t flags = RoutePoint::kBuilt) {
    point.setWithManeuver(os::Point3{1, 2, 3}, 5, flags, os::String(u"At"), 1, 2, 3, 40, maneuver, 10, 20,
                          30);
}

TEST_F(RoutePointManeuverTest, CopiesShareTheRecordUntilTheLastGoes) {
    // Allocated on the heap so that the original can be destroyed while its copy lives on.
    auto* first = new RoutePoint;
    attach(*first, makeManeuver());
    Maneuver* record = first->maneuver();
    EXPECT_TRUE(first->bits() & RoutePoint::kManeuverBit);
    EXPECT_EQ(record->refCount(), 1);

    RoutePoint copy(*first);
    EXPECT_EQ(copy.maneuver(), record);
    EXPECT_EQ(record->refCount(), 2);
    delete first;
    EXPECT_EQ(record->refCount(), 1);
    EXPECT_EQ(liveRecords(), 1);

    // Assignment releases what the target held and shares the source's.
    RoutePoint other;
    attach(other, makeManeuver());
    EXPECT_EQ(liveRecords(), 2);
    other = copy;
    EXPECT_EQ(liveRecords(), 1);
    EXPECT_EQ(record->refCount(), 2);
    RoutePoint& same = other;
    // Self-assignment must return early and leave the count at 2, one reference for copy and one
    // for other.
    other = same;
    EXPECT_EQ(record->refCount(), 2);

    // Vectors that grow move their points without losing references.
    {
        os::Vector<RoutePoint> many;
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(many.pushBack(copy));
        // The 40 elements plus copy and other make 42, however often the vector has moved its
        // storage.
        EXPECT_EQ(record->refCount(), 42);
        erasePoint(many, 3);
        EXPECT_EQ(record->refCount(), 41);
    }
    // Destroying the vector gives back its remaining 39 references.
    EXPECT_EQ(record->refCount(), 2);
    // Assigning an empty temporary uses move assignment, which must release the target's record
    // even though the source has none.
    other = RoutePoint();
    copy = RoutePoint();
    EXPECT_EQ(liveRecords(), 0);
}

TEST_F(RoutePointManeuverTest, SetDropsTheManeuverAndKeepsOnlyTheGivenFlags) {
    // The second value shows that set stores kHasManeuver as given even though the point ends
    // without a record, so a caller of set has to leave that bit out itself.
    for (std::uint32_t flags : {RoutePoint::kBuilt, RoutePoint::kBuilt | RoutePoint::kHasManeuver}) {
        RoutePoint point;
        attach(point, makeManeuver());
        point.set(os::Point3{}, 1, flags, os::String(), 0, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(point.maneuver(), nullptr);
        EXPECT_EQ(liveRecords(), 0);
        EXPECT_EQ(point.hasFlags(RoutePoint::kHasManeuver), (flags & RoutePoint::kHasManeuver) != 0);
    }
}

TEST_F(RoutePointManeuverTest, SetWithManeuverKeepsTheSameRecordAndReplacesAnother) {
    RoutePoint point;
    attach(point, makeManeuver(), RoutePoint::kBuilt);
    Maneuver* record = point.maneuver();
    // Forced on although the flags given lack it.
    EXPECT_TRUE(point.hasFlags(RoutePoint::kHasManeuver));
    EXPECT_EQ(point.turnAngle(), 40);
    EXPECT_EQ(point.value24(), 30u);

    // The point's own record given again: nothing added, nothing dropped.
    attach(point, record);
    EXPECT_EQ(point.maneuver(), record);
    EXPECT_EQ(record->refCount(), 1);

    // The new record is created while the old one is still alive, so the two addresses must
    // differ. The live count of 1 then shows that the old record was released.
    attach(point, makeManeuver());
    EXPECT_NE(point.maneuver(), record);
    EXPECT_EQ(liveRecords(), 1);

    // Null: the point ends as after set, without claiming a maneuver.
    attach(point, nullptr);
    EXPECT_EQ(point.maneuver(), nullptr);
    EXPECT_FALSE(point.hasFlags(RoutePoint::kHasManeuver));
    EXPECT_EQ(liveRecords(), 0);
}

TEST_F(RoutePointManeuverTest, MarkedByFlagOrByAManeuverOnAMarkedRoad) {
    RoutePoint point;
    point.setFlags(RoutePoint::kMarked);
    EXPECT_TRUE(point.isMarked());

    RoutePoint plain;
    attach(plain, makeManeuver());
    EXPECT_FALSE(plain.isMarked());

    RoutePoint onVignette;
    // Any vignette other than kNoVignette marks the point through its maneuver, and the flag
    // itself stays clear.
    attach(onVignette, makeManeuver(3));
    EXPECT_TRUE(onVignette.isMarked());
    EXPECT_FALSE(onVignette.hasFlags(RoutePoint::kMarked));
}

// Fills the plan point with values that differ from an empty one, so that a field which is lost on
// the way, or wrongly left behind in an output, can be told apart.
app::RoutePlanPoint samplePlan() {
    app::RoutePlanPoint plan(os::Point{1000, -2000}, os::String(u"Depot"));
    plan.flags = 0x5;
    plan.index = 12;
    plan.candidates.pushBack(os::Point{1, 2});
    plan.candidates.pushBack(os::Point{3, 4});
    plan.elementIds.pushBack(99);
    plan.type = 3;
    plan.tag = 77;
    return plan;
}

TEST(RoutePointPlanTest, PlainPointGivesAPlanPointWithoutShapeTypeOrTag) {
    RoutePoint point;
    point.set(os::Point3{5, 6, 7}, 42, RoutePoint::kBuilt, os::String(u"Here"), 2, 0, 0, 10, 0, 0, 0);
    // The output starts out full on purpose: toPlanPoint has to replace it, not merge into it.
    app::RoutePlanPoint out = samplePlan();
    point.toPlanPoint(out);
    EXPECT_EQ(out.words(), (os::Point3{5, 6, 7}));
    EXPECT_TRUE(out.candidates.isEmpty());
    EXPECT_EQ(out.name, u"Here");
    EXPECT_EQ(out.type, 0);
    EXPECT_EQ(out.tag, -1);
    // Whatever the output held before is gone.
    EXPECT_EQ(out.index, -1);
    EXPECT_TRUE(out.elementIds.isEmpty());
}

TEST(RoutePointPlanTest, PlanTargetSurvivesTheTripThroughARoute) {
    const app::RoutePlanPoint plan = samplePlan();
    const PlanRoutePoint target(plan);
    // The third word is the plan point's flags, 0x5. It travels in the position and does not mix
    // with the route point's own flags, which hold just kPlanTarget.
    EXPECT_EQ(target.position, (os::Point3{1000, -2000, 5}));
    EXPECT_EQ(target.elementId, -1);
    EXPECT_EQ(target.flags(), RoutePoint::kPlanTarget);
    EXPECT_EQ(target.turnAngle(), 0);
    EXPECT_EQ(target.costWord(), 0u);
    EXPECT_EQ(target.value32, 0);
    EXPECT_EQ(target.distance, 0);
    EXPECT_EQ(target.planType(), 3);
    EXPECT_EQ(target.planTag(), 77);

    // Through the base class, as routes hold their points.
    const PlanRoutePoint copy(target);
    const RoutePoint& asPoint = copy;
    app::RoutePlanPoint back;
    asPoint.toPlanPoint(back);
    EXPECT_EQ(back.words(), plan.words());
    EXPECT_EQ(back.name, u"Depot");
    EXPECT_EQ(back.type, 3);
    EXPECT_EQ(back.tag, 77);
    ASSERT_EQ(back.candidates.size(), 2u);
    EXPECT_EQ(back.candidates[0], (os::Point{1, 2}));
    EXPECT_EQ(back.candidates[1], (os::Point{3, 4}));

    // shapePoints replaces what the vector held.
    os::Vector<os::Point> shape;
    shape.pushBack(os::Point{9, 9});
    EXPECT_EQ(asPoint.shapePoints(shape), 2u);
    EXPECT_EQ(shape.size(), 2u);
    // A plain point empties the vector too, so a caller can reuse one vector for different points
    // without old shape points staying in it.
    EXPECT_EQ(RoutePoint().shapePoints(shape), 0u);
    EXPECT_TRUE(shape.isEmpty());
}

}  // namespace
}  // namespace guidance
