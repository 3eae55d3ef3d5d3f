// Recursive lock, as a critical section is: the owning thread may take it
// again and must release it as often.
#pragma once

#include <atomic>
#include <cstdint>

namespace os {

// The lock itself, kept on the heap as the mutex's one pointer.  Taking a
// free lock or one the thread already holds costs a few instructions and no
// system call; only a thread that must wait sleeps, on the state word.
struct CriticalSection {
    // 0 free, 1 held, 2 held with a thread asleep on it.
    std::atomic<std::uint32_t> state{0};
    // The holder's tag (see Mutex::self); null while free.
    std::atomic<const void*> owner{nullptr};
    // How often the holder took it; touched by the holder only.
    std::uint32_t depth = 0;
};

class Mutex {
public:
    // Created ready for use; objects that embed a mutex get a working one.
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Creating an existing mutex keeps it; destroying a destroyed (or never
    // created) one does nothing.  A destroyed mutex must not be locked.
    void create();
    void destroy();
    bool isCreated() const { return section_ != nullptr; }

    void lock() {
        if (!tryTake(*section_)) {
            waitFor(*section_);
            holdFirst(*section_);
        }
    }
    // Takes the lock only when that needs no waiting; true when taken.
    bool tryLock();
    void unlock() {
        CriticalSection& section = *section_;
        if (--section.depth != 0) return;
        section.owner.store(nullptr, std::memory_order_relaxed);
        if (section.state.exchange(0, std::memory_order_release) == 2) wakeOne(section);
    }

private:
    // Takes the lock when that needs no waiting: again for its holder, or a
    // free one.
    static bool tryTake(CriticalSection& section) {
        // Only this thread ever stores its own tag, and it clears the tag
        // before it lets go: a relaxed read that finds it is exact.
        if (section.owner.load(std::memory_order_relaxed) == self()) {
            ++section.depth;
            return true;
        }
        std::uint32_t free = 0;
        if (!section.state.compare_exchange_strong(free, 1, std::memory_order_acquire,
                                                   std::memory_order_relaxed))
            return false;
        holdFirst(section);
        return true;
    }
    // Marks the calling thread the holder of the lock it has just taken.
    static void holdFirst(CriticalSection& section) {
        section.owner.store(self(), std::memory_order_relaxed);
        section.depth = 1;
    }
    // An address no other live thread shares: the calling thread's tag.
    static const void* self() {
        static thread_local char tag;
        return &tag;
    }
    static void waitFor(CriticalSection& section);
    static void wakeOne(CriticalSection& section);

    CriticalSection* section_ = nullptr;
};

// Scoped guard: locks on construction, unlocks on destruction.
class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : mutex_(&mutex) { mutex_->lock(); }
    ~MutexLock() { mutex_->unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex* mutex_;
};

}  // namespace os
