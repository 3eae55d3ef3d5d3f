/*
 * Collects change notices from settings and from the profile list, and hands them to listeners
 * later, when a message posted to the application comes back through invoke. For settings,
 * notifyChanged adds the setting to the pending list of each of its listeners and posts one
 * message for a whole burst of changes; deliver then empties those lists, one listener at a time.
 * For the profile list there is nothing to record, so a single posted flag stands for any number
 * of changes. In both classes the mutex guards the listener tables and is released before a
 * listener or postMessage is called.
 */
#include "base/settingsfile/SettingChangeNotifier.h"

#include <algorithm>
#include <functional>

#include "base/collections/List.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/ApplicationBaseSeam.h"

namespace os {

namespace {

// The application the notifier registered with, while it is still the live
// one: a message id of an application that has gone means nothing.  The
// address alone does not tell: the next application may be built where the
// gone one was, and its ids belong to others.
ApplicationBaseSeam* liveApplication(ApplicationBaseSeam* application, std::uint64_t serial) {
    ApplicationBaseSeam* live = ApplicationBaseSeam::instance();
    return live == application && live->serial() == serial ? live : nullptr;
}

}  // namespace

// --- SettingChangeNotifier --------------------------------------------------

SettingChangeNotifier::SettingChangeNotifier(ApplicationBaseSeam& application)
    : application_(&application),
      applicationSerial_(application.serial()),
      messageId_(application.registerMessage(this)) {}

SettingChangeNotifier::~SettingChangeNotifier() {
    if (ApplicationBaseSeam* application = liveApplication(application_, applicationSerial_))
        application->unregisterMessage(messageId_);
}

// Repeated subscriptions count: adding the same pair twice stores the listener twice under the
// setting and raises its count to 2, so two removeListener calls are needed to end it. The
// listener is still told of a change once, because deliver removes duplicates.
void SettingChangeNotifier::addListener(SettingListener* listener, Setting* setting) {
    if (!listener || !setting) return;
    MutexLock lock(mutex_);
    ListenerEntry& entry = byListener_[listener];
    bySetting_[setting].listeners.push_back(listener);
    ++entry.subscriptions;
}

// The caller holds mutex_. Erasing the entry discards changes not yet handed over, and the walk
// along outer marks the listener in every delivery still running, nested ones included, so none of
// them calls it later. The mark stays even if the listener subscribes again meanwhile.
void SettingChangeNotifier::dropListenerLocked(SettingListener* listener) {
    byListener_.erase(listener);
    for (Delivery* delivery = deliveries_; delivery; delivery = delivery->outer) {
        for (Record& record : delivery->records) {
            if (record.listener == listener) record.skip = true;
        }
    }
}

void SettingChangeNotifier::removeListener(SettingListener* listener, Setting* setting) {
    MutexLock lock(mutex_);
    auto byListener = byListener_.find(listener);
    auto bySetting = bySetting_.find(setting);
    if (byListener == byListener_.end() || bySetting == bySetting_.end()) return;
    std::vector<SettingListener*>& listeners = bySetting->second.listeners;
    auto at = std::find(listeners.begin(), listeners.end(), listener);
    if (at == listeners.end()) return;
    listeners.erase(at);
    if (listeners.empty()) bySetting_.erase(bySetting);
    if (--byListener->second.subscriptions == 0) dropListenerLocked(listener);
}

void SettingChangeNotifier::removeListenerFromAll(SettingListener* listener) {
    MutexLock lock(mutex_);
    if (byListener_.find(listener) == byListener_.end()) return;
    // Every subscription goes, repeated ones included.
    for (auto it = bySetting_.begin(); it != bySetting_.end();) {
        std::vector<SettingListener*>& listeners = it->second.listeners;
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
        it = listeners.empty() ? bySetting_.erase(it) : std::next(it);
    }
    dropListenerLocked(listener);
}

void SettingChangeNotifier::notifyChanged(Setting* setting) {
    // A change made while silent is not recorded at all, so it is not told afterwards either.
    if (isSilent()) return;
    ApplicationBaseSeam* application = nullptr;
    {
        MutexLock lock(mutex_);
        auto bySetting = bySetting_.find(setting);
        if (bySetting == bySetting_.end()) return;
        for (SettingListener* listener : bySetting->second.listeners)
            byListener_[listener].pending.push_back(setting);
        // A message is already on its way, and its delivery reads the pending lists only when it
        // runs, so it also carries the change just recorded.
        if (posted_) return;
        application = liveApplication(application_, applicationSerial_);
        // Without the application nothing could deliver; the next change
        // made while it lives posts for these too.
        if (!application) return;
        posted_ = true;
    }
    application->postMessage(messageId_, 0);
}

void SettingChangeNotifier::deliver() {
    Delivery delivery{{}, nullptr};
    {
        MutexLock lock(mutex_);
        if (!posted_) return;
        // Cleared before any listener is called, so that a change made by a listener posts a new
        // message instead of waiting for one that has already arrived.
        posted_ = false;
        for (const auto& [listener, entry] : byListener_) {
            if (!entry.pending.empty())
                delivery.records.push_back({const_cast<SettingListener*>(listener), false});
        }
        if (delivery.records.empty()) return;
        // The delivery lives on this stack frame and is linked in so that dropListenerLocked can
        // reach it. It goes in front of any outer delivery whose listener is still running.
        delivery.outer = deliveries_;
        deliveries_ = &delivery;
    }
    struct Unlink {
        SettingChangeNotifier& notifier;
        Delivery& delivery;
        // Runs on every way out, also when a listener throws, so deliveries_ keeps no pointer to a
        // dead stack frame.
        ~Unlink() {
            MutexLock lock(notifier.mutex_);
            Delivery** link = &notifier.deliveries_;
            while (*link && *link != &delivery) link = &(*link)->outer;
            if (*link) *link = delivery.outer;
        }
    } unlink{*this, delivery};

    for (std::size_t i = 0; i < delivery.records.size(); ++i) {
        SettingListener* listener = nullptr;
        std::vector<Setting*> changed;
        {
            // The list is taken out, so changes that other threads record
            // while the listener runs go into a fresh one for the next
            // delivery instead of into the list being handed over.
            MutexLock lock(mutex_);
            const Record& record = delivery.records[i];
            if (record.skip) continue;
            auto entry = byListener_.find(record.listener);
            if (entry == byListener_.end()) continue;
            changed.swap(entry->second.pending);
            listener = record.listener;
        }
        // A nested delivery may already have handed over this listener's changes.
        if (changed.empty()) continue;
        // unique removes only neighbours, so equal pointers must be brought together first:
        // changes recorded as B, A, B become A, B, B and then A, B (with A at the lower address).
        std::sort(changed.begin(), changed.end(), std::less<Setting*>());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        List<Setting*> list;
        for (Setting* setting : changed) list.pushBack(setting);
        listener->settingsChanged(list);
    }
}

void SettingChangeNotifier::invoke(std::int32_t, std::intptr_t) { deliver(); }

// --- ProfileListNotifier ----------------------------------------------------

ProfileListNotifier::ProfileListNotifier(ApplicationBaseSeam& application)
    : application_(&application),
      applicationSerial_(application.serial()),
      messageId_(application.registerMessage(this)) {}

ProfileListNotifier::~ProfileListNotifier() {
    if (ApplicationBaseSeam* application = liveApplication(application_, applicationSerial_))
        application->unregisterMessage(messageId_);
}

// Unlike a settings subscription, a repeated add has no effect, so one removeListener is enough.
void ProfileListNotifier::addListener(ProfileListListener* listener) {
    if (!listener) return;
    MutexLock lock(mutex_);
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void ProfileListNotifier::removeListener(ProfileListListener* listener) {
    MutexLock lock(mutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void ProfileListNotifier::notifyChanged() {
    ApplicationBaseSeam* application = liveApplication(application_, applicationSerial_);
    // Tested before posted_ is set: otherwise the flag would stay true with no message under way,
    // and later changes would post nothing.
    if (!application) return;
    if (posted_.exchange(true, std::memory_order_acq_rel)) return;
    application->postMessage(messageId_, 0);
}

void ProfileListNotifier::fire() {
    if (!posted_.exchange(false, std::memory_order_acq_rel)) return;
    std::vector<ProfileListListener*> listeners;
    {
        MutexLock lock(mutex_);
        // Listeners may add or remove while the loop runs, so it walks a copy. One added during
        // this firing is first called at the next.
        listeners = listeners_;
    }
    for (ProfileListListener* listener : listeners) {
        {
            // One removed by an earlier listener of this firing is not called.
            MutexLock lock(mutex_);
            if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) continue;
        }
        listener->profileListChanged();
    }
}

void ProfileListNotifier::invoke(std::int32_t, std::intptr_t) { fire(); }

}  // namespace os
