/*
 * Drives DnsResolver and NetworkServices with a fake lookup and a clock moved by hand, so that
 * caching and expiry need neither the network nor a real minute. Holding a host parks the worker
 * inside its lookup; requests made meanwhile stay queued until the lookup is released, which makes
 * the order of events certain. Answers may come from the worker, so the listener records them
 * under a lock of its own and tests wait for them with a time limit. Tests that touch the
 * process-wide resolver save it first and put it back.
 */
#include "net/socket/DnsResolver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/socket/NetworkServices.h"
#include "net/testing/FakeLookup.h"

namespace net {
namespace {

const IPv4Address kFirst{192, 0, 2, 1};
const IPv4Address kSecond{192, 0, 2, 2};

// Records each answer and the thread it came on.
class RecordingListener final : public DnsResolver::Listener {
public:
    // Copies the addresses, since the array belongs to the resolver and may be gone after the
    // call. A failure arrives as null with count 0 and is kept as an empty vector, so it still
    // counts as an answer.
    void onResolved(const IPv4Address* addresses, std::uint32_t count) override {
        std::lock_guard<std::mutex> guard(lock_);
        answers_.emplace_back(addresses, addresses + count);
        threads_.push_back(std::this_thread::get_id());
        changed_.notify_all();
    }
    // True once n answers came (bounded wait).
    bool waitFor(std::size_t n) {
        // The condition is tested before waiting, so an answer that came earlier is not missed.
        // After five seconds the result is false and the test fails instead of hanging.
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(5), [&] { return answers_.size() >= n; });
    }
    // Returns a copy, so the caller can look at it while the worker adds more.
    std::vector<std::vector<IPv4Address>> answers() {
        std::lock_guard<std::mutex> guard(lock_);
        return answers_;
    }
    std::thread::id thread(std::size_t i) {
        std::lock_guard<std::mutex> guard(lock_);
        return threads_.at(i);
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::vector<IPv4Address>> answers_;
    std::vector<std::thread::id> threads_;
};

// Each test gets a new resolver that is not started; tests that need the worker start it
// themselves.
class DnsResolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        lookup.answer("maps.example", {kFirst, kSecond});
        resolver = std::make_shared<DnsResolver>(lookup.function(), lookup.clock());
    }
    void TearDown() override {
        // The release must come first: a worker parked in a held lookup cannot see the stop, and
        // the wait for its end would fail.
        lookup.release();
        EXPECT_TRUE(testing::stopAndWait(*resolver));
        resolver.reset();
    }
    // Resolves host through the worker and waits for the answer.
    std::vector<IPv4Address> resolveOnce(const std::string& host) {
        // The listener is a local, so this function must not return while the request is pending.
        // Id 0 means that the answer is already there; any other id has to be waited for.
        RecordingListener listener;
        // Widens byte by byte, which is right for ASCII names only.
        const os::String name(std::u16string(host.begin(), host.end()).c_str());
        if (resolver->request(name, listener) != 0) {
            EXPECT_TRUE(listener.waitFor(1));
        }
        const auto answers = listener.answers();
        return answers.empty() ? std::vector<IPv4Address>{} : answers[0];
    }

    testing::FakeLookup lookup;
    std::shared_ptr<DnsResolver> resolver;
};

TEST_F(DnsResolverTest, OneLookupAnswersEveryRequestForTheHostInOrder) {
    ASSERT_TRUE(resolver->start());
    lookup.answer("other.example", {kSecond});
    lookup.hold("busy.example");
    RecordingListener busy;
    ASSERT_NE(resolver->request(u"busy.example", busy), 0u);
    // Without this wait the worker might not have picked up busy.example yet, and the requests
    // below would not be sure to queue behind it.
    ASSERT_TRUE(lookup.waitUntilHeld("busy.example"));

    // While the worker is busy, two requests for one host and one for another.
    RecordingListener first, other, second;
    EXPECT_NE(resolver->request(u"maps.example", first), 0u);
    EXPECT_NE(resolver->request(u"other.example", other), 0u);
    EXPECT_NE(resolver->request(u"maps.example", second), 0u);
    // One request in progress plus the three queued behind it.
    EXPECT_EQ(resolver->pendingCount(), 4u);  // the busy one stays until answered
    lookup.release();

    ASSERT_TRUE(first.waitFor(1));
    ASSERT_TRUE(second.waitFor(1));
    ASSERT_TRUE(other.waitFor(1));
    // first and second share a lookup although a request for another host stands between them.
    EXPECT_EQ(lookup.calls("maps.example"), 1u);
    EXPECT_EQ(lookup.calls("other.example"), 1u);
    EXPECT_EQ(first.answers()[0], (std::vector<IPv4Address>{kFirst, kSecond}));
    EXPECT_EQ(second.answers()[0], (std::vector<IPv4Address>{kFirst, kSecond}));
    EXPECT_EQ(other.answers()[0], (std::vector<IPv4Address>{kSecond}));
    // The worker answers the oldest host before it looks up the next, so this answer is in by now
    // and needs no wait.
    EXPECT_TRUE(busy.answers()[0].empty());  // no answer configured
    EXPECT_NE(first.thread(0), std::this_thread::get_id());
}

