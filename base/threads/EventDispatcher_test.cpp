/*
 * Exercises the dispatcher directly and then through EventQueue. In the direct tests, observers
 * add their names to a journal, and the order of names shows who was called and when. In the
 * queued tests, a fixture subscribes a recorder to the queue's dispatcher, posts events by the
 * various merging rules, drains the queue and compares short strings. CountingPump stands in for
 * the queue's owner and counts how often it was woken.
 */
#include "base/threads/EventDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/memory/MemoryPressure.h"
#include "base/testing/FakeApplication.h"
#include "base/threads/EventQueue.h"

namespace os {
namespace {

// Empty bodies are enough, because the class id comes from the type argument given to TypedEvent.
class Ping : public TypedEvent<Ping> {};
class Pong : public TypedEvent<Pong> {};
class Quiet : public TypedEvent<Quiet> {};  // nobody subscribes to it

// Observers write their name into a shared journal; some act on the
// dispatcher while they are called.
struct Journal {
    std::vector<std::string> calls;
};

class Named : public EventObserver {
public:
    Named(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
    void onEvent(EventBase&) override {
        // The name is written first because the action may delete this observer; after the action
        // returns, no member may be touched.
        journal_.calls.push_back(name_);
        if (action) action();
    }
    std::function<void()> action;

private:
    Journal& journal_;
    std::string name_;
};

TEST(EventDispatcher, CountsSubscriptionsAndCallsInOrderOfFirstSubscription) {
    EventDispatcher dispatcher;
    Journal journal;
    Named a(journal, "A");
    Named b(journal, "B");
    const std::uint32_t ping = Ping::staticClassId();
    Ping event;

    dispatcher.dispatch(event);  // no subscriptions: nothing
    EXPECT_TRUE(journal.calls.empty());

    dispatcher.subscribe(ping, &a);
    dispatcher.subscribe(ping, &b);
    // A second subscription only raises A's count to 2. A keeps its place ahead of B, and
    // observerCount still sees two observers.
    dispatcher.subscribe(ping, &a);
    EXPECT_EQ(dispatcher.observerCount(ping), 2);
    dispatcher.dispatch(event);
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"A", "B"}));

    // A's count goes from 2 to 1, so A is still called; only the next unsubscribe removes it.
    dispatcher.unsubscribe(ping, &a);
    journal.calls.clear();
    dispatcher.dispatch(event);
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"A", "B"}));

    dispatcher.unsubscribe(ping, &a);
    journal.calls.clear();
    dispatcher.dispatch(event);
    EXPECT_EQ(journal.calls, std::vector<std::string>{"B"});

    // Unknown observers and classes change nothing; other classes stay apart.
    Named stranger(journal, "S");
    dispatcher.unsubscribe(ping, &stranger);
    dispatcher.unsubscribe(Pong::staticClassId(), &b);
    // This id lies past the end of the array. Unsubscribing looks buckets up without creating
    // them, so it finds none and returns.
    dispatcher.unsubscribe(eventClassCount() + 10, &b);
    journal.calls.clear();
    dispatcher.dispatch(event);
    Pong pong;
    dispatcher.dispatch(pong);
    EXPECT_EQ(journal.calls, std::vector<std::string>{"B"});
    EXPECT_EQ(dispatcher.observerCount(ping), 1);
}

TEST(EventDispatcher, ObserversMayChangeSubscriptionsWhileTheyAreCalled) {
    EventDispatcher dispatcher;
    Journal journal;
    const std::uint32_t ping = Ping::staticClassId();
    // A and C live on the heap because they are deleted while the dispatch is still running.
    auto* a = new Named(journal, "A");
    Named b(journal, "B");
    auto* c = new Named(journal, "C");
    Named d(journal, "D");
    Named late(journal, "late");
    dispatcher.subscribe(ping, a);
    dispatcher.subscribe(ping, &b);
    dispatcher.subscribe(ping, c);
    dispatcher.subscribe(ping, &d);
    // A removes and deletes itself; B removes and deletes C (not called
    // afterwards), and subscribes a newcomer (called from the next dispatch
    // on).  D unsubscribes itself, the last of the list.
    a->action = [&] {
        Named* self = a;  // the lambda goes with the observer
        a = nullptr;
        dispatcher.unsubscribe(ping, self);
        delete self;
    };
    b.action = [&] {
        dispatcher.unsubscribe(ping, c);
        delete c;
        c = nullptr;
        dispatcher.subscribe(ping, &late);
    };
    d.action = [&] { dispatcher.unsubscribe(ping, &d); };
    Ping event;
    // The walk fixes D as its last entry before it calls anyone. A and C are blanked, the newcomer
    // is linked behind D, and D blanks itself yet still ends the walk. The sweep then leaves B and
    // the newcomer.
    dispatcher.dispatch(event);
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"A", "B", "D"}));
    // Left in place, the action would subscribe the newcomer a second time and raise its count to
    // 2.
    b.action = nullptr;
    journal.calls.clear();
    dispatcher.dispatch(event);
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"B", "late"}));
    EXPECT_EQ(dispatcher.observerCount(ping), 2);
}

