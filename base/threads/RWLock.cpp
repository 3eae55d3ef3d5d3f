/*
 * Counts the readers inside and keeps an event set while there are none; a writer holds the writer
 * mutex for its whole stay and waits on that event, so readers already inside drain first.
 */
#include "base/threads/RWLock.h"

#include "platform/SystemEvent.h"

namespace os {

RWLock::RWLock() : noReaders_(createEvent(true, true)) {}

RWLock::~RWLock() {
    waitFor(noReaders_, WaitInfinite);
    closeEvent(noReaders_);
}

void RWLock::create(RWLockHolder& holder) { holder.reset(new RWLock); }

void RWLock::lockRead() {
    MutexLock writer(writer_);
    MutexLock counter(counter_);
    if (readers_ == 0) platform::resetEvent(noReaders_);
    ++readers_;
}

void RWLock::unlockRead() {
    MutexLock counter(counter_);
    if (--readers_ == 0) platform::setEvent(noReaders_);
}

void RWLock::lockWrite() {
    writer_.lock();
    waitFor(noReaders_, WaitInfinite);
}

void RWLock::unlockWrite() { writer_.unlock(); }

}  // namespace os
