// Follows the avatar uploads of one owner (the own account, or the groups)
// by their request ids and turns what the upload packet and the server's
// answer say into events for the upload screens.  The upload packet calls it
// on the talk connection's thread while that thread holds the sender's queue
// lock, so it takes no lock but its own and sends nothing.
#pragma once

#include <cstdint>

#include "base/collections/HashMap.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "services/friends/protocol/AvatarUpload.h"
#include "services/notify/AsyncNotifier.h"

namespace services {

class AvatarUploadListener {
public:
    virtual ~AvatarUploadListener() = default;
    // 0 to 100.
    virtual void onProgress(std::uint32_t requestId, std::uint32_t percent) = 0;
    // The whole file is in the outgoing packet; the server has not answered.
    virtual void onAllSent(std::uint32_t requestId) = 0;
    // The server took the picture.
    virtual void onDone(std::uint32_t requestId) = 0;
    virtual void onFailed(std::uint32_t requestId, const os::String& text) = 0;
};

class AvatarUploadState final : public AvatarUploadObserver {
public:
    AvatarUploadState() = default;
    AvatarUploadState(const AvatarUploadState&) = delete;
    AvatarUploadState& operator=(const AvatarUploadState&) = delete;

    // Application thread.
    void addListener(AvatarUploadListener* listener) { notifier_.addListener(listener); }
    void removeListener(AvatarUploadListener* listener) { notifier_.removeListener(listener); }

    // The packet writer sees the id as cancelled until the upload ends.
    void markCancelled(std::uint32_t requestId);
    // The server's answer: code 0 took the picture.
    void onUploadAccepted(std::uint32_t requestId);

    // --- AvatarUploadObserver (talk thread, and the result handler) ---
    void onUploadProgress(std::uint32_t requestId, std::uint32_t percent) override;
    bool isUploadCanceled(std::uint32_t requestId) override;
    void onUploadDone(std::uint32_t requestId) override;
    void onUploadFailed(std::uint32_t requestId, const os::String& text) override;

private:
    void forget(std::uint32_t requestId);

    AsyncNotifier notifier_;
    os::Mutex lock_;
    os::HashMap<std::uint32_t, std::uint8_t> cancelled_{16};
};

}  // namespace services
