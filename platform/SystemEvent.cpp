#include "platform/SystemEvent.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

struct EventObject {
    std::mutex mutex;
    std::condition_variable signalled;
    bool manualReset = false;
    // Changed under the mutex; read without it only by setEvent's shortcut.
    std::atomic<bool> state{false};
    std::u16string name;
};

namespace {

struct HandleTable {
    std::mutex mutex;
    std::map<Handle, std::shared_ptr<EventObject>> handles;
    std::map<std::u16string, std::weak_ptr<EventObject>> names;
    Handle nextHandle = 1;
};

// Never destroyed: events may be closed by static destructors of any unit.
HandleTable& table() {
    static HandleTable* instance = new HandleTable;
    return *instance;
}

std::shared_ptr<EventObject> find(Handle handle) {
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.handles.find(handle);
    return it == t.handles.end() ? nullptr : it->second;
}

Handle newHandle(HandleTable& t, std::shared_ptr<EventObject> event) {
    // Handles are reused only after the counter wraps, and then skip those
    // still open.
    for (std::int64_t tries = 0; tries < 0x7FFFFFFF; ++tries) {
        Handle h = t.nextHandle;
        t.nextHandle = h == 0x7FFFFFFF ? 1 : h + 1;
        if (t.handles.emplace(h, event).second) return h;
    }
    return 0;
}

}  // namespace

Handle createEvent(bool manualReset, bool initialState, const char16_t* name) {
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::u16string key = name ? std::u16string(name) : std::u16string();
    if (!key.empty()) {
        auto it = t.names.find(key);
        if (it != t.names.end()) {
            if (auto existing = it->second.lock()) return newHandle(t, std::move(existing));
        }
    }
    auto event = std::make_shared<EventObject>();
    event->manualReset = manualReset;
    event->state = initialState;
    event->name = key;
    Handle h = newHandle(t, event);
    if (h != 0 && !key.empty()) t.names[key] = event;
    return h;
}

void setEvent(EventObject& event) {
    // Setting a set event is a no-op; a waiter that takes the signal right
    // after this read was woken by it as well as it would be by ours.
    if (event.state.load(std::memory_order_acquire)) return;
    {
        std::lock_guard<std::mutex> lock(event.mutex);
        // Whoever waited was woken when the state went up; signalling a set
        // event again changes nothing.
        if (event.state) return;
        event.state = true;
    }
    if (event.manualReset)
        event.signalled.notify_all();
    else
        event.signalled.notify_one();
}

bool resetEvent(EventObject& event) {
    std::lock_guard<std::mutex> lock(event.mutex);
    return event.state.exchange(false);
}

std::uint32_t waitFor(EventObject& event, std::uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(event.mutex);
    auto ready = [&] { return event.state.load(std::memory_order_relaxed); };
    // A signalled event needs no deadline (reading the clock costs more than
    // the rest of the wait).
    if (ready()) {
    } else if (milliseconds == 0) {
        return kWaitTimeout;
    } else if (milliseconds == kInfinite) {
        event.signalled.wait(lock, ready);
    } else if (!event.signalled.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
        return kWaitTimeout;
    }
    if (!event.manualReset) event.state = false;
    return kWaitObject0;
}

bool isSignalled(EventObject& event) {
    std::lock_guard<std::mutex> lock(event.mutex);
    return event.state.load();
}

std::shared_ptr<EventObject> eventObject(Handle handle) { return find(handle); }

bool setEvent(Handle handle) {
    auto event = find(handle);
    if (!event) return false;
    setEvent(*event);
    return true;
}

bool resetEvent(Handle handle) {
    auto event = find(handle);
    if (!event) return false;
    resetEvent(*event);
    return true;
}

std::uint32_t waitForSingleObject(Handle handle, std::uint32_t milliseconds) {
    auto event = find(handle);
    if (!event) return kWaitFailed;
    return waitFor(*event, milliseconds);
}

bool closeHandle(Handle handle) {
    HandleTable& t = table();
    std::shared_ptr<EventObject> event;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.handles.find(handle);
        if (it == t.handles.end()) return false;
        event = std::move(it->second);
        t.handles.erase(it);
        if (!event->name.empty() && event.use_count() == 1) t.names.erase(event->name);
    }
    return true;
}

void sleepMilliseconds(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
