// Hands work items from any thread to the application thread.  Each posted
// item becomes one application message; the application thread runs the
// items one per message, in posting order, and deletes them.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/List.h"
#include "base/system/Functor.h"
#include "base/threads/Mutex.h"

namespace os {

class MainThreadQueue final : public Functor {
public:
    // Registers the queue's message with the application.  Without an
    // application nothing is ever run; posted items wait to be deleted.
    MainThreadQueue();
    // Releases the message id first, then deletes the items that never ran.
    ~MainThreadQueue() override;

    static void create(std::unique_ptr<MainThreadQueue>& holder);

    // Takes the item over (null is ignored) and posts one message for it.
    void post(Functor* item);

    // Called by the application thread for each of its messages: runs the
    // oldest item, outside the lock, then deletes it.  Another id, a set flag
    // or an empty queue does nothing.
    void invoke(std::int32_t messageId, std::intptr_t flag) override;

    // The registered message id; 0 without an application.
    std::int32_t messageId() const { return id_; }
    std::uint32_t pendingCount();

private:
    std::int32_t id_ = 0;
    Mutex mutex_;
    List<Functor*> items_;
};

}  // namespace os
