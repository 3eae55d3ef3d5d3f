#include "base/system/ApplicationBaseSeam.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "base/system/Functor.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/RefusingHeap.h"
#include "base/text/String.h"

namespace os {
namespace {

using testing::FakeApplication;
using testing::RefusingHeap;

struct Handler : Functor {
    void invoke(std::int32_t id, std::intptr_t flag) override { calls.push_back({id, flag}); }
    std::vector<std::pair<std::int32_t, std::intptr_t>> calls;
};

TEST(ApplicationBaseSeam, RegisteredMessagesCountDownAndFreedIdsComeBack) {
    FakeApplication application;
    Handler a, b, c;
    std::int32_t idA = application.registerMessage(&a);
    std::int32_t idB = application.registerMessage(&b);
    EXPECT_EQ(idA, -1000);
    EXPECT_EQ(idB, -1001);

    EXPECT_TRUE(application.runRegisteredMessage(idB, 1));
    EXPECT_EQ(b.calls, (std::vector<std::pair<std::int32_t, std::intptr_t>>{{-1001, 1}}));
    EXPECT_FALSE(application.runRegisteredMessage(-1002, 0));
    EXPECT_FALSE(application.runRegisteredMessage(5, 0));

    application.unregisterMessage(idA);
    EXPECT_EQ(idA, 0);
    EXPECT_FALSE(application.runRegisteredMessage(-1000, 0));
    application.unregisterMessage(idA);  // 0 again: ignored
    std::int32_t unknown = -1500;
    application.unregisterMessage(unknown);
    EXPECT_EQ(unknown, 0);

    std::int32_t idC = application.registerMessage(&c);
    EXPECT_EQ(idC, -1000);
    application.unregisterMessage(idB);
    application.unregisterMessage(idC);
    EXPECT_EQ(application.registerMessage(&a), -1000);
    EXPECT_TRUE(a.calls.empty());
}

TEST(ApplicationBaseSeam, AnIdThatCouldNotBeBoundIsHandedOutUnbound) {
    FakeApplication application;
    Handler handler;
    std::int32_t id = 0;
    {
        RefusingHeap heap;
        heap.refuseAll(true);
        id = application.registerMessage(&handler);
    }
    // 0 would be delivered as a built-in command; an unbound id is dropped.
    EXPECT_EQ(id, -1000);
    EXPECT_FALSE(application.runRegisteredMessage(id, 0));
    EXPECT_EQ(application.registerMessage(&handler), -1000);
    EXPECT_TRUE(application.runRegisteredMessage(-1000, 0));
}

TEST(ApplicationBaseSeam, HandlersRegisteredFromOtherThreadsRunAcrossGrowthAndUnregistering) {
    FakeApplication application;
    constexpr int kHandlers = 100;
    std::vector<Handler> handlers(kHandlers);
    std::vector<std::int32_t> ids(kHandlers);
    // Registered from a second thread while the first runs what is bound so
    // far: the lookup must see every handler through each growth of the table.
    std::thread registering([&] {
        for (int i = 0; i < kHandlers; i += 2) ids[i] = application.registerMessage(&handlers[i]);
    });
    for (int i = 1; i < kHandlers; i += 2) {
        ids[i] = application.registerMessage(&handlers[i]);
        application.runRegisteredMessage(ids[i], i);
    }
    registering.join();
    for (int i = 0; i < kHandlers; i += 2) EXPECT_TRUE(application.runRegisteredMessage(ids[i], i));

    // Every handler got its own id and ran for it alone.
    for (int i = 0; i < kHandlers; ++i) {
        ASSERT_EQ(handlers[i].calls.size(), 1u) << i;
        EXPECT_EQ(handlers[i].calls[0], (std::pair<std::int32_t, std::intptr_t>{ids[i], i})) << i;
    }
    // An id freed after its slot was copied into larger tables runs nothing;
    // its slot is the next one handed out.
    const std::int32_t freed = ids[3];
    application.unregisterMessage(ids[3]);
    EXPECT_FALSE(application.runRegisteredMessage(freed, 0));
    Handler again;
    EXPECT_EQ(application.registerMessage(&again), freed);
    EXPECT_TRUE(application.runRegisteredMessage(freed, 7));
    EXPECT_EQ(again.calls.size(), 1u);
    EXPECT_EQ(handlers[3].calls.size(), 1u);
}

TEST(ApplicationBaseSeam, StatusEntriesAreShownDirectlyOnlyOnTheApplicationThread) {
    FakeApplication application;
    const StatusFlagsRef flags = StatusFlags::make();
    const std::int32_t first = application.beginStatus(String(u"T"), String(u"x"), flags);
    application.setStatusValue(first, 40, flags);
    EXPECT_TRUE(application.posted().empty());
    EXPECT_EQ(application.statusCalls().size(), 2u);

    std::int32_t second = 0;
    std::thread([&] {
        second = application.beginStatus(String(u"U"), String(), nullptr);
        application.endStatus(second);
    }).join();
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(application.postedIds(), (std::vector<std::int32_t>{39, 38}));
    // Another command is not a status command and keeps its record.
    EXPECT_FALSE(application.runStatusCommand(-29, 0));
    EXPECT_EQ(application.deliver(), 2u);
    const auto calls = application.statusCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].kind, testing::StatusCall::Begin);
    EXPECT_EQ(calls[2].id, second);
    EXPECT_EQ(calls[2].title, u"U");
    EXPECT_EQ(calls[3].kind, testing::StatusCall::End);
    EXPECT_EQ(calls[3].id, second);
}

// A worker's status commands can still be queued when it has finished and
// dropped its progress: the flags they carry must still be there for the
// screen to set.
TEST(ApplicationBaseSeam, PostedStatusCommandsKeepTheFlagsAliveAfterTheWorkerEnds) {
    FakeApplication application;
    std::weak_ptr<StatusFlags> watched;
    std::thread([&] {
        const StatusFlagsRef flags = StatusFlags::make();
        watched = flags;
        const std::int32_t id = application.beginStatus(String(u"Copy"), String(), flags);
        application.setStatusValue(id, 60, flags);
    }).join();
    EXPECT_FALSE(watched.expired()) << "the queued commands hold the flags";
    EXPECT_EQ(application.deliver(), 2u);
    const auto calls = application.statusCalls();
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_TRUE(calls[1].flags);
    calls[1].flags->markClosed();  // the screen went away meanwhile
    EXPECT_TRUE(calls[1].flags->stopRequested());
}

TEST(ApplicationBaseSeam, ShowMessageFormatsIntoTheBoxAndCutsLongTexts) {
    FakeApplication application;
    application.showMessage(u"%ls: %d of %d", u"Maps", 3, 7);
    const std::u16string longText(700, u'x');
    application.showMessage(u"%ls", longText.c_str());
    application.showMessage(u"%ls%ls");  // arguments missing: nothing is read
    const auto boxes = application.errorBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], u"Maps: 3 of 7");
    EXPECT_EQ(boxes[1], std::u16string(ApplicationBaseSeam::MessageBufferSize - 1, u'x'));
    EXPECT_EQ(boxes[2], u"");
}

}  // namespace
}  // namespace os
