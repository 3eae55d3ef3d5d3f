// Recursive lock, as a critical section is: the owning thread may take it
// again and must release it as often.
#pragma once

namespace os {

struct CriticalSection;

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

    void lock();
    // Takes the lock only when that needs no waiting; true when taken.
    bool tryLock();
    void unlock();

private:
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
