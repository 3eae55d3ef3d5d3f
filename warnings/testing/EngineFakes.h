// Stand-ins for the tests of the warnings engine, its list model and its
// route sources: a path context that only sends events, a path-ahead module
// that hands it out, warning objects that follow a shared vehicle distance,
// and sources whose queries hand out a scripted list of objects.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/system/Exception.h"
#include "base/threads/EventHandlers.h"
#include "guidance/ahead/PathAhead.h"
#include "warnings/engine/WarningSource.h"
#include "warnings/engine/WarningsEngine.h"
#include "warnings/engine/WarningsListModel.h"
#include "warnings/objects/WarningObject.h"

namespace warnings::testing {

// A path-ahead host that has nothing: no route, no atlas, and GPS only when
// asked for (a scripted path wants the sources on, as a drive has them).
class IdlePathHost : public guidance::PathAheadHost {
public:
    explicit IdlePathHost(bool gpsOn = false) : gpsOn_(gpsOn) {}
    bool hasRoute() override { return false; }
    const guidance::RoadCandidate* findRouteCandidate(bool) override { return nullptr; }
    void routeShapeIterator(guidance::RouteIteratorHolder& out, std::int32_t) override { out.reset(); }
    void routeElementIterator(guidance::RouteIteratorHolder& out, std::int32_t) override { out.reset(); }
    void routeContinuationIterator(guidance::RouteIteratorHolder& out, bool) override { out.reset(); }
    bool routeBounds(os::Rect&) override { return false; }
    void addRouteListener(app::RouteManagerListener*) override {}
    void removeRouteListener(app::RouteManagerListener*) override {}
    os::EventDispatcher& routeEvents() override { return routeEvents_; }
    bool gpsOn() override { return gpsOn_; }
    void subscribeFixes(app::FixListener*, float) override {}
    void unsubscribeFixes(app::FixListener*) override {}
    const app::GpsFix* currentFix() override { return nullptr; }
    guidance::RoadShapeQueries* atlas() override { return nullptr; }

private:
    bool gpsOn_;
    os::EventDispatcher routeEvents_;
};

// A valid context whose path is a row of points along the equator; the
// vehicle stands on one of them.  Path distances are metres from the
// path's start: point i lies at distances[i].
class EventPath final : public PathContext {
public:
    static os::RefPtr<EventPath> make(std::vector<std::int32_t> distances = {0}) {
        return os::RefPtr<EventPath>::adopt(new EventPath(std::move(distances)));
    }

    os::RefPtr<PathContext> asContext() { return os::RefPtr<PathContext>(this); }

    // The vehicle at point i: the position event at it, then the advanced
    // event with the metres moved.
    void driveToPoint(std::uint32_t i) {
        const float before = static_cast<float>(distances_[vehicle_]);
        vehicle_ = i;
        PathPositionEvent at;
        createCursor(at.cursor);
        events_.dispatch(at);
        advanced(static_cast<float>(distances_[vehicle_]) - before);
    }
    void advanced(float metres) {
        PathAdvancedEvent moved;
        moved.metres = metres;
        events_.dispatch(moved);
    }
    static os::Point pointOf(std::int32_t metres) { return {0x01000000 + metres * 107, 0}; }

    void createCursor(PathIterator& out) override {
        out.clear();
        if (!valid_) return;
        out = PathIterator(length(),
                           guidance::RouteIteratorHolder(
                               new guidance::RoutePointVectorIterator(points_, vehicle_)),
                           0);
    }
    void position(os::Point& out) override { out = pointOf(distances_[vehicle_]); }
    bool bounds(os::Rect&) override { return false; }
    void createElementIterator(guidance::RouteIteratorHolder& out) override { out.reset(); }
    void createContinuationIterator(guidance::RouteIteratorHolder& out) override { out.reset(); }

private:
    explicit EventPath(std::vector<std::int32_t> distances)
        : PathContext(host_), distances_(std::move(distances)) {
        valid_ = true;
        for (std::int32_t metres : distances_) {
            guidance::RoutePoint point;
            const os::Point at = pointOf(metres);
            point.position = os::Point3{at.x, at.y, 0};
            point.distance = length() - metres;
            points_.pushBack(point);
        }
    }
    std::int32_t length() const { return distances_.back(); }

    // Only its address is taken before it is built.
    IdlePathHost host_;
    std::vector<std::int32_t> distances_;
    os::Vector<guidance::RoutePoint> points_;
    std::uint32_t vehicle_ = 0;
};

// The path-ahead module: hands out whatever context the test set.
class FakePathAhead final : public PathAheadAccess {
public:
    os::RefPtr<PathContext> currentContext() override { return context; }
    os::EventDispatcher& events() override { return events_; }
    // A new context, announced.
    void change(os::RefPtr<PathContext> next) {
        context = std::move(next);
        PathContextChangedEvent changed;
        events_.dispatch(changed);
    }

    os::RefPtr<PathContext> context;

private:
    os::EventDispatcher events_;
};

// An object at a fixed path position; its distances follow *vehicle.
class FakeWarning final : public WarningObject {
public:
    struct Setup {
        std::int32_t category = kSpeedCategory;
        std::int32_t sourceKind = kSpeedcamSource;
        std::int32_t type = 0;
        float at = 0.0f;
        os::Point point{0, 0};
        float side = 0.0f;
        // Zone length after the object.
        float after = 0.0f;
        // The last id byte, to tell objects apart.
        std::uint8_t tag = 0;
        // Its side distance cannot be read (as a place whose map is gone).
        bool unreadableSide = false;
    };

