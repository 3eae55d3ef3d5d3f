/*
 * Checks the scripted path against distances worked out by hand. The first test places the vehicle
 * silently and reads cursors, position, bounds and elements back; the second drives it and
 * compares the events, logged as strings in one list so that their order is checked along with
 * their values. Both end where no cursor may be had: beyond the end, and on an invalidated path.
 */
#include "warnings/testing/ScriptedPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/modules/RoutingGraph.h"
#include "base/system/Geo.h"
#include "guidance/route/Route.h"

namespace warnings::testing {
namespace {

// Writes down what the path sends, in order.
class ScriptedPathLog {
public:
    explicit ScriptedPathLog(os::EventDispatcher& events) : connections_(this) {
        connections_.add(events, &ScriptedPathLog::position);
        connections_.add(events, &ScriptedPathLog::advanced);
        connections_.add(events, &ScriptedPathLog::invalidated);
    }
    std::vector<std::string> seen;
    PathIterator last;

private:
    void position(PathPositionEvent& e) {
        // Kept after the event is over, so that a test can examine the cursor of the latest fix.
        last = e.cursor;
        seen.push_back("at " + std::to_string(e.cursor.distanceAhead()));
    }
    void advanced(PathAdvancedEvent& e) {
        // The cast drops fractions, so the drives use whole metres to keep the strings exact.
        seen.push_back("moved " + std::to_string(static_cast<int>(e.metres)));
    }
    void invalidated(PathInvalidatedEvent&) { seen.push_back("invalid"); }
    os::EventConnections connections_;
};

TEST(ScriptedPathTest, CursorsMeasureFromThePathStartAndKnowWhereTheirElementBegan) {
    // Points lie at 0, 100, 200, 300 and 500; the vehicle at 150 therefore gets the one at 200.
    auto path =
        ScriptedPath::make({{ScriptedPath::elementOf(4), 300, 2}, {ScriptedPath::elementOf(5, 40), 200, 0}});
    EXPECT_EQ(path->length(), 500);
    path->placeAt(150.0f);

    PathIterator at;
    path->createCursor(at);
    ASSERT_TRUE(at.isValid());
    // The first point at or beyond the vehicle, on the first element.
    EXPECT_EQ(at.distanceAhead(), 200);
    EXPECT_EQ(at.elementStart(), 0);
    EXPECT_EQ(at.elementId(), ScriptedPath::elementOf(4));
    EXPECT_EQ(at.position().xy(), ScriptedPath::pointAt(200.0));
    // The joint carries the later element, whose map bits decode away.
    ASSERT_TRUE(at.nextElement());
    EXPECT_EQ(at.distanceAhead(), 300);
    EXPECT_EQ(at.elementStart(), 300);
    // Preset to a value no check expects, so that the 40 below must come from the decoding.
    std::int32_t map = -1;
    EXPECT_EQ(app::RoutingGraph::decodeElementId(static_cast<std::uint32_t>(at.elementId()), map), 5u);
    EXPECT_EQ(map, 40);
    ASSERT_TRUE(at.next());
    EXPECT_EQ(at.distanceAhead(), 500);
    // 500 is the last point, and the cursor cannot step past it.
    EXPECT_FALSE(at.next());

    // A cursor that starts on a later element puts its start right.
    path->placeAt(420.0f);
    path->createCursor(at);
    EXPECT_EQ(at.distanceAhead(), 500);
    EXPECT_EQ(at.elementStart(), 300);

    // A metre along the path is a metre on the map.
    EXPECT_NEAR(os::geo::distance(ScriptedPath::pointAt(0.0), ScriptedPath::pointAt(500.0)), 500.0f, 0.05f);
    os::Point vehicle;
    path->position(vehicle);
    EXPECT_EQ(vehicle, ScriptedPath::pointAt(420.0));
    os::Rect bounds;
    ASSERT_TRUE(path->bounds(bounds));
    // All points share one latitude, so the rectangle has no height.
    EXPECT_EQ(bounds, os::Rect(ScriptedPath::kOrigin.x, 0, ScriptedPath::pointAt(500.0).x, 0));

    guidance::RouteIteratorHolder elements;
    // Back to the start, since from 420 only the second element would be listed.
    path->placeAt(0.0f);
    path->createElementIterator(elements);
    std::vector<std::int32_t> starts;
    for (; elements.isValid(); elements->next()) starts.push_back(elements->currentConst().elementId);
    EXPECT_EQ(starts,
              (std::vector<std::int32_t>{ScriptedPath::elementOf(4), ScriptedPath::elementOf(5, 40)}));

    // Beyond the end there is no cursor.
    path->placeAt(501.0f);
    path->createCursor(at);
    EXPECT_FALSE(at.isValid());
}

TEST(ScriptedPathTest, DrivingSendsThePositionThenTheAdvanceUntilThePathGoesStale) {
    // Three inner points put a point every 250 m, so 100 is reported at 250 and 600 at 750.
    auto path = ScriptedPath::make({{ScriptedPath::elementOf(1), 1000, 3}});
    ScriptedPathLog log(path->events());
    path->driveTo(100.0f);
    path->driveTo(600.0f);
    EXPECT_EQ(log.last.distanceAhead(), 750);
    path->invalidate();
    // Must leave no trace: the expected list ends with "invalid", without a position or an advance
    // after it.
    path->driveTo(700.0f);
    EXPECT_FALSE(path->isValid());
    EXPECT_EQ(log.seen, (std::vector<std::string>{"at 250", "moved 100", "at 750", "moved 500", "invalid"}));
    PathIterator at;
    // The points ahead are still there; it is the lost validity that leaves the cursor empty.
    path->createCursor(at);
    EXPECT_FALSE(at.isValid());
}

}  // namespace
}  // namespace warnings::testing
