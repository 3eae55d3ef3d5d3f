#include "base/threads/EventHandlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/FakeApplication.h"

namespace os {
namespace {

// Events of the window layer in miniature, with the post policies it uses.
struct Down : TypedEvent<Down, TargetedEvent> {
    Down(std::uintptr_t pointer, int x) : TypedEvent(pointer), x(x) {}
    int x;
};
struct Move : TypedEvent<Move, TargetedEvent> {
    Move(std::uintptr_t pointer, int x) : TypedEvent(pointer), x(x) {}
    int x;
    static void postTo(EventQueue& queue, Move* copy, EventDispatcher* source) {
        queue.postMove(copy, source, Down::staticClassId());
    }
};
struct Resized : TypedEvent<Resized> {
    explicit Resized(int w) : width(w) {}
    int width;
    static void postTo(EventQueue& queue, Resized* copy, EventDispatcher* source) {
        queue.postSize(copy, source);
    }
};
struct Tick : TypedEvent<Tick, TargetedEvent> {
    explicit Tick(std::uintptr_t id) : TypedEvent(id) {}
    static void postTo(EventQueue& queue, Tick* copy, EventDispatcher* source) {
        queue.postUnlessQueued(copy, source);
    }
};
struct Plain : TypedEvent<Plain> {
    explicit Plain(int v) : value(v) {}
    int value;
};

// The owner of the subscriptions: writes what reaches it, with the thread.
struct Listener {
    std::vector<std::string> seen;
    std::thread::id lastThread;

    void onDown(Down& e) { note("D" + std::to_string(e.target()) + ":" + std::to_string(e.x)); }
    void onMove(Move& e) { note("M" + std::to_string(e.target()) + ":" + std::to_string(e.x)); }
    void onResized(Resized& e) { note("R" + std::to_string(e.width)); }
    void onTick(Tick& e) { note("T" + std::to_string(e.target())); }
    void onPlain(Plain& e) { note("P" + std::to_string(e.value)); }
    static void plainFunction(void* self, Plain& e) {
        static_cast<Listener*>(self)->note("f" + std::to_string(e.value));
    }
    void note(std::string s) {
        seen.push_back(std::move(s));
        lastThread = std::this_thread::get_id();
    }
};

TEST(EventConnections, DirectHandlersRunOnTheDispatchingThreadInSubscriptionOrder) {
    EventDispatcher source;
    Listener listener;
    EventConnections connections(&listener);
    connections.add(source, &Listener::onPlain);
    connections.addFunction<Plain>(source, &Listener::plainFunction);
    Plain event(7);
    std::thread([&] { source.dispatch(event); }).join();
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"P7", "f7"}));
    EXPECT_NE(listener.lastThread, std::this_thread::get_id());

    connections.clear();
    EXPECT_EQ(connections.count(), 0u);
    EXPECT_EQ(source.observerCount(Plain::staticClassId()), 0);
    source.dispatch(event);
    EXPECT_EQ(listener.seen.size(), 2u);
    connections.clear();                          // an empty set: nothing happens
    connections.add(source, &Listener::onPlain);  // and the set is still usable
    source.dispatch(event);
    EXPECT_EQ(listener.seen.back(), "P7");
}

