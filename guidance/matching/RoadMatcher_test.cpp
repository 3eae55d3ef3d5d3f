/*
 * Checks the matcher against a small artificial road network, from whole simulated drives down to
 * single steps. Most tests build roads from nodes placed in metres, feed fixes through onFix and
 * look at the published matches, the history or the number of searches the network counted. Others
 * call MatchHistory, headingScore or publish directly, so that radii, angles and scores can be set
 * by hand. The matcher asks for its atlas through the fixture's current pointer, which lets a test
 * swap or remove the atlas between two fixes. Fixes less than 2 m apart are refused, so the traces
 * move in larger steps or reset first.
 */
#include "guidance/matching/RoadMatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/testing/FreshSettings.h"
#include "base/system/Geo.h"
#include "guidance/testing/FakeRoadNetwork.h"
#include "settings/Settings.h"

namespace guidance {
namespace {

using testing::DriveLeg;
using testing::FakeRoadNetwork;
using testing::fixAt;
using testing::TraceGenerator;

// Each test starts from fresh settings, because the matcher reads the off-route sensitivity from
// the shared Settings instance on every search.
class RoadMatcherTest : public ::testing::Test {
protected:
    void SetUp() override { app::testing::freshSettings(); }
    void TearDown() override { app::testing::dropSettings(); }

    // A fix metres east and north of the origin.
    static app::GpsFix matcherFixAt(double east, double north, double seconds, float speed = 36.0f,
                                    float heading = 90.0f, float accuracy = 5.0f) {
        return fixAt(FakeRoadNetwork::unitsAt(east, north), seconds, speed, heading, accuracy);
    }

