/*
 * Drives the queue through a fake application that records posted messages and delivers them on
 * request, so each test decides when an item runs. Items write their runs and deletions into a
 * journal, which separates an item that ran from one that was merely deleted. The tests cover
 * posting from a worker, posting from inside an item, destruction with items waiting, and use
 * without an application.
 */
#include "base/threads/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/testing/FakeApplication.h"

namespace os {
namespace {

using testing::FakeApplication;

struct Journal {
    std::vector<std::string> runs;
    std::vector<std::string> deleted;
};

// Refers to the journal instead of owning it, so the journal must still exist when the item is
// deleted, not just when it runs.
class Item : public Functor {
public:
    Item(Journal& journal, std::string name, MainThreadQueue* repost = nullptr)
        : journal_(journal), name_(std::move(name)), repost_(repost) {}
    ~Item() override { journal_.deleted.push_back(name_); }
    void invoke(std::int32_t, std::intptr_t) override {
        journal_.runs.push_back(name_);
        // The follow-up gets no queue of its own, so the chain ends after one step: "A" posts
        // "A'", which posts nothing.
        if (repost_ != nullptr) repost_->post(new Item(journal_, name_ + "'"));
    }

private:
    Journal& journal_;
    std::string name_;
    MainThreadQueue* repost_;
};

TEST(MainThreadQueue, RunsItemsFromAWorkerInOrderOnePerMessage) {
    FakeApplication application;
    std::unique_ptr<MainThreadQueue> queue;
    MainThreadQueue::create(queue);
    const std::int32_t id = queue->messageId();
    EXPECT_EQ(id, -1000);
    Journal journal;
    std::thread worker([&] {
        queue->post(new Item(journal, "A"));
        queue->post(nullptr);
        queue->post(new Item(journal, "B"));
        queue->post(new Item(journal, "C"));
    });
    worker.join();
    // Four calls to post give three messages, since the null item posts none.
    EXPECT_EQ(application.postedIds(), (std::vector<std::int32_t>{id, id, id}));
    for (const testing::PostedMessage& message : application.posted()) EXPECT_EQ(message.parameter, 0);
    EXPECT_TRUE(journal.runs.empty());

    ASSERT_TRUE(application.deliverOne());
    EXPECT_EQ(journal.runs, std::vector<std::string>{"A"});
    EXPECT_EQ(journal.deleted, std::vector<std::string>{"A"});
    EXPECT_EQ(application.deliver(), 2u);
    EXPECT_EQ(journal.runs, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(journal.deleted, (std::vector<std::string>{"A", "B", "C"}));

    // A message with no item left, another id or the flag set does nothing.
    queue->invoke(id, 0);
    queue->post(new Item(journal, "D"));
    queue->invoke(id - 1, 0);
    queue->invoke(id, 1);
    // D survives both calls: the first had the wrong id, the second a set flag.
    EXPECT_EQ(queue->pendingCount(), 1u);
    EXPECT_EQ(journal.runs.size(), 3u);
    application.deliver();
    EXPECT_EQ(journal.runs.back(), "D");
}

TEST(MainThreadQueue, AnItemMayPostFurtherItems) {
    FakeApplication application;
    MainThreadQueue queue;
    Journal journal;
    queue.post(new Item(journal, "A", &queue));
    // The message that A posts while it runs is delivered within the same call, hence 2.
    EXPECT_EQ(application.deliver(), 2u);
    EXPECT_EQ(journal.runs, (std::vector<std::string>{"A", "A'"}));
}

TEST(MainThreadQueue, DestroyingTheQueueDeletesWhatNeverRanAndFreesItsId) {
    FakeApplication application;
    Journal journal;
    auto* first = new MainThreadQueue;
    MainThreadQueue second;
    EXPECT_EQ(first->messageId(), -1000);
    // Ids count downwards while earlier ones are taken.
    EXPECT_EQ(second.messageId(), -1001);
    first->post(new Item(journal, "X"));
    first->post(new Item(journal, "Y"));
    delete first;
    EXPECT_TRUE(journal.runs.empty());
    EXPECT_EQ(journal.deleted, (std::vector<std::string>{"X", "Y"}));
    // Its messages still queued reach no one; its id is free again.
    EXPECT_EQ(application.deliver(), 2u);
    EXPECT_TRUE(journal.runs.empty());
    MainThreadQueue third;
    // The second queue still holds -1001, so the id released by the first is handed out again.
    EXPECT_EQ(third.messageId(), -1000);
}

TEST(MainThreadQueue, WithoutAnApplicationItemsWaitToBeDeleted) {
    ASSERT_EQ(ApplicationBaseSeam::instance(), nullptr);
    Journal journal;
    {
        MainThreadQueue queue;
        EXPECT_EQ(queue.messageId(), 0);
        queue.post(new Item(journal, "A"));
        // The id matches the queue's own 0 and the flag is clear, yet the item must not run.
        queue.invoke(0, 0);
    }
    EXPECT_TRUE(journal.runs.empty());
    EXPECT_EQ(journal.deleted, std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace os
