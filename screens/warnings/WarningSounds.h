// The two sounds of the warnings display: the announcement of each warning
// that becomes the first active one (a spoken message or a short tone), and
// the overspeed beep that repeats, more urgent the nearer the camera, while
// the driver is too fast.  Neither player talks to the sound module: each
// hands its items to a listener (the presenter's gate), which queues or
// drops them.
//
// The beep player is the one part that another thread reaches: the sound
// player thread destroys the beeps it played, and each reports back here.
// Its mutex is taken only around its own fields; the listener is called
// with it held only from that report, so that a report never waits for a
// caller that holds the player while it waits for the sound module.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/sound/SoundItem.h"
#include "base/geometry/Geometry.h"
#include "base/threads/Mutex.h"
#include "warnings/objects/WarningObject.h"

namespace app {
class SoundModuleSeam;
class WarningSoundItem;
}  // namespace app

namespace warnings {
class WarningsListModel;
}

namespace screens {

// What the warning sounds ask outside themselves; the defaults read the
// live application (its sound module, last position store and fix
// processor) and the current voice pack.
class WarningSoundEnvironment {
public:
    virtual ~WarningSoundEnvironment() = default;
    // Null while there is none.
    virtual app::SoundModuleSeam* soundModule();
    // The vehicle's last position in map units; (0, 0) when none is known.
    virtual os::Point vehiclePosition();
    // The fix processor's current speed, km/h.
    virtual float vehicleSpeed();
    // Milliseconds the message takes with the current voice pack.
    virtual std::int32_t messageDuration(const app::WarningSoundItem& item);

    // The one over the live application.
    static WarningSoundEnvironment& application();
};

class WarningSoundPlayer;

// The gate the players hand their items to.
class WarningSoundListener {
public:
    virtual ~WarningSoundListener() = default;
    // Takes ownership of item; a null item from the beep player asks for
    // the beeps to stop.
    virtual void requestSound(WarningSoundPlayer& player, app::SoundItem* item) = 0;
};

class WarningSoundPlayer {
public:
    virtual ~WarningSoundPlayer() = default;
    WarningSoundPlayer(const WarningSoundPlayer&) = delete;
    WarningSoundPlayer& operator=(const WarningSoundPlayer&) = delete;

    // Null detaches.
    virtual void setListener(WarningSoundListener* listener) = 0;

protected:
    WarningSoundPlayer(warnings::WarningsListModel& model, WarningSoundEnvironment& environment)
        : model_(model), environment_(environment) {}

    warnings::WarningsListModel& model_;
    WarningSoundEnvironment& environment_;
};

class WarningBeepPlayer final : public WarningSoundPlayer {
public:
    // Levels, most urgent first.
    static constexpr std::int32_t kCloseLevel = 0;
    static constexpr std::int32_t kNearLevel = 1;
    static constexpr std::int32_t kFarLevel = 2;
    static constexpr std::int32_t kFirstLevel = 3;

    WarningBeepPlayer(warnings::WarningsListModel& model, WarningSoundEnvironment& environment);
    ~WarningBeepPlayer() override;

    void setListener(WarningSoundListener* listener) override;
    // With the first active warning, or null when nothing is active.
    void update(const warnings::WarningObject* warning);
    // From a beep being destroyed: played out, or cut short (interrupted).
    void finished(bool interrupted);
    // From a beep request deleted before it became a sound.
    void requestDropped() { requestState_.store(kDropped, std::memory_order_release); }

    // The level of the warning by the quarter of its alert span driven.
    static std::int32_t levelOf(const warnings::WarningObject& warning);
    // The voice pack's sound of a level.
    static const char16_t* soundName(std::int32_t level);

    bool isActive() const;
    bool isPending() const;
    std::int32_t level() const;

private:
    static constexpr std::int32_t kDropped = 1;
    static constexpr std::int32_t kSettled = 2;

    // A new request when beeping and none is out; the caller hands it on.
    app::SoundItem* makeRequestLocked();

    WarningSoundListener* listener_ = nullptr;
    bool active_ = false;
    std::int32_t level_ = 0;
    bool pending_ = false;
    // Set without the mutex: the sound module deletes dropped requests
    // while it holds its own lock.
    std::atomic<std::int32_t> requestState_{kSettled};
    mutable os::Mutex mutex_;
};

class WarningVoiceAnnouncer final : public WarningSoundPlayer {
public:
    // A camera announced from farther than this is announced again once
    // it is within it.
    static constexpr std::int32_t kSecondAnnouncement = 300;

    WarningVoiceAnnouncer(warnings::WarningsListModel& model, WarningSoundEnvironment& environment);

    void setListener(WarningSoundListener* listener) override { listener_ = listener; }
    // soundType: WarnsSoundType (0 spoken, otherwise a tone).
    void update(const warnings::WarningObject* warning, std::int32_t soundType);

    // The voice rules' warning type bit and the speed said with it.
    static std::uint32_t warningTypeBit(std::int32_t type);
    // The tone's value: speed types, other cameras, everything else.
    static std::int32_t toneValue(std::int32_t type);

private:
    void announce(std::int32_t soundType, bool wasFar);

    WarningSoundListener* listener_ = nullptr;
    bool announced_ = false;
    bool far_ = false;
    warnings::WarningId lastId_;
};

// One beep in the sound queue: it never joins or replaces another item.
class BeepRequest final : public app::SoundItem {
public:
    BeepRequest(std::int32_t level, WarningBeepPlayer* player);
    ~BeepRequest() override;

    app::SoundFile* makeChain() override;

    std::int32_t level;

private:
    // Handed over to the sound by makeChain.
    WarningBeepPlayer* player_;
};

// The sound of one beep; it reports to its player when it goes.
class BeepSound final : public app::SoundFile {
public:
    BeepSound(std::int32_t level, WarningBeepPlayer* player);
    ~BeepSound() override;

private:
    WarningBeepPlayer* player_;
};

}  // namespace screens
