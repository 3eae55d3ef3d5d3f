/*
 * Turns SDL input and posted messages into dispatches along a chain of hooks, and owns the
 * window's life from creation to teardown. Input is dispatched as it is read; posts go into queue_
 * and wait until the window thread takes them. runMessageLoop creates the window, calls runOnce
 * until it returns false, then destroys the window. queueMutex_ guards queue_, sdlArrived_ and the
 * changes of exists_, while wakeMutex_ lets teardown wait for a post that is still pushing its
 * wake event. wakePending_ keeps a burst of posts down to one wake event.
 */
#include "app/window/WindowClassInfo.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

#include "app/window/WindowMessages.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/threads/Event.h"
#include "base/threads/SystemThread.h"

namespace app {

namespace {

// Holds a hook's lock for one dispatch, also when a handler throws.
class HookHold {
public:
    explicit HookHold(MessageHook& hook) : hook_(hook) { hook_.acquire(); }
    ~HookHold() { hook_.release(); }
    // A copy would release the hook a second time and leave recursion_ below the holds still in
    // force.
    HookHold(const HookHold&) = delete;
    HookHold& operator=(const HookHold&) = delete;

private:
    MessageHook& hook_;
};

// Covers 0x00-0x1F and 0x7F-0x9F; 0xA0, the no-break space, counts as text.
bool isControlCharacter(char16_t unit) { return unit < 0x20 || (unit >= 0x7F && unit < 0xA0); }

}  // namespace

// --- MessageHook --------------------------------------------------------------

void MessageHook::acquire() {
    const std::uint64_t self = os::currentThreadId();
    // Only this thread can have stored its own id, so a match proves that it holds the lock.
    // recursion_ is touched by the holder alone and needs no atomic.
    if (owner_.load(std::memory_order_acquire) == self) {
        ++recursion_;
        return;
    }
    std::uint64_t expected = 0;
    while (!owner_.compare_exchange_weak(expected, self, std::memory_order_acquire)) {
        // A failed exchange writes the current owner's id into expected. Without the reset the
        // next try would match that owner and take the lock from it.
        expected = 0;
        os::sleep(1);
    }
    recursion_ = 1;
}

void MessageHook::release() {
    // Owner 0 means free. The release store lets the next thread's acquire see what was done under
    // the lock.
    if (--recursion_ == 0) owner_.store(0, std::memory_order_release);
}

// --- MessageHookTable -----------------------------------------------------------

MessageHookTable::~MessageHookTable() {
    MessageHook* hook = head_.load(std::memory_order_acquire);
    while (hook != nullptr) {
        // The link is read before the delete, as it lies inside the hook being freed.
        MessageHook* next = hook->next();
        delete hook;
        hook = next;
    }
}

MessageHook* MessageHookTable::add(std::uint32_t message, std::unique_ptr<MessageHandler> handler) {
    if (handler == nullptr) return nullptr;
    auto* hook = new MessageHook(message, std::move(handler));
    // The mutex only orders those who add; dispatch walks the chain without it. So the hook is
    // complete before a release store links it in, and a walker sees either the end of the chain
    // or a finished hook.
    os::MutexLock lock(mutex_);
    if (tail_ == nullptr)
        head_.store(hook, std::memory_order_release);
    else
        tail_->next_.store(hook, std::memory_order_release);
    tail_ = hook;
    count_.fetch_add(1, std::memory_order_acq_rel);
    return hook;
}

// --- WindowClassInfo --------------------------------------------------------------

WindowClassInfo::WindowClassInfo(const os::String& className, const os::String& title)
    : className_(className), title_(title) {
    // Added in the constructor, so it stands ahead of the hooks that other objects add later;
    // dispatch runs hooks in the order they were added.
    addHook(messages::updateTitle(), this, &WindowClassInfo::onUpdateTitle);
}

WindowClassInfo::~WindowClassInfo() {
    // The objects whose hooks are in the table are gone by now: no message
    // is dispatched any more.
    std::deque<QueuedMessage> dropped;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // Cleared under the lock that enqueue checks it under: a post is either in the queue
        // before the swap or refused. The swapped-out payloads are destroyed after the lock is
        // released, so their destructors do not run under it.
        exists_.store(false, std::memory_order_release);
        dropped.swap(queue_);
    }
    dropped.clear();
    awaitWakes();
    window_.destroy();
}