TEST(EventConnections, QueuedHandlersShareOneForwarderPerSourceAndClass) {
    testing::CountingPump pump;
    EventQueue queue(&pump, 0);
    EventDispatcher source;
    Listener first, second;
    auto* a = new EventConnections(&first);
    auto* b = new EventConnections(&second);
    a->addQueued<&Listener::onPlain>(source, queue);
    b->addQueued<&Listener::onPlain>(source, queue);
    EXPECT_EQ(queue.attachedSourceCount(), 1u);
    EXPECT_EQ(queue.attachCount(&source, Plain::staticClassId()), 2);
    EXPECT_EQ(source.observerCount(Plain::staticClassId()), 1);

    Plain event(1);
    source.dispatch(event);
    EXPECT_EQ(queue.queuedCount(), 1u);  // one copy for both handlers
    EXPECT_TRUE(first.seen.empty());     // nothing runs during the dispatch
    EXPECT_TRUE(pump.pumpOnce());
    EXPECT_EQ(first.seen, std::vector<std::string>{"P1"});
    EXPECT_EQ(second.seen, std::vector<std::string>{"P1"});

    EventConnections::destroy(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(queue.attachCount(&source, Plain::staticClassId()), 1);
    EXPECT_EQ(source.observerCount(Plain::staticClassId()), 1);
    EventConnections::destroy(b);
    EventConnections::destroy(b);  // an empty holder: nothing
    EXPECT_EQ(queue.attachedSourceCount(), 0u);
    EXPECT_EQ(source.observerCount(Plain::staticClassId()), 0);
    source.dispatch(event);
    EXPECT_EQ(queue.queuedCount(), 0u);
}

// Each row: events raised at the source before the queue is pumped, and what
// the handlers then see.
struct PolicyCase {
    const char* name;
    std::vector<std::function<void(EventDispatcher&)>> raise;
    std::vector<std::string> delivered;
};

template <class E, class... A>
std::function<void(EventDispatcher&)> raise(A... args) {
    return [=](EventDispatcher& source) {
        E event(args...);
        source.dispatch(event);
    };
}

TEST(EventConnections, PostPoliciesMergeWhatWaitsInTheQueue) {
    const std::vector<PolicyCase> cases = {
        {"two moves of one pointer: the second at the first one's place",
         {raise<Move>(1, 10), raise<Plain>(0), raise<Move>(1, 20)},
         {"M1:20", "P0"}},
        {"a press of the pointer between two moves keeps all three",
         {raise<Move>(1, 10), raise<Down>(1, 15), raise<Move>(1, 20)},
         {"M1:10", "D1:15", "M1:20"}},
        {"a press of another pointer does not stop the search",
         {raise<Move>(1, 10), raise<Down>(2, 15), raise<Move>(1, 20)},
         {"M1:20", "D2:15"}},
        {"moves of two pointers stay apart",
         {raise<Move>(1, 10), raise<Move>(2, 11), raise<Move>(2, 12)},
         {"M1:10", "M2:12"}},
        {"three sizes in a row: only the last",
         {raise<Resized>(1), raise<Resized>(2), raise<Resized>(3)},
         {"R3"}},
        {"a size behind other events is kept",
         {raise<Resized>(1), raise<Plain>(0), raise<Resized>(3)},
         {"R1", "P0", "R3"}},
        {"a tick while one of its timer waits is dropped",
         {raise<Tick>(4), raise<Tick>(5), raise<Plain>(0), raise<Tick>(4)},
         {"T4", "T5", "P0"}},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EventPump pump;
        EventQueue queue(&pump, 0);
        EventDispatcher source;
        Listener listener;
        {
            EventConnections connections(&listener);
            connections.addQueued<&Listener::onDown>(source, queue);
            connections.addQueued<&Listener::onMove>(source, queue);
            connections.addQueued<&Listener::onResized>(source, queue);
            connections.addQueued<&Listener::onTick>(source, queue);
            connections.addQueued<&Listener::onPlain>(source, queue);
            for (const auto& r : c.raise) r(source);
            while (pump.pumpOnce(0)) {
            }
        }
        EXPECT_EQ(listener.seen, c.delivered);
    }
}

TEST(EventQueue, RemovesAndFindsQueuedEventsByClassAndTarget) {
    EventQueue queue(nullptr);
    queue.post(new Tick(3));
    queue.post(new Move(1, 0));
    queue.post(new Tick(3));
    EXPECT_TRUE(queue.hasQueued(Move::staticClassId(), Down::staticClassId()));
    EXPECT_FALSE(queue.hasQueued(Down::staticClassId(), Resized::staticClassId()));
    EXPECT_FALSE(queue.removeQueued(Tick::staticClassId(), 9));
    EXPECT_FALSE(queue.removeQueued(Down::staticClassId(), 1));
    EXPECT_TRUE(queue.removeQueued(Tick::staticClassId(), 3));
    EXPECT_EQ(queue.queuedCount(), 2u);
    EXPECT_TRUE(queue.removeQueued(Tick::staticClassId(), 3));
    EXPECT_FALSE(queue.removeQueued(Tick::staticClassId(), 3));
    EXPECT_EQ(queue.queuedCount(), 1u);
}

// A source that reports each run into a shared journal.
class Counter : public EventSource {
public:
    Counter(EventPump* pump, std::int32_t priority, std::string name, std::vector<std::string>& log)
        : EventSource(pump, priority), name_(std::move(name)), log_(log) {}
    bool processOne() override {
        if (pending == 0) return false;
        --pending;
        log_.push_back(name_);
        return true;
    }
    int pending = 0;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

TEST(EventPump, AsksSourcesByPriorityThenInOrderOfAddition) {
    std::vector<std::string> log;
    EventPump pump;
    Counter timers(&pump, 2, "timers", log);
    Counter input(&pump, 0, "input", log);
    Counter messages(&pump, 1, "messages", log);
    Counter window(&pump, 0, "window", log);
    timers.pending = messages.pending = window.pending = input.pending = 2;
    while (pump.pumpOnce(0)) {
    }
    EXPECT_EQ(log, (std::vector<std::string>{"input", "input", "window", "window", "messages", "messages",
                                             "timers", "timers"}));

    // Adding a listed source again moves it behind the sources of its new
    // priority; a removed source is not asked any more.
    log.clear();
    pump.addSource(&input, 1);
    pump.removeSource(&timers);
    timers.pending = messages.pending = window.pending = input.pending = 1;
    while (pump.pumpOnce(0)) {
    }
    EXPECT_EQ(log, (std::vector<std::string>{"window", "messages", "input"}));
    EXPECT_EQ(timers.pending, 1);
}

TEST(EventPump, AStepThatRanSomethingLeavesTheNextOneWithoutAWait) {
    std::vector<std::string> log;
    EventPump pump;
    Counter source(&pump, 0, "s", log);
    EXPECT_FALSE(pump.pumpOnce(0));
    source.pending = 1;
    EXPECT_TRUE(pump.pumpOnce(0));
    // Would wait forever were the wake event not set again.
    EXPECT_FALSE(pump.pumpOnce(WaitInfinite));
    // A wake from another thread ends an endless wait too.
    std::thread waker([&] { pump.wake(); });
    EXPECT_FALSE(pump.pumpOnce(WaitInfinite));
    waker.join();
}

TEST(EventPump, AWaitThatTookTheWakeLeavesTheNextWakeToSignalAgain) {
    using Clock = std::chrono::steady_clock;
    EventPump pump;
    pump.wake();
    pump.wake();  // finds the first still pending
    EXPECT_FALSE(pump.pumpOnce(WaitInfinite));
    // Nothing is pending now: a wait lasts its time...
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(pump.pumpOnce(50));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(40));
    // ...and a wake from another thread ends it again.
    std::thread waker([&] { pump.wake(); });
    start = Clock::now();
    EXPECT_FALSE(pump.pumpOnce(5000));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000)) << "the wake was lost";
    waker.join();
}

