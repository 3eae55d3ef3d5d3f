// The item families: which kind and priority each request has, what it
// replaces or joins in the queue, and which sounds it names.
#pragma once

#include <cstdint>

#include "app/sound/SoundItem.h"

namespace app {

// The kinds (also the kind of the chain each family plays).
enum SoundKind : std::int32_t {
    kManeuverSound = 0,
    kGpsSound = 1,
    kProximitySound = 2,
    kRouteSound = 3,
    kPowerSound = 4,
    kWarningSound = 6,
    kBeepSound = 7,
    kSmsSound = 8,
    kFriendsSound = 9,
    kLifecycleSound = 10,
};

// A spoken maneuver; a second one arriving while this one is queued joins
// it, so that both are said in one breath.
class ManeuverSoundItem final : public SoundItem {
public:
    // kind: one message kind bit; type: short 1, normal 2, long 4 (additional
    // 8); exitNumber: the roundabout exit, 0 for none.
    ManeuverSoundItem(std::uint32_t kind, std::uint32_t type, std::int32_t exitNumber, bool toRamp,
                      bool vignette, std::int32_t distance);
    ~ManeuverSoundItem() override;

    bool absorb(SoundItem& queued) override;
    SoundFile* makeChain() override;

    // The item said right after this one; owned.
    ManeuverSoundItem* followUp() const { return followUp_; }
    VoiceMessage message;

private:
    ManeuverSoundItem* followUp_ = nullptr;
};

// A spoken warning, or the plain signal (warning type 128).
class WarningSoundItem final : public SoundItem {
public:
    WarningSoundItem(std::uint32_t warningType, std::int32_t distance, std::int32_t speed);

    bool supersedes(const SoundItem& queued) const override;
    SoundFile* makeChain() override;
    // Milliseconds the warning takes with the current voice pack; 0 without
    // one.
    std::int32_t duration() const;

    VoiceMessage message;
};

// Items that name one fixed sound from their event value.
class EventSoundItem : public SoundItem {
public:
    SoundFile* makeChain() override;
    bool supersedes(const SoundItem& queued) const override;
    // The sound's name; empty for a value without one.
    virtual os::String soundName() const = 0;

    std::int32_t value;

protected:
    EventSoundItem(std::int32_t kind, std::uint32_t priority, std::int32_t value)
        : SoundItem(kind, priority), value(value) {}
};

class GpsSoundItem final : public EventSoundItem {
public:
    static constexpr std::int32_t kMissing = 0;
    static constexpr std::int32_t kPoor = 1;
    static constexpr std::int32_t kConnected = 2;
    explicit GpsSoundItem(std::int32_t value) : EventSoundItem(kGpsSound, 2, value) {}
    os::String soundName() const override;
};

class ProximitySoundItem final : public EventSoundItem {
public:
    explicit ProximitySoundItem(std::uint16_t value) : EventSoundItem(kProximitySound, 2, value) {}
    os::String soundName() const override;
    // "Proximity0x%04X" when the current pack has it, else "Proximity".
    SoundFile* makeChain() override;
};

class RouteSoundItem final : public EventSoundItem {
public:
    static constexpr std::int32_t kOut = 0;
    static constexpr std::int32_t kCalculated = 1;
    static constexpr std::int32_t kViaPoint = 2;
    static constexpr std::int32_t kIncludesVignettes = 3;
    static constexpr std::int32_t kEnd = 4;
    explicit RouteSoundItem(std::int32_t value) : EventSoundItem(kRouteSound, 1, value) {}
    os::String soundName() const override;
    // Milliseconds of that route event's sound in the current voice pack; 0
    // for other values or without a pack.
    static std::int32_t soundDuration(std::int32_t value);
};

class PowerSoundItem final : public EventSoundItem {
public:
    static constexpr std::int32_t kAcPowerOff = 0;
    static constexpr std::int32_t kBatteryDischarged = 1;
    explicit PowerSoundItem(std::int32_t value) : EventSoundItem(kPowerSound, 3, value) {}
    os::String soundName() const override;
};

// A warning tone: it replaces nothing, not even another tone.
class WarningToneItem final : public EventSoundItem {
public:
    static constexpr std::int32_t kSpeedLimit = 0;
    static constexpr std::int32_t kCameraSpeed = 1;
    static constexpr std::int32_t kCamera = 2;
    explicit WarningToneItem(std::int32_t value) : EventSoundItem(kWarningSound, 3, value) {}
    bool supersedes(const SoundItem& queued) const override;
    os::String soundName() const override;
};

class SmsSoundItem final : public EventSoundItem {
public:
    SmsSoundItem() : EventSoundItem(kSmsSound, 3, 0) {}
    os::String soundName() const override;
};

class FriendsSoundItem final : public EventSoundItem {
public:
    explicit FriendsSoundItem(std::int32_t value) : EventSoundItem(kFriendsSound, 3, value) {}
    os::String soundName() const override;
};

// Start and quit: replaces every queued item.
class LifecycleSoundItem final : public EventSoundItem {
public:
    static constexpr std::int32_t kLaunch = 0;
    static constexpr std::int32_t kQuit = 1;
    explicit LifecycleSoundItem(std::int32_t value) : EventSoundItem(kLifecycleSound, 3, value) {}
    bool supersedes(const SoundItem& queued) const override;
    os::String soundName() const override;
};

// One beep of the warning sounds: it never absorbs or supersedes.
class BeepSoundItem final : public SoundItem {
public:
    explicit BeepSoundItem(const os::String& name) : SoundItem(kBeepSound, 3), name(name) {}
    SoundFile* makeChain() override;
    os::String name;
};

}  // namespace app