MessageHook* WindowClassInfo::addHook(std::uint32_t message, std::unique_ptr<MessageHandler> handler) {
    return hooks_.add(message, std::move(handler));
}

os::String WindowClassInfo::windowName() const {
    return title_.isEmpty() ? os::String(u"application") : title_;
}

bool WindowClassInfo::isWindowThread() const {
    return windowThread_.load(std::memory_order_acquire) == os::currentThreadId();
}

// Runs each hook registered for the message, not just the first, and falls back to
// defaultProcessing when none matched. An exception of the two caught kinds ends the walk: later
// hooks are skipped, and so is the default, so a close request whose handler throws leaves the
// window open.
std::intptr_t WindowClassInfo::dispatch(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    bool handled = false;
    try {
        for (MessageHook* hook = hooks_.first(); hook != nullptr; hook = hook->next()) {
            // Taken before the handler is read, so a hook held by another thread delays the walk
            // even for a message it does not match.
            HookHold hold(*hook);
            if (hook->handler() != nullptr && hook->message() == message) {
                hook->handler()->invoke(message, wParam, lParam);
                handled = true;
            }
        }
    } catch (const os::Exception&) {
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
    return handled ? 0 : defaultProcessing(message, wParam, lParam);
}

std::intptr_t WindowClassInfo::defaultProcessing(std::uint32_t message, std::uintptr_t, std::intptr_t) {
    // A close request that nobody hooked closes the window, as a window
    // without a program behind it would.
    if (message == kMessageClose) destroyWindow();
    return 0;
}

bool WindowClassInfo::createWindow() {
    if (hasWindow()) return true;
    // Set before the native window is made, so isWindowThread already answers true for this thread
    // during creation.
    windowThread_.store(os::currentThreadId(), std::memory_order_release);
    if (!window_.create(os::toUtf8String(windowName()).c_str(), 0, 0)) return false;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        exists_.store(true, std::memory_order_release);
    }
    window_.watchArrivals(&WindowClassInfo::onSdlArrival, this);
    // Runs once posts are accepted, so a create handler may post. It may also destroy the window,
    // which is why the result is asked afresh.
    dispatch(kMessageCreate);
    return hasWindow();
}

void WindowClassInfo::destroyWindow() {
    if (!hasWindow()) return;
    if (window_.visible()) {
        window_.hide();
        // SDL would tell the hiding after the window is gone: told now.
        dispatch(kMessageWindowPosChanged, kHideWindowFlag);
    }
    // Sent while the native window still stands and posts are still accepted; whatever a handler
    // posts here is dropped with the queue below.
    dispatch(kMessageDestroy);
    std::deque<QueuedMessage> dropped;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        exists_.store(false, std::memory_order_release);
        dropped.swap(queue_);
        // The wake event of a dropped message may never be read. Left true, the flag would keep
        // posts to a window created later from pushing a wake.
        wakePending_.store(false, std::memory_order_release);
    }
    // The payloads of messages never delivered go with them.
    dropped.clear();
    invalid_ = false;
    awaitWakes();
    window_.destroy();
}

// Taking the lock and letting it go is the whole wait: a post already inside pushWakeEvent
// finishes first, and one that gets the lock later finds exists_ false and pushes nothing. So
// exists_ must be cleared before this call.
void WindowClassInfo::awaitWakes() { std::lock_guard<std::mutex> sending(wakeMutex_); }

