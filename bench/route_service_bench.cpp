// The route calculation service's round trip: a request queued on the
// application's side, built by the worker over a map whose route building
// answers at once, and handed back to the queue's client.  10,000 requests
// a run, queued all at once (the worker takes them pass by pass) and one at
// a time (each waits for its hand-back before the next is queued, so every
// request pays for waking the worker and the client).  Beside them, the same
// two patterns through the least a hand-over between two threads can be: a
// std::mutex and std::condition_variable queue of heap objects that a
// std::thread hands straight back.  It prints the microseconds per request
// and the ratios.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RatioReporter.h"
#include "app/route/RouteOptions.h"
#include "app/route/RouteResult.h"
#include "app/testing/FreshSettings.h"
#include "base/collections/Vector.h"
#include "guidance/calc/RouteCalcService.h"
#include "guidance/calc/RouteEngine.h"
#include "guidance/calc/RouteRequest.h"
#include "guidance/route/Route.h"
#include "map/formats/MapFileLocation.h"
#include "map/formats/MapWithoutRoadGraph.h"

namespace {

// All four benchmarks loop over this count and Reporter divides by it, while the heading printed
// in main spells out 10,000 by hand, so a change here needs one there too.
constexpr int kRequests = 10000;

// A route with nothing in it; the worker asks only its cost, length and continuation.
class InstantRoute final : public guidance::Route {
public:
    guidance::RouteIteratorHolder createManeuverIterator(const render::MapViewport&) override { return {}; }
    guidance::RouteIteratorHolder createTurnIterator(std::int32_t) override { return {}; }
    guidance::RouteIteratorHolder createPointIterator(std::int32_t) override { return {}; }
    guidance::RouteIteratorHolder createShapeIterator(std::int32_t) override { return {}; }
    guidance::RouteIteratorHolder createMarkIterator(std::int32_t) override { return {}; }
    guidance::RouteIteratorHolder createElementIterator(std::int32_t) override { return {}; }
    guidance::RouteIteratorHolder createContinuationIterator(bool) override { return {}; }
    const os::Rect& bounds() override { return bounds_; }
    std::int32_t length() override { return 1000; }
    std::int32_t pathCost() override { return 16000; }
    guidance::TravelTime travelTime(app::JamSource*, float) override { return {60, 0}; }
    std::int32_t jamTime(app::JamSource*) override { return 16000; }
    bool hasPathCost() const override { return true; }
    bool coversElement(std::int32_t) override { return false; }
    bool atEnd() const override { return false; }
    bool hasPassedPoints() const override { return false; }
    std::int32_t remainingPart(const render::MapViewport&, os::Point&, os::Point&,
                               os::Vector<render::PolylineHandle>&, std::int32_t&, app::JamSource*) override {
        return 0;
    }
    std::int32_t passedPart(const render::MapViewport&, os::Point&, os::Point&,
                            os::Vector<render::PolylineHandle>&) override {
        return 0;
    }
    bool advance(std::uint32_t, std::uint32_t& passed, guidance::RoutePoint*) override {
        passed = 0;
        return true;
    }
    std::unique_ptr<guidance::Route> clone() const override { return std::make_unique<InstantRoute>(); }

private:
    os::Rect bounds_{};
};

// A routing engine that answers at once, for every optimisation.
class InstantEngine final : public guidance::RouteEngine {
public:
    void buildRoute(map::Map&, app::RouteResult& result, const app::RouteOptions*) override {
        // One heap allocation per call, made inside the timed loop, so it is part of the service's
        // figure.
        result.route = std::make_unique<InstantRoute>();
    }
    // Every bit is set, so a test for any feature bit succeeds.
    std::uint32_t routingFeatures(map::Map&, const app::RouteOptions*) override { return 0xFFFFFFFF; }
};

// An atlas that opens at once.
class InstantMap final : public map::MapWithoutRoadGraph {
public:
    // The temporary location lives until the private constructor has finished, and there it has a
    // name, so the base is handed an lvalue.
    InstantMap() : InstantMap(map::MapFileLocation{}) {}

