/*
 * Moves route requests from the application thread through client queues to one worker thread and
 * back. Submitting copies the application atlas's path, offset and stamp, starts the worker if
 * needed, appends the request and wakes the worker. The worker then brings its own atlas in line
 * with that copy, runs waiting traffic items, and takes the front request of each queue, joining
 * its legs by passing the end element of one to the start of the next. Cancelling only marks
 * requests; they still travel through the worker to reach their client. Teardown depends on order:
 * cancel, stop the worker, and only then free the atlas and queues it uses.
 */
#include "guidance/calc/RouteCalcService.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "app/map/CurrentMapModule.h"
#include "app/route/JamSource.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteResult.h"
#include "app/route/TrafficWorkItem.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "base/threads/EventHandlers.h"
#include "base/threads/Progress.h"
#include "base/threads/Thread.h"
#include "guidance/calc/RouteEngine.h"
#include "guidance/calc/RouteRequest.h"
#include "guidance/route/Route.h"
#include "guidance/route/RouteChoices.h"
#include "guidance/route/RoutePoint.h"
#include "guidance/route/StraightRoute.h"
#include "map/MapExceptions.h"
#include "map/formats/Map.h"
#include "map/formats/MapFileLocation.h"
#include "settings/Settings.h"

namespace guidance {

namespace {

// Atomic because the worker stores it during a build while lastRoutingOptimization may be called
// from another thread. Relaxed order is enough: the number stands alone and publishes no other
// data.
std::atomic<std::int32_t> gLastRoutingOptimization{0};

// Capability bits of the atlas for a request's options.
constexpr std::uint32_t kShortestRoutes = 0x01;
constexpr std::uint32_t kOtherOptimizations = 0x08;
constexpr std::uint32_t kHighwayAvoidance = 0x40;

std::uint16_t mapLanguage() {
    return static_cast<std::uint16_t>(settings::Settings::instance().MapLanguage.get());
}

// Ownership moves in two steps, each released only after the call that takes the pointer has
// succeeded: the text into the report, then the report into the message. If an allocation throws
// in between, the unique_ptr still frees what was made. Without an application there is nobody to
// tell, and nothing is posted.
void postLegError() {
    os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance();
    if (application == nullptr) return;
    try {
        auto text = std::make_unique<os::String>(os::tr(u"Route cannot be built."));
        auto report = std::make_unique<os::ErrorMessageReport>(text.get(), false);
        text.release();
        application->postMessage(RouteCalcService::kLegErrorMessage,
                                 reinterpret_cast<std::intptr_t>(report.get()));
        report.release();
    } catch (const std::bad_alloc&) {
        // The message is lost; the request still fails.
    }
}

// An engine route that knows no path cost and runs far is no route.
bool usable(Route& route) {
    // A known path cost accepts a route of any length. Without one the limit is inclusive: a
    // length of 10000 passes, 10001 does not.
    return route.hasPathCost() || route.length() <= RouteCalcService::kMaxRouteWithoutCost;
}

}  // namespace

std::int32_t lastRoutingOptimization() { return gLastRoutingOptimization.load(std::memory_order_relaxed); }

// --- The application's atlas ----------------------------------------------------------------

map::Map* CurrentAtlasAccess::applicationAtlas() { return map::Map::currentMap(); }

std::unique_ptr<map::Map> CurrentAtlasAccess::open(const map::MapFileLocation& location,
                                                   std::uint16_t language) {
    return std::unique_ptr<map::Map>(map::Map::open(location, kOpenFlags, language, nullptr));
}

// --- The worker -----------------------------------------------------------------------------

class RouteCalcService::Worker final : public os::LoopThread {
public:
    explicit Worker(RouteCalcService& service) : service_(service) { setInterval(-1); }
    // The thread must have ended before this object goes, since step() reaches the service through
    // service_.
    ~Worker() override { stop(); }

