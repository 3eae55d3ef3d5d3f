// os::SettingsRegistry: the registry of typed settings that the settings file
// stores.  The settings subsystem drives it (open at start, migrations,
// save at exit); the base library needs only what is declared here.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/files/Path.h"
#include "base/threads/Mutex.h"
#include "base/threads/RWLock.h"

namespace os {

class Setting;
class SettingListener;
class SettingsStorage;
class String;

// Tells a changed setting's listeners.  While suspended it does nothing for
// a changed key.  The settings subsystem derives from it to queue the
// listeners and post its application message.
class SettingsChangeNotifier {
public:
    virtual ~SettingsChangeNotifier() = default;
    virtual void notify(Setting& setting);
    std::uint8_t suspended = 0;
};

// Told, on the application thread, that the set of stored profiles changed.
class ProfileListListener {
public:
    virtual ~ProfileListListener() = default;
    virtual void profileListChanged() = 0;
};

// Work in two steps for SettingsRegistry::runSilently: the silent step runs
// first, with change notices suppressed, then the loud step.
class SettingsTwoStepAction {
public:
    virtual ~SettingsTwoStepAction() = default;
    virtual void loudStep() = 0;
    virtual void silentStep() = 0;
};

class SettingsRegistry {
public:
    SettingsRegistry();
    // Deletes the storage without saving; settings still registered are
    // detached first.
    virtual ~SettingsRegistry();
    SettingsRegistry(const SettingsRegistry&) = delete;
    SettingsRegistry& operator=(const SettingsRegistry&) = delete;

    // The process-wide registry, built on first use.  Not locked: the first
    // call is expected before other threads use settings.
    static SettingsRegistry& instance();
    // Saves and destroys the process-wide registry when it exists; the next
    // instance() builds a new one.  Settings destroyed later find no
    // registry and skip unregistering.
    static void destroyInstance();

    // Keeps folder and version, gets the storage and runs its load.
    void open(const Path& folder, std::uint32_t version);
    // The storage, created on first use with SettingsFile::openLatest; null
    // while the registry has not been opened.
    SettingsStorage* storage();
    // save, then deletes the storage.
    void close();

    // The registered setting with exactly that key, or null.
    Setting* findSetting(const String& key);
    std::uint32_t settingCount() const { return settings_.size(); }
    Setting* settingAt(std::uint32_t index) const {
        return index < settings_.size() ? settings_[index] : nullptr;
    }
    // Registration: appended at the end until the next lookup sorts.
    void registerSetting(Setting& setting);
    // Removes the setting and calls the storage's settingUnregistered with it.
    void unregisterSetting(Setting& setting);

    // Update batches: changes inside one are saved once, when the outermost
    // batch ends.  Both return the new nesting count; an endUpdate without
    // an open batch does nothing.
    std::int32_t beginUpdate();
    std::int32_t endUpdate();
    std::int32_t updateCount() const { return updateCount_; }

    // Guards the cached values of the typed settings; the registry itself
    // never takes it.
    RWLock& valueLock() { return valueLock_; }

    // Tells the setting's listeners of its change through the notifier.
    void notifyChanged(Setting& setting);
    // Listeners are not owned; remove them before they die.
    void addListener(SettingListener* listener, Setting& setting);
    void removeListener(SettingListener* listener, Setting& setting);
    void removeListenerFromAll(SettingListener* listener);
    // The action's silent step, during which changed settings tell nobody,
    // then its loud step.  Notices resume when the silent step throws.
    void runSilently(SettingsTwoStepAction& action);

    // Profile-list listeners are not owned; remove them before they die.
    void addProfileListListener(ProfileListListener* listener);
    void removeProfileListListener(ProfileListListener* listener);
    // Posts one notice per burst; listeners hear it on the application thread.
    void notifyProfileListChanged();

    // Profiles: named copies of the whole store.  Each returns false when the
    // storage reports failure, and then announces nothing.
    bool saveProfile(const String& name);
    // Keeps the current values when the profile is missing or unreadable.
    bool loadProfile(const String& name);
    bool deleteProfile(const String& name);
    bool renameProfile(const String& oldName, const String& newName);
    // Every setting back to its default, and the store deleted.
    void resetAll();

    // Made on first use.
    SettingsChangeNotifier* notifier();
    // Replaces the notifier (owned); the settings subsystem installs its own.
    void setNotifier(SettingsChangeNotifier* notifier);
    SettingsChangeNotifier* currentNotifier() const { return notifier_; }

    Mutex& lock() { return lock_; }
    const Path& folder() const { return folder_; }
    std::uint32_t requestedVersion() const { return version_; }

private:
    void sortIfNeeded();

    Vector<Setting*> settings_;
    bool sorted_ = true;
    std::int32_t updateCount_ = 0;
    RWLock valueLock_;
    SettingsChangeNotifier* notifier_ = nullptr;
    Path folder_;
    std::uint32_t version_ = 0;
    SettingsStorage* storage_ = nullptr;
    Mutex lock_;
};

// Ends an update batch when it goes out of scope; the batch is begun with
// beginUpdate before the guard is made.
class SettingsUpdateGuard {
public:
    explicit SettingsUpdateGuard(SettingsRegistry& registry) : registry_(registry) {}
    ~SettingsUpdateGuard() { registry_.endUpdate(); }
    SettingsUpdateGuard(const SettingsUpdateGuard&) = delete;
    SettingsUpdateGuard& operator=(const SettingsUpdateGuard&) = delete;

private:
    SettingsRegistry& registry_;
};

}  // namespace os