TEST(EventDispatcher, AnObserverMayDispatchFurtherEvents) {
    EventDispatcher dispatcher;
    Journal journal;
    Named outer(journal, "outer");
    Named inner(journal, "inner");
    int depth = 0;
    // The first two calls dispatch again before they unsubscribe, so the third, at depth 3, is the
    // first to reach the unsubscribe. Three walks are open then, and inner's entry is only
    // blanked; the outer walks pass over it, and the two later unsubscribes find nothing.
    outer.action = [&] {
        if (++depth < 3) {
            Ping again;
            dispatcher.dispatch(again);
        }
        dispatcher.unsubscribe(Ping::staticClassId(), &inner);
    };
    dispatcher.subscribe(Ping::staticClassId(), &outer);
    dispatcher.subscribe(Ping::staticClassId(), &inner);
    Ping event;
    dispatcher.dispatch(event);
    // The innermost call unsubscribed inner before any walk reached it.
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"outer", "outer", "outer"}));
    EXPECT_EQ(dispatcher.observerCount(Ping::staticClassId()), 1);
    // With the depth already past 3 there is no nested dispatch, so outer is called exactly once.
    depth = 10;
    journal.calls.clear();
    dispatcher.dispatch(event);
    EXPECT_EQ(journal.calls, std::vector<std::string>{"outer"});
}

TEST(EventDispatcher, EveryClassIdIsBelowTheBucketCount) {
    EventDispatcher dispatcher;
    EXPECT_GE(dispatcher.bucketCount(), eventClassCount());
    for (std::uint32_t id : {Ping::staticClassId(), Pong::staticClassId(), Quiet::staticClassId()})
        EXPECT_LT(id, dispatcher.bucketCount());
    // A class numbered after the dispatcher was built is served as well.
    Journal journal;
    Named a(journal, "A");
    // Taking a number now gives an id beyond the array that the dispatcher sized when it was
    // built, so the subscription has to grow it.
    const std::uint32_t later = nextEventClassId();
    EXPECT_TRUE(dispatcher.subscribe(later, &a));
    EXPECT_GT(dispatcher.bucketCount(), later);
    // Derives from EventBase directly, because TypedEvent would tie the id to the type, and here
    // it is a number taken at run time.
    struct Later : EventBase {
        explicit Later(std::uint32_t id) : id_(id) {}
        std::uint32_t classId() const override { return id_; }
        std::uint32_t id_;
    } event(later);
    dispatcher.dispatch(event);
    EXPECT_EQ(journal.calls, std::vector<std::string>{"A"});
}

TEST(EventDispatcher, DispatchesOnOtherThreadsWaitForTheRunningOne) {
    EventDispatcher dispatcher;
    struct Counter : EventObserver {
        void onEvent(EventBase&) override {
            // Not atomic: the dispatcher's lock is what keeps this right.
            const int seen = value;
            // Yielding between the read and the write widens the gap: if two calls overlapped,
            // both could store the same sum and the total would fall short of 4 * 200 = 800.
            std::this_thread::yield();
            value = seen + 1;
        }
        int value = 0;
    } counter;
    dispatcher.subscribe(Ping::staticClassId(), &counter);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                Ping event;
                dispatcher.dispatch(event);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(counter.value, 800);
}

