// The list of route points against a fake route manager: row counts, loading
// a page ahead of the current row, icons, texts and distances of the rows,
// reloading when the route changes, and the status panel's event forwarder.
#include "screens/mapscreen/route/RoutePointList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/testing/HostFakes.h"
#include "app/testing/QuietRouteManager.h"
#include "base/text/Units.h"
#include "graphics/skin/NamedImages.h"
#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"

namespace screens {
namespace {

namespace img = graphics::img;

using app::RouteIterator;
using app::RouteManagerListener;
using app::RoutePlanPoint;
using app::RoutePointInfo;
using app::RoutePointRecord;

class FakeRouteManager final : public app::testing::QuietRouteManager {
public:
    class Iterator final : public RouteIterator {
    public:
        Iterator(const std::vector<RoutePointRecord>& points, std::size_t at) : points_(points), at_(at) {}
        bool isValid() const override { return at_ < points_.size(); }
        const RoutePointRecord& current() const override { return points_[at_]; }
        void advance() override { ++at_; }

    private:
        const std::vector<RoutePointRecord>& points_;
        std::size_t at_;
    };

    bool hasRoute() override { return route; }
    float getRouteLength() override { return length; }
    std::unique_ptr<RouteIterator> getRouteIterator3(std::int32_t fromPoint) override {
        ++iterators;
        static const std::vector<RoutePointRecord> none;
        return std::make_unique<Iterator>(route ? points : none,
                                          static_cast<std::size_t>(std::max(fromPoint, 0)));
    }
    bool getPendingPoint(RoutePlanPoint& out) override {
        if (!hasPending) return false;
        out = pending;
        return true;
    }
    void addListener(RouteManagerListener* listener) override {
        if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
            listeners.push_back(listener);
    }
    void removeListener(RouteManagerListener* listener) override {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
    }
    std::uint32_t distanceOffset() override { return offset; }

    // n plan points named "P0".."Pn-1" at increasing route marks.
    void makeRoute(std::int32_t n) {
        route = true;
        points.clear();
        for (std::int32_t i = 0; i < n; ++i) {
            RoutePointRecord point;
            point.bits = RoutePointRecord::kPlanPointBit;
            point.name = os::String(u"P") + os::String::fromInt(i);
            point.routeMark = i * 100;
            point.x = i;
            points.push_back(point);
        }
    }