TEST_F(DnsResolverTest, AnAnswerIsKeptForSixtySeconds) {
    struct Case {
        std::uint32_t later;
        bool fromCache;
    };
    // Pins down the border: an answer 60 seconds old still counts as fresh, one of 61 does not.
    const Case cases[] = {{0, true}, {30, true}, {60, true}, {61, false}, {3600, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.later);
        auto fresh = std::make_shared<DnsResolver>(lookup.function(), lookup.clock());
        // Each case starts with an empty cache. After the swap, fresh holds the resolver of the
        // case before, which is stopped at the end of this pass, while resolveOnce uses the new
        // one.
        std::swap(fresh, resolver);
        ASSERT_TRUE(resolver->start());
        // The lookup's call count runs on over the cases, so it is compared with its value at the
        // start of each.
        const std::uint32_t before = lookup.calls("maps.example");
        const std::uint32_t start = lookup.now;
        EXPECT_EQ(resolveOnce("maps.example").size(), 2u);
        ASSERT_EQ(lookup.calls("maps.example"), before + 1);

        lookup.now = start + c.later;
        RecordingListener listener;
        const DnsResolver::RequestId id = resolver->request(u"maps.example", listener);
        if (c.fromCache) {
            // Answered on this thread before request returned.
            EXPECT_EQ(id, 0u);
            ASSERT_EQ(listener.answers().size(), 1u);
            EXPECT_EQ(listener.thread(0), std::this_thread::get_id());
            EXPECT_EQ(lookup.calls("maps.example"), before + 1);
        } else {
            // The stale entry is dropped and the request queued, so a second lookup is made.
            EXPECT_NE(id, 0u);
            ASSERT_TRUE(listener.waitFor(1));
            EXPECT_EQ(lookup.calls("maps.example"), before + 2);
        }
        EXPECT_EQ(listener.answers()[0], (std::vector<IPv4Address>{kFirst, kSecond}));
        // The new answer takes the place of the stale one, so the host is still counted once.
        EXPECT_EQ(resolver->cachedCount(), 1u);
        EXPECT_TRUE(testing::stopAndWait(*fresh));
    }
}

TEST_F(DnsResolverTest, FailuresAreAskedAgain) {
    ASSERT_TRUE(resolver->start());
    EXPECT_TRUE(resolveOnce("nowhere.invalid").empty());
    EXPECT_TRUE(resolveOnce("nowhere.invalid").empty());
    // Two requests made two lookups, because an empty result is not cached.
    EXPECT_EQ(lookup.calls("nowhere.invalid"), 2u);
    EXPECT_EQ(resolver->cachedCount(), 0u);
    // A name no resolver answers is not even asked.
    EXPECT_TRUE(resolveOnce(std::string(DnsResolver::kLongestHost + 1, 'a')).empty());
    // The name of 261 characters is one over the limit, so the lookup still has only the two runs
    // from before on record.
    EXPECT_TRUE(lookup.threads().size() == 2u);
}