    FakeWarning(const Setup& setup, const float* vehicle) : setup_(setup), vehicle_(vehicle) {}

    WarningId id() const override {
        WarningId id;
        id.bytes[0] = static_cast<std::uint8_t>(setup_.category);
        id.bytes[15] = setup_.tag;
        return id;
    }
    std::int32_t category() const override { return setup_.category; }
    std::int32_t sourceKind() const override { return setup_.sourceKind; }
    bool isActive() const override { return active_; }
    bool isShown() const override { return shown_; }
    std::int32_t type() const override { return setup_.type; }
    float distanceToAlert() const override { return distanceAhead(); }
    float distanceToEnd() const override { return distanceAhead() + setup_.after; }
    float distanceAhead() const override { return setup_.at - *vehicle_; }
    float sideDistance() const override {
        if (setup_.unreadableSide) throw os::IOException(u"the place cannot be read");
        return setup_.side;
    }
    os::Point position() const override { return setup_.point; }
    void setShown(bool shown) override { shown_ = shown; }
    os::RefPtr<WarningDataView> dataView() const override { return nullptr; }

    // Flips the active flag and tells the listeners, as a camera does.
    void setActive(bool active) {
        active_ = active;
        WarningObjectChangedEvent changed;
        events().dispatch(changed);
    }
    std::uint8_t tag() const { return setup_.tag; }

private:
    Setup setup_;
    const float* vehicle_;
    bool active_ = false;
    bool shown_ = true;
};

// Hands out its objects in order, as far as they have been given.
class ListQuery final : public WarningQuery {
public:
    ListQuery(std::int32_t kind, WarningList objects) : kind_(kind), objects_(std::move(objects)) {}

    os::RefPtr<WarningObject> current() override {
        return position_ >= 0 && position_ < size() ? objects_[static_cast<std::size_t>(position_)] : nullptr;
    }
    bool isValid() override { return position_ >= 0 && position_ < size(); }
    bool advance() override {
        if (position_ < size()) ++position_;
        return isValid();
    }
    std::int32_t kind() const override { return kind_; }
    std::int32_t distance() override {
        const os::RefPtr<WarningObject> object = current();
        return object ? static_cast<std::int32_t>(std::lround(object->distanceAhead())) : -1;
    }

private:
    std::int32_t size() const { return static_cast<std::int32_t>(objects_.size()); }

    std::int32_t kind_;
    WarningList objects_;
    std::int32_t position_ = -1;
};

// Every query it makes hands out objects, a new copy of the list each
// time (made by make), so that a rebuilt kind gets new objects.
class ScriptedSource final : public WarningSource {
public:
    ScriptedSource(std::int32_t kind, std::vector<FakeWarning::Setup> setups, const float* vehicle)
        : kind_(kind), setups_(std::move(setups)), vehicle_(vehicle) {}

    std::int32_t kind() const override { return kind_; }
    std::unique_ptr<WarningQuery> createQuery(const os::RefPtr<PathContext>& context) override {
        ++queriesMade;
        contexts.push_back(context.get());
        WarningList objects;
        // As the real queries: nothing over no path or a stale one.
        if (context && context->isValid())
            for (const FakeWarning::Setup& setup : setups_)
                objects.push_back(os::RefPtr<WarningObject>::adopt(new FakeWarning(setup, vehicle_)));
        return std::make_unique<ListQuery>(kind_, std::move(objects));
    }
    void changed() {
        WarningsSourceChangedEvent event;
        event.kind = kind_;
        events_.dispatch(event);
    }

    std::vector<FakeWarning::Setup>& setups() { return setups_; }
    std::int32_t queriesMade = 0;
    std::vector<PathContext*> contexts;

private:
    std::int32_t kind_;
    std::vector<FakeWarning::Setup> setups_;
    const float* vehicle_;
};

// Records the events of an engine or a model, in order.
class EventLog {
public:
    void listenToEngine(WarningsEngine& engine) {
        connections_.add(engine.events(), &EventLog::onListChanged);
        connections_.add(engine.events(), &EventLog::onProgress);
    }
    void listenToModel(WarningsListModel& model) {
        connections_.add(model.events(), &EventLog::onReplaced);
        connections_.add(model.events(), &EventLog::onActive);
        connections_.add(model.events(), &EventLog::onModelProgress);
    }
    std::vector<std::string> take() { return std::exchange(events_, {}); }
    float metres = 0.0f;

private:
    void onListChanged(WarningsListChangedEvent&) { events_.push_back("changed"); }
    void onProgress(WarningsProgressEvent& event) {
        events_.push_back("progress");
        metres = event.metres;
    }
    void onReplaced(WarningsListReplacedEvent&) { events_.push_back("replaced"); }
    void onActive(ActiveWarningsChangedEvent&) { events_.push_back("active"); }
    void onModelProgress(WarningsListModelProgressEvent& event) {
        events_.push_back("progress");
        metres = event.metres;
    }

    std::vector<std::string> events_;
    os::EventConnections connections_{this};
};

}  // namespace warnings::testing