    bool route = false;
    float length = 0.0f;
    std::vector<RoutePointRecord> points;
    bool hasPending = false;
    RoutePlanPoint pending;
    std::vector<RouteManagerListener*> listeners;
    std::uint32_t offset = 0;
    std::int32_t iterators = 0;
};

struct MetricUnits final : os::UnitPreferences {
    void refresh() override {}
    bool groupDigits() const override { return false; }
};

struct Counter : ui::ListModelListener {
    void onModelChanged(std::int32_t, std::intptr_t) override { ++calls; }
    std::int32_t calls = 0;
};

class RoutePointListTest : public app::testing::HostTest {
protected:
    FakeRouteManager manager;
    MetricUnits units;
};

TEST_F(RoutePointListTest, RowCountsFollowTheRouteAndTheLoadedPoints) {
    {
        RoutePointList list(manager, units);
        EXPECT_EQ(list.count(), 1) << "without a route only the status panel";
    }
    manager.makeRoute(0);
    {
        RoutePointList list(manager, units);
        EXPECT_EQ(list.count(), 2);
        EXPECT_FALSE(list.moreAvailable());
    }
    manager.hasPending = true;
    manager.pending.name = u"Target";
    {
        RoutePointList list(manager, units);
        EXPECT_TRUE(list.hasPending());
        EXPECT_EQ(list.count(), 2) << "the pending point is the one item";
        EXPECT_EQ(list.rowText(1), os::String(u"Target"));
    }
    manager.makeRoute(3);
    {
        RoutePointList list(manager, units);
        list.setCurrent(0);
        EXPECT_EQ(list.count(), 5) << "status, pending and three points";
        EXPECT_EQ(list.rowText(2), os::String(u"P0")) << "the route's first point follows the pending one";
    }
}

TEST_F(RoutePointListTest, PointsLoadAPageAheadOfTheCurrentRow) {
    manager.makeRoute(30);
    RoutePointList list(manager, units);
    EXPECT_EQ(list.loadedCount(), 0) << "nothing is walked before the list is shown";
    EXPECT_TRUE(list.moreAvailable());

    // Without row backgrounds a screen holds one row: the page ahead is the least, 5.
    list.setCurrent(0);
    EXPECT_EQ(list.loadedCount(), 6) << "items up to index 0 + 5";
    EXPECT_EQ(platform.waitCursor, (std::vector<bool>{true, false}));
    list.setCurrent(3);
    EXPECT_EQ(list.loadedCount(), 9);

    std::int32_t rows = 1;
    list.setCurrent(0);
    while (list.moveNext()) ++rows;
    list.endIteration();
    EXPECT_EQ(rows, 31) << "the status row and every point, loaded on the way";
    EXPECT_EQ(list.loadedCount(), 30);
    EXPECT_FALSE(list.moreAvailable());
    EXPECT_EQ(list.loadMore(), 0);
    EXPECT_EQ(list.itemAt(30)->kind, RoutePointItem::kLastPoint);
    EXPECT_EQ(list.itemAt(29)->kind, RoutePointItem::kPoint);
}

TEST_F(RoutePointListTest, RowsShowIconTextAndDistance) {
    manager.makeRoute(3);
    manager.length = 1000.0f;
    manager.offset = 100;
    RoutePointInfo* info = new RoutePointInfo;
    info->objectId = 7;
    info->icon = &img::kRpYellow;
    manager.points[1].bits = 0;
    manager.points[1].name = os::String();
    manager.points[1].info = os::RefPtr<RoutePointInfo>::adopt(info);
    manager.points[1].x = 0;
    manager.points[1].y = 0;
    manager.points[2].x = 1 << 20;
    manager.points[2].y = 1 << 20;
    manager.hasPending = true;
    RoutePointList list(manager, units);
    list.setCurrent(0);

    EXPECT_EQ(list.rowIcon(1), &img::kRpGreen);
    EXPECT_EQ(list.rowDistanceText(1), os::String(u"0 m")) << "the pending point is at distance 0";
    EXPECT_EQ(list.rowIcon(2), &img::kRpYellow);
    EXPECT_EQ(list.rowDistanceText(2), os::String(u"1100 m")) << "1000 - 0 + 100";
    const RoutePointItem* object = list.itemAt(3);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->kind, RoutePointItem::kObject);
    EXPECT_EQ(object->objectId, 7);
    EXPECT_EQ(info->refCount(), 1) << "the copies made while loading gave their reference back";
    EXPECT_EQ(list.rowText(3), os::String(u"Northeast")) << "a nameless object points to the next point";
    EXPECT_EQ(list.rowIcon(4), &img::kRpRed);
    EXPECT_EQ(list.rowText(4), os::String(u"P2"));
    EXPECT_EQ(list.rowIcon(5), nullptr);
    EXPECT_EQ(list.rowText(5), os::String());
}

TEST_F(RoutePointListTest, RowOneTakesTheBackgroundOfRowZero) {
    manager.makeRoute(5);
    RoutePointList list(manager, units);
    list.setSelectedRow(-1);
    list.setCurrent(1);
    EXPECT_EQ(list.backgroundFor(), ui::ListAdapter::kFirst);
    EXPECT_EQ(list.currentIndex(), 1) << "the override lasts only for the choice";
    list.setCurrent(2);
    EXPECT_EQ(list.backgroundFor(), ui::ListAdapter::kMiddle);
}

TEST_F(RoutePointListTest, RouteChangesReloadAndNotifyOnce) {
    manager.makeRoute(10);
    manager.length = 2000.0f;
    Counter counter;
    {
        RoutePointList list(manager, units);
        list.setListener(&counter);
        ASSERT_EQ(manager.listeners.size(), 1u);
        list.setCurrent(0);
        ASSERT_EQ(list.loadedCount(), 6);

        list.onRouteAdvanced(0, 0);
        EXPECT_EQ(list.loadedCount(), 6) << "the first point still lies ahead";
        manager.length = 0.0f;
        list.onRouteAdvanced(0, 0);
        EXPECT_EQ(list.loadedCount(), 0) << "reloaded: items come again on demand";
        pump();
        EXPECT_EQ(counter.calls, 1);

        manager.makeRoute(2);
        manager.listeners[0]->onRouteChanged();
        pump();
        EXPECT_EQ(counter.calls, 2);
        list.setCurrent(0);
        EXPECT_EQ(list.loadedCount(), 2);
    }
    EXPECT_TRUE(manager.listeners.empty()) << "the list stops listening when destroyed";
}

TEST_F(RoutePointListTest, ForwarderSendsItsElementsEventsToTheStatusPanel) {
    struct Panel : ui::Widget {
        void handleEvent(ui::UIEvent& event) override { targets.push_back(event.target); }
        std::vector<ui::Widget*> targets;
    } panel;
    // Parts of the panel, as the events of its row are aimed at them.
    ui::Widget* pressedPart = new ui::Widget(&panel);
    ui::Widget* otherPart = new ui::Widget(&panel);
    RowEventForwarder forwarder(0, &panel);

    ui::UIEvent press(ui::UIEvent::kPress);
    press.target = pressedPart;
    EXPECT_FALSE(forwarder.onPressEvent(1, press)) << "another element's event";
    EXPECT_TRUE(forwarder.onPressEvent(0, press));
    ui::UIEvent release(ui::UIEvent::kRelease);
    release.target = otherPart;
    EXPECT_TRUE(forwarder.onReleaseEvent(0, release));
    EXPECT_EQ(release.target, pressedPart) << "the release goes where the press went";
    EXPECT_EQ(panel.targets, (std::vector<ui::Widget*>{pressedPart, pressedPart}));
}

TEST_F(RoutePointListTest, TheListInstallsItsForwarderAndTheForwarderForgetsPartsThatWentAway) {
    {
        RoutePointList list(manager, units);
        EXPECT_EQ(list.eventHook(), list.eventForwarder()) << "the status row's events reach the panel";
    }

    struct Panel : ui::Widget {
        void handleEvent(ui::UIEvent& event) override {
            targets.push_back(event.target);
            ui::Widget::handleEvent(event);
        }
        std::vector<ui::Widget*> targets;
    } panel;
    auto* part = new ui::Widget(&panel);
    RowEventForwarder forwarder(0, &panel);
    struct Case {
        const char* what;
        bool dropPart;
        bool expectPart;
    };
    for (const Case& c : {Case{"a part still there keeps its events", false, true},
                          Case{"a destroyed part is not used", true, false}}) {
        if (!part) part = new ui::Widget(&panel);
        panel.targets.clear();
        ui::UIEvent press(ui::UIEvent::kPress);
        press.target = part;
        EXPECT_TRUE(forwarder.onPressEvent(0, press));
        if (c.dropPart) {
            delete part;
            part = nullptr;
        }
        ui::UIEvent move(ui::UIEvent::kDrag);
        EXPECT_TRUE(forwarder.onMoveEvent(0, move));
        ui::UIEvent release(ui::UIEvent::kRelease);
        EXPECT_TRUE(forwarder.onReleaseEvent(0, release));
        EXPECT_EQ(release.target == part && part != nullptr, c.expectPart) << c.what;
        if (c.dropPart) {
            EXPECT_EQ(release.target, nullptr) << c.what;
        }
    }

    // The press's part is kept only until its release.
    ui::UIEvent later(ui::UIEvent::kRelease);
    EXPECT_TRUE(forwarder.onReleaseEvent(0, later));
    EXPECT_EQ(later.target, nullptr);
}

}  // namespace
}  // namespace screens
