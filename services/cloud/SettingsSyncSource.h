// The settings as a kind of synchronised data (kind 2): the synchronised
// settings of every stored profile, one entry per profile and key, and the
// entry "_ActualProfile" that names the profile in use.
//
// Which settings travel is a fixed list in a fixed order, narrowed by the
// settings' own allow-list: device-local policy (the internet permission
// and traffic limits), paths, secrets and tokens never leave the device and
// never arrive.  The cache holds every profile's values; it is built again
// when the list of profiles changes, and in between follows the current
// profile's changes, each of which asks the engine for a synchronisation.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "proto/cloud/Settings.pb.h"
#include "services/cloud/SyncDataSource.h"

namespace settings {
class Settings;
}  // namespace settings

namespace services {

class CloudSyncControl;

class SettingsSyncSource final : public SyncDataSource,
                                 private os::SettingListener,
                                 private os::ProfileListListener {
public:
    // The key of the entry that names the current profile.
    static constexpr const char16_t* kActualProfileKey = u"_ActualProfile";

    // Registers the listeners and builds the cache.
    SettingsSyncSource(settings::Settings& settings, CloudSyncControl& engine);
    ~SettingsSyncSource() override;

    void prepare() override {}
    bool isPrepared() override { return true; }
    void releasePrepared() override {}
    // The cache, then the "_ActualProfile" entry.
    void fillSyncData(proto::cloud::SyncData& data) override;
    // The server's settings through a SettingsApplier.  os::IOException
    // "Can't load existing profile" when a profile cannot be made current.
    bool applyServerData(const proto::cloud::SyncData& data, std::int32_t transactionId) override;
    bool isEnabled() override;

    // Every stored profile's values read again, with change notices held
    // back while the profiles are switched through.
    void rebuildCache();
    // The current profile's changed values into the cache; a change (or a
    // switch to another profile) asks for a synchronisation.
    void onSettingsChanged(const os::List<os::Setting*>& changed);
    // The profiles stored now differ from the cache's: built again.
    void onProfilesChanged();

    // The fixed order of the synchronised keys, before the allow-list.
    static std::span<const std::u16string_view> orderedKeys();
    // The settings that travel, in that order.
    const std::vector<os::Setting*>& registered() const { return registered_; }
    proto::cloud::Settings cacheCopy();
    settings::Settings& settings() { return settings_; }

private:
    friend class SettingsApplier;

    void settingsChanged(const os::List<os::Setting*>& changed) override { onSettingsChanged(changed); }
    void profileListChanged() override { onProfilesChanged(); }

    void exportAllProfiles();
    // Each registered setting's text form, as the profile's entries.
    void writeProfile(const os::String& profile, proto::cloud::Settings& into);
    // The cached entry of the profile and key; -1 when there is none.
    int findCached(const os::String& profile, const os::String& key) const;
    void listProfileNames(std::vector<os::String>& names);

    settings::Settings& settings_;
    CloudSyncControl& engine_;
    std::vector<os::Setting*> registered_;
    os::Mutex lock_;
    proto::cloud::Settings cache_;
    std::vector<os::String> profileNames_;
    os::String currentProfile_;
};

// One application of the server's settings to the local profiles: values
// that differ are changed, profiles only the server has are made, local
// profiles the server no longer has are deleted (never the current one),
// and the server's current profile becomes the local one.  Other profiles
// are changed first with notices held back; the current profile's changes
// are told, so that everything that shows them follows.
class SettingsApplier {
public:
    SettingsApplier(SettingsSyncSource& source, const proto::cloud::Settings& received,
                    std::int32_t transactionId);

    // True when the source's request was still the one in flight; nothing
    // changes otherwise.
    bool run();
    bool profilesChanged() const { return profilesChanged_; }
    const os::String& actualProfile() const { return actualProfile_; }

    struct Item {
        os::String profile;  // the group's name: the entry's profile, or the current one
        os::String key;
        os::String value;
    };
    struct Group {
        os::String name;
        std::size_t first;
        std::size_t end;
        bool stored;
    };
    const std::vector<Item>& items() const { return items_; }

private:
    class Phases;
    void groupItems(std::vector<os::String>& unmentioned);
    void applyOtherProfiles();
    void applyCurrentProfile();
    std::vector<const Item*> changedItems(const Group& group) const;
    // The items' values into the settings that may take them, then stored
    // as the profile.  With updateCache the cache follows.
    void applyItems(const std::vector<const Item*>& items, const os::String& profile, bool updateCache);
    // Makes the stored profile the settings in use.
    void switchTo(const os::String& profile);

    SettingsSyncSource& source_;
    os::SettingsRegistry& registry_;
    std::int32_t transactionId_;
    os::String current_;
    // Whose values the settings hold during the run.
    os::String loaded_;
    os::String actualProfile_;
    bool profilesChanged_ = false;
    std::vector<Item> items_;
    std::vector<Group> groups_;
};

}  // namespace services
