#include "base/memory/RefObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/collections/Vector.h"

namespace os {
namespace {

// Records every destruction and what the releasing pointer showed at the time.
struct Journal {
    int destroyed = 0;
    std::vector<const void*> seenFromDestructor;
};

class Tracked : public os::RefObject {
public:
    Tracked(Journal& journal, os::RefPtr<Tracked>* watched = nullptr)
        : journal_(journal), watched_(watched) {}
    ~Tracked() override {
        ++journal_.destroyed;
        if (watched_) journal_.seenFromDestructor.push_back(watched_->get());
    }

private:
    Journal& journal_;
    os::RefPtr<Tracked>* watched_;
};

// A pointee whose count is its first word and which is freed by a function of
// its own, the way the skin and surface plug into the counted pointers.
struct Plain {
    std::int32_t count = 1;
    int* frees;
};

// Shared between threads: its count changes atomically.
struct Shared {
    std::int32_t count = 1;
    std::atomic<int>* frees;
};

}  // namespace

template <>
struct RefCounting<Plain> {
    static std::int32_t& count(Plain* p) { return p->count; }
    static void destroy(Plain* p) {
        ++*p->frees;
        delete p;
    }
};

template <>
struct RefCounting<Shared> {
    static constexpr bool kInterlocked = true;
    static std::int32_t& count(Shared* p) { return p->count; }
    static void destroy(Shared* p) {
        ++*p->frees;
        delete p;
    }
};

namespace {

TEST(RefPtr, LastReleaseDestroysOnceAndClearsThePointerAfterwards) {
    Journal journal;
    RefPtr<Tracked> holder;
    holder = RefPtr<Tracked>::adopt(new Tracked(journal, &holder));
    ASSERT_EQ(holder->refCount(), 1);
    Tracked* raw = holder.get();

    RefPtr<Tracked> second(holder);
    EXPECT_EQ(raw->refCount(), 2);
    second.release();
    EXPECT_EQ(second.get(), nullptr);
    EXPECT_EQ(raw->refCount(), 1);
    EXPECT_EQ(journal.destroyed, 0);

    holder.release();
    EXPECT_EQ(holder.get(), nullptr);
    EXPECT_EQ(journal.destroyed, 1);
    // The destructor ran while the pointer still named the object.
    ASSERT_EQ(journal.seenFromDestructor.size(), 1u);
    EXPECT_EQ(journal.seenFromDestructor[0], raw);

    holder.release();  // null: nothing
    EXPECT_EQ(journal.destroyed, 1);
}

TEST(RefPtr, CopiesOntoItselfAndOntoHoldersOfTheSameObjectKeepTheCount) {
    Journal journal;
    RefPtr<Tracked> a = RefPtr<Tracked>::adopt(new Tracked(journal));
    RefPtr<Tracked>& alias = a;
    a = alias;
    EXPECT_EQ(a->refCount(), 1);
    a.copy(a.get());
    EXPECT_EQ(a->refCount(), 1);

    RefPtr<Tracked> b(a);
    b = a;
    EXPECT_EQ(a->refCount(), 2);

    RefPtr<Tracked> c = RefPtr<Tracked>::adopt(new Tracked(journal));
    b = c;  // drops b's reference to the first object, takes one to the second
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(c->refCount(), 2);
    c = std::move(b);
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(c->refCount(), 1);
    c = nullptr;
    EXPECT_EQ(journal.destroyed, 1);
    a.release();
    EXPECT_EQ(journal.destroyed, 2);
}

TEST(RefPtr, AssignTakesTheSourcesNewReference) {
    Journal journal;
    // The source hands out a reference of its own, as the skin holder does.
    struct Source {
        Tracked* current = nullptr;
        Tracked* acquire() {
            if (current) ++RefCounting<Tracked>::count(current);
            return current;
        }
    };
    RefPtr<Tracked> first = RefPtr<Tracked>::adopt(new Tracked(journal));
    Source source{first.get()};

    RefPtr<Tracked> p;
    p.assign(source);
    EXPECT_EQ(p.get(), first.get());
    EXPECT_EQ(first->refCount(), 2);

    p.assign(source);  // the same object again: no reference is lost or left over
    EXPECT_EQ(first->refCount(), 2);

    RefPtr<Tracked> second = RefPtr<Tracked>::adopt(new Tracked(journal));
    source.current = second.get();
    p.assign(source);
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 2);

    source.current = nullptr;
    p.assign(source);
    EXPECT_EQ(p.get(), nullptr);
    EXPECT_EQ(second->refCount(), 1);
    EXPECT_EQ(journal.destroyed, 0);
}

TEST(RefPtr, VectorOfCountedPointersCountsEverySlot) {
    Journal journal;
    RefPtr<Tracked> a = RefPtr<Tracked>::adopt(new Tracked(journal));
    {
        Vector<RefPtr<Tracked>> v;
        ASSERT_TRUE(v.pushBack(a));
        // Pushing a slot of the vector itself, also across growth of the storage.
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(v.pushBack(v[0]));
        EXPECT_EQ(a->refCount(), 22);

        ASSERT_TRUE(v.resize(25));
        EXPECT_EQ(v[24].get(), nullptr);
        EXPECT_EQ(a->refCount(), 22);

        ASSERT_TRUE(v.resize(5));  // releases exactly the 16 removed slots that held it
        EXPECT_EQ(a->refCount(), 6);
    }
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(journal.destroyed, 0);
}

TEST(RefPtr, PointeeKindsWithTheirOwnCountAndRelease) {
    int frees = 0;
    Plain* raw = new Plain{1, &frees};
    RefPtr<Plain> a = RefPtr<Plain>::adopt(raw);
    RefPtr<Plain> b(a);
    EXPECT_EQ(raw->count, 2);
    a.release();
    EXPECT_EQ(frees, 0);
    EXPECT_EQ(raw->count, 1);
    b.release();
    EXPECT_EQ(frees, 1);
}

TEST(RefPtr, InterlockedCountsSurviveCopiesOnManyThreads) {
    static_assert(InterlockedCounting<Shared>);
    static_assert(!InterlockedCounting<Plain>);
    std::atomic<int> frees{0};
    RefPtr<Shared> shared = RefPtr<Shared>::adopt(new Shared{1, &frees});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                RefPtr<Shared> copy(shared);
                RefPtr<Shared> other;
                other = copy;
                RefPtr<Shared> moved(static_cast<RefPtr<Shared>&&>(other));
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(shared->count, 1);
    EXPECT_EQ(frees.load(), 0);
    shared.release();
    EXPECT_EQ(frees.load(), 1);
}

}  // namespace
}  // namespace os
