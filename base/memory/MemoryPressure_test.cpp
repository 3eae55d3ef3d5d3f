#include "base/memory/MemoryPressure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/testing/RecordingHolders.h"
#include "base/threads/Event.h"

namespace os {
namespace {

using testing::RecordingHolders;
using testing::ReleaseCall;
using Order = std::vector<int>;

class MemoryPressureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(registry().holderCount(), 0u) << "these tests expect to own the memory registry";
    }
    static MemoryPressure& registry() { return MemoryPressure::instance(); }

    RecordingHolders holders;
};

TEST_F(MemoryPressureTest, NewHoldersAreAskedFirst) {
    holders.add(0);
    holders.add(0);
    holders.add(0);
    EXPECT_EQ(registry().release(100), 0u);
    // Two passes over three holders that gave nothing.
    EXPECT_EQ(holders.order(), (Order{2, 1, 0, 2, 1, 0}));
}

TEST_F(MemoryPressureTest, WalkStopsAtAHolderThatGaveMoreThanWantedAndTheNextStartsAfterIt) {
    for (int i = 0; i < 4; ++i) holders.add(0, 10);  // list order: 3 2 1 0
    holders.setReply(2, 50);

    // 3 gives 10 (30 still wanted), 2 gives 50 > 30: stop.
    EXPECT_EQ(registry().release(40), 60u);
    EXPECT_EQ(holders.calls(), (std::vector<ReleaseCall>{{3, 40}, {2, 30}}));

    holders.clearCalls();
    holders.setReply(2, 10);
    // Begins at 1 and wraps past the end to 3, which gives 10 > 5.
    EXPECT_EQ(registry().release(25), 30u);
    EXPECT_EQ(holders.calls(), (std::vector<ReleaseCall>{{1, 25}, {0, 15}, {3, 5}}));

    holders.clearCalls();
    EXPECT_EQ(registry().release(5), 10u);
    EXPECT_EQ(holders.order(), (Order{2}));
}

TEST_F(MemoryPressureTest, ExactReleaseGoesOnAskingForZero) {
    holders.add(0, 7);
    holders.add(0, 3);  // asked first
    // 1 gives 3 (7 left), 0 gives 7 (0 left), then pass two asks for 0 and
    // 3 > 0 ends the walk.
    EXPECT_EQ(registry().release(10), 13u);
    EXPECT_EQ(holders.calls(), (std::vector<ReleaseCall>{{1, 10}, {0, 7}, {1, 0}}));
}

TEST_F(MemoryPressureTest, HeldOffHoldersAreAskedAfterAllOthers) {
    const int routing = holders.add(1);
    const int drawing = holders.add(2);
    const int plain = holders.add(0);
    const int search = holders.add(4);
    {
        MemoryHoldOff holdRouting(1);
        MemoryHoldOff holdSearch(4);
        registry().release(100);
    }
    EXPECT_EQ(holders.order(), (Order{plain, drawing, search, plain, drawing, routing}));
    EXPECT_EQ(registry().holdOffMask(), 0);

    // Once one held-off holder gives enough, the rest are spared.
    holders.clearCalls();
    holders.setReply(search, 1000);
    {
        MemoryHoldOff holdSearch(4);
        registry().release(100);
    }
    EXPECT_EQ(holders.order(), (Order{plain, drawing, routing, search}));
}

// An owner may change its class bits after registering; the next walk
// follows the new bits.
TEST_F(MemoryPressureTest, ChangedClassBitsDecideTheNextWalk) {
    // Each gives more than wanted, so a walk ends at the first one it asks.
    const int first = holders.add(0, 1000);
    const int second = holders.add(0, 1000);  // asked first while nothing is held off
    MemoryHoldOff hold(8);

    MemoryPressure::holderOf(holders.handle(second))->setClassBits(8);
    EXPECT_EQ(MemoryPressure::holderOf(holders.handle(second))->classBits(), 8);
    registry().release(100);
    EXPECT_EQ(holders.order(), (Order{first}));

    holders.clearCalls();
    MemoryPressure::holderOf(holders.handle(second))->setClassBits(0);
    MemoryPressure::holderOf(holders.handle(first))->setClassBits(8);
    registry().release(100);
    EXPECT_EQ(holders.order(), (Order{second}));
}