void WindowClassInfo::setTitle(const os::String& text) {
    // A title given at construction is fixed: with a non-empty title_ the call does nothing.
    // Otherwise a copy of the text is posted, and the native title changes when the hook runs in
    // dispatch.
    if (!title_.isEmpty() || !hasWindow()) return;
    postWith(messages::updateTitle(), 0, os::String(text));
}

void WindowClassInfo::onUpdateTitle(std::uint32_t, std::uintptr_t, std::intptr_t lParam) {
    if (lParam == 0) return;
    window_.setTitle(os::toUtf8String(payloadOf<os::String>(lParam)).c_str());
}

void WindowClassInfo::postClose() { post(messages::closeWindow()); }

// The message owns nothing, so a pointer passed in lParam must stay valid until the message is
// dispatched.
bool WindowClassInfo::post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    return enqueue(message, wParam, lParam, nullptr);
}

// True means queued, not delivered: teardown may still drop the message. False means there is no
// window, and the payload is destroyed with the call.
bool WindowClassInfo::enqueue(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                              std::unique_ptr<MessagePayload> payload) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (!exists_.load(std::memory_order_acquire)) return false;
        queue_.push_back(QueuedMessage{message, wParam, lParam, std::move(payload)});
        // Only the post that turns the flag from false to true pushes a wake. Of three posts made
        // before the loop reads the wake, the first pushes one and the other two just queue.
        wake = !wakePending_.exchange(true, std::memory_order_acq_rel);
    }
    // Signalled for each queued message, since the waits on queueFilled_ in runOnce and
    // waitForArrival do not depend on the SDL wake.
    queueFilled_.notify_one();
    if (!wake) return true;
    // Held from the check of exists_ through the push, so that the window cannot be destroyed
    // between the two.
    std::lock_guard<std::mutex> sending(wakeMutex_);
    // The window went meanwhile, and the message with it.
    if (!exists_.load(std::memory_order_acquire)) return true;
    // A refused wake loses nothing: the message waits in our queue, and the
    // next post, or the loop's bounded wait, finds it.
    if (!platform::pushWakeEvent()) wakePending_.store(false, std::memory_order_release);
    return true;
}

std::uint32_t WindowClassInfo::queuedCount() {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return static_cast<std::uint32_t>(queue_.size());
}

bool WindowClassInfo::takeMessage(QueuedMessage& out) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (queue_.empty()) return false;
    // Moved out so that the dispatch happens after the lock is released; a handler that posts
    // would otherwise block on queueMutex_.
    out = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

bool WindowClassInfo::dispatchQueued(QueuedMessage& message) {
    dispatch(message.message, message.wParam, message.lParam);
    // Handlers may use the payload only during the dispatch; it is freed here.
    message.payload.reset();
    // A closeWindow message ends the loop even though the window still stands; runMessageLoop then
    // destroys it.
    return message.message != messages::closeWindow() && hasWindow();
}