// Goes through three stopped states: before the first start, at the stop itself, and after it
// while the worker is still busy.
TEST_F(DnsResolverTest, AStoppedResolverAnswersAtOnceWithNothing) {
    // Not started yet.
    RecordingListener early;
    EXPECT_EQ(resolver->request(u"maps.example", early), 0u);
    ASSERT_EQ(early.answers().size(), 1u);
    EXPECT_TRUE(early.answers()[0].empty());

    // Stopping answers what waits, with nothing.
    ASSERT_TRUE(resolver->start());
    lookup.hold("busy.example");
    RecordingListener busy, waiting;
    resolver->request(u"busy.example", busy);
    ASSERT_TRUE(lookup.waitUntilHeld("busy.example"));
    EXPECT_NE(resolver->request(u"maps.example", waiting), 0u);
    resolver->stop();
    // stop calls the listeners before it returns, so no wait is needed here.
    ASSERT_EQ(waiting.answers().size(), 1u);
    EXPECT_TRUE(waiting.answers()[0].empty());
    // The request being looked up is answered by stop as well. When its lookup is released later,
    // the request is no longer in the list.
    EXPECT_EQ(busy.answers().size(), 1u);

    // Between stop and the worker's end.
    RecordingListener late;
    // The worker is still parked in its lookup, yet the set stop event alone is enough to answer
    // this request.
    EXPECT_EQ(resolver->request(u"maps.example", late), 0u);
    EXPECT_EQ(late.answers().size(), 1u);
    lookup.release();
    EXPECT_EQ(lookup.calls("maps.example"), 0u);
}

TEST_F(DnsResolverTest, StartMakesOneWorkerAndAStopFollowedByStartKeepsServing) {
    ASSERT_TRUE(resolver->start());
    // A second start finds the worker running and makes no other.
    EXPECT_TRUE(resolver->start());
    EXPECT_EQ(resolveOnce("maps.example").size(), 2u);
    // With a cached answer the next call would make no lookup, and so leave no thread to compare.
    lookup.now += 100;  // past the cache
    // Stopped and started again before the worker noticed.
    resolver->stop();
    ASSERT_TRUE(resolver->start());
    // Three poll periods, 300 ms, give the worker time to look at its events. If it still held to
    // the earlier stop, it would have ended by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * DnsResolver::kPollMs));
    EXPECT_EQ(resolveOnce("maps.example").size(), 2u);
    EXPECT_TRUE(resolver->isRunning());
    // Every lookup ran on the same worker.
    const auto threads = lookup.threads();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0], threads[1]);

    // Once it has ended, start makes a new one.
    resolver->stop();
    // Waits at most 100 times 20 ms, two seconds, for a worker that should end within about one
    // poll.
    for (int i = 0; i < 100 && resolver->isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(resolver->isRunning());
    ASSERT_TRUE(resolver->start());
    // The cache outlives a stop, so the clock moves again to make sure that the new worker does
    // the answering.
    lookup.now += 100;
    EXPECT_EQ(resolveOnce("maps.example").size(), 2u);
}

TEST_F(DnsResolverTest, ACancelledRequestIsNeverAnswered) {
    ASSERT_TRUE(resolver->start());
    lookup.hold("busy.example");
    RecordingListener busy, cancelled, kept;
    resolver->request(u"busy.example", busy);
    ASSERT_TRUE(lookup.waitUntilHeld("busy.example"));
    // Both requests are for one host, so the cancel has to go by id and leave the other in place.
    const DnsResolver::RequestId id = resolver->request(u"maps.example", cancelled);
    resolver->request(u"maps.example", kept);
    resolver->cancel(id);
    resolver->cancel(id);  // twice is harmless
    resolver->cancel(0);
    lookup.release();
    ASSERT_TRUE(kept.waitFor(1));
    // Requests for a host are answered in queue order under one lock. The cancelled one stood
    // before kept, so its answer would be here by now.
    EXPECT_TRUE(cancelled.answers().empty());
}

// instance makes a resolver over the system's lookup, but it is not started, so no name is looked
// up.
TEST(DnsResolverInstance, TheProcessResolverIsMadeOnceAndCanBeReplaced) {
    const auto saved = DnsResolver::replaceInstance(nullptr);
    EXPECT_EQ(DnsResolver::current(), nullptr);
    const auto made = DnsResolver::instance();
    EXPECT_EQ(DnsResolver::instance(), made);
    EXPECT_EQ(DnsResolver::current(), made);
    // Only the process's reference goes: made still holds the resolver, yet the slot is empty.
    DnsResolver::releaseInstance();
    EXPECT_EQ(DnsResolver::current(), nullptr);
    DnsResolver::replaceInstance(saved);
}

// --- The service list ---------------------------------------------------------