    bool running() { return isRunActive(); }

protected:
    void step() override { service_.runSteps(); }

private:
    RouteCalcService& service_;
};

// --- The service ----------------------------------------------------------------------------

RouteCalcService::RouteCalcService(RouteEngine& engine, std::unique_ptr<RoutingAtlasAccess> atlas,
                                   os::EventDispatcher* atlasEvents)
    : engine_(engine), atlasAccess_(std::move(atlas)), worker_(std::make_unique<Worker>(*this)) {
    languageRegistry_ = &os::SettingsRegistry::instance();
    // Registered for MapLanguage alone, which is why settingsChanged need not look at the list it
    // is given.
    languageRegistry_->addListener(this, settings::Settings::instance().MapLanguage);
    connections_ = std::make_unique<os::EventConnections>(this);
    if (atlasEvents != nullptr) {
        connections_->add(*atlasEvents, &RouteCalcService::onMapClosing);
        connections_->add(*atlasEvents, &RouteCalcService::onMapOpened);
    }
}

RouteCalcService::~RouteCalcService() {
    // Disconnected first, so that no map event can restart the worker or take a new snapshot
    // during the teardown.
    connections_.reset();
    // A build in progress would hold the stop up until it ends on its own.
    for (RouteCalcQueue* queue : queues_) cancelAll(*queue, false);
    // worker_ is declared before the atlas, the queues and most locks, so it is destroyed after
    // them. Left to its own destructor, the thread could still be using members that are already
    // gone.
    worker_->stop();
    if (languageRegistry_ != nullptr) languageRegistry_->removeListenerFromAll(this);
    routingAtlas_.reset();
    for (RouteCalcQueue* queue : queues_) {
        // With the worker stopped nobody hands these requests back any more: they are deleted
        // without a call to their clients.
        deleteJobs(*queue);
        delete queue;
    }
    queues_.clear();
}

bool RouteCalcService::isWorkerRunning() const { return worker_->running(); }

RouteCalcQueue* RouteCalcService::createQueue(RouteCalcClient& client) {
    RouteCalcQueue* queue = new (std::nothrow) RouteCalcQueue(client);
    if (queue == nullptr) return nullptr;
    // The worker holds this lock for a whole pass, so creating a queue can wait until the builds
    // of that pass have ended.
    os::MutexLock hold(queuesLock_);
    try {
        queues_.push_back(queue);
    } catch (const std::bad_alloc&) {
        delete queue;
        return nullptr;
    }
    return queue;
}

// Compares addresses without following them, so a null or foreign pointer is simply not found.
bool RouteCalcService::ownsQueue(RouteCalcQueue* queue) const {
    return queue != nullptr && std::find(queues_.begin(), queues_.end(), queue) != queues_.end();
}

void RouteCalcService::deleteJobs(RouteCalcQueue& queue) {
    RouteCalcJobList jobs;
    {
        // The list is emptied under the lock but the jobs are deleted outside it, so their
        // destructors do not run with the queue locked.
        std::lock_guard<std::recursive_mutex> hold(queue.lock_);
        jobs.swap(queue.jobs_);
    }
    for (RouteCalcJob* job : jobs) delete job;
}

void RouteCalcService::removeQueue(RouteCalcQueue* queue) {
    // The list changes only on this thread: it may be searched unlocked.
    if (!ownsQueue(queue)) return;
    // Cancel first, through the queue's own lock: the worker holds the list's
    // lock for its whole pass, and a cancelled build ends it sooner.
    cancelAll(*queue, false);
    {
        os::MutexLock hold(queuesLock_);
        // Catches requests queued since the first cancel. The wait ends at once: current_ is set
        // only during a pass, and holding queuesLock_ means no pass is running.
        cancelAll(*queue, true);
        queues_.erase(std::find(queues_.begin(), queues_.end(), queue));
    }
    // Once out of the list, the queue can no longer be reached by the worker, so its jobs and the
    // queue itself can go without queuesLock_.
    deleteJobs(*queue);
    delete queue;
}

bool RouteCalcService::startWorker() { return worker_->running() || worker_->start(); }

void RouteCalcService::submit(RouteCalcQueue& queue, std::unique_ptr<RouteRequest> request) {
    if (request == nullptr) return;
    // Taken before the worker is woken, so that it opens the atlas the application has now and not
    // an earlier one.
    takeAtlasSnapshot();
    if (startWorker()) {
        bool queued = false;
        {
            std::lock_guard<std::recursive_mutex> hold(queue.lock_);
            try {
                request->enqueue(queue.jobs_);
                // Released only after enqueue succeeded, so a failed allocation leaves the request
                // here to be handed back. It happens still under the lock: once that is dropped,
                // the worker may finish the request and give it to the client, which would make a
                // second owner.
                request.release();
                queued = true;
            } catch (const std::bad_alloc&) {
                // Handed back below, unbuilt.
            }
        }
        if (queued) {
            worker_->wake();
            return;
        }
    }
    // Runs on the caller's thread and without the queue's lock, unlike the call in runJob.
    queue.client_.onJobDone(std::move(request));
}

void RouteCalcService::cancelAll(RouteCalcQueue& queue, bool wait) {
    std::unique_lock<std::recursive_mutex> hold(queue.lock_);
    // Marks the jobs but leaves them in the list; the worker takes each in turn, and buildRoute
    // fails it at its first check.
    for (RouteCalcJob* job : queue.jobs_) job->cancel();
    // The wait gives up one level of the recursive lock. A caller that already holds queue.lock_
    // must not ask for it: the lock would stay taken and the worker could never clear current_.
    if (wait) queue.idle_.wait(hold, [&queue] { return queue.current_ == nullptr; });
}

void RouteCalcService::notifyPointsPassed(RouteCalcQueue& queue, std::int32_t n) {
    std::lock_guard<std::recursive_mutex> hold(queue.lock_);
    // Reaches the job being built too, since it stays at the front of the list until its build has
    // ended.
    for (RouteCalcJob* job : queue.jobs_) job->onPointsPassed(n);
}

void RouteCalcService::postTrafficItem(app::TrafficWorkItem* item) {
    if (item == nullptr) return;
    takeAtlasSnapshot();
    if (!startWorker()) return;
    {
        os::MutexLock hold(trafficLock_);
        trafficItems_.push_back(item);
    }
    worker_->wake();
}

void RouteCalcService::onMapOpened(app::MapOpenedEvent&) { onAtlasOpened(); }
void RouteCalcService::onMapClosing(app::MapClosingEvent&) { onAtlasClosing(); }

void RouteCalcService::onAtlasOpened() {
    takeAtlasSnapshot();
    if (!startWorker()) return;
    worker_->wake();
}

void RouteCalcService::onAtlasClosing() {
    // Done before asking for queuesLock_, which the worker keeps for its whole pass: cancelled
    // builds let go of it sooner.
    for (RouteCalcQueue* queue : queues_) cancelAll(*queue, false);
    {
        os::MutexLock hold(queuesLock_);
        for (RouteCalcQueue* queue : queues_) cancelAll(*queue, true);
    }
    {
        // The worker must not open the closing atlas again.
        os::MutexLock hold(atlasLock_);
        atlas_ = AtlasSnapshot();
    }
    worker_->stop();
    // Freed on this thread, which is allowed only because the worker has stopped. The zeroed stamp
    // goes with the missing atlas; the next snapshot decides what is opened.
    routingAtlas_.reset();
    atlasStamp_ = 0;
}

// Keeps only the latest language, so two changes before the worker looks become one. The value
// comes from 16 bits, 0 to 65535, and cannot be mistaken for the -1 that means no change. The
// worker is not woken for it.
void RouteCalcService::languageChanged() { pendingLanguage_.store(mapLanguage(), std::memory_order_release); }

void RouteCalcService::settingsChanged(const os::List<os::Setting*>&) { languageChanged(); }

void RouteCalcService::takeAtlasSnapshot() {
    AtlasSnapshot snapshot;
    // Copies plain values and not the map pointer, so the worker never touches the application's
    // own instance. The copy is made before the lock is taken, which keeps the locked part down to
    // a move.
    if (map::Map* atlas = atlasAccess_->applicationAtlas()) {
        snapshot.present = true;
        snapshot.path = atlas->path();
        snapshot.offset = atlas->offset();
        snapshot.stamp = atlas->getStamp();
    }
    os::MutexLock hold(atlasLock_);
    atlas_ = std::move(snapshot);
}

// --- Worker thread --------------------------------------------------------------------------

void RouteCalcService::runSteps() {
    // Each round builds at most one request per queue and drops queuesLock_ before the next, so a
    // stop, a new language, another atlas or a traffic item is noticed in between. With three
    // requests in one queue and one in another, the first round builds two, the second and third
    // one each, and then the step ends.
    for (;;) {
        if (worker_->isStopRequested()) return;
        applyPendingLanguage();
        // Without an atlas the step ends and the requests stay queued, cancelled ones included,
        // until a later wake finds an atlas that opens.
        if (!ensureRoutingAtlas()) return;
        if (runTrafficItem()) continue;
        bool more = false;
        {
            os::MutexLock hold(queuesLock_);
            for (RouteCalcQueue* queue : queues_)
                if (runJob(*queue, *routingAtlas_)) more = true;
        }
        if (!more) return;
    }
}

void RouteCalcService::applyPendingLanguage() {
    // Reads and clears in one operation, so a change arriving now is kept for the next round. With
    // no atlas open the value can be dropped, as ensureRoutingAtlas opens with the current
    // setting.
    const std::int32_t language = pendingLanguage_.exchange(-1, std::memory_order_acq_rel);
    if (language == -1 || routingAtlas_ == nullptr) return;
    try {
        routingAtlas_->setLanguage(static_cast<std::uint16_t>(language));
    } catch (const os::IOException&) {
        // The names stay in the language they were in.
    }
}

bool RouteCalcService::ensureRoutingAtlas() {
    AtlasSnapshot atlas;
    {
        os::MutexLock hold(atlasLock_);
        atlas = atlas_;
    }
    // The stamp decides whether the open instance still matches the application's atlas; a
    // differing one is closed and opened anew.
    if (atlas.present && routingAtlas_ != nullptr && atlas.stamp == atlasStamp_) return true;
    routingAtlas_.reset();
    atlasStamp_ = 0;
    if (!atlas.present) return false;
    map::MapFileLocation location{atlas.path, atlas.offset, nullptr};
    try {
        routingAtlas_ = atlasAccess_->open(location, mapLanguage());
    } catch (const os::Exception&) {
        routingAtlas_.reset();
    }
    // Recorded only after a successful open. After a failure no atlas is held, so the next round
    // tries again.
    if (routingAtlas_ != nullptr) atlasStamp_ = atlas.stamp;
    return routingAtlas_ != nullptr;
}

bool RouteCalcService::runTrafficItem() {
    app::TrafficWorkItem* item = nullptr;
    {
        os::MutexLock hold(trafficLock_);
        if (trafficItems_.empty()) return false;
        // Taken off the list before it runs, so the lock is free meanwhile and further items can
        // be posted.
        item = trafficItems_.front();
        trafficItems_.pop_front();
    }
    try {
        const std::int32_t changed = item->run();
        if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
            application->postMessage(kJamsProcessedCommand, changed != 0 ? 3 : 1);
    } catch (const os::Exception&) {
        // The jam data stay as they were: nothing to tell.
    }
    return true;
}

bool RouteCalcService::runJob(RouteCalcQueue& queue, map::Map& atlas) {
    RouteCalcJob* job = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(queue.lock_);
        if (queue.jobs_.empty()) return false;
        job = queue.jobs_.front();
        // Marks the job as current but leaves it in the list, so cancelAll and notifyPointsPassed
        // still reach it. The build itself runs without the queue's lock.
        queue.current_ = job;
    }
    os::Stopwatch watch(true);
    try {
        buildRoute(*job, atlas);
    } catch (const os::Exception&) {
        job->setResult(false);
    }
    // Failed and cancelled builds are timed as well.
    queue.lastBuildMs_.store(static_cast<std::int32_t>(watch.elapsed()), std::memory_order_relaxed);
    std::lock_guard<std::recursive_mutex> hold(queue.lock_);
    // Removes the job just built: new requests join behind it, so it is still the first.
    queue.jobs_.pop_front();
    queue.current_ = nullptr;
    // A waiting cancelAll gets the lock back only when this method returns, and therefore after
    // the client has received the request.
    queue.idle_.notify_all();
    // The client now owns the request and may already have deleted it, so job must not be used
    // afterwards. The call runs with this queue's lock and the list's lock held: a client that
    // blocks here holds up everyone who submits or cancels.
    queue.client_.onJobDone(std::unique_ptr<RouteRequest>(&job->request()));
    // Looked up after the call, so a request the client queued from within onJobDone counts too.
    return !queue.jobs_.empty();
}

