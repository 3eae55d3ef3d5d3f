#include "base/settingsfile/SettingsRegistry.h"

#include <algorithm>
#include <vector>

#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingChangeNotifier.h"
#include "base/settingsfile/SettingsFile.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/system/ApplicationBaseSeam.h"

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
    if (ApplicationBaseSeam* application = ApplicationBaseSeam::instance()) {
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

namespace {

// The order of compareRange for keys, which hold no zero unit, inline: the
// first lookup of a load sorts every registered setting with it.
bool keyBefore(const Setting* a, const Setting* b) {
    const String& x = a->key();
    const String& y = b->key();
    const std::uint32_t nx = x.length();
    const std::uint32_t ny = y.length();
    const char16_t* p = x.c_str();
    const char16_t* q = y.c_str();
    const std::uint32_t n = nx < ny ? nx : ny;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (p[i] != q[i]) return p[i] < q[i];
    }
    return nx < ny;
}

std::uint32_t keyHash(const char16_t* key, std::uint32_t length) {
    std::uint32_t h = 2166136261u;
    for (std::uint32_t i = 0; i < length; ++i) h = (h ^ key[i]) * 16777619u;
    return h;
}

bool sameKey(const String& key, const char16_t* other, std::uint32_t length) {
    return key.length() == length &&
           (length == 0 || __builtin_memcmp(key.c_str(), other, length * sizeof(char16_t)) == 0);
}

// A key's first eight units packed into two numbers that compare as the
// key does (a key that ends sooner is padded with zero, which no key holds):
// most keys differ there, and the sort compares them without reading the
// keys.
struct SortEntry {
    std::uint64_t head[2];
    Setting* setting;
};

SortEntry sortEntry(Setting* setting) {
    const String& key = setting->key();
    const char16_t* chars = key.c_str();
    const std::uint32_t n = key.length();
    SortEntry entry{{0, 0}, setting};
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint64_t unit = i < n ? chars[i] : 0;
        entry.head[i / 4] |= unit << (48 - 16 * (i % 4));
    }
    return entry;
}

}  // namespace

void SettingsRegistry::sortIfNeeded() {
    if (sorted_) return;
    std::vector<SortEntry> entries;
    entries.reserve(settings_.size());
    for (Setting* setting : settings_) entries.push_back(sortEntry(setting));
    std::stable_sort(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) {
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        return keyBefore(a.setting, b.setting);
    });
    for (std::uint32_t i = 0; i < entries.size(); ++i) settings_[i] = entries[i].setting;
    sorted_ = true;
}

void SettingsRegistry::buildIndex() {
    indexed_ = true;
    std::uint32_t size = 16;
    while (size < 2 * settings_.size()) size *= 2;
    if (!index_.resizeNoInit(size)) {
        indexed_ = false;
        return;
    }
    for (IndexSlot& slot : index_) slot = IndexSlot{0, nullptr};
    const std::uint32_t mask = size - 1;
    // In list order, so that of two settings under one key the first one
    // registered keeps the slot (the sort is stable).
    for (Setting* setting : settings_) {
        const String& key = setting->key();
        const std::uint32_t h = keyHash(key.c_str(), key.length());
        std::uint32_t i = h & mask;
        while (index_[i].setting &&
               !(index_[i].hash == h && sameKey(index_[i].setting->key(), key.c_str(), key.length()))) {
            i = (i + 1) & mask;
        }
        if (!index_[i].setting) index_[i] = IndexSlot{h, setting};
    }
}

Setting* SettingsRegistry::findSetting(const String& key) {
    MutexLock guard(lock_);
    return findSettingLocked(key.c_str(), key.length());
}

Setting* SettingsRegistry::findSettingLocked(const char16_t* key, std::uint32_t length) {
    sortIfNeeded();
    if (!indexed_) buildIndex();
    if (!indexed_) {
        // No room for the index: a walk over the list.
        for (Setting* setting : settings_) {
            if (sameKey(setting->key(), key, length)) return setting;
        }
        return nullptr;
    }
    const std::uint32_t h = keyHash(key, length);
    const std::uint32_t mask = index_.size() - 1;
    for (std::uint32_t i = h & mask;; i = (i + 1) & mask) {
        const IndexSlot& slot = index_[i];
        if (!slot.setting) return nullptr;
        if (slot.hash == h && sameKey(slot.setting->key(), key, length)) return slot.setting;
    }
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
        if (settings_.pushBack(&setting)) {
            sorted_ = false;
            indexed_ = false;
        }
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
        indexed_ = false;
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
