// The active route's own stops in the warnings list: the route points still
// ahead (via points and destination, kind 4, hidden in lists) and the
// marked entries of the route (kind 5, shown).  A query reads the route once,
// when it is made; its objects follow the vehicle on the path context's
// position events.  Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/route/RouteManagerSeam.h"
#include "base/threads/EventHandlers.h"
#include "guidance/route/Route.h"
#include "guidance/route/RoutePoint.h"
#include "warnings/engine/WarningSource.h"
#include "warnings/objects/WarningObject.h"

namespace guidance {
class RouteManager;
}

namespace warnings {

// What the route sources read of the route manager.  The program's manager
// answers through RouteManagerStops; tests give their own route.
class RouteStops {
public:
    virtual ~RouteStops() = default;
    virtual void addListener(app::RouteManagerListener* listener) = 0;
    virtual void removeListener(app::RouteManagerListener* listener) = 0;
    // Metres still to drive; 0 without a route.
    virtual float routeLength() = 0;
    // The route points from the first on, each with its metres to the
    // route's end; empty without a route.
    virtual void routePoints(guidance::RouteIteratorHolder& out) = 0;
    // The route's entries, the same way.
    virtual void routeEntries(guidance::RouteIteratorHolder& out) = 0;
};

// Over the program's route manager, which must outlive it.
class RouteManagerStops final : public RouteStops {
public:
    explicit RouteManagerStops(guidance::RouteManager& manager) : manager_(manager) {}

    void addListener(app::RouteManagerListener* listener) override;
    void removeListener(app::RouteManagerListener* listener) override;
    float routeLength() override;
    // The route's targets; the plan kept without a route is not a route.
    void routePoints(guidance::RouteIteratorHolder& out) override;
    void routeEntries(guidance::RouteIteratorHolder& out) override;

private:
    guidance::RouteManager& manager_;
};

// A stop of the route and where it lies on the path, metres.
struct RouteStopRecord {
    guidance::RoutePoint point;
    float position = 0.0f;
};

// A route point (category 6) or a marked entry (category 7) ahead.
class RouteStopWarning : public WarningObject {
public:
    // Beyond this many metres ahead the type is kFarType.
    static constexpr float kNearLimit = 10000.0f;
    static constexpr std::int32_t kFarType = 46;

    ~RouteStopWarning() override;

    WarningId id() const override { return id_; }
    std::int32_t category() const override { return category_; }
    std::int32_t sourceKind() const override;
    bool isActive() const override { return false; }
    bool isShown() const override { return shown_; }
    std::int32_t type() const override { return distanceAhead_ > kNearLimit ? kFarType : 0; }
    float distanceToAlert() const override { return distanceAhead_; }
    float distanceToEnd() const override { return distanceAhead_; }
    float distanceAhead() const override { return distanceAhead_; }
    os::Point position() const override { return {point_.position.x, point_.position.y}; }
    void setShown(bool shown) override { shown_ = shown; }
    os::RefPtr<WarningDataView> dataView() const override;

    const guidance::RoutePoint& point() const { return point_; }

protected:
    RouteStopWarning(std::int32_t category, const RouteStopRecord& record, os::RefPtr<PathContext> context);

private:
    void onPosition(PathPositionEvent& event);

    std::int32_t category_;
    guidance::RoutePoint point_;
    os::RefPtr<PathContext> context_;
    WarningId id_;
    bool shown_ = false;
    float basePosition_;
    float distanceAhead_;
    // Last: it goes before the context it listens to.
    os::EventConnections connections_;
};

class RoutePointWarning final : public RouteStopWarning {
public:
    RoutePointWarning(const RouteStopRecord& record, os::RefPtr<PathContext> context)
        : RouteStopWarning(kRoutePointCategory, record, std::move(context)) {}
};

class RouteEntryWarning final : public RouteStopWarning {
public:
    RouteEntryWarning(const RouteStopRecord& record, os::RefPtr<PathContext> context)
        : RouteStopWarning(kRouteEntryCategory, record, std::move(context)) {}
};

// The stops read at creation, handed out in route order.
class RouteStopQuery : public WarningQuery {
public:
    os::RefPtr<WarningObject> current() override { return current_; }
    bool isValid() override;
    bool advance() override;
    std::int32_t kind() const override { return kind_; }
    std::int32_t distance() override;

    const std::vector<RouteStopRecord>& records() const { return records_; }

protected:
    // Without a context nothing is read and the query stays empty.
    RouteStopQuery(std::int32_t kind, os::RefPtr<PathContext> context, RouteStops& stops);

private:
    std::int32_t kind_;
    os::RefPtr<PathContext> context_;
    std::vector<RouteStopRecord> records_;
    std::int32_t position_ = -1;
    os::RefPtr<WarningObject> current_;
};

class RoutePointQuery final : public RouteStopQuery {
public:
    RoutePointQuery(os::RefPtr<PathContext> context, RouteStops& stops)
        : RouteStopQuery(kRoutePointSource, std::move(context), stops) {}
};

// Only the entries RoutePoint::isMarked accepts.
class RouteEntryQuery final : public RouteStopQuery {
public:
    RouteEntryQuery(os::RefPtr<PathContext> context, RouteStops& stops)
        : RouteStopQuery(kRouteEntrySource, std::move(context), stops) {}
};

// Kind 4: a new set of route points whenever following passes a leg.
class RoutePointSource final : public WarningSource, public app::RouteManagerListener {
public:
    // stops must outlive the source.
    explicit RoutePointSource(RouteStops& stops);
    ~RoutePointSource() override;
    RoutePointSource(const RoutePointSource&) = delete;
    RoutePointSource& operator=(const RoutePointSource&) = delete;

    std::int32_t kind() const override { return kRoutePointSource; }
    std::unique_ptr<WarningQuery> createQuery(const os::RefPtr<PathContext>& context) override;

    void onRouteAdvanced(std::int32_t pointsPassed, std::int32_t legsPassed) override;

private:
    RouteStops& stops_;
};

// Kind 5: the route manager's notifications change nothing here.
class RouteEntrySource final : public WarningSource, public app::RouteManagerListener {
public:
    explicit RouteEntrySource(RouteStops& stops);
    ~RouteEntrySource() override;
    RouteEntrySource(const RouteEntrySource&) = delete;
    RouteEntrySource& operator=(const RouteEntrySource&) = delete;

    std::int32_t kind() const override { return kRouteEntrySource; }
    std::unique_ptr<WarningQuery> createQuery(const os::RefPtr<PathContext>& context) override;

private:
    RouteStops& stops_;
};

}  // namespace warnings
