// The friendship requests manager over a recording sender and a real
// pending table on a clock that moves only when told.  The test thread is
// the application thread: the fake application delivers the change events
// and the error boxes when the test pumps it.
#include "services/friends/service/FriendshipRequestsManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/FakeApplication.h"
#include "base/text/Encoding.h"
#include "services/friends/service/FriendsServiceUi.h"
#include "services/friends/testing/RecordingFriendsSender.h"

namespace services {
namespace {

constexpr std::int32_t kMessage45 = FriendshipRequestsManager::kNotificationMessage;

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// Leaves requestId at its default, as for a record that comes from the server and not from
// sendRequest.
FriendshipRequest record(std::int32_t userId, std::int32_t direction, std::int32_t status,
                         const char16_t* name = u"someone") {
    FriendshipRequest made;
    made.userId = userId;
    made.direction = direction;
    made.status = status;
    made.name = name;
    made.text = u"hello";
    return made;
}

// Collects the error texts in the order shown; the other two questions are answered with false.
class BoxUi final : public FriendsServiceUi {
public:
    void showError(const os::String& text) override { boxes.push_back(utf8(text)); }
    bool showFriendsError(const os::String&, bool) override { return false; }
    bool askRetry(const os::String&) override { return false; }
    std::vector<std::string> boxes;
};

// A plain int is enough, since the events are delivered on the test thread when it calls
// application.deliver().
class ChangeCounter final : public FriendshipRequestsListener {
public:
    void onChanged() override { ++changes; }
    int changes = 0;
};

// Stands for the service: writes "kind:code" for what no own handler took.
class DefaultHandler final : public PendingRequestHandler {
public:
    bool onResult(PendingRequest& request, std::int32_t code) override {
        // Results may be resolved on a thread other than the one that reads them, hence the lock
        // around the list.
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back(std::to_string(request.kind()) + ":" + std::to_string(code));
        return true;
    }
    std::mutex lock;
    std::vector<std::string> seen;
};

class FriendshipRequestsTest : public ::testing::Test {
protected:
    // The constructor body runs once all members exist, and the destructor body before any of them
    // goes. The listener is declared after the manager and so destroyed first, which is why it
    // must be removed here.
    FriendshipRequestsTest() { manager.addListener(&listener); }
    ~FriendshipRequestsTest() override { manager.removeListener(&listener); }

    // "user:direction/status" per record, in user order.
    std::vector<std::string> records() {
        std::vector<std::string> found;
        // The iterator holds the table lock until this helper returns, so a caller can use the
        // manager again straight afterwards.
        std::unique_ptr<FriendshipRequestIterator> walk = manager.createIterator();
        while (const FriendshipRequest* next = walk->next())
            found.push_back(std::to_string(next->userId) + ":" + std::to_string(next->direction) + "/" +
                            std::to_string(next->status));
        // Sorted because the table promises no order. The sort compares text, not numbers, so user
        // 50 comes before user 7 in the expected lists.
        std::sort(found.begin(), found.end());
        return found;
    }
    // Counts messages since the fixture was built, so a test that posts several times compares
    // with an earlier count.
    std::size_t posted45() {
        const std::vector<std::int32_t> ids = application.postedIds();
        return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), kMessage45));
    }
    // The server's result for a request, as the service hands it on.
    void answerWith(std::uint32_t requestId, std::int32_t code) {
        PendingRequestRef request = table.take(requestId, PendingRequestTable::kAnyKind);
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(request);
        table.resolve(*request, code);
    }

    os::testing::FakeApplication application;
    os::DateTime clock = os::DateTime::fromFields(2026, 3, 14, 12, 0, 0, 0, true);
    DefaultHandler service;
    // The table asks the lambda for the time, so assigning to clock is all it takes to move time
    // forward.
    PendingRequestTable table{&service, [this] { return clock; }};
    testing::RecordingFriendsSender sender{table};
    BoxUi ui;
    FriendshipRequestsManager manager{sender, table, ui};
    ChangeCounter listener;
};