    // Declared before current and matcher, so it exists before them and outlives them; the matcher
    // keeps a raw pointer to it.
    FakeRoadNetwork network;
    RoadQueries* current = &network;
    RoadMatcher matcher{[this] { return current; }};
};

// A main street, and a road 10 m beside it that is reached only from the
// north, so that the two are far apart on the road graph; both driven with
// a 3 m position noise: down onto the side road, along it and back north;
// and along the main street, a U-turn on it, and back west.
TEST_F(RoadMatcherTest, BestCandidateFollowsTheDrivenRoadsOnAParallelRoadAndThroughAUTurn) {
    // Main street runs from 0 to 600 m east. The side road lies 10 m north of it between 100 and
    // 400 m and shares no node with it, so a jump from one to the other has no short way on the
    // graph.
    std::uint32_t main[7];
    for (int i = 0; i < 7; ++i) main[i] = network.addNode(100.0 * i, 0.0);
    std::uint32_t side[4];
    std::uint32_t north[4];
    for (int i = 0; i < 4; ++i) {
        side[i] = network.addNode(100.0 * (i + 1), 10.0);
        north[i] = network.addNode(100.0 * (i + 1), 110.0);
    }
    std::uint32_t street[6];
    for (int i = 0; i < 6; ++i) street[i] = network.addRoad(main[i], main[i + 1]);
    std::uint32_t parallel[3];
    std::uint32_t northRoad[3];
    for (int i = 0; i < 3; ++i) {
        parallel[i] = network.addRoad(side[i], side[i + 1]);
        northRoad[i] = network.addRoad(north[i], north[i + 1]);
    }
    const std::uint32_t down = network.addRoad(north[0], side[0]);
    const std::uint32_t up = network.addRoad(side[3], north[3]);

    // A road has one element id for each direction, so the U-turn drive passes only if the match
    // also changes direction on the same street.
    const auto fwd = FakeRoadNetwork::forwardId;
    const auto back = FakeRoadNetwork::backwardId;
    // The numbers of a leg are fractions of the element in its own direction. The U-turn lies 60 m
    // along the 100 m street[3], which is 0.6 forward and, counted from the other end, 0.4
    // backward.
    const struct {
        const char* name;
        std::vector<DriveLeg> legs;
        std::uint32_t seed;
    } drives[] = {
        {"parallel road",
         {{fwd(down), 0.0, 1.0},
          {fwd(parallel[0]), 0.0, 1.0},
          {fwd(parallel[1]), 0.0, 1.0},
          {fwd(parallel[2]), 0.0, 1.0},
          {fwd(up), 0.0, 1.0},
          {back(northRoad[2]), 0.0, 1.0}},
         20261228},
        {"U-turn",
         {{fwd(street[0]), 0.0, 1.0},
          {fwd(street[1]), 0.0, 1.0},
          {fwd(street[2]), 0.0, 1.0},
          {fwd(street[3]), 0.0, 0.6},
          {back(street[3]), 0.4, 1.0},
          {back(street[2]), 0.0, 1.0},
          {back(street[1]), 0.0, 1.0},
          {back(street[0]), 0.0, 1.0}},
         4711},
    };
    for (const auto& drive : drives) {
        SCOPED_TRACE(drive.name);
        // Without this the second drive would be linked to the end of the first.
        matcher.reset();
        TraceGenerator generator(network, drive.seed);
        const std::vector<testing::GeneratedFix> trace = generator.drive(drive.legs, 36.0, 3.0, 5.0, 5.0f);
        // Guards against a trace so short that hardly any fix would be judged.
        ASSERT_GT(trace.size(), 50u);

        // Right after the vehicle changes roads either road may lead;
        // everywhere else the best match must be the road it is on.
        constexpr std::size_t kSettling = 3;
        std::size_t sinceChange = 0;
        std::size_t judged = 0;
        // Fixes whose plain nearest road is the wrong one.
        std::size_t nearestWrong = 0;
        // Collects every mismatch of a drive, so that one failure shows the whole pattern and not
        // just the first wrong fix.
        std::ostringstream wrong;
        for (std::size_t i = 0; i < trace.size(); ++i) {
            // The first fix on a new element gets 0, so the fixes with 0, 1 and 2 are skipped
            // below and the fourth one on the road is the first to be judged.
            sinceChange = i > 0 && trace[i].element != trace[i - 1].element ? 0 : sinceChange + 1;
            matcher.onFix(trace[i].fix);
            const MatchNode* node = matcher.history().newest();
            ASSERT_NE(node, nullptr);
            double e = 0.0;
            double n = 0.0;
            FakeRoadNetwork::metresOf(node->position, e, n);
            const bool onParallel = trace[i].element == fwd(parallel[0]) ||
                                    trace[i].element == fwd(parallel[1]) ||
                                    trace[i].element == fwd(parallel[2]);
            // 5 m is halfway between the main street at 0 and the side road at 10, so a position
            // below it lies nearer to the wrong road.
            if (onParallel && n < 5.0) ++nearestWrong;
            if (i < kSettling || sinceChange < kSettling) continue;
            ++judged;
            const RoadCandidate* best = matcher.bestCandidate();
            // No match at all is recorded as 0 and so shows up as a mismatch too.
            const std::uint32_t got = best != nullptr ? best->element.element : 0;
            if (got != trace[i].element) wrong << " fix " << i << ": " << got << " for " << trace[i].element;
        }
        EXPECT_EQ(wrong.str(), "");
        EXPECT_GT(judged, trace.size() / 2);
        // Picks the parallel drive by the first letter of its name. Had no fix been nearer to the
        // wrong road, a plain nearest-road search would pass as well and the drive would prove
        // nothing about linking.
        if (drive.name[0] == 'p') {
            EXPECT_GT(nearestWrong, 0u);
        }
    }
}

TEST_F(RoadMatcherTest, AFixUnderTwoMetresFromTheNewestAddsNothing) {
    const std::uint32_t a = network.addNode(0.0, -50.0);
    const std::uint32_t b = network.addNode(0.0, 50.0);
    network.addRoad(a, b);
    matcher.onFix(matcherFixAt(0.0, 0.0, 0.0, 10.0f, 0.0f));
    ASSERT_NE(matcher.bestCandidate(), nullptr);
    // The search count tells whether onFix went on to the atlas or returned early after the
    // history refused the fix.
    const std::uint32_t searches = network.searches;
    const RoadCandidate* before = matcher.bestCandidate();

    matcher.onFix(matcherFixAt(0.0, 1.9, 1.0, 10.0f, 0.0f));
    EXPECT_EQ(matcher.history().nodeCount(), 1u);
    EXPECT_EQ(network.searches, searches);
    EXPECT_EQ(matcher.bestCandidate(), before);

    // The distance is measured from the last accepted node at 0 m, not from the refused fix at 1.9
    // m; from there this one would be only 0.15 m away.
    matcher.onFix(matcherFixAt(0.0, 2.05, 2.0, 10.0f, 0.0f));
    EXPECT_EQ(matcher.history().nodeCount(), 2u);
    EXPECT_EQ(network.searches, searches + 1);
}

TEST_F(RoadMatcherTest, RadiusComesFromAccuracyDilutionOrDefaultPlusTheDeadReckoningError) {
    struct Case {
        const char* name;
        std::uint32_t clearFlags;
        float accuracy;
        float hdop;
        // The second fix: seconds after a first one heading north at 36
        // km/h, and metres north of it; a negative time means no first fix.
        double seconds;
        double north;
        float radius;
    };
    // Dilution counts 6 m per unit: 3 gives 18 m, while 30 would give 180 and is capped at 120.
    // For the prediction, 36 km/h is 10 m a second, so after 3 s the vehicle is expected at 30 m;
    // a fix at 40 m is 10 m off, which adds to an accuracy of 10 to make 20. After 5 s no
    // prediction is made. With an unusable accuracy, the prediction error stands alone instead of
    // the 50 m default.
    const Case cases[] = {
        {"accuracy", 0, 10.0f, 0.0f, -1.0, 0.0, 10.0f},
        {"dilution", app::GpsFix::FIX_HORIZONTAL_ERROR, 10.0f, 3.0f, -1.0, 0.0, 18.0f},
        {"dilution capped", app::GpsFix::FIX_HORIZONTAL_ERROR, 10.0f, 30.0f, -1.0, 0.0, 120.0f},
        {"neither", app::GpsFix::FIX_HORIZONTAL_ERROR, 10.0f, 0.0f, -1.0, 0.0, 50.0f},
        {"negative", 0, -4.0f, 0.0f, -1.0, 0.0, 50.0f},
        {"predicted exactly", 0, 10.0f, 0.0f, 3.0, 30.0, 10.0f},
        {"predicted short", 0, 10.0f, 0.0f, 3.0, 40.0, 20.0f},
        {"too late to predict", 0, 10.0f, 0.0f, 5.0, 40.0, 10.0f},
        {"prediction alone", 0, -4.0f, 0.0f, 3.0, 40.0, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchHistory history;
        if (c.seconds >= 0.0) {
            // Its accuracy of 3 m differs from all the expected radii, so a radius carried over
            // from this node would show.
            ASSERT_NE(history.add(matcherFixAt(0.0, 0.0, 0.0, 36.0f, 0.0f, 3.0f)), nullptr);
        }
        app::GpsFix fix =
            matcherFixAt(0.0, c.north, c.seconds < 0.0 ? 0.0 : c.seconds, 36.0f, 0.0f, c.accuracy);
        fix.hdop = c.hdop;
        if (c.hdop > 0.0f) fix.flags |= app::GpsFix::FIX_HDOP;
        // Only the flag is cleared; the accuracy value stays in the fix, which shows that the
        // history goes by the flag.
        fix.flags &= ~c.clearFlags;
        const MatchNode* node = history.add(fix);
        ASSERT_NE(node, nullptr);
        EXPECT_NEAR(node->radius, c.radius, 0.1f);
    }
}

TEST_F(RoadMatcherTest, HeadingIsTheFixsOrTheBearingAndItsErrorNeedsDistance) {
    MatchHistory history;
    // Northwards in 9.9 m steps with radius 5: the error is measured once
    // the walk back exceeds 2 x (5 + 5) m, at the third step.
    app::GpsFix first = matcherFixAt(0.0, 0.0, 0.0, 36.0f, 0.0f, 5.0f);
    // With neither a heading in the fix nor an older node to take a bearing from, the node has no
    // heading, and its error is the largest possible.
    first.flags &= ~app::GpsFix::FIX_HEADING;
    const MatchNode* node = history.add(first);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->hasHeading());
    EXPECT_EQ(node->heading, 0.0f);
    EXPECT_EQ(node->headingError, 180.0f);

    // The fixes are 10 s apart, too long for a prediction, so the radius stays at 5 m and the 20 m
    // limit holds for the whole test.
    app::GpsFix second = matcherFixAt(0.0, 9.9, 10.0, 36.0f, 0.0f, 5.0f);
    second.flags &= ~app::GpsFix::FIX_HEADING;
    node = history.add(second);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->hasHeading());
    EXPECT_NEAR(node->heading, 0.0f, 0.5f);
    EXPECT_EQ(node->headingError, 180.0f);

