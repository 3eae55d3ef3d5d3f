#include "warnings/objects/SpeedcamQuery.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/geometry/MapUnits.h"
#include "warnings/objects/SpeedcamWarning.h"
#include "warnings/testing/FakeGps.h"
#include "warnings/testing/FakeSpeedcamRecords.h"
#include "warnings/testing/ScriptedPath.h"

namespace warnings {
namespace {

using testing::FakeSpeedcamRecords;
using testing::ScriptedPath;

// Links 10 to 15 of 1000 m, a point every 500 m.
os::RefPtr<ScriptedPath> queryPath() {
    std::vector<testing::ScriptedElement> elements;
    for (std::int32_t link = 10; link <= 15; ++link)
        elements.push_back({ScriptedPath::elementOf(link), 1000, 1});
    return ScriptedPath::make(elements);
}

// A speed camera (type 0) at a path distance, on link at offset, north
// metres off the path.
WarnRecord queryCameraAt(double metres, std::int32_t link, std::uint16_t offset, double north = 0.0) {
    WarnRecord record;
    const os::Point at = ScriptedPath::pointAt(metres, north);
    record.x = at.x;
    record.y = at.y;
    record.links.push_back({link, offset});
    WarnController controller;
    controller.speedLimit = 50;
    controller.types = {0};
    record.controllers.push_back(controller);
    return record;
}

// A rectangle of side metres around a path distance.
os::Rect queryAreaAround(double metres, double side = 100.0) {
    const os::Point a = ScriptedPath::pointAt(metres - side / 2, -side / 2);
    const os::Point b = ScriptedPath::pointAt(metres + side / 2, side / 2);
    return os::Rect(a.x, a.y, b.x, b.y);
}

class SpeedcamQueryTest : public ::testing::Test {
protected:
    SpeedcamQueryTest() { app::testing::freshSettings(); }
    ~SpeedcamQueryTest() override { app::testing::dropSettings(); }

    SpeedcamQuery makeQuery() { return SpeedcamQuery(os::RefPtr<PathContext>(path.get()), files); }
    // Every object the query hands out, with its path position.
    std::vector<float> drain(SpeedcamQuery& query) {
        std::vector<float> out;
        while (query.advance()) out.push_back(query.current()->distanceAhead());
        return out;
    }

