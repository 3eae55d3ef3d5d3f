// The one queue every sound of the program passes through.  Any thread
// hands it an item; the module decides which queued items the new one
// replaces or joins, and the player thread takes one item at a time, turns it
// into its chain and plays the chain's files.
//
// Lock order: the current voice pack's read lock before the module's lock.
// stop sets the stop event and resets the device under the lock, and waits
// for the player's idle event only after letting the lock go.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "app/modules/PlaybackEvents.h"
#include "app/sound/SoundModuleSeam.h"
#include "base/threads/Event.h"
#include "base/threads/EventDispatcher.h"
#include "base/threads/Mutex.h"

namespace os {
class SoundDevice;
}

namespace app {
class SoundFile;
}

namespace voice {

class SoundPlayerThread;

// Whether the phone rings or carries a call; the player gives way to it.
class CallState {
public:
    virtual ~CallState() = default;
    virtual bool isCallActive() = 0;
};

class SoundModule final : public app::SoundModuleSeam, public app::PlaybackEventSource {
public:
    // The application messages whose handlers wake the player.
    static constexpr std::int32_t kWakePlayerMessage = 3;
    static constexpr std::int32_t kWakePlayerAgainMessage = -20;

    // device: the output the player writes to and stop resets; calls: null
    // for the process's radio interface.
    explicit SoundModule(os::SoundDevice& device, CallState* calls = nullptr);
    ~SoundModule() override;

    // --- What callers use ------------------------------------------------------
    void enqueue(app::SoundItem* item, bool force) override;
    void playRouteOut(const void* requester) override;
    void playRouteCalculated(const void* requester) override;
    void playViaPoint(const void* requester) override;
    void playRouteIncludesVignettes() override;
    void playRouteEnd(const void* requester) override;
    void stop(std::int32_t kind) override;
    std::uint32_t remainingMs() override;
    void setRouteSoundOwner(const void* owner) override { owner_ = owner; }
    void clearRouteSoundOwner() override { owner_ = nullptr; }
    void toggleMute() override;
    void keyClick() override;

    // --- The player ----------------------------------------------------------------
    void startPlayer();
    void stopPlayer();
    // Application messages 3 and -20.
    void wakePlayer();
    bool playerRunning() const { return player_ != nullptr; }
    // One step of the player thread.
    void playerRun();
    // The next element to play, or null; the player thread only.
    app::SoundFile* nextElement();
    // Under the lock: the queued item to play next, unlinked; null when none.
    app::SoundItem* takeNext();
    void removeKind(std::int32_t kind);
    void dropChain(std::int32_t kind);

    os::EventDispatcher& playbackEvents() override { return dispatcher_; }
    os::EventDispatcher& dispatcher() { return dispatcher_; }
    os::Event& stopEvent() { return stopEvent_; }
    os::Event& idleEvent() { return idleEvent_; }
    os::SoundDevice& device() { return device_; }
    CallState& calls() { return *calls_; }
    std::int32_t playingKind();
    // The items queued, for tests and the log.
    std::uint32_t queuedCount();
    const app::SoundItem* queueHead() const { return head_; }

    // The remaining milliseconds of the element the player started last.
    void setRemaining(std::uint32_t ms);
    // The player is done with an element (or found none): sets the idle
    // event and tells a waiting stop, which may miss the event when the
    // player clears it again at once for the next element.
    void markIdle();

    // The message the module posts when it wants the player woken; tests
    // replace the poster.
    using WakePoster = void (*)(void* context);
    void setWakePoster(WakePoster poster, void* context) {
        poster_ = poster;
        posterContext_ = context;
    }

private:
    void playRoute(std::int32_t value, const void* requester);

    os::SoundDevice& device_;
    std::unique_ptr<CallState> ownCalls_;
    CallState* calls_;
    os::Mutex lock_;
    app::SoundItem* head_ = nullptr;
    app::SoundFile* chain_ = nullptr;
    std::int32_t playingKind_ = -2;
    std::unique_ptr<SoundPlayerThread> player_;
    os::EventDispatcher dispatcher_;
    os::Event stopEvent_;
    os::Event idleEvent_;
    std::mutex idleMutex_;
    std::condition_variable idleChanged_;
    std::uint64_t idleCount_ = 0;
    const void* owner_ = nullptr;
    std::uint32_t remaining_ = 0;
    WakePoster poster_ = nullptr;
    void* posterContext_ = nullptr;
};

}  // namespace voice
