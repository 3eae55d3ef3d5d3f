/*
 * Checks the order in which an endpoint walks its addresses, giving up a slow resolution, and that
 * a connection draws nothing from the shared random sequences. A FakeLookup stands in for the
 * system's name lookup, except in the last test, which asks the real one. FixedStartEndpoint
 * replaces the random draw where the expected order must be known. The ScopedResolver is declared
 * after the lookup it refers to, so it is destroyed first.
 */
#include "net/socket/TalkEndpoint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/system/Random.h"
#include "base/threads/Event.h"
#include "net/testing/FakeLookup.h"

namespace net {
namespace {

using testing::FakeLookup;
using testing::ScopedResolver;

IPv4Address addressNumber(int i) { return {10, 0, 0, static_cast<std::uint8_t>(i + 1)}; }

std::vector<IPv4Address> addresses(int count) {
    std::vector<IPv4Address> list;
    for (int i = 0; i < count; ++i) list.push_back(addressNumber(i));
    return list;
}

// Draws the start the test names.
class FixedStartEndpoint final : public TalkEndpoint {
public:
    explicit FixedStartEndpoint(std::uint32_t draw)
        : TalkEndpoint(u"talk.example.org", kTalkPort), draw_(draw) {}

protected:
    std::uint32_t drawStart() override { return draw_; }

private:
    std::uint32_t draw_;
};

// The index into the resolver's list that the attempt set; -1 for none.
int indexSet(TalkEndpoint& endpoint) {
    // Asked first because currentAddress would itself call getAddress when no address is set, and
    // so change what is being examined.
    if (!endpoint.hasAddress()) return -1;
    return endpoint.currentAddress(nullptr)[3] - 1;
}

// Each row gives the address count, the drawn value and the indices expected in turn. With 4
// addresses and draw 5 the walk starts at 5 % 4 = 1 and goes 1, 2, 3, 0. Draw 0x10001 is cut to 1
// and gives 1, 2, 0.
TEST(TalkEndpoint, AttemptsVisitEveryAddressOnceFromTheStartIndex) {
    struct Case {
        int addresses;
        std::uint32_t draw;
        std::vector<int> order;  // then one more attempt fails
    } const cases[] = {
        {1, 12345, {0}},         {3, 65535, {0, 1, 2}},              // 65535, 65536, 65537 modulo 3
        {3, 0x10001, {1, 2, 0}},                                     // only the low 16 bits are kept
        {4, 5, {1, 2, 3, 0}},    {2, 0, {0, 1}},        {0, 7, {}},  // the name does not resolve
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.addresses << " addresses, draw " << c.draw);
        FakeLookup lookup;
        lookup.answer("talk.example.org", addresses(c.addresses));
        ScopedResolver scoped(lookup);
        FixedStartEndpoint endpoint(c.draw);
        std::uint32_t attempt = 0;
        for (int expected : c.order) {
            ASSERT_TRUE(endpoint.getAddress(nullptr, attempt)) << "attempt " << attempt;
            EXPECT_EQ(indexSet(endpoint), expected) << "attempt " << attempt;
            ++attempt;
        }
        // Here attempt equals the length of the order, so this is the first attempt past the last
        // address, or attempt 0 when the name has none.
        EXPECT_FALSE(endpoint.getAddress(nullptr, attempt));
        // Holds for the unresolved name too, since the start is drawn before the host is resolved.
        EXPECT_EQ(endpoint.startIndex(), static_cast<std::uint16_t>(c.draw));
        EXPECT_EQ(lookup.calls("talk.example.org"), 1u) << "the list is resolved once per endpoint";
        EXPECT_EQ(endpoint.port(), 7390);
    }
}

TEST(TalkEndpoint, ACancelledResolutionGivesNoAddress) {
    FakeLookup lookup;
    lookup.answer("talk.example.org", addresses(3));
    ScopedResolver scoped(lookup);
    FixedStartEndpoint endpoint(1);
    os::Event cancel(true, true);
    EXPECT_FALSE(endpoint.getAddress(&cancel, 0));
    EXPECT_FALSE(endpoint.getAddress(&cancel, 1));
    EXPECT_EQ(lookup.calls("talk.example.org"), 0u);
    EXPECT_EQ(indexSet(endpoint), -1);
}

TEST(TalkEndpoint, ASlowResolutionCanBeGivenUpAndLaterEndpointsGetTheAnswer) {
    FakeLookup lookup;
    lookup.answer("talk.example.org", addresses(2));
    lookup.hold("talk.example.org");
    ScopedResolver scoped(lookup);
    auto endpoint = std::make_unique<FixedStartEndpoint>(1);
    os::Event cancel(true, false);
    std::thread canceller([&] {
        // Waiting until the lookup is held makes the cancel arrive in the middle of a resolution,
        // not ahead of it.
        lookup.waitUntilHeld("talk.example.org");
        cancel.set();
    });
    EXPECT_FALSE(endpoint->getAddress(&cancel, 0));
    canceller.join();
    EXPECT_EQ(endpoint->addressCount(), 0u);
    // The endpoint goes before the late answer: the resolver no longer
    // knows it.
    endpoint.reset();
    lookup.release();

    FixedStartEndpoint again(1);
    // Draw 1 over two addresses starts at index 1, which the next check expects.
    ASSERT_TRUE(again.getAddress(nullptr, 0));
    EXPECT_EQ(indexSet(again), 1);
    EXPECT_EQ(again.addressCount(), 2u);
    EXPECT_EQ(lookup.calls("talk.example.org"), 1u) << "answered from the cache";
}

TEST(TalkEndpoint, AConnectionLeavesTheProcessWideSequencesAlone) {
    FakeLookup lookup;
    lookup.answer("talk.example.org", addresses(5));
    ScopedResolver scoped(lookup);
    os::seedRandom(77);
    std::srand(77);
    // The reference run: six values from each sequence with nothing in between. The second run
    // takes three, connects, then takes three more, so a draw or a reseed by the endpoint would
    // change the later values.
    std::vector<int> expected;
    for (int i = 0; i < 6; ++i) expected.push_back(os::randomInt());
    std::vector<int> expectedRand;
    for (int i = 0; i < 6; ++i) expectedRand.push_back(std::rand());

    os::seedRandom(77);
    std::srand(77);
    // A braced list is evaluated left to right, so the three values are stored in the order drawn.
    std::vector<int> seen{os::randomInt(), os::randomInt(), os::randomInt()};
    std::vector<int> seenRand{std::rand(), std::rand(), std::rand()};
    // The plain class, not FixedStartEndpoint, because its own drawStart is what must leave the
    // sequences alone.
    TalkEndpoint endpoint(u"talk.example.org", TalkEndpoint::kTalkPort);
    for (std::uint32_t attempt = 0; attempt < 3; ++attempt)
        EXPECT_TRUE(endpoint.getAddress(nullptr, attempt));
    for (int i = 0; i < 3; ++i) seen.push_back(os::randomInt());
    for (int i = 0; i < 3; ++i) seenRand.push_back(std::rand());

    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seenRand, expectedRand);
}

