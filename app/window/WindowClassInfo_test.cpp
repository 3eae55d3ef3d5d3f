/*
 * Drives WindowClassInfo on SDL's headless video: tests add lambda hooks, then either dispatch
 * directly, which needs no window, or create the window, post or inject events and turn the loop
 * on the test's own thread, which thereby becomes the window thread. What the hooks saw is
 * collected in a locked list or in atomic counters, since several tests also dispatch or post from
 * helper threads. Those threads are joined before the locals their lambdas refer to go away. Tests
 * that make a window destroy it themselves, because queued payloads are dropped at that point and
 * are counted there.
 */
#include "app/window/WindowClassInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/WindowHarness.h"
#include "app/window/WindowMessages.h"
#include "base/system/Exception.h"
#include "base/threads/Event.h"
#include "platform/testing/SdlInjection.h"

namespace app {
namespace {

// The test numbers lie above the system messages of WindowMessage and below
// kFirstRegisteredMessage (0xC000), so a hook on them meets neither group.
constexpr std::uint32_t kFirst = 0x100;
constexpr std::uint32_t kSecond = 0x101;
constexpr std::uint32_t kThird = 0x102;

// A hook from a lambda, so that tests can say what it does in place.
template <class F>
class LambdaHandler final : public MessageHandler {
public:
    explicit LambdaHandler(F function) : function_(std::move(function)) {}
    void invoke(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
        function_(message, wParam, lParam);
    }

private:
    F function_;
};

// Deduces the lambda's type, which a direct make_unique would have to spell out. Lambdas that
// capture by reference must not outlive the locals they use, while the hook itself stays in the
// table until the description goes.
template <class F>
std::unique_ptr<MessageHandler> hook(F function) {
    return std::make_unique<LambdaHandler<F>>(std::move(function));
}

// Holds one titled description and a call log shared by the recording hooks. The hooks keep a
// pointer to the fixture, and the log goes before the description does, which is fine only because
// the description's destructor dispatches nothing.
class WindowClassInfoTest : public ::testing::Test {
protected:
    // The description member already exists when this runs, so the driver is chosen before
    // createWindow, not before the constructor.
    void SetUp() override { platform::testing::useHeadlessVideo(); }

    // Records "name:wParam" for each run of the hook.
    void record(std::uint32_t message, const std::string& name) {
        // The name is captured by copy, since the caller's string is gone when the hook runs. The
        // lock is needed because dispatch runs hooks on whatever thread calls it.
        description.addHook(message, hook([this, name](std::uint32_t, std::uintptr_t wParam, std::intptr_t) {
                                std::lock_guard<std::mutex> lock(mutex);
                                calls.push_back(name + ":" + std::to_string(wParam));
                            }));
    }
    // Swapping empties the log under the same lock, so each check sees just the calls made since
    // the one before it.
    std::vector<std::string> takeCalls() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    WindowClassInfo description{os::String(u"orvalis"), os::String(u"Orvalis Navigator (Auto)")};
    std::mutex mutex;
    std::vector<std::string> calls;
};

TEST_F(WindowClassInfoTest, EveryHookOfAMessageRunsInTheOrderAdded) {
    record(kFirst, "a");
    record(kSecond, "b");
    record(kFirst, "c");
    // No window has been created here: dispatch walks the hook table without one. The hook of
    // kSecond stands between the two matching ones and is passed over.
    EXPECT_EQ(description.dispatch(kFirst, 5), 0);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"a:5", "c:5"}));
    // A message without a hook goes to the default processing, and the log must stay empty.
    description.dispatch(kThird, 1);
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(description.addHook(kFirst, nullptr), nullptr);
    EXPECT_EQ(description.hooks().count(), 4u);  // the title hook and the three above
}

// A close request with a hook is only reported: the window stays.  Without
// one the default processing closes the window and the loop ends.
TEST_F(WindowClassInfoTest, HookedMessagesGetNoDefaultProcessing) {
    for (bool hooked : {true, false}) {
        SCOPED_TRACE(hooked ? "hooked" : "not hooked");
        WindowClassInfo window{os::String(u"orvalis"), os::String()};
        std::atomic<int> requests{0};
        if (hooked)
            window.addHook(kMessageClose,
                           hook([&](std::uint32_t, std::uintptr_t, std::intptr_t) { ++requests; }));
        ASSERT_TRUE(window.createWindow());
        // The event takes the whole way through SDL's queue into kMessageClose, as a user's close
        // request would, instead of being dispatched directly.
        ASSERT_TRUE(
            platform::testing::pushWindowEvent(window.window().id(), platform::testing::WindowChange::Close));
        // One expression covers both cases: with the hook the loop may go on (true), without it
        // the window is gone and the loop must end (false).
        EXPECT_EQ(window.processPending(), hooked);
        EXPECT_EQ(window.hasWindow(), hooked);
        EXPECT_EQ(requests, hooked ? 1 : 0);
        // Runs in both cases, so destroyWindow is also called for a window that the default
        // processing has already closed.
        window.destroyWindow();
    }
}

