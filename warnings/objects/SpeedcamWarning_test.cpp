/*
 * Drives speed-camera objects along a scripted path with a fake GPS and checks when they alert,
 * how far their zone reaches and what their records show. A test builds a WarnRecord, turns it
 * into objects through the fixture's create(), sets speed, time or fix on gps and then moves the
 * path. The objects follow the path's position events, so GPS changes are made before the drive
 * whose result is checked. Path, GPS and settings last for one test, which is why loops over cases
 * put the vehicle back at 0 or build a new path.
 */
#include "warnings/objects/SpeedcamWarning.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/system/Clock.h"
#include "settings/Settings.h"
#include "warnings/testing/FakeGps.h"
#include "warnings/testing/ScriptedPath.h"

namespace warnings {
namespace {

using testing::FakeGps;
using testing::ScriptedPath;

// Links 10 to 13, 1000 m each, with a point halfway.
os::RefPtr<ScriptedPath> objectPath() {
    // Gives a 4000 m path where link n starts at 1000 * (n - 10): link 11 covers 1000 to 2000 m.
    // The positions expected in the tests rest on this layout.
    std::vector<testing::ScriptedElement> elements;
    for (std::int32_t link = 10; link <= 13; ++link)
        elements.push_back({ScriptedPath::elementOf(link), 1000, 1});
    return ScriptedPath::make(elements);
}

// A record at the path distance its link and offset give, with one
// controller.
WarnRecord objectRecord(std::int32_t link, std::uint16_t offset, std::vector<std::int32_t> types,
                        std::int32_t mode = 0, std::int32_t limit = 60, std::int32_t heading = 90) {
    WarnRecord record;
    // Same arithmetic as objectPath(): link 11 with offset 500 lies at 1000 * 1 + 500 = 1500 m. A
    // link outside 10 to 13 needs its record.links replaced afterwards, as some tests do.
    const os::Point at = ScriptedPath::pointAt(1000.0 * (link - 10) + offset, 5.0);
    record.x = at.x;
    record.y = at.y;
    record.links.push_back({link, offset});
    WarnController controller;
    controller.heading = heading;
    controller.speedLimit = limit;
    controller.directionMode = mode;
    controller.types = std::move(types);
    record.controllers.push_back(controller);
    return record;
}

// Counts the object's change events.
class ObjectChangeCounter {
public:
    // Counting starts at construction, so flips that happen before the counter is attached are not
    // included.
    explicit ObjectChangeCounter(WarningObject& object) : connections_(this) {
        connections_.add(object.events(), &ObjectChangeCounter::seen);
    }
    int count = 0;

private:
    void seen(WarningObjectChangedEvent&) { ++count; }
    os::EventConnections connections_;
};

class SpeedcamWarningTest : public ::testing::Test {
protected:
    // The path and gps members are initialised before this body runs and destroyed after the
    // destructor's body, so they exist without the fresh settings at both ends.
    SpeedcamWarningTest() { app::testing::freshSettings(); }
    ~SpeedcamWarningTest() override { app::testing::dropSettings(); }

    // Makes the objects of controller 0, with a cursor taken from the current path. A test that
    // wants another path must assign it before calling this.
    WarningList create(const WarnRecord& record, std::int32_t scope = SpeedcamWarning::kNoScope) {
        PathIterator at;
        path->createCursor(at);
        return SpeedcamWarning::createFor(record, 0, scope, os::RefPtr<PathContext>(path.get()), at);
    }
    // A wrong index or an object of another class throws here, through at() or the reference cast,
    // instead of giving the test a bad reference.
    SpeedcamWarning& camera(const WarningList& list, std::size_t i = 0) {
        return dynamic_cast<SpeedcamWarning&>(*list.at(i));
    }

