#include "base/system/RequestListener.h"

#include <cstring>
#include <new>
#include <string>

#include "base/memory/Memory.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "base/threads/Thread.h"
#include "platform/RequestBlock.h"

namespace os {

namespace {

// How often a wait for a block held by the other side looks whether the
// listener is being stopped.
constexpr int kLockPollMs = 200;

// The text in the first maxUnits units of raw, up to its terminator; a text
// that fills the field without one ends with the field.
String fieldText(const unsigned char* raw, std::uint32_t maxUnits) {
    char16_t units[RequestListener::TextBytes / 2];
    std::memcpy(units, raw, std::size_t(maxUnits) * 2);
    std::uint32_t n = 0;
    while (n < maxUnits && units[n] != 0) ++n;
    return String(units, n);
}

Mutex& handlersLock() {
    static Mutex mutex;
    return mutex;
}

Vector<RequestHandler*>* gHandlers = nullptr;

void offer(const String& originator, const String& text) {
    // The lock is held while the handlers run, so that a handler removed on
    // another thread is not called after removeHandler returned; the list is
    // walked as it was, so that a handler may remove itself.
    MutexLock lock(handlersLock());
    if (!gHandlers) return;
    Vector<RequestHandler*> snapshot;
    if (!snapshot.assign(*gHandlers)) return;
    const String empty;
    for (RequestHandler* handler : snapshot)
        if (handler->handle(originator, empty, text)) return;
}

class ListenerThread : public Thread {
public:
    ~ListenerThread() override { ListenerThread::stop(); }

    platform::RequestBlock& block() { return block_; }

    void stop() override {
        // The thread sleeps on the block's signal, not on the stop event:
        // wake it so that it sees the stop.
        if (isRunActive()) {
            stopEvent().set();
            block_.signal();
        }
        Thread::stop();
    }

protected:
    void run() override {
        for (;;) {
            block_.waitSignal();
            if (isStopRequested()) return;
            deliverPending();
        }
    }

private:
    void deliverPending() {
        if (!block_.isOpen()) return;
        while (!block_.lock(kLockPollMs))
            if (isStopRequested()) return;
        unsigned char* view = block_.view();
        std::uint32_t count;
        std::memcpy(&count, view, sizeof count);
        // The count is the other side's word: never more than the mapping holds.
        if (count > block_.capacity()) count = block_.capacity();
        const std::size_t bytes = std::size_t(count) * RequestListener::RecordSize;
        unsigned char* copy = nullptr;
        if (bytes > 0) {
            copy = static_cast<unsigned char*>(Memory::allocate(bytes));
            if (!copy) {
                // Left pending for the next signal.
                block_.unlock();
                return;
            }
            std::memcpy(copy, view + platform::RequestBlock::HeaderSize, bytes);
            std::memset(view + platform::RequestBlock::HeaderSize, 0, bytes);
        }
        const std::uint32_t zero = 0;
        std::memcpy(view, &zero, sizeof zero);
        block_.unlock();

        for (std::uint32_t i = 0; i < count; ++i) {
            const unsigned char* record = copy + std::size_t(i) * RequestListener::RecordSize;
            offer(fieldText(record, RequestListener::OriginatorBytes / 2),
                  fieldText(record + RequestListener::OriginatorBytes, RequestListener::TextBytes / 2));
        }
        Memory::free(copy);
    }

    platform::RequestBlock block_;
};

struct ListenerState {
    Mutex lock;
    bool initialized = false;
    ListenerThread thread;
};

ListenerState& state() {
    static ListenerState s;
    return s;
}

}  // namespace

Vector<RequestHandler*>* RequestListener::handlers() {
    MutexLock lock(handlersLock());
    if (!gHandlers) gHandlers = new (std::nothrow) Vector<RequestHandler*>();
    return gHandlers;
}

bool RequestListener::addHandler(RequestHandler* handler) {
    MutexLock lock(handlersLock());
    Vector<RequestHandler*>* list = handlers();
    return list && list->pushBack(handler);
}

bool RequestListener::removeHandler(RequestHandler* handler) {
    MutexLock lock(handlersLock());
    std::uint32_t index;
    if (!gHandlers || !gHandlers->indexOf(handler, index)) return false;
    gHandlers->eraseAt(index);
    return true;
}

void RequestListener::release() {
    MutexLock lock(handlersLock());
    delete gHandlers;
    gHandlers = nullptr;
}

bool RequestListener::initialize(const char* name, std::uint32_t capacity) {
    ListenerState& s = state();
    MutexLock lock(s.lock);
    if (s.initialized) return true;
    if (!name || !s.thread.block().open(name, capacity, RecordSize)) return false;
    if (!s.thread.start()) {
        s.thread.block().close();
        return false;
    }
    s.initialized = true;
    return true;
}

bool RequestListener::isInitialized() {
    ListenerState& s = state();
    MutexLock lock(s.lock);
    return s.initialized;
}

bool RequestListener::stop() {
    ListenerState& s = state();
    MutexLock lock(s.lock);
    if (!s.initialized) return true;
    s.thread.stop();
    s.thread.block().close();
    s.initialized = false;
    return true;
}

}  // namespace os
