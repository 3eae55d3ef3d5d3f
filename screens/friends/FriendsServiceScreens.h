// What the friends service shows the user, on the application thread: the
// broken-session error box, the friends error box (with "Register" only
// when asked for) and the "Retry" or "Cancel" prompt of an unknown login
// error.  Each goes through the program's message boxes, so a run nobody
// sees tells or asks on its terminal instead.
#pragma once

#include "base/text/String.h"
#include "services/friends/service/FriendsServiceUi.h"

namespace screens {

class FriendsServiceScreens final : public services::FriendsServiceUi {
public:
    void showError(const os::String& text) override;
    bool showFriendsError(const os::String& text, bool offerRegister) override;
    bool askRetry(const os::String& text) override;

    static FriendsServiceScreens& instance();
};

}  // namespace screens
