// The voice side of the program as the sound and voice pages see it, kept
// in memory: packs with their states, an install task the test drives, the
// sounds queued, the mute toggles and the volume over the real settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/sound/SoundItems.h"
#include "screens/voice/VoiceScreenServices.h"
#include "settings/Settings.h"

namespace screens::testing {

// Stands behind a voice or sound page: the page calls the overrides, while the test sets the
// public fields and reads the logs and counters. Packs are addressed by their position in packs,
// and -1 means none is selected. For an install, createInstallTask hands the page a task and keeps
// that task's state in task, so what the test writes there shows at the page's next poll. Volume
// and mute live in the Settings singleton, so changes to them remain after the fake is gone.
struct FakePack {
    std::u16string name;
    bool installed = false;
    bool update = false;
    std::uint32_t size = 0;
    std::uint16_t language = 0;
    bool preferred = false;
};

// What the test's install task reports; shared with the task it makes.
struct FakeTaskState {
    std::int32_t state = VoicePackTask::kConnecting;
    std::uint32_t done = 0;
    std::uint32_t total = 0;
    bool failed = false;
    std::u16string error;
    std::u16string result;
    // Set when the page's side deleted the task (which stops it).
    bool deleted = false;
};

// Shares ownership of the state, so the test can still read deleted after the page has destroyed
// the task.
class FakeVoicePackTask final : public VoicePackTask {
public:
    explicit FakeVoicePackTask(std::shared_ptr<FakeTaskState> state) : state_(std::move(state)) {}
    ~FakeVoicePackTask() override { state_->deleted = true; }
    void progress(std::int32_t& state, std::uint32_t& done, std::uint32_t& total) override {
        state = state_->state;
        done = state_->done;
        total = state_->total;
    }
    bool hasFailed() override { return state_->failed; }
    os::String errorText() override { return os::String(state_->error.c_str()); }
    os::String result() override { return os::String(state_->result.c_str()); }

private:
    std::shared_ptr<FakeTaskState> state_;
};

struct QueuedSound {
    std::int32_t kind;
    // For an event sound its value, and -1 for any other kind of item.
    std::int32_t value;
    bool forced;
};

class FakeVoiceServices final : public VoiceScreenServices {
public:
    std::int32_t packCount() override { return static_cast<std::int32_t>(packs.size()); }
    os::String packName(std::int32_t index) override {
        return valid(index) ? os::String(packs[static_cast<std::size_t>(index)].name.c_str()) : os::String();
    }
    bool isInstalled(std::int32_t index) override { return valid(index) && pack(index).installed; }
    bool hasUpdate(std::int32_t index) override { return valid(index) && pack(index).update; }
    std::uint16_t packLanguage(std::int32_t index) override {
        return valid(index) ? pack(index).language : 0;
    }
    bool isPreferredPack(std::int32_t index) override { return valid(index) && pack(index).preferred; }
    std::int32_t currentPack() override { return current; }
    bool selectPack(std::int32_t index) override {
        // Logged before the checks, so refused selections show up too.
        selects.push_back(index);
        if (index == -1) {
            current = -1;
            return true;
        }
        // Covers an index out of range as well, since isInstalled is false for it; the current
        // pack then stays as it was.
        if (!isInstalled(index)) return false;
        current = index;
        return true;
    }
    std::int32_t indexOf(const os::String& name) override {
        // With duplicate names the first pack wins.
        for (std::size_t i = 0; i < packs.size(); ++i)
            if (packs[i].name == std::u16string(name.c_str())) return static_cast<std::int32_t>(i);
        return -1;
    }
    void setInstalled(std::int32_t index, const os::String& result) override {
        // Recorded even for an index that matches no pack, which then changes nothing else.
        installedResults.emplace_back(index, result.c_str());
        if (!valid(index)) return;
        pack(index).installed = true;
        // A finished install also settles a pending update.
        pack(index).update = false;
    }
    void reloadPacks() override {
        ++reloads;
        // With nothing prepared, a reload is only counted and the packs stay.
        if (!reloadedPacks.empty()) {
            // The name is taken before the list is replaced, because positions can shift. With A,
            // B and current 1, a reload that finds B, C makes current 0; if B is gone it becomes
            // -1.
            const os::String currentName = packName(current);
            packs = reloadedPacks;
            // Emptied so that the next reload does not apply the same list again.
            reloadedPacks.clear();
            current = indexOf(currentName);
        }
    }
    std::uint32_t downloadSize(std::int32_t index) override { return valid(index) ? pack(index).size : 0; }
    void refreshList() override { ++listRefreshes; }
    std::unique_ptr<VoicePackTask> createInstallTask(std::int32_t index, std::int32_t messageId) override {
        // Logged before the refusal, so a test can see the request that got null.
        taskRequests.emplace_back(index, messageId);
        if (refuseTasks) return nullptr;
        // A fresh state for each task; the member follows only the newest one, and older tasks
        // keep their own.
        task = std::make_shared<FakeTaskState>();
        return std::make_unique<FakeVoicePackTask>(task);
    }