TEST(EventDispatcher, TheGuardedFormKeepsMemoryReleasesOut) {
    ReleaseGuardedEventDispatcher dispatcher;
    struct Prober : EventObserver {
        void onEvent(EventBase&) override {
            // A release from another thread must wait until this dispatch is
            // over (not a measurement: it cannot finish early, however long
            // the pause).
            other = std::thread([this] {
                MemoryPressure::instance().release(1);
                released = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            releasedDuringDispatch = released.load();
        }
        std::thread other;
        std::atomic<bool> released{false};
        // Starts as true so that the test also fails if the observer is never called.
        bool releasedDuringDispatch = true;
    } prober;
    dispatcher.subscribe(Ping::staticClassId(), &prober);
    Ping event;
    dispatcher.dispatch(event);
    // Joining has to wait until the dispatch has returned. Inside onEvent it would deadlock, with
    // the release waiting for the lock that the dispatch holds. The thread must also be joined
    // before prober is destroyed, or the program terminates.
    prober.other.join();
    EXPECT_FALSE(prober.releasedDuringDispatch);
    EXPECT_TRUE(prober.released);
}

// --- Queued dispatch ------------------------------------------------------------

// Input events of the window layer, in miniature.
class Move : public TypedEvent<Move, TargetedEvent> {
public:
    using TypedEvent::TypedEvent;
};
class Press : public TypedEvent<Press, TargetedEvent> {
public:
    using TypedEvent::TypedEvent;
};
// Wheel overrides withAmount() to make a copy with the same two targets and a new amount. Press
// does not, which is why wheels add up in the accumulating test and presses are appended.
class Wheel : public TypedEvent<Wheel, TargetedEvent> {
public:
    using TypedEvent::TypedEvent;
    TargetedEvent* withAmount(std::int32_t amount) const override {
        return new Wheel(target(), secondTarget(), amount);
    }
};
class Paint : public TypedEvent<Paint, TargetedEvent> {
public:
    using TypedEvent::TypedEvent;
};

// Records what each dispatched event was: class letter, target, amount.
class Recorder : public EventObserver {
public:
    void onEvent(EventBase& event) override {
        // The cast holds only because the fixture subscribes the recorder to four classes that all
        // derive from TargetedEvent. An event with another base must not be sent here.
        auto& targeted = static_cast<TargetedEvent&>(event);
        const std::uint32_t id = event.classId();
        // Whatever is not a move, press or wheel becomes D, which here means Paint; P is already
        // taken by Press.
        const char letter = id == Move::staticClassId()    ? 'M'
                            : id == Press::staticClassId() ? 'P'
                            : id == Wheel::staticClassId() ? 'W'
                                                           : 'D';
        // A move to target 1 with amount 10 reads "M1:10". The second target is not written, so
        // events that differ only there look alike.
        seen.push_back(letter + std::to_string(targeted.target()) + ":" + std::to_string(targeted.amount()));
    }
    std::vector<std::string> seen;
};

class QueuedTest : public ::testing::Test {
protected:
    QueuedTest() {
        for (std::uint32_t id :
             {Move::staticClassId(), Press::staticClassId(), Wheel::staticClassId(), Paint::staticClassId()})
            queue.dispatcher().subscribe(id, &recorder);
    }
    // Returns everything recorded since the test began, including events processed before this
    // call.
    std::vector<std::string> drain() {
        while (queue.processOne()) {
        }
        return recorder.seen;
    }

    // The queue keeps a pointer to host, so host is declared first and is destroyed after it.
    testing::CountingPump host;
    EventQueue queue{&host};
    Recorder recorder;
};

TEST_F(QueuedTest, DeliversInPostingOrderOnePerCallAndWakesTheOwner) {
    EXPECT_FALSE(queue.processOne());
    std::thread poster([&] {
        queue.post(new Move(1, 0, 10));
        queue.post(nullptr);
        queue.post(new Press(1));
        queue.post(new Move(2));
    });
    // Joining before the checks makes the counts final. Four posts were made, but the null one
    // neither queues anything nor wakes the pump, which leaves 3 of each.
    poster.join();
    EXPECT_EQ(host.wakes(), 3u);
    EXPECT_EQ(queue.queuedCount(), 3u);
    EXPECT_TRUE(queue.processOne());
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"M1:10"});
    EXPECT_EQ(drain(), (std::vector<std::string>{"M1:10", "P1:0", "M2:0"}));
}

TEST_F(QueuedTest, ReplacingMergesWithTheNewestOfItsTargetUnlessARelatedEventIsInBetween) {
    const std::uint32_t press = Press::staticClassId();
    const std::uint32_t paint = Paint::staticClassId();
    queue.post(new Move(1, 0, 1));
    queue.post(new Move(2, 0, 1));
    queue.postReplacing(new Move(1, 0, 2), 0, press, paint);  // replaces M1:1 in place
    queue.post(new Press(2));
    queue.postReplacing(new Move(2, 0, 3), 0, press, paint);  // P2 stands between: append
    queue.post(new Press(3));                                 // another target: searched past
    queue.postReplacing(new Move(1, 0, 4), 0, press, paint);  // replaces M1:2
    // Only the five appended events wake the pump; the two that replaced a queued one did not.
    EXPECT_EQ(host.wakes(), 5u);
    EXPECT_EQ(drain(), (std::vector<std::string>{"M1:4", "M2:1", "P2:0", "M2:3", "P3:0"}));
}