    bool open(std::uint32_t) override { return true; }
    bool load(std::uint32_t) override { return true; }
    void draw(map::MapRenderContextSeam&, std::int32_t) override {}
    bool hasModelContent() override { return false; }
    bool drawCoverage(map::MapRenderContextSeam&, std::uint32_t) override { return false; }
    std::uint32_t getStamp() override { return 1; }

private:
    explicit InstantMap(map::MapFileLocation&& location) : map::MapWithoutRoadGraph(location) {}
};

class InstantAtlas final : public guidance::RoutingAtlasAccess {
public:
    // Points at a member, so it holds only as long as this object does; open() gives the caller a
    // map of its own instead and ignores the location.
    map::Map* applicationAtlas() override { return &atlas_; }
    std::unique_ptr<map::Map> open(const map::MapFileLocation&, std::uint16_t) override {
        return std::make_unique<InstantMap>();
    }

private:
    InstantMap atlas_;
};

// Keeps what comes back until the bench thread takes it.
class Client final : public guidance::RouteCalcClient {
public:
    void onJobDone(std::unique_ptr<guidance::RouteRequest> request) override {
        std::lock_guard<std::mutex> hold(mutex_);
        done_.push_back(std::move(request));
        // Wakes the collector only once its count is reached, so a batch of 10,000 does not wake
        // it 10,000 times. expected_ keeps the value of the last collect(): a hand-back that comes
        // before the next collect() may notify nobody, or not notify at all, and neither loses
        // anything because collect() tests the size before it sleeps.
        if (done_.size() >= expected_) arrived_.notify_one();
    }
    // Waits for count hand-backs and frees them.
    void collect(std::size_t count) {
        // Declared outside the locked block, so the requests are destroyed after the mutex is
        // released and onJobDone() is not held up by the freeing.
        std::vector<std::unique_ptr<guidance::RouteRequest>> done;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            // Set under the mutex that onJobDone() takes: a hand-back either came earlier and is
            // counted by the predicate, or comes later and sees the new count.
            expected_ = count;
            arrived_.wait(hold, [&] { return done_.size() >= count; });
            // Takes everything that has arrived, even beyond count, so a caller must ask for
            // exactly what it has outstanding or a later collect() would wait for requests already
            // freed.
            done.swap(done_);
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::unique_ptr<guidance::RouteRequest>> done_;
    std::size_t expected_ = 0;
};

// Members are destroyed in reverse order, so the service goes before the engine and client it was
// given. Keep service declared after them.
struct Service {
    Service() {
        app::testing::openSettingsWithoutStore();
        service =
            std::make_unique<guidance::RouteCalcService>(engine, std::make_unique<InstantAtlas>(), nullptr);
        queue = service->createQueue(client);
    }
    std::unique_ptr<guidance::RouteRequest> request() {
        std::unique_ptr<guidance::RouteRequest> made = guidance::PlanRequest::create(options, nullptr);
        // InstantEngine ignores the plan, so the two points do not affect the result. Making the
        // request and its leg is still timed.
        made->addLeg(app::RoutePlanPoint(os::Point{0, 0}), app::RoutePlanPoint(os::Point{1000, 1000}), 0);
        return made;
    }

