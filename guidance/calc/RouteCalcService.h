// The route calculation service: routes are built away from the
// application thread, on the one worker thread of this module.  Each client
// (the route manager, the route variants calculator) owns a queue; the
// worker runs the traffic work items first, then builds one request from
// each queue in turn, leg by leg, over its own instance of the atlas, and
// hands every request back to its queue's client exactly once, built,
// failed or cancelled.
//
// Locks, outermost first: the queue list's lock, held for a whole pass of
// the worker over the queues; a queue's own lock, taken briefly inside it
// and never during a build.  The traffic items' lock is taken alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "app/modules/Module.h"
#include "base/settingsfile/Setting.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"

namespace app {
class TrafficWorkItem;
struct MapOpenedEvent;
struct MapClosingEvent;
}  // namespace app
namespace map {
class Map;
struct MapFileLocation;
}  // namespace map
namespace os {
class EventConnections;
class EventDispatcher;
}  // namespace os

namespace guidance {

class RouteCalcJob;
class RouteEngine;
class RouteRequest;

// The optimisation the last route build ran with, after the open atlas's
// capabilities had their say.
std::int32_t lastRoutingOptimization();

// Receives every request of its queue when the worker is done with it, on
// the worker thread (or on the submitting thread when the worker cannot
// run); the client moves it to the application thread.
class RouteCalcClient {
public:
    virtual ~RouteCalcClient() = default;
    virtual void onJobDone(std::unique_ptr<RouteRequest> request) = 0;
};

// How the service reaches the application's atlas and opens its own
// instance of it.
class RoutingAtlasAccess {
public:
    virtual ~RoutingAtlasAccess() = default;
    // Application thread: the application's atlas; null while none is open.
    virtual map::Map* applicationAtlas() = 0;
    // Worker thread: a new instance of the atlas at the location, in the
    // language; null when it cannot be opened.  The map layer's exceptions
    // pass through.
    virtual std::unique_ptr<map::Map> open(const map::MapFileLocation& location, std::uint16_t language) = 0;
};

// The map layer's current map, opened again with every load flag but 0x20.
class CurrentAtlasAccess final : public RoutingAtlasAccess {
public:
    static constexpr std::uint32_t kOpenFlags = 0xFFDF;

    map::Map* applicationAtlas() override;
    std::unique_ptr<map::Map> open(const map::MapFileLocation& location, std::uint16_t language) override;
};

// One client's requests, oldest first.
class RouteCalcQueue {
public:
    RouteCalcQueue(const RouteCalcQueue&) = delete;
    RouteCalcQueue& operator=(const RouteCalcQueue&) = delete;

    RouteCalcClient& client() const { return client_; }
    // Milliseconds the last build took.
    std::int32_t lastBuildMs() const { return lastBuildMs_.load(std::memory_order_relaxed); }
    // A request is being built or waits for the worker.
    bool busy() const {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        return current_ != nullptr || !jobs_.empty();
    }

private:
    friend class RouteCalcService;
    explicit RouteCalcQueue(RouteCalcClient& client) : client_(client) {}

    RouteCalcClient& client_;
    // Guards jobs_ and current_; recursive, as a client may queue again
    // from its onJobDone.
    mutable std::recursive_mutex lock_;
    // Signalled whenever current_ is cleared.
    std::condition_variable_any idle_;
    // Oldest first (RouteCalcJobList).
    std::list<RouteCalcJob*> jobs_;
    // The job being built; null between builds.
    RouteCalcJob* current_ = nullptr;
    std::atomic<std::int32_t> lastBuildMs_{0};
};

class RouteCalcService final : public app::ModuleOf<RouteCalcService>, private os::SettingListener {
public:
    // Message posted with the leg error record (os::ErrorMessageReport).
    static constexpr std::int32_t kLegErrorMessage = -37;
    // Command posted after a traffic work item: 1, or 3 when the jams changed.
    static constexpr std::int32_t kJamsProcessedCommand = 9;
    // An engine route longer than this without element costs is no route.
    static constexpr std::int32_t kMaxRouteWithoutCost = 10000;

