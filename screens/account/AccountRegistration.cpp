/*
 * One function pointer, replaced by each install, decides where a registration call goes; without
 * a runner, login and password stay as the caller passed them and the answer is false.
 */
#include "screens/account/AccountRegistration.h"

#include "base/text/Translate.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {

namespace {

AccountRegistrationRunner installed = nullptr;

}  // namespace

void installAccountRegistration(AccountRegistrationRunner runner) { installed = runner; }

bool registerAccount(const services::AccountCredentials& credentials, os::String& login, os::String& password,
                     bool newDevice) {
    if (installed != nullptr) return installed(credentials, login, password, newDevice);
    ui::showWarningText(os::tr(u"Registration is not available."));
    return false;
}

}  // namespace screens