TEST_F(FriendshipRequestsTest, ANewIncomingRequestIsCountedQueuedAndAnnouncedWithMessage45) {
    // User 5 arrives as a current record and is only stored; user 7 arrives as added, so it is
    // stored and queued. The count is 1 because the request of user 5 is outgoing.
    manager.onFriendshipRequests({record(5, 1, 0)}, {record(7, 0, 0, u"Anna")}, {});

    EXPECT_EQ(manager.unansweredCount(), 1);
    EXPECT_EQ(posted45(), 1u);
    EXPECT_EQ(listener.changes, 0) << "events reach the screens on the application thread only";
    application.deliver();
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(records(), (std::vector<std::string>{"5:1/0", "7:0/0"}));

    FriendshipRequest taken;
    ASSERT_TRUE(manager.takeNotification(taken));
    EXPECT_EQ(taken.userId, 7);
    EXPECT_EQ(utf8(taken.name), "Anna");
    // Records from an update keep the default of -1, so they are not mistaken for a request sent
    // under a real id.
    EXPECT_EQ(taken.requestId, -1);
    EXPECT_FALSE(manager.takeNotification(taken)) << "the current records are not news";
}

TEST_F(FriendshipRequestsTest, OnlyNewsOfAWaitingIncomingOrAnAnsweredOutgoingRequestAreQueued) {
    struct Case {
        std::int32_t direction;
        std::int32_t status;
        bool queued;
    };
    // All six pairs of direction and status used here; only 0/0, 1/1 and 1/2 count as news.
    const Case cases[] = {{0, 0, true},  {0, 1, false}, {0, 2, false},
                          {1, 0, false}, {1, 1, true},  {1, 2, true}};
    std::int32_t user = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + "/" + std::to_string(c.status));
        const std::size_t before = posted45();
        // Each case gets a user of its own, 11 to 16, so no record replaces another.
        manager.onFriendshipRequests({}, {record(++user, c.direction, c.status)}, {});
        FriendshipRequest taken;
        // Taking the entry also empties the queue for the next case. An entry left behind would
        // make the manager post message 45 even for a record that is not queued, and the count
        // check below would fail.
        ASSERT_EQ(manager.takeNotification(taken), c.queued);
        if (c.queued) {
            EXPECT_EQ(taken.userId, user);
        }
        EXPECT_EQ(posted45(), before + (c.queued ? 1u : 0u));
    }
    // The queue keeps the oldest first.
    manager.onFriendshipRequests({}, {record(1, 0, 0), record(2, 1, 2)}, {});
    FriendshipRequest first, second;
    ASSERT_TRUE(manager.takeNotification(first));
    ASSERT_TRUE(manager.takeNotification(second));
    EXPECT_EQ(first.userId, 1);
    EXPECT_EQ(second.userId, 2);
}

TEST_F(FriendshipRequestsTest, EachUserHasOneRecordWhateverSetItLast) {
    // Within one update: current, then new, then the removed ids.
    manager.onFriendshipRequests({record(7, 0, 0), record(8, 0, 0), record(9, 0, 0)}, {record(7, 1, 1)}, {8});
    EXPECT_EQ(records(), (std::vector<std::string>{"7:1/1", "9:0/0"}));
    EXPECT_EQ(manager.unansweredCount(), 1);

    // A request the user sends replaces the incoming one.
    manager.sendRequest(9, u"Bob", u"let us drive");
    EXPECT_EQ(records(), (std::vector<std::string>{"7:1/1", "9:1/0"}));
    EXPECT_EQ(manager.unansweredCount(), 0);
    // This iterator keeps the table locked to the end of the test, so the remaining checks go
    // through it and not through the manager.
    std::unique_ptr<FriendshipRequestIterator> walk = manager.createIterator();
    const FriendshipRequest* sent = walk->find(9);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(utf8(sent->name), "Bob");
    EXPECT_EQ(utf8(sent->text), "let us drive");
    // This is the first packet the sender gives an id to in this test; the updates from the server
    // use none.
    EXPECT_EQ(sent->requestId, static_cast<std::int32_t>(testing::RecordingFriendsSender::kFirstId));
    EXPECT_EQ(walk->find(8), nullptr);
}

