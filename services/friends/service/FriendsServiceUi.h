// What the friends service shows the user.  The screens install the real
// boxes; every call comes on the application thread and returns when the
// user has closed the box.
#pragma once

#include "base/text/String.h"

namespace services {

class FriendsServiceUi {
public:
    virtual ~FriendsServiceUi() = default;
    // The error box with the text as it stands.
    virtual void showError(const os::String& text) = 0;
    // The friends error box; with offerRegister it has "OK" and "Register"
    // and answers true for "Register", without it tells and answers false.
    virtual bool showFriendsError(const os::String& text, bool offerRegister) = 0;
    // The text with "Retry" and "Cancel"; true for "Retry".
    virtual bool askRetry(const os::String& text) = 0;
};

}  // namespace services
