// The road the vehicle is about to drive, for the warnings engine: along
// the active route while there is one, else along the road the vehicle is
// on, traced forward on the map.  The module keeps one provider of each
// kind, rebuilds them on its own main-thread queue whenever the situation
// changes, and tells its listeners; each provider tells its own listeners
// when the vehicle moves along it and when it has gone stale.  Everything
// runs on the application thread.
#pragma once

#include <cstdint>
#include <memory>

#include "app/fixdispatch/FixListener.h"
#include "app/modules/Module.h"
#include "app/route/RouteManagerSeam.h"
#include "base/memory/RefObject.h"
#include "base/threads/EventDispatcher.h"
#include "base/threads/EventHandlers.h"
#include "guidance/ahead/PathPointCursor.h"
#include "guidance/manager/RouteManager.h"
#include "guidance/route/CompositeRoute.h"

namespace os {
class MainThreadQueue;
}

namespace guidance {

class RoadShapeQueries;
struct RoadCandidate;

// A provider's events.
struct PathCursorEvent : os::TypedEvent<PathCursorEvent> {
    // At the vehicle's position.
    PathPointCursor cursor;
};
struct PathMovedEvent : os::TypedEvent<PathMovedEvent> {
    // Metres moved since the update before; 0 after an error.
    float metres = 0.0f;
};
struct PathChangedEvent : os::TypedEvent<PathChangedEvent> {};
// The module's: a rebuild found a provider.
struct PathProviderChangedEvent : os::TypedEvent<PathProviderChangedEvent> {};

// What the path ahead asks of the route manager, the GPS side and the atlas.
// The program answers over its own; tests over fakes.
class PathAheadHost {
public:
    virtual ~PathAheadHost() = default;
    // --- The route manager ---
    virtual bool hasRoute() = 0;
    // The position tracker's first candidate on the route; with fallback,
    // else its first candidate; null without.
    virtual const RoadCandidate* findRouteCandidate(bool fallback) = 0;
    // The active route's geometry points, element items and continuation
    // items (empty holders without a route).
    virtual void routeShapeIterator(RouteIteratorHolder& out, std::int32_t offset) = 0;
    virtual void routeElementIterator(RouteIteratorHolder& out, std::int32_t skip) = 0;
    virtual void routeContinuationIterator(RouteIteratorHolder& out, bool fromCurrent) = 0;
    // False without a route.
    virtual bool routeBounds(os::Rect& out) = 0;
    virtual void addRouteListener(app::RouteManagerListener* listener) = 0;
    virtual void removeRouteListener(app::RouteManagerListener* listener) = 0;
    // Sends RouteProgressEvent when the vehicle moved along the route.
    virtual os::EventDispatcher& routeEvents() = 0;
    // --- GPS ---
    // The GPS controller has the sources on.
    virtual bool gpsOn() = 0;
    virtual void subscribeFixes(app::FixListener* listener, float priority) = 0;
    virtual void unsubscribeFixes(app::FixListener* listener) = 0;
    // The fix processor's current fix; null without.
    virtual const app::GpsFix* currentFix() = 0;
    // --- The map ---
    // Null without an atlas.
    virtual RoadShapeQueries* atlas() = 0;
};

class PathProvider : public os::RefObject, public app::FixListener {
public:
    // The fix priority of the providers.
    static constexpr float kFixPriority = 0.3f;

    ~PathProvider() override;

    bool isValid() const { return valid_; }
    // At the vehicle's position; the empty cursor when not valid.
    virtual void createCursor(PathPointCursor& out) = 0;
    // The vehicle's position on the path; {0, 0} when it cannot be read.
    virtual void position(os::Point& out) = 0;
    // False when not valid.
    virtual bool bounds(os::Rect& out) = 0;
    virtual void createElementIterator(RouteIteratorHolder& out) = 0;
    virtual void createContinuationIterator(RouteIteratorHolder& out) = 0;

