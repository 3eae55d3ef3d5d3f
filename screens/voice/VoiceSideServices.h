// The voice side of the running program as the sound and voice pages reach
// it: the sound output's queue and volume, the registry of the voice packs
// and the list of packs the server offers.  The program builds one over its
// own objects and hands it to openSoundPage and openVoicePage.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "screens/voice/VoiceScreenServices.h"

namespace voice {
class SoundOutput;
class VoicePackList;
class VoicePackRegistry;
}  // namespace voice

namespace screens {

class VoiceSideServices final : public VoiceScreenServices {
public:
    // None is owned; all outlive this object.
    VoiceSideServices(voice::SoundOutput& sound, voice::VoicePackRegistry& registry,
                      voice::VoicePackList& list);

    std::int32_t packCount() override;
    os::String packName(std::int32_t index) override;
    bool isInstalled(std::int32_t index) override;
    bool hasUpdate(std::int32_t index) override;
    std::uint16_t packLanguage(std::int32_t index) override;
    bool isPreferredPack(std::int32_t index) override;
    std::int32_t currentPack() override;
    bool selectPack(std::int32_t index) override;
    std::int32_t indexOf(const os::String& name) override;
    void setInstalled(std::int32_t index, const os::String& result) override;
    // The installed packs from the disk again, merged with the offered ones.
    void reloadPacks() override;
    std::uint32_t downloadSize(std::int32_t index) override;
    void refreshList() override;
    std::unique_ptr<VoicePackTask> createInstallTask(std::int32_t index, std::int32_t messageId) override;

    void enqueueSound(app::SoundItem* item, bool force) override;
    void stopSounds(std::int32_t kind) override;
    void toggleMute() override;
    // While an item waits in the queue, the player plays one, or the device
    // still has buffers to play.
    bool isSoundPlaying() override;

    std::uint16_t volume() override;
    void setVolume(std::int32_t level) override;
    void syncVolume() override;

    // The program's sound device has one output, which it describes by no
    // stream.
    std::int32_t soundStreamCount() override { return 0; }
    bool soundStream(std::int32_t, SoundStreamInfo&) override { return false; }
    std::int32_t defaultSoundStream() override { return -1; }

private:
    voice::SoundOutput& sound_;
    voice::VoicePackRegistry& registry_;
    voice::VoicePackList& list_;
};

}  // namespace screens
