/*
 * Follows a reference count as references are copied, assigned and released, and learns of
 * destruction from an object whose destructor adds one to an outside counter. The first test walks
 * one fixed sequence on a single thread; the second has four threads copy from one reference and
 * expects a count of one after they end.
 */
#include "base/datetime/SharedRef.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace os {
namespace {

// Holds a pointer to the counter, which must outlive the object because the destructor writes
// through it.
struct Counted {
    explicit Counted(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
    ~Counted() { destroyed_->fetch_add(1); }
    std::atomic<int>* destroyed_;
};

TEST(SharedRef, CopiesShareOneCountAndTheLastReleaseDestroys) {
    std::atomic<int> destroyed{0};
    SharedRef<Counted> a(new Counted(&destroyed));
    EXPECT_EQ(a.useCount(), 1);
    {
        SharedRef<Counted> b = a;
        SharedRef<Counted> c;
        c = b;
        EXPECT_EQ(a.useCount(), 3);
        EXPECT_EQ(c.get(), a.get());
        const auto& same = c;
        c = same;  // the same object: nothing changes
        c.assign(a);
        EXPECT_EQ(a.useCount(), 3);
    }
    EXPECT_EQ(a.useCount(), 1);
    EXPECT_EQ(destroyed.load(), 0);

    SharedRef<Counted> other(new Counted(&destroyed));
    SharedRef<Counted> keep = other;
    keep = a;  // drops its reference to other
    EXPECT_EQ(other.useCount(), 1);
    EXPECT_EQ(a.useCount(), 2);
    other.release();
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_TRUE(other.isEmpty());
    EXPECT_EQ(other.useCount(), 0);
    other.release();  // releasing an empty reference does nothing
    a.release();
    EXPECT_EQ(destroyed.load(), 1);
    // The temporary is empty, so assign sees different pointers, takes keep's count from 1 to 0,
    // destroys the object and adopts nothing.
    keep = SharedRef<Counted>();  // the last reference to the first object
    EXPECT_EQ(destroyed.load(), 2);
    EXPECT_TRUE(keep.isEmpty());

    const SharedRef<Counted> empty(nullptr);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.useCount(), 0);
}

TEST(SharedRef, CopiesOnManyThreads) {
    std::atomic<int> destroyed{0};
    SharedRef<Counted> shared(new Counted(&destroyed));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The threads only read shared; each assigns its own locals, as SharedRef requires.
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                SharedRef<Counted> copy = shared;
                SharedRef<Counted> second;
                second = copy;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared.useCount(), 1);
    EXPECT_EQ(destroyed.load(), 0);
    shared.release();
    EXPECT_EQ(destroyed.load(), 1);
}

}  // namespace
}  // namespace os
