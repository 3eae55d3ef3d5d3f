#include "warnings/sources/RouteSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "warnings/engine/WarningsEngine.h"
#include "warnings/testing/EngineFakes.h"

namespace warnings {
namespace {

using testing::EventPath;
using testing::FakePathAhead;

// A route the test writes: its stops with their path distances, and its
// length still to drive from the vehicle.
class FakeRouteStops final : public RouteStops {
public:
    void addListener(app::RouteManagerListener* listener) override { listeners.push_back(listener); }
    void removeListener(app::RouteManagerListener* listener) override {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    }
    float routeLength() override { return length; }
    void routePoints(guidance::RouteIteratorHolder& out) override { out = over(points); }
    void routeEntries(guidance::RouteIteratorHolder& out) override { out = over(entries); }

    // A stop at a path distance on a route that ends at end.
    static guidance::RoutePoint stopAt(std::int32_t metres, std::int32_t end, bool marked = false) {
        guidance::RoutePoint point;
        const os::Point at = EventPath::pointOf(metres);
        point.position = os::Point3{at.x, at.y, 0};
        point.distance = end - metres;
        if (marked) point.setFlags(guidance::RoutePoint::kMarked);
        return point;
    }

    os::Vector<guidance::RoutePoint> points;
    os::Vector<guidance::RoutePoint> entries;
    float length = 0.0f;
    std::vector<app::RouteManagerListener*> listeners;

private:
    static guidance::RouteIteratorHolder over(os::Vector<guidance::RoutePoint>& stops) {
        if (stops.size() == 0) return {};
        return guidance::RouteIteratorHolder(new guidance::RoutePointVectorIterator(stops, 0));
    }
};

// The path's points every 500 m up to 20 km; the route is the same path.
std::vector<std::int32_t> everyHalfKilometre() {
    std::vector<std::int32_t> out;
    for (std::int32_t m = 0; m <= 20000; m += 500) out.push_back(m);
    return out;
}

class RouteSourcesTest : public ::testing::Test {
protected:
    static constexpr std::int32_t kEnd = 20000;

    void SetUp() override {
        stops_.length = kEnd;
        stops_.points.pushBack(FakeRouteStops::stopAt(0, kEnd));
        stops_.points.pushBack(FakeRouteStops::stopAt(8000, kEnd));
        stops_.points.pushBack(FakeRouteStops::stopAt(kEnd, kEnd));
    }

    // Category, distance ahead and shown flag of every list entry.
    struct Entry {
        std::int32_t category;
        float ahead;
        bool shown;
        bool operator==(const Entry&) const = default;
    };
    static std::vector<Entry> entriesOf(const WarningList& list) {
        std::vector<Entry> out;
        for (const auto& e : list) out.push_back({e->category(), e->distanceAhead(), e->isShown()});
        return out;
    }

    FakeRouteStops stops_;
    os::RefPtr<EventPath> path_ = EventPath::make(everyHalfKilometre());
};

TEST_F(RouteSourcesTest, EveryRoutePointEntersAtTheFirstCollectionAndPassedOnesGo) {
    RoutePointSource points(stops_);
    RouteEntrySource entries(stops_);
    FakePathAhead pathAhead;
    pathAhead.context = path_->asContext();
    os::EventDispatcher speedcamEvents;
    WarningsEngine engine({&points, &entries}, pathAhead, speedcamEvents);
    // The start too, at its path position 0; hidden, as route points are.
    EXPECT_EQ(entriesOf(engine.warnings()), (std::vector<Entry>{{kRoutePointCategory, 0.0f, false},
                                                                {kRoutePointCategory, 8000.0f, false},
                                                                {kRoutePointCategory, 20000.0f, false}}));

    path_->driveToPoint(2);  // 1000 m
    EXPECT_EQ(entriesOf(engine.warnings()), (std::vector<Entry>{{kRoutePointCategory, 7000.0f, false},
                                                                {kRoutePointCategory, 19000.0f, false}}));
}

TEST_F(RouteSourcesTest, TheStopsLieWhereTheRouteEndsBeyondTheVehicle) {
    // The vehicle 1000 m along the path with 19 km of route left: the path
    // position of a stop is 1000 + 19000 - its metres to the end.
    path_->driveToPoint(2);
    stops_.length = 19000.0f;
    RoutePointQuery query(path_->asContext(), stops_);
    std::vector<float> positions;
    for (const RouteStopRecord& record : query.records()) positions.push_back(record.position);
    EXPECT_EQ(positions, (std::vector<float>{0.0f, 8000.0f, 20000.0f}));

    ASSERT_TRUE(query.advance());
    ASSERT_TRUE(query.advance());
    os::RefPtr<WarningObject> via = query.current();
    EXPECT_EQ(query.distance(), 8000);
    path_->driveToPoint(4);  // 2000 m
    EXPECT_FLOAT_EQ(via->distanceAhead(), 6000.0f);
    EXPECT_FLOAT_EQ(via->distanceToEnd(), 6000.0f);
    EXPECT_FLOAT_EQ(via->distanceToAlert(), 6000.0f);
    EXPECT_EQ(query.distance(), 6000);
    const os::Point at = EventPath::pointOf(8000);
    EXPECT_EQ(via->id(), WarningId::fromWords(6, 0, static_cast<std::uint32_t>(at.x), 0));
    EXPECT_EQ(via->position(), at);
    EXPECT_EQ(via->sourceKind(), kRoutePointSource);
    EXPECT_FALSE(via->isActive());
    const os::RefPtr<WarningDataView> view = via->dataView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->as(WarningDataView::routePointClass()), &static_cast<RoutePointWarning&>(*via).point());
    EXPECT_EQ(view->as(WarningDataView::alertRecordClass()), nullptr);

