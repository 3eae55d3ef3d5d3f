// The requests every part of the program hands to the sound module, and the
// chains of sound files the player turns them into.
//
// An item is made by whoever wants a sound (route guidance, the GPS manager,
// the warnings, the application's power watch) and handed to the sound
// module, which owns it from then on.  The module asks a queued item whether
// a new one joins it (absorb) or replaces it (supersedes); the player asks the
// item it picks for its chain and deletes the item.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace app {

class VoicePack;

// A guidance or warning message as the voice rules test it.
struct VoiceMessage {
    // Message kinds (one bit each).
    static constexpr std::uint32_t kLeft = 0x1;
    static constexpr std::uint32_t kRight = 0x2;
    static constexpr std::uint32_t kKeepLeft = 0x4;
    static constexpr std::uint32_t kKeepRight = 0x8;
    static constexpr std::uint32_t kSharpLeft = 0x10;
    static constexpr std::uint32_t kSharpRight = 0x20;
    static constexpr std::uint32_t kULeft = 0x40;
    static constexpr std::uint32_t kURight = 0x80;
    static constexpr std::uint32_t kOnRoundabout = 0x100;
    static constexpr std::uint32_t kFollow = 0x400;
    static constexpr std::uint32_t kWarning = 0x800;
    static constexpr std::uint32_t kVignetteAhead = 0x1000;
    // Types.
    static constexpr std::uint32_t kShort = 1;
    static constexpr std::uint32_t kNormal = 2;
    static constexpr std::uint32_t kLong = 4;
    static constexpr std::uint32_t kAdditional = 8;
    // Then.
    static constexpr std::uint32_t kThenNo = 1;
    static constexpr std::uint32_t kThenBefore = 2;
    static constexpr std::uint32_t kThenAfter = 4;
    // Warning types.
    static constexpr std::uint32_t kSpeedControl = 0x1;
    static constexpr std::uint32_t kSpeedLimit = 0x2;
    static constexpr std::uint32_t kSleepingPoliceman = 0x4;
    static constexpr std::uint32_t kBadRoad = 0x8;
    static constexpr std::uint32_t kBadTurn = 0x10;
    static constexpr std::uint32_t kBadCrossing = 0x20;
    static constexpr std::uint32_t kOtherWarning = 0x40;
    static constexpr std::uint32_t kPlainSignal = 128;
    static constexpr std::uint32_t kPedestrianCrossing = 0x100;

    std::uint32_t kind = 0;
    std::uint32_t type = 0;
    std::int32_t exitNumber = 0;
    std::uint8_t toRamp = 0;
    std::uint8_t vignette = 0;
    std::uint32_t then = 0;
    std::uint32_t warningType = 0;
    // Metres to the maneuver or warning.
    std::int32_t distance = 0;
    // km/h; -1 when none.
    std::int32_t speed = -1;
};

// One element of a playable chain.  Deleting an element deletes only that
// element: a chain is freed with deleteChain.
class SoundFile {
public:
    // The duration comes from the current voice pack (0 when it lacks the
    // sound or there is none).
    SoundFile(std::int32_t kind, const os::String& name, SoundFile* next = nullptr);
    // The duration comes from pack; null gives 0.
    SoundFile(std::int32_t kind, const os::String& name, SoundFile* next, const VoicePack* pack);
    virtual ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // Links element after the last one of head's chain and adds its time to
    // every element already there.
    static void append(SoundFile* head, SoundFile* element);
    static bool allHaveDuration(const SoundFile* element) { return element->remainingMs != 0; }
    static void deleteChain(SoundFile* head);

    os::String name;
    std::int32_t kind = 0;
    SoundFile* next = nullptr;
    // This element's duration plus that of every element after it.
    std::uint32_t remainingMs = 0;
    std::uint8_t head = 1;
    // Set by the player when a stop cut the element short while it played.
    std::uint8_t interrupted = 0;

private:
    void link(SoundFile* following);
};

class SoundItem {
public:
    SoundItem(std::int32_t kind, std::uint32_t priority) : kind(kind), priority(priority) {}
    virtual ~SoundItem();
    SoundItem(const SoundItem&) = delete;
    SoundItem& operator=(const SoundItem&) = delete;

    // True when this new item has merged itself into queued, which then
    // owns it.
    virtual bool absorb(SoundItem& queued);
    // True when queued is to be dropped because this new item replaces it.
    virtual bool supersedes(const SoundItem& queued) const;
    // The chain to play, or null when there is nothing to play.  Called on
    // the player thread, which holds the current voice pack.
    virtual SoundFile* makeChain() = 0;

    std::int32_t kind;
    // Compared unsigned: the smaller value plays first.
    std::uint32_t priority;
    SoundItem* queueLink = nullptr;
};

}  // namespace app
