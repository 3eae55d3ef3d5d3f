#include "services/account/SettingsAccountSession.h"

#include <algorithm>
#include <utility>

#include "app/base/ApplicationBase.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "services/account/AccountSessionUi.h"
#include "settings/Settings.h"

namespace services {

namespace {

// Run the asking on the application thread.
class AskEvent final : public ListenerEvent<SettingsAccountSession> {
protected:
    void deliver(SettingsAccountSession& session) override { session.ask(); }
};

class AnswerEvent final : public ListenerEvent<SettingsAccountSession> {
public:
    explicit AnswerEvent(bool success) : success_(success) {}

protected:
    void deliver(SettingsAccountSession& session) override { session.answer(success_); }

private:
    bool success_;
};

bool remembersKind(std::int32_t kind) {
    return kind == AccountCredentials::kPassword || kind == AccountCredentials::kToken;
}

}  // namespace

SettingsAccountSession::SettingsAccountSession(settings::Settings& settings, AccountSessionUi* ui)
    : settings_(settings), ui_(ui) {
    current_.login = settings_.FriendsUserName.get();
    current_.secret = settings_.FriendsToken.get();
    current_.kind = settings_.FriendsTokenType.get();
    notifier_.addListener(this);
    os::SettingsRegistry& registry = settings_.registry();
    registry.addListener(this, settings_.FriendsServiceEnabled);
    registry.addListener(this, settings_.CloudServiceEnabled);
}

SettingsAccountSession::~SettingsAccountSession() {
    settings_.removeListenerFromAll(this);
    notifier_.removeListener(this);
    os::MutexLock lock(lock_);
    waiting_.clear();
    answering_.clear();
}

void SettingsAccountSession::setUi(AccountSessionUi* ui) {
    os::MutexLock lock(lock_);
    ui_ = ui;
}

void SettingsAccountSession::requestCredentials(AccountSessionClient* client, std::int32_t reason) {
    if (client == nullptr) return;
    os::MutexLock lock(lock_);
    if (std::find(waiting_.begin(), waiting_.end(), client) != waiting_.end()) return;
    if (waiting_.empty()) notifier_.post(new AskEvent());
    if (reason_ == kPlainRequest) reason_ = reason;
    waiting_.push_back(client);
}

void SettingsAccountSession::rejectCredentials(const AccountCredentials& credentials) {
    os::MutexLock lock(lock_);
    if (credentials == current_) forgetLocked();
}

void SettingsAccountSession::removeClient(AccountSessionClient* client) {
    os::MutexLock lock(lock_);
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), client), waiting_.end());
    // One that leaves while the answer goes round (a client's call ended
    // it) is not called either.
    answering_.erase(std::remove(answering_.begin(), answering_.end(), client), answering_.end());
}

bool SettingsAccountSession::hasRememberedCredentials() {
    os::MutexLock lock(lock_);
    return current_.isValid() && settings_.FriendsRT.get();
}

bool SettingsAccountSession::hasRememberedPassword() {
    return settings_.FriendsRT.get() && !settings_.FriendsToken.get().isEmpty();
}

void SettingsAccountSession::storeSecret(const os::String& text, std::int32_t kind) {
    os::MutexLock lock(lock_);
    // A server token never replaces a secret of another kind.
    if (current_.isValid() && current_.kind >= 2 && kind == AccountCredentials::kToken) return;
    current_.secret = text;
    current_.kind = kind;
    if (!remembersKind(kind) || !settings_.FriendsRT.get()) return;
    // Only a token is remembered: a password the user typed is never stored.
    os::SettingsRegistry& registry = settings_.registry();
    registry.beginUpdate();
    const os::SettingsUpdateGuard batch(registry);
    const bool token = kind == AccountCredentials::kToken;
    settings_.FriendsToken.set(token ? text : os::String());
    settings_.FriendsTokenType.set(token ? kTokenTypeToken : kTokenTypeNone);
}

