// The login state the friends service and the cloud transport share: both
// ask it for credentials when they must log in, and it answers from what it
// holds or asks the user once for all of them.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace services {

struct AccountCredentials {
    // -1 none; 0 a password the user typed; 1 a token the server issued;
    // 2 and above other kinds, kept in memory only.
    static constexpr std::int32_t kNone = -1;
    static constexpr std::int32_t kPassword = 0;
    static constexpr std::int32_t kToken = 1;

    os::String login;
    os::String secret;
    std::int32_t kind = kNone;

    bool isValid() const {
        if (kind == kPassword || kind == kToken) return !login.isEmpty() && !secret.isEmpty();
        return kind >= 2 && !secret.isEmpty();
    }
    bool operator==(const AccountCredentials& other) const {
        return login == other.login && secret == other.secret && kind == other.kind;
    }
};

// A service waiting for credentials.  Called on the application thread.
class AccountSessionClient {
public:
    virtual ~AccountSessionClient() = default;
    virtual void login(const AccountCredentials& credentials) = 0;
    virtual void cancelled() = 0;
};

class AccountSession {
public:
    // Why a client asks: a plain request, or because the server said this
    // device is not registered in the account.
    static constexpr std::int32_t kPlainRequest = 0;
    static constexpr std::int32_t kDeviceNotRegistered = 1;

    virtual ~AccountSession() = default;
    // Any thread.  The answer comes later, on the application thread; a
    // client already waiting is not added twice.
    virtual void requestCredentials(AccountSessionClient* client, std::int32_t reason) = 0;
    // Forgets the held credentials when they are these.
    virtual void rejectCredentials(const AccountCredentials& credentials) = 0;
    // A client that goes away leaves first: it is called neither back nor
    // cancelled.
    virtual void removeClient(AccountSessionClient* client) = 0;
    virtual bool hasRememberedCredentials() = 0;
    virtual bool hasRememberedPassword() = 0;
    // A secret from the server (kind 1: a token after a login).
    virtual void storeSecret(const os::String& text, std::int32_t kind) = 0;
    virtual void forget() = 0;
};

}  // namespace services