void WindowClassInfo::handleInput(const platform::WindowInput& input) {
    using Kind = platform::WindowInput::Kind;
    switch (input.kind) {
    case Kind::None:
        break;
    case Kind::Wake:
        // Cleared before the queue is looked at, as the callers drain input first. A post made
        // earlier is already queued, and a later one pushes a new wake.
        wakePending_.store(false, std::memory_order_release);
        break;
    case Kind::Shown:
    case Kind::Restored:
        dispatch(kMessageWindowPosChanged, kShowWindowFlag);
        break;
    case Kind::Hidden:
    case Kind::Minimized:
        dispatch(kMessageWindowPosChanged, kHideWindowFlag);
        break;
    case Kind::SizeChanged:
    case Kind::Moved:
        dispatch(kMessageWindowPosChanged, 0);
        break;
    case Kind::Exposed:
        dispatch(kMessageEraseBackground);
        // Only marks the window; the paint comes once input and queue are empty, so several
        // exposures in a row cost one paint.
        invalidate();
        break;
    case Kind::FocusGained:
        dispatch(kMessageNcActivate, 1);
        dispatch(kMessageActivate, kActive);
        break;
    case Kind::FocusLost:
        dispatch(kMessageActivate, kInactive);
        break;
    case Kind::CloseRequest:
        dispatch(kMessageClose);
        break;
    case Kind::ButtonDown:
    case Kind::ButtonUp: {
        const bool primary = input.button == platform::WindowInput::kPrimary;
        const bool down = input.kind == Kind::ButtonDown;
        const std::uint32_t message = primary ? (down ? kMessagePointerDown : kMessagePointerUp)
                                              : (down ? kMessageSecondaryDown : kMessageSecondaryUp);
        // Any button other than the primary is sent as the secondary. A press carries its own
        // button's flag, a release carries 0.
        dispatch(message, down ? (primary ? kPrimaryHeld : kSecondaryHeld) : 0, packPoint(input.x, input.y));
        break;
    }
    case Kind::Motion: {
        std::uintptr_t held = 0;
        if (input.held & platform::WindowInput::kPrimary) held |= kPrimaryHeld;
        if (input.held & platform::WindowInput::kSecondary) held |= kSecondaryHeld;
        dispatch(kMessagePointerMove, held, packPoint(input.x, input.y));
        break;
    }
    case Kind::Wheel:
        dispatch(kMessageWheel, packWheelSteps(input.wheelSteps));
        break;
    case Kind::FingerDown:
    case Kind::FingerMotion:
    case Kind::FingerUp: {
        const std::uint32_t message = input.kind == Kind::FingerDown ? kMessageTouchDown
                                      : input.kind == Kind::FingerUp ? kMessageTouchUp
                                                                     : kMessageTouchMove;
        dispatch(message, static_cast<std::uintptr_t>(input.finger), packPoint(input.x, input.y));
        break;
    }
    case Kind::KeyDown:
    case Kind::KeyUp: {
        // Stored before the dispatch so that handlers see the modifiers of this key: control 2,
        // shift 4, both 6. Alt is left out, as it selects the Sys messages instead.
        keyModifiers_ = (input.control ? 2 : 0) | (input.shift ? 4 : 0);
        const bool down = input.kind == Kind::KeyDown;
        const std::uint32_t message = input.alt ? (down ? kMessageSysKeyDown : kMessageSysKeyUp)
                                                : (down ? kMessageKeyDown : kMessageKeyUp);
        // A release always follows a key that was down.
        dispatch(message, static_cast<std::uintptr_t>(input.virtualKey),
                 packKeyState(1, input.alt, down ? input.repeat : true));
        break;
    }
    case Kind::Text: {
        keyModifiers_ = (input.control ? 2 : 0) | (input.shift ? 4 : 0);
        const os::String text = os::fromUtf8(input.text, sizeof(input.text));
        // One message per UTF-16 unit: U+1F600 arrives as 0xD83D and then 0xDE00, and the receiver
        // has to join them.
        for (std::uint32_t i = 0; i < text.length(); ++i) {
            const char16_t unit = text.c_str()[i];
            // Control characters come as the keys that make them.
            if (!isControlCharacter(unit)) dispatch(kMessageChar, unit);
        }
        break;
    }
    case Kind::Help:
        dispatch(kMessageHelp);
        break;
    }
}

