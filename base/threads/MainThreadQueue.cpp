/*
 * Runs queued functors, one per application message: post appends the item and posts a message
 * with the registered id, and each matching invoke takes the oldest item off the list and runs it
 * outside the lock, so the item may post again.
 */
#include "base/threads/MainThreadQueue.h"

#include "base/system/ApplicationBaseSeam.h"

namespace os {

MainThreadQueue::MainThreadQueue() {
    if (ApplicationBaseSeam* application = ApplicationBaseSeam::instance())
        id_ = application->registerMessage(this);
}

MainThreadQueue::~MainThreadQueue() {
    if (id_ != 0) {
        // The application may be gone by now, so the instance is asked for again instead of being
        // kept from the constructor.
        if (ApplicationBaseSeam* application = ApplicationBaseSeam::instance())
            application->unregisterMessage(id_);
    }
    MutexLock lock(mutex_);
    for (Functor* item : items_) delete item;
    items_.clear();
    items_.releaseFreeNodes();
}

void MainThreadQueue::create(std::unique_ptr<MainThreadQueue>& holder) { holder.reset(new MainThreadQueue); }

void MainThreadQueue::post(Functor* item) {
    if (item == nullptr) return;
    {
        MutexLock lock(mutex_);
        try {
            items_.pushBack(item);
        } catch (...) {
            delete item;
            throw;
        }
    }
    // Without a registered id the item stays listed: invoke never runs it, and the destructor
    // deletes it.
    if (id_ == 0) return;
    if (ApplicationBaseSeam* application = ApplicationBaseSeam::instance()) application->postMessage(id_, 0);
}

void MainThreadQueue::invoke(std::int32_t messageId, std::intptr_t flag) {
    if (messageId != id_ || id_ == 0 || flag != 0) return;
    Functor* item;
    {
        MutexLock lock(mutex_);
        if (items_.isEmpty()) return;
        item = items_.front();
        items_.remove(items_.firstPosition());
    }
    // Deleted even when the item throws.
    std::unique_ptr<Functor> running(item);
    running->invoke(id_, 0);
}

std::uint32_t MainThreadQueue::pendingCount() {
    MutexLock lock(mutex_);
    return items_.count();
}

}  // namespace os
