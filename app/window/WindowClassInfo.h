// The description of the main window and the window thread's loop.
//
// The window knows no message itself: the objects of the window layer add
// hooks {message, handler} to the description, and every message that
// reaches the window runs all hooks of its number in the order they were
// added.  A message with at least one hook is answered with 0 and gets no
// default processing (a close request never destroys the window on its
// own).
//
// Messages reach the window thread two ways: SDL's events for the window,
// which the loop turns into the messages of WindowMessages.h, and messages
// posted from any thread into the description's own queue.  While that queue
// holds messages, one SDL wake event stands in SDL's queue for them; when
// SDL refuses it nothing is lost, since the loop looks at the queue again
// after a short bounded wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "platform/SdlWindow.h"

namespace app {

// The handler of a hook.  Its result is not used.
class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    virtual void invoke(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// One object and one of its member functions.
template <class Owner>
class MemberMessageHandler final : public MessageHandler {
public:
    using Method = void (Owner::*)(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    MemberMessageHandler(Owner* owner, Method method) : owner_(owner), method_(method) {}
    void invoke(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
        (owner_->*method_)(message, wParam, lParam);
    }

private:
    Owner* owner_;
    Method method_;
};

// An entry of the hook table.  Its lock belongs to one thread at a time and
// counts how often that thread holds it, so that a message dispatched from
// inside a handler on the same thread passes it again.
class MessageHook {
public:
    MessageHook(std::uint32_t message, std::unique_ptr<MessageHandler> handler)
        : message_(message), handler_(std::move(handler)) {}
    MessageHook(const MessageHook&) = delete;
    MessageHook& operator=(const MessageHook&) = delete;

    std::uint32_t message() const { return message_; }
    MessageHandler* handler() const { return handler_.get(); }
    MessageHook* next() const { return next_.load(std::memory_order_acquire); }

    // Waits (1 ms at a time) while another thread holds the entry.
    void acquire();
    void release();

private:
    friend class MessageHookTable;

    std::uint32_t message_;
    std::unique_ptr<MessageHandler> handler_;
    std::atomic<std::uint64_t> owner_{0};
    std::int32_t recursion_ = 0;
    std::atomic<MessageHook*> next_{nullptr};
};

// The hooks in the order they were added.  Entries stay until the table
// goes; an entry added while another thread walks the table is seen by the
// next walk.
class MessageHookTable {
public:
    MessageHookTable() = default;
    ~MessageHookTable();
    MessageHookTable(const MessageHookTable&) = delete;
    MessageHookTable& operator=(const MessageHookTable&) = delete;

    MessageHook* add(std::uint32_t message, std::unique_ptr<MessageHandler> handler);
    MessageHook* first() const { return head_.load(std::memory_order_acquire); }
    std::uint32_t count() const { return count_.load(std::memory_order_acquire); }

private:
    os::Mutex mutex_;
    std::atomic<MessageHook*> head_{nullptr};
    MessageHook* tail_ = nullptr;
    std::atomic<std::uint32_t> count_{0};
};

// What a posted message owns.  It lives until its message has been
// dispatched, or until the queue drops the message undelivered.
class MessagePayload {
public:
    virtual ~MessagePayload() = default;
};

template <class T>
class PayloadOf final : public MessagePayload {
public:
    explicit PayloadOf(T value) : value(std::move(value)) {}
    T value;
};

// The payload of a message posted with one, as its lParam carries it.
template <class T>
T& payloadOf(std::intptr_t lParam) {
    return *reinterpret_cast<T*>(lParam);
}

class WindowClassInfo {
public:
    // The longest the loop waits for SDL before it looks at its own queue
    // again.
    static constexpr std::int32_t kIdleWaitMs = 50;
    // The loop's wait with a driver that polls, where nothing is missed
    // while it sleeps: posts and SDL's events wake it.
    static constexpr std::int32_t kUntilWokenMs = 24 * 60 * 60 * 1000;
    // How soon a paint that was put off is tried again.
    static constexpr std::int32_t kRepaintRetryMs = 10;

    WindowClassInfo(const os::String& className, const os::String& title);
    // Destroys a remaining window without dispatching anything (the hooks'
    // objects went first); queued messages are dropped undelivered.
    virtual ~WindowClassInfo();
    WindowClassInfo(const WindowClassInfo&) = delete;
    WindowClassInfo& operator=(const WindowClassInfo&) = delete;

    // The new entry; null (nothing added) for a null handler.  Any thread.
    MessageHook* addHook(std::uint32_t message, std::unique_ptr<MessageHandler> handler);
    template <class Owner>
    MessageHook* addHook(std::uint32_t message, Owner* owner,
                         typename MemberMessageHandler<Owner>::Method method) {
        return addHook(message, std::make_unique<MemberMessageHandler<Owner>>(owner, method));
    }
    MessageHookTable& hooks() { return hooks_; }

    // Runs every hook of the message in order; 0 when one ran, else the
    // default processing's answer.  An exception out of a hook ends the
    // message with 0.  On the window thread; hooks may dispatch further
    // messages from inside.
    std::intptr_t dispatch(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

    // Makes the window (hidden, size 1 x 1) on the calling thread, which
    // becomes the window thread, and dispatches kMessageCreate, whose hooks
    // give it its real place.  True when the window then exists.
    bool createWindow();
    // Hides the window, dispatches kMessageDestroy, drops the queued
    // messages and destroys the window.
    void destroyWindow();
    bool hasWindow() const { return exists_.load(std::memory_order_acquire); }
    bool isWindowThread() const;
    platform::SdlWindow& window() { return window_; }
    const platform::SdlWindow& window() const { return window_; }

    const os::String& className() const { return className_; }
    const os::String& title() const { return title_; }
    // The title, or "application" without one.
    os::String windowName() const;

    // Gives the window the text; only when the description has no title of
    // its own and the window exists.  Any thread.
    void setTitle(const os::String& text);
    // Asks the loop to end.  Any thread.
    void postClose();

    // Queues the message for the window thread; false (nothing queued) when
    // there is no window.  Any thread.
    bool post(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // The same with an owned value whose address is the lParam.
    template <class T>
    bool postWith(std::uint32_t message, std::uintptr_t wParam, T value) {
        auto payload = std::make_unique<PayloadOf<T>>(std::move(value));
        const auto lParam = reinterpret_cast<std::intptr_t>(&payload->value);
        return enqueue(message, wParam, lParam, std::move(payload));
    }
    std::uint32_t queuedCount();

    // One turn of the loop: SDL's events that are there, then one queued
    // message, or, with nothing queued, a repaint that was put off, or a
    // wait of up to waitMs for SDL.  False when the loop must end: the
    // close message was dispatched or the window is gone.
    bool runOnce(std::int32_t waitMs);
    // Everything that is there now, without waiting; false as runOnce.
    bool processPending();

    // With a video driver that polls, the loop sleeps until a post or an
    // event that enters SDL's queue wakes it; SDL polls only for this long
    // after such an event, which it is about to queue.
    static constexpr std::int32_t kArrivalWaitMs = 10;

    // The window needs painting: the loop dispatches kMessagePaint once
    // nothing else waits.  The paint handler validates the window when it
    // really paints.  On the window thread.
    void invalidate() { invalid_ = true; }
    void validate() { invalid_ = false; }
    bool isInvalid() const { return invalid_; }

    // Control 2, Shift 4, as they were with the keyboard input being
    // handled.
    std::int32_t keyModifiers() const { return keyModifiers_; }

private:
    struct QueuedMessage {
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        std::unique_ptr<MessagePayload> payload;
    };

    bool enqueue(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                 std::unique_ptr<MessagePayload> payload);
    bool takeMessage(QueuedMessage& out);
    // False when the close message was dispatched or the window went.
    bool dispatchQueued(QueuedMessage& message);
    void handleInput(const platform::WindowInput& input);
    std::intptr_t defaultProcessing(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    void onUpdateTitle(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    MessageHookTable hooks_;
    os::String className_;
    os::String title_;
    platform::SdlWindow window_;
    std::atomic<bool> exists_{false};
    std::atomic<std::uint64_t> windowThread_{0};

    std::mutex queueMutex_;
    std::condition_variable queueFilled_;
    std::deque<QueuedMessage> queue_;
    std::atomic<bool> wakePending_{false};
    // Held while a wake goes into SDL: on X11, SDL sends it to the window
    // over a connection of its own, and a window destroyed before that
    // message reaches the server ends the process with an X error.
    std::mutex wakeMutex_;
    // Waits for a wake on its way; none starts once the window is marked
    // gone.
    void awaitWakes();
    // An event is entering SDL's queue (under queueMutex_).
    bool sdlArrived_ = false;
    static void onSdlArrival(void* self);
    // After an arrival: the event, unless a message is queued first.
    void waitForArrival(platform::WindowInput& input);

    bool invalid_ = false;
    std::int32_t keyModifiers_ = 0;
};

// Makes the window, runs the loop until it ends and destroys the window.
// False when the window could not be made: no loop ran (the window's
// failure() tells why).
bool runMessageLoop(WindowClassInfo& description);

}  // namespace app
