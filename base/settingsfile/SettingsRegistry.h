// os::SettingsRegistry: the registry of typed settings that the settings file
// stores.  The settings subsystem drives it (open at start, migrations,
// save at exit); the base library needs only what is declared here.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/files/Path.h"
#include "base/threads/Mutex.h"

namespace os {

class Setting;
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

class SettingsRegistry {
public:
    // Above 0 while a batch of changes is open.
    std::int32_t batchDepth = 0;

    SettingsRegistry();
    // Deletes the storage without saving; settings still registered are
    // detached first.
    virtual ~SettingsRegistry();
    SettingsRegistry(const SettingsRegistry&) = delete;
    SettingsRegistry& operator=(const SettingsRegistry&) = delete;

    // The process-wide registry (built on first use).
    static SettingsRegistry& global();

    // Keeps folder and version, gets the storage and runs its load.
    void open(const Path& folder, std::uint32_t version);
    // The storage, created on first use with SettingsFile::openLatest; null
    // while the registry has not been opened.
    SettingsStorage* storage();
    // save, then deletes the storage.
    void close();

    // The registered setting with exactly that key, or null.
    Setting* find(const String& key);
    std::uint32_t count() const { return settings_.size(); }
    Setting* at(std::uint32_t index) const { return index < settings_.size() ? settings_[index] : nullptr; }
    // Registration: appended at the end until the next lookup sorts.
    void add(Setting& setting);
    // Removes the setting and calls the storage's settingUnregistered with it.
    void forget(Setting& setting);

    // Closing the outermost batch calls save.
    void beginBatch();
    void endBatch();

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
    SettingsChangeNotifier* notifier_ = nullptr;
    Path folder_;
    std::uint32_t version_ = 0;
    SettingsStorage* storage_ = nullptr;
    Mutex lock_;
};

}  // namespace os
