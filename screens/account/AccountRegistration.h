// The way from the login dialog into registration: the friends screens
// install the registration dialog here.  While nothing is installed the user
// is told that registration is not available, and the login dialog takes
// that as a registration that did not succeed.
//
// Application thread only.
#pragma once

#include "base/text/String.h"
#include "services/account/AccountSession.h"

namespace screens {

// Runs the registration dialog with the login dialog's credentials (a new
// device when the server said this one is not registered); true when it
// succeeded, with the registered login and password.
using AccountRegistrationRunner = bool (*)(const services::AccountCredentials& credentials, os::String& login,
                                           os::String& password, bool newDevice);

// Null takes the installed one out.
void installAccountRegistration(AccountRegistrationRunner runner);
bool registerAccount(const services::AccountCredentials& credentials, os::String& login, os::String& password,
                     bool newDevice);

}  // namespace screens
