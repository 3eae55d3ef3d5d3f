// Typed events carried from one thread to another, beside a plain queue of
// the standard library doing the same work in the same run.  Each round
// hands kEvents events to the pumping thread and runs a handler for each.
//
//   Os_*:  an event raised on a source dispatcher, copied by the forwarder
//          into an os::EventQueue, run by os::EventPump::pumpOnce through a
//          queued handler.
//   Std_*: a std::deque under a std::mutex with a std::condition_variable,
//          popped by the consumer and handed to the same handler.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/threads/EventHandlers.h"
#include "bench/RatioReporter.h"

namespace {

constexpr std::int64_t kEvents = 1000000;

struct Sample : os::TypedEvent<Sample> {
    explicit Sample(std::int64_t v) : value(v) {}
    std::int64_t value;
};

struct Sink {
    std::int64_t sum = 0;
    std::int64_t count = 0;
    void onSample(Sample& e) {
        sum += e.value;
        ++count;
    }
};

// Raised on the pumping thread itself: the cost of the path, no contention.
void Os_PostThenPump(benchmark::State& state) {
    for (auto _ : state) {
        os::EventPump pump;
        os::EventQueue queue(&pump, 0);
        os::EventDispatcher source;
        Sink sink;
        {
            os::EventConnections connections(&sink);
            connections.addQueued<&Sink::onSample>(source, queue);
            for (std::int64_t i = 0; i < kEvents; ++i) {
                Sample e(i);
                source.dispatch(e);
            }
            while (pump.pumpOnce(0)) {
            }
        }
        benchmark::DoNotOptimize(sink.sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(Os_PostThenPump)->Unit(benchmark::kMillisecond);

void Std_PostThenPump(benchmark::State& state) {
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::unique_ptr<Sample>> queue;
        Sink sink;
        for (std::int64_t i = 0; i < kEvents; ++i) {
            Sample e(i);
            {
                std::lock_guard<std::mutex> lock(mutex);
                queue.push_back(std::make_unique<Sample>(e));
            }
            ready.notify_one();
        }
        for (;;) {
            std::unique_ptr<Sample> next;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (queue.empty()) break;
                next = std::move(queue.front());
                queue.pop_front();
            }
            sink.onSample(*next);
        }
        benchmark::DoNotOptimize(sink.sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(Std_PostThenPump)->Unit(benchmark::kMillisecond);

// A producer thread raises while the consumer pumps: the window thread and
// the application thread.
void Os_AcrossThreads(benchmark::State& state) {
    for (auto _ : state) {
        os::EventPump pump;
        os::EventQueue queue(&pump, 0);
        os::EventDispatcher source;
        Sink sink;
        os::EventConnections connections(&sink);
        connections.addQueued<&Sink::onSample>(source, queue);
        std::thread producer([&] {
            for (std::int64_t i = 0; i < kEvents; ++i) {
                Sample e(i);
                source.dispatch(e);
            }
        });
        while (sink.count < kEvents) pump.pumpOnce();
        producer.join();
        connections.clear();
        benchmark::DoNotOptimize(sink.sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(Os_AcrossThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void Std_AcrossThreads(benchmark::State& state) {
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::unique_ptr<Sample>> queue;
        Sink sink;
        std::thread producer([&] {
            for (std::int64_t i = 0; i < kEvents; ++i) {
                Sample e(i);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    queue.push_back(std::make_unique<Sample>(e));
                }
                ready.notify_one();
            }
        });
        while (sink.count < kEvents) {
            std::unique_ptr<Sample> next;
            {
                std::unique_lock<std::mutex> lock(mutex);
                ready.wait(lock, [&] { return !queue.empty(); });
                next = std::move(queue.front());
                queue.pop_front();
            }
            sink.onSample(*next);
        }
        producer.join();
        benchmark::DoNotOptimize(sink.sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(Std_AcrossThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return runPairBench(argc, argv, "ours / mutex and condition-variable deque",
                        {
                            {"1M events, post then pump", "Os_PostThenPump", "Std_PostThenPump"},
                            {"1M events, across threads", "Os_AcrossThreads/real_time",
                             "Std_AcrossThreads/real_time"},
                        });
}
