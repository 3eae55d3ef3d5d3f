/*
 * Drives the announcer over small hand-built routes and compares what reaches a recording sound
 * module with the expected kind, stage and distance. The fixture puts the vehicle exactly on the
 * first route point, so the distance to the first turn is the number given to standAt. Phrases
 * have a fixed length and the tick count is passed in, so each threshold can be worked out by
 * hand. The order within a test is route, standAt, then inputs, because inputs reads the points as
 * they are at that moment.
 */
#include "guidance/guide/ManeuverAnnouncer.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/testing/SoundFakes.h"
#include "base/collections/Vector.h"
#include "guidance/route/Maneuver.h"
#include "guidance/route/RoutePoint.h"
#include "guidance/testing/RoutePoints.h"
#include "settings/Settings.h"

namespace guidance {
namespace {

using testing::iterate;

// The defaulted comparison lets whole vectors of phrases be matched at once, so an extra or
// missing phrase fails as well as a wrong one.
struct Said {
    std::int32_t kind;
    std::int32_t stage;
    std::int32_t distance;
    bool operator==(const Said&) const = default;
};

// Used by the test framework to print readable values when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Said& s) {
    return out << "{kind " << s.kind << " stage " << s.stage << " distance " << s.distance << "}";
}

// Every phrase lasts 2 s; a chained item is heard as its maneuvers in turn.
class Voice final : public app::testing::RecordingSounds {
public:
    // The chain is read before the item is passed to the base class, so nothing here touches it
    // after it has been handed over.
    void enqueue(app::SoundItem* item, bool force) override {
        if (item->kind == app::kManeuverSound)
            for (auto* m = static_cast<const app::ManeuverSoundItem*>(item); m != nullptr; m = m->followUp())
                said.push_back({static_cast<std::int32_t>(m->message.kind),
                                static_cast<std::int32_t>(m->message.type), m->message.distance});
        RecordingSounds::enqueue(item, force);
    }
    // Returns what the test put in queued; enqueuing does not raise it, so the queue looks idle
    // unless a test says otherwise.
    std::uint32_t remainingMs() override { return static_cast<std::uint32_t>(queued); }

    std::vector<Said> said;
    std::int32_t queued = 0;
    // At 90 km/h, or 25 m/s, one phrase takes 50 m, which is the difference between the distance
    // ahead and the distance spoken in many expectations below.
    app::testing::FixedVoicePack pack{2000};
};

constexpr std::int32_t kLeft = 1;   // announcement kind of a left turn
constexpr std::int32_t kRight = 2;  // and of a right turn
constexpr std::int32_t kNotice = VoiceEvent::kDistanceNotice;

// The vehicle stands on the route's first point; the point's distance to the
// end is moved to bring the maneuvers nearer.
class Announce : public ::testing::Test {
protected:
    static constexpr std::int32_t kStartX = 100000;

    // The settings object is shared by the whole process, so the value is set before each test and
    // put back after it. The value 2 cancels the weighted seconds, leaving only the millisecond
    // terms in the thresholds.
    void SetUp() override { settings::Settings::instance().RoutingAMN.set(2); }
    void TearDown() override { settings::Settings::instance().RoutingAMN.set(2); }

    // The first point with road kind kind, then maneuvers at the given
    // distances to the route end (angle 90 turns right, -90 left).
    void route(std::uint32_t roadKind,
               std::initializer_list<std::pair<std::int32_t, std::int32_t>> maneuvers) {
        // Starts from an empty list, so a test can call route repeatedly without keeping turns
        // from an earlier case.
        points.resize(0);
        RoutePoint first = testing::pointAt(kStartX, 0);
        first.setKind(roadKind);
        ASSERT_TRUE(points.pushBack(first));
        for (const auto& [distance, angle] : maneuvers) ASSERT_TRUE(points.pushBack(turnAt(distance, angle)));
    }
    static RoutePoint turnAt(std::int32_t distance, std::int32_t angle) {
        RoutePoint point;
        // Turns share one position. That does no harm, since the announcer takes coordinates only
        // from the first point and otherwise works with the distances to the route end.
        point.setWithManeuver(os::Point3{kStartX + 1000, 0, 0}, 7, RoutePoint::kBuilt, os::String(), 0, 0, 0,
                              angle, Maneuver::turn(angle, 0, RouteIteratorHolder(), RouteIteratorHolder()),
                              0, distance, 0);
        return point;
    }
    // The vehicle is ahead metres before the first maneuver.
    void standAt(std::int32_t ahead) { points[0].distance = points[1].distance + ahead; }