TEST_F(FriendshipRequestsTest, AnswersAndWithdrawalsGoOutAndChangeTheTableAtOnce) {
    // Users 1 and 2 wait for an answer; user 3 is an outgoing request and does not count.
    manager.onFriendshipRequests({record(1, 0, 0), record(2, 0, 0), record(3, 1, 0)}, {}, {});
    ASSERT_EQ(manager.unansweredCount(), 2);

    manager.answer(1, true);
    EXPECT_EQ(manager.unansweredCount(), 1);
    manager.answer(2, false);
    EXPECT_EQ(manager.unansweredCount(), 0);
    manager.withdraw(3);
    // There is no record for user 4: the answer still goes out, but the table gains nothing.
    manager.answer(4, true);
    EXPECT_EQ(records(), (std::vector<std::string>{"1:0/1"})) << "accepted stays, rejected and withdrawn go";

    // A line holds the action, the user, for answers the value sent (0 accepts, 1 rejects), and
    // then kind/timeout.
    EXPECT_EQ(sender.lines(), (std::vector<std::string>{"answer 1 0 4/15", "answer 2 1 4/15",
                                                        "cancel 3 6/180", "answer 4 0 4/15"}));
    const std::vector<PendingRequestHandler*> handlers = sender.handlers();
    EXPECT_EQ(std::count(handlers.begin(), handlers.end(), nullptr), 4) << "the service alone decides these";
    EXPECT_EQ(table.size(), 4u);

    // Their failures reach the service directly.
    answerWith(100, 40);
    EXPECT_EQ(service.seen, (std::vector<std::string>{"4:40"}));
}

TEST_F(FriendshipRequestsTest, RefusalsOfANewRequestAreExplainedOrLeftToTheService) {
    struct Case {
        std::int32_t code;
        const char* box;   // null: nothing shown
        bool kept;         // the outgoing record stays
        const char* left;  // what the service is left with, null: nothing
    };
    // The codes fall into three groups: explained ones show a box and drop the record, 32 keeps it
    // silently, and 40 and 0 go on to the service. Of those two only 0 keeps the record.
    const Case cases[] = {
        {30, "The user is already your friend.", false, nullptr},
        {31, "The user has already sent you a friendship request.", false, nullptr},
        {32, nullptr, true, nullptr},
        {33, "The user has already rejected your request.", false, nullptr},
        {34, "You have been sending too much requests lately. Please wait a little before sending more.",
         false, nullptr},
        {35, "You have too many friends. Please upgrade your Orvalis.Friends account.", false, nullptr},
        {40, nullptr, false, "5:40"},
        {0, nullptr, true, "5:0"},
    };
    // A waiting incoming request stays in the table throughout, to show that refusals of outgoing
    // requests do not touch the count.
    manager.onFriendshipRequests({record(50, 0, 0)}, {}, {});
    // Each round sends exactly one request, so stepping this by one keeps it on the id of the
    // latest.
    std::uint32_t requestId = testing::RecordingFriendsSender::kFirstId;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The record that code 32 kept is replaced by the next round's request to the same user.
        // The refusal with 33 must therefore match the new id to remove it.
        manager.sendRequest(7, u"Anna", u"hi");
        // Flushes the change event left from the first update, so that the counters cleared below
        // see this round alone.
        application.deliver();
        listener.changes = 0;
        ui.boxes.clear();
        service.seen.clear();

        answerWith(requestId++, c.code);
        EXPECT_TRUE(ui.boxes.empty()) << "shown on the application thread only";
        application.deliver();
        if (c.box != nullptr) {
            EXPECT_EQ(ui.boxes, (std::vector<std::string>{c.box}));
            EXPECT_EQ(listener.changes, 1);
        } else {
            EXPECT_TRUE(ui.boxes.empty());
            EXPECT_EQ(listener.changes, 0);
        }
        EXPECT_EQ(records(), c.kept ? (std::vector<std::string>{"50:0/0", "7:1/0"})
                                    : (std::vector<std::string>{"50:0/0"}));
        EXPECT_EQ(service.seen,
                  c.left != nullptr ? std::vector<std::string>{c.left} : std::vector<std::string>{});
        // Still the one request from user 50, whether or not the outgoing record was kept.
        EXPECT_EQ(manager.unansweredCount(), 1);
    }
    EXPECT_EQ(sender.lines().front(), "request 7 hi 5/180");
    EXPECT_EQ(sender.handlers().front(), &manager);
}

