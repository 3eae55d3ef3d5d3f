#include "guidance/ahead/PathAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietApplication.h"
#include "guidance/ahead/RoadTracing.h"
#include "guidance/matching/RoadMatcher.h"
#include "guidance/testing/FakeRoadShapes.h"

namespace guidance {
namespace {

using testing::FakeRoadShapes;

class FakeHost final : public PathAheadHost {
public:
    bool hasRoute() override { return route; }
    const RoadCandidate* findRouteCandidate(bool) override { return hasCandidate ? &candidate : nullptr; }
    void routeShapeIterator(RouteIteratorHolder& out, std::int32_t offset) override {
        out = route ? routePath.createShapeIterator(offset) : RouteIteratorHolder();
    }
    // The traced route has no element items of its own: its points stand
    // in for them.
    void routeElementIterator(RouteIteratorHolder& out, std::int32_t) override {
        out = route ? routePath.createShapeIterator(0) : RouteIteratorHolder();
    }
    void routeContinuationIterator(RouteIteratorHolder& out, bool) override { out.reset(); }
    bool routeBounds(os::Rect& out) override { return route && routePath.getBounds(out); }
    void addRouteListener(app::RouteManagerListener* l) override { routeListeners.push_back(l); }
    void removeRouteListener(app::RouteManagerListener* l) override { std::erase(routeListeners, l); }
    os::EventDispatcher& routeEvents() override { return routeDispatcher; }
    bool gpsOn() override { return gps; }
    void subscribeFixes(app::FixListener* l, float) override { fixListeners.push_back(l); }
    void unsubscribeFixes(app::FixListener* l) override { std::erase(fixListeners, l); }
    const app::GpsFix* currentFix() override { return &fix; }
    RoadShapeQueries* atlas() override { return &net; }

    // Sends the fix to every subscriber, as the dispatcher does.
    void sendFix(const app::GpsFix& f) {
        const std::vector<app::FixListener*> now = fixListeners;
        for (app::FixListener* l : now)
            if (std::find(fixListeners.begin(), fixListeners.end(), l) != fixListeners.end()) l->onFix(f);
    }
    // The vehicle matched on element at the start of the segment that
    // begins east metres along the road.
    void placeAt(std::int32_t element, double east) {
        candidate.element.element = static_cast<std::uint32_t>(element);
        candidate.segmentStart = FakeRoadShapes::unitsAt(east, 0.0);
        candidate.projected = candidate.segmentStart;
        hasCandidate = true;
    }

    FakeRoadShapes net;
    CompositeRoute routePath;
    bool route = false;
    bool gps = true;
    RoadCandidate candidate;
    bool hasCandidate = false;
    app::GpsFix fix;
    std::vector<app::RouteManagerListener*> routeListeners;
    std::vector<app::FixListener*> fixListeners;
    os::EventDispatcher routeDispatcher;
};

// Counts a dispatcher's events of one kind.
template <class Event>
class Counter {
public:
    explicit Counter(os::EventDispatcher& events) : connections_(this) {
        connections_.add(events, &Counter::seen);
    }
    int count = 0;
    Event last;

private:
    void seen(Event& e) {
        ++count;
        last = e;
    }
    os::EventConnections connections_;
};

class PathAheadTest : public ::testing::Test {
protected:
    PathAheadTest() {
        app::testing::freshSettings();
        app.host().start();
        // Ten straight elements of 500 m eastward, each with a point halfway.
        std::uint32_t node = host.net.addNode(0.0, 0.0);
        for (int i = 0; i < 10; ++i) {
            const std::uint32_t next = host.net.addNode(500.0 * (i + 1), 0.0);
            elements.push_back(host.net.addElement(node, next, {{500.0 * i + 250.0, 0.0}}));
            node = next;
        }
        host.fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION;
    }
    ~PathAheadTest() override {
        app.host().stop();
        app::testing::dropSettings();
    }
    std::int32_t pump() { return app::testing::pumpAll(app.host().pump()); }
    RoadPathProvider* road(PathAheadModule& module) {
        return dynamic_cast<RoadPathProvider*>(module.currentProvider().get());
    }