    // Clears valid and sends PathChangedEvent, once.
    void invalidate();
    os::EventDispatcher& events() { return events_; }

protected:
    explicit PathProvider(PathAheadHost& host) : host_(host) {}
    // PathCursorEvent, then PathMovedEvent over the distance from the
    // vehicle to the first of the items; lastDistance_ follows.
    void sendUpdate(RouteIteratorHolder items);
    // Offset into its element of the point of items the cursor starts at.
    std::int32_t startOffset(const RouteIteratorHolder& items);

    PathAheadHost& host_;
    os::EventDispatcher events_;
    bool valid_ = false;
    std::int32_t startDistance_ = 0;
    float lastDistance_ = 0.0f;
};

// Along the active route.
class RoutePathProvider final : public PathProvider {
public:
    explicit RoutePathProvider(PathAheadHost& host);
    ~RoutePathProvider() override;

    void createCursor(PathPointCursor& out) override;
    void position(os::Point& out) override;
    bool bounds(os::Rect& out) override;
    void createElementIterator(RouteIteratorHolder& out) override;
    void createContinuationIterator(RouteIteratorHolder& out) override;

    void onFix(const app::GpsFix& fix) override;

private:
    void update();
    void onProgress(RouteProgressEvent&);

    bool subscribed_ = false;
    os::EventConnections connections_;
};

// Along the road the vehicle is on, traced ahead for kRoadAheadLimit metres.
class RoadPathProvider final : public PathProvider {
public:
    // The distance left at which a road that goes on is traced again.
    static constexpr std::int32_t kRetraceBelow = 1000;

    explicit RoadPathProvider(PathAheadHost& host);
    ~RoadPathProvider() override;

    void createCursor(PathPointCursor& out) override;
    void position(os::Point& out) override;
    bool bounds(os::Rect& out) override;
    void createElementIterator(RouteIteratorHolder& out) override;
    void createContinuationIterator(RouteIteratorHolder& out) override;

    void onFix(const app::GpsFix& fix) override;

    CompositeRoute& path() { return path_; }
    std::int32_t tracingEnd() const { return tracingEnd_; }
    std::int32_t passedPoints() const { return passedPoints_; }

private:
    void advance();
    // Finds the candidate's segment on the path from its cursor on: count
    // receives the points up to the segment's start, that one included.
    bool locate(const RoadCandidate& candidate, std::uint32_t& count);

    CompositeRoute path_;
    std::int32_t tracingEnd_ = -1;
    std::int32_t passedPoints_ = 0;
};

class PathAheadModule final : public app::ModuleOf<PathAheadModule>,
                              public app::RouteManagerListener,
                              public app::FixListener {
public:
    static constexpr float kFixPriority = 0.4f;

    // Subscribes to the fixes and the route manager, then rebuilds at once.
    // host must outlive the module.
    explicit PathAheadModule(PathAheadHost& host);
    // The same over a host of its own, which goes with the module.
    explicit PathAheadModule(std::unique_ptr<PathAheadHost> host);
    ~PathAheadModule() override;
    PathAheadModule(const PathAheadModule&) = delete;
    PathAheadModule& operator=(const PathAheadModule&) = delete;

    // The route provider when valid, else the road provider when valid,
    // else null.
    os::RefPtr<PathProvider> currentProvider() const;
    os::EventDispatcher& events() { return events_; }

    void onRouteChanged() override;
    void onRouteCleared(bool dropped) override;
    void onFix(const app::GpsFix& fix) override;

    // Drops both providers and makes the one the situation calls for.
    void rebuild();
    void postRebuild();
    // Where the rebuilds wait for the application thread.
    os::MainThreadQueue& mainThread() { return *mainThread_; }

private:
    void onPathChanged(PathChangedEvent&);

    // Declared first: the host outlives everything the module undoes.
    std::unique_ptr<PathAheadHost> ownedHost_;
    PathAheadHost& host_;
    os::EventDispatcher events_;
    std::unique_ptr<os::MainThreadQueue> mainThread_;
    std::unique_ptr<os::EventConnections> connections_;
    os::RefPtr<RoutePathProvider> routeProvider_;
    os::RefPtr<RoadPathProvider> roadProvider_;
};

}  // namespace guidance