    app::RouteOptions options;
    Client client;
    InstantEngine engine;
    std::unique_ptr<guidance::RouteCalcService> service;
    guidance::RouteCalcQueue* queue = nullptr;
};

// Made on first use, ended by main before the settings go.
std::unique_ptr<Service> gService;
// Called ahead of the timed loop, so the construction on first use is not measured. There is no
// lock around the check; the benchmarks call it from the thread that runs them.
Service& service() {
    if (gService == nullptr) gService = std::make_unique<Service>();
    return *gService;
}

void BM_ServiceAllAtOnce(benchmark::State& state) {
    Service& s = service();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) s.service->submit(*s.queue, s.request());
        // Frees the whole batch too, so destroying the requests counts towards the time.
        s.client.collect(kRequests);
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

void BM_ServiceOneByOne(benchmark::State& state) {
    Service& s = service();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            s.service->submit(*s.queue, s.request());
            // At most one request is ever outstanding here. After an all-at-once run expected_ is
            // still 10,000, so the first hand-back may not notify, but collect(1) then finds one
            // item and does not sleep.
            s.client.collect(1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

// The reference: a heap object through a locked queue to a thread and back.
struct Job {
    // A second allocation per job. The parentheses matter: braces would give one element of value
    // 4 instead of four zeros.
    std::vector<int> payload = std::vector<int>(4);
};

// Each direction has its own mutex and condition variable: mutex_ and wake_ towards the thread,
// doneMutex_ and arrived_ back.
class Relay {
public:
    Relay() : thread_([this] { run(); }) {}
    ~Relay() {
        {
            // stop_ changes under the mutex, otherwise the thread could test it, miss the
            // notification and sleep on while join() waits for ever.
            std::lock_guard<std::mutex> hold(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void submit(std::unique_ptr<Job> job) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            queue_.push_back(std::move(job));
        }
        wake_.notify_one();
    }
    void collect(std::size_t count) {
        // Declared before the lock, so it is destroyed after the lock is released and the jobs are
        // freed without holding up run().
        std::vector<std::unique_ptr<Job>> done;
        std::unique_lock<std::mutex> hold(doneMutex_);
        expected_ = count;
        arrived_.wait(hold, [&] { return done_.size() >= count; });
        done.swap(done_);
    }

private:
    void run() {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            wake_.wait(hold, [this] { return stop_ || !queue_.empty(); });
            // Stopping comes before the queue: jobs still waiting are not handed back but freed
            // with queue_.
            if (stop_) return;
            std::unique_ptr<Job> job = std::move(queue_.front());
            queue_.pop_front();
            // Released before doneMutex_ is taken, so the thread never holds both and submit() can
            // go on queueing meanwhile. It is locked again below because wait() needs it held.
            hold.unlock();
            {
                std::lock_guard<std::mutex> back(doneMutex_);
                done_.push_back(std::move(job));
                if (done_.size() >= expected_) arrived_.notify_one();
            }
            hold.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<Job>> queue_;
    bool stop_ = false;
    std::mutex doneMutex_;
    std::condition_variable arrived_;
    std::vector<std::unique_ptr<Job>> done_;
    std::size_t expected_ = 0;
    // Must stay the last member: the thread starts in the constructor and uses all the others at
    // once.
    std::thread thread_;
};

std::unique_ptr<Relay> gRelay;
Relay& relay() {
    if (gRelay == nullptr) gRelay = std::make_unique<Relay>();
    return *gRelay;
}

void BM_RelayAllAtOnce(benchmark::State& state) {
    Relay& r = relay();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) r.submit(std::make_unique<Job>());
        r.collect(kRequests);
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

void BM_RelayOneByOne(benchmark::State& state) {
    Relay& r = relay();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            r.submit(std::make_unique<Job>());
            r.collect(1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

// The work is done on another thread, so elapsed time is what counts, not the bench thread's CPU
// time. UseRealTime also appends "/real_time" to the name, which main's lookups rely on.
BENCHMARK(BM_ServiceAllAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RelayAllAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServiceOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RelayOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

class Reporter final : public RatioReporter {
public:
    Reporter() : RatioReporter(36) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        // The adjusted time is milliseconds per iteration of 10,000 requests, so 50 ms becomes 50
        // * 1000 / 10000 = 5 us. With repetitions the last one overwrites the earlier ones, and
        // the median is kept under its own name ending in "_median". The arithmetic depends on the
        // kMillisecond unit of the registrations.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                perRequest_[run.benchmark_name()] = run.GetAdjustedRealTime() * 1000.0 / kRequests;
        RatioReporter::ReportRuns(runs);
    }
    void printPerRequest(const char* label, const std::string& name) const {
        const auto it = perRequest_.find(name);
        // A benchmark left out by a filter has no entry, and its line is skipped.
        if (it != perRequest_.end()) std::printf("%-36s %8.2f us\n", label, it->second);
    }

private:
    std::map<std::string, double> perRequest_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper request, 10,000 requests (aim: at most 100 us)\n");
    reporter.printPerRequest("service, all at once", "BM_ServiceAllAtOnce/real_time");
    reporter.printPerRequest("service, one by one", "BM_ServiceOneByOne/real_time");
    reporter.printPerRequest("relay, all at once", "BM_RelayAllAtOnce/real_time");
    reporter.printPerRequest("relay, one by one", "BM_RelayOneByOne/real_time");
    std::printf("\nratio, service / relay              elapsed    CPU\n");
    reporter.printRatio("all at once", {"BM_ServiceAllAtOnce/real_time"}, {"BM_RelayAllAtOnce/real_time"});
    reporter.printRatio("one by one", {"BM_ServiceOneByOne/real_time"}, {"BM_RelayOneByOne/real_time"});
    gService.reset();
    // Joins the relay's thread before main returns. Either reset does nothing when a filter kept
    // that side from being made.
    gRelay.reset();
    benchmark::Shutdown();
    return 0;
}