void SettingsAccountSession::forget() {
    os::MutexLock lock(lock_);
    forgetLocked();
}

void SettingsAccountSession::forgetLocked() {
    if (remembersKind(current_.kind)) {
        os::SettingsRegistry& registry = settings_.registry();
        registry.beginUpdate();
        const os::SettingsUpdateGuard batch(registry);
        settings_.FriendsToken.reset();
        settings_.FriendsTokenType.reset();
    }
    current_.secret = os::String();
    current_.kind = AccountCredentials::kNone;
}

AccountCredentials SettingsAccountSession::credentials() {
    os::MutexLock lock(lock_);
    return current_;
}

std::int32_t SettingsAccountSession::pendingReason() {
    os::MutexLock lock(lock_);
    return reason_;
}

std::uint32_t SettingsAccountSession::waitingCount() {
    os::MutexLock lock(lock_);
    return static_cast<std::uint32_t>(waiting_.size());
}

void SettingsAccountSession::ask() {
    AccountLoginForm form;
    AccountSessionUi* ui = nullptr;
    {
        os::MutexLock lock(lock_);
        if (reason_ == kPlainRequest && current_.isValid()) {
            notifier_.post(new AnswerEvent(true));
            return;
        }
        ui = ui_;
    }
    if (ui == nullptr) {
        {
            os::MutexLock lock(lock_);
            reason_ = kPlainRequest;
        }
        notifier_.post(new AnswerEvent(false));
        return;
    }
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->hideSplash();

    if (pendingReason() == kDeviceNotRegistered && !ui->askRegisterDevice()) {
        rejectCredentials(credentials());
        os::MutexLock lock(lock_);
        reason_ = kPlainRequest;
    }

    {
        os::MutexLock lock(lock_);
        form.credentials = current_;
        form.reason = reason_;
    }
    form.remember = settings_.FriendsRT.get();
    const bool confirmed = ui->runLoginDialog(*this, form);
    os::MutexLock lock(lock_);
    reason_ = kPlainRequest;
    if (!confirmed) {
        notifier_.post(new AnswerEvent(false));
        return;
    }
    {
        os::SettingsRegistry& registry = settings_.registry();
        registry.beginUpdate();
        const os::SettingsUpdateGuard batch(registry);
        settings_.FriendsUserName.set(form.login);
        settings_.FriendsRT.set(form.remember);
        settings_.FriendsToken.set(os::String());
        settings_.FriendsTokenType.set(kTokenTypeNone);
    }
    current_.login = form.login;
    current_.secret = form.password;
    current_.kind = AccountCredentials::kPassword;
    notifier_.post(new AnswerEvent(true));
}

void SettingsAccountSession::answer(bool success) {
    AccountCredentials credentials;
    {
        os::MutexLock lock(lock_);
        answering_.insert(answering_.end(), waiting_.begin(), waiting_.end());
        waiting_.clear();
        credentials = current_;
    }
    // Each client is called without the lock: a service thread that holds
    // its client's lock while it asks again must not wait on a call that
    // waits on that client.  One that leaves meanwhile is not called, and
    // one that asks again from its call starts a new cycle.
    for (;;) {
        AccountSessionClient* client = nullptr;
        {
            os::MutexLock lock(lock_);
            if (answering_.empty()) break;
            client = answering_.front();
            answering_.erase(answering_.begin());
        }
        if (success)
            client->login(credentials);
        else
            client->cancelled();
    }
}

void SettingsAccountSession::settingsChanged(const os::List<os::Setting*>&) {
    if (settings_.FriendsServiceEnabled.get() || settings_.CloudServiceEnabled.get()) return;
    os::MutexLock lock(lock_);
    if (remembersKind(current_.kind) && settings_.FriendsRT.get()) return;
    current_.secret = os::String();
    current_.kind = AccountCredentials::kNone;
}

}  // namespace services
