#include "base/settingsfile/SettingsRegistry.h"

#include <algorithm>

#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingChangeNotifier.h"
#include "base/settingsfile/SettingsFile.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/system/ApplicationBase.h"

namespace os {

namespace {

SettingsRegistry* gInstance = nullptr;

bool contains(const Vector<String>& names, const String& name) {
    for (const String& n : names) {
        if (n.equals(name)) return true;
    }
    return false;
}

}  // namespace

SettingsRegistry::SettingsRegistry() = default;

SettingsRegistry::~SettingsRegistry() {
    {
        MutexLock guard(lock_);
        for (Setting* setting : settings_) setting->registry_ = nullptr;
        settings_.clearAndFree();
    }
    delete changeNotifier_.exchange(nullptr);
    delete profileListNotifier_.exchange(nullptr);
    delete storage_;
}

SettingsRegistry& SettingsRegistry::instance() {
    if (!gInstance) gInstance = new SettingsRegistry();
    return *gInstance;
}

void SettingsRegistry::destroyInstance() {
    SettingsRegistry* registry = gInstance;
    if (!registry) return;
    if (registry->storage_) registry->storage_->save();
    gInstance = nullptr;
    delete registry;
}

void SettingsRegistry::open(const Path& folder, std::uint32_t version) {
    // The notifiers come first, so that the changes the load makes are
    // recorded for listeners added before it.
    if (ApplicationBase* application = ApplicationBase::instance()) {
        if (!changeNotifier()) changeNotifier_.store(new SettingChangeNotifier(*application));
        if (!profileListNotifier()) profileListNotifier_.store(new ProfileListNotifier(*application));
    }
    folder_ = folder;
    version_ = version;
    if (SettingsStorage* s = storage()) s->load();
}

SettingsStorage* SettingsRegistry::storage() {
    if (!storage_ && !folder_.isEmpty()) storage_ = SettingsFile::openLatest(folder_, version_, *this);
    return storage_;
}

void SettingsRegistry::close() {
    if (!storage_) return;
    storage_->save();
    delete storage_;
    storage_ = nullptr;
}

// --- Setting list -------------------------------------------------------------

void SettingsRegistry::sortIfNeeded() {
    if (sorted_) return;
    std::stable_sort(settings_.begin(), settings_.end(),
                     [](const Setting* a, const Setting* b) { return a->key().compareRange(b->key()) < 0; });
    sorted_ = true;
}

Setting* SettingsRegistry::findSetting(const String& key) {
    MutexLock guard(lock_);
    sortIfNeeded();
    const std::uint32_t n = settings_.size();
    if (n == 0) return nullptr;
    // The ends first: keys past either end are common in a file of an older
    // or newer program, and cost two comparisons then.
    int c = settings_[0]->key().compareRange(key);
    if (c == 0) return settings_[0];
    if (c > 0) return nullptr;
    c = settings_[n - 1]->key().compareRange(key);
    if (c == 0) return settings_[n - 1];
    if (c < 0) return nullptr;
    std::uint32_t low = 1;
    std::uint32_t high = n - 1;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        c = settings_[mid]->key().compareRange(key);
        if (c == 0) return settings_[mid];
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return nullptr;
}

std::uint32_t SettingsRegistry::settingCount() {
    MutexLock guard(lock_);
    return settings_.size();
}

Setting* SettingsRegistry::settingAt(std::uint32_t index) {
    MutexLock guard(lock_);
    return index < settings_.size() ? settings_[index] : nullptr;
}

Vector<Setting*> SettingsRegistry::snapshot() {
    MutexLock guard(lock_);
    return settings_;
}

void SettingsRegistry::registerSetting(Setting& setting) {
    {
        MutexLock guard(lock_);
        if (settings_.pushBack(&setting)) sorted_ = false;
    }
    // Outside the list's lock: the storage takes its own lock first.  It is
    // told even when the list could not grow.
    if (storage_) storage_->settingRegistered(setting);
}

void SettingsRegistry::unregisterSetting(Setting& setting) {
    {
        MutexLock guard(lock_);
        std::uint32_t index = 0;
        if (!settings_.indexOf(&setting, index)) return;
        // Erasing keeps the order, so a sorted list stays sorted.
        settings_.eraseAt(index);
    }
    if (storage_) storage_->settingUnregistered(setting);
}

// --- Update batches -------------------------------------------------------------

std::int32_t SettingsRegistry::beginUpdate() {
    MutexLock guard(updateLock_);
    return updateCount_.fetch_add(1, std::memory_order_acq_rel) + 1;
}

std::int32_t SettingsRegistry::endUpdate() {
    std::int32_t count = 0;
    {
        MutexLock guard(updateLock_);
        count = updateCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }
    if (count == 0) {
        if (SettingsStorage* s = storage()) s->save();
    }
    return count;
}

// --- Change notices -------------------------------------------------------------

void SettingsRegistry::notifyChanged(Setting& setting) {
    if (SettingChangeNotifier* notifier = changeNotifier()) notifier->notifyChanged(&setting);
}

void SettingsRegistry::addListener(SettingListener* listener, Setting& setting) {
    if (SettingChangeNotifier* notifier = changeNotifier()) notifier->addListener(listener, &setting);
}

void SettingsRegistry::removeListener(SettingListener* listener, Setting& setting) {
    if (SettingChangeNotifier* notifier = changeNotifier()) notifier->removeListener(listener, &setting);
}

void SettingsRegistry::removeListenerFromAll(SettingListener* listener) {
    if (SettingChangeNotifier* notifier = changeNotifier()) notifier->removeListenerFromAll(listener);
}

void SettingsRegistry::runSilently(SettingsTwoStepAction& action) {
    SettingChangeNotifier* notifier = changeNotifier();
    if (notifier) notifier->deliver();
    if (ProfileListNotifier* profiles = profileListNotifier()) profiles->fire();
    {
        // The flag is put back as it was, so a silent run nested in another
        // one leaves the outer one silent.
        struct Restore {
            SettingChangeNotifier* notifier;
            bool was;
            ~Restore() {
                if (notifier) notifier->setSilent(was);
            }
        } restore{notifier, notifier && notifier->isSilent()};
        if (notifier) notifier->setSilent(true);
        action.silentStep();
    }
    action.loudStep();
}

void SettingsRegistry::addProfileListListener(ProfileListListener* listener) {
    if (ProfileListNotifier* notifier = profileListNotifier()) notifier->addListener(listener);
}

void SettingsRegistry::removeProfileListListener(ProfileListListener* listener) {
    if (ProfileListNotifier* notifier = profileListNotifier()) notifier->removeListener(listener);
}

void SettingsRegistry::notifyProfileListChanged() {
    if (ProfileListNotifier* notifier = profileListNotifier()) notifier->notifyChanged();
}

// --- Profiles -------------------------------------------------------------------

bool SettingsRegistry::saveProfile(const String& name) {
    SettingsStorage* s = storage();
    if (!s) return false;
    Vector<String> names;
    s->listProfiles(names);
    if (!s->saveProfile(name)) return false;
    if (!contains(names, name)) notifyProfileListChanged();
    return true;
}

bool SettingsRegistry::loadProfile(const String& name) {
    SettingsStorage* s = storage();
    if (!s) return false;
    // Nothing is touched for a profile that is not there.
    Vector<String> names;
    if (!s->listProfiles(names) || !contains(names, name)) return false;
    // The current store becomes the backup (every value saved first), so
    // that a load that fails can bring it back.
    if (!s->backup()) return false;

    // One batch: the resets write nothing on their own, and the store is
    // saved once at the end, from the profile's values or the restored ones.
    beginUpdate();
    SettingsUpdateGuard batch(*this);
    const Vector<Setting*> settings = snapshot();
    // Secret settings (the login token) stay: profiles never carry them.
    auto resetAllButSecrets = [&settings] {
        for (Setting* setting : settings) {
            if (!setting->isSecret()) setting->resetClean();
        }
    };
    resetAllButSecrets();
    if (s->loadProfile(name)) return true;

    // Values a half-done load handed out go as well; then the backup takes
    // the store's place and is loaded.  An empty name is never a profile, so
    // this goes straight to the backup without trying the profile again.
    resetAllButSecrets();
    s->loadProfileOrBackup(String());
    return false;
}

bool SettingsRegistry::deleteProfile(const String& name) {
    SettingsStorage* s = storage();
    if (!s || !s->deleteProfile(name)) return false;
    notifyProfileListChanged();
    return true;
}

bool SettingsRegistry::renameProfile(const String& oldName, const String& newName) {
    SettingsStorage* s = storage();
    if (!s || !s->renameProfile(oldName, newName)) return false;
    notifyProfileListChanged();
    return true;
}

void SettingsRegistry::resetAll() {
    for (Setting* setting : snapshot()) setting->reset();
    if (SettingsStorage* s = storage()) s->deleteStore();
}

}  // namespace os