    os::RefPtr<ScriptedPath> path = queryPath();
    FakeSpeedcamRecords files;
    testing::FakeGps gps;
};

TEST_F(SpeedcamQueryTest, TheRectangleLimitIs500Metres) {
    EXPECT_EQ(os::geo::metresToUnits(500.0f), SpeedcamQuery::kRectangleLimit);
}

TEST_F(SpeedcamQueryTest, OnlyObjectsWhoseLinksLieOnThePathAreMadeAndTheyComeByDistance) {
    // Within the same rectangles: a camera on a parallel street (link 99),
    // and two on the path given in the wrong order.
    files.add(queryCameraAt(1400.0, 99, 400, 40.0), queryAreaAround(1400.0));
    files.add(queryCameraAt(1300.0, 11, 300));
    files.add(queryCameraAt(1200.0, 11, 200));
    SpeedcamQuery query = makeQuery();
    EXPECT_EQ(query.distance(), -1);
    ASSERT_TRUE(query.advance());
    EXPECT_EQ(query.kind(), 0);
    EXPECT_EQ(query.distance(), 1200);
    const os::RefPtr<WarningObject> first = query.current();
    ASSERT_TRUE(query.advance());
    EXPECT_EQ(query.distance(), 1300);
    EXPECT_FALSE(query.advance());
    EXPECT_FALSE(query.isValid());
    EXPECT_EQ(query.current(), nullptr);
    EXPECT_EQ(first->position(), ScriptedPath::pointAt(1200.0));
}

TEST_F(SpeedcamQueryTest, ACameraFarAheadIsFoundPieceByPieceWithinOneAdvance) {
    files.add(queryCameraAt(3200.0, 13, 200));
    SpeedcamQuery query = makeQuery();
    ASSERT_TRUE(query.advance());
    EXPECT_EQ(query.distance(), 3200);
    // One rectangle per step of 500 m up to the camera's.
    EXPECT_EQ(files.queries().size(), 7u);
    for (const os::Rect& rect : files.queries()) {
        EXPECT_GE(rect.width(), SpeedcamQuery::kRectangleLimit);
        EXPECT_LE(rect.width(), SpeedcamQuery::kRectangleLimit + 1);
    }
    // The pieces follow one another without a gap.
    for (std::size_t i = 1; i < files.queries().size(); ++i)
        EXPECT_EQ(files.queries()[i].x0, files.queries()[i - 1].x1) << i;
    EXPECT_FALSE(query.advance());
}

TEST_F(SpeedcamQueryTest, ACameraReportedByTwoTilesIsKeptOnceWithTheLongerZone) {
    // The same camera in two tiles: one covers link 11 only, the other
    // links 11 and 12.
    WarnRecord shortZone = queryCameraAt(1900.0, 11, 900);
    shortZone.controllers[0].scopeLinks = {{11, 0, 0xFFFF}};
    WarnRecord longZone = shortZone;
    longZone.controllers[0].scopeLinks = {{11, 0, 0xFFFF}, {12, 0, 0xFFFF}};
    for (bool longFirst : {false, true}) {
        SCOPED_TRACE(longFirst);
        files.clear();
        files.add(longFirst ? longZone : shortZone, queryAreaAround(1250.0));
        files.add(longFirst ? shortZone : longZone, queryAreaAround(1750.0));
        SpeedcamQuery query = makeQuery();
        ASSERT_TRUE(query.advance());
        EXPECT_FLOAT_EQ(query.current()->distanceToEnd(), 3000.0f);
        EXPECT_EQ(query.current()->id().word(3), 3000u);
        EXPECT_FALSE(query.advance());
    }
}

TEST_F(SpeedcamQueryTest, AnObjectHandedOutIsNotMadeAgainWhileItsZoneEndLiesAhead) {
    // A zone over links 11 and 12 that every rectangle reports: found
    // through link 11 first, then again through link 12 alone.
    WarnRecord zone = queryCameraAt(1900.0, 11, 900);
    zone.controllers[0].scopeLinks = {{11, 0, 0xFFFF}, {12, 0, 0xFFFF}};
    files.add(zone, os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    SpeedcamQuery query = makeQuery();
    ASSERT_TRUE(query.advance());
    EXPECT_EQ(query.distance(), 1900);
    EXPECT_FALSE(query.advance());
}

TEST_F(SpeedcamQueryTest, PassedObjectsAreSkippedAndTheQueryGoesOnFromWhatItProcessed) {
    files.add(queryCameraAt(1200.0, 11, 200));
    files.add(queryCameraAt(1400.0, 11, 400));
    files.add(queryCameraAt(2700.0, 12, 700));
    SpeedcamQuery query = makeQuery();
    ASSERT_TRUE(query.advance());
    EXPECT_EQ(query.distance(), 1200);
    // The vehicle drives past both of the first batch.
    path->driveTo(1450.0f);
    EXPECT_LT(query.current()->distanceToEnd(), 0.0f);
    ASSERT_TRUE(query.advance());
    // Made after the last position event: still its path position.
    EXPECT_EQ(query.distance(), 2700);
    EXPECT_EQ(drain(query).size(), 0u);
}

TEST_F(SpeedcamQueryTest, WithoutAPathThereIsNothing) {
    files.add(queryCameraAt(1200.0, 11, 200));
    SpeedcamQuery none(nullptr, files);
    EXPECT_FALSE(none.advance());
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.distance(), -1);
    EXPECT_TRUE(files.queries().empty());

    path->invalidate();
    SpeedcamQuery stale = makeQuery();
    EXPECT_FALSE(stale.advance());
}

}  // namespace
}  // namespace warnings