TEST_F(QueuedTest, DroppingTrailingRemovesOnlyTheNewestRunOfTheClasses) {
    const std::uint32_t move = Move::staticClassId();
    const std::uint32_t wheel = Wheel::staticClassId();
    queue.post(new Move(1));
    queue.post(new Press(1));
    queue.post(new Move(2));
    queue.post(new Wheel(3));
    queue.post(new Move(4));
    // Going back from the newest, M4, W3 and M2 are dropped whatever their target. The press ends
    // the run, so M1 before it stays.
    queue.postDroppingTrailing(new Press(5), 0, move, wheel);
    EXPECT_EQ(drain(), (std::vector<std::string>{"M1:0", "P1:0", "P5:0"}));
}

TEST_F(QueuedTest, AccumulatingAddsAmountsAndAZeroSumRemovesTheEvent) {
    queue.post(new Press(9));
    queue.postAccumulating(new Wheel(1, 7, 3), 0);   // newest is a press: append
    queue.postAccumulating(new Wheel(1, 7, 2), 0);   // 5
    queue.postAccumulating(new Wheel(1, 8, 1), 0);   // other second target: append
    // With this sum gone, the wheel for second target 7 is the newest again, so the next post can
    // add to it: 5 + 4 = 9.
    queue.postAccumulating(new Wheel(1, 8, -1), 0);  // sums to 0: both gone
    queue.postAccumulating(new Wheel(1, 7, 4), 0);   // newest again W1/7: 9
    queue.postAccumulating(new Press(1, 7, 4), 0);   // does not add up: append
    queue.postAccumulating(new Press(1, 7, 4), 0);
    EXPECT_EQ(drain(), (std::vector<std::string>{"P9:0", "W1:9", "P1:4", "P1:4"}));
}

TEST_F(QueuedTest, ReplacingTheFirstOfAClassStopsAtTheStopClass) {
    const std::uint32_t paint = Paint::staticClassId();
    const std::uint32_t press = Press::staticClassId();
    queue.post(new Paint(1));
    queue.post(new Move(1));
    // The targets differ, so only the class decides here. The new event takes the old one's place
    // ahead of the move.
    queue.postReplacingFirst(new Paint(2), 0, paint, press);  // replaces Paint 1
    queue.post(new Press(1));
    // The search runs from the newest event backwards and meets the press before it could reach
    // Paint 2, which therefore stays as it is.
    queue.postReplacingFirst(new Paint(3), 0, paint, press);                  // press first: append
    queue.postReplacingFirst(new Paint(4), 0, paint, press);                  // replaces Paint 3
    queue.postReplacingFirst(new Move(5), 0, Wheel::staticClassId(), press);  // none: append
    EXPECT_EQ(drain(), (std::vector<std::string>{"D2:0", "M1:0", "P1:0", "D4:0", "M5:0"}));
}

TEST(EventQueue, DestroyingTheQueueDeletesWhatIsLeftAndLeavesThePump) {
    // Static, because the member functions of a local class cannot use the enclosing function's
    // automatic variables.
    static int alive = 0;
    struct Counted : TypedEvent<Counted> {
        Counted() { ++alive; }
        ~Counted() override { --alive; }
    };
    testing::CountingPump host;
    {
        EventQueue queue(&host);
        queue.post(new Counted);
        queue.post(new Counted);
        EXPECT_EQ(alive, 2);
        // Nobody subscribes to this class, yet processing still deletes the event, so the count
        // drops to 1.
        EXPECT_TRUE(queue.processOne());
        EXPECT_EQ(alive, 1);
        queue.post(new Counted);
        EXPECT_EQ(host.wakes(), 3u);
    }
    // Two events were still queued when the scope ended, and the queue's destructor deleted both.
    EXPECT_EQ(alive, 0);
    // The queue left the pump: a step finds nothing to run.
    EXPECT_FALSE(host.pumpOnce(0));
}

}  // namespace
}  // namespace os
