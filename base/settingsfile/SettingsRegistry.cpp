#include "base/settingsfile/SettingsRegistry.h"

#include <algorithm>

#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsFile.h"
#include "base/settingsfile/SettingsStorage.h"

namespace os {

void SettingsChangeNotifier::notify(Setting& setting) {
    if (suspended) return;
    setting.notifyListeners();
}

SettingsRegistry::SettingsRegistry() = default;

SettingsRegistry::~SettingsRegistry() {
    {
        MutexLock guard(lock_);
        for (Setting* setting : settings_) setting->registry_ = nullptr;
        settings_.clearAndFree();
    }
    delete storage_;
    delete notifier_;
}

namespace {

SettingsRegistry* gInstance = nullptr;

}  // namespace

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

void SettingsRegistry::sortIfNeeded() {
    if (sorted_) return;
    std::stable_sort(settings_.begin(), settings_.end(),
                     [](const Setting* a, const Setting* b) { return a->key().compareRange(b->key()) < 0; });
    sorted_ = true;
}

Setting* SettingsRegistry::findSetting(const String& key) {
    MutexLock guard(lock_);
    sortIfNeeded();
    std::uint32_t low = 0;
    std::uint32_t high = settings_.size();
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        const int c = settings_[mid]->key().compareRange(key);
        if (c == 0) return settings_[mid];
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return nullptr;
}

void SettingsRegistry::registerSetting(Setting& setting) {
    {
        MutexLock guard(lock_);
        if (!settings_.pushBack(&setting)) return;
        sorted_ = false;
    }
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
    // Outside the registry lock: the storage takes its own lock first.
    if (storage_) storage_->settingUnregistered(setting);
}

std::int32_t SettingsRegistry::beginUpdate() { return ++updateCount_; }

std::int32_t SettingsRegistry::endUpdate() {
    if (updateCount_ <= 0) return updateCount_;
    if (--updateCount_ == 0 && storage()) storage_->save();
    return updateCount_;
}

void SettingsRegistry::notifyChanged(Setting& setting) { notifier()->notify(setting); }

void SettingsRegistry::addListener(SettingListener* listener, Setting& setting) { setting.addListener(listener); }

void SettingsRegistry::removeListener(SettingListener* listener, Setting& setting) {
    setting.removeListener(listener);
}

void SettingsRegistry::runSilently(SettingsTwoStepAction& action) {
    // Changes are told as they happen, so nothing waits to be delivered
    // before the silent step.  The notifier is made now so that a change in
    // the silent step cannot make an awake one.
    notifier()->suspended = 1;
    {
        // Whatever notifier the registry has at the end is woken, so one
        // replaced inside the step is never touched after its deletion.
        struct Resume {
            SettingsRegistry& registry;
            ~Resume() {
                if (SettingsChangeNotifier* n = registry.currentNotifier()) n->suspended = 0;
            }
        } resume{*this};
        action.silentStep();
    }
    action.loudStep();
}

void SettingsRegistry::removeListenerFromAll(SettingListener* listener) {
    MutexLock guard(lock_);
    for (Setting* setting : settings_) setting->removeListener(listener);
}

SettingsChangeNotifier* SettingsRegistry::notifier() {
    if (!notifier_) notifier_ = new SettingsChangeNotifier();
    return notifier_;
}

void SettingsRegistry::setNotifier(SettingsChangeNotifier* notifier) {
    if (notifier == notifier_) return;
    delete notifier_;
    notifier_ = notifier;
}

}  // namespace os