// One turn of the loop: all waiting input, then at most one posted message, then a paint, then the
// wait. A turn that took a message returns without painting or waiting, so input is looked at
// again before the next message. False tells the caller to stop.
bool WindowClassInfo::runOnce(std::int32_t waitMs) {
    if (!hasWindow()) return false;
    platform::WindowInput input;
    while (window_.nextInput(input, 0)) {
        handleInput(input);
        if (!hasWindow()) return false;
    }
    QueuedMessage message;
    if (takeMessage(message)) return dispatchQueued(message);
    if (invalid_) {
        dispatch(kMessagePaint);
        if (!hasWindow()) return false;
        // Still invalid: the paint was put off; look again soon.
        if (invalid_ && waitMs > kRepaintRetryMs) waitMs = kRepaintRetryMs;
    }
    if (waitMs <= 0) return hasWindow();
    if (platform::videoDriverPolls()) {
        // SDL would only poll: sleep here until a post, or an event that
        // enters SDL's queue (input pushed into it), wakes the loop.
        bool arrived = false;
        {
            std::unique_lock<std::mutex> lock(queueMutex_);
            // Both flags are set under this mutex before the signal, so a post or event that came
            // after the checks above ends the wait at once. sdlArrived_ may also be left from an
            // event already read above; waitForArrival then finds nothing and gives up at its
            // deadline.
            queueFilled_.wait_for(lock, std::chrono::milliseconds(waitMs),
                                  [this] { return !queue_.empty() || sdlArrived_; });
            arrived = sdlArrived_;
            sdlArrived_ = false;
        }
        if (arrived) waitForArrival(input);
        return hasWindow();
    }
    // Here SDL itself blocks, and a post ends the wait through its wake event; waitMs bounds the
    // delay if that wake was refused.
    if (window_.nextInput(input, waitMs)) handleInput(input);
    return hasWindow();
}

void WindowClassInfo::waitForArrival(platform::WindowInput& input) {
    // The watch is told just before SDL queues the event, so it may not be
    // there yet.  SDL's own wait would poll in steps of a millisecond that a
    // post cannot cut short, and a frame handed over in that time would wait
    // for it: SDL is polled here, and our queue's signal ends the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kArrivalWaitMs);
    for (;;) {
        if (window_.nextInput(input, 0)) {
            handleInput(input);
            return;
        }
        std::unique_lock<std::mutex> lock(queueMutex_);
        if (!queue_.empty()) {
            // The message goes first; the event is looked for again at the
            // loop's next wait.
            sdlArrived_ = true;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) return;
        // Sleeps at most a millisecond between looks at SDL, and less when a post arrives.
        queueFilled_.wait_for(lock, std::chrono::milliseconds(1), [this] { return !queue_.empty(); });
    }
}

// Only sets the flag and signals; the event itself is read later through nextInput in the loop.
void WindowClassInfo::onSdlArrival(void* self) {
    auto* description = static_cast<WindowClassInfo*>(self);
    {
        std::lock_guard<std::mutex> lock(description->queueMutex_);
        description->sdlArrived_ = true;
    }
    description->queueFilled_.notify_one();
}

// Drains input and queue without waiting, repeating until a pass finds neither, because handlers
// may post more. It paints at most once, at the end.
bool WindowClassInfo::processPending() {
    for (;;) {
        if (!hasWindow()) return false;
        bool any = false;
        platform::WindowInput input;
        while (window_.nextInput(input, 0)) {
            any = true;
            handleInput(input);
            if (!hasWindow()) return false;
        }
        QueuedMessage message;
        if (takeMessage(message)) {
            any = true;
            // A closeWindow message taken here is gone from the queue, so the caller has to act on
            // the false.
            if (!dispatchQueued(message)) return false;
        }
        if (!any) break;
    }
    if (invalid_) dispatch(kMessagePaint);
    return hasWindow();
}

bool runMessageLoop(WindowClassInfo& description) {
    const bool made = description.createWindow();
    if (made) {
        // With a driver that polls, every post and every event entering
        // SDL's queue wakes the loop: idle, it sleeps until one does.
        const std::int32_t idleWait =
            platform::videoDriverPolls() ? WindowClassInfo::kUntilWokenMs : WindowClassInfo::kIdleWaitMs;
        while (description.runOnce(idleWait)) {
        }
    }
    // Needed when a closeWindow message ended the loop with the window still standing; without a
    // window it does nothing.
    description.destroyWindow();
    // Tells whether the window was made, not how the loop ended. It is also false when a create
    // handler destroyed the window.
    return made;
}

}  // namespace app
