/*
 * Serves the pages' voice requests by passing them on to three borrowed objects: the pack
 * registry, the list of offered packs and the sound output. Pack indexes are the registry's own,
 * so whatever needs the list goes through the registry first. A reload rebuilds those indexes, and
 * one taken earlier must be looked up again by name. An installation leaves here as a task that
 * owns its installer, so whoever holds the task decides how long the installer lives.
 */
#include "screens/voice/VoiceSideServices.h"

#include "base/system/WaveOut.h"
#include "voice/packs/VoicePackInstaller.h"
#include "voice/packs/VoicePackList.h"
#include "voice/packs/VoicePackRegistry.h"
#include "voice/sound/SoundModule.h"
#include "voice/sound/SoundOutput.h"

namespace screens {

namespace {

// The installer as the download sees it; deleting it stops the worker.
class InstallerTask final : public VoicePackTask {
public:
    // The installer must not be null: no method here checks it, and createInstallTask wraps only
    // one that exists.
    explicit InstallerTask(std::unique_ptr<voice::VoicePackInstaller> installer)
        : installer_(std::move(installer)) {}

    void progress(std::int32_t& state, std::uint32_t& done, std::uint32_t& total) override {
        // One snapshot feeds all three values, so they belong together; three separate reads could
        // mix a new state with old byte counts.
        const voice::VoicePackProgress now = installer_->progress();
        state = now.state;
        done = now.done;
        total = now.total;
    }
    bool hasFailed() override { return installer_->hasFailed(); }
    os::String errorText() override { return installer_->errorText(); }
    os::String result() override { return installer_->result(); }

private:
    std::unique_ptr<voice::VoicePackInstaller> installer_;
};

}  // namespace

VoiceSideServices::VoiceSideServices(voice::SoundOutput& sound, voice::VoicePackRegistry& registry,
                                     voice::VoicePackList& list)
    : sound_(sound), registry_(registry), list_(list) {}

std::int32_t VoiceSideServices::packCount() { return registry_.size(); }
os::String VoiceSideServices::packName(std::int32_t index) { return registry_.name(index); }
bool VoiceSideServices::isInstalled(std::int32_t index) { return registry_.isInstalled(index); }
bool VoiceSideServices::hasUpdate(std::int32_t index) { return registry_.hasUpdate(index); }
std::uint16_t VoiceSideServices::packLanguage(std::int32_t index) { return registry_.languageId(index); }
bool VoiceSideServices::isPreferredPack(std::int32_t index) { return registry_.isPreferred(index); }
std::int32_t VoiceSideServices::currentPack() { return registry_.currentIndex(); }
bool VoiceSideServices::selectPack(std::int32_t index) { return registry_.select(index); }
std::int32_t VoiceSideServices::indexOf(const os::String& name) { return registry_.indexOf(name); }

void VoiceSideServices::setInstalled(std::int32_t index, const os::String& result) {
    registry_.setInstalled(index, result);
}

void VoiceSideServices::reloadPacks() {
    // The scan comes first, so that the merge works on the installed packs just read. Two
    // installed packs and a list offering one of them plus a new one give three entries, not four.
    registry_.scan();
    registry_.mergeList(list_);
}

std::uint32_t VoiceSideServices::downloadSize(std::int32_t index) {
    // The list does not know the registry's indexes; the registry turns the index into the
    // download details the list takes.
    return list_.downloadSize(registry_.downloadInfo(index));
}

void VoiceSideServices::refreshList() { list_.refreshList(); }

std::unique_ptr<VoicePackTask> VoiceSideServices::createInstallTask(std::int32_t index,
                                                                    std::int32_t messageId) {
    std::unique_ptr<voice::VoicePackInstaller> installer =
        voice::VoicePackInstaller::create(registry_, list_, index, messageId);
    // Null goes on to the page as null. Wrapped, it would look like a started task and fail at the
    // first progress call.
    if (!installer) return nullptr;
    return std::make_unique<InstallerTask>(std::move(installer));
}

void VoiceSideServices::enqueueSound(app::SoundItem* item, bool force) {
    sound_.module().enqueue(item, force);
}
void VoiceSideServices::stopSounds(std::int32_t kind) { sound_.module().stop(kind); }
void VoiceSideServices::toggleMute() { sound_.module().toggleMute(); }

bool VoiceSideServices::isSoundPlaying() {
    voice::SoundModule& module = sound_.module();
    // A sound passes from the queue to the player to the device's buffers, so all three must be
    // idle. The player's idle kind is -2, not the -1 that stopSounds takes for every kind.
    return module.queuedCount() != 0 || module.playingKind() != -2 || module.device().queuedCount() != 0;
}

std::uint16_t VoiceSideServices::volume() { return sound_.volume().volume(); }
void VoiceSideServices::setVolume(std::int32_t level) { sound_.volume().setVolume(level); }
void VoiceSideServices::syncVolume() { sound_.volume().syncFromDevice(); }

}  // namespace screens
