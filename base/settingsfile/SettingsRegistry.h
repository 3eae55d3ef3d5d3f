// os::SettingsRegistry: the registry of typed settings that the settings file
// stores.  The settings subsystem drives it (open at start, migrations,
// save at exit); the base library needs only what is declared here.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/collections/Vector.h"
#include "base/files/Path.h"
#include "base/threads/Mutex.h"
#include "base/threads/RWLock.h"

namespace os {

class ProfileListNotifier;
class Setting;
class SettingChangeNotifier;
class SettingListener;
class SettingsStorage;
class String;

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
    // Deletes the notifiers and the storage without saving; settings still
    // registered are detached first.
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

    // Makes the change and profile-list notifiers on the live application
    // object (none without one: tools and tests without an application then
    // hear of no change), keeps folder and version, gets the storage and
    // runs its load.  A second open keeps the notifiers it already has.
    void open(const Path& folder, std::uint32_t version);
    // The storage, created on first use with SettingsFile::openLatest; null
    // while the registry has not been opened.
    SettingsStorage* storage();
    // save, then deletes the storage.
    void close();

    // The setting list is guarded by lock(): lookups, registration and the
    // lazy sort take it.  A walk over settingCount/settingAt that must not
    // see the list change holds lock() around the whole walk (it is
    // recursive).  Lock order: the storage's own lock, then this one; the
    // registry never calls into the storage while holding it.

    // The registered setting with exactly that key, or null; of two under
    // one key, the one registered first.
    Setting* findSetting(const String& key);
    // As findSetting, for a caller that already holds lock(): a load pass
    // takes it once for all its lines and looks keys up in place.
    Setting* findSettingLocked(const char16_t* key, std::uint32_t length);
    std::uint32_t settingCount();
    // The list in its current order; null past the end.
    Setting* settingAt(std::uint32_t index);
    // A copy of the list in its current order, taken under its lock, so
    // that callers can call into settings and the storage without holding
    // it, and walk it without a lock per setting.
    Vector<Setting*> snapshot();
    // Registration: appended at the end until the next lookup sorts.
    void registerSetting(Setting& setting);
    // Removes exactly this setting (not another one under the same key)
    // and calls the storage's settingUnregistered with it.
    void unregisterSetting(Setting& setting);

    // Update batches: changes inside one are saved once, when the outermost
    // batch ends.  Both return the new nesting count.  The store is saved
    // only when endUpdate brings the count to exactly 0; an unbalanced
    // endUpdate leaves it negative, and nothing is saved until balanced calls
    // bring it back.
    std::int32_t beginUpdate();
    std::int32_t endUpdate();
    // Read without the count's lock, as a setting deciding how to save does.
    std::int32_t updateCount() const { return updateCount_.load(std::memory_order_acquire); }

    // Guards the cached values of the typed settings; the registry itself
    // never takes it.
    RWLock& valueLock() { return valueLock_; }

    // Change notices, through the change notifier: a listener hears, on the
    // application thread, once per delivery, of the settings it listens to
    // that changed.  All four do nothing while there is no notifier (before
    // open, or opened without an application).
    void notifyChanged(Setting& setting);
    // Listeners are not owned; remove them before they die.
    void addListener(SettingListener* listener, Setting& setting);
    void removeListener(SettingListener* listener, Setting& setting);
    void removeListenerFromAll(SettingListener* listener);
    // Application thread.  Delivers what is pending (setting changes and the
    // profile-list notice) first, then runs the action's silent step, during
    // which changed settings tell nobody, ever, then its loud step.  Notices
    // resume when the silent step throws.
    void runSilently(SettingsTwoStepAction& action);

    // Profile-list listeners are not owned; remove them before they die.
    // All three do nothing while there is no profile-list notifier.
    void addProfileListListener(ProfileListListener* listener);
    void removeProfileListListener(ProfileListListener* listener);
    // Posts one notice per burst; listeners hear it on the application thread.
    void notifyProfileListChanged();

    // Profiles: named copies of the whole store.  Each returns false when the
    // storage reports failure, and then announces nothing.  saveProfile
    // announces a change of the profile list only for a new name.
    bool saveProfile(const String& name);
    // Every setting but the secret ones back to its default and the
    // profile's values loaded, in one update batch.  A name that is not a
    // stored profile changes nothing; when the profile cannot be loaded the
    // store and every value are brought back as they were.  False then.
    bool loadProfile(const String& name);
    bool deleteProfile(const String& name);
    bool renameProfile(const String& oldName, const String& newName);
    // Every setting, secret ones included, back to its default, then the
    // store deleted.
    void resetAll();

    // Null before open, and after an open without an application.
    SettingChangeNotifier* changeNotifier() const { return changeNotifier_.load(std::memory_order_acquire); }
    ProfileListNotifier* profileListNotifier() const {
        return profileListNotifier_.load(std::memory_order_acquire);
    }

    // The setting list's lock.
    Mutex& lock() { return lock_; }
    const Path& folder() const { return folder_; }
    std::uint32_t requestedVersion() const { return version_; }

private:
    // One slot of the key index: the key's hash and its setting (null: free).
    struct IndexSlot {
        std::uint32_t hash;
        Setting* setting;
    };

    void sortIfNeeded();
    void buildIndex();

    Vector<Setting*> settings_;
    bool sorted_ = true;
    // Open addressing over the keys, a power of two at most half full;
    // rebuilt by the first lookup after the list changed.
    Vector<IndexSlot> index_;
    bool indexed_ = false;
    Mutex updateLock_;
    std::atomic<std::int32_t> updateCount_{0};
    RWLock valueLock_;
    // Set once by open, read by any thread that changes a setting.
    std::atomic<SettingChangeNotifier*> changeNotifier_{nullptr};
    std::atomic<ProfileListNotifier*> profileListNotifier_{nullptr};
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