    // engine: builds every route over the worker's atlas; it must outlive
    // the service.  atlasEvents: the dispatcher of the atlas opened and
    // closing events (the current map module's); null hears none.  The
    // worker starts with the first request, traffic item or opened atlas.
    RouteCalcService(RouteEngine& engine, std::unique_ptr<RoutingAtlasAccess> atlas,
                     os::EventDispatcher* atlasEvents);
    // Cancels what is queued, stops the worker and deletes the queues left
    // with their requests.
    ~RouteCalcService() override;
    RouteCalcService(const RouteCalcService&) = delete;
    RouteCalcService& operator=(const RouteCalcService&) = delete;

    // Application thread, as every operation below but the worker's.
    // Null when memory runs short.  The client must outlive the queue.
    RouteCalcQueue* createQueue(RouteCalcClient& client);
    // Cancels the queue's requests, waits for the one being built, and
    // deletes the queue with the requests it still holds; their client is
    // going away.  A queue not of this service is ignored.
    void removeQueue(RouteCalcQueue* queue);
    // Queues the request; when the worker cannot run, the client gets it
    // back at once, unbuilt.  Null is ignored.
    void submit(RouteCalcQueue& queue, std::unique_ptr<RouteRequest> request);
    // Cancels every request of the queue, the one being built too (they are
    // handed back as failures); with wait, returns once none is being built.
    void cancelAll(RouteCalcQueue& queue, bool wait);
    // The client passed n targets.
    void notifyPointsPassed(RouteCalcQueue& queue, std::int32_t n);
    // Runs the item on the worker before the next route build.  Not owned:
    // it must live until it has run.
    void postTrafficItem(app::TrafficWorkItem* item);
    void onAtlasOpened();
    // Cancels every request, stops the worker and drops the routing atlas.
    void onAtlasClosing();
    // The map language changed: the worker applies it to its atlas before
    // its next step.
    void languageChanged();

    // The worker's own atlas; for tests, while the worker is idle.
    map::Map* routingAtlas() const { return routingAtlas_.get(); }
    RouteEngine& engine() const { return engine_; }
    bool isWorkerRunning() const;

private:
    class Worker;
    struct AtlasSnapshot {
        bool present = false;
        os::String path;
        std::int32_t offset = 0;
        std::uint32_t stamp = 0;
    };

    void settingsChanged(const os::List<os::Setting*>& settings) override;
    void onMapOpened(app::MapOpenedEvent& event);
    void onMapClosing(app::MapClosingEvent& event);

    // Application thread: what the worker knows of the application's atlas.
    void takeAtlasSnapshot();
    bool startWorker();
    bool ownsQueue(RouteCalcQueue* queue) const;
    static void deleteJobs(RouteCalcQueue& queue);

    // Worker thread.
    void runSteps();
    void applyPendingLanguage();
    bool ensureRoutingAtlas();
    bool runTrafficItem();
    bool runJob(RouteCalcQueue& queue, map::Map& atlas);
    void buildRoute(RouteCalcJob& job, map::Map& atlas);

    RouteEngine& engine_;
    std::unique_ptr<RoutingAtlasAccess> atlasAccess_;
    std::unique_ptr<Worker> worker_;
    os::SettingsRegistry* languageRegistry_ = nullptr;
    // -1 while no change waits for the worker.
    std::atomic<std::int32_t> pendingLanguage_{-1};

    // Worker thread only (and the application thread while it is stopped).
    std::unique_ptr<map::Map> routingAtlas_;
    std::uint32_t atlasStamp_ = 0;

    os::Mutex atlasLock_;
    AtlasSnapshot atlas_;

    // Written on the application thread under queuesLock_; the worker reads
    // it under the lock.
    std::vector<RouteCalcQueue*> queues_;
    os::Mutex queuesLock_;
    std::list<app::TrafficWorkItem*> trafficItems_;
    os::Mutex trafficLock_;
    std::unique_ptr<os::EventConnections> connections_;
};

}  // namespace guidance