TEST_F(WindowClassInfoTest, AHandlerDispatchingTheSameMessageReentersOnItsThread) {
    int depth = 0;
    int deepest = 0;
    description.addHook(kFirst, hook([&](std::uint32_t, std::uintptr_t wParam, std::intptr_t) {
                            ++depth;
                            deepest = std::max(deepest, depth);
                            // Starting with 3, the handler dispatches 2, 1 and 0 from inside
                            // itself, which makes four nested runs and a deepest value of 4. A
                            // lock without a recursion count would wait for its own thread at the
                            // second run.
                            if (wParam > 0) description.dispatch(kFirst, wParam - 1);
                            --depth;
                        }));
    description.dispatch(kFirst, 3);
    EXPECT_EQ(deepest, 4);

    // The hook is free again: another thread gets through.
    std::thread other([&] { description.dispatch(kFirst, 0); });
    // Returns only if each nested acquire was matched by a release; with one left over, the other
    // thread would wait for the entry without end. Its own run has wParam 0 and depth 1, so
    // deepest keeps its 4.
    other.join();
    EXPECT_EQ(deepest, 4);
}

// The two threads dispatch different messages. The second still has to wait, because its walk
// comes to the held entry of kFirst before it reaches the hooks of kSecond, which were added
// later.
TEST_F(WindowClassInfoTest, AnotherThreadWaitsWhileAHookIsHeld) {
    os::Event inside(true, false);
    os::Event leave(true, false);
    std::atomic<bool> secondRan{false};
    description.addHook(kFirst, hook([&](std::uint32_t, std::uintptr_t, std::intptr_t) {
                            inside.set();
                            leave.wait();
                        }));
    record(kSecond, "second");
    description.addHook(kSecond,
                        hook([&](std::uint32_t, std::uintptr_t, std::intptr_t) { secondRan = true; }));
    std::thread holder([&] { description.dispatch(kFirst); });
    // Makes sure that the holder is inside the handler, and so owns the entry, before the second
    // thread starts its walk.
    inside.wait();
    std::thread waiter([&] { description.dispatch(kSecond); });
    // Gives the waiter time to reach the held entry. A slow machine cannot make the next check
    // fail wrongly, since the flag may not be set before leave is signalled, however late the
    // waiter starts.
    os::sleep(30);
    EXPECT_FALSE(secondRan) << "a dispatch passed a hook another thread holds";
    leave.set();
    holder.join();
    waiter.join();
    EXPECT_TRUE(secondRan);
}

// An exception ends the message with 0: later hooks of it do not run, the
// hook's lock is given back and the loop goes on with the next message.
TEST_F(WindowClassInfoTest, AnExceptionInAHookAnswersZeroAndTheLoopGoesOn) {
    // Both kinds are thrown because os::Exception and the standard exceptions have to be stopped
    // alike before they leave dispatch.
    for (bool programException : {true, false}) {
        SCOPED_TRACE(programException ? "os::Exception" : "std::exception");
        WindowClassInfo window{os::String(u"orvalis"), os::String()};
        std::vector<std::string> ran;
        window.addHook(kFirst, hook([&](std::uint32_t, std::uintptr_t, std::intptr_t) {
                           ran.push_back("thrower");
                           if (programException) throw os::Exception(u"hook failed");
                           throw std::runtime_error("hook failed");
                       }));
        window.addHook(kFirst, hook([&](std::uint32_t, std::uintptr_t, std::intptr_t) {
                           ran.push_back("after thrower");
                       }));
        window.addHook(kSecond, hook([&](std::uint32_t, std::uintptr_t, std::intptr_t) {
                           ran.push_back("next message");
                       }));
        ASSERT_TRUE(window.createWindow());
        ASSERT_TRUE(window.post(kFirst));
        ASSERT_TRUE(window.post(kSecond));
        EXPECT_TRUE(window.processPending());
        // The second hook of kFirst is missing from the list, while kSecond, queued behind it, was
        // still delivered.
        EXPECT_EQ(ran, (std::vector<std::string>{"thrower", "next message"}));

        // Dispatching from another thread proves that the throwing hook's entry was released: on
        // the window thread the recursion count would let the call through even if it had not
        // been. The hook throws again here, and the answer is again 0.
        std::thread other([&] { EXPECT_EQ(window.dispatch(kFirst), 0); });
        other.join();
        window.destroyWindow();
    }
}