    ASSERT_TRUE(query.advance());
    EXPECT_FALSE(query.advance());
    EXPECT_FALSE(query.isValid());
    EXPECT_EQ(query.current(), nullptr);
    EXPECT_EQ(query.distance(), -1);
}

TEST_F(RouteSourcesTest, FarStopsHaveTheFarType) {
    struct Case {
        std::int32_t metres;
        std::int32_t type;
    };
    const Case cases[] = {{12000, 46}, {10000, 0}, {10500, 46}, {9500, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        RouteStopRecord record{FakeRouteStops::stopAt(c.metres, kEnd), static_cast<float>(c.metres)};
        RoutePointWarning warning(record, path_->asContext());
        EXPECT_EQ(warning.type(), c.type);
        // Still so once it follows the vehicle (standing at 0 m).
        path_->driveToPoint(0);
        EXPECT_EQ(warning.type(), c.type);
    }
}

TEST_F(RouteSourcesTest, WithoutARouteOrAValidPathThereIsNothing) {
    FakeRouteStops none;
    os::RefPtr<EventPath> stale = EventPath::make(everyHalfKilometre());
    stale->invalidate();
    struct Case {
        const char* name;
        RouteStops& stops;
        os::RefPtr<PathContext> context;
    };
    const Case cases[] = {{"no route", none, path_->asContext()},
                          {"no path", stops_, nullptr},
                          {"stale path", stops_, stale->asContext()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoutePointQuery points(c.context, c.stops);
        RouteEntryQuery entries(c.context, c.stops);
        for (WarningQuery* query :
             {static_cast<WarningQuery*>(&points), static_cast<WarningQuery*>(&entries)}) {
            EXPECT_FALSE(query->isValid());
            EXPECT_FALSE(query->advance());
            EXPECT_EQ(query->current(), nullptr);
            EXPECT_EQ(query->distance(), -1);
        }
    }
}

TEST_F(RouteSourcesTest, RoutePointsAreHiddenAndMarkedEntriesShown) {
    stops_.entries.pushBack(FakeRouteStops::stopAt(3000, kEnd, true));
    stops_.entries.pushBack(FakeRouteStops::stopAt(4000, kEnd, false));
    stops_.entries.pushBack(FakeRouteStops::stopAt(6000, kEnd, true));
    RoutePointSource points(stops_);
    RouteEntrySource entries(stops_);
    FakePathAhead pathAhead;
    pathAhead.context = path_->asContext();
    os::EventDispatcher speedcamEvents;
    WarningsEngine engine({&points, &entries}, pathAhead, speedcamEvents);
    EXPECT_EQ(entriesOf(engine.warnings()), (std::vector<Entry>{{kRoutePointCategory, 0.0f, false},
                                                                {kRouteEntryCategory, 3000.0f, true},
                                                                {kRouteEntryCategory, 6000.0f, true},
                                                                {kRoutePointCategory, 8000.0f, false},
                                                                {kRoutePointCategory, 20000.0f, false}}));
    EXPECT_EQ(engine.warnings()[1]->sourceKind(), kRouteEntrySource);
    EXPECT_EQ(engine.warnings()[1]->id(),
              WarningId::fromWords(7, 0, static_cast<std::uint32_t>(EventPath::pointOf(3000).x), 0));
}

TEST_F(RouteSourcesTest, OnlyAPassedLegRenewsTheRoutePoints) {
    struct Heard {
        std::vector<std::int32_t> kinds;
        void onChanged(WarningsSourceChangedEvent& event) { kinds.push_back(event.kind); }
    };
    Heard heard;
    os::EventConnections connections(&heard);
    {
        RoutePointSource points(stops_);
        RouteEntrySource entries(stops_);
        EXPECT_EQ(stops_.listeners.size(), 2u);
        connections.add(points.events(), &Heard::onChanged);
        connections.add(entries.events(), &Heard::onChanged);

        struct Case {
            std::int32_t pointsPassed;
            std::int32_t legsPassed;
            std::vector<std::int32_t> kinds;
        };
        const Case cases[] = {{3, 0, {}}, {3, 1, {kRoutePointSource}}, {0, 2, {kRoutePointSource}}};
        for (const Case& c : cases) {
            heard.kinds.clear();
            for (app::RouteManagerListener* listener : stops_.listeners)
                listener->onRouteAdvanced(c.pointsPassed, c.legsPassed);
            for (app::RouteManagerListener* listener : stops_.listeners) listener->onRouteChanged();
            EXPECT_EQ(heard.kinds, c.kinds) << c.pointsPassed << " " << c.legsPassed;
        }
        connections.clear();
    }
    EXPECT_TRUE(stops_.listeners.empty());
}

}  // namespace
}  // namespace warnings