TEST_F(MemoryPressureTest, HoldOffMaskIsASetOfBitsNotACount) {
    registry().holdOff(1);
    registry().holdOff(1 | 2);
    registry().allow(1);
    EXPECT_EQ(registry().holdOffMask(), 2);
    {
        MemoryHoldOff outer(4);
        { MemoryHoldOff inner(4); }
        EXPECT_EQ(registry().holdOffMask(), 2);  // the inner one ended both
    }
    registry().allow(2);
    EXPECT_EQ(registry().holdOffMask(), 0);
}

TEST_F(MemoryPressureTest, BusyHoldersAreNeverAsked) {
    const int busy = holders.add(0, 1000);
    const int idle = holders.add(2, 1);
    MemoryPressure::holderOf(holders.handle(busy))->raiseBusy();
    MemoryHoldOff holdIdle(2);
    EXPECT_EQ(registry().release(500), 1u);
    EXPECT_EQ(holders.order(), (Order{idle}));
    MemoryPressure::holderOf(holders.handle(busy))->lowerBusy();
}

TEST_F(MemoryPressureTest, AHolderLockedByItsOwnerIsPassedBy) {
    // The owner has taken its holder's lock but not yet raised the busy
    // count, as it does on its way into the cache.  The walk must not wait
    // for it: the owner could be about to allocate and wait for the walk.
    const int locked = holders.add(0, 1000);
    const int free = holders.add(0, 1);
    CacheBase* holder = MemoryPressure::holderOf(holders.handle(locked));
    Event taken(true, false);
    Event done(true, false);
    std::thread owner([&] {
        holder->mutex().lock();
        taken.set();
        done.wait();
        holder->mutex().unlock();
    });
    taken.wait();
    EXPECT_EQ(registry().release(500), 2u);  // the free holder, once in each pass
    done.set();
    owner.join();
    EXPECT_EQ(holders.order(), (Order{free, free}));
}

TEST_F(MemoryPressureTest, NestedReleaseReturnsZeroAtOnce) {
    holders.add(0);
    holders.add(0);
    std::vector<std::size_t> nested;
    holders.setAction(1, [&](std::uint32_t) {
        nested.push_back(registry().release(MemoryPressure::Everything));
        return 0u;
    });
    const int before = registry().releaseCount();
    registry().release(10);
    EXPECT_EQ(nested, (std::vector<std::size_t>{0, 0}));
    EXPECT_EQ(registry().releaseCount(), before + 1);
    EXPECT_EQ(holders.order(), (Order{1, 0, 1, 0}));
}

