#include "guidance/testing/CalcFakes.h"

#include <chrono>
#include <new>

#include "app/route/RouteResult.h"
#include "base/threads/Progress.h"
#include "map/MapExceptions.h"

namespace guidance::testing {

namespace {
// Upper limit for the waits below, so that a job which never arrives makes the wait return false
// instead of hanging the test.
constexpr auto kPatience = std::chrono::minutes(1);
}

void ScriptedRouteEngine::buildRoute(map::Map& atlas, app::RouteResult& result,
                                     const app::RouteOptions* options) {
    BuildCall call;
    call.atlas = &atlas;
    call.fromX = result.from->x;
    call.fromY = result.from->y;
    call.fromIndex = result.from->index;
    call.toX = result.to->x;
    for (std::uint32_t i = 0; i < result.from->elementIds.size(); ++i)
        call.fromElements.push_back(result.from->elementIds[i]);
    for (std::uint32_t i = 0; i < result.to->candidates.size(); ++i)
        call.toCandidates.push_back(result.to->candidates[i]);
    if (options != nullptr) {
        call.optimization = options->optimization;
        call.avoidHighways = options->avoidHighways;
        call.headingKnown = options->headingKnown;
    }
    call.jamSource = result.jams;
    // The cast gives null both for a missing progress and for one of another type; the call record
    // then keeps its default range.
    if (auto* progress = dynamic_cast<os::Progress*>(result.progress)) {
        call.progressStart = progress->outputStart();
        call.progressEnd = progress->outputEnd();
    }
    // Runs before the mutex is taken, so the hook may itself call script() or release() without
    // deadlock.
    if (onBuild) onBuild(call.fromX);

    BuildStep step;
    {
        // Logging the call and taking its step under one lock keeps the two in the same order when
        // builds overlap. With an empty script the default BuildStep applies.
        std::unique_lock<std::mutex> hold(mutex_);
        calls_.push_back(call);
        if (!script_.empty()) {
            step = script_.front();
            script_.pop_front();
        }
        if (step.kind == BuildStep::Block) {
            blocked_ = true;
            // Clears any earlier release, so a test must see waitUntilBlocked() succeed before it
            // calls release().
            released_ = false;
            changed_.notify_all();
            // The engine polls its progress: so does this build.
            while (!released_ && !(result.progress != nullptr && result.progress->isCancelled()))
                changed_.wait_for(hold, std::chrono::milliseconds(2));
            blocked_ = false;
            // Leaves without setting a route, whether it was released or cancelled.
            return;
        }
    }
    switch (step.kind) {
    case BuildStep::NoRoute:
        return;
    case BuildStep::OutOfMemory:
        throw std::bad_alloc();
    case BuildStep::MapError:
        throw map::MapFormatException(u"damaged routing graph");
    // Every other kind goes on to build a route below.
    default:
        break;
    }
    auto route = std::make_unique<FakeRoute>(step.length, step.pathCost);
    route->setContinuation(step.continuation);
    route->seconds = step.seconds;
    route->delaySeconds = step.delay;
    route->jamTimeValue = step.jamTime;
    if (step.marked) route->addMark();
    route->deletions = routeDeletions;
    // Without alternatives the route is handed over directly; otherwise it becomes the first entry
    // of a choices object, with the alternatives after it in script order.
    if (step.alternatives.empty()) {
        result.route = std::move(route);
        return;
    }
    auto choices = std::make_unique<FakeRouteChoices>();
    choices->add(std::move(route));
    for (const BuildAlternative& a : step.alternatives) {
        auto alternative = std::make_unique<FakeRoute>(a.length, a.pathCost);
        alternative->seconds = a.seconds;
        alternative->deletions = routeDeletions;
        choices->add(std::move(alternative));
    }
    result.route = std::move(choices);
    return;
}

void ScriptedRouteEngine::script(BuildStep step) {
    std::lock_guard<std::mutex> hold(mutex_);
    script_.push_back(step);
}

void ScriptedRouteEngine::release() {
    std::lock_guard<std::mutex> hold(mutex_);
    released_ = true;
    changed_.notify_all();
}

bool ScriptedRouteEngine::waitUntilBlocked() {
    std::unique_lock<std::mutex> hold(mutex_);
    // The predicate also covers a build that blocked before this call, so no notification can be
    // missed.
    return changed_.wait_for(hold, kPatience, [this] { return blocked_; });
}

std::vector<BuildCall> ScriptedRouteEngine::calls() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Returns a copy made under the lock, which later builds cannot change.
    return calls_;
}

void RecordingAtlas::setLanguage(std::uint16_t language) {
    std::lock_guard<std::mutex> hold(mutex_);
    // Stores the calling thread too, so a test can check where the language was set.
    languages_.emplace_back(language, std::this_thread::get_id());
}

std::vector<std::pair<std::uint16_t, std::thread::id>> RecordingAtlas::languages() {
    std::lock_guard<std::mutex> hold(mutex_);
    return languages_;
}

std::unique_ptr<map::Map> FakeAtlasAccess::open(const map::MapFileLocation&, std::uint16_t language) {
    openLanguage.store(language);
    opens.fetch_add(1);
    return std::make_unique<RoutingMapInstance>(instances, closed);
}

void RecordingClient::onJobDone(std::unique_ptr<RouteRequest> request) {
    // The hook sees the request before it is stored, hence before waitFor can count it or take can
    // remove it. The mutex is not held yet, so the hook may call this client.
    if (onDone) onDone(*request);
    std::lock_guard<std::mutex> hold(mutex_);
    done_.push_back(std::move(request));
    arrived_.notify_all();
}

bool RecordingClient::waitFor(std::size_t count) {
    std::unique_lock<std::mutex> hold(mutex_);
    return arrived_.wait_for(hold, kPatience, [&] { return done_.size() >= count; });
}

std::vector<std::unique_ptr<RouteRequest>> RecordingClient::take() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Moving the list out leaves it empty, so waitFor and count afterwards cover only requests
    // that arrived since the last take.
    return std::move(done_);
}

std::size_t RecordingClient::count() {
    std::lock_guard<std::mutex> hold(mutex_);
    return done_.size();
}

}  // namespace guidance::testing