    // 19.8 m back to the first node is still just short of the 20 m needed.
    node = history.add(matcherFixAt(0.0, 19.8, 20.0, 36.0f, 0.0f, 5.0f));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->headingError, 180.0f);
    // The fix says 20 degrees while the track runs north.
    node = history.add(matcherFixAt(0.0, 29.7, 30.0, 36.0f, 20.0f, 5.0f));
    ASSERT_NE(node, nullptr);
    EXPECT_NEAR(node->headingError, 35.0f, 0.5f);
    // Pointing back along the track: capped at 180.
    node = history.add(matcherFixAt(0.0, 39.6, 40.0, 36.0f, 175.0f, 5.0f));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->headingError, 180.0f);
}

TEST_F(RoadMatcherTest, HeadingScoreFallsWithTheAngleToTheSegment) {
    // Has a larger error than the newer node, so linking it in raises the tolerance from 30 to 60
    // degrees.
    MatchNode older;
    older.flags = MatchNode::kHeadingValid;
    older.headingError = 60.0f;
    MatchNode node;
    node.flags = MatchNode::kHeadingValid;
    node.heading = 0.0f;
    node.headingError = 30.0f;
    const os::Point origin = FakeRoadNetwork::unitsAt(0.0, 0.0);
    // Bearings count clockwise from north, hence sine for east and cosine for north.
    const auto towards = [](double degrees) {
        const double r = degrees * 3.14159265358979323846 / 180.0;
        return FakeRoadNetwork::unitsAt(100.0 * std::sin(r), 100.0 * std::cos(r));
    };
    struct Case {
        double segment;
        bool withOlder;
        float score;
    };
    // Alone the node tolerates 30 degrees, so the score reaches 0 at 60. A segment at 300 is 60
    // degrees off, not 300, because the difference wraps around. With the older node the limit
    // moves to 120: 90 off now scores about 0.5 instead of 0, and 130 is still too far.
    const Case cases[] = {
        {90.0, false, 0.0f},
        {20.0, false, 1.0f - 0.0005f * 20.0f / 30.0f},
        {45.0, false, (2.0f - 45.0f / 30.0f) * 0.9995f},
        {300.0, false, (2.0f - 60.0f / 30.0f) * 0.9995f},
        {90.0, true, (2.0f - 90.0f / 60.0f) * 0.9995f},
        {130.0, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        node.older = c.withOlder ? &older : nullptr;
        EXPECT_NEAR(RoadMatcher::headingScore(node, origin, towards(c.segment)), c.score, 2e-3f);
    }
    // Without a heading no direction can count against a segment, so even one at right angles gets
    // the full score.
    node.flags = 0;
    EXPECT_EQ(RoadMatcher::headingScore(node, origin, towards(90.0)), 1.0f);
}

TEST_F(RoadMatcherTest, SearchRadiusIsTheSmallestRadiusPlusTwentyOrTheSensitivityAtMost500) {
    const std::uint32_t a = network.addNode(-50.0, 0.0);
    const std::uint32_t b = network.addNode(50.0, 0.0);
    network.addRoad(a, b);
    struct Case {
        std::int32_t sensitivity;
        float accuracy;
        float radius;
    };
    // In turn: 1000 is cut to 500; 50 beats 5 + 20; 40 + 20 beats 10; and 600 + 20 is cut to 500.
    const Case cases[] = {{1000, 5.0f, 500.0f}, {50, 5.0f, 50.0f}, {10, 40.0f, 60.0f}, {10, 600.0f, 500.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sensitivity);
        settings::Settings::instance().OffRouteSensitivity.set(c.sensitivity);
        // All cases use the same position, so without a reset the second fix would be refused as
        // too near and no search would run.
        matcher.reset();
        matcher.onFix(matcherFixAt(0.0, 0.0, 0.0, 10.0f, 90.0f, c.accuracy));
        EXPECT_FLOAT_EQ(network.lastRadius, c.radius);
    }
}

TEST_F(RoadMatcherTest, HistoryKeepsTheNearOrRecentAndCutsAtDistanceOrAgeGrownByGaps) {
    struct Case {
        const char* name;
        double step;  // metres per second
        // A stretch of fixes without speed: how many, starting at which.
        int gapFrom;
        int gapLength;
        double span;  // metres from the newest to the oldest node
    };
    // 200 fixes cover 1990 m at 10 m a second, of which 750 remain. At 2.5 m a second, 300 m
    // remain, which is 120 s of driving, while at 5 m a second the cut comes after 455 m or 91 s.
    // In the last case, the 110 m between fix 179 and fix 190, the nodes on either side of the
    // gap, come on top of 750 and make 860.
    const Case cases[] = {
        {"cut by distance", 10.0, -1, 0, 750.0},
        {"kept by distance", 2.5, -1, 0, 300.0},
        {"cut by age", 5.0, -1, 0, 455.0},
        {"gap grows the limits", 10.0, 180, 10, 860.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchHistory history;
        const int count = 200;
        bool sawGapNode = false;
        for (int i = 0; i < count; ++i) {
            app::GpsFix fix = matcherFixAt(0.0, c.step * i, i, static_cast<float>(c.step * 3.6), 0.0f);
            const bool inGap = i >= c.gapFrom && i < c.gapFrom + c.gapLength;
            if (inGap) fix.flags &= ~app::GpsFix::FIX_SPEED;
            const MatchNode* node = history.add(fix);
            // Even the slowest case moves 2.5 m per fix, so missing speed is the only reason for a
            // refusal here.
            EXPECT_EQ(node == nullptr, inGap);
            if (inGap) {
                EXPECT_TRUE(history.gap());
            }
            if (node != nullptr && i == c.gapFrom + c.gapLength) {
                EXPECT_NE(node->flags & MatchNode::kAfterGap, 0);
                sawGapNode = true;
            }
        }
        // Makes sure the check of the first node after the gap really ran, and only in the case
        // that has a gap.
        EXPECT_EQ(sawGapNode, c.gapFrom >= 0);
        ASSERT_NE(history.oldest(), nullptr);
        EXPECT_NE(history.oldest()->flags & MatchNode::kLinked, 0);
        EXPECT_EQ(history.oldest()->older, nullptr);
        const float span = os::geo::distance(history.oldest()->position, history.newest()->position);
        // Whole nodes are cut, so the span can miss the limit by up to one step.
        EXPECT_NEAR(span, c.span, c.step + 0.5);
    }
}

TEST_F(RoadMatcherTest, PublishesScoredCandidatesWithinTheBestsWidenedScoreInOrder) {
    MatchHistory& history = matcher.history();
    const auto road = [&](std::uint32_t id) {
        RoadHit hit;
        hit.element = id;
        MatchRoad* r = history.internRoad(hit);
        // Counts the use by hand, as searchCandidates does for each new candidate.
        ++r->useCount;
        return r;
    };
    MatchNode node;
    const auto add = [&](std::uint32_t id, float score, float widened) {
        MatchCandidate c;
        c.road = road(id);
        c.score = score;
        c.widenedScore = widened;
        // The distance repeats the id, so a published match shows which candidate it was copied
        // from.
        c.distance = static_cast<float>(id);
        node.candidates.push_back(c);
    };
    add(7, -1.0f, -1.0f);
    add(1, 5.0f, 6.0f);
    add(3, -1.0f, -1.0f);
    add(4, 3.0f, 4.0f);
    add(5, 4.0f, 5.0f);
    add(6, 0.0f, 2.0f);
    // The node is not part of the history, which is empty, so publish does not treat it as long
    // and leaves the scores of unpublished candidates alone. The second call below needs them.
    matcher.publish(node);
    std::vector<std::uint32_t> order;
    for (const MatchCandidate& c : node.candidates) order.push_back(c.elementId());
    // Scores 0, 3, 4 and 5 come first in rising order, then the two without a score by id, 3
    // before 7, although 7 was added first.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{6, 4, 5, 1, 3, 7}));
    // The best (6) scores 0: never published, but its widened score bounds
    // the rest; 4 and 5 are beyond it.
    EXPECT_EQ(matcher.candidates(), nullptr);

    // Now 4 leads with a widened score of 4. Its own score of 3 and the 4 of candidate 5 are
    // within that, the limit itself included; the 5 of candidate 1 is not.
    node.candidates.erase(node.candidates.begin());
    matcher.publish(node);
    ASSERT_NE(matcher.candidates(), nullptr);
    ASSERT_EQ(matcher.candidates()->size(), 2u);
    EXPECT_EQ(matcher.bestCandidate()->element.element, 4u);
    EXPECT_EQ((*matcher.candidates())[1].element.element, 5u);
    EXPECT_EQ(matcher.bestCandidate()->params, &matcher.routeOptions());
    EXPECT_EQ(matcher.bestCandidate()->distance, 4.0f);
}

TEST_F(RoadMatcherTest, ALongHistoryInvalidatesWhatIsNotPublished) {
    // Two roads 30 m apart; the one the fixes are not on drops out once the
    // history spans more than 200 m.  (A fix right on a road would cost 0,
    // which is never published.)
    const std::uint32_t a = network.addNode(0.0, -100.0);
    const std::uint32_t b = network.addNode(0.0, 400.0);
    const std::uint32_t c = network.addNode(30.0, -100.0);
    const std::uint32_t d = network.addNode(30.0, 400.0);
    // Built with the extra argument, each road yields a single candidate, so a node here has
    // exactly two.
    const std::uint32_t near = network.addRoad(a, b, true);
    network.addRoad(c, d, true);
    for (int i = 0; i <= 25; ++i) {
        // At 1 m from the near road and 29 m from the other, a single fix costs 1 and 841 squared,
        // while the best one's widened square is 11 times 11, or 121. The far road is therefore
        // never published, even before its score is invalidated.
        matcher.onFix(matcherFixAt(1.0, 10.0 * i, i, 36.0f, 0.0f, 5.0f));
        ASSERT_NE(matcher.bestCandidate(), nullptr) << i;
        EXPECT_EQ(matcher.bestCandidate()->element.element, FakeRoadNetwork::forwardId(near));
        ASSERT_EQ(matcher.candidates()->size(), 1u);
        const MatchNode* node = matcher.history().newest();
        ASSERT_EQ(node->candidates.size(), 2u);
        // No node has been cut yet, so the history spans the whole drive. At fix 20 it is exactly
        // 200 m, which is not enough; fix 21 is the first beyond.
        const bool spansMore = 10.0 * i > 200.0;
        EXPECT_EQ(node->candidates[1].score < 0.0f, spansMore) << i;
    }
}

TEST_F(RoadMatcherTest, ResetsOnAnEmptyFixAndOnAnotherAtlasAndSurvivesAFailingSearch) {
    const std::uint32_t a = network.addNode(-50.0, 0.0);
    const std::uint32_t b = network.addNode(50.0, 0.0);
    network.addRoad(a, b);
    matcher.onFix(matcherFixAt(0.0, 0.0, 0.0));
    matcher.onFix(matcherFixAt(10.0, 0.0, 1.0));
    ASSERT_EQ(matcher.history().nodeCount(), 2u);
    ASSERT_NE(matcher.bestCandidate(), nullptr);
    EXPECT_GT(matcher.history().roadCount(), 0u);

    // A default fix has no flags at all, which onFix takes as the signal to reset.
    matcher.onFix(app::GpsFix());
    EXPECT_EQ(matcher.history().nodeCount(), 0u);
    EXPECT_EQ(matcher.history().roadCount(), 0u);
    EXPECT_EQ(matcher.bestCandidate(), nullptr);
    EXPECT_EQ(matcher.lastUpdateTick(), 0u);

    matcher.onFix(matcherFixAt(0.0, 0.0, 2.0));
    matcher.onFix(matcherFixAt(10.0, 0.0, 3.0));
    ASSERT_EQ(matcher.history().nodeCount(), 2u);
    // The search throws: the update ends, the node stays.
    network.failNextSearch = true;
    matcher.onFix(matcherFixAt(20.0, 0.0, 4.0));
    EXPECT_EQ(matcher.history().nodeCount(), 3u);
    // The node before has no candidates because its search failed, yet matching picks up again at
    // once.
    matcher.onFix(matcherFixAt(30.0, 0.0, 5.0));
    ASSERT_NE(matcher.bestCandidate(), nullptr);

    FakeRoadNetwork other;
    current = &other;
    matcher.onFix(matcherFixAt(40.0, 0.0, 6.0));
    // The change of atlas clears the history first, so this fix is its only node. The new network
    // has no roads, so nothing is published either.
    EXPECT_EQ(matcher.history().nodeCount(), 1u);
    EXPECT_EQ(matcher.bestCandidate(), nullptr);
    // Without an atlas the history still grows, and nothing is searched.
    current = nullptr;
    const std::uint32_t searches = other.searches + network.searches;
    // Going from an atlas to none is a change as well and resets once more, which is why two nodes
    // are expected below and not three.
    matcher.onFix(matcherFixAt(50.0, 0.0, 7.0));
    matcher.onFix(matcherFixAt(60.0, 0.0, 8.0));
    EXPECT_EQ(matcher.history().nodeCount(), 2u);
    EXPECT_EQ(other.searches + network.searches, searches);
}

TEST_F(RoadMatcherTest, CurrentDirectionTrustsASteadyHeadingElseTheTrack) {
    float degrees = -1.0f;
    // With no node the result is false, but the output is still written: the -1 becomes 0.
    EXPECT_FALSE(matcher.currentDirection(degrees));
    EXPECT_EQ(degrees, 0.0f);

    struct Case {
        const char* name;
        float speed;
        bool heading;
        double north;  // of the second fix, the first at the origin
        bool result;
        float degrees;
    };
    // Slow fixes with a heading of 90 whose track runs north; the error of
    // a node with one predecessor is always 180.
    const Case cases[] = {
        {"fast", 30.0f, true, 40.0, true, 90.0f},
        {"slow, track far enough", 10.0f, true, 40.0, true, 0.0f},
        {"slow, track too short", 10.0f, true, 8.0, false, 90.0f},
        {"no heading, track far enough", 10.0f, false, 40.0, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matcher.reset();
        // The direction comes from the history alone, so no atlas is needed.
        current = nullptr;
        app::GpsFix first = matcherFixAt(0.0, 0.0, 0.0, c.speed, 90.0f, 5.0f);
        app::GpsFix second = matcherFixAt(0.0, c.north, 10.0, c.speed, 90.0f, 5.0f);
        if (!c.heading) {
            first.flags &= ~app::GpsFix::FIX_HEADING;
            second.flags &= ~app::GpsFix::FIX_HEADING;
        }
        matcher.onFix(first);
        matcher.onFix(second);
        EXPECT_EQ(matcher.currentDirection(degrees), c.result);
        EXPECT_NEAR(degrees, c.degrees, 0.5f);
    }
}

TEST_F(RoadMatcherTest, FixesWithValuesNoReceiverShouldSendAreMatchedWithoutHarm) {
    const std::uint32_t a = network.addNode(-50.0, 0.0);
    const std::uint32_t b = network.addNode(50.0, 0.0);
    network.addRoad(a, b);
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* name;
        float speed;
        float heading;
        float accuracy;
        float hdop;
    };
    const Case cases[] = {
        {"not a number", nan, nan, nan, nan},
        {"infinite", inf, inf, inf, inf},
        {"huge", 1.0e30f, -1.0e30f, 1.0e30f, 1.0e30f},
        {"negative", -1.0e30f, -720.0f, -1.0e30f, -5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        matcher.reset();
        // Steps of 3 m keep the fixes from being refused as too near. Every second one loses its
        // accuracy flag, so both the accuracy and the dilution are put to use.
        for (int i = 0; i < 6; ++i) {
            app::GpsFix fix = matcherFixAt(3.0 * i, 1.0, i, c.speed, c.heading, c.accuracy);
            fix.hdop = c.hdop;
            fix.flags |= app::GpsFix::FIX_HDOP;
            if (i % 2 == 1) fix.flags &= ~app::GpsFix::FIX_HORIZONTAL_ERROR;
            matcher.onFix(fix);
        }
        // Positions off the map go to its edge.
        app::GpsFix far = matcherFixAt(0.0, 0.0, 7.0, c.speed, c.heading, c.accuracy);
        far.longitude = 1.0e30f;
        far.latitude = -nan;
        matcher.onFix(far);
        const MatchNode* node = matcher.history().newest();
        ASSERT_NE(node, nullptr);
        // A comparison with a value that is not a number is false, so these two checks also fail
        // if one gets through to the radius or the heading error.
        EXPECT_GE(node->radius, 0.0f);
        EXPECT_LE(node->headingError, 180.0f);
        float degrees = 0.0f;
        // The result is not checked; the call only has to return with such a history.
        matcher.currentDirection(degrees);
    }
}

TEST(RoadMatcherFacts, FixUsabilityAndVehicleExclusion) {
    const std::uint32_t all = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED;
    app::GpsFix fix;
    fix.flags = all;
    EXPECT_TRUE(isFixUsable(fix));
    // Takes away one flag at a time, so each of the three is shown to be required.
    for (const std::uint32_t missing :
         {app::GpsFix::FIX_TIME, app::GpsFix::FIX_POSITION, app::GpsFix::FIX_SPEED}) {
        fix.flags = all & ~missing;
        EXPECT_FALSE(isFixUsable(fix)) << missing;
    }

    // This test does without the fixture, so it has to set up and drop the settings itself.
    app::testing::freshSettings();
    map::RoadPoint point;
    struct Case {
        std::uint16_t kind;
        std::int32_t vehicle;
        bool excluded;
    };
    // Both conditions must hold: kind 22 is still open to vehicle 1 and closed from 2 on, and kind
    // 21 stays open to vehicle 2.
    const Case cases[] = {{22, 1, false}, {22, 2, true}, {22, 5, true}, {21, 2, false}};
    for (const Case& c : cases) {
        point.roadCategory = c.kind;
        settings::Settings::instance().RoutingVehicle.set(c.vehicle);
        EXPECT_EQ(excludedForVehicle(point), c.excluded) << c.kind << " " << c.vehicle;
    }
    app::testing::dropSettings();
}

}  // namespace
}  // namespace guidance
