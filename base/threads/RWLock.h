// Read-write lock that favours writers: readers pass through the writer
// section on the way in, so a waiting writer holds back every new reader.
#pragma once

#include <cstdint>
#include <memory>

#include "base/threads/Event.h"
#include "base/threads/Mutex.h"

namespace os {

class RWLock;
using RWLockHolder = std::unique_ptr<RWLock>;

class RWLock {
public:
    RWLock();
    // Waits until the last reader has left.
    ~RWLock();
    RWLock(const RWLock&) = delete;
    RWLock& operator=(const RWLock&) = delete;

    static void create(RWLockHolder& holder);

    void lockRead();
    void unlockRead();
    // Holds the writer section for the whole write and waits for the readers
    // inside to leave.
    void lockWrite();
    void unlockWrite();

private:
    Mutex writer_;
    Mutex counter_;
    std::int32_t readers_ = 0;
    EventHandle noReaders_;
};

class ReadLock {
public:
    explicit ReadLock(RWLock& lock) : lock_(&lock) { lock_->lockRead(); }
    ~ReadLock() { lock_->unlockRead(); }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

private:
    RWLock* lock_;
};

class WriteLock {
public:
    explicit WriteLock(RWLock& lock) : lock_(&lock) { lock_->lockWrite(); }
    ~WriteLock() { lock_->unlockWrite(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    RWLock* lock_;
};

}  // namespace os