TEST_F(WindowClassInfoTest, RegisteredMessagesAreUniquePerName) {
    const std::uint32_t ids[] = {messages::closeWindow(), messages::updateTitle(), messages::startOsMain(),
                                 messages::showWindow(), messages::updateWindow()};
    // Each pair is compared once, i with the ones after it: 4 + 3 + 2 + 1 = 10 comparisons for the
    // five numbers.
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        EXPECT_GE(ids[i], kFirstRegisteredMessage);
        for (std::size_t j = i + 1; j < std::size(ids); ++j) EXPECT_NE(ids[i], ids[j]);
    }
    // Asking by name has to give the number that the accessor keeps in its static, or a message
    // posted with one would miss the hooks added with the other.
    EXPECT_EQ(registerWindowMessage(u"CLOSE_WINDOW"), messages::closeWindow());
    const std::uint32_t fresh = registerWindowMessage(u"a name nobody else uses");
    EXPECT_EQ(registerWindowMessage(u"a name nobody else uses"), fresh);
    for (std::uint32_t id : ids) EXPECT_NE(fresh, id);
}

// The close message is queued between the others: what was posted before it is delivered, what
// comes after it stays in the queue. The payload counter then shows when that rest is freed.
TEST_F(WindowClassInfoTest, TheLoopEndsRightAfterTheCloseMessage) {
    record(kFirst, "first");
    record(kSecond, "second");
    std::atomic<int> freed{0};
    ASSERT_TRUE(description.createWindow());
    ASSERT_TRUE(description.post(kFirst, 1));
    description.postClose();
    ASSERT_TRUE(description.postWith(kSecond, 2, testing::CountedPayload(&freed)));
    ASSERT_TRUE(description.postWith(kSecond, 3, testing::CountedPayload(&freed)));
    // Each turn takes at most one queued message, so the turn that dispatches the close message
    // returns false before either kSecond is touched.
    while (description.runOnce(WindowClassInfo::kIdleWaitMs)) {
    }
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"first:1"}));
    EXPECT_EQ(description.queuedCount(), 2u);
    // The two undelivered payloads still belong to the queue; destroyWindow drops them, which
    // raises the count to 2 without running their hook.
    EXPECT_EQ(freed, 0);
    description.destroyWindow();
    EXPECT_EQ(freed, 2);
    EXPECT_FALSE(description.post(kFirst)) << "posted to a window that is gone";
}

TEST_F(WindowClassInfoTest, PostedPayloadsAreFreedAfterDispatch) {
    std::atomic<int> freed{0};
    std::atomic<int> seen{0};
    description.addHook(kFirst, hook([&](std::uint32_t, std::uintptr_t, std::intptr_t lParam) {
                            // The lParam is the address of the value inside the payload, so the
                            // handler must name the very type that was given to postWith.
                            // Comparing the pointer shows that the posted value itself arrived.
                            if (payloadOf<testing::CountedPayload>(lParam).freed == &freed) ++seen;
                        }));
    ASSERT_TRUE(description.createWindow());
    ASSERT_TRUE(description.postWith(kFirst, 0, testing::CountedPayload(&freed)));
    EXPECT_TRUE(description.processPending());
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(freed, 1);
    description.destroyWindow();
}

