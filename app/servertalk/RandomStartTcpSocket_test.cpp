/*
 * Tests the walk over a host's addresses, giving up a resolution, and the random start's
 * independence from the shared generators. Most tests replace the resolver: ListResolver answers
 * at once from a fixed list, while GatedResolver blocks until the test lets it go.
 * FixedStartSocket replaces the draw where the order matters. The made-up addresses carry their
 * list index in the last byte, and indexSet reads it back to show which one an attempt chose. The
 * last test asks the system's resolver for the loopback host.
 */
#include "app/servertalk/RandomStartTcpSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/system/Random.h"

namespace app {
namespace {

platform::IPv4Address addressNumber(int i) { return {10, 0, 0, static_cast<std::uint8_t>(i + 1)}; }

class ListResolver final : public AddressResolver {
public:
    explicit ListResolver(int count) {
        for (int i = 0; i < count; ++i) list.push_back(addressNumber(i));
    }
    std::vector<platform::IPv4Address> resolve(const os::String&) override {
        // Runs on the endpoint's helper thread. A plain int will do, because the helper hands its
        // result over under a mutex before the test reads the count.
        ++calls;
        return list;
    }
    std::vector<platform::IPv4Address> list;
    int calls = 0;
};

// Draws the start the test names.
class FixedStartSocket final : public RandomStartTcpSocket {
public:
    FixedStartSocket(AddressResolver& resolver, std::uint32_t draw)
        : RandomStartTcpSocket(u"talk.example.org", kTalkPort, &resolver), draw_(draw) {}

protected:
    std::uint32_t drawStart() override { return draw_; }

private:
    std::uint32_t draw_;
};

// The index into the resolver's list that the attempt set; -1 for none.
int indexSet(const RandomStartTcpSocket& socket) {
    const std::uint8_t* a = socket.currentAddress();
    if (a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0) return -1;
    return a[3] - 1;
}

TEST(RandomStartTcpSocket, AttemptsVisitEveryAddressOnceFromTheStartIndex) {
    struct Case {
        int addresses;
        std::uint32_t draw;
        std::vector<int> order;  // then one more attempt gives 0
    } const cases[] = {
        {1, 12345, {0}},         {3, 65535, {0, 1, 2}},              // 65535, 65536, 65537 modulo 3
        {3, 0x10001, {1, 2, 0}},                                     // only the low 16 bits are kept
        {4, 5, {1, 2, 3, 0}},    {2, 0, {0, 1}},        {0, 7, {}},  // the name does not resolve
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.addresses << " addresses, draw " << c.draw);
        ListResolver resolver(c.addresses);
        FixedStartSocket socket(resolver, c.draw);
        const std::atomic<bool> cancel{false};
        std::uint32_t attempt = 0;
        for (int expected : c.order) {
            ASSERT_EQ(socket.address(cancel, attempt), 1) << "attempt " << attempt;
            EXPECT_EQ(indexSet(socket), expected) << "attempt " << attempt;
            ++attempt;
        }
        // One attempt past the list. In the case without addresses this is attempt 0 itself, so
        // the resolver is still asked once there.
        EXPECT_EQ(socket.address(cancel, attempt), 0);
        EXPECT_EQ(socket.startIndex(), static_cast<std::uint16_t>(c.draw));
        EXPECT_EQ(resolver.calls, 1) << "the list is resolved once per endpoint";
        EXPECT_EQ(socket.port(), 7390);
    }
}

TEST(RandomStartTcpSocket, ACancelledResolutionGivesNoAddress) {
    ListResolver resolver(3);
    FixedStartSocket socket(resolver, 1);
    // Set before the first attempt, so address returns after the draw and starts no helper; that
    // is why the resolver counts no calls.
    const std::atomic<bool> cancel{true};
    EXPECT_EQ(socket.address(cancel, 0), 0);
    // The list is still empty, so attempt 1 is already past its end.
    EXPECT_EQ(socket.address(cancel, 1), 0);
    EXPECT_EQ(resolver.calls, 0);
    EXPECT_EQ(indexSet(socket), -1);
}

// A resolver that answers only once the test opens its gate.  Everything it
// touches after the gate opens is held by its own shared state, so the test
// may drop the resolver while a late answer is still on its way out.
class GatedResolver final : public AddressResolver {
public:
    // The mutex guards the flag and both counters, and the one condition variable announces a
    // change to any of them.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int entered = 0;
        int answered = 0;
    };

    std::vector<platform::IPv4Address> resolve(const os::String&) override {
        // A local share of the gate: the rest of this function uses it and not the resolver, which
        // may be destroyed once the gate is open.
        const std::shared_ptr<Gate> gate = gate_;
        std::unique_lock<std::mutex> lock(gate->mutex);
        ++gate->entered;
        gate->changed.notify_all();
        // Gives up the mutex while it waits, so that waitUntil can see the new count and openGate
        // can get in.
        gate->changed.wait(lock, [&] { return gate->open; });
        ++gate->answered;
        gate->changed.notify_all();
        return {addressNumber(0), addressNumber(1)};
    }

