// What the sound and voice pages ask of the program's voice side: the voice
// packs (installed ones and those the server offers), the download and
// installation of one pack, the sound queue and the volume, and the sound
// device's output streams.  The program hands the pages its own object over
// the voice area's registry, list, module and volume; tests hand recording
// fakes.
//
// Application thread only, but for what VoicePackTask says of itself.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"

namespace app {
class SoundItem;
}  // namespace app

namespace screens {

// One output stream of the sound device.
struct SoundStreamInfo {
    std::int32_t id = 0;
    os::String name;
    os::String detail;
};

// A running download and installation of one pack.  Deleting it stops it;
// when it ends it posts the completion message it was made with.
class VoicePackTask {
public:
    // Task states.
    static constexpr std::int32_t kConnecting = 1;
    static constexpr std::int32_t kDownloading = 2;
    static constexpr std::int32_t kInstalling = 3;

    virtual ~VoicePackTask() = default;
    // The state, the bytes done and the bytes in total (0 when unknown).
    virtual void progress(std::int32_t& state, std::uint32_t& done, std::uint32_t& total) = 0;
    virtual bool hasFailed() = 0;
    virtual os::String errorText() = 0;
    // What the pack list takes to enter the installed pack (setInstalled).
    virtual os::String result() = 0;
};

class VoiceScreenServices {
public:
    virtual ~VoiceScreenServices() = default;

    // --- The voice packs, by index in the list ---------------------------------
    virtual std::int32_t packCount() = 0;
    // Empty out of range.
    virtual os::String packName(std::int32_t index) = 0;
    virtual bool isInstalled(std::int32_t index) = 0;
    virtual bool hasUpdate(std::int32_t index) = 0;
    // The language the pack speaks; 0 out of range.
    virtual std::uint16_t packLanguage(std::int32_t index) = 0;
    // The pack to take for its language among several that speak it.
    virtual bool isPreferredPack(std::int32_t index) = 0;
    // -1 when no pack is current.
    virtual std::int32_t currentPack() = 0;
    // -1 for none; false when the pack cannot be made current.
    virtual bool selectPack(std::int32_t index) = 0;
    // -1 for a name the list does not hold.
    virtual std::int32_t indexOf(const os::String& name) = 0;
    // Enters the pack at index as installed from the install task's result.
    virtual void setInstalled(std::int32_t index, const os::String& result) = 0;
    // Reads the installed packs and the offered ones again; indexes change.
    virtual void reloadPacks() = 0;
    // The bytes of the pack's download.
    virtual std::uint32_t downloadSize(std::int32_t index) = 0;
    // Asks the server for its list of packs; the end arrives as application
    // message 57.
    virtual void refreshList() = 0;
    // Starts downloading and installing the pack; null when it cannot start.
    virtual std::unique_ptr<VoicePackTask> createInstallTask(std::int32_t index, std::int32_t messageId) = 0;

    // --- Sound --------------------------------------------------------------------
    // Takes the item; a forced one plays although sound is muted.
    virtual void enqueueSound(app::SoundItem* item, bool force) = 0;
    // kind -1 stops every queued sound.
    virtual void stopSounds(std::int32_t kind) = 0;
    // Inverts "SoundMute".
    virtual void toggleMute() = 0;
    // Whether the sound device still plays.
    virtual bool isSoundPlaying() = 0;

    // --- Volume -------------------------------------------------------------------
    // "LastSoundVolume" as a 16-bit volume; 65535 when it cannot be read.
    virtual std::uint16_t volume() = 0;
    // Writes "LastSoundVolume"; the sound side applies it to the device.
    virtual void setVolume(std::int32_t level) = 0;
    // With "SoundDontChange" off: the device's current volume into
    // "LastSoundVolume".
    virtual void syncVolume() = 0;

    // --- The sound device's output streams ---------------------------------------------
    virtual std::int32_t soundStreamCount() = 0;
    // False when the device does not describe the stream.
    virtual bool soundStream(std::int32_t index, SoundStreamInfo& out) = 0;
    virtual std::int32_t defaultSoundStream() = 0;
};

}  // namespace screens
