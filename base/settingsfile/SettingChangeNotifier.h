// The two notifiers of the settings registry.  Both hand their news to the
// application thread through one registered application message each, so a
// burst of changes made on any thread costs one message and reaches each
// listener once.
#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/system/Functor.h"
#include "base/threads/Mutex.h"

namespace os {

class ApplicationBaseSeam;
class ProfileListListener;
class Setting;
class SettingListener;

// Collects, per listener, the settings that changed since its last call and
// calls each listener once per delivery with its list sorted by setting
// identity and without duplicates.
class SettingChangeNotifier final : public Functor {
public:
    // Binds the notifier to a message id of the application.
    explicit SettingChangeNotifier(ApplicationBaseSeam& application);
    // Frees the message id while the application still exists.
    ~SettingChangeNotifier() override;
    SettingChangeNotifier(const SettingChangeNotifier&) = delete;
    SettingChangeNotifier& operator=(const SettingChangeNotifier&) = delete;

    std::int32_t messageId() const { return messageId_; }

    // A listener may subscribe to one setting more than once; each removal
    // undoes one subscription.
    void addListener(SettingListener* listener, Setting* setting);
    void removeListener(SettingListener* listener, Setting* setting);
    void removeListenerFromAll(SettingListener* listener);
    // Any thread.  Records the change for the setting's listeners and posts
    // the message unless one is already on its way.
    void notifyChanged(Setting* setting);

    // Application thread.  Calls every listener that has pending changes,
    // when a message was posted for them.
    void deliver();
    // The message handler: a delivery.
    void invoke(std::int32_t messageId, std::intptr_t flag) override;

    // While silent, changes are dropped, not recorded.
    bool isSilent() const { return silent_.load(std::memory_order_acquire); }
    void setSilent(bool silent) { silent_.store(silent, std::memory_order_release); }

private:
    struct SettingEntry {
        std::vector<SettingListener*> listeners;  // in subscription order, repeats allowed
    };
    struct ListenerEntry {
        std::vector<Setting*> pending;
        std::uint32_t subscriptions = 0;
    };
    struct Record {
        SettingListener* listener;
        bool skip;
    };
    // The records of one delivery; deliveries nest when a listener starts
    // one (through runSilently), so each knows the one it interrupted.
    struct Delivery {
        std::vector<Record> records;
        Delivery* outer;
    };

    // Under mutex_: drops the listener's entry and skips it in every
    // delivery under way.
    void dropListenerLocked(SettingListener* listener);

    ApplicationBaseSeam* application_;
    std::uint64_t applicationSerial_;
    std::int32_t messageId_;
    Mutex mutex_;
    std::unordered_map<const Setting*, SettingEntry> bySetting_;
    std::unordered_map<const SettingListener*, ListenerEntry> byListener_;
    Delivery* deliveries_ = nullptr;
    // Set and cleared under mutex_, so that a change recorded just after a
    // delivery collected its lists always posts a new message.
    bool posted_ = false;
    std::atomic<bool> silent_{false};
};

// Tells its listeners, on the application thread, that the set of stored
// profiles changed; a burst of changes is told once.
class ProfileListNotifier final : public Functor {
public:
    explicit ProfileListNotifier(ApplicationBaseSeam& application);
    ~ProfileListNotifier() override;
    ProfileListNotifier(const ProfileListNotifier&) = delete;
    ProfileListNotifier& operator=(const ProfileListNotifier&) = delete;

    std::int32_t messageId() const { return messageId_; }

    // A listener is added once, whatever the number of calls.
    void addListener(ProfileListListener* listener);
    void removeListener(ProfileListListener* listener);
    // Any thread.  Posts the message unless one is already on its way.
    void notifyChanged();
    // Application thread.  Calls every listener, in the order added, when a
    // change was announced since the last firing.
    void fire();
    void invoke(std::int32_t messageId, std::intptr_t flag) override;

private:
    ApplicationBaseSeam* application_;
    std::uint64_t applicationSerial_;
    std::int32_t messageId_;
    Mutex mutex_;
    std::vector<ProfileListListener*> listeners_;
    std::atomic<bool> posted_{false};
};

}  // namespace os