void RouteCalcService::buildRoute(RouteCalcJob& job, map::Map& atlas) {
    if (job.isCancelled()) {
        job.setResult(false);
        return;
    }
    os::Progress* progress = job.beginProgress();
    // A copy: the limits below apply to this build and leave the job's own options as they were.
    app::RouteOptions options = job.options();

    const std::uint32_t capabilities = engine_.routingFeatures(atlas, &options);
    // Falls back to optimisation 0 where the atlas lacks the wanted one. With capabilities 0x41,
    // optimisation 1 stays, 2 becomes 0, and highway avoidance is kept.
    if ((options.optimization == 1 && (capabilities & kShortestRoutes) == 0) ||
        (options.optimization > 1 && (capabilities & kOtherOptimizations) == 0))
        options.optimization = 0;
    gLastRoutingOptimization.store(options.optimization, std::memory_order_relaxed);
    if ((capabilities & kHighwayAvoidance) == 0) options.avoidHighways = false;

    const std::int32_t legs = job.legCount();
    std::int32_t leg = 0;
    // Element id at the end of the previous leg; -1 on the first leg, or when that route gave no
    // valid position to continue from.
    std::int32_t previousEnd = -1;
    app::RoutePlanPoint from;
    app::RoutePlanPoint to;
    for (;;) {
        if (!job.nextLeg(from, to) || job.isCancelled()) break;
        // A target without candidates gets its own position as the only one.
        if (to.candidates.isEmpty()) to.candidates.pushBack(to.position());
        // The leg starts where the last one ended.
        if (previousEnd != -1) from.elementIds.pushBack(previousEnd);
        // The start heading belongs to the first leg.
        if (leg > 0) options.headingKnown = false;

        std::unique_ptr<Route> route;
        std::vector<std::unique_ptr<Route>> alternatives;
        try {
            // Read anew for each leg. A style other than 0 or 1 leaves the route null, and the leg
            // fails below.
            const std::int32_t style = settings::Settings::instance().RoutingStyle.get();
            if (style == 1) {
                route = std::make_unique<StraightRoute>(from, to);
            } else if (style == 0) {
                os::Progress* part = nullptr;
                // Splits 0 to 100 among the legs without gaps: three legs get 0 to 33, 33 to 66
                // and 66 to 100. The check on legs also keeps the division from running with zero.
                if (progress != nullptr && legs > 0)
                    part = progress->subRange(leg * 100 / legs, (leg + 1) * 100 / legs, 0, 100);
                app::RouteResult result;
                result.from = &from;
                result.to = &to;
                result.options = &options;
                result.jams = job.jamSource();
                result.progress = part;
                engine_.buildRoute(atlas, result, &options);
                std::unique_ptr<app::RouteObject> made = std::move(result.route);
                if (auto* choices = dynamic_cast<RouteChoices*>(made.get())) {
                    // Asked for alternatives: the main route is the leg's,
                    // the others travel with it for the caller to choose.
                    route = choices->take(0);
                    // An unusable alternative is just left out, whereas an unusable main route
                    // fails the leg even when alternatives were found.
                    for (std::size_t i = 1; i < choices->size(); ++i) {
                        std::unique_ptr<Route> alternative = choices->take(i);
                        if (alternative != nullptr && usable(*alternative))
                            alternatives.push_back(std::move(alternative));
                    }
                } else if (auto* single = dynamic_cast<Route*>(made.get())) {
                    // Given up by made only once the cast has succeeded; an object of neither kind
                    // is freed with made, and the leg has no route.
                    made.release();
                    route.reset(single);
                }
                if (route != nullptr && !usable(*route)) route.reset();
            }
        } catch (const std::bad_alloc&) {
            // A leg without a route.
        } catch (const os::Exception&) {
            // A leg without a route.
        }

        if (route == nullptr) {
            // One failed leg fails the whole request. A cancelled one fails silently, as the user
            // need not hear of a route nobody wants any more.
            if (!job.isCancelled()) postLegError();
            job.setResult(false);
            return;
        }
        RouteIteratorHolder continuation = route->createContinuationIterator(false);
        // Read while the route is still owned here, before it goes to the job.
        previousEnd = continuation.isValid() ? continuation->currentConst().elementId : -1;
        Route* built = route.release();
        try {
            job.addLegRoute(RouteHandle(built));
        } catch (const std::bad_alloc&) {
            delete built;
            job.setResult(false);
            return;
        }
        if (!alternatives.empty()) job.addLegAlternatives(std::move(alternatives));
        ++leg;
    }
    // Reached when the legs run out or on a cancel between two of them; only the first counts as
    // success.
    job.setResult(!job.isCancelled());
}

}  // namespace guidance