    // Held by pointer so that a test can swap in a path of another length; create() then uses the
    // new one.
    os::RefPtr<ScriptedPath> path = objectPath();
    FakeGps gps;
};

TEST_F(SpeedcamWarningTest, APointCameraAlertsItsLeadBeforeItAndEndsAtIt) {
    struct Case {
        std::int32_t mode;
        float speed;  // < 0: unknown
        float lead;   // 300 m plus the alert distance
    };
    // The variable part is speed / 3.6 * seconds: 50 km/h is 13.89 m/s, so 69.44 m in five seconds
    // and 138.89 m in ten. 100 km/h over five seconds also gives 138.89 m, which is why the second
    // and last rows agree.
    const Case cases[] = {
        {0, 50.0f, 300.0f + 69.44f},   // five seconds at 50 km/h
        {1, 50.0f, 300.0f + 138.89f},  // ten seconds in direction mode 1
        {2, 15.0f, 300.0f + 50.0f},    // at most 20 km/h: 50 m
        {0, 20.0f, 300.0f + 50.0f},    // 20 km/h itself
        {3, -1.0f, 300.0f + 138.89f},  // speed unknown: 100 km/h
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        if (c.speed < 0)
            gps.clearSpeed();
        else
            gps.setSpeed(c.speed);
        WarningList made = create(objectRecord(11, 500, {0}, c.mode));
        ASSERT_EQ(made.size(), 1u);
        SpeedcamWarning& object = camera(made);
        // Path positions until the vehicle moves.
        EXPECT_FLOAT_EQ(object.pathPosition(), 1500.0f);
        EXPECT_FLOAT_EQ(object.distanceToEnd(), 1500.0f);
        // Attached before the first drive, so that both the switch to active and the switch back
        // are counted.
        ObjectChangeCounter changes(object);

        path->driveTo(1000.0f);
        EXPECT_NEAR(object.distanceAhead(), 500.0f, 0.1f);
        // Positive while the alert zone is still ahead: in the first case 500 - 369.44 = 130.56 m.
        EXPECT_NEAR(object.distanceToAlert(), 500.0f - c.lead, 0.1f);
        EXPECT_FALSE(object.isActive());
        // Half a metre on either side of the lead pins the threshold. In the first case the
        // vehicle stops at 1130.06 m, still inactive, then at 1131.06 m, active.
        path->driveTo(1500.0f - c.lead - 0.5f);
        EXPECT_FALSE(object.isActive());
        path->driveTo(1500.0f - c.lead + 0.5f);
        EXPECT_TRUE(object.isActive());
        // The camera's own position still belongs to the zone: the distance to the end is 0 and
        // the object stays active until the vehicle is beyond it.
        path->driveTo(1500.0f);
        EXPECT_TRUE(object.isActive());
        EXPECT_NEAR(object.distanceToEnd(), 0.0f, 0.1f);
        path->driveTo(1501.0f);
        EXPECT_FALSE(object.isActive());
        // One flip on and one off; the drives in between that change nothing must not raise an
        // event.
        EXPECT_EQ(changes.count, 2);
        // The path is shared by the cases, and the next object is expected to report 1500 m to its
        // end, which needs the vehicle at 0 again.
        path->placeAt(0.0f);
    }
}

TEST_F(SpeedcamWarningTest, WithoutASpeedTheLeadIsThatOf100UntilActiveThenTheSpeedOfActivationStays) {
    gps.clearSpeed();
    WarningList made = create(objectRecord(11, 500, {0}));
    SpeedcamWarning& object = camera(made);
    // The lead for 100 km/h is 438.89 m, so the zone opens at 1500 - 438.89 = 1061.11 m, between
    // this stop and the next.
    path->driveTo(1060.0f);
    EXPECT_FALSE(object.isActive());
    path->driveTo(1062.0f);
    ASSERT_TRUE(object.isActive());
    // Now at 50 km/h: the lead of 100 km/h stays while active.
    gps.setSpeed(50.0f);
    path->driveTo(1200.0f);
    // 300 m ahead less the kept lead of 438.89 m gives -138.89; a lead recomputed for 50 km/h
    // would give -69.44. The displayed speed, in contrast, follows the GPS at once.
    EXPECT_NEAR(object.distanceToAlert(), 300.0f - 300.0f - 138.89f, 0.1f);
    EXPECT_EQ(object.record().displayedSpeed, 50);
    path->driveTo(1501.0f);
    EXPECT_FALSE(object.isActive());
    // Inactive again: the known speed.
    path->driveTo(1300.0f);
    // 200 - 369.44 = -169.44, so the lead was taken anew from 50 km/h after the object had gone
    // inactive.
    EXPECT_NEAR(object.distanceToAlert(), 200.0f - 300.0f - 69.44f, 0.1f);
}

TEST_F(SpeedcamWarningTest, NoFixOrATimeRuleThatDoesNotMatchKeepsItInactive) {
    WarnRecord weekdays = objectRecord(11, 500, {0});
    // 0x3E sets bits 1 to 5 and leaves bit 0, Sunday, and bit 6, Saturday, clear.
    weekdays.controllers[0].timeRule.weekdays = 0x3E;  // Monday to Friday
    WarningList made = create(weekdays);
    SpeedcamWarning& object = camera(made);

    gps.time = os::DateTime::fromFields(2027, 1, 3, 12, 0, 0, 0, false);  // a Sunday
    // Sweeps right up to the camera, so the time rule has to hold at every stop, including those
    // well inside the lead.
    for (float at = 1000.0f; at <= 1500.0f; at += 50.0f) {
        path->driveTo(at);
        EXPECT_FALSE(object.isActive()) << at;
    }
    gps.time = os::DateTime::fromFields(2027, 1, 4, 12, 0, 0, 0, false);  // Monday
    path->driveTo(1400.0f);
    EXPECT_TRUE(object.isActive());
    // Losing the fix is followed by a drive because the object reacts to position events. 1450 m
    // is still 50 m short of the camera, so passing it cannot be what ends the alert.
    gps.loseFix();
    path->driveTo(1450.0f);
    EXPECT_FALSE(object.isActive());
}

TEST_F(SpeedcamWarningTest, OverspeedLevelsAgainstTheLimitAndTolerance) {
    struct Case {
        std::int32_t limit;
        float speed;
        std::int32_t tolerance;
        std::int32_t level;
    };
    // With limit 60 and tolerance 10, 65 gives level 1, 66 level 2 and 70 level 3; tolerance 20
    // brings 70 down to level 1. Without a limit the step lies between 20 and 21 km/h.
    const Case cases[] = {
        {60, 70.0f, 10, 3}, {60, 66.0f, 10, 2}, {60, 65.0f, 10, 1}, {60, 40.0f, 10, 0}, {60, 20.0f, 10, 0},
        {0, 21.0f, 10, 1},  {0, 20.0f, 10, 0},  {60, 70.0f, 20, 1}, {60, 75.6f, 20, 2},  // 76 after rounding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.limit << " " << c.speed << " " << c.tolerance);
        // The fixture makes fresh settings once per test, not per case, so the tolerance is set in
        // every pass.
        settings::Settings::instance().SpeedometerVisualOverspeed.set(c.tolerance);
        gps.setSpeed(c.speed);
        // Two types in one controller give two objects in the same order: index 0 is the camera,
        // index 1 the hazard of type 20.
        WarningList made = create(objectRecord(11, 500, {0, 20}, 0, c.limit));
        ASSERT_EQ(made.size(), 2u);
        path->driveTo(1000.0f);
        EXPECT_EQ(camera(made, 0).overspeedLevel(), c.level);
        EXPECT_EQ(camera(made, 0).record().overspeedLevel, c.level);
        // A hazard has no speed to judge.
        EXPECT_EQ(camera(made, 1).overspeedLevel(), 0);
        path->placeAt(0.0f);
    }
}

TEST_F(SpeedcamWarningTest, ScopeLinksSetTheZoneAndItsEnd) {
    struct Case {
        const char* what;
        std::int32_t lastSecond;
        bool pathEndsAfterLastLink;
        bool cameraOnLink;
        std::int32_t mode;
        float position, before, after;
    };
    // The zone starts at offset 200 of link 11, at 1200 m, and ends at 3000 m, or at 2300 m when
    // the last link stops at offset 300. A camera at 1600 m therefore has 400 m before it and 1400
    // or 700 m after it.
    const Case cases[] = {
        {"to the end of the last link", 0xFFFF, false, true, 0, 1600.0f, 400.0f, 1400.0f},
        {"to an offset on the last link", 300, false, true, 0, 1600.0f, 400.0f, 700.0f},
        {"to the path's end", 0xFFFF, true, true, 0, 1600.0f, 400.0f, 1400.0f},
        {"no camera link, mode 1: at the start", 0xFFFF, false, false, 1, 1200.0f, 0.0f, 1800.0f},
        {"no camera link, mode 0: at the far end", 0xFFFF, false, false, 0, 3000.0f, 1800.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pathEndsAfterLastLink) {
            // Ends at 3000 m, exactly where the last scope link ends, so the zone's end has no
            // following link to lean on.
            path = ScriptedPath::make({{ScriptedPath::elementOf(10), 1000, 1},
                                       {ScriptedPath::elementOf(11), 1000, 1},
                                       {ScriptedPath::elementOf(12), 1000, 1}});
        } else {
            path = objectPath();
        }
        WarnRecord record = objectRecord(11, 600, {0}, c.mode);
        // Link 99 is not on the path, so the position has to come from the scope links: their
        // start in mode 1, their far end in mode 0.
        if (!c.cameraOnLink) record.links = {{99, 600}};
        record.controllers[0].scopeLinks = {{11, 200, 0xFFFF},
                                            {12, 0, static_cast<std::uint16_t>(c.lastSecond)}};
        WarningList made = create(record, 0);
        ASSERT_EQ(made.size(), 1u);
        const SpeedcamWarning& object = camera(made);
        EXPECT_FLOAT_EQ(object.pathPosition(), c.position);
        EXPECT_FLOAT_EQ(object.before(), c.before);
        EXPECT_FLOAT_EQ(object.after(), c.after);
        EXPECT_FLOAT_EQ(object.endPosition(), c.position + c.after);
        // Equals the end position because the vehicle has not left 0.
        EXPECT_FLOAT_EQ(object.distanceToEnd(), c.position + c.after);
        // The last id word holds the end's path position in whole metres, so the same camera gets
        // another id when its zone ends elsewhere, such as 2300 instead of 3000.
        EXPECT_EQ(object.id().word(3), static_cast<std::uint32_t>(c.position + c.after));
    }
}

TEST_F(SpeedcamWarningTest, OnePerTypeWithZoneEndsAndIdsOfTheWordLayout) {
    WarnRecord record = objectRecord(11, 500, {0, 1, 8, 20, 31, 43}, 2, 80, 271);
    record.secondX = record.x + 1000;
    record.secondY = record.y - 7;
    record.secondLinks = {{12, 250}};
    WarningList made = create(record);
    ASSERT_EQ(made.size(), 5u);  // the zone-end type is not made from data

    struct Expected {
        std::int32_t type, category, mode;
        bool hasEnd;
    };
    // Types 1 and 31 carry mode 1 although the record says 2, and those two also get a linked end.
    // The other types keep the record's mode.
    const Expected expected[] = {
        {0, 0, 2, false}, {1, 0, 1, true}, {8, 1, 2, false}, {20, 2, 2, false}, {31, 2, 1, true}};
    // Unsigned, so that the shift and mask below are well defined for negative coordinates too.
    const auto x = static_cast<std::uint32_t>(record.x);
    const auto y = static_cast<std::uint32_t>(record.y);
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(expected[i].type);
        const WarningObject& object = *made[i];
        EXPECT_EQ(object.type(), expected[i].type);
        EXPECT_EQ(object.category(), expected[i].category);
        EXPECT_EQ(object.sourceKind(), 0);
        ASSERT_NE(object.alertRecord(), nullptr);
        EXPECT_EQ(object.alertRecord()->directionMode, expected[i].mode);
        EXPECT_EQ(object.alertRecord()->speedLimit, 80);
        const WarningId id = object.id();
        EXPECT_EQ(id.word(0), static_cast<std::uint32_t>(expected[i].category));
        // Low 16 bits of y in the lower half, low 16 bits of x in the upper; higher coordinate
        // bits are dropped.
        EXPECT_EQ(id.word(1), (y & 0xFFFFu) | x << 16);
        // The heading takes the top nine bits, enough for 271, and the type the eight bits below
        // it; the mask keeps a larger type from spilling into the heading.
        EXPECT_EQ(id.word(2),
                  271u << 23 | ((static_cast<std::uint32_t>(expected[i].type) << 15) & 0x7FFFFFu));
        EXPECT_EQ(id.word(3), 1500u);
        EXPECT_EQ(object.linkedObject() != nullptr, expected[i].hasEnd);
    }