    void enqueueSound(app::SoundItem* item, bool force) override {
        const auto* event = dynamic_cast<const app::EventSoundItem*>(item);
        // Everything needed is copied out here, before the item is deleted.
        sounds.push_back({item->kind, event ? event->value : -1, force});
        // The queue owns what it is given, so the item must come from new and the caller must not
        // touch it afterwards.
        delete item;
    }
    void stopSounds(std::int32_t kind) override { stops.push_back(kind); }
    void toggleMute() override {
        ++muteToggles;
        os::BoolSetting& mute = settings::Settings::instance().SoundMute;
        mute.set(!mute.get());
    }
    bool isSoundPlaying() override { return playing; }

    std::uint16_t volume() override {
        // Lets a test show the page a volume that cannot be read; the setting itself is left
        // alone.
        if (volumeUnreadable) return 0xFFFF;
        return static_cast<std::uint16_t>(settings::Settings::instance().LastSoundVolume.get());
    }
    void setVolume(std::int32_t level) override {
        settings::Settings::instance().LastSoundVolume.set(static_cast<std::uint32_t>(level));
    }
    void syncVolume() override {
        ++volumeSyncs;
        settings::Settings& s = settings::Settings::instance();
        // The device's volume replaces the stored one only while SoundDontChange is off; the call
        // is counted either way.
        if (!s.SoundDontChange.get()) s.LastSoundVolume.set(deviceVolume);
    }

    std::int32_t soundStreamCount() override { return static_cast<std::int32_t>(streams.size()); }
    bool soundStream(std::int32_t index, SoundStreamInfo& out) override {
        if (index < 0 || static_cast<std::size_t>(index) >= streams.size()) return false;
        out = streams[static_cast<std::size_t>(index)];
        return true;
    }
    std::int32_t defaultSoundStream() override { return defaultStream; }

    // --- The test's side -------------------------------------------------------------------
    std::vector<FakePack> packs;
    // What the next reload finds, when not empty.
    std::vector<FakePack> reloadedPacks;
    std::int32_t current = -1;
    bool refuseTasks = false;
    bool playing = false;
    bool volumeUnreadable = false;
    std::uint32_t deviceVolume = 0;
    std::vector<SoundStreamInfo> streams;
    std::int32_t defaultStream = 0;

    std::vector<std::int32_t> selects;
    std::vector<std::pair<std::int32_t, std::u16string>> installedResults;
    std::vector<std::pair<std::int32_t, std::int32_t>> taskRequests;
    // Null until the first install task is made; a refused request leaves it unchanged.
    std::shared_ptr<FakeTaskState> task;
    std::vector<QueuedSound> sounds;
    std::vector<std::int32_t> stops;
    std::int32_t muteToggles = 0;
    std::int32_t reloads = 0;
    std::int32_t listRefreshes = 0;
    std::int32_t volumeSyncs = 0;

private:
    bool valid(std::int32_t index) const {
        // The sign is tested before the cast, which would turn -1 into a huge number. With 3
        // packs, 0 to 2 pass and -1 and 3 fail.
        return index >= 0 && static_cast<std::size_t>(index) < packs.size();
    }
    // Does not check the index; callers test valid first.
    FakePack& pack(std::int32_t index) { return packs[static_cast<std::size_t>(index)]; }
};

}  // namespace screens::testing
