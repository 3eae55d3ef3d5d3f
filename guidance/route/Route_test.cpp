/*
 * Exercises the iterators that walk route points, the holders that own them, and the defaults a
 * route inherits. Points are numbered through their x coordinate, so a position can be read off as
 * a number. Counted iterators show how many clones exist, and the fixture expects none once a
 * test's holders are gone. The last test uses a minimal route to reach the base class behaviour
 * that it does not override.
 */
#include "guidance/route/Route.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "base/collections/Vector.h"
#include "guidance/route/RoutePoint.h"
#include "guidance/testing/RoutePoints.h"

namespace guidance {
namespace {

using testing::CountedIterator;

// Points whose x runs upwards from the first number: from 10 with a count of 3 gives 10, 11 and
// 12.
os::Vector<RoutePoint> numbered(std::int32_t from, std::int32_t count) {
    os::Vector<RoutePoint> points;
    for (std::int32_t i = 0; i < count; ++i) points.pushBack(testing::pointAt(from + i));
    return points;
}

// The holder must have an iterator that stands on a point, since nothing is checked here.
std::int32_t at(const RouteIteratorHolder& holder) { return holder->currentConst().position.x; }

class RouteIteratorTest : public ::testing::Test {
protected:
    // Holders local to the test body are destroyed before this runs, so a clone that nobody
    // released is counted.
    void TearDown() override { EXPECT_EQ(CountedIterator::live(), 0); }

    RouteIteratorHolder counted(os::Vector<RoutePoint>& points, std::uint32_t index = 0) {
        return RouteIteratorHolder(new CountedIterator(points, index));
    }
};

TEST_F(RouteIteratorTest, VectorIteratorWalksByIndex) {
    os::Vector<RoutePoint> points = numbered(10, 3);
    RoutePointVectorIterator it(points, 1);
    EXPECT_EQ(it.currentConst().position.x, 11);
    // The iterator hands out the vector's own element, not a copy, so changes made through it
    // reach the route's points.
    EXPECT_EQ(&it.current(), &points[1]);
    EXPECT_TRUE(it.next());
    EXPECT_TRUE(it.isValid());
    // The step off the last point still answers true; only a step from beyond the end answers
    // false. A loop must therefore test isValid, not the result of next.
    EXPECT_TRUE(it.next());
    EXPECT_FALSE(it.isValid());
    EXPECT_FALSE(it.next());
    // The refused step left the index at 3, which is why the fourth point added below is current
    // at once.
    EXPECT_EQ(it.index(), 3u);
    // Points added later become reachable: the vector is referenced.
    points.pushBack(testing::pointAt(13));
    EXPECT_TRUE(it.isValid());
    EXPECT_EQ(it.currentConst().position.x, 13);
}

TEST_F(RouteIteratorTest, HolderCopiesAreIndependentClones) {
    os::Vector<RoutePoint> points = numbered(0, 4);
    RouteIteratorHolder a = counted(points);
    a->next();
    // Copying a holder clones its iterator at the place it has reached, with a reference count of
    // its own.
    RouteIteratorHolder b(a);
    EXPECT_EQ(CountedIterator::live(), 2);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(b->refCount(), 1);
    b->next();
    b->next();
    EXPECT_EQ(at(a), 1);
    // The clone started at 1 and took two steps, while the iterator it came from stayed where it
    // was.
    EXPECT_EQ(at(b), 3);

    RouteIteratorHolder c;
    c = a;
    a->next();
    // Assignment clones as well: c was taken at 1 and does not follow a to 2.
    EXPECT_EQ(at(c), 1);
    EXPECT_EQ(CountedIterator::live(), 3);

    // The static form: an empty source empties the target.
    RouteIterator::clone(c, RouteIteratorHolder());
    EXPECT_FALSE(c);
    EXPECT_FALSE(c.isValid());
    EXPECT_EQ(CountedIterator::live(), 2);
    RouteIterator::clone(c, b);
    EXPECT_EQ(at(c), 3);

    // Moves hand the same iterator over.
    RouteIterator* held = c.get();
    // No clone is made by a move, so the pointer stays the same and the source is left empty.
    RouteIteratorHolder d(std::move(c));
    EXPECT_EQ(d.get(), held);
    EXPECT_FALSE(c);

    // Copying a holder onto itself keeps it.
    RouteIteratorHolder& same = d;
    // Self-assignment must neither drop the iterator nor replace it with a clone, hence the check
    // for the same pointer.
    d = same;
    EXPECT_EQ(d.get(), held);

    d.reset();
    // Only a and b still own an iterator, since c was emptied by the move and d by the reset.
    EXPECT_EQ(CountedIterator::live(), 2);
    RouteIteratorHolder empty;
    RouteIteratorHolder emptyCopy(empty);
    EXPECT_FALSE(emptyCopy);
}

TEST_F(RouteIteratorTest, ChainYieldsTheFirstThenTheSecond) {
    os::Vector<RoutePoint> first = numbered(0, 2);
    os::Vector<RoutePoint> second = numbered(10, 2);
    os::Vector<RoutePoint> none;
    struct Case {
        os::Vector<RoutePoint>* first;
        bool firstEmptyHolder;
        os::Vector<RoutePoint>* second;
        std::vector<std::int32_t> want;
    };
    // An iterator with no points and a holder with no iterator are separate cases for either half,
    // and both must count as exhausted.
    const Case cases[] = {
        {&first, false, &second, {0, 1, 10, 11}},
        {&none, false, &second, {10, 11}},   // Invalid first: starts on the second.
        {nullptr, true, &second, {10, 11}},  // Empty first holder.
        {&first, false, &none, {0, 1}},
        {&first, false, nullptr, {0, 1}},
        {nullptr, true, nullptr, {}},
    };
    for (const Case& c : cases) {
        ChainedRouteIterator chain(c.first ? counted(*c.first) : RouteIteratorHolder(),
                                   c.second ? counted(*c.second) : RouteIteratorHolder());
        std::vector<std::int32_t> got;
        while (chain.isValid()) {
            got.push_back(chain.currentConst().position.x);
            EXPECT_EQ(&chain.current(), &chain.currentConst());
            // Stepping from the last point of the first half to the second, and off the end of the
            // chain, both answer true like any other step from a valid position.
            EXPECT_TRUE(chain.next());
        }
        EXPECT_EQ(got, c.want);
        EXPECT_FALSE(chain.next());
        EXPECT_FALSE(chain.isValid());
    }
}

TEST_F(RouteIteratorTest, ChainSwitchesOnceAndClonesWhereItIs) {
    os::Vector<RoutePoint> first = numbered(0, 2);
    os::Vector<RoutePoint> second = numbered(10, 1);
    ChainedRouteIterator chain(counted(first), counted(second));
    chain.next();
    // The first step goes from 0 to 1; the second runs off the first half and lands on 10 at once,
    // so no invalid position shows between the halves.
    chain.next();
    EXPECT_EQ(chain.currentConst().position.x, 10);

    // The holder takes over the new clone, which keeps the switched state and its own place in the
    // second half.
    RouteIteratorHolder copy(chain.clone());
    ASSERT_TRUE(copy.isValid());
    EXPECT_EQ(at(copy), 10);
    // The chain that has moved to its second never goes back to its first,
    // even when that one has points again.
    first.pushBack(testing::pointAt(2));
    chain.next();
    EXPECT_FALSE(chain.isValid());
    EXPECT_TRUE(copy.isValid());
    EXPECT_EQ(at(copy), 10);
}

// A route of a fixed length that implements nothing else.
class FixedLengthRoute : public Route {
public:
    explicit FixedLengthRoute(std::int32_t length) : length_(length) {}

