// Counted forwarding subscriptions: a pair subscribed twice forwards until
// its second unsubscribe, each event arrives once on the owner's queue as a
// copy (with its value), a pair never subscribed is ignored, two sources
// keep two records, and an owner going away leaves no forwarder behind.
#include "screens/mapscreen/controls/EventForwarding.h"

#include <gtest/gtest.h>

#include <vector>

namespace screens {
namespace {

// What the owner's own dispatcher delivered.
struct ForwardedLog {
    // Values in order of delivery, so a test can check both the copies and their sequence.
    std::vector<std::int32_t> values;
    std::int32_t signals = 0;
    void onValue(ForwardedEvent1& event) { values.push_back(event.value); }
    void onSignal(ForwardedEvent2&) { ++signals; }
};

// Two sources feed one owner, and the handlers listen on the owner's dispatcher rather than on the
// sources. What reaches the log has therefore passed through the forwarder and the queue.
class EventForwardingTest : public ::testing::Test {
protected:
    EventForwardingTest()
        : valueHandler_(&owner_.dispatcher(), &log_, &ForwardedLog::onValue),
          signalHandler_(&owner_.dispatcher(), &log_, &ForwardedLog::onSignal) {}

    // The event lives on this function's stack and is gone when it returns. A later pump() can
    // still deliver the value because the queue holds a copy.
    void raise(os::EventDispatcher& source, std::int32_t value) {
        ForwardedEvent1 event(value);
        source.dispatch(event);
    }
    // Runs the owner's queue dry; the events delivered.
    std::int32_t pump() {
        std::int32_t n = 0;
        while (owner_.processOne()) ++n;
        return n;
    }

    // The sources are declared before the owner, so they are destroyed after it; the owner's
    // destructor still calls them to unsubscribe. The handlers come last and go first, before the
    // log and the owner's dispatcher they were given.
    os::EventDispatcher first_;
    os::EventDispatcher second_;
    EventForwardingOwner owner_;
    ForwardedLog log_;
    os::EventMethodHandler<ForwardedEvent1, ForwardedLog> valueHandler_;
    os::EventMethodHandler<ForwardedEvent2, ForwardedLog> signalHandler_;
};

TEST_F(EventForwardingTest, APairSubscribedTwiceForwardsUntilItsSecondUnsubscribe) {
    ASSERT_TRUE(owner_.subscribe<ForwardedEvent1>(first_));
    ASSERT_TRUE(owner_.subscribe<ForwardedEvent1>(first_));
    EXPECT_EQ(owner_.recordCount(), 1u);
    EXPECT_EQ(owner_.subscriptionCount(first_, ForwardedEvent1::staticClassId()), 2);
    EXPECT_EQ(first_.observerCount(ForwardedEvent1::staticClassId()), 1) << "one forwarder per pair";
    raise(first_, 42);
    // The log stays empty until pump() runs, which shows that dispatching at the source does not
    // call the owner's handlers directly.
    EXPECT_TRUE(log_.values.empty()) << "nothing runs on the source's thread but the copy";
    EXPECT_EQ(pump(), 1) << "each event is queued once";
    EXPECT_EQ(log_.values, std::vector<std::int32_t>{42}) << "the value is copied";

    owner_.unsubscribe<ForwardedEvent1>(first_);
    // The count went from 2 to 1, so this event is still forwarded; the value 9 raised after the
    // second unsubscribe is not.
    raise(first_, 7);
    EXPECT_EQ(pump(), 1) << "one unsubscribe of two keeps the forwarding";
    owner_.unsubscribe<ForwardedEvent1>(first_);
    EXPECT_EQ(owner_.recordCount(), 0u);
    EXPECT_EQ(first_.observerCount(ForwardedEvent1::staticClassId()), 0);
    raise(first_, 9);
    EXPECT_EQ(pump(), 0) << "the second unsubscribe ends it";
    EXPECT_EQ(log_.values, (std::vector<std::int32_t>{42, 7}));
}

TEST_F(EventForwardingTest, AnUnknownPairIsIgnoredAndEachTypeAndSourceCountsApart) {
    owner_.unsubscribe<ForwardedEvent1>(first_);
    EXPECT_EQ(owner_.recordCount(), 0u);
    ASSERT_TRUE(owner_.subscribe<ForwardedEvent1>(first_));
    ASSERT_TRUE(owner_.subscribe<ForwardedEvent1>(second_));
    ASSERT_TRUE(owner_.subscribe<ForwardedEvent2>(first_));
    EXPECT_EQ(owner_.recordCount(), 3u);
    // Here the source is known but the type is not; in the next call both are known, but never as
    // a pair.
    owner_.unsubscribe<ForwardedEvent3>(first_);
    owner_.unsubscribe<ForwardedEvent2>(second_);
    EXPECT_EQ(owner_.recordCount(), 3u) << "pairs without a record change nothing";

    raise(first_, 1);
    raise(second_, 2);
    ForwardedEvent2 signal;
    first_.dispatch(signal);
    second_.dispatch(signal);
    // Five things could be expected from four dispatches and three records, but just the values 1
    // and 2 and the first source's signal arrive.
    EXPECT_EQ(pump(), 3);
    EXPECT_EQ(log_.values, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(log_.signals, 1) << "the second source's signals are not subscribed";

    owner_.unsubscribe<ForwardedEvent1>(first_);
    raise(second_, 3);
    EXPECT_EQ(pump(), 1) << "the other source's record is independent";
    EXPECT_EQ(owner_.subscriptionCount(second_, ForwardedEvent1::staticClassId()), 1);
}

TEST(EventForwardingOwnerEnd, AnOwnerGoingAwayLeavesNoForwarderAtItsSources) {
    os::EventDispatcher source;
    {
        // The inner scope ends the owner while the source lives on, so the counts below are read
        // after the destructor has run.
        EventForwardingOwner owner;
        ASSERT_TRUE(owner.subscribe<ForwardedEvent3>(source));
        ASSERT_TRUE(owner.subscribe<ForwardedEvent4>(source));
    }
    EXPECT_EQ(source.observerCount(ForwardedEvent3::staticClassId()), 0);
    EXPECT_EQ(source.observerCount(ForwardedEvent4::staticClassId()), 0);
    ForwardedEvent3 event(5);
    source.dispatch(event);  // would reach a deleted forwarder
}

}  // namespace
}  // namespace screens
