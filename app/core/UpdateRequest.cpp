#include "app/core/UpdateRequest.h"

#include <atomic>

#include "app/host/TimerService.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Clock.h"

namespace app {

namespace {

std::atomic<std::uint32_t> gTextureCacheFrame{0};

}  // namespace

std::uint32_t textureCacheFrame() { return gTextureCacheFrame.load(std::memory_order_acquire); }

UpdateRequest::UpdateRequest(os::ApplicationBaseSeam& application, TimerService& timers,
                             std::function<void()> redraw)
    : application_(application), timers_(timers), redraw_(std::move(redraw)) {
    messageId_ = application_.registerMessage(&messagePart_);
}

UpdateRequest::~UpdateRequest() {
    application_.unregisterMessage(messageId_);
    stopTimer();
}

void UpdateRequest::post() {
    os::MutexLock lock(mutex_);
    if (pending_ || !enabled_) return;
    pending_ = true;
    application_.postMessage(messageId_, 0);
}

void UpdateRequest::enable() {
    os::MutexLock lock(mutex_);
    enabled_ = true;
    pending_ = false;
}

void UpdateRequest::setContinuous(bool on) {
    os::MutexLock lock(mutex_);
    continuous_ = on;
}

void UpdateRequest::setCondition(std::function<bool()> condition) {
    os::MutexLock lock(mutex_);
    condition_ = std::move(condition);
}

void UpdateRequest::setTextureFrameSource(TextureFrameSource* source) {
    os::MutexLock lock(mutex_);
    frameSource_ = source;
}

bool UpdateRequest::isEnabled() {
    os::MutexLock lock(mutex_);
    return enabled_;
}

void UpdateRequest::stopTimer() {
    if (timerId_ == -1) return;
    timers_.killTimer(timerId_);
    timerId_ = -1;
}

void UpdateRequest::onMessage() {
    os::MutexLock lock(mutex_);
    if (!enabled_) return;
    if (condition_ && !condition_()) {
        pending_ = false;
        return;
    }
    stopTimer();
    const std::uint32_t now = os::getTickCount();
    // Elapsed time, not tick values, so that the wrap of the tick count
    // neither delays nor hurries a redraw.
    const std::uint32_t elapsed = now - lastRedraw_;
    const std::uint32_t wait = elapsed >= minInterval_ ? 0 : minInterval_ - elapsed;
    timerId_ = timers_.startTimer(wait, &timerPart_);
    // Without a timer the request would stay pending and shut out every
    // later one.
    if (timerId_ == -1) pending_ = false;
}

void UpdateRequest::onTimer() {
    os::MutexLock lock(mutex_);
    stopTimer();
    lastRedraw_ = os::getTickCount();
    pending_ = false;
    gTextureCacheFrame.store(frameSource_ != nullptr ? frameSource_->currentFrame() : 0,
                             std::memory_order_release);
    redraw_();
    if (continuous_) post();
}

}  // namespace app