    // The average-speed zone's end stands at the second position; matched
    // through the record's own links, the zone ends at its camera.
    const os::RefPtr<WarningObject> end = made[1]->linkedObject();
    EXPECT_EQ(end->type(), 43);
    EXPECT_EQ(end->category(), 2);
    EXPECT_EQ(end->position(), (os::Point{record.secondX, record.secondY}));
    EXPECT_EQ(end->alertRecord()->secondX, 0);
    // 1500 m is the camera's position; the second link, 12 at offset 250, would have given 2250 m.
    EXPECT_FLOAT_EQ(end->distanceAhead(), 1500.0f);
    EXPECT_EQ(end->id().word(3), 0u);
    EXPECT_FLOAT_EQ(dynamic_cast<SpeedcamWarning&>(*end).alertDistance(90.0f), 0.0f);
    EXPECT_EQ(made[4]->linkedObject()->type(), 44);

    // A no-overtaking zone without a second position ends where it starts.
    WarnRecord single = objectRecord(11, 500, {32});
    WarningList lone = create(single);
    ASSERT_EQ(lone.size(), 1u);
    EXPECT_EQ(lone[0]->linkedObject()->type(), 45);
    EXPECT_EQ(lone[0]->linkedObject()->position(), lone[0]->position());
}

TEST_F(SpeedcamWarningTest, AnAverageSpeedZoneShowsTheAverageOnceItsCameraIsPassed) {
    os::ManualTickSource ticks(1000);
    // Installed before the objects are created, so the average is measured on ticks the test moves
    // by hand.
    os::ScopedTickSource tickScope(ticks);
    WarnRecord record = objectRecord(11, 100, {1});
    record.secondLinks = {{12, 900}};
    record.secondX = ScriptedPath::pointAt(2900.0).x;
    record.secondY = ScriptedPath::pointAt(2900.0).y;
    record.controllers[0].scopeLinks = {{11, 0, 0xFFFF}, {12, 0, 0xFFFF}};
    WarningList made = create(record, 0);
    ASSERT_EQ(made.size(), 1u);
    SpeedcamWarning& zone = camera(made);
    const os::RefPtr<WarningObject> end = zone.linkedObject();
    // From the second link: 2000 + 900 m. The scope links run on to 3000 m, and it is those that
    // decide below when the zone goes inactive.
    EXPECT_FLOAT_EQ(zone.endPosition(), 2900.0f);

    gps.setSpeed(80.0f);
    path->driveTo(1000.0f);
    ASSERT_TRUE(zone.isActive());
    EXPECT_EQ(zone.record().displayedSpeed, 80);
    EXPECT_FALSE(end->isShown());
    path->driveTo(1200.0f);  // past the camera: the measurement starts
    EXPECT_EQ(zone.record().displayedSpeed, 80);
    EXPECT_TRUE(end->isShown());
    // The clock moves before the vehicle, so the next position event sees both the elapsed time
    // and the new distance.
    ticks.advance(36000);
    path->driveTo(1700.0f);  // 500 m in 36 s
    // 500 m in 36 s is 13.89 m/s, or 50 km/h. The distance counts from the 1200 m event, not from
    // the camera at 1100 m, which would give 600 m and 60 km/h.
    EXPECT_EQ(zone.record().displayedSpeed, 50);
    EXPECT_EQ(zone.record().overspeedLevel, 1);
    EXPECT_EQ(end->alertRecord()->overspeedLevel, 1);
    EXPECT_EQ(dynamic_cast<SpeedcamWarning&>(*end).overspeedLevel(), 1);
    EXPECT_FALSE(end->isActive());
    // Beyond the zone's end (the end of link 12) the measurement stops.
    path->driveTo(2950.0f);
    EXPECT_TRUE(zone.isActive());
    path->driveTo(3001.0f);
    EXPECT_FALSE(zone.isActive());
    path->driveTo(3050.0f);
    EXPECT_EQ(zone.record().displayedSpeed, 80);
    EXPECT_FALSE(end->isShown());

    // The end outlives its zone without reaching back into it.
    made.clear();
    EXPECT_FALSE(end->isShown());
    EXPECT_EQ(dynamic_cast<SpeedcamWarning&>(*end).overspeedLevel(), 0);
}

TEST_F(SpeedcamWarningTest, RecordsAndViews) {
    // Type 31 forces direction mode 1, while type 5 keeps the record's 2, so the two calls below
    // differ in mode as well as type.
    WarnRecord record = objectRecord(11, 500, {31, 5}, 2, 70, 45);
    const SpeedcamAlertRecord forced = SpeedcamWarning::fillRecord(record, 0, 0);
    EXPECT_EQ(forced.type, 31);
    EXPECT_EQ(forced.directionMode, 1);
    EXPECT_EQ(forced.heading, 45);
    const SpeedcamAlertRecord plain = SpeedcamWarning::fillRecord(record, 0, 1);
    EXPECT_EQ(plain.type, 5);
    EXPECT_EQ(plain.directionMode, 2);
    EXPECT_EQ(plain.x, record.x);
    // The record has one controller with two types, so controller 1 and type index 2 are both out
    // of range; either yields type 46 instead of a failure.
    EXPECT_EQ(SpeedcamWarning::fillRecord(record, 1, 0).type, 46);
    EXPECT_EQ(SpeedcamWarning::fillRecord(record, 0, 2).type, 46);

    // A view keeps its record readable after the object's list let go.
    WarningList made = create(record);
    const os::RefPtr<WarningDataView> view = made[1]->dataView();
    // WarningDataView stores a bare pointer, so whatever it points to has to stay alive through
    // the view once the list has dropped the object.
    made.clear();
    EXPECT_EQ(view->as(WarningDataView::routePointClass()), nullptr);
    const auto* kept = static_cast<const SpeedcamAlertRecord*>(view->as(WarningDataView::alertRecordClass()));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->type, 5);

    // Links the path never reaches: the object stays out of reach.
    record.links = {{77, 10}};
    WarningList off = create(record);
    path->driveTo(1500.0f);
    EXPECT_GT(off[1]->distanceAhead(), 1.0e30f);
    EXPECT_FALSE(off[1]->isActive());
}

}  // namespace
}  // namespace warnings
