// The account session of the running program: the credentials both online
// services log in with, the login name and the server's token remembered in
// the settings (the token in the credentials store, never the settings
// file), and the asking of the user, once for every service that waits.
//
// The asking runs on the application thread through the session's notifier;
// a typed password stays in memory and is never written anywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "app/core/Services.h"
#include "base/settingsfile/Setting.h"
#include "base/threads/Mutex.h"
#include "services/account/AccountSession.h"
#include "services/notify/AsyncNotifier.h"

namespace settings {
class Settings;
}  // namespace settings

namespace services {

class AccountSessionUi;

class SettingsAccountSession final : public AccountSession, public app::Service, public os::SettingListener {
public:
    static constexpr std::int32_t kTokenTypeNone = -1;
    static constexpr std::int32_t kTokenTypeToken = 1;

    // Application thread, after the application exists (the notifier binds
    // to it).  Reads the remembered login and token; ui is not owned and
    // may be null (every request is then cancelled).
    SettingsAccountSession(settings::Settings& settings, AccountSessionUi* ui);
    // Leaves the settings and the notifier; waiting clients are not called.
    ~SettingsAccountSession() override;
    SettingsAccountSession(const SettingsAccountSession&) = delete;
    SettingsAccountSession& operator=(const SettingsAccountSession&) = delete;

    void setUi(AccountSessionUi* ui);

    void requestCredentials(AccountSessionClient* client, std::int32_t reason) override;
    void rejectCredentials(const AccountCredentials& credentials) override;
    void removeClient(AccountSessionClient* client) override;
    bool hasRememberedCredentials() override;
    bool hasRememberedPassword() override;
    void storeSecret(const os::String& text, std::int32_t kind) override;
    void forget() override;

    // A copy of the credentials held now.
    AccountCredentials credentials();
    std::int32_t pendingReason();
    std::uint32_t waitingCount();

    // The notifier's events, on the application thread.
    void ask();
    void answer(bool success);

    void settingsChanged(const os::List<os::Setting*>& changed) override;

private:
    void forgetLocked();

    settings::Settings& settings_;
    AccountSessionUi* ui_;
    os::Mutex lock_;
    std::vector<AccountSessionClient*> waiting_;
    // The clients of the answer being delivered, not yet called.
    std::vector<AccountSessionClient*> answering_;
    std::int32_t reason_ = kPlainRequest;
    AccountCredentials current_;
    AsyncNotifier notifier_;
};

}  // namespace services