    AnnounceInputs inputs(float speedKmh, std::uint32_t nowMs = 1000) {
        AnnounceInputs in;
        in.state = AnnounceInputs::kFollowing;
        // Equal to the first point's position, so the straight-line part of the distance is 0.
        in.position = os::Point{kStartX, 0};
        in.speedKmh = speedKmh;
        in.points = iterate(points);
        // Copied at this moment; moving the vehicle afterwards needs a new call to inputs.
        in.routeLength = points[0].distance;
        in.nowMs = nowMs;
        return in;
    }

    Voice voice;
    ManeuverAnnouncer announcer{&voice};
    os::Vector<RoutePoint> points;
};

// The three 6500 ms cases at 90 km/h show the weighting: the one second is dropped, added or taken
// away, giving 162.5, 187.5 and 137.5 m before rounding down.
TEST_F(Announce, LeadDistanceIsDrivingTimeWeightedByTheSetting) {
    struct Case {
        std::int32_t amn;
        std::uint32_t ms;
        std::int32_t seconds;
        float kmh;
        std::int32_t metres;
    } const cases[] = {
        {2, 82000, 10, 90.0f, 2050}, {2, 152000, 10, 90.0f, 3800}, {2, 27000, 5, 90.0f, 675},
        {2, 6500, 1, 90.0f, 162},    {1, 6500, 1, 90.0f, 187},     {3, 6500, 1, 90.0f, 137},
        {2, 6500, 1, 0.0f, 0},
    };
    for (const Case& c : cases) {
        settings::Settings::instance().RoutingAMN.set(c.amn);
        EXPECT_EQ(ManeuverAnnouncer::leadDistance(c.ms, c.seconds, c.kmh), c.metres)
            << c.amn << " " << c.ms << " " << c.seconds;
    }
}

// At a steady 90 km/h with two-second phrases and an idle queue: far from
// 2,050 to 3,800 m (on roads of kind 2 and better), near from 250 to 675 m,
// now below 162 m; each said with the distance left once the phrase ends.
TEST_F(Announce, StageByDistanceAtNinetyKilometresAnHour) {
    // The silent rows matter as much as the others: 2040 and 680 fall between the far and near
    // windows, and 15040 is just short of the notice limit of 602 * 25 = 15050 m.
    struct Case {
        std::int32_t ahead;
        std::uint32_t roadKind;
        std::vector<Said> said;
    } const cases[] = {
        {3810, 2, {}},
        {3790, 2, {{kRight, VoiceEvent::kFar, 3740}}},
        {3790, 1, {}},
        {2060, 2, {{kRight, VoiceEvent::kFar, 2010}}},
        {2040, 2, {}},
        {680, 2, {}},
        {670, 0, {{kRight, VoiceEvent::kNear, 620}}},
        {260, 0, {{kRight, VoiceEvent::kNear, 210}}},
        {240, 0, {}},  // close: waits for the pause first
        {165, 0, {}},
        {160, 0, {{kRight, VoiceEvent::kNow, 0}}},
        {0, 0, {{kRight, VoiceEvent::kNow, 0}}},
        {15040, 2, {}},
        {16000, 2, {{kNotice, VoiceEvent::kNear, 15950}}},
    };
    for (const Case& c : cases) {
        // A new announcer for each row, because the progress indices and the pause timer would
        // otherwise carry over and silence later rows.
        ManeuverAnnouncer fresh(&voice);
        voice.said.clear();
        route(c.roadKind, {{5000, 90}});
        standAt(c.ahead);
        fresh.announceManeuvers(inputs(90.0f));
        EXPECT_EQ(voice.said, c.said) << c.ahead << " m, road kind " << c.roadKind;
    }
}

TEST_F(Announce, ApproachSaysEachStageOnceInOrder) {
    route(2, {{5000, -90}});
    std::vector<std::pair<std::int32_t, Said>> heard;
    std::uint32_t now = 1000;
    // 25 m per 1000 ms is exactly 90 km/h, so the position, the clock and the speed passed in
    // agree.
    for (std::int32_t ahead = 4000; ahead >= 0; ahead -= 25, now += 1000) {
        standAt(ahead);
        voice.said.clear();
        announcer.announceManeuvers(inputs(90.0f, now));
        for (const Said& s : voice.said) heard.emplace_back(ahead, s);
    }
    // Each stage starts at the first 25 m step strictly inside its limit: 3775 below 3800, 650
    // below 675 and 150 below 162. The far and near distances are 50 m less, for the phrase.
    const std::vector<std::pair<std::int32_t, Said>> expected = {
        {3775, {kLeft, VoiceEvent::kFar, 3725}},
        {650, {kLeft, VoiceEvent::kNear, 600}},
        {150, {kLeft, VoiceEvent::kNow, 0}},
    };
    EXPECT_EQ(heard, expected);
}

TEST_F(Announce, NothingWithoutRouteStatePositionOrPreciseFix) {
    route(2, {{5000, 90}});
    // At 100 m the "now" phrase is due, below 162 m, so silence in a row can come only from the
    // input that row changes.
    standAt(100);
    struct Case {
        const char* what;
        std::int32_t state;
        os::Point position;
        bool hdopReported;
        float hdop;
        bool says;
    } const cases[] = {
        {"following", AnnounceInputs::kFollowing, {kStartX, 0}, false, 0.0f, true},
        {"HDOP 9.9", AnnounceInputs::kFollowing, {kStartX, 0}, true, 9.9f, true},
        {"HDOP 10", AnnounceInputs::kFollowing, {kStartX, 0}, true, 10.0f, false},
        {"HDOP 12", AnnounceInputs::kFollowing, {kStartX, 0}, true, 12.0f, false},
        {"off route", 2, {kStartX, 0}, false, 0.0f, false},
        {"no position", AnnounceInputs::kFollowing, {0, 0}, false, 0.0f, false},
    };
    // The same route and distance serve every row; the HDOP rows at 9.9 and 10 pin the limit as
    // inclusive.
    for (const Case& c : cases) {
        ManeuverAnnouncer fresh(&voice);
        voice.said.clear();
        AnnounceInputs in = inputs(90.0f);
        in.state = c.state;
        in.position = c.position;
        in.hdopReported = c.hdopReported;
        in.hdop = c.hdop;
        fresh.announceManeuvers(in);
        EXPECT_EQ(!voice.said.empty(), c.says) << c.what;
    }
}

// 25 m lies within the fixed 30 m, which applies whatever the speed. At 0 km/h the time-based
// limit is 0 m and would never be met.
TEST_F(Announce, CloseManeuverIsDueAtAnySpeed) {
    for (const float kmh : {0.0f, 10.0f, 50.0f, 130.0f}) {
        ManeuverAnnouncer fresh(&voice);
        voice.said.clear();
        route(0, {{5000, 90}});
        standAt(25);
        fresh.announceManeuvers(inputs(kmh));
        EXPECT_EQ(voice.said, (std::vector<Said>{{kRight, VoiceEvent::kNow, 0}})) << kmh;
    }
}

TEST_F(Announce, ManeuverCloseBehindIsChainedToTheNowAnnouncement) {
    // gap is the distance between the first two turns. 50 passes the fixed 65 m limit, 150 only
    // the time-based 162 m, and 200 neither.
    struct Case {
        std::int32_t gap;
        std::vector<Said> said;
    } const cases[] = {
        {50, {{kRight, VoiceEvent::kNow, 0}, {kLeft, VoiceEvent::kNow, 0}}},
        {150, {{kRight, VoiceEvent::kNow, 0}, {kLeft, VoiceEvent::kNow, 0}}},  // within 6.5 s at 90 km/h
        {200, {{kRight, VoiceEvent::kNow, 0}}},
    };
    for (const Case& c : cases) {
        ManeuverAnnouncer fresh(&voice);
        voice.said.clear();
        // The third turn is only 10 m behind the second, yet it is not expected in any row: at
        // most one maneuver is chained.
        route(0, {{5000, 90}, {5000 - c.gap, -90}, {5000 - c.gap - 10, 90}});
        standAt(100);
        fresh.announceManeuvers(inputs(90.0f));
        EXPECT_EQ(voice.said, c.said) << c.gap;
    }
}

TEST_F(Announce, SilentUntilTheAnnouncedManeuverIsPassedThenIndicesFollowThePoints) {
    route(2, {{5000, 90}, {2000, -90}});
    standAt(100);
    announcer.announceManeuvers(inputs(90.0f));
    ASSERT_EQ(voice.said, (std::vector<Said>{{kRight, VoiceEvent::kNow, 0}}));
    // Index 0 is the start point, so the first turn is 1.
    EXPECT_EQ(announcer.progress().now, 1);

    // Still short of the first turn: the second is within its far window
    // counted from here, but the driver has just been told to turn.
    voice.said.clear();
    // The second turn is now 5050 - 2000 = 3050 m away, inside the far window of 2050 to 3800 m,
    // so only the pending first turn keeps the announcer quiet.
    standAt(50);
    announcer.announceManeuvers(inputs(90.0f));
    EXPECT_TRUE(voice.said.empty());

    // The manager passes the start and the first turn: the second turn is
    // now at index 2 behind a plain point, and is announced when due.
    const RoutePoint turn = points[2];
    // Replaces the whole list, which is why the second turn is copied out beforehand. The new
    // first point gets road kind 2, without which no far phrase would be allowed.
    auto rebuild = [&](std::initializer_list<RoutePoint> ahead) {
        points.resize(0);
        for (const RoutePoint& p : ahead) ASSERT_TRUE(points.pushBack(p));
        points[0].setKind(2);
    };
    rebuild({testing::pointAt(kStartX, 5000), testing::pointAt(kStartX + 10, 4900), turn});
    // Two points dropped from the front take now from 1 to -1, which is still a valid "nothing
    // said" and causes no reset.
    announcer.progress().passed(2);
    EXPECT_EQ(announcer.progress().now, -1);
    announcer.announceManeuvers(inputs(90.0f));
    // 5000 - 2000 = 3000 m to the turn, less 50 m for the phrase.
    EXPECT_EQ(voice.said, (std::vector<Said>{{kLeft, VoiceEvent::kFar, 2950}}));
    EXPECT_EQ(announcer.progress().far, 2);

    // One more point passed: the far index still names the same turn, which
    // is not announced far again.
    voice.said.clear();
    rebuild({testing::pointAt(kStartX, 4900), turn});
    // At 4900 - 2000 = 2900 m the turn is still inside the far window, so the silence below comes
    // from the shifted far index and not from the distance.
    announcer.progress().passed(1);
    EXPECT_EQ(announcer.progress().far, 1);
    announcer.announceManeuvers(inputs(90.0f));
    EXPECT_TRUE(voice.said.empty());
}

TEST_F(Announce, IndicesBelowMinusOneStartOver) {
    // Distinct starting values show that each index is shifted by itself; 3 - 5 = -2 is the one
    // that goes below -1.
    AnnouncementProgress progress{3, 4, 5, 6};
    progress.passed(5);
    EXPECT_EQ(progress.now, -2);
    EXPECT_EQ(progress.near, -1);
    EXPECT_EQ(progress.far, 0);
    EXPECT_EQ(progress.notice, 1);

    route(0, {{5000, 90}});
    standAt(100);
    // far and notice are 0 and 1 at this point, so finding them at -1 afterwards shows that the
    // whole record was reset, not just now.
    announcer.progress() = progress;
    announcer.announceManeuvers(inputs(90.0f));
    EXPECT_EQ(voice.said, (std::vector<Said>{{kRight, VoiceEvent::kNow, 0}}));
    EXPECT_EQ(announcer.progress().far, -1);
    EXPECT_EQ(announcer.progress().notice, -1);
}

TEST_F(Announce, CloseNearAnnouncementWaitsForTheFiveSecondPause) {
    // At 30 km/h a maneuver 200 m ahead is inside the near window but
    // within 250 m: said only after a pause, and then once.
    route(0, {{5000, 90}});
    // The near limit at 30 km/h is 27 s of driving, 225 m, so 200 m is inside it.
    standAt(200);
    const std::uint32_t start = 20000;
    // The first call only starts the pause; the second comes one millisecond too early.
    for (const std::uint32_t at : {start, start + 4999}) {
        announcer.announceManeuvers(inputs(30.0f, at));
        EXPECT_TRUE(voice.said.empty()) << at;
    }
    // The second call must not restart the timer, or the pause would never run out.
    EXPECT_EQ(announcer.repeatTick(), start);
    announcer.announceManeuvers(inputs(30.0f, start + 5000));
    // The 2 s phrase covers 16 m at 30 km/h after rounding down, so 200 - 16 = 184 is spoken.
    EXPECT_EQ(voice.said, (std::vector<Said>{{kRight, VoiceEvent::kNear, 184}}));
    voice.said.clear();
    // The pause has long passed again, but the near stage is already recorded for this turn, and
    // 200 m is still too far for "now".
    announcer.announceManeuvers(inputs(30.0f, start + 20000));
    EXPECT_TRUE(voice.said.empty());
}

TEST_F(Announce, QueuedSoundDelaysTheNowAnnouncement) {
    // Three seconds still queued at 90 km/h: the "now" phrase must start
    // 75 m earlier.
    route(0, {{5000, 90}});
    // With 3 s queued, the limit is 9.5 s of driving, 237 m, so 230 m is due; with an idle queue
    // it would be 162 m and nothing would be said.
    standAt(230);
    voice.queued = 3000;
    announcer.announceManeuvers(inputs(90.0f));
    EXPECT_EQ(voice.said, (std::vector<Said>{{kRight, VoiceEvent::kNow, 0}}));
}

TEST_F(Announce, ManeuverBeyondTheNextTargetWaits) {
    route(2, {{5000, 90}});
    standAt(100);
    AnnounceInputs in = inputs(90.0f);
    // The turn is 5000 m from the route end and the target 5050 m, so the target is reached first.
    in.targetDistance = 5050;
    announcer.announceManeuvers(in);
    EXPECT_TRUE(voice.said.empty());
    // The same announcer speaks once the target no longer comes first, so the silent call did not
    // mark the turn as said.
    in.targetDistance = 5000;
    announcer.announceManeuvers(in);
    EXPECT_EQ(voice.said, (std::vector<Said>{{kRight, VoiceEvent::kNow, 0}}));
}

TEST_F(Announce, RepeatSaysTheNextInstructionAsItStands) {
    // "near" at 1000 m gets a phrase although the automatic path has no near stage there. "behind
    // a via point" gives the distance to the target, 6000 - 5600 = 400, with nothing taken off for
    // the phrase.
    struct Case {
        const char* what;
        std::int32_t ahead;
        std::int32_t targetDistance;
        std::int32_t queued;
        std::vector<Said> said;
    } const cases[] = {
        {"close", 100, 0, 0, {{kRight, VoiceEvent::kNow, 0}}},
        {"near", 1000, 0, 0, {{kRight, VoiceEvent::kNear, 950}}},
        {"far off", 20000, 0, 0, {{kNotice, VoiceEvent::kNear, 19950}}},
        {"behind a via point", 1000, 5600, 0, {{kNotice, VoiceEvent::kNear, 400}}},
        {"queue busy", 100, 0, 500, {}},
    };
    // One announcer serves all rows, as a repeat request leaves no progress behind.
    for (const Case& c : cases) {
        voice.said.clear();
        voice.queued = c.queued;
        route(0, {{5000, 90}});
        standAt(c.ahead);
        AnnounceInputs in = inputs(90.0f);
        in.targetDistance = c.targetDistance;
        announcer.repeatAnnouncement(in);
        EXPECT_EQ(voice.said, c.said) << c.what;
    }

    // No maneuver left: how far the route goes on.
    voice.said.clear();
    voice.queued = 0;
    route(0, {});
    // The flag without a maneuver is what selects the route-length notice. standAt cannot be used
    // here, because it reads a second point that this route does not have.
    points[0].setFlags(RoutePoint::kHasManeuver);
    AnnounceInputs in = inputs(90.0f);
    // Set apart from the point distances, so the expected 1234 can only come from this field.
    in.routeLength = 1234;
    announcer.repeatAnnouncement(in);
    EXPECT_EQ(voice.said, (std::vector<Said>{{kNotice, VoiceEvent::kNear, 1234}}));
}

TEST(ManeuverAnnouncements, KindByManeuverType) {
    // The position in the array is the maneuver type; 0, 11, 13 and 14 have no kind.
    const std::int32_t kinds[] = {0, 4, 8, 1, 2, 16, 32, 256, 512, 128, 64, 0, 4096, 0, 0};
    for (std::int32_t type = 0; type < 15; ++type) EXPECT_EQ(announcementKind(type), kinds[type]) << type;
    EXPECT_EQ(announcementKind(-1), 0);
}

TEST(ManeuverAnnouncements, EventsCarryExitAndPointFlags) {
    // These are raw pointers that the test itself has to release at the end.
    Maneuver* roundabout = Maneuver::roundabout(3, 0, RouteIteratorHolder(), RouteIteratorHolder());
    Maneuver* fork =
        Maneuver::fork(Maneuver::kRightBranch, 3, 40, 0, RouteIteratorHolder(), RouteIteratorHolder());
    Maneuver* uTurn = Maneuver::turn(170, 0, RouteIteratorHolder(), RouteIteratorHolder());
    Maneuver* label = Maneuver::label(os::String(u"A"), RouteIteratorHolder(), RouteIteratorHolder());
    Maneuver* marker = Maneuver::marker(RouteIteratorHolder(), RouteIteratorHolder());
    Maneuver* marked = Maneuver::copyWithVignette(*marker, 1);
    ASSERT_TRUE(roundabout && fork && uTurn && label && marker && marked);

    // The last two arguments are the ramp flag and the vignette flag. This event sets only the
    // first and the fork below only the second, so swapping them would be noticed.
    auto event = ManeuverAnnouncer::makeManeuverEvent(*roundabout, VoiceEvent::kNear, 300, 1, 0);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->message.kind, 256u);
    EXPECT_EQ(event->message.type, static_cast<std::uint32_t>(VoiceEvent::kNear));
    EXPECT_EQ(event->message.exitNumber, 3);
    EXPECT_EQ(event->message.distance, 300);
    EXPECT_EQ(event->message.toRamp, 1);
    EXPECT_EQ(event->message.speed, -1);
    event = ManeuverAnnouncer::makeManeuverEvent(*fork, VoiceEvent::kFar, 0, 0, 1);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->message.exitNumber, 3);
    EXPECT_EQ(event->message.vignette, 1);
    event = ManeuverAnnouncer::makeManeuverEvent(*uTurn, VoiceEvent::kNow, 0, 0, 0);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->message.kind, 128u);
    // U-turn types are numbered above kStraightOn, so no exit is read from the branch.
    EXPECT_EQ(event->message.exitNumber, 0);
    // A label and a plain marker have no kind and give no event, while the copy of the same marker
    // with a vignette is announced.
    EXPECT_FALSE(ManeuverAnnouncer::makeManeuverEvent(*label, VoiceEvent::kNow, 0, 0, 0));
    EXPECT_FALSE(ManeuverAnnouncer::makeManeuverEvent(*marker, VoiceEvent::kNow, 0, 0, 0));
    event = ManeuverAnnouncer::makeManeuverEvent(*marked, VoiceEvent::kNow, 0, 0, 0);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->message.kind, 4096u);

    // The marked road ahead is announced but has no phrase to time.
    Voice voice;
    ManeuverAnnouncer announcer(&voice);
    // The 0 comes from the type and not from a missing voice, since the same announcer times the
    // roundabout at 2000 ms.
    EXPECT_EQ(announcer.maneuverPhraseDuration(*marked, 0, VoiceEvent::kNow, 0, 0), 0);
    EXPECT_EQ(announcer.maneuverPhraseDuration(*roundabout, 0, VoiceEvent::kNow, 0, 0), 2000);
    // Without a sound module the same phrase measures 0.
    EXPECT_EQ(ManeuverAnnouncer(nullptr).maneuverPhraseDuration(*roundabout, 0, VoiceEvent::kNow, 0, 0), 0);

    for (Maneuver* m : {roundabout, fork, uTurn, label, marker, marked}) m->release();
}

}  // namespace
}  // namespace guidance
