/*
 * Checks the expected total, the sampling and smoothing of visits, cancellation and the cost
 * bound. A recording progress target sits behind a real ProgressForwarder, so what onVisit reports
 * arrives in a list the tests can compare. The fixture writes costs straight into word 0 of the
 * labels and then drives onVisit by hand, with no search running.
 */
#include "routing/multimap/globalsearch/SearchProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/system/Geo.h"
#include "base/threads/Progress.h"

namespace routing::multimap {

namespace {

// The route calculation's progress object as the forwarder sees it.
class SearchProgressTestTarget final : public os::ProgressBase {
public:
    SearchProgressTestTarget() : os::ProgressBase(os::String(), 0, 100) {}
    void setPercent(std::int32_t percent, bool force) override {
        percents.push_back(percent);
        // Latches, so one forced update at any point of a test stays visible at its end.
        forced = forced || force;
    }
    bool isCancelled() const override { return cancelled; }

    std::vector<std::int32_t> percents;
    bool forced = false;
    bool cancelled = false;
};

// Points on the equator the given metres apart.
os::Point searchProgressPointAt(double metres) {
    // 2^31 units span the equator's 40075016.686 m, so 1000 m is about 53587 units. Adding 0.5
    // before the truncating cast rounds to nearest, which holds for the non-negative distances
    // used here.
    return os::Point{static_cast<std::int32_t>(metres * 2147483648.0 / 40075016.686 + 0.5), 0};
}

TEST(SearchProgress, ExpectedTotalFromTheStraightLine) {
    struct Case {
        float metres;
        std::uint32_t total;
    };
    const Case cases[] = {
        {0, 1},           // t = 0
        {11, 1},          // 0.495 + 0.5 truncates to 0
        {12, 1},          // t = 1, and 1 / 2 is 0
        {1000, 353},      // t = 45: 22 * 16 + 1
        {1010, 353},      // t = 45.45 rounds to 45
        {1012, 369},      // t = 46
        {100000, 36001},  // t = 4500
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchProgress::expectedTotal(c.metres), c.total) << c.metres << " m";

    const os::Point a = searchProgressPointAt(0);
    const os::Point b = searchProgressPointAt(1000);
    // The tolerance does not weaken the total below: 998 m and 1002 m both give t = 45, hence 353.
    ASSERT_NEAR(os::geo::distance(a, b), 1000, 2);
    SearchLabelStore forward, backward;
    ProgressForwarder silent(nullptr);
    EXPECT_EQ(SearchProgress(a, b, silent, forward, backward).total(), 353u);

    // Through a search graph's node points of the two elements.
    struct Graph {
        std::vector<std::uint32_t> asked;
        os::Point nodePoint(std::uint32_t element) {
            asked.push_back(element);
            return element == 0x14000064u ? searchProgressPointAt(0) : searchProgressPointAt(1000);
        }
    } graph;
    EXPECT_EQ(SearchProgress(graph, 0x14000064u, 0x88000064u, silent, forward, backward).total(), 353u);
    // The graph is asked from within a constructor's argument list, whose evaluation order C++
    // leaves open, so the ids are sorted before comparing.
    std::sort(graph.asked.begin(), graph.asked.end());  // either point may be asked first
    EXPECT_EQ(graph.asked, (std::vector<std::uint32_t>{0x14000064u, 0x88000064u}));
}

class SearchProgressVisits : public ::testing::Test {
protected:
    void SetUp() override {
        // Four labels on each side make nodes 0 to 3 valid for record() in the tests.
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(forward.addNode());
            ASSERT_TRUE(backward.addNode());
        }
    }
    // Visits of one direction up to and including the 1000th.
    void visitThousand(SearchProgress& progress, std::uint32_t direction, std::uint32_t node) {
        // Needs a counter at 0 on entry, otherwise the sample falls on one of these visits to node
        // 0 and not on the given node.
        for (int i = 0; i < 999; ++i) ASSERT_TRUE(progress.onVisit(direction, 0));
        ASSERT_TRUE(progress.onVisit(direction, node));
    }