TEST(TalkEndpoint, TheSystemLookupFindsTheLoopbackHost) {
    const auto resolver = std::make_shared<DnsResolver>();
    ASSERT_TRUE(resolver->start());
    const auto saved = DnsResolver::replaceInstance(resolver);
    TalkEndpoint endpoint(u"localhost", TalkEndpoint::kTalkPort);
    ASSERT_TRUE(endpoint.getAddress(nullptr, 0));
    ASSERT_GE(endpoint.addressCount(), 1u);
    bool loopback = false;
    // Attempt 0 draws a new start, so this pass may begin at another address than the call above;
    // it still visits each one once.
    for (std::uint32_t attempt = 0; attempt < endpoint.addressCount(); ++attempt) {
        ASSERT_TRUE(endpoint.getAddress(nullptr, attempt));
        // The loopback address may stand anywhere in the list, so one hit during the walk is
        // enough.
        loopback = loopback || endpoint.currentAddress(nullptr)[0] == 127;
    }
    EXPECT_TRUE(loopback);
    EXPECT_FALSE(endpoint.getAddress(nullptr, endpoint.addressCount()));
    // The former resolver is put back before this one is stopped, so the process is not left with
    // a stopped instance.
    DnsResolver::replaceInstance(saved);
    EXPECT_TRUE(testing::stopAndWait(*resolver));
}

}  // namespace
}  // namespace net