    RouteIteratorHolder createManeuverIterator(const render::MapViewport&) override { return {}; }
    RouteIteratorHolder createTurnIterator(std::int32_t) override { return {}; }
    RouteIteratorHolder createPointIterator(std::int32_t) override { return {}; }
    RouteIteratorHolder createShapeIterator(std::int32_t) override { return {}; }
    RouteIteratorHolder createMarkIterator(std::int32_t) override { return {}; }
    RouteIteratorHolder createElementIterator(std::int32_t) override { return {}; }
    RouteIteratorHolder createContinuationIterator(bool) override { return {}; }
    const os::Rect& bounds() override { return bounds_; }
    std::int32_t length() override { return length_; }
    std::int32_t pathCost() override { return 0; }
    TravelTime travelTime(app::JamSource*, float) override { return {}; }
    std::int32_t jamTime(app::JamSource*) override { return 0; }
    bool hasPathCost() const override { return false; }
    bool coversElement(std::int32_t) override { return false; }
    bool atEnd() const override { return false; }
    bool hasPassedPoints() const override { return false; }
    std::int32_t remainingPart(const render::MapViewport&, os::Point&, os::Point&,
                               os::Vector<render::PolylineHandle>&, std::int32_t&, app::JamSource*) override {
        return 0;
    }
    std::int32_t passedPart(const render::MapViewport&, os::Point&, os::Point&,
                            os::Vector<render::PolylineHandle>&) override {
        return 0;
    }
    bool advance(std::uint32_t, std::uint32_t& passed, RoutePoint*) override {
        passed = 0;
        return true;
    }
    std::unique_ptr<Route> clone() const override { return std::make_unique<FixedLengthRoute>(length_); }

private:
    std::int32_t length_;
    os::Rect bounds_;
};

TEST(RouteDefaultsTest, OneJamRunWithoutInformationOverTheWholeLength) {
    FixedLengthRoute route(1234);
    os::Vector<JamRun> runs;
    JamRun earlier;
    earlier.status = 2;
    // An entry from before the call shows that jamRuns appends to the vector and leaves what is
    // already there.
    runs.pushBack(earlier);
    // With no jam source the returned length is the route's whole length, the same 1234 that the
    // single added run carries.
    EXPECT_EQ(route.jamRuns(10, runs, nullptr), 1234);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].status, 2);
    EXPECT_EQ(runs[1].status, JamRun::kNoJamInformation);
    EXPECT_EQ(runs[1].status, 5);
    EXPECT_EQ(runs[1].length, 1234u);
    EXPECT_EQ(runs[1].seconds, 0);
    // Asking with all 32 bits set shows that the default route reports no feature at all.
    EXPECT_EQ(route.features(0xFFFFFFFF), 0u);
}

}  // namespace
}  // namespace guidance
