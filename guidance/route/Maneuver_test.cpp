/*
 * Pins down how angles become turn codes, how the counted records own and share their shape
 * iterators, and how mergeManeuver folds the points of a route stretch into one result. The record
 * tests build records over a small shared shape, while the merge tests build a stretch point by
 * point, run one merge from its first point and look at the record, the out values and where the
 * iterator stopped. Both fixtures rely on the live count of CountedIterator falling to zero in
 * TearDown, so a test must give back every record it makes before it ends.
 */
#include "guidance/route/Maneuver.h"

#include <vector>

#include <gtest/gtest.h>

#include "base/collections/Vector.h"
#include "base/testing/RefusingHeap.h"
#include "guidance/testing/RoutePoints.h"

namespace guidance {
namespace {

using testing::builtPoint;
using testing::CountedIterator;
using testing::iterate;

// The angles stand on both sides of each limit, and the two signs mirror each other. For example
// 45 still gives 2 (kKeepRight) while 46 gives 4 (kTurnRight), and 5 is still straight while 6 is
// not.
TEST(TurnCodeTest, PlainClassificationThresholds) {
    const std::int32_t cases[][2] = {
        {180, 9},  {151, 9},  {150, 6},  {111, 6},   {110, 4},   {46, 4},  {45, 2},
        {6, 2},    {5, 0},    {0, 0},    {-5, 0},    {-6, 1},    {-45, 1}, {-46, 3},
        {-110, 3}, {-111, 5}, {-150, 5}, {-151, 10}, {-180, 10},
    };
    for (const auto& c : cases) EXPECT_EQ(plainTurnCode(c[0]), c[1]) << c[0];
}

// A middle branch stays straight up to 59 degrees either way and takes the plain code from 60. On
// a side branch the branch decides only while the angle is within 5 degrees: a right branch at -5
// is still 2 (kKeepRight), but at -6 the angle wins and gives 1 (kKeepLeft).
TEST(TurnCodeTest, ForkClassificationByBranch) {
    const std::int32_t cases[][3] = {
        // {branch type, angle, code}
        {2, 59, 0}, {2, -59, 0}, {2, 60, 4}, {2, -60, 3}, {2, 3, 0},   {1, 3, 2},   {1, -5, 2},    {0, -3, 1},
        {0, 5, 1},  {1, 6, 2},   {0, 6, 2},  {1, -6, 1},  {0, -46, 3}, {1, 151, 9}, {0, -151, 10}, {3, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(forkTurnCode(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

// Records made here release their shape iterators with them.
class ManeuverTest : public ::testing::Test {
protected:
    // The points run from (0, 0) over (100, -50) to (200, -100), so all four edges of the bounds
    // are known. Only the last point is called Last, which shows whether a name came from the end
    // of the shape.
    void SetUp() override {
        for (std::int32_t i = 0; i < 3; ++i) {
            RoutePoint point = testing::pointAt(100 * i);
            point.position.y = -50 * i;
            point.name = i == 2 ? os::String(u"Last") : os::String(u"Early");
            shape_.pushBack(point);
        }
    }
    void TearDown() override { EXPECT_EQ(CountedIterator::live(), 0); }

    // Each call makes a new iterator at the first point, owned by the holder. It reads shape_ in
    // place, so later edits to shape_ are visible through it.
    RouteIteratorHolder shape() { return RouteIteratorHolder(new CountedIterator(shape_)); }

    os::Vector<RoutePoint> shape_;
};

TEST_F(ManeuverTest, ConstructorsSetKindBranchValueAndCode) {
    struct Made {
        Maneuver* m;
        std::uint8_t kind, branch;
        std::int32_t value, code;
    };
    // The branch byte of the fork packs type 1 and count 3 as 1 | (3 << 2) = 13. Its angle of 2
    // degrees would be straight for a plain turn; the right branch makes it kKeepRight.
    const Made made[] = {
        {Maneuver::turn(-100, 0x1234, shape(), shape()), Maneuver::kTurn, 0, 0x1234, kTurnLeft},
        {Maneuver::fork(Maneuver::kRightBranch, 3, 2, 7, shape(), RouteIteratorHolder()), Maneuver::kFork,
         1 | (3 << 2), 7, kKeepRight},
        {Maneuver::roundabout(4, 8, shape(), RouteIteratorHolder()), Maneuver::kRoundabout, 4, 8,
         kRoundaboutTurn},
        {Maneuver::marker(shape(), RouteIteratorHolder()), Maneuver::kMarker, 0, -1, kNoTurn},
        {Maneuver::label(os::String(u"Bridge"), shape(), RouteIteratorHolder()), Maneuver::kTurn, 0, -1,
         kLabelOnly},
    };
    for (const Made& m : made) {
        ASSERT_NE(m.m, nullptr);
        EXPECT_EQ(m.m->refCount(), 1);
        EXPECT_EQ(m.m->kind(), m.kind);
        EXPECT_EQ(m.m->branch(), m.branch);
        EXPECT_EQ(m.m->value(), m.value);
        EXPECT_EQ(m.m->turnCode(), m.code);
        EXPECT_EQ(m.m->vignette(), Maneuver::kNoVignette);
        EXPECT_EQ(m.m->cacheFlags(), 0u);
    }
    EXPECT_EQ(made[1].m->branchType(), Maneuver::kRightBranch);
    EXPECT_EQ(made[1].m->branchCount(), 3);
    EXPECT_EQ(made[4].m->label(), u"Bridge");
    EXPECT_TRUE(made[0].m->tail());
    EXPECT_FALSE(made[1].m->tail());
    // Two iterators for the turn, which has a tail, and one for each of the other four records
    // make six.
    EXPECT_EQ(CountedIterator::live(), 6);
    for (const Made& m : made) m.m->release();
}

// A copy must not share iterators with its source, because walking one would move the other.
TEST_F(ManeuverTest, CopiesCloneTheirIterators) {
    Maneuver* fork = Maneuver::fork(Maneuver::kLeftBranch, 2, -40, 9, shape(), shape());
    Maneuver* copy = Maneuver::copy(*fork);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind(), Maneuver::kFork);
    EXPECT_EQ(copy->branch(), fork->branch());
    EXPECT_EQ(copy->value(), 9);
    EXPECT_EQ(copy->turnCode(), fork->turnCode());
    // Shape and tail of the fork plus a clone of each.
    EXPECT_EQ(CountedIterator::live(), 4);
    EXPECT_NE(copy->shape().get(), fork->shape().get());

    // Walking the copy's shape leaves the original's where it was.
    copy->shape()->next();
    copy->shape()->next();
    EXPECT_EQ(copy->shape()->currentConst().name, u"Last");
    EXPECT_EQ(fork->shape()->currentConst().name, u"Early");
    EXPECT_EQ(&fork->shape()->currentConst(), &shape_[0]);

    // The code is carried over as it is, and an empty tail holder leaves the copy without a tail
    // although the source has one.
    Maneuver* given = Maneuver::copyWithIterators(*fork, shape(), RouteIteratorHolder());
    EXPECT_EQ(given->turnCode(), fork->turnCode());
    EXPECT_FALSE(given->tail());
    given->release();
    copy->release();
    fork->release();
}

// Types 2 to 8 map to a code, and the tested values outside that range give 0. The flag matters
// for type 8 alone: type 1 with the flag set still gives 0.
TEST_F(ManeuverTest, CopyWithTypeMapsRouteManeuverTypes) {
    // Angle 0 gives the base code 0, so a nonzero code in the table can only come from the type.
    Maneuver* base = Maneuver::turn(0, 0, shape(), RouteIteratorHolder());
    const std::int32_t cases[][3] = {
        // {type, flag, code}
        {2, 0, 3}, {3, 0, 4},  {4, 0, 1}, {5, 0, 2}, {6, 0, 5}, {7, 0, 6},
        {8, 1, 9}, {8, 0, 10}, {0, 0, 0}, {1, 1, 0}, {9, 0, 0}, {-1, 0, 0},
    };
    for (const auto& c : cases) {
        Maneuver* m = Maneuver::copyWithType(*base, c[0], c[1] != 0);
        EXPECT_EQ(m->turnCode(), c[2]) << c[0] << " " << c[1];
        EXPECT_EQ(m->kind(), Maneuver::kTurn);
        m->release();
    }
    base->release();
}

TEST_F(ManeuverTest, CopyWithVignetteMarksStraightManeuvers) {
    // 2 degrees is code 0, which the vignette turns into kMarkedRoadAhead; the -60 degrees of the
    // next record already have a code of their own, and that one is kept.
    Maneuver* straight = Maneuver::turn(2, 0, shape(), RouteIteratorHolder());
    Maneuver* left = Maneuver::turn(-60, 0, shape(), RouteIteratorHolder());
    Maneuver* markedStraight = Maneuver::copyWithVignette(*straight, 4);
    Maneuver* markedLeft = Maneuver::copyWithVignette(*left, 5);
    EXPECT_EQ(markedStraight->turnCode(), kMarkedRoadAhead);
    EXPECT_EQ(markedStraight->vignette(), 4);
    EXPECT_EQ(markedLeft->turnCode(), kTurnLeft);
    EXPECT_EQ(markedLeft->vignette(), 5);
    for (Maneuver* m : {straight, left, markedStraight, markedLeft}) m->release();
}

TEST_F(ManeuverTest, BoundsAndNameAreCachedUntilReset) {
    Maneuver* m = Maneuver::turn(90, 0, shape(), RouteIteratorHolder());
    EXPECT_EQ(m->bounds(), (os::Rect{0, -100, 200, 0}));
    EXPECT_EQ(m->name(), u"Last");
    EXPECT_EQ(m->cacheFlags(), Maneuver::kNameCached | Maneuver::kBoundsCached);

    // Changing the points under the record shows that the values are remembered: bounds and name
    // keep their old answers until resetCaches clears both flags.
    shape_[2].position.x = 500;
    shape_[2].name = os::String(u"Moved");
    EXPECT_EQ(m->bounds().x1, 200);
    EXPECT_EQ(m->name(), u"Last");
    m->resetCaches();
    EXPECT_EQ(m->cacheFlags(), 0u);
    EXPECT_EQ(m->bounds().x1, 500);
    EXPECT_EQ(m->name(), u"Moved");

    // The caches walk clones: the record's own shape has not moved.
    EXPECT_EQ(&m->shape()->currentConst(), &shape_[0]);
    m->release();

    // Without a shape there is nothing to walk, and both getters must answer empty values instead
    // of touching a missing iterator.
    Maneuver* bare = Maneuver::marker(RouteIteratorHolder(), RouteIteratorHolder());
    EXPECT_TRUE(bare->bounds().isNull());
    EXPECT_TRUE(bare->name().isEmpty());
    bare->release();
}

// The live count stands in for the record's lifetime, since its two iterators go only when the
// record itself is deleted. After the first release both are still there.
TEST_F(ManeuverTest, ReleaseDeletesAtTheLastReference) {
    Maneuver* m = Maneuver::turn(90, 0, shape(), shape());
    m->addReference();
    m->release();
    EXPECT_EQ(CountedIterator::live(), 2);
    m->release();
    EXPECT_EQ(CountedIterator::live(), 0);

    // The counted holder of the base library holds records too.
    os::RefPtr<Maneuver> held = os::RefPtr<Maneuver>::adopt(Maneuver::turn(90, 0, shape(), shape()));
    os::RefPtr<Maneuver> shared = held;
    // adopt takes over the count of 1 that the factory gave, so only the second holder raises it.
    EXPECT_EQ(held->refCount(), 2);
    held = nullptr;
    EXPECT_EQ(CountedIterator::live(), 2);
    shared = nullptr;
    EXPECT_EQ(CountedIterator::live(), 0);
}

TEST(PointVectorTest, InsertAndEraseMoveTheOthersByAssignment) {
    os::Vector<RoutePoint> points;
    for (std::int32_t x : {0, 1, 2}) points.pushBack(testing::pointAt(x));
    const RoutePoint run[] = {testing::pointAt(10), testing::pointAt(11)};
    const auto xs = [&points] {
        std::vector<std::int32_t> out;
        for (const RoutePoint& p : points) out.push_back(p.position.x);
        return out;
    };

    ASSERT_TRUE(insertPoints(points, 1, run, 2));
    EXPECT_EQ(xs(), (std::vector<std::int32_t>{0, 10, 11, 1, 2}));
    ASSERT_TRUE(insertPoints(points, 99, run, 1));  // Past the end: appended.
    EXPECT_EQ(xs(), (std::vector<std::int32_t>{0, 10, 11, 1, 2, 10}));
    erasePoint(points, 0);
    // An index past the end erases nothing, whereas inserting there appends.
    erasePoint(points, 99);
    EXPECT_EQ(xs(), (std::vector<std::int32_t>{10, 11, 1, 2, 10}));

    // No room: nothing changes.
    points.shrinkToFit();
    {
        // The vector has given back its spare room, so two more points need new memory, which the
        // heap refuses. With room left over the insert could succeed without asking the heap.
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        EXPECT_FALSE(insertPoints(points, 2, run, 2));
    }
    EXPECT_EQ(xs(), (std::vector<std::int32_t>{10, 11, 1, 2, 10}));
}

// --- mergeManeuver -----------------------------------------------------------------------

// A route stretch built point by point; the first point added with a record
// is where merging starts.
class MergeTest : public ::testing::Test {
protected:
    // The points hold the records and the records hold the iterators, so the points must go before
    // the live count is checked.
    void TearDown() override {
        points_.clearAndFree();
        EXPECT_EQ(CountedIterator::live(), 0);
    }

    // value32 is the length in metres from this point to the next one, so a point lies at the sum
    // of the lengths before it. The returned reference points into points_ and must not be used
    // after the next add, which may move the elements.
    RoutePoint& add(std::int32_t angle, std::int32_t value32, std::uint32_t extraFlags = 0,
                    const os::String& name = os::String()) {
        points_.pushBack(builtPoint(angle, value32, extraFlags, name));
        return points_.back();
    }
    // Sets the point again with its own values and only the record exchanged. The point takes over
    // the caller's reference to m, so callers do not release it.
    void attach(RoutePoint& point, Maneuver* m) {
        point.setWithManeuver(point.position, point.elementId, point.flags(), point.name, point.kind(),
                              point.attrByte(), point.tagByte(), point.turnAngle(), m, point.value32,
                              point.distance, point.value24());
    }
    RoutePoint& addTurn(std::int32_t angle, std::int32_t value32, std::uint32_t extraFlags = 0,
                        const os::String& name = os::String()) {
        RoutePoint& point = add(angle, value32, extraFlags, name);
        attach(point, Maneuver::turn(angle, 0x55, RouteIteratorHolder(new CountedIterator(points_)),
                                     RouteIteratorHolder()));
        return point;
    }
    RoutePoint& addFork(std::int32_t type, std::int32_t angle, std::int32_t value32) {
        RoutePoint& point = add(angle, value32);
        attach(point, Maneuver::fork(type, 3, angle, 0x66, RouteIteratorHolder(), RouteIteratorHolder()));
        return point;
    }

    // code -1 and kind 0xFF remain when the merge answers no record; they are not values a record
    // made here can have.
    struct Result {
        std::int32_t code = -1;
        std::uint8_t kind = 0xFF;
        std::int32_t angle = 0;
        std::uint32_t taken = 0;
        // Index of the iterator after the merge.
        std::uint32_t next = 0;
        os::String name;
    };
    // Merges from the first point and copies what the tests need, so the record can be released at
    // once. The out values and the iterator index are read even when the answer is null.
    Result merge(bool keepStraight = false) {
        RoutePointVectorIterator points(points_);
        MergedManeuver out;
        Maneuver* m = mergeManeuver(points, keepStraight, out);
        Result r;
        if (m) {
            r.code = m->turnCode();
            r.kind = m->kind();
            m->release();
        }
        r.angle = out.angle;
        r.taken = out.taken;
        r.next = points.index();
        r.name = out.name;
        return r;
    }

    os::Vector<RoutePoint> points_;
};

// The points lie at 0, 10, 20 and 50 m. The third is taken because it starts at 20 m, however long
// its own stretch is, giving 20 + 30 + 30 = 80.
TEST_F(MergeTest, FollowingAnglesWithin40MetresAddUp) {
    addTurn(20, 10);
    add(30, 10);
    add(30, 30);
    add(30, 10);  // 50 m covered before it: beyond the look-ahead.
    const Result r = merge();
    EXPECT_EQ(r.code, kTurnRight);
    EXPECT_EQ(r.kind, Maneuver::kTurn);
    EXPECT_EQ(r.angle, 80);
    EXPECT_EQ(r.taken, 2u);
    EXPECT_EQ(r.next, 3u);
}

// The followers lie at 100 m and 250 m: both are beyond 40 m and both within 300 m.
TEST_F(MergeTest, LookAheadIs40MetresOr300WithTheFarFlag) {
    for (bool far : {false, true}) {
        points_.clearAndFree();
        addTurn(20, 100, far ? RoutePoint::kFarLookAhead : 0);
        add(30, 150);
        add(30, 10);
        const Result r = merge();
        EXPECT_EQ(r.taken, far ? 2u : 0u) << far;
        EXPECT_EQ(r.angle, far ? 80 : 20) << far;
    }
}

TEST_F(MergeTest, ATurnTheOtherWayEndsTheMergeOnceClearOfTheJunction) {
    struct Case {
        std::int32_t firstLength, otherLength, otherAngle;
        std::uint32_t taken;
    };
    // The first row meets every condition for ending the merge. Each other row changes one number
    // of it, which is enough for the point to be taken.
    const Case cases[] = {
        {10, 3, -30, 0},  // Stretch over 2 m, 10 m covered: ends.
        {10, 2, -30, 1},  // Its own stretch too short.
        {4, 3, -30, 1},   // Less than 5 m covered.
        {10, 3, -9, 1},   // Too small an angle to count.
        {10, 3, 30, 1},   // Same side.
    };
    for (const Case& c : cases) {
        points_.clearAndFree();
        addTurn(10, c.firstLength);
        add(c.otherAngle, c.otherLength);
        const Result r = merge(true);
        EXPECT_EQ(r.taken, c.taken) << c.firstLength << " " << c.otherLength << " " << c.otherAngle;
    }
}

// The sum replaces the first angle only if it is larger and on the same side. 40 - 20 = 20 is
// smaller, so 40 stays; 15 - 40 = -25 is larger but points left, so 15 stays. The points count as
// taken all the same.
TEST_F(MergeTest, SmallerOrOppositeSumsFallBackToTheFirstAngle) {
    addTurn(40, 10);
    add(-20, 2);  // Too short a stretch to stop the merge.
    Result r = merge();
    EXPECT_EQ(r.taken, 1u);
    EXPECT_EQ(r.angle, 40);

    points_.clearAndFree();
    addTurn(15, 3);
    add(-40, 2);
    r = merge();
    EXPECT_EQ(r.angle, 15);
    EXPECT_EQ(r.code, kKeepRight);
}

// From 140 degrees either way, a turn with nothing merged into it becomes a full 180. The flag
// alone picks the side, so -140 with kReverseRight becomes +180, while 139 stays a sharp right.
TEST_F(MergeTest, LoneReversalBecomesAUTurnByTheModeFlag) {
    struct Case {
        std::int32_t angle;
        std::uint32_t flags;
        std::int32_t wantAngle, wantCode;
    };
    const Case cases[] = {
        {170, RoutePoint::kReverseRight, 180, kUTurnRight},
        {170, 0, -180, kUTurnLeft},
        {-140, RoutePoint::kReverseRight, 180, kUTurnRight},
        {139, 0, 139, kSharpRight},
    };
    for (const Case& c : cases) {
        points_.clearAndFree();
        addTurn(c.angle, 100, c.flags);
        add(10, 10);  // Beyond the look-ahead: not taken.
        const Result r = merge();
        EXPECT_EQ(r.taken, 0u);
        EXPECT_EQ(r.angle, c.wantAngle) << c.angle;
        EXPECT_EQ(r.code, c.wantCode) << c.angle;
    }
}

// 3 - 1 = 2 is smaller than the first angle, so 3 is reported, which is still within the 5 degrees
// that count as straight.
TEST_F(MergeTest, StraightResultsNeedKeepStraight) {
    addTurn(3, 10);
    add(-1, 10);
    EXPECT_EQ(merge(false).code, -1);
    const Result kept = merge(true);
    EXPECT_EQ(kept.code, kNoTurn);
    EXPECT_EQ(kept.angle, 3);
    EXPECT_EQ(kept.taken, 1u);
}

// A point without the built flag ends the merge and is not skipped: the third point is built and
// within reach, yet it stays out and the iterator stops at index 1.
TEST_F(MergeTest, OnlyBuiltPointsAreMerged) {
    addTurn(30, 10);
    points_.pushBack(builtPoint(30, 10));
    points_.back().setFlags(RoutePoint::kPlanTarget);
    add(30, 10);
    const Result r = merge();
    EXPECT_EQ(r.taken, 0u);
    EXPECT_EQ(r.angle, 30);
    EXPECT_EQ(r.next, 1u);
}

// The sum is 30 + 30 + 10 = 70. The third record lies at 15 m, well within reach, so it is the
// record that stops the merge and not the distance.
TEST_F(MergeTest, ASecondRecordIsTakenAndNamesTheManeuverAThirdEndsIt) {
    addTurn(30, 5, 0, os::String(u"From"));
    addTurn(30, 5, 0, os::String(u"Second"));
    add(10, 5);
    addTurn(30, 5, 0, os::String(u"Third"));
    const Result r = merge();
    EXPECT_EQ(r.taken, 2u);
    EXPECT_EQ(r.angle, 70);
    EXPECT_EQ(r.name, u"Second");
    EXPECT_EQ(r.next, 3u);
}

// An ordinary second record would be taken here; a roundabout must stay for a merge of its own,
// even at 5 m.
TEST_F(MergeTest, ARoundaboutAheadEndsTheMerge) {
    addTurn(30, 5);
    RoutePoint& ring = add(30, 5);
    attach(ring, Maneuver::roundabout(2, 0, RouteIteratorHolder(), RouteIteratorHolder()));
    const Result r = merge();
    EXPECT_EQ(r.taken, 0u);
    EXPECT_EQ(r.angle, 30);
}

TEST_F(MergeTest, ForkAnglesAreClampedToTheirBranch) {
    struct Case {
        std::int32_t type, angle;
        std::int32_t wantAngle, wantCode;
    };
    // A left branch is held to -30 or less and a right branch to 30 or more, even if the measured
    // angle points the other way. A middle branch keeps only a sign, with 0 counted as left, so
    // its angle is always 1 or -1.
    const Case cases[] = {
        {Maneuver::kLeftBranch, -10, -30, kKeepLeft}, {Maneuver::kLeftBranch, 20, -30, kKeepLeft},
        {Maneuver::kLeftBranch, -70, -70, kTurnLeft}, {Maneuver::kRightBranch, 10, 30, kKeepRight},
        {Maneuver::kRightBranch, 80, 80, kTurnRight}, {Maneuver::kMiddleBranch, 20, 1, kNoTurn},
        {Maneuver::kMiddleBranch, -20, -1, kNoTurn},  {Maneuver::kMiddleBranch, 0, -1, kNoTurn},
    };
    for (const Case& c : cases) {
        points_.clearAndFree();
        addFork(c.type, c.angle, 100);
        // Merged by hand because the branch and value of the record are checked, and Result does
        // not carry them.
        RoutePointVectorIterator points(points_);
        MergedManeuver out;
        Maneuver* m = mergeManeuver(points, true, out);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->kind(), Maneuver::kFork);
        EXPECT_EQ(m->branchType(), c.type);
        EXPECT_EQ(m->branchCount(), 3);
        EXPECT_EQ(m->value(), 0x66);
        EXPECT_EQ(out.angle, c.wantAngle) << c.type << " " << c.angle;
        EXPECT_EQ(m->turnCode(), c.wantCode) << c.type << " " << c.angle;
        m->release();
    }
    // A middle branch is straight on: dropped without keepStraight.
    points_.clearAndFree();
    addFork(Maneuver::kMiddleBranch, 20, 100);
    EXPECT_EQ(merge(false).code, -1);
}

// Once a second record is merged in, the fork's clamp no longer applies: 10 + 50 = 60 is reported
// as it is.
TEST_F(MergeTest, AnotherRecordTurnsAForkIntoATurn) {
    addFork(Maneuver::kRightBranch, 10, 5);
    addTurn(50, 5);
    const Result r = merge();
    EXPECT_EQ(r.kind, Maneuver::kTurn);
    EXPECT_EQ(r.angle, 60);
    EXPECT_EQ(r.code, kTurnRight);
}

TEST_F(MergeTest, RoundaboutRunsToItsExitAndOnWhileClose) {
    RoutePoint& entry = add(40, 10);
    attach(entry, Maneuver::roundabout(3, 0x77, RouteIteratorHolder(), RouteIteratorHolder()));
    add(20, 10);
    add(20, 10);
    addTurn(30, 30, 0, os::String(u"Exit road"));  // The exit.
    add(5, 5);
    add(5, 5);
    add(5, 10);  // Running length 40 before it: still taken.
    add(5, 10);  // 50 before it: not.
    // The next point with a record is the exit and gives the name, while the angle stays the
    // entry's 40. The length is counted afresh from the exit, so the 30 m driven in the ring do
    // not use up the 40 m limit. Taken are two ring points, the exit and three more.
    const Result r = merge();
    EXPECT_EQ(r.kind, Maneuver::kRoundabout);
    EXPECT_EQ(r.code, kRoundaboutTurn);
    EXPECT_EQ(r.angle, 40);
    EXPECT_EQ(r.name, u"Exit road");
    EXPECT_EQ(r.taken, 6u);
    EXPECT_EQ(r.next, 7u);
}

// With no later record to mark the exit, the merge runs to the end of the points and the name
// stays that of the entry.
TEST_F(MergeTest, RoundaboutWithoutExitTakesTheRest) {
    RoutePoint& entry = add(40, 10, 0, os::String(u"Ring"));
    attach(entry, Maneuver::roundabout(1, 0, RouteIteratorHolder(), RouteIteratorHolder()));
    add(20, 10);
    add(20, 10);
    const Result r = merge();
    EXPECT_EQ(r.code, kRoundaboutTurn);
    EXPECT_EQ(r.name, u"Ring");
    EXPECT_EQ(r.taken, 2u);
}

// 90 degrees with keepStraight set would pass as a turn, so the null answers come from the marker
// and from the lack of a record.
TEST_F(MergeTest, NothingForMarkersPlainPointsOrAnEndedIterator) {
    RoutePoint& marker = add(90, 10);
    attach(marker, Maneuver::marker(RouteIteratorHolder(), RouteIteratorHolder()));
    EXPECT_EQ(merge(true).code, -1);

    points_.clearAndFree();
    add(90, 10);
    EXPECT_EQ(merge(true).code, -1);

    // Index 1 is the end of a vector with one point, so there is no current point to read.
    RoutePointVectorIterator ended(points_, 1);
    MergedManeuver out;
    EXPECT_EQ(mergeManeuver(ended, true, out), nullptr);
}

}  // namespace
}  // namespace guidance
