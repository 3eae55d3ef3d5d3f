/*
 * Turns each call about an upload into a small event object posted to the notifier, whose deliver
 * then calls the matching listener method. The one piece of state kept here is the set of
 * cancelled request ids: markCancelled adds to it, isUploadCanceled looks in it, and the accepted,
 * done and failed calls take the id out before they post. The lock covers just the map access, so
 * events are posted without it.
 */
#include "services/friends/service/AvatarUploadState.h"

#include <utility>

namespace services {

namespace {

class ProgressEvent final : public ListenerEvent<AvatarUploadListener> {
public:
    ProgressEvent(std::uint32_t requestId, std::uint32_t percent)
        : requestId_(requestId), percent_(percent) {}

protected:
    void deliver(AvatarUploadListener& listener) override { listener.onProgress(requestId_, percent_); }

private:
    std::uint32_t requestId_;
    std::uint32_t percent_;
};

class AllSentEvent final : public ListenerEvent<AvatarUploadListener> {
public:
    explicit AllSentEvent(std::uint32_t requestId) : requestId_(requestId) {}

protected:
    void deliver(AvatarUploadListener& listener) override { listener.onAllSent(requestId_); }

private:
    std::uint32_t requestId_;
};

class DoneEvent final : public ListenerEvent<AvatarUploadListener> {
public:
    explicit DoneEvent(std::uint32_t requestId) : requestId_(requestId) {}

protected:
    void deliver(AvatarUploadListener& listener) override { listener.onDone(requestId_); }

private:
    std::uint32_t requestId_;
};

// Holds its own String, since the text reaches onUploadFailed as a reference that need not live
// until the event is delivered.
class FailedEvent final : public ListenerEvent<AvatarUploadListener> {
public:
    FailedEvent(std::uint32_t requestId, os::String text) : requestId_(requestId), text_(std::move(text)) {}

protected:
    void deliver(AvatarUploadListener& listener) override { listener.onFailed(requestId_, text_); }

private:
    std::uint32_t requestId_;
    os::String text_;
};

}  // namespace

void AvatarUploadState::markCancelled(std::uint32_t requestId) {
    os::MutexLock guard(lock_);
    // The map serves as a set: isUploadCanceled tests only whether the id is there, so the stored
    // 1 is not read.
    cancelled_.insert(requestId, 1);
}

void AvatarUploadState::onUploadAccepted(std::uint32_t requestId) {
    forget(requestId);
    notifier_.post(new DoneEvent(requestId));
}

void AvatarUploadState::onUploadProgress(std::uint32_t requestId, std::uint32_t percent) {
    // Progress leaves a cancel mark in place, because the upload is still running and
    // isUploadCanceled must go on answering true.
    notifier_.post(new ProgressEvent(requestId, percent));
}

bool AvatarUploadState::isUploadCanceled(std::uint32_t requestId) {
    os::MutexLock guard(lock_);
    return cancelled_.find(requestId) != nullptr;
}

void AvatarUploadState::onUploadDone(std::uint32_t requestId) {
    forget(requestId);
    notifier_.post(new AllSentEvent(requestId));
}

void AvatarUploadState::onUploadFailed(std::uint32_t requestId, const os::String& text) {
    forget(requestId);
    notifier_.post(new FailedEvent(requestId, text));
}

void AvatarUploadState::forget(std::uint32_t requestId) {
    os::MutexLock guard(lock_);
    cancelled_.erase(requestId);
}

}  // namespace services