// A source whose first item pumps in turn, as a posted message that opens a
// modal run does, and notes what that inner step did.
class NestingSource : public EventSource {
public:
    NestingSource(EventPump* pump, std::vector<std::string>& log) : EventSource(pump, 0), log_(log) {}
    bool processOne() override {
        if (pending == 0) return false;
        const int item = pending--;
        log_.push_back("run " + std::to_string(item));
        if (item == 2) log_.push_back(pump()->pumpOnce() ? "inner step ran" : "inner step found nothing");
        return true;
    }
    int pending = 0;

private:
    std::vector<std::string>& log_;
};

// Two items posted under one wake: the step that runs the first takes the
// wake, so the step pumped from inside that item must find the second
// without waiting for another, which would never come.
TEST(EventPump, AStepPumpedFromInsideAnItemFindsWhatWaitsBehindItWithoutAWake) {
    EventPump pump;
    std::vector<std::string> log;
    NestingSource source(&pump, log);
    source.pending = 2;
    pump.wake();
    // Frees a step that waits for nothing, so that the fault fails the test
    // instead of hanging it.
    std::promise<void> done;
    std::atomic<bool> rescued{false};
    std::thread watchdog([&, finished = done.get_future()] {
        if (finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
        rescued = true;
        pump.wake();
    });
    EXPECT_TRUE(pump.pumpOnce());
    done.set_value();
    watchdog.join();
    EXPECT_FALSE(rescued) << "the inner step waited for a wake";
    EXPECT_EQ(log, (std::vector<std::string>{"run 2", "run 1", "inner step ran"}));
    // Both ran: the loop goes back to its wait after one look.
    EXPECT_FALSE(pump.pumpOnce(0));
}

// An idle pump sleeps until something is posted: the loop that pumps it
// with the default wait makes no pass in between, however long that is, and
// the post then costs it exactly one.
TEST(EventPump, AnIdlePumpMakesNoPassUntilSomethingIsPosted) {
    EventPump pump;
    EventQueue queue(&pump, 0);
    EventDispatcher source;
    Listener listener;
    EventConnections connections(&listener);
    connections.addQueued<&Listener::onPlain>(source, queue);
    std::atomic<int> passes{0};
    std::thread loop([&] {
        while (listener.seen.empty()) {
            pump.pumpOnce();
            ++passes;
        }
    });
    // Long enough for a pump that looked again now and then to have done so
    // several times.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_EQ(passes.load(), 0);
    Plain event(1);
    source.dispatch(event);
    loop.join();
    EXPECT_EQ(passes.load(), 1);
    EXPECT_EQ(listener.seen, std::vector<std::string>{"P1"});
}

TEST(EventQueue, AQueueEmptiedByARemovalStillDeliversWhatIsPostedNext) {
    EventQueue queue(nullptr);
    Listener listener;
    EventDispatcher source;
    EventConnections connections(&listener);
    connections.addQueued<&Listener::onTick>(source, queue);
    Tick first(1);
    source.dispatch(first);
    EXPECT_TRUE(queue.removeQueued(Tick::staticClassId(), 1));
    EXPECT_FALSE(queue.processOne());
    EXPECT_FALSE(queue.processOne());
    Tick second(2);
    source.dispatch(second);
    EXPECT_TRUE(queue.processOne());
    EXPECT_FALSE(queue.processOne());
    EXPECT_EQ(listener.seen, std::vector<std::string>{"T2"});
}

// Posts racing the pump's steps: none may slip past a step and its wait, or
// the pump would sleep with an event queued.
TEST(EventQueue, NoStepWaitsOutItsTimeWhileAPostFromAnotherThreadIsQueued) {
    using Clock = std::chrono::steady_clock;
    EventPump pump;
    EventQueue idle(&pump, -1);  // asked first at every step, always empty
    EventQueue queue(&pump, 0);
    EventDispatcher source;
    Listener listener;
    EventConnections connections(&listener);
    connections.addQueued<&Listener::onPlain>(source, queue);
    constexpr int kEvents = 20000;
    std::thread raiser([&] {
        for (int i = 0; i < kEvents; ++i) {
            Plain event(i);
            source.dispatch(event);
            if (i % 64 == 0) std::this_thread::yield();
        }
    });
    Clock::duration longest{};
    while (listener.seen.size() < std::size_t{kEvents}) {
        const Clock::time_point start = Clock::now();
        pump.pumpOnce(1000);
        longest = std::max(longest, Clock::now() - start);
    }
    raiser.join();
    EXPECT_LT(longest, std::chrono::milliseconds(900)) << "a step waited with an event queued";
    EXPECT_EQ(listener.seen.back(), "P" + std::to_string(kEvents - 1));
}

TEST(EventQueue, EventsRaisedOnManyThreadsAreAllDeliveredOnThePumpingThread) {
    EventPump pump;
    EventQueue queue(&pump, 0);
    EventDispatcher source;
    Listener listener;
    EventConnections connections(&listener);
    connections.addQueued<&Listener::onPlain>(source, queue);
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> raisers;
    for (int t = 0; t < kThreads; ++t)
        raisers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                Plain event(i);
                source.dispatch(event);
            }
        });
    std::size_t delivered = 0;
    while (delivered < kThreads * kEach) {
        if (pump.pumpOnce()) {
            ++delivered;
            EXPECT_EQ(listener.lastThread, std::this_thread::get_id());
        }
    }
    for (auto& t : raisers) t.join();
    EXPECT_EQ(listener.seen.size(), std::size_t{kThreads * kEach});
    EXPECT_EQ(queue.queuedCount(), 0u);
}

}  // namespace
}  // namespace os
