#include "program/glue/SoundService.h"

#include <new>

#include "app/modules/PlaybackEvents.h"
#include "app/sound/SoundItems.h"
#include "app/sound/VoicePack.h"
#include "base/system/WaveOut.h"
#include "base/threads/Event.h"
#include "base/threads/EventHandlers.h"
#include "voice/sound/SoundModule.h"
#include "voice/sound/SoundOutput.h"

namespace program {

SoundService::SoundService() : output_(std::make_unique<voice::SoundOutput>()) {}

SoundService::~SoundService() {
    shutdown();
    output_.reset();
    // The output was built over the process's device.
    os::SoundDevice::shutdown();
}

voice::SoundModule& SoundService::module() { return output_->module(); }

app::SoundModuleSeam& SoundService::seam() { return output_->module(); }

voice::SoundVolume& SoundService::volume() { return output_->volume(); }

void SoundService::playLaunchSound() {
    module().enqueue(new (std::nothrow) app::LifecycleSoundItem(app::LifecycleSoundItem::kLaunch), false);
}

void SoundService::playQuitSound() {
    voice::SoundModule& sounds = module();
    sounds.stop(-1);
    // The end of the run is told on the player thread: an event waits for it.
    os::Event ended(true, false);
    os::EventConnections connections(&ended);
    connections.addFunction<app::PromptsEndedEvent>(sounds.dispatcher(),
                                                    [](void* event, app::PromptsEndedEvent&) {
                                                        static_cast<os::Event*>(event)->set();
                                                    });
    sounds.enqueue(new (std::nothrow) app::LifecycleSoundItem(app::LifecycleSoundItem::kQuit), false);
    sounds.wakePlayer();
    // Without a voice pack the player drops the sound and tells no end.
    bool speaks = false;
    {
        app::VoicePackLock pack;
        speaks = static_cast<bool>(pack);
    }
    if (speaks && sounds.playerRunning()) ended.wait(kQuitSoundWaitMs);
    sounds.device().close();
    connections.clear();
}

void SoundService::playPowerSound(std::int32_t value) {
    module().enqueue(new (std::nothrow) app::PowerSoundItem(value), false);
}

void SoundService::playSpeedWarning(bool plainTone, std::int32_t limit) {
    if (plainTone) {
        module().enqueue(new (std::nothrow) app::WarningToneItem(app::WarningToneItem::kSpeedLimit), false);
        return;
    }
    // Said at once, without a distance: "speed limit" and the limit.
    auto* item = new (std::nothrow) app::WarningSoundItem(app::VoiceMessage::kSpeedLimit, 0, limit);
    if (item != nullptr) item->message.type = app::VoiceMessage::kAdditional;
    module().enqueue(item, false);
}

void SoundService::shutdown() {
    if (output_) output_->shutdown();
}

}  // namespace program