TEST_F(MemoryPressureTest, ReleaseOnAnotherThreadDuringAWalkWaitsAndReturnsZero) {
    holders.add(0, 5);
    Event inside(true, false);
    Event proceed(true, false);
    holders.setAction(0, [&](std::uint32_t) {
        inside.set();
        proceed.wait();
        return 5u;
    });
    std::size_t first = 99;
    std::thread walker([&] { first = registry().release(1); });
    inside.wait();
    Event otherStarted(true, false);
    std::size_t second = 99;
    std::thread other([&] {
        otherStarted.set();
        second = registry().release(1);
    });
    otherStarted.wait();
    // Gives the other thread time to reach the registry while the walk is
    // still under way.
    sleep(200);
    proceed.set();
    walker.join();
    other.join();
    EXPECT_EQ(first, 5u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(holders.calls().size(), 1u);
}

TEST_F(MemoryPressureTest, RemovingTheHolderUnderTheCursorMovesTheCursorOn) {
    for (int i = 0; i < 3; ++i) holders.add(0, 10);  // list order: 2 1 0
    registry().release(1);                           // 2 gives enough; cursor on 1
    holders.remove(1);
    holders.clearCalls();
    registry().release(1);
    EXPECT_EQ(holders.order(), (Order{0}));
    EXPECT_EQ(registry().holderCount(), 2u);
}

// A cache whose release destroys objects that hold caches of their own
// (an atlas releasing its retained maps): the walk steps on over the holders
// removed under it, which go when it ends.
TEST_F(MemoryPressureTest, HoldersRemovedByAReleaseGoAfterTheWalk) {
    struct Counted : CacheBase {
        Counted(int* deleted, std::uint32_t gives) : CacheBase(0), deleted(deleted), gives(gives) {}
        ~Counted() override { ++*deleted; }
        std::uint32_t release(std::uint32_t) override { return gives; }
        int* deleted;
        std::uint32_t gives;
    };
    int deleted = 0;
    std::vector<MemoryPressure::Handle> inner;
    for (int i = 0; i < 3; ++i) inner.push_back(registry().addHolder(new Counted(&deleted, 5)));
    MemoryPressure::Handle self = nullptr;
    // Asked first: removes the others and itself.
    self = registry().add(
        [&](std::uint32_t) {
            for (MemoryPressure::Handle h : inner) registry().remove(h);
            registry().remove(self);
            return 100u;
        },
        0);
    EXPECT_EQ(registry().release(1000), 100u);
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(registry().holderCount(), 0u);
    // The registry walks again as before.
    holders.add(0, 10);
    EXPECT_EQ(registry().release(5), 10u);
}

struct Owner {
    std::uint32_t plain(std::uint32_t bytes) { return bytes + 1; }
    std::uint32_t oneBound(int a, std::uint32_t bytes) { return bytes + a; }
    std::uint32_t twoBound(int a, int b, std::uint32_t bytes) { return bytes + a * b; }
};

std::uint32_t withData(void* data, std::uint32_t bytes) { return bytes + *static_cast<int*>(data); }
std::uint32_t withoutData(std::uint32_t bytes) { return bytes + 2; }

TEST_F(MemoryPressureTest, EveryCallbackFormReceivesTheAmount) {
    Owner owner;
    int data = 5;
    struct Form {
        const char* name;
        MemoryPressure::Handle handle;
        std::uint32_t expected;
    };
    const Form forms[] = {
        {"function with data", registry().add(&withData, &data, 0), 105},
        {"function", registry().add(&withoutData, 0), 102},
        {"member", registry().add(&owner, &Owner::plain, 0), 101},
        {"member, one value", registry().add(&owner, &Owner::oneBound, 3, 0), 103},
        {"member, two values", registry().add(&owner, &Owner::twoBound, 3, 4, 0), 112},
    };
    for (const Form& f : forms) {
        EXPECT_EQ(MemoryPressure::holderOf(f.handle)->release(100), f.expected) << f.name;
        registry().remove(f.handle);
    }
}

TEST_F(MemoryPressureTest, TheRegistryOwnsItsHolders) {
    struct Counted : CacheBase {
        explicit Counted(int* deleted) : CacheBase(0), deleted(deleted) {}
        ~Counted() override { ++*deleted; }
        std::uint32_t release(std::uint32_t) override { return 0; }
        int* deleted;
    };
    int deleted = 0;
    MemoryPressure::Handle handle = registry().addHolder(new Counted(&deleted));
    registry().remove(handle);
    EXPECT_EQ(deleted, 1);
    registry().remove(nullptr);
}

TEST_F(MemoryPressureTest, CacheWorkHoldsTheMutexAndMarksTheHolderBusy) {
    holders.add(0, 10);
    CacheBase* holder = MemoryPressure::holderOf(holders.handle(0));
    {
        CacheWork work(*holder);
        EXPECT_EQ(holder->busyCount(), 1);
        EXPECT_EQ(registry().release(1), 0u);
    }
    EXPECT_EQ(holder->busyCount(), 0);
    EXPECT_EQ(registry().release(1), 10u);
}

TEST(MemoryPressureInstance, EnsureInstanceKeepsTheOneRegistry) {
    MemoryPressure::ensureInstance();
    MemoryPressure::ensureInstance();
    EXPECT_EQ(&MemoryPressure::instance(), &MemoryPressure::instance());
}

}  // namespace
}  // namespace os