    SearchLabelStore forward, backward;
    SearchProgressTestTarget target;
    // Members are built in order of declaration: the target must precede the forwarder that takes
    // its address, and progress comes last because it reads the forwarder and both stores by
    // reference.
    ProgressForwarder forwarder{&target};
    // 2770 m: t = 125, total = 62 * 16 + 1 = 993.
    SearchProgress progress{searchProgressPointAt(0), searchProgressPointAt(2770), forwarder, forward,
                            backward};
};

TEST_F(SearchProgressVisits, ReportsEveryThousandthVisitSmoothedAndNeverDown) {
    ASSERT_EQ(progress.total(), 993u);
    forward.record(1)[0] = 500;  // 100 * 500 / 993 = 50
    forward.record(2)[0] = 300;  // 30: not above the smoothed 30
    forward.record(3)[0] = 993;  // 100
    backward.record(1)[0] = 0;

    for (int i = 0; i < 998; ++i) ASSERT_TRUE(progress.onVisit(0, 0));
    EXPECT_TRUE(target.percents.empty());
    // Node 1 already has its cost of 500, so a sample taken one visit early would show up as a
    // report.
    ASSERT_TRUE(progress.onVisit(0, 1));  // the 999th: still nothing
    EXPECT_TRUE(target.percents.empty());
    ASSERT_TRUE(progress.onVisit(0, 1));  // the 1000th: 0.4 * 0 + 0.6 * 50
    EXPECT_EQ(target.percents, std::vector<std::int32_t>{30});
    EXPECT_FLOAT_EQ(progress.smoothed(), 30.0f);
    EXPECT_EQ(progress.visits(0), 0u);

    // 100 * 300 / 993 truncates to 30, and the comparison is strict, so nothing is sent. The count
    // still starts again, which the later calls rely on.
    visitThousand(progress, 0, 2);  // the estimate 30 is not above 30
    EXPECT_EQ(target.percents, std::vector<std::int32_t>{30});
    visitThousand(progress, 1, 1);  // the other direction counts on its own; cost 0
    EXPECT_EQ(target.percents, std::vector<std::int32_t>{30});
    visitThousand(progress, 0, 3);  // 0.4 * 30 + 0.6 * 100 = 72
    EXPECT_EQ(target.percents, (std::vector<std::int32_t>{30, 72}));
    EXPECT_FALSE(target.forced);
}

TEST_F(SearchProgressVisits, DirectionsCountApart) {
    // 1200 visits together would pass the limit of a shared counter and reset it; counted apart,
    // both sides stay below 1000.
    for (int i = 0; i < 600; ++i) {
        ASSERT_TRUE(progress.onVisit(0, 0));
        ASSERT_TRUE(progress.onVisit(1, 0));
    }
    EXPECT_EQ(progress.visits(0), 600u);
    EXPECT_EQ(progress.visits(1), 600u);
}

TEST_F(SearchProgressVisits, CancelStopsWithoutCountingTheVisit) {
    ASSERT_TRUE(progress.onVisit(0, 0));
    target.cancelled = true;
    EXPECT_FALSE(progress.onVisit(0, 0));
    EXPECT_FALSE(progress.onVisit(1, 0));
    EXPECT_EQ(progress.visits(0), 1u);
    EXPECT_EQ(progress.visits(1), 0u);
    // Cancellation is asked for on each visit and not remembered, so counting resumes from 1 once
    // the flag is cleared.
    target.cancelled = false;
    EXPECT_TRUE(progress.onVisit(0, 0));
    EXPECT_EQ(progress.visits(0), 2u);
}

TEST_F(SearchProgressVisits, WithinTotalComparesUnsigned) {
    // A cost equal to the total of 993 is still within it; 994 is the first one outside.
    forward.record(0)[0] = 993;
    forward.record(1)[0] = 994;
    // Compared as a signed number this would be -1 and pass as within the total.
    backward.record(0)[0] = 0xFFFFFFFFu;  // unreached
    backward.record(1)[0] = 0;
    EXPECT_TRUE(progress.withinTotal(0, 0));
    EXPECT_FALSE(progress.withinTotal(0, 1));
    EXPECT_FALSE(progress.withinTotal(1, 0));
    EXPECT_TRUE(progress.withinTotal(1, 1));
}

}  // namespace

}  // namespace routing::multimap