    // Takes a pointer to the counter so that one function can wait for either. Comparing with >=
    // also accepts a count that was reached before the wait began.
    void waitUntil(int Gate::*counter, int count) {
        std::unique_lock<std::mutex> lock(gate_->mutex);
        gate_->changed.wait(lock, [&] { return (*gate_).*counter >= count; });
    }
    void openGate() {
        const std::lock_guard<std::mutex> lock(gate_->mutex);
        gate_->open = true;
        gate_->changed.notify_all();
    }

private:
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

TEST(RandomStartTcpSocket, ASlowResolutionCanBeGivenUpAndFinishesOnItsOwn) {
    using Clock = std::chrono::steady_clock;
    GatedResolver resolver;
    // On the heap so that the test can destroy the endpoint while its helper is still blocked.
    auto socket = std::make_unique<FixedStartSocket>(resolver, 1);
    std::atomic<bool> cancel{false};
    auto attempt = std::async(std::launch::async, [&] { return socket->address(cancel, 0); });
    // Without this wait the flag could be set before the resolution starts, and the test would not
    // show that a running one can be given up.
    resolver.waitUntil(&GatedResolver::Gate::entered, 1);

    const Clock::time_point cancelled = Clock::now();
    cancel.store(true, std::memory_order_release);
    if (attempt.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
        // The gate has to open before the test fails: the future's destructor waits for the
        // attempt, which would otherwise stay blocked.
        resolver.openGate();
        attempt.wait();
        FAIL() << "the attempt waited for the resolver in spite of the cancel flag";
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cancelled);
    EXPECT_EQ(attempt.get(), 0);
    // Leaves room for a slow machine: the flag is normally seen within one step of 100 ms.
    EXPECT_LT(waited.count(), 400) << "the flag is looked at every " << RandomStartTcpSocket::kResolveStepMs
                                   << " ms";
    EXPECT_EQ(socket->addressCount(), 0u);
    EXPECT_EQ(indexSet(*socket), -1);

    // The endpoint goes before the late answer arrives: the helper must not
    // write into it.
    socket.reset();
    resolver.openGate();
    // The count goes up inside resolve, before the helper stores its result, so the helper is not
    // quite finished when this returns.
    resolver.waitUntil(&GatedResolver::Gate::answered, 1);

    // A new endpoint resolves normally through the same, now open, resolver.
    FixedStartSocket again(resolver, 1);
    const std::atomic<bool> keepGoing{false};
    ASSERT_EQ(again.address(keepGoing, 0), 1);
    // Start 1, attempt 0, two addresses: (1 + 0) % 2 is 1.
    EXPECT_EQ(indexSet(again), 1);
    EXPECT_EQ(again.addressCount(), 2u);
    // Give the first helper the moment it needs to let go of its state.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(RandomStartTcpSocket, AConnectionLeavesTheProcessWideSequencesAlone) {
    os::seedRandom(77);
    std::srand(77);
    // The reference run: six numbers from each generator with no connection in between. The second
    // run uses the same seeds and puts the connection after the third number, so a draw from or a
    // reseeding of either generator would change the last three.
    std::vector<int> expected;
    for (int i = 0; i < 6; ++i) expected.push_back(os::randomInt());
    std::vector<int> expectedRand;
    for (int i = 0; i < 6; ++i) expectedRand.push_back(std::rand());

    os::seedRandom(77);
    std::srand(77);
    // The elements of a braced list are evaluated from left to right, so the numbers are stored in
    // the order drawn.
    std::vector<int> seen{os::randomInt(), os::randomInt(), os::randomInt()};
    std::vector<int> seenRand{std::rand(), std::rand(), std::rand()};
    ListResolver resolver(5);
    // The real class rather than FixedStartSocket, so that its own drawStart runs.
    RandomStartTcpSocket socket(u"talk.example.org", RandomStartTcpSocket::kTalkPort, &resolver);
    const std::atomic<bool> cancel{false};
    for (std::uint32_t attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(socket.address(cancel, attempt), 1);
    for (int i = 0; i < 3; ++i) seen.push_back(os::randomInt());
    for (int i = 0; i < 3; ++i) seenRand.push_back(std::rand());

    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seenRand, expectedRand);
}

TEST(RandomStartTcpSocket, TheSystemResolverFindsTheLoopbackHost) {
    RandomStartTcpSocket socket(u"localhost", RandomStartTcpSocket::kTalkPort);
    const std::atomic<bool> cancel{false};
    ASSERT_EQ(socket.address(cancel, 0), 1);
    ASSERT_GE(socket.addressCount(), 1u);
    bool loopback = false;
    // Begins at attempt 0 again, which draws a new start but keeps the resolved list. The walk
    // covers the whole list, so the loopback address is found wherever it stands.
    for (std::uint32_t attempt = 0; attempt < socket.addressCount(); ++attempt) {
        ASSERT_EQ(socket.address(cancel, attempt), 1);
        loopback = loopback || socket.currentAddress()[0] == 127;
    }
    EXPECT_TRUE(loopback);
    EXPECT_EQ(socket.address(cancel, socket.addressCount()), 0);
}

}  // namespace
}  // namespace app
