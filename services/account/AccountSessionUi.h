// What the account session shows the user, filled by the account screens:
// the box that says the device is not registered in the account, and the
// login dialog.  Both run modally on the application thread.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "services/account/AccountSession.h"

namespace services {

// The login dialog's input and, after OK, what the user typed.
struct AccountLoginForm {
    // A copy of the session's credentials; the dialog may drop its secret.
    AccountCredentials credentials;
    bool remember = true;
    std::int32_t reason = AccountSession::kPlainRequest;

    // Filled when the dialog ends with OK.
    os::String login;
    os::String password;
};

class AccountSessionUi {
public:
    virtual ~AccountSessionUi() = default;
    // "Authentication failed: device not registered in current account" with
    // the extra button "Register": true when the user chose "Register".
    virtual bool askRegisterDevice() = 0;
    // True when the user confirmed the dialog with OK; the session is the
    // one whose credentials a failed registration rejects.
    virtual bool runLoginDialog(AccountSession& session, AccountLoginForm& form) = 0;
};

}  // namespace services