    app::testing::QuietApplication app;
    FakeHost host;
    std::vector<std::int32_t> elements;
};

TEST_F(PathAheadTest, TheRouteIsPreferredAndEveryChangeEndsInOneRebuildOnTheQueue) {
    // A route of its own: the road traced from element 5.
    std::int32_t from = elements[5];
    traceRoadAhead(&host.net, from, host.routePath, kRoadAheadLimit);
    host.placeAt(elements[0], 0.0);

    PathAheadModule module(host);
    Counter<PathProviderChangedEvent> changed(module.events());
    ASSERT_NE(road(module), nullptr);
    EXPECT_EQ(road(module)->tracingEnd(), elements[6]);

    // A route is calculated: the road provider goes stale at once, the
    // route provider comes with the queued rebuild.
    host.route = true;
    module.onRouteChanged();
    EXPECT_EQ(module.currentProvider(), nullptr);
    EXPECT_EQ(changed.count, 0);
    EXPECT_EQ(pump(), 1);
    ASSERT_NE(dynamic_cast<RoutePathProvider*>(module.currentProvider().get()), nullptr);
    EXPECT_EQ(changed.count, 1);
    os::Rect bounds;
    EXPECT_TRUE(module.currentProvider()->bounds(bounds));

    // The route goes: back on the road.
    host.route = false;
    module.onRouteCleared(true);
    EXPECT_EQ(pump(), 1);
    EXPECT_NE(road(module), nullptr);
    EXPECT_EQ(changed.count, 2);

    // GPS off without a route: nothing, and nothing announced.
    host.gps = false;
    module.onRouteCleared(true);
    EXPECT_EQ(pump(), 1);
    EXPECT_EQ(module.currentProvider(), nullptr);
    EXPECT_EQ(changed.count, 2);
    // A fix while there is none asks for another rebuild.
    host.gps = true;
    host.sendFix(host.fix);
    EXPECT_EQ(pump(), 1);
    EXPECT_NE(road(module), nullptr);
    EXPECT_EQ(changed.count, 3);
}

TEST_F(PathAheadTest, AFixWithoutAnyValidFieldReplacesTheRoadProvider) {
    host.placeAt(elements[0], 0.0);
    PathAheadModule module(host);
    os::RefPtr<PathProvider> before = module.currentProvider();
    ASSERT_NE(before, nullptr);
    Counter<PathChangedEvent> stale(before->events());
    host.sendFix(app::GpsFix());
    EXPECT_FALSE(before->isValid());
    EXPECT_EQ(stale.count, 1);
    EXPECT_EQ(pump(), 1);
    ASSERT_NE(module.currentProvider(), nullptr);
    EXPECT_NE(module.currentProvider(), before);
}

TEST_F(PathAheadTest, TheRoadIsTracedAgainBelowAThousandMetresUnlessItEnds) {
    host.placeAt(elements[0], 0.0);
    PathAheadModule module(host);
    // Held as a listener holds it, through its count.
    const os::RefPtr<PathProvider> held = module.currentProvider();
    RoadPathProvider* first = road(module);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->passedPoints(), 1);
    Counter<PathMovedEvent> moved(first->events());
    Counter<PathCursorEvent> cursors(first->events());

    // 1500 m on: 1500 m still traced ahead, the same path.
    host.placeAt(elements[3], 1500.0);
    host.sendFix(host.fix);
    EXPECT_TRUE(first->isValid());
    EXPECT_EQ(first->passedPoints(), 1);
    EXPECT_NEAR(moved.last.metres, 1500.0f, 2.0f);
    EXPECT_EQ(cursors.count, 1);
    EXPECT_EQ(cursors.last.cursor.elementId(), elements[3]);
    EXPECT_EQ(pump(), 0);

    // Halfway along element 4 less than 1000 m are left and the road goes
    // on: traced again from the vehicle's element.
    host.placeAt(elements[4], 2250.0);
    host.sendFix(host.fix);
    EXPECT_FALSE(first->isValid());
    EXPECT_EQ(pump(), 1);
    RoadPathProvider* second = road(module);
    ASSERT_NE(second, nullptr);
    // 3000 m from the element's start, the first 250 m already passed.
    EXPECT_NEAR(second->path().length(), 2750, 2);
    // Elements 4 to 9 reach the road's end.
    EXPECT_EQ(second->tracingEnd(), -1);

    // At the dead end the path is used to its end.
    host.placeAt(elements[9], 4750.0);
    host.sendFix(host.fix);
    EXPECT_TRUE(second->isValid());
    EXPECT_EQ(second->passedPoints(), 1);
    EXPECT_EQ(pump(), 0);
    EXPECT_EQ(road(module), second);

    // Off the path altogether: stale.
    host.placeAt(elements[2], 1000.0);
    host.sendFix(host.fix);
    EXPECT_FALSE(second->isValid());
}

TEST_F(PathAheadTest, TheRouteProviderReportsProgressAlongTheRoute) {
    std::int32_t from = elements[0];
    traceRoadAhead(&host.net, from, host.routePath, kRoadAheadLimit);
    host.route = true;
    host.placeAt(elements[0], 0.0);
    PathAheadModule module(host);
    const os::RefPtr<PathProvider> provider = module.currentProvider();
    ASSERT_NE(dynamic_cast<RoutePathProvider*>(provider.get()), nullptr);
    Counter<PathMovedEvent> moved(provider->events());
    Counter<PathCursorEvent> cursors(provider->events());

    // The route moved on to the start of element 3.
    std::uint32_t legs = 0;
    CompositeRoute::LegList passed;
    host.routePath.advance(6, legs, passed, nullptr);
    host.placeAt(elements[3], 1500.0);
    RouteProgressEvent progress;
    host.routeDispatcher.dispatch(progress);
    EXPECT_EQ(cursors.count, 1);
    EXPECT_EQ(cursors.last.cursor.elementId(), elements[3]);
    EXPECT_NEAR(cursors.last.cursor.distanceAhead(), 1500, 2);
    EXPECT_NEAR(moved.last.metres, 1500.0f, 2.0f);

    // An empty fix updates only while GPS is off.
    host.sendFix(app::GpsFix());
    EXPECT_EQ(cursors.count, 1);
    host.gps = false;
    host.sendFix(app::GpsFix());
    EXPECT_EQ(cursors.count, 2);
    EXPECT_EQ(moved.last.metres, 0.0f);
    EXPECT_EQ(pump(), 0);
}

}  // namespace
}  // namespace guidance
