// Every voice pack the program knows: the packs installed in the "Voices"
// folders of the content roots and in the program's built-in "wav" folder,
// and, once merged with the voice pack list, those that can be downloaded
// or updated.  It opens the current pack and keeps it in step with the
// settings "VoicePack" (its folder) and "VoicePackId" (its identity text).
//
// The sound player reads the current pack under the read lock (it is the
// program's app::VoicePackSource); selecting another one replaces it under
// the write lock.  Everything else runs on the application thread.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/sound/VoicePack.h"
#include "base/files/Path.h"
#include "base/settingsfile/Setting.h"
#include "base/text/String.h"
#include "base/threads/RWLock.h"
#include "voice/packs/VoicePackIdentity.h"

namespace voice {

class InstalledVoicePack;
class VoicePackList;

class VoicePackRegistry final : public app::VoicePackSource, public os::SettingListener {
public:
    // The program folder's "wav" folder, which holds the built-in packs.
    static os::Path defaultBuiltInFolder();

    // Scans, selects the pack the settings name and listens to both
    // settings.
    explicit VoicePackRegistry(const os::Path& builtInFolder = defaultBuiltInFolder());
    ~VoicePackRegistry() override;
    VoicePackRegistry(const VoicePackRegistry&) = delete;
    VoicePackRegistry& operator=(const VoicePackRegistry&) = delete;

    // Rebuilds the installed entries from the disk.
    void scan();
    // Drops the entries that are not installed, adds the list's packs that
    // are not installed and marks the installed ones the list has newer.
    void mergeList(const VoicePackList& list);
    // Makes an installed entry the current pack; -1 (or any index that is
    // not installed) leaves none and resets both settings.
    bool select(std::int32_t index);
    // The installed entry whose folder is the "VoicePack" setting, else
    // defaultForLanguage.
    std::int32_t currentIndex() const;
    // The pack for the system language: its header's default, else the first
    // installed pack of exactly that language, else of its primary language;
    // -1 for none.
    std::int32_t defaultForLanguage() const;
    // After a download into the download folder: the entry is installed
    // from folderName there and its header read again.
    void setInstalled(std::int32_t index, const os::String& folderName);
    // Whether the current pack has a newer version in the list: the program
    // then shows kIncompatibleNotice at start-up and opens the voice page.
    bool currentNeedsUpdate() const;
    static constexpr const char16_t* kIncompatibleNotice =
        u"Your current voice pack is not compatible with new functionality!\nPlease update it to the actual "
        u"version.";

    void onVoicePackChanged();
    void onVoicePackIdChanged();
    void settingsChanged(const os::List<os::Setting*>& settings) override;

    // The entries in order.
    std::int32_t size() const { return static_cast<std::int32_t>(entries_.size()); }
    // Null out of range.
    const VoicePackEntry* entry(std::int32_t index) const;
    // By index; 0 or empty out of range.
    std::uint16_t languageId(std::int32_t index) const;
    os::String name(std::int32_t index) const;
    os::String identityText(std::int32_t index) const;
    os::String folder(std::int32_t index) const;
    bool isInstalled(std::int32_t index) const;
    bool isPreferred(std::int32_t index) const;
    bool hasUpdate(std::int32_t index) const;
    // What the list knows the download by (see VoicePackList::downloadSize).
    VoicePackIdentity downloadInfo(std::int32_t index) const;
    // The first entry with that display name, or -1.
    std::int32_t indexOf(const os::String& name) const;
    // -1 when none.
    std::int32_t findInstalledByFolder(const os::String& folder) const;
    std::int32_t findInstalledByIdentityText(const os::String& text) const;
    std::int32_t findByVoiceId(const os::String& voiceId) const;

    // Where downloads go: the first writable voices folder that is not the
    // built-in one; empty when none.
    const os::Path& downloadFolder() const { return downloadFolder_; }
    const os::Path& builtInFolder() const { return builtInFolder_; }

    // app::VoicePackSource
    const app::VoicePack* lockRead() override;
    void unlockRead() override;

private:
    void scanFolder(const os::Path& folder, bool builtIn);
    bool readPackHeader(const os::String& folder, VoicePackEntry& entry);
    void addEntry(VoicePackEntry entry);
    void sortEntries();

    std::vector<VoicePackEntry> entries_;
    os::Path downloadFolder_;
    os::Path builtInFolder_;
    std::unordered_map<std::uint16_t, VoicePackIdentity> defaults_;
    std::unique_ptr<InstalledVoicePack> current_;
    os::RWLock lock_;
    bool listening_ = false;
};

}  // namespace voice