// The talk thread may resolve the request before sendRequest has stored
// its record: the refused record is not stored after its refusal.
TEST_F(FriendshipRequestsTest, ARefusalThatComesBeforeTheRecordIsStoredStillRemovesIt) {
    // The hook answers while the send is still under way, so onResult finds no record for the id
    // and notes it for sendRequest, which then stores nothing.
    sender.answered = [this](std::uint32_t requestId) { answerWith(requestId, 33); };
    manager.sendRequest(7, u"Anna", u"hi");
    // Code 32 skips the removal step altogether, so no id is noted and the record is stored as
    // usual.
    sender.answered = [this](std::uint32_t requestId) { answerWith(requestId, 32); };
    manager.sendRequest(8, u"Bob", u"hi");
    sender.answered = nullptr;
    application.deliver();
    EXPECT_EQ(records(), (std::vector<std::string>{"8:1/0"})) << "32 keeps its record";
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"The user has already rejected your request."}));

    // A request refused later is removed as usual.
    manager.sendRequest(9, u"Carl", u"hi");
    EXPECT_EQ(records(), (std::vector<std::string>{"8:1/0", "9:1/0"}));
    // The third request of this test, hence the first id plus 2. Its record is already stored, so
    // onResult finds and erases it directly.
    answerWith(testing::RecordingFriendsSender::kFirstId + 2, 40);
    EXPECT_EQ(records(), (std::vector<std::string>{"8:1/0"}));
}

TEST_F(FriendshipRequestsTest, ANewRequestWithoutAnswerTimesOutAfter180SecondsAndGoes) {
    manager.sendRequest(7, u"Anna", u"hi");
    clock = clock.addSeconds(180);
    // At exactly 180 seconds the request is not yet overdue; one second more and the sweep
    // resolves it.
    EXPECT_EQ(table.sweep(), 0u);
    clock = clock.addSeconds(1);
    EXPECT_EQ(table.sweep(), 1u);
    EXPECT_TRUE(records().empty());
    // The timeout arrives as code 255, which has no text: the manager removes the record and
    // leaves the rest to the service.
    EXPECT_EQ(service.seen, (std::vector<std::string>{"5:255"}));
    application.deliver();
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(FriendshipRequestsTest, OnlyNewRequestsAreItsToExplain) {
    // Built by hand with the manager as handler, because answer() registers none. Code 31 has a
    // text, so only the check of the kind can keep the box away.
    PendingRequestRef answer(
        new PendingRequest(FriendshipRequestsManager::kAnswerKind, 3, os::DateTime(), &manager));
    EXPECT_FALSE(manager.onResult(*answer, 31));
    application.deliver();
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(FriendshipRequestsTest, ResetEmptiesTheTableAndKeepsTheNotifications) {
    FriendshipRequest taken;
    EXPECT_FALSE(manager.takeNotification(taken)) << "empty at first";
    manager.onFriendshipRequests({}, {record(1, 0, 0), record(2, 0, 0)}, {});
    ASSERT_EQ(manager.unansweredCount(), 2);

    // Removes the record of user 1 but not its queued notification, which the check after the
    // reset relies on.
    manager.forgetUser(1);
    EXPECT_EQ(manager.unansweredCount(), 1);
    EXPECT_EQ(records(), (std::vector<std::string>{"2:0/0"}));

    manager.reset();
    EXPECT_EQ(manager.unansweredCount(), 0);
    EXPECT_TRUE(records().empty());
    ASSERT_TRUE(manager.takeNotification(taken));
    EXPECT_EQ(taken.userId, 1) << "a forgotten user's notification stays too";
    // One notification, that of user 2, is still queued here, so the clear has something to
    // remove.
    manager.clearNotifications();
    EXPECT_FALSE(manager.takeNotification(taken));
}

// A screen's iterator holds the table: an update on the talk thread waits
// for it and goes on once the screen lets go.
TEST_F(FriendshipRequestsTest, AnIteratorHoldsOffUpdatesUntilItIsDestroyed) {
    manager.onFriendshipRequests({record(1, 0, 0)}, {}, {});
    // Written by the talk thread and read here without a lock, hence atomic.
    std::atomic<bool> done{false};
    std::unique_ptr<FriendshipRequestIterator> walk = manager.createIterator();
    std::thread talk([&] {
        manager.onFriendshipRequests({}, {record(2, 0, 0)}, {});
        done = true;
    });
    // Gives the thread time to reach the table lock. If it starts late the check below still
    // holds, so a slow machine cannot make it fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    ASSERT_NE(walk->next(), nullptr);
    // Only user 1 is seen: the record of user 2 cannot enter while the walk is alive.
    EXPECT_EQ(walk->next(), nullptr) << "the table is as it was";
    // Destroying the iterator is what releases the lock and lets the update continue.
    walk.reset();
    // Polls up to a limit instead of sleeping for a fixed time, so the test normally ends soon
    // after the update does.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(done.load());
    talk.join();
    // Read after the join, when both the first record and the delayed one are in the table.
    EXPECT_EQ(manager.unansweredCount(), 2);
}

}  // namespace
}  // namespace services