class RecordingService final : public NetworkService {
public:
    // starts is what start will return and state is a fixed reply. The log is held by reference,
    // so it must outlive the service; the tests declare it before the list.
    RecordingService(std::vector<std::string>& log, std::string name, bool starts, std::int32_t state)
        : log_(log), name_(std::move(name)), starts_(starts), state_(state) {}
    bool isRunning() override { return running_; }
    bool start() override {
        log_.push_back("start " + name_);
        running_ = starts_;
        return starts_;
    }
    std::int32_t state() override { return state_; }
    void stop() override {
        log_.push_back("stop " + name_);
        running_ = false;
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
    bool starts_;
    std::int32_t state_;
    bool running_ = false;
};

// The gate stands first in the list, so once it refuses, startAll returns before it reaches the
// resolver or the link.
TEST(NetworkServices, AfterShutdownTheGateKeepsEverythingShut) {
    testing::FakeLookup lookup;
    auto resolver = std::make_shared<DnsResolver>(lookup.function(), lookup.clock());
    std::vector<std::string> log;
    NetworkServices services;
    services.append(std::make_unique<NetworkGate>());
    // This resolver is not the process's own, so the service leaves the process-wide slot alone
    // when it is destroyed.
    services.append(std::make_unique<DnsResolverService>(resolver));
    services.append(std::make_unique<RecordingService>(log, "link", true, 2));
    EXPECT_FALSE(services.allRunning());
    ASSERT_TRUE(services.startAll());
    EXPECT_TRUE(services.allRunning());
    EXPECT_FALSE(resolver->isStopped());

    EXPECT_TRUE(services.shutdown());
    EXPECT_TRUE(resolver->isStopped());
    // shutdown does not wait for the resolver's worker, so the test does.
    EXPECT_TRUE(testing::stopAndWait(*resolver));
    // Emptied so that only the second startAll could put anything in it.
    log.clear();
    EXPECT_FALSE(services.startAll());
    EXPECT_TRUE(log.empty());  // the link is not started
    EXPECT_TRUE(resolver->isStopped());
    EXPECT_FALSE(services.allRunning());
}

TEST(NetworkServices, StartStopsAtTheFirstFailureAndStateComesFromTheLast) {
    struct Case {
        std::vector<std::int32_t> states;
        std::int32_t expected;
    };
    // A 0 anywhere wins; otherwise the last service decides. In {2, 1, 2} the 1 is overwritten and
    // the result is 2, while {2, 2, 1} gives 1. An empty list gives 2.
    const Case cases[] = {
        {{2, 2, 2}, 2}, {{2, 2, 1}, 1}, {{2, 1, 2}, 2}, {{2, 0, 1}, 0}, {{0, 1, 1}, 0}, {{}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        NetworkServices services;
        for (std::size_t i = 0; i < c.states.size(); ++i)
            services.append(std::make_unique<RecordingService>(log, std::to_string(i), true, c.states[i]));
        EXPECT_EQ(services.state(), c.expected) << ::testing::PrintToString(c.states);
    }

    std::vector<std::string> log;
    NetworkServices services;
    services.append(std::make_unique<RecordingService>(log, "a", true, 2));
    services.append(std::make_unique<RecordingService>(log, "b", false, 2));
    services.append(std::make_unique<RecordingService>(log, "c", true, 2));
    EXPECT_FALSE(services.startAll());
    services.stopAll();
    // b refuses, so c is not started, but stopAll goes through the whole list and stops c too.
    EXPECT_EQ(log, (std::vector<std::string>{"start a", "start b", "stop a", "stop b", "stop c"}));
}

TEST(NetworkServices, TheProcessListHasTheGateAndTheResolver) {
    testing::FakeLookup lookup;
    const auto saved =
        DnsResolver::replaceInstance(std::make_shared<DnsResolver>(lookup.function(), lookup.clock()));
    // A reference of the test's own keeps the resolver usable after the service has released the
    // process's.
    const auto resolver = DnsResolver::current();
    NetworkServices& services = NetworkServices::instance();
    EXPECT_EQ(&NetworkServices::instance(), &services);
    ASSERT_TRUE(services.startAll());
    EXPECT_TRUE(resolver->isRunning());
    EXPECT_EQ(services.state(), 2);
    EXPECT_TRUE(services.shutdown());
    EXPECT_TRUE(testing::stopAndWait(*resolver));
    // Destroying the list makes the next call of instance build a new one, instead of one that
    // holds this test's fake.
    NetworkServices::destroy();
    EXPECT_EQ(DnsResolver::current(), nullptr);  // the service released it
    DnsResolver::replaceInstance(saved);
}

}  // namespace
}  // namespace net
