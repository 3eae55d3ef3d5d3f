// The fix dispatcher's own cost per fix.  100,000 fixes go from a hub, which
// queues each under its lock and posts one application message for it, through
// the application's pump and the dispatcher's fast and complete streams to the
// six core listeners.  Beside it the same fixes go through a plain queue and
// direct calls of the same six listeners, once as it is and once with the
// queue locked as a queue between two threads is.  A further run calls the
// dispatcher directly, without the hub and the pump, to show where the time
// goes.
//
// Our runs take the receiver clock check, the hold filter (matched to the
// route, every fix a 3D one) and the device clock reading of each complete
// fix, as the program does.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/base/ApplicationBase.h"
#include "app/fixdispatch/FixDispatcher.h"
#include "app/host/ApplicationHost.h"
#include "base/system/Functor.h"
#include "base/threads/EventPump.h"
#include "bench/RatioReporter.h"

namespace {

constexpr int kFixes = 100000;

const std::vector<app::GpsFix>& fixes() {
    static const std::vector<app::GpsFix> all = [] {
        std::vector<app::GpsFix> out(kFixes);
        for (int i = 0; i < kFixes; ++i) {
            app::GpsFix& fix = out[i];
            fix.time = os::DateTime::fromUnixTime(1700000000u + static_cast<std::uint32_t>(i));
            fix.longitude = 10.0f + static_cast<float>(i) * 1e-5f;
            fix.latitude = 50.0f;
            fix.heading = 90.0f;
            fix.speed = 50.0f;
            fix.fixMode = app::GpsFix::kMode3D;
            fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_HEADING |
                        app::GpsFix::FIX_SPEED | app::GpsFix::FIX_MODE;
        }
        return out;
    }();
    return all;
}

// A listener that does a little with each fix, so the calls cannot vanish.
class SummingListener final : public app::FixListener {
public:
    void onFix(const app::GpsFix& fix) override { sum += fix.longitude + static_cast<float>(fix.flags & 3); }
    float sum = 0;
};

struct Listeners {
    SummingListener tracker, processor, last, history, route, time;
};

class MatchedHistory final : public app::FixHistory {
public:
    bool matchFlag() override { return true; }
    app::RoutePrediction predictAlongRoute() override { return {}; }
};

// Just enough of an application to own a started host and its pump.
class BenchApplication final : public app::ApplicationBase {
public:
    BenchApplication() { host().start(); }
    ~BenchApplication() override { host().stop(); }
    os::TrText productName() override { return {u"Orvalis", nullptr}; }
    void reportOutOfMemory(std::int64_t, std::size_t) override {}
    void checkInstallation() override {}
    void terminate(std::int32_t) override {}
    void initialize() override {}
    void shutdown() override {}
    void handleCommand(std::int32_t, std::intptr_t) override {}
    void reportOutOfMemoryAgain(std::int64_t, std::size_t) override {}
    void reportException(const os::Exception&) override {}
    void showException(const os::Exception&) override {}
};

// The hub's delivery as the GPS subsystem runs it: queue under the lock, one
// posted message, delivery to the listeners on the application thread.  The
// sources report complete fixes only, so both masks get each fix.
class PostingHub final : public app::GpsSourceHub, private os::Functor {
public:
    explicit PostingHub(app::ApplicationBase& application) : application_(application) {
        message_ = application.registerMessage(this);
    }
    ~PostingHub() override { application_.unregisterMessage(message_); }
    void addListener(app::GpsSourceListener* listener, const os::String&, std::int32_t, bool) override {
        listeners_.push_back(listener);
    }
    void removeListener(app::GpsSourceListener* listener) override { std::erase(listeners_, listener); }
    void push(const app::GpsFix& fix) {
        std::lock_guard<std::mutex> guard(mutex_);
        queued_.push_back(fix);
        if (!posted_) application_.postMessage(message_, 0);
        posted_ = true;
    }

private:
    void invoke(std::int32_t, std::intptr_t) override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            delivering_.swap(queued_);
            posted_ = false;
        }
        for (const app::GpsFix& fix : delivering_)
            for (app::GpsSourceListener* listener : listeners_) listener->onFix(fix);
        delivering_.clear();
    }

    app::ApplicationBase& application_;
    std::int32_t message_ = 0;
    std::mutex mutex_;
    std::vector<app::GpsFix> queued_;
    std::vector<app::GpsFix> delivering_;
    bool posted_ = false;
    std::vector<app::GpsSourceListener*> listeners_;
};

