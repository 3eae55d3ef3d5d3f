#include "screens/friends/FriendsServiceScreens.h"

#include "base/log/Log.h"
#include "base/text/Translate.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {

namespace {

// What the user is told, for whoever reads the log after the fact (the
// boxes themselves are logged by their caption only).
void logTold(const os::String& text) { os::Log::printf(u"friends: told \"%ls\"", text); }

}  // namespace

void FriendsServiceScreens::showError(const os::String& text) {
    logTold(text);
    ui::showError(text);
}

bool FriendsServiceScreens::showFriendsError(const os::String& text, bool offerRegister) {
    logTold(text);
    return ui::showFriendsError(text, offerRegister);
}

bool FriendsServiceScreens::askRetry(const os::String& text) {
    logTold(text);
    return ui::askAction(text, os::tr(u"Retry"), os::tr(u"Cancel"), 0);
}

FriendsServiceScreens& FriendsServiceScreens::instance() {
    static FriendsServiceScreens screens;
    return screens;
}

}  // namespace screens
