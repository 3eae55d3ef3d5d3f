/*
 * Tests the notifier against a FakeApplication, which keeps posted messages until a test delivers
 * them, so queued and delivered states can be checked apart. Text listeners and the destructors of
 * text events write to one Journal, whose line order shows who was called and when the event was
 * deleted. The application is created before the notifier, because the notifier registers its
 * message in its constructor.
 */
#include "services/notify/AsyncNotifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/FakeApplication.h"

namespace services {
namespace {

// Listeners and events keep a reference to it, so it is declared before the notifier: the
// notifier's destructor may delete queued events, and those still write their line.
struct Journal {
    std::vector<std::string> lines;
};

class Listener {
public:
    Listener(Journal& journal, std::string name) : journal_(journal), name_(std::move(name)) {}
    void onText(const std::string& text) { journal_.lines.push_back(name_ + ":" + text); }

private:
    Journal& journal_;
    std::string name_;
};

// Says when it is deleted, so the tests see who owns an event.
class TextEvent final : public ListenerEvent<Listener> {
public:
    TextEvent(Journal& journal, std::string text) : journal_(journal), text_(std::move(text)) {}
    ~TextEvent() override { journal_.lines.push_back("deleted " + text_); }

protected:
    // Reached through ListenerEvent, which casts the void pointer back to Listener; the pointer
    // registered must therefore have been a Listener pointer.
    void deliver(Listener& listener) override { listener.onText(text_); }

private:
    Journal& journal_;
    std::string text_;
};

// Runs an action the first time it is delivered, then behaves as a listener.
class ActingListener {
public:
    explicit ActingListener(std::function<void()> action) : action_(std::move(action)) {}
    std::function<void()> action_;
};

// The cast is unchecked, so this event may reach ActingListener objects only. The test that adds a
// plain Listener during a delivery relies on the newcomer being passed over.
class ActingEvent final : public AsyncEvent {
public:
    void deliverTo(void* listener) override { static_cast<ActingListener*>(listener)->action_(); }
};

TEST(AsyncNotifierTest, DeliversOneEventPerMessageInPostingOrderThenDeletesIt) {
    os::testing::FakeApplication application;
    Journal journal;
    AsyncNotifier notifier;
    Listener first(journal, "1"), second(journal, "2");
    notifier.addListener(&first);
    notifier.addListener(&second);
    notifier.addListener(&first);  // once only

    // Posting from a second thread shows that the events wait for the thread that delivers the
    // messages.
    std::thread worker([&] {
        for (const char* text : {"A", "B", "C"}) notifier.post(new TextEvent(journal, text));
    });
    // After the join all three posts are done, so the count of 3 does not depend on timing.
    worker.join();
    EXPECT_EQ(notifier.queuedCount(), 3u);

    // One message takes one event: B and C stay queued, and A is deleted after both listeners had
    // it.
    ASSERT_TRUE(application.deliverOne());
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"1:A", "2:A", "deleted A"}));
    EXPECT_EQ(application.deliver(), 2u);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"1:A", "2:A", "deleted A", "1:B", "2:B", "deleted B",
                                                       "1:C", "2:C", "deleted C"}));
}

TEST(AsyncNotifierTest, WithoutListenersAnEventIsDeletedAtOnce) {
    os::testing::FakeApplication application;
    Journal journal;
    AsyncNotifier notifier;
    notifier.post(new TextEvent(journal, "A"));
    EXPECT_EQ(journal.lines, std::vector<std::string>{"deleted A"});
    // The event was dropped before post reached the queue, so no message was asked for either.
    EXPECT_TRUE(application.posted().empty());

    // A listener that left again clears the flag as well.
    Listener one(journal, "1");
    notifier.addListener(&one);
    notifier.removeListener(&one);
    notifier.post(new TextEvent(journal, "B"));
    EXPECT_EQ(journal.lines.back(), "deleted B");
    EXPECT_TRUE(application.posted().empty());
    notifier.post(nullptr);
}

TEST(AsyncNotifierTest, AnEventWhoseListenersLeftBeforeItsMessageIsDeletedUndelivered) {
    os::testing::FakeApplication application;
    Journal journal;
    AsyncNotifier notifier;
    Listener one(journal, "1");
    notifier.addListener(&one);
    notifier.post(new TextEvent(journal, "A"));
    // The flag was still set when A was posted, so A is in the queue. Removing the listener does
    // not touch the queue; the message later finds an empty listener list and the event is just
    // deleted.
    notifier.removeListener(&one);
    application.deliver();
    EXPECT_EQ(journal.lines, std::vector<std::string>{"deleted A"});
}

TEST(AsyncNotifierTest, AListenerRemovedDuringADeliveryIsNotCalledAndOneAddedWaits) {
    os::testing::FakeApplication application;
    Journal journal;
    AsyncNotifier notifier;
    Listener late(journal, "late");
    std::vector<std::string> calls;
    // The first action needs the second listener, which is created after it. The lambda captures
    // this variable by reference, so it has to be set before the delivery.
    ActingListener* second = nullptr;
    ActingListener first([&] {
        calls.push_back("first");
        // Both calls change the list in the middle of a delivery whose snapshot is first and
        // second. The second is in the snapshot but no longer registered; late is registered but
        // not in the snapshot. Neither is called.
        notifier.removeListener(second);
        notifier.addListener(&late);
    });
    ActingListener secondListener([&] { calls.push_back("second"); });
    second = &secondListener;
    notifier.addListener(&first);
    notifier.addListener(second);

    notifier.post(new ActingEvent);
    application.deliver();
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    EXPECT_TRUE(journal.lines.empty());
}

TEST(AsyncNotifierTest, ForeignMessagesAndANonZeroParameterLeaveTheQueueAlone) {
    os::testing::FakeApplication application;
    Journal journal;
    Listener one(journal, "1");
    {
        AsyncNotifier notifier;
        notifier.addListener(&one);
        notifier.post(new TextEvent(journal, "A"));
        // The right id with parameter 1, then a wrong id with parameter 0, so each check is tested
        // by itself.
        notifier.invoke(notifier.messageId(), 1);
        notifier.invoke(notifier.messageId() - 1, 0);
        EXPECT_EQ(notifier.queuedCount(), 1u);
        EXPECT_TRUE(journal.lines.empty());
        notifier.post(new TextEvent(journal, "B"));
    }
    // Destroyed with two events queued: both deleted, neither delivered.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"deleted A", "deleted B"}));
    // Their messages find no handler any more.
    application.deliver();
    EXPECT_EQ(journal.lines.size(), 2u);
}

TEST(AsyncNotifierTest, WithoutAnApplicationEventsWaitAndAreDeletedWithTheNotifier) {
    Journal journal;
    Listener one(journal, "1");
    {
        AsyncNotifier notifier;
        EXPECT_EQ(notifier.messageId(), 0);
        notifier.addListener(&one);
        notifier.post(new TextEvent(journal, "A"));
        EXPECT_EQ(notifier.queuedCount(), 1u);
        // Id and parameter both match the unbound notifier's values, so only the test for id 0
        // keeps the event in the queue.
        notifier.invoke(0, 0);
        EXPECT_EQ(notifier.queuedCount(), 1u);
    }
    EXPECT_EQ(journal.lines, std::vector<std::string>{"deleted A"});
}

}  // namespace
}  // namespace services