// Messages posted by several threads all arrive, also when SDL refuses every
// wake event: the loop finds them after its bounded wait.
TEST_F(WindowClassInfoTest, PostsFromOtherThreadsAllArriveEvenWhenWakesAreRefused) {
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "wakes refused" : "wakes delivered");
        WindowClassInfo window{os::String(u"orvalis"), os::String()};
        std::atomic<int> delivered{0};
        window.addHook(kFirst, hook([&](std::uint32_t, std::uintptr_t, std::intptr_t) { ++delivered; }));
        ASSERT_TRUE(window.createWindow());
        // Takes in the events that creating the window left behind while wakes still work, so that
        // the counted part starts from an idle loop.
        EXPECT_TRUE(window.processPending());
        platform::testing::refuseWakeEvents(refuse);
        constexpr int kThreads = 4;
        constexpr int kEach = 250;
        // The close message is posted by a thread that first joins all posters. It is therefore
        // the last one in the queue, and a loop that ends has passed all 4 * 250 = 1000 messages
        // before it.
        std::thread closer([&] {
            std::vector<std::thread> posters;
            for (int t = 0; t < kThreads; ++t)
                posters.emplace_back([&] {
                    for (int i = 0; i < kEach; ++i) EXPECT_TRUE(window.post(kFirst));
                });
            for (std::thread& poster : posters) poster.join();
            window.postClose();
        });
        // With wakes refused, a turn finds new messages only when its wait runs out, at most 50 ms
        // later. A longer wait here would slow the refused case accordingly.
        while (window.runOnce(WindowClassInfo::kIdleWaitMs)) {
        }
        closer.join();
        // The refusal is a setting of the test platform and not of this window, so it is taken
        // back before anything else uses SDL.
        platform::testing::refuseWakeEvents(false);
        EXPECT_EQ(delivered, kThreads * kEach);
        window.destroyWindow();
    }
}

// Without a display SDL has nothing to block on; the loop must still not
// turn on a timer while idle.  It sleeps until something wakes it: input
// that enters SDL's queue from another thread, or a post.
TEST_F(WindowClassInfoTest, IdleWithoutADisplayTheLoopSleepsUntilInputOrAPostWakesIt) {
    std::atomic<int> keys{0};
    description.addHook(kMessageKeyDown, hook([&](std::uint32_t, std::uintptr_t, std::intptr_t) { ++keys; }));
    std::atomic<int> posts{0};
    description.addHook(kFirst, hook([&](std::uint32_t, std::uintptr_t, std::intptr_t) { ++posts; }));
    ASSERT_TRUE(description.createWindow());
    ASSERT_TRUE(description.processPending());
    std::thread feeder([&] {
        // Long enough for a loop that polls to turn many times.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(platform::testing::pushKey(description.window().id(), "A", true, false));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(description.post(kFirst, 7));
    });
    int turns = 0;
    while (keys == 0 || posts == 0) {
        // The wait is 24 hours, so a wake that got lost shows as a test that hangs and not as one
        // that is merely late.
        ASSERT_TRUE(description.runOnce(WindowClassInfo::kUntilWokenMs));
        ++turns;
    }
    feeder.join();
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(posts, 1);
    // A turn for the key, one for the post and its wake, and one spare.
    EXPECT_LE(turns, 5) << "the idle loop turned on a timer";
    description.destroyWindow();
}

TEST_F(WindowClassInfoTest, TitlesChangeOnlyWithoutAFixedTitle) {
    WindowClassInfo untitled{os::String(u"orvalis"), os::String()};
    untitled.setTitle(os::String(u"too early"));  // no window yet: nothing
    ASSERT_TRUE(untitled.createWindow());
    // Without a title of its own the window is created under the fallback name that windowName()
    // gives.
    EXPECT_STREQ(platform::testing::windowTitle(untitled.window().id()), "application");
    untitled.setTitle(os::String(u"Route \u00e9"));
    // setTitle only queues the change for the window thread, even when called on it, so the loop
    // has to run before the window shows the new text.
    EXPECT_TRUE(untitled.processPending());
    // SDL keeps titles as UTF-8: U+00E9 becomes the two bytes C3 A9.
    EXPECT_STREQ(platform::testing::windowTitle(untitled.window().id()), "Route \xc3\xa9");
    untitled.destroyWindow();

    ASSERT_TRUE(description.createWindow());
    description.setTitle(os::String(u"ignored"));
    // With a fixed title nothing is even posted, so there is no need to run the loop before
    // looking at the window.
    EXPECT_EQ(description.queuedCount(), 0u);
    EXPECT_STREQ(platform::testing::windowTitle(description.window().id()), "Orvalis Navigator (Auto)");
    description.destroyWindow();
}

TEST(WindowMessages, PointsReadBackSignExtended) {
    struct Case {
        std::int32_t x;
        std::int32_t y;
    };
    // The cases cover zero, an ordinary point, negative values and both 16-bit limits. For (-5,
    // -7) the halves are 0xFFFB and 0xFFF9, packed as 0xFFF9FFFB; without the sign extension x
    // would read back as 65531.
    for (const Case c : {Case{0, 0}, Case{799, 479}, Case{-5, -7}, Case{-32768, 32767}}) {
        const std::intptr_t packed = packPoint(c.x, c.y);
        EXPECT_EQ(pointX(packed), c.x);
        EXPECT_EQ(pointY(packed), c.y);
    }
}

}  // namespace
}  // namespace app
