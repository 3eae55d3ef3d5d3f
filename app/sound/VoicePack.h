// The current voice pack as the sound items and the player need it.  The
// voice packs install the source at start-up; a thread holds the pack under
// a read lock for as long as its VoicePackLock lives, and a nested lock on
// the same thread reuses the one it holds (a writer waiting in between would
// otherwise hold the thread up against itself).
#pragma once

#include <cstdint>

namespace os {
class InputStream;
class String;
}  // namespace os

namespace app {

class ManeuverSoundItem;
class SoundFile;
class WarningSoundItem;

class VoicePack {
public:
    virtual ~VoicePack();
    virtual SoundFile* composeManeuver(const ManeuverSoundItem& item) const = 0;
    virtual SoundFile* composeWarning(const WarningSoundItem& item) const = 0;
    virtual std::int32_t maneuverDuration(const ManeuverSoundItem& item) const = 0;
    virtual std::int32_t warningDuration(const WarningSoundItem& item) const = 0;
    // 0 when the pack lacks the sound; -1 for a sound it has in a form the
    // player does not know.
    virtual std::int32_t soundDuration(const os::String& name) const = 0;
    virtual bool hasSound(const os::String& name) const = 0;
    // A stream the caller deletes; null when the pack has no such sound.
    virtual os::InputStream* openSound(const os::String& name) const = 0;
};

// Who keeps the current pack.
class VoicePackSource {
public:
    virtual ~VoicePackSource();
    // Takes the read lock and gives the current pack, null when none.
    virtual const VoicePack* lockRead() = 0;
    virtual void unlockRead() = 0;
};

// Returns the previous source; null leaves no pack.
VoicePackSource* installVoicePackSource(VoicePackSource* source);
VoicePackSource* voicePackSource();

class VoicePackLock {
public:
    VoicePackLock();
    ~VoicePackLock();
    VoicePackLock(const VoicePackLock&) = delete;
    VoicePackLock& operator=(const VoicePackLock&) = delete;

    const VoicePack* get() const { return pack_; }
    const VoicePack* operator->() const { return pack_; }
    explicit operator bool() const { return pack_ != nullptr; }
    // Lets the lock go before the end of the scope.
    void release();

private:
    VoicePackSource* source_ = nullptr;
    const VoicePack* pack_ = nullptr;
    bool held_ = false;
};

}  // namespace app