void subscribeCore(app::FixDispatcher& dispatcher, Listeners& l) {
    using D = app::FixDispatcher;
    const std::pair<app::FixListener*, D::CoreSubscription> core[] = {
        {&l.tracker, D::kPositionTracker}, {&l.processor, D::kFixProcessor}, {&l.last, D::kLastPositionStore},
        {&l.history, D::kFixHistory},      {&l.route, D::kRouteManager},     {&l.time, D::kGpsTimeListener}};
    for (const auto& [listener, how] : core)
        dispatcher.subscribe(listener, how.priority, how.stream, how.sendNow);
}

float total(const Listeners& l) {
    return l.tracker.sum + l.processor.sum + l.last.sum + l.history.sum + l.route.sum + l.time.sum;
}

void BM_DispatcherAndPump(benchmark::State& state) {
    BenchApplication application;
    os::EventPump& pump = application.host().pump();
    MatchedHistory history;
    Listeners listeners;
    {
        app::FixDispatcher dispatcher;
        dispatcher.setFixHistory(&history);
        PostingHub hub(application);
        dispatcher.connectHub(hub);
        subscribeCore(dispatcher, listeners);
        for (auto _ : state) {
            for (const app::GpsFix& fix : fixes()) {
                hub.push(fix);
                pump.pumpOnce(0);
            }
        }
        dispatcher.disconnectHub(hub);
    }
    benchmark::DoNotOptimize(total(listeners));
    state.SetItemsProcessed(state.iterations() * kFixes);
}
BENCHMARK(BM_DispatcherAndPump)->Unit(benchmark::kMillisecond);

void BM_DispatcherAlone(benchmark::State& state) {
    MatchedHistory history;
    Listeners listeners;
    app::FixDispatcher dispatcher;
    dispatcher.setFixHistory(&history);
    subscribeCore(dispatcher, listeners);
    for (auto _ : state) {
        for (const app::GpsFix& fix : fixes()) {
            dispatcher.deliverFix(fix, app::FixDispatcher::kFastStream);
            dispatcher.deliverFix(fix, app::FixDispatcher::kCompleteStream);
        }
    }
    benchmark::DoNotOptimize(total(listeners));
    state.SetItemsProcessed(state.iterations() * kFixes);
}
BENCHMARK(BM_DispatcherAlone)->Unit(benchmark::kMillisecond);

// Reference: a plain queue and direct calls, in the dispatcher's order.
void BM_QueueAndDirectCalls(benchmark::State& state) {
    Listeners l;
    app::FixListener* const ordered[] = {&l.tracker, &l.processor, &l.last, &l.history, &l.route, &l.time};
    std::deque<app::GpsFix> queue;
    for (auto _ : state) {
        for (const app::GpsFix& fix : fixes()) {
            queue.push_back(fix);
            const app::GpsFix next = queue.front();
            queue.pop_front();
            for (app::FixListener* listener : ordered) listener->onFix(next);
        }
    }
    benchmark::DoNotOptimize(total(l));
    state.SetItemsProcessed(state.iterations() * kFixes);
}
BENCHMARK(BM_QueueAndDirectCalls)->Unit(benchmark::kMillisecond);

// The same with the queue under a lock for each push and each pop, as a
// queue filled by the receiver's thread must be: the hub takes its lock as
// often.
void BM_LockedQueueAndDirectCalls(benchmark::State& state) {
    Listeners l;
    app::FixListener* const ordered[] = {&l.tracker, &l.processor, &l.last, &l.history, &l.route, &l.time};
    std::mutex mutex;
    std::deque<app::GpsFix> queue;
    for (auto _ : state) {
        for (const app::GpsFix& fix : fixes()) {
            {
                std::lock_guard<std::mutex> guard(mutex);
                queue.push_back(fix);
            }
            app::GpsFix next;
            {
                std::lock_guard<std::mutex> guard(mutex);
                next = queue.front();
                queue.pop_front();
            }
            for (app::FixListener* listener : ordered) listener->onFix(next);
        }
    }
    benchmark::DoNotOptimize(total(l));
    state.SetItemsProcessed(state.iterations() * kFixes);
}
BENCHMARK(BM_LockedQueueAndDirectCalls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runRatioBench(argc, argv, "ours / plain queue (aim: within 2x)",
                         [](const RatioReporter& reporter, const std::string& s) {
                             const std::string reference = "BM_QueueAndDirectCalls" + s;
                             reporter.printRatio("dispatcher and pump", {"BM_DispatcherAndPump" + s},
                                                 {reference});
                             reporter.printRatio("dispatcher alone", {"BM_DispatcherAlone" + s}, {reference});
                             reporter.printRatio("dispatcher and pump / locked queue",
                                                 {"BM_DispatcherAndPump" + s},
                                                 {"BM_LockedQueueAndDirectCalls" + s});
                         });
}
